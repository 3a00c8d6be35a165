// Window and client rectangles, placing windows, coordinate mapping,
// finding windows by point, window regions and the configurable screen.
#include "WindowTestSupport.h"

using GeometryTest = WindowTest;

namespace {

// Compares window rectangles, point mapping and hit testing with pixel values worked out from the
// creation arguments. Windows come from the fixture's Top and Child, and ClientOf, ScreenOf and
// Same read and compare their rectangles. Tests about messages clear the log just before the
// action, and tests that need a window to answer differently install a function in Handlers().
RECT ClientOf(HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

// Gives the whole window, frame included, in screen coordinates, whereas a client rectangle starts
// at 0, 0.
RECT ScreenOf(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

} // namespace

TEST_F(GeometryTest, FramesAndCaptionsTakeTheirPartOfTheWindow)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT client; // of a 200 x 100 window
    };
    // A frame is taken off both sides: with a caption the width is 200 - 2 * 3 = 194 and the
    // height 100 - 2 * 3 - 19 = 75. A plain border takes 1 a side, and a scroll bar takes 16 from
    // one side.
    const Case cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {0, 0, 198, 98}},
        {WS_POPUP | WS_CAPTION, 0, {0, 0, 194, 75}},        // dialog frame 3, caption 19
        {WS_POPUP | WS_THICKFRAME, 0, {0, 0, 192, 92}},     // sizing frame 4
        {WS_POPUP, WS_EX_CLIENTEDGE, {0, 0, 196, 96}},      // sunken edge 2
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
        {WS_OVERLAPPED, 0, {0, 0, 194, 75}},                // overlapped windows always get a caption
    };
    for (const Case& c : cases) {
        HWND w = Top(10, 20, 200, 100, c.style, nullptr, c.exStyle);
        EXPECT_TRUE(Same(ClientOf(w), c.client)) << std::hex << c.style << " " << c.exStyle;
        EXPECT_TRUE(Same(ScreenOf(w), RECT{10, 20, 210, 120}));
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) { // scroll bars are not part of the adjustment
            RECT round = ClientOf(w);
            // Goes from the client size back to the window size. The styles are read from the
            // window because creation may add to them, as with the caption of an overlapped
            // window. The result starts at negative coordinates, so its width and height are
            // compared.
            AdjustWindowRectEx(&round, GetWindowLongPtrA(w, GWL_STYLE), FALSE, GetWindowLongPtrA(w, GWL_EXSTYLE));
            EXPECT_EQ(round.right - round.left, 200);
            EXPECT_EQ(round.bottom - round.top, 100);
        }
        DestroyWindow(w);
    }
}

TEST_F(GeometryTest, PointsMapBetweenNestedWindowsAndTheScreen)
{
    HWND top = Top(100, 50, 400, 300, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND outer = Child(top, 1, 10, 20, 200, 200, WS_CHILD | WS_VISIBLE | WS_BORDER);
    HWND inner = Child(outer, 2, 5, 5, 50, 50);
    HWND sibling = Child(top, 3, 300, 10, 50, 50);

    POINT p{0, 0};
    ClientToScreen(inner, &p);
    // Summed from outside in: top's position and border, outer's position and border, then inner's
    // position. Inner has no border to add.
    EXPECT_EQ(p.x, 100 + 1 + 10 + 1 + 5);
    EXPECT_EQ(p.y, 50 + 1 + 20 + 1 + 5);
    ScreenToClient(inner, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    POINT points[2] = {{0, 0}, {3, 4}};
    const int offset = MapWindowPoints(inner, sibling, points, 2);
    // Both windows are measured from top's client area: inner begins at x 16 and sibling at 300,
    // so the point lands at -284.
    EXPECT_EQ(points[0].x, (10 + 1 + 5) - 300);
    EXPECT_EQ(points[1].y, 4 + (20 + 1 + 5) - 10);
    // The shift in x is negative, so the low word has to be read as signed.
    EXPECT_EQ(static_cast<short>(LOWORD(offset)), (10 + 1 + 5) - 300);
    EXPECT_TRUE(Same(ScreenOf(inner), RECT{117, 77, 167, 127}));
}

TEST_F(GeometryTest, SetWindowPosHonoursItsFlagsAndNotifiesSizeAndMove)
{
    HWND top = Top(0, 0, 300, 300);
    HWND w = Child(top, 1, 10, 10, 100, 50);
    Log().clear();
    // The zero size is ignored because of SWP_NOSIZE.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(Same(ClientOf(w), RECT{0, 0, 100, 50}));
    EXPECT_EQ(CountOf(w, WM_SIZE), 0);
    // For a child the position is relative to the parent's client area.
    EXPECT_EQ(LastOf(w, WM_MOVE)->lParam, MAKELPARAM(20, 30));

    Log().clear();
    ASSERT_TRUE(MoveWindow(w, 20, 30, 70, 40, TRUE));
    EXPECT_EQ(CountOf(w, WM_MOVE), 0) << "the position did not change";
    EXPECT_EQ(LastOf(w, WM_SIZE)->lParam, MAKELPARAM(70, 40));
    // Lists just the named messages, in order of arrival, so others in between do not disturb the
    // comparison.
    EXPECT_EQ(MessagesOf(w, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));

    // WM_WINDOWPOSCHANGING may change what happens (the skinned menu trims
    // its windows this way).
    Handlers()[{w, WM_WINDOWPOSCHANGING}] = [](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        // lParam points at the pending placement, and edits made here take effect before the
        // window is resized: 100 - 6 = 94.
        auto* pos = reinterpret_cast<WINDOWPOS*>(l);
        pos->cx -= 6;
        pos->cy -= 6;
        return 0;
    };
    MoveWindow(w, 0, 0, 100, 100, TRUE);
    EXPECT_TRUE(Same(ClientOf(w), RECT{0, 0, 94, 94}));
}

TEST_F(GeometryTest, MaximisingFillsTheScreenAndRestoringGoesBack)
{
    // Fixes the screen, so the expected sizes do not depend on its default.
    SetScreenSize(1280, 800);
    HWND w = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    Log().clear();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_TRUE(Same(ClientOf(w), RECT{0, 0, 1280, 800}));
    EXPECT_EQ(LastOf(w, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_TRUE(Same(ScreenOf(w), RECT{100, 100, 400, 300}));

    HWND framed = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(framed, SW_MAXIMIZE);
    // With a frame of 4 on each side the window runs from -4 to 1280 + 4, leaving the frame
    // outside the screen.
    EXPECT_TRUE(Same(ScreenOf(framed), RECT{-4, -4, 1284, 804})) << "the sizing frame goes off the screen";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The work area is the whole screen; nothing is reserved along its edges.
    EXPECT_TRUE(Same(work, RECT{0, 0, 1280, 800}));
}

TEST_F(GeometryTest, PointsFindTheDeepestShownEnabledWindow)
{
    HWND back = Top(0, 0, 300, 300);
    // Created later, so it lies above back where the two overlap, from 200 to 300.
    HWND front = Top(200, 200, 300, 300);
    HWND child = Child(front, 1, 10, 10, 100, 100);
    HWND hidden = Child(front, 2, 150, 10, 50, 50, WS_CHILD);
    HWND disabled = Child(front, 3, 10, 150, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);

    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), back);
    // This point is inside back, front and child, whose screen area starts at 210, 210.
    EXPECT_EQ(WindowFromPoint(POINT{220, 220}), child);
    EXPECT_EQ(WindowFromPoint(POINT{360, 220}), front) << "a hidden child is not found";
    EXPECT_EQ(WindowFromPoint(POINT{220, 360}), front) << "a disabled child hands the point to its parent";
    EXPECT_EQ(WindowFromPoint(POINT{700, 700}), nullptr);
    // Takes client coordinates of front, so 170, 20 is 370, 220 on the screen. Without skip flags
    // hidden and disabled children are found too; when the flags rule out the child, the parent
    // itself is returned.
    EXPECT_EQ(ChildWindowFromPoint(front, POINT{170, 20}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(front, POINT{170, 20}, CWP_SKIPINVISIBLE), front);
    EXPECT_EQ(ChildWindowFromPointEx(front, POINT{20, 160}, CWP_SKIPDISABLED), front);
    EXPECT_EQ(ChildWindowFromPoint(front, POINT{20, 160}), disabled);

    // A window that answers HTTRANSPARENT lets the point through.
    Handlers()[{child, WM_NCHITTEST}] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return HTTRANSPARENT; };
    // The point falls to front, directly beneath the child, and not to back.
    EXPECT_EQ(WindowFromPoint(POINT{220, 220}), front);
}

TEST_F(GeometryTest, AWindowRegionShapesHitTesting)
{
    HWND back = Top(0, 0, 200, 200);
    HWND round = Top(0, 0, 200, 200);
    // The system owns the region from here on, so it is not deleted, unlike the test's own regions
    // below.
    EXPECT_EQ(SetWindowRgn(round, CreateEllipticRgn(0, 0, 200, 200), TRUE), 1);
    EXPECT_EQ(WindowFromPoint(POINT{100, 100}), round);
    // The ellipse is a circle of radius 100 around 100, 100. This point is about 137 from the
    // centre, so it is outside.
    EXPECT_EQ(WindowFromPoint(POINT{3, 3}), back) << "outside the ellipse the window is not there";

    // GetWindowRgn copies into an existing region, so an empty one is made first.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(round, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 100, 5));
    EXPECT_FALSE(PtInRegion(copy, 2, 2));
    DeleteObject(copy);

    // A null region gives the window its full rectangle back, corners included.
    SetWindowRgn(round, nullptr, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{3, 3}), round);
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(round, none), ERROR);
    DeleteObject(none);
}

TEST_F(GeometryTest, RectangleHelpersFollowTheEdgeRules)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    // The overlap takes the larger left and top and the smaller right and bottom.
    EXPECT_TRUE(Same(out, RECT{5, 5, 10, 10}));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    // When nothing overlaps, the output is emptied and the earlier result does not remain.
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(Same(out, RECT{0, 0, 20, 20}));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5})) << "the right edge is outside";
    // The strip spans the full width of a, so what is left is still one rectangle, from y 4 down.
    RECT strip{0, 0, 10, 4};
    EXPECT_TRUE(SubtractRect(&out, &a, &strip));
    EXPECT_TRUE(Same(out, RECT{0, 4, 10, 10}));
}
