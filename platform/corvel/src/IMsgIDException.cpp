#include "corvel/core/except/IMsgIDException.hpp"

namespace corvel::core::except {

// Defined here so the type information lives in one shared library and catches work across libraries.
IMsgIDException::~IMsgIDException() = default;

} // namespace corvel::core::except
