#include "Platform/Kernel/HeldInt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kHeldInf = std::numeric_limits<double>::infinity();
constexpr double kHeldNaN = std::numeric_limits<double>::quiet_NaN();

TEST(HeldIntTest, Int32CutsTowardZeroAndHoldsTheEnds)
{
    struct Case { double value; int32_t held; };
    const Case cases[] = {
        {0.0, 0},           {-0.0, 0},          {2.9, 2},          {-2.9, -2},
        {0.5, 0},           {-0.99, 0},         {1e9 + 0.75, 1000000000},
        {2147483646.5, 2147483646},             {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},              {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},             {-2147483648.9, INT32_MIN},
        {-2147483647.5, -2147483647},           {1e300, INT32_MAX},
        {-1e300, INT32_MIN}, {FLT_MAX, INT32_MAX}, {-FLT_MAX, INT32_MIN},
        {kHeldInf, INT32_MAX},  {-kHeldInf, INT32_MIN}, {kHeldNaN, 0},         {-kHeldNaN, 0},
        {DBL_MIN, 0},       {-DBL_TRUE_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeldInt32(c.value), c.held) << c.value;
        EXPECT_EQ(HeldInt<int32_t>(c.value), c.held) << c.value;
        // In range, the same number a cast gives.
        if (std::fabs(c.value) < 2147483647.0)
            EXPECT_EQ(HeldInt32(c.value), static_cast<int32_t>(c.value)) << c.value;
    }
}

TEST(HeldIntTest, OtherWidthsHoldTheirOwnEnds)
{
    // 2^63 is the double nearest INT64_MAX; the largest double below it still fits.
    EXPECT_EQ(HeldInt<int64_t>(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(HeldInt<int64_t>(9223372036854774784.0), int64_t(9223372036854774784));
    EXPECT_EQ(HeldInt<int64_t>(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(HeldInt<int64_t>(-kHeldInf), INT64_MIN);
    EXPECT_EQ(HeldInt<int64_t>(kHeldNaN), 0);
    EXPECT_EQ(HeldInt<int64_t>(-1234567.89), -1234567);
    EXPECT_EQ(HeldInt<uint8_t>(255.9), 255);
    EXPECT_EQ(HeldInt<uint8_t>(300.0), 255);
    EXPECT_EQ(HeldInt<uint8_t>(-0.9), 0);
    EXPECT_EQ(HeldInt<uint8_t>(-7.0), 0);
    EXPECT_EQ(HeldInt<uint32_t>(4294967296.0), UINT32_MAX);
    EXPECT_EQ(HeldInt<uint32_t>(4294967294.5), 4294967294u);
    EXPECT_EQ(HeldInt<int16_t>(-40000.0), INT16_MIN);
    EXPECT_EQ(HeldInt<long>(kHeldInf), std::numeric_limits<long>::max());
}

TEST(HeldIntTest, RoundedFirstItRoundsAsLroundDoesInRange)
{
    for (double v : {-2.5, -1.5, -0.5, 0.49, 0.5, 1.5, 2.5, 123456.5, -98765.4999})
        EXPECT_EQ(HeldInt32(std::round(v)), std::lround(v)) << v;
    EXPECT_EQ(HeldInt32(std::round(3e12)), INT32_MAX);
}

} // namespace
