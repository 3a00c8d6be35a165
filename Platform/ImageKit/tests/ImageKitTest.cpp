/*
 * Holds the brightness, contrast, hue and saturation adjustments to values worked out by hand,
 * through the lookup table and on pixels. GDI+ bitmaps are edited in place through
 * LockedBitmap::Image(), and the result is written back when the lock ends, so GetPixel is used
 * only after that. Bytes in a row run blue, green, red, alpha.
 */
#include "Platform/ImageKit/ImageKit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ImageKit;

namespace {

Gdiplus::ARGB Pixel(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

} // namespace

TEST(ImageKit, BrightnessContrastTableFollowsTheFormula)
{
    struct Case {
        int brightness, contrast, level, expected;
    } cases[] = {
        {0, 0, 77, 77},        {100, 0, 200, 255},  {150, 0, 100, 200}, // clamped to 100
        {-100, 0, 50, 0},      {0, -100, 3, 128},   {0, -300, 250, 128},
        {0, 50, 129, 130},     // 128 + 1.5 rounds up
        {0, 50, 127, 127},     // 128 - 1.5 rounds up to 126.5 -> 127
        {0, 100, 200, 255},    {10, -50, 0, 74},    {0, 1, 0, 0},  {0, 1, 100, 100}, // -1.28 clamps; 99.72 rounds
    };
    // Contrast comes before brightness: for {10, -50, 0, 74}, 128 + (0 - 128) x 0.5 = 64, then 10
    // is added. The other order would give 69.
    for (const Case& c : cases) {
        BYTE table[256];
        BrightnessContrastTable(c.brightness, c.contrast, table);
        EXPECT_EQ(c.expected, table[c.level]) << c.brightness << " " << c.contrast << " " << c.level;
    }
}

TEST(ImageKit, OperationsWorkInPlaceOnALockedBitmapOfAnyFormat)
{
    // A 24-bit bitmap is converted on locking and written back on unlocking.
    Gdiplus::Bitmap bitmap(3, 2, PixelFormat24bppRGB);
    bitmap.SetPixel(0, 0, Gdiplus::Color(255, 255, 0, 0));
    bitmap.SetPixel(1, 0, Gdiplus::Color(255, 90, 90, 90));
    bitmap.SetPixel(2, 0, Gdiplus::Color(255, 0, 0, 255));
    {
        LockedBitmap locked(&bitmap);
        ASSERT_TRUE(locked.IsLocked());
        ASSERT_EQ(3, locked.Image().Width());
        // A hue of 100 is half a turn. The brightness of 10 then adds 10 to each channel, up to
        // 255, hence the 0x0A in the results and 90 becoming 0x64.
        AdjustHueSaturation(locked.Image(), 100, 0);
        AdjustBrightnessContrast(locked.Image(), 10, 0);
    }
    EXPECT_EQ(0xFF0AFFFFu, Pixel(bitmap, 0, 0)); // red turned to cyan, then brighter
    EXPECT_EQ(0xFF646464u, Pixel(bitmap, 1, 0)); // a grey keeps its hue
    EXPECT_EQ(0xFFFFFF0Au, Pixel(bitmap, 2, 0)); // blue to yellow

    // Alpha stays; a second lock while one is held is refused.
    Gdiplus::Bitmap translucent(1, 1, PixelFormat32bppARGB);
    translucent.SetPixel(0, 0, Gdiplus::Color(40, 10, 20, 30));
    LockedBitmap first(&translucent);
    LockedBitmap second(&translucent);
    EXPECT_FALSE(second.IsLocked());
    EXPECT_TRUE(second.Image().IsEmpty());
    AdjustBrightnessContrast(first.Image(), 0, -100);
    EXPECT_EQ(40, first.Image().Row(0)[3]);
    EXPECT_EQ(128, first.Image().Row(0)[0]);

    LockedBitmap none(nullptr);
    EXPECT_FALSE(none.IsLocked());
}

TEST(ImageKit, SaturationScalesAndClampsWhileLightnessStays)
{
    Image32 image(2, 1);
    BYTE* p = image.Row(0);
    // (200, 100, 100): L = 150 / 255, S = 100 / 210.
    p[0] = 100, p[1] = 100, p[2] = 200, p[3] = 255;
    p[4] = 60, p[5] = 120, p[6] = 30, p[7] = 255;
    // At -100 no saturation is left, so all three channels fall to the pixel's lightness.
    AdjustHueSaturation(image, 0, -100);
    EXPECT_EQ(150, p[0]);
    EXPECT_EQ(150, p[1]);
    EXPECT_EQ(150, p[2]);
    EXPECT_EQ(75, p[4]); // (120 + 30) / 2
    EXPECT_EQ(75, p[6]);

    Image32 vivid(1, 1);
    BYTE* q = vivid.Row(0);
    q[0] = 100, q[1] = 100, q[2] = 200, q[3] = 255;
    // The 105 is 255 - 150, the room above the lightness; 0.952 x 105 = 100 to either side gives
    // 50 and 250.
    AdjustHueSaturation(vivid, 0, 100); // S doubles to 0.95: range 150 -+ 0.95 x 105
    EXPECT_EQ(50, q[0]);
    EXPECT_EQ(250, q[2]);
}
