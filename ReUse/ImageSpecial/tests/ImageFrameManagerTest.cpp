// The frame mask: a thumbnail shows only through the frame's window.
#include "ReUse/ImageSpecial/ImageFrameManager.h"

#include <gtest/gtest.h>

namespace {

// A frame of width x height with an opaque border of `border` pixels
// around a transparent window.
Gdiplus::Bitmap* FrameMaskPicture(int width, int height, int border)
{
    auto* frame = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            frame->SetPixel(x, y, edge ? Gdiplus::Color(255, 200, 180, 0) : Gdiplus::Color(0, 0, 0, 0));
        }
    return frame;
}

BYTE FrameMaskAlpha(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color colour;
    bitmap.GetPixel(x, y, &colour);
    return colour.GetA();
}

} // namespace

TEST(ImageFrameManager, AnEightPixelBorderLeavesOnlyTheWindow)
{
    std::unique_ptr<Gdiplus::Bitmap> frame(FrameMaskPicture(64, 48, 8));
    Gdiplus::Bitmap thumbnail(64, 48, PixelFormat32bppARGB);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            thumbnail.SetPixel(x, y, Gdiplus::Color(255, 10, 120, 240));
    CRect window(-1, -1, -1, -1);
    CImageFrameManager::ApplyFrameMask(&thumbnail, frame.get(), &window);
    int kept = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 8 && y >= 8 && x < 56 && y < 40;
            EXPECT_EQ(FrameMaskAlpha(thumbnail, x, y), inside ? 255 : 0) << x << "," << y;
            kept += inside;
        }
    EXPECT_EQ(kept, 48 * 32);
    // The border starts at the edge: no outer margin, the whole picture.
    EXPECT_EQ(window, CRect(0, 0, 64, 48));

    // A transparent margin of 4 pixels outside a border of 8 clears both.
    std::unique_ptr<Gdiplus::Bitmap> framed(new Gdiplus::Bitmap(64, 48, PixelFormat32bppARGB));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool margin = x < 4 || y < 4 || x >= 60 || y >= 44;
            const bool border = !margin && (x < 12 || y < 12 || x >= 52 || y >= 36);
            framed->SetPixel(x, y, border ? Gdiplus::Color(255, 0, 0, 0) : Gdiplus::Color(0, 0, 0, 0));
        }
    CImageFrameManager::ApplyFrameMask(&thumbnail, framed.get(), nullptr);
    EXPECT_EQ(FrameMaskAlpha(thumbnail, 2, 20), 0);
    EXPECT_EQ(FrameMaskAlpha(thumbnail, 12, 12), 255);
    EXPECT_EQ(FrameMaskAlpha(thumbnail, 11, 20), 0);

    CImageFrameManager::SetPixelAlpha(&thumbnail, 20, 20, 77);
    Gdiplus::Color colour;
    thumbnail.GetPixel(20, 20, &colour);
    EXPECT_EQ(colour.GetValue(), Gdiplus::Color(77, 10, 120, 240).GetValue());
}
