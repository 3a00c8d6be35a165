// How much of an exhaustive check a test walks: all of it, and in the
// sanitizer build a sample. That build looks for reads and writes out of
// place, which sizes and edges decide rather than every value or row, and
// its loops run many times slower.
#pragma once

namespace sanitizersample {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSample = 17;
#else
inline constexpr int kSanitizerSample = 1;
#endif

// Whether a level (0 to 255) is among those walked: every level, or in the
// sanitizer build both ends and one in kSanitizerSample from level 5 (the
// slice the plain loops take).
inline bool SampledLevel(int level)
{
    return level % kSanitizerSample == 5 % kSanitizerSample || level == 0 || level == 255;
}

// The sweeps' large picture: 1281 x 721, odd in both directions and larger
// than any working buffer; in the sanitizer build as wide, with an odd
// sample of its rows (43).
inline constexpr int kLargeWidth = 1281;
inline constexpr int kLargeHeight = 721 / kSanitizerSample | 1;

} // namespace sanitizersample
