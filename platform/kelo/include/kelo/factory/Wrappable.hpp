#pragma once

#include <atomic>

namespace kelo::factory::basic {
class BindingRegistry;
}

namespace kelo::factory::full {

// Base of every native object the host can hold; leaving the binding registry on destruction keeps
// the host from reaching an object that is gone.
class Wrappable {
public:
    Wrappable() = default;
    // A copy is another object, which nothing is bound to yet.
    Wrappable(const Wrappable&) noexcept {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): nothing is copied
    Wrappable& operator=(const Wrappable&) noexcept { return *this; }
    virtual ~Wrappable();

private:
    friend class basic::BindingRegistry;
    // Set when the object is first announced to the host: only then may a binding need withdrawing,
    // and an object never announced (most of them) is destroyed without asking the registry.
    mutable std::atomic<bool> announced_{false};
};

} // namespace kelo::factory::full
