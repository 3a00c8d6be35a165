// The kit image's colour spaces and channels, mix, alpha and selection,
// against this test's own arithmetic written from KitImage.h.
#include "Platform/ImageKit/tests/KitFixtures.h"

#include <cmath>

using namespace kitfix;
using ImageKit::ColourSpace;
using ImageKit::MixOp;
using ImageKit::Quad;

namespace {

KitImage Random(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    KitImage image;
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelColor(x, y, Quad(int(random() % 256), int(random() % 256), int(random() % 256)));
    return image;
}

KitImage OnePixel(RGBQUAD c, int alpha = -1)
{
    KitImage image;
    EXPECT_TRUE(image.Create(1, 1, 24));
    image.SetPixelColor(0, 0, c, alpha >= 0);
    if (alpha >= 0)
        image.AlphaRow(0)[0] = BYTE(alpha);
    return image;
}

} // namespace

TEST(KitChannels, ConversionsOfKnownColours)
{
    const struct {
        RGBQUAD (*convert)(RGBQUAD);
        RGBQUAD in, out;
    } rows[] = {
        {ImageKit::RGBtoHSL, Quad(255, 0, 0), Quad(0, 255, 128)},
        {ImageKit::RGBtoHSL, Quad(0, 255, 0), Quad(85, 255, 128)},      // 256 / 3, rounded
        {ImageKit::RGBtoHSL, Quad(0, 0, 255), Quad(171, 255, 128)},
        {ImageKit::RGBtoHSL, Quad(100, 100, 100), Quad(0, 0, 100)},
        {ImageKit::RGBtoHSL, Quad(200, 100, 100), Quad(0, 121, 150)},   // 255 x 100 / 210
        {ImageKit::RGBtoYUV, Quad(255, 255, 255), Quad(255, 128, 128)},
        {ImageKit::RGBtoYUV, Quad(255, 0, 0), Quad(76, 85, 255)},
        {ImageKit::RGBtoYIQ, Quad(128, 128, 128), Quad(128, 128, 128)},
        {ImageKit::RGBtoYIQ, Quad(255, 0, 0), Quad(76, 255, 180)},
        {ImageKit::RGBtoXYZ, Quad(255, 255, 255), Quad(255, 255, 255)},
        {ImageKit::RGBtoXYZ, Quad(255, 0, 0), Quad(111, 54, 5)},
        {ImageKit::HSLtoRGB, Quad(0, 255, 64), Quad(128, 0, 0)},
        {ImageKit::YUVtoRGB, Quad(76, 85, 255), Quad(254, 0, 0)},
    };
    for (const auto& row : rows) {
        const RGBQUAD got = row.convert(row.in);
        EXPECT_TRUE(SameColour(got, row.out)) << int(got.rgbRed) << "," << int(got.rgbGreen) << "," << int(got.rgbBlue)
                                              << " from " << int(row.in.rgbRed) << "," << int(row.in.rgbGreen) << ","
                                              << int(row.in.rgbBlue);
    }
}

TEST(KitChannels, SplitAndCombineGoRoundTrip)
{
    const KitImage start = Random(64, 64, 3);
    // What 8-bit channels can hold: RGB exactly, YUV within 1 level, the
    // others within their quantisation (a step of hue is 1.4 degrees; the
    // inverses of YIQ and XYZ enlarge an error of half a level).
    const struct {
        ColourSpace space;
        int within;
    } spaces[] = {{ColourSpace::RGB, 0}, {ColourSpace::YUV, 1}, {ColourSpace::YIQ, 2}, {ColourSpace::HSL, 3},
                  {ColourSpace::XYZ, 2}};
    for (const auto& s : spaces) {
        KitImage a, b, c;
        ASSERT_TRUE(start.SplitChannels(s.space, &a, &b, &c));
        EXPECT_TRUE(a.IsGrayScale());
        EXPECT_EQ(a.Bpp(), 8);
        KitImage back;
        ASSERT_TRUE(back.Combine(&a, &b, &c, nullptr, s.space));
        int worst = 0;
        long long total = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int d = LevelDistance(back.PixelColor(x, y), start.PixelColor(x, y));
                worst = std::max(worst, d);
                total += d;
            }
        EXPECT_LE(worst, s.within) << int(s.space);
        EXPECT_LE(double(total) / (64 * 64), 1.0) << int(s.space); // within 1 level on average
    }
    // CMYK: under-colour removal into the fourth channel.
    KitImage cyan, magenta, yellow, black;
    const KitImage one = OnePixel(Quad(200, 100, 50));
    ASSERT_TRUE(one.SplitChannels(ColourSpace::CMYK, &cyan, &magenta, &yellow, &black));
    EXPECT_EQ(black.PixelIndex(0, 0), 55);
    EXPECT_EQ(cyan.PixelIndex(0, 0), 0);
    EXPECT_EQ(magenta.PixelIndex(0, 0), 100);
    EXPECT_EQ(yellow.PixelIndex(0, 0), 150);
    KitImage none;
    EXPECT_FALSE(none.Combine(&cyan, &magenta, &yellow, nullptr, ColourSpace::CMYK));
    // An alpha source becomes the alpha plane; sizes must agree.
    KitImage combined;
    ASSERT_TRUE(combined.Combine(&cyan, &magenta, nullptr, &yellow, ColourSpace::RGB));
    EXPECT_EQ(combined.AlphaGet(0, 0), 150);
    EXPECT_TRUE(SameColour(combined.PixelColor(0, 0), Quad(0, 100, 0)));
    KitImage bigger = Random(2, 1, 1);
    EXPECT_FALSE(combined.Combine(&cyan, &bigger, nullptr, nullptr, ColourSpace::RGB));
}

TEST(KitMix, EveryOperationAsItsArithmetic)
{
    const int d = 200, s = 90, sa = 100, da = 180;
    const struct {
        MixOp op;
        int level;
    } rows[] = {{MixOp::Add, 255},
                {MixOp::And, d & s},
                {MixOp::Xor, d ^ s},
                {MixOp::Or, d | s},
                {MixOp::Mask, (d * s + 127) / 255},
                {MixOp::SrcCopy, s},
                {MixOp::DstCopy, d},
                {MixOp::Sub, d - s},
                {MixOp::SrcBlend, (d * (255 - sa) + s * sa + 127) / 255},
                {MixOp::Screen, 255 - ((255 - d) * (255 - s) + 127) / 255},
                {MixOp::Avg, (d + s + 1) / 2}};
    for (const auto& row : rows) {
        KitImage destination = OnePixel(Quad(d, d, d), da);
        const KitImage source = OnePixel(Quad(s, s, s), sa);
        ASSERT_TRUE(destination.Mix(source, row.op, 0, 0, false));
        EXPECT_EQ(destination.PixelColor(0, 0).rgbRed, row.level) << int(row.op);
        EXPECT_EQ(destination.AlphaGet(0, 0), da) << int(row.op);
        // With mixAlpha the alphas take the operation too.
        destination = OnePixel(Quad(d, d, d), da);
        ASSERT_TRUE(destination.Mix(source, row.op, 0, 0, true));
        if (row.op == MixOp::Add) {
            EXPECT_EQ(destination.AlphaGet(0, 0), 255);
        } else if (row.op == MixOp::Sub) {
            EXPECT_EQ(destination.AlphaGet(0, 0), da - sa);
        }
    }
    // BlendAlpha composes source over destination.
    KitImage destination = OnePixel(Quad(d, d, d), da);
    ASSERT_TRUE(destination.Mix(OnePixel(Quad(s, s, s), sa), MixOp::BlendAlpha, 0, 0, false));
    const double ao = sa + da * (255.0 - sa) / 255;
    EXPECT_EQ(destination.AlphaGet(0, 0), int(std::lround(ao)));
    EXPECT_EQ(destination.PixelColor(0, 0).rgbRed, int(std::lround((s * sa + d * da * (255.0 - sa) / 255) / ao)));
    EXPECT_FALSE(destination.Mix(OnePixel(Quad(1, 1, 1)), MixOp(12), 0, 0, false));

    // Offsets place the source in kit rows: (x - 1, y - 2) of the source.
    KitImage big = Coded(4, 4, false, false);
    const KitImage small = Coded(2, 2, false, false);
    ASSERT_TRUE(big.Mix(small, MixOp::SrcCopy, 1, 2, false));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool covered = x >= 1 && x < 3 && y >= 2;
            EXPECT_TRUE(SameColour(big.PixelColor(x, y), covered ? CodedColour(x - 1, y - 2) : CodedColour(x, y)));
        }
    // A picture mixed with itself, and a palette destination keeping its depth.
    ASSERT_TRUE(big.Mix(big, MixOp::Avg, 1, 0, false));
    KitImage paletted = Coded(3, 3, false, false);
    paletted.DecreaseBpp(8, false);
    ASSERT_TRUE(paletted.Mix(small, MixOp::Add, 0, 0, true));
    EXPECT_EQ(paletted.Bpp(), 8);
}

TEST(KitAlpha, OperationsOnThePlane)
{
    KitImage image = Coded(3, 2, false, false);
    EXPECT_FALSE(image.AlphaInvert());
    KitImage split;
    EXPECT_FALSE(image.AlphaSplit(split));
    ASSERT_TRUE(image.AlphaCreate());
    EXPECT_EQ(image.AlphaGet(1, 1), 255);
    ASSERT_TRUE(image.AlphaSet(60));
    ASSERT_TRUE(image.AlphaInvert());
    EXPECT_EQ(image.AlphaGet(2, 0), 195);
    ASSERT_TRUE(image.AlphaSplit(split));
    EXPECT_TRUE(split.IsGrayScale());
    EXPECT_EQ(split.PixelIndex(2, 0), 195);
    // From a picture's grey levels.
    KitImage grey = Coded(3, 2, false, false);
    ASSERT_TRUE(image.AlphaSetFrom(grey));
    EXPECT_EQ(image.AlphaGet(2, 1), ImageKit::KitGrey(CodedColour(2, 1)));
    EXPECT_FALSE(image.AlphaSetFrom(Coded(2, 2, false, false)));
    // Stripping blends with the background by the alpha shown.
    image.AlphaSet(51);
    image.AlphaSetMax(200);
    image.SetBackground(Quad(255, 255, 255));
    const int a = (51 * 200 + 127) / 255;
    ASSERT_TRUE(image.AlphaStrip());
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.AlphaGetMax(), 255);
    EXPECT_EQ(image.PixelColor(1, 0).rgbRed, (CodedColour(1, 0).rgbRed * a + 255 * (255 - a) + 127) / 255);
    // A palette picture with a transparent index strips its palette.
    KitImage paletted;
    paletted.Create(2, 1, 1);
    paletted.SetPixelIndex(1, 0, 1);
    paletted.SetTransIndex(0);
    paletted.SetBackground(Quad(10, 20, 30));
    ASSERT_TRUE(paletted.AlphaStrip());
    EXPECT_EQ(paletted.Bpp(), 1);
    EXPECT_TRUE(SameColour(paletted.PixelColor(0, 0), Quad(10, 20, 30)));
    EXPECT_FALSE(paletted.IsTransparent());
    // The mask: black where nothing shows.
    KitImage masked = Coded(3, 1, true, false);
    masked.AlphaRow(0)[1] = 0;
    KitImage mask;
    ASSERT_TRUE(masked.TransparencyMask(mask));
    EXPECT_EQ(mask.Bpp(), 1);
    EXPECT_EQ(mask.PixelIndex(0, 0), 1);
    EXPECT_EQ(mask.PixelIndex(1, 0), 0);
    // The alpha palette shows its entries' fourth bytes.
    KitImage withPalette;
    withPalette.Create(1, 1, 1);
    withPalette.SetPaletteColor(0, Quad(0, 0, 0, 33));
    EXPECT_EQ(withPalette.PixelColor(0, 0).rgbReserved, 255);
    withPalette.AlphaPaletteEnable(true);
    EXPECT_EQ(withPalette.PixelColor(0, 0).rgbReserved, 33);
}

TEST(KitSelection, OperationsOnThePlane)
{
    KitImage image = Coded(5, 4, false, false);
    RECT box;
    EXPECT_FALSE(image.SelectionGetBox(box));
    ASSERT_TRUE(image.SelectionAddRect(RECT{1, 0, 3, 2}));
    // Screen rows 0 and 1 are kit rows 3 and 2.
    ASSERT_TRUE(image.SelectionGetBox(box));
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 3);
    EXPECT_EQ(box.bottom, 2);
    EXPECT_EQ(box.top, 4);
    EXPECT_EQ(image.SelectionGet(1, 3), 255);
    EXPECT_EQ(image.SelectionGet(1, 1), 0);
    ASSERT_TRUE(image.SelectionAddColor(CodedColour(4, 0), 7));
    EXPECT_EQ(image.SelectionGet(4, 0), 7);
    ASSERT_TRUE(image.SelectionGetBox(box));
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(box.right, 5);
    KitImage split;
    ASSERT_TRUE(image.SelectionSplit(split));
    EXPECT_EQ(split.PixelIndex(4, 0), 7);
    ASSERT_TRUE(image.SelectionInvert());
    EXPECT_EQ(image.SelectionGet(4, 0), 248);
    ASSERT_TRUE(image.SelectionSetFrom(split));
    EXPECT_EQ(image.SelectionGet(2, 2), 255);
    ASSERT_TRUE(image.SelectionClear());
    EXPECT_FALSE(image.SelectionGetBox(box));
    image.SelectionDelete();
    EXPECT_FALSE(image.SelectionIsValid());
    EXPECT_FALSE(image.SelectionInvert());
    EXPECT_FALSE(image.SelectionSetFrom(Coded(1, 1, false, false)));
}
