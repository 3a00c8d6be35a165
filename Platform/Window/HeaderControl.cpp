// The header control ("SysHeader32"): column headings with widths, owner
// and custom draw, clicks and divider dragging with the HDN_ notifications.
#include "Platform/Window/CommonControlSupport.h"

#include <algorithm>
#include <vector>

using namespace commctl;

namespace {

constexpr int kDividerGrip = 4; // pixels each side of a divider that grab it

struct HeaderItem {
    std::string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = -1;
    HBITMAP bitmap = nullptr;
};

// Items are addressed by their index in items, while order says where each one is shown: {2, 0, 1}
// puts item 2 leftmost. order must stay a permutation of 0 to count - 1, so inserting or deleting
// an item has to update both vectors together.
struct Header {
    std::vector<HeaderItem> items;
    std::vector<int> order; // item indexes from left to right
    // The font, image list and bitmap handles are borrowed. Nothing in the control destroys them,
    // so their owner must keep them alive while they are set.
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    // A press sets either this or tracking, depending on whether it landed on a heading or on a
    // divider; -1 means none.
    int pressed = -1; // item held down by the left button
    // Decides both the sunken look and whether releasing the button counts as a click.
    bool pressedIn = false; // the cursor is still over it
    int pressX = 0;
    bool dragging = false; // the pressed heading is being dragged to a new place (HDS_DRAGDROP)
    int tracking = -1; // item whose divider is being dragged
    int trackStartX = 0;
    int trackStartWidth = 0;
    // The last width the parent let through during the drag, applied when the button is released.
    int trackWidth = 0;
};

Header* HeaderOf(HWND w) { return StateOf<Header>(w); }

// Adds up widths in display order until the item is reached. With order {1, 0} and widths 50 for
// item 0 and 80 for item 1, item 0 spans x 80 to 130. An index that is not in order yields an
// empty rectangle.
RECT ItemRect(HWND w, const Header& h, int index)
{
    RECT client;
    GetClientRect(w, &client);
    int x = 0;
    for (int i : h.order) {
        if (i == index)
            return RECT{x, 0, x + h.items[static_cast<size_t>(i)].width, client.bottom};
        x += h.items[static_cast<size_t>(i)].width;
    }
    return RECT{0, 0, 0, 0};
}

// Writes just the fields the mask asks for. HDI_ORDER is left to the caller, because the display
// position lives in Header and not in the item.
void FillItem(const HeaderItem& item, HDITEMA* out)
{
    if (out->mask & HDI_WIDTH)
        out->cxy = item.width;
    if (out->mask & HDI_FORMAT)
        out->fmt = item.format;
    if (out->mask & HDI_LPARAM)
        out->lParam = item.lParam;
    if (out->mask & HDI_IMAGE)
        out->iImage = item.image;
    if (out->mask & HDI_BITMAP)
        out->hbm = item.bitmap;
    if ((out->mask & HDI_TEXT) && out->pszText)
        CopyOut(item.text, out->pszText, out->cchTextMax);
}

// The reverse of FillItem: fields outside the mask keep their values, so it serves for filling a
// new item as well as for a partial update. HDI_ORDER is again the caller's job, through
// PlaceInOrder.
void Apply(HeaderItem& item, const HDITEMA& in)
{
    if (in.mask & HDI_WIDTH)
        item.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT)
        item.format = in.fmt;
    if (in.mask & HDI_LPARAM)
        item.lParam = in.lParam;
    if (in.mask & HDI_IMAGE)
        item.image = in.iImage;
    if (in.mask & HDI_BITMAP)
        item.bitmap = in.hbm;
    // LPSTR_TEXTCALLBACKA is a marker value and not a readable string, so it must be caught before
    // the pointer is used; the old text then stays. A null pointer clears the text.
    if ((in.mask & HDI_TEXT) && in.pszText != LPSTR_TEXTCALLBACKA)
        item.text = in.pszText ? in.pszText : "";
}

// Moves an item to a display position, or adds it if it is not in the order yet. The old entry is
// removed before clamping, so the position counts in the final arrangement: moving item 0 of {0,
// 1, 2} to 2 first gives {1, 2}, then {1, 2, 0}. Positions out of range go to the nearest end.
void PlaceInOrder(Header& h, int index, int order)
{
    h.order.erase(std::remove(h.order.begin(), h.order.end(), index), h.order.end());
    order = std::clamp(order, 0, static_cast<int>(h.order.size()));
    h.order.insert(h.order.begin() + order, index);
}

// Hit test at a client point: the flags and the item.
int HitTest(HWND w, const Header& h, POINT p, UINT* flags)
{
    RECT client;
    GetClientRect(w, &client);
    *flags = 0;
    // The outside flags can combine, as for a point both above and to the left. Any of them ends
    // the test with no item.
    if (p.y < 0)
        *flags |= HHT_ABOVE;
    if (p.y >= client.bottom)
        *flags |= HHT_BELOW;
    if (p.x < 0)
        *flags |= HHT_TOLEFT;
    if (p.x >= client.right)
        *flags |= HHT_TORIGHT;
    if (*flags)
        return -1;
    // Dividers first, from the right so that the widest grip wins for
    // zero-width items (which are grabbed on the open side).
    int x = 0;
    // Right edges in display order, collected first because they are running sums from the left
    // but are searched from the right.
    std::vector<std::pair<int, int>> edges; // right edge, item
    for (int i : h.order) {
        x += h.items[static_cast<size_t>(i)].width;
        edges.emplace_back(x, i);
    }
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
        const int edge = it->first;
        // The range is half open: an edge at 100 is grabbed from x 96 to 103. The last heading's
        // grip therefore reaches a little into the empty area after it.
        if (p.x >= edge - kDividerGrip && p.x < edge + kDividerGrip) {
            // A zero-width item has its edge where its left neighbour ends. With widths 100 and 0
            // both edges are at 100, and x 101 finds the second item first and reports
            // HHT_ONDIVOPEN.
            const bool open = h.items[static_cast<size_t>(it->second)].width == 0 && p.x >= edge;
            *flags = open ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
            return it->second;
        }
    }
    // Only points outside every grip get this far. A heading of 8 pixels or less with another one
    // to its left is covered by the two grips and is never reported as HHT_ONHEADER.
    x = 0;
    for (int i : h.order) {
        const int width = h.items[static_cast<size_t>(i)].width;
        if (p.x >= x && p.x < x + width) {
            *flags = HHT_ONHEADER;
            return i;
        }
        x += width;
    }
    *flags = HHT_NOWHERE;
    return -1;
}

// The parent handles the notification before this returns and may edit *pitem. Callers read a
// nonzero result as a refusal where the code can be refused. The handler may also destroy the
// window or delete items, so state has to be checked again before it is used.
LRESULT SendHeaderNotify(HWND w, UINT code, int item, int button, HDITEMA* pitem)
{
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem;
    return Notify(w, &nm.hdr, code);
}

// Asks the parent and applies a new width; false when it refused.
bool ChangeWidth(HWND w, Header& h, int item, int width)
{
    HDITEMA change{};
    change.mask = HDI_WIDTH;
    change.cxy = std::max(0, width);
    if (SendHeaderNotify(w, HDN_ITEMCHANGINGA, item, 0, &change))
        return false;
    // IsWindow has to come first: WM_NCDESTROY deletes the Header, so h must not be read once the
    // window is gone. The item may also have been deleted by the parent's handler.
    if (!IsWindow(w) || item >= static_cast<int>(h.items.size()))
        return false;
    // The parent may have changed the width while answering, so its value is stored, clamped again
    // because it could be negative.
    h.items[static_cast<size_t>(item)].width = std::max(0, change.cxy);
    InvalidateRect(w, nullptr, TRUE);
    SendHeaderNotify(w, HDN_ITEMCHANGEDA, item, 0, &change);
    return true;
}

void DrawDefaultItem(HWND w, HDC dc, const Header& h, int index, RECT r, bool pressed)
{
    const HeaderItem& item = h.items[static_cast<size_t>(index)];
    FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
    RECT text = r;
    // Leaves a 6 pixel margin on the left and right. A pressed heading shifts its content by one
    // pixel, which goes with the sunken edge.
    InflateRect(&text, -6, 0);
    if (pressed)
        OffsetRect(&text, 1, 1);
    if ((item.format & HDF_IMAGE) && h.images && item.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(h.images, &cx, &cy);
        // Centres the image vertically: a 16 pixel image in a 24 pixel high heading starts 4
        // pixels down. The text then begins 4 pixels after the image.
        ImageList_Draw(h.images, item.image, dc, text.left, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
        text.left += cx + 4;
    }
    // The margins and the image can use up a narrow heading completely, which leaves no room for
    // text.
    if (text.right <= text.left || item.text.empty())
        return;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    const int justify = item.format & HDF_JUSTIFYMASK;
    // Any justification other than right or centre is drawn left aligned.
    format |= justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, format);
}

void Paint(HWND w, Header& h, HDC given)
{
    ControlPaint paint(w, given);
    HDC dc = paint.Dc();
    RECT client;
    GetClientRect(w, &client);
    HGDIOBJ oldFont = SelectObject(dc, h.font ? h.font : DefaultFont());
    NMCUSTOMDRAW cd{};
    cd.hdc = dc;
    cd.rc = client;
    // The answer to the first stage decides which later ones are sent: the item stages need
    // CDRF_NOTIFYITEMDRAW, the final one CDRF_NOTIFYPOSTPAINT.
    const LRESULT whole = CustomDraw(w, &cd, CDDS_PREPAINT);
    int x = 0;
    // Walks a copy of the order, because the parent's drawing handlers run inside the loop and may
    // reorder, insert or delete headings, which would invalidate iterators into h.order.
    for (int i : std::vector<int>(h.order)) {
        if (!IsWindow(w) || i >= static_cast<int>(h.items.size()))
            return;
        const HeaderItem& item = h.items[static_cast<size_t>(i)];
        RECT r{x, 0, x + item.width, client.bottom};
        // Advanced before any drawing, so the continue of the owner-drawn branch cannot skip it
        // and shift the headings that follow.
        x += item.width;
        const bool pressed = h.pressed == i && h.pressedIn;
        // An owner-drawn heading is left entirely to the parent: it gets WM_DRAWITEM, with the
        // item's lParam as itemData, and neither custom draw stages nor default drawing.
        if (item.format & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = pressed ? ODS_SELECTED : 0;
            dis.hwndItem = w;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = static_cast<ULONG_PTR>(item.lParam);
            SendMessageA(GetParent(w), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        LRESULT answer = CDRF_DODEFAULT;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            cd.rc = r;
            cd.dwItemSpec = static_cast<DWORD_PTR>(i);
            cd.uItemState = pressed ? CDIS_SELECTED : 0;
            cd.lItemlParam = item.lParam;
            answer = CustomDraw(w, &cd, CDDS_ITEMPREPAINT);
            if (!IsWindow(w) || i >= static_cast<int>(h.items.size()))
                return;
        }
        if (!(answer & CDRF_SKIPDEFAULT))
            DrawDefaultItem(w, dc, h, i, r, pressed);
        // cd still holds this item's rectangle, state and lParam from the prepaint stage, so it
        // can be sent again as it is.
        if (answer & CDRF_NOTIFYPOSTPAINT)
            CustomDraw(w, &cd, CDDS_ITEMPOSTPAINT);
    }
    // The space after the last heading is drawn like a blank one. It must be filled here, since
    // WM_ERASEBKGND reports the background as erased without painting anything.
    if (x < client.right) {
        RECT rest{x, 0, client.right, client.bottom};
        FillSolid(dc, rest, GetSysColor(COLOR_BTNFACE));
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        cd.rc = client;
        CustomDraw(w, &cd, CDDS_POSTPAINT);
    }
    SelectObject(dc, oldFont);
}

// Starts one of two gestures, a divider drag or a heading press, which OnMouseMove and OnButtonUp
// carry on. A double-click only notifies the parent and starts neither.
void OnButtonDown(HWND w, Header& h, POINT p, bool dbl)
{
    UINT flags = 0;
    const int item = HitTest(w, h, p, &flags);
    if (item < 0)
        return;
    if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        if (dbl) {
            SendHeaderNotify(w, HDN_DIVIDERDBLCLICKA, item, 0, nullptr);
            return;
        }
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        info.cxy = h.items[static_cast<size_t>(item)].width;
        if (SendHeaderNotify(w, HDN_BEGINTRACKA, item, 0, &info))
            return;
        // Tracking begins only after the parent has accepted HDN_BEGINTRACKA. The capture keeps
        // mouse moves coming when the cursor leaves the control.
        h.tracking = item;
        h.trackStartX = p.x;
        h.trackStartWidth = h.trackWidth = h.items[static_cast<size_t>(item)].width;
        SetCapture(w);
        return;
    }
    if (dbl) {
        SendHeaderNotify(w, HDN_ITEMDBLCLICKA, item, 0, nullptr);
        return;
    }
    // Without either style a press is ignored, so no click notification follows it.
    if (GetWindowLongPtrA(w, GWL_STYLE) & (HDS_BUTTONS | HDS_DRAGDROP)) {
        h.pressed = item;
        // With HDS_DRAGDROP alone this stays false, so the heading can be dragged but is never
        // drawn pressed or reported as clicked.
        h.pressedIn = (GetWindowLongPtrA(w, GWL_STYLE) & HDS_BUTTONS) != 0;
        h.pressX = p.x;
        h.dragging = false;
        SetCapture(w);
        InvalidateRect(w, nullptr, TRUE);
    }
}

// The display position a dragged heading dropped at x goes to.
int DropOrder(const Header& h, int x)
{
    // Positions are counted with the dragged heading still in its old place. For widths 100, 50
    // and 80, x 120 gives position 1, and anything from 230 on gives the last position, 2.
    int left = 0;
    for (size_t order = 0; order < h.order.size(); ++order) {
        left += h.items[static_cast<size_t>(h.order[order])].width;
        if (x < left)
            return static_cast<int>(order);
    }
    return static_cast<int>(h.order.size()) - 1;
}

void OnMouseMove(HWND w, Header& h, POINT p)
{
    if (h.tracking >= 0) {
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        // Measured from where the drag began, not from the previous move, so clamping and refused
        // steps cause no drift. A divider grabbed at x 200 with width 100 gives 70 at x 170 and 0
        // at x 50.
        info.cxy = std::max(0, h.trackStartWidth + p.x - h.trackStartX);
        // A refusal skips this step only: trackWidth keeps the last accepted value and the drag
        // goes on.
        if (SendHeaderNotify(w, HDN_TRACKA, h.tracking, 0, &info))
            return;
        h.trackWidth = info.cxy;
        // With HDS_FULLDRAG the column resizes during the drag; otherwise the width waits for the
        // button release.
        if (GetWindowLongPtrA(w, GWL_STYLE) & HDS_FULLDRAG)
            ChangeWidth(w, h, h.tracking, h.trackWidth);
        return;
    }
    // Movement below the system drag distance still counts as a click. If the parent refuses
    // HDN_BEGINDRAG, dragging stays false and the next move asks again.
    if (h.pressed >= 0 && !h.dragging && (GetWindowLongPtrA(w, GWL_STYLE) & HDS_DRAGDROP)
        && std::abs(p.x - h.pressX) >= GetSystemMetrics(SM_CXDRAG)) {
        if (SendHeaderNotify(w, HDN_BEGINDRAG, h.pressed, 0, nullptr) == 0 && IsWindow(w)) {
            h.dragging = true;
            h.pressedIn = false;
            InvalidateRect(w, nullptr, TRUE);
        }
    }
    // Leaving the heading raises it and coming back presses it again, so releasing the button
    // outside cancels the click. Only a change of state causes a repaint.
    if (h.pressed >= 0 && !h.dragging && (GetWindowLongPtrA(w, GWL_STYLE) & HDS_BUTTONS)) {
        RECT r = ItemRect(w, h, h.pressed);
        const bool in = PtInRect(&r, p) != FALSE;
        if (in != h.pressedIn) {
            h.pressedIn = in;
            InvalidateRect(w, &r, TRUE);
        }
    }
}

void OnButtonUp(HWND w, Header& h, POINT p)
{
    if (h.tracking >= 0) {
        const int item = h.tracking;
        // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window.
        // That handler would otherwise treat the normal end of the drag as a cancelled one.
        h.tracking = -1;
        ReleaseCapture();
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        info.cxy = h.trackWidth;
        SendHeaderNotify(w, HDN_ENDTRACKA, item, 0, &info);
        // The parent may have adjusted the width in HDN_ENDTRACKA. After a full drag the item
        // usually has this width already, and the comparison avoids a second pair of change
        // notifications.
        if (IsWindow(w) && item < static_cast<int>(h.items.size())
            && h.items[static_cast<size_t>(item)].width != info.cxy)
            ChangeWidth(w, h, item, info.cxy);
        return;
    }
    if (h.pressed >= 0) {
        // Saved first because the state is reset before ReleaseCapture, for the same reason as
        // with tracking.
        const int item = h.pressed;
        const bool in = h.pressedIn;
        const bool dragged = h.dragging;
        h.pressed = -1;
        h.pressedIn = false;
        h.dragging = false;
        ReleaseCapture();
        InvalidateRect(w, nullptr, TRUE);
        if (dragged) {
            HDITEMA drop{};
            drop.mask = HDI_ORDER;
            drop.iOrder = DropOrder(h, p.x);
            // The parent can refuse the drop with a nonzero answer or choose another place by
            // changing iOrder, which PlaceInOrder clamps.
            if (SendHeaderNotify(w, HDN_ENDDRAG, item, 0, &drop) == 0 && IsWindow(w)
                && item < static_cast<int>(h.items.size()))
                PlaceInOrder(h, item, drop.iOrder);
        } else if (in) {
            SendHeaderNotify(w, HDN_ITEMCLICKA, item, 0, nullptr);
        }
    }
}

// Only computes where the header should go; moving the window is up to the caller. It takes a
// strip off the top of *prc: a line height of 16 gives a height of 21, so a rectangle with top 0
// comes back with top 21. A hidden header takes nothing.
LRESULT Layout(HWND w, Header& h, HDLAYOUT* layout)
{
    if (!layout || !layout->prc || !layout->pwpos)
        return FALSE;
    const bool hidden = (GetWindowLongPtrA(w, GWL_STYLE) & HDS_HIDDEN) != 0;
    const int height = hidden ? 0 : LineHeight(h.font) + 5;
    WINDOWPOS& pos = *layout->pwpos;
    pos.hwnd = w;
    pos.hwndInsertAfter = nullptr;
    pos.x = layout->prc->left;
    pos.y = layout->prc->top;
    pos.cx = layout->prc->right - layout->prc->left;
    pos.cy = height;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    layout->prc->top += height;
    return TRUE;
}

LRESULT CALLBACK HeaderProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Header* h = HeaderOf(w);
    switch (message) {
    // The state lives from WM_NCCREATE to WM_NCDESTROY. Both are handled before the null check
    // below, which sends messages arriving outside that span to the default procedure.
    case WM_NCCREATE: SetState(w, new Header); return DefWindowProcA(w, message, wParam, lParam);
    case WM_NCDESTROY:
        delete h;
        SetState<Header>(w, nullptr);
        return DefWindowProcA(w, message, wParam, lParam);
    default: break;
    }
    if (!h)
        return DefWindowProcA(w, message, wParam, lParam);
    const int count = static_cast<int>(h->items.size());
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(w, *h, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFONT:
        h->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(w, *h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(w, *h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: OnButtonUp(w, *h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window abandons the gesture without an end, drop or click
        // notification. Widths already applied by a full drag remain.
        if (reinterpret_cast<HWND>(lParam) != w && (h->tracking >= 0 || h->pressed >= 0)) {
            h->tracking = h->pressed = -1;
            h->pressedIn = h->dragging = false;
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        UINT flags = 0;
        // The sizing cursor stays on during a divider drag even when the pointer is away from the
        // grip.
        if (h->tracking >= 0 || (HitTest(w, *h, p, &flags) >= 0 && (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)))) {
            SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in)
            return -1;
        int index = std::clamp(static_cast<int>(wParam), 0, count);
        HeaderItem item;
        Apply(item, *in);
        h->items.insert(h->items.begin() + index, item);
        // Existing entries must be renumbered before the new one is placed, or PlaceInOrder would
        // remove another item's entry. Inserting at 1 into order {1, 0} gives {2, 0}, then {2, 1,
        // 0}.
        for (int& i : h->order)
            if (i >= index)
                ++i;
        PlaceInOrder(*h, index, (in->mask & HDI_ORDER) ? in->iOrder : index);
        InvalidateRect(w, nullptr, TRUE);
        return index;
    }
    case HDM_DELETEITEM: {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return FALSE;
        h->items.erase(h->items.begin() + index);
        h->order.erase(std::remove(h->order.begin(), h->order.end(), index), h->order.end());
        // Closes the gap in the numbering: deleting item 0 from order {2, 0, 1} leaves {2, 1},
        // which becomes {1, 0}.
        for (int& i : h->order)
            if (i > index)
                --i;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMA: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        if (!out || index < 0 || index >= count)
            return FALSE;
        FillItem(h->items[static_cast<size_t>(index)], out);
        if (out->mask & HDI_ORDER)
            out->iOrder = static_cast<int>(std::find(h->order.begin(), h->order.end(), index) - h->order.begin());
        return TRUE;
    }
    case HDM_SETITEMA: {
        const int index = static_cast<int>(wParam);
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in || index < 0 || index >= count)
            return FALSE;
        // The notifications get a copy, so the parent cannot write into the sender's structure.
        HDITEMA change = *in;
        if (SendHeaderNotify(w, HDN_ITEMCHANGINGA, index, 0, &change))
            return FALSE;
        if (!IsWindow(w) || index >= static_cast<int>(h->items.size()))
            return FALSE;
        Apply(h->items[static_cast<size_t>(index)], *in);
        if (in->mask & HDI_ORDER)
            PlaceInOrder(*h, index, in->iOrder);
        InvalidateRect(w, nullptr, TRUE);
        SendHeaderNotify(w, HDN_ITEMCHANGEDA, index, 0, &change);
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || index < 0 || index >= count)
            return FALSE;
        *out = ItemRect(w, *h, index);
        return TRUE;
    }
    case HDM_LAYOUT: return Layout(w, *h, reinterpret_cast<HDLAYOUT*>(lParam));
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        info->iItem = HitTest(w, *h, info->pt, &info->flags);
        return info->iItem;
    }
    case HDM_ORDERTOINDEX: {
        const int order = static_cast<int>(wParam);
        // A position out of range is returned unchanged.
        return order >= 0 && order < count ? h->order[static_cast<size_t>(order)] : order;
    }
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        // wParam is the number of entries the caller's array can hold; a shorter array is refused
        // and not partly filled.
        if (!out || static_cast<int>(wParam) < count)
            return FALSE;
        std::copy(h->order.begin(), h->order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        const auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || static_cast<int>(wParam) != count)
            return FALSE;
        std::vector<int> order(in, in + count);
        // Accepts only a permutation: once sorted, entry i must equal i. {2, 0, 0} sorts to {0, 0,
        // 2} and fails at i = 1, leaving the old order in place.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < count; ++i)
            if (sorted[static_cast<size_t>(i)] != i)
                return FALSE;
        h->order = order;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = h->images;
        h->images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(h->images);
    default: return DefWindowProcA(w, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; without it the double-click notifications
// would never be sent.
void RegisterHeaderClass() { RegisterControlClass(WC_HEADERA, HeaderProc, CS_DBLCLKS); }
} // namespace winsys
