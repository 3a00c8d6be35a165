/*
 * Stores the column texts, colour, boldness, priority and icon of a tree item in a heap record
 * whose pointer is the native item's lParam, and draws, sorts, searches and edits from that
 * record. The insert calls fill a record and hand it to InsertRecord; GetItemRecord later turns a
 * handle back into the record, and FreeItemData releases records once the native items are gone. A
 * paint runs from OnPaint through PaintRows to DrawItemText, with GetColumnRect flipping the
 * coordinates in mirrored mode. Mouse presses select and toggle items and start a hold timer,
 * whose flag the move handler tests before a drag may begin; a drop becomes a copy followed by a
 * delete.
 */
#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

#include "ReUse/Control/TreeList/TLFrame.h"

#include <algorithm>
#include <cstring>

// ------------------------------------------------------------- CTLItem

CTLItem::CTLItem() : m_crText(::GetSysColor(COLOR_WINDOWTEXT)) {}

// Walks the joined text once, counting separators, and stops at the one that closes the wanted
// field. With "a'b'c", column 1 gives "b"; a negative column gives "".
CString CTLItem::GetSubText(int column) const
{
    std::string out;
    int field = 0;
    for (const char ch : m_strText.str()) {
        if (ch == m_chSeparator) {
            if (++field > column)
                break;
        } else if (field == column) {
            out += ch;
        }
    }
    return CString(out);
}

// Rebuilds the joined text around one field. The new text is not escaped, so a separator inside it
// shifts the fields that follow. A negative column changes nothing.
void CTLItem::SetSubText(int column, const CString& text)
{
    const std::string& s = m_strText.str();
    if (column < 0)
        return;
    // Start of field `column`: just after the separator that precedes it.
    size_t start = 0;
    int separators = 0;
    // Each pass skips one field. For column 2 of "a'b'c" start goes 0, 2, 4; running out of
    // separators leaves the count short, which the padding branch below detects.
    while (separators < column && start <= s.size()) {
        const size_t next = s.find(m_chSeparator, start);
        if (next == std::string::npos)
            break;
        start = next + 1;
        ++separators;
    }
    // "a'b" has one separator, so setting column 3 to "x" appends two more and then the text:
    // "a'b''x".
    if (separators < column) {
        // Fewer fields: pad with empty ones.
        m_strText += CString(m_chSeparator, column - separators);
        m_strText += text;
        return;
    }
    const size_t end = s.find(m_chSeparator, start);
    // Built in a separate string because s refers to m_strText itself, which must stay intact
    // until the tail has been copied. "a'b'c" with column 1 set to "x" gives "a'x'c", while "a'b'"
    // gives "a'x".
    std::string result = s.substr(0, start) + text.str();
    // The rest is kept from the separator on, unless that separator ends the string.
    if (end != std::string::npos && end + 1 < s.size())
        result += s.substr(end);
    m_strText = CString(result);
}

// ---------------------------------------------------- CNewTreeListCtrl

namespace {

CTLItem* RecordOf(LPARAM data) { return reinterpret_cast<CTLItem*>(data); }

// Adapts the tree's sort callback to CompareItems; info is the address of the TLSortInfo that
// SortItems keeps on its stack for the length of the sort.
int CALLBACK CompareRecords(LPARAM a, LPARAM b, LPARAM info)
{
    return CNewTreeListCtrl::CompareItems(RecordOf(a), RecordOf(b), *reinterpret_cast<const TLSortInfo*>(info));
}

// Removes the last whole character of a UTF-8 text.
void RemoveLastCharacter(std::string& text)
{
    if (text.empty())
        return;
    size_t cut = text.size() - 1;
    // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them reaches the lead
    // byte. Cutting in the middle would leave an invalid sequence to measure and draw.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.erase(cut);
}

// The digit run that starts at the first digit of `text`, and the part before it.
void SplitAtDigits(const std::string& text, std::string& prefix, std::string& digits)
{
    // "item12b3" splits into "item" and "12"; whatever follows the first digit run is in neither
    // part, so callers compare the whole text to break ties.
    const size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos) {
        prefix = text;
        digits.clear();
        return;
    }
    prefix = text.substr(0, first);
    size_t last = first;
    while (last < text.size() && text[last] >= '0' && text[last] <= '9')
        ++last;
    digits = text.substr(first, last - first);
}

// Compares two decimal digit runs by value, whatever their length.
int CompareDecimal(const std::string& a, const std::string& b)
{
    // Leading zeros are skipped, and a run that is empty or all zeros ends up with length 0. The
    // longer remainder is then the larger number: "007" against "12" compares lengths 1 and 2,
    // giving -1. No conversion to an integer takes place, so long runs cannot overflow.
    const size_t za = std::min(a.find_first_not_of('0'), a.size());
    const size_t zb = std::min(b.find_first_not_of('0'), b.size());
    const size_t la = a.size() - za;
    const size_t lb = b.size() - zb;
    if (la != lb)
        return la < lb ? -1 : 1;
    const int c = a.compare(za, la, b, zb, lb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CNewTreeListCtrl, CTreeCtrl)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_DESTROY()
ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

CNewTreeListCtrl::CNewTreeListCtrl() = default;

CNewTreeListCtrl::~CNewTreeListCtrl()
{
    // The records go with WM_DESTROY, which must still reach this class.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    // Drop resets the pointer to null after its own delete, so the image is not freed twice.
    delete m_pDragImage;
}

CTLItem* CNewTreeListCtrl::GetItemRecord(HTREEITEM item) const
{
    // Null in gives null out, which lets the accessors below accept an absent item and report
    // failure instead of dereferencing.
    return item ? RecordOf(static_cast<LPARAM>(GetItemData(item))) : nullptr;
}

// Returns the window two levels up: the parent is the frame holding tree and header, and its
// parent receives the click messages.
CWnd* CNewTreeListCtrl::FrameParent()
{
    CWnd* frame = GetParent();
    return frame ? frame->GetParent() : nullptr;
}

// ------------------------------------------------------------- columns

int CNewTreeListCtrl::InsertColumn(int column, LPCTSTR heading, int align, int width, int)
{
    HDITEM hdi{};
    hdi.mask = HDI_TEXT | HDI_FORMAT;
    if (width != -1) {
        hdi.mask |= HDI_WIDTH;
        hdi.cxy = width;
    }
    hdi.pszText = const_cast<LPSTR>(heading ? heading : "");
    hdi.fmt = HDF_STRING | (align == 1 ? HDF_RIGHT : align == 2 ? HDF_CENTER : HDF_LEFT);
    // Must precede RecalcColumnsWidth, which sums over m_nColumns and would otherwise miss the new
    // column.
    ++m_nColumns;
    const int result = m_wndHeader.InsertItem(column, &hdi);
    m_wndHeader.m_strHeadings.Add(heading ? heading : "");
    m_wndHeader.m_strFormat += '0';
    RecalcColumnsWidth();
    if (m_bMirror)
        UpdateMirroredHeader();
    if (m_hWnd)
        UpdateWindow();
    return result;
}

int CNewTreeListCtrl::GetColumnWidth(int column)
{
    // In mirrored mode the header holds the columns in reverse, so with three columns logical
    // column 0 is header item 2.
    if (m_bMirror)
        column = m_nColumns - column - 1;
    HDITEM hdi{};
    hdi.mask = HDI_WIDTH;
    if (!m_wndHeader.GetSafeHwnd() || !m_wndHeader.GetItem(column, &hdi))
        return 0;
    return hdi.cxy;
}

// Turns the header's format bits back into the 0, 1 and 2 codes that InsertColumn takes. A missing
// header or column counts as left-aligned.
int CNewTreeListCtrl::GetColumnAlign(int column)
{
    HDITEM hdi{};
    hdi.mask = HDI_FORMAT;
    if (!m_wndHeader.GetSafeHwnd() || !m_wndHeader.GetItem(column, &hdi))
        return 0;
    if (hdi.fmt & HDF_RIGHT)
        return 1;
    if (hdi.fmt & HDF_CENTER)
        return 2;
    return 0;
}

// Refreshes the cached total that PaintRows uses as the right edge of a row band and
// UpdateMirroredHeader uses to place the header. It has to run again whenever a column width
// changes.
void CNewTreeListCtrl::RecalcColumnsWidth()
{
    int total = 0;
    for (int i = 0; i < m_nColumns; ++i)
        total += GetColumnWidth(i);
    m_nColumnsWidth = total;
}

void CNewTreeListCtrl::SetHeaderColor(int r, int g, int b, int step)
{
    m_wndHeader.SetGradient(r, g, b, step);
}

void CNewTreeListCtrl::UpdateMirroredHeader()
{
    if (!m_hWnd || !m_wndHeader.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // Columns that fit need no shift, so the header keeps its place.
    if (m_nColumnsWidth <= client.Width())
        return;
    CRect frameClient;
    if (CWnd* frame = GetParent())
        frame->GetClientRect(&frameClient);
    CRect header;
    m_wndHeader.GetWindowRect(&header);
    const int width = std::max(CTLFrame::RoundUpWidth(m_nColumnsWidth, client.Width()), frameClient.Width());
    // A negative left edge puts the end of the columns flush with the right side of the client
    // area: a client 300 wide with 500 of columns places the header at -200.
    m_wndHeader.SetWindowPos(nullptr, client.Width() - m_nColumnsWidth, 0, width, header.Height(),
                             SWP_SHOWWINDOW);
}

// --------------------------------------------------------------- items

HTREEITEM CNewTreeListCtrl::InsertRecord(CTLItem* record, UINT mask, int image, int selectedImage, UINT state,
                                         UINT stateMask, HTREEITEM parent, HTREEITEM after)
{
    ++m_nItemCount;
    // The flag lives in the parent's record because CompareItems receives records, not item
    // handles, and so cannot ask the tree.
    if (parent && parent != TVI_ROOT)
        if (CTLItem* parentRecord = GetItemRecord(parent))
            parentRecord->m_bHasChildren = TRUE;
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // TVIF_PARAM is added whatever mask the caller passed, since without lParam the record could
    // not be found again. The native label stays empty because PaintRows draws the text from the
    // record.
    insert.item.mask = mask | TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>("");
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    HTREEITEM item = CTreeCtrl::InsertItem(&insert);
    // This method takes over the record: on success it belongs to the item, on failure it is freed
    // here, so callers must not touch it after a null return.
    if (!item) {
        delete record;
        return nullptr;
    }
    if (m_bMirror)
        UpdateMirroredHeader();
    return item;
}

// The icon index goes into the record for PaintRows and ToggleItem; the native item gets no image.
HTREEITEM CNewTreeListCtrl::InsertItem(LPCTSTR text, int icon, HTREEITEM parent, HTREEITEM after)
{
    auto* record = new CTLItem;
    record->SetSubText(0, text ? text : "");
    record->m_nIcon = icon;
    return InsertRecord(record, TVIF_TEXT | TVIF_PARAM, 0, 0, 0, 0, parent, after);
}

HTREEITEM CNewTreeListCtrl::InsertImageItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent,
                                            HTREEITEM after)
{
    // The images go to the native item alone. The record's m_nIcon stays -1, so PaintRows draws no
    // icon for it and ToggleItem ignores it.
    auto* record = new CTLItem;
    record->SetSubText(0, text ? text : "");
    return InsertRecord(record, TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, image, selectedImage, 0, 0,
                        parent, after);
}

HTREEITEM CNewTreeListCtrl::InsertItemEx(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                                         UINT stateMask, void* userData, HTREEITEM parent, HTREEITEM after)
{
    auto* record = new CTLItem;
    record->SetSubText(0, text ? text : "");
    record->m_pUserData = userData;
    return InsertRecord(record, mask, image, selectedImage, state, stateMask, parent, after);
}

// The record is edited in place; storing the same pointer again supplies the return value.
BOOL CNewTreeListCtrl::SetItemText(HTREEITEM item, int column, LPCTSTR text)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->SetSubText(column, text ? text : "");
    return SetItemData(item, reinterpret_cast<DWORD_PTR>(record));
}

CString CNewTreeListCtrl::GetItemText(HTREEITEM item, int column)
{
    const CTLItem* record = GetItemRecord(item);
    return record ? record->GetSubText(column) : CString();
}

BOOL CNewTreeListCtrl::SetItemUserData(HTREEITEM item, void* data)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->m_pUserData = data;
    return TRUE;
}

void* CNewTreeListCtrl::GetItemUserData(HTREEITEM item)
{
    const CTLItem* record = GetItemRecord(item);
    return record ? record->m_pUserData : nullptr;
}

BOOL CNewTreeListCtrl::SetItemColor(HTREEITEM item, COLORREF colour, BOOL redraw)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->m_crText = colour;
    if (redraw)
        Invalidate();
    return TRUE;
}

BOOL CNewTreeListCtrl::SetItemBold(HTREEITEM item, BOOL bold, BOOL redraw)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->m_bBold = bold;
    if (redraw)
        Invalidate();
    return TRUE;
}

BOOL CNewTreeListCtrl::GetItemBold(HTREEITEM item)
{
    const CTLItem* record = GetItemRecord(item);
    return record ? record->m_bBold : FALSE;
}

// Changes the record without moving the item; the new order shows at the next SortItems.
BOOL CNewTreeListCtrl::SetItemPriority(HTREEITEM item, int priority)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->m_nPriority = priority;
    return TRUE;
}

int CNewTreeListCtrl::GetItemPriority(HTREEITEM item)
{
    const CTLItem* record = GetItemRecord(item);
    return record ? record->m_nPriority : -1;
}

// PaintRows hands the flag down from parent to child as it draws, so clearing it on an item whose
// parent still has it lasts until the next paint.
BOOL CNewTreeListCtrl::SetItemAlignToParent(HTREEITEM item, BOOL align, BOOL redraw)
{
    CTLItem* record = GetItemRecord(item);
    if (!record)
        return FALSE;
    record->m_bAlignToParent = align;
    Expand(item, TVE_EXPAND);
    if (redraw)
        Invalidate();
    return TRUE;
}

BOOL CNewTreeListCtrl::GetItemAlignToParent(HTREEITEM item)
{
    const CTLItem* record = GetItemRecord(item);
    return record ? record->m_bAlignToParent : FALSE;
}

void CNewTreeListCtrl::CollectRecords(HTREEITEM item, bool withSiblings, std::vector<CTLItem*>& out)
{
    // Without siblings the loop runs once, for the item alone. The recursive call asks for
    // siblings, so all children and their branches are reached in either case.
    for (; item; item = withSiblings ? GetNextSiblingItem(item) : nullptr) {
        if (CTLItem* record = GetItemRecord(item))
            out.push_back(record);
        CollectRecords(GetChildItem(item), true, out);
    }
}

// Recomputes the flag after a deletion, because InsertRecord only ever sets it to TRUE.
void CNewTreeListCtrl::SetHasChildren(HTREEITEM parent)
{
    if (!parent || parent == TVI_ROOT)
        return;
    if (CTLItem* record = GetItemRecord(parent))
        record->m_bHasChildren = GetChildItem(parent) != nullptr;
}

BOOL CNewTreeListCtrl::FreeItemData(HTREEITEM item, bool withSiblings, const std::function<BOOL()>& deleteNative)
{
    // The records stay valid while the native deletion notifies.
    std::vector<CTLItem*> records;
    // The pointers must be gathered first: once the native items are deleted there are no handles
    // left to reach the records through.
    CollectRecords(item, withSiblings, records);
    const BOOL deleted = deleteNative();
    if (deleted)
        for (CTLItem* record : records)
            delete record;
    return deleted;
}

BOOL CNewTreeListCtrl::DeleteItem(HTREEITEM item)
{
    // Read before the deletion, after which the item's handle can no longer be asked for its
    // parent.
    HTREEITEM parent = GetParentItem(item);
    if (!GetItemRecord(item))
        return FALSE;
    const BOOL deleted = FreeItemData(item, false, [this, item] { return CTreeCtrl::DeleteItem(item); });
    if (deleted)
        SetHasChildren(parent);
    return deleted;
}

BOOL CNewTreeListCtrl::DeleteAllItems()
{
    // Drawing is suspended so the items do not vanish one by one; the Invalidate after switching
    // it back on repaints the whole control.
    SetRedraw(FALSE);
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    const BOOL deleted = FreeItemData(GetRootItem(), true, [this] { return CTreeCtrl::DeleteAllItems(); });
    ::SetCursor(previous);
    SetRedraw(TRUE);
    Invalidate();
    return deleted;
}

// ----------------------------------------------------------- positions

int CNewTreeListCtrl::GetChildIndex(HTREEITEM parent, HTREEITEM item)
{
    // Walks the siblings from the first child, so the cost grows with the position. A null parent
    // means the top level.
    int index = 0;
    for (HTREEITEM child = GetChildItem(parent ? parent : TVI_ROOT); child; child = GetNextSiblingItem(child), ++index)
        if (child == item)
            return index;
    return -1;
}

int CNewTreeListCtrl::GetItemIndex(HTREEITEM item)
{
    if (!item)
        return -1;
    HTREEITEM parent = GetParentItem(item);
    // The tree reports null as the parent of a top-level item, which is mapped to TVI_ROOT to
    // search among the top-level items.
    return GetChildIndex(parent ? parent : TVI_ROOT, item);
}

int CNewTreeListCtrl::GetSelectedItemIndex() { return GetItemIndex(GetSelectedItem()); }

// An index past the last child runs off the sibling chain and gives null, the same result as a
// negative one.
HTREEITEM CNewTreeListCtrl::GetChildByIndex(HTREEITEM parent, int index)
{
    if (index < 0)
        return nullptr;
    HTREEITEM child = GetChildItem(parent ? parent : TVI_ROOT);
    for (int i = 0; child && i < index; ++i)
        child = GetNextSiblingItem(child);
    return child;
}

HTREEITEM CNewTreeListCtrl::GetRootItemByIndex(int index) { return GetChildByIndex(TVI_ROOT, index); }

CString CNewTreeListCtrl::GetRootItemText(int index, int column)
{
    return GetItemText(GetRootItemByIndex(index), column);
}

// An index with no item yields a null handle, which DeleteItem turns into FALSE.
BOOL CNewTreeListCtrl::DeleteRootItem(int index) { return DeleteItem(GetRootItemByIndex(index)); }

HTREEITEM CNewTreeListCtrl::FindItem(const CString& text, int column, HTREEITEM start, void* userData)
{
    for (HTREEITEM item = start ? start : GetRootItem(); item; item = GetNextSiblingItem(item)) {
        const CTLItem* record = GetItemRecord(item);
        if (record && record->GetSubText(column) == text && (!userData || record->m_pUserData == userData))
            return item;
    }
    return nullptr;
}

// ------------------------------------------------------------- sorting

int CNewTreeListCtrl::CompareItems(const CTLItem* a, const CTLItem* b, const TLSortInfo& info)
{
    // Grouping and priority return before the direction is applied at the end, so groups and high
    // priorities stay on top in a descending sort too.
    if (info.bGroupsFirst) {
        if (a->m_bHasChildren && !b->m_bHasChildren)
            return -1;
        if (b->m_bHasChildren && !a->m_bHasChildren)
            return 1;
    }
    if (a->m_nPriority > b->m_nPriority)
        return -1;
    if (a->m_nPriority < b->m_nPriority)
        return 1;
    const CString textA = a->GetSubText(info.nColumn);
    const CString textB = b->GetSubText(info.nColumn);
    std::string prefixA, prefixB, digitsA, digitsB;
    SplitAtDigits(textA.str(), prefixA, digitsA);
    SplitAtDigits(textB.str(), prefixB, digitsB);
    int result = 0;
    // Numbers inside texts sort by value when the parts before them are identical: "Track 2" comes
    // before "Track 10", which a plain text comparison would reverse. With different prefixes the
    // texts are compared as a whole.
    if (digitsA.empty() && digitsB.empty()) {
        result = textA.CompareNoCase(textB);
    } else if (prefixA == prefixB) {
        result = CompareDecimal(digitsA, digitsB);
        // Equal numbers can still belong to different texts, such as "a01" and "a1" or "a1x" and
        // "a1y"; the whole text then decides.
        if (result == 0)
            result = textA.CompareNoCase(textB);
    } else {
        result = textA.CompareNoCase(textB);
    }
    return info.bAscending ? result : -result;
}

BOOL CNewTreeListCtrl::SortItems(int column, BOOL ascending, HTREEITEM parent)
{
    // A local is enough because SortChildrenCB finishes before it returns. Only the direct
    // children of the parent are reordered, not deeper levels.
    TLSortInfo info{column, ascending, m_bGroupsFirst};
    TVSORTCB sort{};
    sort.hParent = parent ? parent : TVI_ROOT;
    sort.lpfnCompare = CompareRecords;
    sort.lParam = reinterpret_cast<LPARAM>(&info);
    return SortChildrenCB(&sort);
}

// -------------------------------------------------------- copy and move

HTREEITEM CNewTreeListCtrl::CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after)
{
    const CTLItem* source = GetItemRecord(item);
    if (!source || ItemHasChildren(item))
        return nullptr;
    TVITEM tvi{};
    tvi.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tvi.hItem = item;
    tvi.stateMask = 0xFFFF;
    if (!GetItem(&tvi))
        return nullptr;
    // Duplicates texts, colour, priority and the user pointer, so until a move deletes the source
    // both records point to the same caller data.
    auto* record = new CTLItem(*source);
    record->m_nIcon = -1;
    // Selection and focus are stripped from the copied state so that the copy does not appear
    // selected alongside its source.
    return InsertRecord(record, TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE, tvi.iImage, tvi.iSelectedImage,
                        tvi.state & ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED), tvi.stateMask, newParent, after);
}

HTREEITEM CNewTreeListCtrl::MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after)
{
    // Copying comes first, so a refused or failed copy leaves the original in place. The item gets
    // a new handle; the old one is dead after a successful move.
    HTREEITEM moved = CopyItem(item, newParent, after);
    if (moved)
        DeleteItem(item);
    return moved;
}

// ------------------------------------------------------------ painting

void CNewTreeListCtrl::FillBackground()
{
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()),
                                       m_clrGradientTop, m_clrGradientBottom, Gdiplus::LinearGradientModeVertical);
    graphics.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
}

// Reflects a logical rectangle about the client width when mirrored: in a client 300 wide, 0 to
// 100 becomes 200 to 300.
CRect CNewTreeListCtrl::GetColumnRect(int left, int top, int right, int bottom)
{
    if (!m_bMirror)
        return CRect(left, top, right, bottom);
    CRect client;
    GetClientRect(&client);
    return CRect(client.Width() - right, top, client.Width() - left, bottom);
}

void CNewTreeListCtrl::DrawItemText(CDC* dc, CString text, CRect rect, int width, int align)
{
    const int available = width - 4;
    std::string s = text.str();
    bool shortened = false;
    // The text must fit in width - 8: a column 100 wide has 96 available and accepts text up to
    // 92. One character goes per pass, and the remainder is measured again.
    while (!s.empty() && dc->GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx > available - 4) {
        RemoveLastCharacter(s);
        shortened = true;
    }
    if (shortened) {
        // One more character makes room for the dots, which go in front of the text when mirrored.
        RemoveLastCharacter(s);
        s = m_bMirror ? "..." + s : s + "...";
    }
    rect.right = rect.left + available;
    // Moves the rectangle by the 4 pixels taken off the width, so the mirrored text area ends at
    // the column's right edge.
    if (m_bMirror)
        rect.OffsetRect(4, 0);
    UINT format = DT_VCENTER | DT_SINGLELINE;
    format |= align == 1 ? DT_RIGHT : align == 2 ? DT_CENTER : DT_LEFT;
    // A column 4 pixels wide or narrower leaves an empty rectangle and draws nothing.
    if (!s.empty() && rect.right > rect.left)
        dc->DrawText(s.c_str(), static_cast<int>(s.size()), &rect, format);
}

void CNewTreeListCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect clip;
    // Clip regions use device coordinates while GetClipBox returns logical ones. The two agree
    // only while the viewport origin is still 0, so this comes before the origin is moved.
    dc.GetClipBox(&clip);
    CRgn region;
    region.CreateRectRgnIndirect(&clip);
    dc.SelectClipRgn(&region);

    const COLORREF windowColour = ::GetSysColor(COLOR_WINDOW);
    dc.SetViewportOrg(m_nOffset, 0);
    // The native painting (lines, buttons, empty labels) is all covered below.
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    CRect client;
    GetClientRect(&client);
    // Undoes the origin shift for the background: with an offset of -50 and a client 300 wide,
    // logical 50 to 350 lands on device 0 to 300.
    client.OffsetRect(-m_nOffset, 0); // the whole visible area, whatever the origin
    {
        // The inner block destroys the GDI+ object before plain GDI drawing resumes on the same
        // device context.
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()),
                                           m_clrGradientTop, m_clrGradientBottom,
                                           Gdiplus::LinearGradientModeVertical);
        graphics.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
    }

    LOGFONT logFont{};
    CFont* treeFont = GetFont();
    // A tree without a font of its own falls back to the stock GUI font, so the two fonts below
    // always start from a filled LOGFONT.
    if (!treeFont || !treeFont->GetSafeHandle() || !treeFont->GetLogFont(&logFont))
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    CFont normal;
    normal.CreateFontIndirect(&logFont);
    logFont.lfWeight = FW_BOLD;
    CFont bold;
    bold.CreateFontIndirect(&logFont);
    CFont* previous = dc.SelectObject(&normal);
    PaintRows(dc, windowColour, normal, bold);
    // Puts the original font back before the two local fonts are destroyed, since a font should
    // not be deleted while selected.
    dc.SelectObject(previous);
}

void CNewTreeListCtrl::PaintRows(CDC& dc, COLORREF windowColour, CFont& normal, CFont& bold)
{
    CRect client;
    GetClientRect(&client);
    const int column0 = GetColumnWidth(0);
    // The visible count covers fully visible rows; the loop runs while remaining is at least 0,
    // giving one extra row for a partly visible one at the bottom.
    int remaining = static_cast<int>(GetVisibleCount());
    for (HTREEITEM item = GetFirstVisibleItem(); item && remaining >= 0;
         item = GetNextVisibleItem(item), --remaining) {
        CTLItem* record = GetItemRecord(item);
        if (!record)
            continue;
        HTREEITEM parent = GetParentItem(item);
        const CTLItem* parentRecord = GetItemRecord(parent);
        // Parents come before their children in visible order, so the flag travels down a whole
        // branch within one pass.
        if (parentRecord && parentRecord->m_bAlignToParent)
            record->m_bAlignToParent = TRUE;

        CRect label, row;
        GetItemRect(item, &label, TRUE);
        GetItemRect(item, &row, FALSE);
        CRect band(label.left, row.top, m_nColumnsWidth, row.bottom);
        // With several columns the band starts no further right than the end of column 0, even for
        // a deeply indented label.
        if (m_nColumns >= 2)
            band.left = std::min(static_cast<int>(label.left), column0);
        if (record->m_bAlignToParent) {
            // A top-level item has no parent label, so its own serves as the start of the band.
            CRect parentLabel = label;
            if (parent)
                GetItemRect(parent, &parentLabel, TRUE);
            band.left = parentLabel.left;
        }

        const bool selected = (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
        if (selected) {
            CRect shown = band;
            // The band is in logical coordinates and is reflected here by hand, as the texts are
            // in GetColumnRect.
            if (m_bMirror)
                shown = CRect(client.Width() - band.right, band.top, client.Width() - band.left, band.bottom);
            dc.FillSolidRect(&shown, ::GetSysColor(COLOR_HIGHLIGHT));
            dc.DrawFocusRect(&shown);
            dc.SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            // Transparent text lets the gradient show through; only rows aligned to their parent
            // get a solid window-coloured band.
            dc.SetBkMode(TRANSPARENT);
            if (record->m_bAlignToParent)
                dc.FillSolidRect(&band, windowColour);
            dc.SetBkColor(windowColour);
            dc.SetTextColor(record->m_crText);
        }
        if (record->m_bBold)
            dc.SelectObject(&bold);

        // Column 0 text begins 2 pixels inside the band: with the column 200 wide and the band at
        // 40, it has 158 pixels.
        DrawItemText(&dc, record->GetSubText(0), GetColumnRect(band.left + 2, row.top, column0, row.bottom),
                     column0 - band.left - 2, record->m_bAlignToParent ? 1 : GetColumnAlign(0));
        // x is the running left edge: widths 200, 80 and 60 put column 1 at 200 to 280 and column
        // 2 at 280 to 340.
        int x = column0;
        for (int c = 1; c < m_nColumns; ++c) {
            const int width = GetColumnWidth(c);
            DrawItemText(&dc, record->GetSubText(c), GetColumnRect(x, row.top, x + width, row.bottom), width,
                         GetColumnAlign(c));
            x += width;
        }

        if (!selected)
            dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        if (record->m_bBold)
            dc.SelectObject(&normal);

        // m_nIconCount must match the length of the m_ppIcons array, since it is the upper bound
        // for the index stored in the record.
        if (m_ppIcons && record->m_nIcon >= 0 && record->m_nIcon < m_nIconCount && m_ppIcons[record->m_nIcon]) {
            Gdiplus::Image* icon = m_ppIcons[record->m_nIcon];
            const int w = static_cast<int>(icon->GetWidth());
            const int h = static_cast<int>(icon->GetHeight());
            Gdiplus::Graphics graphics(dc.GetSafeHdc());
            // The icon ends at the band's left edge and stands on the row's bottom: 16 wide with
            // the band at 40 starts at 24.
            graphics.DrawImage(icon, band.left - w, static_cast<int>(row.bottom) - h, w, h);
        }
    }
}

// --------------------------------------------------------------- input

int CNewTreeListCtrl::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }

void CNewTreeListCtrl::ToggleItem(HTREEITEM item)
{
    if (!item)
        return;
    // Taken before Expand flips the state, so it tells which way the toggle is about to go and
    // which icon to show.
    const bool expanding = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) == 0;
    CTLItem* record = GetItemRecord(item);
    // Only the closed and open icons mark an item as togglable; one with any other icon, or none,
    // is left as it is.
    if (!record || (record->m_nIcon != 0 && record->m_nIcon != 1))
        return;
    if (ItemHasChildren(item)) {
        record->m_nIcon = expanding ? 1 : 0;
        Expand(item, TVE_TOGGLE);
    }
    CRect label;
    if (GetItemRect(item, &label, TRUE)) {
        // Widens the area to the left so that the icon drawn before the label is repainted as
        // well.
        label.left -= 60;
        InvalidateRect(&label, TRUE);
    }
}

// Does not pass the press to the native tree, so selection, button clicks and focus are all
// handled here.
void CNewTreeListCtrl::OnLButtonDown(UINT, CPoint point)
{
    m_nClickedIndex = -1;
    UINT flags = 0;
    m_hClickedItem = HitTest(point, &flags);
    const UINT onRow = TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
    if (m_hClickedItem && (flags & onRow)) {
        SelectItem(m_hClickedItem);
        m_nClickedIndex = GetItemIndex(m_hClickedItem);
    }
    // SelectItem notifies the parent, whose handler may destroy this window; the calls below need
    // it alive.
    if (!::IsWindow(m_hWnd))
        return;

    CRect client;
    GetClientRect(&client);
    const int column0 = GetColumnWidth(0);
    bool inFirstColumn = m_nColumns == 0 || point.x < column0;
    // Converts a screen position in the client to the tree's own geometry: with an offset of -50,
    // a click at x 30 tests x 80.
    CPoint test(point.x - m_nOffset, point.y);
    if (m_bMirror) {
        // Mirrored, column 0 lies at the right: in a client 300 wide with a column of 100 it
        // starts beyond x 200, and a click at 290 is tested as 10 before the offset.
        inFirstColumn = point.x > client.Width() - column0;
        test = CPoint(client.Width() - point.x - m_nOffset, point.y);
    }
    if (inFirstColumn) {
        UINT buttonFlags = 0;
        HTREEITEM hit = HitTest(test, &buttonFlags);
        if (buttonFlags & TVHT_ONITEMBUTTON)
            ToggleItem(hit);
    }

    SetFocus();
    m_bPressHeld = FALSE;
    // The button has to stay down until this timer fires before OnMouseMove treats movement as a
    // drag, which keeps quick clicks apart from drags.
    m_nHoldTimer = SetTimer(kHoldTimerId, kHoldTimerPeriod, nullptr);
    if (CWnd* owner = FrameParent())
        owner->SendMessage(WM_LBUTTONUP, 0, 0);
}

void CNewTreeListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // Within the first column the native tree handles the double click; elsewhere the row is
    // toggled here and the frame is told.
    if (m_nColumns == 0 || point.x < GetColumnWidth(0)) {
        Default();
        return;
    }
    SetFocus();
    ToggleItem(HitTest(point));
    if (CWnd* frame = GetParent())
        frame->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
}

void CNewTreeListCtrl::OnKeyDown(UINT, UINT, UINT) { Default(); }

void CNewTreeListCtrl::OnTimer(UINT_PTR id)
{
    if (id == kHoldTimerId) {
        m_bPressHeld = TRUE;
        // Makes the hold timer fire once per press.
        KillTimer(kHoldTimerId);
    }
    Default();
}

void CNewTreeListCtrl::OnLButtonUp(UINT, CPoint)
{
    Default();
    if (m_bDragging)
        Drop();
    if (CWnd* owner = FrameParent())
        owner->SendMessage(WM_LBUTTONUP, 0, 0);
    // Both flags are cleared on every release, whether or not a drop took place.
    m_bDragging = FALSE;
    m_bPressHeld = FALSE;
}

// ---------------------------------------------------------------- drag

void CNewTreeListCtrl::BeginDrag(CPoint) {}

void CNewTreeListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    Default();
    if (!m_bDragging) {
        // m_hDropItem is null until a first move sets it to TVI_ROOT below, so a drag can begin at
        // the second move at the earliest.
        if (m_hDropItem && m_bPressHeld && (flags & MK_LBUTTON))
            BeginDrag(point);
        if (!m_hDropItem)
            m_hDropItem = TVI_ROOT;
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    HTREEITEM target = HitTest(point);
    if (target != m_hPrevDropItem) {
        // The drag image is hidden while the highlight moves, or the repainted rows would leave
        // traces of it. An unchanged target skips this and avoids flicker.
        CImageList::DragShowNolock(FALSE);
        SelectDropTarget(target);
        CImageList::DragShowNolock(TRUE);
        m_hPrevDropItem = target;
    }
    // Empty space counts as the top level, so a drop there moves the item to the root.
    m_hDropItem = target ? target : TVI_ROOT;
}

// Climbs from the item to the root; an item counts as being in its own branch.
bool CNewTreeListCtrl::IsInBranch(HTREEITEM branch, HTREEITEM item)
{
    for (HTREEITEM p = item; p && p != TVI_ROOT; p = GetParentItem(p))
        if (p == branch)
            return true;
    return false;
}

// Picks the new parent for a drop: an item with children takes it, a leaf passes it to its own
// parent, and a childless top-level item accepts it only when bold. Anything else goes to the top
// level.
HTREEITEM CNewTreeListCtrl::GetDropFolder(HTREEITEM target)
{
    if (!target || target == TVI_ROOT)
        return TVI_ROOT;
    if (ItemHasChildren(target))
        return target;
    if (HTREEITEM parent = GetParentItem(target))
        return parent;
    return GetItemBold(target) ? target : TVI_ROOT;
}

void CNewTreeListCtrl::Drop()
{
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    ::ReleaseCapture();
    delete m_pDragImage;
    m_pDragImage = nullptr;
    SelectDropTarget(nullptr);
    // Dropping an item on itself or beneath itself is ignored, as the move would delete its own
    // destination.
    if (!m_hDragItem || IsInBranch(m_hDragItem, m_hDropItem))
        return;
    if (!m_hDropItem) {
        Invalidate();
        return;
    }
    HTREEITEM folder = GetDropFolder(m_hDropItem);
    // Must be read before MoveItem deletes the dragged item.
    HTREEITEM oldParent = GetParentItem(m_hDragItem);
    HTREEITEM moved = MoveItem(m_hDragItem, folder, TVI_SORT);
    // CopyItem refuses items with children, so a dragged group stays where it was.
    if (!moved)
        return;
    SelectItem(moved);
    // Former ancestors left without children go.
    while (oldParent && !ItemHasChildren(oldParent)) {
        // The next ancestor is fetched before the current one is deleted. If A holds only B and B
        // held only the moved item, B goes first and then A; the target folder survives because it
        // now has a child.
        HTREEITEM up = GetParentItem(oldParent);
        DeleteItem(oldParent);
        oldParent = up;
    }
    if (folder != TVI_ROOT)
        Expand(folder, TVE_EXPAND);
    KillTimer(kHoldTimerId);
    if (m_nScrollTimer)
        KillTimer(m_nScrollTimer);
    m_hDragItem = nullptr;
}

// ----------------------------------------------------------- lifecycle

void CNewTreeListCtrl::OnDestroy()
{
    // Runs before the default handling, while the native items still exist and can lead to their
    // records.
    FreeItemData(GetRootItem(), true, [this] { return CTreeCtrl::DeleteAllItems(); });
    Default();
}

void CNewTreeListCtrl::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*)
{
    // Comes before Default, which works out the client area from the window's state at that
    // moment.
    m_ownBars.HideOwnBars(m_hWnd);
    Default();
}
