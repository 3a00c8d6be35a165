// The dialog manager's own state and services, shared by the dialog API,
// the message box, the class library's CDialog and the test driver (not
// for application code).
#pragma once

#include "Platform/Window/Dialog.h"

#include <functional>

namespace winsys {

// What the dialog manager keeps for each dialog window; it lives from
// WM_NCCREATE to WM_NCDESTROY of the dialog.
struct DialogInfo {
    WORD templateId = 0;       // the template's id; 0 for a message box
    bool isMessageBox = false;
    SIZE baseUnits{8, 16};     // pixels per 4 horizontal and 8 vertical dialog units
    HFONT font = nullptr;      // what WM_GETFONT answers
    HFONT ownedFont = nullptr; // made from the template; deleted with the dialog
    WORD defId = 0;            // DM_GETDEFID; 0 when none was named
    HWND savedFocus = nullptr; // the control that gets the focus back on activation
    HWND disabledOwner = nullptr; // the owner a modal dialog disabled, enabled again by EndDialog
    bool ended = false;
    INT_PTR result = 0;
};

// The control of a message box that shows its text.
constexpr int kMessageBoxTextId = 0xFFFF;

// The information of a dialog window (null for other windows). Valid until
// the dialog's WM_NCDESTROY; use it on the dialog's own thread.
DialogInfo* DialogInfoOf(HWND dialog);

// Registers the dialog class "#32770" (called by EnsureSystemClasses).
void RegisterDialogClass();

// Builds a dialog from a template: hidden when `forModal`, else shown when
// the template has WS_VISIBLE. `disabledOwner` is the owner a modal caller
// disabled for it (EndDialog enables it again).
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                              LPARAM param, bool forModal, HWND disabledOwner);

// Moves the focus to a control of a dialog the way the dialog keys do: an
// edit control's text is selected and the default-button look follows.
void SetDialogFocus(HWND dialog, HWND control);
// Gives the default-button look to the focused push button, or else to the
// dialog's default button, and takes it from the others.
void ShowDefaultButton(HWND dialog);

// Tells the observer (the test driver) that a modal dialog is about to run
// its loop; it is shown and initialised by then.
using ModalDialogObserver = std::function<void(HWND dialog)>;
void SetModalDialogObserver(ModalDialogObserver observer);
void NotifyModalDialog(HWND dialog);

} // namespace winsys
