#pragma once

#include <cstddef>

namespace kelo::factory::basic {

// The host's map from native objects to the host objects bound to them. Only the part that native
// objects themselves call lives here; the host side joins it later.
class BindingRegistry {
public:
    // Withdraws the object while it is destroyed; an object never bound is ignored.
    static void retract(const void* object);

    static void bind(const void* object, void* hostObject);
    static void* lookup(const void* object);
    static std::size_t size();
};

} // namespace kelo::factory::basic
