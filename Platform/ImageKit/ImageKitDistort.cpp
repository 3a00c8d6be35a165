#include "Platform/ImageKit/ImageKitDistort.h"

#include "Platform/ImageKit/ImageKitFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ImageKit {

namespace {

constexpr double kPi = 3.14159265358979323846;

Image32 Snapshot(const Image32& image) { return CopyArea(image, 0, 0, image.Width(), image.Height()); }

// clamp(round(v), 0, size - 1): clamping first keeps the sum positive, so
// truncation rounds.
int Nearest(double v, int size)
{
    return static_cast<int>((v > 0 ? (v < size - 1 ? v : size - 1) : 0) + 0.5);
}

// "Take (sx, sy)" of the header.
void Take(const Image32& source, double sx, double sy, BYTE* out)
{
    std::memcpy(out, source.Row(Nearest(sy, source.Height())) + 4 * Nearest(sx, source.Width()), 4);
}

// Runs f(x, y, out) for every pixel with a copy of the picture as it was.
template <class F>
void Remap(Image32& image, F&& f)
{
    if (image.IsEmpty())
        return;
    const Image32 source = Snapshot(image);
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, out += 4)
            f(source, x, y, out);
    }
}

double RadiusOf(const Image32& image, int radius)
{
    return radius > 0 ? radius : std::min(image.Width(), image.Height()) / 2.0;
}

} // namespace

void PunchTransform(Image32& image, int radius)
{
    const double r = RadiusOf(image, radius);
    if (r <= 0)
        return;
    const double cx = image.Width() / 2.0, cy = image.Height() / 2.0;
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const double dx = x - cx, dy = y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < r)
            Take(source, cx + dx * d / r, cy + dy * d / r, out);
    });
}

void CylinderTransform(Image32& image, int radius)
{
    const double r = RadiusOf(image, radius);
    if (r <= 0)
        return;
    const double cx = image.Width() / 2.0;
    // The source column of every column (-1: the column stays).
    std::vector<int> column(static_cast<size_t>(image.Width()), -1);
    for (int x = 0; x < image.Width(); ++x) {
        const double dx = x - cx;
        if (dx > -r && dx < r)
            column[size_t(x)] = Nearest(cx + 2 * r / kPi * std::asin(dx / r), image.Width());
    }
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        if (column[size_t(x)] >= 0)
            std::memcpy(out, source.Row(y) + 4 * column[size_t(x)], 4);
    });
}

void CircleTransformAny(Image32& image, int type, int radius, float coefficient)
{
    switch (type) {
    case 0: PunchTransform(image, radius); break;
    case 2:
        CircleTransform(image, 2, radius,
                        static_cast<int>(std::clamp(coefficient, -1e6f, 1e6f)));
        break;
    case 3: CylinderTransform(image, radius); break;
    default: break;
    }
}

void Skew(Image32& image, float xGain, float yGain, int xPivot, int yPivot, bool interpolate)
{
    const int w = image.Width(), h = image.Height();
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const double sx = x - double(xGain) * (double(y) - yPivot);
        const double sy = y - double(yGain) * (double(x) - xPivot);
        if (!(sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)) {
            std::memset(out, 0, 4);
            return;
        }
        if (!interpolate) {
            Take(source, sx, sy, out);
            return;
        }
        const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double fx = sx - x0, fy = sy - y0;
        const BYTE* p00 = source.Row(y0) + 4 * x0;
        const BYTE* p10 = source.Row(y0) + 4 * x1;
        const BYTE* p01 = source.Row(y1) + 4 * x0;
        const BYTE* p11 = source.Row(y1) + 4 * x1;
        for (int c = 0; c < 4; ++c) {
            const double v = (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy) + (p01[c] * (1 - fx) + p11[c] * fx) * fy;
            out[c] = static_cast<BYTE>(std::clamp(static_cast<int>(std::floor(v + 0.5)), 0, 255));
        }
    });
}

void ZoomBlur(Image32& image, int length, double offsetX, double offsetY)
{
    if (length <= 0 || image.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    const double s = std::min(1.0, double(length) / std::max(w, h));
    const double cx = w / 2.0 + offsetX, cy = h / 2.0 + offsetY;
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double t = s * k / 8;
            const BYTE* p = source.Row(Nearest(y + (cy - y) * t, h)) + 4 * Nearest(x + (cx - x) * t, w);
            sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
        }
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<BYTE>((sum[c] + 4) / 8);
    });
}

void CosineBend(Image32& image, int depth, int periods)
{
    const int w = image.Width(), h = image.Height();
    depth = std::clamp(depth, 0, 100);
    periods = std::max(periods, 0);
    std::vector<int> shift(static_cast<size_t>(std::max(w, 0)));
    for (int x = 0; x < w; ++x)
        shift[size_t(x)] = static_cast<int>(
            std::floor(depth * double(h) * (1 - std::cos(2 * kPi * x * double(periods) / (20.0 * w))) / 400 + 0.5));
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const int sy = y - shift[size_t(x)];
        if (sy < 0)
            std::memset(out, 0, 4);
        else
            std::memcpy(out, source.Row(sy) + 4 * x, 4);
    });
}

void Splash(Image32& image, int block)
{
    const int b = std::max(block, 1);
    const int w = image.Width(), h = image.Height();
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const int ox = std::rand() % b - b / 2;
        const int oy = std::rand() % b - b / 2;
        std::memcpy(out, source.Row(std::clamp(y + oy, 0, h - 1)) + 4 * std::clamp(x + ox, 0, w - 1), 4);
    });
}

void Ripple(Image32& image, int wavelength, int amplitude, bool sine)
{
    if (image.IsEmpty())
        return;
    const int w = image.Width();
    const double length = std::max(wavelength, 1);
    const Image32 source = Snapshot(image);
    for (int y = 0; y < image.Height(); ++y) {
        const double t = y / length;
        double f;
        if (sine) {
            f = std::sin(2 * kPi * t);
        } else {
            const double u = t - std::floor(t);
            f = u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4;
        }
        const long long o = static_cast<long long>(std::floor(amplitude * f + 0.5));
        const BYTE* in = source.Row(y);
        BYTE* out = image.Row(y);
        for (int x = 0; x < w; ++x) {
            long long sx = (x - o) % w;
            if (sx < 0)
                sx += w;
            std::memcpy(out + 4 * x, in + 4 * sx, 4);
        }
    }
}

void Wave(Image32& image, int wavelength, int amplitude, double phase)
{
    if (amplitude == 0)
        return;
    const double length = std::max(wavelength, 1);
    const double cx = image.Width() / 2.0, cy = image.Height() / 2.0;
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        const double s = amplitude * std::sin(2 * kPi * d / length + phase);
        Take(source, x + s, y + s, out);
    });
}

void TileReflection(Image32& image, int size, int curvature, int angle)
{
    const double s = std::clamp(size, 2, 200);
    int k = std::clamp(curvature, -20, 20);
    if (k == 0)
        k = 1;
    const double a = std::clamp(angle, -45, 45) * kPi / 180;
    const double ca = std::cos(a), sa = std::sin(a);
    const double cx = image.Width() / 2.0, cy = image.Height() / 2.0;
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        const double dx = x - cx, dy = y - cy;
        const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
        const double hu = u - s * (std::floor(u / s) + 0.5), hv = v - s * (std::floor(v / s) + 0.5);
        const double u2 = u - hu * k / 40, v2 = v - hv * k / 40;
        Take(source, cx + u2 * ca - v2 * sa, cy + u2 * sa + v2 * ca, out);
    });
}

} // namespace ImageKit
