// Dialogs: the dialog class "#32770", dialogs made from templates (modeless
// and modal), the default dialog procedure, dialog units, the keyboard
// interface of dialogs (IsDialogMessage) and the control helpers, and the
// message box, with the names and behaviour of the Windows API.
//
// - A dialog is built from a DialogTemplate (Platform/Resource): the window
//   in the template's style, sized from dialog units, then its controls in
//   template order (which is also the tab order), each given the dialog's
//   font with WM_SETFONT, then WM_INITDIALOG.
// - Dialog units come from fixed base units: 8 x 16 pixels per 4 x 8 units
//   for the system font, and for a template font 6 x 13 at 8 points scaled
//   by the point size. They do not depend on how a font happens to render.
// - A modal dialog disables its owner and runs its own message loop until
//   EndDialog; loops nest. A WM_QUIT ends the loop, is posted again for
//   the loops outside it, and the dialog answers -1.
#pragma once

#include "Platform/Resource/ResourceTemplates.h"
#include "Platform/Window/WinUser.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles (the low word of a dialog template's style).
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The dialog's window bytes: the message result, the dialog procedure and
// a value of the application's own.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
#define DLGWINDOWEXTRA (DWLP_USER + static_cast<int>(sizeof(LONG_PTR)))

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// The dialog class.
#define WC_DIALOG "#32770"

// Message-box types and options.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONMASK 0x000000F0L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// ------------------------------------------------------------------ dialogs

// Null when the template is missing, the owner is not a window or a
// control cannot be made (unless the template has DS_NOFAILCREATE).
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
#define CreateDialogParam CreateDialogParamA
inline HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return CreateDialogParamA(instance, templateName, owner, proc, 0);
}
#define CreateDialog CreateDialogA
// Runs the dialog modally; the answer is EndDialog's value, -1 when the
// dialog could not be made or a WM_QUIT ended it.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBoxParam DialogBoxParamA
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParamA(instance, templateName, owner, proc, 0);
}
#define DialogBox DialogBoxA
// Ends a modal dialog's loop with the result; hides a modeless one (its
// owner destroys it). Allowed inside WM_INITDIALOG.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT CALLBACK DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
#define DefDlgProc DefDlgProcA

// Dialog units: base units of the system font (low word x, high word y).
LONG GetDialogBaseUnits();
// Dialog units of the dialog's font to pixels, in place.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// The keyboard interface: Tab and Shift+Tab through WS_TABSTOP controls,
// arrows inside a WS_GROUP group, Enter for the default button (or IDOK),
// Escape for IDCANCEL, Alt+letter or a letter for the control whose
// caption marks it with "&". Each control's WM_GETDLGCODE answer is
// respected. TRUE when the message belonged to the dialog: it has then
// been handled or dispatched.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Control helpers.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons from `first` to `last`.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Whole numbers only, blanks around them allowed; *translated says
// whether the text was one that fits.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);

// ------------------------------------------------------------ message boxes

// A modal dialog drawn by the window system: icon, wrapped text and the
// buttons of the type. Escape and the close box answer only where the box
// has Cancel (or a lone OK).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA
