/*
 * Holds project pictures as GDI+ images and turns cursor bitmaps into PNG bytes and back.
 * LoadClipPicture makes the picture objects; each one derives an ARGB form and a scaled form from
 * its image on demand and keeps them behind once flags and a lock. The pointers handed out for
 * these forms stay owned by the picture. The cursor codec works through files at places the caller
 * names and decodes by way of LoadClipPicture.
 */
#include "GdiplusPictures.h"

#include "ProjectFileIO.h"

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/Gdi/WinGdi.h"

#include <memory>

namespace {

constexpr COLORREF kBackground = 0xFFFFFF;

BitmapPtr OwnBitmap(HBITMAP bitmap)
{
    return BitmapPtr(bitmap, [](HBITMAP b) { DeleteObject(b); });
}

} // namespace

PicturePtr GdiplusClipPicture::Resized(int width, int height) const
{
    if (width < 1 || height < 1)
        return nullptr;
    Gdiplus::Image* copy = nullptr;
    // A copy at the picture's own size needs no resampling.
    if (static_cast<UINT>(width) == m_image->GetWidth() && static_cast<UINT>(height) == m_image->GetHeight())
        copy = m_image->Clone();
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok) {
        // A failed clone is still an object: it is deleted and the pointer cleared, so that the
        // null test below speaks only for ResizeImage.
        delete copy;
        copy = nullptr;
        ResizeImage(m_image.get(), width, height, &copy);
    }
    if (!copy)
        return nullptr;
    return std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(copy));
}

Gdiplus::Bitmap* GdiplusClipPicture::Argb() const
{
    // m_argb points either at the image itself or at m_converted, so it must not be deleted
    // through this pointer. A failed conversion also uses up the flag, and later calls give null
    // again.
    std::call_once(m_argbOnce, [this] {
        auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(m_image.get());
        if (bitmap && bitmap->GetPixelFormat() == PixelFormat32bppARGB) {
            m_argb = bitmap;
            return;
        }
        m_converted = CopyToArgb(m_image.get());
        m_argb = m_converted.get();
    });
    return m_argb;
}

Gdiplus::Bitmap* GdiplusClipPicture::ArgbScaled(int width, int height, Gdiplus::InterpolationMode mode) const
{
    Gdiplus::Bitmap* argb = Argb();
    if (!argb || width < 1 || height < 1)
        return nullptr;
    // Scaled over a transparent layer, a pixel that is not opaque would come
    // back rounded by its alpha: only opaque pictures are kept scaled.
    std::call_once(m_opaqueOnce, [&] {
        const Gdiplus::Rect whole(0, 0, static_cast<INT>(argb->GetWidth()), static_cast<INT>(argb->GetHeight()));
        Gdiplus::BitmapData data{};
        // Without a lock m_opaque stays false, and the picture counts as not opaque from then on.
        if (argb->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return;
        m_opaque = true;
        for (INT y = 0; y < whole.Height && m_opaque; ++y) {
            // Stride is in bytes and can be negative, so the row offset is worked out signed and
            // in bytes before the cast.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                                      static_cast<ptrdiff_t>(y) * data.Stride);
            // Alpha is the top byte: 0xFF203040 passes, 0x80203040 ends both loops.
            for (INT x = 0; x < whole.Width && m_opaque; ++x)
                m_opaque = (row[x] >> 24) == 0xFF;
        }
        argb->UnlockBits(&data);
    });
    if (!m_opaque)
        return nullptr;
    if (static_cast<UINT>(width) == argb->GetWidth() && static_cast<UINT>(height) == argb->GetHeight())
        return argb;
    std::lock_guard<std::mutex> lock(m_scaledLock);
    // Calls for 320 x 180 three times and then 400 x 225, in one mode, give null, a new form, the
    // same form and null, the last one dropping the form.
    const bool again = width == m_askedWidth && height == m_askedHeight && mode == m_askedMode;
    m_askedWidth = width;
    m_askedHeight = height;
    m_askedMode = mode;
    if (!again) {
        m_scaled.reset();
        return nullptr;
    }
    // Kept only for the size and mode asked for before.
    if (m_scaled)
        return m_scaled.get();
    auto scaled = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (scaled->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    {
        // The Graphics object ends before the bitmap is handed out, so the drawing is finished.
        Gdiplus::Graphics graphics(scaled.get());
        graphics.SetInterpolationMode(mode);
        if (graphics.DrawImage(argb, Gdiplus::Rect(0, 0, width, height)) != Gdiplus::Ok)
            return nullptr;
    }
    m_scaled = std::move(scaled);
    return m_scaled.get();
}

std::unique_ptr<Gdiplus::Bitmap> CopyToArgb(Gdiplus::Image* image)
{
    const INT w = static_cast<INT>(image->GetWidth()), h = static_cast<INT>(image->GetHeight());
    if (w < 1 || h < 1)
        return nullptr;
    // Clone converts the pixels without drawing them; an image that is not a bitmap, such as a
    // metafile, has to be drawn.
    if (auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image)) {
        std::unique_ptr<Gdiplus::Bitmap> copy(bitmap->Clone(0, 0, w, h, PixelFormat32bppARGB));
        if (copy && copy->GetLastStatus() == Gdiplus::Ok)
            return copy;
    }
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics g(copy.get());
    // With the size given, the image's resolution cannot change how large it is drawn.
    g.DrawImage(image, 0, 0, w, h);
    return copy;
}

std::shared_ptr<GdiplusClipPicture> LoadClipPicture(const CString& path)
{
    std::unique_ptr<Gdiplus::Image> image(LoadImageFile(path));
    // GdiplusClipPicture uses its image without a null test, so only a loaded image with a real
    // size gets through.
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
        return nullptr;
    return std::make_shared<GdiplusClipPicture>(std::move(image));
}

std::vector<uint8_t> GdiplusCursorPictureCodec::EncodePng(HBITMAP bitmap, const CString& workFolder)
{
    CString bmpFile = workFolder + "\\TempCur.dat";
    CString pngFile = workFolder + "\\TempCur2.dat";
    // Leftovers go first, so that no file of an earlier call can pass for this one's result.
    ForceDeleteFile(bmpFile);
    ForceDeleteFile(pngFile);
    HPALETTE palette = nullptr;
    FileImage image;
    if (!bitmap || !SaveHBitmapAsImage(bitmap, palette, bmpFile, "image/bmp", 0, 0) ||
        !ConvertImageFile(bmpFile, pngFile, "image/png", 0, 0) || !ReadProjectFile(pngFile, image))
        return {};
    return std::vector<uint8_t>(image.data(), image.data() + image.size());
}

BitmapPtr GdiplusCursorPictureCodec::DecodePng(const std::vector<uint8_t>& png, const CString& tempFile)
{
    if (png.empty())
        return nullptr;
    ForceDeleteFile(tempFile);
    if (!ReplaceProjectFile(tempFile, png))
        return nullptr;
    std::shared_ptr<GdiplusClipPicture> loaded = LoadClipPicture(tempFile);
    if (!loaded)
        return nullptr;
    Gdiplus::Image* image = loaded->Image();
    // The picture drawn over white, so that transparent parts come out white.
    INT width = loaded->Width();
    INT height = loaded->Height();
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    Gdiplus::Color white;
    white.SetFromCOLORREF(kBackground);
    {
        // The Graphics object must release the canvas before GetHBITMAP reads it.
        std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&canvas));
        if (!graphics || graphics->Clear(white) != Gdiplus::Ok ||
            graphics->DrawImage(image, 0, 0, width, height) != Gdiplus::Ok)
            return nullptr;
    }
    HBITMAP handle = nullptr;
    if (canvas.GetHBITMAP(white, &handle) != Gdiplus::Ok || !handle)
        return nullptr;
    return OwnBitmap(handle);
}
