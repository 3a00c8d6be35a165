// GIF files through giflib. Reading takes the first picture of the file onto
// its logical screen as an 8bppIndexed bitmap; a transparent colour index
// becomes a palette entry of alpha 0. A screen larger than the file's data
// could paint (DataCanHold) shrinks to the picture's extent.
//
// Writing chooses its palette deterministically:
//  1. An indexed bitmap keeps its own palette; its first entry with alpha
//     below 128 becomes the transparent index.
//  2. Otherwise, when the picture has at most 256 colours (pixels with alpha
//     below 128 count as one transparent colour), the palette is exactly
//     those colours in ascending 0xRRGGBB order, followed by the transparent
//     entry (black, alpha 0) when there is one.
//  3. Otherwise the palette is the fixed 6 x 7 x 6 cube: red and blue at the
//     levels round(i * 255 / 5), green at round(i * 255 / 6), red varying
//     slowest, then the transparent entry when needed; each pixel takes the
//     nearest level of each channel, without dithering.
// The colour table is padded with black to the next power of two.
#include "Platform/GdiPlus/Codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace Gdiplus::Internal {

namespace {

struct ReadSource {
    const BYTE* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<ReadSource*>(gif->UserData);
    size_t count = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), source->size - source->pos);
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
    return static_cast<int>(count);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Closes the reader on every way out.
struct GifReader {
    GifFileType* gif = nullptr;
    ~GifReader()
    {
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

// The encoder's palette for an image: the colours and the index of every
// pixel, row by row; `transparent` is the index of the transparent entry or -1.
struct IndexedPicture {
    std::vector<ARGB> palette;
    std::vector<BYTE> indices;
    int transparent = -1;
};

BYTE CubeLevel(BYTE value, int levels) { return static_cast<BYTE>((value * (levels - 1) + 127) / 255); }
BYTE CubeValue(int index, int levels) { return static_cast<BYTE>((index * 255 + (levels - 1) / 2) / (levels - 1)); }

} // namespace

Status DecodeGif(const BYTE* data, size_t size, ImageData& out)
{
    ReadSource source{data, size, 0};
    GifReader reader;
    int error = 0;
    reader.gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!reader.gif)
        return OutOfMemory;
    GifFileType* gif = reader.gif;
    int transparent = -1;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return OutOfMemory;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return OutOfMemory;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return OutOfMemory;
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            break;
        }
    } while (record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
        return OutOfMemory;

    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || !ValidImageSize(desc.Width, desc.Height) ||
        !DataCanHold(static_cast<unsigned long long>(desc.Width) * desc.Height, size - source.pos))
        return OutOfMemory;
    const long long extentW = static_cast<long long>(desc.Left) + desc.Width;
    const long long extentH = static_cast<long long>(desc.Top) + desc.Height;
    long long screenW = gif->SWidth > 0 ? gif->SWidth : extentW;
    long long screenH = gif->SHeight > 0 ? gif->SHeight : extentH;
    // A screen beyond what the file's data could ever paint is cut to the
    // picture's extent; a picture placed far beyond its data is refused.
    if (!DataCanHold(static_cast<unsigned long long>(screenW) * static_cast<unsigned long long>(screenH), size)) {
        screenW = std::min(screenW, extentW);
        screenH = std::min(screenH, extentH);
        if (!DataCanHold(static_cast<unsigned long long>(screenW) * static_cast<unsigned long long>(screenH), size))
            return OutOfMemory;
    }
    if (!ValidImageSize(screenW, screenH))
        return OutOfMemory;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0)
        return OutOfMemory;
    if (!out.Allocate(static_cast<UINT>(screenW), static_cast<UINT>(screenH), PixelFormat8bppIndexed))
        return OutOfMemory;
    out.palette.assign(256, 0xFF000000u);
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        out.palette[i] = Color::MakeARGB(255, c.Red, c.Green, c.Blue);
    }
    BYTE background = static_cast<BYTE>(gif->SBackGroundColor);
    if (transparent >= 0 && transparent < 256) {
        out.palette[transparent] &= 0x00FFFFFFu;
        out.paletteFlags = PaletteFlagsHasAlpha;
        background = static_cast<BYTE>(transparent);
    }
    for (UINT y = 0; y < out.height; ++y)
        std::memset(out.Row(y), background, out.width);

    // Rows are read in file order (interlaced pictures in their four passes)
    // and copied onto the screen where they fall inside it.
    std::vector<GifPixelType> line(desc.Width);
    std::vector<int> order;
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < desc.Height; ++y)
            order.push_back(y);
    }
    for (int y : order) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
            break; // a truncated picture keeps the rows read so far
        long long screenY = static_cast<long long>(desc.Top) + y;
        if (screenY < 0 || screenY >= screenH)
            continue;
        BYTE* dst = out.Row(static_cast<UINT>(screenY));
        for (int x = 0; x < desc.Width; ++x) {
            long long screenX = static_cast<long long>(desc.Left) + x;
            if (screenX >= 0 && screenX < screenW)
                dst[screenX] = line[x];
        }
    }
    out.rawFormat = ImageFormatGIF;
    return Ok;
}

static IndexedPicture ToIndexedPicture(const ImageData& image)
{
    IndexedPicture picture;
    UINT w = image.width, h = image.height;
    picture.indices.resize(static_cast<size_t>(w) * h);
    if (IsIndexedPixelFormat(image.format)) {
        picture.palette = image.palette;
        for (size_t i = 0; i < picture.palette.size(); ++i)
            if ((picture.palette[i] >> 24) < 128) {
                picture.transparent = static_cast<int>(i);
                break;
            }
        UINT depth = GetPixelFormatSize(image.format);
        for (UINT y = 0; y < h; ++y) {
            const BYTE* row = image.Row(y);
            for (UINT x = 0; x < w; ++x) {
                BYTE index = depth == 8 ? row[x]
                             : depth == 4 ? ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4))
                                          : ((row[x >> 3] >> (7 - (x & 7))) & 1);
                picture.indices[static_cast<size_t>(y) * w + x] = index;
            }
        }
        return picture;
    }

    std::vector<ARGB> pixels(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
        ReadArgbRow(image, y, &pixels[static_cast<size_t>(y) * w]);
    bool anyTransparent = false;
    std::map<DWORD, BYTE> exact; // 0xRRGGBB -> index, ordered
    bool fits = true;
    for (ARGB c : pixels) {
        if ((c >> 24) < 128) {
            anyTransparent = true;
            continue;
        }
        if (fits) {
            exact.emplace(c & 0x00FFFFFFu, 0);
            if (exact.size() + (anyTransparent ? 1 : 0) > 256)
                fits = false;
        }
    }
    if (fits && exact.size() + (anyTransparent ? 1 : 0) > 256)
        fits = false;
    if (fits) {
        for (auto& [rgb, index] : exact) {
            index = static_cast<BYTE>(picture.palette.size());
            picture.palette.push_back(0xFF000000u | rgb);
        }
    } else {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    picture.palette.push_back(Color::MakeARGB(255, CubeValue(r, 6), CubeValue(g, 7), CubeValue(b, 6)));
    }
    if (anyTransparent) {
        picture.transparent = static_cast<int>(picture.palette.size());
        picture.palette.push_back(0x00000000u);
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
        ARGB c = pixels[i];
        if ((c >> 24) < 128) {
            picture.indices[i] = static_cast<BYTE>(picture.transparent);
        } else if (fits) {
            picture.indices[i] = exact[c & 0x00FFFFFFu];
        } else {
            int r = CubeLevel(static_cast<BYTE>(c >> 16), 6), g = CubeLevel(static_cast<BYTE>(c >> 8), 7),
                b = CubeLevel(static_cast<BYTE>(c), 6);
            picture.indices[i] = static_cast<BYTE>((r * 7 + g) * 6 + b);
        }
    }
    return picture;
}

Status EncodeGif(const ImageData& image, std::vector<BYTE>& out)
{
    if (image.width > 65535 || image.height > 65535)
        return InvalidParameter;
    out.clear();
    IndexedPicture picture = ToIndexedPicture(image);
    int colors = 2, bits = 1;
    while (colors < static_cast<int>(picture.palette.size()) && colors < 256)
        colors <<= 1, ++bits;
    std::vector<GifColorType> table(colors, GifColorType{0, 0, 0});
    for (int i = 0; i < colors && i < static_cast<int>(picture.palette.size()); ++i) {
        ARGB c = picture.palette[i];
        table[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                static_cast<GifByteType>(c)};
    }
    ColorMapObject* map = GifMakeMapObject(colors, table.data());
    if (!map)
        return OutOfMemory;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return GenericError;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, static_cast<int>(image.width), static_cast<int>(image.height), bits, 0, map) !=
              GIF_ERROR;
    if (ok && picture.transparent >= 0) {
        GifByteType control[4] = {0x01, 0, 0, static_cast<GifByteType>(picture.transparent)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
    }
    if (ok)
        ok = EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false,
                              nullptr) != GIF_ERROR;
    for (UINT y = 0; ok && y < image.height; ++y)
        ok = EGifPutLine(gif, &picture.indices[static_cast<size_t>(y) * image.width],
                         static_cast<int>(image.width)) != GIF_ERROR;
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    GifFreeMapObject(map);
    if (!ok) {
        out.clear();
        return GenericError;
    }
    return Ok;
}

} // namespace Gdiplus::Internal
