#include "MathManager.h"

#include "Platform/CRand.h"

#include <cmath>
#include <cstdint>
#include <ctime>

void SeedRandom(const int* seed)
{
    srand(seed ? static_cast<unsigned>(*seed) : static_cast<unsigned>(time(nullptr)));
}

int RandomInt(int low, int high)
{
    // 64-bit, so that wide ranges do not overflow; an empty range (high one
    // below low) gives low instead of dividing by zero.
    int64_t range = static_cast<int64_t>(high) - low + 1;
    if (range == 0)
        return low;
    return static_cast<int>(low + rand() % range);
}

double PointDistance(int x1, int y1, int x2, int y2)
{
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    return std::sqrt(dx * dx + dy * dy);
}
