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

// A stored property with its name as it goes into a row.
struct StoredProperty {
    rk::ixo::meta::Property property;
    std::string name;
    unsigned char tag; // the kind of value a row holds of it
};

// The stored properties of a class: persistent ones whose changes the model reports.
std::vector<StoredProperty> storedProperties(const rk::ixo::meta::MetaClass& metaClass);

// Encodes the stored properties by name, so that a row outlives a change of property order.
// `out` is replaced, its room kept.
void encodeElement(const rk::ixo::ModelElementImpl& element, const std::vector<StoredProperty>& properties,
                   std::string& out);
// Where a row holds the value of one of its class's stored properties.
struct StoredField {
    const StoredProperty* stored;
    std::size_t offset;
};

// Reads a row whole and lists where it holds the stored properties of its class; names the class
// lacks, and values of another kind than the property's, are read past. A row that does not decode
// throws CorruptStore, so that a fill of what it lists cannot fail half-way for the row's sake.
void scanElement(const std::vector<StoredProperty>& properties, std::string_view data,
                 std::vector<StoredField>& out);

// Turns a stored reference into the element it names.
class ReferenceResolver {
public:
    virtual rk::ixo::ModelElement resolve(const StoredReference& reference,
                                          const rk::ixo::meta::Property& property) = 0;

protected:
    ~ReferenceResolver() = default;
};

// Sets the fields that scanElement listed of the row on the element.
void fillElement(rk::ixo::ModelElementImpl& element, std::string_view data,
                 const std::vector<StoredField>& fields, ReferenceResolver& resolver);

} // namespace zel_datasource::detail
