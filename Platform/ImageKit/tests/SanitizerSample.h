// How much of every level the kit's exhaustive checks walk: all of them,
// and in the sanitizer build a sample. That build looks for reads and
// writes out of place, which the rows' sizes decide and not their levels,
// and its loops run many times slower.
#pragma once

namespace kitfix {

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

} // namespace kitfix
