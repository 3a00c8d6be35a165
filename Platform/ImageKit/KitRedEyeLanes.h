// Red-eye removal over rows of pixels through a table of how far red falls.
#pragma once

#include "Platform/ImageKit/KitImage.h"

namespace ImageKit {

// With a = (G + B) / 2 truncated and d = R - a (1 .. 255) where R > a, the
// removal at strength s (0 .. 1) sets R = lround(R - s d) in doubles. This
// fills drop[d] with how far that takes R down, checked for every red the
// difference can have (R = d .. 255): false when some R would fall by
// another amount.
bool RedEyeDrops(double s, BYTE drop[256]);

// R -= drop[R - a] for each of count pixels where R > a, the pixels whose
// mask byte is 0 left alone (no mask: every pixel). Sixteen pixels at a
// time in AVX-512 byte lanes with byte permutes for the table, eight with
// AVX2, unless told otherwise (every choice gives the same bytes).
void RemoveRedEye(BYTE* pixels, const BYTE* mask, size_t count, const BYTE drop[256],
                  KitLanes lanes = KitLanes::Widest);

} // namespace ImageKit
