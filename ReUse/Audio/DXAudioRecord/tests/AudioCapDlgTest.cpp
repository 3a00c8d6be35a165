// The voice-recording dialog without a display, its sound input a lavfi
// tone behind the engine's device table: the argument vector of every
// button setting, a run with a time limit ticking its progress and ending
// in a 2-second 440 Hz MP3 that plays back at 440 Hz (SDL's disk driver),
// pause and resume in one run, Stop, OK and Cancel, the hot keys, and the
// wave-input path. The dialog is written to "audio-capture.png" while it
// records and to "audio-capture-file-path.png" with its file field. Its
// messages are the platform's message boxes here (the program shows them
// through its own).
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapIds.h"
#include "ReUse/Audio/DXAudioRecord/tests/VoiceTestSupport.h"

#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/FileManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/ProgressValue.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testfiles;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

using voicetest::WaitFor;

using dialogtests::OutputPng;

class AudioCapTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // A recording that never ends, or a thread that is never joined, fails
    // the program instead of holding the suite.
    testfiles::Watchdog watchdog{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                 std::chrono::seconds(240)};

    void SetUp() override
    {
        InitFFmpegOnce("");
        if (!GetFFApi())
            GTEST_SKIP() << "no FFmpeg libraries";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder.Path() / "speaker.raw").c_str(), 1);
        output = folder.File("voice.mp3");
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    // The engine's runs report how far they have recorded (before a run
    // starts: its thread reads the hook).
    void HearProgress(CAudioCapDlg& dialog)
    {
        recorded = 0;
        dialog.m_engine.m_pOwner = &recorded;
        dialog.m_engine.m_pfnProgress = voicetest::NoteRecordedPosition;
    }
    // Lets a started run record 0.4 s of sound, however long it takes to
    // begin (bounded): the file itself fills only as the muxer flushes.
    bool LetItRecord()
    {
        return WaitFor(driver, [&] { return recorded.load() >= 400000; }, 60);
    }

    // A dialog of the clip bin's kind, shown without a modal loop.
    void Open(CAudioCapDlg& dialog)
    {
        HearProgress(dialog);
        dialog.m_strOutputPath = output;
        dialog.m_bFilePathFlag = 0;
        dialog.m_bGraphRecording = 0;
        ASSERT_TRUE(dialog.Create(IDD_AUDIOCAP, nullptr));
        dialog.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void Click(CAudioCapDlg& dialog, int id)
    {
        driver.ClickControl(dialog.GetSafeHwnd(), id);
        driver.Pump();
    }

    TempFolder folder;
    voicetest::HookedSoundInputs inputs{{"Test Microphone", "Line In"}};
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CString output;
    std::atomic<int64_t> recorded{0};
};

TEST_F(AudioCapTest, ArgumentVectorFollowsTheButtonsAndTheLimit)
{
    struct Case {
        std::vector<int> clicks;
        int64_t limit;
        Args expected;
    };
    const std::string path = output.str();
    const std::vector<Case> cases = {
        {{}, -1, {"-y", "-f", "dshow", "-i", "Test Microphone", "-ac", "2", "-ar", "44100", path}},
        {{IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_RATE11}, -1,
         {"-y", "-f", "dshow", "-i", "Test Microphone", "-ac", "1", "-ar", "11025", path}},
        {{IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_RATE22, IDC_AUDIOCAP_BITS8}, -1,
         {"-y", "-f", "dshow", "-i", "Test Microphone", "-ac", "2", "-ar", "22050", path}},
        {{IDC_AUDIOCAP_RATE44}, 90500,
         {"-y", "-f", "dshow", "-i", "Test Microphone", "-ss", "00:00:00.000", "-t", "0:1:30.500", "-ac", "2", "-ar",
          "44100", path}},
    };
    std::vector<Args> got;
    CAudioCapDlg dialog;
    dialog.m_strOutputPath = output;
    dialogs.AnswerDialog(IDD_AUDIOCAP)
        .Do([&](HWND) {
            for (const Case& c : cases) {
                for (int id : c.clicks)
                    dialog.GetDlgItem(id)->SendMessage(BM_CLICK);
                dialog.m_nTimeLimit = c.limit;
                got.push_back(dialog.ArgumentsFromControls());
            }
            // The second device is taken as listed.
            dialog.m_listDevices.SetCurSel(1);
            got.push_back(dialog.ArgumentsFromControls());
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
    EXPECT_EQ(got.back()[4], "Line In");
    EXPECT_TRUE(inputs.Opened().empty()) << "nothing was recorded";
}

TEST_F(AudioCapTest, TimeLimitTicksItsProgressAndEndsInA440HzRecordingThatPlaysBack)
{
    inputs.SetSource(voicetest::PacedTone());
    CAudioCapDlg dialog;
    dialog.m_nTimeLimit = 2000;
    Open(dialog);
    Click(dialog, IDC_AUDIOCAP_RECORD);
    EXPECT_FALSE(dialog.m_btnRecord.IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_AUDIOCAP_MONO)->IsWindowEnabled());
    // One step of the bar every 20 ms while the two seconds run.
    for (int tick = 1; tick <= 10; ++tick) {
        driver.Advance(20);
        EXPECT_EQ(g_nProgress.load(), tick);
    }
    driver.SavePng(dialog.GetSafeHwnd(), OutputPng("audio-capture.png"));
    ASSERT_TRUE(WaitFor(driver, [&] { return g_nProgress.load() == 100; }));
    dialogs.AnswerMessageBox(IDOK);
    driver.Advance(20);
    EXPECT_EQ(dialogs.MessageBoxTexts(), std::vector<std::string>{"End of recording."});
    EXPECT_EQ(g_nProgress.load(), 0);
    EXPECT_FALSE(dialog.HasRecordingThread());
    EXPECT_EQ(inputs.Opened(), (std::vector<std::string>{"Test Microphone"}));
    EXPECT_NEAR(voicetest::ProbeSeconds(output.str()), 2.0, 0.1);
    EXPECT_NEAR(voicetest::ToneFrequency(voicetest::DecodeMono(output.str())), 440.0, 3.0);

    // Play: the file reaches the wave output (the disk driver's file).
    Click(dialog, IDC_AUDIOCAP_STOP);
    Click(dialog, IDC_AUDIOCAP_PLAY);
    EXPECT_EQ(dialog.m_strStatus, "Playing ...");
    EXPECT_TRUE(WaitFor(driver, [&] {
        driver.Advance(100);
        return dialog.m_strStatus == "Ready";
    })) << "the end of the file stops the playback";
    std::ifstream speaker(folder.Path() / "speaker.raw", std::ios::binary);
    const std::string played((std::istreambuf_iterator<char>(speaker)), {});
    EXPECT_NEAR(voicetest::ToneFrequency(voicetest::FirstChannel(played, 2)), 440.0, 3.0);
    dialog.DestroyWindow();
}

TEST_F(AudioCapTest, ARunThatFailsSaysSoWithOrWithoutALimit)
{
    inputs.SetSource("no_such_source");
    for (const int64_t limit : {int64_t(2000), int64_t(-1)}) {
        SCOPED_TRACE(limit);
        CAudioCapDlg dialog;
        dialog.m_nTimeLimit = limit;
        Open(dialog);
        const size_t shown = dialogs.MessageBoxTexts().size();
        dialogs.AnswerMessageBox(IDOK);
        Click(dialog, IDC_AUDIOCAP_RECORD);
        EXPECT_TRUE(WaitFor(driver, [&] {
            driver.Advance(20);
            return dialogs.MessageBoxTexts().size() > shown;
        }));
        EXPECT_EQ(dialogs.LastMessageBoxText(), "Recording failed.");
        EXPECT_FALSE(dialog.HasRecordingThread());
        EXPECT_FALSE(fs::exists(HostSpelling(output)));
        dialog.DestroyWindow();
    }
}

TEST_F(AudioCapTest, PauseThenRecordGoesOnInOneRunAndStopJoinsAtOnce)
{
    inputs.SetSource(voicetest::PacedTone());
    CAudioCapDlg dialog;
    Open(dialog);
    Click(dialog, IDC_AUDIOCAP_RECORD);
    ASSERT_TRUE(LetItRecord());
    Click(dialog, IDC_AUDIOCAP_PAUSE);
    EXPECT_EQ(dialog.m_engine.m_bPause.load(), 1);
    EXPECT_TRUE(dialog.m_btnRecord.IsWindowEnabled());
    Click(dialog, IDC_AUDIOCAP_RECORD);
    EXPECT_EQ(dialog.m_engine.m_bPause.load(), 0);
    EXPECT_EQ(dialog.m_nEngineRuns.load(), 1) << "the paused run goes on";
    EXPECT_TRUE(dialog.HasRecordingThread());

    const auto before = std::chrono::steady_clock::now();
    Click(dialog, IDC_AUDIOCAP_STOP);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_FALSE(dialog.HasRecordingThread()) << "the thread is joined";
    EXPECT_EQ(dialog.m_strStatus, "Ready");
    EXPECT_TRUE(dialog.GetDlgItem(IDC_AUDIOCAP_MONO)->IsWindowEnabled());
    EXPECT_GT(voicetest::ProbeSeconds(output.str()), 0.0);
    EXPECT_EQ(dialogs.MessageBoxTexts().size(), 0u) << "a stopped run says nothing";

    // A second recording is a second run.
    Click(dialog, IDC_AUDIOCAP_RECORD);
    Click(dialog, IDC_AUDIOCAP_STOP);
    EXPECT_EQ(dialog.m_nEngineRuns.load(), 2);
    dialog.DestroyWindow();
}

TEST_F(AudioCapTest, OkWhileRecordingEndsTheRunAndCopiesToTheChosenFile)
{
    inputs.SetSource(voicetest::PacedTone());
    CAudioCapDlg dialog;
    dialog.m_strOutputPath = output;
    dialog.m_bGraphRecording = 0;
    const CString copy = folder.File("chosen.mp3");
    HearProgress(dialog);
    dialogs.AnswerDialog(IDD_AUDIOCAP)
        .Do([&](HWND window) {
            dialog.OnRecord();
            EXPECT_TRUE(LetItRecord());
        })
        .SetText(IDC_AUDIOCAP_FILEPATH, "  " + copy.str() + " ")
        .Press(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.HasRecordingThread());
    EXPECT_EQ(dialog.m_strFilePath, copy);
    ASSERT_TRUE(fs::exists(HostSpelling(copy)));
    EXPECT_EQ(fs::file_size(HostSpelling(copy)), fs::file_size(HostSpelling(output)));
    EXPECT_NEAR(voicetest::ToneFrequency(voicetest::DecodeMono(copy.str())), 440.0, 3.0);
}

TEST_F(AudioCapTest, OkSaysWhenTheCopyToTheChosenFileFailsAndStaysOpen)
{
    std::ofstream(HostSpelling(output)) << "recorded";
    CAudioCapDlg dialog;
    dialog.m_strOutputPath = output;
    const CString unreachable = folder.File("no-such-folder/chosen.mp3");
    textCheck.AllowCut("chosen.mp3"); // a long path runs past its field, which scrolls as edits do
    dialogs.AnswerDialog(IDD_AUDIOCAP)
        .SetText(IDC_AUDIOCAP_FILEPATH, unreachable.str())
        .Do([&](HWND window) {
            dialogs.AnswerMessageBox(IDOK);
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            EXPECT_EQ(dialogs.LastMessageBoxText(),
                      "The recording could not be copied to \"" + unreachable.str() + "\".");
            EXPECT_TRUE(::IsWindowVisible(window));
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(AudioCapTest, CancelAsksOnlyWhenTheChosenFileHoldsData)
{
    CAudioCapDlg dialog;
    dialog.m_strOutputPath = output;
    const CString chosen = folder.File("kept.wav");
    textCheck.AllowCut("kept.wav"); // a long path runs past its field, which scrolls as edits do
    std::ofstream(HostSpelling(chosen)) << "data";
    dialog.m_strFilePath = chosen;
    dialogs.AnswerDialog(IDD_AUDIOCAP)
        .Do([&](HWND window) {
            // "No" keeps the dialog open.
            dialogs.AnswerMessageBox(IDNO);
            ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            EXPECT_EQ(dialogs.MessageBoxTexts(),
                      std::vector<std::string>{"Are you sure to remove the recorded audio datas?"});
            EXPECT_TRUE(::IsWindowVisible(window));
            dialogs.AnswerMessageBox(IDYES);
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    // An empty file path asks nothing.
    CAudioCapDlg plain;
    plain.m_strOutputPath = output;
    dialogs.AnswerDialog(IDD_AUDIOCAP).Press(IDCANCEL);
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(AudioCapTest, HotKeysHideAndShowAndCtrlShiftQStopsAndQuits)
{
    inputs.SetSource(voicetest::PacedTone());
    CAudioCapDlg dialog;
    Open(dialog);
    // Another window has the keyboard.
    HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 600, 600, 100, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    ::SetForegroundWindow(other);
    ::SetFocus(other);
    driver.Press('M', MOD_CONTROL | MOD_SHIFT);
    driver.Pump();
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.m_bVisible);
    driver.Press('M', MOD_CONTROL | MOD_SHIFT);
    driver.Pump();
    EXPECT_TRUE(dialog.IsWindowVisible());

    Click(dialog, IDC_AUDIOCAP_RECORD);
    ASSERT_TRUE(LetItRecord());
    driver.Press('Q', MOD_CONTROL | MOD_SHIFT);
    driver.Pump();
    EXPECT_FALSE(dialog.HasRecordingThread()) << "the run stopped before the quit";
    MSG quit;
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    dialog.DestroyWindow();
    ::DestroyWindow(other);
    // The keys are free again once the dialog is gone.
    HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(::RegisterHotKey(probe, 1, MOD_CONTROL | MOD_SHIFT, 'M'));
    ::DestroyWindow(probe);
}

// Inputs that deliver nothing. A silent network input: its reads answer
// the run's Stop, so Stop, OK and Cancel end the run at once. A pipe no
// one writes: its read does not answer, so Stop, OK and Cancel return
// after their bounded wait, the window's thread goes on, and the run ends
// by itself once the pipe closes (joined by its end message, or handed
// over with the dialog's end).
class SilentInput {
public:
    explicit SilentInput(bool pipe, const fs::path& folder)
    {
        if (pipe) {
            const fs::path fifo = folder / "silent.pipe";
            mkfifo(fifo.c_str(), 0600);
            // Read and write: opening does not wait, and the engine's read
            // sees a writer until Close.
            m_writer = ::open(fifo.c_str(), O_RDWR);
            m_name = fifo.string();
        } else {
            // A free port: bound once to learn it, then left for the engine.
            const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
            socklen_t length = sizeof address;
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
            ::close(probe);
            m_name = "udp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        }
        SetDeviceInputHook([name = m_name](std::string& format, std::string& input) {
            if (format != "dshow")
                return false;
            format = "s16le";
            input = name;
            return true;
        });
    }
    ~SilentInput()
    {
        Close();
        SetDeviceInputHook(nullptr);
    }
    bool Ready() const { return m_name.rfind("udp", 0) == 0 || m_writer >= 0; }
    // The pipe's end: a waiting read sees the end of its input.
    void Close()
    {
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
    }

private:
    std::string m_name;
    int m_writer = -1;
};

TEST_F(AudioCapTest, StopOkAndCancelReturnAgainstASilentInput)
{
    // The pipe's read goes on until the test closes it: the dialog's wait
    // for the run can only run out, a short one as well as its own.
    constexpr std::chrono::milliseconds kNothingComes{100};
    for (const bool pipe : {false, true}) {
        const char* kind = pipe ? "pipe" : "network";
        SilentInput input(pipe, folder.Path());
        ASSERT_TRUE(input.Ready()) << kind;

        // Stop.
        {
            CAudioCapDlg dialog;
            if (pipe)
                dialog.m_stopWait = kNothingComes;
            Open(dialog);
            Click(dialog, IDC_AUDIOCAP_RECORD);
            ASSERT_TRUE(WaitFor(driver, [&] { return dialog.m_nEngineRuns.load() > 0; })) << kind;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_FALSE(dialog.m_run->done.load()) << kind << ": the run waits for its input";
            Click(dialog, IDC_AUDIOCAP_STOP);
            if (!pipe) {
                // The network read answers Stop; under load perhaps only
                // after the dialog's own wait, and then the run is joined
                // at its end.
                EXPECT_TRUE(WaitFor(driver, [&] { return !dialog.HasRecordingThread(); })) << "the read answered Stop";
                EXPECT_EQ(dialog.m_strStatus, "Ready");
            } else {
                EXPECT_TRUE(dialog.IsStopPending()) << "the read goes on; the window's thread does too";
                EXPECT_EQ(dialog.m_strStatus, "Stopping...");
                EXPECT_FALSE(dialog.m_btnRecord.IsWindowEnabled());
                input.Close();
                EXPECT_TRUE(WaitFor(driver, [&] { return !dialog.HasRecordingThread(); })) << "joined at its end";
                EXPECT_EQ(dialog.m_strStatus, "Ready");
                EXPECT_TRUE(dialog.m_btnRecord.IsWindowEnabled());
            }
            EXPECT_EQ(dialogs.MessageBoxTexts().size(), 0u) << kind << ": a stopped run says nothing";
            dialog.DestroyWindow();
        }

        // OK and Cancel end the dialog; a run still going is handed over,
        // OK then says so and ends as cancelled, and the run's file goes.
        for (const int button : {IDOK, IDCANCEL}) {
            SilentInput again(pipe, folder.Path());
            std::ofstream(HostSpelling(output)) << "partial";
            const size_t boxes = dialogs.MessageBoxTexts().size();
            if (pipe && button == IDOK)
                dialogs.AnswerMessageBox(IDOK);
            std::shared_ptr<AudioCapRun> run;
            {
                CAudioCapDlg dialog;
                dialog.m_strOutputPath = output;
                dialog.m_bGraphRecording = 0;
                if (pipe)
                    dialog.m_stopWait = kNothingComes;
                run = dialog.m_run;
                dialogs.AnswerDialog(IDD_AUDIOCAP)
                    .Do([&](HWND) {
                        dialog.OnRecord();
                        EXPECT_TRUE(WaitFor(driver, [&] { return dialog.m_nEngineRuns.load() > 0; }));
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    })
                    .Press(button);
                EXPECT_EQ(dialog.DoModal(), pipe ? IDCANCEL : button) << kind;
            }
            EXPECT_EQ(dialogs.MessageBoxTexts().size(), boxes + (pipe && button == IDOK)) << kind << " " << button;
            if (pipe)
                again.Close();
            EXPECT_TRUE(WaitFor(driver, [&] {
                return CAudioCapDlg::JoinHandedOverRuns(std::chrono::milliseconds(0)) == 0 && run->done.load() &&
                       run.use_count() == 1;
            })) << kind << " " << button << ": the run ended, was joined and let go of its state";
            if (pipe) {
                EXPECT_FALSE(fs::exists(HostSpelling(output))) << button << ": a handed-over run leaves no file";
            }
        }
    }
}

TEST_F(AudioCapTest, TheWaveInputPathWritesTheDefaultInputToAWavFile)
{
    // The disk driver's input: one second of a 440 Hz tone, 44100 Hz stereo.
    const fs::path input = folder.Path() / "microphone.raw";
    {
        std::ofstream raw(input, std::ios::binary);
        for (int i = 0; i < 44100; ++i) {
            const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
            raw.write(reinterpret_cast<const char*>(&v), 2).write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    CAudioCapDlg dialog;
    dialog.m_strOutputPath = folder.File("graph.wav");
    dialog.m_bFilePathFlag = 1;
    ASSERT_TRUE(dialog.Create(IDD_AUDIOCAP, nullptr));
    dialog.ShowWindow(SW_SHOW);
    driver.Pump();
    EXPECT_TRUE(dialog.GetDlgItem(IDC_AUDIOCAP_FILEPATH)->IsWindowVisible());
    driver.SavePng(dialog.GetSafeHwnd(), OutputPng("audio-capture-file-path.png"));
    textCheck.ExpectShown("File Path:");
    Click(dialog, IDC_AUDIOCAP_RECORD);
    EXPECT_EQ(dialog.m_strStatus, "Auditioning/recording audio...");
    EXPECT_TRUE(WaitFor(driver, [&] { return GetFileLength(dialog.m_strOutputPath) > 44 + 44100; }));
    Click(dialog, IDC_AUDIOCAP_PAUSE);
    EXPECT_EQ(dialog.m_strStatus, "Paused audio recording");
    Click(dialog, IDC_AUDIOCAP_STOP);
    EXPECT_EQ(dialog.m_strStatus, "Ready");
    dialog.DestroyWindow();
    unsetenv("SDL_DISKAUDIOFILEIN");
    EXPECT_NEAR(voicetest::ToneFrequency(voicetest::DecodeMono(dialog.m_strOutputPath.str())), 440.0, 3.0);
}

} // namespace
