/*
 * Converts between a GDI+ picture and the kit image that filters work on. MakeLayerWorkImage
 * blends the colours over white row by row and keeps the alpha; MakeLayerPicture and
 * TakeLayerPicture share PictureOfWorkRows, which undoes that blend. Both directions carry an
 * opaque flag, so rows without transparency skip the arithmetic.
 */
#include "Vidmeld/ImageEditor/LayerWorkImage.h"

#include "Platform/GdiPlus/ImageData.h"
#include "Platform/ImageKit/ImageKit.h"

#include <algorithm>
#include <cstring>

namespace {

// c over white at alpha a, and back.
BYTE OverWhite(BYTE c, BYTE a) { return static_cast<BYTE>((c * a + 255 * (255 - a) + 127) / 255); }

// Inverts OverWhite; a must not be 0, as it is the divisor. Colour 100 at alpha 128 became 177,
// and (50 * 255 + 64) / 128 gives 100 again. A changed copy can hold c below 255 - a, which makes
// the value negative, hence the clamp.
BYTE OutOfWhite(BYTE c, BYTE a)
{
    const int value = ((static_cast<int>(c) - (255 - a)) * 255 + a / 2) / a;
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

// True when every pixel of a 32-bit row has alpha 255.
bool RowIsOpaque(const BYTE* row, int width)
{
    return Gdiplus::Internal::RowOpaque(reinterpret_cast<const Gdiplus::ARGB*>(row), static_cast<UINT>(width));
}

bool IsOpaqueWork(const ImageKit::KitImage& work)
{
    return !work.AlphaIsValid() && !work.IsTransparent() && !work.AlphaPaletteIsEnabled();
}

// The picture of a working copy's pixels (ToImage32's), taken out of white
// in place where their alpha lies between 0 and 255.
std::unique_ptr<Gdiplus::Bitmap> PictureOfWorkRows(ImageKit::Image32&& rows, bool opaque)
{
    const int width = rows.Width(), height = rows.Height();
    for (int y = 0; y < height && !opaque; ++y) {
        BYTE* to = rows.Row(y);
        if (RowIsOpaque(to, width))
            continue;
        for (int x = 0; x < width; ++x, to += 4) {
            const BYTE a = to[3];
            // Alpha 0 would divide by zero, and alpha 255 would change nothing.
            if (a != 0 && a != 255) {
                to[0] = OutOfWhite(to[0], a);
                to[1] = OutOfWhite(to[1], a);
                to[2] = OutOfWhite(to[2], a);
            }
        }
    }
    return ImageKit::NewBitmapOf(std::move(rows), opaque);
}

} // namespace

bool MakeLayerWorkImage(Gdiplus::Bitmap* picture, ImageKit::KitImage& work)
{
    if (!picture)
        return false;
    const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
    if (width <= 0 || height <= 0)
        return false;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // GDI+ delivers 32-bit ARGB here whatever the picture's own format.
    if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    // Left uninitialised because the loop below writes each row in full.
    ImageKit::Image32 pixels(width, height, ImageKit::Image32::Uninitialised{});
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        // Stride can be negative for bottom-up rows, so the offset is signed.
        const BYTE* from = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        BYTE* to = pixels.Row(y);
        // An opaque row is the same over white.
        if (RowIsOpaque(from, width)) {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
            continue;
        }
        // One such row is enough to clear the flag for the whole picture.
        opaque = false;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const BYTE a = from[3];
            if (a == 255) {
                std::memcpy(to, from, 4);
                continue;
            }
            to[0] = OverWhite(from[0], a);
            to[1] = OverWhite(from[1], a);
            to[2] = OverWhite(from[2], a);
            to[3] = a;
        }
    }
    picture->UnlockBits(&data);
    return work.CreateFromImage32(std::move(pixels), opaque);
}

std::unique_ptr<Gdiplus::Bitmap> MakeLayerPicture(const ImageKit::KitImage& work)
{
    if (!work.IsValid())
        return nullptr;
    return PictureOfWorkRows(work.ToImage32(), IsOpaqueWork(work));
}

std::unique_ptr<Gdiplus::Bitmap> TakeLayerPicture(ImageKit::KitImage& work)
{
    if (!work.IsValid())
        return nullptr;
    // Asked first, because TakeImage32 empties the copy whose alpha state decides this.
    const bool opaque = IsOpaqueWork(work);
    return PictureOfWorkRows(work.TakeImage32(), opaque);
}
