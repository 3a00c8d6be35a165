// The state behind the menu API (not for application code): menu objects
// and the calling thread's popup menus being tracked. Menus are guarded by
// the user lock (WindowState.h).
#pragma once

#include "Platform/Window/Menus.h"

#include <string>
#include <utility>
#include <vector>

namespace winsys {

struct MenuItem {
    UINT type = MFT_STRING; // MFT_ flags
    UINT state = 0;         // MFS_ flags
    UINT id = 0;
    HMENU subMenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
    RECT rect{0, 0, 0, 0}; // client coordinates of the menu window, set when shown
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    HWND systemOf = nullptr; // the window whose system menu this is
    std::vector<MenuItem> items;
};

// The live menu behind a handle, or null with ERROR_INVALID_MENU_HANDLE.
// Call with the user lock held.
Menu* FindMenu(HMENU handle);

// Registers the menu window class (a system class).
void RegisterMenuWindowClass();

// The popup menus of the calling thread's menu loop, root first, with
// their menu windows; empty outside a menu loop.
std::vector<std::pair<HMENU, HWND>> OpenPopupMenus();

// The item text without its accelerator part and with "&&" as "&"; the
// mnemonic (the character after a single "&", lower case) or 0.
std::string MenuLabel(const std::string& text, char* mnemonic = nullptr);

} // namespace winsys
