#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kelo {

namespace internal {
class Interner;
}

// An interned class name: equal names give the same id, so ids compare by one pointer. The null
// id stands for a missing or empty name.
class KOBInternedBase {
public:
    KOBInternedBase() noexcept = default;

    bool isNull() const noexcept { return text_ == nullptr; }
    explicit operator bool() const noexcept { return text_ != nullptr; }
    // The name; empty for the null id.
    const std::string& str() const noexcept;
    const char* c_str() const noexcept { return str().c_str(); }

    friend bool operator==(const KOBInternedBase& a, const KOBInternedBase& b) noexcept {
        return a.text_ == b.text_;
    }
    std::size_t hash() const noexcept { return std::hash<const void*>()(text_); }

private:
    friend class internal::Interner;
    explicit KOBInternedBase(const std::string* text) noexcept : text_(text) {}

    const std::string* text_ = nullptr;
};

namespace internal {

// A null pointer or an empty name gives the null id.
KOBInternedBase makeInterned(const char* name);
KOBInternedBase makeInterned(const std::string& name);

} // namespace internal

} // namespace kelo

template <> struct std::hash<kelo::KOBInternedBase> {
    std::size_t operator()(const kelo::KOBInternedBase& id) const noexcept { return id.hash(); }
};
