// The "ListBox" control and the "ComboLBox" drop list of a combo box:
// items with texts and data, single, multiple and extended selection,
// sorting (by text or through WM_COMPAREITEM), owner drawing with fixed or
// variable item heights, the mouse, the keyboard and a vertical scroll bar.
//
// A drop list belongs to its combo box: it reports to the combo's parent as
// the combo (ODT_COMBOBOX, the combo's id and handle) and tells the combo
// when a pick ends (ComboListPicked).
#include "Platform/Window/ControlSupport.h"
#include "Platform/Window/ListControls.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace winsys;

namespace {

struct Item {
    std::string text;
    // With strings this is the caller's extra value; without strings it is the item itself (see
    // MakeItem).
    ULONG_PTR data = 0;
    // Used by multiple and extended selection; a single-selection list keeps its choice in
    // ListBoxState::current instead. IsSelected hides the difference.
    bool selected = false;
    // Read through HeightOf, and there just for variable-height lists; the others use the common
    // itemHeight.
    int height = 0;
};

// One of these belongs to each list window, from WM_NCCREATE to WM_NCDESTROY. The indexes current,
// caret and anchor are -1 for none, and Insert and Delete move them so that they follow their
// items.
struct ListBoxState {
    std::vector<Item> items;
    DWORD style = 0;
    int current = -1; // the selection of a single-selection list
    int caret = -1;   // the focus item
    int anchor = -1;  // start of a shift-extended range
    // The first item shown. SetTop and Changed hold it between 0 and MaxTop, so the list does not
    // scroll past its end into blank space.
    int top = 0;
    // At least 1 at all times, because it is used as a divisor: FontHeight and the measuring code
    // raise smaller values and LB_SETITEMHEIGHT refuses them.
    int itemHeight = 16;
    HFONT font = nullptr;
    bool focused = false;
    bool vscroll = false; // the list was made with WS_VSCROLL
    // Tab stops in dialog units, in the order given by LB_SETTABSTOPS; empty means the default
    // spacing.
    std::vector<int> tabs;
    // Mouse tracking.
    bool pressed = false;
    // The selection before the press changed it. ButtonUp compares with it, so a drag that ends
    // where it began sends no LBN_SELCHANGE.
    std::vector<bool> selectionAtPress;
    int currentAtPress = -1;
    // A combo box's drop list.
    HWND combo = nullptr;
    bool buttonDown = false; // the drop began with a press not yet released
    // While this is set, losing the capture does not end the pick (see WM_CAPTURECHANGED).
    bool scrolling = false;  // its scroll bar is being tracked
};

ListBoxState* ListStateOf(HWND list) { return ControlState<ListBoxState>(list); }

bool OwnerDraw(const ListBoxState& s) { return (s.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A list that draws itself has strings in any case; an owner-drawn one has them just with
// LBS_HASSTRINGS. Without strings, the lParam of an added item is its data and is not read as
// text.
bool HasStrings(const ListBoxState& s) { return !OwnerDraw(s) || (s.style & LBS_HASSTRINGS); }
bool Variable(const ListBoxState& s) { return (s.style & LBS_OWNERDRAWVARIABLE) != 0; }
bool Multiple(const ListBoxState& s) { return (s.style & LBS_MULTIPLESEL) != 0; }
// When both styles are set, multiple selection wins. MultiSelect is true for either kind and means
// that the choice lies in the items' selected flags.
bool Extended(const ListBoxState& s) { return (s.style & LBS_EXTENDEDSEL) != 0 && !Multiple(s); }
bool MultiSelect(const ListBoxState& s) { return (s.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const ListBoxState& s) { return static_cast<int>(s.items.size()); }
bool Valid(const ListBoxState& s, int index) { return index >= 0 && index < Count(s); }

// The window the list reports to, and as what.
struct Reporter {
    // The messages are sent to this window; the next field is the control they claim to come from.
    HWND to = nullptr;
    HWND as = nullptr;
    UINT type = ODT_LISTBOX;
    UINT id = 0;
};

Reporter ReporterOf(HWND list, const ListBoxState& s)
{
    Reporter r;
    if (s.combo) {
        r.to = GetParent(s.combo);
        r.as = s.combo;
        r.type = ODT_COMBOBOX;
        r.id = static_cast<UINT>(GetDlgCtrlID(s.combo));
    } else {
        r.to = GetParent(list);
        r.as = list;
        r.id = static_cast<UINT>(GetDlgCtrlID(list));
    }
    return r;
}

void NotifyList(HWND list, const ListBoxState& s, UINT code)
{
    if (s.combo)
        return; // the combo box reports for its list
    // These three codes need LBS_NOTIFY; the focus codes go to the parent without it.
    if ((code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) && !(s.style & LBS_NOTIFY))
        return;
    NotifyParent(list, code);
}

int ClientHeight(HWND list)
{
    RECT r;
    GetClientRect(list, &r);
    return r.bottom;
}

int HeightOf(const ListBoxState& s, int index)
{
    // An index without an item falls back to the common height, so LB_GETITEMRECT can answer for
    // the first row of an empty list.
    return Variable(s) && Valid(s, index) ? s.items[static_cast<size_t>(index)].height : s.itemHeight;
}

// Items from `from` that fit in the client height (at least one).
int FittingFrom(HWND list, const ListBoxState& s, int from)
{
    const int height = ClientHeight(list);
    int used = 0, n = 0;
    for (int i = from; i < Count(s); ++i) {
        used += HeightOf(s, i);
        // An item that is partly cut off does not count as fitting.
        if (used > height)
            break;
        ++n;
    }
    // With no items from here on, the answer is how many would fit: a client height of 100 with
    // items of 16 gives 6.
    if (!Variable(s) && from >= Count(s))
        return std::max(1, height / std::max(1, s.itemHeight));
    // One is the least even when a single item is taller than the list, so that the scroll page is
    // not zero.
    return std::max(1, n);
}

// The highest top index that still fills the list.
int MaxTop(HWND list, const ListBoxState& s)
{
    // Walks up from the end and adds heights while they fit. With 10 items of 16 in a height of
    // 100, six fit (96), so the highest top is 4.
    const int height = ClientHeight(list);
    int used = 0, top = Count(s);
    while (top > 0 && used + HeightOf(s, top - 1) <= height) {
        used += HeightOf(s, top - 1);
        --top;
    }
    // If even the last item is taller than the list, the loop does not move and top is still the
    // count; the bound makes that the last item, or 0 for an empty list.
    return std::min(top, std::max(0, Count(s) - 1));
}

RECT ItemRect(HWND list, const ListBoxState& s, int index)
{
    RECT client;
    GetClientRect(list, &client);
    // Positions are counted from the top item, so items scrolled off above get a negative y: with
    // top 3 and heights of 16, item 1 starts at -32.
    int y = 0;
    if (index >= s.top)
        for (int i = s.top; i < index; ++i)
            y += HeightOf(s, i);
    else
        for (int i = index; i < s.top; ++i)
            y -= HeightOf(s, i);
    return RECT{0, y, client.right, y + HeightOf(s, index)};
}

// The item at a client point's height, or -1 below the last one.
int ItemAtY(const ListBoxState& s, int y)
{
    if (y < 0)
        return -1;
    // The client's lower edge is not checked: a point below it can hit an item that is out of
    // sight. MouseMove uses this to scroll during a drag; other callers test InsideClient where it
    // matters.
    int at = 0;
    for (int i = s.top; i < Count(s); ++i) {
        at += HeightOf(s, i);
        if (y < at)
            return i;
    }
    return -1;
}

void UpdateScrollBar(HWND list, ListBoxState& s)
{
    if (!s.vscroll)
        return;
    // The range ends at the last index, and a scroll bar stops at range end - page + 1. With 10
    // items and 6 fitting that is 9 - 6 + 1 = 4, the same as MaxTop.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                  static_cast<UINT>(FittingFrom(list, s, s.top)), s.top, 0};
    if (s.style & LBS_DISABLENOSCROLL)
        si.fMask |= SIF_DISABLENOSCROLL;
    // With mixed heights the number fitting from the present top changes while scrolling. A page
    // counted from MaxTop instead makes the bar's last position exactly MaxTop.
    if (Variable(s))
        si.nPage = static_cast<UINT>(std::max(1, Count(s) - MaxTop(list, s)));
    SetScrollInfo(list, SB_VERT, &si, TRUE);
}

void SetTop(HWND list, ListBoxState& s, int top)
{
    // Callers may pass values out of range and rely on this clamp: Scroll asks for top - 1 at the
    // first item and for the item count to reach the end.
    top = std::clamp(top, 0, MaxTop(list, s));
    if (top == s.top)
        return;
    s.top = top;
    UpdateScrollBar(list, s);
    InvalidateRect(list, nullptr, TRUE);
}

void EnsureVisible(HWND list, ListBoxState& s, int index)
{
    if (!Valid(s, index))
        return;
    // An item above the view becomes the top one; an item below it is brought in by the smallest
    // scroll that shows it whole.
    if (index < s.top) {
        SetTop(list, s, index);
        return;
    }
    // The lower edge of the item if the list began at the given top.
    auto bottomFrom = [&](int top) {
        int y = 0;
        for (int i = top; i <= index; ++i)
            y += HeightOf(s, i);
        return y;
    };
    int top = s.top;
    // With heights of 16, a client height of 48 and item 5 wanted, top moves from 0 to 3, as items
    // 3 to 5 need just 48. An item taller than the list stops the loop at its own index, so its
    // upper part shows.
    while (top < index && bottomFrom(top) > ClientHeight(list))
        ++top;
    SetTop(list, s, top);
}

void Changed(HWND list, ListBoxState& s)
{
    // To be called after a change of items, heights or size: when the list has become shorter, the
    // old top may lie beyond MaxTop.
    if (s.top > 0) // a list at its first item stays there
        s.top = std::clamp(s.top, 0, MaxTop(list, s));
    // A list out of sight (a closed drop list, a hidden page's) is painted
    // whole when it is shown; a closed drop list takes its scroll bar then
    // too (see WM_WINDOWPOSCHANGED).
    const bool visible = IsWindowVisible(list);
    // A hidden list that is no drop list still updates its scroll bar here, since it has no later
    // point that would make up for it.
    if (visible || !s.combo)
        UpdateScrollBar(list, s);
    if (visible)
        InvalidateRect(list, nullptr, TRUE);
}

// ------------------------------------------------------------ the items

void Measure(HWND list, ListBoxState& s, int index)
{
    const Reporter r = ReporterOf(list, s);
    // The common height goes in as the proposal, so a parent that leaves the field alone gets
    // items of that height.
    MEASUREITEMSTRUCT m{r.type, r.id, static_cast<UINT>(index), 0, static_cast<UINT>(s.itemHeight),
                        s.items[static_cast<size_t>(index)].data};
    if (r.to)
        SendMessageA(r.to, WM_MEASUREITEM, r.id, reinterpret_cast<LPARAM>(&m));
    // A height of zero would give an item that ItemAtY can't hit.
    s.items[static_cast<size_t>(index)].height = static_cast<int>(std::max(1u, m.itemHeight));
}

int Compare(HWND list, const ListBoxState& s, const Item& a, int indexB)
{
    const Item& b = s.items[static_cast<size_t>(indexB)];
    // Strings are compared here without regard to case, even for an owner-drawn list; the parent
    // is asked just when there are no strings.
    if (HasStrings(s))
        return strcasecmp(a.text.c_str(), b.text.c_str());
    const Reporter r = ReporterOf(list, s);
    // The new item is not in the list yet, so its index is given as -1. Without a parent the items
    // count as equal, and Add then puts the new one at the end.
    COMPAREITEMSTRUCT c{r.type, r.id, r.as, static_cast<UINT>(-1), a.data, static_cast<UINT>(indexB), b.data, 0};
    return r.to ? static_cast<int>(SendMessageA(r.to, WM_COMPAREITEM, r.id, reinterpret_cast<LPARAM>(&c))) : 0;
}

Item MakeItem(const ListBoxState& s, LPARAM lParam)
{
    Item item;
    if (HasStrings(s)) {
        const char* text = reinterpret_cast<const char*>(lParam);
        // A null text becomes an empty item. The data stays 0 until LB_SETITEMDATA.
        item.text = text ? text : "";
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    // For variable heights this is a first value, which Insert replaces by asking the parent
    // through Measure.
    item.height = s.itemHeight;
    return item;
}

int Insert(HWND list, ListBoxState& s, int index, Item item)
{
    // Any index outside the list, such as -1, appends.
    if (index < 0 || index > Count(s))
        index = Count(s);
    s.items.insert(s.items.begin() + index, std::move(item));
    // The index moves on with its item: if item 2 is current and a new one goes in at 2, the
    // current one becomes 3. In the other lists the selected flag travels inside the item.
    if (!MultiSelect(s) && s.current >= index)
        ++s.current;
    if (s.caret >= index)
        ++s.caret;
    if (s.anchor >= index)
        ++s.anchor;
    // Must follow the insertion, since Measure reads the item's data from the list and writes the
    // height back to it.
    if (Variable(s))
        Measure(list, s, index);
    Changed(list, s);
    return index;
}

int Add(HWND list, ListBoxState& s, LPARAM lParam)
{
    Item item = MakeItem(s, lParam);
    int index = Count(s);
    if (s.style & LBS_SORT) {
        // After the last item that does not sort after the new one.
        int lo = 0, hi = Count(s);
        // Adding "c" to a, c, c, e: the middle is 2 and equal, so lo becomes 3; then "c" sorts
        // before "e", so hi becomes 3 and the new item goes in at 3, behind its equals. The search
        // relies on the list being in order already.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Compare(list, s, item, mid) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        index = lo;
    }
    return Insert(list, s, index, std::move(item));
}

void SendDelete(HWND list, const ListBoxState& s, int index)
{
    if (!OwnerDraw(s))
        return;
    const Reporter r = ReporterOf(list, s);
    DELETEITEMSTRUCT d{r.type, r.id, static_cast<UINT>(index), r.as, s.items[static_cast<size_t>(index)].data};
    if (r.to)
        SendMessageA(r.to, WM_DELETEITEM, r.id, reinterpret_cast<LPARAM>(&d));
}

int Delete(HWND list, ListBoxState& s, int index)
{
    if (!Valid(s, index))
        return LB_ERR;
    // Sent while the item is still in the list, because the message carries its data and the owner
    // may need that to release what belongs to it.
    SendDelete(list, s, index);
    s.items.erase(s.items.begin() + index);
    // The removed item's index becomes -1 and the later ones move down by one.
    auto shift = [&](int& i) {
        if (i == index)
            i = -1;
        else if (i > index)
            --i;
    };
    shift(s.current);
    shift(s.anchor);
    // Unlike the selection, the caret stays on the same row and so passes to the next item. If the
    // last of three items goes with the caret on it, the caret moves from 2 to 1; when the only
    // item goes, it becomes -1.
    if (s.caret > index || s.caret >= Count(s))
        --s.caret;
    Changed(list, s);
    return Count(s);
}

void Reset(HWND list, ListBoxState& s)
{
    // The owner hears of every item before the list is emptied, as it does for a single deletion.
    for (int i = 0; i < Count(s); ++i)
        SendDelete(list, s, i);
    s.items.clear();
    s.current = s.caret = s.anchor = -1;
    s.top = 0;
    Changed(list, s);
}

int Find(const ListBoxState& s, int start, const char* text, bool exact)
{
    if (!text || Count(s) == 0)
        return LB_ERR;
    const size_t n = strlen(text);
    // The search begins after the start item and wraps around, so that one is tried last: with 4
    // items and start 2 the order is 3, 0, 1, 2. An invalid start such as -1 begins at item 0.
    const int first = Valid(s, start) ? start + 1 : 0;
    for (int k = 0; k < Count(s); ++k) {
        const int i = (first + k) % Count(s);
        const Item& item = s.items[static_cast<size_t>(i)];
        // Without strings the argument is not a text but a data value, and it is compared as such.
        if (!HasStrings(s)) {
            if (item.data == reinterpret_cast<ULONG_PTR>(text))
                return i;
            continue;
        }
        // Both forms ignore case; the inexact one accepts any item that begins with the text.
        if (exact ? strcasecmp(item.text.c_str(), text) == 0
                  : item.text.size() >= n && strncasecmp(item.text.c_str(), text, n) == 0)
            return i;
    }
    return LB_ERR;
}

// ---------------------------------------------------------- the selection

bool IsSelected(const ListBoxState& s, int index)
{
    if (!Valid(s, index))
        return false;
    return MultiSelect(s) ? s.items[static_cast<size_t>(index)].selected : s.current == index;
}

// An item of a list out of sight needs no repainting (see Changed).
void InvalidateItem(HWND list, const ListBoxState& s, int index)
{
    if (!Valid(s, index) || !IsWindowVisible(list))
        return;
    RECT r = ItemRect(list, s, index);
    InvalidateRect(list, &r, TRUE);
}

void SetCaret(HWND list, ListBoxState& s, int index)
{
    if (s.caret == index)
        return;
    // The old and the new row are both repainted, because the focus rectangle leaves one and
    // appears on the other. An index of -1 does no harm, as InvalidateItem ignores it.
    InvalidateItem(list, s, s.caret);
    s.caret = index;
    InvalidateItem(list, s, s.caret);
}

void SelectOne(HWND list, ListBoxState& s, int index)
{
    // An index of -1 fits no item and so clears the selection in either kind of list. Neither the
    // caret nor the parent is involved; callers see to those.
    if (MultiSelect(s)) {
        for (int i = 0; i < Count(s); ++i)
            if (s.items[static_cast<size_t>(i)].selected != (i == index)) {
                s.items[static_cast<size_t>(i)].selected = i == index;
                InvalidateItem(list, s, i);
            }
    } else if (s.current != index) {
        InvalidateItem(list, s, s.current);
        s.current = index;
        InvalidateItem(list, s, index);
    }
}

void SelectRange(HWND list, ListBoxState& s, int from, int to, bool on, bool clearOthers)
{
    // The ends may come in either order, as a range can be drawn upward from its anchor.
    if (from > to)
        std::swap(from, to);
    for (int i = 0; i < Count(s); ++i) {
        const bool inside = i >= from && i <= to;
        // Items outside the range keep their state unless clearOthers is set, in which case they
        // are deselected.
        if (!inside && !clearOthers)
            continue;
        const bool want = inside ? on : false;
        if (s.items[static_cast<size_t>(i)].selected != want) {
            s.items[static_cast<size_t>(i)].selected = want;
            InvalidateItem(list, s, i);
        }
    }
}

std::vector<bool> Snapshot(const ListBoxState& s)
{
    // Goes through IsSelected, so the result can be compared before and after an action for any
    // kind of list.
    std::vector<bool> out;
    for (int i = 0; i < Count(s); ++i)
        out.push_back(IsSelected(s, i));
    return out;
}

// --------------------------------------------------------------- painting

// Text with tabs: each tab moves on to the next stop. Stops are in dialog
// units (a quarter of the average character width); without any set they
// fall every 32 units.
void DrawTabbed(HDC dc, const ListBoxState& s, const std::string& text, RECT rect)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int unit = std::max<int>(1, tm.tmAveCharWidth);
    auto nextStop = [&](int x) {
        // The first stop to the right of x wins; beyond the last one the stops go on at even
        // distances.
        for (int stop : s.tabs)
            if (rect.left + stop * unit / 4 > x)
                return rect.left + stop * unit / 4;
        // A single stop repeats at its own distance. Otherwise the spacing is 32 units: with an
        // average character width of 8 that is 32 * 8 / 4 = 64 pixels.
        const int every = (s.tabs.size() == 1 ? std::max(1, s.tabs[0]) : 32) * unit / 4;
        const int last = s.tabs.size() > 1 ? rect.left + s.tabs.back() * unit / 4 : rect.left;
        // The added 1 makes the result lie beyond x even when x is exactly on a stop: at spacing
        // 64, an offset of 64 or 70 from the base goes to 128.
        return last + ((x - last) / std::max(1, every) + 1) * std::max(1, every);
    };
    int x = rect.left;
    size_t from = 0;
    for (;;) {
        const size_t tab = text.find('\t', from);
        const std::string part = text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
        RECT r{x, rect.top, rect.right, rect.bottom};
        DrawTextA(dc, part.c_str(), static_cast<int>(part.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (tab == std::string::npos)
            break;
        // The width of the part just drawn decides where the next one starts, so the stops depend
        // on the font selected into the DC.
        SIZE size{};
        GetTextExtentPoint32A(dc, part.c_str(), static_cast<int>(part.size()), &size);
        x = nextStop(x + size.cx);
        from = tab + 1;
    }
}

void DrawItem(HWND list, ListBoxState& s, HDC dc, int index, const RECT& rect)
{
    const bool selected = IsSelected(s, index);
    // A drop list shows no focus rectangle, since it marks its choice by the selection alone.
    const bool focus = s.focused && index == s.caret && !s.combo;
    const bool disabled = !IsWindowEnabled(list);
    if (OwnerDraw(s)) {
        const Reporter r = ReporterOf(list, s);
        // The owner gets the full state and redraws the whole item, whatever has changed.
        UINT state = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
        DRAWITEMSTRUCT d{r.type, r.id, static_cast<UINT>(index), ODA_DRAWENTIRE, state, r.as, dc, rect,
                         s.items[static_cast<size_t>(index)].data};
        if (r.to)
            SendMessageA(r.to, WM_DRAWITEM, r.id, reinterpret_cast<LPARAM>(&d));
        return;
    }
    if (selected) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // Comes after the highlight so that grey wins over the highlight colour for a selected item of
    // a disabled list.
    if (disabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT text = rect;
    text.left += 2;
    const std::string& t = s.items[static_cast<size_t>(index)].text;
    if (s.style & LBS_USETABSTOPS)
        DrawTabbed(dc, s, t, text);
    else
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (focus)
        DrawFocusRect(dc, &rect);
}

void Paint(HWND list, ListBoxState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    // A drop list asks for its colours in the name of its combo box.
    HBRUSH back = ParentColours(s.combo ? s.combo : list, dc, WM_CTLCOLORLISTBOX);
    RECT client;
    GetClientRect(list, &client);
    FillRect(dc, &client, back);
    HGDIOBJ oldFont = SelectObject(dc, FontOrDefault(s.font));
    SetBkMode(dc, TRANSPARENT);
    // The colour chosen by the parent is kept and set again before every item, because DrawItem or
    // an owner's drawing may leave another one in the DC.
    const COLORREF text = GetTextColor(dc);
    for (int i = s.top; i < Count(s); ++i) {
        const RECT item = ItemRect(list, s, i);
        if (item.top >= client.bottom)
            break;
        SetTextColor(dc, text);
        DrawItem(list, s, dc, i, item);
    }
    // An empty list has no item to carry the focus rectangle, so it is drawn where the first item
    // would be.
    if (Count(s) == 0 && s.focused && !s.combo) {
        RECT first{0, 0, client.right, s.itemHeight};
        DrawFocusRect(dc, &first);
    }
    // The old font goes back before EndPaint, so that the list's font is no longer selected into a
    // DC that is given up.
    SelectObject(dc, oldFont);
    EndPaint(list, &ps);
}

int FontHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Never below 1, because WM_CREATE and FittingFrom divide by the item height.
    return std::max<int>(1, tm.tmHeight);
}

// ------------------------------------------------------------------ mouse

void MouseSelect(HWND list, ListBoxState& s, int index, WPARAM keys, bool press)
{
    // A point below the last item arrives here as -1 and changes nothing. This function does not
    // notify the parent; the callers do so when their action is complete.
    if (!Valid(s, index))
        return;
    if (Multiple(s)) {
        // In a multiple-selection list a press toggles the item; a move leaves the selection
        // alone.
        if (press) {
            s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
            InvalidateItem(list, s, index);
        }
    } else if (Extended(s)) {
        // Ctrl toggles one item, leaves the rest as they are and makes this item the start of a
        // later range.
        if (press && (keys & MK_CONTROL)) {
            s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
            InvalidateItem(list, s, index);
            s.anchor = index;
        } else if (keys & MK_SHIFT || !press) {
            // The anchor stays where it is while the range follows the mouse, so the range can
            // grow, shrink and turn around. Ctrl held as well keeps the items outside the range.
            if (s.anchor < 0)
                s.anchor = index;
            SelectRange(list, s, s.anchor, index, true, !(keys & MK_CONTROL));
        } else {
            SelectOne(list, s, index);
            s.anchor = index;
        }
    } else {
        SelectOne(list, s, index);
    }
    SetCaret(list, s, index);
    EnsureVisible(list, s, index);
}

bool InsideClient(HWND list, POINT p)
{
    RECT r;
    GetClientRect(list, &r);
    return PtInRect(&r, p);
}

void ButtonDown(HWND list, ListBoxState& s, POINT p, WPARAM keys)
{
    if (s.combo) {
        // Presses outside the client area also come here while the drop list has the capture. They
        // may lie on its border or scroll bar, so the whole window is tested next, in screen
        // coordinates.
        if (!InsideClient(list, p)) {
            POINT screen = p;
            ClientToScreen(list, &screen);
            RECT window;
            GetWindowRect(list, &window);
            if (!PtInRect(&window, screen)) { // a click outside ends the pick
                ComboListPicked(s.combo, false);
                return;
            }
            // The list's own scroll bar, tracked without ending the pick.
            if (SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTVSCROLL) {
                // Tracking the bar can take the capture away from the list; the flag tells
                // WM_CAPTURECHANGED not to treat that as the end of the pick.
                s.scrolling = true;
                TrackWindowScrollBar(list, SB_VERT, screen);
                s.scrolling = false;
                // The list takes the capture again so that it goes on receiving clicks outside
                // itself, unless it was closed in the meantime.
                if (IsWindowVisible(list))
                    SetCapture(list);
            }
            return;
        }
        // Lets the release that follows end the pick (see ButtonUp). The keys are passed as 0, so
        // Shift and Ctrl play no part in a drop list.
        s.buttonDown = true;
        MouseSelect(list, s, ItemAtY(s, p.y), 0, true);
        return;
    }
    if (!s.focused)
        SetFocus(list);
    s.pressed = true;
    // Both records must be taken before MouseSelect changes the selection, or ButtonUp would find
    // no difference.
    s.selectionAtPress = Snapshot(s);
    s.currentAtPress = s.current;
    SetCapture(list);
    MouseSelect(list, s, ItemAtY(s, p.y), keys, true);
}

void MouseMove(HWND list, ListBoxState& s, POINT p, WPARAM keys)
{
    if (s.combo) {
        // In a drop list the selection follows the pointer even with no button down.
        if (InsideClient(list, p))
            MouseSelect(list, s, ItemAtY(s, p.y), 0, false);
        return;
    }
    // Other lists react to moves just during a drag that began inside them, and a
    // multiple-selection list not at all.
    if (!s.pressed || Multiple(s))
        return;
    int index = ItemAtY(s, p.y);
    // Above the list the item before the top one is taken, and EnsureVisible in MouseSelect
    // scrolls to it: each move message goes up by one item. Below the last item the choice is held
    // at the end of the list.
    if (p.y < 0)
        index = std::max(0, s.top - 1);
    else if (index < 0 && Count(s) > 0)
        index = std::min(Count(s) - 1, s.top + FittingFrom(list, s, s.top));
    // A single-selection list skips moves within the same item. For extended selection the drag
    // acts as if Shift were held, extending the range from the anchor.
    if (index != s.caret || Extended(s))
        MouseSelect(list, s, index, keys | (Extended(s) ? MK_SHIFT : 0), false);
}

void ButtonUp(HWND list, ListBoxState& s, POINT p)
{
    if (s.combo) {
        const bool wasDown = s.buttonDown;
        s.buttonDown = false;
        // The pick ends just when the press belonged to the list and the release is over an item.
        // Any other release leaves the drop list open.
        if (wasDown && InsideClient(list, p) && ItemAtY(s, p.y) >= 0)
            ComboListPicked(s.combo, true);
        return;
    }
    if (!s.pressed)
        return;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
    // which would otherwise run ButtonUp a second time.
    s.pressed = false;
    if (GetCapture() == list)
        ReleaseCapture();
    // One notification is sent for the whole drag, and none if the selection ended as it was
    // before the press.
    if (Snapshot(s) != s.selectionAtPress || s.current != s.currentAtPress)
        NotifyList(list, s, LBN_SELCHANGE);
}

// --------------------------------------------------------------- keyboard

void KeyDown(HWND list, ListBoxState& s, UINT key)
{
    if ((s.style & LBS_WANTKEYBOARDINPUT) && !s.combo) {
        const Reporter r = ReporterOf(list, s);
        // The parent may answer -2 when it has dealt with the key, or an index to select. With -1
        // or an index not in the list, the normal handling below goes on.
        const LRESULT answer =
            SendMessageA(r.to, WM_VKEYTOITEM, MAKEWPARAM(key, std::max(0, s.caret)), reinterpret_cast<LPARAM>(list));
        if (answer == -2)
            return;
        if (answer >= 0 && Valid(s, static_cast<int>(answer))) {
            MouseSelect(list, s, static_cast<int>(answer), 0, true);
            NotifyList(list, s, LBN_SELCHANGE);
            return;
        }
    }
    if (Count(s) == 0)
        return;
    // Without a caret the movement starts from the current item, and without that from -1, so that
    // Down goes to item 0.
    const int from = s.caret < 0 ? (s.current < 0 ? -1 : s.current) : s.caret;
    // One less than the items that fit, so one item of the old page stays in view: 6 fitting gives
    // steps of 5.
    const int page = std::max(1, FittingFrom(list, s, s.top) - 1);
    int to;
    switch (key) {
    case VK_UP:
    case VK_LEFT: to = from - 1; break;
    case VK_DOWN:
    case VK_RIGHT: to = from + 1; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(s) - 1; break;
    case VK_SPACE:
        // Space toggles the caret item in a multiple-selection list; in the other kinds it does
        // nothing here.
        if (Multiple(s) && Valid(s, s.caret)) {
            s.items[static_cast<size_t>(s.caret)].selected = !s.items[static_cast<size_t>(s.caret)].selected;
            InvalidateItem(list, s, s.caret);
            NotifyList(list, s, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    // Movement stops at both ends: Up on the first item gives 0 again, and since the selection
    // then stays the same, no notification follows.
    to = std::clamp(to, 0, Count(s) - 1);
    const std::vector<bool> before = Snapshot(s);
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    // Here the caret moves without touching the selection: the usual way in a multiple-selection
    // list, and with Ctrl alone in an extended one.
    if (Multiple(s) || (Extended(s) && control && !shift)) {
        SetCaret(list, s, to);
        EnsureVisible(list, s, to);
    } else if (Extended(s) && shift) {
        // The first Shift movement fixes the anchor at the item it starts from; later ones reuse
        // it, so the range grows and shrinks from there.
        if (s.anchor < 0)
            s.anchor = std::max(0, from);
        SelectRange(list, s, s.anchor, to, true, true);
        SetCaret(list, s, to);
        EnsureVisible(list, s, to);
    } else {
        SelectOne(list, s, to);
        s.anchor = to;
        SetCaret(list, s, to);
        EnsureVisible(list, s, to);
    }
    if (Snapshot(s) != before)
        NotifyList(list, s, LBN_SELCHANGE);
}

void Character(HWND list, ListBoxState& s, unsigned char ch)
{
    // There is no text to search, so the parent is asked which item the character means, and a
    // negative answer leaves the selection as it is.
    if (!HasStrings(s)) {
        if (s.style & LBS_WANTKEYBOARDINPUT) {
            const LRESULT answer = SendMessageA(ReporterOf(list, s).to, WM_CHARTOITEM,
                                                MAKEWPARAM(ch, std::max(0, s.caret)), reinterpret_cast<LPARAM>(list));
            if (answer >= 0 && Valid(s, static_cast<int>(answer))) {
                MouseSelect(list, s, static_cast<int>(answer), 0, true);
                NotifyList(list, s, LBN_SELCHANGE);
            }
        }
        return;
    }
    if (ch < 0x20)
        return;
    const char prefix[2] = {static_cast<char>(ch), 0};
    // The search starts after the caret and wraps, so typing the same letter again steps through
    // the items that begin with it. If the caret item is the one match, the search returns to it
    // and nothing is done.
    const int found = Find(s, s.caret, prefix, false);
    if (found < 0 || found == s.caret)
        return;
    // In a multiple-selection list typing moves the caret alone, so there is no change to report.
    if (Multiple(s)) {
        SetCaret(list, s, found);
        EnsureVisible(list, s, found);
        return;
    }
    SelectOne(list, s, found);
    s.anchor = found;
    SetCaret(list, s, found);
    EnsureVisible(list, s, found);
    NotifyList(list, s, LBN_SELCHANGE);
}

void Scroll(HWND list, ListBoxState& s, int code)
{
    const int page = std::max(1, FittingFrom(list, s, s.top) - 1);
    switch (code) {
    case SB_LINEUP: SetTop(list, s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(list, s, s.top + 1); break;
    case SB_PAGEUP: SetTop(list, s, s.top - page); break;
    case SB_PAGEDOWN: SetTop(list, s, s.top + page); break;
    case SB_TOP: SetTop(list, s, 0); break;
    // The count is one past the last index; SetTop brings it back to MaxTop.
    case SB_BOTTOM: SetTop(list, s, Count(s)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The position in the message itself has 16 bits; the scroll bar is asked for the full
        // value, so long lists can be dragged to their end.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(list, SB_VERT, &si);
        SetTop(list, s, si.nTrackPos);
        break;
    }
    default: break;
    }
}

// -------------------------------------------------------- the procedure

LRESULT Text(const ListBoxState& s, int index, char* buffer)
{
    if (!Valid(s, index))
        return LB_ERR;
    const Item& item = s.items[static_cast<size_t>(index)];
    if (!HasStrings(s)) {
        // The buffer gets the data value instead of a text and must have room for one ULONG_PTR.
        if (buffer)
            memcpy(buffer, &item.data, sizeof item.data);
        return sizeof item.data;
    }
    if (buffer) {
        // The caller must provide room for the length and the terminating zero; LB_GETTEXTLEN
        // gives that length, using this same function without a buffer.
        memcpy(buffer, item.text.data(), item.text.size());
        buffer[item.text.size()] = 0;
    }
    return static_cast<LRESULT>(item.text.size());
}

LRESULT CALLBACK ListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListBoxState* sp = ListStateOf(list);
    if (message == WM_NCCREATE) {
        sp = AttachControlState<ListBoxState>(list);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        sp->style = static_cast<DWORD>(cs->style);
        sp->vscroll = (cs->style & WS_VSCROLL) != 0;
        // Both window classes share this procedure. The class name tells them apart, and a drop
        // list gets its combo box's handle as the creation parameter.
        char name[16] = {};
        GetClassNameA(list, name, sizeof name);
        if (strcasecmp(name, "ComboLBox") == 0)
            sp->combo = reinterpret_cast<HWND>(cs->lpCreateParams);
        return DefWindowProcA(list, message, wParam, lParam);
    }
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    if (!sp)
        return DefWindowProcA(list, message, wParam, lParam);
    ListBoxState& s = *sp;
    switch (message) {
    case WM_CREATE: {
        s.itemHeight = FontHeight(s.font);
        // Fixed-height owner drawing is measured once, here; variable heights are asked for item
        // by item in Insert.
        if (OwnerDraw(s) && !Variable(s)) {
            const Reporter r = ReporterOf(list, s);
            MEASUREITEMSTRUCT m{r.type, r.id, 0, 0, static_cast<UINT>(s.itemHeight), 0};
            if (r.to)
                SendMessageA(r.to, WM_MEASUREITEM, r.id, reinterpret_cast<LPARAM>(&m));
            s.itemHeight = static_cast<int>(std::max(1u, m.itemHeight));
        }
        // The window shrinks so that no item is cut off at the bottom: a client height of 100 with
        // items of 16 leaves 4 over, and 96 remain. A list no taller than one item keeps its size.
        if (!(s.style & LBS_NOINTEGRALHEIGHT) && !Variable(s) && !s.combo) {
            RECT w, c;
            GetWindowRect(list, &w);
            GetClientRect(list, &c);
            const int extra = c.bottom % s.itemHeight;
            if (extra && c.bottom > s.itemHeight)
                SetWindowPos(list, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - extra,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        UpdateScrollBar(list, s);
        return 0;
    }
    case WM_NCDESTROY:
        // The owner is told about the remaining items before the state is detached; after that, s
        // must not be used.
        for (int i = 0; i < Count(s); ++i)
            SendDelete(list, s, i);
        DetachControlState<ListBoxState>(list);
        return DefWindowProcA(list, message, wParam, lParam);
    case WM_SIZE: Changed(list, s); return 0;
    case WM_WINDOWPOSCHANGED:
        // Changed skips a closed drop list, so the scroll bar and the painting are made up for
        // when it is shown.
        if (s.combo && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
            Changed(list, s);
        return DefWindowProcA(list, message, wParam, lParam);
    // Paint fills the whole client area itself, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(list, s); return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // An owner-drawn list keeps the height its parent measured, whatever the font.
        if (!OwnerDraw(s))
            s.itemHeight = FontHeight(s.font);
        Changed(list, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateItem(list, s, std::max(0, s.caret));
        // With no items there is no row to repaint, yet the focus rectangle of an empty list has
        // to appear or go.
        if (Count(s) == 0)
            InvalidateRect(list, nullptr, TRUE);
        NotifyList(list, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        InvalidateItem(list, s, std::max(0, s.caret));
        if (Count(s) == 0)
            InvalidateRect(list, nullptr, TRUE);
        NotifyList(list, s, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(list, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        ButtonDown(list, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
        return 0;
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The double-click message takes the place of the second press, so that press is carried
        // out here, together with its release. LBN_DBLCLK thus comes after any selection change,
        // and the real release that follows finds nothing pending.
        ButtonDown(list, s, p, wParam);
        ButtonUp(list, s, p);
        if (!s.combo && ItemAtY(s, p.y) >= 0)
            NotifyList(list, s, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE: MouseMove(list, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam); return 0;
    case WM_LBUTTONUP: ButtonUp(list, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_CAPTURECHANGED:
        // When another window takes the capture, a drop list closes without a pick. Any other list
        // ends its drag as if the button had been released, so that the parent still hears of a
        // change.
        if (s.combo && reinterpret_cast<HWND>(lParam) != list && !s.scrolling)
            ComboListPicked(s.combo, false);
        else if (reinterpret_cast<HWND>(lParam) != list && s.pressed)
            ButtonUp(list, s, POINT{-1, -1});
        return 0;
    case WM_KEYDOWN: KeyDown(list, s, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: Character(list, s, static_cast<unsigned char>(wParam)); return 0;
    case WM_VSCROLL: Scroll(list, s, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // One notch is three items, and turning away from the user scrolls up: a delta of 120
        // gives -3. Less than one notch gives 0 by the integer division.
        const int lines = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        SetTop(list, s, s.top + lines);
        return 0;
    }
    // -------------------------------------------------------- the items
    case LB_ADDSTRING: return Add(list, s, lParam);
    // Takes the given place even in a list with LBS_SORT; Add is what looks for the sorted one.
    case LB_INSERTSTRING: return Insert(list, s, static_cast<int>(wParam), MakeItem(s, lParam));
    case LB_DELETESTRING: return Delete(list, s, static_cast<int>(wParam));
    case LB_RESETCONTENT: Reset(list, s); return LB_OKAY;
    case LB_GETCOUNT: return Count(s);
    case LB_INITSTORAGE: s.items.reserve(s.items.size() + wParam); return static_cast<LRESULT>(s.items.capacity());
    case LB_GETTEXT: return Text(s, static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN: return Text(s, static_cast<int>(wParam), nullptr);
    case LB_GETITEMDATA:
        return Valid(s, static_cast<int>(wParam)) ? static_cast<LRESULT>(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(s, static_cast<int>(wParam)))
            return LB_ERR;
        s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const int found = Find(s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
        if (found < 0)
            return LB_ERR;
        if (MultiSelect(s))
            SetCaret(list, s, found);
        else
            SelectOne(list, s, found);
        SetCaret(list, s, found);
        EnsureVisible(list, s, found);
        return found;
    }
    // ---------------------------------------------------- the selection
    case LB_GETCURSEL: return MultiSelect(s) ? s.caret : s.current;
    case LB_SETCURSEL: {
        if (MultiSelect(s))
            return LB_ERR;
        const int index = static_cast<int>(wParam);
        // An invalid index, -1 being the usual one, clears the selection and also returns LB_ERR.
        // No LBN_SELCHANGE is sent, since the change comes from the program and not from the user.
        SelectOne(list, s, Valid(s, index) ? index : -1);
        if (Valid(s, index)) {
            SetCaret(list, s, index);
            EnsureVisible(list, s, index);
            return index;
        }
        return LB_ERR;
    }
    case LB_GETSEL: return Valid(s, static_cast<int>(wParam)) ? (IsSelected(s, static_cast<int>(wParam)) ? 1 : 0)
                                                                : LB_ERR;
    case LB_SETSEL: {
        if (!MultiSelect(s))
            return LB_ERR;
        const int index = static_cast<int>(lParam);
        // -1 stands for all items; their flags change and the caret stays where it is.
        if (index == -1) {
            SelectRange(list, s, 0, Count(s) - 1, wParam != 0, false);
            return LB_OKAY;
        }
        if (!Valid(s, index))
            return LB_ERR;
        s.items[static_cast<size_t>(index)].selected = wParam != 0;
        InvalidateItem(list, s, index);
        if (wParam)
            SetCaret(list, s, index);
        return LB_OKAY;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!MultiSelect(s))
            return LB_ERR;
        // The first message packs both ends into lParam and says on or off in wParam. The other
        // has one end in each parameter, and their order decides: 2 to 5 selects, 5 to 2
        // deselects.
        int first = message == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
        int last = message == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
        bool on = message == LB_SELITEMRANGE ? wParam != 0 : first <= last;
        first = std::clamp(first, 0, Count(s) - 1);
        last = std::clamp(last, 0, Count(s) - 1);
        if (Count(s) > 0)
            SelectRange(list, s, first, last, on, false);
        return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSelect(s))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSelect(s))
            return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // Indexes are written in ascending order and stop at the capacity in wParam; the return
        // value is how many were written, 0 for a null buffer.
        for (int i = 0; i < Count(s) && out && n < static_cast<int>(wParam); ++i)
            if (s.items[static_cast<size_t>(i)].selected)
                out[n++] = i;
        return n;
    }
    case LB_GETCARETINDEX: return s.caret;
    case LB_SETCARETINDEX:
        if (!Valid(s, static_cast<int>(wParam)))
            return LB_ERR;
        SetCaret(list, s, static_cast<int>(wParam));
        EnsureVisible(list, s, static_cast<int>(wParam));
        return LB_OKAY;
    case LB_GETANCHORINDEX: return s.anchor;
    case LB_SETANCHORINDEX:
        if (!Valid(s, static_cast<int>(wParam)))
            return LB_ERR;
        s.anchor = static_cast<int>(wParam);
        return LB_OKAY;
    // ------------------------------------------------------- the layout
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list as well, although no such item exists.
        if (!Valid(s, static_cast<int>(wParam)) && !(wParam == 0 && Count(s) == 0))
            return LB_ERR;
        SetTop(list, s, static_cast<int>(wParam));
        return LB_OKAY;
    case LB_GETITEMHEIGHT: return HeightOf(s, static_cast<int>(wParam));
    case LB_SETITEMHEIGHT: {
        const int height = LOWORD(lParam);
        if (height <= 0 || height > 255)
            return LB_ERR;
        // With variable heights just the one item changes; otherwise wParam is ignored and the
        // height holds for the whole list.
        if (Variable(s)) {
            if (!Valid(s, static_cast<int>(wParam)))
                return LB_ERR;
            s.items[wParam].height = height;
        } else {
            s.itemHeight = height;
        }
        Changed(list, s);
        return LB_OKAY;
    }
    case LB_GETITEMRECT: {
        RECT* out = reinterpret_cast<RECT*>(lParam);
        // For index 0 of an empty list, the rectangle of the first row is returned.
        if (!out || (!Valid(s, static_cast<int>(wParam)) && !(wParam == 0 && Count(s) == 0)))
            return LB_ERR;
        *out = ItemRect(list, s, static_cast<int>(wParam));
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int index = ItemAtY(s, p.y);
        const bool outside = !InsideClient(list, p) || index < 0;
        // A point that hits no item gets a nearby one: the top item if it lies above, the last if
        // below, or 0 in an empty list. The high word of the result is 1 to say that the point was
        // outside.
        if (index < 0)
            index = p.y < 0 ? s.top : std::max(0, Count(s) - 1);
        return MAKELONG(index, outside ? 1 : 0);
    }
    case LB_SETTABSTOPS: {
        // A null array empties the stops whatever count is given, which brings back the default
        // spacing in DrawTabbed.
        s.tabs.assign(reinterpret_cast<const int*>(lParam),
                      reinterpret_cast<const int*>(lParam) + (lParam ? wParam : 0));
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    case LB_SETCOUNT: return LB_ERR; // no-data lists are not kept
    default: return DefWindowProcA(list, message, wParam, lParam);
    }
}

void RegisterClassNamed(const char* name, UINT style)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = ListBoxProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

} // namespace

namespace winsys {

void RegisterListBoxClasses()
{
    // Without CS_DBLCLKS the system would send a second plain press, and WM_LBUTTONDBLCLK would
    // not arrive.
    RegisterClassNamed("ListBox", CS_DBLCLKS | CS_GLOBALCLASS | CS_PARENTDC);
    RegisterClassNamed("ComboLBox", CS_DBLCLKS | CS_GLOBALCLASS | CS_SAVEBITS);
}

void BeginComboListTracking(HWND list, bool buttonDown)
{
    if (ListBoxState* s = ListStateOf(list)) {
        // True when the press that opened the list is still held: the user can then drag to an
        // item and release there to pick it.
        s->buttonDown = buttonDown;
        // The caret starts at the present choice, so the keyboard goes on from there. With no
        // choice it stays as it was, and EnsureVisible ignores the -1.
        if (s->current >= 0)
            s->caret = s->current;
        EnsureVisible(list, *s, s->current);
    }
}

} // namespace winsys
