#include "jw/filesystem/file_time.hpp"

#include <limits>

namespace jw::filesystem {

namespace {
constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
} // namespace

file_time file_time::from_micros(std::int64_t microsSinceEpoch) {
    return file_time(kind_type::finite, microsSinceEpoch);
}

file_time file_time::pos_infinity() {
    return file_time(kind_type::pos_infinity, latest);
}

file_time file_time::neg_infinity() {
    return file_time(kind_type::neg_infinity, earliest);
}

// Shares the upper limit with pos_infinity, so both report the same milliseconds.
file_time file_time::not_a_date_time() {
    return file_time(kind_type::not_a_date_time, latest);
}

} // namespace jw::filesystem
