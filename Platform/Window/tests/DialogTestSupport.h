// Shared pieces of the dialog tests: a settings template built in memory
// and a fixture with a dialog driver.
#pragma once

#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/ListControls.h"

constexpr int kSettingsId = 100;
constexpr int kNameLabel = 10, kNameEdit = 11, kCountEdit = 12;
constexpr int kRadioA = 20, kRadioB = 21, kRadioC = 22;
constexpr int kCheck = 30, kCombo = 40, kList = 41;

// A visible child control of a template (sizes in dialog units).
constexpr auto Item = &commdlg::DialogItem;

// 200 x 120 dialog units in 8-point Tahoma: a labelled name field, a count
// field, a group of three radio buttons, a check box, a drop-down list, a
// list box, OK (the default button) and Cancel.
inline DialogTemplate SettingsTemplate(DWORD extraStyle = 0)
{
    DialogTemplate t;
    t.id = kSettingsId;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extraStyle;
    t.x = 10;
    t.y = 10;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Settings";
    t.fontFace = "Tahoma";
    t.fontPointSize = 8;
    t.items = {
        Item("Static", "&Name:", kNameLabel, SS_LEFT, 7, 7, 40, 8),
        Item("Edit", "", kNameEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 5, 100, 12),
        Item("Edit", "", kCountEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 20, 40, 12),
        Item("Button", "Option &A", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 36, 60, 10),
        Item("Button", "Option &B", kRadioB, BS_AUTORADIOBUTTON, 7, 48, 60, 10),
        Item("Button", "Option &C", kRadioC, BS_AUTORADIOBUTTON, 7, 60, 60, 10),
        Item("Button", "C&heck", kCheck, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 80, 36, 60, 10),
        Item("ComboBox", "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 80, 50, 60, 60),
        Item("ListBox", "", kList, WS_BORDER | WS_TABSTOP, 145, 36, 50, 40),
        Item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 90, 100, 50, 14),
        Item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 145, 100, 50, 14),
    };
    return t;
}

inline std::string TextOfItem(HWND dialog, int id)
{
    char text[256];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class DialogTest : public WindowTest {
protected:
    DialogDriver dialogs{driver};
};
