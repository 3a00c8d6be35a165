/*
 * Exercises the GDI painters and bitmap utilities on small in-memory canvases and compares the
 * result pixel by pixel with colours worked out in the test. PaintCanvas supplies a context with a
 * bitmap of known colour, and its MakeBitmap builds source pictures from a colour function. Many
 * checks also cover the pixels around the target box, since several painters draw one line past
 * its edge and others must not. The fade tests swap in a virtual clock, so their pauses can be
 * counted without waiting. Tests that write files use a temporary folder.
 */
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/GdiBitmapUtils.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinFile.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <vector>

namespace {

// The three channels differ, so no grey from a gradient can be mistaken for an untouched pixel.
const COLORREF kBackground = RGB(1, 2, 3);

// A 32-bit top-down DIB section selected into a memory context, painted in
// one colour.
class PaintCanvas {
public:
    PaintCanvas(int width, int height, COLORREF fill = kBackground) : width(width), height(height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap = MakeBitmap(width, height, [fill](int, int) { return fill; });
        // The bitmap first selected in the context is kept, because the destructor has to put it
        // back.
        previous = ::SelectObject(dc, bitmap);
    }
    // The body runs before the member dc is destroyed, so the context is still valid here. The
    // bitmap must be deselected first, or GDI would not delete it.
    ~PaintCanvas()
    {
        ::SelectObject(dc, previous);
        ::DeleteObject(bitmap);
    }

    // A DIB section of the size whose pixels come from colourAt(x, y).
    static HBITMAP MakeBitmap(int w, int h, const std::function<COLORREF(int, int)>& colourAt)
    {
        BITMAPINFO info{};
        // The negative height puts row 0 first in memory, and 32-bit rows need no padding, so
        // pixel (x, y) is at y * w + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP made = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* pixels = static_cast<DWORD*>(bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = colourAt(x, y);
                // A COLORREF keeps red in its low byte, a 32-bit DIB pixel keeps blue there, so
                // red and blue change places.
                pixels[y * w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        // The caller owns the bitmap and has to delete it once it is no longer selected.
        return made;
    }

    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }

    // Every pixel that differs from the colour (x + y * width).
    std::vector<int> ChangedFrom(COLORREF colour) const
    {
        // Filled row by row, so the indices rise: the front is the topmost changed pixel and the
        // back the lowest. The tests compare whole lists on that basis.
        std::vector<int> changed;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != colour)
                    changed.push_back(x + y * width);
        return changed;
    }

    int width, height;
    CDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

COLORREF Grey(int v) { return RGB(v, v, v); }

} // namespace

TEST(FillGradientRectTest, ColourArgumentsAreRedGreenBlueAndEveryLineSteps)
{
    // Short form, top to bottom: six rows, the last one just below the box.
    PaintCanvas canvas(20, 10);
    // The box ends at row 5, which is exclusive for a RECT, yet row 5 is painted too, with
    // RGB(150, 100, 50). The columns do stop before the right edge.
    RECT box{10, 0, 14, 5};
    FillGradientRect(&canvas.dc, &box, 2, 200, 150, 100, 10);
    for (int y = 0; y <= 5; ++y) {
        const COLORREF expected = RGB(200 - 10 * y, 150 - 10 * y, 100 - 10 * y);
        for (int x = 10; x < 14; ++x)
            EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
        EXPECT_EQ(canvas.At(9, y), kBackground);
        EXPECT_EQ(canvas.At(14, y), kBackground);
    }
    EXPECT_EQ(canvas.At(10, 6), kBackground);
}

TEST(FillGradientRectTest, DirectionsDrawTheirLinesInOrder)
{
    // Box (10, 2, 14, 7), grey 200, step 10. Each case names the grey of
    // every column (vertical lines) or row (horizontal lines) it paints;
    // others keep the background.
    struct Case {
        int direction;
        bool columns;
        std::vector<std::pair<int, int>> lines; // (column or row, grey)
    };
    // Directions 1 and 3 start one line inside the far edge and end one line before the near one.
    // In 5 and 7 the two halves overlap and the second one wins. For 5 the left half paints
    // columns 10, 11, 12 with 200, 190, 180; then the right half paints 13, 12, 11 with the same
    // greys, which leaves 180 in column 11 and 190 in column 12.
    const Case cases[] = {
        {0, true, {{10, 200}, {11, 190}, {12, 180}, {13, 170}, {14, 160}}},
        {1, true, {{13, 200}, {12, 190}, {11, 180}, {10, 170}, {9, 160}}},
        {2, false, {{2, 200}, {3, 190}, {4, 180}, {5, 170}, {6, 160}, {7, 150}}},
        {3, false, {{6, 200}, {5, 190}, {4, 180}, {3, 170}, {2, 160}, {1, 150}}},
        // Split at x = 12: both halves start at the middle / at the sides.
        {4, true, {{9, 180}, {10, 190}, {11, 200}, {12, 200}, {13, 190}, {14, 180}}},
        {5, true, {{10, 200}, {11, 180}, {12, 190}, {13, 200}}},
        // Split at y = trunc(7 - 2.5) = 4.
        {6, false, {{1, 180}, {2, 190}, {3, 200}, {4, 200}, {5, 190}, {6, 180}, {7, 170}}},
        {7, false, {{2, 200}, {3, 170}, {4, 180}, {5, 190}, {6, 200}}},
    };
    for (const Case& c : cases) {
        PaintCanvas canvas(20, 10);
        RECT box{10, 2, 14, 7};
        FillGradientRect(&canvas.dc, &box, c.direction, 200, 200, 200, 10);
        // -1 marks a pixel that must keep the background.
        std::vector<int> expected(20 * 10, -1);
        for (auto [line, grey] : c.lines)
            for (int i = 0; i < (c.columns ? 10 : 20); ++i) {
                // Along the length of a line the box is half open: rows 2 to 6 for a vertical
                // line, columns 10 to 13 for a horizontal one.
                const bool inside = c.columns ? (i >= 2 && i < 7) : (i >= 10 && i < 14);
                if (inside)
                    expected[c.columns ? line + i * 20 : i + line * 20] = grey;
            }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const int grey = expected[x + y * 20];
                EXPECT_EQ(canvas.At(x, y), grey < 0 ? kBackground : Grey(grey))
                    << "direction " << c.direction << " at " << x << "," << y;
            }
    }
}

TEST(FillGradientRectTest, FloorsWrapAroundAndDirectionsOutOfRange)
{
    PaintCanvas canvas(8, 4);
    // Columns 0..4: red 20 with floor 10, green 100 with floor 0, blue 5 with floor 0.
    RECT box{0, 0, 4, 1};
    // After the step of 15 come the floors for red, green and blue. Red falls from 20 to 5 and is
    // held at 10, blue falls from 5 to -10 and is held at 0, while green goes on down to 40.
    FillGradientRect(&canvas.dc, &box, 0, 20, 100, 5, 15, 10, 0, 0);
    const COLORREF floored[] = {RGB(20, 100, 5), RGB(10, 85, 0), RGB(10, 70, 0), RGB(10, 55, 0), RGB(10, 40, 0)};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(canvas.At(x, 0), floored[x]) << x;

    // A negative step grows past 255; only the low 8 bits enter the colour.
    RECT grow{0, 1, 2, 2};
    FillGradientRect(&canvas.dc, &grow, 0, 200, 0, 0, -100);
    EXPECT_EQ(canvas.At(0, 1), RGB(200, 0, 0));
    EXPECT_EQ(canvas.At(1, 1), RGB(44, 100, 100));
    EXPECT_EQ(canvas.At(2, 1), RGB(144, 200, 200));

    RECT other{0, 2, 8, 4};
    // Directions run from 0 to 7. A number on either side of that range must leave the canvas
    // alone.
    FillGradientRect(&canvas.dc, &other, 8, 50, 50, 50, 1);
    FillGradientRect(&canvas.dc, &other, -1, 50, 50, 50, 1);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.At(x, 3), kBackground);
}

TEST(PaintersTest, FrameAndAlphaCoverExactlyTheirBoxes)
{
    PaintCanvas frame(10, 8, RGB(255, 255, 255));
    // The frame includes the right and bottom edges: columns 2 to 6 and rows 2 to 5 are outlined.
    RECT box{2, 2, 6, 5};
    DrawRectFrame(&frame.dc, &box);
    // Built in the same row-by-row order as ChangedFrom, so the two lists can be compared
    // directly.
    std::vector<int> outline;
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 6; ++x)
            if (x == 2 || x == 6 || y == 2 || y == 5)
                outline.push_back(x + y * 10);
    EXPECT_EQ(frame.ChangedFrom(RGB(255, 255, 255)), outline);

    PaintCanvas alpha(160, 80, RGB(255, 255, 255));
    CRect area(30, 40, 130, 60);
    // 80 of 255 is the weight of the new colour. White keeps 175 of 255 in red and blue, while
    // green is 255 on both sides and does not move.
    FillRectAlpha(&alpha.dc, &area, RGB(0, 255, 0), 80);
    const auto changed = alpha.ChangedFrom(RGB(255, 255, 255));
    // Here the right and bottom edges are left out: 100 columns by 20 rows, the last pixel at
    // (129, 59).
    ASSERT_EQ(changed.size(), 100u * 20u);
    EXPECT_EQ(changed.front(), 30 + 40 * 160);
    EXPECT_EQ(changed.back(), 129 + 59 * 160);
    const COLORREF laid = alpha.At(30, 40);
    EXPECT_EQ(GetGValue(laid), 255);
    EXPECT_NEAR(GetRValue(laid), 255 * 175 / 255, 1);
    EXPECT_EQ(GetRValue(laid), GetBValue(laid));
}

namespace {

// Replaces the platform clock for the length of a test, so that a pause in a fade moves virtual
// time and can be measured exactly.
class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override { SetPlatformClock(&clock); }
    // The platform holds a pointer to the member clock, so it has to be cleared before the fixture
    // is destroyed.
    void TearDown() override { SetPlatformClock(nullptr); }
    VirtualClock clock;
};

// Each pixel of the 4 x 3 picture has its own colour: (3, 2) gives RGB(140, 110, 200).
COLORREF Picture(int x, int y) { return RGB(40 * x + 20, 50 * y + 10, 200); }

} // namespace

using FadeTest = VirtualTime;

TEST_F(FadeTest, FadeBitmapEndsAtFullBrightnessOrBlack)
{
    HBITMAP picture = PaintCanvas::MakeBitmap(4, 3, Picture);
    struct Case {
        BOOL fadeIn;
        float step;
        BOOL result;
        uint64_t pausedMs; // frames x 30 ms
        bool endsAsPicture;
    };
    // The frame count follows from the step: 255 / 5 = 51 levels. With step 7 the 36th level is
    // 252 and a 37th is needed to reach the end. Steps of 0.5 and 0 are refused without a frame,
    // so the canvas stays as it was.
    const Case cases[] = {
        {TRUE, 5.0f, TRUE, 51 * 30, true},   // levels 5, 10, ..., 255
        {FALSE, 5.0f, TRUE, 51 * 30, false}, // levels 250, ..., 0
        {TRUE, 7.0f, TRUE, 37 * 30, true},   // ... 252, then 259 drawn as 255
        {FALSE, 100.0f, TRUE, 3 * 30, false}, // 155, 55, then -45 drawn as 0
        {TRUE, 0.5f, FALSE, 0, false},       // could never end
        {FALSE, 0.0f, FALSE, 0, false},
    };
    for (const Case& c : cases) {
        PaintCanvas canvas(6, 4);
        HDC dc = canvas.dc;
        const uint64_t start = clock.NowMs();
        // The step is positive for both directions, unlike in AlphaFadeBitmap, where fading out
        // takes a negative one.
        EXPECT_EQ(FadeBitmap(&dc, picture, c.fadeIn, 30, c.step), c.result);
        EXPECT_EQ(clock.NowMs() - start, c.pausedMs) << c.step;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const COLORREF expected = c.result ? (c.endsAsPicture ? Picture(x, y) : RGB(0, 0, 0)) : kBackground;
                EXPECT_EQ(canvas.At(x, y), expected) << c.step << " at " << x << "," << y;
            }
        // The picture is 4 wide, so the first column beyond it must not be touched.
        EXPECT_EQ(canvas.At(4, 0), kBackground);
    }
    ::DeleteObject(picture);
}

TEST_F(FadeTest, AlphaFadeBlendsTheWholeBitmapAtEveryLevel)
{
    HBITMAP picture = PaintCanvas::MakeBitmap(4, 3, Picture);
    {
        // Levels 0 and 255: the last blend is opaque.
        PaintCanvas canvas(6, 4);
        const uint64_t start = clock.NowMs();
        AlphaFadeBitmap(&canvas.dc, &picture, TRUE, 20, 255.0f);
        EXPECT_EQ(clock.NowMs() - start, 2u * 20u);
        EXPECT_EQ(canvas.At(3, 2), Picture(3, 2));
        EXPECT_EQ(canvas.At(4, 2), kBackground);
    }
    {
        // Fading out adds a negative step: 255, 127, -1 stops; 2 frames.
        PaintCanvas canvas(6, 4, RGB(0, 0, 0));
        // The first frame lays the picture down opaque; the second blends it at 127 over itself,
        // which changes nothing. Fading out this way therefore doesn't clear what is already on
        // the canvas.
        AlphaFadeBitmap(&canvas.dc, &picture, FALSE, 10, -128.0f);
        EXPECT_EQ(canvas.At(0, 0), Picture(0, 0));
    }
    {
        // A step that could never end the fade draws nothing.
        PaintCanvas canvas(6, 4);
        const uint64_t start = clock.NowMs();
        // 255 plus a positive step never falls to 0, so the call is refused, as is a fade in by
        // 0.5. No virtual time passes, which shows that not a single frame was drawn.
        AlphaFadeBitmap(&canvas.dc, &picture, FALSE, 10, 5.0f);
        AlphaFadeBitmap(&canvas.dc, &picture, TRUE, 10, 0.5f);
        EXPECT_EQ(clock.NowMs(), start);
        EXPECT_EQ(canvas.At(0, 0), kBackground);
    }
    ::DeleteObject(picture);
}

TEST(PaintersTest, BitmapDrawersFillInTheBoxAndLeaveBlackOut)
{
    // A 4 x 4 picture, black on its diagonal.
    auto cursor = [](int x, int y) { return x == y ? RGB(0, 0, 0) : RGB(10 * x + 100, 10 * y + 100, 50); };
    HBITMAP picture = PaintCanvas::MakeBitmap(4, 4, cursor);

    PaintCanvas canvas(20, 12);
    // An empty box gives just the position. The call fills in the size of the bitmap: 10 + 4 = 14
    // and 5 + 4 = 9.
    CRect box(10, 5, 10, 5);
    DrawBitmapTransparent(picture, canvas.dc, &box);
    EXPECT_EQ(box, CRect(10, 5, 14, 9));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.At(10 + x, 5 + y), x == y ? kBackground : cursor(x, y)) << x << "," << y;

    CRect zero(0, 0, 0, 0);
    DrawBitmapTransparent(picture, canvas.dc, &zero);
    EXPECT_EQ(zero, CRect(0, 0, 4, 4));
    EXPECT_EQ(canvas.At(1, 0), cursor(1, 0));

    // The box already has a size, so it is kept and the picture is scaled to it. At 8 x 8 each
    // source pixel covers 2 x 2, and the black diagonal is painted here rather than left out.
    CRect stretched(0, 4, 8, 12);
    DrawBitmapStretched(picture, canvas.dc, &stretched);
    EXPECT_EQ(stretched, CRect(0, 4, 8, 12));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.At(x, 4 + y), cursor(x / 2, y / 2)) << x << "," << y;

    CRect untouched(1, 1, 2, 2);
    // A null bitmap leaves the box as it was.
    DrawBitmapStretched(nullptr, canvas.dc, &untouched);
    EXPECT_EQ(untouched, CRect(1, 1, 2, 2));
    ::DeleteObject(picture);
}

TEST(PaintersTest, TransparentBltMaskedLeavesTheKeyColourOut)
{
    const COLORREF key = RGB(255, 0, 255);
    // Key pixels lie where x + y is a multiple of 3, such as (0, 0), (1, 2) and (3, 3), so they
    // fall both on the edge and inside.
    auto source = [key](int x, int y) { return (x + y) % 3 == 0 ? key : RGB(30 * x, 30 * y, 90); };
    PaintCanvas from(4, 4);
    HBITMAP picture = PaintCanvas::MakeBitmap(4, 4, source);
    // Takes the place of the canvas's own bitmap. That one has to be selected again before picture
    // is deleted and before the canvas is destroyed.
    HGDIOBJ previous = ::SelectObject(from.dc, picture);

    PaintCanvas to(10, 10);
    EXPECT_TRUE(TransparentBltMasked(to.dc, 3, 2, 4, 4, from.dc, 0, 0, 4, 4, key));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
            // Where the source holds the key colour the target keeps its background, just as it
            // does outside the box.
            const COLORREF expected = inside && source(x - 3, y - 2) != key ? source(x - 3, y - 2) : kBackground;
            EXPECT_EQ(to.At(x, y), expected) << x << "," << y;
        }
    ::SelectObject(from.dc, previous);
    ::DeleteObject(picture);
}

TEST(GdiBitmapUtilsTest, RampPaletteAndBandedGradient)
{
    PALETTEENTRY entries[236];
    // 7 ramps all three channels and gives greys; 1, used below, ramps red alone.
    HPALETTE grey = CreateRampPalette(7);
    // The palette has 236 entries, and entry i holds i x 255 / 236 rounded to the nearest whole
    // number.
    ASSERT_EQ(GetPaletteEntries(grey, 0, 236, entries), 236u);
    EXPECT_EQ(entries[0].peRed + entries[0].peGreen + entries[0].peBlue, 0);
    EXPECT_EQ(entries[235].peRed, 254); // 235 x 255 / 236 = 253.9
    EXPECT_EQ(entries[235].peBlue, 254);
    EXPECT_EQ(entries[118].peGreen, 128); // 118 x 255 / 236 = 127.5, rounded up
    ::DeleteObject(grey);
    HPALETTE red = CreateRampPalette(1);
    GetPaletteEntries(red, 0, 236, entries);
    EXPECT_EQ(entries[235].peRed, 254);
    EXPECT_EQ(entries[235].peGreen + entries[235].peBlue, 0);
    ::DeleteObject(red);

    // Three horizontal bands of grey 0, 85, 170 (kind 0) or 255, 170, 85 (kind 1).
    struct Case {
        int kind;
        int greys[3];
    };
    for (const Case& c : {Case{0, {0, 85, 170}}, Case{1, {255, 170, 85}}}) {
        PaintCanvas canvas(50, 40);
        RECT box{0, 0, 40, 30};
        // Remembered to check that the painter puts the caller's brush back. A brush of its own
        // left selected could not be deleted.
        HGDIOBJ brushBefore = ::GetCurrentObject(canvas.dc, OBJ_BRUSH);
        FillBandedGradient(canvas.dc, &box, 3, c.kind, 7);
        EXPECT_EQ(::GetCurrentObject(canvas.dc, OBJ_BRUSH), brushBefore);
        // The box is 30 high, so each band takes 10 rows and is probed in its middle row. Band i
        // has grey i x 255 / 3, or 255 minus that for kind 1.
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ(canvas.At(20, 10 * band + 5), Grey(c.greys[band])) << c.kind << " band " << band;
        EXPECT_EQ(canvas.At(41, 25), Grey(c.greys[2])); // the last band's outline reaches past the box
        EXPECT_EQ(canvas.At(20, 30), kBackground);
        EXPECT_EQ(canvas.At(45, 15), kBackground);
    }
    PaintCanvas canvas(50, 40);
    RECT box{0, 0, 40, 30};
    EXPECT_TRUE(FillBandedGradientWithPalette(canvas.dc, &box, 3, 2, 7));
    // Each band is about 13 columns wide, so x = 20 falls in the second one.
    EXPECT_EQ(canvas.At(20, 15), Grey(85)); // vertical bands: the middle one
}

TEST(GdiBitmapUtilsTest, CompareBitmapsByFileReportsAnyDifference)
{
    testfiles::TempFolder folder("gdiutils");
    const char* previousTmp = std::getenv("TMPDIR");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::string restore = previousTmp ? previousTmp : "";
    ::setenv("TMPDIR", folder.Path().c_str(), 1);

    auto plain = [](int, int) { return RGB(10, 20, 30); };
    HBITMAP a = PaintCanvas::MakeBitmap(5, 4, plain);
    HBITMAP same = PaintCanvas::MakeBitmap(5, 4, plain);
    HBITMAP changed =
        PaintCanvas::MakeBitmap(5, 4, [](int x, int y) { return x == 4 && y == 3 ? RGB(0, 0, 0) : RGB(10, 20, 30); });
    // The colour is the same throughout, so only the size tells this one apart.
    HBITMAP larger = PaintCanvas::MakeBitmap(6, 4, plain);
    // TRUE means that the bitmaps differ. A missing bitmap gives FALSE, the same answer as two
    // equal ones.
    EXPECT_FALSE(CompareBitmapsByFile(a, nullptr, ""));
    EXPECT_FALSE(CompareBitmapsByFile(a, same, ""));
    EXPECT_TRUE(CompareBitmapsByFile(a, changed, ""));
    EXPECT_TRUE(CompareBitmapsByFile(a, larger, ""));
    // The files are the process's own, in the temporary folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
    for (HBITMAP b : {a, same, changed, larger})
        ::DeleteObject(b);

    // The checks above are all EXPECT. A failing ASSERT would return early and leave TMPDIR
    // changed for the tests that follow.
    if (previousTmp)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(GdiBitmapUtilsTest, SpeckleTheBorderAndNoiseOfZeroChangesNothing)
{
    PaintCanvas canvas(12, 12);
    RECT box{1, 1, 11, 11};
    SpeckleRect(&canvas.dc, &box);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const COLORREF c = canvas.At(x, y);
            const bool inBox = x >= 1 && x < 11 && y >= 1 && y < 11;
            // The border is 4 pixels deep on each side: 1 to 4 and 7 to 10. That leaves a middle
            // of 2 x 2 pixels, 5 and 6 each way, which must stay untouched.
            const bool border = inBox && (x <= 4 || x >= 7 || y <= 4 || y >= 7);
            if (!border) {
                EXPECT_EQ(c, kBackground) << x << "," << y;
                continue;
            }
            EXPECT_TRUE(GetRValue(c) >= 200 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
                << x << "," << y;
        }

    // Green starts at 0 and blue at 255, so noise in one direction would leave the range of a byte
    // at once. Red, in the middle, can move both ways.
    PaintCanvas noisy(6, 6, RGB(120, 0, 255));
    RECT all{0, 0, 6, 6};
    AddRectNoise(&noisy.dc, &all, 0);
    EXPECT_TRUE(noisy.ChangedFrom(RGB(120, 0, 255)).empty());
    // Noise stays within half the amount and within 0 to 255.
    AddRectNoise(&noisy.dc, &all, 40);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const COLORREF c = noisy.At(x, y);
            // An amount of 40 moves a channel by at most 20. Green must be held at 0 and blue at
            // 255 rather than wrap round, hence the one-sided checks below.
            EXPECT_NEAR(GetRValue(c), 120, 20);
            EXPECT_LE(GetGValue(c), 20);
            EXPECT_GE(GetBValue(c), 235);
        }
}

TEST(GdiBitmapUtilsTest, HandleGridDrawsEvenLinesWithCompanionsAndRedHandles)
{
    PaintCanvas canvas(30, 30, RGB(0, 0, 255));
    CRect box(2, 2, 22, 22);
    DrawHandleGrid(&canvas.dc, &box, 4, 2, 2);
    // Grid lines at 2, 12 and 22 across and down, white lines one pixel after.
    for (int at : {2, 12, 22}) {
        // 7 and 17 lie halfway between grid points, clear of the handles that cover the lines
        // there.
        EXPECT_EQ(canvas.At(7, at), RGB(0, 0, 0)) << at;
        EXPECT_EQ(canvas.At(7, at + 1), RGB(255, 255, 255)) << at;
        EXPECT_EQ(canvas.At(at, 17), RGB(0, 0, 0)) << at;
        EXPECT_EQ(canvas.At(at + 1, 17), RGB(255, 255, 255)) << at;
    }
    EXPECT_EQ(canvas.At(7, 7), RGB(0, 0, 255));
    // A red handle around the middle grid point, nothing red far from it.
    int reds = 0;
    for (int y = 8; y <= 16; ++y)
        for (int x = 8; x <= 16; ++x)
            reds += GetRValue(canvas.At(x, y)) > 128 && GetGValue(canvas.At(x, y)) < 128;
    EXPECT_GT(reds, 4);
    EXPECT_EQ(canvas.At(17, 7), RGB(0, 0, 255));

    CRect any(0, 0, 10, 10);
    // The top line of this box would pass through (5, 0), so the blue found there shows that no
    // line was drawn.
    DrawHandleGrid(&canvas.dc, &any, 4, 0, 2); // no cells: nothing drawn
    EXPECT_EQ(canvas.At(5, 0), RGB(0, 0, 255));
}

TEST(GdiBitmapUtilsTest, IconPicturesAsBitmapsAndFileImages)
{
    testfiles::TempFolder folder("iconutils");
    // A system cursor is shared, so the test does not destroy it.
    HICON arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(IconToBitmap(nullptr), nullptr);
    HBITMAP picture = IconToBitmap(arrow);
    ASSERT_TRUE(picture);
    BITMAP bm{};
    ::GetObjectA(picture, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, bm.bmHeight); // square, the mask's width
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, picture);
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(0, 0, 0));       // the tip
    EXPECT_EQ(::GetPixel(dc, 1, 3), RGB(255, 255, 255)); // the body
    ::SelectObject(dc, old);
    ::DeleteObject(picture);

    // Holds the size of the buffer on the way in and the number of bytes written on the way out.
    int count = 100000;
    std::vector<BYTE> image(static_cast<size_t>(count));
    ASSERT_TRUE(IconToBmpBytes(arrow, &count, image.data()));
    // 54 bytes are the two BMP headers, 14 + 40, so more than that means there are pixels as well.
    ASSERT_GT(count, 54);
    EXPECT_EQ(image[0], 'B');
    EXPECT_EQ(image[1], 'M');
    // Offset 2 of a BMP file holds the file size. Its match with count shows that the buffer did
    // not cut the image short.
    EXPECT_EQ(testfiles::I32At(image, 2), count); // the whole file image fitted
    int small = 10;
    std::vector<BYTE> head(10);
    // A buffer that is too small is no failure: the call fills it with the first 10 bytes and
    // still reports success.
    ASSERT_TRUE(IconToBmpBytes(arrow, &small, head.data()));
    EXPECT_EQ(small, 10);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
    EXPECT_FALSE(IconToBmpBytes(nullptr, &small, head.data()));

    const CString dumped = DumpIconToFile(arrow, "");
    ASSERT_FALSE(dumped.IsEmpty());
    const auto bytes = testfiles::ReadBytes(std::string(dumped));
    // The dumped file has the same length as the image made in memory.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(count));
    ::DeleteFileA(dumped);
    EXPECT_TRUE(DumpIconToFile(nullptr, "").IsEmpty());
}

TEST(GdiBitmapUtilsTest, CopyRectInTilesPutsEveryTileBackInPlace)
{
    // Red passes 255 at x = 29 (261 becomes 5), but the expected value comes from the same
    // function. No two pixels share a colour, so a misplaced tile can't go unnoticed.
    auto pattern = [](int x, int y) { return RGB(x * 9, y * 7, (x + y) * 3); };
    PaintCanvas canvas(30, 25, kBackground);
    HBITMAP source = PaintCanvas::MakeBitmap(30, 25, pattern);
    CDC sourceDc;
    sourceDc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(sourceDc, source);
    ::BitBlt(canvas.dc, 0, 0, 30, 25, sourceDc, 0, 0, SRCCOPY);
    ::SelectObject(sourceDc, old);
    ::DeleteObject(source);
    CRect box(0, 0, 23, 17); // not a multiple of the tile size
    // The rectangle is copied onto itself, so a correct run leaves no trace. The check below
    // covers the whole canvas, including the strips beyond the box.
    CopyRectInTiles(&canvas.dc, &box, 4, 5, 8);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(canvas.At(x, y), pattern(x, y)) << x << "," << y;
}

TEST(GdiBitmapUtilsTest, WriteBmpFileOf32BitRowsCountsHeightTimesRowLength)
{
    testfiles::TempFolder folder;
    struct Case {
        int width;
        int height;
        int bytesPerRow;
    } cases[] = {{2, 3, 8}, {2, -3, 8}, {3, 2, 16}, {5, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // A negative height gives only the direction, so the amount of data comes from its
        // absolute value.
        const size_t count = static_cast<size_t>(std::abs(c.height) * c.bytesPerRow);
        testfiles::Bytes pixels(count);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        // For height 0 the vector is empty and its data() may be null, yet the call must succeed
        // and write just the headers.
        ASSERT_TRUE(WriteBmpFile(folder.File("rows.bmp"), c.width, c.height, c.bytesPerRow, pixels.data()));
        const testfiles::Bytes file = testfiles::ReadBytes(folder.File("rows.bmp"));
        ASSERT_EQ(54 + count, file.size());
        EXPECT_EQ('B', file[0]);
        // These offsets are fixed by the BMP format: file size at 2, start of the pixels at 10,
        // width at 18, height at 22 and bits per pixel at 28. The height keeps its sign.
        EXPECT_EQ(static_cast<int32_t>(54 + count), testfiles::I32At(file, 2));
        EXPECT_EQ(54, testfiles::I32At(file, 10));
        EXPECT_EQ(c.width, testfiles::I32At(file, 18));
        EXPECT_EQ(c.height, testfiles::I32At(file, 22));
        EXPECT_EQ(32, file[28] | file[29] << 8);
        // The rows are written as given, neither reordered nor trimmed to the width.
        EXPECT_EQ(pixels, testfiles::Bytes(file.begin() + 54, file.end()));
    }
    const testfiles::Bytes row(8);
    // Fails because the folder is not there.
    EXPECT_FALSE(WriteBmpFile(folder.File("none/x.bmp"), 2, 1, 8, row.data()));
    EXPECT_FALSE(WriteBmpFile(folder.File("bad.bmp"), 2, 1, -8, row.data()));
    // 30000 rows of 120000 bytes make 3,600,000,000, more than a signed 32-bit size can hold. The
    // buffer has just 8 bytes, so the call must refuse before it reads any pixels.
    EXPECT_FALSE(WriteBmpFile(folder.File("huge.bmp"), 30000, 30000, 120000, row.data()));
    EXPECT_FALSE(WriteBmpFile(folder.File("nopixels.bmp"), 2, 1, 8, nullptr));
}
