/*
 * Writes a property through its stored setter, after refusing read-only properties and values of
 * another type; nothing is converted, and a refusal leaves the element untouched.
 */
#include <rk/ixo/Messages.hpp>
#include <rk/ixo/meta/Property.hpp>

#include <corvel/core/except/Exception.hpp>

#include <stdexcept>

namespace rk::ixo::meta {

void Property::set(ModelElementImpl& element, const Value& value) const {
    if (!p_->set)
        corvel::core::except::throwMessage(msg::ReadOnlyProperty());
    if (value.type() != p_->type)
        throw std::invalid_argument("rk::ixo: a value of another type for the property");
    p_->set(element, value);
}

} // namespace rk::ixo::meta
