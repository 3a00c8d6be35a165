// Figures going into a context's path while it records one (between
// BeginPath and EndPath), instead of onto its pixels. Points are in device
// coordinates.
#pragma once

#include "Platform/Gdi/DeviceContext.h"

inline bool IsRecordingPath(const DeviceContext& dc) { return dc.path.recording; }
// Starts a new figure at a point.
void PathMoveTo(DeviceContext& dc, POINT point);
// Extends the current figure to a point (starting one at the current
// position when there is none).
void PathLineTo(DeviceContext& dc, POINT point);
// Adds a figure of its own.
void PathAddFigure(DeviceContext& dc, std::vector<POINT> points, bool closed);
