/*
 * Distorts a picture in place by working out, for each pixel written, where in the old picture its
 * value comes from. As the source may lie on either side of the pixel being written, the old
 * pixels are copied first. Punch, pinch, bathroom glass, wave and tile reflection describe their
 * sources as a PixelMap of indexes, kept per thread, which ApplyPixelMap carries out. Cylinder,
 * cosine bend and splash run a function for each pixel through Remap, while skew, zoom blur and
 * ripple take a Snapshot and loop over the rows themselves. The twirl alone is passed on to
 * CircleTransform.
 */
#include "Platform/ImageKit/ImageKitDistort.h"

#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/PixelMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ImageKit {

namespace {

constexpr double kPi = 3.14159265358979323846;

Image32 Snapshot(const Image32& image) { return CopyArea(image, 0, 0, image.Width(), image.Height()); }

// clamp(round(v), 0, size - 1): clamping first keeps the sum positive, so
// truncation rounds.
int Nearest(double v, int size)
{
    // With size 100, 41.5 gives 42, 99.7 gives 99 and -3 gives 0. Clamping before the cast also
    // keeps huge values within int, and a NaN fails v > 0 and gives 0. The size must be at least
    // 1.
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
    // The order, top row first and each row from the left, is part of the contract: Splash draws
    // its random numbers in it.
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, out += 4)
            f(source, x, y, out);
    }
}

// The index in a copy of the pixel that "take (sx, sy)" takes.
int32_t TakenIndex(double sx, double sy, int w, int h) { return Nearest(sy, h) * w + Nearest(sx, w); }

#if defined(__SSE2__)
// The four levels of a pixel as doubles, two in each register.
inline void Levels(const BYTE* p, __m128d& low, __m128d& high)
{
    int bytes;
    std::memcpy(&bytes, p, 4);
    const __m128i zero = _mm_setzero_si128();
    // Unpacking with zero twice widens the four bytes to 16 and then to 32 bits, in channel order.
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    low = _mm_cvtepi32_pd(v);
    // The conversion reads only the two lower lanes, so 0xEE first brings the upper two, red and
    // alpha, down.
    high = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE));
}
#endif

double RadiusOf(const Image32& image, int radius)
{
    // The half is real, so 75 x 81 gives 37.5. An empty picture without a radius gives 0, which
    // the callers turn away.
    return radius > 0 ? radius : std::min(image.Width(), image.Height()) / 2.0;
}

} // namespace

void ApplyPixelMap(Image32& image, const std::vector<int32_t>& from)
{
    const int w = image.Width(), h = image.Height();
    // The map needs exactly one entry for each pixel, row after row; with any other count the
    // picture stays as it is. Entries of 0 or more are used as they are and must be below w * h,
    // as TakenIndex makes them.
    if (image.IsEmpty() || from.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return;
    // The copy as it was, in a buffer the thread keeps.
    thread_local std::vector<uint32_t> copy;
    // The copy is packed without the picture's stride, so that y * w + x finds a pixel. Keeping
    // the buffer between calls saves an allocation for each frame.
    copy.resize(from.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&copy[static_cast<size_t>(y) * w], image.Row(y), 4 * static_cast<size_t>(w));
    const int32_t* index = from.data();
    for (int y = 0; y < h; ++y) {
        BYTE* out = image.Row(y);
        // A negative entry writes nothing, and the pixel keeps the value it already has in the
        // picture.
        for (int x = 0; x < w; ++x, out += 4, ++index)
            if (*index >= 0)
                std::memcpy(out, &copy[static_cast<size_t>(*index)], 4);
    }
}

namespace {

// A pixel at offset (dx, dy) from the centre and distance d < R takes the
// pixel at the offset source(dx, dy, d, R) from the centre; the others stay.
// Each transform (each source's type) keeps its own map.
template <class Source>
void RadialTransform(Image32& image, int radius, Source source)
{
    const double r = RadiusOf(image, radius);
    if (r <= 0)
        return;
    const int w = image.Width(), h = image.Height();
    const double cx = w / 2.0, cy = h / 2.0;
    thread_local PixelMap map;
    // The braces hold the value that the function depends on besides the size. A further parameter
    // read inside it belongs there too, here and in the other maps below.
    ApplyPixelMap(image, map.For(w, h, {r}, [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d >= r)
            return PixelMap::kStays;
        const auto [sx, sy] = source(dx, dy, d, r);
        return TakenIndex(cx + sx, cy + sy, w, h);
    }));
}

} // namespace

void PunchTransform(Image32& image, int radius)
{
    // With r = 100, a pixel 50 from the centre takes the one at 25. Towards the rim d / r nears 1,
    // so the circle joins the untouched pixels without a step.
    RadialTransform(image, radius,
                    [](double dx, double dy, double d, double r) { return std::pair(dx * d / r, dy * d / r); });
}

void PinchTransform(Image32& image, int radius)
{
    RadialTransform(image, radius, [](double dx, double dy, double d, double r) {
        // With r = 100, a pixel 25 from the centre gets f = 2 and takes the one at 50. The
        // distance taken is sqrt(r d), which stays inside the circle. At d = 0 the quotient would
        // be infinite and its product with 0 a NaN, hence the separate case.
        const double f = d > 0 ? std::sqrt(r / d) : 0.0;
        return std::pair(dx * f, dy * f);
    });
}

void BathroomTransform(Image32& image, int radius, float coefficient)
{
    const double r = RadiusOf(image, radius);
    // A NaN would pass through the clamp below, since its comparisons all fail, so it is turned
    // away here.
    if (r <= 0 || !std::isfinite(coefficient))
        return;
    const int w = image.Width(), h = image.Height();
    const double cx = w / 2.0, cy = h / 2.0;
    const double c = std::clamp(double(coefficient), -1e6, 1e6);
    thread_local PixelMap map;
    ApplyPixelMap(image, map.For(w, h, {r, c}, [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        if (std::sqrt(dx * dx + dy * dy) >= r)
            return PixelMap::kStays;
        // x % 32 - 16 runs from -16 to 15 within a band. With c = 1, column 40 takes 32 and column
        // 63 takes 78, while column 64 starts the next band and takes 48; that jump is the visible
        // rib.
        return TakenIndex(x + c * (x % 32 - 16), y, w, h);
    }));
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
        // The strict bounds keep dx / r inside the domain of asin. With r = 100, dx = 50 gives 200
        // / pi x pi / 6 = 33.3, so the middle is stretched and the columns near the rim are
        // squeezed.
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
    case 1: PinchTransform(image, radius); break;
    case 2:
        // The clamp comes before the cast because converting a float too large for int is
        // undefined. The fraction is cut off, so 2.9 becomes 2.
        CircleTransform(image, 2, radius,
                        static_cast<int>(std::clamp(coefficient, -1e6f, 1e6f)));
        break;
    case 3: CylinderTransform(image, radius); break;
    case 4: BathroomTransform(image, radius, coefficient); break;
    default: break;
    }
}

void Skew(Image32& image, float xGain, float yGain, int xPivot, int yPivot, bool interpolate)
{
    if (image.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    // sy moves with the column alone, sx with the row alone.
    std::vector<double> down(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        down[size_t(x)] = double(yGain) * (double(x) - xPivot);
    const Image32 source = Snapshot(image);
    for (int y = 0; y < h; ++y) {
        // With xGain 0.5 and yPivot 10, row 20 gives 5: pixel x takes x - 5, so the row moves
        // right by 5. Looking back from each written pixel leaves no holes.
        const double across = double(xGain) * (double(y) - yPivot);
        BYTE* out = image.Row(y);
        for (int x = 0; x < w; ++x, out += 4) {
            const double sx = x - across;
            const double sy = y - down[size_t(x)];
            // Written as a negation so that a NaN position, from a gain that is not finite, also
            // ends up transparent. Past this test the casts to int see only 0 to size - 1.
            if (!(sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)) {
                std::memset(out, 0, 4);
                continue;
            }
            if (!interpolate) {
                Take(source, sx, sy, out);
                continue;
            }
            // The positions are not negative, so the cast is a floor.
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            // In the last column or row the neighbour is the pixel itself. Its weight is 0 there,
            // but its address must still lie in the picture.
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const double fx = sx - x0, fy = sy - y0;
            const double gx = 1 - fx, gy = 1 - fy;
            const BYTE* p00 = source.Row(y0) + 4 * x0;
            const BYTE* p10 = source.Row(y0) + 4 * x1;
            const BYTE* p01 = source.Row(y1) + 4 * x0;
            const BYTE* p11 = source.Row(y1) + 4 * x1;
#if defined(__SSE2__)
            // Two channels in each register, each lane computing as below.
            const __m128d GX = _mm_set1_pd(gx), FX = _mm_set1_pd(fx), GY = _mm_set1_pd(gy), FY = _mm_set1_pd(fy);
            __m128d a0, a1, b0, b1, c0, c1, d0, d1;
            Levels(p00, a0, a1), Levels(p10, b0, b1), Levels(p01, c0, c1), Levels(p11, d0, d1);
            const __m128d half = _mm_set1_pd(0.5);
            // This is the formula of the plain branch below, in the same order of operations; a
            // change to one has to be made in the other.
            auto blend = [&](__m128d a, __m128d b, __m128d c, __m128d d) {
                const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(a, GX), _mm_mul_pd(b, FX)), GY),
                                             _mm_mul_pd(_mm_add_pd(_mm_mul_pd(c, GX), _mm_mul_pd(d, FX)), FY));
                return _mm_cvttpd_epi32(_mm_add_pd(v, half));
            };
            // Each blend leaves two integers in its lower half; joining the halves gives blue,
            // green, red and alpha in order.
            const __m128i rounded = _mm_unpacklo_epi64(blend(a0, b0, c0, d0), blend(a1, b1, c1, d1));
            // The second packing saturates to 0..255 and so does the work of the min in the plain
            // branch.
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(rounded, rounded), rounded);
            const int packed = _mm_cvtsi128_si32(bytes);
            std::memcpy(out, &packed, 4);
#else
            for (int c = 0; c < 4; ++c) {
                const double v = (p00[c] * gx + p10[c] * fx) * gy + (p01[c] * gx + p11[c] * fx) * fy;
                // v is at least 0: truncating v + 0.5 rounds it.
                out[c] = static_cast<BYTE>(std::min(static_cast<int>(v + 0.5), 255));
            }
#endif
        }
    }
}

void ZoomBlur(Image32& image, int length, double offsetX, double offsetY)
{
    if (length <= 0 || image.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    // For 400 x 300 and length 100, s is 0.25. With no offset, column 0 then samples from 0 up to
    // 200 x 0.25 x 7 / 8 = 43.75, taken as 44.
    const double s = std::min(1.0, double(length) / std::max(w, h));
    const double cx = w / 2.0 + offsetX, cy = h / 2.0 + offsetY;
    // The column of a sample depends on x and k alone, its row on y and k.
    std::vector<int> columns(static_cast<size_t>(w) * 8);
    // Each column has eight entries side by side, already multiplied by 4 into byte offsets; the
    // inner loop below steps through them in the same order.
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 8; ++k)
            columns[size_t(x) * 8 + size_t(k)] = 4 * Nearest(x + (cx - x) * (s * k / 8), w);
    const Image32 source = Snapshot(image);
    for (int y = 0; y < h; ++y) {
        const BYTE* rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = source.Row(Nearest(y + (cy - y) * (s * k / 8), h));
        BYTE* out = image.Row(y);
        const int* column = columns.data();
        for (int x = 0; x < w; ++x, out += 4, column += 8) {
            int b = 0, g = 0, r = 0;
            for (int k = 0; k < 8; ++k) {
                const BYTE* p = rows[k] + column[k];
                b += p[0], g += p[1], r += p[2];
            }
            // The sum is at most 8 x 255 = 2040, and 2044 / 8 is 255, so no clamp is needed. Byte
            // 3 is not written and keeps its alpha.
            out[0] = static_cast<BYTE>((b + 4) / 8);
            out[1] = static_cast<BYTE>((g + 4) / 8);
            out[2] = static_cast<BYTE>((r + 4) / 8);
        }
    }
}

void CosineBend(Image32& image, int depth, int periods)
{
    const int w = image.Width(), h = image.Height();
    depth = std::clamp(depth, 0, 100);
    periods = std::max(periods, 0);
    std::vector<int> shift(static_cast<size_t>(std::max(w, 0)));
    // Depth 50, height 200 and periods 20 give the middle column 50 x 200 x 2 / 400 = 50 rows. The
    // largest shift, at depth 100, is half the height.
    for (int x = 0; x < w; ++x)
        shift[size_t(x)] = static_cast<int>(
            std::floor(depth * double(h) * (1 - std::cos(2 * kPi * x * double(periods) / (20.0 * w))) / 400 + 0.5));
    Remap(image, [&](const Image32& source, int x, int y, BYTE* out) {
        // The shift is never negative, so sy cannot pass the last row and only the top needs a
        // test.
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
        // A block of 5 gives -2..2, a block of 4 gives -2..1 and a block of 1 gives 0. The two
        // draws are separate statements so that x comes before y, and one seed gives one result.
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
            // The three pieces meet: f is 1 at u = 0.25, 0 at 0.5 and -1 at 0.75, and returns to 0
            // at the end of the period, like the sine.
            f = u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4;
        }
        // The wide type lets o be negated for every int amplitude, the lowest one included.
        const long long o = static_cast<long long>(std::floor(amplitude * f + 0.5));
        const BYTE* in = source.Row(y);
        BYTE* out = image.Row(y);
        // Pixel x takes k = (x - o) mod W: the row turned round by k.
        long long k = -o % w;
        // The remainder takes the sign of -o. With w = 100 and o = 30 it is -30, which becomes 70:
        // pixel 0 takes 70 and pixel 30 takes 0.
        if (k < 0)
            k += w;
        // As k is below w, this part has at least one pixel; for k = 0 it is the whole row and the
        // second copy moves nothing.
        const size_t tail = 4 * static_cast<size_t>(w - k);
        std::memcpy(out, in + 4 * k, tail);
        std::memcpy(out + tail, in, 4 * static_cast<size_t>(k));
    }
}

void Wave(Image32& image, int wavelength, int amplitude, double phase)
{
    if (amplitude == 0)
        return;
    const double length = std::max(wavelength, 1);
    const int w = image.Width(), h = image.Height();
    const double cx = w / 2.0, cy = h / 2.0;
    thread_local PixelMap map;
    ApplyPixelMap(image, map.For(w, h, {length, double(amplitude), phase}, [&](int x, int y) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        // With wavelength 40, amplitude 6 and phase 0, a pixel 10 from the centre is a quarter
        // period out, so s = 6. The same s goes to both axes, which moves the rings along the
        // diagonal.
        const double s = amplitude * std::sin(2 * kPi * d / length + phase);
        return TakenIndex(x + s, y + s, w, h);
    }));
}

void TileReflection(Image32& image, int size, int curvature, int angle)
{
    // The lower limit also keeps the divisions by s below away from zero.
    const double s = std::clamp(size, 2, 200);
    int k = std::clamp(curvature, -20, 20);
    if (k == 0)
        k = 1;
    const double a = std::clamp(angle, -45, 45) * kPi / 180;
    const double ca = std::cos(a), sa = std::sin(a);
    const int w = image.Width(), h = image.Height();
    const double cx = w / 2.0, cy = h / 2.0;
    thread_local PixelMap map;
    ApplyPixelMap(image, map.For(w, h, {s, double(k), a}, [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
        // The offset from the tile's middle runs from -s / 2 to just under s / 2. With s = 40, u =
        // 50 lies in the tile around 60, so hu = -10.
        const double hu = u - s * (std::floor(u / s) + 0.5), hv = v - s * (std::floor(v / s) + 0.5);
        // With k = 20 that point becomes 50 + 5 = 55, halfway to the tile's middle, which enlarges
        // the picture in the tile. A negative k moves it outwards, to 45 for k = -20.
        const double u2 = u - hu * k / 40, v2 = v - hv * k / 40;
        return TakenIndex(cx + u2 * ca - v2 * sa, cy + u2 * sa + v2 * ca, w, h);
    }));
}

} // namespace ImageKit
