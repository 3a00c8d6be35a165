// The tree view ("SysTreeView32"): a hierarchy of items with expansion,
// one selected item (the caret), lines, buttons, check boxes and images,
// mouse and keyboard navigation, scrolling, sorting and the TVN_
// notifications with custom draw.
#include "Platform/Window/CommonControlSupport.h"
#include "Platform/Window/WindowStyle.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace commctl;

// An HTREEITEM handle is the address of one of these nodes. Siblings form a doubly linked list,
// and a parent knows only its first child. Once linked, only the root held in Tree has a null
// parent, and the upward loops use this to know where to stop.
struct _TREEITEM {
    std::string text;
    bool textCallback = false;
    int image = 0, selectedImage = 0;
    int children = 0; // cChildren as given: 1 or I_CHILDRENCALLBACK marks a button without children
    // Tells a cChildren of 0 that was set from one that was never given. When false, GetItem
    // reports 1 or 0 from the real children instead.
    bool childrenGiven = false;
    // TVIS_ bits. The state image index sits in the bits from 12 up, which is why it is read with
    // a shift by 12.
    UINT state = 0;
    LPARAM lParam = 0;
    _TREEITEM* parent = nullptr;
    _TREEITEM* firstChild = nullptr;
    _TREEITEM* next = nullptr;
    _TREEITEM* prev = nullptr;
    // The text's width as last measured, with the text and font it was for.
    int width = -1;
    std::string widthText;
    HFONT widthFont = nullptr;
    // The font handle alone is not enough to trust a cached width: a deleted font's handle value
    // can be given to a new font, so the count of font changes is compared as well.
    unsigned widthFontEpoch = 0;
};

namespace {

using Node = _TREEITEM;
constexpr UINT_PTR kEditTimer = 1; // a second click on the selected label starts editing when it fires

struct Tree {
    // Not a member of live, so it is never handed out as a handle or counted. Item levels start
    // below it.
    Node root; // holds the top-level items as its children
    // The addresses of the nodes linked into the tree. A handle is checked here before it is
    // followed, and again after a notification, since the handler may have deleted the item.
    std::unordered_set<Node*> live;
    Node* caret = nullptr;
    Node* dropHilite = nullptr;
    HFONT font = nullptr;
    // Made by SetFont from the current font and owned by the tree, unlike font, which belongs to
    // whoever sent WM_SETFONT.
    HFONT boldFont = nullptr;
    HIMAGELIST images = nullptr, stateImages = nullptr;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT;
    int indent = 19;
    int itemHeight = 0; // 0: from the font
    // An index into the rows that Visible lists, not a pixel offset. ScrollTo clamps it so that
    // the last page stays filled.
    int top = 0; // first visible row shown
    int scrollX = 0;
    bool focused = false;
    // Showing or hiding a bar changes the client area, which can send WM_SIZE back into
    // SetScrollBars while it is still running. This flag ends that nested call at once.
    bool updatingBars = false;
    // The expanded rows and the widest of them at the last full count; an
    // insert adds its row to them instead of counting all rows again. Any
    // message that may change rows or widths forgets them (TreeViewProc).
    int knownRows = -1;
    int knownWidest = -1; // -1 also when the horizontal bar is not kept
    unsigned fontEpoch = 0; // counts font changes, so no width of an old font is taken
    // While redrawing is off, layout and scroll bars wait for it to come on.
    bool redrawOff = false;
    // Set by Changed while redrawing is off and consumed when WM_SETREDRAW turns it on again, so
    // many changes cost a single layout.
    bool changedWhileOff = false;
    HWND editor = nullptr; // the label editor while a label is edited
    Node* editItem = nullptr;
    Node* editCandidate = nullptr; // a click on this selected label starts an edit
    // The item a drag would carry. It is cleared when the drag starts, when the button goes up and
    // when the item is deleted.
    Node* pressItem = nullptr;
    POINT pressPoint{};
    // MK_LBUTTON or MK_RBUTTON while a press is being followed, 0 otherwise.
    UINT pressButton = 0;
};

Tree* TreeOf(HWND w) { return StateOf<Tree>(w); }

// Compares the address only and does not read through it, so a handle of an item already deleted
// gives null instead of touching freed memory. A null handle gives null too.
Node* Lookup(Tree& t, HTREEITEM item) { return item && t.live.count(item) ? item : nullptr; }

bool IsRootHandle(HTREEITEM item) { return !item || item == TVI_ROOT; }

// Walks the whole sibling list. The result is null for a parent without children, which LinkAfter
// takes as "put it first".
Node* LastChild(Node* parent)
{
    Node* n = parent->firstChild;
    while (n && n->next)
        n = n->next;
    return n;
}

// Counts the parents below the root: a top-level item is level 0, its child level 1.
int Level(const Node* n)
{
    int level = 0;
    for (const Node* p = n->parent; p && p->parent; p = p->parent)
        ++level;
    return level;
}

// Real children always give a button. Without them the button depends on the cChildren value that
// was set, which lets an owner fill a branch only when it is first expanded.
bool HasButton(const Node* n) { return n->firstChild || (n->childrenGiven && n->children != 0); }

// The item after n in the expanded part of the tree, in row order.
Node* NextExpandedRow(Node* n)
{
    // Goes down into an expanded branch first. TVIS_EXPANDED without children does not lead down.
    if ((n->state & TVIS_EXPANDED) && n->firstChild)
        return n->firstChild;
    // Otherwise climbs until a node has a later sibling. The loop ends at the root, whose parent
    // is null, and that is the end of the rows.
    for (; n->parent; n = n->parent)
        if (n->next)
            return n->next;
    return nullptr;
}

// Items shown when scrolled to the top: the expanded part of the tree.
std::vector<Node*> Visible(Tree& t)
{
    std::vector<Node*> out;
    // Rows are a subset of the live items, so this capacity is enough and the list does not grow
    // while it is filled.
    out.reserve(t.live.size());
    for (Node* n = t.root.firstChild; n; n = NextExpandedRow(n))
        out.push_back(n);
    return out;
}

// Gives -1 for an item inside a collapsed branch. It builds and searches the whole row list, so
// its cost grows with the number of expanded rows.
int RowOf(Tree& t, Node* n)
{
    const std::vector<Node*> visible = Visible(t);
    const auto it = std::find(visible.begin(), visible.end(), n);
    return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
}

int ItemHeight(const Tree& t)
{
    if (t.itemHeight > 0)
        return t.itemHeight;
    // Rounded up to an even height: a line of 13 gives 15 and then 16, a line of 14 gives 16
    // directly. With even rows, the dots that DrawDottedLine sets on every second pixel continue
    // evenly from one row to the next.
    const int h = LineHeight(t.font) + 2;
    return h + (h & 1);
}

// Counts whole rows only: 100 pixels at a row height of 16 give 6. It can be 0 in a very low
// window, so callers that step by a page raise it to at least 1.
int PageRows(HWND w, const Tree& t)
{
    RECT client;
    GetClientRect(w, &client);
    return std::max(0, static_cast<int>(client.bottom) / ItemHeight(t));
}

// Top-level items get a button cell of their own only when there is something to draw in it, so
// TVS_LINESATROOT alone does not indent them.
bool RootLines(HWND w)
{
    const DWORD style = StyleOf(w);
    return (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
}

HFONT FontOf(const Tree& t, const Node* n)
{
    return (n->state & TVIS_BOLD) && t.boldFont ? t.boldFont : (t.font ? t.font : DefaultFont());
}

// The width of a node's text in its font (FontOf), measured again only
// when the text or the font changed (the device context is made when needed).
int NodeTextWidth(Tree& t, Node* n, HFONT font, HDC& dc)
{
    if (n->width < 0 || n->widthFont != font || n->widthFontEpoch != t.fontEpoch || n->widthText != n->text) {
        if (!dc)
            dc = CreateCompatibleDC(nullptr);
        // The caller keeps dc across calls, so measuring many rows makes one device context at
        // most. The old font is selected back each time, because a font must not stay selected in
        // a context when it is deleted.
        HGDIOBJ old = SelectObject(dc, font);
        n->width = TextWidth(dc, n->text);
        SelectObject(dc, old);
        n->widthText = n->text;
        n->widthFont = font;
        n->widthFontEpoch = t.fontEpoch;
    }
    return n->width;
}

// Horizontal layout of a row, in client coordinates.
struct RowLayout {
    int indentEnd; // the button cell is [indentEnd - indent, indentEnd)
    RECT state, icon, label;
};

// Places the columns from left to right. With root lines, indent 19 and no scrolling, a level 1
// item has indentEnd 38 and its button cell at 19 to 38; a check box then ends at 54, a 16 pixel
// image with its gap at 73, where the label starts. The item must have a row: for a hidden one
// RowOf gives -1 and the vertical position means nothing.
RowLayout Layout(HWND w, Tree& t, Node* n, HDC measure = nullptr)
{
    const int row = RowOf(t, n);
    const int y = (row - t.top) * ItemHeight(t);
    RowLayout l{};
    l.indentEnd = (Level(n) + (RootLines(w) ? 1 : 0)) * t.indent - t.scrollX;
    int x = l.indentEnd;
    const int stateWidth = (StyleOf(w) & TVS_CHECKBOXES) || t.stateImages ? 16 : 0;
    l.state = RECT{x, y, x + stateWidth, y + ItemHeight(t)};
    x += stateWidth;
    int cx = 0, cy = 0;
    if (t.images)
        ImageList_GetIconSize(t.images, &cx, &cy);
    l.icon = RECT{x, y, x + (cx ? cx + 3 : 0), y + ItemHeight(t)};
    x = l.icon.right;
    HDC dc = measure;
    // Four pixels more than the text. DrawItem insets the text by two of them on the left.
    const int width = NodeTextWidth(t, n, FontOf(t, n), dc) + 4;
    // Only a context made here by NodeTextWidth is deleted; one passed in stays with the caller.
    if (dc && !measure)
        DeleteDC(dc);
    l.label = RECT{x, y, x + width, y + ItemHeight(t)};
    return l;
}

// ------------------------------------------------------ notifications

void FillItem(TVITEMA& out, Node* n, UINT mask)
{
    // For a null node the rest keeps the zeros the caller initialised it with, so a handler sees
    // no old or no new item.
    out.mask = mask;
    out.hItem = n;
    if (!n)
        return;
    out.state = n->state;
    out.stateMask = 0xFFFF;
    out.lParam = n->lParam;
    out.iImage = n->image;
    out.iSelectedImage = n->selectedImage;
}

// Returns the handler's answer, which Select and Expand take as a veto when it is not zero. The
// handler runs before this returns and may delete items or destroy the window, so callers test
// IsWindow and Lookup before they use either again.
LRESULT SendTreeNotify(HWND w, UINT code, UINT action, Node* oldItem, Node* newItem, POINT drag = POINT{0, 0})
{
    NMTREEVIEWA nm{};
    nm.action = action;
    FillItem(nm.itemOld, oldItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    FillItem(nm.itemNew, newItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    nm.ptDrag = drag;
    return Notify(w, &nm.hdr, code);
}

std::string TextOf(HWND w, Node* n)
{
    if (!n->textCallback)
        return n->text;
    NMTVDISPINFOA nm{};
    // Starts out empty so that a handler that fills in nothing yields an empty text.
    char buffer[1024] = "";
    nm.item.mask = TVIF_TEXT;
    nm.item.hItem = n;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = sizeof buffer;
    nm.item.lParam = n->lParam;
    Notify(w, &nm.hdr, TVN_GETDISPINFOA);
    // Read through pszText and not from buffer, since a handler may point it at a string of its
    // own. Null or the callback marker counts as no text. The string is copied before buffer goes
    // out of scope.
    return nm.item.pszText && nm.item.pszText != LPSTR_TEXTCALLBACKA ? std::string(nm.item.pszText) : "";
}

// ------------------------------------------------------------ scrolling

// The width of the widest expanded row, unscrolled.
int ContentWidth(HWND w, Tree& t, const std::vector<Node*>& visible)
{
    HDC dc = nullptr;
    int cx = 0, cy = 0;
    if (t.images)
        ImageList_GetIconSize(t.images, &cx, &cy);
    // Must add up the same columns as Layout, or the horizontal bar would end before or after the
    // labels do. A check box, a 16 pixel image and the label's margin give 16 + 19 + 4 = 39.
    const int fixed = ((StyleOf(w) & TVS_CHECKBOXES) || t.stateImages ? 16 : 0) + (cx ? cx + 3 : 0) + 4;
    // The same choice FontOf makes, taken once outside the loop. A different font here would make
    // the cached widths stale at each switch between painting and measuring.
    const HFONT normal = t.font ? t.font : DefaultFont();
    const HFONT bold = t.boldFont ? t.boldFont : normal;
    const int rootIndent = RootLines(w) ? 1 : 0;
    int widest = 0;
    for (Node* n : visible) {
        const HFONT font = n->state & TVIS_BOLD ? bold : normal;
        // A level 1 row with root lines, indent 19, a fixed part of 39 and a text of 50 gives 38 +
        // 39 + 50 = 127, which is also where Layout ends its label.
        const int width = (Level(n) + rootIndent) * t.indent + fixed + NodeTextWidth(t, n, font, dc);
        widest = std::max(widest, width);
    }
    // Stays null when every width came from the cache.
    if (dc)
        DeleteDC(dc);
    return widest;
}

// The width ContentWidth takes for one row.
int RowWidth(HWND w, Tree& t, Node* n)
{
    // Goes through ContentWidth with a list of one, so an inserted row is measured by the same
    // formula as a full count.
    const std::vector<Node*> one{n};
    return ContentWidth(w, t, one);
}

int ContentWidth(HWND w, Tree& t) { return ContentWidth(w, t, Visible(t)); }

// The bars for `rows` expanded rows, the widest `widest` pixels wide
// (computed when -1); the totals are kept for the inserts that follow.
void SetScrollBars(HWND w, Tree& t, int rows, int widest, const std::vector<Node*>* visible)
{
    if (t.updatingBars || (StyleOf(w) & TVS_NOSCROLL))
        return;
    t.updatingBars = true;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range includes its upper end, so 10 rows run from 0 to 9. With a page of 4 the bar then
    // stops at 6, the same limit ScrollTo sets with rows minus page.
    info.nMax = rows - 1;
    info.nPage = static_cast<UINT>(PageRows(w, t));
    info.nPos = t.top;
    SetScrollInfo(w, SB_VERT, &info, TRUE);
    t.knownRows = rows;
    // Stays -1 when there is no horizontal bar, so a width from an earlier count is not taken for
    // a current one.
    t.knownWidest = -1;
    if (!(StyleOf(w) & TVS_NOHSCROLL)) {
        RECT client;
        GetClientRect(w, &client);
        if (widest < 0)
            widest = visible ? ContentWidth(w, t, *visible) : ContentWidth(w, t);
        t.knownWidest = widest;
        info.nMax = widest - 1;
        info.nPage = static_cast<UINT>(std::max<LONG>(0, client.right));
        info.nPos = t.scrollX;
        SetScrollInfo(w, SB_HORZ, &info, TRUE);
    }
    t.updatingBars = false;
}

// The bars for the rows shown when scrolled to the top (Visible).
void UpdateScrollBars(HWND w, Tree& t, const std::vector<Node*>& visible)
{
    // Hands the list on so that ContentWidth need not walk the tree a second time.
    SetScrollBars(w, t, static_cast<int>(visible.size()), -1, &visible);
}

void UpdateScrollBars(HWND w, Tree& t) { UpdateScrollBars(w, t, Visible(t)); }

void ScrollTo(HWND w, Tree& t, int top)
{
    const std::vector<Node*> visible = Visible(t);
    const int rows = static_cast<int>(visible.size());
    // The upper limit keeps the last page filled: 20 rows with a page of 8 allow at most 12. With
    // fewer rows than a page only 0 is left. Callers can therefore pass values past either end.
    top = std::clamp(top, 0, std::max(0, rows - PageRows(w, t)));
    const bool changed = top != t.top;
    // Stored before the bars are updated, since SetScrollBars reads the position from it. The bars
    // are set even when the position stays, because the number of rows may have changed.
    t.top = top;
    UpdateScrollBars(w, t, visible);
    if (changed)
        InvalidateRect(w, nullptr, TRUE);
}

// The common end of changes to items, fonts or measures: it clamps the scroll position to the new
// rows, sets the bars and repaints.
void Changed(HWND w, Tree& t)
{
    if (t.redrawOff) {
        t.changedWhileOff = true;
        // The rows changed without being counted, so the next insert must not build on the old
        // totals.
        t.knownRows = -1;
        return;
    }
    ScrollTo(w, t, t.top);
    // Needed beside ScrollTo, which repaints only when the position moved.
    InvalidateRect(w, nullptr, TRUE);
}

// Changed after `n` was inserted: with the totals of the last count known,
// the new row (when its branch is expanded) adds one row and its width,
// without counting the whole tree again.
void ChangedByInsert(HWND w, Tree& t, Node* n)
{
    bool shown = true;
    // A row is shown only when every ancestor below the root is expanded. A top-level item has
    // none, so it always counts as shown.
    for (Node* p = n->parent; p && p->parent && shown; p = p->parent)
        shown = (p->state & TVIS_EXPANDED) != 0;
    const bool horizontal = !(StyleOf(w) & TVS_NOHSCROLL);
    // Falls back to the full count when a total that would be needed is unknown, when redrawing is
    // off, or when there are no bars, in which case SetScrollBars stores no totals.
    if (t.redrawOff || t.knownRows < 0 || (horizontal && t.knownWidest < 0) || (StyleOf(w) & TVS_NOSCROLL)) {
        Changed(w, t);
        return;
    }
    const int rows = t.knownRows + (shown ? 1 : 0);
    // An insert can only make the content wider, so comparing the new row with the known maximum
    // is enough. A hidden row changes neither total.
    const int widest = !horizontal ? -1 : shown ? std::max(t.knownWidest, RowWidth(w, t, n)) : t.knownWidest;
    t.top = std::clamp(t.top, 0, std::max(0, rows - PageRows(w, t)));
    SetScrollBars(w, t, rows, widest, nullptr);
    InvalidateRect(w, nullptr, TRUE);
}

// Changed by a new size: the totals of the last count still hold, only
// the pages of the bars change.
void ChangedBySize(HWND w, Tree& t)
{
    const bool horizontal = !(StyleOf(w) & TVS_NOHSCROLL);
    if (t.redrawOff || t.knownRows < 0 || (horizontal && t.knownWidest < 0) || (StyleOf(w) & TVS_NOSCROLL)) {
        Changed(w, t);
        return;
    }
    const int rows = t.knownRows, widest = horizontal ? t.knownWidest : -1;
    // A taller window can force the tree to scroll back: with 20 rows and top at 15, a page that
    // grows from 5 to 8 lowers the limit to 12.
    t.top = std::clamp(t.top, 0, std::max(0, rows - PageRows(w, t)));
    SetScrollBars(w, t, rows, widest, nullptr);
    InvalidateRect(w, nullptr, TRUE);
}

// Messages after which the totals of the last count still hold: any
// other one forgets them as it comes in.
bool KeepsRowTotals(UINT message)
{
    // Lists the messages that keep the totals, and anything not listed drops them. A message left
    // out costs only a recount, while one listed wrongly would leave the bars with stale totals,
    // so a new message belongs here only if it changes no row or width, or updates the totals
    // itself.
    switch (message) {
    case TVM_INSERTITEMA: // adds its row itself (ChangedByInsert)
    case TVM_SELECTITEM:  // what it expands or scrolls is counted again in full
    case WM_WINDOWPOSCHANGING: // the totals do not depend on the window's place or size
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE: // ChangedBySize
    case WM_NCCALCSIZE:
    case WM_MOVE:
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_GETDLGCODE:
    case WM_GETFONT:
    case WM_TIMER:
    case TVM_GETITEMA:
    case TVM_GETITEMSTATE:
    case TVM_GETNEXTITEM:
    case TVM_GETITEMRECT:
    case TVM_GETCOUNT:
    case TVM_GETINDENT:
    case TVM_GETIMAGELIST:
    case TVM_GETVISIBLECOUNT:
    case TVM_HITTEST:
    case TVM_GETITEMHEIGHT:
    case TVM_GETEDITCONTROL:
    case TVM_GETBKCOLOR:
    case TVM_GETTEXTCOLOR:
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------ expansion

BOOL Expand(HWND w, Tree& t, Node* n, UINT code, UINT cause = 0);

BOOL EnsureVisible(HWND w, Tree& t, Node* n)
{
    std::vector<Node*> ancestors;
    for (Node* p = n->parent; p && p->parent; p = p->parent)
        ancestors.push_back(p);
    // The ancestors were collected from the nearest outward and are expanded in reverse, from the
    // outermost in. Each Expand notifies the owner, which is why the window and the item are
    // checked again afterwards.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (!((*it)->state & TVIS_EXPANDED))
            Expand(w, t, *it, TVE_EXPAND);
    if (!IsWindow(w) || !Lookup(t, n))
        return FALSE;
    const int row = RowOf(t, n);
    // Scrolls by the least amount: a row above the view becomes its first row, one below it
    // becomes the last. For row 12 with top 0 and a page of 5 the new top is 8, which shows rows 8
    // to 12.
    const int page = std::max(1, PageRows(w, t));
    if (row < t.top)
        ScrollTo(w, t, row);
    else if (row >= t.top + page)
        ScrollTo(w, t, row - page + 1);
    return TRUE;
}

BOOL Select(HWND w, Tree& t, Node* n, UINT cause);

BOOL Expand(HWND w, Tree& t, Node* n, UINT code, UINT)
{
    if (!n)
        return FALSE;
    // The low two bits hold the action; the other bits of the code are flags. An action of 0 is
    // refused below.
    const UINT action = code & 0x3;
    const bool expanded = (n->state & TVIS_EXPANDED) != 0;
    bool expand;
    switch (action) {
    case TVE_EXPAND: expand = true; break;
    case TVE_COLLAPSE: expand = false; break;
    case TVE_TOGGLE: expand = !expanded; break;
    default: return FALSE;
    }
    if (!HasButton(n))
        return FALSE;
    // Already in the wanted state, so nothing is sent and nothing is laid out again.
    if (expand == expanded)
        return (code & TVE_COLLAPSERESET) ? TRUE : FALSE;
    // Sent before the state changes, so the handler can refuse, or can insert the children of an
    // item that so far only claims to have some.
    if (SendTreeNotify(w, TVN_ITEMEXPANDINGA, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n))
        return FALSE;
    // The handler may have deleted the item or the window.
    if (!IsWindow(w) || !Lookup(t, n))
        return FALSE;
    if (expand)
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    // A collapsed branch hands the selection to the collapsed item.
    if (!expand && t.caret && t.caret != n) {
        // Looks for the collapsed item among the caret's ancestors. The expanded bit is already
        // cleared here, so the rows that Select works with no longer contain the branch.
        for (Node* p = t.caret->parent; p; p = p->parent)
            if (p == n) {
                Select(w, t, n, TVC_UNKNOWN);
                break;
            }
    }
    if (!IsWindow(w))
        return FALSE;
    // Done before the second notification, so a handler that asks for rows or positions gets the
    // new layout.
    Changed(w, t);
    SendTreeNotify(w, TVN_ITEMEXPANDEDA, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
    return TRUE;
}

// ------------------------------------------------------------ selection

BOOL Select(HWND w, Tree& t, Node* n, UINT cause)
{
    // Selecting the caret again succeeds without notifications and without scrolling.
    if (n == t.caret)
        return TRUE;
    Node* old = t.caret;
    if (SendTreeNotify(w, TVN_SELCHANGINGA, cause, old, n))
        return FALSE;
    if (!IsWindow(w) || (n && !Lookup(t, n)))
        return FALSE;
    // The handler may have deleted the old item. It is then reported as null and its memory is not
    // touched.
    if (old && Lookup(t, old))
        old->state &= ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED);
    else
        old = nullptr;
    // Set before TVN_SELCHANGED, so a handler that asks for the caret gets the new item.
    t.caret = n;
    if (n)
        n->state |= TVIS_SELECTED | TVIS_FOCUSED;
    InvalidateRect(w, nullptr, TRUE);
    SendTreeNotify(w, TVN_SELCHANGEDA, cause, old, n);
    // Comes last and only if the item outlived the handler, since expanding its ancestors sends
    // notifications of its own.
    if (IsWindow(w) && n && Lookup(t, n))
        EnsureVisible(w, t, n);
    return TRUE;
}

// --------------------------------------------------------------- items

void Unlink(Tree& t, Node* n)
{
    // Takes the node and everything below it out of the sibling list. Only a first child needs the
    // parent's pointer changed. The node's own parent pointer is left as it was.
    Node* parent = n->parent;
    if (n->prev)
        n->prev->next = n->next;
    else if (parent)
        parent->firstChild = n->next;
    if (n->next)
        n->next->prev = n->prev;
    n->prev = n->next = nullptr;
}

void LinkAfter(Node* parent, Node* n, Node* after)
{
    n->parent = parent;
    if (!after) {
        n->next = parent->firstChild;
        n->prev = nullptr;
        if (n->next)
            n->next->prev = n;
        parent->firstChild = n;
        return;
    }
    // Expects after to be a child of parent. Its next pointer is read before it is overwritten two
    // steps later; in another order the rest of the list would be lost.
    n->prev = after;
    n->next = after->next;
    if (after->next)
        after->next->prev = n;
    after->next = n;
}

// Builds the node completely before linking it. An unknown parent handle gives null with nothing
// allocated. The new node belongs to the tree until DeleteBranch or WM_NCDESTROY deletes it.
HTREEITEM Insert(HWND w, Tree& t, const TVINSERTSTRUCTA& in)
{
    Node* parent = &t.root;
    if (!IsRootHandle(in.hParent)) {
        parent = Lookup(t, in.hParent);
        if (!parent)
            return nullptr;
    }
    auto* n = new Node;
    const TVITEMA& item = in.item;
    if (item.mask & TVIF_TEXT) {
        n->textCallback = item.pszText == LPSTR_TEXTCALLBACKA;
        n->text = n->textCallback || !item.pszText ? "" : item.pszText;
    }
    if (item.mask & TVIF_IMAGE)
        n->image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        n->selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        n->lParam = item.lParam;
    // Only bits named in stateMask are taken. The selection bits are dropped, because they must
    // match the single caret that Select maintains.
    if (item.mask & TVIF_STATE)
        n->state = item.state & item.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED);
    if (item.mask & TVIF_CHILDREN) {
        n->children = item.cChildren;
        n->childrenGiven = true;
    }
    // State image 1 is the unchecked box and 2 the checked one, so an item given no state image
    // starts unchecked.
    if ((StyleOf(w) & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK))
        n->state |= INDEXTOSTATEIMAGEMASK(1U);
    Node* after = nullptr;
    if (in.hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (in.hInsertAfter == TVI_SORT) {
        // Stops at the first sibling that sorts after the new text, which relies on the siblings
        // being in order already. Inserting "b" between "a" and "c" stops at "c" and links after
        // "a". Equal texts keep the order they were inserted in.
        for (Node* c = parent->firstChild; c; c = c->next) {
            if (CompareNoCase(TextOf(w, c), n->text) > 0)
                break;
            after = c;
        }
    } else if (Node* sibling = Lookup(t, in.hInsertAfter); sibling && sibling->parent == parent) {
        after = sibling;
    } else {
        after = LastChild(parent); // TVI_LAST and anything unknown
    }
    LinkAfter(parent, n, after);
    // Registered before the layout is updated and the handle returned, because other messages
    // accept only handles found here.
    t.live.insert(n);
    ChangedByInsert(w, t, n);
    return n;
}

void DeleteBranch(HWND w, Tree& t, Node* n)
{
    // Children go first, so an item's parent still exists when its deletion is reported. The first
    // child is read anew each time, since every call unlinks the one it was given.
    while (n->firstChild)
        DeleteBranch(w, t, n->firstChild);
    // Sent while the node is still linked and live, so the handler can read its data and release
    // what lParam refers to.
    SendTreeNotify(w, TVN_DELETEITEMA, 0, n, nullptr);
    // Pointers to the node are dropped before it is freed. The caret is not among them: Delete
    // moves or clears it before it comes here.
    if (t.dropHilite == n)
        t.dropHilite = nullptr;
    if (t.pressItem == n)
        t.pressItem = nullptr;
    if (t.editItem == n)
        t.editItem = nullptr;
    if (t.editCandidate == n)
        t.editCandidate = nullptr;
    Unlink(t, n);
    t.live.erase(n);
    delete n;
}

BOOL Delete(HWND w, Tree& t, HTREEITEM item)
{
    if (IsRootHandle(item)) {
        // The caret is cleared directly, without selection notifications. Moving it step by step
        // would only select items that are about to go as well.
        if (t.caret) {
            Node* old = t.caret;
            t.caret = nullptr;
            old->state &= ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED);
        }
        while (t.root.firstChild)
            DeleteBranch(w, t, t.root.firstChild);
        t.top = 0;
        Changed(w, t);
        return TRUE;
    }
    Node* n = Lookup(t, item);
    if (!n)
        return FALSE;
    // The selection leaves the branch first, as the platform does.
    bool caretInside = false;
    // Starts at the caret itself, so deleting the selected item counts as well as deleting one of
    // its ancestors.
    for (Node* p = t.caret; p; p = p->parent)
        if (p == n)
            caretInside = true;
    if (caretInside) {
        // Prefers the next sibling, then the previous one, then the parent. An only top-level item
        // leaves null, that is no selection.
        Node* next = n->next ? n->next : n->prev ? n->prev : (n->parent != &t.root ? n->parent : nullptr);
        Select(w, t, next, TVC_UNKNOWN);
        if (!IsWindow(w) || !Lookup(t, n))
            return FALSE;
        // The owner may have refused the change or selected something else. The caret is then
        // cleared so that it cannot point into the branch being deleted.
        if (t.caret == n || (t.caret && caretInside && t.caret != next)) {
            t.caret->state &= ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED);
            t.caret = nullptr;
        }
    }
    DeleteBranch(w, t, n);
    if (IsWindow(w))
        Changed(w, t);
    return TRUE;
}

BOOL GetItem(HWND w, Tree& t, TVITEMA* out)
{
    if (!out)
        return FALSE;
    Node* n = Lookup(t, out->hItem);
    if (!n)
        return FALSE;
    // May call the owner for a callback text, so the item is looked up again before any other
    // field is read from it.
    if (out->mask & TVIF_TEXT)
        CopyOut(TextOf(w, n), out->pszText, out->cchTextMax);
    if (!IsWindow(w) || !Lookup(t, n))
        return FALSE;
    if (out->mask & TVIF_IMAGE)
        out->iImage = n->image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = n->selectedImage;
    if (out->mask & TVIF_PARAM)
        out->lParam = n->lParam;
    if (out->mask & TVIF_STATE)
        out->state = n->state & out->stateMask;
    // A value that was set is returned as given, also when it disagrees with the real children.
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = n->childrenGiven ? n->children : (n->firstChild ? 1 : 0);
    return TRUE;
}

BOOL SetItem(HWND w, Tree& t, const TVITEMA& in)
{
    Node* n = Lookup(t, in.hItem);
    if (!n)
        return FALSE;
    if (in.mask & TVIF_TEXT) {
        n->textCallback = in.pszText == LPSTR_TEXTCALLBACKA;
        n->text = n->textCallback || !in.pszText ? "" : in.pszText;
    }
    if (in.mask & TVIF_IMAGE)
        n->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        n->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        n->lParam = in.lParam;
    if (in.mask & TVIF_CHILDREN) {
        n->children = in.cChildren;
        n->childrenGiven = true;
    }
    if (in.mask & TVIF_STATE) {
        // Selection and expansion go through their own messages.
        const UINT mask = in.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_FOCUSED);
        // Bits outside the mask keep their old value and bits inside take the new one: state 0x30
        // with mask 0x10 and new bits 0 becomes 0x20.
        n->state = (n->state & ~mask) | (in.state & mask);
        // Only a request to set the bit acts. Clearing TVIS_SELECTED this way leaves the caret
        // where it is.
        if ((in.stateMask & TVIS_SELECTED) && (in.state & TVIS_SELECTED))
            Select(w, t, n, TVC_UNKNOWN);
    }
    if (IsWindow(w))
        Changed(w, t);
    return TRUE;
}

HTREEITEM NextItem(HWND w, Tree& t, UINT code, HTREEITEM from)
{
    Node* n = Lookup(t, from);
    // The codes that need no valid item come first; the second switch is reached only with an item
    // that exists.
    switch (code) {
    case TVGN_ROOT: return t.root.firstChild;
    case TVGN_CARET: return t.caret;
    case TVGN_DROPHILITE: return t.dropHilite;
    case TVGN_FIRSTVISIBLE: {
        const std::vector<Node*> visible = Visible(t);
        // An empty tree has no row at top, so the index is checked before use.
        return t.top < static_cast<int>(visible.size()) ? visible[static_cast<size_t>(t.top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
        const std::vector<Node*> visible = Visible(t);
        // The last expanded row of the whole tree, whether or not it is scrolled into view.
        return visible.empty() ? nullptr : visible.back();
    }
    case TVGN_CHILD:
        if (IsRootHandle(from))
            return t.root.firstChild;
        return n ? n->firstChild : nullptr;
    default: break;
    }
    if (!n)
        return nullptr;
    switch (code) {
    case TVGN_NEXT: return n->next;
    case TVGN_PREVIOUS: return n->prev;
    // The internal root is not shown to callers: a top-level item has a null parent.
    case TVGN_PARENT: return n->parent != &t.root ? n->parent : nullptr;
    // Steps through the expanded rows in their order, on screen or not. An item in a collapsed
    // branch has no neighbours here.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const std::vector<Node*> visible = Visible(t);
        const auto it = std::find(visible.begin(), visible.end(), n);
        if (it == visible.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return it + 1 == visible.end() ? nullptr : *(it + 1);
        return it == visible.begin() ? nullptr : *(it - 1);
    }
    default: return nullptr;
    }
}

template <class Less> void SortChildren(Node* parent, bool recurse, Less less)
{
    std::vector<Node*> kids;
    for (Node* c = parent->firstChild; c; c = c->next)
        kids.push_back(c);
    // Stable, so children that compare equal keep their order. The list is then linked anew from
    // the sorted array, and whole branches move with their nodes because only sibling links
    // change.
    std::stable_sort(kids.begin(), kids.end(), less);
    parent->firstChild = nullptr;
    Node* prev = nullptr;
    for (Node* c : kids) {
        c->prev = prev;
        c->next = nullptr;
        if (prev)
            prev->next = c;
        else
            parent->firstChild = c;
        prev = c;
    }
    if (recurse)
        for (Node* c : kids)
            SortChildren(c, true, less);
}

// ------------------------------------------------------------ hit test

HTREEITEM HitTest(HWND w, Tree& t, TVHITTESTINFO* info)
{
    RECT client;
    GetClientRect(w, &client);
    const POINT p = info->pt;
    info->hItem = nullptr;
    info->flags = 0;
    // The outside flags can combine: a point above and left of the window gets both. With any of
    // them set no item is reported.
    if (p.y < 0)
        info->flags |= TVHT_ABOVE;
    if (p.y >= client.bottom)
        info->flags |= TVHT_BELOW;
    if (p.x < 0)
        info->flags |= TVHT_TOLEFT;
    if (p.x >= client.right)
        info->flags |= TVHT_TORIGHT;
    if (info->flags)
        return nullptr;
    const std::vector<Node*> visible = Visible(t);
    // With top 3 and a row height of 16, y 40 falls in row 3 + 2 = 5.
    const int row = t.top + p.y / ItemHeight(t);
    if (row < 0 || row >= static_cast<int>(visible.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    Node* n = visible[static_cast<size_t>(row)];
    const RowLayout l = Layout(w, t, n);
    // A top-level item without root lines has no button cell, even though the arithmetic would
    // give it one.
    const bool buttonCell = p.x >= l.indentEnd - t.indent && p.x < l.indentEnd && (Level(n) > 0 || RootLines(w));
    // The columns follow one another without gaps, so testing the right edges from left to right
    // is enough. A column of zero width, such as a missing check box, can match no point. The item
    // is reported for every part of its row, also right of the label.
    if (p.x < l.indentEnd)
        info->flags =
            buttonCell && HasButton(n) && (StyleOf(w) & TVS_HASBUTTONS) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (p.x < l.state.right)
        info->flags = TVHT_ONITEMSTATEICON;
    else if (p.x < l.icon.right)
        info->flags = TVHT_ONITEMICON;
    else if (p.x < l.label.right)
        info->flags = TVHT_ONITEMLABEL;
    else
        info->flags = TVHT_ONITEMRIGHT;
    info->hItem = n;
    return n;
}

// ------------------------------------------------------------- painting

void DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    // Handles vertical and horizontal lines only, with both ends included. In the horizontal case
    // y2 is not used.
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2)
            SetPixelV(dc, x1, y, colour);
    } else {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2)
            SetPixelV(dc, x, y1, colour);
    }
}

void DrawLinesAndButton(HWND w, Tree& t, HDC dc, Node* n, const RowLayout& l)
{
    const DWORD style = StyleOf(w);
    const int h = ItemHeight(t);
    const int y = l.label.top;
    const int mid = y + h / 2;
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    const bool hasCell = Level(n) > 0 || RootLines(w);
    // The middle of the button cell: indentEnd 38 and indent 19 give 38 - 9 - 1 = 28, in a cell
    // from 19 to 38.
    const int cx = l.indentEnd - t.indent / 2 - 1;
    if (style & TVS_HASLINES) {
        if (hasCell) {
            DrawDottedLine(dc, cx, mid, l.indentEnd - 2, mid, grey);
            // The very first item has nothing above it, so its vertical line starts at the middle.
            // Below, a last sibling's line ends at the middle while the others run on into the
            // next row.
            const bool first = !n->prev && n->parent == &t.root;
            DrawDottedLine(dc, cx, first ? mid : y, cx, n->next ? y + h : mid, grey);
        }
        // The vertical lines of the ancestors that have later siblings.
        int ax = cx - t.indent;
        // One column further left for each ancestor. An ancestor with a later sibling has a line
        // that must pass through this row to reach it; without one the column stays empty.
        for (Node* a = n->parent; a && a->parent && (Level(a) > 0 || RootLines(w)); a = a->parent, ax -= t.indent)
            if (a->next)
                DrawDottedLine(dc, ax, y, ax, y + h, grey);
    }
    // Drawn after the lines so that the button covers their crossing.
    if (hasCell && (style & TVS_HASBUTTONS) && HasButton(n))
        DrawExpandButton(dc, cx, mid, (n->state & TVIS_EXPANDED) != 0);
}

void DrawItem(HWND w, Tree& t, HDC dc, Node* n, LRESULT whole, HFONT font)
{
    const RowLayout l = Layout(w, t, n, dc);
    RECT client;
    GetClientRect(w, &client);
    RECT row{0, l.label.top, client.right, l.label.bottom};
    // Without focus the selection shows only under TVS_SHOWSELALWAYS. The drop target is shown as
    // selected regardless of focus.
    const bool selectedShown =
        ((n->state & TVIS_SELECTED) && (t.focused || (StyleOf(w) & TVS_SHOWSELALWAYS))) || n == t.dropHilite;
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = row;
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(n);
    cd.nmcd.lItemlParam = n->lParam;
    cd.nmcd.uItemState = (selectedShown ? CDIS_SELECTED : 0) | (n == t.caret && t.focused ? CDIS_FOCUS : 0);
    cd.clrText = Resolve(t.text, COLOR_WINDOWTEXT);
    cd.clrTextBk = Resolve(t.bk, COLOR_WINDOW);
    cd.iLevel = Level(n);
    // Selected before the handler is asked and not again afterwards, so a font the handler selects
    // into dc is the one the text is drawn with.
    SelectObject(dc, (n->state & TVIS_BOLD) && t.boldFont ? t.boldFont : font);
    LRESULT answer = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
        answer = CustomDraw(w, &cd.nmcd, CDDS_ITEMPREPAINT);
        // The item may be gone after the handler returns, and CDRF_SKIPDEFAULT means that the
        // owner has drawn the row itself.
        if (!IsWindow(w) || !Lookup(t, n) || (answer & CDRF_SKIPDEFAULT))
            return;
    }
    DrawLinesAndButton(w, t, dc, n, l);
    if ((StyleOf(w) & TVS_CHECKBOXES) && l.state.right > l.state.left)
        DrawCheckBox(dc, l.state.left + 1, l.state.top + (ItemHeight(t) - 13) / 2,
                     ((n->state & TVIS_STATEIMAGEMASK) >> 12) == 2);
    if (t.images && l.icon.right > l.icon.left) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(t.images, &cx, &cy);
        const int image = n == t.caret ? n->selectedImage : n->image;
        ImageList_Draw(t.images, image, dc, l.icon.left, l.icon.top + (ItemHeight(t) - cy) / 2, ILD_TRANSPARENT);
    }
    // Read back from the structure, so a handler that clears CDIS_SELECTED gets the row drawn with
    // its own colours. While the bit is set, the system's selection colours replace clrText and
    // clrTextBk.
    const bool selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
    RECT band = (StyleOf(w) & TVS_FULLROWSELECT) ? RECT{l.label.left, row.top, row.right, row.bottom} : l.label;
    COLORREF textColour = cd.clrText;
    if (selected) {
        // A selection shown without focus gets the button colours, which sets it apart from the
        // active one.
        const bool active = t.focused || n == t.dropHilite;
        FillSolid(dc, band, GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        textColour = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    } else if (cd.clrTextBk != Resolve(t.bk, COLOR_WINDOW) && cd.clrTextBk != CLR_NONE) {
        FillSolid(dc, band, cd.clrTextBk);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    // May ask the owner for the text, hence the check that follows before n is used again.
    const std::string text = TextOf(w, n);
    if (!IsWindow(w) || !Lookup(t, n))
        return;
    RECT textRect = l.label;
    textRect.left += 2;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (n == t.caret && t.focused)
        DrawFocusRect(dc, &band);
    if (answer & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(w, &cd.nmcd, CDDS_ITEMPOSTPAINT);
}

void Paint(HWND w, Tree& t, HDC given)
{
    ControlPaint paint(w, given);
    HDC dc = paint.Dc();
    RECT client;
    GetClientRect(w, &client);
    HFONT font = t.font ? t.font : DefaultFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    // Fills the whole client area, because WM_ERASEBKGND reports the background as done without
    // drawing.
    FillSolid(dc, client, Resolve(t.bk, COLOR_WINDOW));
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const LRESULT whole = CustomDraw(w, &cd.nmcd, CDDS_PREPAINT);
    if (IsWindow(w) && !(whole & CDRF_SKIPDEFAULT)) {
        const std::vector<Node*> visible = Visible(t);
        // One row beyond the whole ones, for the row cut off at the bottom: top 3 with a page of 6
        // paints rows 3 to 9.
        const int last = std::min(static_cast<int>(visible.size()), t.top + PageRows(w, t) + 1);
        // The list was taken before the owner's handlers run, so each node is looked up again
        // before it is drawn.
        for (int row = t.top; row < last && IsWindow(w); ++row)
            if (Lookup(t, visible[static_cast<size_t>(row)]))
                DrawItem(w, t, dc, visible[static_cast<size_t>(row)], whole, font);
    }
    if (IsWindow(w) && (whole & CDRF_NOTIFYPOSTPAINT)) {
        cd.nmcd.rc = client;
        CustomDraw(w, &cd.nmcd, CDDS_POSTPAINT);
    }
    SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------- input

// ------------------------------------------------------- label editing

void FinishLabelEdit(HWND w, bool cancelled, const std::string& text)
{
    Tree* t = TreeOf(w);
    if (!t || !t->editor)
        return;
    HWND editor = t->editor;
    Node* n = t->editItem;
    // Cleared before the owner is notified, so a nested call ends at the check above and the edit
    // is reported once.
    t->editor = nullptr;
    t->editItem = nullptr;
    // A writable copy, because the notification passes a non-const pointer. A null pointer tells
    // the owner that the edit was cancelled.
    std::string edited = text;
    NMTVDISPINFOA nm{};
    nm.item.mask = TVIF_TEXT | TVIF_HANDLE;
    nm.item.hItem = n;
    nm.item.pszText = cancelled ? nullptr : edited.data();
    nm.item.cchTextMax = static_cast<int>(edited.size()) + 1;
    const LRESULT accepted = Notify(w, &nm.hdr, TVN_ENDLABELEDITA);
    // The tree is fetched again, since the handler may have destroyed the window and its state
    // with it.
    if (IsWindow(w) && (t = TreeOf(w)) != nullptr) {
        // The text is stored only if the owner accepted it. A callback item stores none, as its
        // text is the owner's to keep.
        if (!cancelled && accepted && Lookup(*t, n) && !n->textCallback)
            n->text = text;
        Changed(w, *t);
    }
    if (IsWindow(editor)) {
        // The focus returns to the tree only if the editor still had it; an owner that moved it
        // elsewhere keeps its choice.
        if (GetFocus() == editor && IsWindow(w))
            SetFocus(w);
        DestroyWindow(editor);
    }
}

HWND EditLabel(HWND w, Tree& t, Node* n)
{
    // Ends a running edit with its text kept, not cancelled, so only one editor exists at a time.
    // A null item gets no further than the next check.
    if (t.editor)
        EndLabelEditor(t.editor, false);
    if (!IsWindow(w) || !Lookup(t, n))
        return nullptr;
    // The editor is placed over the label, so the item needs a row inside the view first.
    EnsureVisible(w, t, n);
    if (!IsWindow(w) || !Lookup(t, n))
        return nullptr;
    std::string text = TextOf(w, n);
    NMTVDISPINFOA nm{};
    nm.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    nm.item.hItem = n;
    nm.item.pszText = text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    nm.item.lParam = n->lParam;
    nm.item.state = n->state;
    if (Notify(w, &nm.hdr, TVN_BEGINLABELEDITA) || !IsWindow(w) || !Lookup(t, n))
        return nullptr;
    t.editItem = n;
    // The callback captures the window handle and not the tree, so FinishLabelEdit can find out
    // for itself whether the tree still exists.
    t.editor =
        BeginLabelEditor(w, Layout(w, t, n).label, TextOf(w, n), t.font,
                         [w](bool cancelled, const std::string& edited) { FinishLabelEdit(w, cancelled, edited); });
    if (!t.editor)
        t.editItem = nullptr;
    return t.editor;
}

void ToggleCheck(HWND w, Tree& t, Node* n)
{
    // Image 2, checked, becomes 1; anything else becomes 2, including an item that has no state
    // image yet.
    const UINT image = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    n->state = (n->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1U : 2U);
    InvalidateRect(w, nullptr, TRUE);
}

void OnButtonDown(HWND w, Tree& t, POINT p, UINT button, bool dbl)
{
    if (GetFocus() != w)
        SetFocus(w);
    if (!IsWindow(w))
        return;
    TVHITTESTINFO hit{};
    hit.pt = p;
    Node* n = HitTest(w, t, &hit);
    // The second click stops the timer started by the first, so a double click does not open the
    // editor. It leaves pressButton alone, so the button up that follows reports no further click.
    if (dbl) {
        KillTimer(w, kEditTimer);
        t.editCandidate = nullptr;
        const LRESULT handled = NotifyCode(w, button == MK_LBUTTON ? NM_DBLCLK : NM_RDBLCLK);
        if (IsWindow(w) && !handled && button == MK_LBUTTON && n && Lookup(t, n)
            && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)))
            Expand(w, t, n, TVE_TOGGLE);
        return;
    }
    t.pressItem = nullptr;
    KillTimer(w, kEditTimer);
    // Decided before Select runs below. A click that only now selects the item is therefore no
    // candidate; it takes another click on the label.
    t.editCandidate = button == MK_LBUTTON && n && n == t.caret && t.focused && (hit.flags & TVHT_ONITEMLABEL)
            && (StyleOf(w) & TVS_EDITLABELS)
        ? n
        : nullptr;
    if (button == MK_LBUTTON && n) {
        if (hit.flags & TVHT_ONITEMBUTTON) {
            Expand(w, t, n, TVE_TOGGLE);
        } else if ((hit.flags & TVHT_ONITEMSTATEICON) && (StyleOf(w) & TVS_CHECKBOXES)) {
            ToggleCheck(w, t, n);
        } else if ((hit.flags & TVHT_ONITEM) || ((StyleOf(w) & TVS_FULLROWSELECT) && (hit.flags & TVHT_ONITEMRIGHT))) {
            Select(w, t, n, TVC_BYMOUSE);
            t.pressItem = n;
        }
    } else if (button == MK_RBUTTON && n && (hit.flags & TVHT_ONITEM)) {
        t.pressItem = n;
    }
    if (!IsWindow(w))
        return;
    t.pressButton = button;
    t.pressPoint = p;
    // With the capture held, the moves and the button up arrive even when the pointer leaves the
    // window.
    SetCapture(w);
}

void OnButtonUp(HWND w, Tree& t, UINT button)
{
    if (t.pressButton != button)
        return;
    // Cleared before the capture is released, which sends WM_CAPTURECHANGED back here.
    t.pressButton = 0;
    // Waits for the double click time, so that a second click can still cancel the edit. A drag in
    // between has cleared both pointers.
    if (t.editCandidate && t.editCandidate == t.pressItem)
        SetTimer(w, kEditTimer, GetDoubleClickTime(), nullptr);
    t.editCandidate = nullptr;
    t.pressItem = nullptr;
    if (GetCapture() == w)
        ReleaseCapture();
    NotifyCode(w, button == MK_LBUTTON ? NM_CLICK : NM_RCLICK);
}

void OnMouseMove(HWND w, Tree& t, POINT p)
{
    if (!t.pressButton || !t.pressItem || GetCapture() != w || (StyleOf(w) & TVS_DISABLEDRAGDROP))
        return;
    // Still a click while both distances are below the system's limits: with a limit of 4, a move
    // of 3 and 3 is ignored, and 4 in either direction starts a drag.
    if (std::abs(p.x - t.pressPoint.x) < GetSystemMetrics(SM_CXDRAG)
        && std::abs(p.y - t.pressPoint.y) < GetSystemMetrics(SM_CYDRAG))
        return;
    Node* n = t.pressItem;
    t.editCandidate = nullptr;
    const UINT button = t.pressButton;
    // The press is over before the owner hears of the drag, so the button up that ends the drag
    // sends no click.
    t.pressItem = nullptr;
    t.pressButton = 0;
    ReleaseCapture();
    SendTreeNotify(w, button == MK_LBUTTON ? TVN_BEGINDRAGA : TVN_BEGINRDRAGA, 0, nullptr, n, t.pressPoint);
}

void OnKeyDown(HWND w, Tree& t, UINT key)
{
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    Notify(w, &nm.hdr, TVN_KEYDOWN);
    if (!IsWindow(w))
        return;
    const std::vector<Node*> visible = Visible(t);
    if (visible.empty())
        return;
    Node* caret = Lookup(t, t.caret);
    const auto at = std::find(visible.begin(), visible.end(), caret);
    // Without a caret row is -1, so Up, Down and Home all lead to the first row.
    const int row = at == visible.end() ? -1 : static_cast<int>(at - visible.begin());
    const int last = static_cast<int>(visible.size()) - 1;
    // One row less than the page, so a row of the old view stays visible: a page of 10 moves by 9.
    const int page = std::max(1, PageRows(w, t) - 1);
    Node* target = nullptr;
    switch (key) {
    case VK_UP: target = visible[static_cast<size_t>(std::max(0, row - 1))]; break;
    case VK_DOWN: target = visible[static_cast<size_t>(std::min(last, row + 1))]; break;
    case VK_HOME: target = visible.front(); break;
    case VK_END: target = visible.back(); break;
    case VK_PRIOR: target = visible[static_cast<size_t>(std::max(0, row - page))]; break;
    case VK_NEXT: target = visible[static_cast<size_t>(std::min(last, std::max(0, row) + page))]; break;
    // The first press closes an expanded item, the next goes to its parent. Right works the other
    // way round: open first, then go to the first child. A press that expands or collapses leaves
    // target null, so it selects nothing new.
    case VK_LEFT:
        if (!caret)
            return;
        if (caret->state & TVIS_EXPANDED)
            Expand(w, t, caret, TVE_COLLAPSE);
        else if (caret->parent != &t.root)
            target = caret->parent;
        break;
    case VK_RIGHT:
        if (!caret)
            return;
        if (HasButton(caret) && !(caret->state & TVIS_EXPANDED))
            Expand(w, t, caret, TVE_EXPAND);
        else if (caret->firstChild)
            target = caret->firstChild;
        break;
    case VK_ADD:
        if (caret)
            Expand(w, t, caret, TVE_EXPAND);
        return;
    case VK_SUBTRACT:
        if (caret)
            Expand(w, t, caret, TVE_COLLAPSE);
        return;
    case VK_SPACE:
        if (caret && (StyleOf(w) & TVS_CHECKBOXES))
            ToggleCheck(w, t, caret);
        return;
    case VK_RETURN: NotifyCode(w, NM_RETURN); return;
    default: return;
    }
    if (target && IsWindow(w))
        Select(w, t, target, TVC_BYKEYBOARD);
}

// Also called from WM_CREATE with null, so the bold font exists from the start. The new count
// makes every cached width stale, and they are measured again when next needed.
void SetFont(HWND w, Tree& t, HFONT font)
{
    t.font = font;
    ++t.fontEpoch;
    if (t.boldFont)
        DeleteObject(t.boldFont);
    LOGFONTA lf{};
    // The bold font is a copy of the base font's description with only the weight changed, so face
    // and size match.
    GetObjectA(font ? font : DefaultFont(), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    t.boldFont = CreateFontIndirectA(&lf);
    Changed(w, t);
}

LRESULT CALLBACK TreeViewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tree* t = TreeOf(w);
    switch (message) {
    // The state exists from here until WM_NCDESTROY. Messages that arrive outside that span find
    // no tree and go to DefWindowProcA.
    case WM_NCCREATE: SetState(w, new Tree); return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        // Frees nodes still alive without telling the owner; the notifications for each item were
        // sent in WM_DESTROY.
        if (t) {
            for (Node* n : t->live)
                delete n;
            if (t->boldFont)
                DeleteObject(t->boldFont);
        }
        delete t;
        SetState<Tree>(w, nullptr);
        return DefWindowProcA(w, message, wParam, lParam);
    default: break;
    }
    if (!t)
        return DefWindowProcA(w, message, wParam, lParam);
    // Done before the message is handled, so a handler that counts the rows again leaves fresh
    // totals behind.
    if (!KeepsRowTotals(message))
        t->knownRows = -1;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_CREATE: SetFont(w, *t, nullptr); return 0;
    case WM_DESTROY:
        t->editor = nullptr; // goes with the tree, unasked
        Delete(w, *t, TVI_ROOT);
        return 0;
    case WM_TIMER:
        if (wParam == kEditTimer) {
            // The timer would repeat, so it is stopped at its first tick.
            KillTimer(w, kEditTimer);
            if (t->caret && t->focused)
                EditLabel(w, *t, t->caret);
        }
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(w, *t, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SIZE: ChangedBySize(w, *t); return 0;
    case WM_SETREDRAW:
        DefWindowProcA(w, message, wParam, lParam);
        t->redrawOff = wParam == 0;
        // The flag is taken and cleared only when redrawing comes on; turning it off twice loses
        // nothing.
        if (wParam && std::exchange(t->changedWhileOff, false))
            Changed(w, *t);
        return 0;
    case WM_SETFONT: SetFont(w, *t, reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_SETFOCUS:
        t->focused = true;
        InvalidateRect(w, nullptr, TRUE);
        NotifyCode(w, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        t->focused = false;
        InvalidateRect(w, nullptr, TRUE);
        NotifyCode(w, NM_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: OnButtonDown(w, *t, at, MK_LBUTTON, false); return 0;
    case WM_RBUTTONDOWN: OnButtonDown(w, *t, at, MK_RBUTTON, false); return 0;
    case WM_LBUTTONDBLCLK: OnButtonDown(w, *t, at, MK_LBUTTON, true); return 0;
    case WM_RBUTTONDBLCLK: OnButtonDown(w, *t, at, MK_RBUTTON, true); return 0;
    case WM_LBUTTONUP: OnButtonUp(w, *t, MK_LBUTTON); return 0;
    case WM_RBUTTONUP: OnButtonUp(w, *t, MK_RBUTTON); return 0;
    case WM_MOUSEMOVE: OnMouseMove(w, *t, at); return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture or it was released, so the press can no longer become a
        // click or a drag.
        if (reinterpret_cast<HWND>(lParam) != w)
            t->pressButton = 0;
        return 0;
    case WM_KEYDOWN: OnKeyDown(w, *t, static_cast<UINT>(wParam)); return 0;
    case WM_VSCROLL: {
        const int page = std::max(1, PageRows(w, *t));
        int top = t->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<short>(HIWORD(wParam)); break;
        case SB_TOP: top = 0; break;
        // One page too far on purpose of simplicity; ScrollTo clamps it to the last full page.
        case SB_BOTTOM: top = static_cast<int>(Visible(*t).size()); break;
        default: return 0;
        }
        ScrollTo(w, *t, top);
        return 0;
    }
    case WM_HSCROLL: {
        int x = t->scrollX;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: x -= 16; break;
        case SB_LINERIGHT: x += 16; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = static_cast<short>(HIWORD(wParam)); break;
        case SB_PAGELEFT: x -= 64; break;
        case SB_PAGERIGHT: x += 64; break;
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = 1 << 20; break;
        default: return 0;
        }
        RECT client;
        GetClientRect(w, &client);
        // Content 500 wide in a client area of 300 scrolls by at most 200. The large value set for
        // SB_RIGHT is cut down to that limit here.
        t->scrollX = std::clamp(x, 0, std::max(0, ContentWidth(w, *t) - static_cast<int>(client.right)));
        UpdateScrollBars(w, *t);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    // One notch away from the user is WHEEL_DELTA and moves the view up by three rows; two notches
    // in one message move it by six.
    case WM_MOUSEWHEEL: ScrollTo(w, *t, t->top - static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA * 3); return 0;

    case TVM_INSERTITEMA:
        return lParam ? reinterpret_cast<LRESULT>(Insert(w, *t, *reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))) : 0;
    case TVM_DELETEITEM: return Delete(w, *t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND: return Expand(w, *t, Lookup(*t, reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // By the message's convention the caller stores the item handle at the start of the
        // rectangle, so it must be read before the result is written over it.
        Node* n = Lookup(*t, *reinterpret_cast<HTREEITEM*>(r));
        if (!n || RowOf(*t, n) < 0)
            return FALSE;
        const RowLayout l = Layout(w, *t, n);
        if (wParam) {
            *r = l.label;
        } else {
            RECT client;
            GetClientRect(w, &client);
            *r = RECT{0, l.label.top, client.right, l.label.bottom};
        }
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
        t->indent = std::max(static_cast<int>(wParam), 4);
        Changed(w, *t);
        return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? t->stateImages : t->images;
        HIMAGELIST old = slot;
        // The previous list goes back to the caller and is not destroyed here.
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(w, *t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            NextItem(w, *t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        Node* n = Lookup(*t, reinterpret_cast<HTREEITEM>(lParam));
        // A null handle is valid and clears the selection or the drop target, but a non-null one
        // that is not in the tree is refused.
        if (!n && lParam)
            return FALSE;
        switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(w, *t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            t->dropHilite = n;
            InvalidateRect(w, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!n)
                return FALSE;
            EnsureVisible(w, *t, n);
            // Near the end the item may not reach the top: row 15 of 20 with a page of 8 ends up
            // below top 12.
            ScrollTo(w, *t, RowOf(*t, n));
            return TRUE;
        default: return FALSE;
        }
    }
    case TVM_GETITEMA: return GetItem(w, *t, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA: return lParam ? SetItem(w, *t, *reinterpret_cast<const TVITEMA*>(lParam)) : FALSE;
    case TVM_GETITEMSTATE: {
        Node* n = Lookup(*t, reinterpret_cast<HTREEITEM>(wParam));
        return n ? n->state & static_cast<UINT>(lParam) : 0;
    }
    case TVM_GETVISIBLECOUNT: return PageRows(w, *t);
    case TVM_HITTEST:
        return lParam ? reinterpret_cast<LRESULT>(HitTest(w, *t, reinterpret_cast<TVHITTESTINFO*>(lParam))) : 0;
    case TVM_ENSUREVISIBLE: {
        Node* n = Lookup(*t, reinterpret_cast<HTREEITEM>(lParam));
        return n ? EnsureVisible(w, *t, n) : FALSE;
    }
    case TVM_SORTCHILDREN: {
        Node* parent = IsRootHandle(reinterpret_cast<HTREEITEM>(lParam))
            ? &t->root
            : Lookup(*t, reinterpret_cast<HTREEITEM>(lParam));
        if (!parent)
            return FALSE;
        // Compares what TextOf gives, so callback items ask the owner for their text during each
        // comparison.
        SortChildren(parent, wParam != 0,
                     [&](Node* a, Node* b) { return CompareNoCase(TextOf(w, a), TextOf(w, b)) < 0; });
        Changed(w, *t);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare)
            return FALSE;
        Node* parent = IsRootHandle(sort->hParent) ? &t->root : Lookup(*t, sort->hParent);
        if (!parent)
            return FALSE;
        // The owner's function sees only the two lParam values and its own, not handles or texts.
        SortChildren(parent, wParam != 0,
                     [&](Node* a, Node* b) { return sort->lpfnCompare(a->lParam, b->lParam, sort->lParam) < 0; });
        Changed(w, *t);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        const int old = ItemHeight(*t);
        const int height = static_cast<short>(LOWORD(wParam));
        // -1 returns to the height taken from the font. Otherwise an odd height is lowered by one
        // unless TVS_NONEVENHEIGHT is set, so 21 becomes 20, and the result is at least 1.
        t->itemHeight = height == -1 ? 0 : std::max(1, height - ((height & 1) && !(StyleOf(w) & TVS_NONEVENHEIGHT)));
        Changed(w, *t);
        return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(*t);
    case TVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(EditLabel(w, *t, Lookup(*t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->editor);
    case TVM_ENDEDITLABELNOW:
        if (!t->editor)
            return FALSE;
        EndLabelEditor(t->editor, wParam != 0);
        return TRUE;
    case TVM_CREATEDRAGIMAGE: {
        Node* n = Lookup(*t, reinterpret_cast<HTREEITEM>(lParam));
        return n ? reinterpret_cast<LRESULT>(MakeDragImage(t->font, TextOf(w, n))) : 0;
    }
    case TVM_SETBKCOLOR: {
        const COLORREF old = t->bk;
        // Callers use -1 for the default colour while CLR_DEFAULT is stored, so the value is
        // translated on the way in and on the way out. TVM_SETTEXTCOLOR does the same.
        t->bk = lParam == -1 ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(t->bk == CLR_DEFAULT ? static_cast<COLORREF>(-1) : t->bk);
    case TVM_SETTEXTCOLOR: {
        const COLORREF old = t->text;
        t->text = lParam == -1 ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(t->text == CLR_DEFAULT ? static_cast<COLORREF>(-1) : t->text);
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {
// CS_DBLCLKS is required for the double click messages; without it Windows would send a second
// button down instead.
void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEWA, TreeViewProc, CS_DBLCLKS); }
} // namespace winsys
