// The outlines of the box-based figures under a turning world transform:
// each figure is laid out in logical coordinates and mapped point by point
// to the device, so that it can be drawn as a polygon (an arc as a
// polyline) with the context's pen and brush.
#pragma once

#include "Platform/Gdi/DeviceContext.h"

#include <vector>

namespace Turned {

// The mapped corners of a box: (left, top), (right, top), (right, bottom),
// (left, bottom).
std::vector<POINT> Box(const DeviceContext& dc, int left, int top, int right, int bottom);
// The ellipse inscribed in a box.
std::vector<POINT> Ellipse(const DeviceContext& dc, int left, int top, int right, int bottom);
// A box with its corners rounded by quarters of a cornerWidth x
// cornerHeight ellipse.
std::vector<POINT> RoundRect(const DeviceContext& dc, int left, int top, int right, int bottom, int cornerWidth,
                             int cornerHeight);

enum class ArcKind { Arc, Pie, Chord };
// The part of the box's ellipse from the ray through the start point to
// the ray through the end point, counter-clockwise (clockwise with
// AD_CLOCKWISE); a pie adds the centre first. Equal rays give the whole
// ellipse.
std::vector<POINT> Arc(const DeviceContext& dc, ArcKind kind, int left, int top, int right, int bottom,
                       POINT start, POINT end);

} // namespace Turned
