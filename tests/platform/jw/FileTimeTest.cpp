/*
 * Checks that file times kept in microseconds convert to whole milliseconds, and that the special
 * values keep their kind and map to fixed limits. Each table row gives a time, its kind and the
 * expected count.
 */
#include "jw/filesystem/file_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using jw::filesystem::file_time;
using kind = file_time::kind_type;

struct TimeCase {
    const char* name;
    file_time time;
    kind expectedKind;
    std::int64_t milliseconds;
};

class FileTimeMilliseconds : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FileTimeMilliseconds, TruncatesTowardZeroAndSaturatesSpecials) {
    EXPECT_EQ(GetParam().time.kind(), GetParam().expectedKind);
    EXPECT_EQ(GetParam().time.milliseconds_since_epoch(), GetParam().milliseconds);
}

// Division drops the fraction toward zero on both sides of the epoch: 1999 gives 1, -999 gives 0
// and -1500 gives -1, where rounding down would give -2. Positive infinity and not_a_date_time
// share one millisecond value, so only kind() tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Times, FileTimeMilliseconds,
    ::testing::Values(
        TimeCase{"Epoch", file_time::from_micros(0), kind::finite, 0},
        TimeCase{"JustAfter", file_time::from_micros(1999), kind::finite, 1},
        TimeCase{"JustBefore", file_time::from_micros(-999), kind::finite, 0},
        TimeCase{"BeforeEpoch", file_time::from_micros(-1500), kind::finite, -1},
        TimeCase{"Recent", file_time::from_micros(1700000000123456), kind::finite, 1700000000123},
        TimeCase{"PosInfinity", file_time::pos_infinity(), kind::pos_infinity, 9223372036854775},
        TimeCase{"NotADateTime", file_time::not_a_date_time(), kind::not_a_date_time, 9223372036854775},
        TimeCase{"NegInfinity", file_time::neg_infinity(), kind::neg_infinity, -9223372036854775}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
