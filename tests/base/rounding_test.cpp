/*
 * Checks two ways of rounding a double to int64_t against one table, whose ties such as 2.5 are
 * where they can part.
 */
#include <gtest/gtest.h>

#include "base/rounding.h"

TEST(Rounding, HalfAwayFromZeroAndHalfToEvenDifferOnlyOnTies)
{
    struct Case { double value; int64_t awayFromZero; int64_t toEven; };
    const Case cases[] = {
        {2.5, 3, 2}, {-2.5, -3, -2}, {3.5, 4, 4}, {2.49, 2, 2},
        {-2.51, -3, -3}, {0.5, 1, 0}, {-0.5, -1, 0}, {7.0, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfAwayFromZero(c.value), c.awayFromZero) << c.value;
        EXPECT_EQ(RoundHalfToEven(c.value), c.toEven) << c.value;
    }
}
