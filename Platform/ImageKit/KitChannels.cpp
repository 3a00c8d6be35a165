// The kit's colour spaces and the kit image's channel split and combine.
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/WideTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace ImageKit {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// clamp(round(v)) of a level: below 0 gives 0, above 255 gives 255, else
// halves up (bounds, then a truncation, as the vector lanes do it).
constexpr BYTE Round(double v) { return BYTE(int(std::min(std::max(v, 0.0), 255.0) + 0.5)); }

Matrix Inverse(const Matrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

// Row i of a matrix times three levels, summed in this order.
constexpr double Mix(const Matrix& m, size_t i, double a, double b, double c)
{
    return m[i][0] * a + m[i][1] * b + m[i][2] * c;
}

// The three levels (red, green, blue slots) times a matrix plus an offset.
RGBQUAD Apply(const Matrix& m, const double offset[3], RGBQUAD c)
{
    const double in[3] = {double(c.rgbRed) - offset[0], double(c.rgbGreen) - offset[1], double(c.rgbBlue) - offset[2]};
    return RGBQUAD{Round(Mix(m, 2, in[0], in[1], in[2])), Round(Mix(m, 1, in[0], in[1], in[2])),
                   Round(Mix(m, 0, in[0], in[1], in[2])), c.rgbReserved};
}

RGBQUAD ApplyOffset(const Matrix& m, const double after[3], RGBQUAD c)
{
    const double in[3] = {double(c.rgbRed), double(c.rgbGreen), double(c.rgbBlue)};
    return RGBQUAD{Round(Mix(m, 2, in[0], in[1], in[2]) + after[2]), Round(Mix(m, 1, in[0], in[1], in[2]) + after[1]),
                   Round(Mix(m, 0, in[0], in[1], in[2]) + after[0]), c.rgbReserved};
}

constexpr Matrix kYuv = {{{0.299, 0.587, 0.114}, {-0.168736, -0.331264, 0.5}, {0.5, -0.418688, -0.081312}}};
constexpr Matrix kYuvBack = {{{1, 0, 1.402}, {1, -0.344136, -0.714136}, {1, 1.772, 0}}};
const Matrix kYiq = {{{0.299, 0.587, 0.114},
                      {0.595716 * 0.5 / 0.595716, -0.274453 * 0.5 / 0.595716, -0.321263 * 0.5 / 0.595716},
                      {0.211456 * 0.5 / 0.522591, -0.522591 * 0.5 / 0.522591, 0.311135 * 0.5 / 0.522591}}};
const Matrix kXyz = {{{0.412453 / 0.950456, 0.357580 / 0.950456, 0.180423 / 0.950456},
                      {0.212671, 0.715160, 0.072169},
                      {0.019334 / 1.088754, 0.119193 / 1.088754, 0.950227 / 1.088754}}};
constexpr double kChroma[3] = {0, 128, 128};
const double kNone[3] = {0, 0, 0};

} // namespace

namespace {

// Eight pixels at a time where the processor has AVX2, in integers: levels
// times the coefficients rounded to steps of 2^-22. A level rounds there as
// it does in the doubles unless its exact value lies within kTieMargin steps
// of a half (rounding the coefficients moves a sum by at most 3 x 255 x 1/2
// steps, the doubles' own rounding by far less than one); such pixels,
// mostly the coefficients' exact decimal halves, go through the doubles.
constexpr int kFixedBits = 22;
constexpr int kFixedOne = 1 << kFixedBits;
constexpr int kTieMargin = 512;

struct FixedMatrix {
    int m[3][3];
};

constexpr FixedMatrix FixedOf(const Matrix& m)
{
    FixedMatrix fixed{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            fixed.m[i][j] = int(m[i][j] * kFixedOne + (m[i][j] < 0 ? -0.5 : 0.5));
    return fixed;
}

// Known while compiling, so that zero and unit coefficients cost nothing.
constexpr FixedMatrix kFixedYuv = FixedOf(kYuv);
constexpr FixedMatrix kFixedYuvBack = FixedOf(kYuvBack);

struct FixedLevels {
    __m256i level; // 0 to 255
    __m256i near;  // all ones where the level is left to the doubles
};

// Row i of the matrix times three lanes of levels, plus an offset, rounded.
__attribute__((target("avx2"), always_inline)) inline FixedLevels FixedRound(const FixedMatrix& m, int i, int offset,
                                                                             __m256i a, __m256i b, __m256i c)
{
    __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(m.m[i][0]), a),
                                 _mm256_mullo_epi32(_mm256_set1_epi32(m.m[i][1]), b));
    t = _mm256_add_epi32(t, _mm256_mullo_epi32(_mm256_set1_epi32(m.m[i][2]), c));
    t = _mm256_add_epi32(t, _mm256_set1_epi32(offset * kFixedOne + kFixedOne / 2));
    const __m256i steps = _mm256_and_si256(_mm256_add_epi32(t, _mm256_set1_epi32(kTieMargin)),
                                           _mm256_set1_epi32(kFixedOne - 1));
    const __m256i level = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(t, kFixedBits), _mm256_setzero_si256()),
                                           _mm256_set1_epi32(255));
    return {level, _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * kTieMargin), steps)};
}

struct RgbLevels {
    __m256i red, green, blue;
};

__attribute__((target("avx2"))) inline RgbLevels RgbOf(__m256i pixels)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    return {_mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte), _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte),
            _mm256_and_si256(pixels, byte)};
}

// The lanes whose level is left to the doubles, one bit each.
__attribute__((target("avx2"))) inline unsigned NearLanes(__m256i near)
{
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
}

int LumaOf(const BYTE* p) { return Round(Mix(kYuv, 0, p[2], p[1], p[0]) + kChroma[0]); }

__attribute__((target("avx2"))) size_t LumaRangeLanes(const BYTE* pixels, size_t count, int& lo, int& hi)
{
    constexpr const FixedMatrix& forward = kFixedYuv;
    __m256i least = _mm256_set1_epi32(lo), greatest = _mm256_set1_epi32(hi);
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        const RgbLevels rgb = RgbOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * n)));
        const FixedLevels y = FixedRound(forward, 0, 0, rgb.red, rgb.green, rgb.blue);
        // Levels left to the doubles count in neither bound here.
        least = _mm256_min_epi32(least, _mm256_blendv_epi8(y.level, _mm256_set1_epi32(255), y.near));
        greatest = _mm256_max_epi32(greatest, _mm256_andnot_si256(y.near, y.level));
        for (unsigned near = NearLanes(y.near); near; near &= near - 1) {
            const int exact = LumaOf(pixels + 4 * (n + size_t(__builtin_ctz(near))));
            lo = std::min(lo, exact), hi = std::max(hi, exact);
        }
    }
    alignas(32) int lanes[2][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), least);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), greatest);
    for (int i = 0; i < 8; ++i)
        lo = std::min(lo, lanes[0][i]), hi = std::max(hi, lanes[1][i]);
    return whole;
}

// U and V of a pixel, as RGBtoYUV gives them.
int ChromaUOf(const BYTE* p) { return Round(Mix(kYuv, 1, p[2], p[1], p[0]) + kChroma[1]); }
int ChromaVOf(const BYTE* p) { return Round(Mix(kYuv, 2, p[2], p[1], p[0]) + kChroma[2]); }

void WidenChroma(const BYTE* p, int& lo, int& hi)
{
    const int u = ChromaUOf(p), v = ChromaVOf(p);
    lo = std::min(lo, std::min(u, v)), hi = std::max(hi, std::max(u, v));
}

__attribute__((target("avx2"))) size_t ChromaRangeLanes(const BYTE* pixels, size_t count, int& lo, int& hi)
{
    constexpr const FixedMatrix& forward = kFixedYuv;
    __m256i least = _mm256_set1_epi32(lo), greatest = _mm256_set1_epi32(hi);
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        const RgbLevels rgb = RgbOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * n)));
        const FixedLevels u = FixedRound(forward, 1, int(kChroma[1]), rgb.red, rgb.green, rgb.blue);
        const FixedLevels v = FixedRound(forward, 2, int(kChroma[2]), rgb.red, rgb.green, rgb.blue);
        // A pixel with either level left to the doubles counts in neither bound here.
        const __m256i near = _mm256_or_si256(u.near, v.near);
        least = _mm256_min_epi32(least, _mm256_blendv_epi8(_mm256_min_epi32(u.level, v.level),
                                                           _mm256_set1_epi32(255), near));
        greatest = _mm256_max_epi32(greatest, _mm256_andnot_si256(near, _mm256_max_epi32(u.level, v.level)));
        for (unsigned lanes = NearLanes(near); lanes; lanes &= lanes - 1)
            WidenChroma(pixels + 4 * (n + size_t(__builtin_ctz(lanes))), lo, hi);
    }
    alignas(32) int lanes[2][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), least);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), greatest);
    for (int i = 0; i < 8; ++i)
        lo = std::min(lo, lanes[0][i]), hi = std::max(hi, lanes[1][i]);
    return whole;
}

// Each level of Y, U and V through its table (a null table keeps it).
struct YuvTables {
    const BYTE* level[3];
    bool keepGreys;
};

void MapYuvPixel(BYTE* p, const YuvTables& tables)
{
    const auto look = [&tables](int c, BYTE level) { return tables.level[c] ? tables.level[c][level] : level; };
    if (tables.keepGreys && p[0] == p[1] && p[1] == p[2])
        return;
    const BYTE y = look(0, Round(Mix(kYuv, 0, p[2], p[1], p[0]) + kChroma[0]));
    const BYTE u = look(1, Round(Mix(kYuv, 1, p[2], p[1], p[0]) + kChroma[1]));
    const BYTE v = look(2, Round(Mix(kYuv, 2, p[2], p[1], p[0]) + kChroma[2]));
    const double in[3] = {y - kChroma[0], u - kChroma[1], v - kChroma[2]};
    p[0] = Round(Mix(kYuvBack, 2, in[0], in[1], in[2]));
    p[1] = Round(Mix(kYuvBack, 1, in[0], in[1], in[2]));
    p[2] = Round(Mix(kYuvBack, 0, in[0], in[1], in[2]));
}

__attribute__((target("avx2"))) inline __m256i LookUpLevels(const int* wide, __m256i levels)
{
    return wide ? _mm256_i32gather_epi32(wide, levels, 4) : levels;
}

__attribute__((target("avx2"))) size_t MapYuvLanes(BYTE* pixels, size_t count, const YuvTables& tables)
{
    alignas(32) int wide[3][256];
    const int* lookups[3] = {};
    for (int c = 0; c < 3; ++c)
        if (tables.level[c]) {
            for (int v = 0; v < 256; ++v)
                wide[c][v] = tables.level[c][v];
            lookups[c] = wide[c];
        }
    constexpr const FixedMatrix &forward = kFixedYuv, &back = kFixedYuvBack;
    const __m256i chroma = _mm256_set1_epi32(int(kChroma[1]));
    const size_t whole = count / 8 * 8;
    for (size_t n = 0; n < whole; n += 8) {
        BYTE* p = pixels + 4 * n;
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const RgbLevels rgb = RgbOf(in);
        const FixedLevels y = FixedRound(forward, 0, int(kChroma[0]), rgb.red, rgb.green, rgb.blue);
        const FixedLevels u = FixedRound(forward, 1, int(kChroma[1]), rgb.red, rgb.green, rgb.blue);
        const FixedLevels v = FixedRound(forward, 2, int(kChroma[2]), rgb.red, rgb.green, rgb.blue);
        const __m256i y2 = LookUpLevels(lookups[0], y.level);
        const __m256i u2 = _mm256_sub_epi32(LookUpLevels(lookups[1], u.level), chroma);
        const __m256i v2 = _mm256_sub_epi32(LookUpLevels(lookups[2], v.level), chroma);
        const FixedLevels red = FixedRound(back, 0, 0, y2, u2, v2), green = FixedRound(back, 1, 0, y2, u2, v2),
                          blue = FixedRound(back, 2, 0, y2, u2, v2);
        __m256i out = _mm256_or_si256(_mm256_and_si256(in, _mm256_set1_epi32(int(0xFF000000u))),
                                      _mm256_or_si256(_mm256_or_si256(blue.level, _mm256_slli_epi32(green.level, 8)),
                                                      _mm256_slli_epi32(red.level, 16)));
        __m256i near = _mm256_or_si256(_mm256_or_si256(y.near, u.near), v.near);
        near = _mm256_or_si256(near, _mm256_or_si256(_mm256_or_si256(red.near, green.near), blue.near));
        if (tables.keepGreys) {
            const __m256i grey = _mm256_and_si256(_mm256_cmpeq_epi32(rgb.red, rgb.green),
                                                  _mm256_cmpeq_epi32(rgb.green, rgb.blue));
            out = _mm256_blendv_epi8(out, in, grey);
            near = _mm256_andnot_si256(grey, near);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
        if (unsigned lanes = NearLanes(near)) {
            // The doubles start again from the pixel as it was.
            alignas(32) uint32_t original[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(original), in);
            for (; lanes; lanes &= lanes - 1) {
                const int lane = __builtin_ctz(lanes);
                std::memcpy(p + 4 * lane, &original[lane], 4);
                MapYuvPixel(p + 4 * lane, tables);
            }
        }
    }
    return whole;
}

// Sixteen pixels at a time where the processor has AVX-512 with VNNI and
// VBMI, the same rule in other whole numbers: a level is the dot product of
// a pixel's four bytes with byte digits of the coefficients (three steps of
// 7 bits, the multiplies of VNNI), U and V come out as signed bytes about
// 128 and go through the tables with their halves swapped (the permutes of
// VBMI); levels of Y and G near a half are taken again in the doubles
// (U and V near a half are exact halves, settled in the lanes:
// kChromaHalvesSettled; R and B round as the doubles do: BackRowExact).
// Forward steps are 2^-21 (U's 2^-15: kChromaUBits), backward 2^-20 (R's
// 2^-14: kRedBits) over the bytes u', Y', v' and 128. A level is near a half when it lies within its
// row's margin, which exceeds what rounding the coefficients can move it
// (checked below: the coefficients' slips times the largest levels, 255
// forward and 128 about 128 back); the doubles' own rounding is far below
// one step, and compiled without fused multiply-adds they round here as
// they do pixel by pixel.
constexpr int kForwardBits = 21;
constexpr int kBackBits = 20;
constexpr int kForwardMargins[3] = {512, 32, 256}; // Y, U, V
constexpr int kBackMargin = 128;                    // G, B

constexpr int FixedAt(double c, int bits) { return int(c * (1 << bits) + (c < 0 ? -0.5 : 0.5)); }

// One coefficient per byte of a pixel as three digits each (c = 16384 high
// + 128 middle + low, each in -128 .. 127), packed four to a word.
struct ByteDigits {
    int high, middle, low;
};

constexpr ByteDigits DigitsOf(int c)
{
    const int low = ((c % 128) + 128 + 64) % 128 - 64;
    const int rest = (c - low) / 128;
    const int middle = ((rest % 128) + 128 + 64) % 128 - 64;
    return {(rest - middle) / 128, middle, low};
}

struct DotDigits {
    int high, middle, low;
    bool fits; // every high digit within -128 .. 127
};

constexpr DotDigits DotOf(int b0, int b1, int b2, int b3)
{
    const ByteDigits d[4] = {DigitsOf(b0), DigitsOf(b1), DigitsOf(b2), DigitsOf(b3)};
    DotDigits dot{0, 0, 0, true};
    for (int i = 0; i < 4; ++i) {
        dot.fits = dot.fits && d[i].high >= -128 && d[i].high <= 127;
        dot.high |= int((unsigned(d[i].high) & 0xFF) << (8 * i));
        dot.middle |= int((unsigned(d[i].middle) & 0xFF) << (8 * i));
        dot.low |= int((unsigned(d[i].low) & 0xFF) << (8 * i));
    }
    return dot;
}

// Four coefficients, one per byte of a pixel, as two signed byte digits
// each (c = 256 high + low), for sums that need no more than 15 bits.
struct PairDigits {
    int high, low;
    bool fits; // every high digit within -128 .. 127
};

constexpr PairDigits PairOf(const std::array<int, 4>& c)
{
    PairDigits pair{0, 0, true};
    for (size_t b = 0; b < 4; ++b) {
        const int low = ((c[b] % 256) + 256 + 128) % 256 - 128, high = (c[b] - low) / 256;
        pair.fits = pair.fits && high >= -128 && high <= 127;
        pair.high |= int((unsigned(high) & 0xFF) << (8 * b));
        pair.low |= int((unsigned(low) & 0xFF) << (8 * b));
    }
    return pair;
}

// Forward row i over the bytes blue, green, red and the fourth byte set to
// 1, which adds the half and the margin (and takes off `lower` levels).
constexpr DotDigits ForwardDot(const Matrix& m, size_t i, int lower = 0)
{
    return DotOf(FixedAt(m[i][2], kForwardBits), FixedAt(m[i][1], kForwardBits), FixedAt(m[i][0], kForwardBits),
                 (1 << (kForwardBits - 1)) + kForwardMargins[i] - (lower << kForwardBits));
}

// Back row i over the bytes u', Y', v' and 128, which takes 128 off u' and
// v' and adds the half and the margin.
constexpr DotDigits BackDot(const Matrix& m, size_t i)
{
    const int u = FixedAt(m[i][1], kBackBits), v = FixedAt(m[i][2], kBackBits);
    return DotOf(u, 1 << kBackBits, v, -(u + v) + ((1 << (kBackBits - 1)) + kBackMargin) / 128);
}

static_assert(((1 << (kBackBits - 1)) + kBackMargin) % 128 == 0);

// R in steps of 2^-14, two digits, over the same bytes: exact with no
// margin (RedExact below).
constexpr int kRedBits = 14;

constexpr PairDigits RedPair()
{
    const int v = FixedAt(kYuvBack[0][2], kRedBits);
    return PairOf({0, 1 << kRedBits, v, -v + (1 << (kRedBits - 1)) / 128});
}

static_assert((1 << (kRedBits - 1)) % 128 == 0 && kYuvBack[0][1] == 0);

// The most that rounding row i's coefficients (from column first on) moves
// a sum over levels up to span, in steps.
constexpr double WorstSlip(const Matrix& m, size_t i, size_t first, int bits, double span)
{
    double slip = 0;
    for (size_t j = first; j < 3; ++j) {
        const double d = FixedAt(m[i][j], bits) - m[i][j] * (1 << bits);
        slip += (d < 0 ? -d : d) * span;
    }
    return slip;
}

static_assert(WorstSlip(kYuv, 0, 0, kForwardBits, 255) < kForwardMargins[0] &&
              WorstSlip(kYuv, 2, 0, kForwardBits, 255) < kForwardMargins[2]);
static_assert(WorstSlip(kYuvBack, 1, 1, kBackBits, 128) < kBackMargin &&
              WorstSlip(kYuvBack, 2, 1, kBackBits, 128) < kBackMargin);

// R is Y' + 1.402 v' and B is Y' + 1.772 u': over every Y' and chroma level
// the back sum rounds as the doubles do (no level of R lies near a half,
// even in steps of 2^-14; B's exact halves, at u' of 125 and -125, go up in
// both), so only G, whose two chroma terms come near halves, is tested in
// the lanes. Checked here for every pair of levels.
constexpr bool BackRowExact(size_t i, size_t chroma, int bits, int margin)
{
    if (kYuvBack[i][0] != 1 || kYuvBack[i][3 - chroma] != 0)
        return false;
    const long c = FixedAt(kYuvBack[i][chroma], bits);
    for (int y = 0; y < 256; ++y)
        for (int level = 0; level < 256; ++level) {
            const long sum = c * (level - 128) + (long(y) << bits) + (1 << (bits - 1)) + margin;
            const long fixed = std::min(std::max(sum >> bits, 0l), 255l);
            const double in[3] = {double(y), chroma == 1 ? level - 128.0 : 0.0, chroma == 2 ? level - 128.0 : 0.0};
            if (fixed != Round(Mix(kYuvBack, i, in[0], in[1], in[2])))
                return false;
        }
    return true;
}

static_assert(BackRowExact(0, 2, kRedBits, 0));
static_assert(BackRowExact(2, 1, kBackBits, kBackMargin));

constexpr DotDigits kWideLuma = ForwardDot(kYuv, 0), kWideChromaV = ForwardDot(kYuv, 2);
constexpr DotDigits kWideChromaVLower = ForwardDot(kYuv, 2, 1);
constexpr DotDigits kWideGreen = BackDot(kYuvBack, 1), kWideBlue = BackDot(kYuvBack, 2);
constexpr PairDigits kWideRed = RedPair();
static_assert(kWideLuma.fits && kWideChromaV.fits && kWideChromaVLower.fits && kWideGreen.fits &&
              kWideBlue.fits && kWideRed.fits);

// U is 128 + (B - G) / 2 - 0.168736 (R - G) and V is 128 + (R - G) / 2 +
// 0.081312 (G - B): with R = G (for V, G = B) a level is a whole number or
// an exact half, otherwise it lies farther from a half than its row's lanes
// can mistake (twice the margin), so the only levels near a half are the
// exact halves. The doubles take every one of those up, as the lanes do,
// but for 255.5 that they clamp to 255. Both checked while compiling, so
// the lanes never take U or V again in the doubles (U's sum in the mapping
// is checked against every level: ChromaUPairExact).
constexpr bool ChromaFarFromHalves(double c, int margin)
{
    for (int d = 1; d < 256; ++d) {
        const double twice = 2 * c * d, whole = double(static_cast<long>(twice + (twice < 0 ? -0.5 : 0.5)));
        const double apart = (twice > whole ? twice - whole : whole - twice) / 2;
        if (apart * (1 << kForwardBits) <= 2 * margin)
            return false;
    }
    return true;
}

constexpr bool ChromaHalvesGoUp()
{
    for (int g = 0; g < 256; ++g)
        for (int other = 0; other < 256; ++other) {
            if ((other - g) % 2 == 0)
                continue;
            const int up = std::min(128 + (other - g + 1) / 2, 255);
            if (Round(Mix(kYuv, 1, g, g, other) + kChroma[1]) != up ||
                Round(Mix(kYuv, 2, other, g, g) + kChroma[2]) != up)
                return false;
        }
    return true;
}

constexpr bool kChromaHalvesSettled = kYuv[1][0] + kYuv[1][1] == -0.5 && kYuv[1][2] == 0.5 && kYuv[2][0] == 0.5 &&
                                      kYuv[2][1] + kYuv[2][2] == -0.5 &&
                                      ChromaFarFromHalves(kYuv[1][0], kForwardMargins[1]) &&
                                      ChromaFarFromHalves(kYuv[2][2], kForwardMargins[2]) && ChromaHalvesGoUp();
static_assert(kChromaHalvesSettled);

constexpr std::array<BYTE, 256> kIdentityLevels = [] {
    std::array<BYTE, 256> levels{};
    for (int i = 0; i < 256; ++i)
        levels[size_t(i)] = BYTE(i);
    return levels;
}();

#define KIT_WIDE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni")))

struct WideDigits {
    __m512i high, middle, low;
};

KIT_WIDE_LANES inline WideDigits WideDigitsOf(const DotDigits& d)
{
    return {WideKept(_mm512_set1_epi32(d.high)), WideKept(_mm512_set1_epi32(d.middle)),
            WideKept(_mm512_set1_epi32(d.low))};
}

KIT_WIDE_LANES inline __m512i WideDot(__m512i bytes, const WideDigits& d)
{
    __m512i sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), bytes, d.high);
    sum = _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 7), bytes, d.middle);
    return _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 7), bytes, d.low);
}

KIT_WIDE_LANES inline __m512i WidePairDot(__m512i bytes, const PairDigits& d)
{
    const __m512i sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), bytes, _mm512_set1_epi32(d.high));
    return _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 8), bytes, _mm512_set1_epi32(d.low));
}

// The lanes whose sum lies within the margin of a half (the margin already
// added): the low bits below the level, past the margin's, all zero.
constexpr int WideNearBits(int bits, int margin) { return ((1 << bits) - 1) & ~(2 * margin - 1); }

KIT_WIDE_LANES inline __mmask16 WideNear(__m512i sum, int bits, int margin)
{
    return _mm512_testn_epi32_mask(sum, _mm512_set1_epi32(WideNearBits(bits, margin)));
}

// The pixels of count as blocks of 16, the last one partial (read and
// written through a mask, whole ones plainly).
KIT_WIDE_LANES inline __mmask16 WideBlock(size_t n, size_t count)
{
    return count - n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - n)) - 1);
}

KIT_WIDE_LANES inline __m512i WideLoad(const BYTE* p, __mmask16 block)
{
    return block == 0xFFFF ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(block, p);
}

KIT_WIDE_LANES inline void WideStore(BYTE* p, __mmask16 block, __m512i pixels)
{
    if (block == 0xFFFF)
        _mm512_storeu_si512(p, pixels);
    else
        _mm512_mask_storeu_epi32(p, block, pixels);
}

// The fourth byte of each pixel set to 1.
KIT_WIDE_LANES inline __m512i WithUnitFourth(__m512i pixels)
{
    return _mm512_mask_mov_epi8(pixels, 0x8888888888888888ull, _mm512_set1_epi8(1));
}

// Byte k of each word as a level.
KIT_WIDE_LANES inline __m512i WideByte(__m512i words, int k)
{
    return _mm512_and_si512(_mm512_srli_epi32(words, 8 * k), _mm512_set1_epi32(0xFF));
}

// Multishift's picks for each byte of a 64-bit pair of words: byte 0 of
// each word from its bit `first`, the others from its bit `bits`.
constexpr long long WideLevelPicks(int first, int bits)
{
    long long picks = 0;
    for (int b = 0; b < 8; ++b)
        picks |= (long long)((b < 4 ? 0 : 32) + (b % 4 == 0 ? first : bits)) << (8 * b);
    return picks;
}

// Round(Mix(m, i, a, b, c) + offset) of sixteen lanes of whole numbers, in
// the doubles with the same steps in the same order as pixel by pixel.
KIT_WIDE_LANES inline __m512i WideByDoubles(const Matrix& m, size_t i, double offset, __m512i a, __m512i b, __m512i c)
{
    __m256i levels[2];
    for (int h = 0; h < 2; ++h) {
        const auto wide = [h](__m512i v) KIT_WIDE_LANES {
            return _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
        };
        __m512d sum = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(m[i][0]), wide(a)),
                                    _mm512_mul_pd(_mm512_set1_pd(m[i][1]), wide(b)));
        sum = _mm512_add_pd(_mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(m[i][2]), wide(c))), _mm512_set1_pd(offset));
        sum = _mm512_min_pd(_mm512_max_pd(sum, _mm512_setzero_pd()), _mm512_set1_pd(255));
        levels[h] = _mm512_cvttpd_epi32(_mm512_add_pd(sum, _mm512_set1_pd(0.5)));
    }
    return _mm512_inserti64x4(_mm512_castsi256_si512(levels[0]), levels[1], 1);
}

// Y of the pixels in the lanes of near (sums as the lanes make them, the
// level at bit kForwardBits), taken again in the doubles.
KIT_WIDE_LANES inline __m512i WideLumaAgain(__m512i sum, __mmask16 near, __m512i in)
{
    const __m512i y = WideByDoubles(kYuv, 0, kChroma[0], WideByte(in, 2), WideByte(in, 1), WideByte(in, 0));
    return _mm512_mask_mov_epi32(sum, near, _mm512_slli_epi32(y, kForwardBits));
}

// G of the lanes of near from the mapped bytes u', Y', v' and 128 (sums as
// the lanes make them, the level at bit kBackBits), taken again in the
// doubles.
KIT_WIDE_LANES inline __m512i WideGreenAgain(__m512i sum, __mmask16 near, __m512i mapped)
{
    const __m512i chroma = _mm512_set1_epi32(int(kChroma[1]));
    const __m512i g = WideByDoubles(kYuvBack, 1, 0, WideByte(mapped, 1), _mm512_sub_epi32(WideByte(mapped, 0), chroma),
                                    _mm512_sub_epi32(WideByte(mapped, 2), chroma));
    return _mm512_mask_mov_epi32(sum, near, _mm512_slli_epi32(g, kBackBits));
}

// Y of each pixel settled, the near levels in the doubles.
KIT_WIDE_LANES void LumaRangeSettled(const BYTE* pixels, size_t count, int& lo, int& hi)
{
    __m512i least = _mm512_set1_epi32(lo), greatest = _mm512_set1_epi32(hi);
    const WideDigits luma = WideDigitsOf(kWideLuma);
    for (size_t n = 0; n < count; n += 16) {
        const __mmask16 block = WideBlock(n, count);
        const __m512i in = WideLoad(pixels + 4 * n, block);
        __m512i sum = WideDot(WithUnitFourth(in), luma);
        if (const __mmask16 near = WideNear(sum, kForwardBits, kForwardMargins[0]) & block)
            sum = WideLumaAgain(sum, near, in);
        const __m512i y = _mm512_srai_epi32(sum, kForwardBits);
        least = _mm512_mask_min_epi32(least, block, least, y);
        greatest = _mm512_mask_max_epi32(greatest, block, greatest, y);
    }
    lo = std::min(lo, _mm512_reduce_min_epi32(least)), hi = std::max(hi, _mm512_reduce_max_epi32(greatest));
}

// Y's sum over blue, green and red alone (the fourth byte counts nothing);
// the half and the margin come after.
constexpr DotDigits kWideLumaBare = DotOf(FixedAt(kYuv[0][2], kForwardBits), FixedAt(kYuv[0][1], kForwardBits),
                                          FixedAt(kYuv[0][0], kForwardBits), 0);
constexpr int kLumaHalfAndMargin = (1 << (kForwardBits - 1)) + kForwardMargins[0];
static_assert(kWideLumaBare.fits);

// The least and greatest Y from the sums alone: a sum not near a half
// gives its level, one near gives that level or the one below. So the
// least sum's level bounds the least Y from above and, less a near one,
// from below (the greatest alike); where the two bounds differ, which is
// rare, the run is taken again pixel by pixel.
KIT_WIDE_LANES void LumaRangeWide(const BYTE* pixels, size_t count, int& lo, int& hi)
{
    if (count == 0)
        return;
    const WideDigits luma = WideDigitsOf(kWideLumaBare);
    __m512i least = _mm512_set1_epi32(INT32_MAX), greatest = _mm512_setzero_si512();
    size_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const __m512i sum = WideDot(_mm512_loadu_si512(pixels + 4 * n), luma);
        least = _mm512_min_epi32(least, sum), greatest = _mm512_max_epi32(greatest, sum);
    }
    if (n < count) {
        const __mmask16 block = WideBlock(n, count);
        const __m512i sum = WideDot(_mm512_maskz_loadu_epi32(block, pixels + 4 * n), luma);
        least = _mm512_mask_min_epi32(least, block, least, sum);
        greatest = _mm512_mask_max_epi32(greatest, block, greatest, sum);
    }
    const int bottom = _mm512_reduce_min_epi32(least) + kLumaHalfAndMargin;
    const int top = _mm512_reduce_max_epi32(greatest) + kLumaHalfAndMargin;
    const int near = 2 * kForwardMargins[0];
    if (bottom >> kForwardBits != (bottom - near) >> kForwardBits || top >> kForwardBits != (top - near) >> kForwardBits)
        return LumaRangeSettled(pixels, count, lo, hi);
    lo = std::min(lo, bottom >> kForwardBits), hi = std::max(hi, top >> kForwardBits);
}

// U and V in whole numbers: their coefficients are decimals of six places
// that come to whole numbers times 62500 (two signed byte digits each,
// base 256, for the dot products), so 62500 (U + 1/2) is a whole sum over
// the pixel's bytes, and that sum divided by 62500, rounded down, is U's
// level as the doubles give it (they lie far from halves but for the exact
// ones, which go up: kChromaHalvesSettled), bounded by 255 at the top.
// The sums are kept less the offset 62500 x 128.5.
constexpr int kChromaDenominator = 62500;
constexpr int kChromaOffset = kChromaDenominator * 128 + kChromaDenominator / 2;

constexpr int ChromaWhole(double c) { return int(c * kChromaDenominator + (c < 0 ? -0.5 : 0.5)); }

constexpr bool ChromaWholeExact(double c)
{
    const double apart = c * kChromaDenominator - ChromaWhole(c);
    return apart < 1e-6 && apart > -1e-6;
}

// Row i's whole coefficients of blue, green and red as two digits each,
// packed as the bytes of a pixel (the fourth byte counts nothing).
constexpr PairDigits ChromaDigitsOf(size_t i)
{
    PairDigits digits = PairOf({ChromaWhole(kYuv[i][2]), ChromaWhole(kYuv[i][1]), ChromaWhole(kYuv[i][0]), 0});
    for (size_t j = 0; j < 3; ++j)
        digits.fits = digits.fits && ChromaWholeExact(kYuv[i][j]);
    return digits;
}

constexpr PairDigits kChromaDigits[2] = {ChromaDigitsOf(1), ChromaDigitsOf(2)};
static_assert(kChromaDigits[0].fits && kChromaDigits[1].fits && kChroma[1] == 128 && kChroma[2] == 128);

// U in steps of 2^-15, two digits over blue, green, red and the unit byte:
// 0.5 and -0.5 come out exact, so the sum depends on B - G and R - G
// alone, and for every such pair a pixel can have it gives U's level as
// the exact value does (halves up, before the bound at 255), which the
// doubles give too (kChromaHalvesSettled): no margin and no test.
constexpr int kChromaUBits = 15;

constexpr PairDigits ChromaUPair(int lower)
{
    return PairOf({FixedAt(kYuv[1][2], kChromaUBits), FixedAt(kYuv[1][1], kChromaUBits),
                   FixedAt(kYuv[1][0], kChromaUBits), (1 << (kChromaUBits - 1)) - (lower << kChromaUBits)});
}

constexpr bool ChromaUPairExact()
{
    const int b = FixedAt(kYuv[1][2], kChromaUBits), g = FixedAt(kYuv[1][1], kChromaUBits),
              r = FixedAt(kYuv[1][0], kChromaUBits);
    // U in whole steps of 1/62500 (ChromaWhole), less 128.
    const long wb = ChromaWhole(kYuv[1][2]), wg = ChromaWhole(kYuv[1][1]), wr = ChromaWhole(kYuv[1][0]);
    if (b + g + r != 0 || wb + wg + wr != 0 || !kChromaDigits[0].fits)
        return false;
    // Every B - G, and every R - G that some green allows with it.
    for (int blue = -255; blue <= 255; ++blue)
        for (int red = std::max(blue, 0) - 255; red <= std::min(blue, 0) + 255; ++red) {
            const int fixed = ((b * blue + r * red + (1 << (kChromaUBits - 1))) >> kChromaUBits) + 128;
            const long whole = wb * blue + wr * red + kChromaOffset; // 62500 (U + 1/2)
            if (whole < 0 || fixed != whole / kChromaDenominator)
                return false;
        }
    return true;
}

static_assert(ChromaUPairExact());
constexpr PairDigits kWideChromaU = ChromaUPair(0), kWideChromaULower = ChromaUPair(1);
static_assert(kWideChromaU.fits && kWideChromaULower.fits);

// Every U and V level a pixel can have, as the exact value rounds it
// (halves up), lies in 1 .. 256 before the bound at 255: 0.5 .. 255.5.
constexpr bool ChromaLevelsFromOne()
{
    const long wb[2] = {ChromaWhole(kYuv[1][2]), ChromaWhole(kYuv[2][2])};
    const long wr[2] = {ChromaWhole(kYuv[1][0]), ChromaWhole(kYuv[2][0])};
    for (size_t i = 1; i < 3; ++i)
        if (ChromaWhole(kYuv[i][0]) + ChromaWhole(kYuv[i][1]) + ChromaWhole(kYuv[i][2]) != 0)
            return false;
    for (int blue = -255; blue <= 255; ++blue) // B - G, and every R - G some green allows with it
        for (int red = std::max(blue, 0) - 255; red <= std::min(blue, 0) + 255; ++red)
            for (int c = 0; c < 2; ++c) {
                const long whole = wb[c] * blue + wr[c] * red + kChromaOffset; // 62500 (level + 1/2)
                if (whole < kChromaDenominator || whole >= 257l * kChromaDenominator)
                    return false;
            }
    return true;
}

static_assert(ChromaLevelsFromOne());


KIT_WIDE_LANES void ChromaRangeWide(const BYTE* pixels, size_t count, int& lo, int& hi)
{
    __m512i least = _mm512_set1_epi32(lo * kChromaDenominator - kChromaOffset);
    __m512i greatest = _mm512_set1_epi32(hi * kChromaDenominator - kChromaOffset);
    for (size_t n = 0; n < count; n += 16) {
        const __mmask16 block = WideBlock(n, count);
        const __m512i in = WideLoad(pixels + 4 * n, block);
        // The whole sums, less the offset.
        const __m512i su = WidePairDot(in, kChromaDigits[0]), sv = WidePairDot(in, kChromaDigits[1]);
        least = _mm512_mask_min_epi32(least, block, least, _mm512_min_epi32(su, sv));
        greatest = _mm512_mask_max_epi32(greatest, block, greatest, _mm512_max_epi32(su, sv));
    }
    lo = (_mm512_reduce_min_epi32(least) + kChromaOffset) / kChromaDenominator;
    hi = std::min((_mm512_reduce_max_epi32(greatest) + kChromaOffset) / kChromaDenominator, 255);
}

// The mapping takes kWideBlocks blocks of 16 at a time (then half as
// many, then one), each step for all of them before the next, so that the
// processor has their chains of dot products in view together (one
// block's chain alone leaves it waiting); one test for halves covers them
// all.
constexpr int kWideBlocks = 8;

// A statement for each of the K blocks in hand.
#define WIDE_EACH _Pragma("GCC unroll 8") for (int k = 0; k < K; ++k)

// A table of levels 1 .. 256 looked up one lower, its halves swapped as
// LoadWideTable's: entry i holds table[min(i + 1, 255)].
KIT_WIDE_LANES inline WideTable LoadWideTableOneOn(const BYTE* table)
{
    static constexpr std::array<BYTE, 64> kNext = [] {
        std::array<BYTE, 64> next{};
        for (size_t i = 0; i < 64; ++i)
            next[i] = BYTE(std::min<size_t>(i + 1, 63));
        return next;
    }();
    WideTable t;
    t.quarter[2] = _mm512_loadu_si512(table + 1);
    t.quarter[3] = _mm512_loadu_si512(table + 65);
    t.quarter[0] = _mm512_loadu_si512(table + 129);
    t.quarter[1] = _mm512_permutexvar_epi8(_mm512_loadu_si512(kNext.data()), _mm512_loadu_si512(table + 192));
    return t;
}

// Which tables a pass looks up, fixed while compiling: Y's, one for U
// and V both, or each of U and V its own.
enum class WideMaps { Luma, Chroma, Any };

template <WideMaps kMaps>
KIT_WIDE_LANES void MapYuvWideAs(BYTE* pixels, size_t count, const YuvTables& tables)
{
    // Bytes of each word: u (as a signed byte), Y, v (likewise), 128.
    constexpr __mmask64 uBytes = 0x1111111111111111ull, yBytes = uBytes << 1, vBytes = uBytes << 2;
    const BYTE* const* level = tables.level;
    const WideTable y = LoadWideTable(level[0] ? level[0] : kIdentityLevels.data());
    // With one table for U and V both, their levels (1 .. 256 before the
    // bound: ChromaLevelsFromOne) come one lower, as bytes 0 .. 255 about
    // 128, and go through the table one entry on, which bounds them too.
    constexpr bool kOneLower = kMaps == WideMaps::Chroma;
    const WideTable u = kOneLower ? LoadWideTableOneOn(level[1])
                                  : LoadWideTable(level[1] ? level[1] : kIdentityLevels.data(), true);
    const WideTable v = LoadWideTable(level[2] ? level[2] : kIdentityLevels.data(), true);
    // A missing table for U or V: the signed byte back to the level.
    const __m512i unsignedChroma = _mm512_set1_epi32((level[1] ? 0 : 0x80) | (level[2] ? 0 : 0x800000));
    // Greys come back as they were unless a table moves Y or U, V of 128.
    const bool greysMove = tables.keepGreys && (tables.level[0] || (tables.level[1] && tables.level[1][128] != 128) ||
                                                (tables.level[2] && tables.level[2][128] != 128));
    // The level of each word into a byte: U's at bit 15, Y's and V's at
    // bit 21 (multishift picks 8 bits at any offset of each 64-bit pair of
    // pixels).
    const __m512i levelBits = _mm512_set1_epi64(WideLevelPicks(kChromaUBits, kForwardBits));
    const WideDigits luma = WideDigitsOf(kWideLuma);
    const WideDigits chromaV = WideDigitsOf(kOneLower ? kWideChromaVLower : kWideChromaV);
    const WideDigits green = WideDigitsOf(kWideGreen), blue = WideDigitsOf(kWideBlue);
    // B's and G's levels at bit 20 of their sums, R's at bit 14.
    const __m512i backLevelBits = _mm512_set1_epi64(WideLevelPicks(kBackBits, kBackBits));
    const __m512i redLevelBits = _mm512_set1_epi64(WideLevelPicks(kRedBits, kRedBits));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i backTop = _mm512_set1_epi32((256 << kBackBits) - 1), redTop = _mm512_set1_epi32((256 << kRedBits) - 1);
    const __m512i chromaUTop = _mm512_set1_epi32((128 << kChromaUBits) - 1);
    const __m512i chromaVTop = _mm512_set1_epi32((128 << kForwardBits) - 1);
    // Y and G near a half (about one pixel in a thousand) are taken again
    // in the doubles within the block, inlined, so that the loop keeps its
    // constants in registers.
    const __m512i nearY = WideKept(_mm512_set1_epi32(WideNearBits(kForwardBits, kForwardMargins[0])));
    const __m512i nearBack = WideKept(_mm512_set1_epi32(WideNearBits(kBackBits, kBackMargin)));
    const auto mapBlocks = [&]<int K>(size_t n, __mmask16 last) KIT_WIDE_LANES {
        BYTE* p = pixels + 4 * n;
        __m512i in[K], unit[K], sy[K], sg[K], sb[K], sr[K], mapped[K];
        __mmask16 near[K];
        bool anyNear = false;
        WIDE_EACH in[k] = WideLoad(p + 64 * k, k == K - 1 ? last : __mmask16(0xFFFF)), unit[k] = WithUnitFourth(in[k]);
        // U and V need no test for halves (see kChromaHalvesSettled); the
        // bound (or the table one entry on) takes U or V of 255.5 to 255 as
        // the doubles' clamp does.
        WIDE_EACH sy[k] = WideDot(unit[k], luma);
        WIDE_EACH near[k] = _mm512_testn_epi32_mask(sy[k], nearY), anyNear |= near[k] != 0;
        if (anyNear) [[unlikely]] {
            WIDE_EACH if (near[k])
                sy[k] = WideLumaAgain(sy[k], near[k], in[k]);
        }
        WIDE_EACH {
            __m512i su = WidePairDot(unit[k], kOneLower ? kWideChromaULower : kWideChromaU);
            __m512i sv = WideDot(unit[k], chromaV);
            if constexpr (!kOneLower)
                su = _mm512_min_epi32(su, chromaUTop), sv = _mm512_min_epi32(sv, chromaVTop);
            __m512i yuv = _mm512_set1_epi32(int(0x80000000u));
            yuv = _mm512_mask_multishift_epi64_epi8(yuv, uBytes, levelBits, su);
            yuv = _mm512_mask_multishift_epi64_epi8(yuv, yBytes, levelBits, sy[k]);
            yuv = _mm512_mask_multishift_epi64_epi8(yuv, vBytes, levelBits, sv);
            mapped[k] = yuv;
            if constexpr (kMaps == WideMaps::Luma) {
                mapped[k] = _mm512_mask_mov_epi8(_mm512_xor_si512(yuv, unsignedChroma), yBytes, LookUpWide(y, yuv));
            } else if constexpr (kMaps == WideMaps::Chroma) {
                mapped[k] = _mm512_mask_mov_epi8(yuv, uBytes | vBytes, LookUpWide(u, yuv));
            } else {
                mapped[k] = _mm512_xor_si512(yuv, unsignedChroma);
                if (level[0])
                    mapped[k] = _mm512_mask_mov_epi8(mapped[k], yBytes, LookUpWide(y, yuv));
                if (level[1])
                    mapped[k] = _mm512_mask_mov_epi8(mapped[k], uBytes, LookUpWide(u, yuv));
                if (level[2])
                    mapped[k] = _mm512_mask_mov_epi8(mapped[k], vBytes, LookUpWide(v, yuv));
            }
        }
        // R and B need no test either: they round as the doubles do
        // (BackRowExact).
        WIDE_EACH sg[k] = WideDot(mapped[k], green);
        anyNear = false;
        WIDE_EACH near[k] = _mm512_testn_epi32_mask(sg[k], nearBack), anyNear |= near[k] != 0;
        if (anyNear) [[unlikely]] {
            WIDE_EACH if (near[k])
                sg[k] = WideGreenAgain(sg[k], near[k], mapped[k]);
        }
        WIDE_EACH sr[k] = WidePairDot(mapped[k], kWideRed), sb[k] = WideDot(mapped[k], blue);
        WIDE_EACH {
            // The sums bounded to the levels 0 .. 255 as the doubles' clamp
            // does, each level's byte written over the pixel as it came in
            // (B over byte 0, G over 1, R over 2; the fourth stays).
            const auto bounded = [zero](__m512i sum, __m512i top) KIT_WIDE_LANES {
                return _mm512_min_epi32(_mm512_max_epi32(sum, zero), top);
            };
            __m512i out = _mm512_mask_multishift_epi64_epi8(in[k], uBytes, backLevelBits, bounded(sb[k], backTop));
            out = _mm512_mask_multishift_epi64_epi8(out, vBytes, redLevelBits, bounded(sr[k], redTop));
            out = _mm512_mask_multishift_epi64_epi8(out, yBytes, backLevelBits, bounded(sg[k], backTop));
            if (greysMove) {
                const __mmask16 grey = _mm512_testn_epi32_mask(_mm512_xor_si512(in[k], _mm512_srli_epi32(in[k], 8)),
                                                               _mm512_set1_epi32(0xFFFF));
                out = _mm512_mask_mov_epi32(out, grey, in[k]);
            }
            WideStore(p + 64 * k, k == K - 1 ? last : __mmask16(0xFFFF), out);
        }
    };
    size_t n = 0;
    for (; n + 16 * kWideBlocks <= count; n += 16 * kWideBlocks)
        mapBlocks.template operator()<kWideBlocks>(n, 0xFFFF);
    if (n + 16 * kWideBlocks / 2 <= count) {
        mapBlocks.template operator()<kWideBlocks / 2>(n, 0xFFFF);
        n += 16 * kWideBlocks / 2;
    }
    for (; n < count; n += 16)
        mapBlocks.template operator()<1>(n, WideBlock(n, count));
}

KIT_WIDE_LANES void MapYuvWide(BYTE* pixels, size_t count, const YuvTables& tables)
{
    const BYTE* const* level = tables.level;
    if (level[0] && !level[1] && !level[2])
        MapYuvWideAs<WideMaps::Luma>(pixels, count, tables);
    else if (!level[0] && level[1] && level[1] == level[2])
        MapYuvWideAs<WideMaps::Chroma>(pixels, count, tables);
    else
        MapYuvWideAs<WideMaps::Any>(pixels, count, tables);
}

#undef WIDE_EACH
#undef KIT_WIDE_LANES

void MapYuvRows(BYTE* pixels, size_t count, const YuvTables& tables, KitLanes lanes)
{
    if (lanes == KitLanes::Widest && CpuHasAvx512Vnni())
        return MapYuvWide(pixels, count, tables);
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? MapYuvLanes(pixels, count, tables) : 0;
    for (size_t n = done; n < count; ++n)
        MapYuvPixel(pixels + 4 * n, tables);
}

} // namespace

void LumaRange(const BYTE* pixels, size_t count, int& lo, int& hi, KitLanes lanes)
{
    int least = 255, greatest = 0;
    if (lanes == KitLanes::Widest && CpuHasAvx512Vnni()) {
        LumaRangeWide(pixels, count, least, greatest);
        lo = least, hi = greatest;
        return;
    }
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? LumaRangeLanes(pixels, count, least, greatest) : 0;
    for (size_t n = done; n < count; ++n) {
        const int y = LumaOf(pixels + 4 * n);
        least = std::min(least, y), greatest = std::max(greatest, y);
    }
    lo = least, hi = greatest;
}

void ChromaRange(const BYTE* pixels, size_t count, int& lo, int& hi, KitLanes lanes)
{
    int least = 255, greatest = 0;
    if (lanes == KitLanes::Widest && CpuHasAvx512Vnni()) {
        ChromaRangeWide(pixels, count, least, greatest);
        lo = least, hi = greatest;
        return;
    }
    const size_t done = lanes != KitLanes::Plain && CpuHasAvx2() ? ChromaRangeLanes(pixels, count, least, greatest) : 0;
    for (size_t n = done; n < count; ++n)
        WidenChroma(pixels + 4 * n, least, greatest);
    lo = least, hi = greatest;
}

void MapLuma(BYTE* pixels, size_t count, const BYTE table[256], KitLanes lanes)
{
    MapYuvRows(pixels, count, YuvTables{{table, nullptr, nullptr}, false}, lanes);
}

void MapChroma(BYTE* pixels, size_t count, const BYTE u[256], const BYTE v[256], KitLanes lanes)
{
    MapYuvRows(pixels, count, YuvTables{{nullptr, u, v}, true}, lanes);
}

RGBQUAD RGBtoHSL(RGBQUAD rgb)
{
    const int r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
    const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
    const BYTE l = BYTE((hi + lo + 1) / 2);
    if (hi == lo)
        return RGBQUAD{l, 0, 0, rgb.rgbReserved};
    const double span = hi - lo;
    const double s = 255.0 * span / (hi + lo <= 255 ? hi + lo : 510 - hi - lo);
    double h;
    if (hi == r)
        h = std::fmod((g - b) / span + 6.0, 6.0);
    else if (hi == g)
        h = (b - r) / span + 2.0;
    else
        h = (r - g) / span + 4.0;
    const int hue = int(std::lround(h * 256.0 / 6.0)) % 256;
    return RGBQUAD{l, Round(s), BYTE(hue), rgb.rgbReserved};
}

RGBQUAD HSLtoRGB(RGBQUAD hsl)
{
    const double angle = hsl.rgbRed * 6.0 / 256.0;
    const double s = hsl.rgbGreen / 255.0, l = hsl.rgbBlue / 255.0;
    const double chroma = (1 - std::fabs(2 * l - 1)) * s;
    const double second = chroma * (1 - std::fabs(std::fmod(angle, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(angle)) {
    case 0: r = chroma, g = second; break;
    case 1: r = second, g = chroma; break;
    case 2: g = chroma, b = second; break;
    case 3: g = second, b = chroma; break;
    case 4: r = second, b = chroma; break;
    default: r = chroma, b = second; break;
    }
    const double base = l - chroma / 2;
    return RGBQUAD{Round(255 * (b + base)), Round(255 * (g + base)), Round(255 * (r + base)), hsl.rgbReserved};
}

RGBQUAD RGBtoYUV(RGBQUAD rgb) { return ApplyOffset(kYuv, kChroma, rgb); }
RGBQUAD YUVtoRGB(RGBQUAD yuv) { return Apply(kYuvBack, kChroma, yuv); }
RGBQUAD RGBtoYIQ(RGBQUAD rgb) { return ApplyOffset(kYiq, kChroma, rgb); }

RGBQUAD YIQtoRGB(RGBQUAD yiq)
{
    static const Matrix back = Inverse(kYiq);
    return Apply(back, kChroma, yiq);
}

RGBQUAD RGBtoXYZ(RGBQUAD rgb) { return ApplyOffset(kXyz, kNone, rgb); }

RGBQUAD XYZtoRGB(RGBQUAD xyz)
{
    static const Matrix back = Inverse(kXyz);
    return Apply(back, kNone, xyz);
}

bool KitImage::SplitChannels(ColourSpace space, KitImage* first, KitImage* second, KitImage* third,
                             KitImage* fourth) const
{
    if (!Changeable())
        return false;
    if (int(space) < 0 || int(space) > int(ColourSpace::CMYK))
        return Fail("no such colour space");
    RGBQUAD (*convert)(RGBQUAD) = nullptr;
    switch (space) {
    case ColourSpace::HSL: convert = RGBtoHSL; break;
    case ColourSpace::YUV: convert = RGBtoYUV; break;
    case ColourSpace::YIQ: convert = RGBtoYIQ; break;
    case ColourSpace::XYZ: convert = RGBtoXYZ; break;
    default: break;
    }
    const size_t count = size_t(m_width) * size_t(m_height);
    std::vector<BYTE> planes[4];
    const int channels = space == ColourSpace::CMYK ? 4 : 3;
    for (int c = 0; c < channels; ++c)
        planes[c].resize(count);
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x) {
            const size_t at = size_t(row) * size_t(m_width) + size_t(x);
            RGBQUAD c = StoredColour(x, row);
            if (space == ColourSpace::CMYK) {
                const int k = std::min(255 - c.rgbRed, std::min(255 - c.rgbGreen, 255 - c.rgbBlue));
                planes[0][at] = BYTE(255 - c.rgbRed - k);
                planes[1][at] = BYTE(255 - c.rgbGreen - k);
                planes[2][at] = BYTE(255 - c.rgbBlue - k);
                planes[3][at] = BYTE(k);
                continue;
            }
            if (convert)
                c = convert(c);
            planes[0][at] = c.rgbRed, planes[1][at] = c.rgbGreen, planes[2][at] = c.rgbBlue;
        }
    KitImage* out[4] = {first, second, third, fourth};
    for (int c = 0; c < channels; ++c)
        if (out[c])
            GreyPicture(*out[c], std::move(planes[c]));
    return true;
}

bool KitImage::Combine(const KitImage* first, const KitImage* second, const KitImage* third, const KitImage* alpha,
                       ColourSpace space)
{
    if (int(space) < 0 || int(space) >= int(ColourSpace::CMYK))
        return Fail("no such colour space");
    const KitImage* sources[4] = {first, second, third, alpha};
    const KitImage* sized = first ? first : second ? second : third;
    if (!sized || !sized->IsValid())
        return Fail("no channel to combine");
    // The levels of every source, read before this picture changes (it may
    // be one of them).
    KitImage frame;
    frame.m_width = sized->m_width;
    frame.m_height = sized->m_height;
    std::vector<BYTE> planes[4];
    for (int c = 0; c < 4; ++c) {
        if (!sources[c])
            continue;
        planes[c] = frame.GreyPlaneOf(*sources[c]);
        if (planes[c].empty())
            return Fail("the channels differ in size");
    }
    RGBQUAD (*convert)(RGBQUAD) = nullptr;
    switch (space) {
    case ColourSpace::HSL: convert = HSLtoRGB; break;
    case ColourSpace::YUV: convert = YUVtoRGB; break;
    case ColourSpace::YIQ: convert = YIQtoRGB; break;
    case ColourSpace::XYZ: convert = XYZtoRGB; break;
    default: break;
    }
    const int w = frame.m_width, h = frame.m_height;
    Image32 colours(w, h, Image32::Uninitialised{});
    for (int row = 0; row < h; ++row) {
        BYTE* p = colours.Row(row);
        for (int x = 0; x < w; ++x, p += 4) {
            const size_t at = size_t(row) * size_t(w) + size_t(x);
            RGBQUAD c{planes[2].empty() ? BYTE(0) : planes[2][at], planes[1].empty() ? BYTE(0) : planes[1][at],
                      planes[0].empty() ? BYTE(0) : planes[0][at], 0};
            if (convert)
                c = convert(c);
            p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed, p[3] = 255;
        }
    }
    m_width = w;
    m_height = h;
    m_bpp = 24;
    m_colour = std::move(colours);
    m_index.clear();
    m_palette.clear();
    m_selection.clear();
    m_alpha = std::move(planes[3]);
    m_transIndex = -1;
    return true;
}

} // namespace ImageKit
