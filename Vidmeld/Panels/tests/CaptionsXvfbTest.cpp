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
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>


namespace {

using testwindows::PumpUntil;

} // namespace

TEST(CaptionsXvfbTest, SubRipPathTypedIntoTheOpenDialogFillsThePage)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    xvfbdriving::XvfbSession session(800, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        testfiles::TempFolder folder;
        // The open dialog's single-line folder field scrolls the long temporary path.
        textCheck.AllowCut(folder.Path().string());
        const std::string text = "1\r\n00:00:01,500 --> 00:00:04,000\r\nFirst words\r\n\r\n"
                                 "2\r\n00:00:05,000 --> 00:00:06,250\r\nSecond words\r\n";
        testfiles::WriteBytes(folder.File("words.srt"), testfiles::Bytes(text.begin(), text.end()));
        // The open dialog starts in the current folder, where the name is typed.
        const xvfbdriving::WorkingFolder inFolder(folder.Path());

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
        EXPECT_TRUE(xvfbdriving::Settle());

        xvfbdriving::OpenDialogTyping typing("words.srt", std::chrono::seconds(15));
        page.PostMessage(WM_COMMAND, ID_CAPTIONS_IMPORT, 0);
        EXPECT_TRUE(PumpUntil([&] { return page.RowCount() == 2; }, std::chrono::seconds(20)));
        typing.Stop();
        ASSERT_EQ(page.RowCount(), 2);
        EXPECT_EQ(page.RowText(0, 2), "First words");
        EXPECT_EQ(page.RowText(1, 0), "0:0:5.000");
        ASSERT_EQ(manager.m_captions.size(), 2u);
        EXPECT_EQ(manager.m_captions[1].record.Duration(), 1250);
        EXPECT_TRUE(xvfbdriving::Settle());
        EXPECT_TRUE(xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("captions-xvfb-rows.png"), 0, 0, 800, 600));

        textCheck.ExpectShown("Second words");
        textCheck.ExpectShown("0:0:1.250");
        page.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
    }
}
