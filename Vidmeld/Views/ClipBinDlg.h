// The clip bin: task page 0 of the task-page container, the bin of media
// files gathered for the open project, shown newest first as thumbnails
// with their names. Files come in through the import command (a worker
// thread that checks files and makes thumbnails while the progress popup
// runs), the capture commands, the start-up samples and the preview and
// camera dialogs; they go on to the image document as layers or to the
// media library.
//
// Every change of the page's lists, its view, its report list and the
// project manager's clip-bin list happens on the page's own thread: the
// worker hands each prepared item over in order and the page adds it.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxWin.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTime.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Shell/SelectDlg.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CPreviewMediaDlg;
class CWinThread;
struct PendingFileRecord;

// The page's message that prepared items wait in its queue.
constexpr UINT WM_CLIPBIN_PREPARED = WM_USER + 1101;

class CClipBinDlg : public CDialog {
public:
    explicit CClipBinDlg(CWnd* parent = nullptr);
    ~CClipBinDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // The one entry of a file into the bin (page thread only).
    void AddMediaFile(const CString& path);
    void OnImportMedia();
    // The import procedure: on the page's thread it adds directly; on a
    // worker it prepares each item and hands it to the page.
    void ImportFiles(const CStringArray& list);
    static UINT ImportThreadProc(LPVOID page);
    void LoadSamples();
    void LoadClipBinFile();
    void ReloadClipBinFile();
    void OnRemoveFromClipBin();
    void ShowItemMenu();
    void OnProperties();
    void OnRecordScreen() {}
    void OnRecordVoice();
    void OnWebCamera();
    void OnCatchScreen();
    void OnCatchVideoFrame();
    void OnAddToLayers();
    void OnAddToMediaLibrary();
    // Waits for every import worker started by the page to end.
    void WaitForImports();
    // Asks the import workers to stop after the file in hand and waits for
    // them at most the milliseconds given (the destructor's wait); a worker
    // still busy then ends on its own, touching nothing of the page.
    void StopImports(DWORD milliseconds);
    // Empties the page's items, its report list and the manager's list.
    void ClearItems();
    // Runs the import procedure on a new worker over a copy of m_arrImport.
    void StartImportWorker();

    // The thumbnail of a path: the first frame of a video, the picture
    // scaled to 60 x 60; null for audio (the shared picture) and others.
    static Gdiplus::Image* MakeThumbnailOf(const CString& path, int kind);
    // The kind text of a path ("Video", "Audio", "Image", "Unknown").
    static CString KindText(const CString& path);

    CxSkinButton_VideoEditor m_btnWebCapture;
    CxSkinButton_VideoEditor m_btnRecordVoice;
    CxSkinButton_VideoEditor m_btnRecordScreen;
    CSkinListCtrlEx_VideoEditor m_listItems;
    CMenu m_menuClip;
    CPoint m_ptLastMouse{-1, -1};
    CRect m_rcClient;
    CRect m_rcMenuButton;
    int m_nMenuButtonWidth = 24;
    int m_nMenuButtonHeight = 24;
    CPtrArray m_arrThumbnails; // Gdiplus::Image* of item i, owned (the audio picture is shared)
    CPtrArray m_arrNameLists;
    CSelectDlg m_viewThumbs;
    int m_nViewMode = 0;
    CRect m_rcView;
    int m_nToolButtons = 3;
    CRect m_rcToolButtons[20];
    CStringArray m_arrTips;
    Gdiplus::Image* m_imgToolButtons[3] = {};
    int m_nHoverTimer = -1;
    Gdiplus::Image* m_imgAudio = nullptr;
    // What items without a thumbnail show: a video that does not decode
    // (0), a picture that does not read or a file of no known kind (1).
    Gdiplus::Image* m_imgStandIns[2] = {};
    CStringArray m_arrImport;
    CStringArray m_arrPaths;
    CStringArray m_arrNames;
    HWND m_hTimelineWnd = nullptr;
    PendingFileRecord* m_pPending = nullptr;
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strClipBinFile;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    CPreviewMediaDlg* m_pPreviewDlg = nullptr;

    // Seams for the dialogs behind the capture commands and for the clock;
    // each runs the real dialog unless replaced.
    // Screenshot: the dialog's result and its picture (owned by the caller).
    std::function<INT_PTR(Gdiplus::Bitmap** picture)> m_fnCatchScreen;
    // Voice: records into the path; the dialog's result.
    std::function<INT_PTR(const CString& path)> m_fnRecordVoice;
    std::function<INT_PTR()> m_fnWebCamera;
    std::function<CTime()> m_fnNow;
    // Told each progress value an import sets, in order (none by default).
    std::function<void(int progress)> m_fnProgressSet;

protected:
    // One file made ready off the page's thread.
    struct PreparedItem {
        CString path;
        Gdiplus::Image* thumbnail = nullptr; // owned until added
        int progress = -1;                   // set after the item, -1 none
        int refused = 0;                     // on the last: files that could not be read
        ~PreparedItem() { delete thumbnail; }
    };
    // What the page shares with its import workers (a worker holds it, not
    // the page): the queue of prepared items, the page's window and the
    // request to stop.
    struct ImportChannel {
        std::mutex mutex;
        std::deque<std::unique_ptr<PreparedItem>> prepared;
        HWND page = nullptr;
        std::atomic<bool> stop{false};
    };
    // The worker's part of the import: prepares each file and hands it to
    // the page through the channel, until the list ends or stop is asked.
    static void PrepareFiles(ImportChannel& channel, const CStringArray& list);

    void DoDataExchange(CDataExchange* dx) override;
    // Adds an item with its thumbnail (taken over; deleted when the path
    // is in the bin already).
    void AddItem(const CString& path, Gdiplus::Image* thumbnail);
    // Rewrites the manager's list from the page's items when it no longer
    // matches them.
    void SyncManagerList();
    static ClipBinItem MakeClipBinItem(const CString& path);
    // The selected index, or -1 after the message for no selection or
    // when it lies past the items.
    int SelectedIndex();
    static void DeliverPrepared(ImportChannel& channel, std::unique_ptr<PreparedItem> item);
    // Says that files of an import could not be read (none: nothing).
    void TellRefused(int refused);
    void LayoutPage();
    CString CaptureName(const CString& folder, const CString& stamp, const CString& extension) const;
    CTime Now() const;
    Gdiplus::Image* AudioPicture();
    // The shared picture of an item of a kind without a thumbnail.
    Gdiplus::Image* StandInPicture(int kind);
    // Whether a thumbnail is one of the shared pictures, which the items do
    // not own.
    bool SharedPicture(const void* thumbnail) const;
    static void OnThumbDblClick(void* page);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnPrepared(WPARAM, LPARAM);
    afx_msg void OnListRightClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void SetProgress(int value);

    // The preview dialog the page made itself (none when one was handed in).
    std::unique_ptr<CPreviewMediaDlg> m_ownPreview;
    DWORD m_nPageThread = 0;
    std::shared_ptr<ImportChannel> m_channel = std::make_shared<ImportChannel>();
    std::vector<CWinThread*> m_workers;
};
