#include "Platform/ImageKit/KitSampling.h"

#include <algorithm>
#include <numbers>

namespace ImageKit {

namespace {

double Keys(double t, double a)
{
    t = std::fabs(t);
    if (t <= 1)
        return (a + 2) * t * t * t - (a + 3) * t * t + 1;
    if (t < 2)
        return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a;
    return 0;
}

double Sinc(double u)
{
    if (u == 0)
        return 1;
    const double x = std::numbers::pi * u;
    return std::sin(x) / x;
}

BYTE RoundLevel(double v) { return BYTE(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5)); }

} // namespace

double KernelWeight(Interpolation method, double t)
{
    const double a = std::fabs(t);
    switch (method) {
    case Interpolation::Nearest:
        return a < 0.5 ? 1 : 0;
    case Interpolation::Bilinear:
        return a < 1 ? 1 - a : 0;
    case Interpolation::BicubicHard:
        return Keys(a, -1.0);
    case Interpolation::BicubicSoft:
        return Keys(a, -0.5);
    case Interpolation::BSpline:
        if (a <= 1)
            return 2.0 / 3.0 - a * a + a * a * a / 2;
        return a < 2 ? (2 - a) * (2 - a) * (2 - a) / 6 : 0;
    case Interpolation::Lanczos:
        return a < 3 ? Sinc(a) * Sinc(a / 3) : 0;
    case Interpolation::Hermite:
        return a <= 1 ? 2 * a * a * a - 3 * a * a + 1 : 0;
    }
    return 0;
}

int KernelSupport(Interpolation method)
{
    switch (method) {
    case Interpolation::Nearest:
        return 0;
    case Interpolation::Bilinear:
    case Interpolation::Hermite:
        return 1;
    case Interpolation::Lanczos:
        return 3;
    default:
        return 2;
    }
}

KernelTable::KernelTable(Interpolation method) : m_support(KernelSupport(method))
{
    m_table.resize(size_t(std::max(m_support, 1)) * kSteps + 1);
    for (size_t i = 0; i < m_table.size(); ++i)
        m_table[i] = float(KernelWeight(method, double(i) / kSteps));
    m_table.back() = 0;
}

void SampleAt(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
              BYTE out[4])
{
    const Image32& image = *source.colour;
    const int w = image.Width(), h = image.Height();
    const Overflow overflow = source.overflow;
    if (method == Interpolation::Nearest) {
        const int x = OverflowIndex((long long)std::floor(sx + 0.5), w, overflow);
        const int y = OverflowIndex((long long)std::floor(sy + 0.5), h, overflow);
        if (x < 0 || y < 0) {
            std::copy(source.fill, source.fill + 4, out);
            return;
        }
        const BYTE* p = image.Row(y) + 4 * x;
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        out[3] = source.alpha ? source.alpha[size_t(y) * size_t(w) + size_t(x)] : 255;
        return;
    }
    const int r = kernel.Support();
    const long long fx = (long long)std::floor(sx), fy = (long long)std::floor(sy);
    float wx[6], wy[6];
    int ix[6], iy[6];
    for (int k = 0; k < 2 * r; ++k) {
        const long long tx = fx - r + 1 + k, ty = fy - r + 1 + k;
        wx[k] = kernel(double(tx) - sx);
        wy[k] = kernel(double(ty) - sy);
        ix[k] = OverflowIndex(tx, w, overflow);
        iy[k] = OverflowIndex(ty, h, overflow);
    }
    double sum[4] = {0, 0, 0, 0}, total = 0;
    for (int j = 0; j < 2 * r; ++j) {
        if (wy[j] == 0)
            continue;
        const BYTE* row = iy[j] >= 0 ? image.Row(iy[j]) : nullptr;
        const BYTE* alphaRow = iy[j] >= 0 && source.alpha ? source.alpha + size_t(iy[j]) * size_t(w) : nullptr;
        for (int i = 0; i < 2 * r; ++i) {
            const double weight = double(wx[i]) * wy[j];
            if (weight == 0)
                continue;
            total += weight;
            if (!row || ix[i] < 0) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += weight * source.fill[c];
                continue;
            }
            const BYTE* p = row + 4 * ix[i];
            sum[0] += weight * p[0];
            sum[1] += weight * p[1];
            sum[2] += weight * p[2];
            sum[3] += weight * (alphaRow ? alphaRow[ix[i]] : 255);
        }
    }
    if (total == 0)
        total = 1;
    for (int c = 0; c < 4; ++c)
        out[c] = RoundLevel(sum[c] / total);
}

RGBQUAD OverflowFill(const KitImage& image, Overflow overflow, const RGBQUAD* colour)
{
    if (overflow == Overflow::Transparent) {
        RGBQUAD fill = image.Background();
        fill.rgbReserved = 0;
        return fill;
    }
    if (colour)
        return *colour;
    switch (overflow) {
    case Overflow::BackgroundOrCorner:
        return image.PixelColor(0, 0, true);
    case Overflow::BackgroundOrBlack:
        return RGBQUAD{0, 0, 0, 255};
    default:
        return image.Background();
    }
}

} // namespace ImageKit
