/*
 * Turns texts into the characters of a document and back: as escaped UTF-8 where that can carry
 * them, as hex digits of their code units otherwise, and UUIDs in their dashed form. The writing
 * functions append to the caller's string, and appendPlain cuts it back to its old length before
 * it answers false, so a caller can try it first and fall back to appendHex. The reading functions
 * answer nothing on bad input and leave the message to the caller. decodeUtf8 does the decoding
 * for the functions that take UTF-8, and hexValue looks up the digits of both hex texts and UUIDs.
 */
#include "TextCodec.hpp"

namespace rk::ixo::io::detail {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// CR is refused although XML allows it, since an XML parser turns it into LF and the text would
// come back changed. Unpaired surrogates fall into the gap between 0xD800 and 0xE000.
bool isPlainCodePoint(char32_t c) {
    return c == 0x9 || c == 0xA || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xD800) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// How each ASCII character that some place escapes is written there, by Escape: in XML text, in
// an XML attribute (whose raw whitespace the reader would normalise) and in a JSON string.
struct EscapeTable {
    // A null entry means that the character is written as it is, so only the exceptions need a
    // row. The second index is the numeric value of Escape: the columns must keep the order of its
    // enumerators.
    const char* forms[128][3];
    constexpr EscapeTable() : forms() {
        set('&', "&amp;", "&amp;", "&");
        set('<', "&lt;", "&lt;", "<");
        set('>', "&gt;", "&gt;", ">");
        set('"', "\"", "&quot;", "\\\"");
        set('\\', "\\", "\\", "\\\\");
        set('\t', "\t", "&#9;", "\\t");
        set('\n', "\n", "&#10;", "\\n");
    }
    constexpr void set(char c, const char* xmlText, const char* xmlAttribute, const char* json) {
        forms[static_cast<unsigned char>(c)][0] = xmlText;
        forms[static_cast<unsigned char>(c)][1] = xmlAttribute;
        forms[static_cast<unsigned char>(c)][2] = json;
    }
};
constexpr EscapeTable kEscapes;

// Takes only c below 0x80, as the table has 128 rows; both appendPlain overloads test this before
// they call.
void appendEscapedAscii(std::string& out, char c, Escape escape) {
    if (const char* form = kEscapes.forms[static_cast<unsigned char>(c)][static_cast<int>(escape)])
        out += form;
    else
        out += c;
}

// For c from 0x80 up, as ASCII takes the escaping path. U+20AC goes to the middle branch: 0xE0 |
// 0x2 gives E2, the next six bits give 82, and the shared last line gives AC.
void appendUtf8CodePoint(std::string& out, char32_t c) {
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Decodes one well-formed UTF-8 sequence at i (no overlongs, surrogates or values past U+10FFFF);
// nothing when there is none.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t n;
    char32_t c;
    char32_t min;
    // n is the number of bytes that follow the lead byte, c starts with the lead's own bits, and
    // min is the smallest value that needs this length. C0 80 decodes to 0, which is below 0x80,
    // and is refused as overlong.
    if ((b0 & 0xE0) == 0xC0) {
        n = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // The bytes left include the lead byte, so there must be more than n of them; a sequence cut
    // off by the end of the text is refused here, before the loop reads it.
    if (s.size() - i <= n)
        return std::nullopt;
    for (std::size_t k = 1; k <= n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return std::nullopt;
    // i moves only on success; after a failure it still points at the lead byte.
    i += n + 1;
    return c;
}

// Every element and reference goes through here, so a table instead of comparisons.
struct HexTable {
    signed char value[256];
    constexpr HexTable() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                              : static_cast<signed char>(-1);
    }
};
constexpr HexTable kHexTable;

// The cast matters where char is signed: a byte such as 0xE9 would otherwise be a negative index.
int hexValue(char c) {
    return kHexTable.value[static_cast<unsigned char>(c)];
}

// Reads `width` hex digits at s[i]; -1 when one is not a digit.
long readHex(std::string_view s, std::size_t i, std::size_t width) {
    // The caller sees to it that i + width stays within s. Four digits give at most 0xFFFF, so a
    // value is never mistaken for the -1 of a bad digit.
    long v = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const int d = hexValue(s[i + k]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Units of `width` digits each, as many as the units of the text type hold.
template <class Text> std::optional<Text> fromHex(std::string_view hex) {
    // Four digits for a UTF-16 unit, two for a byte: "0041" is one unit as a u16string but the two
    // bytes 00 and 41 as a string. Empty input gives an empty text, not a failure.
    constexpr std::size_t width = 2 * sizeof(typename Text::value_type);
    if (hex.size() % width != 0)
        return std::nullopt;
    Text out(hex.size() / width, typename Text::value_type());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const long v = readHex(hex, i * width, width);
        if (v < 0)
            return std::nullopt;
        out[i] = static_cast<typename Text::value_type>(v);
    }
    return out;
}

} // namespace

bool appendPlain(std::string& out, std::u16string_view text, Escape escape) {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A pair becomes one code point, and ++i steps over its second half: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A surrogate without its partner keeps its
        // value and is refused below.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (!isPlainCodePoint(c)) {
            out.resize(start);
            return false;
        }
        if (c < 0x80)
            appendEscapedAscii(out, static_cast<char>(c), escape);
        else
            appendUtf8CodePoint(out, c);
    }
    return true;
}

bool appendPlain(std::string& out, std::string_view utf8, Escape escape) {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < utf8.size();) {
        // decodeUtf8 moves i past the sequence, so its start is kept to copy the original bytes
        // without encoding them again.
        const std::size_t at = i;
        const std::optional<char32_t> c = decodeUtf8(utf8, i);
        if (!c || !isPlainCodePoint(*c)) {
            out.resize(start);
            return false;
        }
        if (*c < 0x80)
            appendEscapedAscii(out, static_cast<char>(*c), escape);
        else
            out.append(utf8.substr(at, i - at));
    }
    return true;
}

void appendHex(std::string& out, std::u16string_view text) {
    // The highest digit comes first, as readHex expects: U+00E9 becomes "00e9".
    for (char16_t u : text) {
        out += kDigits[(u >> 12) & 0xF];
        out += kDigits[(u >> 8) & 0xF];
        out += kDigits[(u >> 4) & 0xF];
        out += kDigits[u & 0xF];
    }
}

void appendHex(std::string& out, std::string_view bytes) {
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out += kDigits[u >> 4];
        out += kDigits[u & 0xF];
    }
}

std::optional<std::u16string> utf16FromHex(std::string_view hex) {
    return fromHex<std::u16string>(hex);
}

std::optional<std::string> bytesFromHex(std::string_view hex) {
    return fromHex<std::string>(hex);
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();)
        if (!decodeUtf8(bytes, i))
            return false;
    return true;
}

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since a code point never takes more UTF-16 units than UTF-8 bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = decodeUtf8(utf8, i);
        if (!c)
            return std::nullopt;
        if (*c < 0x10000) {
            out += static_cast<char16_t>(*c);
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

void appendUuid(std::string& out, const Uuid& uuid) {
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kDigits[uuid.data[i] >> 4];
        out += kDigits[uuid.data[i] & 0xF];
    }
}

std::optional<Uuid> parseUuid(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    // Where the two digits of each byte start, with the dashes at 8, 13, 18 and 23 left out: byte
    // 4 starts at 9, not 8.
    static constexpr std::uint8_t kStarts[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    Uuid uuid{};
    int bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = hexValue(text[kStarts[i]]);
        const int low = hexValue(text[kStarts[i] + 1]);
        // A bad digit is -1, and its sign bit survives each OR, so one test after the loop covers
        // all 32 digits. The bytes stored until then count for nothing if it fails.
        bad |= high | low;
        uuid.data[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (bad < 0)
        return std::nullopt;
    return uuid;
}

} // namespace rk::ixo::io::detail
