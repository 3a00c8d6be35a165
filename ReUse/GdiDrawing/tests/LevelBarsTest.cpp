/*
 * Tests drawing helpers for level bars, gradient boxes, text boxes and drop-down buttons, along
 * with point-list parsing, side handles and a rounded window region. The drawing tests paint on
 * one small white canvas and probe chosen pixels just inside and just outside the expected edges.
 * The fixture starts GDI+ before each of them and shuts it down afterwards. Parsing and handle
 * placement are compared as plain numbers, while the region test needs a real window.
 */
#include "ReUse/GdiDrawing/LevelBars.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/tests/Canvas.h"
#include "Platform/Window/WinUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Gdiplus;

namespace {

class LevelBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
    }
    void TearDown() override
    {
        GdiplusShutdown(m_token);
    }

    // Anything but pure white counts as painted. GetPixel returns CLR_INVALID outside the bitmap,
    // which would count too, so the probes must stay within 130 x 60.
    bool Painted(int x, int y) { return GetPixel(m_dc, x, y) != RGB(255, 255, 255); }

    ULONG_PTR m_token = 0;
    Canvas m_canvas{130, 60};
    // Copied from m_canvas, so it has to be declared after it.
    HDC m_dc = m_canvas.dc;
};

TEST_F(LevelBars, BarsRiseByTheStepAndStayInsideTheBox)
{
    // Bars 6 wide with gaps of 4 start every 10 pixels from x = 10, each 3 higher than the one
    // before. Bar 2 starts at x = 30 and is 6 high, so its top row is 44.
    DrawLevelBars(m_dc, CRect(10, 10, 110, 50), 6, 4, 3, Color(255, 160, 160, 160), Color(255, 100, 100, 100));
    for (int i = 1; i < 10; ++i) {
        const int x = 10 + 10 * i, height = 3 * i;
        EXPECT_TRUE(Painted(x, 50 - height)) << "bar " << i << " top";
        EXPECT_TRUE(Painted(x + 5, 49)) << "bar " << i << " foot";
        EXPECT_FALSE(Painted(x, 50 - height - 1)) << "bar " << i << " above";
        EXPECT_FALSE(Painted(x + 7, 49)) << "gap after bar " << i;
    }
    EXPECT_FALSE(Painted(10, 49)) << "the first bar is empty";
    EXPECT_FALSE(Painted(110, 49)) << "the last bar lies on the box's edge";
    EXPECT_FALSE(Painted(20, 50)) << "nothing below the box";
    EXPECT_LT(GetRValue(GetPixel(m_dc, 100, 49)), GetRValue(GetPixel(m_dc, 100, 21))) << "lighter at the top";

    // The clip is dropped afterwards and a row that never advances draws nothing.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // A result of 0 means that the context has no clip region at all.
    EXPECT_EQ(0, GetClipRgn(m_dc, clip));
    DeleteObject(clip);
    // With width and gap both 0 the next bar starts where the last one did and never reaches the
    // right edge. The check is that the call returns.
    DrawLevelBars(m_dc, CRect(0, 0, 5, 5), 0, 0, 3, Color(255, 0, 0, 0), Color(255, 0, 0, 0));
}

TEST_F(LevelBars, RoundBoxesKeepTheirCorners)
{
    RECT box{20, 10, 120, 50};
    FillRoundRectGradient(m_dc, &box, Color(255, 200, 200, 200), Color(255, 80, 80, 80));
    EXPECT_FALSE(Painted(20, 10));
    EXPECT_FALSE(Painted(119, 49));
    EXPECT_TRUE(Painted(70, 30));
    EXPECT_FALSE(Painted(70, 50));
    // The first colour is the upper one, the second the lower one.
    EXPECT_GT(GetRValue(GetPixel(m_dc, 70, 11)), GetRValue(GetPixel(m_dc, 70, 48)));
}

TEST(PointLists, NumbersPairIntoPointsByMode)
{
    // Mode 0 adds (dx, dy) to each pair. In modes 1 and 2 later pairs are offsets from earlier
    // points: 1 2 after 10 20 gives (11, 22), and in mode 2 a further 3 4 gives (14, 24), which is
    // 11 + 3 and 20 + 4. An unknown mode fills just the first point. A lone number serves as both
    // coordinates, but a missing last y stays 0 without dy. Empty pieces are skipped, and text
    // that is no number reads as 0.
    struct Case {
        const char* text;
        const char* separator;
        int mode;
        float dx, dy;
        std::vector<std::pair<float, float>> points;
    } cases[] = {
        {"10 20 30 40", " ", 0, 5, 5, {{15, 25}, {35, 45}}},
        {"10 20 30", " ", 0, 5, 5, {{15, 25}, {35, 0}}},
        {"  7 ", " ", 0, 5, 5, {{12, 12}}},
        {"10 20 1 2", " ", 1, 0, 0, {{10, 20}, {11, 22}}},
        {"10 20 1 2 3 4", " ", 2, 0, 0, {{10, 20}, {11, 22}, {14, 24}}},
        {"10 20 1 2", " ", 7, 0, 0, {{10, 20}, {0, 0}}},
        {"10  20", " ", 0, 0, 0, {{10, 20}}},
        {"-1.5e1,+2.5x,abc,3", ",", 0, 0, 0, {{-15, 2.5f}, {0, 3}}},
        {"1,2,", ",", 0, 0, 0, {{1, 2}}},
        {"", " ", 0, 5, 5, {}},
    };
    for (const Case& c : cases) {
        PointF* points = nullptr;
        // Starts at -1 so that a count left unset can't pass for the empty list's 0.
        int count = -1;
        ParsePointList(c.text, c.separator, c.dx, c.dy, c.mode, &points, &count);
        // The array belongs to the caller. Even the empty text gives a non-null array, with count
        // 0.
        std::unique_ptr<PointF[]> owned(points);
        ASSERT_NE(nullptr, points) << c.text;
        ASSERT_EQ(int(c.points.size()), count) << c.text;
        for (int i = 0; i < count; ++i) {
            EXPECT_FLOAT_EQ(c.points[i].first, points[i].X) << c.text << " point " << i;
            EXPECT_FLOAT_EQ(c.points[i].second, points[i].Y) << c.text << " point " << i;
        }
    }
}

TEST(SideHandles, SquaresSitOnTheMiddleOfEachSide)
{
    const CRect box(0, 0, 100, 50);
    // The order is top, bottom, left, right. A handle of 6 reaches 3 to either side of the middle:
    // 50 - 3 = 47 to 53 across, 25 - 3 = 22 to 28 down.
    const CRect expected[] = {{47, -3, 53, 3}, {47, 47, 53, 53}, {-3, 22, 3, 28}, {97, 22, 103, 28}};
    for (int side = 0; side < 4; ++side) {
        const CRect r = GetSideHandleRect(&box, 6, side);
        EXPECT_EQ((std::vector<LONG>{expected[side].left, expected[side].top, expected[side].right,
                                     expected[side].bottom}),
                  (std::vector<LONG>{r.left, r.top, r.right, r.bottom}))
            << side;
    }
    // A side number past the last one gives an empty rectangle.
    EXPECT_TRUE(GetSideHandleRect(&box, 6, 4).IsRectEmpty());
}

} // namespace

TEST_F(LevelBars, TextBoxesAndDropDownButtonsOnTheClassLibraryContext)
{
    // A wrapper around the canvas's context; it doesn't own the handle and must not be deleted.
    CDC* dc = CDC::FromHandle(m_dc);
    CRect box(10, 10, 120, 40);
    FillRoundRectText(dc, &box, "Answer", Color(255, 0, 128, 0), RGB(255, 255, 0));
    EXPECT_FALSE(Painted(10, 10)) << "rounded corner";
    EXPECT_EQ(GetPixel(m_dc, 110, 25), RGB(0, 128, 0));
    // Smoothed letters may hold few pixels in the pure text colour, so a single one in the left
    // part of the box is enough.
    bool text = false;
    for (int x = 10; x < 60 && !text; ++x)
        for (int y = 10; y < 40 && !text; ++y)
            text = GetPixel(m_dc, x, y) == RGB(255, 255, 0);
    EXPECT_TRUE(text) << "the text in its colour";
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(m_dc, clip));
    DeleteObject(clip);

    CRect button(10, 10, 70, 40); // side 10, inset 10: the triangle spans x 50..60, y 20..28
    DrawDropDownButton(dc, &button, "", Color(255, 0, 0, 255));
    EXPECT_EQ(GetPixel(m_dc, 55, 22), RGB(0, 0, 255));
    // The face is painted over the green left by the text box above.
    EXPECT_EQ(GetPixel(m_dc, 30, 25), RGB(180, 180, 180));
}

TEST(RoundWindowRegion, CutsTheCornersOfTheClientArea)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RoundWindowRegionTest";
    RegisterClassExA(&wc);
    // A popup without a border has its client area at the window's own origin, so client and
    // window coordinates agree in the checks below.
    HWND window = CreateWindowExA(0, "RoundWindowRegionTest", "", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(SetRoundWindowRegion(window), 1);
    // GetWindowRgn copies into an existing region. The test therefore deletes just its own copy;
    // the one set on the window belongs to the system.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_TRUE(PtInRegion(region, 50, 30));
    EXPECT_FALSE(PtInRegion(region, 0, 30)) << "starts at client (1, 1)";
    DeleteObject(region);
    DestroyWindow(window);
}
