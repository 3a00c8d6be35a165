// Registration of the common-control classes and the helpers they share.
#include "Platform/Window/CommonControlSupport.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Window/BasicControls.h"

#include <algorithm>
#include <cctype>

namespace winsys {
// Puts the common-control window classes in place and supplies what their window procedures share:
// notifications to the parent, drawing helpers, text utilities and an in-place label editor. The
// flat scroll bar calls keep no state and pass on to the ordinary scroll bar functions. The label
// editor is an "Edit" child whose window procedure is replaced. Its state hangs on the window as a
// property, keys and focus loss lead to one shared finishing step, and the state is freed when the
// window goes.
void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterToolTipClass();
void RegisterTabClass();

void RegisterCommonControlClasses()
{
    RegisterHeaderClass();
    RegisterListViewClass();
    RegisterTreeViewClass();
    RegisterToolTipClass();
    RegisterTabClass();
}
} // namespace winsys

// Checks only the structure and registers nothing: null or a wrong dwSize gives FALSE, and the
// classes asked for are not looked at.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

void InitCommonControls() { }

// Sets nothing up, so UninitializeFlatSB has nothing to undo.
BOOL InitializeFlatSB(HWND window) { return IsWindow(window); }

HRESULT UninitializeFlatSB(HWND) { return S_OK; }

BOOL FlatSB_EnableScrollBar(HWND window, int bar, UINT arrows)
{
    return EnableScrollBar(window, static_cast<UINT>(bar), arrows);
}

BOOL FlatSB_ShowScrollBar(HWND window, int bar, BOOL show) { return ShowScrollBar(window, bar, show); }

BOOL FlatSB_GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) { return GetScrollInfo(window, bar, info); }

int FlatSB_SetScrollInfo(HWND window, int bar, LPSCROLLINFO info, BOOL redraw)
{
    return SetScrollInfo(window, bar, info, redraw);
}

int FlatSB_GetScrollPos(HWND window, int bar) { return GetScrollPos(window, bar); }

int FlatSB_SetScrollPos(HWND window, int bar, int pos, BOOL redraw) { return SetScrollPos(window, bar, pos, redraw); }

BOOL FlatSB_GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos)
{
    return GetScrollRange(window, bar, minPos, maxPos);
}

namespace commctl {

void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, HCURSOR cursor)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_GLOBALCLASS lets other modules in the process create the control, whatever instance
    // handle they pass.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // Room for the one pointer that StateOf and SetState keep at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

// The header may be the first member of a larger structure, which the parent then reaches through
// the same pointer. The send is synchronous, so the structure can live on the caller's stack.
LRESULT Notify(HWND control, NMHDR* header, UINT code)
{
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT CustomDraw(HWND control, NMCUSTOMDRAW* draw, DWORD stage)
{
    draw->dwDrawStage = stage;
    return Notify(control, &draw->hdr, NM_CUSTOMDRAW);
}

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Measures in a temporary memory DC, so no window is needed. A null font means the default one,
// and the result is at least 1 even if the metrics can't be read.
int LineHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, tm.tmHeight);
}

int TextWidth(HDC dc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

COLORREF Resolve(COLORREF colour, int systemColour)
{
    return colour == CLR_DEFAULT ? GetSysColor(systemColour) : colour;
}

void DrawCheckBox(HDC dc, int x, int y, bool checked)
{
    // Right and bottom are exclusive: with x = 10 the box covers pixels 10 to 22.
    RECT box{x, y, x + 13, y + 13};
    FillSolid(dc, box, GetSysColor(COLOR_WINDOW));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    if (!checked)
        return;
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x + 3, y + 6, nullptr);
    LineTo(dc, x + 5, y + 9);
    LineTo(dc, x + 10, y + 3);
    // The pen has to leave the DC first, since GDI won't properly delete a selected pen.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawExpandButton(HDC dc, int x, int y, bool expanded)
{
    // Four pixels either side of the centre: x = 10 covers 6 to 14.
    RECT box{x - 4, y - 4, x + 5, y + 5};
    FillSolid(dc, box, GetSysColor(COLOR_WINDOW));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    RECT minus{x - 2, y, x + 3, y + 1};
    FillSolid(dc, minus, GetSysColor(COLOR_WINDOWTEXT));
    // A collapsed item gets the vertical stroke too, which turns the minus into a plus.
    if (!expanded) {
        RECT plus{x, y - 2, x + 1, y + 3};
        FillSolid(dc, plus, GetSysColor(COLOR_WINDOWTEXT));
    }
}

// The caller owns the returned list; it is null when the bitmap can't be created.
HIMAGELIST MakeDragImage(HFONT font, const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font ? font : DefaultFont());
    // Two spare pixels on each side, matching textRect's left edge of 2: text 30 wide gives an
    // image 34 wide.
    const int width = std::max(1, TextWidth(dc, text) + 4);
    const int height = LineHeight(font) + 2;
    const BITMAPINFO bmi = TopDownDibInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HIMAGELIST list = nullptr;
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        FillSolid(dc, all, GetSysColor(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT textRect{2, 0, width, height};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The bitmap must be out of the DC before the image list can read it. ImageList_Add copies
        // the pixels, so the bitmap is deleted afterwards.
        SelectObject(dc, oldBitmap);
        list = ImageList_Create(width, height, ILC_COLOR32, 1, 1);
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return list;
}

namespace {

constexpr const char* kEditorProp = "CommonControlLabelEditor";

// One per editor, allocated in BeginLabelEditor and deleted by LabelEditorProc at WM_NCDESTROY.
struct LabelEditor {
    WNDPROC original;
    std::function<void(bool, const std::string&)> done;
    bool ending = false;
};

void Finish(HWND editor, LabelEditor* state, bool cancel)
{
    if (state->ending)
        return;
    // Set before `done` runs and never cleared. Destroying the focused editor sends WM_KILLFOCUS,
    // which comes back here; without the flag a cancelled edit would then be reported again as
    // accepted.
    state->ending = true;
    const int length = GetWindowTextLengthA(editor);
    // One byte more for the terminator that GetWindowTextA writes: "abc" needs 4, and the resize
    // trims it back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(editor, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    auto done = state->done; // the editor (and its state) may go while it runs
    done(cancel, text);
}

LRESULT CALLBACK LabelEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = static_cast<LabelEditor*>(GetPropA(editor, kEditorProp));
    if (!state)
        return DefWindowProcA(editor, message, wParam, lParam);
    const WNDPROC original = state->original;
    switch (message) {
    // Keeps a dialog's keyboard handling from taking Enter and Escape before the editor sees them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(original, editor, message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            Finish(editor, state, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    // The character messages that follow the two ending keys are swallowed, so an editor that
    // still exists doesn't pass them to the Edit procedure.
    case WM_CHAR:
        if (wParam == '\r' || wParam == 27)
            return 0;
        break;
    case WM_KILLFOCUS: {
        // The original procedure goes first because Finish may destroy the editor and delete
        // `state`; only the saved result is used after that.
        const LRESULT result = CallWindowProcA(original, editor, message, wParam, lParam);
        Finish(editor, state, false);
        return result;
    }
    case WM_NCDESTROY:
        // The property goes before the state it points to, and the last call uses the local copy
        // of `original`, as `state` is gone by then.
        RemovePropA(editor, kEditorProp);
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        delete state;
        return CallWindowProcA(original, editor, message, wParam, lParam);
    default: break;
    }
    return CallWindowProcA(original, editor, message, wParam, lParam);
}

} // namespace

HWND BeginLabelEditor(HWND control, RECT label, const std::string& text, HFONT font,
                      std::function<void(bool cancelled, const std::string& text)> done)
{
    RECT client;
    GetClientRect(control, &client);
    // Widens the label by 20 pixels, to at least 60, but not past the client edge: left 10 and
    // right 40 give 70, or 50 in a client area 50 wide.
    label.right = std::min(std::max(label.right + 20, label.left + 60), client.right);
    HWND editor = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                  label.left, label.top, label.right - label.left, label.bottom - label.top, control,
                                  nullptr, nullptr, nullptr);
    // On failure `done` never runs.
    if (!editor)
        return nullptr;
    SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : DefaultFont()), FALSE);
    auto* state = new LabelEditor{reinterpret_cast<WNDPROC>(GetWindowLongPtrA(editor, GWLP_WNDPROC)), std::move(done)};
    // The property must be set before the procedure is swapped, or LabelEditorProc would find no
    // state and bypass the Edit procedure.
    SetPropA(editor, kEditorProp, state);
    SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelEditorProc));
    SendMessageA(editor, EM_SETSEL, 0, -1);
    SetFocus(editor);
    return editor;
}

// Does nothing for a window without the property or for an edit that is already ending.
void EndLabelEditor(HWND editor, bool cancel)
{
    if (auto* state = static_cast<LabelEditor*>(GetPropA(editor, kEditorProp)))
        Finish(editor, state, cancel);
}

// The high bit means down, the low bit is the toggle state. GetKeyState reflects the messages the
// thread has taken from its queue, not the key at this instant.
bool KeyHeld(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

int CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // One byte is kept for the terminator: "hello" with size 4 stores "hel" and returns 3, and
    // size 1 stores just the terminator.
    const int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    text.copy(buffer, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters because tolower takes no negative values other than EOF, and bytes
        // above 127 can be negative as plain char.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter string sorts first: "Ab" against "abc" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace commctl
