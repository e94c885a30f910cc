#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/MetaClass.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace zel_datasource::detail {

// A reference as stored: the element uuid and class of its target, or null. The class name points
// into the row it came from.
struct StoredReference {
    bool present = false;
    rk::ixo::Uuid uuid{};
    std::string_view className;
};

struct DecodedProperty {
    rk::ixo::meta::Property property;
    rk::ixo::Value value;                 // plain properties
    std::vector<StoredReference> targets; // references (one) and reference lists
};

// A stored property with its name as it goes into a row.
struct StoredProperty {
    rk::ixo::meta::Property property;
    std::string name;
    unsigned char tag; // the kind of value a row holds of it
};

// The stored properties of a class: persistent ones whose changes the model reports.
std::vector<StoredProperty> storedProperties(const rk::ixo::meta::MetaClass& metaClass);

// Encodes the stored properties by name, so that a row outlives a change of property order.
std::string encodeElement(const rk::ixo::ModelElementImpl& element,
                          const std::vector<StoredProperty>& properties);
// Into the stored properties of the element's class; names it lacks are skipped, and anything that
// does not decode throws CorruptStore.
void decodeElement(const std::vector<StoredProperty>& properties, std::string_view data,
                   std::vector<DecodedProperty>& out);

} // namespace zel_datasource::detail
