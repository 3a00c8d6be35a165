// The "ComboBox" control: a selection field (a drop-down list, or an edit
// box with CBS_DROPDOWN and CBS_SIMPLE) over a list. The list of a drop-down
// combo is a popup "ComboLBox" window owned by the combo; it opens with a
// click, F4 or Alt+Down and closes on a pick, Escape, Enter or a click
// outside, reporting CBN_ notifications to the combo's parent.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/ControlSupport.h"
#include "Platform/Window/ListControls.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace winsys;

namespace {

constexpr int kEditId = 1001;
constexpr int kListId = 1000;

struct ComboState {
    DWORD style = 0;
    HWND list = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    bool focused = false;
    bool buttonPressed = false;
    bool extendedUI = false;
    int fieldHeight = 16; // height of the selection field's item
    int droppedHeight = 100;
    int droppedWidth = 0;
    int selectionAtOpen = -1;
};

ComboState* ComboStateOf(HWND combo) { return ControlState<ComboState>(combo); }

UINT Kind(const ComboState& s) { return s.style & 0x3; }
bool OwnerDraw(const ComboState& s) { return (s.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(const ComboState& s) { return !OwnerDraw(s) || (s.style & CBS_HASSTRINGS); }

int FaceHeight(const ComboState& s) { return s.fieldHeight + 6; }

RECT ButtonRect(HWND combo)
{
    RECT r;
    GetClientRect(combo, &r);
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{r.right - 2 - w, 2, r.right - 2, std::min<LONG>(r.bottom - 2, 2 + FaceHeight(*ComboStateOf(combo)) - 4)};
}

RECT FieldRect(HWND combo)
{
    const ComboState& s = *ComboStateOf(combo);
    RECT r;
    GetClientRect(combo, &r);
    RECT field{2, 2, r.right - 2, FaceHeight(s) - 2};
    if (Kind(s) != CBS_SIMPLE)
        field.right = ButtonRect(combo).left;
    return field;
}

LRESULT ToList(const ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    return s.list ? SendMessageA(s.list, message, wParam, lParam) : CB_ERR;
}

int Current(const ComboState& s) { return static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0)); }

std::string ItemText(const ComboState& s, int index)
{
    const LRESULT length = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0 || !HasStrings(s))
        return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
    ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), static_cast<size_t>(length));
}

void Notify(HWND combo, UINT code) { NotifyParent(combo, code); }

// A combo out of sight (on a hidden page) is painted whole when it is
// shown: its changes until then need no repainting.
void RepaintCombo(HWND combo)
{
    if (IsWindowVisible(combo))
        InvalidateRect(combo, nullptr, TRUE);
}

// The field shows the selection: the edit's text, or the painted face.
void ShowSelection(HWND combo, ComboState& s)
{
    if (s.edit) {
        const int current = Current(s);
        SetWindowTextA(s.edit, current >= 0 ? ItemText(s, current).c_str() : "");
        SendMessageA(s.edit, EM_SETSEL, 0, -1);
    }
    RepaintCombo(combo);
}

void PlaceEdit(HWND combo, ComboState& s)
{
    if (!s.edit)
        return;
    const RECT f = FieldRect(combo);
    MoveWindow(s.edit, f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2, TRUE);
}

void PlaceSimpleList(HWND combo, ComboState& s)
{
    RECT r;
    GetClientRect(combo, &r);
    MoveWindow(s.list, 0, FaceHeight(s), r.right, std::max<LONG>(0, r.bottom - FaceHeight(s)), TRUE);
}

// ----------------------------------------------------------- the drop list

RECT DroppedListRect(HWND combo, const ComboState& s)
{
    RECT w;
    GetWindowRect(combo, &w);
    const int width = std::max<int>(w.right - w.left, s.droppedWidth);
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
    // The list shows whole items: one that would stick out below the
    // dropped height is left to the scroll bar (unless CBS_NOINTEGRALHEIGHT).
    const bool integral = !(s.style & CBS_NOINTEGRALHEIGHT);
    int itemsHeight = 0;
    for (int i = 0; i < std::max(1, count); ++i) {
        const int itemHeight = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
        if (integral && i > 0 && itemsHeight + itemHeight > s.droppedHeight)
            break;
        itemsHeight += itemHeight;
        if (itemsHeight >= s.droppedHeight)
            break;
    }
    const int height = std::min(std::max(itemsHeight, s.fieldHeight), std::max(s.droppedHeight, s.fieldHeight)) + 2;
    RECT r{w.left, w.bottom, w.left + width, w.bottom + height};
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && w.top - height >= 0)
        OffsetRect(&r, 0, -(height + (w.bottom - w.top)));
    return r;
}

void Open(HWND combo, ComboState& s, bool buttonDown)
{
    if (s.dropped || Kind(s) == CBS_SIMPLE || !s.list)
        return;
    Notify(combo, CBN_DROPDOWN);
    if (!IsWindow(combo))
        return;
    s.dropped = true;
    s.selectionAtOpen = Current(s);
    const RECT r = DroppedListRect(combo, s);
    SetWindowPos(s.list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    BeginComboListTracking(s.list, buttonDown);
    SetCapture(s.list);
    RepaintCombo(combo);
}

void Close(HWND combo, ComboState& s, bool accepted)
{
    if (!s.dropped)
        return;
    s.dropped = false;
    s.buttonPressed = false;
    if (GetCapture() == s.list)
        ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    const bool changed = Current(s) != s.selectionAtOpen;
    if (!accepted && changed)
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selectionAtOpen), 0);
    Notify(combo, accepted ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(combo, CBN_CLOSEUP);
    ShowSelection(combo, s);
    if (accepted && changed)
        Notify(combo, CBN_SELCHANGE);
}

// A selection made while the list is closed (keys), reported at once.
void SelectWhileClosed(HWND combo, ComboState& s, int index)
{
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    if (index == Current(s))
        return;
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelection(combo, s);
    Notify(combo, CBN_SELENDOK);
    Notify(combo, CBN_SELCHANGE);
}

void KeyDown(HWND combo, ComboState& s, UINT key)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (s.dropped)
            Close(combo, s, true);
        else
            Open(combo, s, false);
        return;
    }
    if (s.dropped) {
        if (key == VK_RETURN)
            Close(combo, s, true);
        else if (key == VK_ESCAPE)
            Close(combo, s, false);
        else {
            const int before = Current(s);
            SendMessageA(s.list, WM_KEYDOWN, key, 0);
            if (Current(s) != before) {
                ShowSelection(combo, s);
                Notify(combo, CBN_SELCHANGE);
            }
        }
        return;
    }
    if (s.extendedUI && key == VK_DOWN) {
        Open(combo, s, false);
        return;
    }
    const int current = Current(s);
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
    switch (key) {
    case VK_UP:
    case VK_LEFT: SelectWhileClosed(combo, s, current < 0 ? 0 : current - 1); break;
    case VK_DOWN:
    case VK_RIGHT: SelectWhileClosed(combo, s, current + 1); break;
    case VK_PRIOR: SelectWhileClosed(combo, s, current - 8); break;
    case VK_NEXT: SelectWhileClosed(combo, s, current + 8); break;
    case VK_HOME: SelectWhileClosed(combo, s, 0); break;
    case VK_END: SelectWhileClosed(combo, s, count - 1); break;
    default: break;
    }
}

// The edit of an editable combo hands the combo's keys to it: F4, Alt+Up
// and Alt+Down, the arrows, and Enter and Escape while the list is open.
constexpr char kEditProcProp[] = "ComboEditProc";

LRESULT CALLBACK ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(edit, kEditProcProp));
    HWND combo = GetParent(edit);
    ComboState* s = combo ? ComboStateOf(combo) : nullptr;
    if (s && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        const bool listKey = wParam == VK_F4 || wParam == VK_UP || wParam == VK_DOWN ||
                             (s->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE));
        if (listKey) {
            KeyDown(combo, *s, static_cast<UINT>(wParam));
            return 0;
        }
    }
    if (message == WM_NCDESTROY)
        RemovePropA(edit, kEditProcProp);
    return previous ? CallWindowProcA(previous, edit, message, wParam, lParam)
                    : DefWindowProcA(edit, message, wParam, lParam);
}

void Character(HWND combo, ComboState& s, unsigned char ch)
{
    if (!HasStrings(s) || ch < 0x20)
        return;
    const char prefix[2] = {static_cast<char>(ch), 0};
    const int found = static_cast<int>(ToList(s, LB_FINDSTRING, static_cast<WPARAM>(Current(s)),
                                              reinterpret_cast<LPARAM>(prefix)));
    if (found < 0)
        return;
    if (s.dropped) {
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        ShowSelection(combo, s);
        Notify(combo, CBN_SELCHANGE);
    } else {
        SelectWhileClosed(combo, s, found);
    }
}

// ---------------------------------------------------------------- painting

void PaintField(HWND combo, ComboState& s, HDC dc)
{
    RECT field = FieldRect(combo);
    const int current = Current(s);
    const bool highlight = s.focused && !s.dropped && Kind(s) == CBS_DROPDOWNLIST;
    const bool disabled = !IsWindowEnabled(combo);
    HBRUSH back = ParentColours(combo, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &field, back);
    if (OwnerDraw(s)) {
        const UINT id = static_cast<UINT>(GetDlgCtrlID(combo));
        UINT state = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
        RECT item = field;
        InflateRect(&item, -1, -1);
        DRAWITEMSTRUCT d{ODT_COMBOBOX, id, static_cast<UINT>(current), ODA_DRAWENTIRE, state, combo, dc, item,
                         current >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, current, 0)) : 0};
        SendMessageA(GetParent(combo), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
        return;
    }
    RECT item = field;
    InflateRect(&item, -1, -1);
    if (highlight) {
        FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (disabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (current >= 0) {
        HGDIOBJ old = SelectObject(dc, FontOrDefault(s.font));
        SetBkMode(dc, TRANSPARENT);
        RECT text = item;
        text.left += 2;
        const std::string t = ItemText(s, current);
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    if (highlight)
        DrawFocusRect(dc, &item);
}

void Paint(HWND combo, ComboState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(combo, &ps);
    RECT r;
    GetClientRect(combo, &r);
    RECT face{0, 0, r.right, FaceHeight(s)};
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT);
    if (!s.edit)
        PaintField(combo, s, dc);
    if (Kind(s) != CBS_SIMPLE) {
        RECT button = ButtonRect(combo);
        FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
        const bool pressed = s.dropped || s.buttonPressed;
        if (pressed)
            FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
        else
            DrawEdge(dc, &button, EDGE_RAISED, BF_RECT);
        DrawArrowGlyph(dc, button, 1, !IsWindowEnabled(combo), pressed ? 1 : 0);
    }
    EndPaint(combo, &ps);
}

// ------------------------------------------------------------ creation

bool Create(HWND combo, ComboState& s, const CREATESTRUCTA& cs)
{
    const HWND parent = GetParent(combo);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(combo));
    s.fieldHeight = [&] {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FontOrDefault(s.font));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return std::max<int>(1, tm.tmHeight);
    }();
    if (OwnerDraw(s) && parent) {
        MEASUREITEMSTRUCT m{ODT_COMBOBOX, id, static_cast<UINT>(-1), 0, static_cast<UINT>(s.fieldHeight), 0};
        SendMessageA(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&m));
        s.fieldHeight = static_cast<int>(std::max(1u, m.itemHeight));
    }
    DWORD listStyle = WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_COMBOBOX;
    if (s.style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (s.style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (s.style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (s.style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (s.style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    if (Kind(s) == CBS_SIMPLE) {
        s.list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0,
                                 combo, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), nullptr, combo);
    } else {
        s.droppedHeight = std::max(cs.cy - FaceHeight(s), s.fieldHeight);
        s.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | WS_BORDER | listStyle, 0, 0,
                                 std::max(1, cs.cx), s.droppedHeight, combo, nullptr, nullptr, combo);
    }
    if (!s.list)
        return false;
    if (Kind(s) != CBS_DROPDOWNLIST) {
        s.edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, combo,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
        if (s.edit) {
            SetPropA(s.edit, kEditProcProp,
                     reinterpret_cast<HANDLE>(SetWindowLongPtrA(s.edit, GWL_WNDPROC,
                                                                reinterpret_cast<LONG_PTR>(ComboEditProc))));
            if (s.font)
                SendMessageA(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
        }
    }
    if (Kind(s) != CBS_SIMPLE) {
        RECT w;
        GetWindowRect(combo, &w);
        SetWindowPos(combo, nullptr, 0, 0, w.right - w.left, FaceHeight(s),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

void Relayout(HWND combo, ComboState& s)
{
    PlaceEdit(combo, s);
    if (Kind(s) == CBS_SIMPLE && s.list)
        PlaceSimpleList(combo, s);
    RepaintCombo(combo);
}

// After an item change that may touch the selection.
LRESULT AfterChange(HWND combo, ComboState& s, LRESULT result)
{
    if (s.dropped)
        SetWindowPos(s.list, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RepaintCombo(combo);
    return result;
}

LRESULT CALLBACK ComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState* sp = ComboStateOf(combo);
    if (message == WM_NCCREATE) {
        sp = AttachControlState<ComboState>(combo);
        sp->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->style);
        // Scroll bar styles are meant for the list: the combo itself
        // shows none.
        if (sp->style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongPtrA(combo, GWL_STYLE, static_cast<LONG_PTR>(sp->style & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProcA(combo, message, wParam, lParam);
    }
    if (!sp)
        return DefWindowProcA(combo, message, wParam, lParam);
    ComboState& s = *sp;
    switch (message) {
    case WM_CREATE:
        if (s.style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowPos(combo, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (!Create(combo, s, *reinterpret_cast<const CREATESTRUCTA*>(lParam)))
            return -1;
        Relayout(combo, s);
        return 0;
    case WM_DESTROY:
        s.dropped = false; // no pick ends while the list goes
        if (s.list && IsWindow(s.list))
            DestroyWindow(s.list);
        s.list = nullptr;
        return 0;
    case WM_NCDESTROY:
        DetachControlState<ComboState>(combo);
        return DefWindowProcA(combo, message, wParam, lParam);
    case WM_SIZE: Relayout(combo, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(combo, s); return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.edit)
            SendMessageA(s.edit, WM_SETFONT, wParam, lParam);
        if (s.list)
            SendMessageA(s.list, WM_SETFONT, wParam, lParam);
        RepaintCombo(combo);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_ENABLE: RepaintCombo(combo); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTMESSAGE : 0);
    case WM_SETFOCUS:
        if (s.edit) {
            SetFocus(s.edit);
            return 0;
        }
        s.focused = true;
        RepaintCombo(combo);
        Notify(combo, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s.edit)
            return 0;
        s.focused = false;
        Close(combo, s, false);
        RepaintCombo(combo);
        Notify(combo, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT button = ButtonRect(combo);
        if (GetFocus() != combo && !(s.edit && GetFocus() == s.edit))
            SetFocus(combo);
        if (Kind(s) == CBS_DROPDOWNLIST || PtInRect(&button, p)) {
            if (s.dropped)
                Close(combo, s, true);
            else
                Open(combo, s, true);
        }
        return 0;
    }
    case WM_KEYDOWN: KeyDown(combo, s, static_cast<UINT>(wParam)); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            if (s.dropped)
                Close(combo, s, true);
            else
                Open(combo, s, false);
            return 0;
        }
        return DefWindowProcA(combo, message, wParam, lParam);
    case WM_CHAR:
        if (s.edit)
            return SendMessageA(s.edit, message, wParam, lParam);
        Character(combo, s, static_cast<unsigned char>(wParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: // the edit's colours are the combo's parent's choice
        return reinterpret_cast<LRESULT>(ParentColours(combo, reinterpret_cast<HDC>(wParam), message));
    case WM_COMMAND:
        if (s.edit && reinterpret_cast<HWND>(lParam) == s.edit) {
            switch (HIWORD(wParam)) {
            case EN_CHANGE: Notify(combo, CBN_EDITCHANGE); break;
            case EN_UPDATE: Notify(combo, CBN_EDITUPDATE); break;
            case EN_SETFOCUS:
                s.focused = true;
                Notify(combo, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                s.focused = false;
                Close(combo, s, false);
                Notify(combo, CBN_KILLFOCUS);
                break;
            default: break;
            }
        }
        return 0;
    case WM_SETTEXT:
        if (s.edit)
            return SendMessageA(s.edit, message, wParam, lParam);
        {
            const LRESULT found = ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
            ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection(combo, s);
            return found >= 0 ? TRUE : CB_ERR;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s.edit)
            return SendMessageA(s.edit, message, wParam, lParam);
        const int current = Current(s);
        const std::string t = current >= 0 ? ItemText(s, current) : std::string();
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(t.size());
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const size_t n = std::min(t.size(), static_cast<size_t>(wParam - 1));
        std::copy_n(t.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    // ---------------------------------------------------------- the items
    case CB_ADDSTRING: return AfterChange(combo, s, ToList(s, LB_ADDSTRING, wParam, lParam));
    case CB_INSERTSTRING: return AfterChange(combo, s, ToList(s, LB_INSERTSTRING, wParam, lParam));
    case CB_DELETESTRING: {
        const bool wasCurrent = static_cast<int>(wParam) == Current(s);
        const LRESULT r = ToList(s, LB_DELETESTRING, wParam, lParam);
        if (wasCurrent)
            ShowSelection(combo, s);
        return AfterChange(combo, s, r);
    }
    case CB_RESETCONTENT:
        ToList(s, LB_RESETCONTENT, 0, 0);
        if (s.edit)
            SetWindowTextA(s.edit, "");
        return AfterChange(combo, s, CB_OKAY);
    case CB_GETCOUNT: return ToList(s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return Current(s);
    case CB_SETCURSEL: {
        const LRESULT r = ToList(s, LB_SETCURSEL, wParam, 0);
        ShowSelection(combo, s);
        return r;
    }
    case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        const LRESULT r = ToList(s, LB_SELECTSTRING, wParam, lParam);
        if (r >= 0)
            ShowSelection(combo, s);
        return r;
    }
    case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(s, LB_GETTOPINDEX, wParam, lParam);
    case CB_SETTOPINDEX: return ToList(s, LB_SETTOPINDEX, wParam, lParam);
    case CB_INITSTORAGE: return ToList(s, LB_INITSTORAGE, wParam, lParam);
    // ------------------------------------------------------- the drop list
    case CB_SHOWDROPDOWN:
        if (wParam)
            Open(combo, s, false);
        else
            Close(combo, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        RECT* out = reinterpret_cast<RECT*>(lParam);
        if (!out)
            return CB_ERR;
        GetWindowRect(combo, out);
        out->right = std::max<LONG>(out->right, out->left + s.droppedWidth);
        out->bottom = out->top + FaceHeight(s) + s.droppedHeight;
        return TRUE;
    }
    case CB_SETDROPPEDWIDTH:
        s.droppedWidth = std::max(0, static_cast<int>(wParam));
        return s.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT w;
        GetWindowRect(combo, &w);
        return std::max<int>(w.right - w.left, s.droppedWidth);
    }
    case CB_SETEXTENDEDUI: s.extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s.extendedUI ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? s.fieldHeight : ToList(s, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            if (LOWORD(lParam) == 0)
                return CB_ERR;
            s.fieldHeight = LOWORD(lParam);
            if (Kind(s) != CBS_SIMPLE) {
                RECT w;
                GetWindowRect(combo, &w);
                SetWindowPos(combo, nullptr, 0, 0, w.right - w.left, FaceHeight(s),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            Relayout(combo, s);
            return CB_OKAY;
        }
        return ToList(s, LB_SETITEMHEIGHT, wParam, lParam);
    // ------------------------------------------------------------ the edit
    case CB_LIMITTEXT:
        if (!s.edit)
            return CB_ERR;
        SendMessageA(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL: return s.edit ? SendMessageA(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        SendMessageA(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<short>(HIWORD(lParam)));
        return TRUE;
    default: return DefWindowProcA(combo, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void ComboListPicked(HWND combo, bool accepted)
{
    ComboState* s = ComboStateOf(combo);
    if (!s)
        return;
    if (Kind(*s) == CBS_SIMPLE) { // the list always shows: a pick only changes the selection
        if (accepted) {
            ShowSelection(combo, *s);
            Notify(combo, CBN_SELCHANGE);
        }
        return;
    }
    Close(combo, *s, accepted);
}

void RegisterComboBoxClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_PARENTDC;
    wc.lpfnWndProc = ComboBoxProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ComboBox";
    RegisterClassExA(&wc);
}

} // namespace winsys
