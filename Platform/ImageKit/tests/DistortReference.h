// Naive reference versions of the kit's distortions, written from the
// formulas in ImageKitDistort.h (and the twirl of ImageKitFilters.h) on
// plain ARGB pictures. They call no kit code.
#pragma once

#include "Platform/ImageKit/tests/KitReference.h"

namespace kitref {

constexpr double kPi = 3.14159265358979323846;

// Nearest pixel: floor(v + 0.5) sends halves upward for negative values too, and the clamp then
// repeats the edge. With p.w = 64, sx = 63.5 gives 64 and is held at 63.
inline uint32_t TakeAt(const Pic& p, double sx, double sy)
{
    const int x = std::clamp(int(std::floor(sx + 0.5)), 0, p.w - 1);
    const int y = std::clamp(int(std::floor(sy + 0.5)), 0, p.h - 1);
    return p.at(x, y);
}

// out starts as a copy, so a source that leaves o alone keeps the pixel, and o can be read for its
// old value before it is set. Neighbours must be read from p. The row-by-row order matters to
// SplashOf, which draws numbers as it goes.
template <class F>
Pic Mapped(const Pic& p, F source)
{
    Pic out = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            source(x, y, out.at(x, y));
    return out;
}

inline double Radius(const Pic& p, int radius) { return radius > 0 ? radius : std::min(p.w, p.h) / 2.0; }

// The offset from the centre is scaled by d / r: with r = 24, a pixel 12 away takes the one 6
// away, so the middle looks enlarged. The factor nears 1 at the rim, so no seam shows there.
inline Pic Punch(const Pic& p, int radius)
{
    const double r = Radius(p, radius), cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d < r)
            o = TakeAt(p, cx + dx * d / r, cy + dy * d / r);
    });
}

// Only columns move. asin(dx / r) * 2 / pi stays within -1..1, so dx = r / 2 takes the column at r
// / 3 from the centre; the strict bounds keep dx / r inside asin's domain.
inline Pic Cylinder(const Pic& p, int radius)
{
    const double r = Radius(p, radius), cx = p.w / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx;
        if (dx > -r && dx < r)
            o = TakeAt(p, cx + 2 * r / kPi * std::asin(dx / r), y);
    });
}

inline Pic Twirl(const Pic& p, int radius, int coefficient)
{
    const double r = Radius(p, radius), cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d >= r)
            return;
        // The turn fades with the square of the distance from the rim: coefficient 100 gives half
        // a turn at the centre and, at d = r / 2, 0.25 pi or 45 degrees.
        const double t = 1.0 - d / r, a = coefficient / 100.0 * t * t * kPi;
        o = TakeAt(p, cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
    });
}

inline Pic SkewOf(const Pic& p, double xg, double yg, int xp, int yp, bool bilinear)
{
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double sx = x - xg * (double(y) - yp), sy = y - yg * (double(x) - xp);
        // Written as a negated test so that a NaN coordinate also ends up here, before any
        // conversion to int.
        if (!(sx >= 0 && sx <= p.w - 1 && sy >= 0 && sy <= p.h - 1)) {
            o = 0;
            return;
        }
        if (!bilinear) {
            o = TakeAt(p, sx, sy);
            return;
        }
        // sx and sy are not negative here, so int() is floor. At the last column x1 falls back on
        // x0, and fx is 0 there anyway.
        const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, p.w - 1), y1 = std::min(y0 + 1, p.h - 1);
        const double fx = sx - x0, fy = sy - y0;
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            auto c = [&](int xx, int yy) { return double(p.at(xx, yy) >> shift & 0xFF); };
            const double s = (c(x0, y0) * (1 - fx) + c(x1, y0) * fx) * (1 - fy) + (c(x0, y1) * (1 - fx) + c(x1, y1) * fx) * fy;
            v |= uint32_t(RoundCl(s)) << shift;
        }
        o = v;
    });
}

inline Pic ZoomBlurOf(const Pic& p, int length, double ox, double oy)
{
    if (length <= 0)
        return p;
    // Capped at 1 so that the samples don't run past the centre. Length 20 on 64 x 48 gives s =
    // 0.3125, and the last of the eight samples lies at t = 0.2734.
    const double s = std::min(1.0, double(length) / std::max(p.w, p.h));
    const double cx = p.w / 2.0 + ox, cy = p.h / 2.0 + oy;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        int r = 0, g = 0, b = 0;
        for (int k = 0; k < 8; ++k) {
            const double t = s * k / 8;
            const uint32_t c = TakeAt(p, x + (cx - x) * t, y + (cy - y) * t);
            r += R(c), g += G(c), b += B(c);
        }
        o = Argb(A(o), (r + 4) / 8, (g + 4) / 8, (b + 4) / 8);
    });
}

inline Pic CosineBendOf(const Pic& p, int depth, int periods)
{
    depth = std::clamp(depth, 0, 100);
    periods = std::max(periods, 0);
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        // The shift is never negative, so rows only move down and y - shift needs no upper bound.
        // Depth 20 at height 48 moves by at most 4.8, rounded to 5; periods = 20 makes one full
        // wave across the width.
        const int shift = int(std::floor(depth * double(p.h) * (1 - std::cos(2 * kPi * x * double(periods) / (20.0 * p.w))) / 400 + 0.5));
        o = y - shift < 0 ? 0 : p.at(x, y - shift);
    });
}

inline Pic SplashOf(const Pic& p, int block, Lcg& rng)
{
    const int b = std::max(block, 1);
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        // The horizontal number is drawn before the vertical one, and both are drawn even for a
        // block of 1; another order would give another picture from the same seed.
        const int ox = rng.Next() % b - b / 2;
        const int oy = rng.Next() % b - b / 2;
        o = p.at(std::clamp(x + ox, 0, p.w - 1), std::clamp(y + oy, 0, p.h - 1));
    });
}

inline int RippleShift(int y, int wavelength, int amplitude, bool sine)
{
    const double t = y / double(std::max(wavelength, 1));
    double f;
    if (sine) {
        f = std::sin(2 * kPi * t);
    } else {
        // A triangle wave over one period: u = 0, 0.25, 0.5 and 0.75 give 0, 1, 0 and -1.
        const double u = t - std::floor(t);
        f = u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4;
    }
    return int(std::floor(amplitude * f + 0.5));
}

inline Pic RippleOf(const Pic& p, int wavelength, int amplitude, bool sine)
{
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const int s = RippleShift(y, wavelength, amplitude, sine);
        // The remainder of a negative number is negative in C++, hence the second one: width 64, x
        // = 3 and s = 10 give -7, then 57.
        o = p.at(((x - s) % p.w + p.w) % p.w, y);
    });
}

inline Pic WaveOf(const Pic& p, int wavelength, int amplitude, double phase)
{
    if (amplitude == 0)
        return p;
    const double length = std::max(wavelength, 1), cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        const double s = amplitude * std::sin(2 * kPi * d / length + phase);
        o = TakeAt(p, x + s, y + s);
    });
}

inline Pic TileReflectionOf(const Pic& p, int size, int curvature, int angle)
{
    const double s = std::clamp(size, 2, 200);
    int k = std::clamp(curvature, -20, 20);
    if (k == 0)
        k = 1;
    const double a = std::clamp(angle, -45, 45) * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx, dy = y - cy;
        const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
        // hu and hv are offsets from the centre of the tile, in axes turned by the angle. With s =
        // 20, u = 33 lies in the tile centred on 30, so hu = 3, and k = 20 takes u2 = 31.5. The
        // result is then turned back.
        const double hu = u - s * (std::floor(u / s) + 0.5), hv = v - s * (std::floor(v / s) + 0.5);
        const double u2 = u - hu * k / 40, v2 = v - hv * k / 40;
        o = TakeAt(p, cx + u2 * ca - v2 * sa, cy + u2 * sa + v2 * ca);
    });
}

} // namespace kitref
