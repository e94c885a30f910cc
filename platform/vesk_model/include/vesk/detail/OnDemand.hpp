#pragma once

#include <memory>

namespace vesk::detail {

// A value most elements leave empty, held behind one pointer that is allocated on the first write:
// a million items without custom data should not each carry an empty map.
template <class T> class OnDemand {
public:
    OnDemand() = default;
    OnDemand(const OnDemand& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    OnDemand& operator=(const OnDemand& other) {
        if (this != &other)
            p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    OnDemand(OnDemand&&) noexcept = default;
    OnDemand& operator=(OnDemand&&) noexcept = default;

    const T& get() const { return p_ ? *p_ : empty(); }
    T& edit() {
        if (!p_)
            p_ = std::make_unique<T>();
        return *p_;
    }
    // Moves the value out and leaves it empty.
    T take() {
        T out = p_ ? std::move(*p_) : T{};
        p_.reset();
        return out;
    }
    void assign(T value) {
        if (value.empty())
            p_.reset();
        else
            edit() = std::move(value);
    }

private:
    static const T& empty() {
        static const T none{};
        return none;
    }
    std::unique_ptr<T> p_;
};

} // namespace vesk::detail
