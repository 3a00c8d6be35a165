// The kit image's model: life, bitmap handles, packed DIBs, pixel queries,
// statistics, the Image32 view and its alpha bridge, frames.
#include "Platform/ImageKit/tests/KitFixtures.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/Kernel/WinStream.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace kitfix;

namespace {

// The header and rows of a packed DIB.
struct Dib {
    BITMAPINFOHEADER header;
    const BYTE* colours;
    const BYTE* rows;
    size_t stride;
};

Dib Parse(const std::vector<BYTE>& bytes)
{
    Dib dib{};
    std::memcpy(&dib.header, bytes.data(), sizeof(dib.header));
    dib.colours = bytes.data() + sizeof(dib.header);
    dib.rows = dib.colours + dib.header.biClrUsed * 4;
    dib.stride = size_t((dib.header.biWidth * dib.header.biBitCount + 31) / 32 * 4);
    return dib;
}

} // namespace

TEST(KitImage, CreatesOnlyValidSizesAndDepths)
{
    KitImage image;
    EXPECT_FALSE(image.IsValid());
    for (int bpp : {1, 4, 8, 24}) {
        ASSERT_TRUE(image.Create(3, 2, bpp));
        EXPECT_EQ(image.Bpp(), bpp);
        EXPECT_EQ(image.PaletteSize(), bpp == 24 ? 0 : 1 << bpp);
        EXPECT_TRUE(SameColour(image.PixelColor(2, 1), ImageKit::Quad(0, 0, 0)));
    }
    EXPECT_FALSE(image.Create(0, 2, 8));
    EXPECT_FALSE(image.Create(3, 2, 16));
    EXPECT_FALSE(image.Create(65536, 1, 8));
    EXPECT_FALSE(image.Create(20000, 20000, 8)); // beyond 2^27 pixels
    EXPECT_EQ(image.Width(), 3);
    EXPECT_FALSE(image.LastError().empty());
}

TEST(KitImage, BitmapHandlesGiveTrueColourAndGoBackAtTheirDepth)
{
    // A 32-bit top-down DIB section with translucent pixels.
    const BITMAPINFO info = TopDownDibInfo32(5, 3);
    void* bits = nullptr;
    HBITMAP source = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 15; ++i) {
        BYTE* p = static_cast<BYTE*>(bits) + 4 * i;
        p[0] = BYTE(i), p[1] = BYTE(2 * i), p[2] = BYTE(3 * i), p[3] = BYTE(i * 10);
    }
    KitImage image;
    ASSERT_TRUE(image.CreateFromHBITMAP(source));
    EXPECT_EQ(image.Bpp(), 24);
    EXPECT_EQ(image.PaletteSize(), 0);
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_FALSE(image.IsTransparent());
    // Screen row 0 is kit row 2.
    EXPECT_TRUE(SameColour(image.PixelColor(1, 2), ImageKit::Quad(3, 2, 1)));
    EXPECT_EQ(image.PixelColor(1, 2).rgbReserved, 255);
    EXPECT_FALSE(image.CreateFromHBITMAP(nullptr));
    DeleteObject(source);

    // A 4-bit picture goes out as a 4-bit DIB section with its palette.
    KitImage paletted = Coded(7, 3, false, false);
    ASSERT_TRUE(paletted.DecreaseBpp(4, false));
    HBITMAP made = paletted.MakeBitmap();
    ASSERT_NE(made, nullptr);
    BITMAP description{};
    ASSERT_NE(GetObject(made, sizeof(description), &description), 0);
    EXPECT_EQ(description.bmBitsPixel, 4);
    KitImage back;
    ASSERT_TRUE(back.CreateFromHBITMAP(made));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_TRUE(SameColour(back.PixelColor(x, y), paletted.PixelColor(x, y)));
    DeleteObject(made);

    // With transparency an alpha plane goes out as 32 bits.
    KitImage translucent = Coded(2, 2);
    HBITMAP withAlpha = translucent.MakeBitmap(nullptr, true);
    ASSERT_NE(GetObject(withAlpha, sizeof(description), &description), 0);
    EXPECT_EQ(description.bmBitsPixel, 32);
    DeleteObject(withAlpha);
    EXPECT_EQ(KitImage().MakeBitmap(), nullptr);
}

TEST(KitImage, PackedDibIsBottomUpWithItsPaletteAndTrueColourAs24Bits)
{
    const KitImage colour = Coded(3, 2, true, false);
    const std::vector<BYTE> packed = colour.PackedDib();
    Dib dib = Parse(packed);
    EXPECT_EQ(dib.header.biSize, 40u);
    EXPECT_EQ(dib.header.biBitCount, 24);
    EXPECT_EQ(dib.header.biHeight, 2);
    EXPECT_EQ(dib.header.biClrUsed, 0u);
    EXPECT_EQ(dib.stride, 12u);
    // The first row held is kit row 0.
    EXPECT_EQ(dib.rows[3 * 2 + 2], CodedColour(2, 0).rgbRed);
    EXPECT_EQ(dib.rows[dib.stride + 1], CodedColour(0, 1).rgbGreen);

    KitImage paletted;
    ASSERT_TRUE(paletted.Create(3, 1, 4));
    paletted.SetPixelIndex(0, 0, 1);
    paletted.SetPixelIndex(1, 0, 14);
    paletted.SetPixelIndex(2, 0, 7);
    std::vector<BYTE> bytes = paletted.PackedDib();
    dib = Parse(bytes);
    EXPECT_EQ(dib.header.biBitCount, 4);
    EXPECT_EQ(dib.header.biClrUsed, 16u);
    EXPECT_EQ(dib.rows[0], 0x1E); // high nibble first
    EXPECT_EQ(dib.rows[1], 0x70);
    EXPECT_EQ(bytes.size(), 40u + 64 + 4);

    // The clipboard block holds the selection's box.
    KitImage selected = Coded(6, 5, false, false);
    selected.SelectionAddRect(RECT{1, 1, 4, 3});
    HGLOBAL handle = selected.CopyToHandle();
    ASSERT_NE(handle, nullptr);
    std::vector<BYTE> held(static_cast<BYTE*>(GlobalLock(handle)), static_cast<BYTE*>(GlobalLock(handle)) + GlobalSize(handle));
    GlobalUnlock(handle);
    GlobalFree(handle);
    dib = Parse(held);
    EXPECT_EQ(dib.header.biWidth, 3);
    EXPECT_EQ(dib.header.biHeight, 2);
    // Its bottom row is screen row 2, kit row 2.
    EXPECT_EQ(dib.rows[2], CodedColour(1, 2).rgbRed);
}

TEST(KitImage, PixelsShowTheirAlphaTransparencyAndGrey)
{
    KitImage image = Coded(4, 3);
    EXPECT_EQ(image.PixelColor(1, 2).rgbReserved, CodedAlpha(1, 2));
    EXPECT_EQ(image.PixelColor(1, 2, false).rgbReserved, 0);
    image.AlphaSetMax(128);
    EXPECT_EQ(image.PixelColor(1, 2).rgbReserved, (CodedAlpha(1, 2) * 128 + 127) / 255);
    image.SetTransColor(CodedColour(3, 0));
    image.SetTransIndex(0);
    EXPECT_EQ(image.PixelColor(3, 0).rgbReserved, 0);
    const RGBQUAD outside = image.PixelColor(4, 0);
    EXPECT_TRUE(SameColour(outside, image.Background()));
    EXPECT_EQ(outside.rgbReserved, 0);

    EXPECT_EQ(ImageKit::KitGrey(255, 0, 0), 76);
    EXPECT_EQ(ImageKit::KitGrey(255, 255, 255), 255);
    EXPECT_EQ(ImageKit::KitGrey(128, 128, 128), 128);
    EXPECT_EQ(image.PixelGray(2, 1), ImageKit::KitGrey(CodedColour(2, 1)));

    KitImage grey = Coded(4, 3, false, false);
    EXPECT_FALSE(grey.IsGrayScale());
    ASSERT_TRUE(grey.GrayScale());
    EXPECT_TRUE(grey.IsGrayScale());
    EXPECT_EQ(grey.Bpp(), 8);
    EXPECT_EQ(grey.PixelIndex(2, 1), ImageKit::KitGrey(CodedColour(2, 1)));
    EXPECT_EQ(grey.NearestIndex(ImageKit::Quad(10, 12, 14)), 12);
}

TEST(KitImage, StatisticsFindTheMeanAndOtsusThreshold)
{
    KitImage image;
    ASSERT_TRUE(image.Create(10, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            image.SetPixelColor(x, y, x < 3 ? ImageKit::Quad(40, 40, 40) : ImageKit::Quad(200, 200, 200));
    EXPECT_FLOAT_EQ(image.MeanLightness(), (3 * 40 + 7 * 200) / 10.0f);
    // Every level from 40 to 199 parts the two classes alike: the lowest.
    EXPECT_EQ(image.OptimalThreshold(), 40);
    // A mask that weighs only the bright columns leaves one class.
    KitImage mask;
    ASSERT_TRUE(mask.Create(10, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 5; x < 10; ++x)
            mask.SetPixelColor(x, y, ImageKit::Quad(255, 255, 255));
    EXPECT_EQ(image.OptimalThreshold(&mask), 0);
    KitImage small;
    small.Create(2, 2, 24);
    EXPECT_EQ(image.OptimalThreshold(&small), -1);
    long red[256], grey[256];
    EXPECT_EQ(image.Histogram(red, nullptr, nullptr, grey), 28);
    EXPECT_EQ(red[40], 12);
    EXPECT_EQ(grey[200], 28);
    EXPECT_EQ(red[41], 0);
    // The mean of the selection's box only.
    image.SelectionAddRect(RECT{0, 0, 2, 4});
    EXPECT_FLOAT_EQ(image.MeanLightness(), 40.0f);
}

TEST(KitImage, ViewAndAlphaBridgeRunImage32OperationsInPlace)
{
    KitImage image = Coded(5, 4, false, false);
    ImageKit::Image32 view = image.View();
    ASSERT_EQ(view.Width(), 5);
    ImageKit::Invert(view);
    // Screen row 0 is kit row 3.
    EXPECT_EQ(image.PixelColor(2, 3).rgbRed, 255 - CodedColour(2, 3).rgbRed);

    // An operation that makes a pixel transparent gives an alpha plane.
    ASSERT_TRUE(image.RunOnPixels([](ImageKit::Image32& p) { p.Row(0)[3] = 0; }));
    ASSERT_TRUE(image.AlphaIsValid());
    EXPECT_EQ(image.AlphaGet(0, 3), 0);
    EXPECT_EQ(image.AlphaGet(1, 3), 255);
    EXPECT_EQ(image.View().Row(0)[3], 255);
    // Alpha goes in through the fourth byte and moves with the pixels.
    ASSERT_TRUE(image.RunOnPixels([](ImageKit::Image32& p) {
        EXPECT_EQ(p.Row(0)[3], 0);
        std::swap(p.Row(0)[3], p.Row(0)[7]);
    }));
    EXPECT_EQ(image.AlphaGet(0, 3), 255);
    EXPECT_EQ(image.AlphaGet(1, 3), 0);

    // Without a plane the operation sees every fourth byte 255, whatever
    // was left there through the view.
    KitImage stray = Coded(5, 4, false, false);
    stray.View().Row(2)[4 * 3 + 3] = 7;
    ASSERT_TRUE(stray.RunOnPixels([](ImageKit::Image32& p) { EXPECT_EQ(p.Row(2)[4 * 3 + 3], 255); }));
    EXPECT_FALSE(stray.AlphaIsValid());

    // An operation that writes colours alone ends the same whether it says
    // so or not: opaque, with a stray fourth byte left through the view,
    // with an alpha plane, paletted.
    const auto states = std::vector<std::function<void(KitImage&)>>{
        [](KitImage&) {}, [](KitImage& k) { k.View().Row(1)[4 * 2 + 3] = 9; },
        [](KitImage& k) { k.RunOnPixels([](ImageKit::Image32& p) { p.Row(3)[4 * 4 + 3] = 40; }); },
        [](KitImage& k) { k.DecreaseBpp(8, false); }};
    for (size_t state = 0; state < states.size(); ++state) {
        KitImage told = Coded(5, 4, false, false);
        states[state](told);
        KitImage untold = told;
        ASSERT_TRUE(told.RunOnPixels([](ImageKit::Image32& p) { ImageKit::Invert(p); },
                                     KitImage::FourthBytes::Kept));
        ASSERT_TRUE(untold.RunOnPixels([](ImageKit::Image32& p) { ImageKit::Invert(p); }));
        ASSERT_EQ(told.AlphaIsValid(), untold.AlphaIsValid()) << state;
        const ImageKit::Image32 a = told.View(), b = untold.View();
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(std::memcmp(a.Row(y), b.Row(y), 4 * 5), 0) << state << " row " << y;
            for (int x = 0; x < 5 && told.AlphaIsValid(); ++x)
                EXPECT_EQ(told.AlphaGet(x, y), untold.AlphaGet(x, y)) << state;
        }
    }

    // A palette picture is raised to true colour for the operation.
    KitImage paletted = Coded(3, 3, false, false);
    paletted.DecreaseBpp(8, false);
    ASSERT_TRUE(paletted.RunOnPixels([](ImageKit::Image32&) {}));
    EXPECT_EQ(paletted.Bpp(), 24);
    EXPECT_FALSE(paletted.AlphaIsValid());

    // A 32-bit picture taken whole: opaque stays without a plane.
    ImageKit::Image32 rows(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            rows.Row(y)[4 * x + 3] = BYTE(y == 1 && x == 2 ? 9 : 255);
    KitImage taken;
    ASSERT_TRUE(taken.CreateFromImage32(std::move(rows)));
    EXPECT_EQ(taken.AlphaGet(2, 0), 9);
    const ImageKit::Image32 out = taken.ToImage32();
    EXPECT_EQ(out.Row(1)[11], 9);
    EXPECT_EQ(out.Row(0)[3], 255);
}

TEST(KitImage, CopiesTakePlanesAndFramesOnRequest)
{
    KitImage image = Coded(3, 2);
    image.AddFrame(Coded(1, 1, false, false));
    image.SetJpegQuality(55);
    image.SetCodecOption(0x2018, ImageKit::kFormatJpeg);
    KitImage bare;
    bare.CopyFrom(image, false, false, false);
    EXPECT_FALSE(bare.AlphaIsValid());
    EXPECT_FALSE(bare.SelectionIsValid());
    EXPECT_EQ(bare.FrameCount(), 0);
    EXPECT_EQ(bare.JpegQuality(), 55);
    EXPECT_EQ(bare.CodecOption(ImageKit::kFormatJpeg), 0x2018u);
    EXPECT_TRUE(SameColour(bare.PixelColor(2, 1), CodedColour(2, 1)));
    const KitImage whole = image;
    EXPECT_TRUE(whole.AlphaIsValid());
    EXPECT_TRUE(whole.SelectionIsValid());
    ASSERT_EQ(whole.FrameCount(), 1);
    EXPECT_EQ(whole.Frame(0)->Width(), 1);
    EXPECT_EQ(whole.Frame(1), nullptr);
    // The copy is a picture of its own.
    image.Negative();
    EXPECT_TRUE(SameColour(whole.PixelColor(2, 1), CodedColour(2, 1)));
}
