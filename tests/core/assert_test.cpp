// ORV_ASSERT: checked in the test build, and a failed invariant stops the
// program with the condition and where it was stated.
#include "core/assert.h"

#include <gtest/gtest.h>

namespace {

TEST(Assert, ActiveInTheTestBuild) {
    EXPECT_EQ(ORV_ASSERT_ACTIVE, 1);
}

TEST(Assert, AHoldingInvariantPassesAndIsEvaluatedOnce) {
    int evaluated = 0;
    ORV_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
}

TEST(AssertDeathTest, AFailedInvariantStopsWithItsText) {
    int depth = 5;
    EXPECT_DEATH(ORV_ASSERT(depth < 4), "assert_test.cpp:[0-9]+: invariant failed: depth < 4");
}

}  // namespace
