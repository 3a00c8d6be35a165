// The interpolation kernels and overflow rules of the kit's turns,
// resampling and samples (their formulas are in KitImage.h), and the
// sample of a 32-bit picture with an alpha plane at a real position.
// Internal to the kit.
#pragma once

#include "Platform/ImageKit/KitImage.h"

#include <cmath>
#include <vector>

namespace ImageKit {

// k(t) of an interpolation (Nearest: 1 within half a pixel).
double KernelWeight(Interpolation method, double t);
// R of an interpolation (Nearest: 0).
int KernelSupport(Interpolation method);

// The kernel at steps of 1/4096, for loops over many pixels.
class KernelTable {
public:
    explicit KernelTable(Interpolation method);
    int Support() const { return m_support; }
    float operator()(double t) const
    {
        const double at = std::fabs(t) * kSteps;
        return at >= double(m_table.size() - 1) ? 0.0f : m_table[size_t(at + 0.5)];
    }

    static constexpr int kSteps = 4096;

private:
    int m_support;
    std::vector<float> m_table;
};

// The pixel that tap i of a side of n pixels takes: i itself inside,
// else by the overflow; -1 for the background fill.
inline int OverflowIndex(long long i, int n, Overflow overflow)
{
    if (i >= 0 && i < n)
        return int(i);
    switch (overflow) {
    case Overflow::Wrap:
        return int(((i % n) + n) % n);
    case Overflow::Repeat:
        return i < 0 ? 0 : n - 1;
    case Overflow::Mirror: {
        const long long period = 2LL * n;
        const long long m = ((i % period) + period) % period;
        return int(m < n ? m : period - 1 - m);
    }
    default:
        return -1;
    }
}

// A picture to sample: 32-bit rows top-down (fourth bytes unread), an
// optional alpha plane of the same size, the overflow and the fill
// (blue, green, red, alpha) of taps it leaves to the background.
struct SampleSource {
    const Image32* colour = nullptr;
    const BYTE* alpha = nullptr;
    Overflow overflow = Overflow::Repeat;
    BYTE fill[4] = {0, 0, 0, 0};
};

// The sample at (sx, sy) in screen rows (pixel (i, j) at (i, j)) into
// out: blue, green, red and alpha (255 without an alpha plane, the fill's
// alpha for filled taps).
void SampleAt(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
              BYTE out[4]);

// The fill of the background overflows for a picture: the colour given,
// else per overflow the colour of kit pixel (0, 0) (the bottom-left
// pixel), black, or the background colour; Transparent gives the
// background colour with alpha 0.
RGBQUAD OverflowFill(const KitImage& image, Overflow overflow, const RGBQUAD* colour);

} // namespace ImageKit
