/*
 * Shows the project manager's markers as list rows, where row i stands for m_markers[i], and runs
 * the add, delete, split and edit operations on them. The manager owns the markers and the current
 * index, so an operation changes the manager first and then brings the list into line. Messages
 * from the manager's views come back through the message map and move the selection or add rows.
 * Deleting and editing also write the marker file. The manager pointer has to be set before the
 * dialog is created, because the window registers itself as a view in OnInitDialog.
 */
#include "Vidmeld/Views/MarkersDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Shell/ListMenuIcon.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/MarkerProperty.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UINT_PTR kMarkersHoverTimer = 200;

// Formats milliseconds as seconds with three decimals, so 12345 gives "12.345" and 1500 gives
// "1.500".
CString SecondsText(int64_t milliseconds)
{
    CString text;
    text.Format("%-.3f", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CMarkersDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_MARK_ADD, OnAdd)
    ON_BN_CLICKED(IDC_MARK_DEL, OnDel)
    ON_BN_CLICKED(IDC_MARK_DELALL, OnDelAll)
    ON_BN_CLICKED(IDC_MARK_SPLIT, OnSplitSelected)
    ON_BN_CLICKED(IDC_MARK_SPLITALL, OnSplitAll)
    ON_BN_CLICKED(IDC_MARK_PROPERTIES, OnProperties)
    ON_NOTIFY(NM_CLICK, IDC_MARK_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_MARK_LIST, OnListDblClick)
    ON_MESSAGE(kMsgMarkerAdded, OnMarkerAdded)
    ON_MESSAGE(kMsgShowCurrentMarker, OnShowCurrentMarker)
    ON_MESSAGE(kMsgMarkerIdle, OnMarkerIdle)
    ON_MESSAGE(kMsgMarkerSelected, OnSelectMarker)
END_MESSAGE_MAP()

CMarkersDlg::CMarkersDlg(CWnd* parent) : CDialog(IDD_MARKERS, parent) {}

void CMarkersDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MARK_LIST, m_listMarkers);
    DDX_Control(dx, IDC_MARK_ADD, m_btnAdd);
    DDX_Control(dx, IDC_MARK_DEL, m_btnDel);
    DDX_Control(dx, IDC_MARK_DELALL, m_btnDelAll);
    DDX_Control(dx, IDC_MARK_SPLIT, m_btnSplit);
    DDX_Control(dx, IDC_MARK_SPLITALL, m_btnSplitAll);
}

BOOL CMarkersDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the list to its window; the list calls
    // below depend on that.
    CDialog::OnInitDialog();
    m_listMarkers.InitSkinScrollbars();
    m_listMarkers.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listMarkers.InsertColumn(0, LoadText(IDS_COLUMN_NAME), LVCFMT_LEFT, 200);
    m_listMarkers.InsertColumn(1, LoadText(IDS_MARK_START), LVCFMT_LEFT, 100);
    m_listMarkers.InsertColumn(2, LoadText(IDS_MARK_MEMO), LVCFMT_LEFT, 100);
    m_listMarkers.SetRedraw(TRUE);
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    return TRUE;
}

// Takes the window off the manager's view list while its handle is still valid; otherwise the
// manager would keep the handle of a destroyed window.
void CMarkersDlg::OnDestroy()
{
    if (m_pProjManager)
        m_pProjManager->RemoveView(GetSafeHwnd());
    Default();
}

// ---- The list ----

void CMarkersDlg::SetRow(int row, bool insert)
{
    // Neither the manager nor the index is checked here, so callers make sure that the manager is
    // set and the row lies inside m_markers.
    const MarkerItem& marker = m_pProjManager->m_markers[static_cast<size_t>(row)];
    if (insert)
        m_listMarkers.InsertItem(row, marker.name);
    else
        m_listMarkers.SetItemText(row, 0, marker.name);
    m_listMarkers.SetItemText(row, 1, SecondsText(marker.record.Time()));
    m_listMarkers.SetItemText(row, 2, marker.memo);
}

// Rebuilds all rows from the manager and then selects the current marker again, because deleting
// the rows also drops the selection. A current index of -1 or one past the end selects nothing.
void CMarkersDlg::RefillList()
{
    if (!m_listMarkers.GetSafeHwnd() || !m_pProjManager)
        return;
    m_listMarkers.DeleteAllItems();
    const int count = static_cast<int>(m_pProjManager->m_markers.size());
    for (int i = 0; i < count; ++i)
        SetRow(i, true);
    if (m_pProjManager->m_currentMarker >= 0 && m_pProjManager->m_currentMarker < count)
        SelectListRow(m_pProjManager->m_currentMarker, &m_listMarkers);
}

// Returns the first selected row, or -1 without a selection, list or manager. Since the row counts
// are matched first, a result of 0 or more is also a valid index into m_markers.
int CMarkersDlg::SelectedRow()
{
    if (!m_listMarkers.GetSafeHwnd() || !m_pProjManager)
        return -1;
    // Markers read in without a notice (a project opened) come in first.
    if (m_listMarkers.GetItemCount() != static_cast<int>(m_pProjManager->m_markers.size()))
        RefillList();
    return m_listMarkers.GetNextItem(-1, LVNI_SELECTED);
}

// A result of 0 or more also proves that the manager is set, which is why callers use
// m_pProjManager without another check.
int CMarkersDlg::RequireSelectedRow()
{
    const int row = SelectedRow();
    if (row < 0)
        AfxMessageBox(LoadText(IDS_SELECT_ITEM), MB_OK);
    return row;
}

// A failed save is only reported; the change stays in memory. The manager must be set.
void CMarkersDlg::SaveMarkerFile()
{
    if (!m_pProjManager->SaveMarkers(m_strMarkerFile, m_pProjManager->m_markers))
        AfxMessageBox(LoadText(IDS_LIB_FAILED), MB_OK);
}

void CMarkersDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    // The refill waits until the window is shown, and clearing the flag keeps later shows from
    // repeating it.
    if (show && m_bRefill) {
        m_bRefill = 0;
        RefillList();
    }
}

LRESULT CMarkersDlg::OnMarkerAdded(WPARAM wParam, LPARAM)
{
    const int index = static_cast<int>(wParam);
    if (!m_listMarkers.GetSafeHwnd() || !m_pProjManager ||
        index >= static_cast<int>(m_pProjManager->m_markers.size()))
        return 1;
    // With exactly one row missing, only the new marker is inserted: 4 rows against 5 markers and
    // index 2 puts it at row 2 and moves the later rows down. With any other difference the list
    // has lost step and is rebuilt.
    if (m_listMarkers.GetItemCount() + 1 == static_cast<int>(m_pProjManager->m_markers.size()))
        SetRow(index, true);
    else
        RefillList();
    SelectListRow(index, &m_listMarkers);
    return 1;
}

LRESULT CMarkersDlg::OnShowCurrentMarker(WPARAM, LPARAM)
{
    if (m_pProjManager && m_listMarkers.GetSafeHwnd())
        SelectListRow(m_pProjManager->m_currentMarker, &m_listMarkers);
    return 1;
}

LRESULT CMarkersDlg::OnMarkerIdle(WPARAM, LPARAM) { return 1; }

LRESULT CMarkersDlg::OnSelectMarker(WPARAM wParam, LPARAM)
{
    if (m_listMarkers.GetSafeHwnd())
        SelectListRow(static_cast<int>(wParam), &m_listMarkers);
    return 1;
}

void CMarkersDlg::OnListClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0 || !m_pProjManager)
        return;
    // The index is stored before the views are told, so a view that reads m_currentMarker while
    // handling the message finds the new row. A click below the last row gives -1 and leaves the
    // current marker alone.
    m_pProjManager->m_currentMarker = row;
    m_pProjManager->NotifyViews(kMsgMarkerSelected, static_cast<WPARAM>(row), 0);
}

void CMarkersDlg::OnListDblClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row >= 0)
        EditMarker(row);
}

// ---- Operations ----

BOOL CMarkersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menu commands are handled here, while the buttons' clicks reach the same methods through the
    // message map in the base call. The two track commands pass -1 where the plain split commands
    // pass the manager's current track.
    switch (LOWORD(wParam)) {
    case ID_MARK_ADD: OnAdd(); break;
    case ID_MARK_DEL: OnDel(); break;
    case ID_MARK_DELALL: OnDelAll(); break;
    case ID_MARK_SPLITSELECTED: OnSplitSelected(); break;
    case ID_MARK_SPLITALL: OnSplitAll(); break;
    case ID_MARK_SPLITTRACKSSELECTED: SplitAtSelectedMarkers(-1); break;
    case ID_MARK_SPLITTRACKSALL: SplitAtAllMarkers(-1); break;
    case ID_MARK_PROPERTIES: OnProperties(); break;
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CMarkersDlg::OnAdd()
{
    if (m_pProjManager)
        m_pProjManager->AddMarker();
}

void CMarkersDlg::OnDel()
{
    // With several rows selected, only the first is deleted.
    const int row = RequireSelectedRow();
    if (row < 0)
        return;
    std::vector<MarkerItem>& markers = m_pProjManager->m_markers;
    markers.erase(markers.begin() + row);
    SaveMarkerFile();
    // The current marker stays on its marker; the deleted one leaves none.
    int& current = m_pProjManager->m_currentMarker;
    // Later markers move down by one index: with marker 3 current, deleting row 1 makes it 2, and
    // deleting row 3 makes it -1.
    if (current == row)
        current = -1;
    else if (current > row)
        --current;
    m_listMarkers.DeleteItem(row);
}

void CMarkersDlg::OnDelAll()
{
    if (!m_pProjManager)
        return;
    m_pProjManager->m_markers.clear();
    m_pProjManager->m_currentMarker = -1;
    SaveMarkerFile();
    if (m_listMarkers.GetSafeHwnd())
        m_listMarkers.DeleteAllItems();
}

// Sends one marker's time and the track to the registered views. An index outside the list is
// ignored.
void CMarkersDlg::SplitAtMarker(int index, int track)
{
    if (!m_pProjManager || index < 0 || index >= static_cast<int>(m_pProjManager->m_markers.size()))
        return;
    // The message carries the time's low 32 bits.
    const auto time = static_cast<WPARAM>(static_cast<uint32_t>(m_pProjManager->m_markers[index].record.Time()));
    const auto which = static_cast<LPARAM>(track);
    m_pProjManager->NotifyViews(kMsgSplitAtTime, time, which);
    // The timeline window gets the message directly only when it is not among the views; otherwise
    // it would receive the same split twice.
    const std::vector<HWND>& views = m_pProjManager->m_views;
    if (m_hTimelineWnd && ::IsWindow(m_hTimelineWnd) &&
        std::find(views.begin(), views.end(), m_hTimelineWnd) == views.end())
        ::SendMessageA(m_hTimelineWnd, kMsgSplitAtTime, time, which);
}

void CMarkersDlg::SplitAtSelectedMarkers(int track)
{
    // This call brings the rows up to date and reports an empty selection; its row is not used,
    // since the loop starts again from the top to visit each selected row.
    if (RequireSelectedRow() < 0)
        return;
    for (int row = m_listMarkers.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listMarkers.GetNextItem(row, LVNI_SELECTED))
        SplitAtMarker(row, track);
}

void CMarkersDlg::SplitAtAllMarkers(int track)
{
    if (!m_pProjManager)
        return;
    // The size is read again on each pass, and SplitAtMarker checks the index too, so the loop
    // stays in range if a view changes the markers while handling the message.
    for (int i = 0; i < static_cast<int>(m_pProjManager->m_markers.size()); ++i)
        SplitAtMarker(i, track);
}

void CMarkersDlg::OnSplitSelected()
{
    if (m_pProjManager)
        SplitAtSelectedMarkers(m_pProjManager->m_currentTrack);
}

void CMarkersDlg::OnSplitAll()
{
    if (m_pProjManager)
        SplitAtAllMarkers(m_pProjManager->m_currentTrack);
}

void CMarkersDlg::OnProperties()
{
    const int row = RequireSelectedRow();
    if (row >= 0)
        EditMarker(row);
}

void CMarkersDlg::EditMarker(int index)
{
    if (!m_pProjManager || index < 0 || index >= static_cast<int>(m_pProjManager->m_markers.size()))
        return;
    // Editing works on a copy, so cancelling leaves the stored marker as it was.
    MarkerItem marker = m_pProjManager->m_markers[static_cast<size_t>(index)];
    CMarkerProperty dialog(nullptr);
    // The record's lengths decide whether a text is offered for editing; a length of 0 leaves the
    // field empty whatever the string holds.
    if (marker.record.NameLength() > 0)
        dialog.m_strName = marker.name;
    if (marker.record.MemoLength() > 0)
        dialog.m_strMemo = marker.memo;
    if (dialog.DoModal() != IDOK)
        return;
    marker.name = dialog.m_strName;
    // The lengths must follow the new texts, because the checks above read them the next time the
    // marker is edited.
    marker.record.SetNameLength(marker.name.GetLength());
    marker.memo = dialog.m_strMemo;
    marker.record.SetMemoLength(marker.memo.GetLength());
    m_pProjManager->m_markers[static_cast<size_t>(index)] = marker;
    SaveMarkerFile();
    // The list may hold fewer rows than there are markers, in which case there is no row to
    // update.
    if (m_listMarkers.GetSafeHwnd() && index < m_listMarkers.GetItemCount())
        SetRow(index, false);
}

void CMarkersDlg::GoToSelectedMarker()
{
    const int row = RequireSelectedRow();
    if (row < 0)
        return;
    // The time is stored before CommitSelection is called on the manager.
    m_pProjManager->m_currentTime = m_pProjManager->m_markers[static_cast<size_t>(row)].record.Time();
    m_pProjManager->CommitSelection();
}

void CMarkersDlg::LoadMarkers(const CString& path)
{
    if (!m_pProjManager)
        return;
    m_pProjManager->m_markers.clear();
    m_pProjManager->LoadMarkers(path, m_pProjManager->m_markers);
    // The rows are rebuilt from whatever the load left in the vector, without looking at its
    // result.
    RefillList();
}

// ---- Layout, painting and the mouse ----

void CMarkersDlg::OnSize(UINT, int, int)
{
    Default();
    GetClientRect(&m_rcClient);
    m_rcMenuButton.SetRect(0, 0, m_nMenuButtonWidth, m_nMenuButtonHeight);
    // A size message can arrive before the list is attached; the rectangles are stored by then.
    if (!m_listMarkers.GetSafeHwnd())
        return;
    // The list starts 10 pixels below the menu button and keeps 20 pixels free at the left, right
    // and bottom. With a 400 x 300 client area and a button 20 high, top is 30 and the list is 360
    // x 250.
    const int top = m_rcMenuButton.bottom + 10;
    m_listMarkers.MoveWindow(20, top, m_rcClient.Width() - 40, m_rcClient.Height() - 20 - top, TRUE);
    m_listMarkers.PositionScrollbars(FALSE);
}

// Builds a new helper from the dialog's fields on each call, so painting, clicks, mouse moves and
// timer ticks all work with the same button rectangle and timer id.
ListMenuIcon CMarkersDlg::MenuIcon()
{
    return {m_rcMenuButton, m_ptLastMouse, m_nHoverTimer, IDR_MARKER_MENU, IDS_MARK_MENU, kMarkersHoverTimer};
}

void CMarkersDlg::OnPaint()
{
    CPaintDC dc(this);
    MenuIcon().Paint(this, &dc);
    if (m_listMarkers.GetSafeHwnd())
        m_listMarkers.DrawHeaderCorner(&dc, this);
}

void CMarkersDlg::OnLButtonDown(UINT, CPoint point)
{
    // A click the menu icon does not take goes on to the default handling, as does a foreign timer
    // in OnTimer.
    if (!MenuIcon().Click(this, point))
        Default();
}

void CMarkersDlg::OnMouseMove(UINT, CPoint point)
{
    MenuIcon().MouseMove(this, point);
    Default();
}

void CMarkersDlg::OnTimer(UINT_PTR id)
{
    if (!MenuIcon().Tick(this, id))
        Default();
}

void CMarkersDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // The application object gets the item first and the base class afterwards; without an
    // application object only the base handles it. OnMeasureItem keeps the same order.
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CDialog::OnDrawItem(id, item);
}

void CMarkersDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CDialog::OnMeasureItem(id, item);
}
