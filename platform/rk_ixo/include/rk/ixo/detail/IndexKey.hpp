#pragma once

#include <rk/ixo/Uuid.hpp>

#include <functional>
#include <string>
#include <variant>

namespace rk::ixo {
class Value;
}

namespace rk::ixo::detail {

// Key of a secondary index: uuids, texts, and referenced elements by identity (null: nullptr).
using IndexKey = std::variant<Uuid, std::string, std::u16string, const void*>;

struct IndexKeyHash {
    // NOLINTNEXTLINE(bugprone-exception-escape): a held key is never valueless, its hash throws nothing
    std::size_t operator()(const IndexKey& key) const noexcept;
};

// The key of an indexable value; throws std::invalid_argument for other types.
IndexKey indexKeyOf(const Value& value);

} // namespace rk::ixo::detail
