// Our GDI+ layer: the classes and functions of the GDI+ wrapper that the
// program calls, in namespace Gdiplus, drawn through Cairo and Pango, with
// image files through our own and the standard codec libraries.
#pragma once

#include "Platform/GdiPlus/Brush.h"
#include "Platform/GdiPlus/Font.h"
#include "Platform/GdiPlus/GdiPlusTypes.h"
#include "Platform/GdiPlus/Graphics.h"
#include "Platform/GdiPlus/GraphicsPath.h"
#include "Platform/GdiPlus/Image.h"
#include "Platform/GdiPlus/ImageAttributes.h"
#include "Platform/GdiPlus/ImageCodec.h"
#include "Platform/GdiPlus/Matrix.h"
#include "Platform/GdiPlus/Pen.h"
#include "Platform/GdiPlus/Region.h"

namespace Gdiplus {

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
    GdiplusStartupInput() = default;
};

struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Counted: every successful startup needs its shutdown with the token it
// gave. Nothing of the layer needs it to run; it is kept for the callers.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

} // namespace Gdiplus
