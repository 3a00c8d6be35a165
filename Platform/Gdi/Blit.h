// The engine of the blits: a source rectangle of a surface stretched onto a
// rectangle of a context through a ternary raster operation, as BitBlt,
// StretchBlt, PatBlt and the DIB drawing calls need it.
#pragma once

#include "Platform/Gdi/DeviceContext.h"

struct BlitSource {
    const Surface* surface = nullptr;
    // A monochrome device-dependent bitmap paints its 0 bits in the target
    // context's text colour and its 1 bits in its background colour.
    bool monochromeDdb = false;
    // Pixels of this colour become 1 (white) on a monochrome target.
    COLORREF bkColor = RGB(255, 255, 255);
};

// Device rectangle (x, y, width, height) of the target and the source
// rectangle in the source surface's pixels (rows counted from the top); a
// negative width or height covers the pixels before its origin, run
// backwards, so unequal signs mirror. Pixels whose source lies outside the source surface are
// left alone. `rop` is the full ternary code.
bool StretchOnto(DeviceContext& dest, int x, int y, int width, int height, const BlitSource& source, int xSrc,
                 int ySrc, int srcWidth, int srcHeight, DWORD rop, int stretchMode);

// The source description of a context: its surface and colours.
BlitSource SourceOf(DeviceContext& dc);
