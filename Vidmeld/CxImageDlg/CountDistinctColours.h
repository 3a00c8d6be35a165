// The number of distinct colours of a picture, for Count Colors: one bit
// for each of the 16,777,216 red-green-blue triples (2 MiB), whatever the
// picture holds.
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <cstddef>

// The distinct red-green-blue triples among the pixels of a packed bitmap
// of 1, 4, 8, 24 or 32 bits (palette pictures: the colours of the entries
// that pixels use, equal entries counted once; the fourth byte of 32 bits
// ignored); 0 for other bit counts and bitmaps whose rows run past size.
UINT CountDistinctColours(const BYTE* packedDib, size_t size);
