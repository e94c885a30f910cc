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

inline std::string textOf(const rk::ixo::TextMap& map) {
    std::string s = "{";
    for (const auto& [key, value] : map)
        s += u8(key) + "=" + u8(value) + ";";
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
