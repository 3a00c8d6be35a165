// Floating-point numbers turned into integers without overflow: a number read
// from a file or typed into a field may hold anything a float or double holds.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

// `value` cut toward zero, as a cast cuts it, and held within Int's range:
// numbers past either end give that end, a value that is no number gives 0.
template <std::integral Int> constexpr Int HeldInt(double value)
{
    if (value != value) // NaN
        return 0;
    // The double nearest an end may lie just past it (2^63 for int64_t), so
    // the comparisons include it.
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

// The 32-bit case, the one most fields take.
constexpr int32_t HeldInt32(double value) { return HeldInt<int32_t>(value); }
