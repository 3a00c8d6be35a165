// The two skin scroll bars: owner-fed bookkeeping, driving a window's own
// scroll bars, clicks, auto-repeat on the virtual clock, thumb drags and
// the painted parts.
#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"
#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"

#include "Platform/Window/tests/WindowTestSupport.h"
#include "ReUse/SystemInfo.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

namespace {

// A static control answers hit tests as transparent unless it has SS_NOTIFY, so without that style
// mouse input meant for a bar would go to the parent instead.
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY;

// Hosts both bars and a driven window under one parent. A test either writes a bar's limit, page
// and position fields itself, or calls SetDrivenRange and then Drive so that the bar takes them
// from the driven window. In the driven case a step travels as a scroll message to the driven
// window, whose handler moves its own position, and the bar reads the result back. Log() gathers
// the messages of every step until it is cleared, so counts are totals since the last clear.
class SkinScrollBarTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(30, 30, 400, 300);
        // Needs both scroll styles, as the handler below keeps its position in the window's own
        // scroll bars.
        driven = Child(parent, 5, 0, 0, 200, 200, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
        // The driven window scrolls its own bars as a list would.
        auto scroll = [](HWND w, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            // One handler serves both directions because the horizontal codes have the same values
            // as the vertical ones: SB_LINELEFT equals SB_LINEUP, SB_PAGERIGHT equals SB_PAGEDOWN.
            const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
            SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
            GetScrollInfo(w, bar, &info);
            int pos = info.nPos;
            switch (LOWORD(wParam)) {
            case SB_LINEUP: --pos; break;
            case SB_LINEDOWN: ++pos; break;
            case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
            case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
            }
            // No clamping is needed before this call: SetScrollPos keeps the position inside the
            // range. Codes without a case above leave the position as it was.
            SetScrollPos(w, bar, pos, TRUE);
            return 0;
        };
        Handlers()[{driven, WM_HSCROLL}] = scroll;
        Handlers()[{driven, WM_VSCROLL}] = scroll;

        ASSERT_TRUE(hbar.Create("", kBarStyle, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), 0xFFFF));
        // The bars are created empty and sized here. Both are 212 long and 12 thick, and they
        // overlap in the square from (200, 200) to (212, 212), which is the corner the vertical
        // bar keeps free.
        hbar.SetWindowPos(nullptr, 0, 200, 212, 12, SWP_NOZORDER);
        ASSERT_TRUE(vbar.Create("", kBarStyle, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), 0xFFFF));
        vbar.SetWindowPos(nullptr, 200, 0, 12, 212, SWP_NOZORDER);
        driver.Pump();
        // Drops what creation and sizing logged, so a test sees just the messages it causes.
        Log().clear();
    }

    // Range 0 .. maximum with a page of one position: the scroll limit is the maximum.
    void SetDrivenRange(int bar, int maximum, int pos)
    {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS | SIF_PAGE, 0, maximum, 1, pos, 0};
        SetScrollInfo(driven, bar, &info, TRUE);
    }

    // Links both bars even when a test uses one of them, then has each read its range and position
    // from the driven window.
    void Drive()
    {
        hbar.m_pDrivenWnd = CWnd::FromHandle(driven);
        vbar.m_pDrivenWnd = CWnd::FromHandle(driven);
        hbar.UpdateThumbPosition();
        vbar.UpdateThumbPosition();
    }

    // The scroll codes one window received with a message, in order.
    static std::vector<UINT> Codes(HWND window, UINT message)
    {
        std::vector<UINT> codes;
        for (const Received& r : Log())
            if (r.window == window && r.message == message) {
                EXPECT_EQ(r.lParam, 0) << "scroll messages carry no bar handle";
                codes.push_back(static_cast<UINT>(r.wParam));
            }
        return codes;
    }

    // These three send straight to the bar in its client coordinates, without hit testing or
    // capture deciding the target. A test can therefore release or move at a point of its choice,
    // while driver.Click is used for plain clicks.
    static void Press(CWnd& bar, int x, int y) { bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    static void Release(CWnd& bar, int x, int y) { bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    static void Move(CWnd& bar, int x, int y) { bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }

    HWND parent = nullptr;
    HWND driven = nullptr;
    CSkinHorizontalScrollbar hbar;
    CSkinVerticleScrollbar vbar;
};

// Without a driven window the bar changes m_nPos itself and tells the parent. The two directions
// differ near the end: from 95 with limit 100 and page 10 the vertical bar jumps to 100, the
// horizontal one goes to 96. Both send nothing from 99, the limit less one. Pages are cut to the
// ends: horizontally 95 + 10 gives 99 and 4 - 10 gives 0.
TEST_F(SkinScrollBarTest, OwnerFedStepsKeepTheirBookkeeping)
{
    enum Step { kLineBack, kLineForward, kPageBack, kPageForward };
    struct Case {
        bool vertical;
        Step step;
        int limit, page, pos;
        int expectedPos;
        // Zero could not mark the silent cases, since it is the value of SB_LINEUP and
        // SB_LINELEFT.
        int expectedCode; // -1: nothing sent
    };
    const Case cases[] = {
        {true, kLineForward, 100, 10, 95, 100, SB_LINEDOWN},
        {false, kLineForward, 100, 10, 95, 96, SB_LINERIGHT},
        {true, kLineForward, 100, 10, 99, 99, -1},
        {false, kLineForward, 100, 10, 99, 99, -1},
        {true, kLineForward, 100, 10, 40, 41, SB_LINEDOWN},
        {true, kLineForward, 95, 10, 84, 85, SB_LINEDOWN},
        {true, kLineForward, 95, 10, 89, 95, SB_LINEDOWN}, // 90 starts the last partial page
        {true, kLineForward, 5, 10, 2, 2, -1},             // less than a page in all
        {true, kLineForward, 100, 10, 100, 100, -1},       // already at the limit
        {false, kLineForward, 0, 0, 0, 0, -1},             // nothing to scroll
        {false, kPageForward, 100, 10, 95, 99, SB_PAGERIGHT},
        {true, kPageForward, 100, 10, 20, 30, SB_PAGEDOWN},
        {false, kLineBack, 100, 10, 0, 0, -1},
        {true, kLineBack, 100, 10, 7, 6, SB_LINEUP},
        {false, kPageBack, 100, 10, 4, 0, SB_PAGELEFT},
        {true, kPageBack, 100, 10, 0, 0, -1},
    };
    hbar.m_bNotifyParent = vbar.m_bNotifyParent = TRUE;
    for (const Case& c : cases) {
        Log().clear();
        // A reference, so the check after the step reads the bar's new position and not the start
        // value.
        int& pos = c.vertical ? vbar.m_nPos : hbar.m_nPos;
        (c.vertical ? vbar.m_nLimit : hbar.m_nLimit) = c.limit;
        (c.vertical ? vbar.m_nPage : hbar.m_nPage) = c.page;
        pos = c.pos;
        switch (c.step) {
        case kLineBack: c.vertical ? vbar.LineUp() : hbar.LineLeft(); break;
        case kLineForward: c.vertical ? vbar.LineDown() : hbar.LineRight(); break;
        case kPageBack: c.vertical ? vbar.PageUp() : hbar.PageLeft(); break;
        case kPageForward: c.vertical ? vbar.PageDown() : hbar.PageRight(); break;
        }
        const std::string name = std::string(c.vertical ? "vertical" : "horizontal") + " step " +
            std::to_string(c.step) + " from " + std::to_string(c.pos);
        EXPECT_EQ(pos, c.expectedPos) << name;
        const std::vector<UINT> sent = Codes(parent, c.vertical ? WM_VSCROLL : WM_HSCROLL);
        if (c.expectedCode < 0)
            EXPECT_TRUE(sent.empty()) << name;
        else
            EXPECT_EQ(sent, std::vector<UINT>{static_cast<UINT>(c.expectedCode)}) << name;
        EXPECT_EQ(CountOf(parent, WM_SKIN_HSCROLLED), 0) << "only a driven bar reports " << name;
    }

    // The bar still has limit 100 and page 10 from its last table row, so 10 to 11 is an ordinary
    // step and just the message is missing.
    hbar.m_bNotifyParent = FALSE;
    hbar.m_nPos = 10;
    Log().clear();
    hbar.LineRight();
    EXPECT_EQ(hbar.m_nPos, 11);
    EXPECT_TRUE(Codes(parent, WM_HSCROLL).empty()) << "no notification when switched off";
}

// The thumb starts after the 12 pixel first arrow and moves m_dScale pixels per position. Limit 11
// leaves 10 steps: 176 / 10 = 17.6 horizontally, and position 5 gives 12 + 88 = 100.
TEST_F(SkinScrollBarTest, ThumbFollowsTheDrivenPosition)
{
    // Horizontal: 212 wide, no corner: 212 - 24 - 12 = 176 pixels over 0 .. 10.
    SetDrivenRange(SB_HORZ, 11, 5);
    SetDrivenRange(SB_VERT, 11, 10);
    Drive();
    EXPECT_EQ(hbar.m_nLimit, 11);
    EXPECT_EQ(hbar.m_nPos, 5);
    EXPECT_DOUBLE_EQ(hbar.m_dScale, 17.6);
    EXPECT_EQ(hbar.m_nThumbPos, 12 + 88);
    // Vertical with its corner: 212 - 24 - 12 - 12 = 164 over 0 .. 10, at position 10.
    EXPECT_DOUBLE_EQ(vbar.m_dScale, 16.4);
    EXPECT_EQ(vbar.m_nThumbPos, 212 - 12 - 12 - 12) << "the last position puts the thumb against the corner arrow";

    // Limit 1 leaves position 0 alone and so no steps to divide the channel by. The thumb has to
    // rest right after the first arrow.
    SetDrivenRange(SB_HORZ, 1, 0);
    hbar.UpdateThumbPosition();
    EXPECT_EQ(hbar.m_nThumbPos, 12);
    Log().clear();
    // First arrow, far arrow and channel, in that order; the thumb covers 12 to 24, so 100 is
    // clear of it.
    for (POINT p : {POINT{5, 5}, POINT{205, 5}, POINT{100, 5}}) {
        Press(hbar, p.x, p.y);
        Release(hbar, p.x, p.y);
    }
    EXPECT_TRUE(Codes(driven, WM_HSCROLL).empty()) << "limit 1: nothing to step";
}

TEST_F(SkinScrollBarTest, ClicksStepTheDrivenWindowOnce)
{
    SetDrivenRange(SB_HORZ, 10, 4);
    Drive();
    // Does not set how far the driven window pages: its handler moves by its own page, which
    // SetDrivenRange made 1.
    hbar.m_nPage = 3;
    driver.Click(hbar.GetSafeHwnd(), POINT{205, 6}); // far arrow
    EXPECT_EQ(Codes(driven, WM_HSCROLL), std::vector<UINT>{SB_LINERIGHT});
    EXPECT_EQ(CountOf(parent, WM_SKIN_HSCROLLED), 1);
    EXPECT_EQ(hbar.m_nPos, 5) << "read back from the driven window";

    Log().clear();
    driver.Click(hbar.GetSafeHwnd(), POINT{6, 6}); // first arrow
    // m_nThumbPos is read anew for each click, because the step before has moved the thumb. The
    // thumb is 12 pixels long, so 30 past its start lies in the channel behind it.
    driver.Click(hbar.GetSafeHwnd(), POINT{hbar.m_nThumbPos + 30, 6}); // channel after the thumb
    driver.Click(hbar.GetSafeHwnd(), POINT{hbar.m_nThumbPos - 10, 6}); // channel before the thumb
    EXPECT_EQ(Codes(driven, WM_HSCROLL), (std::vector<UINT>{SB_LINELEFT, SB_PAGERIGHT, SB_PAGELEFT}));
    EXPECT_EQ(GetCapture(), nullptr);

    // At the limit less one the far arrow stops.
    SetScrollPos(driven, SB_HORZ, 9, TRUE);
    // SetScrollPos on the driven window does not reach the bar, so it has to read the 9 here. The
    // driven window would still accept 10, hence it is the bar that stops the step.
    hbar.UpdateThumbPosition();
    Log().clear();
    driver.Click(hbar.GetSafeHwnd(), POINT{205, 6});
    EXPECT_TRUE(Codes(driven, WM_HSCROLL).empty());

    SetDrivenRange(SB_VERT, 10, 3);
    Drive();
    Log().clear();
    // The corner takes 200 to 212 and the down arrow the 12 pixels above it, so y = 194 is the
    // arrow's middle.
    driver.Click(vbar.GetSafeHwnd(), POINT{6, 212 - 12 - 6}); // down arrow above the corner
    driver.Click(vbar.GetSafeHwnd(), POINT{6, 6});            // up arrow
    EXPECT_EQ(Codes(driven, WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_LINEUP}));
    EXPECT_EQ(CountOf(parent, WM_SKIN_HSCROLLED), 0);
}

// The first repeat comes 300 ms after the press and the next ones every 50 ms. At 310 ms there is
// one step; by 990 ms the 13 ticks from 350 to 950 make it 14. The release adds the fifteenth, so
// the position goes from 50 to 35.
TEST_F(SkinScrollBarTest, HoldingAnArrowRepeatsAfterTheDelay)
{
    SetDrivenRange(SB_VERT, 100, 50);
    Drive();
    Press(vbar, 6, 6);
    driver.Advance(290);
    EXPECT_TRUE(Codes(driven, WM_VSCROLL).empty()) << "nothing before 300 ms";
    driver.Advance(20);
    EXPECT_EQ(Codes(driven, WM_VSCROLL).size(), 1u);
    driver.Advance(680); // ticks at 350 .. 950
    EXPECT_EQ(Codes(driven, WM_VSCROLL).size(), 14u);
    Release(vbar, 6, 6);
    EXPECT_EQ(Codes(driven, WM_VSCROLL), std::vector<UINT>(15, SB_LINEUP)) << "one more on release";
    EXPECT_EQ(GetScrollPos(driven, SB_VERT), 35);
    driver.Advance(500);
    EXPECT_EQ(Codes(driven, WM_VSCROLL).size(), 15u) << "the repeat ends with the release";
}

// The release acts on the part under the mouse at that moment, not on the part pressed. The
// repeats at 300 and 350 ms are line steps from the arrow, then the release at 150, beyond the
// thumb, pages. Each of the three steps is reported to the parent.
TEST_F(SkinScrollBarTest, ReleaseOverTheChannelPagesAfterARepeat)
{
    SetDrivenRange(SB_HORZ, 100, 50);
    Drive();
    hbar.m_nPage = 10;
    Press(hbar, 6, 6);
    driver.Advance(360); // two repeated line steps
    Release(hbar, 150, 6); // right of the thumb
    EXPECT_EQ(Codes(driven, WM_HSCROLL), (std::vector<UINT>{SB_LINELEFT, SB_LINELEFT, SB_PAGERIGHT}));
    EXPECT_EQ(CountOf(parent, WM_SKIN_HSCROLLED), 3);
}

TEST_F(SkinScrollBarTest, CornerSquareTakesNoPress)
{
    SetDrivenRange(SB_VERT, 100, 50);
    Drive();
    Press(vbar, 6, 212 - 6);
    EXPECT_EQ(GetCapture(), nullptr);
    // Long enough for many repeats if the press had started the timer.
    driver.Advance(1000);
    Release(vbar, 6, 212 - 6);
    EXPECT_TRUE(Codes(driven, WM_VSCROLL).empty());

    // A press elsewhere released in the corner ends without a step.
    Press(vbar, 6, 6);
    // The capture shows that this press was taken, so the missing step below is due to where the
    // button came up.
    EXPECT_EQ(GetCapture(), vbar.GetSafeHwnd());
    Release(vbar, 6, 212 - 6);
    EXPECT_EQ(GetCapture(), nullptr);
    // No time passed between press and release, so a step now could come just from a timer left
    // running.
    driver.Advance(1000);
    EXPECT_TRUE(Codes(driven, WM_VSCROLL).empty());
}

// Each move is compared with the mouse position before it, and its direction alone picks the code;
// the distance does not count. Moves to +40, +41 and +20 give right, right, left, so the driven
// position goes from 10 to 11 while the thumb stands 20 pixels further on. The release adds no
// step.
TEST_F(SkinScrollBarTest, DraggingTheThumbStepsOneLinePerMove)
{
    SetDrivenRange(SB_HORZ, 100, 10);
    SetDrivenRange(SB_VERT, 100, 10);
    Drive();
    // Grabs the thumb 6 pixels from its start; that distance is kept during the drag, which is why
    // the check below subtracts it.
    const int hx = hbar.m_nThumbPos + 6;
    Press(hbar, hx, 6);
    Move(hbar, hx + 40, 6);
    Move(hbar, hx + 41, 6);
    Move(hbar, hx + 20, 6);
    EXPECT_EQ(hbar.m_nThumbPos, hx + 20 - 6) << "the thumb follows the mouse";
    Release(hbar, hx + 20, 6);
    EXPECT_EQ(Codes(driven, WM_HSCROLL), (std::vector<UINT>{SB_LINERIGHT, SB_LINERIGHT, SB_LINELEFT}));
    EXPECT_EQ(GetScrollPos(driven, SB_HORZ), 11);

    const int vy = vbar.m_nThumbPos + 6;
    Press(vbar, 6, vy);
    Move(vbar, 6, vy + 30);
    Move(vbar, 6, vy + 10);
    Release(vbar, 6, vy + 10);
    EXPECT_EQ(Codes(driven, WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_LINEUP}));
    // The move still carries MK_LBUTTON, so the bar must go by its own drag state and not by the
    // button flag.
    Move(vbar, 6, vy + 50);
    EXPECT_EQ(Codes(driven, WM_VSCROLL).size(), 2u) << "moves after the release do nothing";
}

TEST_F(SkinScrollBarTest, PaintsPartsAndHidesTheThumbWithoutRange)
{
    // With the gradient off the channel has one colour, which can be compared exactly.
    hbar.m_bGradient = FALSE;
    hbar.m_nLimit = 50;
    hbar.m_nPos = 25;
    hbar.UpdateThumbPosition();
    const int thumbCentre = hbar.m_nThumbPos + 6;
    // Keeps the sample at x = 40 in the channel: a thumb further left could cover it.
    ASSERT_GT(thumbCentre, 60);
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    // Holds the picture by reference, so after each RenderWindow the same call reads the new
    // rendering.
    auto at = [&](CWnd& bar, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(bar.GetSafeHwnd(), &p);
        return picture.PixelAtScreen(p);
    };
    EXPECT_EQ(at(hbar, 40, 6), RGB(235, 235, 235)) << "flat channel";
    EXPECT_NE(at(hbar, thumbCentre, 6), RGB(235, 235, 235)) << "thumb drawn";
    EXPECT_EQ(at(hbar, 208, 6), RGB(40, 40, 40)) << "tip of the right chevron";
    EXPECT_EQ(at(hbar, 3, 6), RGB(40, 40, 40)) << "tip of the left chevron";

    // A driven window without range: no thumb.
    SetDrivenRange(SB_VERT, 0, 0);
    Drive();
    vbar.Invalidate();
    ASSERT_TRUE(RenderWindow(parent, &picture));
    // This bar's gradient setting is left alone, so no fixed colour is expected. Two points with
    // the same x are compared instead: they match along the bare channel and differ once a thumb
    // covers the first.
    EXPECT_EQ(at(vbar, 6, vbar.m_nThumbPos + 6), at(vbar, 6, vbar.m_nThumbPos + 60)) << "channel only";
    SetDrivenRange(SB_VERT, 10, 0);
    vbar.UpdateThumbPosition();
    ASSERT_TRUE(RenderWindow(parent, &picture));
    EXPECT_NE(at(vbar, 6, vbar.m_nThumbPos + 6), at(vbar, 6, vbar.m_nThumbPos + 60)) << "thumb back";
}

// No range is set, so the arrows have to be drawn even when there is nothing to scroll. The three
// points tell direction and filling apart: the tip must be painted, the corner beside it must not,
// and a point 4 pixels behind the tip on the axis must be.
TEST_F(SkinScrollBarTest, ArrowsPointOutOfTheBarWithFilledHeads)
{
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent, &picture));
    struct Case {
        CWnd* bar;
        POINT tip;    // glyph coloured
        POINT mirror; // where a corner of an arrow pointing the other way would be
        POINT body;   // inside the filled head
        const char* name;
    };
    // Both bars are 212 long; the vertical bar keeps its corner square free.
    const Case cases[] = {
        {&hbar, {3, 6}, {3, 3}, {7, 6}, "left"},
        {&hbar, {208, 6}, {208, 3}, {204, 6}, "right"},
        {&vbar, {6, 3}, {3, 3}, {6, 7}, "up"},
        {&vbar, {6, 197}, {3, 197}, {6, 193}, "down, above the corner"},
    };
    for (const Case& c : cases) {
        POINT tip = c.tip, mirror = c.mirror;
        ::ClientToScreen(c.bar->GetSafeHwnd(), &tip);
        ::ClientToScreen(c.bar->GetSafeHwnd(), &mirror);
        POINT body = c.body;
        ::ClientToScreen(c.bar->GetSafeHwnd(), &body);
        EXPECT_EQ(picture.PixelAtScreen(tip), RGB(40, 40, 40)) << c.name;
        EXPECT_NE(picture.PixelAtScreen(mirror), RGB(40, 40, 40)) << c.name;
        EXPECT_EQ(picture.PixelAtScreen(body), RGB(40, 40, 40)) << c.name << ": a filled head, not a stroke";
    }
}

TEST_F(SkinScrollBarTest, CursorIsTheBarsOwn)
{
    const HWND bar = hbar.GetSafeHwnd();
    EXPECT_EQ(hbar.m_hCursor, LoadHandCursor());
    const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // The hand cursor can be missing on a system, in which case there is nothing to set.
    if (hbar.m_hCursor) {
        EXPECT_TRUE(SendMessageA(bar, WM_SETCURSOR, reinterpret_cast<WPARAM>(bar), hit));
        EXPECT_EQ(GetCursor(), hbar.m_hCursor);
    }
    // With no cursor of its own the bar must return FALSE, which leaves the choice to the default
    // handling.
    hbar.SetBarCursor(nullptr);
    EXPECT_FALSE(SendMessageA(bar, WM_SETCURSOR, reinterpret_cast<WPARAM>(bar), hit));
}

} // namespace
