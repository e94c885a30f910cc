#include "ScratchDir.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vesk::qrv::test {

ScratchDir::ScratchDir(const std::string& prefix)
    : ScratchDir(prefix, std::filesystem::temp_directory_path()) {}

ScratchDir::ScratchDir(const std::string& prefix, const std::filesystem::path& base) {
    // mkdtemp makes the name and the folder in one step, so that no two instances, in this process
    // or another, share one.
    std::string pattern = (base / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "no scratch folder in " + base.string());
    root_ = pattern;
}

ScratchDir::~ScratchDir() {
    // A test may leave the folder read-only; its entries could not be removed then.
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

} // namespace vesk::qrv::test
