#pragma once

#include "DocumentWriter.hpp"

#include <rk/ixo/Model.hpp>
#include <rk/ixo/io/SerializationOutput.hpp>

namespace rk::ixo::io::detail {

// Writes every element of the model, in model order, through a document writer into the output's
// file, which is replaced only once the whole document is on disk.
void writeModel(const Model& model, SerializationOutput& output, DocumentWriter& writer);

} // namespace rk::ixo::io::detail
