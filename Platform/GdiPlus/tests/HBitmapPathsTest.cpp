// GetHBITMAP gives the pixels of the per-pixel composition over the
// background, bit for bit, for every stored format, odd sizes, every kind
// of alpha and backgrounds opaque, translucent and clear.
#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace Gdiplus;

namespace {

// The composition as a reference: straight colour over the background,
// premultiplied, in doubles.
ARGB ReferenceOver(ARGB c, ARGB back)
{
    // Alpha is the top byte of both colours. A clear colour over 0x80336699 keeps the background
    // premultiplied: alpha 128, red 51 * 128 / 255 = 25.6, rounded to 26, green 51 and blue 77, so
    // 0x801A334D.
    double backAlpha = (back >> 24) / 255.0;
    double a = (c >> 24) / 255.0;
    double outAlpha = a + backAlpha * (1 - a);
    auto channel = [&](int shift) {
        // The two weights sum to outAlpha, so the channel comes out already premultiplied and is
        // not divided by the alpha afterwards.
        double v = ((c >> shift) & 0xFF) * a + ((back >> shift) & 0xFF) * backAlpha * (1 - a);
        return static_cast<ARGB>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return (static_cast<ARGB>(std::lround(outAlpha * 255)) << 24) | (channel(16) << 16) | (channel(8) << 8) |
           channel(0);
}

TEST(HBitmapPathsTest, GetHBITMAPMatchesThePerPixelComposition)
{
    const PixelFormat formats[] = {PixelFormat32bppARGB,   PixelFormat32bppPARGB, PixelFormat32bppRGB,
                                   PixelFormat24bppRGB,    PixelFormat16bppRGB565, PixelFormat16bppARGB1555,
                                   PixelFormat8bppIndexed, PixelFormat1bppIndexed};
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 3}};
    const ARGB backgrounds[] = {0xFF000000u, 0xFFFFFFFFu, 0x80336699u, 0x00000000u, 0x01FF0000u};
    // Alpha values met most: clear, opaque, and the edges in between.
    const BYTE alphas[] = {0, 255, 255, 255, 1, 127, 128, 254};
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated.
    std::mt19937 rng(3);
    for (PixelFormat format : formats)
        for (auto [width, height] : sizes)
            for (ARGB back : backgrounds) {
                SCOPED_TRACE(testing::Message() << std::hex << format << " " << std::dec << width << "x" << height
                                                << " back " << std::hex << back);
                Bitmap picture(width, height, format);
                ASSERT_EQ(Ok, picture.GetLastStatus());
                BitmapData data{};
                Rect whole(0, 0, width, height);
                // Locking in the picture's own format lets the random bytes go in as stored
                // pixels, palette indexes and packed bits included.
                ASSERT_EQ(Ok, picture.LockBits(&whole, ImageLockModeWrite, format, &data));
                for (int y = 0; y < height; ++y) {
                    BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
                    // Bits are rounded up to whole bytes: 33 pixels of 1 bit give (33 + 7) / 8 = 5
                    // bytes, the last holding a single pixel.
                    const int bytes = (width * int(GetPixelFormatSize(format)) + 7) / 8;
                    for (int i = 0; i < bytes; ++i)
                        row[i] = BYTE(rng());
                    // The fourth byte is redrawn from the table, where 255 fills three of the
                    // eight places. The colour bytes stay random, so PARGB pixels may hold colours
                    // greater than their alpha.
                    if (GetPixelFormatSize(format) == 32)
                        for (int x = 0; x < width; ++x)
                            row[4 * x + 3] = alphas[rng() % std::size(alphas)];
                }
                ASSERT_EQ(Ok, picture.UnlockBits(&data));

                HBITMAP handle = nullptr;
                ASSERT_EQ(Ok, picture.GetHBITMAP(Color(back), &handle));
                DIBSECTION section{};
                // GetObject fills a whole DIBSECTION only for a section; for another bitmap it
                // returns the smaller size of BITMAP, and bmBits could not be read below.
                ASSERT_EQ(int(sizeof(section)), GetObjectA(handle, sizeof(section), &section));
                const auto* got = static_cast<const ARGB*>(section.dsBm.bmBits);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        Color c;
                        ASSERT_EQ(Ok, picture.GetPixel(x, y, &c));
                        // GetPixel supplies the straight colour whatever the stored format, so one
                        // reference serves all of them. Indexing by y * width relies on 32-bit
                        // rows having no padding and on the top row coming first.
                        ASSERT_EQ(got[y * width + x], ReferenceOver(c.GetValue(), back)) << x << "," << y;
                    }
                DeleteObject(handle);
            }
}

TEST(HBitmapPathsTest, BitmapsFromGdiBitmapsKeepEveryPixel)
{
    // Sections of the depths read as 32, 24 and 8 bits, odd widths with row
    // padding, read back through the GDI+ bitmap.
    std::mt19937 rng(9);
    for (int bitCount : {32, 24, 16, 8})
        for (auto [width, height] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{31, 4}}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits " << width << "x" << height);
            // BITMAPINFO declares just one palette entry, so the buffer adds room for the 256 that
            // an 8-bit section reads.
            std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
            auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
            // The negative height puts the top row first in memory.
            header->bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bitCount), BI_RGB, 0, 0, 0, 0, 0};
            for (int i = 0; i < 256; ++i)
                header->bmiColors[i] = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
            void* bits = nullptr;
            HBITMAP section = CreateDIBSection(nullptr, header, DIB_RGB_COLORS, &bits, nullptr, 0);
            // Rows end on four-byte boundaries: 5 pixels of 24 bits take 15 bytes and give (120 +
            // 31) / 32 * 4 = 16.
            const int stride = ((width * bitCount + 31) / 32) * 4;
            // The padding gets random bytes too, so a reader with a wrong stride would show wrong
            // colours.
            for (int i = 0; i < stride * height; ++i)
                static_cast<BYTE*>(bits)[i] = BYTE(rng());
            Bitmap picture(section, nullptr);
            ASSERT_EQ(Ok, picture.GetLastStatus());
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, section);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    Color c;
                    ASSERT_EQ(Ok, picture.GetPixel(x, y, &c));
                    // GDI's own reading of the section is the reference, covering the palette and
                    // the 16-bit layout.
                    const COLORREF want = GetPixel(dc, x, y);
                    ASSERT_EQ(RGB(c.GetR(), c.GetG(), c.GetB()), want) << x << "," << y;
                    // The fourth bytes of the 32-bit section are random, yet every pixel must read
                    // as opaque.
                    ASSERT_EQ(c.GetA(), 255);
                }
            // The section has to leave the context before it is deleted, as GDI does not delete a
            // bitmap that is still selected.
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(section);
        }
}

} // namespace
