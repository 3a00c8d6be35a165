// Colorize's pixel rule through its tables, and its wide lanes.
#include "Platform/ImageKit/KitColorizeLanes.h"

#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/KitLevels.h"
#include "Platform/ImageKit/WideTables.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace ImageKit {

namespace {

// The wide lanes in whole numbers. A pixel's max + min, the sum, splits
// into the bytes S = min(sum, 255) and E = max(sum - 255, 0); on either
// half the colours are affine in the sum and 0 at sum 0, so with a the
// kept part's slope each channel c is about
//   a v_c + l_c S + u_c E
// (l_c the lower half's slope, u_c the upper's): the dot product of the
// bytes v_c, S, E and 1 with whole coefficients in steps of 2^-22, the 1
// adding the half and the margin. Each coefficient lies in 0 .. 2^22, so
// three signed byte digits hold it and the sum stays below 2^30.
constexpr int kColorizeBits = 22;
// Margins beyond this (the tables far from affine) leave the lanes to the
// doubles.
constexpr int kWidestMargin = 1 << 16;

int ColorizeFixed(double c) { return static_cast<int>(std::lround(c * (1 << kColorizeBits))); }

// c = 65536 high + 256 middle + low with each digit in -128 .. 127; false
// when the high digit does not fit.
bool SplitDigits(long long c, int digits[3])
{
    const long long low = ((c % 256) + 256 + 128) % 256 - 128;
    const long long rest = (c - low) / 256;
    const long long middle = ((rest % 256) + 256 + 128) % 256 - 128;
    const long long high = (rest - middle) / 256;
    digits[0] = int(high), digits[1] = int(middle), digits[2] = int(low);
    return high >= -128 && high <= 127;
}

// Which part of the colour, the chroma c (0), the second largest x (1) or
// none (2), blue, green and red take in each sixth of the hue circle.
constexpr int kParts[6][3] = {{2, 1, 0}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {1, 2, 0}};

} // namespace

ColorizeRule::ColorizeRule(int hue, int saturation, float blend)
{
    MakeTables(hue, saturation, blend);
    TakeWideLanes();
}

void ColorizeRule::MakeTables(int hue, int saturation, float blend)
{
    const double h = std::clamp(hue, 0, 255) * 360.0 / 256.0;
    const double s = std::clamp(saturation, 0, 255) / 255.0;
    const double k = std::clamp(static_cast<double>(blend), 0.0, 1.0);
    const double hp = h / 60.0;
    const double xFactor = 1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0);
    const int sector = std::min(5, static_cast<int>(hp));
    m_saturation = s, m_xFactor = xFactor, m_blend = k;
    for (size_t ch = 0; ch < 3; ++ch)
        m_parts[ch] = kParts[sector][ch];
    // The new colour (blue, green, red, times 255 blend) by max + min of the
    // levels.
    for (int sum = 0; sum <= 510; ++sum) {
        const double l = sum / 510.0;
        const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
        const double x = c * xFactor;
        const double m = l - c / 2.0;
        const double parts[3] = {c, x, 0.0};
        for (size_t ch = 0; ch < 3; ++ch)
            m_colours[size_t(sum) * 3 + ch] = 255.0 * (parts[m_parts[ch]] + m) * k;
    }
    for (int v = 0; v < 256; ++v)
        m_kept[size_t(v)] = v * (1.0 - k);
}

// The lanes' sum T = a' v + l' S + u' E + 2^21 + margin (primes: the
// rounded coefficients, x 2^22) gives the level T >> 22. Where T lies
// within the margin of a level's edge the doubles may take the level down
// (SortNearLevels); elsewhere the doubles' sum lies on the same side of
// every half, which holds when the margin exceeds the most that the
// rounded coefficients move the sum from the tables, over every level and
// every sum (measured here, with two steps to spare for the doubles' own
// rounding, far below one step), and T stays within 0 .. 2^30.
void ColorizeRule::TakeWideLanes()
{
    const std::array<double, 511 * 3>& colours = m_colours;
    const std::array<double, 256>& kept = m_kept;
    const double step = 1.0 / (1 << kColorizeBits);
    const long long a = ColorizeFixed(kept[255] / 255);
    double keptSlip = 0;
    for (int v = 0; v < 256; ++v)
        keptSlip = std::max(keptSlip, std::fabs(double(a * v) * step - kept[size_t(v)]));
    double slip = 0;
    long long least = 0, greatest = 0;
    long long lower[3], upper[3];
    for (size_t c = 0; c < 3; ++c) {
        const double middle = colours[255 * 3 + c], top = colours[510 * 3 + c];
        lower[c] = ColorizeFixed(middle / 255), upper[c] = ColorizeFixed((top - middle) / 255);
        for (int sum = 0; sum <= 510; ++sum) {
            const long long s = std::min(sum, 255), e = std::max(sum - 255, 0);
            const long long fixed = lower[c] * s + upper[c] * e;
            slip = std::max(slip, std::fabs(double(fixed) * step - colours[size_t(sum) * 3 + c]));
            least = std::min(least, fixed + std::min(0LL, 255 * a));
            greatest = std::max(greatest, fixed + std::max(0LL, 255 * a));
        }
    }
    const double needed = (keptSlip + slip) * (1 << kColorizeBits) + 2;
    if (!(needed <= kWidestMargin))
        return;
    int margin = 1;
    while (margin < needed)
        margin *= 2;
    const long long half = 1 << (kColorizeBits - 1);
    if (least + half + margin < 0 || greatest + half + margin >= (1LL << 30))
        return;
    for (size_t c = 0; c < 3; ++c) {
        const long long coefficients[4] = {a, lower[c], upper[c], half + margin};
        Digits packed{0, 0, 0};
        for (int b = 0; b < 4; ++b) {
            int d[3];
            if (!SplitDigits(coefficients[b], d))
                return;
            packed.high |= int((unsigned(d[0]) & 0xFF) << (8 * b));
            packed.middle |= int((unsigned(d[1]) & 0xFF) << (8 * b));
            packed.low |= int((unsigned(d[2]) & 0xFF) << (8 * b));
        }
        m_digits[c] = packed;
    }
    m_margin = margin;
    SortNearLevels(a, lower, upper);
}

// The levels near an edge that the lanes take again: with R = a' v + l' S +
// u' E + 2^21, a level v is near where R lies within the margin of an
// edge, and the lanes' T = R + margin takes it up. The doubles take such a
// level down where their sum falls on the half and rounds below it, for
// the lower levels of a sum and channel (the higher ones round to the half
// itself). Every near level is tried here in the doubles, and the entry
// at sum mod 128 holds one more than the highest level going down of any
// channel and any sum sharing the entry: near levels below it are taken
// again, level 255 counting as 254 (so 255 in the entry takes them all).
// The near levels of a sum are found among a' v mod 2^22, sorted; beyond a
// number tried in all (the tables' sums falling on halves for most levels)
// every near level counts as going down.
void ColorizeRule::SortNearLevels(long long a, const long long lower[3], const long long upper[3])
{
    constexpr long long kSpan = 1LL << kColorizeBits;
    constexpr int kMostTried = 1 << 14;
    std::array<std::pair<long long, int>, 256> turns;
    for (int v = 0; v < 256; ++v)
        turns[size_t(v)] = {a * v % kSpan, v};
    std::sort(turns.begin(), turns.end());
    m_nearAgain.fill(0);
    int tried = 0;
    for (int sum = 0; sum <= 510; ++sum)
        for (size_t c = 0; c < 3; ++c) {
            const long long r = lower[c] * std::min(sum, 255) + upper[c] * std::max(sum - 255, 0) + kSpan / 2;
            // The near levels: a' v mod 2^22 from first on, for twice the
            // margin, wrapping.
            const long long first = ((-r - m_margin) % kSpan + kSpan) % kSpan;
            BYTE& below = m_nearAgain[size_t(sum % 128)];
            for (long long from : {first, first - kSpan})
                for (auto it = std::lower_bound(turns.begin(), turns.end(), std::pair<long long, int>{from, -1});
                     it != turns.end() && it->first < from + 2 * m_margin; ++it) {
                    const int v = it->second;
                    if (tried++ >= kMostTried ||
                        RoundClamp(m_kept[size_t(v)] + m_colours[size_t(sum) * 3 + c]) !=
                            int((a * v + r + m_margin) >> kColorizeBits))
                        below = std::max(below, BYTE(std::min(v + 1, 255)));
                }
        }
}

void ColorizeRule::Pixel(BYTE* p) const
{
    const int sum = std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]});
    const double* out = &m_colours[size_t(sum) * 3];
    p[0] = RoundClamp(m_kept[p[0]] + out[0]);
    p[1] = RoundClamp(m_kept[p[1]] + out[1]);
    p[2] = RoundClamp(m_kept[p[2]] + out[2]);
}

void ColorizeRule::Row(BYTE* pixels, size_t count, KitLanes lanes) const
{
    if (lanes == KitLanes::Widest && Wide() && CpuHasAvx512Vnni())
        return WideRow(pixels, count);
    for (size_t i = 0; i < count; ++i)
        Pixel(pixels + 4 * i);
}

namespace {

#define KIT_COLORIZE_LANES __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni")))

// Byte patterns over the 64 bytes of sixteen pixels.
template <class F>
constexpr std::array<BYTE, 64> BytePattern(F byte)
{
    std::array<BYTE, 64> p{};
    for (int i = 0; i < 64; ++i)
        p[size_t(i)] = BYTE(byte(i / 4, i % 4));
    return p;
}

// Blue, green and red turned one and two places (the fourth byte 0), for
// the max and min of the three in each of bytes 0 .. 2.
constexpr auto kTurnOne = BytePattern([](int w, int b) { return b == 3 ? 0x80 : 4 * (w % 4) + (b + 1) % 3; });
constexpr auto kTurnTwo = BytePattern([](int w, int b) { return b == 3 ? 0x80 : 4 * (w % 4) + (b + 2) % 3; });
// Each channel's dot-product bytes: the level from the pixel, S and E from
// the second source (bytes 1 and 2), and 1 kept from the index itself.
template <int c>
constexpr auto kDotBytes = BytePattern([](int w, int b) { return b == 0 ? 4 * w + c : b == 3 ? 1 : 64 + 4 * w + b; });
constexpr __mmask64 kPickedBytes = 0x7777777777777777ull;
// Multishift's picks: byte 0 and byte 4 of each 64-bit pair of sums, their
// level bits.
constexpr auto kLevelPicks = BytePattern([](int w, int) { return (w % 2 ? 32 : 0) + kColorizeBits; });

KIT_COLORIZE_LANES inline __m512i KeptBytes(const std::array<BYTE, 64>& bytes)
{
    return WideKept(_mm512_loadu_si512(bytes.data()));
}

struct WideColorizeDigits {
    __m512i high, middle, low;
};

KIT_COLORIZE_LANES inline __m512i ColorizeDot(__m512i bytes, const WideColorizeDigits& d)
{
    __m512i sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), bytes, d.high);
    sum = _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 8), bytes, d.middle);
    return _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 8), bytes, d.low);
}

// Eight of sixteen whole numbers (the first or, with h, the second eight)
// as doubles.
KIT_COLORIZE_LANES inline __m512d HalfOf(__m512i v, int h)
{
    return _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
}

// The pixels of near among sixteen taken again in the doubles from the
// block as it came in, each step as the tables and the plain loop take it.
KIT_COLORIZE_LANES inline void BlockAgain(BYTE* p, __m512i came, __mmask16 near, double saturation, double xFactor,
                                          double blend, const int parts[3])
{
    const __m512i in = _mm512_maskz_mov_epi32(near, came), byte = _mm512_set1_epi32(0xFF);
    const __m512i levels[3] = {_mm512_and_si512(in, byte), _mm512_and_si512(_mm512_srli_epi32(in, 8), byte),
                               _mm512_and_si512(_mm512_srli_epi32(in, 16), byte)};
    const __m512i lightness =
        _mm512_add_epi32(_mm512_max_epi32(_mm512_max_epi32(levels[0], levels[1]), levels[2]),
                         _mm512_min_epi32(_mm512_min_epi32(levels[0], levels[1]), levels[2]));
    const __m512d one = _mm512_set1_pd(1.0), kept = _mm512_set1_pd(1.0 - blend);
    __m256i rounded[3][2];
    for (int h = 0; h < 2; ++h) {
        const __m512d l = _mm512_div_pd(HalfOf(lightness, h), _mm512_set1_pd(510.0));
        const __m512d c = _mm512_mul_pd(
            _mm512_sub_pd(one, _mm512_abs_pd(_mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(2.0), l), one))),
            _mm512_set1_pd(saturation));
        const __m512d x = _mm512_mul_pd(c, _mm512_set1_pd(xFactor));
        const __m512d m = _mm512_sub_pd(l, _mm512_div_pd(c, _mm512_set1_pd(2.0)));
        for (int ch = 0; ch < 3; ++ch) {
            const __m512d part = parts[ch] == 0 ? c : parts[ch] == 1 ? x : _mm512_setzero_pd();
            const __m512d colour =
                _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(255.0), _mm512_add_pd(part, m)), _mm512_set1_pd(blend));
            const __m512d up = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(HalfOf(levels[ch], h), kept), colour),
                                             _mm512_set1_pd(0.5));
            rounded[ch][h] =
                _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(up, _mm512_setzero_pd()), _mm512_set1_pd(255)));
        }
    }
    __m512i out = _mm512_andnot_si512(_mm512_set1_epi32(0xFFFFFF), in);
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i level = _mm512_inserti64x4(_mm512_castsi256_si512(rounded[ch][0]), rounded[ch][1], 1);
        out = _mm512_or_si512(out, _mm512_slli_epi32(level, 8 * ch));
    }
    _mm512_mask_storeu_epi32(p, near, out);
}

} // namespace

// The row takes kColorizeBlocks blocks of 16 at a time (then half as many,
// then one), each step for all of them before the next, so that the
// processor has their chains of dot products in view together (one
// block's chain alone leaves it waiting).
constexpr int kColorizeBlocks = 4;

// A statement for each of the K blocks in hand.
#define COLORIZE_EACH _Pragma("GCC unroll 8") for (int k = 0; k < K; ++k)

KIT_COLORIZE_LANES void ColorizeRule::WideRow(BYTE* pixels, size_t count) const
{
    WideColorizeDigits digits[3];
    for (int c = 0; c < 3; ++c)
        digits[c] = {WideKept(_mm512_set1_epi32(m_digits[c].high)), WideKept(_mm512_set1_epi32(m_digits[c].middle)),
                     WideKept(_mm512_set1_epi32(m_digits[c].low))};
    const __m512i turnOne = KeptBytes(kTurnOne), turnTwo = KeptBytes(kTurnTwo);
    const __m512i dotBytes[3] = {KeptBytes(kDotBytes<0>), KeptBytes(kDotBytes<1>), KeptBytes(kDotBytes<2>)};
    const __m512i picks = KeptBytes(kLevelPicks), ones = WideKept(_mm512_set1_epi8(-1));
    // Bits of T's fraction at or above twice the margin: all clear, near.
    const __m512i nearBits = WideKept(_mm512_set1_epi32(((1 << kColorizeBits) - 1) & ~(2 * m_margin - 1)));
    const __m512i nearAgainLow = WideKept(_mm512_loadu_si512(m_nearAgain.data()));
    const __m512i nearAgainHigh = WideKept(_mm512_loadu_si512(m_nearAgain.data() + 64));
    const __m512i most254 = WideKept(_mm512_set1_epi8(char(254)));
    // Pixels with a channel near a level's edge that the doubles may take
    // down are listed by block, with the block as it came in, and taken
    // again through the doubles after each run of blocks (so the blocks
    // never branch on them, and their stores never wait for the test).
    constexpr size_t kRun = 4096;
    unsigned short listedBlocks[kRun / 16], listedPixels[kRun / 16];
    __m512i listedCame[kRun / 16];
    size_t listed = 0;
    // K blocks from pixel n of a run from first, the last of them the
    // pixels of last.
    const auto colourBlocks = [&]<int K>(size_t first, size_t n, __mmask16 last) KIT_COLORIZE_LANES {
        BYTE* p = pixels + 4 * n;
        __m512i in[K], parts[K], again[K], bytes[K], sums[3][K];
        __mmask16 near[K];
        COLORIZE_EACH {
            const __mmask16 block = k == K - 1 ? last : __mmask16(0xFFFF);
            in[k] = block == 0xFFFF ? _mm512_loadu_si512(p + 64 * k) : _mm512_maskz_loadu_epi32(block, p + 64 * k);
        }
        COLORIZE_EACH {
            const __m512i one = _mm512_shuffle_epi8(in[k], turnOne), two = _mm512_shuffle_epi8(in[k], turnTwo);
            const __m512i most = _mm512_max_epu8(_mm512_max_epu8(in[k], one), two);
            const __m512i least = _mm512_min_epu8(_mm512_min_epu8(in[k], one), two);
            const __m512i lowerPart = _mm512_adds_epu8(most, least);
            const __m512i upperPart = _mm512_subs_epu8(most, _mm512_xor_si512(least, ones));
            parts[k] = _mm512_mask_blend_epi8(0x4444444444444444ull, lowerPart, upperPart);
            // The pixel's levels near an edge that are taken again: those
            // below the entry of its sum (SortNearLevels).
            const __m512i below = _mm512_permutex2var_epi8(nearAgainLow, _mm512_add_epi8(most, least), nearAgainHigh);
            again[k] = _mm512_movm_epi8(_mm512_cmplt_epu8_mask(_mm512_min_epu8(in[k], most254), below));
            near[k] = 0;
        }
        for (int c = 0; c < 3; ++c) {
            // The dot product's three digits, each for all blocks in turn.
            COLORIZE_EACH bytes[k] = _mm512_mask2_permutex2var_epi8(in[k], dotBytes[c], kPickedBytes, parts[k]);
            COLORIZE_EACH sums[c][k] = _mm512_dpbusd_epi32(_mm512_setzero_si512(), bytes[k], digits[c].high);
            COLORIZE_EACH sums[c][k] = _mm512_dpbusd_epi32(_mm512_slli_epi32(sums[c][k], 8), bytes[k], digits[c].middle);
            COLORIZE_EACH sums[c][k] = _mm512_dpbusd_epi32(_mm512_slli_epi32(sums[c][k], 8), bytes[k], digits[c].low);
            COLORIZE_EACH near[k] |= _mm512_mask_testn_epi32_mask(
                _mm512_test_epi32_mask(again[k], _mm512_set1_epi32(0xFF << (8 * c))), sums[c][k], nearBits);
        }
        COLORIZE_EACH {
            const __mmask16 block = k == K - 1 ? last : __mmask16(0xFFFF);
            near[k] &= block;
            __m512i out = _mm512_mask_multishift_epi64_epi8(in[k], 0x1111111111111111ull, picks, sums[0][k]);
            out = _mm512_mask_multishift_epi64_epi8(out, 0x2222222222222222ull, picks, sums[1][k]);
            out = _mm512_mask_multishift_epi64_epi8(out, 0x4444444444444444ull, picks, sums[2][k]);
            if (block == 0xFFFF)
                _mm512_storeu_si512(p + 64 * k, out);
            else
                _mm512_mask_storeu_epi32(p + 64 * k, block, out);
            listedBlocks[listed] = static_cast<unsigned short>((n - first) / 16 + size_t(k));
            listedPixels[listed] = near[k];
            listedCame[listed] = in[k];
            listed += near[k] != 0;
        }
    };
    for (size_t start = 0; start < count; start += kRun) {
        const size_t end = std::min(count, start + kRun);
        listed = 0;
        size_t n = start;
        for (; n + 16 * kColorizeBlocks <= end; n += 16 * kColorizeBlocks)
            colourBlocks.template operator()<kColorizeBlocks>(start, n, 0xFFFF);
        if constexpr (kColorizeBlocks > 2)
            if (n + 16 * kColorizeBlocks / 2 <= end) {
                colourBlocks.template operator()<kColorizeBlocks / 2>(start, n, 0xFFFF);
                n += 16 * kColorizeBlocks / 2;
            }
        for (; n < end; n += 16) {
            const size_t left = end - n;
            colourBlocks.template operator()<1>(start, n, left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1));
        }
        for (size_t i = 0; i < listed; ++i)
            BlockAgain(pixels + 4 * (start + 16 * size_t(listedBlocks[i])), listedCame[i], listedPixels[i],
                       m_saturation, m_xFactor, m_blend, m_parts);
    }
}

#undef COLORIZE_EACH

} // namespace ImageKit
