// Mouse and keyboard: routing, capture, focus, activation, keys and
// characters, double clicks, hover and leave, cursors, caption drags.
#include "Platform/Window/InputInjection.h"
#include "WindowTestSupport.h"

using InputTest = WindowTest;

namespace {

// Reads both halves as signed 16-bit numbers, so a point left of or above the window's origin
// comes out negative instead of as a large positive number.
POINT Pt(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

} // namespace

TEST_F(InputTest, AClickGoesToTheDeepestShownEnabledWindowInClientCoordinates)
{
    HWND top = Top(100, 100, 300, 200);
    HWND panel = Child(top, 1, 10, 10, 200, 150);
    HWND button = Child(panel, 2, 20, 20, 60, 30);
    HWND off = Child(panel, 3, 100, 20, 60, 30, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    driver.Pump();
    // Creating and showing the windows has filled the log too. Clearing it here makes the counts
    // and sequences below cover the click alone.
    Log().clear();

    EXPECT_EQ(driver.Click(button, POINT{5, 6}), button);
    const Received* down = LastOf(button, WM_LBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(Pt(down->lParam).x, 5);
    EXPECT_EQ(Pt(down->lParam).y, 6);
    // wParam holds the buttons that are down at the moment of the message. The press includes its
    // own button, while the release no longer does and so carries 0.
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(LastOf(button, WM_LBUTTONUP)->wParam, 0u);
    // A click is a move, a press and a release, and the window is asked for its cursor before
    // every one of them, which gives three pairs.
    EXPECT_EQ(MessagesOf(button, {WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR,
                                 WM_LBUTTONUP}));

    Log().clear();
    EXPECT_EQ(driver.Click(off), panel) << "a disabled control hands the click to its parent";
    EXPECT_EQ(CountOf(off, WM_LBUTTONDOWN), 0);
    const Received* toPanel = LastOf(panel, WM_LBUTTONDOWN);
    ASSERT_TRUE(toPanel);
    // The control starts at x 100 in the panel and is 60 wide, so a click on its middle lies at
    // 100 + 30 in the panel's client coordinates.
    EXPECT_EQ(Pt(toPanel->lParam).x, 100 + 30);
}

TEST_F(InputTest, TheCaptureTakesAllMouseInputUntilReleased)
{
    HWND top = Top(0, 0, 400, 400);
    HWND a = Child(top, 1, 0, 0, 100, 100);
    HWND b = Child(top, 2, 200, 200, 100, 100);
    driver.Pump();
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    Log().clear();
    // The mouse is over b, yet the message goes to a and is expressed in a's coordinates. b starts
    // at 200 and a at 0 in the same parent, so x is 200 + 10 = 210, well outside a's own width of
    // 100.
    driver.MoveMouse(b, POINT{10, 10});
    const Received* move = LastOf(a, WM_MOUSEMOVE);
    ASSERT_TRUE(move);
    EXPECT_EQ(Pt(move->lParam).x, 210);
    EXPECT_EQ(CountOf(b, WM_MOUSEMOVE), 0);
    EXPECT_EQ(CountOf(a, WM_SETCURSOR), 0) << "no cursor question while captured";

    // Setting a new capture takes it from the old holder without a release in between. The loser
    // learns the new holder from lParam, which is 0 when the capture is simply released.
    SetCapture(b);
    EXPECT_EQ(LastOf(a, WM_CAPTURECHANGED)->lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(LastOf(b, WM_CAPTURECHANGED)->lParam, 0);
    driver.MoveMouse(a, POINT{1, 1});
    // The log still reaches back to the first move, so this also shows that b got no move while a
    // held the capture.
    EXPECT_EQ(CountOf(b, WM_MOUSEMOVE), 0);
}

TEST_F(InputTest, ClickingActivatesAndFocusFollowsWithItsMessages)
{
    HWND first = Top(0, 0, 100, 100);
    HWND second = Top(200, 0, 100, 100);
    HWND edit = Child(second, 5, 10, 10, 50, 20);
    // The child takes the focus itself in its button handler. Activation alone would leave the
    // focus on its top-level window, as the click on the first window shows.
    Handlers()[{edit, WM_LBUTTONDOWN}] = [](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
        SetFocus(w);
        return 0;
    };
    // The window created last starts out active. The click on the first window would otherwise
    // cause no change of activation to observe.
    ASSERT_EQ(GetActiveWindow(), second);
    driver.Click(first);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(LOWORD(LastOf(first, WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(LOWORD(LastOf(second, WM_ACTIVATE)->wParam), WA_INACTIVE);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(GetTopWindow(nullptr), first);

    Log().clear();
    driver.Click(edit);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), edit);
    // The focus moves in two steps: activation gives it to the top-level window, then the child's
    // handler takes it from there. That is why the child sees second as the loser and first sees
    // second, not the child, as the winner.
    EXPECT_EQ(reinterpret_cast<HWND>(LastOf(edit, WM_SETFOCUS)->wParam), second);
    EXPECT_EQ(reinterpret_cast<HWND>(LastOf(first, WM_KILLFOCUS)->wParam), second);

    // A disabled window ignores clicks, as the owner of a modal dialog does.
    EnableWindow(first, FALSE);
    Log().clear();
    // No other window lies under this point and the window has no parent to hand the click to, so
    // the result is null, unlike the disabled child in the panel.
    EXPECT_EQ(driver.Click(first), nullptr);
    EXPECT_EQ(CountOf(first, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(InputTest, KeysGoToTheFocusAndBecomeCharacters)
{
    HWND top = Top(0, 0, 100, 100);
    HWND edit = Child(top, 1, 0, 0, 50, 20);
    SetFocus(edit);
    Log().clear();
    // The capital letter and the exclamation mark need the shift key, so this covers the modifier
    // handling as well as the order of the characters.
    driver.Type("aB1!\r");
    std::string typed;
    for (const Received& r : Log())
        if (r.window == edit && r.message == WM_CHAR)
            typed += static_cast<char>(r.wParam);
    EXPECT_EQ(typed, "aB1!\r");
    const Received* down = nullptr;
    // A key message carries the virtual key code, which for letters is the capital whether or not
    // shift is down. The loop stops at the first match, and the pointer refers to an entry in the
    // log, so it has to be used before the next clear.
    for (const Received& r : Log())
        if (r.window == edit && r.message == WM_KEYDOWN && r.wParam == 'B') {
            down = &r;
            break;
        }
    ASSERT_TRUE(down);
    // The low word of lParam is the repeat count, which is 1 for a single press.
    EXPECT_EQ(down->lParam & 0xFFFF, 1);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "the shift key is up again";

    Log().clear();
    driver.Press('C', MOD_CONTROL);
    // Control characters are the letter's code less 0x40: 'C' is 0x43, which gives 3.
    EXPECT_EQ(LastOf(edit, WM_CHAR)->wParam, 3u) << "Ctrl+C types the control character";
    driver.Type("\xE4"); // a byte no key types arrives as a character of its own
    // The byte must arrive as 0xE4. Sign extension of a plain char would turn it into a huge
    // wParam and fail here.
    EXPECT_EQ(LastOf(edit, WM_CHAR)->wParam, 0xE4u);

    Log().clear();
    driver.Press('F', MOD_ALT);
    EXPECT_EQ(CountOf(edit, WM_SYSKEYDOWN), 2) << "Alt and F";
    EXPECT_EQ(CountOf(edit, WM_SYSCHAR), 1);
    EXPECT_EQ(CountOf(edit, WM_KEYDOWN), 0);
    // Bit 29 of lParam tells that Alt was down during the key press.
    EXPECT_TRUE(LastOf(edit, WM_SYSKEYDOWN)->lParam & (1 << 29));

    // Alt+F4 closes the top-level window through the default procedure.
    driver.Press(VK_F4, MOD_ALT);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(InputTest, ARegisteredHotKeyArrivesInsteadOfTheKey)
{
    HWND w = Top(0, 0, 100, 100);
    SetFocus(w);
    ASSERT_TRUE(RegisterHotKey(w, 11, MOD_CONTROL | MOD_SHIFT, VK_F9));
    // The id differs but the key and modifiers are the same. A combination can have one owner, so
    // the second registration has to fail.
    EXPECT_FALSE(RegisterHotKey(w, 12, MOD_CONTROL | MOD_SHIFT, VK_F9));
    Log().clear();
    driver.Press(VK_F9, MOD_CONTROL | MOD_SHIFT);
    const Received* hot = LastOf(w, WM_HOTKEY);
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->wParam, 11u);
    EXPECT_EQ(hot->lParam, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F9));
    // The count looks for F9 alone. The modifier keys are pressed as well, and the test makes no
    // claim about their messages.
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(),
                            [&](const Received& r) { return r.message == WM_KEYDOWN && r.wParam == VK_F9; }),
              0);
    EXPECT_TRUE(UnregisterHotKey(w, 11));
    driver.Press(VK_F9, MOD_CONTROL | MOD_SHIFT);
    // The log was not cleared after the first press, so a count of 1 means that the press after
    // the unregistering added no hot key message.
    EXPECT_EQ(CountOf(w, WM_HOTKEY), 1);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndThePlace)
{
    HWND plain = Top(0, 0, 100, 100);
    HWND dbl = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, nullptr, 0, kDoubleClickClass);
    driver.Pump();
    // The second press of a pair replaces the ordinary button message instead of following it. A
    // window with the class style therefore sees one press and one double click, and one without
    // it sees two presses.
    driver.DoubleClick(dbl, POINT{10, 10});
    EXPECT_EQ(CountOf(dbl, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOf(dbl, WM_LBUTTONDBLCLK), 1);
    driver.DoubleClick(plain, POINT{10, 10});
    EXPECT_EQ(CountOf(plain, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(CountOf(plain, WM_LBUTTONDBLCLK), 0);

    Log().clear();
    // The last press before this went to the other window, so this one starts a new pair. The
    // second comes 1 ms past the limit and the third follows at once but 30 pixels away on both
    // axes, so all three count as single presses.
    driver.Click(dbl, POINT{10, 10});
    driver.Advance(GetDoubleClickTime() + 1);
    driver.Click(dbl, POINT{10, 10});
    driver.Click(dbl, POINT{40, 40});
    EXPECT_EQ(CountOf(dbl, WM_LBUTTONDOWN), 3) << "too late, then too far";
    EXPECT_EQ(CountOf(dbl, WM_LBUTTONDBLCLK), 0);
}

TEST_F(InputTest, ADoubleClickTakenLateCountsFromItsOwnTime)
{
    HWND dbl = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, nullptr, 0, kDoubleClickClass);
    driver.Pump();
    // Injected positions are in screen coordinates. The window starts at x 200, so this is client
    // position (10, 10).
    POINT at{210, 10};
    // The second press happened 80 ms after the first on the display's
    // clock but is taken after a busy second; without display times the
    // taking time counts.
    const DWORD late = GetDoubleClickTime() + 500;
    // A first time of 0 stands for input without a display time. With 5000 the presses are stamped
    // 5000 and 5080, so they pair although the clock has moved on by more than the double-click
    // time between them. With 0 that clock decides and they stay apart.
    for (uint64_t first : {uint64_t(0), uint64_t(5000)}) {
        Log().clear();
        InjectMouseButton(MouseButton::Left, true, at, first);
        InjectMouseButton(MouseButton::Left, false, at, first);
        driver.Advance(late);
        InjectMouseButton(MouseButton::Left, true, at, first ? first + 80 : 0);
        InjectMouseButton(MouseButton::Left, false, at, first ? first + 80 : 0);
        driver.Pump();
        EXPECT_EQ(CountOf(dbl, WM_LBUTTONDBLCLK), first ? 1 : 0) << "display time " << first;
        // Leaves more than the double-click time between the rounds, so that the last press of one
        // does not pair with the first press of the next.
        driver.Advance(late);
    }
}

TEST_F(InputTest, LeaveTrackingPostsOneLeaveAndHoverFiresAfterItsTime)
{
    HWND top = Top(0, 0, 300, 100);
    HWND left = Child(top, 1, 0, 0, 100, 100);
    Child(top, 2, 150, 0, 100, 100);
    driver.Pump();
    driver.MoveMouse(left, POINT{50, 50});
    // Both requests go in with one call, and the struct is used again at the end of the test. The
    // default hover time is 400 ms, so counted from the move to x 60 it has not run out after 399
    // ms but has after 499.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, left, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&track));
    driver.MoveMouse(left, POINT{60, 50});
    EXPECT_EQ(CountOf(left, WM_MOUSELEAVE), 0);
    driver.Advance(399);
    EXPECT_EQ(CountOf(left, WM_MOUSEHOVER), 0) << "the move restarted the hover time";
    driver.Advance(100);
    ASSERT_EQ(CountOf(left, WM_MOUSEHOVER), 1);
    EXPECT_EQ(Pt(LastOf(left, WM_MOUSEHOVER)->lParam).x, 60);
    driver.Advance(1000);
    // The hover request is used up once it has fired, so another second of rest brings no second
    // message.
    EXPECT_EQ(CountOf(left, WM_MOUSEHOVER), 1);

    // The first position lies in the other child and ends the tracking with one leave message. The
    // mouse then returns and leaves again without a new request, which must add nothing.
    driver.MoveMouseToScreen(POINT{200, 50});
    driver.MoveMouseToScreen(POINT{210, 50});
    driver.MoveMouse(left, POINT{10, 10});
    driver.MoveMouseToScreen(POINT{200, 60});
    EXPECT_EQ(CountOf(left, WM_MOUSELEAVE), 1) << "once, until tracking is asked for again";

    // Asking while the mouse is elsewhere answers at once.
    ASSERT_TRUE(TrackMouseEvent(&track));
    // The leave message is posted, not sent, so it has to be pumped before it can be counted.
    driver.Pump();
    EXPECT_EQ(CountOf(left, WM_MOUSELEAVE), 2);
}

TEST_F(InputTest, TheCursorIsAskedForAndParentsMayDecide)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Using the recording procedure for this class makes its windows write to the same log and
    // obey the same handlers as the other test windows.
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "HandCursorWindow";
    wc.hCursor = LoadCursorA(nullptr, IDC_HAND);
    RegisterClassExA(&wc);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_HAND), wc.hCursor) << "system cursors are shared";
    EXPECT_EQ(SystemCursorId(wc.hCursor), 32649);
    // A number that names no system cursor gives null rather than some default cursor.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(1)), nullptr);

    HWND top = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND hand = CreateWindowExA(0, "HandCursorWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr,
                                nullptr);
    driver.MoveMouse(hand, POINT{5, 5});
    // Nothing handles the question here, so the default procedure falls back to the cursor of the
    // window's class.
    EXPECT_EQ(GetCursor(), wc.hCursor);
    const Received* asked = LastOf(hand, WM_SETCURSOR);
    ASSERT_TRUE(asked);
    EXPECT_EQ(LOWORD(asked->lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(asked->lParam), WM_MOUSEMOVE);

    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    // The child's default procedure asks its parent before it sets its own class cursor. Returning
    // TRUE ends the question there, so the cross stays although the child's class has the hand.
    Handlers()[{top, WM_SETCURSOR}] = [cross](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        SetCursor(cross);
        return TRUE;
    };
    driver.MoveMouse(hand, POINT{6, 6});
    EXPECT_EQ(GetCursor(), cross) << "the parent answered first";
    // The window must go first, because a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(hand);
    UnregisterClassA("HandCursorWindow", nullptr);
}

TEST_F(InputTest, DraggingTheCaptionMovesTheWindow)
{
    HWND framed = Top(100, 100, 200, 150, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    driver.Pump();
    POINT caption{100 + 50, 100 + 10};
    Log().clear();
    driver.MoveMouseToScreen(caption);
    InjectMouseButton(MouseButton::Left, true, caption);
    // Pumping the press by itself starts the drag before the moves arrive.
    driver.Pump();
    for (int i = 1; i <= 3; ++i)
        driver.MoveMouseToScreen(POINT{caption.x + 10 * i, caption.y + 5 * i});
    // The release happens where the last move ended, so it adds no distance. The three steps make
    // (30, 15) in all, which takes the corner from (100, 100) to (130, 115).
    InjectMouseButton(MouseButton::Left, false, POINT{caption.x + 30, caption.y + 15});
    driver.Pump();
    RECT r;
    GetWindowRect(framed, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 115);
    EXPECT_EQ(LastOf(framed, WM_NCLBUTTONDOWN)->wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(CountOf(framed, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(CountOf(framed, WM_EXITSIZEMOVE), 1);
    EXPECT_EQ(GetCapture(), nullptr);

    // A borderless window that answers HTCAPTION for its top band is dragged
    // the same way, while the rest of it gets ordinary clicks.
    HWND skinned = Top(400, 100, 200, 150);
    Handlers()[{skinned, WM_NCHITTEST}] = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The hit test message carries screen coordinates, so the point is converted before it is
        // compared with the height of the band.
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(w, &p);
        return p.y < 34 ? HTCAPTION : DefWindowProcA(w, m, wp, lp);
    };
    // The drag starts at y 10, inside the band, and covers (100, 50), so the corner goes from
    // (400, 100) to (500, 150).
    driver.Drag(skinned, POINT{20, 10}, POINT{120, 60});
    GetWindowRect(skinned, &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 150);
    driver.Click(skinned, POINT{20, 100});
    // The click at y 100 is below the band. A count of 1 also shows that the press that began the
    // drag did not arrive as a client click.
    EXPECT_EQ(CountOf(skinned, WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, AWindowWithARegionIgnoresClicksOutsideIt)
{
    HWND below = Top(0, 0, 200, 200);
    HWND round = Top(0, 0, 200, 200);
    // The system owns the region after this call, so the test must not delete it. The ellipse is a
    // circle of radius 100 around (100, 100), and the point (2, 2) is about 139 away from that
    // centre.
    SetWindowRgn(round, CreateEllipticRgn(0, 0, 200, 200), TRUE);
    driver.Pump();
    Log().clear();
    driver.Click(round, POINT{100, 100});
    EXPECT_EQ(CountOf(round, WM_LBUTTONDOWN), 1);
    driver.Click(round, POINT{2, 2});
    EXPECT_EQ(CountOf(round, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOf(below, WM_LBUTTONDOWN), 1) << "the corner belongs to the window below";
}

TEST_F(InputTest, TheWheelGoesToTheFocusAndBubblesUp)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 1, 0, 0, 50, 50);
    SetFocus(child);
    Log().clear();
    driver.Wheel(child, -WHEEL_DELTA);
    // The delta is a signed value in the high word of wParam. The macro keeps the sign, so a turn
    // towards the user stays negative.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(LastOf(child, WM_MOUSEWHEEL)->wParam), -WHEEL_DELTA);
    EXPECT_EQ(CountOf(top, WM_MOUSEWHEEL), 1) << "the default procedure passes it to the parent";
}
