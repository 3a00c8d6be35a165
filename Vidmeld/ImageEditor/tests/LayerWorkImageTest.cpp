// The filter page's working copy and its way back, pinned pixel for pixel
// against the per-pixel formulas: opaque rows taken whole, translucent and
// transparent pixels, row widths off the sixteen-pixel blocks, and the kit
// image's states that come back (true colour with and without an alpha
// plane and alpha maximum, palette pictures, a transparent index, an alpha
// palette).
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/XImageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using LayerPixel = std::array<BYTE, 4>; // blue, green, red, alpha

std::vector<LayerPixel> LayerPixelsOf(Gdiplus::Bitmap* picture)
{
    const int width = int(picture->GetWidth()), height = int(picture->GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    EXPECT_EQ(picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data), Gdiplus::Ok);
    std::vector<LayerPixel> pixels;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        for (int x = 0; x < width; ++x)
            pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    picture->UnlockBits(&data);
    return pixels;
}

// Rows 0 and 3 opaque, row 1 every alpha level in turn, row 2 transparent
// but for one pixel; colours from the position.
std::unique_ptr<Gdiplus::Bitmap> MixedAlphaPicture(int width)
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, 4, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, 4);
    picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < 4; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        for (int x = 0; x < width; ++x) {
            row[4 * x] = BYTE(x * 7 + y);
            row[4 * x + 1] = BYTE(x * 13 + 50 * y);
            row[4 * x + 2] = BYTE(255 - x * 3);
            const BYTE alpha[4] = {255, BYTE(x * 255 / std::max(width - 1, 1)), BYTE(x == 5 ? 200 : 0), 255};
            row[4 * x + 3] = alpha[y];
        }
    }
    picture->UnlockBits(&data);
    return picture;
}

BYTE ReferenceOverWhite(int c, int a) { return BYTE((c * a + 255 * (255 - a) + 127) / 255); }

BYTE ReferenceOutOfWhite(int c, int a) { return BYTE(std::clamp(((c - (255 - a)) * 255 + a / 2) / a, 0, 255)); }

// What the way back gives for a kit image, one pixel at a time.
std::vector<LayerPixel> ReferenceLayerPicture(const ImageKit::KitImage& work)
{
    const bool opaque = !work.AlphaIsValid() && !work.IsTransparent() && !work.AlphaPaletteIsEnabled();
    std::vector<LayerPixel> pixels;
    for (int y = 0; y < work.Height(); ++y) {
        for (int x = 0; x < work.Width(); ++x) {
            const RGBQUAD c = work.PixelColor(x, work.Height() - 1 - y);
            const int a = opaque ? 255 : c.rgbReserved;
            if (a == 0 || a == 255)
                pixels.push_back({c.rgbBlue, c.rgbGreen, c.rgbRed, BYTE(a)});
            else
                pixels.push_back({ReferenceOutOfWhite(c.rgbBlue, a), ReferenceOutOfWhite(c.rgbGreen, a),
                                  ReferenceOutOfWhite(c.rgbRed, a), BYTE(a)});
        }
    }
    return pixels;
}

TEST(LayerWorkImageRows, WorkingCopyIsThePictureOverWhite)
{
    for (int width : {1, 15, 16, 17, 37, 300}) {
        const auto picture = MixedAlphaPicture(width);
        const std::vector<LayerPixel> source = LayerPixelsOf(picture.get());
        ImageKit::KitImage work;
        ASSERT_TRUE(MakeLayerWorkImage(picture.get(), work)) << width;
        ASSERT_EQ(work.Bpp(), 24);
        EXPECT_TRUE(work.AlphaIsValid()) << width;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const LayerPixel& p = source[size_t(y * width + x)];
                const RGBQUAD c = work.PixelColor(x, 3 - y);
                const LayerPixel expected = {ReferenceOverWhite(p[0], p[3]), ReferenceOverWhite(p[1], p[3]),
                                             ReferenceOverWhite(p[2], p[3]), p[3]};
                ASSERT_EQ((LayerPixel{c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved}), expected)
                    << width << " " << x << "," << y;
            }
        }
    }
    // An opaque picture gives no alpha plane and its own colours.
    auto opaque = std::make_unique<Gdiplus::Bitmap>(33, 2, PixelFormat32bppARGB);
    for (int x = 0; x < 33; ++x) {
        opaque->SetPixel(x, 0, Gdiplus::Color(255, BYTE(x), 9, 200));
        opaque->SetPixel(x, 1, Gdiplus::Color(255, 0, BYTE(x), 1));
    }
    ImageKit::KitImage work;
    ASSERT_TRUE(MakeLayerWorkImage(opaque.get(), work));
    EXPECT_FALSE(work.AlphaIsValid());
    // Kit rows count from the bottom.
    EXPECT_EQ(work.PixelColor(32, 1).rgbRed, 32);
    EXPECT_EQ(work.PixelColor(32, 0).rgbGreen, 32);
    EXPECT_EQ(work.PixelColor(32, 0).rgbRed, 0);
}

TEST(LayerWorkImageRows, WayBackMatchesEveryKitState)
{
    const auto picture = MixedAlphaPicture(37);
    ImageKit::KitImage translucent;
    ASSERT_TRUE(MakeLayerWorkImage(picture.get(), translucent));
    ImageKit::KitImage scaled = translucent;
    scaled.AlphaSetMax(200);
    ImageKit::KitImage opaque = translucent;
    opaque.AlphaDelete();
    ImageKit::KitImage paletted = opaque;
    ASSERT_TRUE(paletted.DecreaseBpp(8, false));
    ImageKit::KitImage palettedAlpha = translucent;
    ASSERT_TRUE(palettedAlpha.DecreaseBpp(8, false));
    ImageKit::KitImage keyed = paletted;
    keyed.SetTransIndex(keyed.PixelIndex(3, 1));
    ImageKit::KitImage keyedTrueColour = opaque;
    keyedTrueColour.SetTransIndex(0);
    keyedTrueColour.SetTransColor(opaque.PixelColor(4, 0, false));
    ImageKit::KitImage alphaPalette = paletted;
    RGBQUAD entry = alphaPalette.PaletteColor(alphaPalette.PixelIndex(6, 2));
    entry.rgbReserved = 90;
    alphaPalette.SetPaletteColor(alphaPalette.PixelIndex(6, 2), entry);
    alphaPalette.AlphaPaletteEnable(true);

    const ImageKit::KitImage* states[] = {&translucent, &scaled,          &opaque,        &paletted,
                                          &palettedAlpha, &keyed, &keyedTrueColour, &alphaPalette};
    for (size_t i = 0; i < std::size(states); ++i) {
        const std::vector<LayerPixel> expected = ReferenceLayerPicture(*states[i]);
        const auto back = MakeLayerPicture(*states[i]);
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(LayerPixelsOf(back.get()), expected) << "state " << i;
        // Taken over, the rows give the same picture and the copy is used up.
        ImageKit::KitImage used = *states[i];
        const auto taken = TakeLayerPicture(used);
        ASSERT_TRUE(taken) << i;
        EXPECT_EQ(LayerPixelsOf(taken.get()), expected) << "state " << i;
        EXPECT_FALSE(used.IsValid());
    }
    // An unchanged opaque row comes back as it was.
    const auto back = MakeLayerPicture(translucent);
    const std::vector<LayerPixel> before = LayerPixelsOf(picture.get()), after = LayerPixelsOf(back.get());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 37, after.begin()));
    EXPECT_FALSE(MakeLayerPicture(ImageKit::KitImage()));
}

// The engine's commands keep an opaque copy's fourth bytes 255, which the
// way back relies on when it hands the rows over as an opaque picture.
TEST(LayerWorkImageRows, EngineResultsOfAnOpaqueCopyComeBackOpaque)
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(41, 23, PixelFormat32bppARGB);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 41; ++x)
            picture->SetPixel(x, y, Gdiplus::Color(255, BYTE(x * 6), BYTE(y * 11), BYTE(x * y)));
    // Lighten, Darken, contrast, Emboss, Blur, Soften, Sharpen, edges, Erode,
    // Dilate, Negative, grey, Median, Gaussian.
    for (int command : {32809, 32810, 32811, 32900, 32812, 32813, 32814, 32815, 32816, 32817, 32818, 32777, 32778,
                        32864, 32896, 32897}) {
        ImageKit::KitImage work;
        ASSERT_TRUE(MakeLayerWorkImage(picture.get(), work));
        FilterParams params{};
        CXImageManager engine;
        engine.m_pImage = &work;
        engine.m_pParams = &params;
        engine.m_nCommand = command;
        engine.RunFilter();
        engine.m_pImage = nullptr;
        const std::vector<LayerPixel> expected = ReferenceLayerPicture(work);
        const auto taken = TakeLayerPicture(work);
        ASSERT_TRUE(taken) << command;
        const std::vector<LayerPixel> pixels = LayerPixelsOf(taken.get());
        EXPECT_EQ(pixels, expected) << command;
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](const LayerPixel& p) { return p[3] == 255; }))
            << command;
    }
}

} // namespace
