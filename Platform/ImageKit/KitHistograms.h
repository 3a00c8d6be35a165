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

// Counts of the picture's red, green and blue by group of 16 levels (level
// / 16), added to the tables given.
void CountLevelGroups(const Image32& picture, long long red[16], long long green[16], long long blue[16],
                      KitLanes lanes = KitLanes::Widest);

// Counts of the picture's red, green and blue by level, added to the tables
// given, at the levels of the groups asked for alone: bit g of groups[0]
// (red), [1] (green) or [2] (blue) for levels 16 g to 16 g + 15.
void CountLevelsWithin(const Image32& picture, const unsigned groups[3], long long red[256], long long green[256],
                       long long blue[256], KitLanes lanes = KitLanes::Widest);

// Counts of red, green and blue, added to the tables given, that put the
// ends of a stretch where the full counts put them: for each table (or for
// the sum of the three when summed) the first level from either end at
// which the run of counts passes threshold x their total lies in the same
// place. The wide lanes count level by level only the groups of 16 levels
// where that happens and give every other group's count to its first
// level; the others count every level.
void CountLevelsForEnds(const Image32& picture, long long red[256], long long green[256], long long blue[256],
                        double threshold, bool summed, KitLanes lanes = KitLanes::Widest);

// The least and the greatest red, green and blue of the picture's pixels
// (255 and 0 for an empty picture). Every choice of lanes gives the same.
void LevelBounds(const Image32& picture, BYTE least[3], BYTE greatest[3], KitLanes lanes = KitLanes::Widest);

// Each pixel's red, green and blue plus shift[GreyLevel of the pixel],
// clamped to 0..255; the fourth byte kept.
void ShiftByGrey(Image32& picture, const int shift[256], KitLanes lanes = KitLanes::Widest);

} // namespace ImageKit
