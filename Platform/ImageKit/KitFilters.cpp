// The image editor's neighbourhood filters on 32-bit pictures.
#include "Platform/ImageKit/KitFilters.h"

#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/EdgeRows.h"
#include "Platform/ImageKit/ImageKitDistort.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/KitRedEyeLanes.h"
#include "Platform/ImageKit/KitStop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ImageKit {

namespace {

// A copy of the picture's rows, to read while the picture changes.
struct Copy {
    // Packs the rows without gaps, so At needs only w to find a pixel, whatever the spacing of the
    // picture's own rows.
    explicit Copy(const Image32& image) : w(image.Width()), h(image.Height()), bytes(4 * size_t(w) * size_t(h))
    {
        for (int y = 0; y < h; ++y)
            std::memcpy(&bytes[4 * size_t(y) * size_t(w)], image.Row(y), 4 * size_t(w));
    }
    // The pixel at (x, y), clamped to the picture.
    const BYTE* At(int x, int y) const
    {
        // The clamp repeats the edge pixels outward: At(-1, 5) is the pixel (0, 5). It needs a
        // picture of at least one pixel, because std::clamp is undefined when its upper bound lies
        // below its lower one.
        return &bytes[4 * (size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1)))];
    }
    // These stand before bytes because the constructor sizes bytes from them, and members are
    // initialised in the order they are declared.
    int w, h;
    std::vector<BYTE> bytes;
};

// The picture widened by its edge pixels: `before` columns and rows on the
// left and top, `after` on the right and bottom.
struct Padded {
    // Pixel (x, y) of the picture lies at (x + before, y + before) here. A window that starts
    // `before` pixels up and left of a pixel therefore starts at plain (x, y) in this copy, and
    // the loops over it need no clamping.
    Padded(const Image32& image, int before, int after)
        : w(image.Width() + before + after), h(image.Height() + before + after), bytes(4 * size_t(w) * size_t(h))
    {
        for (int y = 0; y < h; ++y) {
            const BYTE* in = image.Row(std::clamp(y - before, 0, image.Height() - 1));
            BYTE* out = &bytes[4 * size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x)
                std::memcpy(out + 4 * x, in + 4 * std::clamp(x - before, 0, image.Width() - 1), 4);
        }
    }
    const BYTE* Row(int y) const { return &bytes[4 * size_t(y) * size_t(w)]; }
    int w, h;
    std::vector<BYTE> bytes;
};

// Runs reduce(levels, count) over the window of every level of blue, green
// and red.
template <class Reduce>
void OverWindow(Image32& image, int window, Reduce reduce)
{
    if (image.IsEmpty())
        return;
    // The window reaches n / 2 pixels back and (n - 1) / 2 forward, so a window of 4 covers the
    // offsets -2..1.
    const int n = std::clamp(window, 1, 15);
    const Padded copy(image, n / 2, (n - 1) / 2);
    // Room for the largest window, 15 x 15 levels.
    BYTE levels[225];
    for (int y = 0; y < image.Height(); ++y) {
        // The stop request is looked at once in kStopBand rows. A stop leaves the rows above this
        // one filtered and the rest as they were.
        if (y % kStopBand == 0 && Stopped())
            return;
        BYTE* out = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, out += 4)
            for (int c = 0; c < 3; ++c) {
                // The levels are gathered afresh for each channel, since reduce may reorder the
                // array it is given, as the median does.
                int count = 0;
                for (int j = 0; j < n; ++j) {
                    const BYTE* row = copy.Row(y + j) + 4 * x + c;
                    for (int i = 0; i < n; ++i)
                        levels[count++] = row[4 * i];
                }
                out[c] = reduce(levels, count);
            }
    }
}

// a[i] = pick(a[i], b[i]) over a row's bytes.
template <class Pick>
void PickBytes(BYTE* a, const BYTE* b, size_t bytes, Pick pick)
{
    for (size_t i = 0; i < bytes; ++i)
        a[i] = pick(a[i], b[i]);
}

// A window's least or greatest level in two passes, as the window is a
// square: the pick of each row's n levels across, then of n such rows
// down. The rows reduced across stay in a ring of n; rows clamped at the
// top and bottom edges are the edge row again, which adds nothing to a
// least or greatest, so only the rows inside the picture are picked.
template <class Pick>
void PickOverWindow(Image32& image, int window, Pick pick)
{
    if (image.IsEmpty())
        return;
    const int n = std::clamp(window, 1, 15), before = n / 2, after = (n - 1) / 2;
    const int w = image.Width(), h = image.Height();
    const size_t bytes = 4 * size_t(w);
    EdgeRows source(image, before, after, 1);
    RowBuffer<BYTE> across(bytes * size_t(n)), out(bytes);
    // At most n consecutive rows are needed at a time, so row % n gives them different slots. With
    // n = 3, row 5 needs rows 4, 5 and 6 in slots 1, 2 and 0; row 7 then takes over slot 1, as row
    // 4 is no longer needed.
    const auto acrossRow = [&](int row) { return &across[bytes * size_t(row % n)]; };
    int made = -1; // the last row reduced across
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        const int first = std::max(0, y - before), last = std::min(h - 1, y + after);
        // The first turn reduces rows 0 to `after`, later turns one more row until the bottom is
        // reached. As last is never less than y, row y has been read from the picture before it is
        // overwritten below.
        while (made < last) {
            ++made;
            const BYTE* wide = source.Row(made);
            BYTE* reduced = acrossRow(made);
            // The wide row starts `before` pixels to the left of the picture, so the pixels t = 0
            // .. n - 1 from any position are exactly that pixel's window across.
            std::memcpy(reduced, wide, bytes);
            for (int t = 1; t < n; ++t)
                PickBytes(reduced, wide + 4 * t, bytes, pick);
        }
        std::memcpy(out.data(), acrossRow(first), bytes);
        for (int row = first + 1; row <= last; ++row)
            PickBytes(out.data(), acrossRow(row), bytes, pick);
        MergeColours(image.Row(y), out.data(), w);
    }
}

// The median of nine levels by a network of 19 exchanges.
inline BYTE MedianOfNine(BYTE* p)
{
    // Puts the lesser level at a and the greater at b. Least and greatest in place of a branch let
    // the same steps run on many bytes at once.
    auto sort = [p](int a, int b) {
        const BYTE lo = std::min(p[a], p[b]), hi = std::max(p[a], p[b]);
        p[a] = lo, p[b] = hi;
    };
    // These nine exchanges sort each of the three triples 0-2, 3-5 and 6-8 upward.
    sort(1, 2), sort(4, 5), sort(7, 8), sort(0, 1), sort(3, 4), sort(6, 7), sort(1, 2), sort(4, 5), sort(7, 8);
    // The greatest of the three minima goes to 6, the least of the three maxima to 2 and the
    // median of the three middles to 4; the last exchanges take the median of those. The triples 1
    // 5 9, 2 4 8 and 3 6 7 give 3, 7 and 5, hence 5.
    sort(0, 3), sort(5, 8), sort(4, 7), sort(3, 6), sort(1, 4), sort(2, 5), sort(4, 7), sort(4, 2), sort(6, 4);
    sort(4, 2);
    return p[4];
}

// The same network of exchanges on nine bytes, which the vectoriser runs
// on whole vectors.
[[gnu::always_inline]] inline void MedianRowOf(const BYTE* a, const BYTE* b, const BYTE* c, size_t bytes, BYTE* out)
{
    // Offsets 0, 4 and 8 are the same channel in three neighbouring pixels. The loop reads eight
    // bytes past `bytes`, which are the two pixels by which the rows are widened.
    for (size_t i = 0; i < bytes; ++i) {
        BYTE p[9] = {a[i], a[i + 4], a[i + 8], b[i], b[i + 4], b[i + 8], c[i], c[i + 4], c[i + 8]};
        out[i] = MedianOfNine(p);
    }
}

// The same in AVX2's wider lanes.
__attribute__((target("avx2"))) void MedianRowAvx2(const BYTE* a, const BYTE* b, const BYTE* c, size_t bytes,
                                                   BYTE* out)
{
    // The body must be inlined here to be compiled for AVX2; an ordinary call would run the code
    // built for the base instruction set. Call this only after CpuHasAvx2 has said yes.
    MedianRowOf(a, b, c, bytes, out);
}

// The 3 x 3 median works a whole row at a time instead of gathering each window by itself. The
// picture must not be empty, which Median sees to.
void MedianRows3(Image32& image)
{
    const int w = image.Width(), h = image.Height();
    const size_t bytes = 4 * size_t(w);
    EdgeRows source(image, 1, 1, 3);
    RowBuffer<BYTE> out(bytes);
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        const BYTE* above = source.Row(y - 1);
        const BYTE* middle = source.Row(y);
        // The row below is fetched here, before row y of the picture is written, so the three rows
        // still hold unfiltered levels.
        MedianRow(above, middle, source.Row(y + 1), bytes, out.data());
        MergeColours(image.Row(y), out.data(), w);
    }
}

} // namespace

void MedianRow(const BYTE* a, const BYTE* b, const BYTE* c, size_t bytes, BYTE* out, KitLanes lanes)
{
    // Any choice but Plain takes the AVX2 path when the processor has it, and falls back to the
    // plain loop when it does not.
    if (lanes != KitLanes::Plain && CpuHasAvx2())
        MedianRowAvx2(a, b, c, bytes, out);
    else
        MedianRowOf(a, b, c, bytes, out);
}

// An even window leans up and left: with 2, a pixel takes the least of itself and its neighbours
// at offset -1, so a dark spot grows by one pixel to the right and down.
void Erode(Image32& image, int window)
{
    PickOverWindow(image, window, [](BYTE a, BYTE b) { return std::min(a, b); });
}

void Dilate(Image32& image, int window)
{
    PickOverWindow(image, window, [](BYTE a, BYTE b) { return std::max(a, b); });
}

void Median(Image32& image, int window)
{
    // The window is clamped as in OverWindow, so that the fast path is taken for exactly the same
    // size.
    if (std::clamp(window, 1, 15) == 3 && !image.IsEmpty()) {
        MedianRows3(image);
        return;
    }
    OverWindow(image, window, [](BYTE* v, int n) {
        if (n == 9)
            return MedianOfNine(v);
        // Only the element at n / 2 has to be in its sorted place, so a full sort is not needed.
        // For an even count this is the upper of the two middle levels: 10, 20, 30, 40 gives 30.
        std::nth_element(v, v + n / 2, v + n);
        return v[n / 2];
    });
}

void Edge(Image32& image, int window)
{
    if (image.IsEmpty())
        return;
    // The greatest and the least of each window through the two passes.
    const int w = image.Width(), h = image.Height();
    // Both passes work in place, so the least levels need a picture of their own, filled before
    // Dilate changes the levels they start from.
    Image32 least(w, h, Image32::Uninitialised{});
    for (int y = 0; y < h; ++y)
        std::memcpy(least.Row(y), image.Row(y), 4 * size_t(w));
    Erode(least, window);
    Dilate(image, window);
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        const BYTE* lo = least.Row(y);
        // A greatest level of 200 and a least of 50 give 255 - 150 = 105. The difference cannot be
        // negative even when a stop leaves one of the passes halfway, because an unfiltered level
        // also lies between the least and the greatest.
        for (size_t i = 0; i < 4 * size_t(w); i += 4)
            for (size_t c = 0; c < 3; ++c)
                p[i + c] = BYTE(255 - (p[i + c] - lo[i + c]));
    }
}

void Contour(Image32& image)
{
    if (image.IsEmpty())
        return;
    const Copy copy(image);
    auto grey = [&](int x, int y) {
        const BYTE* p = copy.At(x, y);
        return KitGrey(p[2], p[1], p[0]);
    };
    for (int y = 0; y < copy.h; ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < copy.w; ++x, out += 4) {
            const int g = grey(x, y);
            int m = 0;
            // The centre is visited too, but its difference is 0 and cannot raise the maximum. At
            // the border the clamped copy stands in for missing neighbours.
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    m = std::max(m, std::abs(g - grey(x + i, y + j)));
            out[0] = out[1] = out[2] = BYTE(255 - m);
        }
    }
}

void Jitter(Image32& image, int radius)
{
    // The limit of 2^20 keeps 2 * radius + 1 well inside an int. The block is odd, so the offsets
    // reach equally far both ways.
    if (radius > 0)
        Splash(image, 2 * std::min(radius, 1 << 20) + 1);
}

void SelectiveBlur(Image32& image, float radius, int threshold)
{
    if (image.IsEmpty() || !std::isfinite(radius) || radius <= 0)
        return;
    // A radius of 1.2 gives k = 2, a window of 5 x 5.
    const int k = std::min(7, int(std::ceil(radius)));
    const Copy copy(image);
    for (int y = 0; y < copy.h; ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < copy.w; ++x, out += 4)
            for (int c = 0; c < 3; ++c) {
                const int centre = copy.At(x, y)[c];
                int sum = 0, n = 0;
                for (int j = -k; j <= k; ++j)
                    for (int i = -k; i <= k; ++i) {
                        const int v = copy.At(x + i, y + j)[c];
                        // With a centre of 100 and a threshold of 10, the levels 95 and 100 count
                        // and 130 does not; their mean is (195 + 1) / 2 = 98. Channels are judged
                        // separately, so one pixel may count for blue and not for red.
                        if (std::abs(v - centre) <= threshold)
                            sum += v, ++n;
                    }
                out[c] = BYTE((sum + n / 2) / n);
            }
    }
}

void UnsharpMask(Image32& image, float radius, float amount, int threshold)
{
    if (image.IsEmpty() || !std::isfinite(radius) || !std::isfinite(amount))
        return;
    const int w = image.Width(), h = image.Height();
    Image32 blurred(w, h, Image32::Uninitialised{});
    for (int y = 0; y < h; ++y)
        std::memcpy(blurred.Row(y), image.Row(y), 4 * size_t(w));
    // The blur runs on the copy, so the sharp levels are still there to compare with. A negative
    // radius is taken as 0.
    GaussianBlur(blurred, int(std::lround(std::clamp(radius, 0.0f, 1000.0f))));
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        const BYTE* b = blurred.Row(y);
        for (int x = 0; x < w; ++x, p += 4, b += 4)
            for (int c = 0; c < 3; ++c) {
                const int d = p[c] - b[c];
                // A level of 120 over a blurred 100 with amount 0.5 becomes 130. Differences below
                // the threshold are left alone, so faint noise is not amplified.
                if (std::abs(d) >= threshold)
                    p[c] = BYTE(std::clamp<long>(std::lround(p[c] + double(amount) * d), 0, 255));
            }
    }
}

void TextBlur(Image32& image, int threshold, int decay, int depth, bool horizontal, bool vertical)
{
    if (image.IsEmpty())
        return;
    const int divide = std::max(decay, 1);
    for (int pass = 0; pass < std::clamp(depth, 0, 16); ++pass)
        for (int direction = 0; direction < 2; ++direction) {
            if (!(direction == 0 ? horizontal : vertical))
                continue;
            const int dx = direction == 0, dy = direction == 1;
            // A new copy for each direction lets the vertical step read what the horizontal one
            // has just written, and a later pass the result of the one before.
            const Copy copy(image);
            for (int y = 0; y < copy.h; ++y) {
                BYTE* out = image.Row(y);
                for (int x = 0; x < copy.w; ++x, out += 4)
                    for (int c = 0; c < 3; ++c) {
                        const int v = copy.At(x, y)[c];
                        const int m = (copy.At(x - dx, y - dy)[c] + copy.At(x + dx, y + dy)[c]) / 2;
                        // With v = 0, neighbours 200 and 100 and a decay of 2, m is 150 and the
                        // level becomes 75. Since divide is at least 1 the result stays between v
                        // and m, so it fits a byte. The division truncates: a difference of 3 with
                        // a decay of 4 changes nothing.
                        if (std::abs(m - v) >= threshold)
                            out[c] = BYTE(v + (m - v) / divide);
                    }
            }
        }
}

void RedEyeRemove(Image32& image, float strength, const BYTE* mask)
{
    if (!std::isfinite(strength))
        return;
    const double s = std::clamp(strength, 0.0f, 1.0f);
    // Red falls by an amount set by R - a alone when the table holds for
    // every red; the doubles pixel by pixel otherwise.
    BYTE drop[256];
    if (RedEyeDrops(s, drop)) {
        const size_t width = size_t(std::max(image.Width(), 0));
        for (int y = 0; y < image.Height(); ++y)
            RemoveRedEye(image.Row(y), mask ? mask + size_t(y) * width : nullptr, width, drop);
        return;
    }
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            if (mask && !mask[size_t(y) * size_t(image.Width()) + size_t(x)])
                continue;
            // The mean of green and blue is truncated: 60 and 41 give 50. A red of 200 at strength
            // 0.5 then becomes 125. The result lies between a and the old red, so no clamp is
            // needed.
            const int a = (p[1] + p[0]) / 2;
            if (p[2] > a)
                p[2] = BYTE(std::lround(p[2] - s * (p[2] - a)));
        }
    }
}

void Trace(Image32& image, COLORREF target, COLORREF trace)
{
    if (image.IsEmpty())
        return;
    const Copy copy(image);
    auto matches = [&](int x, int y) {
        // Indexed without clamping, so x and y must lie inside the picture; the border tests below
        // check the bound before they ask about a neighbour.
        const BYTE* p = &copy.bytes[4 * (size_t(y) * size_t(copy.w) + size_t(x))];
        return p[2] == GetRValue(target) && p[1] == GetGValue(target) && p[0] == GetBValue(target);
    };
    for (int y = 0; y < copy.h; ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < copy.w; ++x, out += 4) {
            bool border = false;
            // The picture's own edge is no border: a picture wholly of the target colour comes out
            // all white.
            if (matches(x, y))
                border = (x > 0 && !matches(x - 1, y)) || (x + 1 < copy.w && !matches(x + 1, y)) ||
                         (y > 0 && !matches(x, y - 1)) || (y + 1 < copy.h && !matches(x, y + 1));
            out[0] = border ? GetBValue(trace) : 255;
            out[1] = border ? GetGValue(trace) : 255;
            out[2] = border ? GetRValue(trace) : 255;
        }
    }
}

void SquareToCircle(Image32& image)
{
    if (image.IsEmpty())
        return;
    const Copy copy(image);
    const double a = copy.w / 2.0, b = copy.h / 2.0;
    for (int y = 0; y < copy.h; ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < copy.w; ++x, out += 4) {
            const double u = (x + 0.5 - a) / a, v = (y + 0.5 - b) / b;
            const double r = std::sqrt(u * u + v * v);
            if (r >= 1)
                continue;
            // The stretch f is 1 along the axes and grows to the square root of 2 on the
            // diagonals: (0.6, 0.6) has r = 0.85 and reads from (0.85, 0.85). Only the exact
            // centre has m = 0, where the division must be avoided.
            const double m = std::max(std::fabs(u), std::fabs(v));
            const double f = m > 0 ? r / m : 0.0;
            const double sx = a + u * f * a - 0.5, sy = b + v * f * b - 0.5;
            // As r is below 1, sx lies between -0.5 and w - 0.5, so x0 can be -1 and x0 + 1 can be
            // w. At clamps both to the edge pixels.
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const BYTE *p00 = copy.At(x0, y0), *p10 = copy.At(x0 + 1, y0);
            const BYTE *p01 = copy.At(x0, y0 + 1), *p11 = copy.At(x0 + 1, y0 + 1);
            for (int c = 0; c < 4; ++c)
                out[c] = BYTE(std::lround((p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy) +
                                          (p01[c] * (1 - fx) + p11[c] * fx) * fy));
        }
    }
}

namespace {

RGBQUAD ToSpace(RGBQUAD c, ColourSpace space)
{
    switch (space) {
    case ColourSpace::HSL: return RGBtoHSL(c);
    case ColourSpace::YUV: return RGBtoYUV(c);
    case ColourSpace::YIQ: return RGBtoYIQ(c);
    case ColourSpace::XYZ: return RGBtoXYZ(c);
    default: return c;
    }
}

// Has to mirror the cases of ToSpace, or a pixel would be written back in the wrong space.
RGBQUAD FromSpace(RGBQUAD c, ColourSpace space)
{
    switch (space) {
    case ColourSpace::HSL: return HSLtoRGB(c);
    case ColourSpace::YUV: return YUVtoRGB(c);
    case ColourSpace::YIQ: return YIQtoRGB(c);
    case ColourSpace::XYZ: return XYZtoRGB(c);
    default: return c;
    }
}

} // namespace

bool KitImage::Repair(float radius, int iterations, ColourSpace space)
{
    if (!Changeable())
        return false;
    // ToSpace and FromSpace have no case for CMYK and would treat it as plain RGB, so it is
    // refused here.
    if (!std::isfinite(radius) || iterations < 0 || space == ColourSpace::CMYK)
        return Fail("invalid repair");
    const double k = std::clamp(double(radius), 0.0, 1.0);
    return RunOnPixels([&](Image32& image) {
        const int w = image.Width(), h = image.Height();
        for (int pass = 0; pass < std::min(iterations, 100); ++pass) {
            Image32 converted(w, h, Image32::Uninitialised{});
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const BYTE* p = image.Row(y) + 4 * x;
                    const RGBQUAD c = ToSpace(RGBQUAD{p[0], p[1], p[2], p[3]}, space);
                    std::memcpy(converted.Row(y) + 4 * x, &c, 4);
                }
            // The neighbours are read from this copy, so the levels of one pass do not depend on
            // the order in which pixels are visited. The next pass starts again from the picture,
            // converted back to RGB.
            const Copy planes(converted);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    RGBQUAD c;
                    BYTE* q = reinterpret_cast<BYTE*>(&c);
                    std::memcpy(q, planes.At(x, y), 4);
                    for (int ch = 0; ch < 3; ++ch) {
                        const int mean4 = planes.At(x - 1, y)[ch] + planes.At(x + 1, y)[ch] + planes.At(x, y - 1)[ch] +
                                          planes.At(x, y + 1)[ch];
                        // A level of 100 with neighbours that sum to 500 has a mean of 125; with k
                        // = 0.4 it moves to 110. At k = 1 it becomes the mean itself.
                        q[ch] = BYTE(std::clamp(std::lround(q[ch] + k * (mean4 / 4.0 - q[ch])), 0L, 255L));
                    }
                    const RGBQUAD back = FromSpace(c, space);
                    BYTE* p = image.Row(y) + 4 * x;
                    // The fourth byte is not written, so it stays as it was.
                    p[0] = back.rgbBlue, p[1] = back.rgbGreen, p[2] = back.rgbRed;
                }
        }
    });
}

} // namespace ImageKit
