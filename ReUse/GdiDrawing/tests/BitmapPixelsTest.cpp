/*
 * Checks the bitmap helpers by building tiny pictures from a colour function, running one helper
 * on them and reading single pixels back. MakeBitmap and PixelAt carry data in and out as ARGB
 * values, and Opaque supplies colours that differ from pixel to pixel, so a swapped row, column or
 * channel shows up. The copy and compare tests work on raw bytes instead, where row padding and
 * the blue, green, red byte order matter. Ownership is part of what is checked: a buffer or image
 * handed back by a helper is freed by the test.
 */
#include "ReUse/GdiDrawing/BitmapPixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Gdiplus;

namespace {

// The status of GetPixel is dropped. A failed read leaves the Color at its default, opaque black,
// so a test that expects black can't tell the two apart.
ARGB PixelAt(Bitmap& bitmap, int x, int y)
{
    Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

// A bitmap whose pixels come from argb(x, y).
template <typename F>
std::unique_ptr<Bitmap> MakeBitmap(int w, int h, PixelFormat format, F argb)
{
    auto bitmap = std::make_unique<Bitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap->SetPixel(x, y, Color(argb(x, y)));
    return bitmap;
}

// Red depends on x alone and green on y alone: (2, 1) gives red 70, green 45, blue 0x77, so
// 0xFF462D77. The channels stay within a byte up to x = 8 and y = 6; beyond that they carry into
// the next channel.
ARGB Opaque(int x, int y) { return 0xFF000000u | (ARGB(30 * x + 10) << 16) | (ARGB(40 * y + 5) << 8) | 0x77; }

} // namespace

TEST(BitmapPixelsTest, CopyBitmapBitsPadsRowsAndKeepsTheCallersBuffer)
{
    auto bitmap = MakeBitmap(3, 2, PixelFormat24bppRGB, Opaque);
    BitmapData data{};
    EXPECT_TRUE(CopyBitmapBits(bitmap.get(), PixelFormat24bppRGB, &data));
    // Three pixels of 3 bytes make 9, rounded up to a multiple of four: 12.
    EXPECT_EQ(data.Stride, 12);
    ASSERT_NE(data.Scan0, nullptr);
    // Scan0 went in null, so the buffer was made by the call and belongs to the caller, who frees
    // it as a BYTE array.
    std::unique_ptr<BYTE[]> owned(static_cast<BYTE*>(data.Scan0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const BYTE* p = owned.get() + y * 12 + x * 3;
            // A 24-bit pixel lies in memory as blue, green, red, so the first byte is the lowest
            // of the ARGB value. Alpha has no place in this format and is masked off.
            EXPECT_EQ(ARGB(p[0] | (p[1] << 8) | (p[2] << 16)), Opaque(x, y) & 0xFFFFFF) << x << "," << y;
        }

    // At 4 bytes a pixel the rows need no padding: 12 bytes each, 24 in all. The buffer must be
    // large enough beforehand, as only its address is passed.
    std::vector<BYTE> mine(3 * 4 * 2);
    BitmapData into{};
    into.Scan0 = mine.data();
    EXPECT_TRUE(CopyBitmapBits(bitmap.get(), PixelFormat32bppARGB, &into));
    EXPECT_EQ(into.Stride, 12);
    EXPECT_EQ(into.Scan0, mine.data());
    EXPECT_EQ(mine[12 + 4 + 3], 0xFF); // alpha of (1, 1)
}

TEST(BitmapPixelsTest, CompareBitmapBitsReadsPackedRowsWithinTheLockedData)
{
    // A 24-bit bitmap of width 3 has padded rows; the buffer's rows are packed.
    auto bitmap = MakeBitmap(3, 2, PixelFormat24bppRGB, Opaque);
    // 18 bytes, against 24 in the locked bitmap. A comparison running straight through both would
    // go wrong from the second row on and read past the end here.
    std::vector<BYTE> packed(3 * 2 * 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const ARGB c = Opaque(x, y);
            BYTE* p = &packed[(y * 3 + x) * 3];
            p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
        }
    EXPECT_EQ(CompareBitmapBits(bitmap.get(), packed.data()), 0);
    // The sign is that of the buffer's byte against the bitmap's.
    packed.back() += 1;
    // The last byte is the red of (2, 1), 70 in the bitmap. It is now 71, and 69 after the next
    // change, so both signs come from the very last byte compared.
    EXPECT_GT(CompareBitmapBits(bitmap.get(), packed.data()), 0);
    packed.back() -= 2;
    EXPECT_LT(CompareBitmapBits(bitmap.get(), packed.data()), 0);

    // An all-black frame in any format equals a zeroed buffer.
    Bitmap black(5, 3, PixelFormat32bppRGB);
    // The buffer holds 3 bytes a pixel although the bitmap holds 4, so the comparison has to run
    // on the 24-bit form of the bitmap.
    std::vector<BYTE> zeros(5 * 3 * 3, 0);
    EXPECT_EQ(CompareBitmapBits(&black, zeros.data()), 0);
    // The smallest possible difference, one step of blue in the last pixel.
    black.SetPixel(4, 2, Color(255, 0, 0, 1));
    EXPECT_NE(CompareBitmapBits(&black, zeros.data()), 0);
    EXPECT_NE(CompareBitmapBits(nullptr, zeros.data()), 0);
}

TEST(BitmapPixelsTest, OpacityChangesOnlyOpaquePixels)
{
    struct Case {
        int percent;
        BYTE alpha;
    };
    // The percentage is transparency, not opacity: alpha is 255 x (100 - percent) / 100 with the
    // fraction dropped, so 30 gives 178.5, stored as 178.
    const Case cases[] = {{0, 255}, {30, 178}, {50, 127}, {100, 0}};
    for (const Case& c : cases) {
        // Alpha 0xFE still counts as opaque and is replaced, while 0xC8 and 0 are kept. The colour
        // channels stay as they are in either case.
        const ARGB pixels[] = {0xFF102030, 0xFE405060, 0xC8708090, 0x00A0B0C0};
        auto bitmap = MakeBitmap(4, 1, PixelFormat32bppARGB, [&](int x, int) { return pixels[x]; });
        SetBitmapOpacity(bitmap.get(), c.percent);
        EXPECT_EQ(PixelAt(*bitmap, 0, 0), (ARGB(c.alpha) << 24) | 0x102030) << c.percent;
        EXPECT_EQ(PixelAt(*bitmap, 1, 0), (ARGB(c.alpha) << 24) | 0x405060) << c.percent;
        EXPECT_EQ(PixelAt(*bitmap, 2, 0), pixels[2]);
        EXPECT_EQ(PixelAt(*bitmap, 3, 0), pixels[3]);
    }
}

TEST(BitmapPixelsTest, BrightnessShiftsAndClampsEveryChannel)
{
    struct Case {
        int delta, lowest, highest;
        BYTE in, out;
    };
    // Each channel becomes in + delta, held between lowest and highest: 200 + 160 = 360 gives 255,
    // and 20 - 50 = -30 gives 0. When lowest exceeds highest, as in 100 and 50, highest wins, so
    // both 10 and 250 end at 50.
    const Case cases[] = {
        {160, 0, 255, 200, 255}, {160, 0, 255, 40, 200}, {-50, 0, 255, 20, 0},
        {5, 0, 255, 0, 5},       {0, 100, 50, 10, 50},   {0, 100, 50, 250, 50},
    };
    for (const Case& c : cases) {
        auto bitmap = MakeBitmap(2, 1, PixelFormat32bppARGB,
                                 [&](int, int) { return Color::MakeARGB(0x80, c.in, c.in, c.in); });
        AdjustBitmapBrightness(bitmap.get(), c.delta, c.lowest, c.highest);
        // Alpha 0x80 must come through unchanged.
        EXPECT_EQ(PixelAt(*bitmap, 1, 0), Color::MakeARGB(0x80, c.out, c.out, c.out)) << c.delta << " on " << int(c.in);
    }
}

TEST(BitmapPixelsTest, RotateInPlaceTurnsClockwiseOverBlack)
{
    // Quadrants of a 4 x 4 picture: red top-left, green top-right, blue
    // bottom-right, white bottom-left.
    auto quadrants = [](int x, int y) -> ARGB {
        if (y < 2)
            return x < 2 ? 0xFFFF0000 : 0xFF00FF00;
        return x < 2 ? 0xFFFFFFFF : 0xFF0000FF;
    };
    // Whole turns, also beyond the int range (360 x 2^23 degrees).
    for (float angle : {0.0f, 360.0f, -720.0f, 3019898880.0f, -3019898880.0f}) {
        auto bitmap = MakeBitmap(4, 4, PixelFormat32bppARGB, quadrants);
        // Even a whole turn has to redraw the picture over black. If the call returned early for
        // such angles, this pixel would keep alpha 0x80.
        bitmap->SetPixel(3, 3, Color(0x80, 0, 0, 255));
        RotateBitmapInPlace(bitmap.get(), 2, 2, angle);
        EXPECT_EQ(PixelAt(*bitmap, 0, 0), 0xFFFF0000u) << angle;
        // The translucent pixel ends up over opaque black.
        EXPECT_EQ(PixelAt(*bitmap, 3, 3) >> 24, 0xFFu);
        EXPECT_EQ(PixelAt(*bitmap, 3, 3) & 0xFFFF00u, 0u);
    }

    auto quarter = MakeBitmap(4, 4, PixelFormat32bppARGB, quadrants);
    RotateBitmapInPlace(quarter.get(), 2, 2, 90);
    EXPECT_EQ(PixelAt(*quarter, 3, 0), 0xFFFF0000u); // red moved to the top-right
    EXPECT_EQ(PixelAt(*quarter, 0, 0), 0xFFFFFFFFu); // white to the top-left

    auto back = MakeBitmap(4, 4, PixelFormat32bppARGB, quadrants);
    auto threeQuarters = MakeBitmap(4, 4, PixelFormat32bppARGB, quadrants);
    RotateBitmapInPlace(back.get(), 2, 2, -90);
    RotateBitmapInPlace(threeQuarters.get(), 2, 2, 270);
    // -90 and 270 are the same turn, so the two results must agree in each pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(*back, x, y), PixelAt(*threeQuarters, x, y)) << x << "," << y;
    EXPECT_EQ(PixelAt(*back, 0, 3), 0xFFFF0000u); // red to the bottom-left
}

TEST(BitmapPixelsTest, RotateImageToFitReplacesTheImage)
{
    Image* none = nullptr;
    // The pointer is passed by reference, as the call may put another image in its place. Null is
    // accepted and stays null.
    EXPECT_EQ(RotateImageToFit(none, 30), 0);
    EXPECT_EQ(none, nullptr);

    // Ownership is released to the raw pointer because the call may replace the object; only the
    // pointer that comes back is deleted.
    Image* image = MakeBitmap(6, 4, PixelFormat32bppARGB, Opaque).release();
    EXPECT_EQ(RotateImageToFit(image, 0), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 6u);
    EXPECT_EQ(image->GetHeight(), 4u);
    EXPECT_EQ(image->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(PixelAt(*static_cast<Bitmap*>(image), 2, 1), Opaque(2, 1));
    delete image;

    Image* wide = new Bitmap(200, 100, PixelFormat32bppARGB);
    RotateImageToFit(wide, 90);
    // The sides swap, and each is one pixel longer than the exact 100 x 200.
    EXPECT_EQ(wide->GetWidth(), 101u);
    EXPECT_EQ(wide->GetHeight(), 201u);
    delete wide;
}

TEST(BitmapPixelsTest, DrawImageStretchesIntoTheRectangle)
{
    Bitmap target(8, 8, PixelFormat32bppARGB);
    auto picture = MakeBitmap(2, 2, PixelFormat32bppARGB, [](int, int) { return 0xFF3366CCu; });
    Graphics graphics(&target);
    EXPECT_EQ(DrawImageToGraphics(&graphics, picture.get(), 2, 2, 4, 4), Ok);
    // Both refused calls come before the pixels are read, so anything they drew would show below.
    EXPECT_EQ(DrawImageToGraphics(nullptr, picture.get(), 0, 0, 1, 1), InvalidParameter);
    EXPECT_EQ(DrawImageToGraphics(&graphics, nullptr, 0, 0, 1, 1), InvalidParameter);
    // The rectangle covers 2 to 5 each way: (3, 3) lies inside it, (1, 1) just outside.
    EXPECT_EQ(PixelAt(target, 3, 3), 0xFF3366CCu);
    EXPECT_EQ(PixelAt(target, 1, 1), 0u);

    BITMAPINFO info{};
    // The negative height makes the rows run from the top down.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, dib);
    DrawImageToDC(dc, picture.get(), 1, 1, 6, 6);
    DrawImageToDC(dc, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0x33, 0x66, 0xCC));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // GDI doesn't delete a bitmap that is still selected into a context, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(dib);
}
