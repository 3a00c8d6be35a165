// Dialog and menu templates as the resource system hands them out: parsed
// once when a resource module loads, read by the dialog manager and the
// menu loader. Positions and sizes of dialogs are in dialog units.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <string>
#include <vector>

struct DialogItemTemplate {
    std::string className; // "Button", "Edit", "Static", "ListBox", "ComboBox", "SysListView32"... or a registered class
    std::string text;      // the caption; "#<id>" names an image resource for static pictures
    WORD id = 0;
    DWORD style = 0; // WS_CHILD and WS_VISIBLE included as written in the source
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    WORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string className; // empty: the dialog class
    std::string fontFace;  // empty: the system font
    WORD fontPointSize = 0;
    std::vector<DialogItemTemplate> items;
};

struct MenuItemTemplate {
    std::string text; // "&" marks the mnemonic, "\t" separates the accelerator text
    UINT id = 0;      // command id; 0 for separators and popups
    UINT flags = 0;   // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBARBREAK...
    std::vector<MenuItemTemplate> items; // the entries of a popup
};

struct MenuTemplate {
    WORD id = 0;
    std::vector<MenuItemTemplate> items; // the top level: usually popups
};

// Finds a template by name or MAKEINTRESOURCE id. A null module searches
// the current resource module (AfxGetResourceHandle) first, then the
// program's built-in resources. Null when there is none. The template
// lives as long as its module stays loaded.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);
const MenuTemplate* FindMenuTemplate(HINSTANCE module, LPCSTR name);
