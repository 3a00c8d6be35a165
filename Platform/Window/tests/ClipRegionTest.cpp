// The clip region of window contexts: the window system's part (update
// area, clipped children, the window's extent) holds whatever the paint code
// does with its own clip region, and the clip queries report the two apart.
#include "WindowTestSupport.h"

#include "tests/support/Pixels.h"
#include "tests/support/TextCheck.h"

namespace {

void Fill(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Paints a window in one colour after running `before` on its context.
Handler Painter(COLORREF colour, std::function<void(HDC)> before = {})
{
    return [colour, before](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (before)
            before(dc);
        Fill(dc, RECT{-5000, -5000, 5000, 5000}, colour);
        EndPaint(w, &ps);
        return 0;
    };
}

} // namespace

class ClipRegionTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // A green top-level window holding a panel (clipping its children) at
    // (50, 20)-(150, 80), which holds a blue child at (10, 10)-(40, 40) of its
    // client area.
    void MakeWindows(std::function<void(HDC)> panelPaint)
    {
        top = Top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
        panel = Child(top, 1, 50, 20, 100, 60, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
        child = Child(panel, 2, 10, 10, 30, 30);
        Handlers()[{top, WM_PAINT}] = Painter(kGreen);
        Handlers()[{child, WM_PAINT}] = Painter(kBlue);
        Handlers()[{panel, WM_PAINT}] = Painter(kRed, std::move(panelPaint));
        driver.Pump();
    }

    // The pixels around and inside the panel show the three windows.
    void ExpectIntact(const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(RenderedPixel(top, 10, 10), kGreen);   // the top-level window
        EXPECT_EQ(RenderedPixel(top, 160, 50), kGreen);  // right of the panel
        EXPECT_EQ(RenderedPixel(top, 100, 90), kGreen);  // below the panel
        EXPECT_EQ(RenderedPixel(top, 55, 25), kRed);     // the panel
        EXPECT_EQ(RenderedPixel(top, 75, 45), kBlue);    // the child
        EXPECT_EQ(RenderedPixel(top, 89, 59), kBlue);    // the child's last pixel
        EXPECT_EQ(RenderedPixel(top, 90, 60), kRed);     // just past the child
    }

    HWND top = nullptr, panel = nullptr, child = nullptr;
};

TEST_F(ClipRegionTest, PaintCodeCannotWidenBeyondTheSystemRegion)
{
    struct Case {
        const char* what;
        std::function<void(HDC)> widen;
    };
    const Case cases[] = {
        {"SelectClipRgn(NULL)", [](HDC dc) { SelectClipRgn(dc, nullptr); }},
        {"ExtSelectClipRgn copy of a large region",
         [](HDC dc) {
             HRGN all = CreateRectRgn(-5000, -5000, 5000, 5000);
             EXPECT_NE(ExtSelectClipRgn(dc, all, RGN_COPY), ERROR);
             DeleteObject(all);
         }},
        {"ExtSelectClipRgn or of a large region",
         [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 1, 1);
             HRGN all = CreateRectRgn(-5000, -5000, 5000, 5000);
             EXPECT_NE(ExtSelectClipRgn(dc, all, RGN_OR), ERROR);
             DeleteObject(all);
         }},
        {"RestoreDC after clearing",
         [](HDC dc) {
             const int saved = SaveDC(dc);
             SelectClipRgn(dc, nullptr);
             RestoreDC(dc, saved);
             SelectClipRgn(dc, nullptr);
         }},
    };
    for (const Case& c : cases) {
        MakeWindows(c.widen);
        ExpectIntact(c.what);
        InvalidateRect(panel, nullptr, FALSE);
        driver.Pump();
        ExpectIntact(c.what);
        DestroyWindow(top);
    }
}

TEST_F(ClipRegionTest, AContextFromGetDCKeepsOutOfChildrenAndTheParent)
{
    MakeWindows({});
    HDC dc = GetDC(panel);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), COMPLEXREGION) << "the panel less its child";
    Fill(dc, RECT{-5000, -5000, 5000, 5000}, kRed);
    ReleaseDC(panel, dc);
    ExpectIntact("GetDC");
}

TEST_F(ClipRegionTest, ClipRectsNarrowWithinTheUpdateArea)
{
    HWND w = Top(0, 0, 100, 100);
    Handlers()[{w, WM_PAINT}] = Painter(kGreen);
    driver.Pump();

    RECT box{};
    int kind = ERROR;
    Handlers()[{w, WM_PAINT}] = Painter(kRed, [&](HDC dc) {
        IntersectClipRect(dc, 40, 40, 100, 100);
        kind = GetClipBox(dc, &box);
    });
    RECT update{10, 10, 60, 60};
    InvalidateRect(w, &update, FALSE);
    driver.Pump();
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{40, 40, 60, 60}));
    EXPECT_EQ(RenderedPixel(w, 40, 40), kRed);
    EXPECT_EQ(RenderedPixel(w, 59, 59), kRed);
    EXPECT_EQ(RenderedPixel(w, 20, 20), kGreen) << "updated but clipped away";
    EXPECT_EQ(RenderedPixel(w, 39, 50), kGreen);
    EXPECT_EQ(RenderedPixel(w, 60, 60), kGreen) << "inside the clip rect but not updated";
    EXPECT_EQ(RenderedPixel(w, 80, 80), kGreen);

    // Excluding works against the update area too.
    Handlers()[{w, WM_PAINT}] = Painter(kBlue, [](HDC dc) { ExcludeClipRect(dc, 0, 0, 20, 100); });
    InvalidateRect(w, &update, FALSE);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(w, 15, 15), kGreen);
    EXPECT_EQ(RenderedPixel(w, 20, 15), kBlue);
    EXPECT_EQ(RenderedPixel(w, 59, 59), kBlue);
    EXPECT_EQ(RenderedPixel(w, 70, 70), kGreen);
}

TEST_F(ClipRegionTest, ClipQueriesReportTheApplicationPartAndTheIntersection)
{
    MakeWindows({});
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    for (HWND w : {top, panel, child}) {
        HDC dc = GetDC(w);
        EXPECT_EQ(GetClipRgn(dc, got), 0) << "no clip region of its own";
        RECT box{};
        EXPECT_NE(GetClipBox(dc, &box), ERROR);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_TRUE(EqualRect(&box, &client));
        ReleaseDC(w, dc);
    }

    // The clip region reads back as selected, the box as what shows of it.
    HDC dc = GetDC(panel);
    HRGN wide = CreateRectRgn(-10, 2, 200, 8);
    SelectClipRgn(dc, wide);
    ASSERT_EQ(GetClipRgn(dc, got), 1);
    EXPECT_TRUE(EqualRgn(got, wide));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{0, 2, 100, 8}));

    // Over the child: the box is that of the panel's part only.
    HRGN overChild = CreateRectRgn(0, 20, 40, 30);
    SelectClipRgn(dc, overChild);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{0, 20, 10, 30}));
    EXPECT_FALSE(PtVisible(dc, 15, 25));
    EXPECT_TRUE(PtVisible(dc, 5, 25));

    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, got), 0);
    ReleaseDC(panel, dc);
    for (HRGN r : {got, wide, overChild})
        DeleteObject(r);
}
