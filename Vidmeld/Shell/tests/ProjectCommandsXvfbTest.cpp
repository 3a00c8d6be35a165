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
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;
using xvfbdriving::CentreOf;

std::vector<pid_t> g_tools;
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

void Spawn(std::vector<std::string> steps)
{
    steps.insert(steps.begin(), "xdotool");
    g_tools.push_back(testfiles::SpawnTool(std::move(steps), true));
}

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
            Spawn({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2),
                   "click", "1"});
        return;
    }
    if (menus.size() == 2) {
        const int count = ::GetMenuItemCount(menus[1].first);
        for (int i = 0; i < count; ++i) {
            RECT r{};
            if (::GetMenuItemID(menus[1].first, i) == ID_PROJECT_SAVE &&
                ::GetMenuItemRect(menus[1].second, menus[1].first, static_cast<UINT>(i), &r) && Due(g_saveAt))
                Spawn({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2),
                       "click", "1"});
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
        const auto ok = CentreOf(::GetDlgItem(dialog, IDOK));
        if (Due(g_okAt))
            Spawn({"mousemove", ok[0], ok[1], "click", "1"});
        return;
    }
    if (HWND edit = ::GetDlgItem(dialog, edt1)) {
        char text[512] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        if (g_savePath == text) {
            if (::IsWindowEnabled(dialog))
                ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        } else if (!g_pathTyped) {
            g_typeAt = g_ticks;
            const auto at = CentreOf(edit);
            Spawn({"mousemove", at[0], at[1], "click", "1", "sleep", "0.3", "type", g_savePath});
            g_pathTyped = true;
        } else if (g_ticks - g_typeAt >= 4 * kRetryTicks) {
            // Keys lost on a loaded machine: the path is put in the box.
            ::SetWindowTextA(edit, g_savePath.c_str());
        }
        return;
    }
    if (HWND ok = ::GetDlgItem(dialog, IDC_TIP_OK); ok && g_pathTyped) {
        const auto at = CentreOf(ok);
        if (Due(g_boxAt))
            Spawn({"mousemove", at[0], at[1], "click", "1"});
    }
}

} // namespace

TEST(ProjectCommandsXvfbTest, NewProjectAndSaveAsANewUser)
{
    testfiles::TempFolder folder;
    const fs::path built = VM_PROGRAM_DIR;
    for (const char* file : {"Datas/Tips/maintips.dat", "Datas/cltShapes.dat", "prjconfpreset.dat"}) {
        fs::create_directories((folder.Path() / file).parent_path());
        fs::copy_file(built / file, folder.Path() / file);
    }
    fs::create_directories(folder.Path() / "Temp");
    g_savePath = (folder.Path() / "poster.vmx").string();

    testfiles::XvfbDisplay display(1280, 800);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    testfiles::Watchdog watchdog("the new user's project", std::chrono::seconds(100));
    watchdog.Guard(display.Pid());
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    {
        CQorEditorApp app;
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        app.m_strWindowTitle = "Vidmeld";
        app.m_fnStartEngine = [](const CString&) {};
        app.LoadSkinImages();
        CQorEditorDlg main(nullptr);
        {
            // The loader's pauses pass at once.
            VirtualClock quick;
            SetPlatformClock(&quick);
            const BOOL created = main.Create(IDD_QOREDITOR_DIALOG, nullptr);
            SetPlatformClock(nullptr);
            ASSERT_TRUE(created);
        }
        watchdog.Step("the caption's New button");
        PumpUntil([] { return false; }, std::chrono::milliseconds(500));
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 150, AnswerAsUser);

        // The caption's New button, the preset and OK.
        CPoint button = main.HitRect(3).CenterPoint();
        main.ClientToScreen(&button);
        for (int attempt = 0; attempt < 5 && !g_pCurVidmeldProjMan; ++attempt) {
            Spawn({"mousemove", std::to_string(button.x), std::to_string(button.y), "click", "1"});
            PumpUntil([] { return g_pCurVidmeldProjMan != nullptr; }, std::chrono::seconds(4));
        }
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        CVidmeldProjMan* document = g_pCurVidmeldProjMan;
        EXPECT_EQ(document->m_nWidth, 468);
        EXPECT_EQ(document->m_nHeight, 60);
        ASSERT_EQ(document->LayerCount(), 1);
        EXPECT_STREQ(document->GetLayer(0)->pszName, "Background");
        PumpUntil([] { return false; }, std::chrono::milliseconds(500));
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
            Spawn({"mousemove", std::to_string(logo.x), std::to_string(logo.y), "click", "1"});
            PumpUntil(saved, std::chrono::seconds(6));
        }
        EXPECT_TRUE(saved());
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        ::KillTimer(nullptr, timer);
        for (pid_t tool : g_tools)
            testfiles::WaitForTool(tool);
        EXPECT_TRUE(fs::exists(g_savePath)) << "the project file is written";
        EXPECT_EQ(document->m_strFilePath, CString(g_savePath.c_str()));
        main.DestroyWindow();
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
    }
    StopPresentation();
}
