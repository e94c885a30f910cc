/*
 * Ties a payload to its type, throwing std::invalid_argument when the alternative held is not the
 * type's own.
 */
#include <rk/ixo/Value.hpp>

#include <stdexcept>

namespace rk::ixo {

Value::Value(const meta::Type& type, Payload payload) : type_(&type), payload_(std::move(payload)) {
    if (payload_.index() != type.payloadIndex())
        throw std::invalid_argument("rk::ixo::Value: payload does not fit the type " + type.getName());
}

} // namespace rk::ixo
