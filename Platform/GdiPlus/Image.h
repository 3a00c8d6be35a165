// Images and bitmaps of our GDI+ layer. A picture is decoded completely when
// it is loaded (no file or stream stays open) and kept with straight alpha
// in its stored pixel format; LockBits, GetPixel and SetPixel read and write
// those pixels exactly. Bitmap adds no data to Image, so an Image pointer
// from FromFile may be used as a Bitmap, as GDI+ callers do.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlusTypes.h"
#include "Platform/Kernel/WinStream.h"

#include <memory>

namespace Gdiplus {

class Graphics;
class Image;
class Bitmap;

namespace Internal {
struct ImageData;
// The pixels of an image, for the rest of the layer.
ImageData* ImageDataOf(Image* image);
// A new Bitmap that takes the pixels.
Bitmap* NewBitmap(std::unique_ptr<ImageData> data);
} // namespace Internal

class Image {
public:
    // A failed load leaves an image of size 0 whose GetLastStatus tells why
    // (FileNotFound, UnknownImageFormat, OutOfMemory for unreadable data).
    explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    explicit Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A deep copy in the same format, or null when there is nothing to copy.
    virtual Image* Clone();

    // Encodes with the encoder of the class id (GetImageEncoders) and writes
    // the file only when encoding succeeded; nothing is left behind on failure.
    Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);
    Status Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);

    UINT GetWidth();
    UINT GetHeight();
    PixelFormat GetPixelFormat();
    ImageType GetType();
    Status GetRawFormat(GUID* format);
    REAL GetHorizontalResolution();
    REAL GetVerticalResolution();
    Status GetBounds(RectF* srcRect, Unit* srcUnit);
    Status GetPhysicalDimension(SizeF* size);
    UINT GetFlags();

    // An independent 32bppARGB copy scaled to the size (the image's own
    // size when both are 0), drawn with high-quality filtering.
    Image* GetThumbnailImage(UINT thumbWidth, UINT thumbHeight, GetThumbnailImageAbort callback = nullptr,
                             VOID* callbackData = nullptr);
    Status RotateFlip(RotateFlipType rotateFlipType);

    INT GetPaletteSize();
    Status GetPalette(ColorPalette* palette, INT size);
    Status SetPalette(const ColorPalette* palette);

    // The status of the last call, reset to Ok by reading it.
    Status GetLastStatus() const;

protected:
    Image();
    Status SetStatus(Status status) const
    {
        if (status != Ok)
            m_lastStatus = status;
        return status;
    }
    void LoadFromBytes(const BYTE* data, size_t size);
    void LoadFromStream(IStream* stream);

    std::unique_ptr<Internal::ImageData> m_data;
    mutable Status m_lastStatus = Ok;

    friend Internal::ImageData* Internal::ImageDataOf(Image* image);
    friend Bitmap* Internal::NewBitmap(std::unique_ptr<Internal::ImageData> data);
};

class Bitmap : public Image {
public:
    explicit Bitmap(const WCHAR* filename, BOOL useIcm = FALSE);
    explicit Bitmap(IStream* stream, BOOL useIcm = FALSE);
    // A zeroed bitmap (transparent black) of the size and format.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A bitmap over rows that the caller keeps (they must outlive it); a
    // null scan0 makes a bitmap with rows of its own.
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    // A 32bppPARGB bitmap with the resolution of the graphics.
    Bitmap(INT width, INT height, Graphics* target);
    // A copy of a GDI bitmap's pixels: 32bppRGB, 24bppRGB or (8 bits and
    // fewer) 8bppIndexed with the colours GDI reports; the palette handle
    // is not needed for that.
    Bitmap(HBITMAP hbm, HPALETTE hpal);
    // A copy of a packed device-independent bitmap (header, table) and its rows.
    Bitmap(const BITMAPINFO* gdiBitmapInfo, VOID* gdiBitmapData);

    static Bitmap* FromFile(const WCHAR* filename, BOOL useIcm = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useIcm = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
    static Bitmap* FromBITMAPINFO(const BITMAPINFO* gdiBitmapInfo, VOID* gdiBitmapData);

    using Image::Clone;
    // A copy of a part in a format (PixelFormatDontCare: the bitmap's own);
    // null when the rectangle does not lie inside the bitmap.
    Bitmap* Clone(const Rect& rect, PixelFormat format);
    Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format);
    Bitmap* Clone(const RectF& rect, PixelFormat format);
    Bitmap* Clone(REAL x, REAL y, REAL width, REAL height, PixelFormat format);

    // One lock at a time. Without ImageLockModeUserInputBuf the caller gets
    // the stored rows themselves when the format matches, else a converted
    // copy that UnlockBits writes back for ImageLockModeWrite.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);

    Status GetPixel(INT x, INT y, Color* color);
    Status SetPixel(INT x, INT y, const Color& color);
    Status SetResolution(REAL xdpi, REAL ydpi);

    // A new 32-bit top-down DIB section holding the picture composed over
    // the background colour, premultiplied as AlphaBlend takes it (an opaque
    // background gives an opaque picture).
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);

protected:
    Bitmap() = default;
    friend Bitmap* Internal::NewBitmap(std::unique_ptr<Internal::ImageData> data);
};

} // namespace Gdiplus
