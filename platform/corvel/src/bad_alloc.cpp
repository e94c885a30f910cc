/*
 * Returns a string literal, so reporting exhausted memory needs no further allocation.
 */
#include "corvel/core/except/bad_alloc.hpp"

namespace corvel::core::except {

const char* bad_alloc::what() const noexcept {
    return "out of memory";
}

} // namespace corvel::core::except
