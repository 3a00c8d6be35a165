// The trackbar (ranges, thumb and channel geometry, mouse and keys with
// their TB_ codes, custom draw) and the progress bar (clamping, stepping,
// ranges, colours), with one rendered picture of the list controls.
#include "WindowTestSupport.h"

#include "Platform/Window/CommCtrl.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Drives trackbar and progress bar controls with messages, key presses and mouse input, then
// checks what they answer and what they tell their parent. The parent uses the recording window
// procedure, so its scroll messages land in the shared log, where ScrollsTo picks out those of one
// control and Codes reduces them to their TB_ codes. As the log keeps growing within a test, it is
// cleared before a step whose messages are to be compared alone. The last test draws several
// controls in one window and probes single pixels.
struct Scroll {
    UINT message;
    int code;
    int pos;
};

// A control puts its own handle in lParam, which sets its messages apart from those of other
// controls. The low word of wParam is the code and the high word the position; the cast through
// short keeps the sign of a negative position.
std::vector<Scroll> ScrollsTo(HWND parent, HWND from)
{
    std::vector<Scroll> out;
    for (const Received& r : Log())
        if (r.window == parent && (r.message == WM_HSCROLL || r.message == WM_VSCROLL) &&
            reinterpret_cast<HWND>(r.lParam) == from)
            out.push_back(Scroll{r.message, LOWORD(r.wParam), static_cast<short>(HIWORD(r.wParam))});
    return out;
}

std::vector<int> Codes(const std::vector<Scroll>& scrolls)
{
    std::vector<int> out;
    for (const Scroll& s : scrolls)
        out.push_back(s.code);
    return out;
}

} // namespace

class TrackbarTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // Stores the new parent in the member that ScrollsTo is later asked about. The log is cleared
    // only after pumping, so messages from creation and first painting never count as results. The
    // check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    HWND Make(DWORD style, int cx = 220, int cy = 32)
    {
        parent = Top(0, 0, 400, 300);
        HWND bar = CreateWindowExA(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent,
                                   reinterpret_cast<HMENU>(3), nullptr, nullptr);
        EXPECT_TRUE(bar);
        driver.Pump();
        Log().clear();
        return bar;
    }
    static RECT Thumb(HWND bar)
    {
        RECT r{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    HWND parent = nullptr;
};

TEST_F(TrackbarTest, RangeAndPositionAreClampedAndMoveTheThumb)
{
    HWND bar = Make(TBS_HORZ | TBS_AUTOTICKS);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
    // The low word is the minimum and the high word the maximum, so the range becomes 10 to 50 and
    // the initial position 0 is pulled up to 10.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELONG(10, 50));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 10) << "the position follows the range";
    SendMessageA(bar, TBM_SETPOS, TRUE, 80);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);
    // Each range change clamps again: the position 50 drops to the new maximum 30. The later
    // minimum of 20 leaves it alone.
    SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 30);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 30);
    SendMessageA(bar, TBM_SETRANGEMIN, TRUE, 20);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 20);
    EXPECT_TRUE(ScrollsTo(parent, bar).empty()) << "changes by message are not reported";

    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageA(bar, TBM_SETPOS, TRUE, 0);
    const RECT left = Thumb(bar);
    SendMessageA(bar, TBM_SETPOS, TRUE, 100);
    const RECT right = Thumb(bar);
    RECT channel{};
    SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Only the two extreme positions are measured: at 0 the thumb may not stick out on the left of
    // the channel, at 100 not on the right.
    EXPECT_GE(left.left, channel.left);
    EXPECT_LE(right.right, channel.right);
    EXPECT_GT(right.left - left.left, 150) << "the thumb travels the channel";
    EXPECT_LT(channel.top, left.bottom);
    EXPECT_GT(channel.bottom, left.top) << "the channel runs through the thumb";

    SendMessageA(bar, TBM_SETTICFREQ, 10, 0);
    // Both ends count: a tick every 10 units from 0 to 100 gives 10 gaps and 11 ticks.
    EXPECT_EQ(SendMessageA(bar, TBM_GETNUMTICS, 0, 0), 11);
    // The setters answer the previous value, which reveals the defaults: a page of 100 / 5 = 20
    // and a line of 1.
    EXPECT_EQ(SendMessageA(bar, TBM_SETPAGESIZE, 0, 25), 20) << "the default page is a fifth of the range";
    EXPECT_EQ(SendMessageA(bar, TBM_SETLINESIZE, 0, 5), 1);
}

TEST_F(TrackbarTest, KeysAndMouseReportTbCodes)
{
    HWND bar = Make(TBS_HORZ);
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    // Key presses go to the focused window, so the bar needs the focus first.
    SetFocus(bar);
    // With a line of 1 and a page of 20 the position goes 50, 51, 31, 100. Each key gives its own
    // code followed by TB_ENDTRACK.
    driver.Press(VK_RIGHT);
    driver.Press(VK_PRIOR);
    driver.Press(VK_END);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    auto scrolls = ScrollsTo(parent, bar);
    EXPECT_EQ(Codes(scrolls), (std::vector<int>{TB_LINEDOWN, TB_ENDTRACK, TB_PAGEUP, TB_ENDTRACK, TB_BOTTOM,
                                                TB_ENDTRACK}));
    EXPECT_EQ(scrolls.front().message, static_cast<UINT>(WM_HSCROLL));

    // A click on the channel left of the thumb pages toward the click.
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    Log().clear();
    // One page toward the click takes the position from 50 to 30, not straight to the clicked
    // point.
    driver.Click(bar, POINT{20, 16});
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(Codes(ScrollsTo(parent, bar)), (std::vector<int>{TB_PAGEUP, TB_ENDTRACK}));

    // Dragging the thumb: tracking positions, then the final one.
    Log().clear();
    const RECT t = Thumb(bar);
    const POINT grab{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    // The target lies 500 pixels to the right, far beyond the 220 pixel bar, so the position has
    // to stop at 100.
    driver.Drag(bar, grab, POINT{grab.x + 500, grab.y});
    scrolls = ScrollsTo(parent, bar);
    // The number of tracking messages is left open, so only the first and the last two are
    // checked. This guard keeps the size() - 2 index valid.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.front().code, TB_THUMBTRACK);
    EXPECT_EQ(scrolls[scrolls.size() - 2].code, TB_THUMBPOSITION);
    EXPECT_EQ(scrolls[scrolls.size() - 2].pos, 100);
    EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    // A capture left behind would keep sending later mouse input to the bar.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackbarTest, AVerticalTrackbarRunsTopDownAndReportsWmVscroll)
{
    HWND bar = Make(TBS_VERT | TBS_BOTH, 32, 220);
    SendMessageA(bar, TBM_SETPOS, TRUE, 0);
    const RECT top = Thumb(bar);
    SendMessageA(bar, TBM_SETPOS, TRUE, 100);
    const RECT bottom = Thumb(bar);
    EXPECT_GT(bottom.top, top.top + 150);
    SetFocus(bar);
    // Values grow downward, so the up key lowers the position from 100 to 99.
    driver.Press(VK_UP);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 99);
    EXPECT_EQ(ScrollsTo(parent, bar).front().message, static_cast<UINT>(WM_VSCROLL));
}

TEST_F(TrackbarTest, CustomDrawAsksForEachPartAndCanSkipThem)
{
    HWND bar = Make(TBS_HORZ | TBS_AUTOTICKS);
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    // Installed after Make, so the first painting is not recorded. The handler captures the local
    // list by reference, and TearDown drops it before the windows are destroyed.
    ClassHandlers()[WM_NOTIFY] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(l);
        if (cd->hdr.code != NM_CUSTOMDRAW)
            return 0;
        stages.emplace_back(cd->dwDrawStage, cd->dwItemSpec);
        // These two flags request the later stages: one the call for each part, the other the
        // closing CDDS_POSTPAINT.
        if (cd->dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
            FillRect(cd->hdc, &cd->rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // Tells the control not to draw its own thumb over the black rectangle.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    InvalidateRect(bar, nullptr, TRUE);
    // Paints at once instead of waiting for the message loop, so the list is complete when it is
    // compared.
    UpdateWindow(bar);
    using S = std::pair<DWORD, DWORD_PTR>;
    EXPECT_EQ(stages, (std::vector<S>{S{CDDS_PREPAINT, 0}, S{CDDS_ITEMPREPAINT, TBCD_TICS},
                                      S{CDDS_ITEMPREPAINT, TBCD_CHANNEL}, S{CDDS_ITEMPREPAINT, TBCD_THUMB},
                                      S{CDDS_POSTPAINT, 0}}));
}

class ProgressTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
};

TEST_F(ProgressTest, PositionsAreClampedAndSteppingWraps)
{
    HWND top = Top(0, 0, 300, 100);
    HWND bar = CreateWindowExA(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, top, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(bar);
    // One message with its expected answer and the position afterwards. The rows run in order on
    // the same bar, so each starts from the position, step and range left by those before it;
    // inserting or moving a row changes the later expectations.
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int posAfter;
    };
    // PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT answer the old position, PBM_SETSTEP the old step
    // (10 by default), and the range messages the old limits packed into two words. Narrowing to
    // 20..60 lifts position 10 to 20, and 0..10 then lowers it to 10.
    const Step steps[] = {
        {PBM_SETPOS, 150, 0, 0, 100},
        {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 100, 0},
        {PBM_DELTAPOS, 30, 0, 0, 30},
        {PBM_SETSTEP, 40, 0, 10, 30},
        {PBM_STEPIT, 0, 0, 30, 70},
        {PBM_STEPIT, 0, 0, 70, 10}, // 110 starts over from the beginning
        {PBM_SETRANGE32, 20, 60, MAKELONG(0, 100), 20},
        {PBM_SETRANGE, 0, MAKELPARAM(0, 10), MAKELONG(20, 60), 10},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageA(bar, s.message, s.wParam, s.lParam), s.answer) << std::hex << s.message;
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.posAfter) << std::hex << s.message;
    }
    PBRANGE range{};
    // With TRUE in wParam the answer is the low limit; the structure receives both.
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 10);
    EXPECT_EQ(SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(255, 0, 0)), static_cast<LRESULT>(CLR_DEFAULT));
    EXPECT_EQ(SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(0, 0, 255)), static_cast<LRESULT>(RGB(255, 0, 0)));
}

TEST_F(ProgressTest, TheListControlsRenderWithTheirParts)
{
    testfiles::TempFolder folder;
    HWND top = Top(0, 0, 260, 200, WS_POPUP | WS_VISIBLE);
    // PBS_SMOOTH asks for an unbroken fill, so the probed pixel cannot fall into a gap between
    // blocks.
    HWND progress = CreateWindowExA(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 10, 10, 200, 16, top,
                                    nullptr, nullptr, nullptr);
    SendMessageA(progress, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
    SendMessageA(progress, PBM_SETPOS, 50, 0);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 40, 120,
                                80, top, nullptr, nullptr, nullptr);
    // Twelve rows are more than the 80 pixel high list can show, which gives its scroll bar a
    // thumb to probe.
    for (int i = 0; i < 12; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("line " + std::to_string(i)).c_str()));
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 140, 40, 110, 100,
                                 top, nullptr, nullptr, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("combo"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    HWND track = CreateWindowExA(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 140, 80, 110, 30,
                                 top, nullptr, nullptr, nullptr);
    SendMessageA(track, TBM_SETTICFREQ, 20, 0);
    HWND sb = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 150, 240, 16, top, nullptr,
                              nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 25, 40, 0};
    SetScrollInfo(sb, SB_CTL, &si, TRUE);
    driver.Pump();
    const std::string path = (folder.Path() / "controls.png").string();
    ASSERT_TRUE(driver.SavePng(top, path));

    HDC dc = GetWindowDC(top);
    // The bar starts at x = 10 and is 200 wide, so position 50 fills it up to x = 110. The probes
    // at x = 50 and x = 170 lie well inside either half, at mid-height.
    EXPECT_EQ(GetPixel(dc, 10 + 40, 10 + 8), RGB(0, 160, 0)) << "the filled half of the progress bar";
    EXPECT_EQ(GetPixel(dc, 10 + 160, 10 + 8), GetSysColor(COLOR_BTNFACE)) << "its empty half";
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // Close to the right edge and just under the top of the row, away from the short text, so the
    // background colour is read.
    POINT p{item.right - 3, item.top + 1};
    MapWindowPoints(list, top, &p, 1);
    EXPECT_EQ(GetPixel(dc, p.x, p.y), GetSysColor(COLOR_HIGHLIGHT)) << "the selected row";
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    GetScrollBarInfo(list, OBJID_VSCROLL, &sbi);
    // The bar's rectangle is in screen coordinates while xyThumbTop counts from the top of the
    // bar; 4 more pixels step past the thumb's edge.
    POINT thumb{(sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2, sbi.rcScrollBar.top + sbi.xyThumbTop + 4};
    ScreenToClient(top, &thumb);
    EXPECT_EQ(GetPixel(dc, thumb.x, thumb.y), GetSysColor(COLOR_BTNFACE)) << "the list's scroll thumb";
    ReleaseDC(top, dc);
    // Setting this variable to a file path keeps a copy of the picture there. Without the
    // overwrite option, copying onto an existing file would fail.
    if (const char* keep = getenv("VIDMELD_KEEP_PNG"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
