// The message box: a modal dialog laid out from its text, with the icon
// and the buttons of its type.
#include "Platform/Window/DialogManager.h"

#include "Platform/Window/BasicControls.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace winsys;

namespace {

// Shows a modal box whose controls and size follow from its text and type bits. MessageBoxA turns
// the type into a BoxContent on its own stack, passes the address as the dialog's creation
// parameter and blocks until MessageBoxProc ends the dialog with a button id. On WM_INITDIALOG the
// procedure keeps that pointer in DWLP_USER for later messages, and LayOut creates the text and
// buttons and replaces the template's size. The icon is no control: it is drawn on each WM_PAINT.
constexpr int kMargin = 12, kIconSize = 32, kIconGap = 12;
constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6, kButtonTop = 14;

// Owned by MessageBoxA and only read by the dialog. The button list is never empty, so index 0
// always names a button.
struct BoxContent {
    std::string text;
    // Left to right; each id is both the control id and the value MessageBoxA returns.
    std::vector<int> buttons;
    int defaultIndex = 0;
    LPCSTR icon = nullptr; // IDI_ name, or null for none
};

std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

const char* ButtonText(int id)
{
    switch (id) {
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "OK";
    }
}

LPCSTR IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

HWND AddControl(HWND box, LPCSTR cls, LPCSTR text, DWORD style, const RECT& r, int id)
{
    HWND control = CreateWindowExA(WS_EX_NOPARENTNOTIFY, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, box,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    // Children do not take over the parent's font. They must get the one MeasureText used, or the
    // text would not fit its rectangle.
    if (control)
        SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(SendMessageA(box, WM_GETFONT, 0, 0)), FALSE);
    return control;
}

// Measures the wrapped text in the box's font.
SIZE MeasureText(HWND box, const std::string& text, int maxWidth)
{
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
    RECT r{0, 0, maxWidth, 0};
    // DT_CALCRECT only sizes r and draws nothing. DT_NOPREFIX matches the SS_NOPREFIX of the text
    // control, so an ampersand is measured as the character it is shown as.
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    // A word too long to break can widen r beyond maxWidth, hence the limit.
    return SIZE{std::min<LONG>(r.right - r.left, maxWidth), r.bottom - r.top};
}

void LayOut(HWND box, const BoxContent& content)
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int textLeft = kMargin + (content.icon ? kIconSize + kIconGap : 0);
    // At most five eighths of the work area, but at least 160 pixels. With an icon and a work area
    // 1920 wide: 1200 - 56 - 12 = 1132.
    const int maxText = std::max(160, static_cast<int>(work.right - work.left) * 5 / 8 - textLeft - kMargin);
    const SIZE text = MeasureText(box, content.text, maxText);
    const int contentHeight = std::max<int>(text.cy, content.icon ? kIconSize : 0);
    // Text lower than the icon is centred beside it: 13 pixels of text give 12 + (32 - 13) / 2 =
    // 21. Taller text starts at the margin.
    const int textTop = kMargin + (contentHeight - text.cy) / 2;
    AddControl(box, "Static", content.text.c_str(), SS_LEFT | SS_NOPREFIX | WS_GROUP,
               RECT{textLeft, textTop, textLeft + text.cx, textTop + text.cy}, kMessageBoxTextId);

    const int count = static_cast<int>(content.buttons.size());
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    // The wider of text and button row decides. Three buttons take 3 * 75 + 2 * 6 = 237 pixels, so
    // such a box is at least 261 wide inside.
    const int clientWidth = std::max(textLeft + static_cast<int>(text.cx) + kMargin, rowWidth + 2 * kMargin);
    const int buttonTop = kMargin + contentHeight + kButtonTop;
    int x = (clientWidth - rowWidth) / 2;
    for (int i = 0; i < count; ++i) {
        // WS_GROUP on the first button alone ends the text's group and makes the buttons one group
        // of their own.
        const DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == content.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        AddControl(box, "Button", ButtonText(content.buttons[static_cast<size_t>(i)]), style,
                   RECT{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight}, content.buttons[static_cast<size_t>(i)]);
        x += kButtonWidth + kButtonGap;
    }

    RECT frame{0, 0, clientWidth, buttonTop + kButtonHeight + kMargin};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(box, GWL_EXSTYLE)));
    // The size must be set before the centring below, which reads it back with GetWindowRect.
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(box, DM_REPOSITION, 0, 0);
    // Centred over the owner, or on the screen.
    RECT self, around;
    GetWindowRect(box, &self);
    HWND owner = GetWindow(box, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &around))
        around = work;
    const LONG w = self.right - self.left, h = self.bottom - self.top;
    // The left edge is limited last, so a box wider than the work area keeps its left side
    // visible. For a box 400 wide, an owner from 1700 to 2000 and a work area ending at 1920, 1650
    // becomes 1520.
    const LONG left = std::max(work.left, std::min(around.left + (around.right - around.left - w) / 2, work.right - w));
    const LONG top = std::max(work.top, std::min(around.top + (around.bottom - around.top - h) / 2, work.bottom - h));
    SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Escape and the close box answer Cancel where there is one, and OK when
// OK is the only button.
int EscapeAnswer(const BoxContent& content)
{
    for (int id : content.buttons)
        if (id == IDCANCEL)
            return IDCANCEL;
    // 0 is no button id, so WM_COMMAND ignores it: a Yes/No box stays open on Escape.
    return content.buttons.size() == 1 ? content.buttons.front() : 0;
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so the other messages check it first.
    const auto* content = reinterpret_cast<const BoxContent*>(GetWindowLongPtrA(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        content = reinterpret_cast<const BoxContent*>(lParam);
        SetWindowLongPtrA(box, DWLP_USER, lParam);
        if (DialogInfo* info = DialogInfoOf(box))
            info->isMessageBox = true;
        LayOut(box, *content);
        const int def = content->buttons[static_cast<size_t>(content->defaultIndex)];
        SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(def), 0);
        SetDialogFocus(box, GetDlgItem(box, def));
        return FALSE; // the focus is set
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(box, &ps);
        if (content && content->icon)
            DrawIcon(dc, kMargin, kMargin, LoadIconA(nullptr, content->icon));
        EndPaint(box, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!content)
            return FALSE;
        int id = LOWORD(wParam);
        // Cancel can arrive without a Cancel button, from Escape or the close box; in a box with
        // only OK it becomes IDOK.
        if (id == IDCANCEL && !GetDlgItem(box, IDCANCEL))
            id = EscapeAnswer(*content);
        // Ids outside the list, such as that of the text control, do not end the dialog.
        if (std::find(content->buttons.begin(), content->buttons.end(), id) != content->buttons.end())
            EndDialog(box, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    BoxContent content;
    content.text = text ? text : "";
    content.buttons = ButtonsOf(type);
    // The default button is held in bits 8 to 11: MB_DEFBUTTON2 is 0x100 and gives index 1. An
    // index past the last button, such as the third of a Yes/No box, falls back to the first.
    content.defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (content.defaultIndex >= static_cast<int>(content.buttons.size()))
        content.defaultIndex = 0;
    content.icon = IconOf(type);

    DialogTemplate tmpl;
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    tmpl.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    // A provisional size in dialog units; LayOut sets the real one in pixels.
    tmpl.cx = 100;
    tmpl.cy = 40;
    tmpl.caption = caption ? caption : "Error";
    tmpl.fontFace = "Tahoma";
    tmpl.fontPointSize = 8;
    // Passing the address of a local is sound because the call returns only after the dialog has
    // ended.
    const INT_PTR answer = DialogBoxIndirectParamA(nullptr, tmpl, owner, MessageBoxProc,
                                                   reinterpret_cast<LPARAM>(&content));
    // A dialog that could not be made answers 0 or -1; both become 0.
    return answer > 0 ? static_cast<int>(answer) : 0;
}
