#include "Platform/ImageKit/ImageKitFilters.h"

#include "Platform/ImageKit/EdgeRows.h"
#include "Platform/ImageKit/KitColorizeLanes.h"
#include "Platform/ImageKit/KitHistograms.h"
#include "Platform/ImageKit/KitLevels.h"
#include "Platform/ImageKit/KitNoiseLanes.h"
#include "Platform/ImageKit/KitStop.h"
#include "Platform/ImageKit/PixelMap.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/Kernel/CRand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include "Platform/ImageKit/KitIntrinsics.h"
#endif

namespace ImageKit {

namespace {

// An allocator that leaves new elements as they come: the blur's planes
// and scratch rows are written before they are read, and a buffer of a
// huge picture filled with zeros first would hold a stop request back
// until every page of it was touched.
template <class T> struct LeftAsTheyCome : std::allocator<T> {
    template <class U> struct rebind {
        using other = LeftAsTheyCome<U>;
    };
    LeftAsTheyCome() = default;
    template <class U> LeftAsTheyCome(const LeftAsTheyCome<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A plane of levels, one byte a pixel, and the blur's rows of 16-bit sums.
using Plane = std::vector<BYTE, LeftAsTheyCome<BYTE>>;
using WideRows = std::vector<uint16_t, LeftAsTheyCome<uint16_t>>;


inline BYTE Clamp255(int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Calls f(p) for every pixel, top row first (until a stop).
template <class F>
void EachPixel(Image32& image, F&& f)
{
    for (int y = 0; y < image.Height(); ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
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
Image32 WholeCopy(const Image32& image) { return CopyArea(image, 0, 0, image.Width(), image.Height()); }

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
        int i = x0;
        while (i < x1) {
            // A run of opaque source pixels replaces the destination at once.
            int run = 0;
            while (i + run < x1 && s[4 * run + 3] == 255)
                ++run;
            if (run > 0) {
                std::memcpy(d, s, 4 * static_cast<size_t>(run));
                i += run, s += 4 * run, d += 4 * run;
                continue;
            }
            BlendPixelOver(s, d);
            ++i, s += 4, d += 4;
        }
    }
}

void Invert(Image32& image)
{
    // 255 - v is v with every bit flipped: the three bytes of each pixel
    // at once.
    const BYTE flip[4] = {255, 255, 255, 0};
    uint32_t mask;
    std::memcpy(&mask, flip, 4);
    // The sizes held apart from the picture, which the stores could
    // otherwise change as far as the compiler can tell.
    const int width = image.Width(), height = image.Height();
    for (int y = 0; y < height; ++y) {
        BYTE* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            pixel ^= mask;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
}

bool IsOpaque(const Image32& image)
{
    // Whole pixels at a time: the and of every pixel has alpha 255 when all do.
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* p = image.Row(y);
        uint32_t all = 0xFFFFFFFFu;
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, p, 4);
            all &= pixel;
        }
        if (all >> 24 != 255)
            return false;
    }
    return true;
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

void FlattenOnBlack(Image32& image)
{
    EachPixel(image, [](BYTE* p) {
        const int a = p[3];
        if (a == 255)
            return;
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<BYTE>((2 * p[i] * a + 255) / 510);
        p[3] = 255;
    });
}

Image32 AreaOf(Image32& image, int left, int top, int width, int height)
{
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(image.Width(), left + std::max(0, width));
    const int y1 = std::min(image.Height(), top + std::max(0, height));
    if (x1 <= x0 || y1 <= y0)
        return Image32();
    return Image32(image.Row(y0) + 4 * x0, x1 - x0, y1 - y0, image.Stride());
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
    // One rand() a pixel, row by row, drawn a row at a time.
    std::vector<int> draws(size_t(std::max(image.Width(), 0)));
    for (int y = 0; y < image.Height(); ++y) {
        RandFill(draws.data(), draws.size());
        AddNoise(image.Row(y), draws.data(), draws.size(), level);
    }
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
    CountLevels(image, nullptr, nullptr, nullptr, histogram, GreyWeights::Filters);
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
    ShiftByGrey(image, shift);
}

void Colorize(Image32& image, int hue, int saturation, float blend)
{
    const ColorizeRule rule(hue, saturation, blend);
    for (int y = 0; y < image.Height(); ++y)
        rule.Row(image.Row(y), size_t(image.Width()));
}

namespace {

// clamp(s / d + bias) of sums s with |s| <= 32767, the truncating division
// as a multiplication: for |d| >= 2, with l = ceil(log2 |d|) and m =
// ceil(2^(15 + l) / |d|) < 2^16, floor(a / |d|) = floor(a m / 2^(15 + l))
// for every a below 2^15; the sign follows s and d. Divisors beyond 32767
// give 0. Sixteen sums at a time in 16-bit lanes where the bias fits them
// (the lanes saturate, and the clamp gives the same).
class ShortFinish {
public:
    ShortFinish(int divisor, int offset) : m_negative(divisor < 0), m_bias(std::clamp(offset, -33022, 33022))
    {
        // An offset beyond 33022 either way gives 0 or 255 alike.
        const long long d = std::abs(static_cast<long long>(divisor));
        m_unit = d == 1;
        if (m_unit || d > 32767)
            return;
        int l = 0;
        while ((1LL << l) < d)
            ++l;
        m_multiplier = static_cast<unsigned short>(((1LL << (15 + l)) + d - 1) / d);
        m_shift = l - 1;
    }
    BYTE operator()(short s) const
    {
        const unsigned a = static_cast<unsigned>(s < 0 ? -s : s);
        const unsigned q = m_unit ? a : ((a * m_multiplier) >> 16) >> m_shift;
        const int quotient = (s < 0) != m_negative ? -static_cast<int>(q) : static_cast<int>(q);
        return Clamp255(quotient + m_bias);
    }
    void Row(const short* sums, int count, BYTE* out) const
    {
        int i = 0;
#if defined(__SSE2__)
        if (m_bias >= -32768 && m_bias <= 32767) {
            const __m128i zero = _mm_setzero_si128(), multiplier = _mm_set1_epi16(static_cast<short>(m_multiplier));
            const __m128i shift = _mm_cvtsi32_si128(m_shift), bias = _mm_set1_epi16(static_cast<short>(m_bias));
            const __m128i flip = _mm_set1_epi16(m_negative ? -1 : 0);
            for (; i + 16 <= count; i += 16) {
                __m128i halves[2];
                for (int k = 0; k < 2; ++k) {
                    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 8 * k));
                    const __m128i sign = _mm_cmpgt_epi16(zero, s);
                    const __m128i a = _mm_sub_epi16(_mm_xor_si128(s, sign), sign);
                    const __m128i q = m_unit ? a : _mm_srl_epi16(_mm_mulhi_epu16(a, multiplier), shift);
                    const __m128i turn = _mm_xor_si128(sign, flip);
                    halves[k] = _mm_adds_epi16(_mm_sub_epi16(_mm_xor_si128(q, turn), turn), bias);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(halves[0], halves[1]));
            }
        }
#endif
        for (; i < count; ++i)
            out[i] = (*this)(sums[i]);
    }

private:
    bool m_negative, m_unit = false;
    int m_bias;
    unsigned m_multiplier = 0;
    int m_shift = 0;
};

// The sums of one row of an n x n convolution over every byte of rows
// widened by n / 2 edge pixels (byte i reads bytes i, i + 4, .. of each).
template <int N, class Sum>
__attribute__((always_inline)) inline void ConvolveSumsLoop(const BYTE* const rows[N], const Sum k[N * N], int bytes,
                                                            Sum* sums)
{
    for (int i = 0; i < bytes; ++i) {
        Sum s = 0;
        for (int j = 0; j < N; ++j)
            for (int t = 0; t < N; ++t)
                s = static_cast<Sum>(s + k[N * j + t] * rows[j][i + 4 * t]);
        sums[i] = s;
    }
}

// The same loop compiled for AVX2 (a function template cannot be cloned
// per instruction set by every compiler, so the choice is made by hand).
template <int N, class Sum>
__attribute__((target("avx2"))) void ConvolveSumsAvx2(const BYTE* const rows[N], const Sum k[N * N], int bytes,
                                                      Sum* sums)
{
    ConvolveSumsLoop<N, Sum>(rows, k, bytes, sums);
}

template <int N, class Sum>
void ConvolveSums(const BYTE* const rows[N], const Sum k[N * N], int bytes, Sum* sums)
{
    if (CpuHasAvx2())
        ConvolveSumsAvx2<N, Sum>(rows, k, bytes, sums);
    else
        ConvolveSumsLoop<N, Sum>(rows, k, bytes, sums);
}

// The n x n convolution row by row: the rows it reads widened in a ring,
// each output row made whole, then its colours merged into the picture.
// Sum is short when no sum can leave its range: 16-bit lanes.
template <int N, class Sum>
void ConvolveRows(Image32& image, const int* kernel, int divisor, int offset)
{
    Sum k[N * N];
    for (int i = 0; i < N * N; ++i)
        k[i] = static_cast<Sum>(kernel[i]);
    const int w = image.Width(), h = image.Height();
    EdgeRows source(image, N / 2, N / 2, N);
    RowBuffer<Sum> sums(4 * static_cast<size_t>(w));
    RowBuffer<BYTE> out(4 * static_cast<size_t>(w));
    const ShortFinish finish(divisor, offset);
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        const BYTE* rows[N];
        for (int j = 0; j < N; ++j)
            rows[j] = source.Row(y + j - N / 2);
        ConvolveSums<N, Sum>(rows, k, 4 * w, sums.data());
        if constexpr (std::is_same_v<Sum, short>) {
            finish.Row(sums.data(), 4 * w, out.data());
        } else {
            for (int i = 0; i < 4 * w; ++i)
                out[size_t(i)] = static_cast<BYTE>(
                    std::clamp<long long>(static_cast<long long>(sums[size_t(i)]) / divisor + offset, 0, 255));
        }
        MergeColours(image.Row(y), out.data(), w);
    }
}

template <int N>
void ConvolveSquare(Image32& image, const int* kernel, int divisor, int offset)
{
    long long reach = 0; // the largest sum's size
    for (int i = 0; i < N * N; ++i)
        reach += 255LL * std::abs(static_cast<long long>(kernel[i]));
    if (reach <= 32767)
        ConvolveRows<N, short>(image, kernel, divisor, offset);
    else if (reach <= 2147483647LL)
        ConvolveRows<N, int>(image, kernel, divisor, offset);
    else
        ConvolveRows<N, long long>(image, kernel, divisor, offset);
}

} // namespace

void Convolve3x3(Image32& image, const int* kernel, int size, int divisor, int offset)
{
    if ((size != 3 && size != 5) || image.IsEmpty())
        return;
    if (divisor == 0)
        divisor = 1;
    if (size == 5)
        ConvolveSquare<5>(image, kernel, divisor, offset);
    else
        ConvolveSquare<3>(image, kernel, divisor, offset);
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
    const double pi = 3.14159265358979323846;
    thread_local PixelMap map;
    ApplyPixelMap(image, map.For(w, h, {r, double(coefficient)}, [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d >= r)
            return PixelMap::kStays;
        const double t = 1.0 - d / r;
        const double a = coefficient / 100.0 * t * t * pi;
        const double sx = cx + dx * std::cos(a) - dy * std::sin(a);
        const double sy = cy + dx * std::sin(a) + dy * std::cos(a);
        const int ix = std::clamp(static_cast<int>(std::floor(sx + 0.5)), 0, w - 1);
        const int iy = std::clamp(static_cast<int>(std::floor(sy + 0.5)), 0, h - 1);
        return iy * w + ix;
    }));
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
void ColumnPass(const Plane& scratch, Plane& plane, int w, int h, long long b,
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

// (sum + b) / n through floats: (sum + b + 0.5) x (1 / n) truncated, which
// the constructor checks against the integer division for every sum of n
// levels; Exact() is false when some sum would differ (or n is large).
class FloatDivider {
public:
    explicit FloatDivider(int half) : m_bias(static_cast<float>(half) + 0.5f), m_n(2 * half + 1)
    {
        if (half < 0 || m_n > 4095)
            return;
        m_inverse = 1.0f / static_cast<float>(m_n);
        for (int sum = 0; sum <= 255 * m_n; ++sum)
            if ((*this)(sum) != (sum + half) / m_n) {
                m_inverse = 0;
                return;
            }
    }
    bool Exact() const { return m_inverse != 0; }
    BYTE operator()(int sum) const { return static_cast<BYTE>(static_cast<int>((static_cast<float>(sum) + m_bias) * m_inverse)); }

private:
    float m_bias;
    int m_n;
    float m_inverse = 0;
};

// prefix[0] = 0 and prefix[i + 1] = prefix[i] + levels[i], modulo 2^16.
void PrefixSums16(const BYTE* levels, int count, uint16_t* prefix)
{
    prefix[0] = 0;
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time: sums within the lanes in three steps, plus the
    // total so far in every lane.
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    for (; i + 8 <= count; i += 8) {
        __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + i)), zero);
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi16(v, total);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + i + 1), v);
        total = _mm_shufflehi_epi16(v, 0xFF);
        total = _mm_unpackhi_epi64(total, total);
    }
#endif
    uint16_t sum = prefix[i];
    for (; i < count; ++i)
        prefix[i + 1] = sum = static_cast<uint16_t>(sum + levels[i]);
}

// One pass with a short window: along each row from running sums of the
// row widened by its edge levels (window x = prefix(x + n) - prefix(x)),
// then along the columns with a sum per column; the divisions go through
// floats and the loops vectorise.
void ShortBoxPass(Plane& plane, Plane& scratch, int w, int h, int b,
                  const FloatDivider& divide)
{
    const int n = 2 * b + 1;
    if (n <= 7) {
        // Short windows: the n levels added up directly, 16-bit sums over
        // the row widened by b edge levels on either side.
        std::vector<BYTE> wide(static_cast<size_t>(w) + 2 * b);
        std::vector<uint16_t> sums(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            const BYTE* in = plane.data() + static_cast<size_t>(y) * w;
            BYTE* out = scratch.data() + static_cast<size_t>(y) * w;
            std::memset(wide.data(), in[0], static_cast<size_t>(b));
            std::memcpy(wide.data() + b, in, static_cast<size_t>(w));
            std::memset(wide.data() + b + w, in[w - 1], static_cast<size_t>(b));
            uint16_t* sum = sums.data();
            for (int x = 0; x < w; ++x)
                sum[x] = wide[size_t(x)];
            for (int k = 1; k < n; ++k) {
                const BYTE* next = wide.data() + k;
                for (int x = 0; x < w; ++x)
                    sum[x] = static_cast<uint16_t>(sum[x] + next[x]);
            }
            for (int x = 0; x < w; ++x)
                out[x] = divide(sum[x]);
        }
    } else if (n <= 257) {
        // Running sums modulo 2^16 of the row widened by b edge levels on
        // the left and b + 1 on the right: a window's sum (at most
        // 255 x 257) is the difference of two of them, modulo 2^16.
        std::vector<BYTE> wide(static_cast<size_t>(w) + n);
        std::vector<uint16_t> prefix(static_cast<size_t>(w) + n + 1);
        for (int y = 0; y < h; ++y) {
            const BYTE* in = plane.data() + static_cast<size_t>(y) * w;
            BYTE* out = scratch.data() + static_cast<size_t>(y) * w;
            std::memset(wide.data(), in[0], static_cast<size_t>(b));
            std::memcpy(wide.data() + b, in, static_cast<size_t>(w));
            std::memset(wide.data() + b + w, in[w - 1], static_cast<size_t>(b) + 1);
            PrefixSums16(wide.data(), w + n, prefix.data());
            const uint16_t* high = prefix.data() + n;
            const uint16_t* low = prefix.data();
            for (int x = 0; x < w; ++x)
                out[x] = divide(static_cast<uint16_t>(high[x] - low[x]));
        }
    } else {
        std::vector<int> prefix(static_cast<size_t>(w) + n + 1);
        for (int y = 0; y < h; ++y) {
            const BYTE* in = plane.data() + static_cast<size_t>(y) * w;
            BYTE* out = scratch.data() + static_cast<size_t>(y) * w;
            int* p = prefix.data();
            int sum = 0;
            *p++ = 0;
            for (int i = 0; i < b; ++i)
                *p++ = sum += in[0];
            for (int i = 0; i < w; ++i)
                *p++ = sum += in[i];
            for (int i = 0; i <= b; ++i)
                *p++ = sum += in[w - 1];
            const int* high = prefix.data() + n;
            const int* low = prefix.data();
            for (int x = 0; x < w; ++x)
                out[x] = divide(high[x] - low[x]);
        }
    }
    // Columns: scratch -> plane.
    std::vector<int> sums(static_cast<size_t>(w));
    {
        const BYTE* first = scratch.data();
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] = (b + 1) * first[x];
        for (int k = 1; k <= b; ++k) {
            const BYTE* row = scratch.data() + static_cast<size_t>(std::min(k, h - 1)) * w;
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += row[x];
        }
    }
    int* sum = sums.data();
    for (int y = 0; y < h; ++y) {
        BYTE* out = plane.data() + static_cast<size_t>(y) * w;
        const BYTE* add = scratch.data() + static_cast<size_t>(std::min(y + b + 1, h - 1)) * w;
        const BYTE* sub = scratch.data() + static_cast<size_t>(std::min(std::max(y - b, 0), h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            out[x] = divide(sum[x]);
            sum[x] += add[x] - sub[x];
        }
    }
}

void BoxPass(Plane* planes, int count, Plane& scratch, int w, int h, long long b,
             const FloatDivider* fast)
{
    if (fast) {
        for (int c = 0; c < count && !Stopped(); ++c)
            ShortBoxPass(planes[c], scratch, w, h, static_cast<int>(b), *fast);
        return;
    }
    const BoxDivider divide(b);
    auto clampTo = [](long long v, int last) { return static_cast<int>(v < 0 ? 0 : v > last ? last : v); };
    for (int c = 0; c < count && !Stopped(); ++c) {
        Plane& plane = planes[c];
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

// Sigmas up to this blur with the sampled kernel; wider ones with box
// passes, whose shape comes close enough to the Gaussian there.
constexpr float kKernelSigmaLimit = 4.0f;

// The sampled Gaussian of sigma over -k..k as integers adding up to 2^14
// (the centre takes what the rounding leaves).
std::vector<int> GaussWeights(float sigma, int k)
{
    std::vector<double> g(size_t(2 * k + 1));
    double total = 0;
    for (int i = -k; i <= k; ++i)
        total += g[size_t(i + k)] = std::exp(-double(i) * i / (2.0 * double(sigma) * sigma));
    std::vector<int> weights(g.size());
    int sum = 0;
    for (size_t i = 0; i < g.size(); ++i)
        sum += weights[i] = int(std::lround(g[i] / total * 16384.0));
    weights[size_t(k)] += 16384 - sum;
    return weights;
}

// One plane through the kernel: along the rows into levels x 256 (16 bits,
// the row widened by its edge levels), then along the columns (edge rows
// repeated), rounded. Integer sums that the loops vectorise.
void KernelBlurPlane(BYTE* plane, int w, int h, const std::vector<int>& weights, WideRows& rows)
{
    const int k = int(weights.size() / 2), taps = int(weights.size());
    std::vector<BYTE> wide(size_t(w) + 2 * size_t(k));
    std::vector<int32_t> sums(static_cast<size_t>(w));
    int32_t* sum = sums.data();
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        const BYTE* in = plane + size_t(y) * w;
        std::memset(wide.data(), in[0], size_t(k));
        std::memcpy(wide.data() + k, in, size_t(w));
        std::memset(wide.data() + k + w, in[w - 1], size_t(k));
        const int first = weights[0];
        for (int x = 0; x < w; ++x)
            sum[x] = first * wide[size_t(x)];
        for (int t = 1; t < taps; ++t) {
            const int weight = weights[size_t(t)];
            const BYTE* level = wide.data() + t;
            for (int x = 0; x < w; ++x)
                sum[x] += weight * level[x];
        }
        uint16_t* out = rows.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<uint16_t>((sum[x] + 32) >> 6);
    }
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        auto row = [&](int t) { return rows.data() + size_t(std::clamp(y - k + t, 0, h - 1)) * w; };
        const int first = weights[0];
        const uint16_t* level = row(0);
        for (int x = 0; x < w; ++x)
            sum[x] = first * level[x];
        for (int t = 1; t < taps; ++t) {
            const int weight = weights[size_t(t)];
            level = row(t);
            for (int x = 0; x < w; ++x)
                sum[x] += weight * level[x];
        }
        BYTE* out = plane + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<BYTE>((sum[x] + (1 << 21)) >> 22);
    }
}

// The half widths of three box passes whose variances ((w^2 - 1) / 12 for
// a width w) add up to sigma^2 as nearly as odd widths allow: the odd width
// wl at or below the ideal sqrt(4 sigma^2 + 1) for the first m passes,
// wl + 2 for the others.
void BoxHalfWidths(float sigma, long long half[3])
{
    const double s2 = double(sigma) * sigma;
    long long wl = static_cast<long long>(std::floor(std::sqrt(4.0 * s2 + 1.0)));
    if (wl % 2 == 0)
        --wl;
    const double l = double(wl);
    const long long m = std::llround((12.0 * s2 - 3.0 * l * l - 12.0 * l - 9.0) / (-4.0 * l - 4.0));
    for (int pass = 0; pass < 3; ++pass)
        half[pass] = ((pass < m ? wl : wl + 2) - 1) / 2;
}

// The blur of GaussianBlur on planes of w x h levels.
void BlurPlanes(Plane* planes, int count, int w, int h, float sigma)
{
    if (Stopped())
        return;
    if (sigma <= kKernelSigmaLimit) {
        const std::vector<int> weights = GaussWeights(sigma, int(std::ceil(3.0f * sigma)));
        thread_local WideRows rows;
        rows.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int c = 0; c < count; ++c)
            KernelBlurPlane(planes[c].data(), w, h, weights, rows);
        return;
    }
    long long half[3];
    BoxHalfWidths(sigma, half);
    thread_local Plane scratch;
    scratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (long long b : half) {
        if (Stopped())
            return;
        const FloatDivider fast(b <= 2047 ? static_cast<int>(b) : -1);
        BoxPass(planes, count, scratch, w, h, b, b <= 2047 && fast.Exact() ? &fast : nullptr);
    }
}

} // namespace

void GaussianBlur(Image32& image, float radius)
{
    if (!(radius > 0.0f) || image.IsEmpty() || Stopped())
        return;
    // A wider blur than a million pixels looks no different.
    const float sigma = std::min(radius, 1.0e6f);
    const int w = image.Width(), h = image.Height();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The planes stay with the thread from frame to frame.
    thread_local Plane planes[3];
    for (auto& plane : planes)
        plane.resize(count);
    for (int y = 0; y < h; ++y) {
        if (y % kStopBand == 0 && Stopped())
            return;
        const BYTE* p = image.Row(y);
        BYTE* b = planes[0].data() + static_cast<size_t>(y) * w;
        BYTE* g = planes[1].data() + static_cast<size_t>(y) * w;
        BYTE* r = planes[2].data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            b[x] = p[4 * x], g[x] = p[4 * x + 1], r[x] = p[4 * x + 2];
    }
    BlurPlanes(planes, 3, w, h, sigma);
    if (Stopped())
        return;
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        const BYTE* b = planes[0].data() + static_cast<size_t>(y) * w;
        const BYTE* g = planes[1].data() + static_cast<size_t>(y) * w;
        const BYTE* r = planes[2].data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            p[4 * x] = b[x], p[4 * x + 1] = g[x], p[4 * x + 2] = r[x];
    }
}

void SoftGlow(Image32& image, int radius, int brightness, int contrast)
{
    Image32 glow = WholeCopy(image);
    GaussianBlur(glow, radius);
    AdjustBrightnessContrast(glow, brightness, contrast);
    // The screen blend of every pair of levels.
    static const std::vector<BYTE> screen = [] {
        std::vector<BYTE> table(256 * 256);
        for (int c = 0; c < 256; ++c)
            for (int g = 0; g < 256; ++g)
                table[size_t(c) * 256 + size_t(g)] = static_cast<BYTE>(c + g - (c * g + 127) / 255);
        return table;
    }();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        const BYTE* g = glow.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4, g += 4) {
            p[0] = screen[size_t(p[0]) * 256 + g[0]];
            p[1] = screen[size_t(p[1]) * 256 + g[1]];
            p[2] = screen[size_t(p[2]) * 256 + g[2]];
        }
    }
}

void PencilSketch(Image32& image, int radius, int level)
{
    // The inverted grey is the same in blue, green and red: one plane.
    const int w = image.Width(), h = image.Height();
    if (image.IsEmpty())
        return;
    Plane inverted(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* p = image.Row(y);
        for (int x = 0; x < w; ++x, p += 4)
            inverted[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(255 - GreyLevel(p[2], p[1], p[0]));
    }
    if (radius > 0)
        BlurPlanes(&inverted, 1, w, h, float(radius));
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

namespace {

// The colour balance with luminosity preserved, on whole numbers: with
// w_c the weight of channel c's level v_c times 255 (an integer), a_c its
// amount and D = 11 a_b w_b + 59 a_g w_g + 30 a_r w_r, the header's value
// of channel c is exactly v_c + (100 a_c w_c - D) / 25500, so it rounds to
//   v_c + floor(E_c / 25500),   E_c = 100 a_c w_c - D + 12750,
// and lies halfway between two levels when E_c is a multiple of 25500.
// Every E_c is an integer below 2^23 in magnitude, held exactly by a float;
// E_c / 25500 on floats is off by far less than a half, so its nearest
// integer n is floor(E_c / 25500) or one more, and the exact remainder
// E_c - 25500 n says which (and whether the value is halfway).
struct BalanceFactors {
    float own[3];   // 100 a_c
    float shift[3]; // the weight of channel c in D: 11, 59 or 30 times a_c
};

#if defined(__GNUC__) && defined(__x86_64__)
#define IMAGEKIT_AVX2_BALANCE 1

// floor(e / 25500) of eight values, or'ing lanes that lie halfway into half.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i BalanceFloor(__m256 e, __m256& half)
{
    const __m256 zero = _mm256_setzero_ps(), scale = _mm256_set1_ps(25500.0f);
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(e, _mm256_set1_ps(1.0f / 25500.0f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 rest = _mm256_fnmadd_ps(n, scale, e); // e - 25500 n, exactly
    half = _mm256_or_ps(half, _mm256_cmp_ps(rest, zero, _CMP_EQ_OQ));
    // A negative rest gives -1: n was one above the floor.
    return _mm256_add_epi32(_mm256_cvttps_epi32(n), _mm256_castps_si256(_mm256_cmp_ps(rest, zero, _CMP_LT_OQ)));
}

// The w pixels from p, eight at a time; Moving has bit c set when channel
// c's amount is not 0 (the others all move by floor(E / 25500) with the
// same E). Eights with a halfway channel go pixel by pixel through
// exact(p), the pixels left over at the end through pixel(p).
template <int Range, int Moving, class Exact, class Pixel>
__attribute__((target("avx2,fma"))) void BalanceRowAvx2(BYTE* p, int w, const BalanceFactors& f, Exact& exact,
                                                        Pixel& pixel)
{
    const __m256 zero = _mm256_setzero_ps(), two = _mm256_set1_ps(2.0f), full = _mm256_set1_ps(255.0f);
    const __m256 halfLevel = _mm256_set1_ps(12750.0f), sign = _mm256_set1_ps(-0.0f);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    // Planar bytes (four blue, four green, four red, four alpha) to pixels.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                                5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256 own[3], shift[3];
    for (int c = 0; c < 3; ++c)
        own[c] = _mm256_set1_ps(f.own[c]), shift[c] = _mm256_set1_ps(f.shift[c]);
    {
        int x = 0;
        for (; x + 8 <= w; x += 8, p += 32) {
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            __m256i level[3];
            level[0] = _mm256_and_si256(px, byte);
            level[1] = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
            level[2] = _mm256_and_si256(_mm256_srli_epi32(px, 16), byte);
            __m256 weight[3] = {zero, zero, zero};
            __m256 base = halfLevel; // 12750 - D
            for (int c = 0; c < 3; ++c) {
                if (!(Moving >> c & 1))
                    continue;
                const __m256 v = _mm256_cvtepi32_ps(level[c]);
                if constexpr (Range == 0)
                    weight[c] = _mm256_max_ps(_mm256_fnmadd_ps(v, two, full), zero);
                else if constexpr (Range == 1)
                    weight[c] = _mm256_sub_ps(full, _mm256_andnot_ps(sign, _mm256_fmsub_ps(v, two, full)));
                else
                    weight[c] = _mm256_max_ps(_mm256_fmsub_ps(v, two, full), zero);
                base = _mm256_fnmadd_ps(shift[c], weight[c], base);
            }
            __m256 half = zero;
            __m256i still = _mm256_setzero_si256();
            if constexpr (Moving != 7)
                still = BalanceFloor(base, half);
            __m256i out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = _mm256_add_epi32(
                    level[c], (Moving >> c & 1) ? BalanceFloor(_mm256_fmadd_ps(own[c], weight[c], base), half) : still);
            // Saturating packs clamp to 0..255.
            const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(out[0], out[1]),
                                                      _mm256_packs_epi32(out[2], _mm256_srli_epi32(px, 24)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_shuffle_epi8(bytes, interleave));
            if (int lanes = _mm256_movemask_ps(half)) {
                BYTE original[32];
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(original), px);
                for (int i = 0; i < 8; ++i)
                    if (lanes >> i & 1) {
                        std::memcpy(p + 4 * i, original + 4 * i, 4);
                        exact(p + 4 * i);
                    }
            }
        }
        for (; x < w; ++x, p += 4)
            pixel(p);
    }
}

template <int Range, int Moving, class Exact, class Pixel>
__attribute__((target("avx2,fma"))) void BalanceRowsAvx2(Image32& image, const BalanceFactors& f, Exact& exact,
                                                         Pixel& pixel)
{
    for (int y = 0; y < image.Height(); ++y)
        BalanceRowAvx2<Range, Moving>(image.Row(y), image.Width(), f, exact, pixel);
}

// The same sixteen pixels at a time, all channels computed (what is left
// of a row through BalanceRowAvx2).
template <int Range, class Exact, class Pixel>
__attribute__((target("avx2,fma,avx512f,avx512bw"))) void BalanceRowsAvx512(Image32& image, const BalanceFactors& f,
                                                                            Exact& exact, Pixel& pixel)
{
    const __m512 zero = _mm512_setzero_ps(), two = _mm512_set1_ps(2.0f), full = _mm512_set1_ps(255.0f);
    const __m512 halfLevel = _mm512_set1_ps(12750.0f), scale = _mm512_set1_ps(25500.0f);
    const __m512 inverse = _mm512_set1_ps(1.0f / 25500.0f);
    const __m512i byte = _mm512_set1_epi32(0xFF), one = _mm512_set1_epi32(1);
    const __m512i interleave =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    __m512 own[3], shift[3];
    for (int c = 0; c < 3; ++c)
        own[c] = _mm512_set1_ps(f.own[c]), shift[c] = _mm512_set1_ps(f.shift[c]);
    const int w = image.Width();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        int x = 0;
        for (; x + 16 <= w; x += 16, p += 64) {
            const __m512i px = _mm512_loadu_si512(p);
            __m512i level[3];
            level[0] = _mm512_and_si512(px, byte);
            level[1] = _mm512_and_si512(_mm512_srli_epi32(px, 8), byte);
            level[2] = _mm512_and_si512(_mm512_srli_epi32(px, 16), byte);
            __m512 weight[3];
            __m512 base = halfLevel; // 12750 - D
            for (int c = 0; c < 3; ++c) {
                const __m512 v = _mm512_cvtepi32_ps(level[c]);
                if constexpr (Range == 0)
                    weight[c] = _mm512_max_ps(_mm512_fnmadd_ps(v, two, full), zero);
                else if constexpr (Range == 1)
                    weight[c] = _mm512_sub_ps(full, _mm512_abs_ps(_mm512_fmsub_ps(v, two, full)));
                else
                    weight[c] = _mm512_max_ps(_mm512_fmsub_ps(v, two, full), zero);
                base = _mm512_fnmadd_ps(shift[c], weight[c], base);
            }
            __mmask16 half = 0;
            __m512i out[3];
            for (int c = 0; c < 3; ++c) {
                const __m512 e = _mm512_fmadd_ps(own[c], weight[c], base);
                const __m512 n =
                    _mm512_roundscale_ps(_mm512_mul_ps(e, inverse), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
                const __m512 rest = _mm512_fnmadd_ps(n, scale, e); // e - 25500 n, exactly
                half |= _mm512_cmp_ps_mask(rest, zero, _CMP_EQ_OQ);
                __m512i q = _mm512_cvttps_epi32(n);
                q = _mm512_mask_sub_epi32(q, _mm512_cmp_ps_mask(rest, zero, _CMP_LT_OQ), q, one);
                out[c] = _mm512_add_epi32(level[c], q);
            }
            const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(out[0], out[1]),
                                                      _mm512_packs_epi32(out[2], _mm512_srli_epi32(px, 24)));
            _mm512_storeu_si512(p, _mm512_shuffle_epi8(bytes, interleave));
            if (half) {
                BYTE original[64];
                _mm512_storeu_si512(original, px);
                for (int i = 0; i < 16; ++i)
                    if (half >> i & 1) {
                        std::memcpy(p + 4 * i, original + 4 * i, 4);
                        exact(p + 4 * i);
                    }
            }
        }
        BalanceRowAvx2<Range, 7>(p, w - x, f, exact, pixel);
    }
}

bool HasAvx2() { return CpuLevelAllowed(CpuLevel::Avx2); }

bool HasAvx512() { return CpuLevelAllowed(CpuLevel::Avx512); }

// Three channels moving: sixteen at a time where the processor can.
template <int Range, class Exact, class Pixel>
void BalanceRangeAvx2(Image32& image, const BalanceFactors& f, int moving, Exact& exact, Pixel& pixel)
{
    switch (moving) {
    case 1: BalanceRowsAvx2<Range, 1>(image, f, exact, pixel); break;
    case 2: BalanceRowsAvx2<Range, 2>(image, f, exact, pixel); break;
    case 4: BalanceRowsAvx2<Range, 4>(image, f, exact, pixel); break;
    default:
        if (HasAvx512())
            BalanceRowsAvx512<Range>(image, f, exact, pixel);
        else
            BalanceRowsAvx2<Range, 7>(image, f, exact, pixel);
        break;
    }
}
#endif

} // namespace

ColourBalancer::ColourBalancer(int range, int cyanRed, int magentaGreen, int yellowBlue, bool preserveLuminosity)
    : m_range(range), m_preserveLuminosity(preserveLuminosity),
      m_amount{std::clamp(yellowBlue, -100, 100), std::clamp(magentaGreen, -100, 100), std::clamp(cyanRed, -100, 100)}
{
    // Any other range weighs every level 0, and no amount moves anything.
    m_moves = range >= 0 && range <= 2 && (m_amount[0] != 0 || m_amount[1] != 0 || m_amount[2] != 0);
    if (!m_moves)
        return;
    for (int v = 0; v < 256; ++v) {
        double w = 0;
        if (range == 0)
            w = std::max(0.0, 1.0 - v / 127.5), m_weight255[v] = std::max(0, 255 - 2 * v);
        else if (range == 1)
            w = 1.0 - std::fabs(v - 127.5) / 127.5, m_weight255[v] = 255 - std::abs(2 * v - 255);
        else
            w = std::max(0.0, v / 127.5 - 1.0), m_weight255[v] = std::max(0, 2 * v - 255);
        for (int c = 0; c < 3; ++c) {
            m_moved[c][v] = v + m_amount[c] * w;
            m_table[c][v] = RoundClamp(m_moved[c][v]);
        }
    }
}

void ColourBalancer::Apply(Image32& image) const
{
    if (!m_moves)
        return;
    if (!m_preserveLuminosity) {
        EachPixel(image, [&](BYTE* p) {
            p[0] = m_table[0][p[0]];
            p[1] = m_table[1][p[1]];
            p[2] = m_table[2][p[2]];
        });
        return;
    }
    // The result of the header's formula on reals, for one pixel: taken
    // where the exact value lies halfway between two levels, where the
    // reals may round either way. Never inlined into the vector code, whose
    // instruction set would let the compiler fuse its products and sums.
    auto onReals = [&](BYTE* p) __attribute__((noinline)) {
        const double b = m_moved[0][p[0]], g = m_moved[1][p[1]], r = m_moved[2][p[2]];
        const double d = (0.30 * p[2] + 0.59 * p[1] + 0.11 * p[0]) - (0.30 * r + 0.59 * g + 0.11 * b);
        p[0] = RoundClamp(b + d);
        p[1] = RoundClamp(g + d);
        p[2] = RoundClamp(r + d);
    };
    static constexpr int kWeight[3] = {11, 59, 30};
    // The same on whole numbers (see BalanceFactors), for pixels one by one.
    auto onIntegers = [&](BYTE* p) {
        int aw[3], d = 0;
        for (int c = 0; c < 3; ++c)
            aw[c] = m_amount[c] * m_weight255[p[c]], d += kWeight[c] * aw[c];
        BYTE out[3];
        for (int c = 0; c < 3; ++c) {
            const int e = 100 * aw[c] - d + 12750 + 256 * 25500; // > 0
            if (e % 25500 == 0) {
                onReals(p);
                return;
            }
            out[c] = Clamp255(p[c] + e / 25500 - 256);
        }
        p[0] = out[0], p[1] = out[1], p[2] = out[2];
    };
#if defined(IMAGEKIT_AVX2_BALANCE)
    if (HasAvx2()) {
        BalanceFactors f;
        int moving = 0;
        for (int c = 0; c < 3; ++c) {
            f.own[c] = float(100 * m_amount[c]), f.shift[c] = float(kWeight[c] * m_amount[c]);
            moving |= (m_amount[c] != 0) << c;
        }
        if (m_range == 0)
            BalanceRangeAvx2<0>(image, f, moving, onReals, onIntegers);
        else if (m_range == 1)
            BalanceRangeAvx2<1>(image, f, moving, onReals, onIntegers);
        else
            BalanceRangeAvx2<2>(image, f, moving, onReals, onIntegers);
        return;
    }
#endif
    EachPixel(image, onIntegers);
}

void ColourBalance(Image32& image, int range, int cyanRed, int magentaGreen, int yellowBlue, bool preserveLuminosity)
{
    ColourBalancer(range, cyanRed, magentaGreen, yellowBlue, preserveLuminosity).Apply(image);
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
