#pragma once

#include <string>

namespace jw::i18n {

// Both directions are total: an invalid UTF-8 sequence (truncated, overlong, encoded surrogate, stray
// continuation byte) or an unpaired UTF-16 surrogate becomes one U+FFFD per bad sequence, so text read
// from outside can never make a conversion fail. Embedded NULs pass through unchanged.
std::string to_string(const std::u16string& text);
std::u16string to_ustring(const std::string& text);

} // namespace jw::i18n
