// The imaging kit: 32-bit pictures and the pixel operations that the video
// effects and the image editor's filters run on them. A picture either
// keeps rows of its own or lies over rows that someone else keeps, such as
// the locked pixels of a GDI+ bitmap, so an operation can change a frame in
// place without copying it.
//
// Pixels are four bytes in memory order blue, green, red, alpha (straight
// alpha), rows top-down. The operations change blue, green and red and
// leave alpha as it is.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/GdiPlus/ImageData.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ImageKit {

// Memory for rows of pixels: the GDI+ layer's pooled blocks (pictures of
// one size come and go many times), left as they come unless a value is
// given.
template <class T>
using RowBuffer = Gdiplus::Internal::PixelBuffer<T>;

class Image32 {
public:
    // An empty picture.
    Image32() = default;
    // A picture with rows of its own, all bytes zero (transparent black).
    Image32(int width, int height);
    // The same with its bytes left as they come, for a caller that writes
    // every one.
    struct Uninitialised {};
    Image32(int width, int height, Uninitialised);
    // A picture over rows that the caller keeps for as long as it is used;
    // stride is the distance in bytes from one row to the next.
    Image32(BYTE* pixels, int width, int height, int stride);
    Image32(const Image32&) = delete;
    Image32& operator=(const Image32&) = delete;
    friend std::unique_ptr<Gdiplus::Bitmap> NewBitmapOf(Image32&& pixels, bool opaque);
    Image32(Image32&& other) noexcept;
    Image32& operator=(Image32&& other) noexcept;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    // True for rows of its own (not a view over someone's).
    bool OwnsRows() const { return m_pixels && m_pixels == m_own.data(); }
    BYTE* Row(int y) { return m_pixels + static_cast<ptrdiff_t>(y) * m_stride; }
    const BYTE* Row(int y) const { return m_pixels + static_cast<ptrdiff_t>(y) * m_stride; }

private:
    RowBuffer<BYTE> m_own;
    BYTE* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

// A new 32bppARGB bitmap of a picture's pixels: rows of its own are taken
// over without a copy (the picture is left empty), a view's are copied.
// opaque says that the caller has seen every fourth byte be 255. Null for
// an empty picture or when memory runs out.
std::unique_ptr<Gdiplus::Bitmap> NewBitmapOf(Image32&& pixels, bool opaque);

// The pixels of a whole GDI+ bitmap locked while the object lives, as
// 32bppARGB (or another 32-bit format: 32bppRGB gives alpha 255), with a
// picture over them. A bitmap stored in another format is converted on
// locking and, when the mode includes writing, converted back on
// unlocking. IsLocked is false when the bitmap is null or refuses the lock
// (already locked, an image without pixels); the picture is then empty.
class LockedBitmap {
public:
    explicit LockedBitmap(Gdiplus::Bitmap* bitmap,
                          UINT mode = Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                          Gdiplus::PixelFormat format = PixelFormat32bppARGB);
    ~LockedBitmap();
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;

    bool IsLocked() const { return m_locked; }
    Image32& Image() { return m_image; }

private:
    Gdiplus::Bitmap* m_bitmap;
    Gdiplus::BitmapData m_data{};
    bool m_locked = false;
    Image32 m_image;
};

// Brightness and contrast through one table for blue, green and red. Both
// values are first clamped to -100..100; a level v becomes
//   (v - 128) x (contrast + 100) / 100 + brightness + 128,
// rounded to the nearest integer (halves upward) and clamped to 0..255.
void BrightnessContrastTable(int brightness, int contrast, BYTE table[256]);
void AdjustBrightnessContrast(Image32& image, int brightness, int contrast);

// Hue and saturation over standard HSL. Both values are first clamped to
// -100..100. With r, g, b the levels / 255, M = max(r, g, b), m = min:
//   L = (M + m) / 2; S = 0 when M = m, else (M - m) / (M + m) for L <= 1/2
//   and (M - m) / (2 - M - m) above; H (degrees) = 60 x ((g - b) / (M - m)
//   mod 6) when M = r, 60 x ((b - r) / (M - m) + 2) when M = g, and
//   60 x ((r - g) / (M - m) + 4) when M = b.
// Then H' = H + hue x 180 / 100 wrapped into 0..360, S' = min(1, S x
// (saturation + 100) / 100), L kept, and back:
//   C = (1 - |2L - 1|) x S', X = C x (1 - |(H' / 60) mod 2 - 1|),
//   (r', g', b') = (C, X, 0), (X, C, 0), (0, C, X), (0, X, C), (X, 0, C) or
//   (C, 0, X) for H' / 60 in [0, 1), [1, 2) ... [5, 6), each + (L - C / 2),
// and every level rounded to the nearest of 0..255. Greys (M = m) stay as
// they are.
void AdjustHueSaturation(Image32& image, int hue, int saturation);

} // namespace ImageKit
