// The interpolation kernels and overflow rules of the kit's turns,
// resampling and samples (their formulas are in KitImage.h), and the
// sample of a 32-bit picture with an alpha plane at a real position.
// Internal to the kit.
#pragma once

#include "Platform/ImageKit/KitImage.h"

#include <cmath>
#include <vector>

namespace ImageKit {

// A level rounded to the nearest of 0..255 (outside values clamp).
inline BYTE RoundLevel(double v) { return BYTE(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5)); }
inline BYTE RoundLevel(float v) { return BYTE(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f)); }

// k(t) of an interpolation (Nearest: 1 within half a pixel).
double KernelWeight(Interpolation method, double t);
// R of an interpolation (Nearest: 0).
int KernelSupport(Interpolation method);

// The weights of an interpolation's taps for a sample between two pixels,
// made for fractions at steps of 1/1024 of a pixel (a sample point moves
// by at most 1/2048 of a pixel), for loops over many pixels.
class KernelTable {
public:
    explicit KernelTable(Interpolation method);
    int Support() const { return m_support; }
    // 2R weights of the taps floor(s) - R + 1 .. floor(s) + R for a sample
    // at floor(s) + fraction, fraction in [0, 1].
    const float* Weights(double fraction) const { return &m_weights[Step(fraction) * size_t(2 * m_support)]; }
    // Their sum.
    float Total(double fraction) const { return m_totals[Step(fraction)]; }

    static constexpr int kSteps = 1024;

private:
    static size_t Step(double fraction) { return size_t(fraction * kSteps + 0.5); }

    int m_support;
    std::vector<float> m_weights;
    std::vector<float> m_totals;
};

// floor(v) for the positions of a picture's samples.
inline long long FloorOf(double v)
{
    const long long i = (long long)v;
    return v < double(i) ? i - 1 : i;
}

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

// A row of count samples from (sx, sy) in steps of (dsx, dsy), as
// SampleAt gives them (bilinear samples inside the picture weigh their
// taps in 1/256 steps): blue, green, red and 255 into colours (4 bytes a
// sample), the alpha into alpha when given.
void SampleRow(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
               double dsx, double dsy, int count, BYTE* colours, BYTE* alpha);

// The fill of the background overflows for a picture: the colour given,
// else per overflow the colour of kit pixel (0, 0) (the bottom-left
// pixel), black, or the background colour; Transparent gives the
// background colour with alpha 0.
RGBQUAD OverflowFill(const KitImage& image, Overflow overflow, const RGBQUAD* colour);

// A picture's colours (colours, as KitImage::Colours gives them), alpha
// plane (alpha, null without one), overflow and its fill to sample.
SampleSource SourceOf(const KitImage& image, const Image32& colours, const BYTE* alpha, Overflow overflow,
                      const RGBQUAD* colour);

} // namespace ImageKit
