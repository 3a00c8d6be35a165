// Naive reference versions of the image editor's filters (KitFilters.h and
// the tone operations of KitImage.h), written from their formulas on plain
// ARGB pictures. They call no kit code.
#pragma once

#include "Platform/ImageKit/tests/DistortReference.h"

#include <array>
#include <functional>

namespace kitref {

// The weights add up to 1024, so the shift by 10 brings the sum back to 0..255 and a grey keeps
// its level exactly. Other fractions are cut off, not rounded.
inline int KitY(int r, int g, int b) { return (306 * r + 601 * g + 117 * b) >> 10; }
inline int KitY(uint32_t c) { return KitY(R(c), G(c), B(c)); }
inline uint32_t Clamped(const Pic& p, int x, int y)
{
    return p.at(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1));
}
inline int Level(uint32_t c, int channel) { return channel == 0 ? R(c) : channel == 1 ? G(c) : B(c); }
inline uint32_t WithLevels(uint32_t c, const int v[3]) { return Argb(A(c), v[0], v[1], v[2]); }
inline int RoundAway(double v) { return int(std::lround(v)); }

// k holds n x n weights row by row, and the window starts n / 2 left of and above the pixel, so an
// even n reaches one further that way: n = 4 covers -2..1. The sums read the copy s, since p is
// overwritten while neighbours still need the old levels.
inline void ConvolveN(Pic& p, const int* k, int n, int divisor, int offset)
{
    if (divisor == 0)
        divisor = 1;
    const Pic s = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                long long sum = 0;
                for (int i = 0; i < n * n; ++i)
                    sum += (long long)k[i] * Level(Clamped(s, x + i % n - n / 2, y + i / n - n / 2), c);
                // The division drops the fraction towards zero before the offset is added: a sum
                // of -7 with divisor 2 and offset 128 gives -3 + 128 = 125.
                v[c] = int(std::clamp<long long>(sum / divisor + offset, 0, 255));
            }
            p.at(x, y) = WithLevels(s.at(x, y), v);
        }
}

// reduce(sorted levels of the window) for each channel.
inline void Window(Pic& p, int n, const std::function<int(std::vector<int>&)>& reduce)
{
    const Pic s = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                std::vector<int> levels;
                // n = 3 covers -1..1 and n = 4 covers -2..1. Edge pixels are repeated, so the list
                // has n x n entries at the border too, and the reducers can count on its size.
                for (int j = -(n / 2); j <= (n - 1) / 2; ++j)
                    for (int i = -(n / 2); i <= (n - 1) / 2; ++i)
                        levels.push_back(Level(Clamped(s, x + i, y + j), c));
                std::sort(levels.begin(), levels.end());
                v[c] = reduce(levels);
            }
            p.at(x, y) = WithLevels(s.at(x, y), v);
        }
}
inline void Erode(Pic& p, int n) { Window(p, n, [](std::vector<int>& l) { return l.front(); }); }
inline void Dilate(Pic& p, int n) { Window(p, n, [](std::vector<int>& l) { return l.back(); }); }
// An even window has no single middle entry; the upper of the two is taken, index 8 of 16 for n =
// 4.
inline void Median(Pic& p, int n) { Window(p, n, [](std::vector<int>& l) { return l[l.size() / 2]; }); }
// The spread between the darkest and the lightest level, inverted: a flat window gives 255, a
// strong edge goes towards 0.
inline void Edge(Pic& p, int n) { Window(p, n, [](std::vector<int>& l) { return 255 - (l.back() - l.front()); }); }

// The largest KitY difference to the eight neighbours decides the darkness, so flat areas turn
// white and lines are drawn dark on both sides of an edge.
inline void Contour(Pic& p)
{
    const Pic s = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int m = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    m = std::max(m, std::abs(KitY(s.at(x, y)) - KitY(Clamped(s, x + i, y + j))));
            const int v[3] = {255 - m, 255 - m, 255 - m};
            p.at(x, y) = WithLevels(s.at(x, y), v);
        }
}

// Two numbers a pixel: offsets -radius..radius.
inline void PixelJitter(Pic& p, int radius, Lcg& rng)
{
    const Pic s = p;
    // b is odd, so b / 2 is the radius itself: radius 2 gives b = 5 and offsets -2..2. The
    // horizontal number is drawn first, and the sequence decides the result.
    const int b = 2 * radius + 1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int ox = rng.Next() % b - b / 2;
            const int oy = rng.Next() % b - b / 2;
            p.at(x, y) = Clamped(s, x + ox, y + oy);
        }
}

// Averages just the levels of the window within threshold of the centre's, channel by channel,
// which keeps strong edges sharp. The threshold must be 0 or more: the centre then counts itself
// and n is at least 1.
inline void SelectiveBlur(Pic& p, int k, int threshold)
{
    const Pic s = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int centre = Level(s.at(x, y), c);
                int sum = 0, n = 0;
                for (int j = -k; j <= k; ++j)
                    for (int i = -k; i <= k; ++i) {
                        const int l = Level(Clamped(s, x + i, y + j), c);
                        if (std::abs(l - centre) <= threshold)
                            sum += l, ++n;
                    }
                // Adding n / 2 rounds to nearest: levels 10 and 11 give (21 + 1) / 2 = 11.
                v[c] = (sum + n / 2) / n;
            }
            p.at(x, y) = WithLevels(s.at(x, y), v);
        }
}

inline void Unsharp(Pic& p, int radius, double amount, int threshold)
{
    Pic b = p;
    Blur(b, radius);
    for (size_t i = 0; i < p.px.size(); ++i) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            const int l = Level(p.px[i], c), d = l - Level(b.px[i], c);
            // Pushes the level away from the blurred one: l = 100 over a blurred 90 with amount
            // 0.5 becomes 105. Differences below the threshold leave the level alone, so faint
            // noise isn't sharpened.
            v[c] = std::abs(d) >= threshold ? std::clamp(RoundAway(l + amount * d), 0, 255) : l;
        }
        p.px[i] = WithLevels(p.px[i], v);
    }
}

inline void TextBlur(Pic& p, int threshold, int decay, int depth)
{
    for (int pass = 0; pass < depth; ++pass)
        for (int dir = 0; dir < 2; ++dir) {
            // The copy is taken anew for each direction, so the vertical step works on the result
            // of the horizontal one, and the next pass on both.
            const Pic s = p;
            const int dx = dir == 0, dy = dir == 1;
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    int v[3];
                    for (int c = 0; c < 3; ++c) {
                        const int l = Level(s.at(x, y), c);
                        const int m = (Level(Clamped(s, x - dx, y - dy), c) + Level(Clamped(s, x + dx, y + dy), c)) / 2;
                        // Moves the level a part of the way to the mean of its two neighbours: l =
                        // 100, m = 50 and decay 4 give 100 - 12 = 88. A decay of 1 or more keeps
                        // the result between l and m, so no clamp is needed.
                        v[c] = std::abs(m - l) >= threshold ? l + (m - l) / decay : l;
                    }
                    p.at(x, y) = WithLevels(s.at(x, y), v);
                }
        }
}

// mask: one value a pixel (top-down) or empty for all.
inline void RedEye(Pic& p, double strength, const std::vector<int>& mask)
{
    for (size_t i = 0; i < p.px.size(); ++i) {
        if (!mask.empty() && !mask[i])
            continue;
        const uint32_t c = p.px[i];
        const int a = (G(c) + B(c)) / 2;
        // Red above the mean of the other two is drawn towards it: 200 over a mean of 100 with
        // strength 0.5 gives 150. There is no clamp, so the range relies on a strength of 0..1.
        const int r = R(c) > a ? RoundAway(R(c) - strength * (R(c) - a)) : R(c);
        p.px[i] = Argb(A(c), r, G(c), B(c));
    }
}

inline void TraceBlack(Pic& p)
{
    const Pic s = p;
    auto black = [&](int x, int y) { return (s.at(x, y) & 0xFFFFFF) == 0; };
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // A black pixel stays black only next to a non-black one above, below, left or right.
            // The picture's own edge doesn't count as such a neighbour, so a fully black picture
            // turns white.
            const bool border = black(x, y) && ((x > 0 && !black(x - 1, y)) || (x + 1 < p.w && !black(x + 1, y)) ||
                                                (y > 0 && !black(x, y - 1)) || (y + 1 < p.h && !black(x, y + 1)));
            p.at(x, y) = (s.at(x, y) & 0xFF000000) | (border ? 0 : 0xFFFFFF);
        }
}

inline Pic Pinch(const Pic& p)
{
    const double r = Radius(p, 0), cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d < r) {
            // The source distance becomes sqrt(r d): with r = 24, a pixel 6 away takes the one 12
            // away, which draws the picture inwards. The centre needs its own case, as r / 0 times
            // an offset of 0 would be NaN.
            const double f = d > 0 ? std::sqrt(r / d) : 0;
            o = TakeAt(p, cx + dx * f, cy + dy * f);
        }
    });
}

inline Pic Bathroom(const Pic& p, double c)
{
    const double r = Radius(p, 0), cx = p.w / 2.0, cy = p.h / 2.0;
    return Mapped(p, [&](int x, int y, uint32_t& o) {
        const double dx = x - cx, dy = y - cy;
        // Strips of 32 columns, counted from the left edge and not from the centre. With c = 1,
        // column 31 takes column 46 but column 32 takes column 16, and this jump makes the glass
        // pattern.
        if (std::sqrt(dx * dx + dy * dy) < r)
            o = TakeAt(p, x + c * (x % 32 - 16), y);
    });
}

// ------------------------------------------------------------------ tones

inline void Table(Pic& p, const std::array<int, 256>& t)
{
    Map(p, [&](int& r, int& g, int& b) { r = t[size_t(r)], g = t[size_t(g)], b = t[size_t(b)]; });
}

inline void Threshold(Pic& p, int level)
{
    // The comparison is strict, so a pixel exactly at the level turns black.
    for (uint32_t& c : p.px)
        c = (c & 0xFF000000) | (KitY(c) > level ? 0xFFFFFF : 0);
}

// Pixels above the level become white with alpha 0.
inline void ThresholdKeep(Pic& p, int level)
{
    for (uint32_t& c : p.px)
        if (KitY(c) > level)
            c = 0x00FFFFFF;
}

inline void Gamma(Pic& p, double gr, double gg, double gb)
{
    Map(p, [&](int& r, int& g, int& b) {
        // 0 and 255 stay fixed and a gamma above 1 lightens: 64 with gamma 2 becomes 128. Gamma
        // must not be 0.
        auto f = [](int v, double gamma) { return std::clamp(RoundAway(255 * std::pow(v / 255.0, 1 / gamma)), 0, 255); };
        r = f(r, gr), g = f(g, gg), b = f(b, gb);
    });
}

inline void Shift(Pic& p, int dr, int dg, int db)
{
    Map(p, [&](int& r, int& g, int& b) { r = Cl(r + dr), g = Cl(g + dg), b = Cl(b + db); });
}

inline void Solarize(Pic& p, int level, bool linked)
{
    for (uint32_t& c : p.px) {
        int v[3] = {R(c), G(c), B(c)};
        for (int& l : v)
            if (linked ? KitY(c) > level : l > level)
                l = 255 - l;
        c = WithLevels(c, v);
    }
}

// Builds a histogram for each channel and one of KitY, finds the used range of levels and spreads
// it over 0..255 through tables.
inline void Stretch(Pic& p, int method, double threshold)
{
    std::array<std::array<long long, 256>, 4> h{};
    for (uint32_t c : p.px)
        ++h[0][size_t(R(c))], ++h[1][size_t(G(c))], ++h[2][size_t(B(c))], ++h[3][size_t(KitY(c))];
    auto table = [&](const std::array<long long, 256>& hist) {
        long long total = 0;
        for (long long n : hist)
            total += n;
        int lo = 0, hi = 255;
        long long run = 0;
        // Levels are skipped while the running count stays within the threshold's share, and the
        // level that exceeds it is kept. With 1000 pixels, threshold 0.01 and counts 4, 5, 3 from
        // level 0, the sums 4 and 9 pass, 12 does not, and lo is 2. Threshold 0 skips just the
        // empty levels.
        while (lo < 255 && double(run += hist[size_t(lo)]) <= threshold * double(total))
            ++lo;
        run = 0;
        while (hi > 0 && double(run += hist[size_t(hi)]) <= threshold * double(total))
            --hi;
        std::array<int, 256> t{};
        // lo = 50 and hi = 200 send 125 to 75 * 255 / 150 = 127. When no range is left, as in a
        // picture of a single level, the table changes nothing, which also avoids a division by
        // zero.
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = hi > lo ? Cl((v - lo) * 255 / (hi - lo)) : v;
        return t;
    };
    std::array<std::array<int, 256>, 3> t;
    // Method 2 stretches the channels apart, which can shift colours. The others share one table,
    // from the KitY histogram for method 0 and otherwise from the three channels' counts added up.
    if (method == 2) {
        for (int c = 0; c < 3; ++c)
            t[size_t(c)] = table(h[size_t(c)]);
    } else {
        std::array<long long, 256> sum{};
        for (int v = 0; v < 256; ++v)
            sum[size_t(v)] = h[0][size_t(v)] + h[1][size_t(v)] + h[2][size_t(v)];
        t[0] = t[1] = t[2] = table(method == 0 ? h[3] : sum);
    }
    Map(p, [&](int& r, int& g, int& b) { r = t[0][size_t(r)], g = t[1][size_t(g)], b = t[2][size_t(b)]; });
}

// YUV of the JPEG form, rounded and clamped, and back.
inline std::array<int, 3> Yuv(int r, int g, int b)
{
    return {std::clamp(RoundAway(0.299 * r + 0.587 * g + 0.114 * b), 0, 255),
            std::clamp(RoundAway(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 0, 255),
            std::clamp(RoundAway(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 0, 255)};
}
inline std::array<int, 3> Rgb(int y, int u, int v)
{
    return {std::clamp(RoundAway(y + 1.402 * (v - 128)), 0, 255),
            std::clamp(RoundAway(y - 0.344136 * (u - 128) - 0.714136 * (v - 128)), 0, 255),
            std::clamp(RoundAway(y + 1.772 * (u - 128)), 0, 255)};
}

inline void SaturateYuv(Pic& p, int amount)
{
    Map(p, [&](int& r, int& g, int& b) {
        // Greys have no colour to scale, so they skip the trip through YUV.
        if (r == g && g == b)
            return;
        auto yuv = Yuv(r, g, b);
        // amount is a percentage added to the distance from 128: 150 with amount 50 becomes 128 +
        // 33 = 161, and -100 takes the colour away. Even amount 0 can move a level slightly,
        // through the rounding of Yuv and Rgb.
        yuv[1] = int(std::clamp(128 + (yuv[1] - 128LL) * (100 + amount) / 100, 0LL, 255LL));
        yuv[2] = int(std::clamp(128 + (yuv[2] - 128LL) * (100 + amount) / 100, 0LL, 255LL));
        const auto rgb = Rgb(yuv[0], yuv[1], yuv[2]);
        r = rgb[0], g = rgb[1], b = rgb[2];
    });
}

// Needs two passes, since the range of brightness must be known before the first pixel can change.
// Only Y is stretched; the two colour values go back as they were.
inline void Normalise(Pic& p)
{
    int lo = 255, hi = 0;
    for (uint32_t c : p.px) {
        const int y = Yuv(R(c), G(c), B(c))[0];
        lo = std::min(lo, y), hi = std::max(hi, y);
    }
    // Covers a picture of one brightness and an empty one, where lo and hi keep their starting
    // values; both would spoil the division below.
    if (hi <= lo)
        return;
    Map(p, [&](int& r, int& g, int& b) {
        auto yuv = Yuv(r, g, b);
        const auto rgb = Rgb(Cl((yuv[0] - lo) * 255 / (hi - lo)), yuv[1], yuv[2]);
        r = rgb[0], g = rgb[1], b = rgb[2];
    });
}

inline std::array<int, 256> LogTable()
{
    std::array<int, 256> t{};
    // The 1 + v keeps log away from 0 and pins both ends: 0 stays 0 and 255 stays 255, while 1
    // already rises to 255 / 8, rounded to 32.
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = Cl(RoundAway(255 * std::log(1.0 + v) / std::log(256.0)));
    return t;
}
inline std::array<int, 256> RootTable()
{
    std::array<int, 256> t{};
    // The ends stay at 0 and 255 and the levels between are raised: 64 gives sqrt(16320), rounded
    // to 128.
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = Cl(RoundAway(std::sqrt(255.0 * v)));
    return t;
}

} // namespace kitref
