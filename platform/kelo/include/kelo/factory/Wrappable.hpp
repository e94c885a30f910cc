#pragma once

namespace kelo::factory::full {

// Base of every native object the host can hold; leaving the binding registry on destruction keeps
// the host from reaching an object that is gone.
class Wrappable {
public:
    Wrappable() = default;
    Wrappable(const Wrappable&) = default;
    Wrappable& operator=(const Wrappable&) = default;
    virtual ~Wrappable();
};

} // namespace kelo::factory::full
