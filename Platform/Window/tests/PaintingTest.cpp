// Painting: update regions and WM_PAINT, erasing, window contexts on the
// backing store with their clipping, and what moving windows exposes.
#include "WindowTestSupport.h"

#include "tests/support/Pixels.h"
#include "tests/support/TextCheck.h"

// Checks which paint messages windows receive and which pixels they end up with after being
// invalidated, shown, moved, resized, clipped or drawn on directly. Most tests give each window a
// flat colour through Filled; PaintFill, installed as the class's WM_PAINT handler, looks that
// colour up in the shared Fills map. A test changes something, pumps the driver so that pending
// paints are delivered, then reads the message log or the rendered pixels. Where messages are
// counted for one step, the log is cleared just before it.
class PaintingTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
};

namespace {

// Shared by PaintFill, a plain callback, and the fixture. The map outlives each test, and window
// handles may be reused, hence the clearing in SetUp.
std::map<HWND, COLORREF>& Fills()
{
    static std::map<HWND, COLORREF> fills;
    return fills;
}

// Paints the whole client area in the window's colour.
LRESULT PaintFill(HWND w, UINT, WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    // Validates the update region, limits drawing to it and sends WM_ERASEBKGND if an erase is
    // pending. Without it the window would stay due for painting.
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    // A window never passed through Filled gets a fresh map entry of 0, which paints black.
    HBRUSH brush = CreateSolidBrush(Fills()[w]);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(w, &ps);
    return 0;
}

} // namespace

class PaintingFillTest : public PaintingTest {
protected:
    void SetUp() override
    {
        PaintingTest::SetUp();
        Fills().clear();
        ClassHandlers()[WM_PAINT] = PaintFill;
    }
    // Hands the window back so that it can wrap the creating call. The colour must be recorded
    // before a pump paints the window.
    HWND Filled(HWND w, COLORREF colour)
    {
        Fills()[w] = colour;
        return w;
    }
};

TEST_F(PaintingFillTest, InvalidationLeadsToOneEraseAndPaintOfTheUpdateArea)
{
    HWND w = Filled(Top(0, 0, 100, 100), kRed);
    driver.Pump();
    Log().clear();
    RECT area{10, 20, 30, 40};
    InvalidateRect(w, &area, TRUE);
    RECT more{25, 35, 50, 60};
    // The erase asked for by the first call stays in force although this one passes FALSE. The
    // update rectangle becomes the bounds of both: {10, 20, 30, 40} and {25, 35, 50, 60} give {10,
    // 20, 50, 60}.
    InvalidateRect(w, &more, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &(const RECT&)RECT{10, 20, 50, 60}));
    driver.Pump();
    // The erase comes second because BeginPaint sends it from inside the WM_PAINT handler.
    EXPECT_EQ(MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));

    Log().clear();
    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, nullptr);
    driver.Pump();
    EXPECT_EQ(CountOf(w, WM_PAINT), 0);

    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    EXPECT_EQ(CountOf(w, WM_PAINT), 1) << "UpdateWindow paints at once, without the queue";
}

TEST_F(PaintingFillTest, ChildrenShowOverTheirParentWithOrWithoutClipping)
{
    for (DWORD clip : {0L, WS_CLIPCHILDREN}) {
        HWND top = Filled(Top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | clip), kRed);
        HWND child = Filled(Child(top, 1, 50, 20, 40, 30), kBlue);
        driver.Pump();
        EXPECT_EQ(RenderedPixel(top, 5, 5), kRed);
        EXPECT_EQ(RenderedPixel(top, 60, 30), kBlue);
        // The child covers x 50 to 89 and y 20 to 49, so this is its last pixel and (90, 50) lies
        // just beyond its corner.
        EXPECT_EQ(RenderedPixel(top, 89, 49), kBlue);
        EXPECT_EQ(RenderedPixel(top, 90, 50), kRed);

        // Repainting the parent repaints the child only when the parent
        // does not clip it.
        Log().clear();
        InvalidateRect(top, nullptr, TRUE);
        driver.Pump();
        EXPECT_EQ(CountOf(child, WM_PAINT), clip ? 0 : 1);
        EXPECT_EQ(RenderedPixel(top, 60, 30), kBlue);
        if (!clip) {
            EXPECT_EQ(Log().front().window, top) << "the parent paints first";
        }
        DestroyWindow(top);
    }
}

TEST_F(PaintingFillTest, ShowingAWindowPaintsEveryWindowBelowAClippingChild)
{
    // A dialog that builds a clipping page with its controls while hidden.
    HWND top = Filled(Top(0, 0, 200, 100, WS_POPUP | WS_CLIPCHILDREN), kRed);
    HWND page = Filled(Child(top, 1, 10, 10, 150, 80, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), kGreen);
    // Its place adds up through the page: 10 + 20 puts it at (30, 30) in top, reaching to (69,
    // 59), so (40, 40) is the control's and (15, 15) the page's.
    HWND control = Filled(Child(page, 2, 20, 20, 40, 30), kBlue);
    driver.Pump();
    ShowWindow(top, SW_SHOW);
    driver.Pump();
    // The log was not cleared after creation, so the 1 also says that the control was not painted
    // while top was hidden.
    EXPECT_EQ(CountOf(control, WM_PAINT), 1);
    EXPECT_EQ(RenderedPixel(top, 40, 40), kBlue);
    EXPECT_EQ(RenderedPixel(top, 15, 15), kGreen);
    DestroyWindow(top);
}

TEST_F(PaintingFillTest, TheClassBrushErasesWhenNobodyPaints)
{
    ClassHandlers().clear();
    HWND w = Top(0, 0, 50, 50);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(w, 10, 10), GetSysColor(COLOR_WINDOW));
}

TEST_F(PaintingFillTest, AScreenContextShowsTheScreenAsItIsWhenItsPixelsAreFirstUsed)
{
    // Made before the window shows (as one made for text metrics is), the
    // context still reads the window once it is there.
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    TEXTMETRICA metrics{};
    EXPECT_TRUE(GetTextMetricsA(screen, &metrics));
    HWND w = Filled(Top(40, 30, 60, 50, WS_POPUP), kGreen);
    ShowWindow(w, SW_SHOW);
    driver.Pump();
    EXPECT_EQ(GetPixel(screen, 60, 50), kGreen);
    // Drawn on, it keeps what it read and what was drawn.
    PatBlt(screen, 40, 30, 10, 10, DSTINVERT);
    EXPECT_EQ(GetPixel(screen, 45, 35), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(screen, 60, 50), kGreen);
    ReleaseDC(nullptr, screen);
    DestroyWindow(w);
}

TEST_F(PaintingFillTest, AWindowContextOutsidePaintingDrawsIntoTheBackingStore)
{
    HWND top = Filled(Top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN), kRed);
    Filled(Child(top, 1, 100, 0, 50, 50), kBlue);
    driver.Pump();

    // An XOR rubber band drawn twice leaves nothing behind.
    HDC dc = GetDC(top);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), top);
    PatBlt(dc, 0, 0, 20, 20, DSTINVERT);
    EXPECT_EQ(RenderedPixel(top, 5, 5), RGB(0, 255, 255));
    PatBlt(dc, 0, 0, 20, 20, DSTINVERT);
    EXPECT_EQ(RenderedPixel(top, 5, 5), kRed);

    // It leaves the children alone when the parent clips them.
    RECT all{0, 0, 200, 100};
    // The rectangle covers the child at x 100 to 149 as well, so only the clipping can keep (110,
    // 10) blue.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(top, dc);
    EXPECT_EQ(RenderedPixel(top, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(RenderedPixel(top, 110, 10), kBlue);

    // A whole-window context starts at the window's corner.
    HWND framed = Filled(Top(300, 0, 100, 100, WS_POPUP | WS_BORDER | WS_VISIBLE), kRed);
    driver.Pump();
    HDC whole = GetWindowDC(framed);
    SetPixel(whole, 0, 0, kGreen);
    ReleaseDC(framed, whole);
    EXPECT_EQ(RenderedPixel(framed, 0, 0), kGreen);
    EXPECT_EQ(RenderedPixel(framed, 1, 1), kRed);
}

TEST_F(PaintingFillTest, AWindowRegionClipsPaintingAndTheRendering)
{
    HWND round = Filled(Top(0, 0, 100, 100), kRed);
    // On success the system owns the region, so it must not be deleted or used here afterwards.
    SetWindowRgn(round, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    HWND inside = Filled(Child(round, 1, 0, 0, 30, 30), kBlue);
    SetWindowRgn(inside, CreateRectRgn(10, 10, 30, 30), TRUE);
    driver.Pump();
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(round, &picture));
    EXPECT_EQ(picture.Alpha(1, 1), 0) << "outside the ellipse nothing shows";
    EXPECT_EQ(picture.Pixel(50, 50), kRed);
    EXPECT_EQ(picture.Alpha(50, 50), 255);
    EXPECT_EQ(picture.Pixel(20, 20), kBlue);
    EXPECT_EQ(picture.Pixel(12, 25), kBlue);
    // x = 8 is inside the child's 30 by 30 rectangle but left of its region, which starts at 10.
    EXPECT_EQ(picture.Pixel(8, 29), kRed) << "the child's region gives that part back to the parent";
}

TEST_F(PaintingFillTest, MovingAChildRepaintsWhereItWas)
{
    HWND top = Filled(Top(0, 0, 200, 100), kRed);
    HWND child = Filled(Child(top, 1, 10, 10, 30, 30), kBlue);
    driver.Pump();
    ASSERT_EQ(RenderedPixel(top, 15, 15), kBlue);
    MoveWindow(child, 100, 10, 30, 30, TRUE);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(top, 15, 15), kRed);
    EXPECT_EQ(RenderedPixel(top, 105, 15), kBlue);
    ShowWindow(child, SW_HIDE);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(top, 105, 15), kRed);
}

TEST_F(PaintingFillTest, AChildOverTheTopLeftEdgePaintsItsVisiblePart)
{
    HWND top = Filled(Top(0, 0, 100, 100), kRed);
    HWND child = Filled(Child(top, 1, -20, -20, 60, 60), kGreen);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(top, 0, 0), kGreen);
    // The child ends at -20 + 60 = 40, so 39 is its last column and row.
    EXPECT_EQ(RenderedPixel(top, 39, 39), kGreen);
    EXPECT_EQ(RenderedPixel(top, 40, 40), kRed);
    HDC dc = GetDCEx(child, nullptr, 0);
    SetPixel(dc, 25, 25, kBlue); // the top-level window's (5, 5)
    EXPECT_EQ(GetPixel(dc, 25, 25), kBlue);
    ReleaseDC(child, dc);
    EXPECT_EQ(RenderedPixel(top, 5, 5), kBlue);
    EXPECT_EQ(RenderedPixel(top, 6, 5), kGreen);
}

TEST_F(PaintingFillTest, ResizingRepaintsAllOrOnlyTheNewPartByClassStyle)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "RedrawOnResize";
    wc.style = CS_HREDRAW | CS_VREDRAW;
    RegisterClassExA(&wc);
    HWND plain = Filled(Top(0, 0, 100, 100), kRed);
    HWND redraw = Filled(Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, nullptr, 0, "RedrawOnResize"), kRed);
    driver.Pump();
    RECT seen[2];
    int index = 0;
    // Stands in for PaintFill to note the update area first: the BeginPaint in PaintFill validates
    // it, after which GetUpdateRect would report an empty one.
    ClassHandlers()[WM_PAINT] = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        RECT r;
        GetUpdateRect(w, &r, FALSE);
        seen[index++] = r;
        return PaintFill(w, m, wp, lp);
    };
    SetWindowPos(plain, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    driver.Pump();
    SetWindowPos(redraw, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    driver.Pump();
    ASSERT_EQ(index, 2);
    // Without the redraw styles only the strip gained, x 100 to 150, is invalid; with them the
    // whole client area is.
    EXPECT_TRUE(EqualRect(&seen[0], &(const RECT&)RECT{100, 0, 150, 100}));
    EXPECT_TRUE(EqualRect(&seen[1], &(const RECT&)RECT{0, 0, 150, 100}));
    DestroyWindow(redraw);
    UnregisterClassA("RedrawOnResize", nullptr);
}

TEST_F(PaintingTest, TheFrameAndCaptionArePaintedByTheDefaultProcedure)
{
    HWND w = Top(0, 0, 200, 100, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    // The caption's colour depends on activation, so the window is made active before its pixels
    // are read.
    SetActiveWindow(w);
    driver.Pump();
    EXPECT_EQ(RenderedPixel(w, 100, 8), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(RenderedPixel(w, 1, 50), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the raised frame's inner light edge";
    EXPECT_EQ(RenderedPixel(w, 100, 60), GetSysColor(COLOR_WINDOW)) << "the client area, erased by the class brush";
}
