/*
 * Gives std::bad_alloc its own message while handlers for the standard type still catch it.
 */
#pragma once

#include <new>

namespace corvel::core::except {

class bad_alloc : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

} // namespace corvel::core::except
