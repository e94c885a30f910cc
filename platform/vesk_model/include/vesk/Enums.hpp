#pragma once

#include <cstdint>

namespace vesk {

// 32-bit codes; any code can be stored and compared, not only the named ones. Unscoped, so that
// callers compare them with their numbers.
enum RelationshipType : std::int32_t { REQUIRES = 1, CONTAINS = 2, DERIVES = 3, TRACES = 4 };
enum ResolutionType : std::int32_t { FILE_PATH = 0, SYMBOL_RESOLUTION = 1 };

} // namespace vesk
