#include "ReUse/GdiplusDrawing/BicubicResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GdiplusDrawing {

namespace {

constexpr int kOne = 1 << 14; // a weight of 1
constexpr int kHalf = kOne / 2;

double CatmullRom(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

// The weights of one axis: target pixel i takes `taps` source pixels from
// first[i] on, weighted by weight[i * taps + k]. Every target pixel has the
// same number of taps (an even one, the last ones weighing 0 where it has
// fewer); first[i] + taps may pass the end of the source.
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<int16_t> weight;
    // Weights k and k + 1 (k even) as the low and high halves of one number.
    std::vector<int32_t> pairs;
};

Axis Weights(int n, int m)
{
    const double s = double(n) / m, f = std::max(1.0, s);
    Axis axis;
    axis.first.resize(size_t(m));
    std::vector<std::vector<int>> all(static_cast<size_t>(m));
    std::vector<double> real;
    for (int i = 0; i < m; ++i) {
        const double c = (i + 0.5) * s - 0.5;
        // Every j with |j - c| < 2f, folded onto the edge pixels.
        const int low = int(std::floor(c - 2 * f)), high = int(std::ceil(c + 2 * f));
        const int from = std::clamp(low, 0, n - 1), to = std::clamp(high, 0, n - 1);
        real.assign(size_t(to - from + 1), 0.0);
        double sum = 0;
        for (int j = low; j <= high; ++j) {
            if (std::fabs(j - c) >= 2 * f)
                continue;
            const double w = CatmullRom((j - c) / f);
            real[size_t(std::clamp(j, 0, n - 1) - from)] += w;
            sum += w;
        }
        std::vector<int>& q = all[size_t(i)];
        q.resize(real.size());
        int total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < real.size(); ++k) {
            q[k] = int(std::floor(real[k] / sum * kOne + 0.5));
            total += q[k];
            if (real[k] > real[largest])
                largest = k;
        }
        q[largest] += kOne - total;
        axis.first[size_t(i)] = from;
        axis.taps = std::max(axis.taps, int(q.size()));
    }
    axis.taps += axis.taps % 2;
    axis.weight.assign(size_t(m) * size_t(axis.taps), 0);
    for (int i = 0; i < m; ++i)
        for (size_t k = 0; k < all[size_t(i)].size(); ++k)
            axis.weight[size_t(i) * size_t(axis.taps) + k] = int16_t(all[size_t(i)][k]);
    axis.pairs.resize(axis.weight.size() / 2);
    for (size_t k = 0; k < axis.pairs.size(); ++k)
        axis.pairs[k] =
            int32_t(uint32_t(uint16_t(axis.weight[2 * k])) | uint32_t(uint16_t(axis.weight[2 * k + 1])) << 16);
    return axis;
}

inline BYTE Level(int sum)
{
    const int v = (sum + kHalf) >> 14;
    return BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One target row from the source rows of the column pass: bytes[k] is the
// row of tap k, all `count` bytes long.
void ColumnPass(const BYTE* const* rows, const int16_t* weight, const int32_t* pairs, int taps, BYTE* out,
                size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(kHalf);
    for (; i + 16 <= count; i += 16) {
        __m128i sum[4] = {half, half, half, half};
        for (int k = 0; k < taps; k += 2) {
            const __m128i pair = _mm_set1_epi32(pairs[k / 2]);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
            const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
            sum[0] = _mm_add_epi32(sum[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), pair));
            sum[1] = _mm_add_epi32(sum[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), pair));
            sum[2] = _mm_add_epi32(sum[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), pair));
            sum[3] = _mm_add_epi32(sum[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), pair));
        }
        for (__m128i& s : sum)
            s = _mm_srai_epi32(s, 14);
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(sum[0], sum[1]), _mm_packs_epi32(sum[2], sum[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
#endif
    for (; i < count; ++i) {
        int sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += weight[k] * rows[k][i];
        out[i] = Level(sum);
    }
}

// One target row from one row of the column pass (padded so that every
// tap can be read), colours limited to alpha.
void RowPass(const BYTE* row, const Axis& axis, int width, BYTE* out)
{
    const int taps = axis.taps;
    for (int x = 0; x < width; ++x) {
        const BYTE* p = row + size_t(axis.first[size_t(x)]) * 4;
#if defined(__SSE2__)
        const int32_t* pairs = axis.pairs.data() + size_t(x) * size_t(taps / 2);
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = _mm_set1_epi32(kHalf);
        for (int k = 0; k < taps; k += 2, p += 8) {
            // Two pixels as (blue, blue', green, green', ...) by their weights.
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i paired = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, _mm_set1_epi32(pairs[k / 2])));
        }
        __m128i levels = _mm_packs_epi32(_mm_srai_epi32(sum, 14), zero);
        levels = _mm_min_epi16(levels, _mm_shufflelo_epi16(levels, 0xFF));
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(levels, zero));
        std::memcpy(out + 4 * size_t(x), &pixel, 4);
#else
        const int16_t* w = axis.weight.data() + size_t(x) * size_t(taps);
        int sum[4] = {};
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += w[k] * p[4 * k + c];
        const BYTE a = Level(sum[3]);
        for (int c = 0; c < 3; ++c)
            out[4 * size_t(x) + c] = std::min(Level(sum[c]), a);
        out[4 * size_t(x) + 3] = a;
#endif
    }
}

} // namespace

void ResampleBicubic(const BYTE* source, int sourceWidth, int sourceHeight, ptrdiff_t sourceStride, BYTE* target,
                     int width, int height, ptrdiff_t targetStride)
{
    if (!source || !target || sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1)
        return;
    const Axis across = Weights(sourceWidth, width), down = Weights(sourceHeight, height);
    // The column pass keeps the source's width, with room after each row
    // for the row pass's last taps (weighing 0).
    const size_t rowBytes = size_t(sourceWidth) * 4;
    const size_t paddedBytes = (size_t(sourceWidth) + size_t(across.taps)) * 4;
    std::vector<BYTE> columns(paddedBytes, 0);
    std::vector<const BYTE*> rows(size_t(down.taps));
    for (int y = 0; y < height; ++y) {
        const int first = down.first[size_t(y)];
        for (int k = 0; k < down.taps; ++k)
            rows[size_t(k)] = source + std::min(first + k, sourceHeight - 1) * sourceStride;
        ColumnPass(rows.data(), down.weight.data() + size_t(y) * size_t(down.taps),
                   down.pairs.data() + size_t(y) * size_t(down.taps / 2), down.taps, columns.data(), rowBytes);
        RowPass(columns.data(), across, width, target + y * targetStride);
    }
}

} // namespace GdiplusDrawing
