#include "Vidmeld/ImageEditor/LayerWorkImage.h"

#include <algorithm>
#include <cstring>

namespace {

// c over white at alpha a, and back.
BYTE OverWhite(BYTE c, BYTE a) { return static_cast<BYTE>((c * a + 255 * (255 - a) + 127) / 255); }

BYTE OutOfWhite(BYTE c, BYTE a)
{
    const int value = ((static_cast<int>(c) - (255 - a)) * 255 + a / 2) / a;
    return static_cast<BYTE>(std::clamp(value, 0, 255));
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
    if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    ImageKit::Image32 pixels(width, height, ImageKit::Image32::Uninitialised{});
    for (int y = 0; y < height; ++y) {
        const BYTE* from = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        BYTE* to = pixels.Row(y);
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const BYTE a = from[3];
            to[0] = OverWhite(from[0], a);
            to[1] = OverWhite(from[1], a);
            to[2] = OverWhite(from[2], a);
            to[3] = a;
        }
    }
    picture->UnlockBits(&data);
    return work.CreateFromImage32(std::move(pixels));
}

std::unique_ptr<Gdiplus::Bitmap> MakeLayerPicture(const ImageKit::KitImage& work)
{
    if (!work.IsValid())
        return nullptr;
    const ImageKit::Image32 pixels = work.ToImage32();
    const bool opaque = !work.AlphaIsValid() && !work.IsTransparent() && !work.AlphaPaletteIsEnabled();
    const int width = pixels.Width(), height = pixels.Height();
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        const BYTE* from = pixels.Row(y);
        BYTE* to = static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const BYTE a = opaque ? 255 : from[3];
            if (a == 0 || a == 255) {
                std::memcpy(to, from, 3);
            } else {
                to[0] = OutOfWhite(from[0], a);
                to[1] = OutOfWhite(from[1], a);
                to[2] = OutOfWhite(from[2], a);
            }
            to[3] = a;
        }
    }
    picture->UnlockBits(&data);
    return picture;
}
