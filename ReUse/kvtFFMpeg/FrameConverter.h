// How the grab entry points of the engine turn a decoded picture into the
// caller's bitmaps. The media reader installs its converter on its engine
// (CFFMpeg::SetFrameConverter); the engine itself draws nothing.
#pragma once

#include "Platform/Kernel/WinTypes.h"

struct AVFrame;
namespace Gdiplus {
class Bitmap;
}

class IFrameConverter {
public:
    virtual ~IFrameConverter() = default;
    // A new 32-bit bitmap of the picture (the caller owns it): 0, or a
    // negative error with no bitmap.
    virtual int FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap) = 0;
    // A new bitmap handle of the picture: 0, or a negative error.
    virtual int FrameToBitmapHandle(AVFrame* frame, HBITMAP* bitmap) = 0;
};
