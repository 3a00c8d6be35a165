// The output wizard's last step: Start renders the project into the output
// file while the page shows the frames and a progress bar, merges the
// sound, opens the folder and offers to play the file; for a disc it then
// makes the DVD (authoring, image, burning).
//
// - No worker draws on the window: the producer's frame callback, the merge
//   and the DVD run store what they have in atomics (the frame under a lock)
//   and post a repaint; the page paints, and its 500 ms timer moves the run
//   on from the flags.
// - A failed start or production stops the timer and shows "Ready" with a
//   message; a failed or stopped merge opens no folder, asks nothing and
//   tells its end (the producer left the output as it was).
// - The DVD run starts after production and merge succeeded; its end opens
//   the DVD folder, or tells its failure.
// - Stop reaches whatever runs: the production, the merge or the DVD run.
//   A stopped merge or DVD run winds down on its worker while the window
//   goes on answering; Start waits (disabled) until the worker has ended,
//   and nothing of the stopped run stays at the output (a movie without
//   sound, complete at the end of its run, stays). A workers' end is
//   posted to the page, which handles it at once.
// - The parent hears of every start and every end of a run (kRunChanged)
//   and asks IsBusy; the run works on a copy of the settings taken at
//   Start, so the wizard's pages cannot change it midway.
#pragma once

#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/kvtTimeline/AVPlayer.h"
#include "Vidmeld/Production/ProductionRun.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CAVProducer;
class CPreviewMediaDlg;

class COutput_CreateDlg : public CBaseSkinDlg {
public:
    // Posted to the parent when a run starts and when it has wholly ended.
    static constexpr UINT kRunChanged = WM_USER + 1502;

    explicit COutput_CreateDlg(CWnd* parent = nullptr);
    ~COutput_CreateDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnStart();
    void OnPause();
    // A production, merge or DVD run goes on, or a stopped one has not yet
    // ended.
    bool IsBusy() const { return m_bRunning || m_bMerging || m_bDvdRunning; }
    // Stop: asks whatever runs to stop and shows "Ready"; a merge or DVD
    // run ends on its worker (IsBusy until then).
    void StopRun();
    // The producer's frame callback (on its thread): keeps the frame and the
    // position, raises the merge when the position reaches the duration.
    static int OnProduceProgress(int64_t position, void* page, Gdiplus::Bitmap* frame);
    // The merge's progress (on the merge worker).
    void OnMergeProgress(int64_t current, int64_t total);
    // Status text and the bars' percentages, as painted.
    CString StatusText() const { return m_strStatus; }
    double BarPercent() const { return m_fBarPercent.load(); }
    double DvdPercent() const { return m_fDvdPercent.load(); }
    // The bar's text: "%.1f" of its percentage.
    CString BarText() const;
    bool HasPreviewFrame();

    CxSkinButton_VideoEditor m_btnStart;
    CxSkinButton_VideoEditor m_btnPause;
    OutputSettings* m_pSettings = nullptr;
    // The producer (set by the wizard), or any production put in its place.
    CAVProducer* m_pProducer = nullptr;
    CProductionRun* m_pRun = nullptr;
    CRect m_rcPreview;
    CRect m_rcBar;
    CRect m_rcStatus;
    CRect m_rcDvdBar;
    CString m_strStatus;
    int m_bRunning = 0;
    int m_bPaused = 0;
    int m_nTimerId = -1;
    CString m_strDvdVideo;
    // Opens a folder for the user (the shell's opener unless replaced).
    std::function<void(const CString& folder)> m_openFolder;
    // The in-process player that "Ok" of the play question starts.
    std::unique_ptr<CPreviewMediaDlg> m_pPlayer;

protected:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnWorkerRepaint(WPARAM, LPARAM);
    LRESULT OnWorkerEnded(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CProductionRun* Run();
    void SetStatus(UINT id);
    void StopTimer();
    // Back to idle: the timer stopped, "Start" and "Ready".
    void EndRun();
    void StartMerge();
    // Handles a merge or DVD worker that has ended (from the timer, the
    // worker's posted end or Start).
    void CheckWorkers();
    void MergeEnded(bool succeeded);
    // A stopped merge has ended: Start again offered and the stop told.
    void MergeStopped();
    void StartDvd();
    void DvdEnded(bool succeeded, bool stopped);
    void NotifyOwner();
    // The stop of every run that goes on, without touching the window.
    void AskWorkersToStop();
    // The merge worker: the sound into the output, then the merge's flags.
    static UINT MergeThread(LPVOID page);
    // The DVD worker: RunDvd, then the DVD run's flags.
    static UINT DvdRunThread(LPVOID page);
    // The DVD of the produced video with the options StartDvd took from
    // the disc page (on the DVD worker); 1 when made.
    int RunDvd();
    void Tell(UINT id);
    void Tell(const CString& text);
    void PostRepaint(bool always = false);
    void JoinWorkers();
    void DrawBar(CDC& dc, Gdiplus::Graphics& graphics);
    void DrawDvdProgress(CDC& dc, Gdiplus::Graphics& graphics);

    std::unique_ptr<CAVProducerRun> m_ownRun;
    std::mutex m_frameLock;
    std::unique_ptr<Gdiplus::Bitmap> m_pFrame;
    std::atomic<int64_t> m_nDuration{0};
    std::atomic<double> m_fBarPercent{0};
    std::atomic<double> m_fDvdPercent{0};
    std::atomic<int> m_bProductionDone{0};
    std::atomic<int> m_bMergeRequested{0};
    std::atomic<int> m_bMergeDone{0};
    std::atomic<int> m_bMergeSucceeded{0};
    std::atomic<int> m_bMergeStopped{0};
    std::atomic<int> m_bDvdDone{0};
    std::atomic<int> m_bDvdSucceeded{0};
    std::atomic<int> m_bDvdStopped{0};
    std::atomic<int> m_bRepaintPosted{0};
    std::atomic<DWORD> m_nLastRepaint{0};
    bool m_bMerging = false;
    bool m_bDvdRunning = false;
    // Stop was pressed while a merge or DVD run went on.
    bool m_bStopRequested = false;
    // The settings of the running run, taken at Start.
    OutputSettings m_runSettings;
    // The DVD run's burner, kept while its worker runs (for Stop).
    std::unique_ptr<CBurnManager> m_pBurner;
    std::thread m_mergeThread;
    std::thread m_dvdThread;
    DvdRunOptions m_dvdOptions;
};
