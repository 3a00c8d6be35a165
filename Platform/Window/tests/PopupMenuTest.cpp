// Popup menus tracked in menu windows: choosing by mouse and keys, the
// owner's notifications, owner-drawn items, placement on the screen and
// the skin contract of the menu window.
#include "Platform/Window/MenuState.h"
#include "Platform/Window/WinUser.h"
#include "WindowTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <string>

namespace {

// Each test drives a real modal menu loop from inside. TrackPopupMenu does not return until the
// menu ends, so a test first queues its input and its measurements on the fixture's driver, then
// calls TrackPopupMenu, and checks afterwards what the queued steps recorded. The steps run one
// after another while the menu is open, and a queue that neither chooses nor dismisses would leave
// the loop waiting. What the owner window received is read from the shared Log(), which is cleared
// before the part under test. The last tests replace the menu window's procedure through a hook
// and look at rendered pixels.
constexpr UINT kCopy = 101, kPaste = 102, kDelete = 103, kAlpha = 201, kBeta = 202;

// Copy, grey Paste, a separator, More (Alpha, Beta), Delete.
struct ContextMenu {
    // Positions, which several tests use in place of IDs: Copy 0, Paste 1, the separator 2, More
    // 3, Delete 4.
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    ContextMenu()
    {
        AppendMenuA(more, MF_STRING, kAlpha, "&Alpha");
        AppendMenuA(more, MF_STRING, kBeta, "&Beta");
        // The part after the tab is the shortcut text, shown in a column of its own; it does not
        // make Ctrl+C work in the menu.
        AppendMenuA(menu, MF_STRING, kCopy, "&Copy\tCtrl+C");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, kPaste, "&Paste");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        // From here on the submenu belongs to the parent menu, and its handle takes the place of a
        // command ID.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
        AppendMenuA(menu, MF_STRING, kDelete, "&Delete");
    }
    // DestroyMenu also destroys attached submenus, so destroying `more` as well would free it
    // twice.
    ~ContextMenu() { DestroyMenu(menu); }
};

// One entry per open level, the root first: 1 with only the root open, 2 with More open, 0 once
// tracking has ended.
size_t OpenLevels() { return winsys::OpenPopupMenus().size(); }

RECT WindowRectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Takes a position, not a command ID, and gives screen coordinates. The item has a place on the
// screen only while its menu is open, so the callers ask from within a queued step.
POINT CentreOfItem(HMENU menu, UINT position)
{
    RECT r{};
    GetMenuItemRect(nullptr, menu, position, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class PopupMenus : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    HWND Owner()
    {
        HWND owner = Top(100, 100, 300, 200);
        SetForegroundWindow(owner);
        SetFocus(owner);
        // The messages of creating and activating the window are taken first and then dropped from
        // the log, so that a test counts only what the menu caused.
        driver.Pump();
        Log().clear();
        return owner;
    }
};

} // namespace

TEST_F(PopupMenus, ChosenItemIsReturnedWithTheNotificationsAround)
{
    HWND owner = Owner();
    ContextMenu m;
    // Queued before tracking starts, because the next call blocks until an item is chosen or the
    // menu is dismissed.
    driver.ChooseMenuItem(kBeta); // through the submenu
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), static_cast<BOOL>(kBeta));
    EXPECT_EQ(OpenLevels(), 0u);
    EXPECT_EQ(FindWindowA(MENU_WINDOW_CLASS, nullptr), nullptr) << "menu windows are gone";
    EXPECT_EQ(GetCapture(), nullptr);

    // The order matters as well as the count: the root and the submenu each give one init and one
    // uninit, and both pairs lie between entering and leaving the loop.
    const std::vector<UINT> notes = MessagesOf(owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
                                                       WM_EXITMENULOOP});
    const std::vector<UINT> expected = {WM_ENTERMENULOOP,   WM_INITMENUPOPUP,   WM_INITMENUPOPUP,
                                        WM_UNINITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP};
    EXPECT_EQ(notes, expected);
    // The final WM_MENUSELECT reports that the menu closed: flags of 0xFFFF together with a null
    // menu handle.
    const Received* closing = LastOf(owner, WM_MENUSELECT);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(HIWORD(closing->wParam), 0xFFFFu);
    EXPECT_EQ(closing->lParam, 0);
    bool selectedMore = false;
    for (const Received& r : Log())
        selectedMore |= r.message == WM_MENUSELECT && LOWORD(r.wParam) == 3 && (HIWORD(r.wParam) & MF_POPUP) &&
                        r.lParam == reinterpret_cast<LPARAM>(m.menu);
    EXPECT_TRUE(selectedMore) << "a submenu item is selected by its position";
    // A posted command would still be waiting in the queue, so the count of zero proves something
    // only after pumping.
    driver.Pump();
    EXPECT_EQ(CountOf(owner, WM_COMMAND), 0) << "TPM_RETURNCMD sends no command";
    EXPECT_EQ(driver.MenuMisses(), 0);
}

TEST_F(PopupMenus, WithoutReturnCmdTheCommandIsPosted)
{
    HWND owner = Owner();
    ContextMenu m;
    driver.ChooseMenuPath({"More", "Alpha"});
    EXPECT_TRUE(TrackPopupMenu(m.menu, TPM_LEFTALIGN, 150, 150, 0, owner, nullptr));
    // Checked before pumping: a sent command would be in the log already, while a posted one is
    // still queued.
    EXPECT_EQ(CountOf(owner, WM_COMMAND), 0) << "posted, not sent";
    driver.Pump();
    const Received* command = LastOf(owner, WM_COMMAND);
    ASSERT_NE(command, nullptr);
    // The whole wParam is compared, so the high word must be 0, which marks a command that came
    // from a menu.
    EXPECT_EQ(command->wParam, static_cast<WPARAM>(kAlpha));
    EXPECT_EQ(command->lParam, 0);

    // TPM_NONOTIFY: no notifications and no command.
    Log().clear();
    driver.ChooseMenuItem(kCopy);
    EXPECT_TRUE(TrackPopupMenu(m.menu, TPM_NONOTIFY, 150, 150, 0, owner, nullptr));
    driver.Pump();
    EXPECT_TRUE(MessagesOf(owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_COMMAND}).empty());
}

TEST_F(PopupMenus, DisabledItemsSeparatorsAndOutsideClicksChooseNothing)
{
    HWND owner = Owner();
    HWND under = Top(0, 0, 40, 40, WS_POPUP | WS_VISIBLE); // where the dismissing click lands
    ContextMenu m;
    // Neither click may end the menu. Both items are addressed by position, since the separator
    // has no ID of its own to look up.
    driver.WhenIdle([&] {
        POINT p = CentreOfItem(m.menu, 1); // grey Paste
        driver.MoveMouseToScreen(p);
        InjectMouseButton(MouseButton::Left, true, p);
        InjectMouseButton(MouseButton::Left, false, p);
        p = CentreOfItem(m.menu, 2); // the separator
        InjectMouseButton(MouseButton::Left, true, p);
        InjectMouseButton(MouseButton::Left, false, p);
    });
    bool stillOpen = false;
    // A step of its own, so that the loop has had its turn at the clicks before the open levels
    // are counted.
    driver.WhenIdle([&] { stillOpen = OpenLevels() == 1; });
    driver.DismissMenu();
    // Creating the second window after Owner() logged messages again, so the log is cleared once
    // more.
    Log().clear();
    // With TPM_RETURNCMD, 0 means that nothing was chosen.
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    EXPECT_TRUE(stillOpen);
    driver.Pump();
    EXPECT_EQ(CountOf(under, WM_LBUTTONDOWN), 0) << "the dismissing click goes nowhere";
    EXPECT_EQ(CountOf(under, WM_LBUTTONUP), 0);
    EXPECT_EQ(CountOf(owner, WM_EXITMENULOOP), 1);
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(PopupMenus, KeysNavigateOpenAndChoose)
{
    HWND owner = Owner();
    ContextMenu m;
    // The first case traced: down to Copy, down to the grey Paste, down over the separator to
    // More, right opens it with Alpha selected, down to Beta, enter gives 202. Arrow keys do stop
    // on a grey item; only enter has no effect there.
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        BOOL result;
    } cases[] = {
        {"down past the separator, into More, down, enter", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, kBeta},
        {"left closes the submenu", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, kDelete},
        {"up wraps to the last item", {VK_UP, VK_RETURN}, kDelete},
        {"a mnemonic chooses", {'D'}, kDelete},
        {"a mnemonic opens a submenu", {'M', 'A'}, kAlpha},
        {"a grey item stays open; escape ends", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"escape closes one level at a time", {'M', VK_ESCAPE, VK_ESCAPE}, 0},
        {"the owner answers a letter no item has", {'Z'}, kDelete},
    };
    // Asked when no item has the typed letter. The answer packs a position in the low word and an
    // action in the high word: 4 with MNC_EXECUTE runs Delete, so the case expects 103. The letter
    // arrives in lower case because Shift is not held.
    Handlers()[{owner, WM_MENUCHAR}] = [&](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
        EXPECT_EQ(lParam, reinterpret_cast<LPARAM>(m.menu));
        return LOWORD(wParam) == 'z' ? MAKELRESULT(4, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
    };
    for (const Case& c : cases) {
        driver.PressInMenu(c.keys);
        EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), c.result) << c.what;
        // A level left open here would make the next case's TrackPopupMenu fail as nested.
        EXPECT_EQ(OpenLevels(), 0u) << c.what;
    }
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(PopupMenus, RightButtonChoosesOnlyWhenAsked)
{
    HWND owner = Owner();
    ContextMenu m;
    // Queues one right click on Copy for the next menu only, so it has to be called again before
    // each tracking.
    auto rightClickOnCopy = [&] {
        driver.WhenIdle([&] {
            const POINT p = CentreOfItem(m.menu, 0);
            driver.MoveMouseToScreen(p);
            InjectMouseButton(MouseButton::Right, true, p);
            InjectMouseButton(MouseButton::Right, false, p);
        });
    };
    rightClickOnCopy();
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 150, 150, 0, owner, nullptr),
              static_cast<BOOL>(kCopy));
    rightClickOnCopy();
    // The right click is expected to leave this menu open, so a dismissal must follow or the loop
    // would not end.
    driver.DismissMenu();
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD | TPM_LEFTBUTTON, 150, 150, 0, owner, nullptr), 0);
}

TEST_F(PopupMenus, BreaksStartNewColumns)
{
    HWND owner = Owner();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "One");
    AppendMenuA(menu, MF_STRING, 2, "Two");
    AppendMenuA(menu, MF_STRING | MF_MENUBARBREAK, 3, "Three");
    RECT one{}, two{}, three{};
    // The rectangles are copied while the menu is open and compared after it has closed.
    driver.WhenIdle([&] {
        GetMenuItemRect(nullptr, menu, 0, &one);
        GetMenuItemRect(nullptr, menu, 1, &two);
        GetMenuItemRect(nullptr, menu, 2, &three);
    });
    driver.ChooseMenuItem(3);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 3);
    EXPECT_EQ(two.top, one.bottom);
    // Three starts again at the top, and its left edge is exactly One's right edge: the columns
    // touch, with no gap between the item rectangles.
    EXPECT_EQ(three.top, one.top);
    EXPECT_EQ(three.left, one.right);
    DestroyMenu(menu);
}

TEST_F(PopupMenus, SubmenuOpensAfterTheMouseRestsOnItsItem)
{
    HWND owner = Owner();
    ContextMenu m;
    size_t early = 0, late = 0;
    // The mouse only rests on More and does not click, so the delay alone can open the submenu.
    driver.WhenIdle([&] { driver.MoveMouseToScreen(CentreOfItem(m.menu, 3)); });
    driver.WhenIdle([&] {
        early = OpenLevels();
        // The clock is moved by hand: first to 50 short of the delay, where the submenu must still
        // be closed, then by 60, which ends 10 past it. Each check sits in the step after the
        // advance, so that the loop can react in between.
        driver.Clock().Advance(kMenuShowDelay - 50);
    });
    driver.WhenIdle([&] {
        EXPECT_EQ(OpenLevels(), 1u) << "not yet";
        driver.Clock().Advance(60);
    });
    driver.WhenIdle([&] { late = OpenLevels(); });
    driver.ChooseMenuItem(kAlpha);
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), static_cast<BOOL>(kAlpha));
    EXPECT_EQ(early, 1u);
    EXPECT_EQ(late, 2u);

    // Moving to another item closes the submenu again.
    size_t afterMove = 0;
    // The mnemonic opens More at once, which gives two levels without touching the clock; moving
    // to Copy must then bring them back to one.
    driver.PressInMenu({'M'});
    driver.WhenIdle([&] { driver.MoveMouseToScreen(CentreOfItem(m.menu, 0)); });
    driver.WhenIdle([&] { afterMove = OpenLevels(); });
    driver.DismissMenu();
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    EXPECT_EQ(afterMove, 1u);
}

TEST_F(PopupMenus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    HWND owner = Owner();
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the last argument is the owner's own value, not text. It comes back
    // as itemData when the item is measured and drawn.
    AppendMenuA(menu, MF_OWNERDRAW, 301, reinterpret_cast<LPCSTR>(0xA1));
    AppendMenuA(menu, MF_OWNERDRAW | MF_GRAYED, 302, reinterpret_cast<LPCSTR>(0xA2));
    AppendMenuA(menu, MF_OWNERDRAW | MF_CHECKED, 303, reinterpret_cast<LPCSTR>(0xA3));
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // Called for each item before the menu is shown. The size is written into the caller's
    // structure, and a copy is kept because that structure is not the test's to hold on to.
    ClassHandlers()[WM_MEASUREITEM] = [&](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->itemWidth = 120;
        m->itemHeight = 20;
        measured.push_back(*m);
        EXPECT_EQ(wParam, 0u);
        return TRUE;
    };
    ClassHandlers()[WM_DRAWITEM] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        drawn.push_back(*d);
        // The brush comes from GetSysColorBrush and belongs to the system, so it is not deleted.
        FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        return TRUE;
    };
    RECT client{};
    driver.WhenIdle([&] { GetClientRect(winsys::OpenPopupMenus().front().second, &client); });
    driver.ChooseMenuItem(303);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 303);

    ASSERT_EQ(measured.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(measured[i].CtlType, static_cast<UINT>(ODT_MENU));
        EXPECT_EQ(measured[i].CtlID, 0u);
        EXPECT_EQ(measured[i].itemID, 301 + i);
        EXPECT_EQ(measured[i].itemData, 0xA1 + i);
    }
    // Three items of 120 x 20 make a client of 120 x 60: nothing is added to the width the owner
    // gave.
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 60) << "the items as measured";
    UINT states[3] = {};
    bool selected303 = false;
    for (const DRAWITEMSTRUCT& d : drawn) {
        ASSERT_EQ(d.CtlType, static_cast<UINT>(ODT_MENU));
        // For menus this field carries the menu's handle in the type of a window handle.
        EXPECT_EQ(d.hwndItem, reinterpret_cast<HWND>(menu));
        // For item 302 this is 1 + 0xA1 = 0xA2, and its top is 1 * 20 = 20.
        EXPECT_EQ(d.itemData, d.itemID - 301 + 0xA1);
        EXPECT_EQ(d.rcItem.top, static_cast<LONG>(d.itemID - 301) * 20);
        // An item may be drawn several times as the selection moves, so its states are gathered
        // over all drawings and the selected bit is tracked apart. The exact comparisons below
        // then show that no other bit was ever set.
        states[d.itemID - 301] |= d.itemState & ~ODS_SELECTED;
        selected303 |= d.itemID == 303 && (d.itemState & ODS_SELECTED);
    }
    EXPECT_EQ(states[0], 0u);
    EXPECT_EQ(states[1], static_cast<UINT>(ODS_GRAYED));
    EXPECT_EQ(states[2], static_cast<UINT>(ODS_CHECKED));
    EXPECT_TRUE(selected303) << "the item under the mouse is drawn selected";
    DestroyMenu(menu);
}

TEST_F(PopupMenus, MenusStayOnTheScreen)
{
    HWND owner = Owner(); // the screen is 800 x 600
    ContextMenu m;
    // The two flags tell whether the menu's left and top edges lie exactly on the given point. At
    // 790, 590 there is no room to the right or below, so both edges must move; at 5, 5 a right-
    // and bottom-aligned menu would leave the screen and opens to the right and below instead.
    struct Case {
        int x, y;
        UINT flags;
        bool rightOfPoint, belowPoint;
    } cases[] = {
        {150, 150, TPM_LEFTALIGN, true, true},
        {790, 590, TPM_LEFTALIGN, false, false}, // flips to the other side of the point
        {5, 5, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, true, true},
    };
    for (const Case& c : cases) {
        RECT r{};
        // The window is gone when TrackPopupMenu returns, so its rectangle is taken while it is
        // open.
        driver.WhenIdle([&] { r = WindowRectOf(winsys::OpenPopupMenus().front().second); });
        driver.DismissMenu();
        TrackPopupMenu(m.menu, c.flags | TPM_RETURNCMD, c.x, c.y, 0, owner, nullptr);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 800);
        EXPECT_LE(r.bottom, 600);
        EXPECT_EQ(r.left == c.x, c.rightOfPoint) << c.x;
        EXPECT_EQ(r.top == c.y, c.belowPoint) << c.y;
    }

    // A submenu that would leave the screen opens on the parent's left.
    RECT root{}, sub{};
    // At 660 the root still fits into the 800 pixels, but a submenu to its right would not, so it
    // must start left of the root's own left edge.
    driver.PressInMenu({'M'});
    driver.WhenIdle([&] {
        root = WindowRectOf(winsys::OpenPopupMenus()[0].second);
        sub = WindowRectOf(winsys::OpenPopupMenus()[1].second);
    });
    driver.DismissMenu();
    TrackPopupMenu(m.menu, TPM_RETURNCMD, 660, 100, 0, owner, nullptr);
    EXPECT_EQ(root.left, 660) << "the root fits";
    EXPECT_LT(sub.left, root.left);
    EXPECT_LE(sub.right, 800);
}

TEST_F(PopupMenus, EndMenuNestingAndQuit)
{
    HWND owner = Owner();
    ContextMenu m;
    // Starts as TRUE so that the later check fails if the nested call never ran.
    BOOL nested = TRUE;
    DWORD nestedError = 0;
    driver.WhenIdle([&] {
        nested = TrackPopupMenu(m.menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        // Read straight after the failing call, before another call can change the thread's last
        // error.
        nestedError = GetLastError();
    });
    driver.WhenIdle([] { EndMenu(); });
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
    EXPECT_FALSE(EndMenu()) << "no menu now";

    // The menu's loop meets the quit message but must not swallow it: it ends with 0 and leaves
    // the quit, with its exit code 3, for the program's outer loop.
    driver.WhenIdle([] { PostQuitMessage(3); });
    EXPECT_EQ(TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is passed on outward";
    EXPECT_EQ(msg.wParam, 3u);

    // Nothing is queued for these two calls, so bad handles have to be refused before a loop
    // starts.
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x7), 0, 0, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(m.menu, 0, 0, 0, 0, reinterpret_cast<HWND>(0x7), nullptr));
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(PopupMenus, SystemMenuCommandsArriveAsSysCommands)
{
    HWND owner = Owner();
    // FALSE gives the window's own copy of the system menu, which can be changed without touching
    // other windows.
    HMENU system = GetSystemMenu(owner, FALSE);
    // The system uses the low four bits of a WM_SYSCOMMAND's wParam itself, so an added ID should
    // be a multiple of 16.
    AppendMenuA(system, MF_STRING, 0x10, "About ...");
    // Answered here so that the default procedure does not act on the command.
    Handlers()[{owner, WM_SYSCOMMAND}] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    driver.ChooseMenuPath({"About ..."});
    EXPECT_TRUE(TrackPopupMenu(system, 0, 150, 150, 0, owner, nullptr));
    driver.Pump();
    const Received* command = LastOf(owner, WM_SYSCOMMAND);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->wParam, 0x10u);
    EXPECT_EQ(CountOf(owner, WM_COMMAND), 0);
}

// ------------------------------------------------------ the skin contract

namespace {

// Shared by the hook and the replacement procedure, since neither can be handed data of its own.
// There is one slot for the previous procedure, which is enough only as long as all hooked menu
// windows started with the same one.
HHOOK g_hook = nullptr;
WNDPROC g_previous = nullptr;

// Stands in for a menu window's procedure. It takes the frame away in two places that must agree:
// the border styles go on creation, and each proposed size is made smaller by what the frame took
// up.
LRESULT CALLBACK BorderlessMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // The previous procedure runs first, so the window is set up with its usual styles before
        // they are removed.
        const LRESULT result = CallWindowProcA(g_previous, window, message, wParam, lParam);
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) & ~WS_BORDER);
        SetWindowLongPtrA(window, GWL_EXSTYLE,
                          GetWindowLongPtrA(window, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
        return result;
    }
    if (message == WM_WINDOWPOSCHANGING) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // With a border metric of 1 this takes off 2 * 1 + 4 = 6, the difference the test below
        // expects on each axis. It is done before passing the message on, so the previous
        // procedure sees the reduced size.
        pos->cx -= 2 * GetSystemMetrics(SM_CXBORDER) + 4;
        pos->cy -= 2 * GetSystemMetrics(SM_CYBORDER) + 4;
        CallWindowProcA(g_previous, window, message, wParam, lParam);
        return 0;
    }
    return CallWindowProcA(g_previous, window, message, wParam, lParam);
}

// A WH_CALLWNDPROC hook runs before the window procedure gets the message, so a procedure put in
// during WM_CREATE receives that same WM_CREATE.
LRESULT CALLBACK MenuCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp->message == WM_CREATE) {
        char name[11] = {};
        // The last condition keeps a window from being hooked twice: g_previous would then hold
        // BorderlessMenuProc itself, and its calls to the previous procedure would never end.
        if (GetClassNameA(cwp->hwnd, name, sizeof name) == 6 && std::string(name) == MENU_WINDOW_CLASS &&
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(cwp->hwnd, GWL_WNDPROC)) != BorderlessMenuProc) {
            g_previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(cwp->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BorderlessMenuProc)));
        }
    }
    // Passed on in every case, so that other hooks in the chain still see the message.
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

} // namespace

TEST_F(PopupMenus, ASkinHookTakesTheFrameAway)
{
    HWND owner = Owner();
    ContextMenu m;
    RECT plain{}, plainClient{}, skinned{}, skinnedClient{};
    DWORD style = 0;
    // Opens the menu, records its window and client rectangles, and dismisses it. The style goes
    // into one shared variable, so it must be checked before the next measurement overwrites it.
    auto measure = [&](RECT* window, RECT* client) {
        driver.WhenIdle([&, window, client] {
            HWND menuWindow = winsys::OpenPopupMenus().front().second;
            *window = WindowRectOf(menuWindow);
            GetClientRect(menuWindow, client);
            style = static_cast<DWORD>(GetWindowLongPtrA(menuWindow, GWL_STYLE));
        });
        driver.DismissMenu();
        TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    };
    measure(&plain, &plainClient);
    EXPECT_TRUE(style & WS_BORDER);

    // Limited to this thread and set only after the plain measurement, which is the one the
    // skinned menu is compared with.
    g_hook = SetWindowsHookExA(WH_CALLWNDPROC, MenuCreationHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    measure(&skinned, &skinnedClient);
    // Removed before the checks, so that no later menu of this thread gets the borderless
    // procedure.
    UnhookWindowsHookEx(g_hook);
    EXPECT_FALSE(style & WS_BORDER);
    EXPECT_EQ(skinned.right - skinned.left, plain.right - plain.left - 6);
    EXPECT_EQ(skinned.bottom - skinned.top, plain.bottom - plain.top - 6);
    // The window lost 6 in each direction while the client kept its size, so those 6 were all
    // frame; the last check confirms that none is left across the width.
    EXPECT_EQ(skinnedClient.right, plainClient.right) << "the items fill the borderless window";
    EXPECT_EQ(skinnedClient.bottom, plainClient.bottom);
    EXPECT_EQ(skinnedClient.right, skinned.right - skinned.left);
}

TEST_F(PopupMenus, RenderOfAnOpenMenu)
{
    HWND owner = Owner();
    ContextMenu m;
    // Without MF_BYPOSITION the item is looked up by its command ID.
    CheckMenuItem(m.menu, kDelete, MF_CHECKED);
    testfiles::TempFolder folder;
    const std::string path = (folder.Path() / "menu.png").string();
    WindowPicture picture;
    bool saved = false;
    // One press of down selects Copy, so the picture holds one highlighted item and the rest in
    // the menu colour.
    driver.PressInMenu({VK_DOWN});
    driver.WhenIdle([&] {
        HWND menuWindow = winsys::OpenPopupMenus().front().second;
        saved = driver.SavePng(menuWindow, path);
        RenderWindow(menuWindow, &picture);
    });
    driver.DismissMenu();
    TrackPopupMenu(m.menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    ASSERT_TRUE(saved);
    // The selected first item shows the highlight, the others the menu colour.
    const POINT copy = {picture.origin.x + 8, picture.origin.y + 6};
    // This point is in screen coordinates, while the next one counts from the picture's own corner
    // and lies 6 rows above its bottom, in the unselected Delete.
    EXPECT_EQ(picture.PixelAtScreen(copy), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(picture.Pixel(8, picture.height - 6), GetSysColor(COLOR_MENU));
}

// An owner-drawn item that opens a submenu gets its arrow from the system,
// in the colour the owner drew its text with; the text check finds a
// submenu item without one.
TEST_F(PopupMenus, AnOwnerDrawnItemOpeningASubmenuShowsItsArrow)
{
    HWND owner = Owner();
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, kAlpha, "&Alpha");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_OWNERDRAW, kCopy, reinterpret_cast<LPCSTR>(0xA1));
    // The submenu handle fills the ID argument here too, so the drawing handler tells the two
    // items apart by itemData.
    AppendMenuA(menu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(more), reinterpret_cast<LPCSTR>(0xA2));
    ClassHandlers()[WM_MEASUREITEM] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->itemWidth = 140;
        m->itemHeight = 22;
        return TRUE;
    };
    ClassHandlers()[WM_DRAWITEM] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HBRUSH ground = CreateSolidBrush(RGB(60, 60, 60));
        FillRect(d->hDC, &d->rcItem, ground);
        DeleteObject(ground);
        SetBkMode(d->hDC, TRANSPARENT);
        // Text at 240 on a ground of 60 lets the threshold of 200 below separate the arrow's
        // pixels from the background.
        SetTextColor(d->hDC, RGB(240, 240, 240));
        RECT text = d->rcItem;
        text.left += 24;
        DrawTextA(d->hDC, d->itemData == 0xA1 ? "Copy" : "More", -1, &text, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
    };
    WindowPicture picture;
    RECT items[2]{};
    driver.WhenIdle([&] {
        RenderWindow(winsys::OpenPopupMenus().front().second, &picture);
        for (UINT i = 0; i < 2; ++i)
            GetMenuItemRect(nullptr, menu, i, &items[i]);
    });
    driver.DismissMenu();
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    // The picture is filled only by the queued step; without it the pixel reads below would have
    // nothing to look at.
    ASSERT_GT(picture.width, 0);
    // The arrow: light pixels in the right column of the second item only.
    auto lightInArrowColumn = [&](const RECT& item) {
        // Counts bright pixels in the last 20 columns of an item. The items are 140 wide and their
        // short texts start at 24, so the words stay out of this strip and only an arrow can light
        // it.
        int light = 0;
        for (LONG y = item.top; y < item.bottom; ++y)
            for (LONG x = item.right - 20; x < item.right; ++x)
                light += GetRValue(picture.PixelAtScreen(POINT{x, y})) > 200;
        return light;
    };
    EXPECT_EQ(lightInArrowColumn(items[0]), 0) << "a command has no arrow";
    EXPECT_GE(lightInArrowColumn(items[1]), 10) << "the submenu item's arrow";
    for (const textcheck::Finding& f : textcheck::Findings())
        EXPECT_NE(f.fault, textcheck::Fault::SubMenuWithoutArrow) << f.text;
    // Destroys the attached submenu as well.
    DestroyMenu(menu);
}
