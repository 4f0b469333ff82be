#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/rand_state.h"

TEST(Rand, DrawsTheClassicWindowsSequence) {
    platform::ResetRandForTesting();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(platform::Rand(), value);
}

TEST(Rand, StaysWithinRange) {
    platform::ResetRandForTesting();
    for (int i = 0; i < 100000; ++i) {
        const int v = platform::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}
