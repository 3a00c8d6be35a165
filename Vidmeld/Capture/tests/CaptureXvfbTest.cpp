// Voice recording on a real X display (a private Xvfb), in-process, the
// sound input a lavfi tone behind the engine's device table: the clip
// bin's Record voice opens the dialog; with another program's window
// focused, xdotool's Ctrl+Shift+M hides the dialog and shows it again;
// xdotool clicks Record, Stop and OK, and the recording comes into the bin.
// Nothing here waits without a bound.
#include "Platform/Window/Presentation.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/Audio/DXAudioRecord/tests/VoiceTestSupport.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every outside tool the script runs gets this long; the whole script the
// next, and the watchdog ends the program when even that is not enough.
constexpr auto kToolLimit = 10s;
constexpr auto kScriptLimit = 60s;
constexpr auto kProgramLimit = 180s;

class CaptureHostDlg : public CDialog {
public:
    CaptureHostDlg() : CDialog(IDD_PICKCOLOR) {}
};

// The steps xdotool takes while the dialog's own loop runs, one at a time
// from a timer of that loop. Every tool run and every wait is bounded: a
// step that does not come about ends the dialog with what was seen.
struct Script {
    int step = 0;
    pid_t other = 0;
    std::string otherWindow;
    std::vector<std::string> seen; // what each step found
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point since;
    HWND host = nullptr;
    HWND container = nullptr;
    HWND helpTip = nullptr;
    testfiles::Watchdog* watchdog = nullptr;
};
Script g_script;

void Run(std::vector<std::string> arguments)
{
    const std::string tool = arguments.size() > 1 ? arguments[1] : arguments[0];
    if (testfiles::RunToolWithin(std::move(arguments), kToolLimit) == testfiles::kToolTimedOut)
        g_script.seen.push_back("xdotool " + tool + " did not end");
}

std::string FirstLine(std::vector<std::string> arguments)
{
    const auto out = testfiles::RunToolCapturing(std::move(arguments), STDOUT_FILENO, kToolLimit);
    return out.status == 0 ? out.text.substr(0, out.text.find('\n')) : std::string();
}

void ClickAt(HWND dialog, int id)
{
    if (!xvfbdriving::Click(xvfbdriving::CentreOfWindow(::GetDlgItem(dialog, id))))
        g_script.seen.push_back("xdotool's click on " + std::to_string(id) + " failed");
}

// Our visible top-level windows besides the host, the clip bin's container,
// the hint popup and the voice dialog: a message box the script does not expect, say.
std::vector<HWND> OtherWindows(HWND voice)
{
    struct Found {
        HWND voice;
        std::vector<HWND> windows;
    } found{voice, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Found*>(param);
            if (window != f->voice && window != g_script.host && window != g_script.container &&
                window != g_script.helpTip &&
                ::IsWindowVisible(window))
                f->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// A message box's text, else the window's title.
std::string WindowTextOf(HWND window)
{
    if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window))) {
        std::string text;
        for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
            text += box->m_arrLines[i].str();
        return text;
    }
    char title[256] = "";
    ::GetWindowTextA(window, title, sizeof title);
    return title;
}

// Ends a modal window's loop, the class library's or the window layer's.
void EndModal(HWND window)
{
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window)))
        dialog->EndDialog(IDCANCEL);
    else
        ::EndDialog(window, IDCANCEL);
}

void CALLBACK DriveVoiceDialog(HWND, UINT, UINT_PTR, DWORD)
{
    Script& s = g_script;
    HWND dialog = ::FindWindowA(nullptr, "Record Audio");
    auto* voice = dialog ? dynamic_cast<CAudioCapDlg*>(CWnd::FromHandlePermanent(dialog)) : nullptr;
    const auto now = std::chrono::steady_clock::now();
    // A window nobody answers (a message box) would keep its own loop
    // running: it is noted and closed, and so is the dialog.
    const std::vector<HWND> others = OtherWindows(dialog);
    const bool late = now - s.start > kScriptLimit;
    if (!others.empty() || late) {
        for (HWND window : others) {
            s.seen.push_back("unexpected window \"" + WindowTextOf(window) + "\"");
            EndModal(window);
        }
        if (late)
            s.seen.push_back("timed out at step " + std::to_string(s.step));
        if (voice) {
            s.seen.push_back("status \"" + voice->m_strStatus.str() + "\"");
            voice->EndDialog(IDCANCEL);
        }
        return;
    }
    if (!voice)
        return;
    s.watchdog->Step("script step " + std::to_string(s.step));
    switch (s.step) {
    case 0: // another program's window takes the keyboard
        s.other = testfiles::SpawnTool({"xmessage", "-name", "otherclient", "-geometry", "200x80+700+500",
                                        "Another program"},
                                       true);
        s.watchdog->Guard(s.other);
        ++s.step;
        break;
    case 1:
        s.otherWindow = FirstLine({"xdotool", "search", "--onlyvisible", "--classname", "otherclient"});
        if (s.otherWindow.empty())
            break;
        Run({"xdotool", "windowfocus", s.otherWindow});
        ++s.step;
        break;
    case 2: // the focus is asked for until the other window has it
        if (FirstLine({"xdotool", "getwindowfocus"}) != s.otherWindow) {
            Run({"xdotool", "windowfocus", s.otherWindow});
            break;
        }
        Run({"xdotool", "key", "ctrl+shift+m"});
        ++s.step;
        break;
    case 3:
        if (::IsWindowVisible(dialog))
            break;
        s.seen.push_back("hidden");
        Run({"xdotool", "key", "ctrl+shift+m"});
        ++s.step;
        break;
    case 4:
        if (!::IsWindowVisible(dialog))
            break;
        s.seen.push_back("shown");
        PresentNow();
        ClickAt(dialog, IDC_AUDIOCAP_RECORD);
        ++s.step;
        break;
    case 5:
        if (voice->m_nEngineRuns.load() == 0)
            break;
        s.since = now;
        ++s.step;
        break;
    case 6:
        if (now - s.since < 600ms)
            break;
        s.seen.push_back("recording");
        {
            RECT shown{};
            ::GetWindowRect(dialog, &shown);
            xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("capture-xvfb-recording.png"), shown.left, shown.top,
                                        shown.right - shown.left, shown.bottom - shown.top);
        }
        ClickAt(dialog, IDC_AUDIOCAP_STOP);
        ++s.step;
        break;
    case 7:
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

// Ends the other program however the test leaves.
struct Cleanup {
    ~Cleanup() { testfiles::EndTool(g_script.other); }
};

} // namespace

TEST(CaptureXvfbTest, HotKeysReachTheDialogBehindAnotherProgramAndClicksRecordIntoTheBin)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    testfiles::Watchdog watchdog("CaptureXvfbTest", kProgramLimit);
    g_script.watchdog = &watchdog;
    xvfbdriving::XvfbSession session(1024, 768);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    watchdog.Guard(session.DisplayPid());
    watchdog.Step("setting up");
    Cleanup cleanup;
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
    CaptureHostDlg host;
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 300, 600);
    CDataManDlg container;
    container.m_pProjManager = &manager;
    container.m_pPending = &pending;
    container.m_strProgramFolder = folder.Folder();
    container.m_strTempFolder = folder.Folder() + "\\Temp";
    container.m_strClipBinFile = folder.Folder() + "\\p.clx";
    container.m_strLibraryFile = folder.Folder() + "\\Medias.mlb";
    ASSERT_TRUE(container.Create(IDD_DATAMAN, &host));
    container.MoveWindow(0, 0, 200, 600);
    container.ShowWindow(SW_SHOW);
    host.ShowWindow(SW_SHOW);
    g_script.host = host.GetSafeHwnd();
    g_script.container = container.GetSafeHwnd();
    g_script.helpTip = app.m_dlgHelpTip.GetSafeHwnd();
    EXPECT_TRUE(xvfbdriving::Settle());
    CClipBinDlg& bin = container.m_dlgClipBin;

    watchdog.Step("the voice dialog");
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, DriveVoiceDialog);
    bin.SendMessage(WM_COMMAND, IDC_CLIP_RECORDVOICE, 0);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(g_script.seen, (std::vector<std::string>{"hidden", "shown", "recording", "stopped"}));
    watchdog.Step("the import into the bin");
    EXPECT_TRUE(testwindows::PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1; }));
    bin.WaitForImports();
    if (bin.m_arrPaths.GetSize() == 1) {
        EXPECT_EQ(bin.m_arrNames[0].Right(4), ".mp3");
        EXPECT_NEAR(voicetest::ToneFrequency(voicetest::DecodeMono(testfiles::HostSpelling(bin.m_arrPaths[0]))),
                    440.0, 3.0);
    }
    EXPECT_TRUE(xvfbdriving::Settle());
    EXPECT_TRUE(xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("capture-xvfb-bin.png"), 0, 0, 200, 600));
    textCheck.ExpectShown("Recording audio");
    textCheck.ExpectShown("Test Microphone");
    watchdog.Step("the end");
    container.DestroyWindow();
    host.DestroyWindow();
    if (app.m_dlgProgress.GetSafeHwnd())
        app.m_dlgProgress.DestroyWindow();
    app.m_dlgHelpTip.DestroyWindow();
    delete[] pending.text;
}
