#pragma once

#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/meta/Type.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rk::ixo {

using TextMap = std::map<std::u16string, std::u16string>;
using TextList = std::vector<std::u16string>;
using ElementList = std::vector<ModelElement>;

// A typed value of a property. Equality needs the same type and the same payload; elements compare
// by identity.
class Value {
public:
    using Payload =
        std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::uint64_t, std::string,
                     std::u16string, Uuid, ModelElement, TextMap, TextList, ElementList>;

    Value() = default;
    // Throws std::invalid_argument when the payload does not fit the type.
    Value(const meta::Type& type, Payload payload);

    const meta::Type* type() const noexcept { return type_; }
    const Payload& payload() const noexcept { return payload_; }
    bool empty() const noexcept { return type_ == nullptr; }

    template <class T> const T& as() const { return std::get<T>(payload_); }

    friend bool operator==(const Value& a, const Value& b) {
        return a.type_ == b.type_ && a.payload_ == b.payload_;
    }

private:
    const meta::Type* type_ = nullptr;
    Payload payload_;
};

} // namespace rk::ixo
