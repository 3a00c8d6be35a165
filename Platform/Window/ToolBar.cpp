// The "ToolbarWindow32" control: image buttons and separators in one row.
#include "Platform/Window/ToolBar.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonControlSupport.h"

#include <algorithm>
#include <vector>

using namespace commctl;

namespace {

constexpr int kTopMargin = 2;         // above and below the row of buttons
constexpr int kDefaultSeparator = 8;  // width of a separator that gives none
constexpr int kButtonPadding = 7;     // a button is its image plus this, both ways

// pressed is -1 or an index into buttons, so deleting a button ends a press first. style is a copy
// of the window style, taken at creation and renewed on WM_STYLECHANGED. Default buttons are 16 +
// 7 = 23 wide and 15 + 7 = 22 high.
struct ToolBarState {
    DWORD style = 0;
    std::vector<TBBUTTON> buttons;
    SIZE bitmap{16, 15};
    SIZE button{16 + kButtonPadding, 15 + kButtonPadding};
    HIMAGELIST images = nullptr; // the owner's
    int pressed = -1;            // button held down with the mouse
    bool pressedInside = false;  // the mouse is still over it
};

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

RECT ItemRect(const ToolBarState& s, size_t index)
{
    // index must be below buttons.size(), as the loop has no other end. A hidden item keeps its
    // index but has no width, and a separator takes its width from iBitmap when that is above 0.
    // At the default sizes, a button, a separator and a button span 0 to 23, 23 to 31 and 31 to
    // 54.
    int x = 0;
    for (size_t i = 0;; ++i) {
        const TBBUTTON& b = s.buttons[i];
        const int width = (b.fsState & TBSTATE_HIDDEN) ? 0
                          : IsSeparator(b)              ? (b.iBitmap > 0 ? b.iBitmap : kDefaultSeparator)
                                                        : s.button.cx;
        if (i == index)
            return RECT{x, kTopMargin, x + width, kTopMargin + s.button.cy};
        x += width;
    }
}

// The enabled button under the point, or -1.
int HitTest(const ToolBarState& s, POINT point)
{
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const TBBUTTON& b = s.buttons[i];
        const RECT r = ItemRect(s, i);
        // A hidden button has an empty rectangle, which PtInRect never matches.
        if (!IsSeparator(b) && (b.fsState & TBSTATE_ENABLED) && PtInRect(&r, point))
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOfCommand(const ToolBarState& s, WPARAM id)
{
    // Separators are passed over, so an id that one happens to carry can't hide a button's. The
    // first match wins.
    for (size_t i = 0; i < s.buttons.size(); ++i)
        if (!IsSeparator(s.buttons[i]) && static_cast<WPARAM>(s.buttons[i].idCommand) == id)
            return static_cast<int>(i);
    return -1;
}

// Stretched over the parent's width along its top or bottom edge.
void AutoSize(HWND window, const ToolBarState& s)
{
    HWND parent = GetParent(window);
    if ((s.style & CCS_NORESIZE) || !parent)
        return;
    RECT client;
    GetClientRect(parent, &client);
    const int height = s.button.cy + 2 * kTopMargin;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Ignored when SWP_NOMOVE is set. CCS_BOTTOM shares a bit with CCS_TOP, so the test below
    // compares the full mask. In a parent 300 high, a bar of default height 26 goes to y = 274.
    int y = 0;
    if (s.style & CCS_NOPARENTALIGN)
        flags |= SWP_NOMOVE;
    else if ((s.style & CCS_BOTTOM) == CCS_BOTTOM)
        y = client.bottom - height;
    SetWindowPos(window, nullptr, 0, y, client.right - client.left, height, flags);
}

void Paint(HWND window, const ToolBarState& s, HDC given)
{
    ControlPaint paint(window, given);
    HDC dc = paint.Dc();
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const TBBUTTON& b = s.buttons[i];
        RECT r = ItemRect(s, i);
        if (r.right == r.left)
            continue;
        if (IsSeparator(b)) {
            // A strip two pixels wide around the middle: a separator from 23 to 31 gets its groove
            // from 26 to 28.
            RECT line{(r.left + r.right) / 2 - 1, r.top + 1, (r.left + r.right) / 2 + 1, r.bottom - 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
            continue;
        }
        // A button looks pressed while the mouse holds it and is over it, or while its own state
        // says pressed or checked. Dragging off pops it up again unless that state keeps it down.
        const bool down = (static_cast<int>(i) == s.pressed && s.pressedInside) ||
                          (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED));
        if (down)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        else if (!(s.style & TBSTYLE_FLAT))
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        const int shift = down ? 1 : 0;
        // Centres the image: (23 - 16) / 2 = 3 from the left edge, or 4 when down, so that the
        // image moves with the button.
        const int x = r.left + (s.button.cx - s.bitmap.cx) / 2 + shift;
        const int y = r.top + (s.button.cy - s.bitmap.cy) / 2 + shift;
        // A disabled button shows its image faded.
        const UINT faded = (b.fsState & TBSTATE_ENABLED) ? 0 : ILD_BLEND50;
        if (s.images)
            ImageList_Draw(s.images, b.iBitmap, dc, x, y, ILD_TRANSPARENT | faded);
    }
}

// Ends a press, if there is one. fire is true for a button-up and false when the capture is lost
// or a button is deleted. The command goes out only if fire is true and the mouse was last seen
// over the button.
void Release(HWND window, ToolBarState& s, bool fire)
{
    if (s.pressed < 0)
        return;
    const int id = s.buttons[static_cast<size_t>(s.pressed)].idCommand;
    fire = fire && s.pressedInside;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so can enter
    // Release again; that inner call sees -1 and returns. The id and fire are worked out above
    // because they need the old values.
    s.pressed = -1;
    s.pressedInside = false;
    // If the capture has already gone to another window, it must not be taken from that one.
    if (GetCapture() == window)
        ReleaseCapture();
    InvalidateRect(window, nullptr, TRUE);
    if (fire) // last: the parent may destroy the bar
        SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

LRESULT CALLBACK ToolBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* sp = StateOf<ToolBarState>(window);
    if (message == WM_NCCREATE) {
        sp = new ToolBarState;
        // Needed as early as WM_CREATE, where AutoSize looks at the style bits.
        sp->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->style);
        SetState(window, sp);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (!sp)
        return DefWindowProcA(window, message, wParam, lParam);
    ToolBarState& s = *sp;
    switch (message) {
    case WM_NCDESTROY:
        delete sp;
        SetState<ToolBarState>(window, nullptr);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CREATE: AutoSize(window, s); return 0;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE))
            s.style = reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew;
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(window, s, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // With CS_DBLCLKS the second of two quick presses arrives as WM_LBUTTONDBLCLK; handling it
        // as a press lets each of them count as a click.
        const int hit = HitTest(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (hit >= 0) {
            s.pressed = hit;
            s.pressedInside = true;
            // The capture keeps moves and the button-up coming here when the mouse leaves the bar.
            SetCapture(window);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.pressed >= 0) {
            const RECT r = ItemRect(s, static_cast<size_t>(s.pressed));
            const bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
            if (inside != s.pressedInside) {
                s.pressedInside = inside;
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP: Release(window, s, true); return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != window)
            Release(window, s, false);
        return 0;
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA: {
        const auto* added = reinterpret_cast<LPCTBBUTTON>(lParam);
        if (!added)
            return FALSE;
        // wParam is the count. New buttons go at the end, so a press in progress keeps its index.
        s.buttons.insert(s.buttons.end(), added, added + wParam);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        if (wParam >= s.buttons.size())
            return FALSE;
        // Done before the erase, while pressed still names the right button. No WM_COMMAND is
        // sent.
        if (s.pressed >= 0)
            Release(window, s, false);
        s.buttons.erase(s.buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<LPTBBUTTON>(lParam);
        if (wParam >= s.buttons.size() || !out)
            return FALSE;
        *out = s.buttons[wParam];
        return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(s.buttons.size());
    case TB_COMMANDTOINDEX: return IndexOfCommand(s, wParam);
    case TB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (wParam >= s.buttons.size() || !out)
            return FALSE;
        *out = ItemRect(s, wParam);
        return TRUE;
    }
    case TB_ENABLEBUTTON:
    case TB_ISBUTTONENABLED: {
        const int index = IndexOfCommand(s, wParam);
        if (index < 0)
            return FALSE;
        BYTE& state = s.buttons[static_cast<size_t>(index)].fsState;
        if (message == TB_ISBUTTONENABLED)
            return (state & TBSTATE_ENABLED) != 0;
        state = LOWORD(lParam) ? (state | TBSTATE_ENABLED) : (state & ~TBSTATE_ENABLED);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TB_SETBITMAPSIZE:
    case TB_SETBUTTONSIZE: {
        const SIZE size{LOWORD(lParam), HIWORD(lParam)};
        if (size.cx <= 0 || size.cy <= 0)
            return FALSE;
        // With 16 x 15 images, a button size of 10 x 10 ends up as 16 x 15. A bitmap size of 32 x
        // 32 raises default buttons to 32 x 32, without padding. The bar itself is not resized
        // until TB_AUTOSIZE.
        if (message == TB_SETBITMAPSIZE)
            s.bitmap = size;
        else
            s.button = size;
        // A button is never smaller than its image.
        s.button.cx = std::max(s.button.cx, s.bitmap.cx);
        s.button.cy = std::max(s.button.cy, s.bitmap.cy);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETBUTTONSIZE: return MAKELONG(s.button.cx, s.button.cy);
    case TB_AUTOSIZE: AutoSize(window, s); return 0;
    case TB_SETIMAGELIST: {
        HIMAGELIST old = s.images;
        // The bar only borrows the list and hands back the previous one; it destroys neither, so
        // that stays with the owner.
        s.images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(window, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterToolBarClass() { RegisterControlClass(TOOLBARCLASSNAME, ToolBarProc, CS_DBLCLKS); }

} // namespace winsys
