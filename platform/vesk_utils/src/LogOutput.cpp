/*
 * Supplies the default filters, which accept any record at or above the minimum level.
 */
#include "vesk/utils/LogOutput.hpp"

namespace vesk::utils {

LogOutput::~LogOutput() = default;

bool LogOutput::hasPassedFilters(const LogParameters& params) const {
    // Inclusive: a minimum of 3 passes WARN and stops INFO.
    return params.level >= minimumLevel_;
}

bool LogOutput::matches(const LogParameters&) const {
    return true;
}

} // namespace vesk::utils
