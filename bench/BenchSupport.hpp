#pragma once

#include <rk/ixo/Uuid.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Ids in a fixed random order, the same in every run.
inline std::vector<rk::ixo::Uuid> shuffledIds(std::size_t n, unsigned seed = 7) {
    std::vector<rk::ixo::Uuid> ids(n);
    std::mt19937_64 gen(seed);
    for (auto& id : ids)
        for (auto& b : id.data)
            b = static_cast<std::uint8_t>(gen());
    return ids;
}

inline std::vector<rk::ixo::Uuid> shuffled(std::vector<rk::ixo::Uuid> ids, unsigned seed = 11) {
    std::shuffle(ids.begin(), ids.end(), std::mt19937_64(seed));
    return ids;
}

// A folder for store files, removed when the program ends.
class ScratchDir {
public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() / ("vesk_bench_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline ScratchDir& scratch() {
    static ScratchDir dir;
    return dir;
}

} // namespace bench
