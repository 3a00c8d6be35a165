#include "Vidmeld/Views/MediaLib.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "ReUse/FileDialogs.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/ButtonPicture.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Shell/HoverSpots.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/Views/MediaLibraryFile.h"
#include "Vidmeld/Views/RenameDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

constexpr UINT_PTR kMediaLibHoverTimer = 200;
constexpr int kFolderIcon = 0;
constexpr int kOpenFolderIcon = 1;
constexpr int kMediaIcon = 2;
constexpr char kImportFilter[] = "All Image Files\0*.bmp;*.png;*.jpg;*.gif\0";
constexpr char kLibraryFilter[] = "mlb(*.mlb)\0*.mlb\0";
constexpr char kAnyFileFilter[] = "All File(*.*)\0*.*\0";

void Say(UINT id) { AfxMessageBox(LoadText(id), MB_OK); }

} // namespace

BEGIN_MESSAGE_MAP(CMediaLib, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DESTROY()
    ON_MESSAGE(kMsgClipBinChanged, OnPendingFile)
END_MESSAGE_MAP()

CMediaLib::CMediaLib(CWnd* parent) : CDialog(IDD_MEDIALIB, parent)
{
    // The tree list as the program's tree lists are dressed: sort marks in
    // the header, white-masked item images, a flat header with white text.
    const int headerImage[5] = {IDB_HEADER_SORT, 16, 10, static_cast<int>(RGB(0, 0, 0)), 0};
    const int treeImage[5] = {IDB_TREE_ITEMS, 16, 10, static_cast<int>(RGB(255, 255, 255)), TVSIL_NORMAL};
    std::copy(std::begin(headerImage), std::end(headerImage), m_treeFrame.m_headerImage);
    std::copy(std::begin(treeImage), std::end(treeImage), m_treeFrame.m_treeImage);
    Tree().SetHeaderColor(180, 180, 180, 0);
    Tree().m_wndHeader.m_crText = RGB(255, 255, 255);
}

CMediaLib::~CMediaLib()
{
    delete m_imgFolderMenu;
    delete m_imgFolderMenuHot;
}

std::vector<MediaLibItem>& CMediaLib::Records()
{
    return m_pProjManager ? m_pProjManager->m_mediaLibItems : m_unlinkedRecords;
}

BOOL CMediaLib::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    CRect client, place;
    GetClientRect(&client);
    if (CWnd* placeholder = GetDlgItem(IDC_LIB_TREE)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    place.right = client.right - 30;
    place.bottom = client.bottom - 40;
    m_treeFrame.AttachToDlgItem(IDC_LIB_TREE, this, place);
    if (CQorEditorApp* app = QorApp()) {
        Tree().m_ppIcons = app->m_pSmallIcons;
        Tree().m_nIconCount = app->m_nSmallIconCount;
    }
    Tree().InsertColumn(0, LoadText(IDS_COLUMN_NAME), 0, 350);
    Tree().InsertColumn(1, LoadText(IDS_COLUMN_TYPE), 0, 200);
    for (auto [id, image] : {std::pair{IDP_LIBRARY_MENU, &m_imgFolderMenu}, std::pair{IDP_LIBRARY_MENU_HOT, &m_imgFolderMenuHot}}) {
        Gdiplus::Image* loaded = nullptr;
        if (LoadResourceImage(id, "png", &loaded) && loaded) {
            delete *image;
            *image = loaded->GetThumbnailImage(m_nMenuButtonWidth, m_nMenuButtonHeight, nullptr, nullptr);
        }
        delete loaded;
    }
    // Earlier runs' entries come back before the first change rewrites the file.
    LoadLibraryFile();
    LayoutPage();
    return TRUE;
}

void CMediaLib::OnDestroy()
{
    if (m_pProjManager)
        m_pProjManager->RemoveView(GetSafeHwnd());
    Default();
}

// ---- The list, the tree and the file ----

int CMediaLib::IndexOfTreeItem(HTREEITEM item) const
{
    if (!item)
        return -1;
    const auto found = std::find(m_arrTreeItems.begin(), m_arrTreeItems.end(), item);
    return found == m_arrTreeItems.end() ? -1 : static_cast<int>(found - m_arrTreeItems.begin());
}

int CMediaLib::RefreshSelection()
{
    HTREEITEM selected = Tree().GetSafeHwnd() ? Tree().GetSelectedItem() : nullptr;
    m_nCurIndex = IndexOfTreeItem(selected);
    if (m_nCurIndex >= static_cast<int>(Records().size()))
        m_nCurIndex = -1;
    return m_nCurIndex;
}

bool CMediaLib::IsFolderAt(int index)
{
    return index >= 0 && index < static_cast<int>(Records().size()) && Records()[index].FolderFlag() == 1;
}

HTREEITEM CMediaLib::InsertEntry(const MediaLibItem& record, int position, HTREEITEM parentItem, HTREEITEM after)
{
    std::vector<MediaLibItem>& records = Records();
    position = std::clamp(position, 0, static_cast<int>(records.size()));
    const bool folder = record.FolderFlag() == 1;
    HTREEITEM item = Tree().InsertItem(record.Name(), folder ? kFolderIcon : kMediaIcon, parentItem, after);
    records.insert(records.begin() + position, record);
    m_arrTreeItems.insert(m_arrTreeItems.begin() + position, item);
    if (parentItem && parentItem != TVI_ROOT) {
        if (!(Tree().GetItemState(parentItem, TVIS_EXPANDED) & TVIS_EXPANDED))
            Tree().Expand(parentItem, TVE_EXPAND);
        if (CTLItem* parent = Tree().GetItemRecord(parentItem))
            parent->m_nIcon = kOpenFolderIcon;
    }
    return item;
}

bool CMediaLib::MakeFileRecord(const CString& path, const MediaLibItem* parentRecord, MediaLibItem* record)
{
    if (path.IsEmpty() || path.GetLength() > kLibraryTextRoom)
        return false;
    record->Clear();
    record->SetIdentifier(NewLibraryIdentifier());
    if (parentRecord)
        std::memcpy(record->Bytes() + 32, parentRecord->Bytes(), 32);
    record->SetName(CutAtWholeCharacter(GetFileNameOfPath(path), kLibraryTextRoom));
    record->SetPath(path);
    record->SetFolderFlag(0);
    return true;
}

HTREEITEM CMediaLib::AddFolderItem(const CString& name)
{
    const int index = RefreshSelection();
    MediaLibItem record;
    record.SetIdentifier(NewLibraryIdentifier());
    record.SetName(CutAtWholeCharacter(name, kLibraryTextRoom));
    record.SetFolderFlag(1);
    if (IsFolderAt(index)) {
        std::memcpy(record.Bytes() + 32, Records()[index].Bytes(), 32);
        return InsertEntry(record, index + 1, m_arrTreeItems[index], TVI_FIRST);
    }
    return InsertEntry(record, static_cast<int>(Records().size()), TVI_ROOT, TVI_LAST);
}

HTREEITEM CMediaLib::AddLibraryItem(const CString& path, HTREEITEM parentItem, const MediaLibItem* parentRecord,
                                    int position, HTREEITEM after)
{
    MediaLibItem record;
    if (!MakeFileRecord(path, parentRecord, &record))
        return nullptr;
    HTREEITEM item = InsertEntry(record, position, parentItem, after);
    SaveLibrary();
    return item;
}

bool CMediaLib::SaveLibrary()
{
    if (WriteLibraryFile(m_strLibraryFile, Records()))
        return true;
    Say(IDS_LIB_FAILED);
    return false;
}

void CMediaLib::ClearLibrary()
{
    Records().clear();
    m_arrTreeItems.clear();
    if (Tree().GetSafeHwnd())
        Tree().DeleteAllItems();
    m_hCurItem = nullptr;
    m_nCurIndex = -1;
}

void CMediaLib::AddDefaultFolders()
{
    for (UINT id : {IDS_KIND_VIDEO, IDS_KIND_AUDIO, IDS_KIND_IMAGE})
        AddFolderItem(LoadText(id));
}

void CMediaLib::LoadLibraryFile()
{
    ClearLibrary();
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(m_strLibraryFile, &size, &buffer) || size == 0) {
        delete[] buffer;
        // The first start, or a library emptied to nothing.
        AddDefaultFolders();
        SaveLibrary();
        return;
    }
    const std::vector<MediaLibItem> records = ReadLibraryImage(buffer, size);
    delete[] buffer;
    const std::vector<int> parents = FindLibraryParents(records);
    // The tree lays itself out once, after the last entry.
    Tree().SetRedraw(FALSE);
    for (size_t i = 0; i < records.size(); ++i) {
        HTREEITEM parent = parents[i] < 0 ? TVI_ROOT : m_arrTreeItems[static_cast<size_t>(parents[i])];
        InsertEntry(records[i], static_cast<int>(i), parent, TVI_LAST);
    }
    Tree().SetRedraw(TRUE);
    // A file of unreadable records only: the defaults show, and the file is
    // rewritten only by the next change.
    if (Records().empty())
        AddDefaultFolders();
}

void CMediaLib::RemoveBranch(HTREEITEM item)
{
    std::vector<int> indices;
    std::function<void(HTREEITEM)> collect = [&](HTREEITEM at) {
        const int index = IndexOfTreeItem(at);
        if (index >= 0)
            indices.push_back(index);
        for (HTREEITEM child = Tree().GetChildItem(at); child; child = Tree().GetNextSiblingItem(child))
            collect(child);
    };
    collect(item);
    std::sort(indices.rbegin(), indices.rend());
    for (int index : indices) {
        Records().erase(Records().begin() + index);
        m_arrTreeItems.erase(m_arrTreeItems.begin() + index);
    }
    Tree().DeleteItem(item);
    m_hCurItem = nullptr;
    m_nCurIndex = -1;
}

CString CMediaLib::NewFolderName(HTREEITEM parentItem)
{
    const CString base = LoadText(IDS_LIB_NEW_FOLDER);
    auto taken = [&](const CString& name) {
        HTREEITEM first = parentItem == TVI_ROOT ? Tree().GetRootItem() : Tree().GetChildItem(parentItem);
        for (HTREEITEM item = first; item; item = Tree().GetNextSiblingItem(item))
            if (Tree().GetItemText(item, 0) == name)
                return true;
        return false;
    };
    CString name = base;
    for (int n = 2; taken(name); ++n)
        name.Format("%s (%d)", base.GetString(), n);
    return name;
}

// ---- Commands ----

BOOL CMediaLib::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_LIB_IMPORTMEDIA: OnImportMedia(); break;
    case ID_LIB_NEWFOLDER: OnNewFolder(); break;
    case ID_LIB_EXPORTLIBRARY: OnExportLibrary(); break;
    case ID_LIB_IMPORTLIBRARY: OnImportLibrary(); break;
    case ID_LIB_ONLINEMEDIA: OnGetOnlineMedia(); break;
    case ID_LIB_RENAMEITEM:
    case ID_LIB_RENAMEFOLDER: OnRename(); break;
    case ID_LIB_EXPORTITEM: OnExportItem(); break;
    case ID_LIB_ADDTOLAYERS: OnAddToLayers(); break;
    case ID_LIB_PREVIEW: OnPreview(); break;
    case ID_LIB_PROPERTIES: OnProperties(); break;
    case ID_LIB_REMOVEITEM: OnRemoveItem(); break;
    case ID_LIB_REMOVEFOLDER: OnRemoveFolder(); break;
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CMediaLib::OnNewFolder()
{
    const int index = RefreshSelection();
    AddFolderItem(NewFolderName(IsFolderAt(index) ? m_arrTreeItems[index] : TVI_ROOT));
    SaveLibrary();
}

void CMediaLib::OnImportMedia()
{
    const int index = RefreshSelection();
    if (!IsFolderAt(index)) {
        Say(IDS_SELECT_ITEM);
        return;
    }
    CStringArray paths;
    if (!ShowOpenFilesDialog(GetSafeHwnd(), kImportFilter, paths))
        return;
    // Each file goes in as the folder's first child: the last chosen ends up first.
    const MediaLibItem folder = Records()[index];
    HTREEITEM folderItem = m_arrTreeItems[index];
    bool refused = false;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        MediaLibItem record;
        if (MakeFileRecord(paths[i], &folder, &record))
            InsertEntry(record, index + 1, folderItem, TVI_FIRST);
        else
            refused = true;
    }
    if (SaveLibrary() && refused)
        Say(IDS_LIB_FAILED);
}

LRESULT CMediaLib::OnPendingFile(WPARAM, LPARAM)
{
    if (!m_pPending || m_pPending->kind != 0 || !m_pPending->text)
        return 0;
    const CString path(m_pPending->text);
    delete[] m_pPending->text;
    m_pPending->text = nullptr;
    m_pPending->length = 0;

    const int index = RefreshSelection();
    HTREEITEM added = nullptr;
    if (IsFolderAt(index)) {
        const MediaLibItem folder = Records()[index];
        added = AddLibraryItem(path, m_arrTreeItems[index], &folder, index + 1);
    } else if (index >= 0) {
        // A media item: the first entry of its folder, or of the top level.
        const int folderIndex = IndexOfTreeItem(Tree().GetParentItem(m_arrTreeItems[index]));
        if (folderIndex >= 0) {
            const MediaLibItem folder = Records()[folderIndex];
            added = AddLibraryItem(path, m_arrTreeItems[folderIndex], &folder, folderIndex + 1);
        } else {
            added = AddLibraryItem(path, TVI_ROOT, nullptr, 0);
        }
    } else {
        added = AddLibraryItem(path, TVI_ROOT, nullptr, static_cast<int>(Records().size()), TVI_LAST);
    }
    if (!added)
        Say(IDS_LIB_FAILED);
    return added ? 1 : 0;
}

void CMediaLib::OnImportLibrary()
{
    char chosen[MAX_PATH] = {};
    if (!ShowOpenFileDialog(GetSafeHwnd(), kLibraryFilter, chosen, sizeof chosen, FALSE))
        return;
    DWORD size = 0;
    BYTE* buffer = nullptr;
    ReadWholeFile(chosen, &size, &buffer);
    const bool mergeable = IsMergeableLibraryImage(buffer, size);
    std::vector<MediaLibItem> merged = Records();
    if (mergeable) {
        const std::vector<MediaLibItem> imported = ReadLibraryImage(buffer, size);
        merged.insert(merged.end(), imported.begin(), imported.end());
    }
    delete[] buffer;
    if (!mergeable || !WriteLibraryFile(m_strLibraryFile, merged)) {
        Say(IDS_LIB_FAILED);
        return;
    }
    LoadLibraryFile();
}

void CMediaLib::OnExportLibrary()
{
    char chosen[MAX_PATH] = {};
    const bool written =
        ShowSaveFileDialog(GetSafeHwnd(), kLibraryFilter, chosen, sizeof chosen) && WriteLibraryFile(chosen, Records());
    Say(written ? IDS_LIB_DONE : IDS_LIB_FAILED);
}

void CMediaLib::OnRename()
{
    const int index = RefreshSelection();
    if (index < 0) {
        Say(IDS_SELECT_ITEM);
        return;
    }
    CRenameDlg dialog(nullptr);
    dialog.m_strOldName = Records()[index].Name();
    if (dialog.DoModal() != IDOK)
        return;
    const CString name = CutAtWholeCharacter(dialog.m_strNewName, kLibraryTextRoom);
    Records()[index].SetName(name);
    m_hCurItem = m_arrTreeItems[index];
    Tree().SetItemText(m_hCurItem, 0, name);
    SaveLibrary();
}

void CMediaLib::OnRemoveItem()
{
    const int index = RefreshSelection();
    if (index < 0) {
        Say(IDS_SELECT_ITEM);
        return;
    }
    m_hCurItem = m_arrTreeItems[index];
    if (IsFolderAt(index) && AfxMessageBox(LoadText(IDS_LIB_DELETE_FOLDER), MB_YESNO) != IDYES)
        return;
    RemoveBranch(m_hCurItem);
    SaveLibrary();
}

void CMediaLib::OnRemoveFolder()
{
    const int index = RefreshSelection();
    if (index < 0) {
        Say(IDS_SELECT_ITEM);
        return;
    }
    if (!IsFolderAt(index))
        return;
    m_hCurItem = m_arrTreeItems[index];
    if (Tree().ItemHasChildren(m_hCurItem)) {
        Say(IDS_LIB_EMPTY_FOLDER);
        return;
    }
    RemoveBranch(m_hCurItem);
    SaveLibrary();
}

CString CMediaLib::GetSelectedItemPath()
{
    const int index = RefreshSelection();
    if (index < 0) {
        Say(IDS_SELECT_ITEM);
        return CString();
    }
    if (IsFolderAt(index))
        return CString();
    const CString path = Records()[index].Path();
    if (!FileExists(path)) {
        Say(IDS_LIB_FILE_MISSING);
        return CString();
    }
    return path;
}

void CMediaLib::OnExportItem()
{
    const CString path = GetSelectedItemPath();
    if (path.IsEmpty())
        return;
    char chosen[MAX_PATH] = {};
    if (!ShowSaveFileDialog(GetSafeHwnd(), kAnyFileFilter, chosen, sizeof chosen))
        return;
    CString target = chosen;
    // The dialog gives a new name the pattern's ".*"; the copy keeps the
    // source's extension in its place.
    if (target.Right(2) == ".*")
        target = target.Left(target.GetLength() - 2);
    CString extension = GetFileExtension(path);
    extension.MakeLower();
    CString lower = target;
    lower.MakeLower();
    if (lower.Right(extension.GetLength()) != extension)
        target += extension;
    if (FileExists(target) && AfxMessageBox(LoadText(IDS_LIB_FILE_EXISTS), MB_YESNO) != IDYES)
        return;
    if (!RewriteFileSafely(target, FALSE, [&](LPCSTR temporary) { return CopyFileA(path, temporary, FALSE); }))
        Say(IDS_LIB_FAILED);
}

void CMediaLib::OnAddToLayers()
{
    const CString path = GetSelectedItemPath();
    if (path.IsEmpty())
        return;
    AddFileToLayers(path, m_pPending, m_hTimelineWnd);
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgRepaintRect, 0, 0);
}

void CMediaLib::OnPreview()
{
    const CString path = GetSelectedItemPath();
    if (path.IsEmpty())
        return;
    if (!m_pPreviewDlg) {
        m_ownPreview = std::make_unique<CPreviewMediaDlg>(nullptr);
        m_pPreviewDlg = m_ownPreview.get();
    }
    m_pPreviewDlg->m_strProgramFolder = m_strProgramFolder;
    m_pPreviewDlg->m_strTempFolder = m_strTempFolder;
    m_pPreviewDlg->m_strMediaPath = path;
    if (m_pClipBin)
        m_pPreviewDlg->m_pClipBin = m_pClipBin;
    if (!m_pPreviewDlg->GetSafeHwnd())
        m_pPreviewDlg->Create(IDD_PREVIEWMEDIA, this);
    m_pPreviewDlg->ResetState();
    m_pPreviewDlg->PlayMedia();
}

void CMediaLib::OnProperties()
{
    const CString path = GetSelectedItemPath();
    if (path.IsEmpty())
        return;
    if (CQorEditorApp* app = QorApp())
        app->ShowMediaProperties(path);
}

// ---- Menus ----

void CMediaLib::TrackMenu(CSkinMenu& menu, UINT menuId, int x, int y, bool enabled)
{
    const bool selected = RefreshSelection() >= 0;
    menu.InstallHook(AfxGetInstanceHandle(), TRUE);
    if (menu.LoadMenu(menuId)) {
        CMenu* popup = menu.GetSubMenu(0);
        if (popup && selected)
            for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
                popup->EnableMenuItem(i, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        menu.MakeOwnerDraw(menu.GetSafeHmenu(), FALSE);
        if (popup) {
            m_pTrackedMenu = &menu;
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, this);
            m_pTrackedMenu = nullptr;
        }
        menu.DestroyMenu();
    }
    menu.RemoveHook();
}

void CMediaLib::ShowItemMenu(int x, int y)
{
    const int index = RefreshSelection();
    TrackMenu(m_menuItem, IDR_LIBRARY_ITEM_MENU, x, y, !IsFolderAt(index));
}

void CMediaLib::ShowFolderMenu(int x, int y)
{
    const int index = RefreshSelection();
    TrackMenu(m_menuFolder, IDR_LIBRARY_MENU, x, y, IsFolderAt(index));
}

BOOL CMediaLib::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_RBUTTONUP && m_treeFrame.GetSafeHwnd() &&
        (msg->hwnd == Tree().GetSafeHwnd() || msg->hwnd == m_treeFrame.GetSafeHwnd())) {
        // The tree took the mouse on the press; the menu needs it back.
        if (::GetCapture() == msg->hwnd)
            ::ReleaseCapture();
        CPoint at(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
        ::ClientToScreen(msg->hwnd, &at);
        if (Tree().GetSelectedItem())
            ShowItemMenu(at.x, at.y);
        else
            ShowFolderMenu(at.x, at.y);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CMediaLib::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (id == 0 && m_pTrackedMenu && item && item->CtlType == ODT_MENU)
        m_pTrackedMenu->DrawItem(item);
    else
        CDialog::OnDrawItem(id, item);
}

void CMediaLib::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (id == 0 && m_pTrackedMenu && item && item->CtlType == ODT_MENU)
        m_pTrackedMenu->MeasureItem(item);
    else
        CDialog::OnMeasureItem(id, item);
}

// ---- Layout, painting and the mouse ----

void CMediaLib::OnSize(UINT, int, int)
{
    Default();
    LayoutPage();
}

void CMediaLib::LayoutPage()
{
    m_rcFolderMenuButton.SetRect(0, 0, m_nMenuButtonWidth, m_nMenuButtonHeight);
    m_rcItemMenuButton.SetRect(36, 0, 36 + m_nMenuButtonWidth, m_nMenuButtonHeight);
    if (!m_treeFrame.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_treeFrame.MoveWindow(20, 34, client.Width() - 30, client.Height() - 40, TRUE);
}

void CMediaLib::OnPaint()
{
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (app)
        app->FillPanelBackground(this, &dc);
    const bool folderHot = m_rcFolderMenuButton.PtInRect(m_ptLastMouse) != FALSE;
    {
        Gdiplus::Graphics g(dc.GetSafeHdc());
        const CRect& r = m_rcFolderMenuButton;
        DrawButtonPicture(g, folderHot && m_imgFolderMenuHot ? m_imgFolderMenuHot : m_imgFolderMenu,
                          Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()), GetSafeHwnd(), "folder menu button");
    }
    if (app) {
        if (m_rcItemMenuButton.PtInRect(m_ptLastMouse))
            app->DrawListIconHot(&dc, m_rcItemMenuButton);
        else
            app->DrawListIcon(&dc, m_rcItemMenuButton);
    }
}

void CMediaLib::OnLButtonDown(UINT, CPoint point)
{
    const bool folderMenu = m_rcFolderMenuButton.PtInRect(point) != FALSE;
    const bool itemMenu = m_rcItemMenuButton.PtInRect(point) != FALSE;
    if (!folderMenu && !itemMenu) {
        Default();
        return;
    }
    if (CQorEditorApp* app = QorApp())
        app->m_dlgHelpTip.HideTip();
    const CRect& icon = folderMenu ? m_rcFolderMenuButton : m_rcItemMenuButton;
    CPoint at(icon.right, icon.bottom);
    ClientToScreen(&at);
    if (folderMenu)
        ShowFolderMenu(at.x, at.y);
    else
        ShowItemMenu(at.x, at.y);
}

void CMediaLib::OnMouseMove(UINT, CPoint point)
{
    TrackHoverSpots(this, point, m_ptLastMouse, m_nHoverTimer, kMediaLibHoverTimer,
                    {{&m_rcFolderMenuButton, IDS_LIB_MENU}, {&m_rcItemMenuButton, IDS_LIB_ITEM_MENU}});
    Default();
}

void CMediaLib::OnTimer(UINT_PTR id)
{
    if (id != kMediaLibHoverTimer) {
        Default();
        return;
    }
    if (CQorEditorApp* app = QorApp())
        app->TrackHover(this, {&m_rcFolderMenuButton, &m_rcItemMenuButton}, &m_ptLastMouse, &m_nHoverTimer);
}
