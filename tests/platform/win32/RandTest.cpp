// The 15-bit generator reproduces the sequence the game's formulas were written for.
#include "win32/crt.h"

#include <gtest/gtest.h>

namespace {

TEST(RandTest, SequenceAndRange)
{
    crt::srand(1);
    // First values of the 214013/2531011 generator from seed 1.
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    EXPECT_EQ(crt::rand(), 6334);
    crt::srand(12345);
    int first = crt::rand();
    for (int i = 0; i < 100000; ++i) {
        int v = crt::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, crt::kRandMax);
    }
    crt::srand(12345);
    EXPECT_EQ(crt::rand(), first);
}

} // namespace
