// Rectangles, window and client rectangles, coordinate mapping, finding
// windows by point, the screen, system metrics and system colours.
#include "Platform/Window/WindowState.h"

#include "Platform/Gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

// ------------------------------------------------------------- rectangles

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT to, const RECT* from)
{
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}

// A null pointer counts as empty, and so does an inverted rectangle, not just one of zero size.
// The set operations below rely on this one test.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// Null never equals anything, not even another null.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// Negative amounts shrink the rectangle and may invert it: (0, 0, 10, 10) with dx -6 gets left 6
// and right 4, which IsRectEmpty then reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// The result is built in a local first, so out may be the same rectangle as a or b.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not intersect: right edge 10 against left edge 10 gives zero
    // width, so out is zeroed and the answer is FALSE.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(out);
        return FALSE;
    }
    // An empty operand is left out instead of adding its corner. Joining (0, 0, 0, 0) with (10,
    // 10, 20, 20) gives the second rectangle, not (0, 0, 20, 20).
    if (IsRectEmpty(a)) {
        *out = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// The result must be a single rectangle, so a is trimmed only where b covers its full height or
// full width up to one edge. A hole in the middle or a bitten corner leaves a unchanged.
BOOL SubtractRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT cut;
    if (IntersectRect(&cut, a, b)) {
        // Full height covered: a = (0, 0, 100, 50) and b = (60, -10, 200, 80) give cut = (60, 0,
        // 100, 50). The cut reaches the right edge, so r becomes (0, 0, 60, 50).
        if (cut.top == r.top && cut.bottom == r.bottom) {
            if (cut.left == r.left)
                r.left = std::min(cut.right, r.right);
            else if (cut.right == r.right)
                r.right = std::max(cut.left, r.left);
        } else if (cut.left == r.left && cut.right == r.right) {
            if (cut.top == r.top)
                r.top = std::min(cut.bottom, r.bottom);
            else if (cut.bottom == r.bottom)
                r.bottom = std::max(cut.top, r.top);
        }
    }
    // When b covers all of a, the left edge has moved onto the right edge, so r has no width and
    // ends here as empty.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

// Left and top edges are inside, right and bottom are outside, so neighbouring rectangles never
// both claim a point: (0, 0, 10, 10) holds (9, 9) but not (10, 10).
BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// -------------------------------------------------------------- geometry

BOOL GetClientRect(HWND window, LPRECT rect)
{
    // The lock stays held to the end of the function, as the Window pointer from Find is used
    // after the lookup.
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !rect)
        return FALSE;
    *rect = w->ClientRect();
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !rect)
        return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !point)
        return FALSE;
    const POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !point)
        return FALSE;
    const POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null handle stands for the desktop, so its side of the mapping is in screen coordinates. The
// return value packs the shift, with dx in the low word and dy in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    UserLock user = LockUser();
    Window* a = from ? Find(from) : Desktop();
    Window* b = to ? Find(to) : Desktop();
    if (!a || !b)
        return 0;
    const POINT oa = ClientOrigin(a), ob = ClientOrigin(b);
    // With client origins (100, 50) and (30, 20) the shift is (70, 30), so point (5, 5) becomes
    // (75, 35).
    const int dx = oa.x - ob.x, dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Two windows with the same origin also return 0, so success clears the last error.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace winsys {

// Finds the window under a screen point, passing over those that answer HTTRANSPARENT. With
// sameThreadOnly, windows of other threads are not asked and count as HTCLIENT. The hit pointer
// may be null and is left unwritten when no window is found.
HWND HitTarget(POINT screen, LRESULT* hit, bool sameThreadOnly)
{
    // Handles are kept, not pointers: a window can be destroyed while the lock is released, so
    // each round looks them up again and drops those no longer found.
    std::vector<HWND> skipped;
    const DWORD self = ThisThread();
    // The limit ends the search after 64 transparent answers, and the result is then null.
    for (int attempt = 0; attempt < 64; ++attempt) {
        HWND target;
        bool ask;
        {
            // This scope ends before SendMessageA, so the lock taken here is not held while a
            // window procedure runs. Only the handle and the ask flag leave it.
            UserLock user = LockUser();
            std::vector<Window*> skip;
            for (HWND h : skipped)
                if (Window* s = Find(h))
                    skip.push_back(s);
            Window* w = WindowAt(screen, true, skip);
            if (!w)
                return nullptr;
            target = w->handle;
            ask = !sameThreadOnly || w->threadId == self;
        }
        const LRESULT answer = ask ? SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) : HTCLIENT;
        if (answer == HTTRANSPARENT) {
            skipped.push_back(target);
            continue;
        }
        if (hit)
            *hit = answer;
        return target;
    }
    return nullptr;
}

} // namespace winsys

HWND WindowFromPoint(POINT point) { return HitTarget(point, nullptr, true); }

// The point is in the parent's client coordinates. Only direct children are tried, in list order,
// and the first match wins. A point inside the client area but on no child gives the parent
// itself; one outside gives null.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    UserLock user = LockUser();
    Window* p = Find(parent);
    if (!p)
        return nullptr;
    const RECT client = p->ClientRect();
    if (!PtInRect(&client, point))
        return nullptr;
    for (Window* c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        // The test uses the child's shape, relative to its own top left corner, so a point within
        // its rectangle but outside the shape falls through to the next child.
        if (WindowShape(c).Contains(point.x - c->rect.left, point.y - c->rect.top))
            return c->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // Scroll bar styles are masked out, so the computed rectangle reserves no room for scroll
    // bars.
    const RECT in = NonClientInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ------------------------------------------------- the screen and metrics

void SetScreenSize(int width, int height)
{
    SetMemoryScreenSize(width, height);
    // The size is read back after setting it, so the desktop window matches what the memory screen
    // reports, as GetSystemMetrics does.
    const SIZE size = GetMemoryScreenSize();
    UserLock user = LockUser();
    Desktop()->rect = RECT{0, 0, size.cx, size.cy};
    Desktop()->client = Desktop()->rect;
}

// Screen values are read on each call and so follow SetScreenSize; the rest are fixed. An unknown
// index gives 0.
int GetSystemMetrics(int index)
{
    const SIZE screen = GetMemoryScreenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.cy;
    // Takes off one caption height, the 19 of SM_CYCAPTION: a 600 high screen gives 581.
    case SM_CYFULLSCREEN: return screen.cy - 19;
    case SM_CXMAXIMIZED: return screen.cx + 8;
    case SM_CYMAXIMIZED: return screen.cy + 8;
    case SM_CXMAXTRACK: return screen.cx + 12;
    case SM_CYMAXTRACK: return screen.cy + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
    }
}

namespace {

LOGFONTA DefaultUiFont(bool bold = false)
{
    LOGFONTA font{};
    // A negative height asks GDI for a character height of 11 units, not a cell height.
    font.lfHeight = -11;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    strcpy(font.lfFaceName, "Tahoma");
    return font;
}

} // namespace

// Only the listed queries are answered. The second and fourth arguments are ignored, and data must
// point to the type that the action calls for.
BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT)
{
    if (!data)
        return FALSE;
    switch (action) {
    case SPI_GETWORKAREA:
        *static_cast<RECT*>(data) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICSA*>(data);
        // The caller must set cbSize beforehand; a smaller structure is refused before anything is
        // written to it.
        if (m->cbSize < sizeof(NONCLIENTMETRICSA))
            return FALSE;
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
        // Button sizes are one less than the bar that holds them: 19 gives 18 here, and the small
        // caption's 15 gives 14.
        m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
        m->lfCaptionFont = DefaultUiFont(true);
        m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
        m->lfSmCaptionFont = DefaultUiFont(true);
        m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
        m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = DefaultUiFont();
        return TRUE;
    }
    case SPI_GETICONTITLELOGFONT: *static_cast<LOGFONTA*>(data) = DefaultUiFont(); return TRUE;
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(data) = 400; return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(data) = 4; return TRUE;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(data) = 3; return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

// ---------------------------------------------------------- system colours

namespace {

constexpr int kColourCount = 31;

struct SystemColours {
    // Indexed by the COLOR_ constants, so the order matters: entry 5, COLOR_WINDOW, is white.
    COLORREF colour[kColourCount] = {
        RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
        RGB(212, 208, 200)};
    HBRUSH brush[kColourCount] = {};
    // The colour each cached brush was made with. SetSysColors changes only the colour table, and
    // GetSysColorBrush notices the difference on the next request.
    COLORREF brushColour[kColourCount] = {};
};

SystemColours& Colours()
{
    // Made on first use and never deleted, so it remains usable while other static objects are
    // destroyed at exit.
    static auto* colours = new SystemColours();
    return *colours;
}

} // namespace

DWORD GetSysColor(int index)
{
    if (index < 0 || index >= kColourCount)
        return 0;
    UserLock user = LockUser();
    return Colours().colour[index];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kColourCount)
        return nullptr;
    UserLock user = LockUser();
    SystemColours& c = Colours();
    // The brushes are shared: one deleted by mistake is made again.
    if (!c.brush[index] || c.brushColour[index] != c.colour[index] || !LookupGdiObject(c.brush[index])) {
        c.brush[index] = CreateSolidBrush(c.colour[index]);
        c.brushColour[index] = c.colour[index];
    }
    return c.brush[index];
}

// Elements outside 0 to 30 are skipped without failing the call. The mask clears the top byte,
// leaving only the red, green and blue parts.
BOOL SetSysColors(int count, const INT* elements, const COLORREF* colors)
{
    if (count < 0 || (count > 0 && (!elements || !colors)))
        return FALSE;
    {
        UserLock user = LockUser();
        for (int i = 0; i < count; ++i)
            if (elements[i] >= 0 && elements[i] < kColourCount)
                Colours().colour[elements[i]] = colors[i] & 0x00FFFFFF;
    }
    // Sent after the colours are stored and the lock scope has closed, so a window handling the
    // message reads the new values from GetSysColor.
    SendMessageA(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}
