// The imaging kit's distortions for the video effects: the punch and
// cylinder circle transforms and the skew of the image editor's kit, and the
// zoom blur, cosine bend, splash, ripple, wave and tile reflection of the
// effect kit. (The twirl circle transform is in ImageKitFilters.h.)
//
// The formulas below are the definition, with the conventions of
// ImageKitFilters.h. Unless an operation says otherwise it keeps the
// picture's size and alpha, reads a copy of the picture as it was, and
// "take (sx, sy)" means: the pixel (all four bytes) of the copy at
// (clamp(round(sx), 0, W - 1), clamp(round(sy), 0, H - 1)), round being
// floor(v + 0.5). The centre is (W / 2, H / 2) in real halves.
#pragma once

#include "Platform/ImageKit/ImageKit.h"

namespace ImageKit {

// ------------------------------------------------------- image-editor kit

// Punch (circle transform type 0): with R = radius, or min(W, H) / 2 (real)
// when radius is 0 or less, a pixel at offset (dx, dy) from the centre and
// distance d < R takes (cx + dx d / R, cy + dy d / R): the middle bulges.
// Pixels at d >= R stay.
void PunchTransform(Image32& image, int radius);
// Pinch (circle transform type 1): with R as for the punch, a pixel at
// offset (dx, dy) and distance 0 < d < R takes (cx + dx f, cy + dy f) with
// f = sqrt(R / d), the centre itself (cx, cy): the middle shrinks. Pixels
// at d >= R stay.
void PinchTransform(Image32& image, int radius);
// Bathroom glass (circle transform type 4): with R as for the punch, a
// pixel (x, y) at distance d < R takes (x + c ((x mod 32) - 16), y), c the
// coefficient (limited to -1e6..1e6; not finite changes nothing): columns
// in bands of 32 as behind ribbed glass. Pixels at d >= R stay.
void BathroomTransform(Image32& image, int radius, float coefficient);
// Cylinder (circle transform type 3): with R as for the punch, a pixel
// whose column offset dx = x - cx lies within -R < dx < R takes
// (cx + (2 R / pi) asin(dx / R), y): the picture wrapped round a cylinder
// seen from the front. Other columns stay.
void CylinderTransform(Image32& image, int radius);
// Circle transform by type: 0 punch, 1 pinch, 2 twirl (CircleTransform of
// ImageKitFilters.h, coefficient truncated), 3 cylinder, 4 bathroom. Other
// types change nothing.
void CircleTransformAny(Image32& image, int type, int radius, float coefficient);
// Skew: the pixel (x, y) takes the copy at sx = x - xGain (y - yPivot),
// sy = y - yGain (x - xPivot). Positions outside 0 <= s <= size - 1 give
// transparent black (all four bytes 0). Without interpolation the nearest
// pixel (round) is taken; with it, the four neighbours are weighed
// bilinearly (each byte round(sum of weight x byte)). Zero gains change
// nothing.
void Skew(Image32& image, float xGain, float yGain, int xPivot, int yPivot, bool interpolate);

// ------------------------------------------------------------- effect kit

// Zoom blur: with s = min(1, length / max(W, H)) (0 for length <= 0) and
// c = (cx + offsetX, cy + offsetY), the pixel p takes the mean of the
// eight pixels taken at p + (c - p) s k / 8 for k = 0 .. 7: each of blue,
// green and red becomes (sum + 4) / 8; alpha stays. Length 0 changes
// nothing.
void ZoomBlur(Image32& image, int length, double offsetX, double offsetY);
// Cosine bend: depth limited to 0..100, periods below 0 taken as 0. Column
// x moves down by o(x) = round(depth H (1 - cos(2 pi x periods / (20 W))) /
// 400) (periods 20 make one full period across the width); the pixel
// (x, y) takes the copy at (x, y - o(x)), or transparent black (all bytes
// 0) when y - o(x) < 0.
void CosineBend(Image32& image, int depth, int periods);
// Splash: b = block, below 1 taken as 1. For every pixel, top row first and
// each row from the left, two numbers of the calling thread's run-time
// generator give the offsets ox = rand() % b - b / 2 and then
// oy = rand() % b - b / 2; the pixel takes the copy at
// (clamp(x + ox, 0, W - 1), clamp(y + oy, 0, H - 1)).
void Splash(Image32& image, int block);
// Ripple: wavelength below 1 taken as 1. Row y shifts right by
// o(y) = round(amplitude f(y / wavelength)) with f(t) = sin(2 pi t) for
// the sine shape and the triangle wave of the same period otherwise:
// with u = t - floor(t), f = 4u for u < 0.25, 2 - 4u for u < 0.75 and
// 4u - 4 above. Pixel x of the row takes the copy's pixel
// ((x - o(y)) mod W) of the same row (wrapping round the width).
void Ripple(Image32& image, int wavelength, int amplitude, bool sine);
// Wave: wavelength below 1 taken as 1. With d the distance of (x, y) from
// the centre, s = amplitude sin(2 pi d / wavelength + phase); the pixel
// takes (x + s, y + s) (clamped to the picture's edges). Amplitude 0
// changes nothing.
void Wave(Image32& image, int wavelength, int amplitude, double phase);
// Tile reflection: size limited to 2..200, curvature to -20..20 (0 taken as
// 1), angle to -45..45 degrees. With (u, v) the offset of (x, y) from the
// centre turned by -angle, and (hu, hv) its offset from the middle of its
// tile (hu = u - size (floor(u / size) + 0.5), the same for v), the point
// (u - hu curvature / 40, v - hv curvature / 40) turned back by the angle
// and moved to the centre is taken.
void TileReflection(Image32& image, int size, int curvature, int angle);

} // namespace ImageKit
