/*
 * Draws a report list cell by cell in its own colours and scrolls it with two bar windows that sit
 * beside it in the parent. Inserting a column records its text and alignment code in the header
 * object, and the row painting reads the codes back so that cells line up with headings. Colour
 * setters only append to four lists, which are searched again for each cell drawn.
 * InitSkinScrollbars needs the list's window and its parent; from then on wheel and key input goes
 * to the list first and the bars then re-read its position.
 */
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/Feedback.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kSelectedRowColor = RGB(255, 120, 220);
constexpr int kBarThickness = 12;
constexpr int kCheckZone = 18; // left part of a row whose click toggles the check mark
constexpr int kTextBufferSize = 1024;
// SS_NOTIFY lets a static control receive mouse input; without it the bars would be transparent to
// presses.
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY;
constexpr UINT kBarId = 0xFFFF;

// DrawText alignment of a header alignment code.
UINT AlignmentOf(const CString& codes, int column)
{
    // A column beyond the last code reads as zero and is centred, just like code '1'.
    const char code = column < codes.GetLength() ? codes[column] : '\0';
    switch (code) {
    case '0': return DT_LEFT;
    case '2': return DT_RIGHT;
    default: return DT_CENTER;
    }
}

} // namespace

void SetItemSelected(HWND list, int index, BOOL select)
{
    LVITEM item{};
    // The mask lets only the selection bit through, so the 0xFF below leaves focus and the other
    // state bits alone.
    item.stateMask = LVIS_SELECTED;
    item.state = select ? 0xFF : 0;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

BOOL IsItemSelected(HWND list, int index)
{
    return ::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED) != 0;
}

BEGIN_MESSAGE_MAP(CSkinListCtrlEx, CListCtrl)
ON_WM_MEASUREITEM_REFLECT()
// Taken here, the list's custom-draw notifications never reach the parent.
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_CREATE()
ON_WM_NCCALCSIZE()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CSkinListCtrlEx::~CSkinListCtrlEx()
{
    // The lists store plain pointers and free only their own nodes, so the entries have to be
    // deleted here.
    FreeColors(m_lstColumnBkColor);
    FreeColors(m_lstCellBkColor);
    FreeColors(m_lstColumnTextColor);
    FreeColors(m_lstCellTextColor);
}

// ------------------------------------------------------------ binding

void CSkinListCtrlEx::PreSubclassWindow()
{
    // With this style the list asks for each row to be drawn, which ends in DrawItem; otherwise it
    // would paint the rows itself and ignore the colours kept here.
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    CListCtrl::PreSubclassWindow();
    // An attached list already has its header at this point. During creation there is none yet,
    // the call does nothing, and OnCreate makes it again.
    TakeOverHeader();
}

int CSkinListCtrlEx::OnCreate(LPCREATESTRUCT)
{
    // A list made by Create has its header only now.
    const int result = static_cast<int>(Default());
    if (result == 0)
        TakeOverHeader();
    return result;
}

void CSkinListCtrlEx::TakeOverHeader()
{
    // Both binding paths come through here, and a header that is already attached must not be
    // subclassed a second time.
    if (m_HeaderCtrl.GetSafeHwnd())
        return;
    if (HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)))
        m_HeaderCtrl.SubclassWindow(header);
}

// ------------------------------------------------------------ columns

int CSkinListCtrlEx::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem)
{
    // Text and code go to the end whatever nCol is, so columns must be inserted from left to right
    // for entry i to describe column i.
    m_HeaderCtrl.m_strHeadings.Add(heading ? heading : "");
    switch (nFormat) {
    case LVCFMT_LEFT: m_HeaderCtrl.m_strFormat += "0"; break;
    case LVCFMT_RIGHT: m_HeaderCtrl.m_strFormat += "2"; break;
    default: m_HeaderCtrl.m_strFormat += "1"; break;
    }
    return CListCtrl::InsertColumn(nCol, heading, nFormat, nWidth, nSubItem);
}

BOOL CSkinListCtrlEx::DeleteColumn(int nCol)
{
    if (nCol >= 0 && nCol < m_HeaderCtrl.m_strHeadings.GetSize())
        m_HeaderCtrl.m_strHeadings.RemoveAt(nCol);
    return CListCtrl::DeleteColumn(nCol);
}

// ------------------------------------------------------------ look

void CSkinListCtrlEx::SetLineColor(int r, int g, int b, int step)
{
    // Only stores the values; a header already on screen shows them after RedrawHeader.
    m_HeaderCtrl.SetGradient(r, g, b, step);
}

void CSkinListCtrlEx::RedrawHeader()
{
    if (m_HeaderCtrl.GetSafeHwnd())
        m_HeaderCtrl.Invalidate(TRUE);
}

BOOL CSkinListCtrlEx::SetTextColor(COLORREF colour)
{
    // Kept for DrawItem as the colour of cells without one of their own; rows already on screen
    // keep their look until they are drawn again.
    m_crText = colour;
    return TRUE;
}

// The row 0 is a filler, since column colours are looked up by column alone.
void CSkinListCtrlEx::SetColumnBkColor(int column, COLORREF colour) { AddColor(m_lstColumnBkColor, 0, column, colour); }

void CSkinListCtrlEx::SetCellBkColor(int column, int row, COLORREF colour)
{
    AddColor(m_lstCellBkColor, row, column, colour);
}

void CSkinListCtrlEx::SetColumnTextColor(int column, COLORREF colour)
{
    AddColor(m_lstColumnTextColor, 0, column, colour);
}

void CSkinListCtrlEx::SetCellTextColor(int column, int row, COLORREF colour)
{
    AddColor(m_lstCellTextColor, row, column, colour);
}

void CSkinListCtrlEx::AddColor(CPtrList& list, int row, int column, COLORREF colour)
{
    // The list owns the new entry until FreeColors deletes it.
    list.AddTail(new ColorEntry{row, column, colour});
}

bool CSkinListCtrlEx::FindColor(const CPtrList& list, int row, int column, bool byCell, COLORREF& colour)
{
    // The search runs from the head and stops at the first match, so the oldest entry decides:
    // after red and then blue for the same cell, red is returned.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const ColorEntry*>(list.GetNext(pos));
        if (entry->nCol == column && (!byCell || entry->nRow == row)) {
            colour = entry->rgb;
            return true;
        }
    }
    // The output colour is untouched on a miss, so callers must test the result before using it.
    return false;
}

void CSkinListCtrlEx::FreeColors(CPtrList& list)
{
    // GetNext moves the position on before the entry is deleted. RemoveAll then drops the
    // pointers, which no longer lead anywhere.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        delete static_cast<ColorEntry*>(list.GetNext(pos));
    list.RemoveAll();
}

void CSkinListCtrlEx::SetRowHeight(int height)
{
    m_nRowHeight = height;
    CRect rect;
    GetWindowRect(&rect);
    // The list asks for its row height again when it handles this message, so it is sent by hand
    // with the size unchanged. The new height must be stored first, because MeasureItem reads it
    // during the call.
    WINDOWPOS pos{};
    pos.hwnd = m_hWnd;
    pos.cx = rect.Width();
    pos.cy = rect.Height();
    pos.flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CSkinListCtrlEx::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    // A height of zero or less keeps the one the list proposes.
    if (m_nRowHeight > 0)
        item->itemHeight = static_cast<UINT>(m_nRowHeight);
}

// ------------------------------------------------------------ painting

void CSkinListCtrlEx::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    const int row = static_cast<int>(item->itemID);
    const bool checkBoxes = (GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;

    char text[kTextBufferSize] = "";
    LVITEM rowItem{};
    rowItem.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    rowItem.iItem = row;
    rowItem.pszText = text;
    rowItem.cchTextMax = kTextBufferSize;
    if (!GetItem(&rowItem))
        return;

    // The list's own font comes first, then the parent's. If neither has a GDI handle, the text is
    // drawn in the stock font selected further down.
    CFont* cellFont = m_pFont;
    if (!cellFont && GetParent())
        cellFont = GetParent()->GetFont();
    if (cellFont && !cellFont->GetSafeHandle())
        cellFont = nullptr;
    CImageList* images = GetImageList(LVSIL_SMALL);
    // The loop changes font, text colour and background mode; the matching RestoreDC hands the DC
    // back as it came.
    const int saved = dc->SaveDC();

    LVCOLUMN column{};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    // GetColumn fails past the last column, and that ends the loop.
    for (int i = 0; GetColumn(i, &column); ++i) {
        CRect label;
        if (!GetSubItemRect(row, i, LVIR_LABEL, label))
            continue;
        const CString cellText = GetItemText(row, i);

        // A negative index means no picture. The icon starts 18 pixels left of the label: with the
        // label at 20 it is drawn from 2.
        if (i == 0 && rowItem.iImage >= 0 && images && images->GetSafeHandle())
            images->Draw(dc, rowItem.iImage, CPoint(label.left - 18, label.top), ILD_TRANSPARENT);

        COLORREF colour = 0;
        COLORREF textColour = m_crText;
        // Each hit replaces the one before, so a cell's colour beats its column's, and the
        // column's beats the list's. These text colours also hold in a selected row, whereas the
        // column and cell backgrounds do not.
        if (FindColor(m_lstColumnTextColor, row, i, false, colour))
            textColour = colour;
        if (FindColor(m_lstCellTextColor, row, i, true, colour))
            textColour = colour;
        if (selected) {
            // The selection's pink, darkened where a light text would not
            // read on it.
            dc->FillSolidRect(&label, textcheck::ReadableGround(kSelectedRowColor, textColour));
        } else {
            // Painted in rising priority: list background, then column, then cell, each covering
            // the last.
            dc->FillSolidRect(&label, GetBkColor());
            if (FindColor(m_lstColumnBkColor, row, i, false, colour))
                dc->FillSolidRect(&label, colour);
            if (FindColor(m_lstCellBkColor, row, i, true, colour))
                dc->FillSolidRect(&label, colour);
        }

        // Icon and box share the strip left of the label; the box is drawn later and so lies on
        // top.
        if (i == 0 && checkBoxes)
            DrawCheckBox(dc, label, GetCheck(row));

        CRect textRect = label;
        if (i > 0)
            textRect.left += 4;
        // Selected before measuring, so the vertical offset comes from the stock font's height,
        // whichever font draws the text. A label 20 high and a font height of 16 move the text
        // down by 2.
        dc->SelectStockObject(DEFAULT_GUI_FONT);
        const UINT format = AlignmentOf(m_HeaderCtrl.m_strFormat, i);
        dc->SetBkMode(TRANSPARENT);
        TEXTMETRIC metrics{};
        dc->GetTextMetrics(&metrics);
        textRect.top += (label.Height() - metrics.tmHeight) / 2;

        dc->SetTextColor(textColour);

        CFont* previous = cellFont ? dc->SelectObject(cellFont) : nullptr;
        dc->DrawText(cellText, &textRect, format);
        if (previous)
            dc->SelectObject(previous);
    }
    dc->RestoreDC(saved);
}

// A box in the DC's pen and brush left of the first label, with a tick of
// two lines when checked.
void CSkinListCtrlEx::DrawCheckBox(CDC* dc, const CRect& label, BOOL checked)
{
    // For a label at left 20 and top 0 the box spans 4 to 16 across and 2 to 14 down, and the tick
    // runs from (7, 8) over (7, 11) to (13, 5).
    const CRect box(label.left - 16, label.top + 2, label.left - 4, label.top + 14);
    dc->Rectangle(&box);
    if (!checked)
        return;
    dc->MoveTo(box.left + 3, box.top + box.Height() / 2);
    dc->LineTo(box.left + (box.Width() - 6) / 2, box.bottom - 3);
    dc->LineTo(box.right - 3, box.top + 3);
}

void CSkinListCtrlEx::OnCustomDraw(NMHDR*, LRESULT*) {}

// ------------------------------------------------------------ skin bars

void CSkinListCtrlEx::InitSkinScrollbars()
{
    InitializeFlatSB(m_hWnd);
    FlatSB_EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
    CWnd* parent = GetParent();
    // The bars are children of the parent because they lie outside the list's rectangle. They must
    // exist before the frame change below, since OnNcCalcSize hides the list's own bars only once
    // m_VScroll has a window.
    m_VScroll.Create("", kBarStyle, CRect(0, 0, 0, 0), parent, kBarId);
    m_HScroll.Create("", kBarStyle, CRect(0, 0, 0, 0), parent, kBarId);
    // Set before PositionScrollbars, whose thumb updates read the position from the driven window.
    m_VScroll.m_pDrivenWnd = this;
    m_HScroll.m_pDrivenWnd = this;
    // The list's own bars give up their room now (OnNcCalcSize).
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    PositionScrollbars(TRUE);
}

void CSkinListCtrlEx::PositionScrollbars(BOOL fullHeight)
{
    CWnd* parent = GetParent();
    // Does nothing until InitSkinScrollbars has created both bars.
    if (!parent || !m_VScroll.GetSafeHwnd() || !m_HScroll.GetSafeHwnd())
        return;
    CRect list;
    GetWindowRect(&list);
    parent->ScreenToClient(&list);
    CRect header;
    if (HWND headerWnd = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)))
        ::GetWindowRect(headerWnd, &header);
    // Only the header's height counts, so its rectangle can stay in screen coordinates. For a list
    // from 0 to 200 with a header of 20, the vertical bar is 192 long with fullHeight, reaching
    // down beside the horizontal bar, and 180 without.
    const int top = list.top + header.Height();
    const int bottom = fullHeight ? list.bottom + kBarThickness : list.bottom;
    m_VScroll.SetWindowPos(nullptr, list.right, top, kBarThickness, bottom - top, SWP_NOZORDER);
    m_HScroll.SetWindowPos(nullptr, list.left, list.bottom, list.Width() + 1, kBarThickness, SWP_NOZORDER);
    // The thumbs come last, when both bars have their new lengths.
    m_HScroll.UpdateThumbPosition();
    m_VScroll.UpdateThumbPosition();
}

void CSkinListCtrlEx::UpdateBars()
{
    // The input handlers also call this on a list without skin bars, so each window is checked
    // first.
    if (m_VScroll.GetSafeHwnd())
        m_VScroll.UpdateThumbPosition();
    if (m_HScroll.GetSafeHwnd())
        m_HScroll.UpdateThumbPosition();
}

void CSkinListCtrlEx::DrawHeaderCorner(CDC* dc, CWnd* parent)
{
    if (!dc || !parent || !m_HeaderCtrl.GetSafeHwnd())
        return;
    CRect list;
    GetWindowRect(&list);
    // The target is in the parent's client coordinates, so dc must be one for the parent. With the
    // list ending at 300 and a bar 12 wide, the gradient covers 300 to 313, carrying the header on
    // above the bar.
    parent->ScreenToClient(&list);
    CRect bar;
    if (m_VScroll.GetSafeHwnd())
        m_VScroll.GetWindowRect(&bar);
    CRect header;
    m_HeaderCtrl.GetClientRect(&header);
    m_HeaderCtrl.DrawGradient(dc, CRect(list.right, list.top, list.right + bar.Width() + 1, list.top + header.Height()));
}

void CSkinListCtrlEx::HideAll()
{
    // The bars are siblings of the list, so hiding or disabling the list alone would leave them
    // visible and active.
    m_HScroll.ShowWindow(SW_HIDE);
    m_VScroll.ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
    m_HScroll.EnableWindow(FALSE);
    m_VScroll.EnableWindow(FALSE);
    EnableWindow(FALSE);
}

void CSkinListCtrlEx::ShowAll()
{
    m_HScroll.ShowWindow(SW_SHOW);
    m_VScroll.ShowWindow(SW_SHOW);
    ShowWindow(SW_SHOW);
    // HideAll disables the windows as well, so showing them is not enough to make them take input
    // again.
    m_HScroll.EnableWindow(TRUE);
    m_VScroll.EnableWindow(TRUE);
    EnableWindow(TRUE);
}

void CSkinListCtrlEx::EnableAll(BOOL enable)
{
    EnableWindow(enable);
    m_HScroll.EnableWindow(enable);
    m_VScroll.EnableWindow(enable);
}

void CSkinListCtrlEx::ShowWithVerticalBar()
{
    // The bar ends level with the list and gives up its free corner, as for a list with no
    // horizontal bar below it. The horizontal bar's visibility is left as it was.
    PositionScrollbars(FALSE);
    m_VScroll.SetCorner(FALSE);
    m_VScroll.ShowWindow(SW_SHOW);
    m_VScroll.EnableWindow(TRUE);
    ShowWindow(SW_SHOW);
    EnableWindow(TRUE);
}

void CSkinListCtrlEx::ShowWithHorizontalBar()
{
    // Nothing is repositioned here, so the bar appears where PositionScrollbars last put it; the
    // vertical bar is not touched.
    m_HScroll.SetCorner(FALSE);
    m_HScroll.ShowWindow(SW_SHOW);
    m_HScroll.EnableWindow(TRUE);
    ShowWindow(SW_SHOW);
    EnableWindow(TRUE);
}

// ------------------------------------------------------------ sorting

int CSkinListCtrlEx::SortTextItems(int nCol, BOOL bAscending, int low, int high)
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!header)
        return -1;
    const int columns = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    CString line;
    line.Format("SortTextItems(%d,%s,%d,%d), nColCount:%d", nCol, bAscending ? "TRUE" : "FALSE", low, high, columns);
    OutputDebugString(line);

    if (nCol >= columns)
        return 0;
    const int count = GetItemCount();
    // A high of -1 stands for the last row.
    if (high == -1)
        high = count - 1;
    // Fewer than two rows leave nothing to order, which also covers an empty list, where high
    // becomes -1.
    if (low >= high)
        return 0;

    // After pass i the rows 0 to i are in order. Ascending with b, c, a: pass 1 changes nothing,
    // then pass 2 exchanges b with a and c with b, giving a, b, c.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j <= i; ++j) {
            // Read afresh each time, because an exchange in this pass has changed the text of row
            // i.
            const CString textI = GetItemText(i, nCol);
            const CString textJ = GetItemText(j, nCol);
            // A byte comparison: upper case sorts before lower case, and "10" comes before "9".
            // Equal texts are not exchanged.
            const int order = std::strcmp(textJ, textI);
            if (!(bAscending ? order > 0 : order < 0))
                continue;
            // Exchange rows i and j: item data and the texts of every column.
            const DWORD_PTR dataI = GetItemData(i);
            SetItemData(i, GetItemData(j));
            SetItemData(j, dataI);
            for (int c = 0; c < columns; ++c) {
                const CString cellI = GetItemText(i, c);
                SetItemText(i, c, GetItemText(j, c));
                SetItemText(j, c, cellI);
            }
        }
    return 1;
}

// ------------------------------------------------------------ input

BOOL CSkinListCtrlEx::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHEADER*>(lParam);
    // The header notifies the list, its parent, and a result of 1 refuses the drag. With
    // m_nLockColumn at 2, columns 0 and 1 can still be resized; a negative value locks none. The
    // code is tested before iItem is read, because other notifications carry a different
    // structure.
    if (m_nLockColumn >= 0 && nm && nm->hdr.hwndFrom == m_HeaderCtrl.GetSafeHwnd()
        && (nm->hdr.code == HDN_BEGINTRACKA || nm->hdr.code == HDN_BEGINTRACKW) && nm->iItem >= m_nLockColumn) {
        *result = 1;
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
}

void CSkinListCtrlEx::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*)
{
    // Once the skin bars stand in for them, the list's own bars take no
    // room; hiding them is a frame change of its own, passed straight on
    // without painting the rows.
    if (!(m_VScroll.GetSafeHwnd() && m_ownBars.HideOwnBars(m_hWnd)))
        UpdateWindow();
    // Runs last so that the client area is worked out after the list's own bars are gone.
    Default();
}

BOOL CSkinListCtrlEx::OnMouseWheel(UINT, short, CPoint)
{
    // The list has to scroll first, or the thumbs would be placed from the old position.
    const BOOL result = static_cast<BOOL>(Default());
    UpdateBars();
    return result;
}

void CSkinListCtrlEx::OnLButtonDown(UINT, CPoint point)
{
    const int count = GetItemCount();
    const int top = GetTopIndex();
    // One row more than fits completely, so a partly visible last row counts too. In an empty list
    // this is -1 and the loop does not run.
    const int last = std::min(top + GetCountPerPage(), count - 1);
    for (int i = top; i <= last; ++i) {
        CRect bounds;
        if (!GetItemRect(i, &bounds, LVIR_BOUNDS))
            continue;
        // Measured from the row's own left edge, so the zone moves along when the list is scrolled
        // sideways. With that edge at 0 it takes x from 0 to 17.
        CRect zone(bounds.left, bounds.top, bounds.left + kCheckZone, bounds.bottom);
        if (!zone.PtInRect(point))
            continue;
        // A list with check boxes toggles a press on the box itself while
        // handling it; toggling here too would undo that.
        LVHITTESTINFO hit{};
        hit.pt = point;
        HitTest(&hit);
        const bool listToggles = (GetExtendedStyle() & LVS_EX_CHECKBOXES) && hit.iItem == i
            && (hit.flags & LVHT_ONITEMSTATEICON);
        if (!listToggles)
            SetCheck(i, !GetCheck(i));
        InvalidateRect(&zone, TRUE);
        break;
    }
    // The press still goes to the list, which does its own selecting and toggles its own check
    // boxes.
    Default();
}

void CSkinListCtrlEx::OnKeyDown(UINT, UINT, UINT)
{
    // The list moves its selection here, so the row looked up below is the new one.
    Default();
    // The bars follow the position the key scrolled the list to.
    UpdateBars();
    POSITION pos = GetFirstSelectedItemPosition();
    if (!pos)
        return;
    // Only the first selected row is reported, even when several are selected; with none the
    // parent hears nothing. The list's handle goes along so that a parent with several lists can
    // tell them apart.
    const int selected = GetNextSelectedItem(pos);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SKINLIST_KEYSELECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(m_hWnd));
}
