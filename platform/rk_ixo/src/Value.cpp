#include <rk/ixo/Value.hpp>

#include <stdexcept>

namespace rk::ixo {
namespace {

// The payload alternative each type holds.
std::size_t expectedIndex(const meta::Type& type) {
    using P = Value::Payload;
    if (&type == &meta::Type::boolean())
        return P(std::in_place_type<bool>).index();
    if (&type == &meta::Type::int32())
        return P(std::in_place_type<std::int32_t>).index();
    if (&type == &meta::Type::uint32())
        return P(std::in_place_type<std::uint32_t>).index();
    if (&type == &meta::Type::uint64())
        return P(std::in_place_type<std::uint64_t>).index();
    if (&type == &meta::Type::stdString())
        return P(std::in_place_type<std::string>).index();
    if (&type == &meta::Type::string())
        return P(std::in_place_type<std::u16string>).index();
    if (&type == &meta::Type::uuid())
        return P(std::in_place_type<Uuid>).index();
    if (&type == &meta::Type::reference())
        return P(std::in_place_type<ModelElement>).index();
    if (&type == &meta::Type::textMap())
        return P(std::in_place_type<TextMap>).index();
    if (&type == &meta::Type::textList())
        return P(std::in_place_type<TextList>).index();
    if (&type == &meta::Type::referenceList())
        return P(std::in_place_type<ElementList>).index();
    throw std::invalid_argument("rk::ixo::Value: unknown type " + type.getName());
}

} // namespace

Value::Value(const meta::Type& type, Payload payload) : type_(&type), payload_(std::move(payload)) {
    if (payload_.index() != expectedIndex(type))
        throw std::invalid_argument("rk::ixo::Value: payload does not fit the type " + type.getName());
}

} // namespace rk::ixo
