// Pictures, blocks and conversions shared by the video effect tests.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/ImageKit/tests/KitReference.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace effectfix {

using Bytes = std::vector<uint8_t>;
using kitref::Pic;

// If the lock fails the bitmap comes back without the picture's pixels, and no error is reported.
inline std::unique_ptr<Gdiplus::Bitmap> ToBitmap(const Pic& p)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(p.w, p.h, PixelFormat32bppARGB);
    Gdiplus::Rect whole(0, 0, p.w, p.h);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
        // Copied row by row because the bitmap's stride may differ from width x 4, while the rows
        // of a Pic lie close together.
        for (int y = 0; y < p.h; ++y)
            std::memcpy(static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, &p.px[size_t(y) * size_t(p.w)],
                        size_t(p.w) * 4);
        bitmap->UnlockBits(&data);
    }
    return bitmap;
}

inline Pic ToPic(Gdiplus::Bitmap& bitmap)
{
    Pic p(int(bitmap.GetWidth()), int(bitmap.GetHeight()));
    Gdiplus::Rect whole(0, 0, p.w, p.h);
    Gdiplus::BitmapData data{};
    // Asking for 32-bit ARGB makes GDI+ convert other formats, so pictures can be compared pixel
    // by pixel.
    if (bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
        for (int y = 0; y < p.h; ++y)
            std::memcpy(&p.px[size_t(y) * size_t(p.w)], static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
                        size_t(p.w) * 4);
        bitmap.UnlockBits(&data);
    }
    return p;
}

// 64 x 48 fixtures: coordinate-coded, flat, and a gradient with alpha.
inline Pic Coded(int w = 64, int h = 48)
{
    // At 64 x 48 the first two colours stay below 256 (252 and 235 at most), so each pixel's
    // colour tells its position. The third reaches 283 in the last corner and wraps to 27.
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = kitref::Argb(255, x * 4 % 256, y * 5 % 256, (x * 3 + y * 2) % 256);
    return p;
}
inline Pic Flat(int w = 64, int h = 48) { return Pic(w, h, 0xFF5A8CC8u); }
inline Pic AlphaGradient(int w = 64, int h = 48)
{
    // Alpha grows with x from 0 to 252 at the default width, so no pixel is fully opaque.
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = kitref::Argb(x * 4 % 256, 255 - y * 5 % 256, x * 3 % 256, 128);
    return p;
}

struct Fixture {
    std::string name;
    Pic pic;
};
inline std::vector<Fixture> Fixtures() { return {{"coded", Coded()}, {"flat", Flat()}, {"alpha", AlphaGradient()}}; }

// A block of int32 fields.
inline Bytes Ints(std::initializer_list<int32_t> values)
{
    // Lowest byte first, as the blocks are read: 258 becomes 2, 1, 0, 0. The shift works on an
    // unsigned value so that negative numbers keep their bit pattern.
    Bytes b;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}
// The reverse of Ints; at() throws if the four bytes run past the end.
inline int32_t I32(const Bytes& b, size_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b.at(offset + size_t(i))) << (8 * i);
    return int32_t(v);
}
// The byte is read as signed, so 0xFF gives -1.
inline int I8(const Bytes& b, size_t offset) { return int8_t(b.at(offset)); }

} // namespace effectfix
