#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::qrv::test {

// A folder of its own, made anew under `base` with a unique name that starts with `prefix`, and
// removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "vesk-test");
    ScratchDir(const std::string& prefix, const std::filesystem::path& base);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }
    // The same place as the text the platform's UTF-8 and UTF-16 calls take.
    std::string file(const std::string& name) const { return (root_ / name).string(); }
    std::u16string u16(const std::string& name) const { return (root_ / name).u16string(); }

    // The names of what the folder holds, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path root_;
};

std::string readFile(const std::filesystem::path& file);
// Replaces what the file held.
void writeFile(const std::filesystem::path& file, const std::string& content);

} // namespace vesk::qrv::test
