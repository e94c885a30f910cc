#pragma once

#include <vesk/ArtifactModel.hpp>
#include <vesk/SymbolResolutionCriteria.hpp>

#include <jw/i18n/convert.hpp>

#include <string>

namespace vesk::qrv::test {

// Texts of element data, for answers compared line by line.
inline std::string u8(const std::u16string& text) {
    return jw::i18n::to_string(text);
}

// Every UTF-16 unit as it is: printable ASCII unchanged, the others (lone surrogates among them,
// which a conversion to UTF-8 would replace) as \uXXXX.
inline std::string exactText(const std::u16string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            s += static_cast<char>(c);
            continue;
        }
        s += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            s += digits[(c >> shift) & 0xF];
    }
    return s;
}

inline std::string textOf(const rk::ixo::TextMap& map) {
    std::string s = "{";
    for (const auto& [key, value] : map)
        s += exactText(key) + "=" + exactText(value) + ";";
    return s + "}";
}

// A slot's custom data and resolution criteria.
inline std::string slotDataOf(const vesk::Slot& slot) {
    std::string s = " custom " + textOf(slot->getCustomData()) + " criteria ";
    const vesk::ResolutionCriteria criteria = slot->getParentAddressResolutionCriteria();
    if (!criteria)
        return s + "none";
    s += std::to_string(static_cast<int>(criteria->getResolutionType()));
    if (const auto symbol = vesk::handle_cast<vesk::SymbolResolutionCriteria>(criteria)) {
        s += symbol->getCaseSensitive() ? " case " : " nocase ";
        s += u8(symbol->getCustomCriteria());
        for (const std::u16string& e : symbol->getFileExtensions())
            s += " " + u8(e);
    }
    return s;
}

} // namespace vesk::qrv::test
