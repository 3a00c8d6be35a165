// Voice recording on a real X display (a private Xvfb), in-process, the
// sound input a lavfi tone behind the engine's device table: the clip
// bin's Record voice opens the dialog; with another program's window
// focused, xdotool's Ctrl+Shift+M hides the dialog and shows it again;
// xdotool clicks Record, Stop and OK, and the recording comes into the bin.
#include "Platform/Window/Presentation.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/Audio/DXAudioRecord/tests/VoiceTestSupport.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_PICKCOLOR) {}
};

// The steps xdotool takes while the dialog's own loop runs, one at a time
// from a timer of that loop.
struct Script {
    int step = 0;
    pid_t other = 0;
    std::string otherWindow;
    std::vector<std::string> seen; // what each step found
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point since;
};
Script g_script;

void ClickAt(HWND dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    testfiles::RunTool({"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                        std::to_string((r.top + r.bottom) / 2), "click", "1"});
}

void CALLBACK DriveVoiceDialog(HWND, UINT, UINT_PTR, DWORD)
{
    Script& s = g_script;
    HWND dialog = ::FindWindowA(nullptr, "Record Audio");
    auto* voice = dialog ? dynamic_cast<CAudioCapDlg*>(CWnd::FromHandlePermanent(dialog)) : nullptr;
    if (!voice)
        return;
    if (std::chrono::steady_clock::now() - s.start > std::chrono::seconds(40)) {
        s.seen.push_back("timed out at step " + std::to_string(s.step));
        voice->EndDialog(IDCANCEL);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    switch (s.step) {
    case 0: // another program's window takes the keyboard
        s.other = testfiles::SpawnTool({"xmessage", "-name", "otherclient", "-geometry", "200x80+700+500",
                                        "Another program"},
                                       true);
        ++s.step;
        break;
    case 1: {
        const auto found = testfiles::RunToolCapturing({"xdotool", "search", "--classname", "otherclient"}, 1);
        if (found.status != 0 || found.text.empty())
            break;
        s.otherWindow = found.text.substr(0, found.text.find('\n'));
        testfiles::RunTool({"xdotool", "windowfocus", "--sync", s.otherWindow});
        testfiles::RunTool({"xdotool", "key", "ctrl+shift+m"});
        ++s.step;
        break;
    }
    case 2:
        if (::IsWindowVisible(dialog))
            break;
        s.seen.push_back("hidden");
        testfiles::RunTool({"xdotool", "key", "ctrl+shift+m"});
        ++s.step;
        break;
    case 3:
        if (!::IsWindowVisible(dialog))
            break;
        s.seen.push_back("shown");
        PresentNow();
        ClickAt(dialog, IDC_AUDIOCAP_RECORD);
        ++s.step;
        break;
    case 4:
        if (voice->m_nEngineRuns.load() == 0)
            break;
        s.since = now;
        ++s.step;
        break;
    case 5:
        if (now - s.since < std::chrono::milliseconds(600))
            break;
        s.seen.push_back("recording");
        ClickAt(dialog, IDC_AUDIOCAP_STOP);
        ++s.step;
        break;
    case 6:
        if (voice->HasRecordingThread() || voice->m_strStatus != "Ready")
            break;
        s.seen.push_back("stopped");
        ClickAt(dialog, IDOK);
        ++s.step;
        break;
    default:
        break;
    }
}

} // namespace

TEST(CaptureXvfbTest, HotKeysReachTheDialogBehindAnotherProgramAndClicksRecordIntoTheBin)
{
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    testfiles::XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    {
        testfiles::TempFolder folder;
        voicetest::HookedSoundInputs sound{{"Test Microphone"}, voicetest::PacedTone()};
        CQorEditorApp app;
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        CQorProjManager manager;
        PendingFileRecord pending;
        HostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 300, 600);
        CDataManDlg container;
        container.m_pProjManager = &manager;
        container.m_pPending = &pending;
        container.m_strProgramFolder = folder.Folder();
        container.m_strTempFolder = folder.Folder() + "\\Temp";
        container.m_strClipBinFile = folder.Folder() + "\\p.clx";
        ASSERT_TRUE(container.Create(IDD_DATAMAN, &host));
        container.MoveWindow(0, 0, 200, 600);
        container.ShowWindow(SW_SHOW);
        host.ShowWindow(SW_SHOW);
        testwindows::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        CClipBinDlg& bin = container.m_dlgClipBin;

        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, DriveVoiceDialog);
        bin.SendMessage(WM_COMMAND, IDC_CLIP_RECORDVOICE, 0);
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(g_script.seen,
                  (std::vector<std::string>{"hidden", "shown", "recording", "stopped"}));
        EXPECT_TRUE(testwindows::PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1; }));
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        EXPECT_EQ(bin.m_arrNames[0].Right(4), ".mp3");
        EXPECT_NEAR(voicetest::ToneFrequency(voicetest::DecodeMono(testfiles::HostSpelling(bin.m_arrPaths[0]))),
                    440.0, 3.0);
        if (g_script.other) {
            kill(g_script.other, SIGTERM);
            testfiles::WaitForTool(g_script.other);
        }
        bin.WaitForImports();
        container.DestroyWindow();
        host.DestroyWindow();
        if (app.m_dlgProgress.GetSafeHwnd())
            app.m_dlgProgress.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        delete[] pending.text;
    }
    StopPresentation();
}
