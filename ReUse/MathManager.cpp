/*
 * Supplies random numbers, a point distance and pixel noise. RandomInt and AddNoise draw from the
 * generator that SeedRandom seeds, so the same seed and the same calls give the same results.
 */
#include "MathManager.h"

#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

void SeedRandom(const int* seed)
{
    srand(seed ? static_cast<unsigned>(*seed) : static_cast<unsigned>(CurrentClock().WallSeconds()));
}

int RandomInt(int low, int high)
{
    // 64-bit, so that wide ranges do not overflow; an empty range (high one
    // below low) gives low instead of dividing by zero.
    int64_t range = static_cast<int64_t>(high) - low + 1;
    if (range == 0)
        return low;
    // For 3 to 5 the range is 3, which gives 3, 4 or 5. A remainder takes the sign of rand(), so
    // it is not negative even for a negative range.
    return static_cast<int>(low + rand() % range);
}

double PointDistance(int x1, int y1, int x2, int y2)
{
    // Widened before subtracting, so far-apart coordinates do not overflow an int.
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    return std::sqrt(dx * dx + dy * dy);
}

int AddNoise(BYTE* pixels, int width, int height, const RECT& area, int strength)
{
    if (!pixels || width <= 0 || height <= 0)
        return 1;
    const int left = std::max<int>(area.left, 0);
    const int right = std::min<int>(area.right, width);
    const int firstRow = std::max<int>(area.bottom, 0);
    const int endRow = std::min<int>(area.top, height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = firstRow; row < endRow; ++row) {
        BYTE* pixel = pixels + static_cast<size_t>(row) * rowBytes + static_cast<size_t>(std::max(left, 0)) * 4;
        for (int x = left; x < right; ++x, pixel += 4) {
            for (int channel = 0; channel < 3; ++channel) {
                // Strength 10 gives -5 to 5; trunc cuts toward zero.
                const double change = std::trunc((rand() / 32767.0 - 0.5) * strength);
                // Clamped before the cast: 250 + 10 becomes 255 and does not wrap.
                const double value = std::clamp(pixel[channel] + change, 0.0, 255.0);
                pixel[channel] = static_cast<BYTE>(value);
            }
        }
    }
    return 1;
}
