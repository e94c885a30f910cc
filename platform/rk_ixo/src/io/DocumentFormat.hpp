#pragma once

// Names both document formats share, and the XML form's element and attribute names.
namespace rk::ixo::io::detail::format {

inline constexpr const char* kName = "rk.ixo.model";
// Raised when a change would make older readers misread a file.
inline constexpr const char* kVersion = "1";

// Header fields: XML attributes of the root, JSON keys of the root object, in the order written.
inline constexpr const char* kFormat = "format";
inline constexpr const char* kFormatVersion = "formatVersion";
inline constexpr const char* kPackage = "package";
inline constexpr const char* kPackageVersion = "packageVersion";
inline constexpr const char* kUuid = "uuid";
inline constexpr const char* kElements = "elements";

// Elements and properties.
inline constexpr const char* kClass = "class";
inline constexpr const char* kProperties = "properties";
inline constexpr const char* kType = "type";
inline constexpr const char* kValue = "value";
// A text in hex digits: the JSON object's one key, and the XML attribute `enc="hex"`.
inline constexpr const char* kHex = "hex";

namespace xml {
inline constexpr const char* kRoot = "model";
inline constexpr const char* kElement = "element";
inline constexpr const char* kProperty = "property";
inline constexpr const char* kName = "name";
inline constexpr const char* kEncoding = "enc";
inline constexpr const char* kEntry = "entry";
inline constexpr const char* kKey = "key";
inline constexpr const char* kItem = "item";
inline constexpr const char* kRef = "ref";
} // namespace xml

} // namespace rk::ixo::io::detail::format
