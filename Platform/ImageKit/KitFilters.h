// The image editor's neighbourhood filters on 32-bit pictures: morphology,
// median, edge and contour, jitter, selective and text blur, unsharp mask,
// red-eye removal and trace. The kit image runs them on its pixels through
// KitImage::RunOnPixels (a palette picture through a 24-bit pass).
//
// Conventions of ImageKitFilters.h: every operation reads a copy of the
// picture as it was, changes blue, green and red and keeps alpha; a
// neighbour outside the picture takes the nearest edge pixel. A window of
// n covers the offsets -(n / 2) .. (n - 1) / 2 along both axes (3: -1..1,
// 2: -1..0); n is limited to 1..15. "grey" is KitGrey of KitImage.h; round
// takes halves away from zero.
#pragma once

#include "Platform/ImageKit/ImageKit.h"
#include "Platform/ImageKit/KitImage.h"

namespace ImageKit {

// Each level becomes the least (Erode) or the greatest (Dilate) level of
// its window, channel by channel.
void Erode(Image32& image, int window);
void Dilate(Image32& image, int window);
// Each level becomes the median of its window's n x n levels: the element
// n x n / 2 (from 0) of them sorted upward.
void Median(Image32& image, int window);
// The median of every 3 x 3 window of a row, over each of `bytes` bytes of
// rows a, b and c widened by one edge pixel (four bytes) on both sides;
// AVX2 lanes where the processor has them unless told otherwise (both give
// the same bytes).
void MedianRow(const BYTE* a, const BYTE* b, const BYTE* c, size_t bytes, BYTE* out,
               KitLanes lanes = KitLanes::Widest);
// Each level becomes 255 - (greatest - least) over its window: white where
// flat, dark across edges.
void Edge(Image32& image, int window);
// With g the grey of each pixel and m the greatest |g - g'| over its eight
// neighbours, blue, green and red become 255 - m (dark contour lines on
// white).
void Contour(Image32& image);
// Each pixel takes a neighbour within radius: Splash (ImageKitDistort.h)
// with a block of 2 radius + 1, so two numbers of the calling thread's
// generator per pixel give offsets -radius..radius. Radius <= 0 changes
// nothing.
void Jitter(Image32& image, int radius);
// Selective blur: with k = ceil(radius) (radius <= 0 or not finite changes
// nothing, k limited to 7), each level c becomes the mean (sum + n / 2) / n
// of the n levels v of its (2k + 1) x (2k + 1) window with |v - c| <=
// threshold: edges stronger than the threshold stay sharp.
void SelectiveBlur(Image32& image, float radius, int threshold);
// Unsharp mask: b the level of a copy blurred by GaussianBlur
// (ImageKitFilters.h) of radius round(radius); where |c - b| >= threshold
// the level becomes clamp(round(c + amount (c - b))).
void UnsharpMask(Image32& image, float radius, float amount, int threshold);
// Text blur, smoothing the steps of rasterised text: depth passes, each
// horizontal (when asked) then vertical (when asked); in a pass along a
// direction, with a and b the two neighbours along it and m = (a + b) / 2,
// a level c with |m - c| >= threshold becomes c + (m - c) / decay (decay
// below 1 taken as 1; depth limited to 0..16).
void TextBlur(Image32& image, int threshold, int decay, int depth, bool horizontal, bool vertical);
// Red-eye removal: with a = (g + b) / 2 of a pixel, a red level r > a
// becomes round(r - strength (r - a)) (strength limited to 0..1). With a
// mask (one byte a pixel, rows top-down) only pixels whose mask is not 0
// change.
void RedEyeRemove(Image32& image, float strength, const BYTE* mask);
// Trace: pixels of the target colour (blue, green and red equal) with a
// 4-neighbour inside the picture of another colour take the trace colour;
// every other pixel becomes white. Colours COLORREF (0x00BBGGRR).
void Trace(Image32& image, COLORREF target, COLORREF trace);

// Square to circle: with a = W / 2 and b = H / 2 (reals), the pixel at
// (u, v) = ((x + 0.5 - a) / a, (y + 0.5 - b) / b) with r = sqrt(u^2 + v^2)
// < 1 takes the point of the picture in the same direction stretched to
// the square, (u, v) r / max(|u|, |v|) (the centre at r = 0), sampled
// bilinearly at (a + su a - 0.5, b + sv b - 0.5) with the edges repeated
// (each byte rounded, alpha too); pixels at r >= 1 stay.
void SquareToCircle(Image32& image);

} // namespace ImageKit
