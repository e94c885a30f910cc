#pragma once

#include <vesk/ArtifactModel.hpp>

#include <cstdint>

// Hooks that tests use to reach states the public operations do not make. The system's own code
// never calls them.
namespace vesk::testhooks {

// Gives an element another element uuid; the model finds it under the new one.
void setElementUuid(const rk::ixo::ModelElement& element, const Uuid& uuid);
void setStatusWord(const Artifact& artifact, std::uint32_t status);
void setDerivationFlag(const Artifact& artifact, bool derived);
// The next `count` calls of the identity functions, or of the builders' create, throw
// std::runtime_error.
void failIdFunctions(int count);
void failBuilders(int count);
// Clears both.
void reset();

} // namespace vesk::testhooks
