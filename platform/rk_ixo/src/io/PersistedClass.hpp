#pragma once

#include <rk/ixo/meta/MetaClass.hpp>
#include <rk/ixo/meta/Package.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rk::ixo::io::detail {

// The value types, for switching on instead of comparing type identities.
enum class ValueKind {
    String,
    StdString,
    Uuid,
    Boolean,
    Int32,
    UInt32,
    UInt64,
    Reference,
    TextMap,
    TextList,
    ReferenceList
};

struct PersistedProperty {
    meta::Property property;
    ValueKind kind;
    std::string name; // UTF-8
};

// What files carry of a class: its persistent, writable properties in declaration order, and the
// package that holds it.
class PersistedClass {
public:
    explicit PersistedClass(const meta::MetaClass& metaClass);

    const meta::MetaClass& metaClass() const { return *metaClass_; }
    const meta::Package* package() const { return package_; }
    const std::vector<PersistedProperty>& properties() const { return properties_; }

    // The index of the property of that name, tried at `hint` first since files keep the
    // declaration order; npos when the class carries none of that name.
    std::size_t find(std::string_view name, std::size_t hint) const;

private:
    const meta::MetaClass* metaClass_;
    const meta::Package* package_;
    std::vector<PersistedProperty> properties_;
};

} // namespace rk::ixo::io::detail
