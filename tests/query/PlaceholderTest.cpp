/*
 * An empty test that passes as soon as its program builds and runs.
 */
#include <gtest/gtest.h>
TEST(QueryPlaceholder, Builds) {}
