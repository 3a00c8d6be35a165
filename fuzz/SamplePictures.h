// Small pictures written by our own encoders, for the seeds and for the
// files that resource scripts name: BMP, PNG, JPEG, GIF, TIFF, and icon and
// cursor files that hold a BMP's device-independent bitmap with its mask.
#pragma once

#include "Platform/GdiPlus/Codecs.h"

#include <cstdint>
#include <vector>

namespace fuzzing {

using PictureBytes = std::vector<uint8_t>;

// A w x h picture of the format with a gradient and a transparent corner.
inline Gdiplus::Internal::ImageData SamplePicture(UINT w, UINT h, Gdiplus::PixelFormat format = PixelFormat32bppARGB)
{
    Gdiplus::Internal::ImageData image;
    image.Allocate(w, h, format);
    const UINT bytes = (Gdiplus::GetPixelFormatSize(format) + 7) / 8;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w * bytes; ++x)
            image.Row(y)[x] = static_cast<BYTE>((x * 37 + y * 91) ^ (x == 3 ? 0 : 0xFF));
    return image;
}

enum class PictureKind { Bmp, Png, Jpeg, Gif, Tiff };

inline PictureBytes EncodeSample(PictureKind kind, UINT w, UINT h)
{
    using namespace Gdiplus::Internal;
    const ImageData image = SamplePicture(w, h);
    std::vector<BYTE> out;
    switch (kind) {
    case PictureKind::Bmp: EncodeBmp(image, out); break;
    case PictureKind::Png: EncodePng(image, out); break;
    case PictureKind::Jpeg: EncodeJpeg(image, 75, out); break;
    case PictureKind::Gif: EncodeGif(image, out); break;
    case PictureKind::Tiff: EncodeTiff(image, out); break;
    }
    return PictureBytes(out.begin(), out.end());
}

inline void Put16(PictureBytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(PictureBytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// An icon (or cursor, hotspot 1,1) file of one w x w image: the BMP
// encoder's bitmap without its file header, its height doubled for the
// 1-bit mask that follows the pixels.
inline PictureBytes IconSample(bool cursor, UINT w)
{
    const PictureBytes bmp = EncodeSample(PictureKind::Bmp, w, w);
    PictureBytes dib(bmp.begin() + 14, bmp.end());
    Put32(dib, 8, 2 * w);
    dib.resize(dib.size() + ((w + 31) / 32) * 4 * w, 0);
    PictureBytes file(6 + 16 + dib.size(), 0);
    Put16(file, 2, cursor ? 2 : 1);
    Put16(file, 4, 1);
    file[6] = static_cast<uint8_t>(w);
    file[7] = static_cast<uint8_t>(w);
    Put16(file, 10, cursor ? 1 : 1);
    Put16(file, 12, cursor ? 1 : 32);
    Put32(file, 14, static_cast<uint32_t>(dib.size()));
    Put32(file, 18, 6 + 16);
    for (size_t i = 0; i < dib.size(); ++i)
        file[6 + 16 + i] = dib[i];
    return file;
}

} // namespace fuzzing
