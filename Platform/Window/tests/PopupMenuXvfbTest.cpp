// A popup menu on a real X display (a private Xvfb) through the
// presentation, driven by xdotool while the thread keeps pumping as the
// program's loops do: the click that chooses an item ends the menu, and the
// very next click on the window below it acts.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Window/Presentation.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kMenuOpener = 110, kMenuCheck = 111, kMenuItem = 120;

int g_menuChosen = 0;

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
    if (message == WM_COMMAND && LOWORD(wParam) == kMenuOpener) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, kMenuOpener), &r);
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kMenuItem, "Choose me");
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr));
        DestroyMenu(menu);
        if (chosen == kMenuItem)
            ++g_menuChosen;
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

std::string Centre(const RECT& r, bool y) { return std::to_string(y ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2); }

} // namespace

TEST(PopupMenuXvfbTest, TheFirstClickAfterAMenuClosesActs)
{
    testfiles::XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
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
        ASSERT_TRUE(MenuXdotoolWhilePumping(
            dialog, {"mousemove", Centre(opener, false), Centre(opener, true), "sleep", "0.2", "click", "1", "sleep",
                     "0.5", "mousemove", itemX, itemY, "sleep", "0.2", "click", "1", "sleep", "0.1", "mousemove",
                     checkX, checkY, "sleep", "0.2", "click", "1", "sleep", "0.5"}));
        EXPECT_EQ(g_menuChosen, round + 1) << "round " << round << ": the menu's item";
        if (IsDlgButtonChecked(dialog, kMenuCheck) == before)
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "clicks lost right after the menu closed, of " << kRounds;

    DestroyWindow(dialog);
    StopPresentation();
}
