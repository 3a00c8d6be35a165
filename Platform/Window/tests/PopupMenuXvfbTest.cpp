// Popups on a real X display (a private Xvfb) through the presentation,
// driven by xdotool while the thread keeps pumping as the program's loops
// do: a menu opened by a button's command, a menu opened while the button
// is still down, and a popup window that holds the mouse and hides itself
// on its item's click. The click that chooses ends the popup, and the very
// next click on the window below it acts.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Window/Presentation.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kMenuOpener = 110, kMenuCheck = 111, kMenuItem = 120;

// How the opener's popup opens, and how many times its item was chosen.
enum class MenuPopupKind { CommandMenu, PressMenu, CapturedWindow };
MenuPopupKind g_menuKind = MenuPopupKind::CommandMenu;
int g_menuChosen = 0;

// The popup window: its whole client is the item, chosen on release; a
// press outside closes it.
void CloseCapturedPopup(HWND window)
{
    if (GetCapture() == window)
        ReleaseCapture();
    ShowWindow(window, SW_HIDE);
}

LRESULT CALLBACK CapturedPopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        RECT client;
        GetClientRect(window, &client);
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const bool inside = PtInRect(&client, at) != FALSE;
        if (message == WM_LBUTTONUP && inside)
            ++g_menuChosen;
        if (inside == (message == WM_LBUTTONUP))
            CloseCapturedPopup(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CapturedPopup()
{
    static HWND popup = nullptr;
    if (!popup || !IsWindow(popup)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CapturedPopupProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
        wc.lpszClassName = "PopupMenuXvfbCaptured";
        RegisterClassExA(&wc);
        popup = CreateWindowExA(WS_EX_TOOLWINDOW, "PopupMenuXvfbCaptured", "", WS_POPUP | WS_BORDER, 0, 0, 120, 24,
                                nullptr, nullptr, nullptr, nullptr);
    }
    return popup;
}

void OpenMenuBelow(HWND dialog)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, kMenuOpener), &r);
    if (g_menuKind == MenuPopupKind::CapturedWindow) {
        HWND popup = CapturedPopup();
        SetWindowPos(popup, HWND_TOPMOST, r.left, r.bottom, 120, 24, 0);
        ShowWindow(popup, SW_SHOW);
        SetCapture(popup);
        return;
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kMenuItem, "Choose me");
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr));
    DestroyMenu(menu);
    if (chosen == kMenuItem)
        ++g_menuChosen;
}

// Takes the opener's button-down to open the menu there and then.
WNDPROC g_openerButtonProc = nullptr;
LRESULT CALLBACK PressOpenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN && g_menuKind != MenuPopupKind::CommandMenu) {
        OpenMenuBelow(GetParent(window));
        return 0;
    }
    return CallWindowProcA(g_openerButtonProc, window, message, wParam, lParam);
}

DialogTemplate MenuOwnerDialog()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.x = 20;
    t.y = 20;
    t.cx = 220;
    t.cy = 140;
    t.caption = "Menu owner";
    t.fontFace = "Tahoma";
    t.fontPointSize = 8;
    using commdlg::DialogItem;
    t.items = {
        DialogItem("Button", "Menu", kMenuOpener, BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14),
        DialogItem("Button", "Counted", kMenuCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 100, 100, 12),
    };
    return t;
}

// The opener's menu drops below it, over the check box's row of the
// dialog; its one item is counted when chosen.
INT_PTR CALLBACK MenuOwnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        g_openerButtonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(GetDlgItem(dialog, kMenuOpener), GWLP_WNDPROC,
                                                                         reinterpret_cast<LONG_PTR>(PressOpenerProc)));
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kMenuOpener && g_menuKind == MenuPopupKind::CommandMenu) {
        OpenMenuBelow(dialog);
        return TRUE;
    }
    return FALSE;
}

// Runs xdotool with the steps while the thread pumps, as a program's loop
// does; true when xdotool did them all.
bool MenuXdotoolWhilePumping(HWND dialog, std::vector<std::string> steps)
{
    steps.insert(steps.begin(), "xdotool");
    const pid_t tool = testfiles::SpawnTool(std::move(steps), true);
    if (!tool)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(tool, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            testfiles::EndTool(tool);
            return false;
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Centre(const RECT& r, bool y)
{
    return std::to_string(y ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2);
}

} // namespace

TEST(PopupMenuXvfbTest, TheFirstClickAfterAPopupClosesActs)
{
    testfiles::TextCheckScope textCheck;
    testfiles::XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    for (MenuPopupKind kind : {MenuPopupKind::CommandMenu, MenuPopupKind::PressMenu, MenuPopupKind::CapturedWindow}) {
        SCOPED_TRACE(static_cast<int>(kind));
        g_menuKind = kind;
        g_menuChosen = 0;
        HWND dialog = CreateDialogIndirectParamA(nullptr, MenuOwnerDialog(), nullptr, MenuOwnerProc, 0);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(MenuXdotoolWhilePumping(dialog, {"sleep", "0.3"}));
        RECT opener, check;
        GetWindowRect(GetDlgItem(dialog, kMenuOpener), &opener);
        GetWindowRect(GetDlgItem(dialog, kMenuCheck), &check);
        const std::string itemX = std::to_string(opener.left + 30), itemY = std::to_string(opener.bottom + 9);
        const std::string checkX = std::to_string(check.left + 6), checkY = Centre(check, true);

        // Each round: the menu opened, its item chosen, then one click on the
        // check box at once, as a user goes on.
        constexpr int kRounds = 5;
        int lost = 0;
        for (int round = 0; round < kRounds; ++round) {
            const UINT before = IsDlgButtonChecked(dialog, kMenuCheck);
            const std::vector<std::string> steps{
                "mousemove", Centre(opener, false), Centre(opener, true), "sleep", "0.2", "click", "1", "sleep", "0.5",
                "mousemove", itemX, itemY, "sleep", "0.2", "click", "1", "sleep", "0.1",
                "mousemove", checkX, checkY, "sleep", "0.2", "click", "1", "sleep", "0.5"};
            ASSERT_TRUE(MenuXdotoolWhilePumping(dialog, steps));
            EXPECT_EQ(g_menuChosen, round + 1) << "round " << round << ": the menu's item";
            if (IsDlgButtonChecked(dialog, kMenuCheck) == before)
                ++lost;
        }
        EXPECT_EQ(lost, 0) << "clicks lost right after the popup closed, of " << kRounds;
        textCheck.ExpectShown("Counted");
        if (kind != MenuPopupKind::CapturedWindow)
            textCheck.ExpectShown("Choose me");
        DestroyWindow(dialog);
    }
    StopPresentationAndCloseDisplay();
}
