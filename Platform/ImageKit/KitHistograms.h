// Level histograms and level bounds of 32-bit pictures made many pixels at a
// time, and the shift by grey level of histogram equalisation applied the
// same way.
#pragma once

#include "Platform/ImageKit/ImageKit.h"
#include "Platform/ImageKit/KitImage.h"

namespace ImageKit {

// The grey level of a pixel: KitGrey of KitImage.h, or GreyLevel of
// ImageKitFilters.h.
enum class GreyWeights { Kit, Filters };

// Counts of the picture's pixels (blue, green, red, fourth byte) by level,
// added to the tables given (any of them may be null): red, green, blue and
// grey by weights. Every choice of lanes gives the same counts.
void CountLevels(const Image32& picture, long long red[256], long long green[256], long long blue[256],
                 long long grey[256], GreyWeights weights, KitLanes lanes = KitLanes::Widest);

// The least and the greatest red, green and blue of the picture's pixels
// (255 and 0 for an empty picture). Every choice of lanes gives the same.
void LevelBounds(const Image32& picture, BYTE least[3], BYTE greatest[3], KitLanes lanes = KitLanes::Widest);

// Each pixel's red, green and blue plus shift[GreyLevel of the pixel],
// clamped to 0..255; the fourth byte kept.
void ShiftByGrey(Image32& picture, const int shift[256], KitLanes lanes = KitLanes::Widest);

} // namespace ImageKit
