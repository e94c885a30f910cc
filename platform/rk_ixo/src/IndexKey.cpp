/*
 * Turns a property's value into the key an index files elements under, and hashes such keys.
 */
#include <rk/ixo/Value.hpp>
#include <rk/ixo/detail/IndexKey.hpp>

#include <stdexcept>

namespace rk::ixo::detail {

std::size_t IndexKeyHash::operator()(const IndexKey& key) const {
    return std::visit(
        [](const auto& k) -> std::size_t {
            using K = std::decay_t<decltype(k)>;
            // The branch is settled at compile time, so std::hash is not instantiated for Uuid
            // here.
            if constexpr (std::is_same_v<K, Uuid>)
                return UuidHash()(k);
            else
                return std::hash<K>()(k);
        },
        key);
}

static_assert(!std::is_nothrow_invocable_v<const IndexKeyHash&, const IndexKey&>, "see IndexKeyHash");

IndexKey indexKeyOf(const Value& value) {
    const auto& p = value.payload();
    if (const auto* u = std::get_if<Uuid>(&p))
        return *u;
    if (const auto* s = std::get_if<std::string>(&p))
        return *s;
    if (const auto* s = std::get_if<std::u16string>(&p))
        return *s;
    // An element keys by its address, so its uuid can change without its being filed again.
    if (const auto* e = std::get_if<ModelElement>(&p))
        return static_cast<const void*>(e->get());
    throw std::invalid_argument("rk::ixo: a value of this type cannot key an index");
}

} // namespace rk::ixo::detail
