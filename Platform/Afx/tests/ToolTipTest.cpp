// Tooltips: shown after the initial delay on the virtual clock, hidden on
// leave, click and after the pop delay; texts from callbacks; tracking tips.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/tests/CommonControlTestSupport.h"

namespace {

// The tests move a simulated cursor over tools and advance a virtual clock, then check whether the
// tip window is visible. Time passes for the tip only through driver.Advance, so each step has to
// advance beyond the delay it wants to see expire: 500 ms before showing and 5000 ms before
// hiding. Notifications go to the parent window, where the base fixture counts them and onNotify
// can answer them. Most tools let the tooltip watch the mouse itself; one test relays the messages
// by hand, and another tip is placed and shown directly by its owner.
class ToolTipTest : public CommonControlTest {
protected:
    void SetUp() override
    {
        CommonControlTest::SetUp();
        button = Child(parent, 3, 20, 20, 100, 30);
        ASSERT_TRUE(tip.Create(CWnd::FromHandle(parent)));
        tip.SetDelayTime(TTDT_INITIAL, 500);
        tip.SetDelayTime(TTDT_AUTOPOP, 5000);
    }
    void TearDown() override
    {
        // The tip is destroyed ahead of the base fixture's windows, and only if it still exists.
        if (IsWindow(tip))
            tip.DestroyWindow();
        CommonControlTest::TearDown();
    }
    bool Shown() const { return IsWindowVisible(tip) != FALSE; }

    HWND button = nullptr;
    CToolTipCtrl tip;
};

TEST_F(ToolTipTest, ShowsAfterTheInitialDelayAndHidesOnLeave)
{
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(button), "Save the project"));
    EXPECT_EQ(tip.GetToolCount(), 1);
    driver.MoveMouse(button, POINT{10, 10});
    // 450 ms stays under the 500 ms delay; the 100 ms that follow bring the total to 550 and the
    // tip appears.
    driver.Advance(450);
    EXPECT_FALSE(Shown());
    driver.Advance(100);
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(GetWindowLongPtrA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetActiveWindow(), tip.GetSafeHwnd()) << "the tip never takes activation";
    RECT r;
    GetWindowRect(tip, &r);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_GT(r.top, cursor.y) << "the tip sits below the cursor";
    EXPECT_GT(r.right - r.left, 50) << "wide enough for its text";
    EXPECT_EQ(Codes({TTN_SHOW}).size(), 1u);

    driver.MoveMouse(parent, POINT{300, 200});
    driver.Advance(200);
    EXPECT_FALSE(Shown()) << "leaving the tool hides the tip";
    EXPECT_EQ(Codes({TTN_POP}).size(), 1u);

    // Back on the tool the tip comes again; a click hides it.
    driver.MoveMouse(button, POINT{12, 12});
    driver.Advance(600);
    ASSERT_TRUE(Shown());
    driver.Click(button, POINT{12, 12});
    EXPECT_FALSE(Shown());
    // This is twice the initial delay with the cursor resting on the button, so a click must
    // silence the tool and not merely restart its timer.
    driver.Advance(1000);
    EXPECT_FALSE(Shown()) << "nothing more until the cursor moves to a tool again";

    // The pop delay hides a tip the cursor stays on.
    driver.MoveMouse(parent, POINT{300, 200});
    driver.MoveMouse(button, POINT{15, 15});
    driver.Advance(600);
    ASSERT_TRUE(Shown());
    // The tip is already up when these 5000 ms start, so the whole pop delay passes without any
    // cursor movement.
    driver.Advance(5000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, CallbackTextAndDeactivation)
{
    CRect area(150, 100, 250, 150);
    // The tool is a rectangle of the parent and not a window of its own. Its id 7 comes back as
    // idFrom when the text is asked for.
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(parent), LPSTR_TEXTCALLBACK, &area, 7));
    int asked = 0;
    onNotify = [&](NMHDR* h) -> LRESULT {
        if (h->code == TTN_GETDISPINFOA && h->idFrom == 7) {
            ++asked;
            // The text is written into the buffer inside the notification, so no string has to
            // outlive the call.
            strcpy(reinterpret_cast<NMTTDISPINFOA*>(h)->szText, "Zoom");
        }
        return 0;
    };
    driver.MoveMouse(parent, POINT{160, 110});
    driver.Advance(600);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(asked, 1);
    driver.MoveMouse(parent, POINT{10, 250});
    driver.Advance(200);
    EXPECT_FALSE(Shown()) << "outside the tool's rectangle";

    tip.Activate(FALSE);
    driver.MoveMouse(parent, POINT{170, 120});
    driver.Advance(1000);
    EXPECT_FALSE(Shown()) << "an inactive tooltip shows nothing";
    tip.Activate(TRUE);
    tip.UpdateTipText("Fixed", CWnd::FromHandle(parent), 7);
    // Moving in, out and in again guarantees a new entry into the tool after the tooltip was
    // inactive.
    driver.MoveMouse(parent, POINT{175, 125});
    driver.MoveMouse(parent, POINT{10, 250});
    driver.MoveMouse(parent, POINT{175, 125});
    driver.Advance(600);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(asked, 1) << "a fixed text needs no callback";
    // The tool is removed while its tip is showing, so the removal itself has to hide the tip.
    tip.DelTool(CWnd::FromHandle(parent), 7);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(tip.GetToolCount(), 0);
}

TEST_F(ToolTipTest, RelayedMessagesAndTrackingTips)
{
    TOOLINFO info{};
    // The size goes in before the message is sent, as the control reads it to know the structure's
    // layout. The flags stay 0, so uId is a plain number.
    info.cbSize = sizeof info;
    info.hwnd = button;
    info.uId = 1;
    info.rect = RECT{0, 0, 100, 30};
    info.lpszText = const_cast<char*>("Relayed");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
    // Without TTF_SUBCLASS the owner relays the mouse messages itself.
    POINT screen{30, 15};
    ClientToScreen(button, &screen);
    // The real cursor position and the relayed client point (30, 15) must agree, because the tip
    // looks at both the message and the cursor.
    SetCursorPos(screen.x, screen.y);
    MSG msg{button, WM_MOUSEMOVE, 0, MAKELPARAM(30, 15), 0, {}};
    tip.RelayEvent(&msg);
    driver.Advance(600);
    EXPECT_TRUE(Shown());
    msg.message = WM_LBUTTONDOWN;
    tip.RelayEvent(&msg);
    EXPECT_FALSE(Shown());
    // The cursor leaves without a relayed message and comes back.
    SetCursorPos(5, 5);
    driver.Advance(200);
    SetCursorPos(screen.x, screen.y);
    msg.message = WM_MOUSEMOVE;
    tip.RelayEvent(&msg);
    driver.Advance(600);
    EXPECT_TRUE(Shown()) << "a tool left and entered again shows its tip again";
    tip.Pop();
    EXPECT_FALSE(Shown());

    TOOLINFO track{};
    track.cbSize = sizeof track;
    // TTF_ABSOLUTE puts the tip exactly at the tracked point, which the checks of left and top
    // depend on.
    track.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    track.hwnd = parent;
    track.uId = 9;
    track.lpszText = const_cast<char*>("Tracking");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&track)));
    // The position is set before activation, so the tip appears at (200, 220) straight away.
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(200, 220));
    SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&track));
    ASSERT_TRUE(Shown());
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 220);
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(240, 230));
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 240);
    // 10000 ms is twice the pop delay, which must not apply to a tracking tip.
    driver.Advance(10000);
    EXPECT_TRUE(Shown()) << "a tracking tip stays until its owner ends it";
    SendMessageA(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&track));
    EXPECT_FALSE(Shown());
}

} // namespace
