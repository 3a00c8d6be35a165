// The caption-button glyphs drawn pixel by pixel on small canvases.
#include "ReUse/GdiDrawing/ShapeMaker.h"

#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Gdiplus;

namespace {

constexpr ARGB kSteel = 0xFFB0C4DE;
const COLORREF kSteelRgb = RGB(0xB0, 0xC4, 0xDE);
// Picture turns each pixel into one character: 'o' for the glyph colour, '.' for the white ground
// and '?' for a colour that is neither, as the tests below rely on.
const std::map<COLORREF, char> kLegend{{kSteelRgb, 'o'}};

// Turns drawings into text so that a glyph can be compared as a whole, either with a literal
// picture or with the same strokes made directly in GDI+. The tests share only the GDI+ token.
class CaptionGlyph : public ::testing::Test {
protected:
    // GDI+ is started once for the suite, before any pen or Graphics is made. The token is static
    // because these two functions run without a fixture object.
    static void SetUpTestSuite()
    {
        GdiplusStartupInput input;
        GdiplusStartup(&s_token, &input, nullptr);
    }
    static void TearDownTestSuite() { GdiplusShutdown(s_token); }

    // Runs one drawing operation on a fresh white canvas.
    static std::string Draw(int width, int height, ARGB colour,
                            const std::function<void(CCaptionGlyph&, HDC*)>& draw)
    {
        Canvas canvas(width, height);
        HDC dc = canvas.dc;
        CCaptionGlyph glyph;
        glyph.m_clrGlyph = Color(colour);
        // The glyph methods take a pointer to the context handle, so a local copy of the handle is
        // passed by address.
        draw(glyph, &dc);
        return canvas.Picture(kLegend);
    }
    // The same canvas drawn straight through GDI+.
    static std::string Reference(int width, int height, const std::function<void(Graphics&)>& draw)
    {
        Canvas canvas(width, height);
        {
            // The inner scope ends the Graphics before the canvas is read, so its drawing is
            // complete and the context is free again.
            Graphics graphics(canvas.dc);
            draw(graphics);
        }
        return canvas.Picture(kLegend);
    }

    static ULONG_PTR s_token;
};
ULONG_PTR CaptionGlyph::s_token = 0;

TEST_F(CaptionGlyph, StartsOpaqueBlack) { EXPECT_EQ(0xFF000000u, CCaptionGlyph().m_clrGlyph.GetValue()); }

TEST_F(CaptionGlyph, CloseAndMinimiseArePixelExactAndIgnoreAlpha)
{
    // Pen width 2 about the lines (4, 4)-(12, 12) and (12, 4)-(4, 12), y = 8 from x = 4 to 12.
    const auto close = [](CCaptionGlyph& g, HDC* dc) { g.DrawCloseGlyph(dc, RECT{0, 0, 16, 16}); };
    // The rows below pin the exact rasterising. The cross is not symmetrical: its upper tips start
    // in row 3, while the lower ones end in row 11 with two pixels instead of three.
    const std::string cross = Draw(16, 16, kSteel, close);
    EXPECT_EQ(Rows({"................",
                    "................",
                    "................",
                    "...oo......oo...",
                    "...ooo....ooo...",
                    "....ooo..ooo....",
                    ".....oooooo.....",
                    "......oooo......",
                    "......oooo......",
                    ".....oooooo.....",
                    "....ooo..ooo....",
                    "....oo....oo....",
                    "................",
                    "................",
                    "................",
                    "................"}),
              cross);
    EXPECT_EQ(cross, Draw(16, 16, kSteel & 0x00FFFFFF, close)); // alpha 0 changes nothing

    // Width 2 about y = 8 fills rows 7 and 8, and the bar covers columns 3 to 11.
    const std::string bar = Draw(16, 16, kSteel, [](CCaptionGlyph& g, HDC* dc) {
        g.DrawMinimizeGlyph(dc, RECT{0, 0, 16, 16});
    });
    EXPECT_EQ(Rows({"................",
                    "................",
                    "................",
                    "................",
                    "................",
                    "................",
                    "................",
                    "...ooooooooo....",
                    "...ooooooooo....",
                    "................",
                    "................",
                    "................",
                    "................",
                    "................",
                    "................",
                    "................"}),
              bar);
}

TEST_F(CaptionGlyph, MenuBarsAreDottedLinesOfWidthThreeAtTheirRows)
{
    const std::string menu = Draw(24, 30, kSteel, [](CCaptionGlyph& g, HDC* dc) {
        g.DrawMenuGlyph(dc, Rect(0, 0, 24, 30));
    });
    Pen pen(Color(kSteel), 3.0f);
    pen.SetDashStyle(DashStyleDot);
    // Comparing with a GDI+ drawing leaves the dot pattern to the library, so only the pen and the
    // end points are pinned: x from 6 to 18 at rows 12, 18 and 24.
    EXPECT_EQ(Reference(24, 30,
                        [&](Graphics& g) {
                            for (int y : {12, 18, 24})
                                g.DrawLine(&pen, 6, y, 18, y);
                        }),
              menu);
    // Each bar covers rows y - 1 to y + 1 only, starting at x = 6.
    for (int y = 0; y < 30; ++y) {
        // A line of the picture is 24 characters and a line break, so row y starts at y * 25.
        const std::string row = menu.substr(y * 25, 24);
        const bool bar = (y >= 11 && y <= 13) || (y >= 17 && y <= 19) || (y >= 23 && y <= 25);
        EXPECT_EQ(bar, row.find('o') != std::string::npos) << "row " << y;
        if (bar) {
            EXPECT_EQ(6u, row.find('o')) << "row " << y;
        }
    }
}

TEST_F(CaptionGlyph, MenuAlphaMakesTheBarsTranslucent)
{
    const auto menu = [](CCaptionGlyph& g, HDC* dc) { g.DrawMenuGlyph(dc, Rect(0, 0, 24, 30)); };
    const std::string opaque = Draw(24, 30, kSteel, menu);
    const std::string half = Draw(24, 30, (kSteel & 0x00FFFFFF) | 0x80000000u, menu);
    // The first glyph pixel of the opaque drawing marks a place that is surely covered in the
    // translucent one too.
    const size_t at = opaque.find('o');
    ASSERT_NE(std::string::npos, at);
    // At alpha 0x80 red 176 over white 255 comes to about 215, which is neither the glyph colour
    // nor white.
    EXPECT_EQ('?', half[at]); // blended with the white below
    EXPECT_EQ(std::string::npos, half.find('o'));
}

TEST_F(CaptionGlyph, ScissorsAreTheBladesHandlesAndPivot)
{
    const std::string scissors = Draw(40, 40, kSteel, [](CCaptionGlyph& g, HDC* dc) {
        g.DrawScissorsGlyph(dc, Rect(0, 0, 40, 40));
    });
    // Inner box (4, 10, 32, 32): cx = 20, py = 20.
    Pen pen(Color(kSteel), 3.0f);
    // The lines mirror each other about cx = 20, with the pivot bar from 18 to 22. The circles do
    // not: the left one spans x 6 to 12, whose mirror image would be 28 to 34, but the right one
    // spans 30 to 36.
    EXPECT_EQ(Reference(40, 40,
                        [&](Graphics& g) {
                            g.DrawLine(&pen, 6, 12, 18, 20);
                            g.DrawLine(&pen, 18, 20, 10, 30);
                            g.DrawEllipse(&pen, 6, 26, 6, 6);
                            g.DrawLine(&pen, 18, 20, 22, 20);
                            g.DrawLine(&pen, 22, 20, 34, 12);
                            g.DrawLine(&pen, 22, 20, 30, 30);
                            g.DrawEllipse(&pen, 30, 26, 6, 6);
                        }),
              scissors);
}

} // namespace
