/*
 * Runs a page that lists the project's callouts and lets the user add, delete, edit and restyle
 * them. Row numbers double as indices into m_callouts, so records and rows have to change in step.
 * Commands enter through OnCommand, which hands them to a method or applies a style to the
 * selected record; the views are then told to refresh. Messages coming back to the page rebuild
 * the rows or move the selection. A header icon, drawn hot while m_ptLast lies inside it, opens
 * the page's menu.
 */
#include "Vidmeld/Panels/CallOutDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "ReUse/ControlHelper.h"
#include "ReUse/StringManager.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/CalloutProperty.h"
#include "Vidmeld/Panels/CalloutStyle.h"
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr UINT_PTR kCallOutHoverTimer = 200;
// The page's index in the task-page container, at which WM_USER+3013
// selects a row.
constexpr int kCalloutPageIndex = 5;

// Turns milliseconds into seconds with three decimals: 1500 becomes "1.500".
CString Seconds(int64_t ms)
{
    CString text;
    text.Format("%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

// The commands that need a selected callout: the buttons but "Add", "Del"
// and "Effect", and every menu id above 33000 but Add.
bool NeedsSelection(UINT id)
{
    return id == IDC_CALLOUT_PROPERTIES || id == IDC_CALLOUT_BORDER || id == IDC_CALLOUT_FILLING ||
           id == IDC_CALLOUT_SHAPES || (id > 33000 && id != ID_CALLOUT_ADD);
}

} // namespace

// Button and menu commands have no entries here, because the OnCommand override sees them before
// the base class does.
BEGIN_MESSAGE_MAP(CCallOutDlg, CTaskPageBase)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_NOTIFY(NM_CLICK, IDC_CALLOUT_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_CALLOUT_LIST, OnListDoubleClick)
    ON_MESSAGE(kMsgCanvasItemSelected, OnSelectRowMessage)
    ON_MESSAGE(kMsgDecorChanged, OnDecorChanged)
END_MESSAGE_MAP()

CCallOutDlg::CCallOutDlg(CWnd* parent) : CTaskPageBase(IDD_CALLOUT, parent) {}

// The project has to be set before the window is created: registration as a view, which lets the
// page receive the project's messages, happens only here.
BOOL CCallOutDlg::OnInitDialog()
{
    CTaskPageBase::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    m_list.SubclassDlgItem(IDC_CALLOUT_LIST, this);
    m_list.InitSkinScrollbars();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The column order is fixed by WriteRow, which fills columns 0 to 3 by number.
    m_list.InsertColumn(0, LoadText(IDS_COLUMN_NAME), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, LoadText(IDS_MARK_START) + LoadText(IDS_CALLOUT_SECONDS), LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, LoadText(IDS_DURATION) + LoadText(IDS_CALLOUT_SECONDS), LVCFMT_LEFT, 100);
    m_list.InsertColumn(3, LoadText(IDS_CALLOUT_TEXTCOL), LVCFMT_LEFT, 400);
    return TRUE;
}

// A path set on the page itself wins over the project's callout path. With neither a path nor a
// project the result is empty, which SaveList takes as nothing to write.
CString CCallOutDlg::ListPath() const
{
    if (!m_strListPath.IsEmpty() || !m_pProjManager)
        return m_strListPath;
    return m_pProjManager->m_calloutPath;
}

// Having no project or no path counts as success; otherwise the result is what NoticeWrite makes
// of the write.
bool CCallOutDlg::SaveList()
{
    const CString path = ListPath();
    if (!m_pProjManager || path.IsEmpty())
        return true;
    return NoticeWrite(m_pProjManager->SaveCallouts(path, m_pProjManager->m_callouts));
}

// ---- Rows ----

void CCallOutDlg::WriteRow(int row, const CalloutItem& callout, bool insert)
{
    if (insert)
        m_list.InsertItem(row, callout.name);
    else
        m_list.SetItemText(row, 0, callout.name);
    m_list.SetItemText(row, 1, Seconds(callout.record.Start()));
    m_list.SetItemText(row, 2, Seconds(callout.record.Duration()));
    m_list.SetItemText(row, 3, callout.text);
}

// Rebuilds the list from the records. The selection is kept by row number, not by callout, so
// after an insertion above it the same row may show a different record.
void CCallOutDlg::RefreshRows()
{
    if (!m_list.GetSafeHwnd() || !m_pProjManager)
        return;
    // Has to be read before DeleteAllItems, which drops the selection.
    const int selected = SelectedRow();
    m_list.DeleteAllItems();
    const int count = static_cast<int>(m_pProjManager->m_callouts.size());
    for (int i = 0; i < count; ++i)
        WriteRow(i, m_pProjManager->m_callouts[static_cast<size_t>(i)], true);
    // If the list has shrunk to the old row number or below, no row is selected again.
    if (selected >= 0 && selected < count)
        SelectRow(selected);
}

// Gives -1 both when nothing is selected and when the list window does not exist yet.
int CCallOutDlg::SelectedRow() const
{
    return m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
}

void CCallOutDlg::SelectRow(int row)
{
    if (m_list.GetSafeHwnd())
        SelectListRow(row, &m_list);
}

// The pointer leads into m_callouts itself, so do not hold it across an insertion or deletion in
// that list.
CalloutItem* CCallOutDlg::SelectedCalloutOrNull()
{
    const int row = SelectedRow();
    if (m_pProjManager && row >= 0 && static_cast<size_t>(row) < m_pProjManager->m_callouts.size())
        return &m_pProjManager->m_callouts[static_cast<size_t>(row)];
    return nullptr;
}

// Same lookup, but tells the user to select an item when there is none. A non-null result also
// proves that m_pProjManager is set, which the callers rely on.
CalloutItem* CCallOutDlg::SelectedCallout()
{
    if (CalloutItem* callout = SelectedCalloutOrNull())
        return callout;
    AfxMessageBox(LoadText(IDS_SELECT_ITEM), MB_OK);
    return nullptr;
}

// ---- Commands ----

void CCallOutDlg::OnAdd()
{
    if (!m_pProjManager)
        return;
    CQorProjManager& manager = *m_pProjManager;
    const CStringArray& ids = manager.m_shapeIds;
    // Without a shape at the current index there is nothing to add.
    if (m_nCurShape < 0 || m_nCurShape >= ids.GetSize() || m_nCurShape >= manager.m_shapePaths.GetSize())
        return;
    const int64_t start = manager.m_currentTime;
    const CString kind = ids[m_nCurShape];
    // Stays empty when the shape has no entry in the second column.
    CString name;
    const int at = IndexOfString(ids, kind);
    if (at >= 0 && at < manager.m_shapeSecondColumn.GetSize()) {
        const CString base = manager.m_shapeSecondColumn[at];
        int largest = 0;
        for (const CalloutItem& callout : manager.m_callouts) {
            // The scan stops at the first later start, which relies on the records being ordered
            // by start time.
            if (callout.record.Start() > start)
                break;
            // Only callouts of the same kind at exactly this start count towards the number. The
            // kind is cut to 36 characters here because that is how it is stored below.
            if (callout.record.Start() != start || callout.record.KindIdentifier().CompareNoCase(kind.Left(36)) != 0)
                continue;
            CString rest = callout.name;
            if (!base.IsEmpty())
                rest.Replace(base, "");
            // A name's number of any length; the next one stays an int.
            const int number =
                static_cast<int>(std::clamp<long long>(std::strtoll(rest, nullptr, 10), INT_MIN, INT_MAX - 1));
            if (number < largest)
                break;
            largest = number;
        }
        name.Format("%s%d", static_cast<const char*>(base), largest + 1);
    }
    CalloutItem callout;
    // A new callout starts without a fill and lasts 1000 ms, which the list shows as "1.000".
    Fields(callout.record).SetNoFill(1);
    callout.record.SetStart(start);
    callout.record.SetDuration(1000);
    callout.record.SetKindIdentifier(kind.Left(36));
    callout.SetName(name);
    callout.SetSvgPath(manager.m_shapePaths[m_nCurShape]);
    callout.record.SetRect({20, 20, 20, 20});
    // InsertCallout chooses the position, and an index outside the list adds no row.
    const int index = manager.InsertCallout(ListPath(), manager.m_callouts, start, callout);
    // The row goes where the record went, so rows keep following records.
    if (m_list.GetSafeHwnd() && index >= 0 && static_cast<size_t>(index) < manager.m_callouts.size())
        WriteRow(index, manager.m_callouts[static_cast<size_t>(index)], true);
    manager.NotifyDecorChanged();
}

void CCallOutDlg::OnDelete()
{
    if (!SelectedCallout())
        return;
    // Read before the erase, so that the record and the row removed below carry the same number.
    const int row = SelectedRow();
    m_pProjManager->m_callouts.erase(m_pProjManager->m_callouts.begin() + row);
    SaveList();
    m_list.DeleteItem(row);
    m_pProjManager->NotifyDecorChanged();
}

void CCallOutDlg::OnDeleteAll()
{
    // Asks for a selection first, even though every callout will go.
    if (!SelectedCallout() || m_list.GetItemCount() == 0)
        return;
    if (AfxMessageBox(LoadText(IDS_CALLOUT_DELETEALL), MB_YESNO) == IDNO)
        return;
    m_pProjManager->m_callouts.clear();
    SaveList();
    m_list.DeleteAllItems();
    m_pProjManager->NotifyDecorChanged();
}

// Edits the content first, then the properties, and afterwards saves and notifies in one go.
void CCallOutDlg::EditCallout(int index)
{
    if (!m_pProjManager || index < 0 || static_cast<size_t>(index) >= m_pProjManager->m_callouts.size())
        return;
    CalloutItem& callout = m_pProjManager->m_callouts[static_cast<size_t>(index)];
    EditCalloutContent(callout, this);
    CCalloutProperty property(this);
    property.PrimeFrom(callout, callout.record.Rect());
    if (property.DoModal() == IDOK) {
        // StoreInto works on a copy of the rectangle, which is then written back to the record.
        PercentRect rect = callout.record.Rect();
        property.StoreInto(callout, rect);
        callout.record.SetRect(rect);
    }
    // Runs even when the property dialog is cancelled, since the content step or OnSelectShape may
    // already have altered the record.
    SaveList();
    m_pProjManager->NotifyDecorChanged();
}

void CCallOutDlg::OnProperties()
{
    CalloutItem* callout = SelectedCallout();
    if (!callout)
        return;
    CCalloutProperty property(this);
    property.PrimeFrom(*callout, callout->record.Rect());
    if (property.DoModal() != IDOK)
        return;
    PercentRect rect = callout->record.Rect();
    property.StoreInto(*callout, rect);
    callout->record.SetRect(rect);
    SaveList();
    Invalidate(FALSE);
    // The row is the one remembered by the last list click, and the range check covers a list that
    // has become shorter since.
    if (m_nCurRow >= 0 && m_nCurRow < m_list.GetItemCount())
        WriteRow(m_nCurRow, *callout, false);
}

// Gives the selected callout another shape, then opens the editors through EditCallout, which also
// does the saving.
void CCallOutDlg::OnSelectShape()
{
    CalloutItem* callout = SelectedCallout();
    if (!callout)
        return;
    CQorProjManager& manager = *m_pProjManager;
    CCallout_SelShapeDlg gallery(this);
    gallery.m_pShapeColumns = &manager.m_shapeColumns;
    if (gallery.DoModal() != IDOK)
        return;
    const int k = gallery.m_nSelShape;
    if (k < 0 || k >= manager.m_shapeIds.GetSize())
        return;
    // The chosen shape also becomes the one OnAdd uses next.
    m_nCurShape = k;
    // The ids and the paths are separate arrays, so an index without a path stores a length of 0.
    callout->record.SetSvgLength(k < manager.m_shapePaths.GetSize() ? manager.m_shapePaths[k].GetLength() : 0);
    callout->record.SetKindIdentifier(manager.m_shapeIds[k].Left(36));
    EditCallout(SelectedRow());
    Invalidate(FALSE);
}

void CCallOutDlg::NotifyRedraw(const CalloutItem& callout)
{
    // The message carries the address of this rectangle, so it is kept in a member that outlives
    // the call; the next call overwrites it.
    m_rcChanged = callout.record.DrawnRect();
    m_pProjManager->NotifyViews(kMsgRepaintRect, 0, reinterpret_cast<LPARAM>(&m_rcChanged));
}

// Opens a style menu at the lower right corner of the anchor button, or at 0, 0 if that button is
// absent. A null callout is allowed and leaves the border and fill items unchecked.
void CCallOutDlg::ShowStyleMenu(UINT menuId, UINT anchorId, const CalloutItem* callout)
{
    CRect anchor(0, 0, 0, 0);
    if (CWnd* button = GetDlgItem(anchorId)) {
        button->GetWindowRect(&anchor);
    }
    const bool noBorder = callout && Fields(callout->record).NoBorder() != 0;
    const bool noFill = callout && Fields(callout->record).NoFill() != 0;
    TrackCalloutMenu(this, menuId, anchor.right, anchor.bottom, [&](CMenu* popup) {
        if (menuId == IDR_CALLOUT_BORDER)
            popup->CheckMenuItem(ID_CALLOUT_NOBORDER, MF_BYCOMMAND | (noBorder ? MF_CHECKED : MF_UNCHECKED));
        if (menuId == IDR_CALLOUT_FILLING)
            popup->CheckMenuItem(ID_CALLOUT_NOFILL, MF_BYCOMMAND | (noFill ? MF_CHECKED : MF_UNCHECKED));
    });
}

// Works in two stages: the first switch takes commands that need no selection or ask for one
// themselves, the second handles those acting on the selected callout. Ids that fit neither go to
// the base class.
BOOL CCallOutDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case IDC_CALLOUT_ADD:
    case ID_CALLOUT_ADD: OnAdd(); return TRUE;
    case IDC_CALLOUT_DEL:
    case ID_CALLOUT_DEL: OnDelete(); return TRUE;
    case ID_CALLOUT_DELALL: OnDeleteAll(); return TRUE;
    case IDC_CALLOUT_PROPERTIES:
    case ID_CALLOUT_PROPERTIES: OnProperties(); return TRUE;
    case IDC_CALLOUT_SHAPES:
    case ID_CALLOUT_SELSHAPE: OnSelectShape(); return TRUE;
    case IDC_CALLOUT_EFFECT:
        // The effect menu needs no selection; its items ask for one.
        ShowStyleMenu(IDR_CALLOUT_EFFECT, IDC_CALLOUT_EFFECT, SelectedCalloutOrNull());
        if (CalloutItem* current = SelectedCalloutOrNull())
            NotifyRedraw(*current);
        return TRUE;
    default: break;
    }
    if (!NeedsSelection(id) || !m_pProjManager)
        return CTaskPageBase::OnCommand(wParam, lParam);
    CalloutItem* callout = SelectedCallout();
    if (!callout)
        return CTaskPageBase::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_CALLOUT_BORDER: ShowStyleMenu(IDR_CALLOUT_BORDER, IDC_CALLOUT_SHAPES, callout); break;
    case IDC_CALLOUT_FILLING: ShowStyleMenu(IDR_CALLOUT_FILLING, IDC_CALLOUT_FILLING, callout); break;
    // The picture's views redraw whether or not a file was chosen.
    case ID_CALLOUT_IMAGE: ApplyCalloutStyle(id, *callout, this); break;
    case ID_CALLOUT_STYLE_3D:
    case ID_CALLOUT_STYLE_PLAY:
    case ID_CALLOUT_STYLE_OUTLIGHT:
    case ID_CALLOUT_STYLE_INLIGHT: break;
    default:
        // A style command that changed nothing ends here without a redraw.
        if (ApplyCalloutStyle(id, *callout, this) != CalloutStyleResult::kChanged)
            return TRUE;
        break;
    }
    // The callout may have moved on: the menus above run the commands they
    // carry through this handler before it gets here.
    if (CalloutItem* current = SelectedCalloutOrNull())
        NotifyRedraw(*current);
    return TRUE;
}

// ---- Window ----

void CCallOutDlg::OnSize(UINT type, int cx, int cy)
{
    CTaskPageBase::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    m_rcHeader = CRect(client.left, client.top, client.left + 24, client.top + 24);
    if (m_list.GetSafeHwnd()) {
        m_list.MoveWindow(client.left + 20, m_rcHeader.bottom + 10, client.Width() - 40,
                          client.bottom - 20 - (m_rcHeader.bottom + 10));
        m_list.PositionScrollbars(FALSE);
    }
}

void CCallOutDlg::OnPaint()
{
    // Constructed before the early return, so the update region is validated even without an
    // application object.
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    app->FillPanelBackground(this, &dc);
    if (m_rcHeader.PtInRect(m_ptLast))
        app->DrawListIconHot(&dc, m_rcHeader);
    else
        app->DrawListIcon(&dc, m_rcHeader);
    if (m_list.GetSafeHwnd())
        m_list.DrawHeaderCorner(&dc, this);
}

// Acts on crossings of the icon's edge: it repaints when the pointer enters or leaves, and shows
// the tip only on entering.
void CCallOutDlg::OnMouseMove(UINT, CPoint point)
{
    const bool was = m_rcHeader.PtInRect(m_ptLast) != FALSE, is = m_rcHeader.PtInRect(point) != FALSE;
    if (was != is)
        InvalidateRect(&m_rcHeader, FALSE);
    CQorEditorApp* app = QorApp();
    if (is && !was && app && app->m_dlgHelpTip.GetSafeHwnd()) {
        CPoint at(m_rcHeader.left, m_rcHeader.bottom + 1);
        ClientToScreen(&at);
        app->m_dlgHelpTip.SetTipText(LoadText(IDS_CALLOUT_MENU));
        app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
    }
    // A value of -1 means no hover timer is running, so further moves over the icon do not start
    // another.
    if (is && m_nHoverTimer == -1)
        m_nHoverTimer = static_cast<int>(SetTimer(kCallOutHoverTimer, 80, nullptr));
    // Updated last, because the test above needs the previous position.
    m_ptLast = point;
    Default();
}

void CCallOutDlg::OnTimer(UINT_PTR id)
{
    CQorEditorApp* app = QorApp();
    if (id != kCallOutHoverTimer || !app) {
        Default();
        return;
    }
    // Receives the addresses of the last point and the timer id, so it can change both members
    // that OnPaint and OnMouseMove depend on.
    app->TrackHover(this, m_rcHeader, &m_ptLast, &m_nHoverTimer);
}

// A press on the icon opens the page's menu at its lower right corner, after hiding any tip;
// presses elsewhere get the base handling.
void CCallOutDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_rcHeader.PtInRect(point)) {
        CTaskPageBase::OnLButtonDown(flags, point);
        return;
    }
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    if (app->m_dlgHelpTip.GetSafeHwnd())
        app->m_dlgHelpTip.HideTip();
    CPoint corner(m_rcHeader.right, m_rcHeader.bottom);
    ClientToScreen(&corner);
    app->TrackSkinPopupMenu(corner.x, corner.y, IDR_CALLOUT_MAN, this);
}

void CCallOutDlg::OnShowWindow(BOOL show, UINT status)
{
    CTaskPageBase::OnShowWindow(show, status);
    // Rows are rebuilt on every showing: other views may have changed the list.
    if (show)
        RefreshRows();
}

// Remembers the clicked row for OnProperties, tells the views which callout was picked and moves
// the current time to its start. A click that leaves no row selected stops after storing -1.
void CCallOutDlg::OnListClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    m_nCurRow = SelectedRow();
    if (m_nCurRow < 0 || !m_pProjManager || static_cast<size_t>(m_nCurRow) >= m_pProjManager->m_callouts.size())
        return;
    m_pProjManager->NotifyViews(kMsgCalloutPicked, static_cast<WPARAM>(m_nCurRow), 0);
    const int64_t start = m_pProjManager->m_callouts[static_cast<size_t>(m_nCurRow)].record.Start();
    // Skipped when the time already matches, so clicking the same callout again commits nothing.
    if (start != m_pProjManager->m_currentTime) {
        m_pProjManager->m_currentTime = start;
        m_pProjManager->CommitSelection();
    }
}

void CCallOutDlg::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (!SelectedCallout())
        return;
    const int row = SelectedRow();
    EditCallout(row);
    // Checked again because the list may have been rebuilt while the dialogs were open.
    if (row < m_list.GetItemCount())
        WriteRow(row, m_pProjManager->m_callouts[static_cast<size_t>(row)], false);
}

void CCallOutDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CTaskPageBase::OnDrawItem(id, item);
}

void CCallOutDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CTaskPageBase::OnMeasureItem(id, item);
}

// Selects a row on request, but only while this page is the current one; a negative row is
// ignored.
LRESULT CCallOutDlg::OnSelectRowMessage(WPARAM, LPARAM lParam)
{
    CQorEditorApp* app = QorApp();
    if (app && app->m_nCurrentPage == kCalloutPageIndex && lParam >= 0)
        SelectRow(static_cast<int>(lParam));
    return 0;
}

// Rebuilds all rows, because the message's parameters are not used to tell which callout changed.
LRESULT CCallOutDlg::OnDecorChanged(WPARAM, LPARAM)
{
    RefreshRows();
    return 0;
}
