// The "Static" class: labels, pictures, filled and framed rectangles,
// etched lines and owner-drawn statics. A static lets the mouse through to
// its parent unless it has SS_NOTIFY, which makes it report clicks.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/WindowStyle.h"
#include "Platform/Window/ControlSupport.h"

namespace {

using namespace winsys;

// Per-window data, attached at WM_NCCREATE and detached at WM_NCDESTROY. The type tells how to
// read the image handle: as a bitmap, or as an icon or cursor.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

constexpr DWORD kRealSizeControl = 0x40; // SS_REALSIZECONTROL: keep the control's size for pictures

// Turns the static's style into DrawTextA flags. SS_CENTER with SS_CENTERIMAGE, for example, first
// gets DT_CENTER and DT_WORDBREAK, then ends as DT_CENTER, DT_SINGLELINE and DT_VCENTER, with
// DT_EXPANDTABS throughout.
UINT TextFormat(DWORD style)
{
    UINT format = DT_EXPANDTABS;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    // The type is a number in the masked bits, not a set of flags, so it has to be compared as a
    // whole.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DT_VCENTER works only together with DT_SINGLELINE, so word breaking has to go.
    if (style & SS_CENTERIMAGE) // on a text static: one line, centred vertically
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    return format;
}

void PaintText(HDC dc, HWND control, DWORD style, RECT r)
{
    const std::string text = ControlText(control);
    const UINT format = TextFormat(style);
    if (IsWindowEnabled(control))
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    else
        DrawDisabledText(dc, text, r, format);
}

void PaintPicture(HDC dc, const StaticState& s, DWORD style, const RECT& r)
{
    if (!s.image)
        return;
    // Icons and cursors share this branch, since a cursor handle can be drawn as an icon.
    if (s.imageType != IMAGE_BITMAP) {
        if (style & SS_CENTERIMAGE) {
            DrawIconCentred(dc, static_cast<HICON>(s.image), r);
        } else {
            // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
            DrawIconEx(dc, r.left, r.top, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
        }
        return;
    }
    HBITMAP bitmap = static_cast<HBITMAP>(s.image);
    if (style & SS_CENTERIMAGE) {
        DrawBitmapCentred(dc, bitmap, r);
        return;
    }
    const SIZE size = BitmapSize(bitmap);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, r.left, r.top, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted. A bitmap can be selected into
    // only one DC at a time, so the next paint depends on this too.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Leaves the drawing to the parent through WM_DRAWITEM; without a parent nothing is drawn. The
// structure is on the stack, so the parent may use it only while handling the message.
void PaintOwnerDrawn(HDC dc, HWND control)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = IsWindowEnabled(control) ? 0 : ODS_DISABLED;
    item.hwndItem = control;
    item.hDC = dc;
    GetClientRect(control, &item.rcItem);
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void FillWith(HDC dc, RECT r, int colour, bool frameOnly)
{
    // System colour brushes belong to the system and must not be deleted.
    HBRUSH brush = GetSysColorBrush(colour);
    if (frameOnly)
        FrameRect(dc, &r, brush);
    else
        FillRect(dc, &r, brush);
}

// Draws the whole control for both WM_PAINT and WM_PRINTCLIENT. Style and text are read afresh
// each time, so a change to either needs only an invalidation.
void Paint(HWND control, HDC dc)
{
    StaticState* s = ControlState<StaticState>(control);
    if (!s)
        return;
    const DWORD style = StyleOf(control);
    // In WM_PRINTCLIENT the DC is the caller's, so the font and other settings changed here are
    // undone at the end.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOrDefault(s->font));
    RECT r;
    GetClientRect(control, &r);
    const UINT type = style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT: FillWith(dc, r, COLOR_3DDKSHADOW, false); break;
    case SS_GRAYRECT: FillWith(dc, r, COLOR_3DSHADOW, false); break;
    case SS_WHITERECT: FillWith(dc, r, COLOR_3DHIGHLIGHT, false); break;
    case SS_BLACKFRAME: FillWith(dc, r, COLOR_3DDKSHADOW, true); break;
    case SS_GRAYFRAME: FillWith(dc, r, COLOR_3DSHADOW, true); break;
    case SS_WHITEFRAME: FillWith(dc, r, COLOR_3DHIGHLIGHT, true); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    case SS_OWNERDRAW: PaintOwnerDrawn(dc, control); break;
    default: {
        // Text and pictures fill their own background here, because WM_ERASEBKGND paints nothing.
        HBRUSH background = ParentColours(control, dc, WM_CTLCOLORSTATIC);
        // BF_ADJUST shrinks r to the inside of the edge, so the fill and the content that follow
        // don't cover it.
        if (style & SS_SUNKEN)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        FillRect(dc, &r, background);
        if (type == SS_BITMAP || type == SS_ICON)
            PaintPicture(dc, *s, style, r);
        else
            PaintText(dc, control, style, r);
        break;
    }
    }
    RestoreDC(dc, saved);
}

// A picture static takes the size of its bitmap unless told to keep its own.
void FitToPicture(HWND control, const StaticState& s, DWORD style)
{
    if ((style & SS_TYPEMASK) != SS_BITMAP || (style & (SS_CENTERIMAGE | kRealSizeControl)))
        return;
    // A bitmap with no size leaves the control as it was, so it never collapses to nothing.
    const SIZE size = BitmapSize(static_cast<HBITMAP>(s.image));
    if (size.cx > 0 && size.cy > 0)
        SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Swaps the image and returns the former handle without deleting it, as the result of STM_SETIMAGE
// and STM_SETICON. The new image is stored first because FitToPicture measures it from the state.
HANDLE SetImage(HWND control, StaticState* s, UINT type, HANDLE image)
{
    HANDLE old = s->image;
    s->image = image;
    s->imageType = type;
    FitToPicture(control, *s, StyleOf(control));
    InvalidateRect(control, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state has to exist before the other handlers run. Messages that come earlier find none
    // and get the default handling below.
    if (message == WM_NCCREATE) {
        AttachControlState<StaticState>(control);
        return DefWindowProcA(control, message, wParam, lParam);
    }
    StaticState* s = ControlState<StaticState>(control);
    if (!s)
        return DefWindowProcA(control, message, wParam, lParam);
    const DWORD style = StyleOf(control);

    switch (message) {
    case WM_NCDESTROY:
        // After this s must not be used; the default handling that follows needs only the window.
        DetachControlState<StaticState>(control);
        return DefWindowProcA(control, message, wParam, lParam);
    case WM_NCHITTEST:
        // HTTRANSPARENT makes the system look for a window beneath, so clicks on a plain label
        // reach the parent.
        if (!(style & SS_NOTIFY))
            return HTTRANSPARENT;
        return DefWindowProcA(control, message, wParam, lParam);
    // Claims the background is erased. Paint fills it together with the content, which avoids a
    // flicker between the two.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also clears the update region; without it the system would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(control, &ps);
        if (dc)
            Paint(control, dc);
        EndPaint(control, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(control, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's redraw flag, so a dialog can set fonts without
        // repainting each control.
        if (LOWORD(lParam))
            InvalidateRect(control, nullptr, TRUE);
        return 0;
    // Null until a font is set, although Paint then draws with a default one.
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // The default handling stores the new text and must come before the repaint, which reads
        // it back from the window.
        const LRESULT result = DefWindowProcA(control, message, wParam, lParam);
        InvalidateRect(control, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
        // The parent hears of enabling only with SS_NOTIFY, but the repaint is needed either way,
        // as disabled text is drawn differently.
        if (style & SS_NOTIFY)
            NotifyParent(control, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_STYLECHANGED: InvalidateRect(control, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            NotifyParent(control, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            NotifyParent(control, STN_DBLCLK);
        return 0;
    case STM_SETIMAGE:
        // Other image types are refused with 0 and the current image stays.
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR)
            return 0;
        return reinterpret_cast<LRESULT>(
            SetImage(control, s, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    // The type asked for must match the stored one, so a caller never gets an icon handle in place
    // of a bitmap.
    case STM_GETIMAGE: return s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETICON:
        // Same as STM_SETIMAGE with IMAGE_ICON, except that the handle comes in wParam.
        return reinterpret_cast<LRESULT>(SetImage(control, s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    // An image set as IMAGE_CURSOR gives 0 here, though it is drawn like an icon.
    case STM_GETICON: return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: return DefWindowProcA(control, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

// Must run before the first "Static" window is created, dialog templates that name the class
// included.
void RegisterStaticClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the system sends no WM_LBUTTONDBLCLK, and STN_DBLCLK would never reach
    // the parent. CS_GLOBALCLASS lets other modules in the process use the class.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = StaticProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "Static";
    RegisterClassExA(&wc);
}

} // namespace winsys
