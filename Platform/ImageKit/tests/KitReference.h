// Naive reference versions of the imaging kit's filters, written from the
// formulas in ImageKit.h and ImageKitFilters.h, on plain ARGB pictures.
// They call no kit code: tests compare the kit (and the effects built on
// it) against them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace kitref {

// Pixels lie row by row from y = 0, with alpha in the top byte and blue in the lowest. px holds w
// * h entries, and at() does no range check, so callers clamp coordinates first.
struct Pic {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Pic() = default;
    Pic(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    bool operator==(const Pic& o) const { return w == o.w && h == o.h && px == o.px; }
};

// For test messages: the size and the first differing pixels are enough.
inline void PrintTo(const Pic& p, std::ostream* os) { *os << p.w << " x " << p.h << " picture"; }

inline int A(uint32_t c) { return int(c >> 24); }
inline int R(uint32_t c) { return int(c >> 16 & 0xFF); }
inline int G(uint32_t c) { return int(c >> 8 & 0xFF); }
inline int B(uint32_t c) { return int(c & 0xFF); }
// Nothing is masked here, so callers pass values from 0 to 255. A green of 256 would spill over
// and read back as red 1.
inline uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
inline int Cl(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Halves round upwards: 2.5 gives 3 and -0.5 gives 0. The conversion to int comes before the
// clamp, so v has to fit an int.
inline int RoundCl(double v) { return Cl(int(std::floor(v + 0.5))); }
// The weights add up to 100, so a grey pixel keeps its level and white gives 255. The division
// truncates: pure green is 15045 / 100 = 150. Channels in range give 0 to 255, which Equalise
// relies on to index its table.
inline int Y(int r, int g, int b) { return (30 * r + 59 * g + 11 * b) / 100; }

// The run-time library's generator as the effects use it.
struct Lcg {
    uint32_t state = 1;
    explicit Lcg(uint32_t seed = 1) : state(seed) {}
    int Next()
    {
        // The state is unsigned, so overflow wraps modulo 2^32 as the generator needs. From seed 1
        // the state becomes 2745024, and its bits from 16 up give 41.
        state = state * 214013u + 2531011u;
        return int(state >> 16 & 0x7FFF);
    }
    // Both ends are included and b must not be below a. The 64-bit width keeps b - a + 1 from
    // overflowing: for -2 to 2, a draw of 41 gives -2 + 41 % 5 = -1.
    int RandomInt(int a, int b) { return int(a + Next() % (int64_t(b) - a + 1)); }
};

// Applies f(r, g, b) -> new (r, g, b) keeping alpha.
template <class F>
void Map(Pic& p, F f)
{
    // Pixels are visited in storage order, which Noise depends on because its f draws a random
    // number per call. f must leave its three values within 0 to 255, since Argb does not clamp.
    for (uint32_t& c : p.px) {
        int r = R(c), g = G(c), b = B(c);
        f(r, g, b);
        c = Argb(A(c), r, g, b);
    }
}

// Source over destination with colours not multiplied by alpha, so the weighted sum is divided by
// the resulting alpha. A source of 200 at alpha 128 over an opaque 100 gives (25600 + 12700) /
// 255, rounded to 150.
inline void BlendOver(uint32_t s, uint32_t& d)
{
    const double as = A(s), ad = A(d);
    const double ao = as + ad * (255 - as) / 255;
    // The result has alpha 0 just when both inputs do. Returning here avoids dividing by zero and
    // leaves d as it was, colour bits included.
    if (ao == 0)
        return;
    auto ch = [&](int cs, int cd) { return RoundCl((cs * as + cd * ad * (255 - as) / 255) / ao); };
    d = Argb(RoundCl(ao), ch(R(s), R(d)), ch(G(s), G(d)), ch(B(s), B(d)));
}

inline void FlattenWhite(Pic& p)
{
    for (uint32_t& c : p.px) {
        const double a = A(c);
        // White fills whatever alpha leaves open: black at alpha 128 becomes 127, and at alpha 0
        // the pixel turns white whatever its colour bits hold.
        auto ch = [&](int v) { return RoundCl((v * a + 255 * (255 - a)) / 255); };
        c = Argb(255, ch(R(c)), ch(G(c)), ch(B(c)));
    }
}

inline void BrightnessContrast(Pic& p, int brightness, int contrast)
{
    brightness = std::clamp(brightness, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    // Contrast scales the distance from 128, then brightness shifts the result. Level 200 with
    // contrast 50 and brightness 10 gives 72 * 1.5 + 10 + 128 = 246. Contrast -100 flattens all
    // levels to 128 + brightness.
    auto f = [&](int v) { return RoundCl((v - 128) * (contrast + 100) / 100.0 + brightness + 128); };
    Map(p, [&](int& r, int& g, int& b) { r = f(r), g = f(g), b = f(b); });
}

inline void Light(Pic& p, int brightness, int contrast)
{
    // Unlike BrightnessContrast, this works in integers, truncates towards zero and does not limit
    // its arguments. Level 100 with contrast 10 gives -3080 / 100 = -30, so 98, where the rounding
    // version gives 97.
    auto f = [&](int v) { return Cl((v - 128) * (100 + contrast) / 100 + 128 + brightness); };
    Map(p, [&](int& r, int& g, int& b) { r = f(r), g = f(g), b = f(b); });
}

inline void Noise(Pic& p, int level, Lcg& rng)
{
    Map(p, [&](int& r, int& g, int& b) {
        // One draw serves all three channels, so a pixel shifts in lightness alone until a channel
        // clamps. With level 3 a draw of 41 gives 41 % 7 - 3 = 3. Level 0 changes nothing but
        // still advances the generator once a pixel.
        const int n = rng.Next() % (2 * level + 1) - level;
        r = Cl(r + n), g = Cl(g + n), b = Cl(b + n);
    });
}

inline void Grey(Pic& p)
{
    Map(p, [](int& r, int& g, int& b) { r = g = b = Y(r, g, b); });
}

inline void Equalise(Pic& p)
{
    std::vector<double> c(256, 0);
    for (uint32_t v : p.px)
        c[size_t(Y(R(v), G(v), B(v)))] += 1;
    // Turns the histogram into running totals, so c[v] counts the pixels of lightness v or darker.
    for (int v = 1; v < 256; ++v)
        c[size_t(v)] += c[size_t(v - 1)];
    // Finds the first total above zero, which is the number of pixels at the darkest level
    // present. Subtracting it below sends that level to 0.
    double c0 = 0;
    for (int v = 0; v < 256 && c0 == 0; ++v)
        c0 = c[size_t(v)];
    const double n = double(p.px.size());
    Map(p, [&](int& r, int& g, int& b) {
        const int y = Y(r, g, b);
        // Levels 10, 10, 20 and 30 give totals 2, 3 and 4 with c0 = 2, so they map to 0, 128 and
        // 255. If all pixels share one level, n equals c0; keeping y then avoids a division by
        // zero. The change m - y is added to each channel, which preserves their differences until
        // one clamps.
        const int m = n == c0 ? y : int(std::floor(255 * (c[size_t(y)] - c0) / (n - c0) + 0.5));
        r = Cl(r + m - y), g = Cl(g + m - y), b = Cl(b + m - y);
    });
}

inline void Colorize(Pic& p, int hue, int sat, double blend)
{
    // A hue counts 256ths of the circle: 64 is 90 degrees, which falls in sector 1 with X half of
    // C.
    const double H = hue * 360.0 / 256.0, S = sat / 255.0;
    Map(p, [&](int& r, int& g, int& b) {
        // Lightness comes from the pixel and runs from 0 to 1, as 510 is twice 255. Black and
        // white get C = 0 and so keep their colour at any hue.
        const double L = (std::max({r, g, b}) + std::min({r, g, b})) / 510.0;
        const double C = (1 - std::fabs(2 * L - 1)) * S;
        const double X = C * (1 - std::fabs(std::fmod(H / 60, 2.0) - 1));
        const double m = L - C / 2;
        double rr = 0, gg = 0, bb = 0;
        const int sector = int(H / 60);
        if (sector == 0) rr = C, gg = X;
        else if (sector == 1) rr = X, gg = C;
        else if (sector == 2) gg = C, bb = X;
        else if (sector == 3) gg = X, bb = C;
        else if (sector == 4) rr = X, bb = C;
        else rr = C, bb = X;
        // blend mixes the old channel with the tinted one: 0 keeps the pixel and 1 replaces it.
        r = RoundCl(r * (1 - blend) + 255 * (rr + m) * blend);
        g = RoundCl(g * (1 - blend) + 255 * (gg + m) * blend);
        b = RoundCl(b * (1 - blend) + 255 * (bb + m) * blend);
    });
}

inline void Convolve(Pic& p, const int k[9], int divisor, int offset)
{
    // Neighbours are read from this copy; reading p would mix in pixels that are already filtered.
    const Pic s = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int i = 0; i < 9; ++i) {
                // The kernel runs row by row, so k[5] weighs the pixel to the right. Clamping
                // repeats the edge pixels beyond the border.
                const uint32_t n = s.at(std::clamp(x + i % 3 - 1, 0, p.w - 1), std::clamp(y + i / 3 - 1, 0, p.h - 1));
                sum[0] += k[i] * R(n), sum[1] += k[i] * G(n), sum[2] += k[i] * B(n);
            }
            // The division truncates towards zero before the offset is added: a sum of -7 with
            // divisor 2 and offset 128 gives 125. The divisor must not be 0.
            p.at(x, y) = Argb(A(s.at(x, y)), Cl(sum[0] / divisor + offset), Cl(sum[1] / divisor + offset),
                              Cl(sum[2] / divisor + offset));
        }
}

inline void Checker(Pic& p, uint32_t first, uint32_t second, int size, int alpha)
{
    const int s = std::max(1, size);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // The cell at the top left takes the first colour. With size 8, pixel (9, 3) lies in
            // cell (1, 0), whose odd sum selects the second.
            const uint32_t cr = ((x / s + y / s) % 2 == 0) ? first : second; // COLORREF
            // A COLORREF keeps red in its low byte, the reverse of the picture's order, so R() and
            // B() would swap the two here.
            const int cc[3] = {int(cr & 0xFF), int(cr >> 8 & 0xFF), int(cr >> 16 & 0xFF)};
            uint32_t& c = p.at(x, y);
            auto f = [&](int colour, int v) { return RoundCl((colour * alpha + v * (255 - alpha)) / 255.0); };
            c = Argb(A(c), f(cc[0], R(c)), f(cc[1], G(c)), f(cc[2], B(c)));
        }
}

// One box pass of 2b + 1 along the rows, then along the columns.
inline void BoxStep(Pic& p, long long b)
{
    const long long n = 2 * b + 1;
    for (int dir = 0; dir < 2; ++dir) {
        // The copy is renewed for the second direction, so the column pass averages the finished
        // row pass.
        const Pic s = p;
        const long long last = dir == 0 ? p.w - 1 : p.h - 1;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                long long sum[3] = {0, 0, 0};
                for (long long k = -b; k <= b; ++k) {
                    const long long at = std::clamp<long long>((dir == 0 ? x : y) + k, 0, last);
                    const uint32_t c = dir == 0 ? s.at(int(at), y) : s.at(x, int(at));
                    sum[0] += R(c), sum[1] += G(c), sum[2] += B(c);
                }
                // Adding b, which is half of n rounded down, rounds to the nearest level. With b =
                // 1, a sum of 5 gives 6 / 3 = 2 and a sum of 4 gives 5 / 3 = 1. An odd n leaves no
                // ties.
                p.at(x, y) = Argb(A(s.at(x, y)), int((sum[0] + b) / n), int((sum[1] + b) / n), int((sum[2] + b) / n));
            }
    }
}

inline void Blur(Pic& p, float radius)
{
    // Written as a negation so that NaN returns here too, along with zero and negative radii.
    if (!(radius > 0.0f))
        return;
    const float sigma = std::min(radius, 1.0e6f);
    if (sigma > 4.0f) {
        const double s2 = double(sigma) * sigma;
        // Three box passes stand in for a wide Gaussian. wl is the largest odd width not above the
        // ideal one, and m says how many passes use it; the rest use wl + 2. For sigma 5,
        // sqrt(101) floors to 10, so wl is 9, m is 1.5 rounded to 2, and the widths are 9, 9 and
        // 11.
        long long wl = (long long)std::floor(std::sqrt(4.0 * s2 + 1.0));
        if (wl % 2 == 0)
            --wl;
        const double l = double(wl);
        const long long m = std::llround((12.0 * s2 - 3.0 * l * l - 12.0 * l - 9.0) / (-4.0 * l - 4.0));
        for (int pass = 0; pass < 3; ++pass)
            BoxStep(p, ((pass < m ? wl : wl + 2) - 1) / 2);
        return;
    }
    // The sampled kernel in 2^14ths, the centre taking the rounding.
    const int k = int(std::ceil(3.0f * sigma));
    std::vector<double> g;
    double total = 0;
    for (int i = -k; i <= k; ++i)
        g.push_back(std::exp(-double(i) * i / (2.0 * double(sigma) * sigma))), total += g.back();
    std::vector<long long> weight;
    long long sum = 0;
    for (double v : g)
        weight.push_back(std::llround(v / total * 16384.0)), sum += weight.back();
    // Weights rounded one by one may miss 16384 in total. Giving the centre the difference keeps
    // flat areas at their exact level.
    weight[size_t(k)] += 16384 - sum;
    const auto level = [](uint32_t c, int channel) { return channel == 0 ? R(c) : channel == 1 ? G(c) : B(c); };
    std::vector<long long> rows(size_t(p.w) * p.h * 3);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c) {
                long long s = 0;
                for (int t = -k; t <= k; ++t)
                    s += weight[size_t(t + k)] * level(p.at(std::clamp(x + t, 0, p.w - 1), y), c);
                // Keeps 8 fractional bits between the passes, so a flat 200 is stored as 51200.
                // Rounding to whole levels here would add a second rounding error.
                rows[(size_t(y) * p.w + x) * 3 + c] = (s + 32) >> 6;
            }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int out[3];
            for (int c = 0; c < 3; ++c) {
                long long s = 0;
                for (int t = -k; t <= k; ++t)
                    s += weight[size_t(t + k)] * rows[(size_t(std::clamp(y + t, 0, p.h - 1)) * p.w + x) * 3 + c];
                // Removes the 14 bits of the column weights and the 8 kept from the rows; 1 << 21
                // is half of that unit, for rounding.
                out[c] = int((s + (1 << 21)) >> 22);
            }
            p.at(x, y) = Argb(A(p.at(x, y)), out[0], out[1], out[2]);
        }
}

inline void SoftGlow(Pic& p, int radius, int brightness, int contrast)
{
    Pic g = p;
    Blur(g, radius);
    BrightnessContrast(g, brightness, contrast);
    for (size_t i = 0; i < p.px.size(); ++i) {
        // Screen blend: the result is at least as light as either input. Two levels of 100 give
        // 200 - 10127 / 255 = 161, and 255 with any level stays 255.
        auto s = [](int c, int v) { return c + v - (c * v + 127) / 255; };
        const uint32_t c = p.px[i], v = g.px[i];
        p.px[i] = Argb(A(c), s(R(c), R(v)), s(G(c), G(v)), s(B(c), B(v)));
    }
}

inline void Pencil(Pic& p, int radius, int level)
{
    Pic inv = p;
    Map(inv, [](int& r, int& g, int& b) { r = g = b = 255 - Y(r, g, b); });
    Blur(inv, radius);
    BrightnessContrast(inv, level * 10, -level * 10);
    for (size_t i = 0; i < p.px.size(); ++i) {
        const uint32_t c = p.px[i];
        const int g = Y(R(c), G(c), B(c)), j = R(inv.px[i]);
        // Dodges the grey by the blurred negative. At level 0 a flat area has j = 255 - g and
        // comes out white, so what stays dark are pixels darker than their surroundings: g = 60
        // with j = 155 gives 153. The test for 255 avoids dividing by zero.
        const int v = j == 255 ? 255 : std::min(255, g * 255 / (255 - j));
        p.px[i] = Argb(A(c), v, v, v);
    }
}

inline void Jitter(Pic& p, int n, Lcg& rng)
{
    n = std::max(n, 2);
    const Pic s = p;
    for (int y = 0; y < p.h; ++y) {
        // One draw shifts a whole row by up to n - 1 pixels either way. With n = 2 a draw of 41
        // gives 1, so pixels take their right neighbour, alpha included, and the last column
        // repeats itself.
        const int o = rng.Next() % (2 * n - 1) - (n - 1);
        for (int x = 0; x < p.w; ++x)
            p.at(x, y) = s.at(std::clamp(x + o, 0, p.w - 1), y);
    }
}

inline void Balance(Pic& p, int range, int cr, int mg, int yb)
{
    // Weight of a level within the chosen range: 0 favours dark levels, 1 peaks at 127.5, and
    // other values favour light ones.
    auto w = [&](int v) {
        if (range == 0) return std::max(0.0, 1 - v / 127.5);
        if (range == 1) return 1 - std::fabs(v - 127.5) / 127.5;
        return std::max(0.0, v / 127.5 - 1);
    };
    Map(p, [&](int& r, int& g, int& b) {
        double r1 = r + cr * w(r), g1 = g + mg * w(g), b1 = b + yb * w(b);
        // Adding the same d to all channels restores the weighted lightness, apart from rounding
        // and clamping. Grey 51 in range 0 has weight 0.6, so cr = 50 gives r1 = 81 and d = -9,
        // and the pixel becomes 72, 42, 42.
        const double d = (0.30 * r + 0.59 * g + 0.11 * b) - (0.30 * r1 + 0.59 * g1 + 0.11 * b1);
        r = RoundCl(r1 + d), g = RoundCl(g1 + d), b = RoundCl(b1 + d);
    });
}

inline void Relief(Pic& p, const Pic& t, int strength)
{
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Stretches t over the whole picture by nearest pixel, so t must not be empty when p
            // has pixels. The 64-bit product cannot overflow.
            const uint32_t tc = t.at(int(int64_t(x) * t.w / p.w), int(int64_t(y) * t.h / p.h));
            // Dark texture lightens and light texture darkens, with 128 neutral: a lightness of 28
            // at strength 50 adds 50.
            const int d = (128 - Y(R(tc), G(tc), B(tc))) * strength / 100;
            uint32_t& c = p.at(x, y);
            c = Argb(A(c), Cl(R(c) + d), Cl(G(c) + d), Cl(B(c) + d));
        }
}

// Largest channel difference between two pictures of one size (alpha too).
inline int MaxDiff(const Pic& a, const Pic& b)
{
    // The loop follows a's pixel count and does not compare sizes, so callers make sure both match
    // first. Empty pictures give 0.
    int worst = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            worst = std::max(worst, std::abs(int(a.px[i] >> s & 0xFF) - int(b.px[i] >> s & 0xFF)));
    return worst;
}

} // namespace kitref
