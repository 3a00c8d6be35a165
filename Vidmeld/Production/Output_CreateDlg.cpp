/*
 * Runs an output job from the Start button to its end and paints its progress. A job passes
 * through production, then a merge on its own thread, and for a disc a DVD run on another thread.
 * Background work stores its results in atomics, or the frame under m_frameLock, and posts
 * messages; the page's handlers change the controls and state. The timer notices the end of
 * production, while CheckWorkers, reached from the timer, from kWorkerEnded and from OnStart,
 * joins an ended worker and picks the next stage. EndRun returns the page to ready and notifies
 * the owner.
 */
#include "Vidmeld/Production/Output_CreateDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/WinMM/MMSystem.h"
#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/ProcessManager.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Posted by the workers: something to paint has changed.
constexpr UINT kWorkerRepaint = WM_USER + 1501;
// Posted by the merge and DVD workers as they end.
constexpr UINT kWorkerEnded = WM_USER + 1503;
constexpr UINT_PTR kRunTimer = 1;
constexpr int kMargin = 15;
constexpr DWORD kRepaintSpacingMs = 40;
// Told when Stop ended the merge: the run left the output as it was.
constexpr const char* kMergeStoppedText = "The merge was stopped. The destination was left as it was.";

// The values are positions in the finish combo box, so they must follow the order in which
// OnInitDialog adds the strings.
enum FinishAction { kSoundReminder = 0, kDoNothing = 1 };

Gdiplus::Color Opaque(COLORREF colour, BYTE alpha = 255)
{
    return Gdiplus::Color(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// A progress bar: its ground, the done part from the left (of `alpha`),
// an optional light frame and the text centred on one line. Where the text
// does not read on the bar's colours, the part of the bar behind it (4
// pixels beyond it at each side) shows ground and done part moved together
// toward a shade on which it reads, so that the progress stays visible.
void DrawProgressBar(CDC& dc, Gdiplus::Graphics& graphics, const CRect& bar, COLORREF ground, BYTE alpha,
                     COLORREF done, double percent, const CString& text, COLORREF textColour, bool framed)
{
    // The two pixels taken off leave a one-pixel edge on each side. A bar 202 wide at 25 percent
    // gets (202 - 2) * 25 / 100 = 50 filled pixels.
    const int filled = static_cast<int>((bar.Width() - 2) * std::clamp(percent, 0.0, 100.0) / 100.0);
    // Paints ground and done part clipped to one area. Both calls work from the same filled width,
    // so the edge of the done part stays at the same pixel inside and outside the shaded patch.
    auto fill = [&](const CRect& area, int step) {
        Gdiplus::SolidBrush back(Opaque(textcheck::Shade(ground, step)));
        graphics.FillRectangle(&back, area.left, area.top, area.Width(), area.Height());
        CRect part(bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1);
        if (filled > 0 && part.IntersectRect(&part, &area)) {
            Gdiplus::SolidBrush front(Opaque(textcheck::Shade(done, step), alpha));
            graphics.FillRectangle(&front, part.left, part.top, part.Width(), part.Height());
        }
    };
    fill(bar, 0);
    if (framed) {
        Gdiplus::Pen frame(Gdiplus::Color(255, 245, 245, 245), 1);
        graphics.DrawRectangle(&frame, bar.left, bar.top, bar.Width() - 1, bar.Height() - 1);
    }
    const int step = textcheck::ReadableGradientStep(ground, done, textColour);
    if (step != 0 && !text.IsEmpty()) {
        // A text 30 wide gives a patch of 38, centred in the bar and capped at the inner width.
        // The patch is also inset at top and bottom, so it does not paint over the frame drawn
        // before it.
        const int width = std::min(static_cast<int>(dc.GetTextExtent(text).cx) + 8, bar.Width() - 2);
        const int left = bar.left + (bar.Width() - width) / 2;
        fill(CRect(left, bar.top + 1, left + width, bar.bottom - 1), step);
    }
    // GDI+ may still hold drawing back while DrawText goes through GDI on the same context;
    // without the flush the fills could land on top of the text.
    graphics.Flush();
    CRect room = bar;
    dc.SetTextColor(textColour);
    dc.DrawText(text, &room, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

BEGIN_MESSAGE_MAP(COutput_CreateDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_CREATE_START, OnStart)
    ON_BN_CLICKED(IDC_CREATE_PAUSE, OnPause)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(kWorkerRepaint, OnWorkerRepaint)
    ON_MESSAGE(kWorkerEnded, OnWorkerEnded)
END_MESSAGE_MAP()

COutput_CreateDlg::COutput_CreateDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_CREATE, parent)
{
    m_bNoCaption = TRUE;
    m_strStatus = LoadText(IDS_CREATE_READY);
    // Kept as a callable member, so that opening the finished output's folder goes through one
    // replaceable place.
    m_openFolder = [](const CString& folder) { OpenProgramOrDocument(folder, nullptr, TRUE); };
}

// The workers hold a pointer to this page, so they are stopped and joined before anything else
// goes. The callbacks are then removed from the run, which may be an outside one (m_pRun) that
// outlives the page.
COutput_CreateDlg::~COutput_CreateDlg()
{
    AskWorkersToStop();
    JoinWorkers();
    if (CProductionRun* run = Run()) {
        run->SetFrameSink(nullptr, nullptr);
        run->SetMergeProgress(nullptr);
    }
}

BOOL COutput_CreateDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    m_btnStart.SubclassDlgItem(IDC_CREATE_START, this);
    m_btnPause.SubclassDlgItem(IDC_CREATE_PAUSE, this);
    for (UINT id : {IDS_CREATE_SOUND_REMINDER, IDS_CREATE_DO_NOTHING})
        SendDlgItemMessage(IDC_CREATE_FINISH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).GetString()));
    SendDlgItemMessage(IDC_CREATE_FINISH, CB_SETCURSEL, 0);
    CRect client;
    GetClientRect(&client);
    // Called directly so that the rectangles OnPaint uses are derived from the finished controls.
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

// An outside run in m_pRun takes precedence. Otherwise one is made from the producer on first use
// and kept; with neither, the result is null and callers have to check for it.
CProductionRun* COutput_CreateDlg::Run()
{
    if (m_pRun)
        return m_pRun;
    if (!m_ownRun && m_pProducer)
        m_ownRun = std::make_unique<CAVProducerRun>(*m_pProducer);
    return m_ownRun.get();
}

void COutput_CreateDlg::OnSize(UINT type, int cx, int cy)
{
    CBaseSkinDlg::OnSize(type, cx, cy);
    CWnd* combo = GetDlgItem(IDC_CREATE_FINISH);
    CWnd* label = GetDlgItem(IDC_CREATE_STATUS);
    // Size messages can come before the controls exist, and the layout is measured from them.
    if (!combo || !label)
        return;
    CRect client, box, text;
    GetClientRect(&client);
    combo->GetWindowRect(&box);
    ScreenToClient(&box);
    label->GetWindowRect(&text);
    ScreenToClient(&text);
    m_rcPreview.SetRect(box.right + kMargin, box.top, client.right - kMargin, client.bottom - kMargin);
    m_rcStatus.SetRect(text.right + kMargin, text.top, box.right, text.bottom);
    // With the label's bottom at 50 the bar spans 65 to 80, and the DVD bar below it 95 to 110.
    m_rcBar.SetRect(text.left, text.bottom + kMargin, box.right, text.bottom + 2 * kMargin);
    m_rcDvdBar.SetRect(m_rcBar.left, m_rcBar.bottom + kMargin, m_rcBar.right, m_rcBar.bottom + kMargin + m_rcBar.Height());
}

CString COutput_CreateDlg::BarText() const
{
    CString text;
    text.Format("%.1f", m_fBarPercent.load());
    return text;
}

// Takes the lock because OnProduceProgress may be replacing the frame at the same time.
bool COutput_CreateDlg::HasPreviewFrame()
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    return m_pFrame != nullptr;
}

void COutput_CreateDlg::DrawBar(CDC& dc, Gdiplus::Graphics& graphics)
{
    DrawProgressBar(dc, graphics, m_rcBar, RGB(169, 169, 169), 255, RGB(173, 255, 47), m_fBarPercent.load(),
                    BarText(), RGB(255, 255, 255), true);
}

void COutput_CreateDlg::DrawDvdProgress(CDC& dc, Gdiplus::Graphics& graphics)
{
    const double percent = std::clamp(m_fDvdPercent.load(), 0.0, 100.0);
    CString label;
    label.Format("%.1f%%", percent);
    DrawProgressBar(dc, graphics, m_rcDvdBar, RGB(200, 200, 200), 200, RGB(100, 255, 100), percent, label,
                    RGB(255, 0, 0), false);
}

void COutput_CreateDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    {
        // Held for the whole drawing, since the progress callback could otherwise free the bitmap
        // while it is being painted. The block ends before the text is drawn, so the callback is
        // not kept waiting longer than needed.
        std::lock_guard<std::mutex> lock(m_frameLock);
        if (m_pFrame) {
            graphics.DrawImage(m_pFrame.get(), m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(),
                               m_rcPreview.Height());
        } else {
            Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
            graphics.FillRectangle(&black, m_rcPreview.left, m_rcPreview.top, m_rcPreview.Width(),
                                   m_rcPreview.Height());
        }
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(GetFont());
    DrawBar(dc, graphics);
    // The DVD bar remains visible after its run, until OnStart sets the percentage back to 0.
    if (m_bDvdRunning || m_fDvdPercent.load() > 0)
        DrawDvdProgress(dc, graphics);
    CRect status = m_rcStatus;
    // White on the page's grey: the status lies on a shade of the grey, as
    // the labels do.
    if (const CQorEditorApp* app = QorApp())
        app->FillLabelGround(&dc, m_strStatus, status, DT_LEFT, RGB(255, 255, 255));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(m_strStatus, &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

void COutput_CreateDlg::SetStatus(UINT id)
{
    m_strStatus = LoadText(id);
    InvalidateRect(&m_rcStatus);
}

// An id of -1 means no timer is set, so repeated calls do nothing.
void COutput_CreateDlg::StopTimer()
{
    if (m_nTimerId != -1) {
        KillTimer(kRunTimer);
        m_nTimerId = -1;
    }
}

// Brings the captions, the status and the running and paused flags back to ready. It leaves
// m_bMerging and m_bDvdRunning alone: StopRun calls it while a worker is still ending, and
// CheckWorkers or DvdEnded clears those flags.
void COutput_CreateDlg::EndRun()
{
    StopTimer();
    if (m_bRunning) {
        m_btnStart.SetWindowText(LoadText(IDS_CREATE_START));
        m_bRunning = 0;
    }
    if (m_bPaused) {
        m_btnPause.SetWindowText(LoadText(IDS_CREATE_PAUSE));
        m_bPaused = 0;
    }
    SetStatus(IDS_CREATE_READY);
    NotifyOwner();
}

// Posted rather than sent, so an owner that closes itself in response does not do so in the middle
// of the page's own handler.
void COutput_CreateDlg::NotifyOwner()
{
    if (HWND owner = ::GetParent(m_hWnd))
        ::PostMessageA(owner, kRunChanged, 0, 0);
}

void COutput_CreateDlg::Tell(UINT id) { Tell(LoadText(id)); }

void COutput_CreateDlg::Tell(const CString& text) { AfxMessageBox(text, MB_OK); }

void COutput_CreateDlg::PostRepaint(bool always)
{
    // At most one repaint every 40 ms (a production runs faster than the
    // page can paint), and one that has not been served is not repeated.
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The always argument skips this spacing but not the check for a pending repaint.
    if (!always && now - m_nLastRepaint.load() < kRepaintSpacingMs)
        return;
    m_nLastRepaint = now;
    // The flag is taken back when posting fails; otherwise no later repaint would be posted.
    if (m_bRepaintPosted.exchange(1) == 0 && !PostMessage(kWorkerRepaint, 0, 0))
        m_bRepaintPosted = 0;
}

// Handles a worker's end without waiting for the next timer tick, and also after EndRun has
// stopped the timer.
LRESULT COutput_CreateDlg::OnWorkerEnded(WPARAM, LPARAM)
{
    CheckWorkers();
    return 0;
}

LRESULT COutput_CreateDlg::OnWorkerRepaint(WPARAM, LPARAM)
{
    // Cleared before invalidating, so that a change arriving from now on can post its own repaint.
    m_bRepaintPosted = 0;
    InvalidateRect(&m_rcPreview, FALSE);
    InvalidateRect(&m_rcBar, FALSE);
    if (m_bDvdRunning)
        InvalidateRect(&m_rcDvdBar, FALSE);
    return 0;
}

// Asks whichever stage is active to stop and returns without waiting. A merge or DVD run ends
// later through kWorkerEnded, and m_bStopRequested tells CheckWorkers that its end was asked for.
void COutput_CreateDlg::StopRun()
{
    CProductionRun* run = Run();
    if (!IsBusy() || !run)
        return;
    if (m_bMerging) {
        run->StopMerge();
        m_bStopRequested = true;
    } else if (m_bDvdRunning) {
        if (m_pBurner)
            m_pBurner->Stop();
        m_bStopRequested = true;
    } else {
        run->Cancel();
        // A production that reached its end: its movie waited for the
        // merge, which takes the stop and leaves the output as it was (a
        // movie without sound was complete at the end of the run).
        if (m_bMergeRequested.exchange(0)) {
            m_bProductionDone = 0;
            run->StopMerge();
            m_bStopRequested = true;
            StartMerge();
        }
    }
    if (m_bStopRequested) {
        // Both buttons stay disabled until the worker's end is handled, so no new run can be
        // started while the old thread is finishing.
        m_btnStart.EnableWindow(FALSE);
        m_btnPause.EnableWindow(FALSE);
    }
    EndRun();
}

// Only asks; JoinWorkers does the waiting. Cancel depends on m_bRunning and StopMerge on
// m_bMerging, so call this before clearing those flags.
void COutput_CreateDlg::AskWorkersToStop()
{
    if (CProductionRun* run = Run()) {
        if (m_bRunning)
            run->Cancel();
        if (m_bMerging)
            run->StopMerge();
    }
    if (m_pBurner)
        m_pBurner->Stop();
}

// Serves as both Start and Stop, depending on m_bRunning. A start resets the state of the previous
// run, prepares the output path and begins production; the merge follows from OnTimer.
void COutput_CreateDlg::OnStart()
{
    CProductionRun* run = Run();
    if (m_bRunning) {
        StopRun();
        return;
    }
    // A stopped worker whose end has not been seen yet; a new run waits for
    // it.
    CheckWorkers();
    if (!run || !m_pSettings || m_bMerging || m_bDvdRunning)
        return;
    // Both thread objects must be joined before new threads are assigned to them, as assigning to
    // a joinable std::thread ends the process.
    JoinWorkers();
    // Flags, duration and frame sink are all set before run->Start, because progress can be
    // reported before that call returns.
    m_bProductionDone = 0;
    m_bMergeDone = 0;
    m_bMergeRequested = 0;
    m_bMergeSucceeded = 0;
    m_bMergeStopped = 0;
    m_bStopRequested = false;
    m_fBarPercent = 0;
    m_fDvdPercent = 0;
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_pFrame.reset();
    }
    m_nTimerId = static_cast<int>(SetTimer(kRunTimer, 500, nullptr));
    SetStatus(IDS_CREATE_CREATING);
    m_nDuration = run->Duration();
    run->SetFrameSink(&COutput_CreateDlg::OnProduceProgress, this);
    OutputSettings& settings = *m_pSettings;
    // Upload and disc runs produce into the temp folder under a name made from the tick count,
    // such as 123456.flv for target 2 or 123456.vob for target 3. A file or device run keeps the
    // path the wizard collected.
    if (settings.target == 3 || settings.target == 2) {
        CString file;
        file.Format("%s\\%u%s", run->TempFolder().GetString(), static_cast<unsigned>(GetTickCount()),
                    settings.target == 3 ? ".vob" : ".flv");
        CopySettingText(settings.outputPath, file);
    }
    // The merge, DVD and finishing stages read this copy, so they keep to what the run was started
    // with even if the wizard's settings change.
    m_runSettings = settings;
    m_bRunning = run->Start(m_pSettings) ? 1 : 0;
    Invalidate(FALSE);
    if (!m_bRunning) {
        EndRun();
        Tell(IDS_CREATE_START_FAILED);
        return;
    }
    m_btnStart.SetWindowText(LoadText(IDS_CREATE_STOP));
    // Remembered so that the DVD stage can use the video and a stopped or failed run can delete
    // it.
    if (settings.target == 3)
        m_strDvdVideo = settings.outputPath;
    NotifyOwner();
}

// The caption names what the next press will do; EndRun restores it if the run ends while paused.
void COutput_CreateDlg::OnPause()
{
    CProductionRun* run = Run();
    if (!run)
        return;
    if (m_bPaused) {
        run->Resume();
        m_btnPause.SetWindowText(LoadText(IDS_CREATE_PAUSE));
    } else {
        run->Pause();
        m_btnPause.SetWindowText(LoadText(IDS_CREATE_CONTINUE));
    }
    m_bPaused = !m_bPaused;
}

// Receives production progress with the page as context. It keeps a copy of the frame, updates the
// percentage and, at the end, sets the flags OnTimer waits for. It touches no controls, only
// locked or atomic state and a posted repaint.
int COutput_CreateDlg::OnProduceProgress(int64_t position, void* context, Gdiplus::Bitmap* frame)
{
    auto* page = static_cast<COutput_CreateDlg*>(context);
    if (!page)
        return 1;
    if (frame && frame->GetWidth() > 0 && frame->GetHeight() > 0) {
        // The copy is drawn before the lock is taken, so painting waits for no more than the
        // pointer exchange.
        auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(frame->GetWidth()),
                                                      static_cast<INT>(frame->GetHeight()), PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(copy.get());
            graphics.DrawImage(frame, 0, 0, static_cast<INT>(frame->GetWidth()), static_cast<INT>(frame->GetHeight()));
        }
        std::lock_guard<std::mutex> lock(page->m_frameLock);
        page->m_pFrame = std::move(copy);
    }
    const int64_t duration = page->m_nDuration.load();
    // Position 2500 of 10000 gives 25 percent. A duration of 0 counts as complete, which avoids
    // the division and still lets the run reach its merge.
    const double fraction = duration > 0 ? static_cast<double>(position) / static_cast<double>(duration) : 1.0;
    const double percent = std::clamp(100.0 * fraction, 0.0, 100.0);
    page->m_fBarPercent = percent;
    // Compared with slightly less than 100 because the quotient may be rounded. The flags do not
    // start the merge by themselves: OnTimer also waits until Producing() is false.
    if (percent > 99.999999) {
        page->m_bProductionDone = 1;
        page->m_bMergeRequested = 1;
    }
    // A call without a frame, or the final one, skips the 40 ms spacing so that the last state is
    // shown.
    page->PostRepaint(!frame || percent > 99.999999);
    return 1;
}

// Reuses the production bar for the merge. A total of 0 shows 0 percent here, unlike production,
// where an unknown duration counts as complete.
void COutput_CreateDlg::OnMergeProgress(int64_t current, int64_t total)
{
    m_fBarPercent = total > 0 ? std::clamp(100.0 * static_cast<double>(current) / static_cast<double>(total), 0.0, 100.0)
                              : 0.0;
    PostRepaint(current >= total);
}

// Looks for the end of production every 500 ms. Reaching the end leads to the merge; stopping
// short of it with a negative result is reported as a failure.
void COutput_CreateDlg::OnTimer(UINT_PTR id)
{
    if (id != kRunTimer) {
        CBaseSkinDlg::OnTimer(id);
        return;
    }
    CProductionRun* run = Run();
    if (!run)
        return;
    if (m_bProductionDone && !run->Producing()) {
        m_bProductionDone = 0;
        // Reading and clearing in one step means that either this handler or StopRun starts the
        // merge for a request, not both.
        if (m_bMergeRequested.exchange(0)) {
            if (run->Result() < 0) {
                // EndRun comes before the message box, whose message loop would otherwise let the
                // timer tick on with the run still marked as running.
                EndRun();
                Tell(IDS_CREATE_START_FAILED);
                return;
            }
            StartMerge();
        }
    } else if (m_bRunning && !m_bMerging && !m_bProductionDone && !run->Producing() && run->Result() < 0) {
        // The production ended short of its end: it failed.
        EndRun();
        Tell(IDS_CREATE_START_FAILED);
        return;
    }
    CheckWorkers();
}

// Handles the end of a worker on the window's thread. Exchanging the done flag lets several
// callers ask while each end is acted on once.
void COutput_CreateDlg::CheckWorkers()
{
    if (m_bMergeDone.exchange(0)) {
        // The wait is short, since the thread sets the done flag just before its last two posts.
        if (m_mergeThread.joinable())
            m_mergeThread.join();
        m_bMerging = false;
        // The callback captures this page, so it is removed once the thread that used it has
        // ended.
        Run()->SetMergeProgress(nullptr);
        const bool stopAsked = std::exchange(m_bStopRequested, false);
        m_btnStart.EnableWindow(TRUE);
        m_btnPause.EnableWindow(TRUE);
        // A stop that came once the output was complete ends the run as
        // finished, short of a DVD.
        const bool succeeded = m_bMergeSucceeded.load() != 0;
        // With a stop requested and the merge still successful, a disc run counts as stopped,
        // while a file run goes to MergeEnded(true). A merge that failed without being stopped
        // goes to MergeEnded(false).
        if (m_bMergeStopped || (stopAsked && succeeded && m_runSettings.target == 3))
            MergeStopped();
        else
            MergeEnded(succeeded);
        // MergeEnded may just have started the DVD thread; its end is looked at on a later call.
        return;
    }
    if (m_bDvdDone.exchange(0)) {
        if (m_dvdThread.joinable())
            m_dvdThread.join();
        DvdEnded(m_bDvdSucceeded.load() != 0, m_bStopRequested || m_bDvdStopped);
    }
}

// The busy flag and the progress callback are set before the thread starts, as the thread calls
// Merge straight away.
void COutput_CreateDlg::StartMerge()
{
    CProductionRun* run = Run();
    SetStatus(IDS_CREATE_MERGING);
    m_fBarPercent = 0;
    m_bMerging = true;
    run->SetMergeProgress([this](int64_t current, int64_t total) { OnMergeProgress(current, total); });
    m_mergeThread = std::thread(&COutput_CreateDlg::MergeThread, this);
}

UINT COutput_CreateDlg::MergeThread(LPVOID parameter)
{
    auto* page = static_cast<COutput_CreateDlg*>(parameter);
    // Run() returns the object StartMerge has already used, so none is created on this thread. A
    // result of 0 is success, kMergeStopped a stop, and anything else a failure.
    const int result = page->Run()->Merge();
    // The result is stored before the merge is told done.
    page->m_bMergeSucceeded = result == 0 ? 1 : 0;
    page->m_bMergeStopped = result == CProductionRun::kMergeStopped ? 1 : 0;
    page->m_bMergeDone = 1;
    page->PostRepaint(true);
    // Posted after the done flag is set, so that the handler finds it.
    page->PostMessage(kWorkerEnded, 0, 0);
    return 1;
}

void COutput_CreateDlg::MergeStopped()
{
    // A disc's video is of no further use.
    if (m_runSettings.target == 3 && !m_strDvdVideo.IsEmpty() && FileExists(m_strDvdVideo))
        DeleteFileA(m_strDvdVideo);
    // Told before the owner hears of the end: a wizard waiting to close
    // closes then.
    Tell(kMergeStoppedText);
    EndRun();
}

// Finishes the job after a merge. A failure is reported, a disc goes on to the DVD stage without
// EndRun because the job is still under way, and other targets open the output's folder and offer
// to play the result.
void COutput_CreateDlg::MergeEnded(bool succeeded)
{
    if (!succeeded) {
        EndRun();
        Tell(IDS_CREATE_MERGE_FAILED);
        return;
    }
    if (m_runSettings.target == 3) {
        StartDvd();
        return;
    }
    // Copied before the question below runs its own message loop, so the file played is the one
    // this merge made.
    const CString output = m_runSettings.outputPath;
    m_openFolder(GetFolderOfPath(output));
    EndRun();
    // Position 0 of the combo box asks for the sound; SND_ASYNC lets the question appear while it
    // plays.
    if (SendDlgItemMessage(IDC_CREATE_FINISH, CB_GETCURSEL) == kSoundReminder)
        sndPlaySoundA("SystemAsterisk", SND_ASYNC);
    CTipDlg question(this);
    question.m_bFixedWidth = TRUE;
    question.m_bTwoButtons = TRUE;
    question.m_strOkText = "Ok";
    question.m_strCancelText = "Cancel";
    question.m_arrLines.Add(LoadText(IDS_CREATE_PLAY));
    if (question.DoModal() != IDOK)
        return;
    // The player is created once and reused; keeping it as a member lets OnDestroy close its
    // window.
    if (!m_pPlayer)
        m_pPlayer = std::make_unique<CPreviewMediaDlg>(nullptr);
    m_pPlayer->m_strProgramFolder = Run()->ProgramFolder();
    m_pPlayer->m_strTempFolder = Run()->TempFolder();
    m_pPlayer->m_strMediaPath = output;
    m_pPlayer->PlayMedia();
}

void COutput_CreateDlg::StartDvd()
{
    CProductionRun* run = Run();
    const OutputSettings& s = m_runSettings;
    DvdRunOptions& options = m_dvdOptions;
    // Starts from default options, so nothing is carried over from an earlier disc.
    options = DvdRunOptions{};
    options.programFolder = run->ProgramFolder();
    options.workFolder = run->TempFolder();
    options.videos = {m_strDvdVideo};
    // TV standard index 1 means PAL and aspect index 0 means wide, matching what the wizard stored
    // from the disc page.
    options.pal = s.tvStandardIndex == 1;
    options.wide = s.aspectIndex == 0;
    options.qualityIndex = s.qualityIndex;
    options.label = s.dvdLabel;
    options.dvdFolder = s.outputFolder;
    options.burnerDevice = s.burnerDevice;
    options.createImage = s.createImage != 0;
    options.burnToDvd = s.burnToDvd != 0;
    m_bDvdRunning = true;
    m_bDvdStopped = 0;
    // The burner must exist before the thread starts, because RunDvd uses it at once and StopRun
    // reaches it to stop the run.
    m_pBurner = std::make_unique<CBurnManager>();
    // Start stays "Stop" for the DVD run; there is nothing to pause.
    m_btnPause.EnableWindow(FALSE);
    SetStatus(IDS_CREATE_BURNING);
    m_dvdThread = std::thread(&COutput_CreateDlg::DvdRunThread, this);
}

UINT COutput_CreateDlg::DvdRunThread(LPVOID parameter)
{
    auto* page = static_cast<COutput_CreateDlg*>(parameter);
    // Nonzero means success here, the reverse of Merge, where 0 does.
    const int made = page->RunDvd();
    page->m_bDvdSucceeded = made ? 1 : 0;
    // A stop counts only if no DVD was made; one that came too late leaves the run successful.
    page->m_bDvdStopped = !made && page->m_pBurner->StopRequested() ? 1 : 0;
    page->m_bDvdDone = 1;
    page->PostRepaint(true);
    page->PostMessage(kWorkerEnded, 0, 0);
    return 1;
}

int COutput_CreateDlg::RunDvd()
{
    return m_pBurner->MakeDvd(m_dvdOptions, [this](int value) {
        m_fDvdPercent = value;
        // Skips the 40 ms spacing, but a repaint still pending is not posted twice.
        PostRepaint(true);
    });
}

// Called after the DVD thread has been joined, which is why the burner can be released here. The
// flags are cleared before EndRun so that the owner finds the page idle when it gets the notice.
void COutput_CreateDlg::DvdEnded(bool succeeded, bool stopped)
{
    m_bDvdRunning = false;
    m_bStopRequested = false;
    m_pBurner.reset();
    m_btnStart.EnableWindow(TRUE);
    m_btnPause.EnableWindow(TRUE);
    EndRun();
    // OnWorkerRepaint leaves this bar out once m_bDvdRunning is false, so its final state is
    // invalidated here.
    InvalidateRect(&m_rcDvdBar);
    if (!succeeded) {
        // The produced video of a failed or stopped run is of no further
        // use.
        if (!m_strDvdVideo.IsEmpty() && FileExists(m_strDvdVideo))
            DeleteFileA(m_strDvdVideo);
        // A run the user stopped ends without a failure message.
        if (!stopped)
            Tell(IDS_CREATE_DVD_FAILED);
        return;
    }
    m_openFolder(m_runSettings.outputFolder);
}

// Blocks until both threads have ended. The workers post their messages instead of sending them,
// so they do not wait for the window's thread while it waits here.
void COutput_CreateDlg::JoinWorkers()
{
    if (m_mergeThread.joinable())
        m_mergeThread.join();
    if (m_dvdThread.joinable())
        m_dvdThread.join();
}

void COutput_CreateDlg::OnDestroy()
{
    // Each worker ends at its next pass once asked: the join is short.
    AskWorkersToStop();
    // Cleared after the workers were asked to stop, because AskWorkersToStop cancels production
    // only while this flag is set.
    m_bRunning = 0;
    StopTimer();
    JoinWorkers();
    // The ended workers' messages may no longer be handled once the window goes, so the flags are
    // cleared here instead of in CheckWorkers.
    m_bMerging = false;
    m_bDvdRunning = false;
    if (m_pPlayer && m_pPlayer->GetSafeHwnd())
        m_pPlayer->DestroyWindow();
    CBaseSkinDlg::OnDestroy();
}
