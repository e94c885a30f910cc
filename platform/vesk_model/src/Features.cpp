/*
 * Defines one process-wide switch that is off at the start.
 */
#include <vesk/Features.hpp>

namespace vesk::features {

bool VESKMultiModelUnit = false;

} // namespace vesk::features
