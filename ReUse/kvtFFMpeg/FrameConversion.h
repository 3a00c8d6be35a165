// Picture conversions between the decoders' and encoders' frames and the
// platform's bitmaps, through the loaded scaler (FFApi.h).
//
// - Frames are converted from their own pixel format (planar and packed
//   YUV of every subsampling, full-range JPEG YUV, NV12, grey, RGB...); a
//   frame is never changed by a conversion (its rows are read top-down as
//   they are, the bitmaps come out upright).
// - CFrameConverter keeps one scaler (and the destination of handle
//   conversions) from picture to picture while size and format stay; the
//   free functions make one for the call.
// - Every failure (no libraries, a frame without a picture, a size or
//   format the scaler cannot take, no memory) gives -2 and no output.
#pragma once

#include "FrameConverter.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinStream.h"
#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;
struct FFApi;
namespace Gdiplus {
class Bitmap;
}

class CFrameConverter : public IFrameConverter {
public:
    CFrameConverter() = default;
    ~CFrameConverter() override;
    CFrameConverter(const CFrameConverter&) = delete;
    CFrameConverter& operator=(const CFrameConverter&) = delete;

    // A new upright 32-bit bitmap (PixelFormat32bppRGB) of the frame's size: 0 or -2.
    int FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap) override;
    // A new 32-bit bitmap handle of the frame: 0 or -2.
    int FrameToBitmapHandle(AVFrame* frame, HBITMAP* bitmap) override;
    // Scales the frame into top-down BGRA rows of the destination size: 0 or -2.
    int FrameToBgraRows(const AVFrame* frame, uint8_t* target, int stride, int width, int height);

private:
    // Whether the libraries are there and the frame holds a picture the scaler takes.
    bool CanConvert(const AVFrame* frame);

    const FFApi* m_api = nullptr;
    SwsContext* m_scaler = nullptr;
    std::vector<uint8_t> m_rows; // the scaler's destination (padded rows)
};

// A new upright 32-bit bitmap of the frame (the caller owns it): 0, or -2
// (the out bitmap unchanged).
int FrameToGdiBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap);
// A new 32-bit bitmap handle of the frame: 0, or -2.
int FrameToDDB(AVFrame* frame, HBITMAP* bitmap);
// The frame scaled into the caller's BGRA planes (plane 0, line size 0) at
// the destination size (0 x 0: the frame's own size, written back): 0 or -2.
int FrameToBgra(const AVFrame* frame, uint8_t* const destination[4], const int destinationLineSizes[4],
                int& destinationWidth, int& destinationHeight);
// Top-down BGRA rows to YUV 4:2:0 planes of the destination size: the
// number of rows written, -1 without source pixels, -2 when no scaler
// can be made.
int BgraToYuv420(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceLineSize,
                 uint8_t* const destination[4], int& destinationWidth, int& destinationHeight,
                 const int destinationLineSizes[4]);

// A packed device-independent bitmap of a bitmap handle: the 14-byte file
// header and a block of the 40-byte header, the colour table and the rows
// (bottom-up, the display's depth). A null block is allocated (movable,
// zero-filled global memory, locked; its handle goes to memory). 1, or 0
// when the handle is not a bitmap.
int HBitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, uint8_t** block, HGLOBAL* memory);

// A class without data or behaviour of its own (nothing constructs it).
class CPictureConverter {
public:
    virtual ~CPictureConverter() = default;
};
