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
    // Not noexcept on purpose: the standard hash tables then keep each key's hash beside it, and a
    // lookup passing other keys of its bucket compares hashes instead of hashing those keys again.
    std::size_t operator()(const IndexKey& key) const;
};

// The key of an indexable value; throws std::invalid_argument for other types.
IndexKey indexKeyOf(const Value& value);

} // namespace rk::ixo::detail
