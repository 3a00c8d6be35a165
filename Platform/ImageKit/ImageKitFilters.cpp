#include "Platform/ImageKit/ImageKitFilters.h"

#include "Platform/CRand.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ImageKit {

namespace {

inline BYTE Clamp255(int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline BYTE RoundClamp(double v) { return Clamp255(static_cast<int>(std::floor(v + 0.5))); }

// Calls f(p) for every pixel, top row first.
template <class F>
void EachPixel(Image32& image, F&& f)
{
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4)
            f(p);
    }
}

void ApplyTable(Image32& image, const BYTE table[256])
{
    EachPixel(image, [&](BYTE* p) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    });
}

// A copy of the whole picture with rows of its own.
Image32 Copy(const Image32& image) { return CopyArea(image, 0, 0, image.Width(), image.Height()); }

} // namespace

// ------------------------------------------------------------------ helpers

void BlendPixelOver(const BYTE* s, BYTE* d)
{
    const int as = s[3];
    if (as == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        return;
    }
    if (as == 0)
        return;
    // Everything in units of 1 / (255 x 255).
    const int ad = d[3] * (255 - as); // destination weight x 255
    const int ao = as * 255 + ad;     // output alpha x 255
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<BYTE>((2 * (s[i] * as * 255 + d[i] * ad) + ao) / (2 * ao));
    d[3] = static_cast<BYTE>((2 * ao + 255) / 510);
}

void DrawOver(const Image32& source, Image32& destination, int x, int y)
{
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(destination.Width(), x + source.Width());
    const int y1 = std::min(destination.Height(), y + source.Height());
    for (int j = y0; j < y1; ++j) {
        const BYTE* s = source.Row(j - y) + 4 * (x0 - x);
        BYTE* d = destination.Row(j) + 4 * x0;
        for (int i = x0; i < x1; ++i, s += 4, d += 4)
            BlendPixelOver(s, d);
    }
}

void FlattenOnWhite(Image32& image)
{
    EachPixel(image, [](BYTE* p) {
        const int a = p[3];
        if (a == 255)
            return;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<BYTE>((2 * (p[i] * a + 255 * (255 - a)) + 255) / 510);
        p[3] = 255;
    });
}

Image32 CopyArea(const Image32& source, int left, int top, int width, int height)
{
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(source.Width(), left + std::max(0, width));
    const int y1 = std::min(source.Height(), top + std::max(0, height));
    if (x1 <= x0 || y1 <= y0)
        return Image32();
    Image32 copy(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::copy_n(source.Row(y) + 4 * x0, 4 * (x1 - x0), copy.Row(y - y0));
    return copy;
}

void PasteArea(const Image32& source, Image32& destination, int x, int y)
{
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(destination.Width(), x + source.Width());
    const int y1 = std::min(destination.Height(), y + source.Height());
    for (int j = y0; j < y1; ++j)
        if (x1 > x0)
            std::copy_n(source.Row(j - y) + 4 * (x0 - x), 4 * (x1 - x0), destination.Row(j) + 4 * x0);
}

// ------------------------------------------------------- image-editor kit

void Light(Image32& image, int brightness, int contrast)
{
    brightness = std::clamp(brightness, -255, 255);
    contrast = std::clamp(contrast, -100, 500);
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp255((v - 128) * (100 + contrast) / 100 + 128 + brightness);
    ApplyTable(image, table);
}

void Noise(Image32& image, int level)
{
    if (level <= 0)
        return;
    level = std::min(level, 255);
    // rand() % (2 level + 1) - level for every value of rand().
    std::vector<short> offsets(RAND_MAX + 1);
    for (int r = 0; r <= RAND_MAX; ++r)
        offsets[size_t(r)] = static_cast<short>(r % (2 * level + 1) - level);
    EachPixel(image, [&](BYTE* p) {
        const int n = offsets[size_t(rand())];
        p[0] = Clamp255(p[0] + n);
        p[1] = Clamp255(p[1] + n);
        p[2] = Clamp255(p[2] + n);
    });
}

void GreyScale(Image32& image)
{
    EachPixel(image, [](BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(GreyLevel(p[2], p[1], p[0])); });
}

void EqualiseHistogram(Image32& image)
{
    if (image.IsEmpty())
        return;
    long long histogram[256] = {};
    EachPixel(image, [&](BYTE* p) { ++histogram[GreyLevel(p[2], p[1], p[0])]; });
    long long running[256];
    long long sum = 0, first = 0;
    for (int v = 0; v < 256; ++v) {
        sum += histogram[v];
        running[v] = sum;
        if (first == 0)
            first = sum;
    }
    const long long total = sum;
    int shift[256];
    for (int v = 0; v < 256; ++v) {
        int mapped = v;
        if (total != first)
            mapped = static_cast<int>((2 * 255 * std::max(0LL, running[v] - first) + (total - first)) /
                                      (2 * (total - first)));
        shift[v] = mapped - v;
    }
    EachPixel(image, [&](BYTE* p) {
        const int d = shift[GreyLevel(p[2], p[1], p[0])];
        p[0] = Clamp255(p[0] + d);
        p[1] = Clamp255(p[1] + d);
        p[2] = Clamp255(p[2] + d);
    });
}

void Colorize(Image32& image, int hue, int saturation, float blend)
{
    const double h = std::clamp(hue, 0, 255) * 360.0 / 256.0;
    const double s = std::clamp(saturation, 0, 255) / 255.0;
    const double k = std::clamp(static_cast<double>(blend), 0.0, 1.0);
    const double hp = h / 60.0;
    const double xFactor = 1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0);
    const int sector = std::min(5, static_cast<int>(hp));
    // The new colour (blue, green, red, times 255) by max + min of the levels.
    std::vector<double> colours(511 * 3);
    for (int sum = 0; sum <= 510; ++sum) {
        const double l = sum / 510.0;
        const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
        const double x = c * xFactor;
        const double m = l - c / 2.0;
        double r = 0, g = 0, b = 0;
        switch (sector) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
        }
        colours[size_t(sum) * 3] = 255.0 * (b + m) * k;
        colours[size_t(sum) * 3 + 1] = 255.0 * (g + m) * k;
        colours[size_t(sum) * 3 + 2] = 255.0 * (r + m) * k;
    }
    EachPixel(image, [&](BYTE* p) {
        const int sum = std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]});
        const double* out = &colours[size_t(sum) * 3];
        for (int i = 0; i < 3; ++i)
            p[i] = RoundClamp(p[i] * (1.0 - k) + out[i]);
    });
}

void Convolve3x3(Image32& image, const int kernel[9], int size, int divisor, int offset)
{
    if (size != 3 || image.IsEmpty())
        return;
    if (divisor == 0)
        divisor = 1;
    const Image32 source = Copy(image);
    const int w = image.Width(), h = image.Height();
    auto finish = [&](int s) {
        const int q = divisor == 1 ? s : divisor == -1 ? -s : s / divisor;
        return Clamp255(q + offset);
    };
    for (int y = 0; y < h; ++y) {
        const BYTE* rows[3] = {source.Row(std::max(0, y - 1)), source.Row(y), source.Row(std::min(h - 1, y + 1))};
        BYTE* out = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const int left = 4 * std::max(0, x - 1), middle = 4 * x, right = 4 * std::min(w - 1, x + 1);
            for (int c = 0; c < 3; ++c) {
                const int s = kernel[0] * rows[0][left + c] + kernel[1] * rows[0][middle + c] +
                              kernel[2] * rows[0][right + c] + kernel[3] * rows[1][left + c] +
                              kernel[4] * rows[1][middle + c] + kernel[5] * rows[1][right + c] +
                              kernel[6] * rows[2][left + c] + kernel[7] * rows[2][middle + c] +
                              kernel[8] * rows[2][right + c];
                out[middle + c] = finish(s);
            }
        }
    }
}

void CircleTransform(Image32& image, int type, int radius, int coefficient)
{
    if (type != 2 || image.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    const double cx = w / 2.0, cy = h / 2.0;
    const double r = radius > 0 ? radius : std::min(w, h) / 2.0;
    if (r <= 0)
        return;
    const Image32 source = Copy(image);
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < h; ++y) {
        BYTE* out = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d >= r)
                continue;
            const double t = 1.0 - d / r;
            const double a = coefficient / 100.0 * t * t * pi;
            const double sx = cx + dx * std::cos(a) - dy * std::sin(a);
            const double sy = cy + dx * std::sin(a) + dy * std::cos(a);
            const int ix = std::clamp(static_cast<int>(std::floor(sx + 0.5)), 0, w - 1);
            const int iy = std::clamp(static_cast<int>(std::floor(sy + 0.5)), 0, h - 1);
            std::copy_n(source.Row(iy) + 4 * ix, 4, out + 4 * x);
        }
    }
}

// ------------------------------------------------------------- effect kit

void CheckerFill(Image32& image, COLORREF first, COLORREF second, int size, int alpha)
{
    const int s = std::max(1, size);
    const int a = std::clamp(alpha, 0, 255);
    // Blended levels per colour: table[colour][level].
    BYTE table[2][3][256];
    const COLORREF colours[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        const int bgr[3] = {int((colours[k] >> 16) & 0xFF), int((colours[k] >> 8) & 0xFF), int(colours[k] & 0xFF)};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                table[k][c][v] = static_cast<BYTE>((2 * (bgr[c] * a + v * (255 - a)) + 255) / 510);
    }
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        const int rowCell = y / s;
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            const int k = (x / s + rowCell) & 1;
            p[0] = table[k][0][p[0]];
            p[1] = table[k][1][p[1]];
            p[2] = table[k][2][p[2]];
        }
    }
}

namespace {

// The sum of the 2b + 1 values at clamp(k, 0, n - 1) for k = -b..b, taken
// from value(i) in O(min(b, n)).
template <class F>
long long WindowStart(int n, long long b, F value)
{
    long long sum = (b + 1) * value(0);
    const long long inside = std::min<long long>(b, n - 1);
    for (long long k = 1; k <= inside; ++k)
        sum += value(int(k));
    if (b > n - 1)
        sum += (b - (n - 1)) * value(n - 1);
    return sum;
}

// One box pass along rows then columns over three planes of w x h levels.
// (sum + b) / n for every sum of n levels, when the table is small enough.
struct BoxDivider {
    long long b, n;
    std::vector<BYTE> table;
    BoxDivider(long long half) : b(half), n(2 * half + 1)
    {
        if (n <= (1 << 14)) {
            table.resize(static_cast<size_t>(255 * n + 1));
            for (size_t sum = 0; sum < table.size(); ++sum)
                table[sum] = static_cast<BYTE>((static_cast<long long>(sum) + b) / n);
        }
    }
    BYTE operator()(long long sum) const
    {
        return table.empty() ? static_cast<BYTE>((sum + b) / n) : table[static_cast<size_t>(sum)];
    }
};

// Column sums of one pass: int while 255 (2b + 1) fits.
template <class Sum>
void ColumnPass(const std::vector<BYTE>& scratch, std::vector<BYTE>& plane, int w, int h, long long b,
                const BoxDivider& divide)
{
    auto clampTo = [](long long v, int last) { return static_cast<int>(v < 0 ? 0 : v > last ? last : v); };
    std::vector<Sum> sums(static_cast<size_t>(w), 0);
    for (int x = 0; x < w; ++x)
        sums[size_t(x)] = static_cast<Sum>(
            WindowStart(h, b, [&](int i) { return static_cast<long long>(scratch[static_cast<size_t>(i) * w + x]); }));
    for (int y = 0; y < h; ++y) {
        BYTE* out = plane.data() + static_cast<size_t>(y) * w;
        const BYTE* add = scratch.data() + static_cast<size_t>(clampTo(y + b + 1, h - 1)) * w;
        const BYTE* sub = scratch.data() + static_cast<size_t>(clampTo(y - b, h - 1)) * w;
        Sum* sum = sums.data();
        for (int x = 0; x < w; ++x) {
            out[x] = divide(sum[x]);
            sum[x] += static_cast<Sum>(add[x]) - static_cast<Sum>(sub[x]);
        }
    }
}

void BoxPass(std::vector<BYTE>* planes, int count, std::vector<BYTE>& scratch, int w, int h, long long b)
{
    const BoxDivider divide(b);
    auto clampTo = [](long long v, int last) { return static_cast<int>(v < 0 ? 0 : v > last ? last : v); };
    for (int c = 0; c < count; ++c) {
        std::vector<BYTE>& plane = planes[c];
        // Rows: plane -> scratch. A short window runs over the row widened
        // by its edge pixels, so that the inner loop needs no clamping.
        const bool widen = b <= 4096;
        std::vector<int> wide(widen ? static_cast<size_t>(w + 2 * b + 1) : 0);
        for (int y = 0; y < h; ++y) {
            const BYTE* in = plane.data() + static_cast<size_t>(y) * w;
            BYTE* out = scratch.data() + static_cast<size_t>(y) * w;
            long long sum = WindowStart(w, b, [&](int i) { return static_cast<long long>(in[i]); });
            if (widen) {
                // wide[i] is the level at i - b, clamped.
                const int B = static_cast<int>(b);
                int* fill = wide.data();
                for (int i = 0; i < B; ++i)
                    *fill++ = in[0];
                for (int i = 0; i < w; ++i)
                    *fill++ = in[i];
                for (int i = 0; i < B + 1; ++i)
                    *fill++ = in[w - 1];
                int running = static_cast<int>(sum);
                const int* add = wide.data() + 2 * B + 1;
                const int* sub = wide.data();
                for (int x = 0; x < w; ++x) {
                    out[x] = divide(running);
                    running += add[x] - sub[x];
                }
                continue;
            }
            for (int x = 0; x < w; ++x) {
                out[x] = divide(sum);
                sum += in[clampTo(x + b + 1, w - 1)] - in[clampTo(x - b, w - 1)];
            }
        }
        // Columns: scratch -> plane, all columns at once.
        if (b <= 4096)
            ColumnPass<int>(scratch, plane, w, h, b, divide);
        else
            ColumnPass<long long>(scratch, plane, w, h, b, divide);
    }
}

// The blur of GaussianBlur on planes of w x h levels.
void BlurPlanes(std::vector<BYTE>* planes, int count, int w, int h, int radius)
{
    const long long b = (static_cast<long long>(radius) + 2) / 3;
    std::vector<BYTE> scratch(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int pass = 0; pass < 3; ++pass)
        BoxPass(planes, count, scratch, w, h, b);
}

} // namespace

void GaussianBlur(Image32& image, int radius)
{
    if (radius <= 0 || image.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<BYTE> planes[3] = {std::vector<BYTE>(count), std::vector<BYTE>(count), std::vector<BYTE>(count)};
    for (int y = 0; y < h; ++y) {
        const BYTE* p = image.Row(y);
        for (int x = 0; x < w; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                planes[c][static_cast<size_t>(y) * w + x] = p[c];
    }
    BlurPlanes(planes, 3, w, h, radius);
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < w; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = planes[c][static_cast<size_t>(y) * w + x];
    }
}

void SoftGlow(Image32& image, int radius, int brightness, int contrast)
{
    Image32 glow = Copy(image);
    GaussianBlur(glow, radius);
    AdjustBrightnessContrast(glow, brightness, contrast);
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        const BYTE* g = glow.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4, g += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>(p[c] + g[c] - (p[c] * g[c] + 127) / 255);
    }
}

void PencilSketch(Image32& image, int radius, int level)
{
    // The inverted grey is the same in blue, green and red: one plane.
    const int w = image.Width(), h = image.Height();
    if (image.IsEmpty())
        return;
    std::vector<BYTE> inverted(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* p = image.Row(y);
        for (int x = 0; x < w; ++x, p += 4)
            inverted[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(255 - GreyLevel(p[2], p[1], p[0]));
    }
    if (radius > 0)
        BlurPlanes(&inverted, 1, w, h, radius);
    const int amount = std::clamp(level, -100, 100) * 10;
    BYTE adjust[256];
    BrightnessContrastTable(amount, -amount, adjust);
    static const std::vector<BYTE> dodge = [] {
        std::vector<BYTE> table(256 * 256);
        for (int g = 0; g < 256; ++g)
            for (int j = 0; j < 256; ++j)
                table[size_t(g) * 256 + size_t(j)] = static_cast<BYTE>(j == 255 ? 255 : std::min(255, g * 255 / (255 - j)));
        return table;
    }();
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        const BYTE* q = inverted.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x, p += 4) {
            const BYTE v = dodge[static_cast<size_t>(GreyLevel(p[2], p[1], p[0])) * 256 + adjust[q[x]]];
            p[0] = p[1] = p[2] = v;
        }
    }
}

void RowJitter(Image32& image, int n)
{
    n = std::clamp(n, 2, 1 << 14);
    const int w = image.Width();
    std::vector<BYTE> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < image.Height(); ++y) {
        const int offset = rand() % (2 * n - 1) - (n - 1);
        BYTE* p = image.Row(y);
        std::copy_n(p, row.size(), row.data());
        for (int x = 0; x < w; ++x)
            std::copy_n(row.data() + 4 * std::clamp(x + offset, 0, w - 1), 4, p + 4 * x);
    }
}

void ColourBalance(Image32& image, int range, int cyanRed, int magentaGreen, int yellowBlue, bool preserveLuminosity)
{
    const double amounts[3] = {double(std::clamp(yellowBlue, -100, 100)), double(std::clamp(magentaGreen, -100, 100)),
                               double(std::clamp(cyanRed, -100, 100))};
    // Moved level per channel (blue, green, red) and level.
    double moved[3][256];
    for (int v = 0; v < 256; ++v) {
        double w = 0;
        if (range == 0)
            w = std::max(0.0, 1.0 - v / 127.5);
        else if (range == 1)
            w = 1.0 - std::fabs(v - 127.5) / 127.5;
        else if (range == 2)
            w = std::max(0.0, v / 127.5 - 1.0);
        for (int c = 0; c < 3; ++c)
            moved[c][v] = v + amounts[c] * w;
    }
    EachPixel(image, [&](BYTE* p) {
        double b = moved[0][p[0]], g = moved[1][p[1]], r = moved[2][p[2]];
        if (preserveLuminosity) {
            const double d = (0.30 * p[2] + 0.59 * p[1] + 0.11 * p[0]) - (0.30 * r + 0.59 * g + 0.11 * b);
            b += d, g += d, r += d;
        }
        p[0] = RoundClamp(b);
        p[1] = RoundClamp(g);
        p[2] = RoundClamp(r);
    });
}

void TextureRelief(Image32& image, const Image32& texture, int strength)
{
    if (image.IsEmpty() || texture.IsEmpty())
        return;
    const int w = image.Width(), h = image.Height();
    const int tw = texture.Width(), th = texture.Height();
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        const BYTE* trow = texture.Row(static_cast<int>(static_cast<long long>(y) * th / h));
        for (int x = 0; x < w; ++x, p += 4) {
            const BYTE* t = trow + 4 * static_cast<int>(static_cast<long long>(x) * tw / w);
            const int d = (128 - GreyLevel(t[2], t[1], t[0])) * strength / 100;
            p[0] = Clamp255(p[0] + d);
            p[1] = Clamp255(p[1] + d);
            p[2] = Clamp255(p[2] + d);
        }
    }
}

} // namespace ImageKit
