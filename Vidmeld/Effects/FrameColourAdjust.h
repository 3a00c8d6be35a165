// The clip colour adjustment of a composed frame: brightness and contrast,
// then hue and saturation, through the imaging kit on the frame's own
// pixels.
#pragma once

#include "ReUse/kvtTimeline/ProjectServices.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"

class CDC;

// Applies the four values (each clamped to -100..100) to the frame in
// place; the pointer is never replaced and target and rect are not read.
// All four 0, a null frame address or a null frame leave the frame as it
// is. Otherwise every pixel comes back opaque, composited over black.
void AdjustFrameColours(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const ColourAdjustParams* values);
