// The voice-recording dialog: records a sound input into a file by running
// one command line of the in-process transcoding engine on a thread of the
// dialog ("-f dshow -i <device>", which the engine's device table maps to
// this system's sound server), with pause, stop, play-back of the file, an
// optional time limit with its progress bar, and two hot keys that act
// while the dialog is open: Ctrl+Shift+Q stops and quits the program,
// Ctrl+Shift+M hides and shows the dialog.
//
// A second path (the graph-recording flag) records the default input
// through the wave input into a WAV file and can let it be heard at once;
// the clip bin turns it off.
//
// The dialog paints itself: a grey face with a shaded caption band that
// drags the window, its labels and the status line; its buttons are skin
// buttons on shaded grey bands. Its template and texts come from the
// program's resources under the ids of AudioCapIds.h, and its messages go
// through the program's message box.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxListControls.h"
#include "ReUse/Audio/DXAudioPlayer.h"
#include "ReUse/Audio/DXAudioRecord/WaveInputPath.h"
#include "ReUse/Control/Button/xSkinButton.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Posted by the recording thread when the engine's run has ended.
constexpr UINT WM_AUDIOCAP_RUNENDED = WM_APP + 2;

// The engine of the dialog's recordings and the state of its current run,
// shared with the run's thread: a run whose input does not answer Stop in
// time is handed over to end by itself, and its engine lives until it has.
struct AudioCapRun {
    AudioCapRun() { engine.m_pStopSignal = &stop; }
    AudioCapRun(const AudioCapRun&) = delete;
    AudioCapRun& operator=(const AudioCapRun&) = delete;

    CFFMpeg engine;
    // Raised by Stop, OK, Cancel and the dialog's end; kept raised until
    // the next run starts (the engine does not clear it).
    std::atomic<bool> stop{false};
    std::atomic<bool> done{true};
    std::atomic<int> result{0};
    // The file the run writes.
    std::string output;
    // Guards window and discard against the run's end.
    std::mutex windowLock;
    // Where the run's end is posted; null once the dialog no longer hears.
    HWND window = nullptr;
    // A handed-over run removes its file as it ends: nobody keeps it.
    bool discard = false;
};

class CAudioCapDlg : public CDialog {
public:
    static constexpr int kHotKeyStopAndQuit = 0xA001;
    static constexpr int kHotKeyShowHide = 0xA002;
    static constexpr int kHotKeySpare = 0xA003;
    static constexpr UINT_PTR kProgressTimer = 1;
    static constexpr UINT_PTR kPlaybackTimer = 2;
    // How long Stop, OK, Cancel and the dialog's end wait for a run to
    // end on the window's thread.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    explicit CAudioCapDlg(CWnd* parent = nullptr);
    ~CAudioCapDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnRecord();
    afx_msg void OnPause();
    afx_msg void OnStop();
    afx_msg void OnPlay();
    afx_msg void OnSelchangeDevice();
    afx_msg void OnSelchangeSource();
    afx_msg void OnBrowse();

    // Fills the device list with the sound inputs (the engine's device
    // table); FALSE after the message when there is none.
    BOOL InitCapture();

    // The recording's argument vector (no program name): the device as the
    // engine takes it, the time limit when above 0, the channel count, the
    // rate and the output file.
    static std::vector<std::string> BuildArguments(const CString& device, int channels, int rate, int64_t limitMs,
                                                   const CString& output);
    // The same from the controls as they are set.
    std::vector<std::string> ArgumentsFromControls();
    // One recording run of the engine on the calling thread (its option
    // globals reset first): the engine's result.
    static int RunRecording(CFFMpeg& engine, std::vector<std::string> arguments);

    CxSkinButton m_btnBrowse;
    CxSkinButton m_btnPause;
    CxSkinButton m_btnStop;
    CxSkinButton m_btnPlay;
    CxSkinButton m_btnRecord;
    CxSkinButton m_btnProperties;
    CxSkinButton m_btnOk;
    CxSkinButton m_btnCancel;
    CListBox m_listDevices;
    CListBox m_listSources;
    // Where OK copies the recording (edit 1191); empty unless the user chose one.
    CString m_strFilePath;
    // The file the recording writes; set by the opener.
    CString m_strOutputPath;
    // Milliseconds; -1 (or 0) records until Stop.
    int64_t m_nTimeLimit = -1;
    CRect m_rcCaption;
    CRect m_rcTitle{20, 2, 200, 33};
    CString m_strTitle;
    // Shows the file-path edit and its "..." button.
    int m_bFilePathFlag = 1;
    // Records through the wave input instead of the engine.
    int m_bGraphRecording = 1;
    HWND m_hHotKeyWindow = nullptr;
    BOOL m_bVisible = TRUE;
    CString m_strStatus = "Ready";
    CRect m_rcStatus;
    CRect m_rcProgress;
    int m_nProgressTimer = -1;
    BOOL m_bPlaying = FALSE;
    BOOL m_bRecording = FALSE;
    std::shared_ptr<AudioCapRun> m_run = std::make_shared<AudioCapRun>();
    CFFMpeg& m_engine = m_run->engine;
    // Runs of the engine started by this dialog.
    std::atomic<int> m_nEngineRuns{0};
    // How long this dialog's Stop, OK, Cancel and end wait for its run.
    std::chrono::milliseconds m_stopWait = kStopWait;
    // A recording thread exists (running, or ended and not joined yet).
    bool HasRecordingThread() const { return m_thread.joinable(); }
    // Stop was asked of a run that had not ended within m_stopWait.
    BOOL IsStopPending() const { return m_bStopPending; }

    // Runs handed over by dialogs that have ended: asks them to stop, waits
    // up to limit for them and joins those that ended; the number of runs
    // still going. The program calls it before it ends.
    static size_t JoinHandedOverRuns(std::chrono::milliseconds limit);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg LRESULT OnNcHitTest(CPoint screen);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void OnRunEnded();
    // Asks the engine's run to stop and waits up to m_stopWait for it: true
    // when it ended (its thread joined), false when it goes on and its
    // thread is left to end by itself.
    bool StopRun();
    // At the dialog's end: a run that is still going is handed over to end
    // by itself (its engine lives until it has, its file is removed then,
    // and its thread is joined by the next hand-over or JoinHandedOverRuns).
    void ReleaseRun();
    void StopPlayback();
    void UnregisterHotKeys();
    void EnableFormatButtons(BOOL enable);
    void SetStatus(const CString& status);
    // "End of recording." or, for a run that failed or left no file,
    // "Recording failed.".
    void ShowRunResult();
    CRect ChildRect(int id);

    std::thread m_thread;
    // The run was ended by Stop, OK or Cancel rather than by itself.
    BOOL m_bStopRequested = FALSE;
    // Stop was asked and the run has not ended yet: its end finishes it.
    BOOL m_bStopPending = FALSE;
    BOOL m_bResultShown = FALSE;
    CDXAudioPlayer m_player;
    CWaveInputPath m_graphPath;
    CBrush m_brFace;
};
