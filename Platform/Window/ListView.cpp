// The list view ("SysListView32") in report mode: rows of items with sub-
// item texts under a header child, selection by mouse and keys, scrolling,
// sorting, search, owner draw per row and custom draw per item and cell.
// Other view modes are laid out as a report.
#include "Platform/Window/CommonControlSupport.h"
#include "Platform/Window/WindowStyle.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace commctl;

namespace {

// Width kept at the left of column 0 for the check box. FirstCellOf reserves it under
// LVS_EX_CHECKBOXES, and drawing, hit testing and auto-sizing all take the place from there.
constexpr int kCheckBoxWidth = 16;
constexpr UINT_PTR kEditTimer = 1; // a second click on a selected label starts editing when it fires
// SetColumnWidth adds this twice, 12 pixels, to the widest text, while DrawRow insets text by 6 /
// 2 + 1 = 4 pixels on each side. An auto-sized column therefore has 4 pixels to spare before the
// ellipsis sets in.
constexpr int kCellPadding = 6;

// One text of a row. With `callback` set the text is left empty here and CellText asks the parent
// for it each time it is needed.
struct Cell {
    std::string text;
    bool callback = false;
    int image = -1;
};

// One item. `cells` grows on demand through CellOf, so it can be shorter than the column list;
// code that reads it has to compare the sub-item with its size first.
struct Row {
    std::vector<Cell> cells; // by sub-item
    // LVIS_* bits. The state image index sits in the bits of LVIS_STATEIMAGEMASK, from bit 12 up:
    // 1 is an unchecked box, 2 a checked one.
    UINT state = 0;
    LPARAM lParam = 0;
    int indent = 0;
};

// Column settings the list needs for layout. The heading text is not kept here; it lives in the
// header control, and GetColumn fetches it from there.
struct Column {
    int format = LVCFMT_LEFT;
    int width = 0;
    // Index into Row::cells that this column shows. It starts as the column's own index but can be
    // set to another, so cell text is looked up by this and geometry by the column index.
    int subItem = 0;
    int image = -1;
};

// State of one list window, created in WM_NCCREATE and deleted in WM_NCDESTROY. Notifications run
// the parent's code in the middle of the functions below, and that code may change the rows or
// destroy the window, which frees this object. After a notification, check IsWindow(w) before
// touching it and Valid before reusing an item index.
struct ListView {
    std::vector<Row> rows;
    std::vector<Column> columns; // in index order; the header keeps the display order
    HWND header = nullptr;
    HFONT font = nullptr;
    DWORD exStyle = 0;
    // Colours as they were set. Each use passes them through Resolve together with the matching
    // system colour; a resolved text background of CLR_NONE makes DrawRow leave the cell unfilled.
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    // Indexed by LVSIL_*. The small list is the one that is measured and drawn, so it alone
    // affects the row height and the place of the label.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    // ScrollTo is the one function that assigns `top` and `scrollX`; it keeps both within the
    // scrollable range.
    int top = 0; // first row shown
    int scrollX = 0; // pixels scrolled to the right
    int mark = -1; // selection mark (anchor of shift selection)
    // At least 1 once MeasureRows has run in OnCreate, and 0 before that, hence the max(1, ...)
    // where geometry code divides by it.
    int rowHeight = 0;
    bool focused = false;
    // Set while UpdateScrollBars runs. Showing or hiding a bar changes the client area, and the
    // WM_SIZE that follows leads back through ScrollTo into UpdateScrollBars.
    bool updatingBars = false;
    HWND editor = nullptr; // the label editor while a label is edited
    int editItem = -1;
    int editCandidate = -1; // a click on this focused item's label starts an edit
    // Button press in progress: where, on which item, with which button.
    int pressItem = -1;
    POINT pressPoint{};
    // MK_LBUTTON or MK_RBUTTON while a press is being followed, 0 otherwise. Releases and moves
    // are ignored when it is 0.
    UINT pressButton = 0;
};

ListView* ListViewOf(HWND w) { return StateOf<ListView>(w); }

int Count(const ListView& lv) { return static_cast<int>(lv.rows.size()); }

bool Valid(const ListView& lv, int i) { return i >= 0 && i < Count(lv); }

// Gives write access to a cell, growing the row as needed: sub-item 2 of a row with one cell
// resizes it to three. `subItem` must not be negative, and the reference is good until the row's
// cells are next resized.
Cell& CellOf(Row& row, int subItem)
{
    if (static_cast<int>(row.cells.size()) <= subItem)
        row.cells.resize(static_cast<size_t>(subItem) + 1);
    return row.cells[static_cast<size_t>(subItem)];
}

// ------------------------------------------------------------- geometry

int HeaderHeight(const ListView& lv)
{
    // The header's own style counts: the rows sit below it while the list
    // or its dialog is still hidden (as in WM_INITDIALOG) too.
    if (!lv.header || !(GetWindowLongPtrA(lv.header, GWL_STYLE) & WS_VISIBLE))
        return 0;
    RECT r;
    GetWindowRect(lv.header, &r);
    return r.bottom - r.top;
}

// Column indexes from left to right as the user sees them. The list starts as 0, 1, 2, ... so
// index order stands when there is no header to ask. With the third of three columns dragged to
// the front, the header answers {2, 0, 1}.
std::vector<int> DisplayOrder(const ListView& lv)
{
    std::vector<int> order(lv.columns.size());
    std::iota(order.begin(), order.end(), 0);
    if (lv.header && !order.empty())
        SendMessageA(lv.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

int TotalWidth(const ListView& lv)
{
    int total = 0;
    for (const Column& c : lv.columns)
        total += c.width;
    return total;
}

// Left edge of a column in client coordinates, and its width.
std::pair<int, int> ColumnSpan(const ListView& lv, int column)
{
    // Adds up the widths of the columns displayed before the wanted one. With widths 100, 50 and
    // 80, display order {2, 0, 1} and scrollX 30, column 0 starts at -30 + 80 = 50. A column that
    // is not found, such as column 0 of a list without columns, gives the right end and width 0.
    int x = -lv.scrollX;
    for (int c : DisplayOrder(lv)) {
        if (c == column)
            return {x, lv.columns[static_cast<size_t>(c)].width};
        x += lv.columns[static_cast<size_t>(c)].width;
    }
    return {x, 0};
}

// Client y of an item's top edge. With a 20 pixel header, 17 pixel rows and top 3, item 5 starts
// at 20 + 2 * 17 = 54. Items above `top` get a position above the header's bottom edge, which
// EnsureVisible and the painting loop avoid by comparing with `top`.
int RowTop(const ListView& lv, int item) { return HeaderHeight(lv) + (item - lv.top) * lv.rowHeight; }

int PerPage(HWND w, const ListView& lv)
{
    RECT client;
    GetClientRect(w, &client);
    // Counts whole rows and leaves out a partly shown one: 200 pixels of client height less a 20
    // pixel header, with 17 pixel rows, give 180 / 17 = 10. The result is 0 when the header fills
    // the window, so callers that page by it raise it to 1.
    return std::max(0, (client.bottom - HeaderHeight(lv)) / std::max(1, lv.rowHeight));
}

int SmallImageWidth(const ListView& lv)
{
    int cx = 0, cy = 0;
    if (lv.images[LVSIL_SMALL])
        ImageList_GetIconSize(lv.images[LVSIL_SMALL], &cx, &cy);
    return cx;
}

bool HasCheckBoxes(const ListView& lv) { return (lv.exStyle & LVS_EX_CHECKBOXES) != 0; }

// The parts of column 0 of a row: state icon, icon, label.
struct FirstCell {
    RECT state, icon, label;
};

// Lays the three parts out from left to right, each starting where the one before ends. With the
// column at 0, 100 wide, check boxes on and 16 pixel icons, the state icon is 2..18, the icon
// 18..34 and the label 34..100. A part that is absent has zero width, so PtInRect cannot hit it.
FirstCell FirstCellOf(const ListView& lv, int item)
{
    const auto [x, width] = ColumnSpan(lv, 0);
    const int y = RowTop(lv, item);
    FirstCell f;
    int left = x + 2;
    f.state = RECT{left, y, left + (HasCheckBoxes(lv) ? kCheckBoxWidth : 0), y + lv.rowHeight};
    left = f.state.right;
    f.icon = RECT{left, y, left + SmallImageWidth(lv), y + lv.rowHeight};
    left = f.icon.right;
    // In a column narrower than its icons the label collapses to zero width instead of getting a
    // right edge left of its start.
    f.label = RECT{left, y, std::max<int>(left, x + width), y + lv.rowHeight};
    return f;
}

RECT RowBounds(const ListView& lv, int item)
{
    const int y = RowTop(lv, item);
    return RECT{-lv.scrollX, y, TotalWidth(lv) - lv.scrollX, y + lv.rowHeight};
}

// Maps an LVIR_* code to a rectangle. LVIR_BOUNDS has no case of its own and takes the default,
// the row across all columns. Without full row select, LVIR_SELECTBOUNDS joins the icon and the
// label but leaves the check box out.
RECT ItemRect(const ListView& lv, int item, int code)
{
    const FirstCell f = FirstCellOf(lv, item);
    switch (code) {
    case LVIR_ICON: return f.icon;
    case LVIR_LABEL: return f.label;
    case LVIR_SELECTBOUNDS: {
        if (lv.exStyle & LVS_EX_FULLROWSELECT)
            return RowBounds(lv, item);
        RECT r = f.icon;
        r.right = f.label.right;
        return r;
    }
    default: return RowBounds(lv, item);
    }
}

// `column` is a column index, not a sub-item number. Column 0 is handed to ItemRect, so
// LVIR_BOUNDS there means the whole row; for the other columns `code` makes no difference and the
// full cell is returned.
RECT SubItemRect(const ListView& lv, int item, int column, int code)
{
    if (column == 0)
        return ItemRect(lv, item, code);
    const auto [x, width] = ColumnSpan(lv, column);
    const int y = RowTop(lv, item);
    return RECT{x, y, x + width, y + lv.rowHeight};
}

// Walks the columns in display order with half-open ranges, so the pixel on a border belongs to
// the column on its right and a column of width 0 is not hit. Returns -1 to the right of the last
// column.
int ColumnAt(const ListView& lv, int x)
{
    int left = -lv.scrollX;
    for (int c : DisplayOrder(lv)) {
        const int width = lv.columns[static_cast<size_t>(c)].width;
        if (x >= left && x < left + width)
            return c;
        left += width;
    }
    return -1;
}

// Fills in flags, item and sub-item for info->pt and returns the item, or -1. `subItems` is true
// for LVM_SUBITEMHITTEST and lets the cells beyond column 0 count as hits even without full row
// select.
int HitTest(HWND w, const ListView& lv, LVHITTESTINFO* info, bool subItems)
{
    info->flags = 0;
    info->iItem = info->iSubItem = -1;
    RECT client;
    GetClientRect(w, &client);
    const POINT p = info->pt;
    const int headerBottom = HeaderHeight(lv);
    // The strip behind the header belongs to no item. Leaving here also keeps p.y - headerBottom
    // from going negative in the division below.
    if (p.y < headerBottom) {
        info->flags = p.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    if (p.x < 0)
        info->flags |= LVHT_TOLEFT;
    if (p.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    if (p.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    // With a 20 pixel header, 17 pixel rows and top 3, y = 60 gives 3 + 40 / 17 = item 5.
    const int item = lv.top + (p.y - headerBottom) / std::max(1, lv.rowHeight);
    if (info->flags || !Valid(lv, item)) {
        if (!info->flags)
            info->flags = LVHT_NOWHERE;
        return -1;
    }
    const int column = ColumnAt(lv, p.x);
    const FirstCell f = FirstCellOf(lv, item);
    if (PtInRect(&f.state, p))
        info->flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&f.icon, p))
        info->flags = LVHT_ONITEMICON;
    else if (column == 0 || (column > 0 && ((lv.exStyle & LVS_EX_FULLROWSELECT) || subItems)))
        info->flags = LVHT_ONITEMLABEL;
    else {
        // A point beside the label, in another column without full row select or past the last
        // column, counts as empty space. A plain click there clears the selection through
        // ClickSelect.
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->iItem = item;
    // The column can be -1 even on a hit, when the check box or icon of a narrow column 0 reaches
    // past the last column; that is reported as sub-item 0.
    info->iSubItem = std::max(0, column);
    return item;
}

// ------------------------------------------------------ notifications

LRESULT SendListNotify(HWND w, UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                       LPARAM lParam, POINT action = POINT{0, 0})
{
    // Fields that do not apply to a code are passed as 0 by the callers. The result is the
    // parent's answer, which matters for LVN_ITEMCHANGING, where nonzero refuses, and for
    // LVN_DELETEALLITEMS, where nonzero drops the notifications per item.
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = lParam;
    nm.ptAction = action;
    return Notify(w, &nm.hdr, code);
}

UINT KeyFlags()
{
    UINT flags = 0;
    if (KeyHeld(VK_MENU))
        flags |= LVKF_ALT;
    if (KeyHeld(VK_CONTROL))
        flags |= LVKF_CONTROL;
    if (KeyHeld(VK_SHIFT))
        flags |= LVKF_SHIFT;
    return flags;
}

// Sends the click and activation codes, whose structure carries the modifier keys held at this
// moment. A click on empty space is reported as well, with item -1 from the hit test.
LRESULT SendActivate(HWND w, UINT code, const LVHITTESTINFO& hit)
{
    NMITEMACTIVATE nm{};
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = hit.pt;
    nm.uKeyFlags = KeyFlags();
    return Notify(w, &nm.hdr, code);
}

// Text of a cell as shown, empty for an unknown item or a cell the row does not have. For a
// callback cell this sends LVN_GETDISPINFO, so merely reading text can run the parent's code;
// callers check the window and the item again afterwards.
std::string CellText(HWND w, ListView& lv, int item, int subItem)
{
    if (!Valid(lv, item))
        return "";
    Row& row = lv.rows[static_cast<size_t>(item)];
    if (subItem >= static_cast<int>(row.cells.size()))
        return "";
    const Cell& cell = row.cells[static_cast<size_t>(subItem)];
    if (!cell.callback)
        return cell.text;
    NMLVDISPINFOA nm{};
    // Starts empty, so a parent that does not answer yields an empty text.
    char buffer[1024] = "";
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = item;
    nm.item.iSubItem = subItem;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = sizeof buffer;
    nm.item.lParam = row.lParam;
    Notify(w, &nm.hdr, LVN_GETDISPINFOA);
    // The parent may fill the buffer or point pszText at a string of its own, so the result is
    // taken from pszText and not from `buffer`. The text is copied before returning, since the
    // buffer ends with this call.
    if (!nm.item.pszText || nm.item.pszText == LPSTR_TEXTCALLBACKA)
        return "";
    return std::string(nm.item.pszText);
}

// Covers the full client width instead of just the columns, so the area to the right of the last
// column is repainted too.
void InvalidateItem(HWND w, ListView& lv, int item)
{
    RECT client;
    GetClientRect(w, &client);
    RECT r = RowBounds(lv, item);
    r.left = 0;
    r.right = client.right;
    InvalidateRect(w, &r, TRUE);
}

// Changes the state bits of one item with LVN_ITEMCHANGING/ITEMCHANGED;
// false when the parent refused or nothing changed.
bool ChangeState(HWND w, ListView& lv, int item, UINT state, UINT mask)
{
    if (!Valid(lv, item))
        return false;
    const UINT old = lv.rows[static_cast<size_t>(item)].state;
    // Takes the masked bits from `state` and keeps the rest. Clearing LVIS_SELECTED on a focused
    // and selected item is 3 with mask 2 and state 0, which leaves 1, the focus.
    const UINT now = (old & ~mask) | (state & mask);
    // Setting bits an item already has sends no notifications, so callers can apply a state to
    // many items without filtering them first.
    if (now == old)
        return false;
    const LPARAM param = lv.rows[static_cast<size_t>(item)].lParam;
    if (SendListNotify(w, LVN_ITEMCHANGING, item, 0, now, old, LVIF_STATE, param))
        return false;
    // The parent has just run in LVN_ITEMCHANGING and may have deleted items, so the row is looked
    // up again by index below instead of through a reference held from before.
    if (!IsWindow(w) || !Valid(lv, item))
        return false;
    lv.rows[static_cast<size_t>(item)].state = now;
    InvalidateItem(w, lv, item);
    SendListNotify(w, LVN_ITEMCHANGED, item, 0, now, old, LVIF_STATE, param);
    return true;
}

// Applies a state change as the list view does: one focused item, and one
// selected item under LVS_SINGLESEL. item -1 means every item.
BOOL SetItemState(HWND w, ListView& lv, int item, UINT state, UINT mask)
{
    if (item == -1) {
        // The focus bit is masked out here because at most one item may hold it.
        for (int i = 0; i < Count(lv); ++i)
            ChangeState(w, lv, i, state, mask & ~LVIS_FOCUSED);
        return TRUE;
    }
    if (!Valid(lv, item))
        return FALSE;
    const bool selecting = (mask & LVIS_SELECTED) && (state & LVIS_SELECTED);
    const bool focusing = (mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED);
    const bool single = (StyleOf(w) & LVS_SINGLESEL) != 0;
    // The other items give up the focus, and under LVS_SINGLESEL the selection, before the item
    // gains them, so the parent sees the loss first. Each change goes through ChangeState and can
    // be refused one by one.
    for (int i = 0; i < Count(lv); ++i) {
        if (i == item)
            continue;
        UINT clear = 0;
        if (focusing)
            clear |= LVIS_FOCUSED;
        if (selecting && single)
            clear |= LVIS_SELECTED;
        if (clear && (lv.rows[static_cast<size_t>(i)].state & clear))
            ChangeState(w, lv, i, 0, clear);
    }
    ChangeState(w, lv, item, state, mask);
    return TRUE;
}

int Focused(const ListView& lv)
{
    for (int i = 0; i < Count(lv); ++i)
        if (lv.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
            return i;
    return -1;
}

// ------------------------------------------------------------ scrolling

void PlaceHeader(HWND w, ListView& lv)
{
    // Lets the header compute its own height and position for the client area, then shifts it left
    // with the rows. Must run after anything that changes the client size, the header font or the
    // column header style, because HeaderHeight reads the result back.
    if (!lv.header)
        return;
    RECT client;
    GetClientRect(w, &client);
    // The area is widened by the scroll offset so that the shifted header still reaches the right
    // edge: with a 300 pixel client and scrollX 40 it is laid out 340 wide at x = -40 and ends at
    // 300.
    RECT area{0, 0, client.right + lv.scrollX, client.bottom};
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    SendMessageA(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    const bool show = (StyleOf(w) & LVS_NOCOLUMNHEADER) == 0;
    SetWindowPos(lv.header, nullptr, -lv.scrollX, pos.y, pos.cx, pos.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The window's standard bars follow the rows and columns shown.
void UpdateScrollBars(HWND w, ListView& lv)
{
    if (lv.updatingBars || (StyleOf(w) & LVS_NOSCROLL))
        return;
    lv.updatingBars = true;
    RECT client;
    GetClientRect(w, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive and the bar stops at nMax - nPage + 1. With 50 rows and 10 per page
    // that is 49 - 10 + 1 = 40, the same limit ScrollTo clamps `top` to. The horizontal bar below
    // follows the same rule in pixels.
    info.nMax = Count(lv) - 1;
    info.nPage = static_cast<UINT>(PerPage(w, lv));
    info.nPos = lv.top;
    SetScrollInfo(w, SB_VERT, &info, TRUE);
    info.nMax = TotalWidth(lv) - 1;
    info.nPage = static_cast<UINT>(std::max<LONG>(0, client.right));
    info.nPos = lv.scrollX;
    SetScrollInfo(w, SB_HORZ, &info, TRUE);
    lv.updatingBars = false;
}

// Every scroll goes through here, so callers may pass positions out of range and rely on the
// clamping. It is also called with the current position after rows, columns or the size changed,
// to pull the view back into range and refresh the bars.
void ScrollTo(HWND w, ListView& lv, int top, int x)
{
    RECT client;
    GetClientRect(w, &client);
    // With 50 rows and 10 per page the first row can be 0 to 40. With fewer rows than fit, the
    // inner max gives 0 and the list stays at the top.
    top = std::clamp(top, 0, std::max(0, Count(lv) - PerPage(w, lv)));
    x = std::clamp(x, 0, std::max(0, TotalWidth(lv) - static_cast<int>(client.right)));
    const bool changed = top != lv.top || x != lv.scrollX;
    const bool moved = x != lv.scrollX;
    lv.top = top;
    lv.scrollX = x;
    // The header follows sideways movement only, so a vertical scroll skips laying it out.
    if (moved)
        PlaceHeader(w, lv);
    // Runs even if the position stayed the same, since the number of rows or the widths behind the
    // bars may have changed.
    UpdateScrollBars(w, lv);
    if (changed)
        InvalidateRect(w, nullptr, TRUE);
}

// Scrolls by the least that shows the item: one above the view becomes the first row, one below it
// the last whole row. `partialOk` accepts an item whose top edge is already inside the client
// area. Returns FALSE for an unknown item.
BOOL EnsureVisible(HWND w, ListView& lv, int item, bool partialOk)
{
    if (!Valid(lv, item))
        return FALSE;
    // With a page of 0 the formula below would put `top` one past the item itself.
    const int perPage = std::max(1, PerPage(w, lv));
    int top = lv.top;
    if (item < top)
        top = item;
    else if (item >= top + perPage) {
        RECT client;
        GetClientRect(w, &client);
        const bool partlyShown = RowTop(lv, item) < client.bottom;
        // Item 25 with 10 rows per page gives top 16, so rows 16 to 25 are shown.
        if (!(partialOk && partlyShown))
            top = item - perPage + 1;
    }
    ScrollTo(w, lv, top, lv.scrollX);
    return TRUE;
}

// Turns a scroll bar code into a new position, in rows vertically and in pixels horizontally. The
// results may lie outside the range, such as Count for SB_BOTTOM or a negative line up, because
// ScrollTo clamps them. Other codes, SB_ENDSCROLL among them, change nothing.
void OnScroll(HWND w, ListView& lv, bool vertical, int code, int position)
{
    RECT client;
    GetClientRect(w, &client);
    if (vertical) {
        const int page = std::max(1, PerPage(w, lv));
        int top = lv.top;
        switch (code) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = position; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = Count(lv); break;
        default: return;
        }
        ScrollTo(w, lv, top, lv.scrollX);
    } else {
        const int line = 16;
        int x = lv.scrollX;
        switch (code) {
        case SB_LINELEFT: x -= line; break;
        case SB_LINERIGHT: x += line; break;
        case SB_PAGELEFT: x -= client.right; break;
        case SB_PAGERIGHT: x += client.right; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = position; break;
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = TotalWidth(lv); break;
        default: return;
        }
        ScrollTo(w, lv, lv.top, x);
    }
}

// ------------------------------------------------------------ measuring

void MeasureRows(HWND w, ListView& lv)
{
    // The row height is the largest need of font, small image and check box, and the owner of an
    // owner-drawn list has the last word. Run this again after a change of font, image list, style
    // or extended style, since all row geometry hangs on the result.
    int height = LineHeight(lv.font) + 4;
    int cx = 0, cy = 0;
    if (lv.images[LVSIL_SMALL] && ImageList_GetIconSize(lv.images[LVSIL_SMALL], &cx, &cy))
        height = std::max(height, cy + 1);
    if (HasCheckBoxes(lv))
        height = std::max(height, 15);
    if (StyleOf(w) & LVS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_LISTVIEW;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
        // The parent receives the height computed so far and may overwrite it; if it does not
        // answer, this value stands.
        mis.itemHeight = static_cast<UINT>(height);
        if (HWND parent = GetParent(w))
            SendMessageA(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        height = static_cast<int>(mis.itemHeight);
    }
    // A parent may answer 0. A row height of 0 would keep the loop in DrawGrid from advancing and
    // make LVM_SCROLL divide by zero.
    lv.rowHeight = std::max(1, height);
}

// -------------------------------------------------------------- painting

bool ShowsSelection(HWND w, const ListView& lv) { return lv.focused || (StyleOf(w) & LVS_SHOWSELALWAYS); }

void DrawCellText(HDC dc, const std::string& text, RECT r, int format)
{
    // After the inset made by DrawRow, a very narrow column has a rectangle of no or negative
    // width, and nothing is drawn for it.
    if (text.empty() || r.right <= r.left)
        return;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter; text that is
    // too long ends in dots.
    UINT dt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    const int justify = format & LVCFMT_JUSTIFYMASK;
    dt |= justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, dt);
}

// Hands one whole row to the parent with WM_DRAWITEM. The rectangle spans all columns, so the
// parent divides it into cells itself, and itemData carries the item's lParam. Needs a valid item,
// which the loop in Paint makes sure of.
void DrawOwnerRow(HWND w, ListView& lv, HDC dc, int item)
{
    const Row& row = lv.rows[static_cast<size_t>(item)];
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    if ((row.state & LVIS_SELECTED) && ShowsSelection(w, lv))
        dis.itemState |= ODS_SELECTED;
    if ((row.state & LVIS_FOCUSED) && lv.focused)
        dis.itemState |= ODS_FOCUS;
    dis.hwndItem = w;
    dis.hDC = dc;
    dis.rcItem = RowBounds(lv, item);
    dis.itemData = static_cast<ULONG_PTR>(row.lParam);
    SendMessageA(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Draws one row in report layout. `whole` is the parent's answer to the CDDS_PREPAINT stage and
// decides whether it is asked about this item; its answer for the item in turn decides whether it
// is asked about each cell. Column by column come the background, the check box and icon, and the
// text; the focus rectangle and the post-paint stage follow at the end.
void DrawRow(HWND w, ListView& lv, HDC dc, int item, LRESULT whole)
{
    const Row row = lv.rows[static_cast<size_t>(item)]; // a copy: the parent may change the list while asked
    const RECT bounds = RowBounds(lv, item);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    cd.nmcd.lItemlParam = row.lParam;
    cd.nmcd.uItemState = ((row.state & LVIS_SELECTED) && ShowsSelection(w, lv) ? CDIS_SELECTED : 0)
        | ((row.state & LVIS_FOCUSED) && lv.focused ? CDIS_FOCUS : 0);
    // The parent may overwrite these colours in the structure during the item stage, so they are
    // read back from `cd` afterwards.
    cd.clrText = Resolve(lv.text, COLOR_WINDOWTEXT);
    cd.clrTextBk = Resolve(lv.textBk, COLOR_WINDOW);
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
        itemAnswer = CustomDraw(w, &cd.nmcd, CDDS_ITEMPREPAINT);
        if (!IsWindow(w) || !Valid(lv, item))
            return;
        if (itemAnswer & CDRF_SKIPDEFAULT)
            return;
    }
    // Every cell starts from the colours and state the parent left after the item stage. Without
    // the saved values, a change made for one cell would carry over into the cells after it.
    const COLORREF itemText = cd.clrText, itemBk = cd.clrTextBk;
    const UINT itemState = cd.nmcd.uItemState;
    const bool fullRow = (lv.exStyle & LVS_EX_FULLROWSELECT) != 0;
    HFONT rowFont = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)); // the parent's with CDRF_NEWFONT
    for (int column : DisplayOrder(lv)) {
        // The display order was fetched before the loop, and the parent may have removed columns
        // since then, so an index from it can be out of range.
        if (column >= static_cast<int>(lv.columns.size()))
            return;
        const Column col = lv.columns[static_cast<size_t>(column)];
        cd.clrText = itemText;
        cd.clrTextBk = itemBk;
        cd.nmcd.uItemState = itemState;
        cd.iSubItem = col.subItem;
        RECT cell = SubItemRect(lv, item, column, column == 0 ? LVIR_BOUNDS : LVIR_LABEL);
        // The bounds of column 0 are those of the whole row, so its cell is cut down to the column
        // itself here.
        if (column == 0) {
            const auto [x, width] = ColumnSpan(lv, 0);
            cell = RECT{x, bounds.top, x + width, bounds.bottom};
        }
        cd.nmcd.rc = cell;
        if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
            // The parent may have selected another font for the cell before, so each cell stage
            // begins with the row's font again.
            SelectObject(dc, rowFont);
            const LRESULT answer = CustomDraw(w, &cd.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
            if (!IsWindow(w) || !Valid(lv, item))
                return;
            if (answer & CDRF_SKIPDEFAULT)
                continue;
        }
        // Read from the structure and not from the row, which lets a parent clear CDIS_SELECTED
        // and keep its own colours on a selected item.
        const bool selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
        const FirstCell first = FirstCellOf(lv, item);
        RECT label = column == 0 ? first.label : cell;
        // With full row select the highlight fills the entire cell, including the space behind the
        // check box and icon; otherwise it covers just the label of column 0.
        RECT band = label;
        if (selected && fullRow)
            band = cell;
        const bool highlight = selected && (column == 0 || fullRow);
        COLORREF textColour = cd.clrText;
        if (highlight) {
            // A selection in a list without the focus is drawn in the button colours. It gets here
            // if LVS_SHOWSELALWAYS is set, as ShowsSelection hides it otherwise.
            FillSolid(dc, band, GetSysColor(lv.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            textColour = GetSysColor(lv.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        } else if (cd.clrTextBk != CLR_NONE) {
            FillSolid(dc, column == 0 ? label : cell, cd.clrTextBk);
        }
        if (column == 0) {
            if (HasCheckBoxes(lv)) {
                // The state image index is in the bits from 12 up, so 0x2000 >> 12 = 2 means
                // checked.
                const bool checked = ((row.state & LVIS_STATEIMAGEMASK) >> 12) == 2;
                // The box is centred as 13 pixels high: in a 17 pixel row it starts (17 - 13) / 2
                // = 2 pixels down.
                DrawCheckBox(dc, first.state.left + 1, first.state.top + (lv.rowHeight - 13) / 2, checked);
            }
            const int image = row.cells.empty() ? -1 : row.cells[0].image;
            if (lv.images[LVSIL_SMALL] && image >= 0) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(lv.images[LVSIL_SMALL], &cx, &cy);
                ImageList_Draw(lv.images[LVSIL_SMALL], image, dc, first.icon.left,
                               first.icon.top + (lv.rowHeight - cy) / 2, selected ? ILD_SELECTED : ILD_TRANSPARENT);
            }
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColour);
        RECT textRect = label;
        InflateRect(&textRect, -kCellPadding / 2 - 1, 0);
        DrawCellText(dc, CellText(w, lv, item, col.subItem), textRect, column == 0 ? LVCFMT_LEFT : col.format);
        // CellText may have asked the parent for the text, so the window and the item are checked
        // before the next column and before the row is read below.
        if (!IsWindow(w) || !Valid(lv, item))
            return;
    }
    // Drawn after all cells so that their backgrounds do not cover it. The live row is read here,
    // not the copy, in case the focus moved while the parent was asked.
    if ((lv.rows[static_cast<size_t>(item)].state & LVIS_FOCUSED) && lv.focused) {
        RECT focus = fullRow ? bounds : FirstCellOf(lv, item).label;
        DrawFocusRect(dc, &focus);
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.rc = bounds;
        CustomDraw(w, &cd.nmcd, CDDS_ITEMPOSTPAINT);
    }
}

// Lines run on the last pixel of each row and column: with a 20 pixel header and 17 pixel rows the
// first are at y = 36 and 53. They go on below the last item to the bottom of the window. The loop
// relies on a row height of at least 1.
void DrawGrid(HWND w, ListView& lv, HDC dc, const RECT& client)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    const int top = HeaderHeight(lv);
    for (int y = top + lv.rowHeight - 1; y < client.bottom; y += lv.rowHeight) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
    }
    int x = -lv.scrollX;
    for (int c : DisplayOrder(lv)) {
        x += lv.columns[static_cast<size_t>(c)].width;
        MoveToEx(dc, x - 1, top, nullptr);
        LineTo(dc, x - 1, client.bottom);
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws the whole client area below the header: background, rows, grid, then the post-paint stage.
// `given` is the wParam of the message, which is the target for WM_PRINTCLIENT. Owner-drawn lists
// skip custom draw altogether and get WM_DRAWITEM for each row instead.
void Paint(HWND w, ListView& lv, HDC given)
{
    ControlPaint paint(w, given);
    HDC dc = paint.Dc();
    RECT client;
    GetClientRect(w, &client);
    HFONT font = lv.font ? lv.font : DefaultFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    // WM_ERASEBKGND does nothing, so this fill is what clears old content, including the space
    // below the last row.
    FillSolid(dc, client, Resolve(lv.bk, COLOR_WINDOW));
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const bool ownerDraw = (StyleOf(w) & LVS_OWNERDRAWFIXED) != 0;
    const LRESULT whole = ownerDraw ? CDRF_DODEFAULT : CustomDraw(w, &cd.nmcd, CDDS_PREPAINT);
    if (IsWindow(w) && !(whole & CDRF_SKIPDEFAULT)) {
        const int headerBottom = HeaderHeight(lv);
        // PerPage counts whole rows, so one more is added for a row cut off by the bottom edge.
        // The loop compares with Count again on each pass because the parent may remove rows while
        // they are drawn.
        const int last = std::min(Count(lv), lv.top + PerPage(w, lv) + 1);
        for (int item = lv.top; item < last && IsWindow(w) && item < Count(lv); ++item) {
            RECT row = RowBounds(lv, item);
            if (row.bottom <= headerBottom)
                continue;
            if (ownerDraw)
                DrawOwnerRow(w, lv, dc, item);
            else
                DrawRow(w, lv, dc, item, whole);
            // Undoes a font the parent selected for this row, so that the next row starts with the
            // list's own.
            SelectObject(dc, font);
        }
        if (IsWindow(w) && (lv.exStyle & LVS_EX_GRIDLINES))
            DrawGrid(w, lv, dc, client);
    }
    if (IsWindow(w) && (whole & CDRF_NOTIFYPOSTPAINT)) {
        cd.nmcd.rc = client;
        CustomDraw(w, &cd.nmcd, CDDS_POSTPAINT);
    }
    SelectObject(dc, oldFont);
}

// ------------------------------------------------------------ selection

void SelectOnly(HWND w, ListView& lv, int item)
{
    // Deselects everything else before selecting `item`. With -1 the selection is cleared and the
    // focus stays on the item that has it.
    for (int i = 0; i < Count(lv); ++i)
        if (i != item && (lv.rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
            ChangeState(w, lv, i, 0, LVIS_SELECTED);
    if (Valid(lv, item))
        SetItemState(w, lv, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Selects exactly the items between the two ends, in either order, and puts the focus on `to`. The
// mark is left alone, so with the mark at 7 a shift click on 3 selects 3 to 7, and one on 9 after
// that selects 7 to 9.
void SelectRange(HWND w, ListView& lv, int from, int to)
{
    const int low = std::min(from, to), high = std::max(from, to);
    for (int i = 0; i < Count(lv); ++i) {
        const bool inside = i >= low && i <= high;
        ChangeState(w, lv, i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetItemState(w, lv, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selection by a click on an item (or nothing) with the modifier keys.
void ClickSelect(HWND w, ListView& lv, int item, bool right)
{
    const bool single = (StyleOf(w) & LVS_SINGLESEL) != 0;
    const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
    if (!Valid(lv, item)) {
        // A plain click on empty space clears the selection; with Ctrl or Shift held it is kept.
        if (!ctrl && !shift)
            SelectOnly(w, lv, -1);
        return;
    }
    if (right) {
        // A right click on a selected item keeps the whole selection and moves just the focus; on
        // an unselected one it selects that item alone. The modifier keys make no difference on an
        // item.
        if (!(lv.rows[static_cast<size_t>(item)].state & LVIS_SELECTED))
            SelectOnly(w, lv, item);
        else
            SetItemState(w, lv, item, LVIS_FOCUSED, LVIS_FOCUSED);
        lv.mark = item;
        return;
    }
    // Shift extends from the mark and returns without moving it, which keeps the anchor for the
    // next shift click. It comes before Ctrl, so with both held the range wins. Without a valid
    // mark the click falls through to the cases below.
    if (!single && shift && Valid(lv, lv.mark)) {
        SelectRange(w, lv, lv.mark, item);
        return;
    }
    // Ctrl flips this item's selection and leaves the others as they are. Under LVS_SINGLESEL
    // neither modifier counts and the click selects the one item.
    if (!single && ctrl) {
        const bool selected = (lv.rows[static_cast<size_t>(item)].state & LVIS_SELECTED) != 0;
        SetItemState(w, lv, item, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        SelectOnly(w, lv, item);
    }
    lv.mark = item;
}

// ------------------------------------------------------- label editing

void FinishLabelEdit(HWND w, bool cancelled, const std::string& text)
{
    // Ends a label edit, called back by the editor that EditLabel opened. The state is looked up
    // from the window because the callback holds no more than the handle.
    ListView* lv = ListViewOf(w);
    if (!lv || !lv->editor)
        return;
    HWND editor = lv->editor;
    const int item = lv->editItem;
    // Cleared before the parent is told and the editor is destroyed, since either can lead back
    // here; the second call then finds no editor and returns.
    lv->editor = nullptr;
    lv->editItem = -1;
    // A copy, because the notification structure takes a writable pointer.
    std::string edited = text;
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = item;
    // A null text tells the parent that the edit was cancelled.
    nm.item.pszText = cancelled ? nullptr : edited.data();
    nm.item.cchTextMax = static_cast<int>(edited.size()) + 1;
    const LRESULT accepted = Notify(w, &nm.hdr, LVN_ENDLABELEDITA);
    if (IsWindow(w) && (lv = ListViewOf(w)) != nullptr) {
        // A nonzero answer accepts the new text. A callback cell stores nothing, as its text comes
        // from the parent, which has just been given the new one.
        if (!cancelled && accepted && Valid(*lv, item) && !CellOf(lv->rows[static_cast<size_t>(item)], 0).callback)
            CellOf(lv->rows[static_cast<size_t>(item)], 0).text = text;
        InvalidateRect(w, nullptr, TRUE);
    }
    if (IsWindow(editor)) {
        // Takes the focus back before the editor goes, but just if the editor still has it, so a
        // window the user has moved on to keeps it.
        if (GetFocus() == editor && IsWindow(w))
            SetFocus(w);
        DestroyWindow(editor);
    }
}

// Opens the editor over an item's label. An edit still open is ended first, which notifies the
// parent, so window and item are checked afterwards. Returns null for an unknown item, a refusal
// by the parent or a failed editor.
HWND EditLabel(HWND w, ListView& lv, int item)
{
    if (lv.editor)
        EndLabelEditor(lv.editor, false);
    if (!IsWindow(w) || !Valid(lv, item))
        return nullptr;
    // The editor is placed at the label's current rectangle, so the item has to be scrolled into
    // view before that is computed.
    EnsureVisible(w, lv, item, false);
    std::string text = CellText(w, lv, item, 0);
    NMLVDISPINFOA nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    nm.item.iItem = item;
    nm.item.pszText = text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    nm.item.lParam = lv.rows[static_cast<size_t>(item)].lParam;
    nm.item.state = lv.rows[static_cast<size_t>(item)].state;
    // A nonzero answer to LVN_BEGINLABELEDIT refuses the edit.
    if (Notify(w, &nm.hdr, LVN_BEGINLABELEDITA) || !IsWindow(w) || !Valid(lv, item))
        return nullptr;
    lv.editItem = item;
    // The text is read again because the parent may have changed it during the notification. The
    // callback captures the window handle and not `lv`, which may be gone by the time the edit
    // ends.
    lv.editor =
        BeginLabelEditor(w, ItemRect(lv, item, LVIR_LABEL), CellText(w, lv, item, 0), lv.font,
                         [w](bool cancelled, const std::string& edited) { FinishLabelEdit(w, cancelled, edited); });
    if (!lv.editor)
        lv.editItem = -1;
    return lv.editor;
}

// Switches between state image 1 and 2; an item with no state image yet becomes checked. It goes
// through ChangeState, so the parent is notified and can refuse. Needs a valid item.
void ToggleCheck(HWND w, ListView& lv, int item)
{
    const UINT image = (lv.rows[static_cast<size_t>(item)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(w, lv, item, INDEXTOSTATEIMAGEMASK(image == 2 ? 1U : 2U), LVIS_STATEIMAGEMASK);
}

// Handles press and double click of either button: takes the focus, finds the item, then toggles a
// check box or updates the selection, and records the press for OnButtonUp and OnMouseMove.
void OnButtonDown(HWND w, ListView& lv, POINT p, UINT button, bool dbl)
{
    if (GetFocus() != w)
        SetFocus(w);
    if (!IsWindow(w))
        return;
    LVHITTESTINFO hit{};
    hit.pt = p;
    HitTest(w, lv, &hit, false);
    if (dbl) {
        // The first click of the pair may have started the timer that opens the label editor; a
        // double click activates the item instead.
        KillTimer(w, kEditTimer);
        lv.editCandidate = -1;
        // A quick second click on a check box toggles it once more and does not activate the item.
        if (button == MK_LBUTTON && hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && HasCheckBoxes(lv)) {
            ToggleCheck(w, lv, hit.iItem);
            return;
        }
        SendActivate(w, button == MK_LBUTTON ? NM_DBLCLK : NM_RDBLCLK, hit);
        if (IsWindow(w) && button == MK_LBUTTON && hit.iItem >= 0)
            SendActivate(w, LVN_ITEMACTIVATE, hit);
        return;
    }
    // A click on a check box leaves the selection alone. pressItem is -1 so that no drag can start
    // from it, while pressButton is set so that the release still reports NM_CLICK.
    if (button == MK_LBUTTON && hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && HasCheckBoxes(lv)) {
        ToggleCheck(w, lv, hit.iItem);
        lv.pressItem = -1;
        lv.pressButton = button;
        lv.pressPoint = p;
        SetCapture(w);
        return;
    }
    KillTimer(w, kEditTimer);
    // Must be worked out before ClickSelect, which makes the clicked item selected and focused in
    // any case.
    const bool wasCurrent = Valid(lv, hit.iItem) && lv.focused
        && (lv.rows[static_cast<size_t>(hit.iItem)].state & (LVIS_SELECTED | LVIS_FOCUSED))
            == (LVIS_SELECTED | LVIS_FOCUSED);
    // Editing is considered for a plain left click on the label of an item that was already
    // current, in a list with LVS_EDITLABELS. OnButtonUp then starts the timer if the release is
    // on the same item.
    lv.editCandidate = button == MK_LBUTTON && wasCurrent && (hit.flags & LVHT_ONITEMLABEL)
            && (StyleOf(w) & LVS_EDITLABELS) && !KeyHeld(VK_CONTROL) && !KeyHeld(VK_SHIFT)
        ? hit.iItem
        : -1;
    ClickSelect(w, lv, hit.iItem, button == MK_RBUTTON);
    if (!IsWindow(w))
        return;
    lv.pressItem = hit.iItem;
    lv.pressPoint = p;
    lv.pressButton = button;
    // With the capture, the release and the moves that start a drag arrive even when the pointer
    // leaves the window.
    SetCapture(w);
}

void OnButtonUp(HWND w, ListView& lv, POINT p, UINT button)
{
    // A release without a recorded press is dropped. That covers a press that became a drag, one
    // whose capture another window took, and the second release of a double click, so none of them
    // reports a click.
    if (lv.pressButton != button)
        return;
    lv.pressButton = 0;
    if (GetCapture() == w)
        ReleaseCapture();
    LVHITTESTINFO hit{};
    hit.pt = p;
    HitTest(w, lv, &hit, false);
    // Waits out the double click time, since a second press within it must be able to cancel the
    // edit. The timer message then edits the item focused at that moment.
    if (lv.editCandidate >= 0 && hit.iItem == lv.editCandidate)
        SetTimer(w, kEditTimer, GetDoubleClickTime(), nullptr);
    lv.editCandidate = -1;
    SendActivate(w, button == MK_LBUTTON ? NM_CLICK : NM_RCLICK, hit);
}

void OnMouseMove(HWND w, ListView& lv, POINT p)
{
    if (!lv.pressButton || lv.pressItem < 0 || GetCapture() != w)
        return;
    // Movement below the system's drag distance in both directions still counts as a click.
    if (std::abs(p.x - lv.pressPoint.x) < GetSystemMetrics(SM_CXDRAG)
        && std::abs(p.y - lv.pressPoint.y) < GetSystemMetrics(SM_CYDRAG))
        return;
    const UINT button = lv.pressButton;
    const int item = lv.pressItem;
    lv.editCandidate = -1;
    // Cleared before the notification, so one press starts at most one drag and the release that
    // follows sends no click. The parent gets the point of the press, not the current one.
    lv.pressButton = 0;
    lv.pressItem = -1;
    ReleaseCapture();
    SendListNotify(w, button == MK_LBUTTON ? LVN_BEGINDRAG : LVN_BEGINRDRAG, item, 0, 0, 0, 0,
                   Valid(lv, item) ? lv.rows[static_cast<size_t>(item)].lParam : 0, lv.pressPoint);
}

void OnKeyDown(HWND w, ListView& lv, UINT key)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    // The parent hears of the key first, and its answer is not used; the key is handled below
    // either way unless the list is now gone or empty.
    Notify(w, &nm.hdr, LVN_KEYDOWN);
    if (!IsWindow(w) || Count(lv) == 0)
        return;
    const int focus = Focused(lv);
    // One row less than a page, so that a row of the old view stays visible after paging.
    const int page = std::max(1, PerPage(w, lv) - 1);
    int target = focus;
    switch (key) {
    case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(lv) - 1; break;
    // Page Up first goes to the top row shown and from there moves by a page; Page Down does the
    // same with the bottom row. With top 10 and 10 rows per page, Page Down moves the focus from
    // 14 to 19 and then to 28.
    case VK_PRIOR: target = focus == lv.top ? focus - page : lv.top; break;
    case VK_NEXT: {
        const int bottom = lv.top + std::max(1, PerPage(w, lv)) - 1;
        target = focus == bottom ? focus + page : bottom;
        break;
    }
    // Space toggles the check box if there are any; otherwise it toggles the selection with Ctrl
    // and selects the focused item without it.
    case VK_SPACE:
        if (Valid(lv, focus)) {
            if (HasCheckBoxes(lv))
                ToggleCheck(w, lv, focus);
            else if (KeyHeld(VK_CONTROL))
                ClickSelect(w, lv, focus, false);
            else
                SetItemState(w, lv, focus, LVIS_SELECTED, LVIS_SELECTED);
        }
        return;
    case VK_RETURN: {
        LVHITTESTINFO hit{};
        hit.iItem = focus;
        Notify(w, &nm.hdr, NM_RETURN);
        if (IsWindow(w) && focus >= 0)
            SendActivate(w, LVN_ITEMACTIVATE, hit);
        return;
    }
    default: return;
    }
    // The cases above may step past either end, such as -1 for Up on the first item; the list is
    // known not to be empty here.
    target = std::clamp(target, 0, Count(lv) - 1);
    const bool single = (StyleOf(w) & LVS_SINGLESEL) != 0;
    if (!single && KeyHeld(VK_SHIFT)) {
        // Without a usable anchor the range starts at the item that had the focus. The mark then
        // stays put while Shift is held and the arrows extend the range.
        if (!Valid(lv, lv.mark))
            lv.mark = std::max(0, focus);
        SelectRange(w, lv, lv.mark, target);
    } else if (!single && KeyHeld(VK_CONTROL)) {
        // Ctrl moves the focus and leaves the selection as it is, so Ctrl+Space can then pick
        // single items.
        SetItemState(w, lv, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(w, lv, target);
        lv.mark = target;
    }
    if (IsWindow(w))
        EnsureVisible(w, lv, target, false);
}

// ---------------------------------------------------------------- items

int InsertItem(HWND w, ListView& lv, const LVITEMA& in)
{
    // Adds a row and returns its index, or -1, since a new item has to be given through sub-item
    // 0. An index past the end appends; in a sorted list the requested index is replaced below.
    if (in.iSubItem != 0)
        return -1;
    int index = std::clamp(in.iItem, 0, Count(lv));
    Row row;
    if (in.mask & LVIF_TEXT) {
        Cell& cell = CellOf(row, 0);
        // LPSTR_TEXTCALLBACKA is a marker value and not a string, so it must be recognised before
        // pszText is read as text.
        cell.callback = in.pszText == LPSTR_TEXTCALLBACKA;
        cell.text = cell.callback || !in.pszText ? "" : in.pszText;
    }
    if (in.mask & LVIF_IMAGE)
        CellOf(row, 0).image = in.iImage;
    if (in.mask & LVIF_PARAM)
        row.lParam = in.lParam;
    if (in.mask & LVIF_INDENT)
        row.indent = in.iIndent;
    // Focus and selection are held back here and applied at the end through SetItemState, which
    // takes them from other items and notifies the parent.
    if (in.mask & LVIF_STATE)
        row.state = in.state & in.stateMask & ~static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED);
    // With check boxes on, every row needs a state image; an item that brings none starts
    // unchecked.
    if (HasCheckBoxes(lv) && !(row.state & LVIS_STATEIMAGEMASK))
        row.state |= INDEXTOSTATEIMAGEMASK(1U);
    const DWORD style = StyleOf(w);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const std::string text = row.cells.empty() ? "" : row.cells[0].text;
        const bool down = (style & LVS_SORTDESCENDING) != 0;
        // Walks to the first row that sorts after the new text, so equal texts keep their order of
        // insertion: "b" added to a, b, c goes to index 2. The comparison ignores case and goes by
        // the label of column 0.
        index = 0;
        while (index < Count(lv)) {
            const int order = CompareNoCase(text, CellText(w, lv, index, 0));
            if (down ? order > 0 : order < 0)
                break;
            ++index;
        }
    }
    lv.rows.insert(lv.rows.begin() + index, row);
    // Keeps the mark on the same item, which moves down by one if the new row goes in at or above
    // it.
    if (lv.mark >= index)
        ++lv.mark;
    UpdateScrollBars(w, lv);
    InvalidateRect(w, nullptr, TRUE);
    SendListNotify(w, LVN_INSERTITEM, index, 0, 0, 0, 0, row.lParam);
    if (IsWindow(w) && (in.mask & LVIF_STATE) && (in.stateMask & (LVIS_FOCUSED | LVIS_SELECTED)))
        SetItemState(w, lv, index, in.state, in.stateMask & (LVIS_FOCUSED | LVIS_SELECTED));
    return index;
}

// Changes the fields named in the mask. Text and image belong to a cell and can be set for any
// sub-item, while lParam, indent and state belong to the item and are taken for sub-item 0 alone.
BOOL SetItem(HWND w, ListView& lv, const LVITEMA& in)
{
    if (!Valid(lv, in.iItem) || in.iSubItem < 0)
        return FALSE;
    Row& row = lv.rows[static_cast<size_t>(in.iItem)];
    if (in.mask & LVIF_TEXT) {
        Cell& cell = CellOf(row, in.iSubItem);
        cell.callback = in.pszText == LPSTR_TEXTCALLBACKA;
        cell.text = cell.callback || !in.pszText ? "" : in.pszText;
    }
    if (in.mask & LVIF_IMAGE)
        CellOf(row, in.iSubItem).image = in.iImage;
    if (in.iSubItem == 0) {
        if (in.mask & LVIF_PARAM)
            row.lParam = in.lParam;
        if (in.mask & LVIF_INDENT)
            row.indent = in.iIndent;
    }
    InvalidateItem(w, lv, in.iItem);
    // Comes last because it notifies the parent, which may change the rows; `row` is not used
    // after this.
    if ((in.mask & LVIF_STATE) && in.iSubItem == 0)
        SetItemState(w, lv, in.iItem, in.state, in.stateMask);
    return TRUE;
}

BOOL GetItem(HWND w, ListView& lv, LVITEMA* out)
{
    if (!out || !Valid(lv, out->iItem) || out->iSubItem < 0)
        return FALSE;
    Row& row = lv.rows[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT)
        CopyOut(CellText(w, lv, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
    if (!IsWindow(w) || !Valid(lv, out->iItem))
        return FALSE;
    // A sub-item that was never set has no cell in the row and reports no image.
    if (out->mask & LVIF_IMAGE)
        out->iImage = out->iSubItem < static_cast<int>(row.cells.size())
            ? row.cells[static_cast<size_t>(out->iSubItem)].image
            : -1;
    if (out->mask & LVIF_PARAM)
        out->lParam = row.lParam;
    if (out->mask & LVIF_INDENT)
        out->iIndent = row.indent;
    if (out->mask & LVIF_STATE)
        out->state = row.state & out->stateMask;
    return TRUE;
}

BOOL DeleteItem(HWND w, ListView& lv, int item)
{
    if (!Valid(lv, item))
        return FALSE;
    // Sent while the row still exists, so the parent can read the item and release what its lParam
    // refers to. The index is checked again afterwards because the parent may have changed the
    // list.
    SendListNotify(w, LVN_DELETEITEM, item, 0, 0, 0, 0, lv.rows[static_cast<size_t>(item)].lParam);
    if (!IsWindow(w) || !Valid(lv, item))
        return FALSE;
    lv.rows.erase(lv.rows.begin() + item);
    // Deleting the marked item drops the mark; deleting one above it shifts the mark up, so mark 5
    // becomes 4 when item 2 goes.
    if (lv.mark == item)
        lv.mark = -1;
    else if (lv.mark > item)
        --lv.mark;
    // The shorter list may no longer reach the current scroll position, so it is clamped again.
    ScrollTo(w, lv, lv.top, lv.scrollX);
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

BOOL DeleteAll(HWND w, ListView& lv)
{
    // A nonzero answer spares the parent one LVN_DELETEITEM per row. WM_DESTROY comes through here
    // too, so the parent learns of the remaining items when the list closes.
    const bool quiet = SendListNotify(w, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    if (!IsWindow(w))
        return FALSE;
    if (!quiet)
        for (int i = 0; i < Count(lv) && IsWindow(w); ++i)
            SendListNotify(w, LVN_DELETEITEM, i, 0, 0, 0, 0, lv.rows[static_cast<size_t>(i)].lParam);
    if (!IsWindow(w))
        return FALSE;
    lv.rows.clear();
    lv.mark = -1;
    ScrollTo(w, lv, 0, lv.scrollX);
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

// Finds the next item after `start`, not counting `start` itself, that has all the wanted state
// bits. -1 begins at the first item. LVNI_ABOVE and LVNI_TOLEFT search backwards, other directions
// forwards, and without state bits the neighbour itself matches.
int NextItem(const ListView& lv, int start, UINT flags)
{
    const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) {
        const UINT state = lv.rows[static_cast<size_t>(i)].state;
        return ((wanted & LVNI_SELECTED) == 0 || (state & LVIS_SELECTED))
            && ((wanted & LVNI_FOCUSED) == 0 || (state & LVIS_FOCUSED))
            && ((wanted & LVNI_CUT) == 0 || (state & LVIS_CUT))
            && ((wanted & LVNI_DROPHILITED) == 0 || (state & LVIS_DROPHILITED));
    };
    if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
        for (int i = std::min(start, Count(lv)) - 1; i >= 0; --i)
            if (matches(i))
                return i;
        return -1;
    }
    for (int i = std::max(-1, start) + 1; i < Count(lv); ++i)
        if (matches(i))
            return i;
    return -1;
}

// Searches by lParam or by label text from the item after `start`, returning the index or -1.
// LVFI_PARAM takes precedence, and the text is then ignored.
int FindItem(HWND w, ListView& lv, int start, const LVFINDINFOA* find)
{
    if (!find || Count(lv) == 0)
        return -1;
    const int n = Count(lv);
    const int first = std::clamp(start + 1, 0, n);
    // With LVFI_WRAP all items are tried once and the start item comes last: 5 items from start 2
    // give 3, 4, 0, 1, 2. Without it the search ends at the last row, and starting from the last
    // item it makes no step.
    const int steps = (find->flags & LVFI_WRAP) ? n : n - first;
    const std::string wanted =
        (find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && find->psz ? find->psz : "";
    for (int k = 0; k < steps; ++k) {
        const int i = (first + k) % n;
        if (find->flags & LVFI_PARAM) {
            if (lv.rows[static_cast<size_t>(i)].lParam == find->lParam)
                return i;
            continue;
        }
        if (!(find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)))
            continue;
        const std::string text = CellText(w, lv, i, 0);
        // Both flags compare the beginning of the label without regard to case, so "bo" finds
        // "Bob".
        if (find->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) {
            if (text.size() >= wanted.size() && CompareNoCase(text.substr(0, wanted.size()), wanted) == 0)
                return i;
        } else if (CompareNoCase(text, wanted) == 0) {
            return i;
        }
    }
    return -1;
}

// ------------------------------------------------------------- columns

int InsertColumn(HWND w, ListView& lv, int index, const LVCOLUMNA& in)
{
    // Adds the column here and in the header at the same index. The two must stay parallel,
    // because widths, clicks and display order come back from the header as column indexes. An
    // index past the end appends.
    index = std::clamp(index, 0, static_cast<int>(lv.columns.size()));
    Column column;
    column.subItem = (in.mask & LVCF_SUBITEM) ? in.iSubItem : index;
    if (in.mask & LVCF_FMT)
        column.format = in.fmt;
    if (in.mask & LVCF_WIDTH)
        column.width = std::max(0, in.cx);
    if (in.mask & LVCF_IMAGE)
        column.image = in.iImage;
    if (index == 0)
        column.format &= ~LVCFMT_JUSTIFYMASK; // the first column is always left-aligned
    lv.columns.insert(lv.columns.begin() + index, column);
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_FORMAT | HDI_TEXT;
    item.cxy = column.width;
    item.fmt = HDF_STRING | (column.format & LVCFMT_JUSTIFYMASK);
    // The heading goes to the header alone; without one it gets an empty text.
    item.pszText = (in.mask & LVCF_TEXT) && in.pszText ? in.pszText : const_cast<LPSTR>("");
    if (in.mask & LVCF_ORDER) {
        item.mask |= HDI_ORDER;
        item.iOrder = in.iOrder;
    }
    SendMessageA(lv.header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    InvalidateRect(w, nullptr, TRUE);
    return index;
}

BOOL GetColumn(ListView& lv, int index, LVCOLUMNA* out)
{
    if (!out || index < 0 || index >= static_cast<int>(lv.columns.size()))
        return FALSE;
    const Column& c = lv.columns[static_cast<size_t>(index)];
    if (out->mask & LVCF_FMT)
        out->fmt = c.format;
    if (out->mask & LVCF_WIDTH)
        out->cx = c.width;
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = c.subItem;
    if (out->mask & LVCF_IMAGE)
        out->iImage = c.image;
    if (out->mask & LVCF_ORDER) {
        // The place of the column from the left: with display order {2, 0, 1}, column 0 reports 1.
        const std::vector<int> order = DisplayOrder(lv);
        out->iOrder = static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    }
    if ((out->mask & LVCF_TEXT) && out->pszText) {
        HDITEMA item{};
        item.mask = HDI_TEXT;
        item.pszText = out->pszText;
        item.cchTextMax = out->cchTextMax;
        SendMessageA(lv.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    return TRUE;
}

// Updates the fields named in the mask and passes on to the header what it shows as well: format,
// width and text. `item.mask` collects these, so a change of sub-item or image alone sends it
// nothing.
BOOL SetColumn(HWND w, ListView& lv, int index, const LVCOLUMNA& in)
{
    if (index < 0 || index >= static_cast<int>(lv.columns.size()))
        return FALSE;
    Column& c = lv.columns[static_cast<size_t>(index)];
    HDITEMA item{};
    if (in.mask & LVCF_FMT) {
        // The first column stays left-aligned whatever is asked for, as in InsertColumn.
        c.format = index == 0 ? in.fmt & ~LVCFMT_JUSTIFYMASK : in.fmt;
        item.mask |= HDI_FORMAT;
        item.fmt = HDF_STRING | (c.format & LVCFMT_JUSTIFYMASK);
    }
    if (in.mask & LVCF_WIDTH) {
        c.width = std::max(0, in.cx);
        item.mask |= HDI_WIDTH;
        item.cxy = c.width;
    }
    if (in.mask & LVCF_SUBITEM)
        c.subItem = in.iSubItem;
    if (in.mask & LVCF_IMAGE)
        c.image = in.iImage;
    if ((in.mask & LVCF_TEXT) && in.pszText) {
        item.mask |= HDI_TEXT;
        item.pszText = in.pszText;
    }
    if (item.mask)
        SendMessageA(lv.header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

BOOL DeleteColumn(HWND w, ListView& lv, int index)
{
    if (index < 0 || index >= static_cast<int>(lv.columns.size()))
        return FALSE;
    // Read before the column is erased, as it is needed to remove the cells it showed.
    const int subItem = lv.columns[static_cast<size_t>(index)].subItem;
    lv.columns.erase(lv.columns.begin() + index);
    SendMessageA(lv.header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Removes the column's texts from every row and renumbers the sub-items above: when the column
    // showing 1 goes, cell 2 becomes cell 1 and the column that showed 2 now shows 1. Sub-item 0
    // is kept, since it holds the item's label.
    if (subItem > 0) {
        for (Row& row : lv.rows)
            if (subItem < static_cast<int>(row.cells.size()))
                row.cells.erase(row.cells.begin() + subItem);
        for (Column& c : lv.columns)
            if (c.subItem > subItem)
                --c.subItem;
    }
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

BOOL SetColumnWidth(HWND w, ListView& lv, int index, int width)
{
    if (index < 0 || index >= static_cast<int>(lv.columns.size()))
        return FALSE;
    const int requested = width;
    // Both automatic widths measure the text of every row, which asks the parent for each callback
    // cell. LVSCW_AUTOSIZE_USEHEADER takes the heading into account as well.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, lv.font ? lv.font : DefaultFont());
        int widest = 0;
        const int subItem = lv.columns[static_cast<size_t>(index)].subItem;
        for (int i = 0; i < Count(lv); ++i)
            widest = std::max(widest, TextWidth(dc, CellText(w, lv, i, subItem)));
        if (requested == LVSCW_AUTOSIZE_USEHEADER) {
            char text[260] = "";
            HDITEMA item{};
            item.mask = HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(lv.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
            widest = std::max(widest, TextWidth(dc, text) + 6);
        }
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        if (!IsWindow(w))
            return FALSE;
        width = widest + 2 * kCellPadding;
        // Column 0 also needs room for what stands before the label: 2 pixels, plus 16 for a check
        // box and the icon width if present. This is pure geometry, so asking for item 0 works in
        // an empty list too.
        if (index == 0)
            width += FirstCellOf(lv, 0).label.left - ColumnSpan(lv, 0).first;
        // The last column also fills the rest of the window. ColumnSpan already has the scroll
        // offset taken off, so subtracting scrollX again cancels it: with 180 pixels of columns
        // before it and a 300 pixel client, the width is at least 120 at any scroll position.
        if (requested == LVSCW_AUTOSIZE_USEHEADER && index + 1 == static_cast<int>(lv.columns.size())) {
            RECT client;
            GetClientRect(w, &client);
            width = std::max(width, static_cast<int>(client.right) - ColumnSpan(lv, index).first - lv.scrollX);
        }
    }
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = width;
    // Goes through SetColumn so that the stored width and the header change together.
    return SetColumn(w, lv, index, column);
}

// Header notifications arrive at the list: widths follow the header and a
// heading click becomes LVN_COLUMNCLICK; every header notification is also
// passed on to the list's parent, whose answer is returned.
LRESULT OnHeaderNotify(HWND w, ListView& lv, NMHDR* header)
{
    auto* nm = reinterpret_cast<NMHEADERA*>(header);
    switch (header->code) {
    case HDN_ITEMCHANGEDA:
    case HDN_ITEMCHANGEDW:
        // The user dragging a divider changes the width in the header first; it is copied here so
        // that the rows line up with the headings again.
        if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->iItem >= 0
            && nm->iItem < static_cast<int>(lv.columns.size())) {
            lv.columns[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
            // A smaller total width may leave the view scrolled too far to the right, which the
            // clamping corrects.
            ScrollTo(w, lv, lv.top, lv.scrollX);
            InvalidateRect(w, nullptr, TRUE);
        }
        break;
    case HDN_ITEMCLICKA:
    case HDN_ITEMCLICKW: SendListNotify(w, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0, 0); break;
    case HDN_ENDDRAG: InvalidateRect(w, nullptr, TRUE); break;
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW: SetColumnWidth(w, lv, nm->iItem, LVSCW_AUTOSIZE); break;
    default: break;
    }
    // The cases above may have notified the parent, which may have destroyed the list.
    if (!IsWindow(w))
        return 0;
    HWND parent = GetParent(w);
    return parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

struct SortContext {
    PFNLVCOMPARE compare;
    LPARAM data;
};

// Sorts with the caller's function, which receives the lParams of two items, or their indexes when
// `byIndex` is set for LVM_SORTITEMSEX. Returns FALSE without a function.
BOOL SortItems(HWND w, ListView& lv, PFNLVCOMPARE compare, LPARAM data, bool byIndex)
{
    if (!compare)
        return FALSE;
    // Index numbers are sorted and the rows stay in place until the end, so an index handed to the
    // compare function still names the right item if it asks the list for its text.
    std::vector<int> order(lv.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const LPARAM pa = byIndex ? a : lv.rows[static_cast<size_t>(a)].lParam;
        const LPARAM pb = byIndex ? b : lv.rows[static_cast<size_t>(b)].lParam;
        return compare(pa, pb, data) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    // The mark follows its item to the new place. Selection, focus and check state need no such
    // care, as they are stored in the rows and move with them.
    int mark = -1;
    for (int i : order) {
        if (i == lv.mark)
            mark = static_cast<int>(sorted.size());
        sorted.push_back(lv.rows[static_cast<size_t>(i)]);
    }
    lv.rows = std::move(sorted);
    lv.mark = mark;
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

// ------------------------------------------------------------ messages

LRESULT OnCreate(HWND w, ListView& lv)
{
    // Creates the header as a child, so its notifications arrive in this window's WM_NOTIFY. It
    // starts with no size and PlaceHeader gives it one. Returning -1 makes the creation of the
    // list fail.
    const DWORD style = StyleOf(w);
    DWORD headerStyle = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | (lv.exStyle & LVS_EX_HEADERDRAGDROP ? HDS_DRAGDROP : 0);
    if (!(style & LVS_NOSORTHEADER))
        headerStyle |= HDS_BUTTONS;
    if (!(style & LVS_NOCOLUMNHEADER))
        headerStyle |= WS_VISIBLE;
    lv.header = CreateWindowExA(0, WC_HEADERA, "", headerStyle, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    if (!lv.header)
        return -1;
    MeasureRows(w, lv);
    PlaceHeader(w, lv);
    return 0;
}

// Window procedure of the list. The state is created and freed in the first switch, and messages
// that arrive without it get the default handling; the second switch can therefore rely on `lv`.
// Most cases hand over to the functions above.
LRESULT CALLBACK ListViewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListView* lv = ListViewOf(w);
    switch (message) {
    case WM_NCCREATE: SetState(w, new ListView); return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        delete lv;
        SetState<ListView>(w, nullptr);
        return DefWindowProcA(w, message, wParam, lParam);
    default: break;
    }
    if (!lv)
        return DefWindowProcA(w, message, wParam, lParam);
    // Signed, because with the mouse captured the pointer can be left of or above the window. Only
    // mouse messages use it.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE: return OnCreate(w, *lv);
    case WM_DESTROY:
        lv->editor = nullptr; // goes with the list, unasked
        DeleteAll(w, *lv);
        return 0;
    case WM_TIMER:
        if (wParam == kEditTimer) {
            // Timers repeat, so it is stopped first to open the editor once per click.
            KillTimer(w, kEditTimer);
            if (Focused(*lv) >= 0 && lv->focused)
                EditLabel(w, *lv, Focused(*lv));
        }
        return 0;
    // Reports the background as erased; Paint fills it, which avoids drawing it twice.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(w, *lv, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SIZE:
        // The header goes first, because its height decides how many rows fit and so how far
        // ScrollTo lets the list scroll.
        PlaceHeader(w, *lv);
        ScrollTo(w, *lv, lv->top, lv->scrollX);
        return 0;
    case WM_STYLECHANGED:
        MeasureRows(w, *lv);
        PlaceHeader(w, *lv);
        ScrollTo(w, *lv, lv->top, lv->scrollX);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_WINDOWPOSCHANGED:
        // Owners send it to have the rows measured and the header laid out again.
        MeasureRows(w, *lv);
        PlaceHeader(w, *lv);
        InvalidateRect(w, nullptr, TRUE);
        return DefWindowProcA(w, message, wParam, lParam);
    case WM_SETFONT:
        lv->font = reinterpret_cast<HFONT>(wParam);
        SendMessageA(lv->header, WM_SETFONT, wParam, lParam);
        MeasureRows(w, *lv);
        PlaceHeader(w, *lv);
        if (LOWORD(lParam))
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lv->font);
    case WM_SETFOCUS:
        lv->focused = true;
        InvalidateRect(w, nullptr, TRUE);
        NotifyCode(w, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        lv->focused = false;
        // The highlight colours and the focus rectangle depend on the focus, so the rows are drawn
        // again, as they are when it is gained.
        InvalidateRect(w, nullptr, TRUE);
        NotifyCode(w, NM_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: OnButtonDown(w, *lv, at, MK_LBUTTON, false); return 0;
    case WM_RBUTTONDOWN: OnButtonDown(w, *lv, at, MK_RBUTTON, false); return 0;
    case WM_LBUTTONDBLCLK: OnButtonDown(w, *lv, at, MK_LBUTTON, true); return 0;
    case WM_RBUTTONDBLCLK: OnButtonDown(w, *lv, at, MK_RBUTTON, true); return 0;
    case WM_LBUTTONUP: OnButtonUp(w, *lv, at, MK_LBUTTON); return 0;
    case WM_RBUTTONUP: OnButtonUp(w, *lv, at, MK_RBUTTON); return 0;
    case WM_MOUSEMOVE: OnMouseMove(w, *lv, at); return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the mouse, so the press is given up and its release will not
        // count as a click.
        if (reinterpret_cast<HWND>(lParam) != w)
            lv->pressButton = 0;
        return 0;
    case WM_KEYDOWN: OnKeyDown(w, *lv, static_cast<UINT>(wParam)); return 0;
    case WM_VSCROLL: OnScroll(w, *lv, true, LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_HSCROLL: OnScroll(w, *lv, false, LOWORD(wParam), static_cast<short>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: {
        // One notch is WHEEL_DELTA and moves three rows; turning the wheel forward gives a
        // positive delta and scrolls up, hence the minus.
        const int lines = -static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA * 3;
        ScrollTo(w, *lv, lv->top + lines, lv->scrollX);
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->hwndFrom == lv->header)
            return OnHeaderNotify(w, *lv, header);
        return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // The header's owner-drawn headings go on to the list's parent.
        return GetParent(w) ? SendMessageA(GetParent(w), message, wParam, lParam) : FALSE;

    case LVM_GETBKCOLOR: return static_cast<LRESULT>(Resolve(lv->bk, COLOR_WINDOW));
    case LVM_SETBKCOLOR:
        lv->bk = static_cast<COLORREF>(lParam);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(Resolve(lv->text, COLOR_WINDOWTEXT));
    case LVM_SETTEXTCOLOR:
        lv->text = static_cast<COLORREF>(lParam);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(Resolve(lv->textBk, COLOR_WINDOW));
    case LVM_SETTEXTBKCOLOR:
        lv->textBk = static_cast<COLORREF>(lParam);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case LVM_GETIMAGELIST: return wParam < 3 ? reinterpret_cast<LRESULT>(lv->images[wParam]) : 0;
    case LVM_SETIMAGELIST: {
        if (wParam >= 3)
            return 0;
        HIMAGELIST old = lv->images[wParam];
        lv->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        // Measured again because the small image takes part in the row height.
        MeasureRows(w, *lv);
        InvalidateRect(w, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count(*lv);
    case LVM_SETITEMCOUNT:
        // In an owner-data list the rows are placeholders whose text is asked from the parent
        // whenever it is needed. In other lists the count is a hint that reserves memory and adds
        // no items.
        if (StyleOf(w) & LVS_OWNERDATA) {
            Row virtualRow;
            CellOf(virtualRow, 0).callback = true;
            lv->rows.resize(wParam, virtualRow);
            InvalidateRect(w, nullptr, TRUE);
        } else {
            lv->rows.reserve(wParam);
        }
        return TRUE;
    case LVM_GETITEMA: return GetItem(w, *lv, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA: return lParam ? SetItem(w, *lv, *reinterpret_cast<const LVITEMA*>(lParam)) : FALSE;
    case LVM_INSERTITEMA: return lParam ? InsertItem(w, *lv, *reinterpret_cast<const LVITEMA*>(lParam)) : -1;
    case LVM_DELETEITEM: return DeleteItem(w, *lv, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAll(w, *lv);
    case LVM_GETNEXTITEM: return NextItem(*lv, static_cast<int>(wParam), LOWORD(lParam));
    case LVM_FINDITEMA: return FindItem(w, *lv, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(*lv, static_cast<int>(wParam)))
            return FALSE;
        *r = ItemRect(*lv, static_cast<int>(wParam), r->left);
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int item = static_cast<int>(wParam);
        // The caller passes the column in r->top and the LVIR_* code in r->left, and the result
        // overwrites both. The limit is at least 1, so column 0 can be asked for even before there
        // are columns.
        if (!r || !Valid(*lv, item) || r->top < 0 || r->top >= std::max<int>(1, static_cast<int>(lv->columns.size())))
            return FALSE;
        *r = SubItemRect(*lv, item, r->top, r->left);
        return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: {
        if (!lParam)
            return 0;
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, lv->font ? lv->font : DefaultFont());
        const int width = TextWidth(dc, reinterpret_cast<LPCSTR>(lParam));
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        return width;
    }
    case LVM_HITTEST: return lParam ? HitTest(w, *lv, reinterpret_cast<LVHITTESTINFO*>(lParam), false) : -1;
    case LVM_SUBITEMHITTEST: return lParam ? HitTest(w, *lv, reinterpret_cast<LVHITTESTINFO*>(lParam), true) : -1;
    case LVM_ENSUREVISIBLE: return EnsureVisible(w, *lv, static_cast<int>(wParam), lParam != 0);
    case LVM_SCROLL: {
        const int dy = static_cast<int>(lParam);
        // Pixels become whole rows, rounded away from zero so that a small distance still scrolls:
        // with 17 pixel rows, 1 gives one row, 18 gives two and -1 gives minus one.
        const int rows =
            dy >= 0 ? (dy + lv->rowHeight - 1) / lv->rowHeight : -((-dy + lv->rowHeight - 1) / lv->rowHeight);
        ScrollTo(w, *lv, lv->top + rows, lv->scrollX + static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_REDRAWITEMS:
        for (int i = std::max(0, static_cast<int>(wParam)); i <= static_cast<int>(lParam) && i < Count(*lv); ++i)
            InvalidateItem(w, *lv, i);
        return TRUE;
    case LVM_UPDATE:
        if (Valid(*lv, static_cast<int>(wParam)))
            InvalidateItem(w, *lv, static_cast<int>(wParam));
        return TRUE;
    case LVM_GETCOLUMNA: return GetColumn(*lv, static_cast<int>(wParam), reinterpret_cast<LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA:
        return lParam ? SetColumn(w, *lv, static_cast<int>(wParam), *reinterpret_cast<const LVCOLUMNA*>(lParam))
                      : FALSE;
    case LVM_INSERTCOLUMNA:
        return lParam ? InsertColumn(w, *lv, static_cast<int>(wParam), *reinterpret_cast<const LVCOLUMNA*>(lParam))
                      : -1;
    case LVM_DELETECOLUMN: return DeleteColumn(w, *lv, static_cast<int>(wParam));
    case LVM_GETCOLUMNWIDTH: {
        const int index = static_cast<int>(wParam);
        return index >= 0 && index < static_cast<int>(lv->columns.size())
            ? lv->columns[static_cast<size_t>(index)].width
            : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        // The width is read as a signed 16-bit value, which keeps the negative LVSCW_* codes
        // intact.
        return SetColumnWidth(w, *lv, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(lv->header);
    case LVM_EDITLABELA:
        if (static_cast<int>(wParam) == -1) {
            if (lv->editor)
                EndLabelEditor(lv->editor, true);
            return 0;
        }
        return reinterpret_cast<LRESULT>(EditLabel(w, *lv, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(lv->editor);
    case LVM_CREATEDRAGIMAGE: {
        const int item = static_cast<int>(wParam);
        if (!Valid(*lv, item))
            return 0;
        // Tells the caller where the label is, so that the drag image can be placed over it.
        if (auto* at = reinterpret_cast<POINT*>(lParam)) {
            const RECT label = ItemRect(*lv, item, LVIR_LABEL);
            *at = POINT{label.left, label.top};
        }
        return reinterpret_cast<LRESULT>(MakeDragImage(lv->font, CellText(w, *lv, item, 0)));
    }
    case LVM_GETVIEWRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        *r = RECT{-lv->scrollX, HeaderHeight(*lv), TotalWidth(*lv) - lv->scrollX,
                  HeaderHeight(*lv) + Count(*lv) * lv->rowHeight};
        return TRUE;
    }
    case LVM_GETTOPINDEX: return lv->top;
    case LVM_GETCOUNTPERPAGE: return PerPage(w, *lv);
    case LVM_GETORIGIN: {
        auto* p = reinterpret_cast<POINT*>(lParam);
        if (!p)
            return FALSE;
        *p = POINT{lv->scrollX, lv->top * lv->rowHeight};
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        return in ? SetItemState(w, *lv, static_cast<int>(wParam), in->state, in->stateMask) : FALSE;
    }
    case LVM_GETITEMSTATE: {
        const int item = static_cast<int>(wParam);
        return Valid(*lv, item) ? lv->rows[static_cast<size_t>(item)].state & static_cast<UINT>(lParam) : 0;
    }
    case LVM_GETITEMTEXTA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        if (!out)
            return 0;
        return CopyOut(CellText(w, *lv, static_cast<int>(wParam), out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in)
            return FALSE;
        // Worked on as a copy: for this message the item index comes in wParam, and text is the
        // one field to set whatever the caller's mask says.
        LVITEMA item = *in;
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(wParam);
        return SetItem(w, *lv, item);
    }
    case LVM_SORTITEMS:
        return SortItems(w, *lv, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), false);
    case LVM_SORTITEMSEX:
        return SortItems(w, *lv, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), true);
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (const Row& row : lv->rows)
            n += (row.state & LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(lv->exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = lv->exStyle;
        // A mask of 0 means that all bits are replaced; otherwise the bits outside the mask keep
        // their value.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        lv->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        {
            // Whether headings can be dragged is a style of the header, so it is kept in step with
            // the list's extended style.
            const LONG_PTR headerStyle = GetWindowLongPtrA(lv->header, GWL_STYLE);
            SetWindowLongPtrA(lv->header, GWL_STYLE,
                              (lv->exStyle & LVS_EX_HEADERDRAGDROP)
                                  ? headerStyle | HDS_DRAGDROP
                                  : headerStyle & ~static_cast<LONG_PTR>(HDS_DRAGDROP));
        }
        // When check boxes are switched on, rows without a state image become unchecked, and those
        // that have one keep it. The bits are set directly, so the parent gets no notifications
        // for this.
        if ((lv->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (Row& row : lv->rows)
                if (!(row.state & LVIS_STATEIMAGEMASK))
                    row.state |= INDEXTOSTATEIMAGEMASK(1U);
        MeasureRows(w, *lv);
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETSELECTIONMARK: return lv->mark;
    case LVM_SETSELECTIONMARK: {
        const int old = lv->mark;
        // Stored as given. ClickSelect and OnKeyDown test the mark with Valid before they use it
        // as an anchor.
        lv->mark = static_cast<int>(lParam);
        return old;
    }
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {
// Without CS_DBLCLKS the window would get no double click messages, and items could not be
// activated by mouse.
void RegisterListViewClass() { RegisterControlClass(WC_LISTVIEWA, ListViewProc, CS_DBLCLKS); }
} // namespace winsys
