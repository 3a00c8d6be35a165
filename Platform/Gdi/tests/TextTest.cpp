// Fonts and text: the face table, metrics, extents, and where TextOut and
// DrawText put their pixels.
#include "Platform/Gdi/FontMap.h"
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// The box of the pixels that are not the background (empty: left > right).
RECT InkBox(const Canvas& canvas, int width, int height, COLORREF background = kWhite)
{
    // The limits start reversed, so the first pixel found sets all four sides. A canvas without
    // ink keeps them, and a right edge of INT_MIN is how a test can tell that nothing was drawn.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.At(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are one past the last pixel, as in other rectangles: a single
                // pixel at (5, 4) gives (5, 4, 6, 5). This lets the box be compared directly with
                // a position plus an extent.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// Selects a font for the life of the object.
class FontScope {
public:
    // Takes over the font: the caller passes a fresh handle and must not delete it. The font
    // selected before is kept for the destructor.
    FontScope(HDC dc, HFONT font) : m_dc(dc), m_font(font), m_old(SelectObject(dc, font)) {}
    ~FontScope()
    {
        // The old font is selected again before this one is deleted, because a font still in use
        // by a context must not be destroyed. Nested scopes on one context have to end in reverse
        // order, which block scope ensures.
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

// A font for the tests, with the width left at 0 so that it follows from the height. A negative
// height asks for an em size and a positive one for a cell height, so the sign is part of each
// test.
HFONT Font(int height, const char* face, int weight = FW_NORMAL, DWORD quality = DEFAULT_QUALITY)
{
    return CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_SWISS, face);
}

TEST(FontMapTest, OneTableForTheRequestedFaces)
{
    // The cases cover names in either letter case, an empty name decided by its family, an unknown
    // name decided by its pitch, and a null name with no hint, which falls to the sans face.
    const struct {
        const char* requested;
        BYTE pitchAndFamily;
        const char* installed;
    } cases[] = {
        {"Arial", 0, "Liberation Sans"},
        {"arial", 0, "Liberation Sans"},
        {"Tahoma", 0, "DejaVu Sans"},
        {"Times New Roman", 0, "Liberation Serif"},
        {"System", 0, "DejaVu Sans"},
        {"Courier New", 0, "Liberation Mono"},
        {"", FF_ROMAN, "Liberation Serif"},
        {"No Such Face", FIXED_PITCH, "Liberation Mono"},
        {nullptr, 0, "Liberation Sans"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapFontFace(c.requested, c.pitchAndFamily), c.installed) << (c.requested ? c.requested : "null");
}

// The blocks end the life of the first font before the second is created, so each set of metrics
// belongs to one font.
TEST(TextMetricsTest, HeightsFollowTheLogicalFont)
{
    Canvas canvas(4, 4);
    {
        FontScope font(canvas.dc, Font(-16, "Arial"));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16); // a negative height is the em size
        // The ascent depends on the installed face and its rounding, so a range is checked here,
        // while the sums above must hold exactly.
        EXPECT_GE(tm.tmAscent, 14);
        EXPECT_LE(tm.tmAscent, 16);
        EXPECT_GT(tm.tmAveCharWidth, 4);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        char face[LF_FACESIZE];
        // The answer counts the characters without the closing zero. The name is the requested one
        // and not that of the installed face which stands in for it.
        EXPECT_EQ(GetTextFace(canvas.dc, LF_FACESIZE, face), 5);
        EXPECT_STREQ(face, "Arial");
    }
    {
        FontScope font(canvas.dc, Font(20, "Times New Roman"));
        TEXTMETRIC tm{};
        GetTextMetrics(canvas.dc, &tm);
        EXPECT_EQ(tm.tmHeight, 20); // a positive height is the cell height
    }
}

TEST(TextMetricsTest, ExtentsGrowWithTextAndWeight)
{
    Canvas canvas(4, 4);
    FontScope font(canvas.dc, Font(-14, "Tahoma"));
    SIZE one{}, two{}, none{};
    ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "Hello", 5, &one));
    GetTextExtentPoint32(canvas.dc, "Hello Hello", 11, &two);
    GetTextExtentPoint32(canvas.dc, "", 0, &none);
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    EXPECT_EQ(one.cy, tm.tmHeight);
    EXPECT_GT(one.cx, 10);
    // The longer text holds the word twice and a space between, so it must be more than twice as
    // wide.
    EXPECT_GT(two.cx, 2 * one.cx);
    EXPECT_EQ(none.cx, 0);
    SIZE bold{};
    {
        // The inner scope puts the regular font back at its closing brace, so the bold weight
        // cannot affect the spacing measured next.
        FontScope heavy(canvas.dc, Font(-14, "Tahoma", FW_BOLD));
        GetTextExtentPoint32(canvas.dc, "Hello", 5, &bold);
    }
    EXPECT_GT(bold.cx, one.cx);
    // The extra space stays set on the context, so it comes after the other measurements. Both
    // widths compared below use the same regular font.
    SetTextCharacterExtra(canvas.dc, 2);
    SIZE spaced{};
    GetTextExtentPoint32(canvas.dc, "Hello", 5, &spaced);
    EXPECT_GT(spaced.cx, one.cx);
}

TEST(TextOutTest, GlyphsStayInTheirCellAndOpaqueModeFillsIt)
{
    Canvas canvas(60, 30);
    // Smoothing is turned off so that each pixel is either the text colour or the background,
    // which the loop below relies on.
    FontScope font(canvas.dc, Font(-16, "Arial", FW_NORMAL, NONANTIALIASED_QUALITY));
    SIZE extent{};
    GetTextExtentPoint32(canvas.dc, "Hig", 3, &extent);
    // With a transparent background the box found is that of the glyphs alone. It may be smaller
    // than the cell but must not leave it.
    SetBkMode(canvas.dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(canvas.dc, 5, 4, "Hig", 3));
    RECT ink = InkBox(canvas, 60, 30);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.right, 5 + extent.cx);
    EXPECT_LE(ink.bottom, 4 + extent.cy);
    // The bounds above would also hold for a stray dot, so the ink must span more than half the
    // measured width.
    EXPECT_GT(ink.right - ink.left, extent.cx / 2);
    // Without antialiasing only the text colour appears.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_TRUE(canvas.At(x, y) == kWhite || canvas.At(x, y) == kBlack);

    canvas.Fill(kWhite);
    // In opaque mode the background colour fills the cell, so the box must now match the measured
    // extent exactly and not merely fit inside it.
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, kRed);
    SetTextColor(canvas.dc, kBlue);
    TextOut(canvas.dc, 5, 4, "Hig", 3);
    RECT cell = InkBox(canvas, 60, 30);
    EXPECT_EQ(cell.left, 5);
    EXPECT_EQ(cell.top, 4);
    EXPECT_EQ(cell.right, 5 + extent.cx);
    EXPECT_EQ(cell.bottom, 4 + extent.cy);
    EXPECT_EQ(canvas.At(5, 4), kRed);
}

TEST(TextOutTest, AlignmentAndTheCurrentPosition)
{
    Canvas canvas(80, 40);
    FontScope font(canvas.dc, Font(-16, "Arial"));
    SIZE extent{};
    GetTextExtentPoint32(canvas.dc, "abc", 3, &extent);
    // The red background makes the whole cell count as ink, so the edges found are those of the
    // cell and not of the letters.
    SetBkColor(canvas.dc, kRed);
    // The given point is now the lower right corner of the cell, so the text extends to the left
    // and upwards from (70, 35).
    SetTextAlign(canvas.dc, TA_RIGHT | TA_BOTTOM);
    TextOut(canvas.dc, 70, 35, "abc", 3);
    RECT cell = InkBox(canvas, 80, 40);
    EXPECT_EQ(cell.right, 70);
    EXPECT_EQ(cell.bottom, 35);
    EXPECT_EQ(cell.left, 70 - extent.cx);

    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP | TA_UPDATECP);
    // Under TA_UPDATECP the text starts at the current position, and the coordinates passed to
    // TextOut are ignored. Afterwards the position has moved right by the text's width, from 3 to
    // 3 + extent.cx.
    MoveToEx(canvas.dc, 3, 0, nullptr);
    TextOut(canvas.dc, 0, 0, "abc", 3);
    POINT position{};
    GetCurrentPositionEx(canvas.dc, &position);
    EXPECT_EQ(position.x, 3 + extent.cx);
    // ExtTextOut with no text paints only the opaque rectangle.
    canvas.Fill(kWhite);
    RECT box{10, 10, 14, 12};
    // The flag is dropped again, since alignment stays set on the context and would make later
    // calls use the current position.
    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
    ExtTextOut(canvas.dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
    EXPECT_EQ(InkBox(canvas, 80, 40).right, 14);
    EXPECT_EQ(canvas.At(13, 11), kRed);
    // Bytes that form no character are drawn as replacement characters.
    EXPECT_TRUE(TextOut(canvas.dc, 0, 0, "\xff\xfe\x80 ok", 6));
}

TEST(DrawTextTest, CalcRectLinesAndWordBreaks)
{
    Canvas canvas(10, 10);
    FontScope font(canvas.dc, Font(-12, "Arial"));
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    SIZE extent{};
    GetTextExtentPoint32(canvas.dc, "one two", 7, &extent);

    RECT r{5, 7, 500, 500};
    // DT_CALCRECT measures without drawing. The left and top of the rectangle stay, and right and
    // bottom are set from the text, so the results are offset by 5 and 7.
    int height = DrawText(canvas.dc, "one two", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(height, tm.tmHeight);
    EXPECT_EQ(r.right, 5 + extent.cx);
    EXPECT_EQ(r.bottom, 7 + tm.tmHeight);

    r = RECT{0, 0, 500, 500};
    // The pair "\r\n" is one line break, as is a single "\n". Counted separately they would give
    // four lines and not three.
    EXPECT_EQ(DrawText(canvas.dc, "one\r\ntwo\nthree", -1, &r, DT_CALCRECT), 3 * tm.tmHeight);

    SIZE word{};
    GetTextExtentPoint32(canvas.dc, "three", 5, &word);
    // The width holds "three" with a pixel to spare but not two words together, so each word takes
    // a line of its own.
    r = RECT{0, 0, word.cx + 1, 500};
    EXPECT_EQ(DrawText(canvas.dc, "one two three", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
    EXPECT_LE(r.right, word.cx + 1);

    // Prefix marks vanish unless told otherwise; "&&" stands for "&".
    SIZE plain{}, amp{};
    GetTextExtentPoint32(canvas.dc, "File", 4, &plain);
    GetTextExtentPoint32(canvas.dc, "a&b", 3, &amp);
    // The rectangle is set afresh before each call, because the measurement overwrites its right
    // and bottom edges.
    r = RECT{0, 0, 500, 500};
    DrawText(canvas.dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, plain.cx);
    r = RECT{0, 0, 500, 500};
    DrawText(canvas.dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // With DT_NOPREFIX the mark is an ordinary character and adds its own width.
    EXPECT_GT(r.right, plain.cx);
    r = RECT{0, 0, 500, 500};
    DrawText(canvas.dc, "a&&b", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, amp.cx);

    // An end ellipsis makes the line fit.
    r = RECT{0, 0, 40, 500};
    DrawText(canvas.dc, "a rather long caption text", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, 40);
    EXPECT_GT(r.right, 0);

    // A path ellipsis cuts the middle of a path and keeps its last part:
    // drawn against the right edge, the line ends as "\Output" alone does.
    SIZE tail{};
    GetTextExtentPoint32(canvas.dc, "...\\Output", 10, &tail);
    // The width has room for the ellipsis and the last part of the path, plus 24 pixels in which
    // some of its start can show.
    const int width = tail.cx + 24;
    // Two canvases of the same size, so that the cut path and its last part alone can be compared
    // pixel by pixel at the same place.
    Canvas cut(width, 20), alone(width, 20);
    FontScope cutFont(cut.dc, Font(-12, "Arial")), aloneFont(alone.dc, Font(-12, "Arial"));
    RECT line{0, 0, width, 20};
    DrawText(cut.dc, "C:\\Program Files\\Some Long Folder\\Output", -1, &line,
             DT_SINGLELINE | DT_RIGHT | DT_PATH_ELLIPSIS);
    DrawText(alone.dc, "\\Output", -1, &line, DT_SINGLELINE | DT_RIGHT);
    SIZE last{};
    GetTextExtentPoint32(canvas.dc, "\\Output", 7, &last);
    // The comparison covers the last.cx columns at the right edge, where both drawings should hold
    // "\Output". Further left they differ, since one of them has the ellipsis and the start of the
    // path.
    int differ = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = width - last.cx; x < width; ++x)
            differ += GetPixel(cut.dc, x, y) != GetPixel(alone.dc, x, y);
    EXPECT_EQ(differ, 0);
    // These columns lie left of where "...\Output" would begin. Ink here means that the start of
    // the path was kept as well.
    int start = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < width - tail.cx; ++x)
            start += GetPixel(cut.dc, x, y) != kWhite;
    EXPECT_GT(start, 0) << "the start of the path shows too";
}

TEST(DrawTextTest, NothingToDrawAndWordsWiderThanTheRectangle)
{
    Canvas canvas(120, 60);
    FontScope font(canvas.dc, Font(-12, "Arial"));
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc, &tm);
    // A count of 0, an empty text and a null text with -1 draw nothing,
    // answer 0 and leave the rectangle as it was, also for DT_CALCRECT.
    for (UINT format : {UINT(DT_CALCRECT), UINT(DT_CALCRECT | DT_SINGLELINE), UINT(DT_LEFT)}) {
        // A count of 0 wins over the text itself, so "abc" draws nothing. The odd corner values
        // would reveal a rectangle that was reset or measured.
        RECT r{3, 4, 50, 60};
        EXPECT_EQ(DrawText(canvas.dc, "abc", 0, &r, format), 0) << format;
        EXPECT_EQ(DrawText(canvas.dc, "", -1, &r, format), 0) << format;
        EXPECT_EQ(DrawText(canvas.dc, nullptr, -1, &r, format), 0) << format;
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(r.top, 4);
        EXPECT_EQ(r.right, 50);
        EXPECT_EQ(r.bottom, 60);
    }
    EXPECT_EQ(InkBox(canvas, 120, 60).right, INT_MIN) << "nothing drawn";

    // A word wider than the rectangle: whole (and cut) with DT_WORDBREAK,
    // broken between characters with DT_EDITCONTROL as well.
    SIZE word{};
    GetTextExtentPoint32(canvas.dc, "Reflected", 9, &word);
    // Two thirds of the word's width cannot hold it whole, but two pieces of it have room enough.
    const int width = word.cx * 2 / 3;
    RECT r{0, 0, width, 500};
    // The lines are "a" and the whole word. The measured right edge grows past the width that was
    // passed in, since the word is not broken.
    EXPECT_EQ(DrawText(canvas.dc, "a Reflected", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_EQ(r.right, word.cx) << "the word stays whole and wider";
    r = RECT{0, 0, width, 500};
    // Now the word is split as well: "a" and two pieces make three lines, and the rectangle keeps
    // within the given width.
    EXPECT_EQ(DrawText(canvas.dc, "a Reflected", -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL),
              3 * tm.tmHeight);
    EXPECT_LE(r.right, width);
}

TEST(DrawTextTest, PlacesTextInItsRectangle)
{
    Canvas canvas(120, 40);
    FontScope font(canvas.dc, Font(-12, "Arial"));
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, kRed);
    SIZE extent{};
    GetTextExtentPoint32(canvas.dc, "Centre", 6, &extent);
    // The rectangle is 100 wide and 30 high, the numbers used in the centring sums below. What is
    // left over on each axis is halved, rounding down.
    RECT r{10, 5, 110, 35};
    int offset = DrawText(canvas.dc, "Centre", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT cell = InkBox(canvas, 120, 40);
    EXPECT_EQ(cell.left, 10 + (100 - extent.cx) / 2);
    EXPECT_EQ(cell.right, cell.left + extent.cx);
    EXPECT_EQ(cell.top, 5 + (30 - extent.cy) / 2);
    // For text centred vertically the return value runs from the top of the rectangle to the
    // bottom of the text, so it includes the gap above and is more than the text height.
    EXPECT_EQ(offset, cell.bottom - 5);

    canvas.Fill(kWhite);
    // The rectangle can be used again, because DrawText without DT_CALCRECT leaves it as it was.
    DrawText(canvas.dc, "Right", -1, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    cell = InkBox(canvas, 120, 40);
    EXPECT_EQ(cell.right, 110);
    EXPECT_EQ(cell.bottom, 35);

    // Text is clipped to the rectangle unless DT_NOCLIP is given.
    canvas.Fill(kWhite);
    // Eight pixels are too few for the text, so the drawing has to be cut at column 8. The second
    // call with DT_NOCLIP proves that the text does reach further.
    RECT narrow{0, 0, 8, 40};
    DrawText(canvas.dc, "Wide text", -1, &narrow, DT_LEFT | DT_SINGLELINE);
    EXPECT_LE(InkBox(canvas, 120, 40).right, 8);
    canvas.Fill(kWhite);
    DrawText(canvas.dc, "Wide text", -1, &narrow, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(InkBox(canvas, 120, 40).right, 8);
}

} // namespace

// Extreme values in a logical font must still lead to a usable font, with the metrics and a
// drawing call succeeding.
TEST(TextMetricsTest, DamagedLogicalFontsStillGiveABoundedFont)
{
    Canvas canvas(40, 20);
    LOGFONTA lf{};
    // INT_MIN has no positive counterpart in an int, so taking the em size by plain negation would
    // overflow.
    lf.lfHeight = INT_MIN;
    lf.lfWeight = INT_MAX;
    const char damaged[] = "\xC3\x28\xFF\xFE name";
    // The size includes the closing zero, so the name ends well within the LF_FACESIZE bytes of
    // the field.
    std::memcpy(lf.lfFaceName, damaged, sizeof(damaged));
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(font);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    // The height has to be positive and bounded: at most 12288, however large the request.
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_LE(tm.tmHeight, 3 * 4096);
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "Ab", 2));
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}
