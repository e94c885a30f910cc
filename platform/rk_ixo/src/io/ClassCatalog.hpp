#pragma once

#include "PersistedClass.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rk::ixo::io::detail {

// The classes one save or load has met, so that each is looked at once.
class ClassCatalog {
public:
    const PersistedClass& of(const meta::MetaClass& metaClass);
    // Null when no meta class has that qualified name.
    const PersistedClass* byName(std::string_view qualifiedName);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<const meta::MetaClass*, std::unique_ptr<PersistedClass>> classes_;
    std::unordered_map<std::string, const PersistedClass*, NameHash, std::equal_to<>> names_;
};

} // namespace rk::ixo::io::detail
