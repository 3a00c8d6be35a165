// The keyboard interface of dialogs: tab order, groups, the default
// button, Enter and Escape, and mnemonics.
#include "Platform/Window/DialogManager.h"
#include "Platform/Window/WindowStyle.h"

#include "Platform/Window/BasicControls.h"

#include <cctype>
#include <strings.h>
#include <string>
#include <vector>

using namespace winsys;

namespace {

// The controls of a dialog in tab order: its children in z-order, with the
// children of a WS_EX_CONTROLPARENT child standing in for it.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A container without children falls to the other branch and is listed as a control
        // itself.
        if ((GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && GetWindow(child, GW_CHILD))
            CollectControls(child, out);
        else
            out.push_back(child);
    }
}

std::vector<HWND> ControlsOf(HWND dialog)
{
    std::vector<HWND> out;
    CollectControls(dialog, out);
    return out;
}

// By the style bits, so that a dialog's controls count before it shows.
bool Usable(HWND control) { return (StyleOf(control) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// Passing the key and message lets a control decide for that one keystroke; without them it
// describes itself in general.
UINT CodeOf(HWND control, WPARAM key = 0, LPMSG msg = nullptr)
{
    return static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)));
}

bool IsPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The -1 for an unlisted window is relied on by the callers, which turn it into a start at either
// end of the list.
int IndexOf(const std::vector<HWND>& list, HWND window)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == window)
            return static_cast<int>(i);
    return -1;
}

void Command(HWND dialog, int id, HWND control)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The letter a caption marks with "&" ("&&" is a plain "&"), or 0.
char MnemonicOf(HWND control)
{
    char text[256];
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        // A "&" at the very end yields 0, the same as no mnemonic.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
    }
    return 0;
}

// Acts on the control whose caption marks `ch`, searching after `from`.
bool HandleMnemonic(HWND dialog, HWND from, unsigned char ch)
{
    const char wanted = static_cast<char>(std::tolower(ch));
    if (!wanted)
        return false;
    const std::vector<HWND> controls = ControlsOf(dialog);
    const int n = static_cast<int>(controls.size());
    const int start = IndexOf(controls, from);
    for (int step = 1; step <= n; ++step) {
        // Starts after the given control and ends on it: from index 3 of 5 the order is 4, 0, 1,
        // 2, 3, so controls sharing a letter take turns. An unlisted start is -1, which makes the
        // first step land on 0.
        HWND control = controls[static_cast<size_t>((start + step + n) % n)];
        if (!Usable(control) || MnemonicOf(control) != wanted)
            continue;
        const UINT code = CodeOf(control);
        if (code & DLGC_STATIC) {
            char cls[16];
            GetClassNameA(control, cls, sizeof cls);
            // With this style "&" is ordinary text. The class is compared as well, because the
            // same bit has other meanings in other classes.
            if ((StyleOf(control) & SS_NOPREFIX) && strcasecmp(cls, "Static") == 0)
                continue;
            // A label hands the focus to the control after it.
            if (HWND next = GetNextDlgTabItem(dialog, control, FALSE))
                SetDialogFocus(dialog, next);
            return true;
        }
        if (IsPushButton(code)) {
            SendMessageA(control, BM_CLICK, 0, 0);
            return true;
        }
        SetDialogFocus(dialog, control);
        // Radio buttons and check boxes get here, since push buttons were dealt with above; they
        // take the focus first and are then clicked.
        if (code & DLGC_BUTTON)
            SendMessageA(control, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// A focused, enabled push button wins over the default one. Otherwise the dialog's default id is
// used, or IDOK when it reports none, and the command is sent even if no control has that id. A
// disabled default button swallows the key.
void PressEnter(HWND dialog)
{
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) && IsPushButton(CodeOf(focus)) && IsWindowEnabled(focus)) {
        Command(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
        return;
    Command(dialog, id, button);
}

// The command goes out even when the dialog has no Cancel control; a disabled one blocks it.
void PressEscape(HWND dialog)
{
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel))
        return;
    Command(dialog, IDCANCEL, cancel);
}

void MoveInGroup(HWND dialog, HWND focus, bool previous)
{
    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
    if (!next || next == focus)
        return;
    SetDialogFocus(dialog, next);
    const UINT code = CodeOf(next);
    // Moving onto a radio button also selects it. One that is already checked is not clicked
    // again, so the dialog gets no needless notification.
    if ((code & DLGC_RADIOBUTTON) && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageA(next, BM_CLICK, 0, 0);
}

} // namespace

namespace winsys {

void SetDialogFocus(HWND dialog, HWND control)
{
    if (!control || !IsChild(dialog, control))
        return;
    SetFocus(control);
    // The control's focus handling may have passed the focus on, so the text is selected only if
    // it really stayed here.
    if (GetFocus() == control && (CodeOf(control) & DLGC_HASSETSEL))
        SendMessageA(control, EM_SETSEL, 0, -1);
    // Comes last because the default look depends on where the focus ended up.
    ShowDefaultButton(dialog);
}

// Keeps the default look on a single push button: the focused one, or else the one with the
// dialog's default id. Only the drawing style moves; defId is left alone, so the look returns to
// that button once the focus leaves push buttons.
void ShowDefaultButton(HWND dialog)
{
    DialogInfo* info = DialogInfoOf(dialog);
    HWND look = GetFocus();
    if (!look || !IsChild(dialog, look) || !IsPushButton(CodeOf(look)))
        look = info && info->defId ? GetDlgItem(dialog, info->defId) : nullptr;
    for (HWND control : ControlsOf(dialog)) {
        const UINT code = CodeOf(control);
        if (!IsPushButton(code))
            continue;
        const bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        // Buttons that already look right are skipped, which avoids redrawing them at each focus
        // change.
        if (isDefault == (control == look))
            continue;
        const DWORD style = StyleOf(control);
        // Replaces the button type and keeps the other low style bits; the high word holds window
        // styles and is masked off.
        SendMessageA(control, BM_SETSTYLE,
                     (style & 0xFFFF & ~BS_TYPEMASK) | (control == look ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
    }
}

} // namespace winsys

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> controls = ControlsOf(dialog);
    const int n = static_cast<int>(controls.size());
    if (n == 0)
        return nullptr;
    int at = control ? IndexOf(controls, control) : -1;
    if (at < 0)
        at = previous ? 0 : n - 1; // so that the first step lands on the first (or last) control
    for (int step = 1; step <= n; ++step) {
        // The added n keeps the index positive when going backwards: with 4 controls, from 0, the
        // first step gives -1, then 3. The last step comes back to the start itself.
        HWND candidate = controls[static_cast<size_t>(((previous ? at - step : at + step) % n + n) % n)];
        if ((StyleOf(candidate) & WS_TABSTOP) && Usable(candidate))
            return candidate;
    }
    // Nothing can take a tab stop: the caller gets its own control back, or null if it passed
    // null.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> controls = ControlsOf(dialog);
    const int n = static_cast<int>(controls.size());
    if (n == 0)
        return nullptr;
    int at = control ? IndexOf(controls, control) : -1;
    if (at < 0)
        return controls.front();
    // The group runs from the nearest WS_GROUP control at or before this
    // one up to the next WS_GROUP control.
    int first = at;
    while (first > 0 && !(StyleOf(controls[static_cast<size_t>(first)]) & WS_GROUP))
        --first;
    int end = at + 1;
    while (end < n && !(StyleOf(controls[static_cast<size_t>(end)]) & WS_GROUP))
        ++end;
    const int size = end - first;
    for (int step = 1; step < size; ++step) {
        // Wraps inside the group: for a group at indexes 3 to 5, next from 5 gives offset 0, index
        // 3, and previous from 3 gives offset 2, index 5.
        const int offset = ((at - first + (previous ? -step : step)) % size + size) % size;
        HWND candidate = controls[static_cast<size_t>(first + offset)];
        if (Usable(candidate))
            return candidate;
    }
    // No other usable member; MoveInGroup takes the same control coming back as no move.
    return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !dialog || !IsWindow(dialog) || !msg->hwnd)
        return FALSE;
    // Messages for other windows are left to the caller's loop, which must dispatch them itself.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const UINT code = CodeOf(msg->hwnd, msg->wParam, msg);
        // The control claims this key, so it skips the dialog keys and is dispatched normally
        // below.
        if (code & DLGC_WANTMESSAGE)
            break;
        HWND focus = GetFocus();
        if (!focus || !IsChild(dialog, focus))
            focus = msg->hwnd == dialog ? nullptr : msg->hwnd;
        switch (msg->wParam) {
        case VK_TAB:
            // Leaves only the inner switch; the key then reaches the control through the dispatch
            // at the end.
            if (code & DLGC_WANTTAB)
                break;
            // Sent as a message rather than moved directly, so the dialog procedure can take over
            // the tab order.
            SendMessageA(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS)
                break;
            if (focus)
                MoveInGroup(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            return TRUE;
        case VK_RETURN: PressEnter(dialog); return TRUE;
        case VK_ESCAPE: PressEscape(dialog); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        const UINT code = CodeOf(msg->hwnd, msg->wParam, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        // A tab character is dropped unless the control asked for tabs.
        if (msg->wParam == '\t' && !(code & DLGC_WANTTAB))
            return TRUE;
        if (HandleMnemonic(dialog, msg->hwnd, static_cast<unsigned char>(msg->wParam)))
            return TRUE;
        break;
    }
    // With Alt held the control is not asked first, so mnemonics work even from an edit field that
    // wants characters.
    case WM_SYSCHAR:
        if (HandleMnemonic(dialog, msg->hwnd, static_cast<unsigned char>(msg->wParam)))
            return TRUE;
        break;
    default: break;
    }
    // Whatever was not used above is dispatched here, so after TRUE the caller must not dispatch
    // the message again.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
