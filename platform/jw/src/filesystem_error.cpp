#include "jw/filesystem/filesystem_error.hpp"

namespace jw::filesystem {
namespace {

std::string describe(const std::string& operation, const basic_path& path, std::error_code code,
                     const basic_path& target) {
    std::string text = operation + " \"" + path.native() + "\"";
    if (!target.empty()) {
        text += " to \"" + target.native() + "\"";
    }
    return text + ": " + code.message();
}

} // namespace

filesystem_error::filesystem_error(const std::string& operation, const basic_path& path, std::error_code code,
                                   const basic_path& target)
    : std::runtime_error(describe(operation, path, code, target)), path_(path), target_(target), code_(code) {
}

} // namespace jw::filesystem
