#pragma once

#include <vesk/ArtifactModel.hpp>

#include <string>

namespace rk::ixo::io::test {

// Texts that only the hex form carries: CR, NUL, other controls, lone surrogates, noncharacters.
inline const std::u16string kCrText = u"line\r\nnext";
inline const std::u16string kNulText(u"nul\0inside", 10);
inline const std::u16string kLoneHigh = u"high \xD800 alone";
inline const std::u16string kLoneLow = u"\xDC00";
inline const std::u16string kNoncharacters = u"prefix:\xFFFE\xFFFF";
// Bytes of a UTF-8 property that are not UTF-8.
inline const std::string kBadUtf8("work\x01space\xff", 11);

// A model with an element of every class of the artifact model and every property set to a value
// other than its default: custom data, by-name properties, shared properties with associations, a
// slot with symbol criteria, relationships whose collections are not in creation order, a query
// configuration with parameters, and texts of every awkward kind.
Model makeFullModel();

} // namespace rk::ixo::io::test
