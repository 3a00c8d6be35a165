/*
 * Scales an integer by a fraction, working on magnitudes and restoring the sign last.
 */
#include "WinMath.h"

#include <climits>
#include <cstdlib>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = std::llabs(product);
    const int64_t divisor = std::llabs(static_cast<int64_t>(denominator));
    // Half the divisor is added first: 5 x 1 / 2 gives (5 + 1) / 2 = 3.
    const int64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > INT_MAX)
        return -1;
    return static_cast<int>(negative ? -quotient : quotient);
}
