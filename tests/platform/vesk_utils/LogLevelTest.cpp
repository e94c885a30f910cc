/*
 * Checks the names of levels 1 to 5, and that the numbers on either side of them and the extreme
 * int values give NONE.
 */
#include "vesk/utils/LogLevel.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(LogLevel, NamesEveryLevelAndNoneOutsideThem) {
    const struct {
        int level;
        const char* name;
    } cases[] = {{1, "DEBUG"}, {2, "INFO"}, {3, "WARN"},  {4, "ERROR"},      {5, "FATAL"},
                 {0, "NONE"},  {6, "NONE"}, {-1, "NONE"}, {INT_MIN, "NONE"}, {INT_MAX, "NONE"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(vesk::utils::levelName(c.level), c.name) << "level " << c.level;
    }
}

} // namespace
