/*
 * Finds the persistence view of a meta class by identity or by qualified name, building it on
 * first request and keeping both answers.
 */
#include "ClassCatalog.hpp"

namespace rk::ixo::io::detail {

const PersistedClass& ClassCatalog::of(const meta::MetaClass& metaClass) {
    std::unique_ptr<PersistedClass>& slot = classes_[&metaClass];
    if (!slot)
        slot = std::make_unique<PersistedClass>(metaClass);
    return *slot;
}

const PersistedClass* ClassCatalog::byName(std::string_view qualifiedName) {
    if (auto it = names_.find(qualifiedName); it != names_.end())
        return it->second;
    const meta::MetaClass* metaClass = meta::MetaClass::findByName(std::string(qualifiedName));
    const PersistedClass* found = metaClass != nullptr ? &of(*metaClass) : nullptr;
    // A name without a class is stored too, as null, so that asking again skips the search.
    names_.emplace(std::string(qualifiedName), found);
    return found;
}

} // namespace rk::ixo::io::detail
