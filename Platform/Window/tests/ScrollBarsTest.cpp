// Scroll bars: the data and its clamping, the standard bars of a window
// (client area, showing and hiding, the mouse on them) and the "ScrollBar"
// control (arrows, page areas, thumb drag, keys, owner-fed positions).
#include "WindowTestSupport.h"

#include "Platform/Window/WindowState.h"

using ScrollBarsTest = WindowTest;

namespace {

// One scroll message decoded the way a handler would read it: the code from the low word of
// wParam, the position from the high word, the sending control from lParam. A window's own
// standard bar leaves `bar` null, while a "ScrollBar" control puts its handle there. Tests play
// mouse or key input, let the driver pump it, and compare these records with the expected
// sequence.
struct ScrollEvent {
    UINT message;
    int code;
    int pos;
    HWND bar;
};

// Filters the shared log down to the WM_HSCROLL and WM_VSCROLL that `window` received, in log
// order. The cast to short keeps the sign of a negative position, since HIWORD alone would turn -5
// into 65531. The log keeps growing until it is cleared, so a test clears it before the step it
// wants to look at.
std::vector<ScrollEvent> ScrollsOf(HWND window)
{
    std::vector<ScrollEvent> out;
    for (const Received& r : Log())
        if (r.window == window && (r.message == WM_HSCROLL || r.message == WM_VSCROLL))
            out.push_back(ScrollEvent{r.message, LOWORD(r.wParam), static_cast<short>(HIWORD(r.wParam)),
                                      reinterpret_cast<HWND>(r.lParam)});
    return out;
}

// Keeps only the codes, so that a whole gesture compares as one vector, such as SB_LINEUP followed
// by SB_ENDSCROLL.
std::vector<int> CodesOf(HWND window)
{
    std::vector<int> out;
    for (const ScrollEvent& e : ScrollsOf(window))
        out.push_back(e.code);
    return out;
}

// Builds a request in which `mask` decides which of the other arguments count; callers pass 0 for
// the fields they leave out. The track position stays 0 because setting ignores it.
SCROLLINFO Info(UINT mask, int min, int max, UINT page, int pos)
{
    return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

SCROLLINFO Read(HWND window, int bar)
{
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(window, bar, &si));
    return si;
}

// Injected mouse input is given in screen coordinates, while driver.Click takes client ones, so
// only raw injection on a child needs this.
POINT ScreenOf(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    return client;
}

} // namespace

// The rows can share one bar because SIF_ALL replaces range, page and position together, so no row
// depends on the one before. SetScrollInfo returns the position after clamping, which is why the
// return value and the value read back must agree.
TEST_F(ScrollBarsTest, PositionsAreClampedToTheRangeLessThePage)
{
    HWND top = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    struct Case {
        int min, max;
        UINT page;
        int pos;
        int wantPos;
        UINT wantPage;
    };
    // In the fourth row 20..30 holds 11 units, so the page of 50 becomes 11 and the last position
    // is 30 - 11 + 1 = 20, which pulls 25 down to 20. A page of 1, as in the fifth row, leaves the
    // maximum reachable just as no page does.
    const Case cases[] = {
        {0, 100, 0, 150, 100, 0},  // no page: the maximum is reachable
        {0, 100, 10, 150, 91, 10}, // page 10: the last position is max - page + 1
        {0, 100, 10, -5, 0, 10},
        {20, 30, 50, 25, 20, 11},  // a page larger than the range shrinks to it
        {-50, 50, 1, -20, -20, 1},
    };
    for (const Case& c : cases) {
        SCROLLINFO si = Info(SIF_ALL, c.min, c.max, c.page, c.pos);
        EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, FALSE), c.wantPos) << c.min << ".." << c.max;
        const SCROLLINFO got = Read(top, SB_VERT);
        EXPECT_EQ(got.nPos, c.wantPos);
        EXPECT_EQ(got.nPage, c.wantPage);
        EXPECT_EQ(got.nTrackPos, c.wantPos);
    }
    // The last row left position -20 and page 1. Narrowing the range to 0..10 moves the position
    // up to 0, and the next SetScrollPos returns that 0 as the old position.
    SetScrollRange(top, SB_VERT, 0, 10, FALSE);
    EXPECT_EQ(SetScrollPos(top, SB_VERT, 4, FALSE), 0) << "the previous position, clamped into the new range";
    // SetScrollPos returns the old position, unlike SetScrollInfo. The page is still 1, so 40 is
    // cut to 10 - 1 + 1 = 10.
    EXPECT_EQ(SetScrollPos(top, SB_VERT, 40, FALSE), 4);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 10);
    // Starting from -1 proves that the 0 found in `lo` was written by the call.
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(top, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    // Each end fits a LONG, but their distance is 4294967294, beyond the maximum of 2147483647.
    EXPECT_FALSE(SetScrollRange(top, SB_VERT, -0x7FFFFFFF, 0x7FFFFFFF, FALSE)) << "a range wider than a LONG";
}

TEST_F(ScrollBarsTest, AWindowWithoutBarsHasNoScrollInfoUntilOneIsSet)
{
    HWND top = Top(0, 0, 200, 200);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // No range has been set on this window, so there is nothing to read. GetScrollPos can only
    // answer 0 here, which looks the same as a real position of 0.
    EXPECT_FALSE(GetScrollInfo(top, SB_HORZ, &si));
    EXPECT_EQ(GetScrollPos(top, SB_HORZ), 0);
    SCROLLINFO bad = Info(SIF_ALL, 0, 10, 0, 0);
    // A size of 3 matches no layout of the structure, so the request is refused whatever its other
    // fields say.
    bad.cbSize = 3;
    EXPECT_EQ(SetScrollInfo(top, SB_HORZ, &bad, TRUE), 0);
    // The bar constants run from SB_HORZ, 0, to SB_BOTH, 3, so 7 names no bar.
    EXPECT_EQ(SetScrollInfo(top, 7, &si, TRUE), 0);
}

// Takes one window through a bar appearing, a second one, hiding, a disabled bar and hiding both.
// Each step starts from the range and style the previous step left, so the order matters.
TEST_F(ScrollBarsTest, StandardBarsTakeTheirRoomFromTheClientAreaAndFollowTheRange)
{
    HWND top = Top(0, 0, 200, 150, WS_POPUP | WS_VISIBLE);
    driver.Pump();
    RECT c;
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 200);

    // Range 0..99 with a page of 50 leaves positions 0 to 50, so there is something to scroll and
    // the bar takes its width from the client area.
    SCROLLINFO si = Info(SIF_RANGE | SIF_PAGE, 0, 99, 50, 0);
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(top, GWL_STYLE) & WS_VSCROLL) << "a scrollable range shows the bar";
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(c.bottom, 150);
    EXPECT_TRUE(LastOf(top, WM_SIZE)) << "the owner hears of the smaller client area";

    SetScrollRange(top, SB_HORZ, 0, 500, TRUE);
    GetClientRect(top, &c);
    EXPECT_EQ(c.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));

    // SIF_PAGE alone leaves the range at 0..99, and the zeros passed for min and max are ignored.
    // A page of 100 covers all 100 units, so 0 is the only position left.
    si = Info(SIF_PAGE, 0, 0, 100, 0);
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongPtrA(top, GWL_STYLE) & WS_VSCROLL) << "a page covering the range hides the bar";
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 200);

    si = Info(SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100, 0);
    // The step before hid the bar, so it is shown again first; the same page of 100 then disables
    // it instead of hiding it.
    ShowScrollBar(top, SB_VERT, TRUE);
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(top, GWL_STYLE) & WS_VSCROLL) << "SIF_DISABLENOSCROLL keeps it, disabled";
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(top, OBJID_VSCROLL, &sbi));
    // Entry 0 of rgstate is the state of the bar as a whole; the later entries belong to its
    // parts.
    EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);

    ShowScrollBar(top, SB_BOTH, FALSE);
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 150);
    // A hidden bar still answers: the call succeeds and reports it as invisible.
    ASSERT_TRUE(GetScrollBarInfo(top, OBJID_HSCROLL, &sbi));
    EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

TEST_F(ScrollBarsTest, BarInfoPlacesArrowsAndThumbByPositionAndPage)
{
    HWND top = Top(100, 50, 216, 100, WS_POPUP | WS_VISIBLE | WS_HSCROLL);
    SCROLLINFO si = Info(SIF_ALL, 0, 99, 50, 0);
    SetScrollInfo(top, SB_HORZ, &si, TRUE);
    SCROLLBARINFO sbi{};
    // The call checks cbSize, so it has to be filled in before the first use.
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(top, OBJID_HSCROLL, &sbi));
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    EXPECT_EQ(sbi.rcScrollBar.left, 100);
    EXPECT_EQ(sbi.rcScrollBar.right, 316);
    EXPECT_EQ(sbi.rcScrollBar.bottom, 150);
    EXPECT_EQ(sbi.dxyLineButton, arrow);
    // The bar's rectangle is in screen coordinates, but the thumb is measured from the start of
    // the bar. With arrows of 16 pixels the track is 216 - 32 = 184 and the thumb 92, running from
    // 16 to 108.
    const int track = 216 - 2 * arrow;
    EXPECT_EQ(sbi.xyThumbTop, arrow);
    EXPECT_EQ(sbi.xyThumbBottom - sbi.xyThumbTop, track / 2) << "half the range per page: half the track";
    // 99 - 50 + 1 = 50 is the last position, so the thumb must now touch the far arrow.
    SetScrollPos(top, SB_HORZ, 50, TRUE);
    ASSERT_TRUE(GetScrollBarInfo(top, OBJID_HSCROLL, &sbi));
    EXPECT_EQ(sbi.xyThumbBottom, 216 - arrow) << "the last position puts the thumb at the far end";
}

TEST_F(ScrollBarsTest, TheMouseOnAWindowBarSendsScrollMessagesToTheWindowItself)
{
    HWND top = Top(0, 0, 200, 216, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si = Info(SIF_ALL, 0, 99, 20, 30);
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    driver.Pump();
    // The bar fills the window's right edge from y 0 to 216, so this x lies inside it, y 4 hits
    // the upper arrow and 216 - 4 the lower one.
    const int x = 200 - 8, arrow = GetSystemMetrics(SM_CYVSCROLL);
    // Plays one complete press. The button going down starts a tracking loop inside Pump that ends
    // only on release, so the release is queued with WhenIdle beforehand, after `whileHeld` if
    // there is one. Without it the loop would have nothing to end it. The capture must be gone
    // afterwards.
    auto press = [&](POINT down, std::function<void()> whileHeld) {
        Log().clear();
        InjectMouseMove(down);
        driver.Pump();
        InjectMouseButton(MouseButton::Left, true, down);
        if (whileHeld)
            driver.WhenIdle(whileHeld);
        driver.WhenIdle([down] { InjectMouseButton(MouseButton::Left, false, down); });
        driver.Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(driver.Stalled());
    };

    press(POINT{x, 4}, nullptr);
    EXPECT_EQ(CodesOf(top), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(ScrollsOf(top)[0].bar, nullptr);
    EXPECT_EQ(CountOf(top, WM_LBUTTONUP), 0) << "the tracking loop keeps the release from the window";

    press(POINT{x, 216 - 4}, nullptr);
    EXPECT_EQ(CodesOf(top), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));

    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    GetScrollBarInfo(top, OBJID_VSCROLL, &sbi);
    // The thumb's offsets count from the top of the bar, which is also y 0 of the window and the
    // screen here, so they serve directly as a y. Just below the thumb is the page-down area.
    press(POINT{x, sbi.xyThumbBottom + 5}, nullptr);
    EXPECT_EQ(CodesOf(top), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));

    // Held on an arrow: one step at once, then repeats after the first delay.
    press(POINT{x, 216 - 4}, [&] {
        // Moves the test clock beyond the first repeat delay, then wakes the queues so that the
        // waiting loop notices the new time.
        driver.Clock().Advance(300);
        winsys::WakeAllQueues();
    });
    // At least the first step, one repeat and the closing SB_ENDSCROLL; the exact number of
    // repeats is left open.
    EXPECT_GE(CodesOf(top).size(), 3u);
    EXPECT_EQ(CodesOf(top).front(), SB_LINEDOWN);
    EXPECT_EQ(CodesOf(top)[1], SB_LINEDOWN);

    // The thumb: tracking positions while moving, the final one on release;
    // the owner did not move the position, so the thumb returns to it.
    GetScrollBarInfo(top, OBJID_VSCROLL, &sbi);
    const POINT grab{x, sbi.xyThumbTop + 2};
    Log().clear();
    InjectMouseMove(grab);
    driver.Pump();
    InjectMouseButton(MouseButton::Left, true, grab);
    int trackSeen = -1;
    // The steps run one after the other while the drag waits for input: the first moves the thumb
    // down to the lower arrow, the second reads the result and lets go. The read has to come
    // before the release, because the track position is that of a drag in progress.
    driver.WhenIdle([&] { InjectMouseMove(POINT{x, 216 - arrow - 1}); });
    driver.WhenIdle([&] {
        SCROLLINFO t{sizeof t, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(top, SB_VERT, &t);
        trackSeen = t.nTrackPos;
        InjectMouseButton(MouseButton::Left, false, POINT{x, 216 - arrow - 1});
    });
    driver.Pump();
    const auto events = ScrollsOf(top);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, SB_THUMBTRACK);
    // 99 - 20 + 1 = 80, although the mouse stops at the end of the track and not at the value 99.
    EXPECT_EQ(events[0].pos, 80) << "the thumb dragged to the end is the last position";
    EXPECT_EQ(trackSeen, 80);
    EXPECT_EQ(events[1].code, SB_THUMBPOSITION);
    EXPECT_EQ(events[1].pos, 80);
    EXPECT_EQ(events[2].code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 30) << "only the owner moves the position";
}

// Adds a parent and one horizontal control, 216 by 16, to the window fixture. SetUp pumps the
// creation messages and clears the log, so a test sees only what its own steps cause. Scroll
// messages are looked up under `parent`, positions are read from `bar`.
class ScrollBarControlTest : public ScrollBarsTest {
protected:
    void SetUp() override
    {
        ScrollBarsTest::SetUp();
        parent = Top(0, 0, 400, 300);
        // For a child window the menu argument carries the control id, here 7.
        bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 216, 16, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(bar);
        driver.Pump();
        Log().clear();
    }
    HWND parent = nullptr;
    HWND bar = nullptr;
};

TEST_F(ScrollBarControlTest, StartsWithAnEmptyRangeAndAnswersItsMessages)
{
    int lo = -1, hi = -1;
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // The new range lifts the position from 0 to 10, which SBM_SETPOS then returns as the old one.
    // With no page set, 50 is cut to 20.
    SendMessageA(bar, SBM_SETRANGE, 10, 20);
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 50, TRUE), 10);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 20);
    // A page of 5 in 10..20 makes 20 - 5 + 1 = 16 the last position, so setting only the page
    // pulls the position back from 20.
    SCROLLINFO si = Info(SIF_PAGE, 0, 0, 5, 0);
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 16);
    EXPECT_EQ(GetScrollPos(parent, SB_CTL), 0) << "SB_CTL only on a scroll-bar control";
}

TEST_F(ScrollBarControlTest, ArrowsPagesAndThumbReportToTheParentWithTheBarHandle)
{
    SCROLLINFO si = Info(SIF_ALL, 0, 99, 20, 0);
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    // x 213 is in the right arrow. With 16-pixel arrows the thumb at position 0 takes about a
    // fifth of the 184-pixel track and ends near 52, so x 150 is in the page area to its right.
    driver.Click(bar, POINT{216 - 3, 8});
    driver.Click(bar, POINT{150, 8});
    EXPECT_EQ(CodesOf(parent), (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL}));
    for (const ScrollEvent& e : ScrollsOf(parent)) {
        EXPECT_EQ(e.message, static_cast<UINT>(WM_HSCROLL));
        EXPECT_EQ(e.bar, bar);
    }
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the bar only reports; the owner moves it";

    // An owner-fed bar: the parent answers every step by moving the bar.
    ClassHandlers()[WM_HSCROLL] = [&](HWND, UINT, WPARAM w, LPARAM l) -> LRESULT {
        HWND from = reinterpret_cast<HWND>(l);
        int pos = GetScrollPos(from, SB_CTL);
        switch (LOWORD(w)) {
        case SB_LINERIGHT: ++pos; break;
        case SB_LINELEFT: --pos; break;
        case SB_PAGERIGHT: pos += 20; break;
        case SB_PAGELEFT: pos -= 20; break;
        // The position changes only when the thumb is dropped. SB_THUMBTRACK and SB_ENDSCROLL go
        // to the default case and write the old position back.
        case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(w)); break;
        default: break;
        }
        // No bounds check is needed above, because SetScrollPos clamps the result to 0..80.
        SetScrollPos(from, SB_CTL, pos, TRUE);
        return 0;
    };
    driver.Click(bar, POINT{216 - 3, 8});
    driver.Click(bar, POINT{150, 8});
    // One from the arrow and 20 from the page.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 21);
    driver.Click(bar, POINT{3, 8});
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);

    // Held on the left page area: it repeats until the thumb reaches the point.
    Log().clear();
    // Two pixels to the right of the left arrow. From position 20 one page left gives 0, where the
    // thumb covers this point, so the repeats stop there however long the button is held.
    POINT p = ScreenOf(bar, POINT{arrow + 2, 8});
    InjectMouseMove(p);
    InjectMouseButton(MouseButton::Left, true, p);
    // Pump returns here with the button still down, unlike in the press on a window's bar, so the
    // clock can be advanced between press and release.
    driver.Pump();
    driver.Advance(1000);
    InjectMouseButton(MouseButton::Left, false, p);
    driver.Pump();
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(CodesOf(parent).back(), SB_ENDSCROLL);

    Log().clear();
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    GetScrollBarInfo(bar, OBJID_CLIENT, &sbi);
    // The drag ends far beyond the bar's right end, so the position must stop at 80 and the
    // release must still reach the bar.
    driver.Drag(bar, POINT{sbi.xyThumbTop + 3, 8}, POINT{sbi.xyThumbTop + 3 + 400, 8});
    const auto events = ScrollsOf(parent);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().code, SB_THUMBTRACK);
    // Counted from the end, because the number of tracking messages depends on how many moves the
    // drag makes.
    EXPECT_EQ(events[events.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(events[events.size() - 2].pos, 80);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 80);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarControlTest, KeysAndDisabledArrows)
{
    SCROLLINFO si = Info(SIF_ALL, 0, 99, 20, 40);
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    SetFocus(bar);
    driver.Press(VK_RIGHT);
    driver.Press(VK_HOME);
    // SB_LINEDOWN and SB_LINERIGHT are the same value, so the right arrow key reports the same
    // code as the right arrow button. Each key press closes with its own SB_ENDSCROLL.
    EXPECT_EQ(CodesOf(parent), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL}));

    Log().clear();
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RIGHT));
    // The return value tells whether the arrows changed, so repeating the same request gives
    // FALSE.
    EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RIGHT)) << "no change";
    driver.Click(bar, POINT{216 - 3, 8});
    // A disabled arrow sends nothing, not even SB_ENDSCROLL, while the other arrow keeps working.
    EXPECT_TRUE(CodesOf(parent).empty());
    driver.Click(bar, POINT{3, 8});
    EXPECT_EQ(CodesOf(parent), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarsTest, ScrollWindowExMovesChildrenAndInvalidates)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 1, 10, 20, 30, 30);
    driver.Pump();
    RECT updated{};
    // Scrolling up by 15 takes the child from y 20 to 5 and uncovers a strip along the bottom
    // edge, so the returned update rectangle reaches 200. SW_INVALIDATE leaves that strip waiting
    // for a paint.
    EXPECT_EQ(ScrollWindowEx(top, 0, -15, nullptr, nullptr, nullptr, &updated, SW_SCROLLCHILDREN | SW_INVALIDATE),
              SIMPLEREGION);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(updated.bottom, 200);
    EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE));
}
