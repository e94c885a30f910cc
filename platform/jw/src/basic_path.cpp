/*
 * Keeps the path as UTF-16 and converts it on request; std_path goes through native, so both
 * replace unpaired surrogates with U+FFFD.
 */
#include "jw/filesystem/basic_path.hpp"

#include "jw/i18n/convert.hpp"

#include <utility>

namespace jw::filesystem {

basic_path::basic_path(std::u16string text) : text_(std::move(text)) {}

std::string basic_path::native() const {
    return i18n::to_string(text_);
}

std::filesystem::path basic_path::std_path() const {
    return std::filesystem::path(native());
}

basic_path basic_path::operator+(const std::u16string& suffix) const {
    return basic_path(text_ + suffix);
}

} // namespace jw::filesystem
