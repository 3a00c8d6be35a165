// The Part-Transparent preview keys the overlay itself: the picture it
// draws is the one the drawing layer's colour key gives, pixel for pixel,
// and it follows a change of the key.
#include "Vidmeld/Panels/PartsTransparentDlg.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compares the page's preview with the same overlay drawn through a GDI+ colour key. DrawnBy gives
// both the same size and background, and PixelsDiffering counts unequal pixels. The page holds
// pointers to the test's key, level, rectangle and overlay, so these must outlive the drawing, and
// a changed key or level reaches the next preview without a further call.
constexpr int kPreviewSide = 160;

// Bands of the key's neighbourhood, other colours and half-clear pixels.
std::unique_ptr<Gdiplus::Bitmap> KeyTestOverlay()
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(120, 80, PixelFormat32bppARGB);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            // Twelve bands of ten pixels: even ones are grey at 0, 6, 12, 18, 24 and 30, odd ones
            // reddish and outside every key range used below.
            const int band = x / 10;
            // The top 20 rows are half clear, so keying is also compared where alpha is not full.
            const BYTE alpha = y < 20 ? 128 : 255;
            const BYTE v = static_cast<BYTE>(band * 3);
            bitmap->SetPixel(x, y, band % 2 ? Gdiplus::Color(alpha, 200, 40, v) : Gdiplus::Color(alpha, v, v, v));
        }
    return bitmap;
}

std::unique_ptr<Gdiplus::Bitmap> DrawnBy(const std::function<void(Gdiplus::Graphics&)>& draw)
{
    auto target = std::make_unique<Gdiplus::Bitmap>(kPreviewSide, kPreviewSide, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(target.get());
    graphics.Clear(Gdiplus::Color(255, 30, 90, 30));
    draw(graphics);
    return target;
}

int PixelsDiffering(Gdiplus::Bitmap& a, Gdiplus::Bitmap& b)
{
    int count = 0;
    for (int y = 0; y < kPreviewSide; ++y)
        for (int x = 0; x < kPreviewSide; ++x) {
            Gdiplus::Color ca, cb;
            a.GetPixel(x, y, &ca);
            b.GetPixel(x, y, &cb);
            count += ca.GetValue() != cb.GetValue();
        }
    return count;
}

TEST(PartsTransparentPreview, KeysLikeTheDrawingLayerAndFollowsTheKey)
{
    auto overlay = KeyTestOverlay();
    COLORREF key = RGB(6, 6, 6);
    int32_t level = 10;
    // Percentages of the preview: 10% of 160 gives 16 for the corner, 70% gives 112 for width and
    // height.
    const float rect[4] = {10, 10, 70, 70};
    CPartsTransparentDlg page;
    page.m_pKeyColour = &key;
    page.m_pLevel = &level;
    page.m_pRect = rect;
    page.m_pPictureB = overlay.get();
    const Gdiplus::Rect target(16, 16, 112, 112);
    const auto expected = [&](BYTE low, BYTE high) {
        return DrawnBy([&](Gdiplus::Graphics& graphics) {
            Gdiplus::ImageAttributes attributes;
            attributes.SetColorKey(Gdiplus::Color(255, low, low, low), Gdiplus::Color(255, high, high, high));
            graphics.DrawImage(overlay.get(), target, 0, 0, 120, 80, Gdiplus::UnitPixel, &attributes);
        });
    };
    const auto shown = [&] {
        return DrawnBy([&](Gdiplus::Graphics& graphics) {
            page.DrawPreview(graphics, CRect(0, 0, kPreviewSide, kPreviewSide));
        });
    };
    auto keyed = shown();
    // 6 - 10 stops at 0 and 6 + 10 gives 16, so greys 0, 6 and 12 are cleared.
    EXPECT_EQ(PixelsDiffering(*keyed, *expected(0, 16)), 0);
    auto unkeyed = DrawnBy([&](Gdiplus::Graphics& graphics) {
        graphics.DrawImage(overlay.get(), target.X, target.Y, target.Width, target.Height);
    });
    // Three bands of twelve are a quarter of 112 x 112, about 3136 pixels.
    EXPECT_GT(PixelsDiffering(*keyed, *unkeyed), 1000) << "the key clears pixels";

    // A wider key and then a moved key colour: the preview keys anew.
    level = 20;
    // 6 + 20 = 26 takes in greys 18 and 24 too.
    EXPECT_EQ(PixelsDiffering(*shown(), *expected(0, 26)), 0);
    key = RGB(18, 18, 18);
    // 18 + 20 = 38 also clears grey 30, the last one.
    EXPECT_EQ(PixelsDiffering(*shown(), *expected(0, 38)), 0);
    // Level 0 turns keying off altogether: even the band that equals the key, grey 18, stays.
    level = 0;
    EXPECT_EQ(PixelsDiffering(*shown(), *unkeyed), 0) << "level 0 draws the overlay unchanged";
}

} // namespace
