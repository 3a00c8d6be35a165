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

// Blue, green and red of a sample whose Taps x Taps taps all lie inside:
// each row of taps summed along x, then the rows down.
template <int Taps>
inline void Inside(const BYTE* base, ptrdiff_t stride, const float* wx, const float* wy, float scale, BYTE out[4])
{
    float b = 0, g = 0, r = 0;
    for (int j = 0; j < Taps; ++j) {
        const BYTE* p = base + j * stride;
        float ab = 0, ag = 0, ar = 0;
        for (int i = 0; i < Taps; ++i) {
            ab += wx[i] * float(p[4 * i]);
            ag += wx[i] * float(p[4 * i + 1]);
            ar += wx[i] * float(p[4 * i + 2]);
        }
        b += wy[j] * ab;
        g += wy[j] * ag;
        r += wy[j] * ar;
    }
    out[0] = RoundLevel(b * scale);
    out[1] = RoundLevel(g * scale);
    out[2] = RoundLevel(r * scale);
}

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

KernelTable::KernelTable(Interpolation method) : m_support(std::max(KernelSupport(method), 1))
{
    const int taps = 2 * m_support;
    m_weights.resize(size_t(kSteps + 1) * size_t(taps));
    m_totals.resize(size_t(kSteps + 1));
    for (int q = 0; q <= kSteps; ++q) {
        const double fraction = double(q) / kSteps;
        float total = 0;
        for (int k = 0; k < taps; ++k) {
            const float w = float(KernelWeight(method, double(k - m_support + 1) - fraction));
            m_weights[size_t(q) * size_t(taps) + size_t(k)] = w;
            total += w;
        }
        m_totals[size_t(q)] = total;
    }
}

void SampleAt(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
              BYTE out[4])
{
    const Image32& image = *source.colour;
    const int w = image.Width(), h = image.Height();
    const Overflow overflow = source.overflow;
    if (method == Interpolation::Nearest) {
        const int x = OverflowIndex(FloorOf(sx + 0.5), w, overflow);
        const int y = OverflowIndex(FloorOf(sy + 0.5), h, overflow);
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
    const long long fx = FloorOf(sx), fy = FloorOf(sy);
    const int taps = 2 * r;
    const float* wx = kernel.Weights(sx - double(fx));
    const float* wy = kernel.Weights(sy - double(fy));
    const float totalX = kernel.Total(sx - double(fx)), totalY = kernel.Total(sy - double(fy));
    if (fx - r + 1 >= 0 && fx + r < w && fy - r + 1 >= 0 && fy + r < h) {
        const int x0 = int(fx - r + 1), y0 = int(fy - r + 1);
        const float scale = 1.0f / (totalX * totalY);
        const BYTE* base = image.Row(y0) + 4 * x0;
        const ptrdiff_t stride = image.Stride();
        switch (taps) {
        case 2: Inside<2>(base, stride, wx, wy, scale, out); break;
        case 4: Inside<4>(base, stride, wx, wy, scale, out); break;
        default: Inside<6>(base, stride, wx, wy, scale, out); break;
        }
        if (!source.alpha) {
            out[3] = 255;
            return;
        }
        const BYTE* a = source.alpha + size_t(y0) * size_t(w) + size_t(x0);
        float sum = 0;
        for (int j = 0; j < taps; ++j, a += w) {
            float across = 0;
            for (int i = 0; i < taps; ++i)
                across += wx[i] * a[i];
            sum += wy[j] * across;
        }
        out[3] = RoundLevel(sum * scale);
        return;
    }
    int ix[6], iy[6];
    for (int k = 0; k < taps; ++k) {
        ix[k] = OverflowIndex(fx - r + 1 + k, w, overflow);
        iy[k] = OverflowIndex(fy - r + 1 + k, h, overflow);
    }
    double sum[4] = {0, 0, 0, 0}, total = 0;
    for (int j = 0; j < taps; ++j) {
        if (wy[j] == 0)
            continue;
        const BYTE* row = iy[j] >= 0 ? image.Row(iy[j]) : nullptr;
        const BYTE* alphaRow = iy[j] >= 0 && source.alpha ? source.alpha + size_t(iy[j]) * size_t(w) : nullptr;
        for (int i = 0; i < taps; ++i) {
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

namespace {

// The fill for a sample whose taps all lie outside the picture, when the
// overflow leaves them to the background.
inline bool Filled(const SampleSource& source, long long fx, long long fy, int r, BYTE* colour, BYTE* alpha)
{
    const Image32& image = *source.colour;
    const bool background = source.overflow != Overflow::Wrap && source.overflow != Overflow::Repeat &&
                            source.overflow != Overflow::Mirror;
    if (!background || (fx + r >= 0 && fx - r + 1 < image.Width() && fy + r >= 0 && fy - r + 1 < image.Height()))
        return false;
    colour[0] = source.fill[0], colour[1] = source.fill[1], colour[2] = source.fill[2], colour[3] = 255;
    if (alpha)
        *alpha = source.fill[3];
    return true;
}

// Bilinear samples whose four taps lie inside, in integers: the fractions
// in 1/256 steps.
inline bool BilinearInside(const SampleSource& source, double sx, double sy, BYTE* colour, BYTE* alpha)
{
    const Image32& image = *source.colour;
    const long long fx = FloorOf(sx), fy = FloorOf(sy);
    if (fx < 0 || fy < 0 || fx + 1 >= image.Width() || fy + 1 >= image.Height())
        return false;
    const uint32_t ax = uint32_t((sx - double(fx)) * 256 + 0.5), ay = uint32_t((sy - double(fy)) * 256 + 0.5);
    const uint32_t bx = 256 - ax, by = 256 - ay;
    const BYTE* p = image.Row(int(fy)) + 4 * fx;
    const BYTE* q = p + image.Stride();
    for (int c = 0; c < 3; ++c) {
        const uint32_t top = p[c] * bx + p[4 + c] * ax, bottom = q[c] * bx + q[4 + c] * ax;
        colour[c] = BYTE((top * by + bottom * ay + 32768) >> 16);
    }
    colour[3] = 255;
    if (alpha) {
        const size_t w = size_t(image.Width());
        const BYTE* a = source.alpha + size_t(fy) * w + size_t(fx);
        const uint32_t top = a[0] * bx + a[1] * ax, bottom = a[w] * bx + a[w + 1] * ax;
        *alpha = BYTE((top * by + bottom * ay + 32768) >> 16);
    }
    return true;
}

template <int Taps>
void KernelRow(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
               double dsx, double dsy, int count, BYTE* colours, BYTE* alpha)
{
    const Image32& image = *source.colour;
    const int w = image.Width(), h = image.Height(), r = Taps / 2;
    const ptrdiff_t stride = image.Stride();
    for (int x = 0; x < count; ++x, colours += 4, sx += dsx, sy += dsy) {
        const long long fx = FloorOf(sx), fy = FloorOf(sy);
        if (Filled(source, fx, fy, r, colours, alpha ? alpha + x : nullptr))
            continue;
        if (fx - r + 1 < 0 || fx + r >= w || fy - r + 1 < 0 || fy + r >= h || (alpha && !source.alpha)) {
            BYTE out[4];
            SampleAt(source, method, kernel, sx, sy, out);
            colours[0] = out[0], colours[1] = out[1], colours[2] = out[2], colours[3] = 255;
            if (alpha)
                alpha[x] = out[3];
            continue;
        }
        const double fracX = sx - double(fx), fracY = sy - double(fy);
        const float* wx = kernel.Weights(fracX);
        const float* wy = kernel.Weights(fracY);
        const float scale = 1.0f / (kernel.Total(fracX) * kernel.Total(fracY));
        const int x0 = int(fx - r + 1), y0 = int(fy - r + 1);
        Inside<Taps>(image.Row(y0) + 4 * x0, stride, wx, wy, scale, colours);
        colours[3] = 255;
        if (alpha) {
            const BYTE* a = source.alpha + size_t(y0) * size_t(w) + size_t(x0);
            float sum = 0;
            for (int j = 0; j < Taps; ++j, a += w) {
                float across = 0;
                for (int i = 0; i < Taps; ++i)
                    across += wx[i] * a[i];
                sum += wy[j] * across;
            }
            alpha[x] = RoundLevel(sum * scale);
        }
    }
}

} // namespace

void SampleRow(const SampleSource& source, Interpolation method, const KernelTable& kernel, double sx, double sy,
               double dsx, double dsy, int count, BYTE* colours, BYTE* alpha)
{
    if (method == Interpolation::Bilinear) {
        for (int x = 0; x < count; ++x, colours += 4, sx += dsx, sy += dsy) {
            if (Filled(source, FloorOf(sx), FloorOf(sy), 1, colours, alpha ? alpha + x : nullptr))
                continue;
            if (BilinearInside(source, sx, sy, colours, alpha && source.alpha ? alpha + x : nullptr) &&
                (!alpha || source.alpha))
                continue;
            BYTE out[4];
            SampleAt(source, method, kernel, sx, sy, out);
            colours[0] = out[0], colours[1] = out[1], colours[2] = out[2], colours[3] = 255;
            if (alpha)
                alpha[x] = out[3];
        }
        return;
    }
    if (method != Interpolation::Nearest) {
        switch (kernel.Support()) {
        case 1: KernelRow<2>(source, method, kernel, sx, sy, dsx, dsy, count, colours, alpha); return;
        case 2: KernelRow<4>(source, method, kernel, sx, sy, dsx, dsy, count, colours, alpha); return;
        default: KernelRow<6>(source, method, kernel, sx, sy, dsx, dsy, count, colours, alpha); return;
        }
    }
    for (int x = 0; x < count; ++x, colours += 4, sx += dsx, sy += dsy) {
        BYTE out[4] = {};
        SampleAt(source, method, kernel, sx, sy, out);
        colours[0] = out[0], colours[1] = out[1], colours[2] = out[2], colours[3] = 255;
        if (alpha)
            alpha[x] = out[3];
    }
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

SampleSource SourceOf(const KitImage& image, const Image32& colours, const BYTE* alpha, Overflow overflow,
                      const RGBQUAD* colour)
{
    SampleSource source;
    source.colour = &colours;
    source.alpha = alpha;
    source.overflow = overflow;
    const RGBQUAD fill = OverflowFill(image, overflow, colour);
    source.fill[0] = fill.rgbBlue, source.fill[1] = fill.rgbGreen, source.fill[2] = fill.rgbRed;
    source.fill[3] = fill.rgbReserved;
    return source;
}

} // namespace ImageKit
