/*
 * Turns decoded frames into 32-bit bitmaps, bitmap handles or BGRA rows, BGRA rows into YUV 4:2:0
 * planes, and a bitmap handle into a packed DIB. The frame conversions meet in FrameToBgraRows:
 * the bitmap methods check the frame, prepare a target of its size and pass it down, and the free
 * functions do so through a converter that lives for one call. A longer-lived CFrameConverter
 * reuses its scaler and row buffer, so one object must not serve two threads at once. BgraToYuv420
 * and HBitmapToDib use neither.
 */
#include "FrameConversion.h"

#include "FFApi.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <cstring>
#include <memory>

namespace {

// Whether the frame holds a picture the scaler can read.
bool HasPicture(const FFApi& api, const AVFrame* frame)
{
    // A frame without a format carries -1, so the sign is tested before the cast to AVPixelFormat.
    return frame && frame->data[0] && frame->width > 0 && frame->height > 0 && frame->format >= 0 &&
           api.sws_isSupportedInput(static_cast<AVPixelFormat>(frame->format)) > 0;
}

} // namespace

CFrameConverter::~CFrameConverter()
{
    if (m_scaler && m_api)
        m_api->sws_freeContext(m_scaler);
}

int CFrameConverter::FrameToBgraRows(const AVFrame* frame, uint8_t* target, int stride, int width, int height)
{
    if (!target || width <= 0 || height <= 0 || !CanConvert(frame))
        return -2;
    // sws_getCachedContext gives back the same scaler while sizes and format are unchanged, and
    // otherwise frees it and makes another. Its result must therefore replace m_scaler even when
    // it is null.
    m_scaler = m_api->sws_getCachedContext(m_scaler, frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_BGRA,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return -2;
    // The scaler writes whole blocks of pixels, past the end of a row of
    // some widths: it writes into the kept destination, whose rows are
    // padded, and the rows are copied out.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Rows are rounded up to a multiple of 64 bytes: a width of 101 gives 404 bytes and a padded
    // row of 448. One spare row takes what is written past the last one, and 64 more bytes leave
    // room to move the start to an aligned address.
    const size_t padded = (rowBytes + 63) & ~static_cast<size_t>(63);
    const size_t needed = padded * (static_cast<size_t>(height) + 1) + 64;
    if (m_rows.size() < needed)
        m_rows.resize(needed);
    uint8_t* base = m_rows.data() + ((64 - reinterpret_cast<uintptr_t>(m_rows.data()) % 64) % 64);
    uint8_t* planes[4] = {base, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(padded), 0, 0, 0};
    const int rows = m_api->sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows <= 0)
        return -2;
    for (int y = 0; y < height; ++y)
        std::memcpy(target + static_cast<size_t>(y) * stride, base + static_cast<size_t>(y) * padded, rowBytes);
    return 0;
}

bool CFrameConverter::CanConvert(const AVFrame* frame)
{
    if (!m_api)
        m_api = GetFFApi();
    return m_api && HasPicture(*m_api, frame);
}

int CFrameConverter::FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap)
{
    if (!bitmap || !CanConvert(frame))
        return -2;
    auto picture = std::make_unique<Gdiplus::Bitmap>(frame->width, frame->height, PixelFormat32bppRGB);
    if (picture->GetLastStatus() != Gdiplus::Ok)
        return -2;
    Gdiplus::Rect whole(0, 0, frame->width, frame->height);
    Gdiplus::BitmapData data{};
    if (picture->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppRGB, &data) != Gdiplus::Ok)
        return -2;
    const int ret = FrameToBgraRows(frame, static_cast<uint8_t*>(data.Scan0), data.Stride, frame->width, frame->height);
    // The bitmap is unlocked before the result is looked at, so the failure path does not destroy
    // a locked bitmap. Until release() the unique_ptr owns it.
    picture->UnlockBits(&data);
    if (ret < 0)
        return ret;
    *bitmap = picture.release();
    return 0;
}

int CFrameConverter::FrameToBitmapHandle(AVFrame* frame, HBITMAP* bitmap)
{
    if (!bitmap || !CanConvert(frame))
        return -2;
    const size_t stride = static_cast<size_t>(frame->width) * 4;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(frame->height));
    int ret = FrameToBgraRows(frame, pixels.data(), static_cast<int>(stride), frame->width, frame->height);
    if (ret < 0)
        return ret;
    // CreateBitmap copies the pixels, so the vector may go when the method returns. The caller
    // owns the handle.
    HBITMAP handle = CreateBitmap(frame->width, frame->height, 1, 32, pixels.data());
    if (!handle)
        return -2;
    *bitmap = handle;
    return 0;
}

int FrameToGdiBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap)
{
    CFrameConverter converter;
    return converter.FrameToBitmap(frame, bitmap);
}

int FrameToDDB(AVFrame* frame, HBITMAP* bitmap)
{
    CFrameConverter converter;
    return converter.FrameToBitmapHandle(frame, bitmap);
}

int FrameToBgra(const AVFrame* frame, uint8_t* const destination[4], const int destinationLineSizes[4],
                int& destinationWidth, int& destinationHeight)
{
    if (!frame || !destination || !destination[0] || !destinationLineSizes)
        return -2;
    // One size at zero or below replaces both with the frame's own, and the caller sees them
    // through the references even if the conversion then fails.
    if (destinationWidth <= 0 || destinationHeight <= 0) {
        destinationWidth = frame->width;
        destinationHeight = frame->height;
    }
    CFrameConverter converter;
    return converter.FrameToBgraRows(frame, destination[0], destinationLineSizes[0], destinationWidth,
                                     destinationHeight);
}

int BgraToYuv420(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceLineSize,
                 uint8_t* const destination[4], int& destinationWidth, int& destinationHeight,
                 const int destinationLineSizes[4])
{
    if (!source)
        return -1;
    const FFApi* api = GetFFApi();
    if (!api || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0 ||
        !destination || !destinationLineSizes)
        return -2;
    SwsContext* scaler = api->sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGRA, destinationWidth,
                                             destinationHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                             nullptr);
    if (!scaler)
        return -2;
    const uint8_t* planes[4] = {source, nullptr, nullptr, nullptr};
    const int strides[4] = {sourceLineSize, 0, 0, 0};
    const int rows = api->sws_scale(scaler, planes, strides, 0, sourceHeight, destination, destinationLineSizes);
    api->sws_freeContext(scaler);
    return rows;
}

// A caller that brings its own block must give it room for the 40-byte header, the colour table
// and the rows together.
int HBitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, uint8_t** block, HGLOBAL* memory)
{
    BITMAP shape{};
    if (!bitmap || !block || !fileHeader || GetObject(bitmap, sizeof(shape), &shape) == 0)
        return 0;
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    const WORD bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : depth <= 24 ? 24 : 32;
    // The table has 2^bits entries of 4 bytes: 4 << 8 gives 1024 bytes at 8 bits, and deeper
    // bitmaps have none.
    const DWORD table = bits <= 8 ? 4u << bits : 0;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = shape.bmWidth;
    header.biHeight = -shape.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bits;
    // Rows are rounded up to 4 bytes: at 24 bits a width of 101 gives (2424 + 31) / 32 = 76 units
    // of 4, so 304 bytes a row.
    const DWORD imageSize = ((static_cast<DWORD>(bits) * shape.bmWidth + 31) / 32) * 4 * shape.bmHeight;
    if (!*block) {
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, imageSize + table + sizeof(BITMAPINFOHEADER));
        if (!handle) {
            ReleaseDC(nullptr, screen);
            return 0;
        }
        *block = static_cast<uint8_t*>(GlobalLock(handle));
        if (memory)
            *memory = handle;
    }
    std::memcpy(*block, &header, sizeof(header));
    HPALETTE previous = SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(screen);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), *block + sizeof(header) + table,
              reinterpret_cast<BITMAPINFO*>(*block), DIB_RGB_COLORS);
    if (previous)
        SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    std::memset(fileHeader, 0, sizeof(*fileHeader));
    fileHeader->bfType = 0x4D42; // "BM"
    // Both values count the file header although it is returned apart from the block: 54 is its 14
    // bytes plus the 40 of the info header.
    fileHeader->bfSize = table + imageSize + 54;
    fileHeader->bfOffBits = table + 54;
    return 1;
}
