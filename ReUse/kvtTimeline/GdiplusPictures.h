// Pictures of the project through GDI+: clip pictures loaded from picture
// files, and cursor pictures, whose bitmaps become PNG files through two
// working files and whose PNG bytes become bitmaps on a white background
// through a temporary file.
#pragma once

#include "ProjectServices.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <memory>
#include <mutex>

// A clip picture held as a GDI+ image.
class GdiplusClipPicture : public ClipPicture {
public:
    explicit GdiplusClipPicture(std::unique_ptr<Gdiplus::Image> image) : m_image(std::move(image)) {}
    int Width() const override { return static_cast<int>(m_image->GetWidth()); }
    int Height() const override { return static_cast<int>(m_image->GetHeight()); }
    // Null for a size that no picture can have.
    PicturePtr Resized(int width, int height) const override;
    Gdiplus::Image* Image() const { return m_image.get(); }
    // The picture in 32-bit straight ARGB, converted on the first call and
    // kept (the image itself when it is a bitmap stored so); null when no
    // conversion can be made. For pictures that nobody changes, such as a
    // picture clip's own.
    Gdiplus::Bitmap* Argb() const;
    // The ARGB form of an opaque picture scaled to width x height as
    // Graphics::DrawImage with the mode scales it, for a picture drawn at
    // one size frame after frame: made on the second call in a row for that
    // size and mode, and kept while the calls ask for it again. A call for
    // another size or mode ends the form given before and gives null (the
    // caller draws scaled itself), so sizes that change on every frame, as
    // in a zoom, make no copy at all. Drawn 1 : 1 it lays the pixels of the
    // scaled drawing, within rounding. At the picture's own size, the ARGB
    // form itself. Null for a picture with pixels that are not opaque or
    // when no copy can be made.
    Gdiplus::Bitmap* ArgbScaled(int width, int height, Gdiplus::InterpolationMode mode) const;

private:
    std::unique_ptr<Gdiplus::Image> m_image;
    mutable std::once_flag m_argbOnce;
    mutable std::unique_ptr<Gdiplus::Bitmap> m_converted;
    mutable Gdiplus::Bitmap* m_argb = nullptr;
    mutable std::once_flag m_opaqueOnce;
    mutable bool m_opaque = false;
    mutable std::mutex m_scaledLock;
    mutable std::unique_ptr<Gdiplus::Bitmap> m_scaled;
    // The size and mode of the last call for a scaled form.
    mutable int m_askedWidth = 0, m_askedHeight = 0;
    mutable Gdiplus::InterpolationMode m_askedMode = Gdiplus::InterpolationModeDefault;
};

// The GDI+ image behind a clip picture (null for a picture of another kind).
inline Gdiplus::Image* GdiplusImageOf(const PicturePtr& picture)
{
    auto* held = dynamic_cast<GdiplusClipPicture*>(picture.get());
    return held ? held->Image() : nullptr;
}

// A picture that nobody changes (a picture clip's own, a play item's copy
// of it) as the holder of its kept forms; null for a picture of another kind.
inline const GdiplusClipPicture* KeptPictureOf(const PicturePtr& picture)
{
    return dynamic_cast<const GdiplusClipPicture*>(picture.get());
}

// A full-size 32-bit straight ARGB copy of the image; null when none can
// be made.
std::unique_ptr<Gdiplus::Bitmap> CopyToArgb(Gdiplus::Image* image);

// The picture of a picture file; null when the file gives no picture.
std::shared_ptr<GdiplusClipPicture> LoadClipPicture(const CString& path);

class GdiplusCursorPictureCodec : public CursorPictureCodec {
public:
    // Saves the bitmap as "TempCur.dat" (BMP) in the working folder,
    // converts it into "TempCur2.dat" (PNG) and hands back that file's bytes.
    std::vector<uint8_t> EncodePng(HBITMAP bitmap, const CString& workFolder) override;
    BitmapPtr DecodePng(const std::vector<uint8_t>& png, const CString& tempFile) override;
};
