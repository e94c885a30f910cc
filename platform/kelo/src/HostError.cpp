/*
 * Pairs an identifier with the message that std::runtime_error carries.
 */
#include <kelo/HostError.hpp>

namespace kelo {

HostError::HostError(std::string identifier, const std::string& message)
    : std::runtime_error(message), identifier_(std::move(identifier)) {}

} // namespace kelo
