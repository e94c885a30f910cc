/*
 * Checks only that the model header compiles in a test.
 */
#include <vesk/ArtifactModel.hpp>
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {}
