/*
 * Builds the message once, at construction, and keeps the paths and the code beside it for
 * callers.
 */
#include "jw/filesystem/filesystem_error.hpp"

namespace jw::filesystem {
namespace {

std::string describe(const std::string& operation, const basic_path& file, std::error_code code,
                     const basic_path& target) {
    std::string text = operation + " \"" + file.native() + "\"";
    // An empty target marks a one-path operation; otherwise the text starts like rename "a" to
    // "b": and ends with the code's message.
    if (!target.empty()) {
        text += " to \"" + target.native() + "\"";
    }
    return text + ": " + code.message();
}

} // namespace

filesystem_error::filesystem_error(const std::string& operation, const basic_path& file, std::error_code code,
                                   const basic_path& target)
    : std::runtime_error(describe(operation, file, code, target)), path_(file), target_(target), code_(code) {
}

} // namespace jw::filesystem
