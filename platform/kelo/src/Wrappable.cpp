/*
 * Withdraws an object from the BindingRegistry on destruction if it was announced there.
 */
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/Wrappable.hpp>

namespace kelo::factory::full {

Wrappable::~Wrappable() {
    if (announced_.load(std::memory_order_relaxed))
        basic::BindingRegistry::retract(this);
}

} // namespace kelo::factory::full
