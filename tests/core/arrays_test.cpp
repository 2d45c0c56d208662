/*
 * Checks that the fixed-bound arrays map their index ranges onto contiguous storage and copy by
 * value.
 */
#include "core/arrays.h"

#include <gtest/gtest.h>

TEST(Arrays, OneBasedBoundsAndContiguousStorage)
{
    Arr<int, 1, 32> a;
    a(1) = 7;
    a(32) = 9;
    EXPECT_EQ(a.data()[0], 7);
    EXPECT_EQ(a.data()[31], 9);
    EXPECT_EQ(a.size(), 32u);
}

TEST(Arrays, TwoDimensionalFirstIndexFastest)
{
    // (channel 1..32, sample 1..4): sample s of channel c sits at (s - 1) * 32 + (c - 1).
    Arr2<short, 1, 32, 1, 4> m;
    m(3, 2) = 42;
    EXPECT_EQ(m.data()[(2 - 1) * 32 + (3 - 1)], 42);
    using Forma = Arr2<double, 0, 99, 0, 199>;
    // Both ranges start at 0 and the first has 100 values: 1 * 100 + 5 = 105.
    EXPECT_EQ(Forma::offset(5, 1), 105u);
}

#if VARNETRIX_CHECKED_ARRAYS
TEST(ArraysDeathTest, IndexOutsideBoundsAborts)
{
    Arr<int, 1, 32> a;
    // The nearest indices outside either bound; each runs in a child process, so its abort does
    // not end the tests.
    EXPECT_DEATH(a(0) = 1, "outside 1..32");
    EXPECT_DEATH(a(33) = 1, "outside 1..32");
}
#endif

TEST(Arrays, CopiesAreDeepAndCompareByValue)
{
    Arr<double, 0, 9> a(-1.0);
    Arr<double, 0, 9> b = a;
    EXPECT_EQ(a, b);
    b(3) = 2.5;
    EXPECT_EQ(a(3), -1.0);
    EXPECT_FALSE(a == b);
}
