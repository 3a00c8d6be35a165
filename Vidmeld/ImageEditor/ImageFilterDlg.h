// The image-filter page of the task-page container: three buttons open the
// "Colors", "Filters" and "xImageTools" menus, whose commands change the
// picture of the current image layer. Each command takes a working copy of
// the layer's picture; filter commands (after their parameter dialog where
// they have one) run the command engine on a worker thread, whose result
// the page puts back into the layer on its own thread; direct commands
// change the copy here and put it back as well. One command runs at a
// time: a command that arrives while a worker runs is refused; the wait
// cursor shows over the page meanwhile. A running filter stops on request
// (Esc, which the main window passes on, or the page going away): its
// picture is dropped and the layer keeps its own. Every run that ends
// (finished, failed or stopped) broadcasts WM_USER+4004.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/WinSync.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "Vidmeld/CxImageDlg/GraphDataExtraction.h"
#include "Vidmeld/ImageEditor/XImageManager.h"

#include <cstdint>
#include <functional>
#include <memory>

class CQorProjManager;
class CPreviewMediaDlg;
class CVidmeldProjMan;
struct ImageLayer;
struct PendingFileRecord;
namespace Gdiplus {
class Bitmap;
}

class CImageFilterDlg : public CDialog {
public:
    // How a command travels: the worker runs it, a parameter dialog comes
    // first, or the page runs it on the working copy itself, from a menu
    // or (Off) from no menu.
    enum class Route { None, Worker, DialogWorker, Direct, Off };
    // The page's commands: ids 32771 to 33035 go to RunCommand.
    static constexpr UINT kFirstCommand = 32771;
    static constexpr UINT kLastCommand = 33035;
    // Posted to the page when its worker has finished.
    static constexpr UINT kMsgWorkerDone = WM_APP + 48;
    // The framework's copy, undo and redo commands, which no menu offers.
    static constexpr UINT kCmdCopy = 57634;
    static constexpr UINT kCmdUndo = 57643;
    static constexpr UINT kCmdRedo = 57644;
    static constexpr int kUndoSlots = 10;
    // How long the page waits for a worker that was asked to stop, and
    // for one that has said it is done to end.
    static constexpr DWORD kStopWait = 5000;
    // The page's tool modes set by the commands without a menu (32869,
    // 32871, 32874 and 32916 set 0, 1, 2 and 4), the text and flood-fill
    // commands among them.
    static constexpr int kToolText = 3;
    static constexpr int kToolFloodFill = 5;

    explicit CImageFilterDlg(CWnd* parent = nullptr);
    ~CImageFilterDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Esc stops a running filter (and does nothing else).
    void OnCancel() override { StopWorker(); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    static Route RouteOf(UINT id);
    // Runs one command on the current image layer; 0 when it was dropped
    // (no image layer, a worker running, a cancelled dialog).
    int RunCommand(UINT id);
    // -1 without a current image layer with a picture; else a new working
    // copy of its picture (over white, alpha kept) and 0.
    int PrepareWorkImage();
    // The handler of a command on the working copy there is (RunCommand
    // after PrepareWorkImage); 0 when it did nothing.
    int RunHandler(UINT id);
    // Asks a running filter to stop; the result it would have given is
    // dropped when it ends.
    void StopWorker();
    // Waits (bounded by the caller's patience: at most `milliseconds`) for
    // a running worker and hands its result over; true when none runs.
    bool WaitForWorker(DWORD milliseconds);
    bool WorkerRunning() const { return m_hWorker != nullptr; }
    // Whether the last worker to end was stopped before its result.
    bool LastRunStopped() const { return m_bLastRunStopped; }

    // The links the container hands its pages.
    PendingFileRecord* m_pPending = nullptr;
    CQorProjManager* m_pProjManager = nullptr;
    CPreviewMediaDlg* m_pPreviewDlg = nullptr;
    HWND m_hTimelineWnd = nullptr;
    CString m_strLibraryFile;
    CString m_strProgramFolder;
    CString m_strTempFolder;

    CStringArray m_arrCaptions;
    CRect m_arrButtonRects[3];
    CRect m_rcHover;
    CSkinMenu m_menu;
    ImageKit::KitImage* m_pWorkImage = nullptr;
    HANDLE m_hWorker = nullptr;
    int m_nPendingCommand = 0;
    FilterParams* m_pFilterParams = nullptr;
    CXImageManager m_engine;
    // The settings of the graph data extraction: the two ranges 0 to 100,
    // the level 200 and three flags set.
    GraphDataSettings m_extractSettings;
    // The repair and JPEG compression dialogs reopen with the values last
    // confirmed: radius 0.25, 2 passes and quality 50 at first.
    float m_fRepairRadius = 0.25f;
    int m_nRepairIterations = 2;
    float m_fJpegQuality = 50.0f;
    // The EXIF record of the page's JPEG picture, which holds none.
    ImageKit::ExifInfo m_jpegExif;
    // Snapshots of the working copy for undo and the current level. No
    // command stores a snapshot, so the slots stay empty and undo and redo
    // find nothing to swap.
    std::unique_ptr<ImageKit::KitImage> m_arrUndo[kUndoSlots];
    int m_nUndoLevel = 0;
    // The tool mode the commands without a menu last set.
    int m_nToolMode = 0;
    // The zoom factor that commands 32786 to 32788 step.
    float m_fZoom = 1.0f;
    // The toggles of commands 32771, 32919 and 33033 (the first and the
    // last shown as check marks).
    bool m_arrToggles[3] = {};
    // The frame of a multi-frame working copy that commands 33029 and
    // 33030 last copied into it.
    int m_nFrame = 0;
    // How long the last direct command's kit work took, never shown.
    double m_dDirectMilliseconds = 0;
    // Called on a worker's thread before its filter runs (tests hold a
    // worker there).
    std::function<void()> m_onWorkerStart;
    // The text tool's font, colour and text.
    LOGFONTA m_textToolFont{};
    COLORREF m_textToolColour = 0;
    CString m_strTextToolText;
    // The flood-fill tool's settings.
    struct FloodFillRecord {
        COLORREF colour = 0;
        uint8_t tolerance = 0;
        uint8_t opacity = 0;
        int select = 0;
    } m_fill;

protected:
    // The worker's procedure; its argument is a heap copy of the page's
    // handle on the run, which the worker frees.
    static unsigned __stdcall FilterWorkerProc(void* run);
    void StartWorker(UINT id);
    // Puts the working copy back into the layer it was taken from when that
    // layer is still in the current document with the same picture; the
    // copy is released either way when it was a worker's.
    void PutBack(std::unique_ptr<Gdiplus::Bitmap> result);
    // WM_USER+4004 with the index of the layer the filter ran on.
    void NotifyFilteredLayer();
    int RunDialogCommand(UINT id);
    // The threshold dialog's statistics of the working copy: its mean
    // lightness and its optimal thresholds without and with a contrast
    // mask; false when the mask cannot be made.
    bool MeasureThreshold(uint8_t& mean, long& optimal, long& masked) const;
    int RunDirectCommand(UINT id);
    int RunOffCommand(UINT id);
    // Combine and the JPEG compression trial: false when their dialog was
    // cancelled; changed when the working copy took the result.
    bool RunCombine(bool& changed);
    bool RunJpegTrial(bool& changed);
    void ShowMenu(int button);
    int ButtonAt(CPoint point) const;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnWorkerDone(WPARAM, LPARAM);
    // The wait cursor over the page while a worker runs.
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    // The working copy (its selection's box when it has one) to the
    // clipboard as a device-independent bitmap.
    afx_msg void OnEditCopy();
    // Swap the working copy with the snapshot below or at the undo level
    // when that slot holds one.
    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    DECLARE_MESSAGE_MAP()

private:
    // Where the working copy came from.
    CVidmeldProjMan* m_pSourceDoc = nullptr;
    ImageLayer* m_pSourceLayer = nullptr;
    void* m_pSourcePicture = nullptr;
    // What the running worker shares with the page (see the source).
    struct FilterRun;
    std::shared_ptr<FilterRun> m_run;
    bool m_bLastRunStopped = false;
    // The cursor the wait cursor replaced when the running worker started.
    HCURSOR m_hCursorBeforeRun = nullptr;
};
