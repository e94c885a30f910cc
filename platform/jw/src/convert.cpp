/*
 * Converts between UTF-8 and UTF-16, replacing malformed input instead of failing. One direction
 * joins surrogate pairs by hand; the other cleans the bytes first and then decodes.
 */
#include "jw/i18n/convert.hpp"

#include <utf8.h>

#include <iterator>

namespace jw::i18n {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string to_string(const std::u16string& text) {
    std::string result;
    result.reserve(text.size());
    auto out = std::back_inserter(result);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        if (isLeadSurrogate(text[i]) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
            // Each half carries 10 bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the trail unit, which would otherwise be read again as unpaired.
            ++i;
        } else if (isLeadSurrogate(text[i]) || isTrailSurrogate(text[i])) {
            // Also reached by a lead surrogate at the very end of the text. utf8::append throws on
            // surrogates, so they must be replaced first.
            codePoint = replacementCharacter;
        }
        out = utf8::append(codePoint, out);
    }
    return result;
}

std::u16string to_ustring(const std::string& text) {
    // Cleaning first leaves only valid sequences, so the strict decoder below cannot throw.
    std::string valid;
    valid.reserve(text.size());
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), replacementCharacter);
    std::u16string result;
    result.reserve(valid.size());
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(result));
    return result;
}

} // namespace jw::i18n
