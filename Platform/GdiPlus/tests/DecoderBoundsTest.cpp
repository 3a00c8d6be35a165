// Decoders against pictures that declare more than their data can hold: a
// small file must cost a small allocation, whatever size its header claims.
#include "Platform/GdiPlus/Codecs.h"
#include "Platform/GdiPlus/tests/TestSupport.h"
#include "tests/support/LargestAllocation.h"

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

using Bytes = std::vector<BYTE>;

void Put32BigEndian(Bytes& out, DWORD v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(BYTE(v >> (8 * i)));
}

DWORD Crc32(const BYTE* data, size_t size)
{
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PngChunk(Bytes& out, const char* type, const Bytes& body)
{
    Put32BigEndian(out, DWORD(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32BigEndian(out, Crc32(typed.data(), typed.size()));
}

// A GIF of a 2-colour table and one 1 x 1 picture (or one of the frame
// size given, with the same few bytes of data) at (left, top).
Bytes Gif(UINT screenW, UINT screenH, UINT left, UINT top, UINT frameW, UINT frameH)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, screenW);
    Put16(b, screenH);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // global table of 2 colours
    b.push_back(0x2C);
    Put16(b, left);
    Put16(b, top);
    Put16(b, frameW);
    Put16(b, frameH);
    b.push_back(0);
    b.insert(b.end(), {2, 2, 0x4C, 0x01, 0}); // LZW: clear, 0, end
    b.push_back(0x3B);
    return b;
}

// A PNG that declares an RGBA picture of w x h and holds a few bytes of data.
Bytes Png(DWORD w, DWORD h)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32BigEndian(header, w);
    Put32BigEndian(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PngChunk(b, "IHDR", header);
    PngChunk(b, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    PngChunk(b, "IEND", {});
    return b;
}

// An icon file whose one picture is the given PNG file.
Bytes IconOfPng(const Bytes& png)
{
    Bytes b;
    Put16(b, 0), Put16(b, 1), Put16(b, 1);
    b.insert(b.end(), {0, 0, 0, 0});
    Put16(b, 1), Put16(b, 32);
    Put32(b, DWORD(png.size())), Put32(b, 22);
    b.insert(b.end(), png.begin(), png.end());
    return b;
}

// A small JPEG whose frame header is patched to declare w x h.
Bytes Jpeg(UINT w, UINT h)
{
    auto picture = TestPicture(19, 13, PixelFormat24bppRGB, false);
    Bytes b;
    Internal::EncodeWith(EncoderFor(u"image/jpeg"), nullptr, *Internal::ImageDataOf(picture.get()), b);
    for (size_t i = 0; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = BYTE(h >> 8), b[i + 6] = BYTE(h);
            b[i + 7] = BYTE(w >> 8), b[i + 8] = BYTE(w);
            return b;
        }
    }
    ADD_FAILURE() << "no frame header";
    return b;
}

// An uncompressed 8-bit grey TIFF of w x h whose one strip is not there.
Bytes Tiff(DWORD w, DWORD h)
{
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    const struct {
        UINT tag, type;
        DWORD value;
    } entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
    Put16(b, sizeof entries / sizeof entries[0]);
    for (const auto& e : entries) {
        Put16(b, e.tag);
        Put16(b, e.type);
        Put32(b, 1);
        Put32(b, e.value);
    }
    Put32(b, 0);
    b.resize(b.size() + 16, 0);
    return b;
}

// An 8-bit run-length BMP of w x h that ends its data at once.
Bytes RleBmp(DWORD w, DWORD h)
{
    Bytes b = {'B', 'M'};
    Put32(b, 0), Put32(b, 0), Put32(b, 14 + 40 + 8);
    Put32(b, 40), Put32(b, w), Put32(b, h), Put16(b, 1), Put16(b, 8), Put32(b, 1);
    Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 2), Put32(b, 0);
    Put32(b, 0), Put32(b, 0xFFFFFF);
    b.insert(b.end(), {0, 1});
    return b;
}

TEST(DecoderBounds, PicturesBeyondTheirDataCostNoLargeAllocation)
{
    constexpr size_t kSmall = 1u << 20;
    struct Case {
        const char* name;
        Bytes file;
        bool decodes;
        UINT width, height; // when it decodes
    } cases[] = {
        {"gif screen 11000 x 11000", Gif(11000, 11000, 0, 0, 1, 1), true, 1, 1},
        {"gif screen cut to the picture", Gif(11000, 11000, 3, 2, 1, 1), true, 4, 3},
        {"gif picture far out", Gif(11000, 11000, 10000, 10000, 1, 1), false, 0, 0},
        {"gif picture 11000 x 11000", Gif(11000, 11000, 0, 0, 11000, 11000), false, 0, 0},
        {"gif small screen kept", Gif(40, 30, 5, 5, 1, 1), true, 40, 30},
        {"png 2000 x 2000", Png(2000, 2000), false, 0, 0},
        {"icon of a png 2000 x 2000", IconOfPng(Png(2000, 2000)), false, 0, 0},
        {"jpeg 3000 x 3000", Jpeg(3000, 3000), false, 0, 0},
        {"tiff 3000 x 3000", Tiff(3000, 3000), false, 0, 0},
        {"rle bmp 4000 x 4000", RleBmp(4000, 4000), false, 0, 0},
        {"rle bmp 40 x 40", RleBmp(40, 40), true, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.file.size(), 1000u);
        Internal::ImageData image;
        testalloc::LargestAllocation largest;
        const Status status = Internal::DecodeImage(c.file.data(), c.file.size(), image);
        EXPECT_LT(largest.Stop(), kSmall);
        EXPECT_EQ(c.decodes, status == Ok);
        if (status == Ok && c.decodes) {
            EXPECT_EQ(c.width, image.width);
            EXPECT_EQ(c.height, image.height);
        }
    }
}

} // namespace
