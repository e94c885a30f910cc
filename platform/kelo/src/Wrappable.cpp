#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/Wrappable.hpp>

namespace kelo::factory::full {

Wrappable::~Wrappable() {
    basic::BindingRegistry::retract(this);
}

} // namespace kelo::factory::full
