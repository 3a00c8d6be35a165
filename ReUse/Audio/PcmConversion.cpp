/*
 * Turns 32-bit fixed-point samples into packed PCM bytes or mu-law codes. The packers walk the
 * frames, quantise left and then right, by rounding in mode 0 or with error feedback in mode 1,
 * and return the number of bytes written; another mode writes nothing and returns 0. Clipping and
 * its statistics go through ClipTracked on both routes. Mode 1 keeps its errors in two file-wide
 * states, one per channel, which carry on from block to block until ResetDitherStates.
 */
#include "ReUse/Audio/PcmConversion.h"

namespace {

// Not locked and not tied to a stream: dithered packing is meant for one stream at a time.
DitherState g_left;
DitherState g_right;

// Clips like ClipFixedSample and tells which side clipped (1 top, -1 bottom).
int ClipTracked(int32_t& sample, AudioClipStats* stats)
{
    // A local record replaces a null one, so the code below needs no null checks; its counts are
    // dropped.
    AudioClipStats dummy;
    if (!stats)
        stats = &dummy;
    int side = 0;
    // Only a sample that reaches the peak so far is tested for clipping, which spares the quieter
    // ones. This relies on peakSample holding values already clipped, as the lines below store
    // them.
    if (sample >= stats->peakSample) {
        if (sample > kFixedMax) {
            ++stats->clippedSamples;
            int64_t excess = int64_t(sample) - kFixedMax;
            if (excess > stats->peakClipping)
                stats->peakClipping = int(excess);
            sample = kFixedMax;
            side = 1;
        }
        stats->peakSample = sample;
    } else if (int64_t(sample) < -int64_t(stats->peakSample)) {
        if (sample < kFixedMin) {
            ++stats->clippedSamples;
            int64_t excess = int64_t(kFixedMin) - sample;
            if (excess > stats->peakClipping)
                stats->peakClipping = int(excess);
            sample = kFixedMin;
            side = -1;
        }
        // Negated in 64 bits, as the negative of the lowest 32-bit value does not fit in 32.
        stats->peakSample = int(-int64_t(sample) > 0x7FFFFFFF ? 0x7FFFFFFF : -int64_t(sample));
    }
    return side;
}

int Quantise(unsigned bits, int32_t sample, int mode, DitherState* state, AudioClipStats* stats)
{
    return mode == 0 ? PcmRoundSample(bits, sample, stats) : PcmDitherSample(bits, sample, state, stats);
}

template <unsigned Bits, unsigned Bytes, typename Store>
unsigned PackWith(uint8_t* out, unsigned frames, const int32_t* left, const int32_t* right, int mode,
                  AudioClipStats* stats, Store store)
{
    // Checked once before the loop, so an unknown mode leaves both the output and the dither
    // states alone.
    if (mode != 0 && mode != 1)
        return 0;
    uint8_t* p = out;
    for (unsigned i = 0; i < frames; ++i) {
        store(p, Quantise(Bits, left[i], mode, &g_left, stats));
        p += Bytes;
        // A null right channel gives mono. The output needs frames * Bytes for each channel: 1152
        // stereo frames at 16 bits take 4608 bytes.
        if (right) {
            store(p, Quantise(Bits, right[i], mode, &g_right, stats));
            p += Bytes;
        }
    }
    return unsigned(p - out);
}

} // namespace

DitherState& LeftDitherState() { return g_left; }
DitherState& RightDitherState() { return g_right; }
// Call it before a new stream, or its first samples take up the errors left by the last one.
void ResetDitherStates()
{
    g_left = DitherState();
    g_right = DitherState();
}

void ClipFixedSample(int32_t& sample, AudioClipStats* stats) { ClipTracked(sample, stats); }

int PcmRoundSample(unsigned bits, int32_t sample, AudioClipStats* stats)
{
    // Adds half an output step so that the shift rounds to nearest. At 16 bits the step is 8192
    // and the half 4096: 12288 becomes 16384 and gives 2, while 12287 gives 1.
    int64_t biased = int64_t(sample) + (int64_t(1) << (28 - bits));
    int32_t value = biased > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(biased);
    // Clipping follows the rounding, so a sample near the top cannot be rounded out of range.
    ClipFixedSample(value, stats);
    return value >> (29 - bits);
}

// Unsigned arithmetic wraps modulo 2^32, which the generator depends on.
uint32_t NextDitherRandom(uint32_t value) { return value * 1664525u + 1013904223u; }

int PcmDitherSample(unsigned bits, int32_t sample, DitherState* state, AudioClipStats* stats)
{
    const unsigned scale = 29 - bits;
    const int64_t mask = (int64_t(1) << scale) - 1;
    // Feeds back the last error in full, minus half the one before, plus half the one before that.
    // The halving is done when the errors move along, and error[2] must be set before error[1] is
    // overwritten.
    int64_t s = int64_t(sample) + state->error[0] - state->error[1] + state->error[2];
    state->error[2] = state->error[1];
    state->error[1] = state->error[0] / 2;
    int64_t output = s + (int64_t(1) << (28 - bits));
    const uint32_t next = NextDitherRandom(state->random);
    // The noise is the difference of two neighbouring random values, so each value is added once
    // and taken off at the next sample. At 16 bits it lies between -8191 and 8191.
    output += int64_t(next & mask) - int64_t(state->random & mask);
    state->random = next;
    // Keep both within 32 bits before clipping, as the fixed-point range is.
    if (output > 0x7FFFFFFF)
        output = 0x7FFFFFFF;
    if (output < INT32_MIN)
        output = INT32_MIN;
    int32_t out32 = int32_t(output);
    const int side = ClipTracked(out32, stats);
    // Pulls the unrounded value back as well; otherwise the whole excess would be stored as error
    // and push the following samples.
    if (side > 0 && s >= kFixedOne)
        s = kFixedMax;
    else if (side < 0 && s < kFixedMin)
        s = kFixedMin;
    // Clears the bits below one output step, so the error is measured against the value that is
    // really put out.
    out32 = int32_t(int64_t(out32) & ~mask);
    int64_t error = s - out32;
    state->error[0] = int(error > 0x7FFFFFFF ? 0x7FFFFFFF : error < INT32_MIN ? INT32_MIN : error);
    return out32 >> scale;
}

uint8_t FixedToMuLaw(int32_t sample)
{
    int64_t m;
    uint8_t signMask;
    if (sample < 0) {
        // The bias 0x108000 is 33 << 15, the same 33 that MuLawToFixed subtracts. It puts a set
        // bit at or above 0x100000, so the segment search always ends on one.
        m = 0x108000 - int64_t(sample);
        signMask = 0x7F;
    } else {
        m = int64_t(sample) + 0x108000;
        signMask = 0xFF;
    }
    uint8_t code;
    // Too large for the top segment: the highest code is used, 0x80 after the mask for positive
    // samples and 0x00 for negative ones.
    if (m >= 0x10000000) {
        code = 0x7F;
    } else {
        int segment = 7;
        int64_t bit = 0x08000000;
        while (segment > 0 && !(m & bit)) {
            bit >>= 1;
            --segment;
        }
        code = uint8_t((segment << 4) | ((m >> (segment + 16)) & 0x0F));
    }
    // The mask inverts the code and sets the top bit for positive samples only: silence gives code
    // 0 and so 0xFF.
    return uint8_t(code ^ signMask);
}

int32_t MuLawToFixed(uint8_t code)
{
    const uint8_t u = uint8_t(~code);
    const int exponent = (u >> 4) & 7;
    const int mantissa = u & 0x0F;
    // Code 0xFF gives 33 - 33 = 0; code 0x80 has exponent 7 and mantissa 15, so (63 << 7) - 33 =
    // 8031.
    int value = (((mantissa << 1) + 33) << exponent) - 33;
    if (u & 0x80)
        value = -value;
    // Shifted as unsigned, since a left shift of a negative number is not defined before C++20.
    return int32_t(uint32_t(value) << 15);
}

uint8_t MuLawRoundSample(int32_t sample, AudioClipStats* stats)
{
    ClipFixedSample(sample, stats);
    return FixedToMuLaw(sample);
}

// Carries over only the last error and adds no random noise, unlike PcmDitherSample. The error is
// taken from the clipped value, so an overload does not build up.
uint8_t MuLawDitherSample(int32_t sample, DitherState* state, AudioClipStats* stats)
{
    int64_t s = int64_t(sample) + state->error[0];
    int32_t clipped = int32_t(s > 0x7FFFFFFF ? 0x7FFFFFFF : s < INT32_MIN ? INT32_MIN : s);
    ClipFixedSample(clipped, stats);
    const uint8_t code = FixedToMuLaw(clipped);
    state->error[0] = int(int64_t(clipped) - MuLawToFixed(code));
    return code;
}

unsigned PackPcmU8(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    // Flipping the top bit moves -128..127 to 0..255, with silence at 0x80.
    return PackWith<8, 1>(o, n, l, r, m, s, [](uint8_t* p, int v) { p[0] = uint8_t(v ^ 0x80); });
}
unsigned PackPcmS8(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<8, 1>(o, n, l, r, m, s, [](uint8_t* p, int v) { p[0] = uint8_t(v); });
}
unsigned PackPcmS16Le(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<16, 2>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    });
}
unsigned PackPcmS16Be(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<16, 2>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    });
}
unsigned PackPcmS24Le(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<24, 3>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    });
}
unsigned PackPcmS24Be(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<24, 3>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = uint8_t(v >> 16);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v);
    });
}
unsigned PackPcmS32Le(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    // Quantised to 24 bits and stored in the upper three of four bytes with the lowest at zero: a
    // value of 1 is written as 00 01 00 00.
    return PackWith<24, 4>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = 0;
        p[1] = uint8_t(v);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v >> 16);
    });
}
unsigned PackPcmS32Be(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    return PackWith<24, 4>(o, n, l, r, m, s, [](uint8_t* p, int v) {
        p[0] = uint8_t(v >> 16);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v);
        p[3] = 0;
    });
}
unsigned PackPcmMuLaw(uint8_t* o, unsigned n, const int32_t* l, const int32_t* r, int m, AudioClipStats* s)
{
    // The codes come straight from the fixed-point samples, so this has its own loop, with the
    // same modes, channel order and dither states as PackWith.
    if (m != 0 && m != 1)
        return 0;
    uint8_t* p = o;
    for (unsigned i = 0; i < n; ++i) {
        *p++ = m == 0 ? MuLawRoundSample(l[i], s) : MuLawDitherSample(l[i], &g_left, s);
        if (r)
            *p++ = m == 0 ? MuLawRoundSample(r[i], s) : MuLawDitherSample(r[i], &g_right, s);
    }
    return unsigned(p - o);
}
