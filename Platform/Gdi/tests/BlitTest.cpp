// Blits: the ternary raster operations, monochrome conversions, stretching,
// alpha blending, transparent copies and gradients.
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

namespace {

// Checks the blit calls on canvases at most five pixels wide. A test writes source pixels, sets
// the state the call reads, such as the brush, the text and background colours or the stretch
// mode, blits, and compares single pixels or the Picture string, where # is black and . is white.
// Several tests blit repeatedly onto one target, so an expectation can depend on what earlier
// calls left there. The raster operations run from a table of RopCase rows.
struct RopCase {
    const char* name;
    DWORD rop;
    DWORD expected; // 0x00RRGGBB from source 0xCC33F0, destination 0xAA55A5, pattern 0x0F0FF0
};

TEST(BlitTest, TernaryRasterOperations)
{
    // The red bytes CC, AA and 0F hold all eight combinations of source, destination and pattern
    // bits, so that channel alone covers a whole truth table. Masking with `all` drops the top
    // byte that ~ sets; SRCERASE, for example, expects 0x442250.
    const DWORD s = 0xCC33F0, d = 0xAA55A5, p = 0x0F0FF0, all = 0xFFFFFF;
    const RopCase cases[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCAND", SRCAND, s & d},
        {"SRCINVERT", SRCINVERT, s ^ d},
        {"SRCPAINT", SRCPAINT, s | d},
        {"SRCERASE", SRCERASE, s & ~d & all},
        {"NOTSRCCOPY", NOTSRCCOPY, ~s & all},
        {"NOTSRCERASE", NOTSRCERASE, ~(s | d) & all},
        {"MERGECOPY", MERGECOPY, p & s},
        {"MERGEPAINT", MERGEPAINT, (~s | d) & all},
        {"PATCOPY", PATCOPY, p},
        {"PATPAINT", PATPAINT, (p | ~s | d) & all},
        {"PATINVERT", PATINVERT, p ^ d},
        {"DSTINVERT", DSTINVERT, ~d & all},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, all},
        {"PSDPxax", 0x00B8074A, ((p ^ d) & s) ^ p},
    };
    // Swaps 0x00RRGGBB into the COLORREF order, which has red in the low byte.
    auto color = [](DWORD v) { return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF); };
    Canvas source(1, 1, color(s));
    Canvas target(1, 1);
    HBRUSH pattern = CreateSolidBrush(color(p));
    HGDIOBJ old = SelectObject(target.dc, pattern);
    for (const RopCase& c : cases) {
        // Many operations read the destination, so the previous case's result must be painted over
        // first.
        target.Fill(color(d));
        EXPECT_TRUE(BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(target.At(0, 0), color(c.expected)) << c.name;
    }
    SelectObject(target.dc, old);
    DeleteObject(pattern);
}

TEST(BlitTest, MonochromeMaskLeavesOneColourOut)
{
    // The masked copy of the drawing toolkit: a mask from the key colour,
    // the key blackened in the picture, then AND and OR onto the target.
    Canvas picture(4, 1);
    picture.pixels[0] = Canvas::Raw(kRed);
    picture.pixels[1] = Canvas::Raw(kGreen);
    picture.pixels[2] = Canvas::Raw(kRed);
    picture.pixels[3] = Canvas::Raw(kBlue);
    Canvas target(4, 1, RGB(9, 9, 9));
    HDC maskDc = CreateCompatibleDC(picture.dc);
    // The mask starts without given bits; the blit below writes all four pixels.
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);

    SetBkColor(picture.dc, kRed); // the key becomes 1 in the mask
    // Going to monochrome, pixels equal to the source's background colour become 1 and the others
    // 0, so the mask is 1 0 1 0.
    BitBlt(maskDc, 0, 0, 4, 1, picture.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(maskDc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(maskDc, 1, 0), kBlack);

    // Going back to colour, 1 bits take the background colour and 0 bits the text colour. Black
    // for 1 wipes the key pixels under AND, leaving black, green, black, blue. The mask must be
    // made before this, since it needed red as the background.
    SetBkColor(picture.dc, kBlack);
    SetTextColor(picture.dc, kWhite);
    BitBlt(picture.dc, 0, 0, 4, 1, maskDc, 0, 0, SRCAND);
    // The opposite colours keep the target where the mask is 1 and clear it to black elsewhere, so
    // the OR that follows can drop the picture into the cleared pixels unchanged.
    SetBkColor(target.dc, kWhite);
    SetTextColor(target.dc, kBlack);
    BitBlt(target.dc, 0, 0, 4, 1, maskDc, 0, 0, SRCAND);
    BitBlt(target.dc, 0, 0, 4, 1, picture.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(target.Picture({{RGB(9, 9, 9), 'k'}}), "kgkb");

    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

TEST(BlitTest, StretchingShrinksGrowsAndMirrors)
{
    Canvas source(4, 1);
    const COLORREF row[] = {kRed, kGreen, kBlue, kBlack};
    for (int i = 0; i < 4; ++i)
        source.pixels[i] = Canvas::Raw(row[i]);
    Canvas target(4, 1);
    SetStretchBltMode(target.dc, COLORONCOLOR);
    // Of each source pair the second pixel survives: green from red and green, black from blue and
    // black. Columns 2 and 3 stay white.
    StretchBlt(target.dc, 0, 0, 2, 1, source.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(target.Picture(), "g#..");
    StretchBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(target.Picture(), "rrgg");
    // A width of -4 from x = 4 covers columns 0 to 3 mirrored, so the red of source column 0 lands
    // in column 3.
    StretchBlt(target.dc, 4, 0, -4, 1, source.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(target.Picture(), "#bgr");
    // Clears the mirrored row, because the shrinking blits below write only two columns and the
    // last check expects white in the others.
    target.Fill(kWhite);
    SetStretchBltMode(target.dc, HALFTONE);
    StretchBlt(target.dc, 0, 0, 2, 1, source.dc, 0, 0, 4, 1, SRCCOPY);
    // Each pair is averaged per channel, and 255 / 2 = 127.5 rounds up to 128.
    EXPECT_EQ(target.At(0, 0), RGB(128, 128, 0));
    EXPECT_EQ(target.At(1, 0), RGB(0, 0, 128));
    SetStretchBltMode(target.dc, BLACKONWHITE); // the eliminated pixels are ANDed
    // Red AND green share no bits, and blue AND black is 0, so both results are black.
    StretchBlt(target.dc, 0, 0, 2, 1, source.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(target.Picture(), "##..");
}

TEST(BlitTest, OverlappingCopiesWithinOneBitmap)
{
    Canvas canvas(5, 1);
    const COLORREF row[] = {kRed, kGreen, kBlue, kBlack, kWhite};
    for (int i = 0; i < 5; ++i)
        canvas.pixels[i] = Canvas::Raw(row[i]);
    // Source and destination overlap: copying in place from left to right would smear the first
    // red over the whole row.
    BitBlt(canvas.dc, 1, 0, 4, 1, canvas.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Picture(), "rrgb#");
    // The other direction fails the opposite way, as copying from right to left would spread the
    // last black pixel.
    BitBlt(canvas.dc, 0, 0, 4, 1, canvas.dc, 1, 0, SRCCOPY);
    EXPECT_EQ(canvas.Picture(), "rgb##");
}

TEST(BlitTest, PatBltOperations)
{
    Canvas canvas(3, 2, kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(canvas.dc, blue);
    PatBlt(canvas.dc, 0, 0, 2, 2, PATINVERT);
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 255));
    // XOR with the same brush twice restores the red that the next check expects.
    PatBlt(canvas.dc, 0, 0, 2, 2, PATINVERT);
    EXPECT_EQ(canvas.Picture(), Rows({"rrr", "rrr"}));
    // From (2, 2), extents -2 and -1 cover columns 0 and 1 of row 1.
    PatBlt(canvas.dc, 2, 2, -2, -1, PATCOPY); // negative extents lie before the origin
    EXPECT_EQ(canvas.Picture(), Rows({"rrr", "bbr"}));
    PatBlt(canvas.dc, 0, 0, 3, 1, BLACKNESS);
    EXPECT_EQ(canvas.Picture(), Rows({"###", "bbr"}));
    // PatBlt has no source, so an operation that needs one is refused.
    EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 1, 1, SRCCOPY));
    SelectObject(canvas.dc, old);
    DeleteObject(blue);
}

TEST(BlitTest, AlphaBlendConstantAndPerPixel)
{
    Canvas target(4, 1);
    Canvas source(4, 1);
    // Raw pixels are 0xAARRGGBB with the colour already multiplied by alpha. Over white, alpha
    // 0x80 leaves 255 - 128 = 127 of each channel, and red adds 128 to reach 255.
    source.pixels[0] = 0x80800000; // premultiplied half red
    source.pixels[1] = 0x00000000; // transparent
    source.pixels[2] = 0xFFFF0000; // opaque red
    source.pixels[3] = 0x40004000; // quarter green
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 4, 1, source.dc, 0, 0, 4, 1, perPixel));
    EXPECT_EQ(target.At(0, 0), RGB(255, 127, 127));
    EXPECT_EQ(target.At(1, 0), kWhite);
    EXPECT_EQ(target.At(2, 0), kRed);
    EXPECT_EQ(target.At(3, 0), RGB(191, 255, 191));
    EXPECT_EQ(target.pixels[2] >> 24, 0xFFu); // destination alpha blended too

    target.Fill(kWhite);
    // Without AC_SRC_ALPHA the constant 128 alone sets the weight, so opaque red over white again
    // gives 255, 127, 127.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 4, 1, source.dc, 2, 0, 1, 1, constant)); // stretched
    EXPECT_EQ(target.At(3, 0), RGB(255, 127, 127));

    // The source rectangle must lie in the source; per-pixel alpha needs 32 bits.
    EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 4, 1, source.dc, 1, 0, 4, 1, constant));
    HDC dc24 = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HBITMAP bitmap24 = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc24, bitmap24);
    EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 4, 1, dc24, 0, 0, 4, 1, perPixel));
    // A constant blend reads no source alpha, so the same 24-bit bitmap is accepted.
    EXPECT_TRUE(AlphaBlend(target.dc, 0, 0, 4, 1, dc24, 0, 0, 4, 1, constant));
    SelectObject(dc24, old);
    DeleteObject(bitmap24);
    DeleteDC(dc24);
}

TEST(BlitTest, TransparentBltSkipsTheKeyColour)
{
    Canvas source(2, 2, kBlack);
    source.pixels[1] = Canvas::Raw(kRed);
    source.pixels[2] = Canvas::Raw(kGreen);
    Canvas target(4, 4, kBlue);
    EXPECT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 4, source.dc, 0, 0, 2, 2, kBlack));
    // Each source pixel grows to a 2 x 2 block, and the black blocks leave the blue target
    // showing.
    EXPECT_EQ(target.Picture(), Rows({"bbrr", "bbrr", "ggbb", "ggbb"}));
    EXPECT_FALSE(TransparentBlt(target.dc, 0, 0, -1, 4, source.dc, 0, 0, 2, 2, kBlack));
}

TEST(BlitTest, GradientFillRectangles)
{
    Canvas canvas(4, 2);
    // Vertex channels are 16 bits wide and the high byte reaches the pixel. Column 1 of 4 has red
    // 0xFF00 / 4 = 16320, which is 63 after dropping the low byte, and blue 0x8000 / 4 = 8192,
    // which is 32. The right edge is exclusive, so the end colour itself is not drawn.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 2, 0xFF00, 0, 0x8000, 0}};
    GRADIENT_RECT rect{0, 1};
    EXPECT_TRUE(GradientFill(canvas.dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(1, 1), RGB(63, 0, 32));
    EXPECT_EQ(canvas.At(2, 0), RGB(127, 0, 64));
    EXPECT_EQ(canvas.At(3, 0), RGB(191, 0, 96));
    EXPECT_TRUE(GradientFill(canvas.dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(canvas.At(3, 0), RGB(0, 0, 0));
    // Vertically there are two rows, so row 1 lies halfway, matching column 2 of the horizontal
    // fill.
    EXPECT_EQ(canvas.At(0, 1), RGB(127, 0, 64));
    // Index 5 is past the two vertices, so the call must fail.
    GRADIENT_RECT bad{0, 5};
    EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

} // namespace
