// The captions page on a real X display (a private Xvfb), in-process: the
// page's Import opens our open dialog, xdotool types a SubRip file's name
// into it and presses Open, and the page's rows show the file's captions.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/Presentation.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/CaptionsDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

// Runs inside the open dialog's loop: once it is up, xdotool clicks its
// name field, types the name and, once the name landed, clicks Open. Past
// the deadline the dialog is cancelled so that the test never hangs.
pid_t g_typist = 0, g_opener = 0;
std::chrono::steady_clock::time_point g_giveUpAt;
void CALLBACK TypeIntoOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = ::GetActiveWindow();
    HWND edit = dialog ? ::GetDlgItem(dialog, edt1) : nullptr;
    HWND ok = dialog ? ::GetDlgItem(dialog, IDOK) : nullptr;
    if (std::chrono::steady_clock::now() > g_giveUpAt) {
        if (edit)
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (!edit || !ok || !::IsWindowVisible(edit))
        return;
    RECT r;
    if (!g_typist) {
        ::GetWindowRect(edit, &r);
        g_typist = testfiles::SpawnTool({"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                         std::to_string((r.top + r.bottom) / 2), "click", "1", "sleep", "0.3", "type",
                                         "words.srt"},
                                        true);
        return;
    }
    char text[64] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    if (!g_opener && std::string(text) == "words.srt") {
        ::GetWindowRect(ok, &r);
        g_opener = testfiles::SpawnTool({"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                         std::to_string((r.top + r.bottom) / 2), "click", "1"},
                                        true);
    }
}

} // namespace

TEST(CaptionsXvfbTest, SubRipPathTypedIntoTheOpenDialogFillsThePage)
{
    testfiles::XvfbDisplay display(800, 600);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    {
        testfiles::TempFolder folder;
        const std::string text = "1\r\n00:00:01,500 --> 00:00:04,000\r\nFirst words\r\n\r\n"
                                 "2\r\n00:00:05,000 --> 00:00:06,250\r\nSecond words\r\n";
        testfiles::WriteBytes(folder.File("words.srt"), testfiles::Bytes(text.begin(), text.end()));
        // The open dialog starts in the current folder, where the name is typed.
        const fs::path previousFolder = fs::current_path();
        fs::current_path(folder.Path());

        CQorEditorApp app;
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        CFrameEffects effects;
        CQorProjManager manager;
        InstallApplicationServices(manager, effects);
        manager.CreateDefaultTimeline();
        manager.SetProjectPaths(folder.Folder(), "Words");

        CDialog host(IDD_PICKCOLOR);
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 800, 600);
        CCaptionsDlg page;
        page.m_pProjManager = &manager;
        ASSERT_TRUE(page.Create(IDD_CAPTIONS, &host));
        page.MoveWindow(0, 0, 800, 600);
        page.ShowWindow(SW_SHOW);
        host.ShowWindow(SW_SHOW);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));

        g_giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, TypeIntoOpenDialog);
        page.PostMessage(WM_COMMAND, ID_CAPTIONS_IMPORT, 0);
        EXPECT_TRUE(PumpUntil([&] { return page.RowCount() == 2; }, std::chrono::seconds(20)));
        ::KillTimer(nullptr, timer);
        for (pid_t tool : {g_typist, g_opener})
            if (tool)
                testfiles::WaitForTool(tool);
        ASSERT_EQ(page.RowCount(), 2);
        EXPECT_EQ(page.RowText(0, 2), "First words");
        EXPECT_EQ(page.RowText(1, 0), "0:0:5.000");
        ASSERT_EQ(manager.m_captions.size(), 2u);
        EXPECT_EQ(manager.m_captions[1].record.Duration(), 1250);

        page.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        fs::current_path(previousFolder);
    }
    StopPresentation();
}
