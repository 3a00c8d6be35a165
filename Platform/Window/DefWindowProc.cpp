// The default window procedure: creation text, non-client geometry, hit
// testing and painting, erasing, text messages, size and move notices,
// closing, system commands, cursors, activation and the messages that pass
// from a child to its parent.
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

// A copy of what the code below needs from a window, taken under the lock in one go. Callers can
// then paint or send messages without holding the lock, but the values may be out of date by the
// time they are used.
struct Facts {
    bool valid = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool child = false;
    HWND parent = nullptr;
    RECT screen{};  // window rectangle on the screen
    RECT client{};  // client area in window coordinates
    UINT classStyle = 0;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
};

Facts Read(HWND window)
{
    Facts f;
    UserLock user = LockUser();
    Window* w = Find(window);
    // An unknown window leaves valid false and the rest at its defaults. WM_ERASEBKGND counts on
    // this: it does not test valid and simply finds no brush.
    if (!w)
        return f;
    f.valid = true;
    f.style = w->style;
    f.exStyle = w->exStyle;
    // The parent is followed only for windows that are not top level, which relies on those having
    // one.
    f.child = !w->IsTopLevel();
    f.parent = f.child ? w->parent->handle : nullptr;
    f.screen = ScreenRect(w);
    f.client = w->client;
    if (w->cls) {
        f.classStyle = w->cls->style;
        f.background = w->cls->background;
        f.cursor = w->cls->cursor;
    }
    return f;
}

// Works in window coordinates from the client area outwards: client, sizing edges, caption, scroll
// bars, and plain border for what is left.
LRESULT HitTest(HWND window, POINT screen)
{
    const Facts f = Read(window);
    if (!f.valid || !PtInRect(&f.screen, screen))
        return HTNOWHERE;
    const POINT p{screen.x - f.screen.left, screen.y - f.screen.top};
    if (PtInRect(&f.client, p))
        return HTCLIENT;
    const LONG width = f.screen.right - f.screen.left, height = f.screen.bottom - f.screen.top;
    // Only a window that is neither maximized nor minimized can be sized by its edges.
    if ((f.style & WS_THICKFRAME) && !(f.style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        const int frame = GetSystemMetrics(SM_CXFRAME), corner = GetSystemMetrics(SM_CYCAPTION);
        const bool left = p.x < frame, right = p.x >= width - frame;
        const bool top = p.y < frame, bottom = p.y >= height - frame;
        if (left || right || top || bottom) {
            // Corners reach further along the edges than the frame is thick, which makes them
            // easier to grab. With a frame of 4 and a corner of 18, the point (10, 2) lies on the
            // top edge and within 18 of the left side, so it is HTTOPLEFT.
            const bool nearLeft = p.x < corner, nearRight = p.x >= width - corner;
            const bool nearTop = p.y < corner, nearBottom = p.y >= height - corner;
            if ((top && nearLeft) || (left && nearTop))
                return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop))
                return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom))
                return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom))
                return HTBOTTOMRIGHT;
            return left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM;
        }
    }
    const RECT insets = NonClientInsets(f.style & ~(WS_VSCROLL | WS_HSCROLL), f.exStyle);
    // The caption is the band of caption height directly above the bottom of the top inset. With
    // an inset of 22 and a height of 18, rows 4 to 21 count.
    if ((f.style & WS_CAPTION) == WS_CAPTION && p.y < insets.top && p.y >= insets.top - GetSystemMetrics(SM_CYCAPTION))
        return HTCAPTION;
    // A bar is hit only alongside the client area, so the square where the two bars would meet
    // matches neither test and ends as HTBORDER.
    if ((f.style & WS_VSCROLL) && p.x >= f.client.right && p.y >= f.client.top && p.y < f.client.bottom)
        return HTVSCROLL;
    if ((f.style & WS_HSCROLL) && p.y >= f.client.bottom && p.x >= f.client.left && p.x < f.client.right)
        return HTHSCROLL;
    return HTBORDER;
}

// Draws from the outside in. After each layer r shrinks to the space left, so the order of the
// steps decides where the caption and the inner edge land.
void PaintFrame(HWND window)
{
    const Facts f = Read(window);
    if (!f.valid)
        return;
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    RECT r{0, 0, f.screen.right - f.screen.left, f.screen.bottom - f.screen.top};
    if (f.style & (WS_THICKFRAME | WS_DLGFRAME) || (f.exStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge has already taken two pixels on each side and BF_ADJUST has moved r past
        // them. Only the remaining thickness is filled, one ring at a time: a metric of 4 gives
        // two rings.
        const int rest = GetSystemMetrics((f.style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (f.style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // WS_CAPTION is made of two bits, one of them WS_BORDER. Testing for a non-zero result would
    // give every bordered window a caption, so the whole value is compared.
    if ((f.style & WS_CAPTION) == WS_CAPTION) {
        const int height = (f.exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                          : GetSystemMetrics(SM_CYCAPTION);
        // Stops one row short of the caption height; that last row becomes the separating line in
        // the face colour.
        RECT band{r.left, r.top, r.right, r.top + height - 1};
        const bool active = GetActiveWindow() == window;
        FillRect(dc, &band, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        RECT line{r.left, band.bottom, r.right, band.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
        char text[256];
        GetWindowTextA(window, text, sizeof text);
        NONCLIENTMETRICSA metrics{};
        // The structure size must be set before the call, as the system uses it to tell which
        // layout it is filling.
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT textRect{band.left + 4, band.top, band.right - 2, band.bottom};
        textcheck::Inactive inactive(!active);
        DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // The font is taken out of the context before it is deleted, since a selected object must
        // not be destroyed.
        SelectObject(dc, old);
        DeleteObject(font);
        // Moves past the caption so that the sunken edge below surrounds only the area under it.
        r.top += height;
    }
    if (f.exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (f.exStyle & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    PaintWindowScrollBars(window, dc);
    ReleaseDC(window, dc);
}

HBRUSH ResolveBrush(HBRUSH brush)
{
    // A class brush may be a system colour index plus one.
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // For example 6, which is COLOR_WINDOW + 1, becomes the brush for index 5. Null falls outside
    // the range and is returned as it is, which WM_ERASEBKGND takes as no background.
    if (value > 0 && value <= 31)
        return GetSysColorBrush(static_cast<int>(value - 1));
    return brush;
}

LRESULT SetCursorDefault(HWND window, WPARAM wParam, LPARAM lParam)
{
    const Facts f = Read(window);
    // The parent is asked first, and a true answer means the cursor has been dealt with, so this
    // window's own choice is skipped. If the parent also uses this default, it asks its own parent
    // in turn.
    if (f.child && SendMessageA(f.parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
    // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE. Without the cast it would read
    // as 65534 and fall through to the arrow.
    const int hit = static_cast<short>(LOWORD(lParam));
    LPCSTR shape = nullptr;
    switch (hit) {
    case HTCLIENT:
        if (f.cursor) {
            SetCursor(f.cursor);
            return TRUE;
        }
        // Without a class cursor the current shape stays, and FALSE tells the sender that nothing
        // was set.
        return FALSE;
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    case HTERROR: return FALSE;
    default: shape = IDC_ARROW; break;
    }
    SetCursor(LoadCursorA(nullptr, shape));
    return TRUE;
}

// The text background and the returned brush use the same colour, so text cells do not stand out
// from the fill. The brush is a system one, which the receiver must not delete.
LRESULT ColourControl(UINT message, HDC dc)
{
    const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
}

} // namespace

// Cases that touch the window record look it up under the lock and cope with it being gone. Cases
// that send further messages do so without holding the lock, since a handler may run any code.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The name may be a resource number in place of a pointer, and reading that as a string
        // would fault.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            UserLock user = LockUser();
            if (Window* w = Find(window))
                w->text = cs->lpszName;
        }
        // Creation is allowed even when no name was stored; FALSE here would make the window fail
        // to be created.
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        const Facts f = Read(window);
        // With wParam set, lParam points to the larger structure, whose first rectangle is the
        // proposed window. Otherwise it points to a single rectangle. Both are changed in place
        // into the client area.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        const RECT in = NonClientInsets(f.style, f.exStyle);
        r->left += in.left;
        r->top += in.top;
        // Keeps a window smaller than its frame from getting an inverted client area. With edges
        // at 0 and 5 and insets of 4, left becomes 4 and right would be 1, so right is held at 4.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        return 0;
    }
    case WM_NCHITTEST: return HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintFrame(window); return 0;
    case WM_NCACTIVATE: {
        UserLock user = LockUser();
        if (Window* w = Find(window))
            if ((w->style & WS_CAPTION) == WS_CAPTION) {
                // The caption colour depends on activation, so the frame is marked for painting
                // and the queue told, rather than painted here under the lock.
                w->frame = true;
                if (w->queue) {
                    w->queue->paintHint = true;
                    w->queue->Poke();
                }
            }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair must still run: it validates the update region, and
        // without that WM_PAINT would keep coming.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = ResolveBrush(Read(window).background);
        // Zero tells the sender that the background has not been erased.
        if (!brush)
            return 0;
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_SETTEXT: {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        // The text shows only in a caption, so other windows need no frame repaint here.
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            w->frame = true;
            if (w->queue) {
                w->queue->paintHint = true;
                w->queue->Poke();
            }
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w) {
            buffer[0] = 0;
            return 0;
        }
        // wParam counts the terminator, and zero was refused above, so the subtraction cannot
        // wrap. A buffer of 5 for "Cursor" receives "Curs" and the result is 4.
        const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        UserLock user = LockUser();
        Window* w = Find(window);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        RECT client;
        POINT origin;
        DWORD style;
        {
            UserLock user = LockUser();
            Window* w = Find(window);
            if (!w || !pos)
                return 0;
            client = w->ClientRect();
            // WM_MOVE carries the corner of the client area, not of the window, so the client
            // offset is added to the window position.
            origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
            style = w->style;
        }
        if (!(pos->flags & SWP_NOMOVE))
            SendMessageA(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        // A frame change can alter the client area while the window size stays the same, so it
        // sends WM_SIZE even with SWP_NOSIZE.
        if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
            const WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                                                              : SIZE_RESTORED;
            SendMessageA(window, WM_SIZE, kind,
                         kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(client.right, client.bottom));
        }
        return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
        // The low four bits may carry extra information and are masked off. The caption press
        // below sends SC_MOVE with HTCAPTION, 0xF012, which comes back to SC_MOVE, 0xF010.
        switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE rather than destroying at once, so the window can ask the user or
        // refuse.
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MOVE: BeginCaptionDrag(window); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Scroll bars respond to a double click as to a press, so that quick repeated clicks are
        // not lost.
        if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
            TrackWindowScrollBar(window, wParam == HTHSCROLL ? SB_HORZ : SB_VERT,
                                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION)
            SendMessageA(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        // A double click on the caption switches between maximized and restored, but only if the
        // window has a maximize box.
        if (message == WM_NCLBUTTONDBLCLK && wParam == HTCAPTION && (Read(window).style & WS_MAXIMIZEBOX))
            SendMessageA(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is held. The command goes to the root window, so Alt+F4 in a
        // focused child closes the whole window.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR: return SetCursorDefault(window, wParam, lParam);
    case WM_MOUSEACTIVATE: {
        const Facts f = Read(window);
        if (f.child) {
            // A parent may decide for its children. Its answer is used only if it is not zero;
            // otherwise the click activates.
            const LRESULT r = SendMessageA(f.parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        // A minimized window has no client area to type into, so it does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window))
            SetFocus(window);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_CONTEXTMENU carries screen coordinates, while a client button message has client
        // ones. The non-client case below already has screen coordinates and passes them on
        // unchanged.
        ClientToScreen(window, &p);
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), lParam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        const Facts f = Read(window);
        // Hands the message up one level with its parameters unchanged, so wParam of
        // WM_CONTEXTMENU still names the window that was clicked. The climb ends at a top-level
        // window.
        if (f.child)
            return SendMessageA(f.parent, message, wParam, lParam);
        return 0;
    }
    case WM_SETREDRAW: {
        // Turning redrawing off hides the window from painting and hit
        // testing without any message; turning it on shows it again.
        UserLock user = LockUser();
        // Nothing is marked for repainting, so whoever turns redrawing back on must invalidate the
        // window to show changes.
        if (Window* w = Find(window)) {
            if (wParam)
                w->style |= WS_VISIBLE;
            else
                w->style &= ~WS_VISIBLE;
        }
        return 0;
    }
    case WM_SETICON: {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return 0;
        // The reference lets the old icon be read and the new one stored in the same slot. Any
        // value other than ICON_BIG means the small icon. The old handle is returned and not
        // destroyed, so it remains the caller's concern.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return ColourControl(message, reinterpret_cast<HDC>(wParam));
    case WM_PRINT:
        if (lParam & 0x00000004) // PRF_CLIENT
            SendMessageA(window, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    default: return 0;
    }
}
