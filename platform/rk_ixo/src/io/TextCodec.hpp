#pragma once

#include <rk/ixo/Uuid.hpp>

#include <optional>
#include <string>
#include <string_view>

// How texts travel in files. A text is plain when every character is one that XML 1.0 content and
// JSON strings carry unchanged: TAB, LF, and the printable characters other than U+007F..U+009F,
// surrogates (unless paired) and U+FFFE/U+FFFF. Plain texts are written as escaped UTF-8; every
// other text as hex digits of its code units, so that all texts come back bit for bit.
namespace rk::ixo::io::detail {

enum class Escape { XmlText, XmlAttribute, Json };

// Appends the text as escaped UTF-8 and answers true when it is plain; otherwise leaves `out` as
// it was and answers false.
bool appendPlain(std::string& out, std::u16string_view text, Escape escape);
bool appendPlain(std::string& out, std::string_view utf8, Escape escape);

// Four lowercase hex digits per UTF-16 unit, two per byte.
void appendHex(std::string& out, std::u16string_view text);
void appendHex(std::string& out, std::string_view bytes);
std::optional<std::u16string> utf16FromHex(std::string_view hex);
std::optional<std::string> bytesFromHex(std::string_view hex);

// Strict: nothing for a text that is not well-formed UTF-8.
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);
bool isUtf8(std::string_view bytes);

// The 36-character lowercase form; parsing takes either case and nothing else.
void appendUuid(std::string& out, const Uuid& uuid);
std::optional<Uuid> parseUuid(std::string_view text);

} // namespace rk::ixo::io::detail
