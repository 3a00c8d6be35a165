// Conversion of fixed-point samples (signed 32-bit, 28 fraction bits: 1.0 is
// 0x10000000) into PCM bytes, by rounding or by dithering, with clipping
// statistics. The sample output module and the MP3 engine's output modules
// share these packers and quantisers.
#pragma once

#include <cstdint>

// Clipping statistics of a stream; all samples of a block, of both
// channels, update the same record.
struct AudioClipStats {
    int clippedSamples = 0;
    int peakClipping = 0; // fixed point: the largest excess over the range
    int peakSample = 0;   // fixed point: the largest magnitude seen
};

// Error feedback and random state of one channel's dither.
struct DitherState {
    int error[3] = {0, 0, 0};
    uint32_t random = 0;
};

constexpr int32_t kFixedOne = 0x10000000;
constexpr int32_t kFixedMax = kFixedOne - 1;
constexpr int32_t kFixedMin = -kFixedOne;

// The class of the converters' module: it holds nothing.
class CAudioDataManager {
public:
    CAudioDataManager() {}
    virtual ~CAudioDataManager() {}
};

// The process-wide dither states of the left and right channel (zero at
// start); the mu-law error feedback uses their first error word.
DitherState& LeftDitherState();
DitherState& RightDitherState();
void ResetDitherStates();

void ClipFixedSample(int32_t& sample, AudioClipStats* stats);
int PcmRoundSample(unsigned bits, int32_t sample, AudioClipStats* stats);
int PcmDitherSample(unsigned bits, int32_t sample, DitherState* state, AudioClipStats* stats);
uint32_t NextDitherRandom(uint32_t value);
uint8_t FixedToMuLaw(int32_t sample);
int32_t MuLawToFixed(uint8_t code);
uint8_t MuLawRoundSample(int32_t sample, AudioClipStats* stats);
uint8_t MuLawDitherSample(int32_t sample, DitherState* state, AudioClipStats* stats);

// Packers: (output, sample frames, left, right or null, mode 0 round /
// 1 dither, statistics) -> bytes written; 0 for another mode. Frames are
// interleaved left, right.
typedef unsigned (*PcmPacker)(uint8_t* out, unsigned frames, const int32_t* left, const int32_t* right,
                              int mode, AudioClipStats* stats);
unsigned PackPcmU8(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS8(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS16Le(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS16Be(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS24Le(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS24Be(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS32Le(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmS32Be(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
unsigned PackPcmMuLaw(uint8_t*, unsigned, const int32_t*, const int32_t*, int, AudioClipStats*);
