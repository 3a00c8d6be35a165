// The kit image's depth and palette: dithering, lowering onto palettes
// with and without error diffusion, raising, and palette operations, each
// against this test's own loops written from KitImage.h.
#include "Platform/ImageKit/tests/KitFixtures.h"

#include <map>

using namespace kitfix;
using ImageKit::DitherMethod;

namespace {

// One share of a pixel's error: dx pixels to the right, dy screen rows down, w parts of the
// kernel's divisor.
struct Weight {
    int dx, dy, w;
};

// The error diffusions as KitImage.h lists them.
std::pair<int, std::vector<Weight>> Kernel(DitherMethod m)
{
    // In each kernel the weights add up to the divisor (7 + 3 + 5 + 1 = 16 for the first), so the
    // whole error is handed on but for rounding and the picture's edges. Each weight points right
    // in the same row or to a later row, to pixels not yet decided.
    switch (m) {
    case DitherMethod::FloydSteinberg: return {16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    case DitherMethod::Burkes: return {32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    case DitherMethod::Stucki:
        return {42, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    case DitherMethod::JarvisJudiceNinke:
        return {48, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3}, {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    case DitherMethod::Sierra:
        return {32, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    default:
        // Serves StevensonArce, the one method the tests pass that has no case of its own.
        return {200, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12}, {0, 2, 26}, {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
    }
}

// Screen pixel (x, row) of a picture.
RGBQUAD Screen(const KitImage& image, int x, int row) { return image.PixelColor(x, image.Height() - 1 - row, false); }

// Compares squared distances over the first used entries. The strict comparison keeps the lowest
// index on a tie, so the kit must break ties the same way to pass.
int Nearest(const std::vector<RGBQUAD>& palette, int used, int r, int g, int b)
{
    // The starting distance lies above the greatest possible one, 3 x 255 x 255 = 195075, so the
    // first entry is taken at once.
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < used; ++i) {
        const int dr = palette[size_t(i)].rgbRed - r, dg = palette[size_t(i)].rgbGreen - g, db = palette[size_t(i)].rgbBlue - b;
        if (dr * dr + dg * dg + db * db < bestD)
            best = i, bestD = dr * dr + dg * dg + db * db;
    }
    return best;
}

std::vector<RGBQUAD> RandomPalette(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<RGBQUAD> palette;
    for (int i = 0; i < n; ++i)
        palette.push_back(ImageKit::Quad(int(random() % 256), int(random() % 256), int(random() % 256)));
    return palette;
}

} // namespace

TEST(KitDepth, OrderedDitherOfHalfGreyIsHalfWhite)
{
    for (DitherMethod m : {DitherMethod::Bayer4, DitherMethod::Bayer8, DitherMethod::Bayer16, DitherMethod::Ordered}) {
        KitImage image;
        ASSERT_TRUE(image.Create(16, 16, 24));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.SetPixelColor(x, y, ImageKit::Quad(128, 128, 128));
        ASSERT_TRUE(image.Dither(m));
        EXPECT_EQ(image.Bpp(), 1);
        // Index 1 is white, so adding up the indices counts the white pixels: half of 256 is 128.
        int white = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                white += image.PixelIndex(x, y);
        EXPECT_EQ(white, 128) << int(m);
    }
    // The Bayer 4 x 4 matrix: at level 16 only its 0 cell is white.
    KitImage image;
    image.Create(4, 4, 8);
    // Run before the indices are written, so that index 16 stands for grey level 16 when the
    // dither reads it.
    image.GrayScale();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.SetPixelIndex(x, y, 16);
    ASSERT_TRUE(image.Dither(DitherMethod::Bayer4));
    // Kit rows count from the bottom, so y 3 is the top row of the four and this is the top left
    // pixel on the screen.
    EXPECT_EQ(image.PixelIndex(0, 3), 1);
    EXPECT_EQ(image.PixelIndex(1, 3) + image.PixelIndex(0, 2) + image.PixelIndex(1, 2), 0);
}

TEST(KitDepth, EveryErrorDiffusionEqualsItsOwnLoop)
{
    const KitImage start = Smooth(23, 17, 5);
    for (DitherMethod m : {DitherMethod::FloydSteinberg, DitherMethod::Burkes, DitherMethod::Stucki,
                           DitherMethod::JarvisJudiceNinke, DitherMethod::Sierra, DitherMethod::StevensonArce}) {
        const auto [divisor, spreads] = Kernel(m);
        const int w = 23, h = 17;
        // Error received so far by each pixel, indexed by screen row from the top. It must outlast
        // the row, as some kernels reach three rows down.
        std::vector<int> error(size_t(w * h), 0);
        std::vector<int> expected(size_t(w * h));
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // The sum is not clamped here, unlike in the palette loop of the next test, so it
                // may leave 0 to 255.
                const int v = ImageKit::KitGrey(Screen(start, x, row)) + error[size_t(row * w + x)];
                expected[size_t(row * w + x)] = v >= 128;
                // A level of 200 turns white and hands on 200 - 255 = -55; a level of 100 turns
                // black and hands on 100.
                const int e = v - (v >= 128 ? 255 : 0);
                for (const Weight& s : spreads) {
                    const int nx = x + s.dx, ny = row + s.dy;
                    // Shares that fall outside the picture are dropped. No weight has a negative
                    // dy, so rows need only the lower bound checked. Each share is multiplied
                    // first and then cut towards zero: -55 * 7 / 16 is -24.
                    if (nx >= 0 && nx < w && ny < h)
                        error[size_t(ny * w + nx)] += e * s.w / divisor;
                }
            }
        // Dithering changes the picture in place, down to 1 bit, so every method starts from a
        // fresh copy.
        KitImage image = start;
        ASSERT_TRUE(image.Dither(m));
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(image.PixelIndex(x, h - 1 - row), expected[size_t(row * w + x)]) << int(m) << " " << x << "," << row;
    }
    KitImage image = start;
    // A value outside the methods must be refused and leave the picture at its 24 bits.
    EXPECT_FALSE(image.Dither(DitherMethod(10)));
    EXPECT_EQ(image.Bpp(), 24);
}

TEST(KitDepth, DecreasingKeepsEveryPixelInThePaletteGiven)
{
    const KitImage start = Smooth(31, 9, 3);
    const std::vector<RGBQUAD> palette = RandomPalette(16, 11);
    for (bool diffuse : {false, true}) {
        KitImage image = start;
        image.SetTransColor(CodedColour(2, 2));
        image.SetTransIndex(0);
        ASSERT_TRUE(image.DecreaseBpp(4, diffuse, palette.data()));
        EXPECT_EQ(image.Bpp(), 4);
        // The transparent colour is lowered like a pixel without diffusion: its index becomes that
        // of the nearest palette entry, in both passes.
        EXPECT_EQ(image.TransIndex(), Nearest(palette, 16, 21, 22, 31));
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(SameColour(image.PaletteColor(i), palette[size_t(i)]));
        // Only without diffusion does an index depend on its own pixel alone; the loop further
        // down checks the other case.
        if (!diffuse) {
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 31; ++x) {
                    const RGBQUAD c = start.PixelColor(x, y);
                    ASSERT_EQ(image.PixelIndex(x, y), Nearest(palette, 16, c.rgbRed, c.rgbGreen, c.rgbBlue));
                }
        }
    }
    // Floyd-Steinberg on the colour levels, as its own loop.
    const int w = 31, h = 9;
    std::vector<std::array<int, 3>> error(size_t(w * h), {0, 0, 0});
    KitImage image = start;
    ASSERT_TRUE(image.DecreaseBpp(4, true, palette.data()));
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const RGBQUAD c = Screen(start, x, row);
            // Blue, green, red, the order of the error's three slots; Nearest takes red first,
            // hence the reversed arguments below.
            int level[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
            // Clamped before the search, and the error is measured from the clamped level: 250
            // with 20 received becomes 255, and the other 15 are lost.
            for (int k = 0; k < 3; ++k)
                level[k] = std::clamp(level[k] + error[size_t(row * w + x)][size_t(k)], 0, 255);
            const int index = Nearest(palette, 16, level[2], level[1], level[0]);
            ASSERT_EQ(image.PixelIndex(x, h - 1 - row), index) << x << "," << row;
            const int got[3] = {palette[size_t(index)].rgbBlue, palette[size_t(index)].rgbGreen, palette[size_t(index)].rgbRed};
            for (int k = 0; k < 3; ++k) {
                const int e = level[k] - got[k];
                const Weight spreads[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
                for (const Weight& s : spreads)
                    if (x + s.dx >= 0 && x + s.dx < w && row + s.dy < h)
                        error[size_t((row + s.dy) * w + x + s.dx)][size_t(k)] += e * s.w / 16;
            }
        }
    // A colour count uses only the first entries.
    image = start;
    // The palette has 256 entries, but the count of 3 limits the pixels to indices 0 to 2.
    ASSERT_TRUE(image.DecreaseBpp(8, false, RandomPalette(256, 4).data(), 3));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_LT(image.PixelIndex(x, y), 3);
}

TEST(KitDepth, StandardPalettesAndDepthChecks)
{
    KitImage image = Smooth(8, 8);
    ASSERT_TRUE(image.DecreaseBpp(1, false));
    EXPECT_TRUE(SameColour(image.PaletteColor(1), ImageKit::Quad(255, 255, 255)));
    EXPECT_FALSE(image.DecreaseBpp(4, false)); // more bits than it has
    // A new picture is needed, since the last one is down to 1 bit and cannot be lowered to 8.
    image = Smooth(8, 8);
    ASSERT_TRUE(image.DecreaseBpp(8, false));
    EXPECT_EQ(image.PaletteSize(), 256);
    // The halftone table holds the 6 x 6 x 6 cube: pure red is in it.
    EXPECT_TRUE(SameColour(image.PaletteColor(image.NearestIndex(ImageKit::Quad(255, 0, 0))), ImageKit::Quad(255, 0, 0)));
    // The picture has 8 bits now: a smaller depth and 16 bits are refused, while its own depth is
    // accepted.
    EXPECT_FALSE(image.IncreaseBpp(4));
    EXPECT_FALSE(image.IncreaseBpp(16));
    EXPECT_TRUE(image.IncreaseBpp(8));
}

TEST(KitDepth, SixteenColoursSurviveIncreaseAndDecrease)
{
    KitImage image;
    ASSERT_TRUE(image.Create(13, 7, 4));
    std::mt19937 random(9);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            image.SetPixelIndex(x, y, BYTE(random() % 16));
    const KitImage start = image;
    // A copy of the entries, in the order the indices refer to, to be handed back once the picture
    // has lost its palette at 24 bits.
    std::vector<RGBQUAD> palette(start.Palette(), start.Palette() + 16);
    ASSERT_TRUE(image.IncreaseBpp(8));
    EXPECT_EQ(image.PaletteSize(), 256);
    ASSERT_TRUE(image.IncreaseBpp(24));
    EXPECT_EQ(image.PaletteSize(), 0);
    // Diffusion is on, yet each colour is exactly a palette entry, so the errors are 0 and nothing
    // spreads. The indices return only if the 16 colours differ, as equal ones would merge.
    ASSERT_TRUE(image.DecreaseBpp(4, true, palette.data()));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(image.PixelIndex(x, y), start.PixelIndex(x, y));
}

TEST(KitDepth, PaletteOperations)
{
    KitImage image;
    ASSERT_TRUE(image.Create(2, 2, 4));
    const RGBQUAD entries[2] = {ImageKit::Quad(1, 2, 3, 4), ImageKit::Quad(250, 251, 252)};
    ASSERT_TRUE(image.SetPalette(entries, 2));
    EXPECT_EQ(image.PaletteColor(0).rgbReserved, 4);
    EXPECT_TRUE(image.AlphaPaletteIsValid());
    ASSERT_TRUE(image.Negative());
    // Each level is taken from 255: 250, 251, 252 become 5, 4, 3.
    EXPECT_TRUE(SameColour(image.PaletteColor(1), ImageKit::Quad(5, 4, 3)));
    ASSERT_TRUE(image.HuePalette(1.0f));
    // Entry j: hue j x 255 / 15, full saturation, half lightness.
    EXPECT_TRUE(SameColour(image.PaletteColor(0), ImageKit::Quad(255, 1, 1)));
    // Entry 5 has hue 5 x 255 / 15 = 85. The lightness of 128 is just over half of 255, which is
    // why entry 0 above has 1 and not 0 in green and blue.
    EXPECT_TRUE(SameColour(image.PaletteColor(5), ImageKit::HSLtoRGB(ImageKit::Quad(85, 255, 128))));
    EXPECT_FALSE(image.HuePalette(NAN));
    // A 4-bit palette ends at index 15.
    EXPECT_FALSE(image.SetPaletteColor(16, entries[0]));

    KitImage colour = Coded(2, 2, false, false);
    // A true colour picture has no palette, so both palette calls must fail, while Negative works
    // on the pixels themselves.
    EXPECT_FALSE(colour.SetPalette(entries, 2));
    EXPECT_FALSE(colour.HuePalette());
    ASSERT_TRUE(colour.Negative());
    EXPECT_TRUE(SameColour(colour.PixelColor(1, 1), ImageKit::Quad(255 - 11, 255 - 12, 255 - 17)));
}
