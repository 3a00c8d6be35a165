/*
 * Compares MulDiv with a table of expected results for rounding, signs, a zero divisor and a
 * quotient too big for int.
 */
#include "Platform/Kernel/WinMath.h"

#include <gtest/gtest.h>

TEST(WinMathTest, MulDivRoundsHalfAwayFromZeroThroughSixtyFourBits)
{
    struct Case { int number, numerator, denominator, result; };
    const Case cases[] = {
        {235, 255, 236, 254},   {1, 1, 2, 1},          {-1, 1, 2, -1},      {3, 1, 2, 2},
        {100000, 100000, 10, 1000000000}, {7, 3, -2, -11}, {5, 5, 0, -1},
        {0x7FFFFFFF, 4, 1, -1},
    };
    // 7 * 3 / -2 is -10.5 and becomes -11.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}
