// The media library: task page 1 of the task-page container, media kept
// across projects as a tree of folders and files in a tree list with
// columns. The entries live in the project manager's library list and in
// the program folder's library file, which every change rewrites whole;
// the tree mirrors the list (list entry i is tree item m_arrTreeItems[i],
// and a folder always stands before its entries). Files come from the
// open dialog and from the clip bin (the pending-file record with
// WM_USER+689); the library file can be exported and another merged in.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/Control/TreeList/TLFrame.h"
#include "ReUse/kvtTimeline/ProjectRecords.h"

#include <memory>
#include <vector>

class CClipBinDlg;
class CPreviewMediaDlg;
class CQorProjManager;
struct PendingFileRecord;

class CMediaLib : public CDialog {
public:
    explicit CMediaLib(CWnd* parent = nullptr);
    ~CMediaLib() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    // Escape in the page leaves it as it is.
    void OnCancel() override {}

    // Commands.
    void OnImportMedia();
    void OnNewFolder();
    void OnExportLibrary();
    void OnImportLibrary();
    void OnGetOnlineMedia() {}
    void OnRename();
    void OnExportItem();
    void OnAddToLayers();
    void OnPreview();
    void OnProperties();
    void OnRemoveItem();
    void OnRemoveFolder();

    // A new folder (not yet written): the selected folder's first child,
    // else last at the top level.
    HTREEITEM AddFolderItem(const CString& name);
    // A new entry for the file at list index `position`, under the parent
    // item (before its other children unless `after` says otherwise), and
    // the library file rewritten. Null, with nothing added, for a path
    // longer than its field.
    HTREEITEM AddLibraryItem(const CString& path, HTREEITEM parentItem, const MediaLibItem* parentRecord, int position,
                             HTREEITEM after = TVI_FIRST);
    // Empties the list and reads the library file into it and the tree;
    // a missing or empty file gives (and writes) the three default folders.
    void LoadLibraryFile();
    void AddDefaultFolders();
    int IndexOfTreeItem(HTREEITEM item) const;
    // The selected media item's path when its file exists; otherwise an
    // empty text (with a message for no selection or a missing file).
    CString GetSelectedItemPath();
    void ShowItemMenu(int x, int y);
    void ShowFolderMenu(int x, int y);

    CTLFrame m_treeFrame;
    CSkinMenu m_menuItem;
    CSkinMenu m_menuFolder;
    CPoint m_ptLastMouse{-1, -1};
    CRect m_rcFolderMenuButton;
    CRect m_rcItemMenuButton;
    int m_nMenuButtonWidth = 24;
    int m_nMenuButtonHeight = 24;
    int m_nHoverTimer = -1;
    Gdiplus::Image* m_imgFolderMenu = nullptr;
    Gdiplus::Image* m_imgFolderMenuHot = nullptr;
    HWND m_hTimelineWnd = nullptr;
    PendingFileRecord* m_pPending = nullptr;
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strLibraryFile;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    CPreviewMediaDlg* m_pPreviewDlg = nullptr;
    // Where the preview's snapshots ("Catch") go.
    CClipBinDlg* m_pClipBin = nullptr;
    std::vector<HTREEITEM> m_arrTreeItems;
    HTREEITEM m_hCurItem = nullptr;
    int m_nCurIndex = -1;

protected:
    std::vector<MediaLibItem>& Records();
    CNewTreeListCtrl& Tree() { return m_treeFrame.m_tree; }
    // m_nCurIndex from the tree's selection; -1 when none.
    int RefreshSelection();
    bool IsFolderAt(int index);
    // Inserts an entry into the list, m_arrTreeItems and the tree.
    HTREEITEM InsertEntry(const MediaLibItem& record, int position, HTREEITEM parentItem, HTREEITEM after);
    // A file entry ready to insert; false for a path that does not fit.
    static bool MakeFileRecord(const CString& path, const MediaLibItem* parentRecord, MediaLibItem* record);
    // Removes the entries of the tree item and of every item beneath it.
    void RemoveBranch(HTREEITEM item);
    // Empties the list, m_arrTreeItems and the tree.
    void ClearLibrary();
    // Writes the list to the library file; "It is failed." when it fails.
    bool SaveLibrary();
    // A name for a new folder that no sibling under the parent has yet.
    CString NewFolderName(HTREEITEM parentItem);
    void TrackMenu(CSkinMenu& menu, UINT menuId, int x, int y, bool enabled);
    void LayoutPage();

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPendingFile(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The preview dialog the page made itself (none when one was handed in).
    std::unique_ptr<CPreviewMediaDlg> m_ownPreview;
    // The menu tracked now, which draws its items.
    CSkinMenu* m_pTrackedMenu = nullptr;
    // The list of a page that has no project manager.
    std::vector<MediaLibItem> m_unlinkedRecords;
};
