#pragma once

#include <rk/ixo/Model.hpp>
#include <rk/ixo/io/SerializationOutput.hpp>

namespace rk::ixo::io {

// Writes a whole model to an output; the model is not changed.
class Serializer {
public:
    virtual ~Serializer() = default;
    virtual void serialize(const Model& model, SerializationOutput& output) const = 0;
};

} // namespace rk::ixo::io
