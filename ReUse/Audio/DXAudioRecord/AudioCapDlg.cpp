// The voice-recording dialog (see AudioCapDlg.h).
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapIds.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/ProgressValue.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Light text on the dark bands and buttons; on the light face the labels
// and radio buttons take a dark text, which light grey would not show on.
constexpr COLORREF kTextColour = RGB(220, 220, 220);
constexpr COLORREF kFaceTextColour = RGB(32, 32, 32);
constexpr COLORREF kFaceColour = RGB(180, 180, 180);
constexpr COLORREF kButtonFill = RGB(100, 100, 100);
constexpr int kCaptionHeight = 30;
constexpr int kBandHeight = 34;
// OnRecord disables these while a recording runs, and OnStop or the late end of a stopped run
// enables them again, so the controls keep showing the format in use.
constexpr int kFormatButtons[] = {IDC_AUDIOCAP_MONO,   IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_BITS8, IDC_AUDIOCAP_BITS16,
                                  IDC_AUDIOCAP_RATE11, IDC_AUDIOCAP_RATE22, IDC_AUDIOCAP_RATE44};

const char kNoDeviceText[] =
    "There were no audio capture devices detected on this system.\r\n\r\n"
    "If your system has an audio capture device (sound card, video camera, etc.),\r\n"
    "then make sure that it is working properly and that you are not running\r\n"
    "this sample through a Windows XP Remote Desktop connection.\r\n\r\n"
    "This sample will now exit.";

const char kNotStoppedText[] = "The recording did not stop in time and is not kept.";

// The threads of runs handed over by ended dialogs, with their runs; never
// destroyed, so a run still going at the program's end is no fault.
struct HandedOverRun {
    std::thread thread;
    std::shared_ptr<AudioCapRun> run;
};
// Guards the list returned by HandedOverRuns(). ReleaseRun and JoinHandedOverRuns take it for
// their whole work on the list, joins included.
std::mutex g_handedOverLock;
std::vector<HandedOverRun>& HandedOverRuns()
{
    // Allocated on the heap and left there on purpose: destroying a std::thread that is still
    // joinable calls std::terminate, which a static vector would do at exit while a run was still
    // going.
    static auto* runs = new std::vector<HandedOverRun>;
    return *runs;
}

// Joins the handed-over runs that have ended; the caller holds the lock.
void JoinEndedRuns(std::vector<HandedOverRun>& runs)
{
    // A run sets done shortly before its thread returns, so the join may still wait for the end
    // message and the removal of the file, but not for the engine.
    std::erase_if(runs, [](HandedOverRun& entry) {
        if (!entry.run->done)
            return false;
        entry.thread.join();
        return true;
    });
}

} // namespace

// The run's end message and the two hot keys are not in this map; WindowProc takes them before the
// map is consulted.
BEGIN_MESSAGE_MAP(CAudioCapDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR()
    ON_WM_SYSCOMMAND()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_CONTROL(LBN_SELCHANGE, IDC_AUDIOCAP_DEVICES, OnSelchangeDevice)
    ON_CONTROL(LBN_SELCHANGE, IDC_AUDIOCAP_SOURCES, OnSelchangeSource)
    ON_BN_CLICKED(IDC_AUDIOCAP_RECORD, OnRecord)
    ON_BN_CLICKED(IDC_AUDIOCAP_PAUSE, OnPause)
    ON_BN_CLICKED(IDC_AUDIOCAP_STOP, OnStop)
    ON_BN_CLICKED(IDC_AUDIOCAP_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_AUDIOCAP_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CAudioCapDlg::CAudioCapDlg(CWnd* parent) : CDialog(IDD_AUDIOCAP, parent) { g_nProgress = 0; }

CAudioCapDlg::~CAudioCapDlg()
{
    // This has to leave m_thread joined or moved away, since destroying a joinable std::thread
    // ends the program. The shared run may outlive the dialog; the player and the wave path are
    // stopped here for good.
    ReleaseRun();
    StopPlayback();
    m_graphPath.Stop();
}

void CAudioCapDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUDIOCAP_BROWSE, m_btnBrowse);
    DDX_Control(dx, IDC_AUDIOCAP_PAUSE, m_btnPause);
    DDX_Control(dx, IDC_AUDIOCAP_STOP, m_btnStop);
    DDX_Control(dx, IDC_AUDIOCAP_PLAY, m_btnPlay);
    DDX_Control(dx, IDC_AUDIOCAP_RECORD, m_btnRecord);
    DDX_Control(dx, IDC_AUDIOCAP_PROPERTIES, m_btnProperties);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_AUDIOCAP_DEVICES, m_listDevices);
    DDX_Control(dx, IDC_AUDIOCAP_SOURCES, m_listSources);
    DDX_Text(dx, IDC_AUDIOCAP_FILEPATH, m_strFilePath);
}

BOOL CAudioCapDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Record Audio");
    // The window is remembered so that UnregisterHotKeys can release the keys on the same handle,
    // and its null value afterwards marks them as released.
    m_hHotKeyWindow = GetSafeHwnd();
    RegisterHotKey(m_hHotKeyWindow, kHotKeyStopAndQuit, MOD_CONTROL | MOD_SHIFT, 'Q');
    RegisterHotKey(m_hHotKeyWindow, kHotKeyShowHide, MOD_CONTROL | MOD_SHIFT, 'M');
    // InitCapture also selects the first device, which runs down to OnStop. No thread exists yet,
    // so that only sets the buttons and the status to their idle state.
    if (!InitCapture()) {
        // No sound input: the dialog ends, the program goes on.
        UnregisterHotKeys();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // CheckRadioButton clears every button whose id lies between the first two, so the ids of each
    // group must stay consecutive and in this order.
    CheckRadioButton(IDC_AUDIOCAP_BITS8, IDC_AUDIOCAP_BITS16, IDC_AUDIOCAP_BITS16);
    CheckRadioButton(IDC_AUDIOCAP_MONO, IDC_AUDIOCAP_STEREO, IDC_AUDIOCAP_STEREO);
    CheckRadioButton(IDC_AUDIOCAP_RATE11, IDC_AUDIOCAP_RATE44, IDC_AUDIOCAP_RATE44);
    for (CxSkinButton* button :
         {&m_btnBrowse, &m_btnPause, &m_btnStop, &m_btnPlay, &m_btnRecord, &m_btnProperties, &m_btnOk, &m_btnCancel}) {
        button->SetTextColor(kTextColour);
        button->SetFillColors(kButtonFill, kButtonFill, kButtonFill, kButtonFill, kButtonFill);
        button->m_bBandFill = 1;
    }
    GetClientRect(&m_rcCaption);
    m_rcCaption.bottom = m_rcCaption.top + kCaptionHeight;
    if (!m_bFilePathFlag) {
        for (int id : {IDC_AUDIOCAP_FILEPATH, IDC_AUDIOCAP_BROWSE}) {
            // Hidden and disabled both, because a control that is only hidden could still be
            // reached from the keyboard.
            GetDlgItem(id)->ShowWindow(SW_HIDE);
            GetDlgItem(id)->EnableWindow(FALSE);
        }
    }
    // Taken once, in client coordinates; OnPaint draws the bar here and OnTimer invalidates the
    // same area.
    m_rcProgress = ChildRect(IDC_AUDIOCAP_PROGRESS);
    return TRUE;
}

CRect CAudioCapDlg::ChildRect(int id)
{
    CRect rect;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is used
    // for painting in the dialog.
    GetDlgItem(id)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

BOOL CAudioCapDlg::InitCapture()
{
    m_bRecording = FALSE;
    // These two boxes are read by OnRecord for the wave input path alone; the engine's runs do not
    // look at them.
    CheckDlgButton(IDC_AUDIOCAP_AUDITION, BST_UNCHECKED);
    CheckDlgButton(IDC_AUDIOCAP_WRITEFILE, BST_CHECKED);
    m_btnProperties.EnableWindow(FALSE); // no device here has property pages
    SetDlgItemText(IDC_AUDIOCAP_OUTPUT, m_strOutputPath);
    m_listDevices.ResetContent();
    InitFFmpegOnce("");
    std::vector<std::string> devices;
    // When the engine's functions are not available the list stays empty and the user gets the
    // same message as with no device at all.
    if (const FFApi* api = GetFFApi())
        devices = ListSoundInputs(*api);
    if (devices.empty()) {
        m_listDevices.AddString("<< No entries >>");
        ::MessageBoxA(GetSafeHwnd(), kNoDeviceText, "No audio capture hardware!", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    for (const std::string& device : devices)
        m_listDevices.AddString(device.c_str());
    // Selecting by code sends no LBN_SELCHANGE, so the handler is called by hand to fill the
    // source list.
    m_listDevices.SetCurSel(0);
    OnSelchangeDevice();
    return TRUE;
}

void CAudioCapDlg::OnSelchangeDevice()
{
    // The device's one input line; the mixer lines of the system are not
    // reached through the device table.
    m_listSources.ResetContent();
    m_listSources.AddString("Default");
    m_listSources.SetCurSel(0);
    OnSelchangeSource();
    // This list box has no control member, so it is filled through plain window messages.
    HWND filters = ::GetDlgItem(GetSafeHwnd(), IDC_AUDIOCAP_FILTERS);
    ::SendMessageA(filters, LB_RESETCONTENT, 0, 0);
    ::SendMessageA(filters, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Audio Capture"));
    ::SendMessageA(filters, LB_SETCURSEL, 0, 0);
}

// A change of device also ends here through OnSelchangeDevice, so picking either one stops a
// recording or a play-back in progress.
void CAudioCapDlg::OnSelchangeSource() { OnStop(); }

std::vector<std::string> CAudioCapDlg::BuildArguments(const CString& device, int channels, int rate,
                                                      int64_t limitMs, const CString& output)
{
    // "-y" lets the engine overwrite an existing output file without asking. With two channels,
    // 44100 Hz and no limit the result is: -y -f dshow -i <device> -ac 2 -ar 44100 <output>.
    std::vector<std::string> arguments = {"-y", "-f", "dshow", "-i", device.str()};
    // Options apply to the file that follows them, so "-t" after the input limits the length of
    // the output. A limit of 90000 ms is formatted from 90.0 seconds; 0 or -1 adds nothing.
    if (limitMs > 0) {
        const CString length = FormatSeconds(double(limitMs) / 1000.0);
        arguments.insert(arguments.end(), {"-ss", "00:00:00.000", "-t", length.str()});
    }
    arguments.insert(arguments.end(), {"-ac", std::to_string(channels), "-ar", std::to_string(rate), output.str()});
    return arguments;
}

std::vector<std::string> CAudioCapDlg::ArgumentsFromControls()
{
    CString device;
    const int selected = m_listDevices.GetCurSel();
    // GetCurSel is negative when nothing is selected, and the device name then stays empty.
    if (selected >= 0)
        m_listDevices.GetText(selected, device);
    const int channels = IsDlgButtonChecked(IDC_AUDIOCAP_STEREO) ? 2 : 1;
    const int rate = IsDlgButtonChecked(IDC_AUDIOCAP_RATE44)   ? 44100
                     : IsDlgButtonChecked(IDC_AUDIOCAP_RATE22) ? 22050
                                                               : 11025;
    return BuildArguments(device, channels, rate, m_nTimeLimit, m_strOutputPath);
}

void CAudioCapDlg::EnableFormatButtons(BOOL enable)
{
    for (int id : kFormatButtons)
        GetDlgItem(id)->EnableWindow(enable);
}

void CAudioCapDlg::SetStatus(const CString& status)
{
    m_strStatus = status;
    // OnPaint works out the status rectangle, so before the first paint it is empty and the whole
    // window is invalidated instead.
    if (m_rcStatus.IsRectEmpty())
        Invalidate();
    else
        InvalidateRect(&m_rcStatus, TRUE);
}

void CAudioCapDlg::OnRecord()
{
    // The wave input path is handled completely in this block and touches neither the engine, its
    // thread nor the progress timer.
    if (m_bGraphRecording) {
        StopPlayback();
        // While a recording is open, Record only resumes it or repeats the status; the format and
        // the file stay those it was started with.
        if (m_graphPath.IsRunning()) {
            if (m_graphPath.IsPaused())
                m_graphPath.Resume();
            SetStatus("Auditioning/recording audio...");
            return;
        }
        const int channels = IsDlgButtonChecked(IDC_AUDIOCAP_MONO) ? 1 : 2;
        const int bits = IsDlgButtonChecked(IDC_AUDIOCAP_BITS8) ? 8 : 16;
        const int rate = IsDlgButtonChecked(IDC_AUDIOCAP_RATE11)   ? 11025
                         : IsDlgButtonChecked(IDC_AUDIOCAP_RATE22) ? 22050
                                                                   : 44100;
        CString wavPath;
        // With the box off the path stays empty. With it on, the path shown in the dialog wins
        // over m_strOutputPath.
        if (IsDlgButtonChecked(IDC_AUDIOCAP_WRITEFILE)) {
            GetDlgItemText(IDC_AUDIOCAP_OUTPUT, wavPath);
            if (wavPath.IsEmpty())
                wavPath = m_strOutputPath;
        }
        // The recording flag is raised and the format buttons are disabled after a successful
        // start, so a failed one leaves the controls usable.
        if (!m_graphPath.Start(channels, rate, bits, wavPath, IsDlgButtonChecked(IDC_AUDIOCAP_AUDITION))) {
            CString failed;
            failed.LoadString(IDS_RECORDING_FAILED);
            SetStatus(failed);
            return;
        }
        m_bRecording = TRUE;
        EnableFormatButtons(FALSE);
        SetStatus("Auditioning/recording audio...");
        return;
    }
    if (m_engine.m_bPause) {
        // A paused run goes on; no second run starts.
        m_engine.m_bPause = 0;
        SetStatus("Recording audio...");
        return;
    }
    // The engine serves one run at a time. done is true before the first run and false from a
    // start until the run has ended, including the time after a Stop that was not answered yet.
    if (!m_run->done)
        return;
    StopPlayback();
    // A run that ended by itself may not have been joined yet, as its end message can still be
    // waiting. Assigning a new thread to a joinable std::thread would end the program.
    if (m_thread.joinable())
        m_thread.join();
    m_bPlaying = FALSE;
    m_bRecording = TRUE;
    m_bStopRequested = FALSE;
    m_bStopPending = FALSE;
    m_bResultShown = FALSE;
    // The stop signal has to be lowered before the thread starts, or the new run would see the
    // last Stop. done is lowered before the start too, so StopRun cannot mistake the old value for
    // the end of the new run.
    m_run->stop = false;
    m_engine.m_bPause = 0;
    m_run->done = false;
    m_run->output = m_strOutputPath.str();
    {
        // The window and the discard flag are set anew for each run under the lock that the run's
        // thread takes at its end.
        std::lock_guard<std::mutex> lock(m_run->windowLock);
        m_run->window = GetSafeHwnd();
        m_run->discard = false;
    }
    ++m_nEngineRuns;
    // The controls are read here, on the dialog's thread; the run holds
    // its state, not the dialog.
    m_thread = std::thread([run = m_run, arguments = ArgumentsFromControls()]() mutable {
        // The result is stored before done is raised, so whoever sees done reads the final result.
        run->result = RunRecording(run->engine, std::move(arguments));
        bool discard = false;
        {
            // done is raised and discard is read in one step under the lock. ReleaseRun uses the
            // same lock, so either it finds the run ended and removes the file itself, or this
            // thread finds discard set and removes it. The post is inside too, so a window handle
            // cleared under the lock is not used afterwards.
            std::lock_guard<std::mutex> lock(run->windowLock);
            run->done = true;
            discard = run->discard;
            if (run->window)
                ::PostMessageA(run->window, WM_AUDIOCAP_RUNENDED, 0, 0);
        }
        if (discard)
            DeleteFileA(run->output.c_str());
    });
    m_btnRecord.EnableWindow(FALSE);
    m_btnPlay.EnableWindow(FALSE);
    m_btnPause.EnableWindow(TRUE);
    EnableFormatButtons(FALSE);
    SetStatus("Recording audio...");
    if (m_nTimeLimit > 0) {
        g_nProgress = 0;
        // One tick stands for one percent of the limit: 60000 ms gives a tick every 600 ms. A
        // limit below 100 ms would give 0 and is raised to 1, and very long limits are capped to
        // fit the timer's argument.
        const UINT period = UINT(std::max<int64_t>(1, std::min<int64_t>(m_nTimeLimit / 100, INT32_MAX)));
        // Any value but -1 tells OnRunEnded that the timer will report the result.
        m_nProgressTimer = int(SetTimer(kProgressTimer, period, nullptr));
    }
}

int CAudioCapDlg::RunRecording(CFFMpeg& engine, std::vector<std::string> arguments)
{
    // The pointers lead into the strings of arguments, which is held by value and left unchanged
    // until Main returns. The closing null is not part of the count passed on.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The engine object is reused from run to run, so the options of the last command line are
    // reset before the next one is parsed.
    engine.Options().ResetGlobals(&engine.Globals());
    return engine.Main(int(arguments.size()), argv.data());
}

void CAudioCapDlg::OnRunEnded()
{
    // The message may be an old one: if OnRecord joined the last run and started another before it
    // arrived, done is false again and the new run must be left alone.
    if (!m_run->done)
        return;
    if (m_thread.joinable())
        m_thread.join();
    // The bar is full once the run's thread is joined (never before), and
    // the progress timer then tells the result.
    g_nProgress = 100;
    // OnStop returned early in this case, so the buttons and the status it left are set here.
    if (m_bStopPending) {
        // The stop asked earlier is complete.
        m_bStopPending = FALSE;
        EnableFormatButtons(TRUE);
        for (CxSkinButton* button : {&m_btnRecord, &m_btnPause, &m_btnStop, &m_btnPlay})
            button->EnableWindow(TRUE);
        SetStatus("Ready");
        return;
    }
    // With a time limit the progress timer tells the end; without one only
    // a run that failed by itself is worth a word.
    if (m_nProgressTimer == -1 && !m_bStopRequested && !m_bResultShown &&
        (m_run->result < 0 || GetFileLength(m_strOutputPath) == 0))
        ShowRunResult();
}

void CAudioCapDlg::ShowRunResult()
{
    // Set before the message box opens, because the box handles messages while it is up and
    // OnRunEnded could otherwise report the same run twice.
    m_bResultShown = TRUE;
    // An output of length 0 counts as failed even when the engine returned no error.
    const bool failed = m_run->result < 0 || GetFileLength(m_strOutputPath) == 0;
    CString text;
    text.LoadString(failed ? IDS_RECORDING_FAILED : IDS_END_OF_RECORDING);
    AfxMessageBox(text, MB_OK);
}

bool CAudioCapDlg::StopRun()
{
    // No thread means no run or one already joined, so calling this repeatedly is fine.
    if (!m_thread.joinable())
        return true;
    // Clearing the pause also matters for the next recording: OnRecord would otherwise take the
    // press for a resume and start nothing.
    m_engine.m_bPause = 0;
    m_run->stop = true;
    // A run that has outlasted one wait is not waited for again.
    const auto deadline =
        std::chrono::steady_clock::now() + (m_bStopPending ? std::chrono::milliseconds(0) : m_stopWait);
    // This polls on the window's thread, so the dialog handles no messages for up to m_stopWait,
    // 2000 ms by default. If Stop has already used up that time, a following OK or Cancel checks
    // once and goes on.
    while (!m_run->done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_run->done) {
        m_bStopPending = TRUE;
        return false;
    }
    // done is set near the end of the thread, so this join is short.
    m_thread.join();
    return true;
}

void CAudioCapDlg::ReleaseRun()
{
    // When the run has ended and is joined, its file is left in place; the removal below concerns
    // runs that outlasted the wait.
    if (StopRun())
        return;
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_run->windowLock);
        // Clearing the window, reading done and setting discard belong in one locked step. Split
        // up, the run could end in between and its file would be removed by nobody or by both
        // sides.
        m_run->window = nullptr;
        ended = m_run->done;
        m_run->discard = !ended;
    }
    if (ended) {
        // It ended just after its wait; the dialog has not kept it either.
        m_thread.join();
        DeleteFileA(m_run->output.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(g_handedOverLock);
    // Ended runs are cleared out at each hand-over, so the list does not grow with every dialog.
    // Moving m_thread leaves it empty, which the destructor of the dialog needs.
    JoinEndedRuns(HandedOverRuns());
    HandedOverRuns().push_back({std::move(m_thread), m_run});
}

size_t CAudioCapDlg::JoinHandedOverRuns(std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> lock(g_handedOverLock);
    std::vector<HandedOverRun>& runs = HandedOverRuns();
    // The limit is shared by all runs, not granted to each: with 500 ms and three runs the wait is
    // still about 500 ms. With 0 the runs are asked to stop and those already ended are joined.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (HandedOverRun& entry : runs)
        entry.run->stop = true;
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(runs.begin(), runs.end(), [](const HandedOverRun& entry) { return !entry.run->done; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    JoinEndedRuns(runs);
    return runs.size();
}

void CAudioCapDlg::StopPlayback()
{
    // The timer goes first, so no later tick finds the sound finished and calls OnStop again.
    KillTimer(kPlaybackTimer);
    // OnStop lowers m_bPlaying before it calls this, so the player's own flag has to be asked as
    // well.
    if (m_player.IsPlaying() || m_bPlaying) {
        m_player.Stop();
        m_player.Release();
    }
}

void CAudioCapDlg::OnPause()
{
    // Play-back takes precedence over a recording, and the wave input path over the engine.
    if (m_bPlaying) {
        m_player.Pause();
        SetStatus("Paused audio playback");
    } else if (m_bGraphRecording) {
        m_graphPath.Pause();
        SetStatus("Paused audio recording");
    } else if (!m_run->done) {
        m_engine.m_bPause = 1;
        SetStatus("Paused audio recording");
    }
    // Record doubles as the resume button, so it must be usable while a recording is paused.
    m_btnRecord.EnableWindow(TRUE);
}

void CAudioCapDlg::OnStop()
{
    // Remembered before the flag is lowered, because it decides what this Stop ends: the play-back
    // or the recording, not both.
    const BOOL wasPlaying = m_bPlaying;
    m_bPlaying = FALSE;
    m_bRecording = FALSE;
    if (wasPlaying) {
        StopPlayback();
        for (int id : {IDC_AUDIOCAP_PINSIN, IDC_AUDIOCAP_PINSOUT})
            ::SendDlgItemMessageA(GetSafeHwnd(), id, LB_RESETCONTENT, 0, 0);
    } else {
        if (m_bGraphRecording) {
            m_graphPath.Stop();
        } else {
            // Set before the wait, so that OnRunEnded does not report a run without a time limit
            // that the user ended.
            m_bStopRequested = TRUE;
            if (!StopRun()) {
                // The run ends later: its end message finishes the stop.
                SetStatus("Stopping...");
                return;
            }
        }
        EnableFormatButtons(TRUE);
    }
    for (CxSkinButton* button : {&m_btnRecord, &m_btnPause, &m_btnStop, &m_btnPlay})
        button->EnableWindow(TRUE);
    SetStatus("Ready");
}

void CAudioCapDlg::OnPlay()
{
    m_bPlaying = TRUE;
    m_bRecording = FALSE;
    SetStatus("Playing ...");
    CString path;
    GetDlgItemText(IDC_AUDIOCAP_OUTPUT, path);
    if (path.IsEmpty())
        path = m_strOutputPath;
    m_player.Init();
    // The playing flag and the status are set ahead of the open and taken back when it fails.
    if (FAILED(m_player.Open(path))) {
        m_bPlaying = FALSE;
        SetStatus("Ready");
        return;
    }
    m_player.Run();
    // The player is asked every 100 ms whether it has finished, and OnTimer then calls OnStop as
    // if the button had been pressed.
    SetTimer(kPlaybackTimer, 100, nullptr);
    m_btnPause.EnableWindow(FALSE);
}

void CAudioCapDlg::OnBrowse()
{
    char path[MAX_PATH] = {};
    // The filter is a list of strings divided by null characters; the literal's own ending null
    // supplies the second one that closes the list. On cancel the path already chosen stays.
    if (ShowSaveFileDialog(nullptr, "Wav(*.wav)\0*.wav\0", path, sizeof path)) {
        m_strFilePath = path;
        UpdateData(FALSE);
    }
}

void CAudioCapDlg::OnTimer(UINT_PTR id)
{
    if (id == kPlaybackTimer) {
        if (m_player.IsFinished())
            OnStop(); // the end of the file acts as the graph's completion
        return;
    }
    if (id != kProgressTimer)
        return;
    // For an engine run the ticks stop at 99, so 100 comes from OnRunEnded alone. With a limit of
    // 60000 ms the bar reaches 99 after about 59.4 seconds and waits there until the run has
    // really ended.
    if (g_nProgress >= 100) {
        // The timer is stopped before the message box opens, because ticks would go on arriving
        // while it is up and open another one.
        KillTimer(kProgressTimer);
        m_nProgressTimer = -1;
        if (m_bGraphRecording)
            OnStop();
        ShowRunResult();
        g_nProgress = 0;
    } else if (g_nProgress < 99 || m_bGraphRecording) {
        ++g_nProgress;
    }
    InvalidateRect(&m_rcProgress, FALSE);
}

void CAudioCapDlg::OnOK()
{
    UpdateData(TRUE);
    m_strFilePath.Trim();
    m_bStopRequested = TRUE;
    // The recording has to be over before the copy below, or the copy would miss its end.
    const bool ended = StopRun();
    m_graphPath.Stop();
    if (!ended) {
        // The run is handed over as the dialog ends and its file, not
        // whole, is removed then: nothing is kept, so the dialog ends as
        // cancelled.
        AfxMessageBox(kNotStoppedText, MB_OK | MB_ICONWARNING);
        EndDialog(IDCANCEL);
        return;
    }
    // No copy is needed when no file was chosen or when it is the recording itself; the comparison
    // ignores case as file names do. An existing target is overwritten.
    if (!m_strFilePath.IsEmpty() && m_strFilePath.CompareNoCase(m_strOutputPath) != 0 &&
        !CopyFileA(m_strOutputPath, m_strFilePath, FALSE)) {
        // The dialog stays open for another file or Cancel.
        CString text;
        text.Format("The recording could not be copied to \"%s\".", m_strFilePath.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        return;
    }
    EndDialog(IDOK);
}

void CAudioCapDlg::OnCancel()
{
    CString question;
    question.LoadString(IDS_REMOVE_RECORDING);
    // Answering No returns before anything is stopped.
    if (GetFileLength(m_strFilePath) > 0 && AfxMessageBox(question, MB_YESNO) == IDNO)
        return;
    m_bStopRequested = TRUE;
    // The answer is not needed here: a run that is still going is handed over by the destructor.
    StopRun();
    m_graphPath.Stop();
    EndDialog(IDCANCEL);
}

LRESULT CAudioCapDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_AUDIOCAP_RUNENDED) {
        OnRunEnded();
        return 0;
    }
    if (message == WM_HOTKEY) {
        if (wParam == kHotKeyStopAndQuit) {
            // The recording or play-back is stopped first, since the quit message ends the
            // program's message loop.
            OnStop();
            PostQuitMessage(0);
            return 0;
        }
        if (wParam == kHotKeyShowHide) {
            ShowWindow(m_bVisible ? SW_HIDE : SW_SHOW);
            m_bVisible = !m_bVisible;
            return 0;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAudioCapDlg::UnregisterHotKeys()
{
    // OnClose and OnDestroy both come here, as does a failed start of the dialog; the null handle
    // turns later calls into no-ops.
    if (!m_hHotKeyWindow)
        return;
    UnregisterHotKey(m_hHotKeyWindow, kHotKeyStopAndQuit);
    UnregisterHotKey(m_hHotKeyWindow, kHotKeyShowHide);
    m_hHotKeyWindow = nullptr;
}

void CAudioCapDlg::OnClose()
{
    StopPlayback();
    UnregisterHotKeys();
    Default();
}

void CAudioCapDlg::OnDestroy()
{
    KillTimer(kProgressTimer);
    m_bStopRequested = TRUE;
    // OnCancel or OnOK may already have waited for this run, in which case StopRun does not wait
    // again.
    if (!StopRun()) {
        // Its end no longer reaches this window; the dialog's end hands
        // the run over.
        std::lock_guard<std::mutex> lock(m_run->windowLock);
        m_run->window = nullptr;
    }
    StopPlayback();
    m_graphPath.Stop();
    UnregisterHotKeys();
    Default();
}

void CAudioCapDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if (id == 0x10)
        return;
    Default();
}

HCURSOR CAudioCapDlg::OnQueryDragIcon() { return nullptr; }

LRESULT CAudioCapDlg::OnNcHitTest(CPoint screen)
{
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // Answering HTCAPTION lets the system drag the window as if by a title bar. The point and the
    // rectangle are both in screen coordinates: with the client area starting at y = 100, rows 100
    // to 129 drag.
    if (client.PtInRect(screen) && screen.y < client.top + kCaptionHeight)
        return HTCAPTION;
    return Default();
}

HBRUSH CAudioCapDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
    if (kind != CTLCOLOR_STATIC)
        return brush;
    // The face colour stands behind the controls' text.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kFaceTextColour);
    // Created at the first request and kept in the member, because the system uses the returned
    // brush after this method has ended.
    if (!m_brFace.GetSafeHandle())
        m_brFace.CreateSolidBrush(kFaceColour);
    return static_cast<HBRUSH>(m_brFace.GetSafeHandle());
}

void CAudioCapDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    {
        // The inner block ends the GDI+ object before plain GDI calls draw on the same device
        // context; mixing the two while it lives can put the output in the wrong order.
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush face(Gdiplus::Color(255, 180, 180, 180));
        graphics.FillRectangle(&face, client.left, client.top, client.Width(), client.Height());
        Gdiplus::SolidBrush band(Gdiplus::Color(255, 130, 130, 130));
        graphics.FillRectangle(&band, client.left, client.bottom - kBandHeight, client.Width(), kBandHeight);
    }
    dc.SetTextColor(kTextColour);
    dc.SetBkMode(TRANSPARENT);
    m_strTitle = "Record Audio";
    CRect top(client.left, client.top, client.right, client.top + kBandHeight);
    FillGradientRect(&dc, &top, 2, 122, 122, 122, 3);
    dc.DrawText(m_strTitle, &m_rcTitle, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    dc.SetTextColor(kFaceTextColour);

    constexpr UINT kLabel = DT_SINGLELINE | DT_VCENTER;
    // The labels are placed from the controls' present positions, 20 pixels high directly above
    // each, so they follow the dialog template.
    const CRect devices = ChildRect(IDC_AUDIOCAP_DEVICES), sources = ChildRect(IDC_AUDIOCAP_SOURCES);
    const CRect mono = ChildRect(IDC_AUDIOCAP_MONO), edit = ChildRect(IDC_AUDIOCAP_FILEPATH);
    CRect label(devices.left, devices.top - 20, devices.right, devices.top);
    dc.DrawText("Input Device", &label, kLabel | DT_LEFT);
    label = CRect(sources.left, sources.top - 20, sources.right, sources.top);
    dc.DrawText("Input Source", &label, kLabel | DT_LEFT);
    label = CRect(mono.left, mono.top - 20, mono.right + 80, mono.top);
    dc.DrawText("Audio Properties", &label, kLabel | DT_LEFT);
    if (m_bFilePathFlag) {
        label = CRect(client.left + 2, edit.top, edit.left - 10, edit.bottom);
        dc.DrawText("File Path:", &label, kLabel | DT_RIGHT);
    }
    label = CRect(client.left + 2, edit.bottom + 10, edit.left - 10, edit.bottom + 30);
    dc.DrawText("Status:", &label, kLabel | DT_RIGHT);
    // Kept for SetStatus, which invalidates just this area. It starts level with the edit: for an
    // edit at x = 100 the label ends at 90 and the status begins at 100.
    m_rcStatus = CRect(label.right + 10, label.top, client.right - 20, label.bottom);
    dc.DrawText(m_strStatus, &m_rcStatus, kLabel | DT_LEFT | DT_END_ELLIPSIS);

    if (m_nTimeLimit > 0 && m_bRecording) {
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush back(Gdiplus::Color(0xFFADD8E6));
        graphics.FillRectangle(&back, m_rcProgress.left, m_rcProgress.top, m_rcProgress.Width(), m_rcProgress.Height());
        Gdiplus::SolidBrush bar(Gdiplus::Color(0xFF90EE90));
        // The bar keeps a 2 pixel margin on each side, hence the 4. Multiplying before dividing
        // keeps the precision: at a width of 204 and 37 percent it is 200 * 37 / 100 = 74 pixels.
        // The clamp keeps the bar inside its frame.
        const int width = (m_rcProgress.Width() - 4) * std::clamp(g_nProgress.load(), 0, 100) / 100;
        graphics.FillRectangle(&bar, m_rcProgress.left + 2, m_rcProgress.top + 2, width, m_rcProgress.Height() - 4);
    }
}
