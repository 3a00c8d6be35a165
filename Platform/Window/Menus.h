// Menus: menu objects with their items, popup menus tracked in menu
// windows, and the system menu of a window. Names, values and behaviour
// are those of the Windows API.
//
// - A menu is a list of items: commands, separators and items that open a
//   submenu. Destroying a menu destroys its submenus; a menu that a
//   RemoveMenu took out of another stays the caller's.
// - TrackPopupMenu runs a modal loop on the calling thread until an item
//   is chosen or the menu is dismissed. Mouse and key input of the thread
//   is the menu's meanwhile; everything else is dispatched as usual.
// - Owner-drawn items are measured and drawn by the owner window through
//   WM_MEASUREITEM and WM_DRAWITEM (CtlType ODT_MENU, CtlID 0, hwndItem
//   the menu handle).
// - Menu bars of windows are kept (SetMenu, GetMenu) but not drawn: the
//   editor draws its own.
//
// Menu windows (class "#32768") as a skin sees them. A skin restyles popup
// menus by subclassing their windows, usually from a WH_CALLWNDPROC hook
// on WM_CREATE; the menu window keeps to this contract:
// - It is created with WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS and
//   WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE |
//   WS_EX_TOPMOST (kMenuWindowStyle, kMenuWindowExStyle); the styles it
//   has after WM_CREATE decide its frame.
// - Its size is proposed once, through WM_WINDOWPOSCHANGING, as the items'
//   size plus the frame of those creation styles (3 pixels on each side);
//   a skin that took the frame away takes that much off the proposal.
//   Items are laid out from the client area's top-left corner.
// - It paints its items on WM_PAINT and on WM_PRINTCLIENT (WM_PRINT asks
//   for the frame and then WM_PRINTCLIENT), owner-drawn items through the
//   owner window. WM_GETICON and the other messages go to DefWindowProc.
// - Window extra bytes: kMenuWindowMenu holds the menu handle shown,
//   kMenuWindowOwner the owner window.
#pragma once

#include "Platform/Window/WinUser.h"

struct MenuTemplate;

// Messages of menus.
#define WM_MENURBUTTONUP 0x0122
#define WM_MENUCOMMAND 0x0126
#define WM_UNINITMENUPOPUP 0x0125
#define WM_NEXTMENU 0x0213

// Item flags of AppendMenu, InsertMenu, ModifyMenu and the answers of
// GetMenuState.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// GetMenuDefaultItem.
#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

// Answers to WM_MENUCHAR (high word).
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L

typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
typedef LPMENUITEMINFOA LPMENUITEMINFO;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude; // screen area the menu must not cover
} TPMPARAMS, *LPTPMPARAMS;

// The menu window class and its creation styles (see the top comment).
#define MENU_WINDOW_CLASS "#32768"
constexpr DWORD kMenuWindowStyle = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
constexpr DWORD kMenuWindowExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_TOPMOST;
constexpr int kMenuWindowMenu = 0;
constexpr int kMenuWindowOwner = static_cast<int>(sizeof(LONG_PTR));
// How long the pointer rests on an item before its submenu opens.
constexpr UINT kMenuShowDelay = 400;

// ------------------------------------------------------------ menu objects

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// From a menu template of a resource module (FindMenuTemplate), or from a
// template in memory.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
#define LoadMenu LoadMenuA
HMENU LoadMenuIndirectA(const MenuTemplate& source);
#define LoadMenuIndirect LoadMenuIndirectA

// `item` is the new item's text (MF_STRING), its item data (MF_OWNERDRAW)
// or its bitmap (MF_BITMAP); with MF_POPUP `id` is the submenu handle.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
#define AppendMenu AppendMenuA
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
#define InsertMenu InsertMenuA
// Replaces an item. Without MF_POPUP an item that opens a submenu keeps
// it; with MF_POPUP and another submenu the old one is destroyed. An item
// made owner-drawn (or a bitmap) keeps its text: GetMenuString and
// MIIM_STRING still answer it.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
#define ModifyMenu ModifyMenuA
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
#define InsertMenuItem InsertMenuItemA
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
#define GetMenuItemInfo GetMenuItemInfoA
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
#define SetMenuItemInfo SetMenuItemInfoA
// DeleteMenu destroys the submenu of the item; RemoveMenu leaves it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// The previous state (MF_GRAYED / MF_DISABLED bits, or MF_CHECKED), or
// (DWORD)-1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks one item of a range with a radio mark and unchecks the others.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

int GetMenuItemCount(HMENU menu); // -1 for no menu
// The command id; (UINT)-1 for an item that opens a submenu or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies the text (without a null buffer: counts it); the number of
// characters, 0 for an item without text.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
#define GetMenuString GetMenuStringA
// The item's MF_ flags; for an item that opens a submenu the low byte
// holds them and the high byte the submenu's item count. (UINT)-1 when
// there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// A window's system menu (a copy of the standard one, made on first use);
// its commands arrive as WM_SYSCOMMAND. `revert` drops the copy.
HMENU GetSystemMenu(HWND window, BOOL revert);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);

// ----------------------------------------------------------- popup menus

// Without TPM_RETURNCMD: TRUE once the menu was shown, and the chosen
// command is posted to the owner as WM_COMMAND (WM_SYSCOMMAND for a system
// menu). With it: the chosen command, 0 when the menu was dismissed.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reservedRect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the calling thread's menu loop as if dismissed.
BOOL EndMenu();
// Screen rectangle of an item of a popup menu that is shown.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);
// The position of the item under a screen point of a shown popup menu, -1
// when none.
int MenuItemFromPoint(HWND window, HMENU menu, POINT screen);
