#pragma once

#include <kelo/factory/Wrappable.hpp>

#include <memory>
#include <string>

namespace kelo::factory::full {

// Shareable objects are made with new and owned by std::shared_ptr; the weak self pointer is set
// when the owning shared pointer is made.
class StdShareable : public Wrappable, public std::enable_shared_from_this<StdShareable> {
public:
    StdShareable() = default;
    StdShareable(const StdShareable&) = default;
    StdShareable& operator=(const StdShareable&) = default;
    ~StdShareable() override = default;

    virtual int getSharingType() const = 0;
    virtual std::string getFullyQualifiedKeloTypeName() const = 0;
};

} // namespace kelo::factory::full
