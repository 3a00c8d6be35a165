// The frame mask: a thumbnail made transparent outside the window of a
// decorative frame picture (an opaque border around a transparent window).
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"

class CImageFrameManager {
public:
    virtual ~CImageFrameManager() = default;

    // Scans each column from the top and from the bottom and each row from
    // the left and from the right: the thumbnail pixels over the frame's
    // outer margin (frame alpha below 128) and over its border (alpha 128
    // or more) get alpha 0; each scan stops at the first see-through frame
    // pixel after the border. The window found goes to *window (the whole
    // picture when no margin is found). Both bitmaps have the same size;
    // a smaller frame limits the scans to it.
    static void ApplyFrameMask(Gdiplus::Bitmap* thumbnail, Gdiplus::Bitmap* frame, CRect* window);
    // Replaces the alpha of one pixel and keeps its colour.
    static void SetPixelAlpha(Gdiplus::Bitmap* bitmap, int x, int y, BYTE alpha);
};
