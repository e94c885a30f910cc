#pragma once

#include <cstddef>
#include <memory>

namespace kelo::factory::full {

class StdShareable;

// The host's shared references on shareable objects: one more on every acquisition, all of them
// given back at once when the host drops the object's host object.
void acquireReference(std::shared_ptr<StdShareable> object);
void releaseReference(const StdShareable* object);
std::size_t heldReferences(const StdShareable* object);

} // namespace kelo::factory::full
