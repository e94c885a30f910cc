#pragma once

#include <rk/ixo/io/Serializer.hpp>

namespace rk::ixo::io {

// Writes a whole model as one XML document, elements in model order. The file is written
// beside the target and renamed into place, so a failed save leaves the old file as it was.
class XmlSerializer : public Serializer {
public:
    void serialize(const Model& model, SerializationOutput& output) const override;
};

} // namespace rk::ixo::io
