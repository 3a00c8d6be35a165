// The dialog manager: the dialog class, dialogs built from templates,
// modal loops, EndDialog, the default dialog procedure and dialog units.
#include "Platform/Window/DialogManager.h"

#include "Platform/Kernel/WinMath.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/BasicControls.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

using namespace winsys;

namespace {

constexpr char kDialogClass[] = "#32770";
constexpr long kSystemBaseX = 8, kSystemBaseY = 16;

// Maps each dialog window to its state. Entries are held by pointer so that a DialogInfo keeps its
// address when the map grows. The lock covers the map alone, not the fields of an entry.
struct DialogRegistry {
    std::mutex lock;
    std::unordered_map<HWND, std::unique_ptr<DialogInfo>> dialogs;
};

DialogRegistry& Registry()
{
    // Never deleted, so windows destroyed during program exit can still reach it.
    static auto* registry = new DialogRegistry();
    return *registry;
}

// Safe to repeat: an existing entry is returned unchanged. It is called on WM_NCCREATE and again
// once the window exists, which also covers a template class whose procedure did not make the
// entry.
DialogInfo* EnsureInfo(HWND dialog)
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    auto& slot = Registry().dialogs[dialog];
    if (!slot)
        slot = std::make_unique<DialogInfo>();
    return slot.get();
}

void ForgetInfo(HWND dialog)
{
    // Takes the entry out under the lock and releases it, with its font, after the lock is
    // dropped.
    std::unique_ptr<DialogInfo> gone;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        auto it = Registry().dialogs.find(dialog);
        if (it == Registry().dialogs.end())
            return;
        gone = std::move(it->second);
        Registry().dialogs.erase(it);
    }
    // Covers the font made from the template only; one that the application set with WM_SETFONT
    // stays the application's.
    if (gone->ownedFont)
        DeleteObject(gone->ownedFont);
}

thread_local ModalDialogObserver t_observer;

// Base units of a template: fixed per point size, so that layouts do not
// depend on font rendering.
SIZE BaseUnitsOf(const DialogTemplate& tmpl)
{
    if (tmpl.fontFace.empty())
        return SIZE{kSystemBaseX, kSystemBaseY};
    const double points = tmpl.fontPointSize > 0 ? tmpl.fontPointSize : 8;
    // A 9-point font gives 6.75 and 14.625, rounded to 7 x 15 pixels. The lower limit of 1 keeps a
    // tiny font from collapsing the layout.
    return SIZE{static_cast<LONG>(std::max(1L, std::lround(6.0 * points / 8.0))),
                static_cast<LONG>(std::max(1L, std::lround(13.0 * points / 8.0)))};
}

HFONT FontOf(const DialogTemplate& tmpl)
{
    if (tmpl.fontFace.empty())
        return nullptr;
    const int points = tmpl.fontPointSize > 0 ? tmpl.fontPointSize : 8;
    // The negative height asks for character height rather than cell height, at 96 dots per inch:
    // 8 points become -11.
    return CreateFontA(-MulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       tmpl.fontFace.c_str());
}

RECT ToPixels(SIZE base, short x, short y, short cx, short cy)
{
    // Converts the edges, not the sizes, so neighbours in dialog units still touch after rounding.
    // With a base width of 7, x 2 and cx 1 run from pixel 4 to 5, and a control at x 3 starts at
    // 5.
    RECT r{x, y, x + cx, y + cy};
    r.left = MulDiv(r.left, base.cx, 4);
    r.right = MulDiv(r.right, base.cx, 4);
    r.top = MulDiv(r.top, base.cy, 8);
    r.bottom = MulDiv(r.bottom, base.cy, 8);
    return r;
}

// Centres a top-level dialog over its owner, or on the work area, and
// keeps it on the screen.
void CentreDialog(HWND dialog, HWND owner)
{
    RECT self, around, work;
    GetWindowRect(dialog, &self);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &around))
        around = work;
    const LONG width = self.right - self.left, height = self.bottom - self.top;
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    // The lower bound is applied last, so a dialog larger than the work area keeps its top left
    // corner in view. For a work area of 0 to 800 and a width of 300, x is held between 0 and 500.
    x = std::max(work.left, std::min(x, work.right - width));
    y = std::max(work.top, std::min(y, work.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Remembers the focused control only if it is inside the dialog, so a focus that has already moved
// elsewhere does not overwrite the earlier value.
void SaveFocus(HWND dialog, DialogInfo* info)
{
    HWND focus = GetFocus();
    if (focus && focus != dialog && IsChild(dialog, focus))
        info->savedFocus = focus;
}

void RestoreFocus(HWND dialog, DialogInfo* info)
{
    HWND target = info->savedFocus;
    // The remembered control may have been destroyed, moved out or disabled since; the first tab
    // stop then takes its place.
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target && target != dialog && IsChild(dialog, target))
        SetDialogFocus(dialog, target);
}

// Messages whose answer is the dialog procedure's return value itself
// rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_CTLCOLOR ||
           message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
           message == WM_QUERYDRAGICON || message == WM_INITDIALOG;
}

// Runs for messages the dialog procedure did not handle, or when there is none. The state may be
// null, so each case that uses it checks first.
LRESULT DefaultDialogProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogInfo* info = DialogInfoOf(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        // Sent to the dialog itself so that its procedure can supply the background brush.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_SHOWWINDOW:
        // A zero wParam means the dialog is being hidden, the last chance to note which control
        // had the focus.
        if (!wParam && info)
            SaveFocus(dialog, info);
        return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_ACTIVATE:
        if (info) {
            if (LOWORD(wParam) == WA_INACTIVE)
                SaveFocus(dialog, info);
            else if (!IsIconic(dialog))
                RestoreFocus(dialog, info);
        }
        return 0;
    case WM_SETFOCUS:
        // The dialog window does not keep the focus for itself; it passes it to a control when one
        // can take it.
        if (info)
            RestoreFocus(dialog, info);
        return 0;
    // Closing is turned into the Cancel command and destroys nothing itself. It is posted, so it
    // runs after this message has returned. A disabled Cancel button makes the close box do
    // nothing.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        // With a nonzero low word in lParam, wParam is the control to focus; otherwise wParam
        // gives the direction, nonzero for backwards.
        if (LOWORD(lParam)) {
            target = reinterpret_cast<HWND>(wParam);
        } else {
            HWND focus = GetFocus();
            // If the focus is outside the dialog the search has no start and picks the first or
            // last tab stop.
            target = GetNextDlgTabItem(dialog, IsChild(dialog, focus) ? focus : nullptr, wParam != 0);
        }
        if (target && IsChild(dialog, target))
            SetDialogFocus(dialog, target);
        return 0;
    }
    case DM_GETDEFID:
        // A default id of 0 counts as none; the answer then lacks the DC_HASDEFID mark and
        // PressEnter turns to IDOK.
        return info && info->defId ? MAKELRESULT(info->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (!info)
            return FALSE;
        info->defId = static_cast<WORD>(wParam);
        // Moves the default look at once, unless a focused push button holds it.
        ShowDefaultButton(dialog);
        return TRUE;
    case DM_REPOSITION:
        // Pulls a top-level dialog back into the work area without resizing it. Child dialogs are
        // placed by their parent and stay put.
        if (!(GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD)) {
            RECT self, work;
            GetWindowRect(dialog, &self);
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            const LONG x = std::max(work.left, std::min(self.left, work.right - (self.right - self.left)));
            const LONG y = std::max(work.top, std::min(self.top, work.bottom - (self.bottom - self.top)));
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_SETFONT:
        // Only the handle is stored, without taking ownership; the controls are not told here.
        if (info)
            info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

// Null for a window that has no entry. The pointer lasts until the dialog's WM_NCDESTROY, so look
// it up again after anything that can run the application's code.
DialogInfo* DialogInfoOf(HWND dialog)
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    auto it = Registry().dialogs.find(dialog);
    return it == Registry().dialogs.end() ? nullptr : it->second.get();
}

void RegisterDialogClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcA;
    // Reserves the extra window bytes that the DWLP_ offsets index; DefDlgProcA reads and writes
    // them for each message.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassExA(&wc);
}

// Builds the window, its controls and the initial focus for both kinds of dialog. With forModal
// the dialog is left hidden for the caller to show, and disabledOwner is stored so that EndDialog
// can enable it again. The returned dialog may already have been ended inside WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                              LPARAM param, bool forModal, HWND disabledOwner)
{
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    DWORD style = tmpl.style;
    DWORD exStyle = tmpl.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // An embedded dialog becomes a plain child. WS_EX_CONTROLPARENT lets CollectControls put its
    // controls into the tab order of the dialog around it.
    if (style & DS_CONTROL) {
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && !owner) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    const SIZE base = BaseUnitsOf(tmpl);
    RECT frame = ToPixels(base, tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
    // The template gives the client size, so the frame is added around it. This shifts left and
    // top outwards, which is why the origin is worked out separately from the template position.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    POINT origin{MulDiv(tmpl.x, base.cx, 4), MulDiv(tmpl.y, base.cy, 8)};
    // Template positions are relative to the owner's client area, unless DS_ABSALIGN makes them
    // screen coordinates.
    if (!child && owner && !(style & DS_ABSALIGN))
        ClientToScreen(owner, &origin);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const char* className = tmpl.className.empty() ? kDialogClass : tmpl.className.c_str();

    // Created hidden, so that nothing shows before the controls exist and WM_INITDIALOG has run.
    HWND dialog = CreateWindowExA(exStyle, className, tmpl.caption.c_str(), style & ~WS_VISIBLE, origin.x,
                                  origin.y, width, height, owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
    if (!dialog)
        return nullptr;
    DialogInfo* info = EnsureInfo(dialog);
    info->templateId = tmpl.id;
    info->baseUnits = base;
    info->disabledOwner = disabledOwner;
    info->ownedFont = FontOf(tmpl);
    // Set only after creation, so the application's procedure does not see WM_NCCREATE, WM_CREATE
    // and the other creation messages. WM_SETFONT, sent next, does reach it.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (info->ownedFont)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->ownedFont), FALSE);

    for (const DialogItemTemplate& item : tmpl.items) {
        const RECT r = ToPixels(base, item.x, item.y, item.cx, item.cy);
        HWND control = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(),
                                       item.text.c_str(), (item.style | WS_CHILD) & ~WS_POPUP, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
        // Creating a control sends messages that may destroy the dialog. Its state is then freed,
        // so this must come before any further use of info.
        if (!IsWindow(dialog))
            return nullptr;
        if (!control) {
            if (tmpl.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dialog);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Asked from the dialog each time, so the controls follow the font it reports rather than
        // the template's.
        if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)))
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first default push button in template order sets the default id.
        if (!info->defId && (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            info->defId = item.id;
    }
    if (!child && (style & (DS_CENTER | DS_CENTERMOUSE)))
        CentreDialog(dialog, owner);

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero answer asks for the focus to be put on the first tab stop; zero means the
    // procedure has set it as it wants.
    const LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog))
        return nullptr;
    info = DialogInfoOf(dialog);
    // The procedure may have destroyed that control or already called EndDialog; in either case
    // the focus is left alone.
    if (setFocus && first && IsWindow(first) && IsChild(dialog, first) && !(info && info->ended))
        SetDialogFocus(dialog, first);
    if ((style & WS_VISIBLE) && !forModal && info && !info->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

void SetModalDialogObserver(ModalDialogObserver observer) { t_observer = std::move(observer); }

// Called once the modal dialog is shown but before its loop starts, so an observer that wants
// messages dispatched has to queue its work.
void NotifyModalDialog(HWND dialog)
{
    if (t_observer) {
        auto observer = t_observer; // it may replace itself
        observer(dialog);
    }
}

} // namespace winsys

// ------------------------------------------------------------------- API

LRESULT CALLBACK DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Done before anything else, so the state exists for all later messages of the dialog.
    if (message == WM_NCCREATE)
        EnsureInfo(dialog);
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    LRESULT result = 0;
    bool handled = false;
    if (proc) {
        // A message sent while the procedure handles another one must not
        // lose the outer message's result, so it is put back afterwards.
        const LONG_PTR outer = GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        // Starts from zero, so a procedure that returns TRUE without setting a result answers 0.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR answer = proc(dialog, message, wParam, lParam);
        if (answer) {
            handled = true;
            // For most messages the procedure's return value only says "handled" and the real
            // answer is in the window bytes.
            result = AnswersDirectly(message) ? answer : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        }
        // The procedure may have destroyed the dialog.
        if (IsWindow(dialog))
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, outer);
    }
    if (!handled)
        result = DefaultDialogProcessing(dialog, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // A modal loop waiting on a dialog destroyed without EndDialog (with
        // its owner, say) wakes up and sees that it is gone.
        if (DialogInfo* info = DialogInfoOf(dialog); info && !info->ended)
            PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        // Comes last, because the default processing and the check above still use the state.
        ForgetInfo(dialog);
    }
    return result;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    return CreateDialogFromTemplate(instance, tmpl, owner, proc, param, false, nullptr);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* tmpl = FindDialogTemplate(instance, templateName);
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParamA(instance, *tmpl, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    // The owner may be a control inside a window; the whole top-level window is what gets disabled
    // and owns the dialog.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    if (owner && !top) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // An owner that was already disabled, by an outer modal dialog for example, is not touched
    // here and so is not enabled too early.
    const bool disable = top && IsWindowEnabled(top);
    if (disable)
        EnableWindow(top, FALSE);
    HWND dialog = CreateDialogFromTemplate(instance, tmpl, top, proc, param, true, disable ? top : nullptr);
    if (!dialog) {
        // Without this the owner would stay disabled with no dialog to end.
        if (disable)
            EnableWindow(top, TRUE);
        return -1;
    }
    INT_PTR result = -1;
    // A dialog ended in WM_INITDIALOG is never shown; the loop picks up its result on the first
    // pass.
    if (DialogInfo* info = DialogInfoOf(dialog); info && !info->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        NotifyModalDialog(dialog);
    }
    MSG msg;
    for (;;) {
        // Looked up on each pass before waiting, since the last message may have ended or
        // destroyed the dialog and GetMessageA could then block. A dialog destroyed without
        // EndDialog gives -1.
        DialogInfo* info = IsWindow(dialog) ? DialogInfoOf(dialog) : nullptr;
        if (!info)
            break;
        if (info->ended) {
            // Copied out now, because destroying the dialog frees its state.
            result = info->result;
            break;
        }
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A quit ends this loop and every loop outside it.
            PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 0);
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Reached with the owner still disabled when EndDialog did not run, after a quit for instance.
    // It precedes the destruction so that the owner can be activated.
    if (disable && !IsWindowEnabled(top))
        EnableWindow(top, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* tmpl = FindDialogTemplate(instance, templateName);
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParamA(instance, *tmpl, owner, proc, param);
}

// Marks the dialog as ended and hides it but does not destroy it; the modal loop does that after
// reading the result. This is why it can be called from within the dialog's own messages. A second
// call before then replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogInfo* info = IsWindow(dialog) ? DialogInfoOf(dialog) : nullptr;
    if (!info) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    info->ended = true;
    info->result = result;
    // The owner comes back before the dialog goes, so that it is the one
    // activated when the dialog hides.
    if (HWND owner = info->disabledOwner) {
        // Cleared so that a repeated call does not enable the owner again after something else has
        // disabled it.
        info->disabledOwner = nullptr;
        if (IsWindow(owner))
            EnableWindow(owner, TRUE);
    }
    ShowWindow(dialog, SW_HIDE);
    PostMessageA(dialog, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

// The packed value is 0x00100008: 8 in the low word and 16 in the high word.
LONG GetDialogBaseUnits() { return MAKELONG(kSystemBaseX, kSystemBaseY); }

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogInfo* info = DialogInfoOf(dialog);
    if (!info || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The same rounding as the template layout, so mapped rectangles line up with the controls.
    // With the system font's 8 x 16 units, 40 across gives 80 pixels and 14 down gives 28.
    rect->left = MulDiv(rect->left, info->baseUnits.cx, 4);
    rect->right = MulDiv(rect->right, info->baseUnits.cx, 4);
    rect->top = MulDiv(rect->top, info->baseUnits.cy, 8);
    rect->bottom = MulDiv(rect->bottom, info->baseUnits.cy, 8);
    return TRUE;
}
