#pragma once

#include <utility>

namespace rk::ixo::detail {

// Asks a handle to take over a reference someone else counted, instead of taking one of its own.
struct AdoptReference {
    explicit AdoptReference() = default;
};
inline constexpr AdoptReference adoptReference{};

// One counted pointer, null-able: copying takes a reference, destruction gives it back. Impl has
// addRef() and removeRef(), the last of which may free it.
template <class Impl> class CountedHandle {
public:
    CountedHandle() noexcept = default;
    explicit CountedHandle(Impl* impl) noexcept : p_(impl) {
        if (p_ != nullptr)
            p_->addRef();
    }
    CountedHandle(Impl* impl, AdoptReference) noexcept : p_(impl) {}
    CountedHandle(const CountedHandle& other) noexcept : CountedHandle(other.p_) {}
    CountedHandle(CountedHandle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): taking the new reference first covers it
    CountedHandle& operator=(const CountedHandle& other) noexcept {
        // The new reference first: other may be held only by what the old one frees.
        if (other.p_ != nullptr)
            other.p_->addRef();
        release(std::exchange(p_, other.p_));
        return *this;
    }
    CountedHandle& operator=(CountedHandle&& other) noexcept {
        if (this != &other)
            release(std::exchange(p_, std::exchange(other.p_, nullptr)));
        return *this;
    }
    ~CountedHandle() { release(p_); }

    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { release(std::exchange(p_, nullptr)); }
    // Lets go of the pointer without giving its reference back: the caller accounts for it.
    Impl* detach() noexcept { return std::exchange(p_, nullptr); }

protected:
    static void release(Impl* p) noexcept {
        if (p != nullptr)
            p->removeRef();
    }
    Impl* p_ = nullptr;
};

} // namespace rk::ixo::detail
