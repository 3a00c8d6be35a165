// The image project commands as a new user meets them, on a real X display
// (a private Xvfb) and a copy of the program folder: xdotool clicks the
// caption's New button, the "Banner" preset is chosen and OK clicked; the
// layer pane's screenshot ("new-project-layers-display.png") shows the
// "Background" row; the logo menu's Project > Save project, clicked, asks
// for a path, typed by xdotool, and the project file is written.
#include "Platform/Kernel/WinClock.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

// A click the window system missed (a loaded machine) is tried again after
// this many ticks, as a user would click again.
constexpr int kRetryTicks = 15;
int g_ticks = 0, g_typeAt = -3 * kRetryTicks, g_projectAt = -kRetryTicks, g_saveAt = -kRetryTicks, g_okAt = -kRetryTicks, g_boxAt = -kRetryTicks;
bool Due(int& at)
{
    if (g_ticks - at < kRetryTicks)
        return false;
    at = g_ticks;
    return true;
}
std::string g_savePath;
bool g_presetChosen = false, g_pathTyped = false;

// Runs inside the dialogs' own loops: answers each modal window once it
// is up, as a user would.
void CALLBACK AnswerAsUser(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = ::GetActiveWindow();
    // The logo menu open: a click on "Project"; the Project submenu open: a
    // click on its "Save project".
    ++g_ticks;
    const auto menus = winsys::OpenPopupMenus();
    if (menus.size() == 1) {
        RECT r{};
        if (::GetMenuItemRect(menus[0].second, menus[0].first, 0, &r) && Due(g_projectAt))
            xvfbdriving::Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return;
    }
    if (menus.size() == 2) {
        const int count = ::GetMenuItemCount(menus[1].first);
        for (int i = 0; i < count; ++i) {
            RECT r{};
            if (::GetMenuItemID(menus[1].first, i) == ID_PROJECT_SAVE &&
                ::GetMenuItemRect(menus[1].second, menus[1].first, static_cast<UINT>(i), &r) && Due(g_saveAt))
                xvfbdriving::Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
        return;
    }
    if (!dialog || !::IsWindowVisible(dialog))
        return;
    if (HWND common = ::GetDlgItem(dialog, IDC_BASECFG_COMMON)) {
        if (!g_presetChosen) {
            // "Banner", as the drop-down list confirms a choice.
            ::SendMessageA(common, CB_SETCURSEL, 1, 0);
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BASECFG_COMMON, CBN_SELENDOK),
                           reinterpret_cast<LPARAM>(common));
            g_presetChosen = true;
            return;
        }
        if (Due(g_okAt))
            xvfbdriving::Click(xvfbdriving::CentreOfWindow(::GetDlgItem(dialog, IDOK)));
        return;
    }
    if (HWND edit = ::GetDlgItem(dialog, edt1)) {
        char text[512] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        if (g_savePath == text) {
            if (::IsWindowEnabled(dialog))
                ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else if (!g_pathTyped) {
            // Typed once the box has the keyboard from a click on it.
            if (::GetFocus() != edit) {
                if (Due(g_typeAt))
                    xvfbdriving::Click(xvfbdriving::CentreOfWindow(edit));
                return;
            }
            g_typeAt = g_ticks;
            testfiles::RunTool({"xdotool", "type", g_savePath});
            g_pathTyped = true;
        } else if (g_ticks - g_typeAt >= 4 * kRetryTicks) {
            // Keys lost on a loaded machine: the path is put in the box.
            ::SetWindowTextA(edit, g_savePath.c_str());
        }
        return;
    }
    if (HWND ok = ::GetDlgItem(dialog, IDC_TIP_OK); ok && g_pathTyped) {
        if (Due(g_boxAt))
            xvfbdriving::Click(xvfbdriving::CentreOfWindow(ok));
    }
}

} // namespace

TEST(ProjectCommandsXvfbTest, NewProjectAndSaveAsANewUser)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    testfiles::TempFolder folder;
    apptests::CopyBuiltFiles(folder.Path(), {"Datas/Tips/maintips.dat", "Datas/cltShapes.dat", "prjconfpreset.dat"});
    fs::create_directories(folder.Path() / "Temp");
    g_savePath = (folder.Path() / "poster.vmx").string();
    // The save dialog's single-line name field scrolls the long path typed
    // into it; each typed start of it ("/tmp/vidmeld-<pid>-...") is drawn.
    const std::string typed = folder.Path().string();
    textCheck.AllowCut(typed.substr(0, typed.find("-ProjectCommandsXvfbTest")));

    xvfbdriving::XvfbSession session(1280, 800);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    testfiles::Watchdog watchdog("the new user's project", std::chrono::seconds(100));
    watchdog.Guard(session.DisplayPid());
    {
        apptests::TestApp app(folder.Folder());
        app.m_fnStartEngine = [](const CString&) {};
        CQorEditorDlg main(nullptr);
        ASSERT_TRUE(apptests::CreateMainWindow(main));
        watchdog.Step("the caption's New button");
        EXPECT_TRUE(xvfbdriving::Settle());
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 150, AnswerAsUser);

        // The caption's New button, the preset and OK.
        CPoint button = main.HitRect(3).CenterPoint();
        main.ClientToScreen(&button);
        for (int attempt = 0; attempt < 5 && !g_pCurVidmeldProjMan; ++attempt) {
            xvfbdriving::Click(button);
            PumpUntil([] { return g_pCurVidmeldProjMan != nullptr; }, std::chrono::seconds(4));
        }
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        CVidmeldProjMan* document = g_pCurVidmeldProjMan;
        EXPECT_EQ(document->m_nWidth, 468);
        EXPECT_EQ(document->m_nHeight, 60);
        ASSERT_EQ(document->LayerCount(), 1);
        EXPECT_STREQ(document->GetLayer(0)->pszName, "Background");
        EXPECT_TRUE(xvfbdriving::Settle());
        CRect pane;
        main.m_dlgTimeline.GetWindowRect(&pane);
        xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("new-project-layers-display.png"), pane.left, pane.top,
                                    pane.Width(), 200);
        ASSERT_FALSE(main.m_dlgTimeline.m_rows.empty());

        // The logo menu: Project > Save project, then the typed path.
        watchdog.Step("Save through the logo menu");
        CPoint logo = main.m_rcLogo.CenterPoint();
        main.ClientToScreen(&logo);
        const auto saved = [] { return g_boxAt >= 0 && fs::exists(g_savePath); };
        for (int attempt = 0; attempt < 4 && !saved(); ++attempt) {
            xvfbdriving::Click(logo);
            PumpUntil(saved, std::chrono::seconds(6));
        }
        EXPECT_TRUE(saved());
        EXPECT_TRUE(xvfbdriving::Settle());
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(fs::exists(g_savePath)) << "the project file is written";
        EXPECT_EQ(document->m_strFilePath, CString(g_savePath.c_str()));
        textCheck.ExpectShown("Background");
        main.DestroyWindow();
    }
}
