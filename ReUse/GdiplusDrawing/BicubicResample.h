// High-quality bicubic resampling of 32-bit pictures, as ResizeImage does
// it: a separable filter run along the columns, then along the rows.
//
// Pixels are premultiplied bytes (blue, green, red, alpha in memory), every
// channel filtered alike. Along an axis of n source pixels drawn into m,
// with s = n / m and f = max(1, s) (the kernel widened when shrinking),
// target pixel i is centred on the source position c = (i + 0.5) s - 0.5
// and takes every source pixel j with |j - c| < 2 f, weighted by the
// Catmull-Rom kernel K((j - c) / f):
//   K(t) = 1.5 |t|^3 - 2.5 |t|^2 + 1           for |t| < 1,
//   K(t) = -0.5 |t|^3 + 2.5 |t|^2 - 4 |t| + 2  for 1 <= |t| < 2,
// positions outside the picture taking the edge pixel. The weights are
// divided by their sum and held as multiples of 1 / 16384 (rounded, the
// largest one taking what rounding left over, so that they sum to 1). Each
// pass rounds its sums (halves up) and clamps them to 0..255; the colour
// channels of the result are then limited to its alpha.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <cstddef>

namespace GdiplusDrawing {

// Draws the source (sourceWidth x sourceHeight, rows sourceStride bytes
// apart) into the target (width x height), replacing its pixels. Sizes
// below 1 do nothing.
void ResampleBicubic(const BYTE* source, int sourceWidth, int sourceHeight, ptrdiff_t sourceStride, BYTE* target,
                     int width, int height, ptrdiff_t targetStride);

} // namespace GdiplusDrawing
