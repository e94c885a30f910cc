#pragma once

#include <stdexcept>
#include <string>

namespace kelo {

// What the host reports for a refused call or value. Scripts see the identifier and the text.
class HostError : public std::runtime_error {
public:
    HostError(std::string identifier, const std::string& message);

    const std::string& identifier() const noexcept { return identifier_; }

private:
    std::string identifier_;
};

} // namespace kelo
