// Noise added to rows of pixels from numbers already drawn.
#pragma once

#include "Platform/ImageKit/KitImage.h"

namespace ImageKit {

// Adds to blue, green and red of each of count pixels n = draws[i] %
// (2 level + 1) - level, clamped to 0 .. 255, the fourth byte kept; the
// draws are rand() results (0 .. 32767) and level is 1 .. 255. 32
// pixels at a time with AVX-512, eight with AVX2, unless told otherwise
// (every choice gives the same bytes).
void AddNoise(BYTE* pixels, const int* draws, size_t count, int level, KitLanes lanes = KitLanes::Widest);

} // namespace ImageKit
