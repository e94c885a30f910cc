/*
 * Works out which properties of a class a file carries and finds them by name. The constructor
 * fixes their order, and the indexes find() returns refer to that order.
 */
#include "PersistedClass.hpp"

#include <jw/i18n/convert.hpp>

#include <stdexcept>

namespace rk::ixo::io::detail {
namespace {

ValueKind kindOf(const meta::Type& type) {
    using meta::Type;
    // Types are matched by address, so this relies on one shared object per type.
    static const std::pair<const Type*, ValueKind> kinds[] = {
        {&Type::string(), ValueKind::String},
        {&Type::stdString(), ValueKind::StdString},
        {&Type::uuid(), ValueKind::Uuid},
        {&Type::boolean(), ValueKind::Boolean},
        {&Type::int32(), ValueKind::Int32},
        {&Type::uint32(), ValueKind::UInt32},
        {&Type::uint64(), ValueKind::UInt64},
        {&Type::reference(), ValueKind::Reference},
        {&Type::textMap(), ValueKind::TextMap},
        {&Type::textList(), ValueKind::TextList},
        {&Type::referenceList(), ValueKind::ReferenceList},
    };
    for (const auto& [t, kind] : kinds)
        if (t == &type)
            return kind;
    // Reached from the constructor, so a persistent property of an unlisted type fails before any
    // of its values is handled.
    throw std::logic_error("rk::ixo::io: no file form for the type " + type.getName());
}

} // namespace

PersistedClass::PersistedClass(const meta::MetaClass& metaClass)
    : metaClass_(&metaClass), package_(meta::Package::findOwner(metaClass)) {
    for (const meta::Property& p : metaClass.getAllProperties())
        if (p.isInFiles() && !p.isReadOnly())
            properties_.push_back({p, kindOf(p.getType()), jw::i18n::to_string(p.getName())});
}

std::size_t PersistedClass::find(std::string_view name, std::size_t hint) const {
    // A wrong or out-of-range hint only costs the scan below: with three properties, hint 3 goes
    // straight to it.
    if (hint < properties_.size() && properties_[hint].name == name)
        return hint;
    for (std::size_t i = 0; i < properties_.size(); ++i)
        if (properties_[i].name == name)
            return i;
    return std::string_view::npos;
}

} // namespace rk::ixo::io::detail
