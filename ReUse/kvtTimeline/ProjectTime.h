// Times of a project in ms: the range that a project file may give a clip,
// and sums of times that cannot overflow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// About 34 years: starts, in-points, source lengths and durations read from
// a file are held to 0 .. this, so that a sum of two never overflows.
constexpr int64_t kMaxProjectTime = int64_t(1) << 40;

inline int64_t ClampProjectTime(int64_t ms)
{
    return std::clamp<int64_t>(ms, 0, kMaxProjectTime);
}

// a + b, held to the int64 range.
inline int64_t AddTimes(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}
