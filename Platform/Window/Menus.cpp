// Menu objects: items, their flags and texts, loading from templates, the
// system menu of a window and the menu of a top-level window.
#include "Platform/Window/MenuState.h"

#include "Platform/Resource/ResourceTemplates.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace winsys {

namespace {

// Guarded by the user lock.
std::unordered_map<HMENU, std::unique_ptr<Menu>>& Menus()
{
    // The table owns each Menu through its unique_ptr, so erasing an entry frees the menu and
    // leaves Menu pointers to it dangling. The map itself is allocated once and not deleted, so it
    // stays usable while static objects are being destroyed at exit.
    static auto* menus = new std::unordered_map<HMENU, std::unique_ptr<Menu>>();
    return *menus;
}

// Maps a window to the handle of its system menu copy. The Menu object is owned by Menus(), so an
// entry here can outlast the menu or the window; GetSystemMenu sorts out both cases.
std::unordered_map<HWND, HMENU>& SystemMenus()
{
    static auto* menus = new std::unordered_map<HWND, HMENU>();
    return *menus;
}

// Submenus deeper than this are not searched (a menu that holds itself).
constexpr int kMaxDepth = 32;

// Names an item by menu and index instead of by address. It stays good only while the user lock is
// held and the items vector is unchanged. An empty reference has a null menu, so test it with the
// bool operator before using the arrow.
struct ItemRef {
    Menu* menu = nullptr;
    size_t index = 0;
    MenuItem* operator->() const { return &menu->items[index]; }
    explicit operator bool() const { return menu != nullptr; }
};

// Searches depth first in display order: an item's own id is compared before its submenu is
// entered, and the first match wins. The returned menu is the one that directly holds the item,
// which can be a submenu of the one passed in. Popup items match too, by their own id.
ItemRef FindByCommand(Menu* menu, UINT id, int depth)
{
    if (!menu || depth > kMaxDepth)
        return {};
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.id == id)
            return {menu, i};
        if (item.subMenu) {
            // An item can still hold the handle of a destroyed submenu. The count check keeps
            // operator[] from adding a null entry for such a handle; the recursion then gets a
            // null menu and finds nothing.
            Menu* sub = Menus().count(item.subMenu) ? Menus()[item.subMenu].get() : nullptr;
            if (ItemRef found = FindByCommand(sub, id, depth + 1))
                return found;
        }
    }
    return {};
}

// The item at a position or with a command id (searching submenus too).
ItemRef FindItem(HMENU handle, UINT item, UINT flags)
{
    Menu* menu = FindMenu(handle);
    if (!menu)
        return {};
    ItemRef found;
    if (flags & MF_BYPOSITION) {
        // A position past the end leaves `found` empty and ends in ERROR_MENU_ITEM_NOT_FOUND,
        // while a bad menu handle has already returned with the error FindMenu set. Positions
        // count in this menu alone; only command ids reach into submenus.
        if (item < menu->items.size())
            found = {menu, item};
    } else {
        found = FindByCommand(menu, item, 0);
    }
    if (!found)
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return found;
}

bool Contains(HMENU root, HMENU wanted, int depth)
{
    // A menu counts as containing itself, so putting a menu directly into itself is refused as
    // well.
    if (root == wanted)
        return true;
    Menu* menu = depth <= kMaxDepth && Menus().count(root) ? Menus()[root].get() : nullptr;
    if (!menu)
        return false;
    for (const MenuItem& item : menu->items)
        if (item.subMenu && Contains(item.subMenu, wanted, depth + 1))
            return true;
    return false;
}

// A submenu must be a menu and must not hold the menu it goes into.
bool AcceptableSubMenu(HMENU parent, HMENU sub)
{
    if (!FindMenu(sub))
        return false;
    // Example: A already holds B and a caller now adds A to B. Then parent is B and sub is A, the
    // walk from A reaches B, and the call fails with ERROR_INVALID_PARAMETER before a loop can
    // form.
    if (Contains(sub, parent, 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// These two masks split the one flags word of the older calls into the type and state an item
// stores. Bits in neither mask, such as MF_POPUP and MF_BYPOSITION, steer the call and are not
// kept.
constexpr UINT kTypeFlags = MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY;
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// The item that the flags of AppendMenu, InsertMenu and ModifyMenu describe.
bool ItemFromFlags(HMENU parent, UINT flags, UINT_PTR id, LPCSTR content, MenuItem* item)
{
    // Fills a fresh item. On failure it may be partly filled, so callers must discard it, as
    // InsertMenuA and ModifyMenuA do.
    item->type = flags & kTypeFlags;
    item->state = flags & kStateFlags;
    item->id = static_cast<UINT>(id);
    // For a popup the id argument carries the submenu handle. The item's id field therefore holds
    // that handle cut to a UINT, while subMenu keeps it whole.
    if (flags & MF_POPUP) {
        item->subMenu = reinterpret_cast<HMENU>(id);
        if (!AcceptableSubMenu(parent, item->subMenu))
            return false;
    }
    if (flags & MF_SEPARATOR)
        return true;
    // The content pointer changes meaning with the flags: plain data for owner-drawn items, a
    // bitmap handle for bitmap items, otherwise a string that is copied. A null string becomes
    // empty text.
    if (flags & MF_OWNERDRAW)
        item->data = reinterpret_cast<ULONG_PTR>(content);
    else if (flags & MF_BITMAP)
        item->bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
    else
        item->text = content ? content : "";
    return true;
}

// Sets the fields of an item that the mask of a MENUITEMINFO names.
bool ApplyItemInfo(HMENU parent, const MENUITEMINFOA& info, MenuItem* item)
{
    const UINT mask = info.fMask;
    // The submenu is checked before the first field is written, because SetMenuItemInfoA passes a
    // live item: a refused call must leave it unchanged. A null hSubMenu skips the check and
    // detaches the submenu.
    if ((mask & MIIM_SUBMENU) && info.hSubMenu && !AcceptableSubMenu(parent, info.hSubMenu))
        return false;
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        item->type = info.fType;
    // MIIM_TYPE sets the type and the content together, so fType decides how dwTypeData is read.
    // For owner-drawn items and separators it is not read at all.
    if (mask & MIIM_TYPE) {
        if (info.fType & MFT_BITMAP)
            item->bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_OWNERDRAW | MFT_SEPARATOR)))
            item->text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (mask & MIIM_STRING)
        item->text = info.dwTypeData ? info.dwTypeData : "";
    if (mask & MIIM_STATE)
        item->state = info.fState;
    if (mask & MIIM_ID)
        item->id = info.wID;
    if (mask & MIIM_SUBMENU)
        item->subMenu = info.hSubMenu;
    if (mask & MIIM_DATA)
        item->data = info.dwItemData;
    if (mask & MIIM_BITMAP)
        item->bitmap = info.hbmpItem;
    return true;
}

HMENU NewMenu(bool popup)
{
    UserLock user = LockUser();
    auto menu = std::make_unique<Menu>();
    menu->handle = static_cast<HMENU>(NewUserHandle());
    menu->popup = popup;
    // The handle is copied out first because the move into the table leaves `menu` null.
    HMENU handle = menu->handle;
    Menus()[handle] = std::move(menu);
    return handle;
}

// Inserts before `position` (a position, or a command id searched in the
// menu and its submenus); an absent position appends (by position only).
BOOL InsertItem(HMENU handle, UINT position, bool byPosition, MenuItem item)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    if (!menu)
        return FALSE;
    size_t at = menu->items.size();
    if (byPosition) {
        // Clamping turns a too large position into an append. With 3 items, AppendMenuA's
        // 0xFFFFFFFF becomes min(4294967295, 3) = 3, the end of the list.
        at = std::min<size_t>(position, menu->items.size());
    } else if (position != static_cast<UINT>(-1)) {
        // By command, 0xFFFFFFFF is not looked up and also appends. Other ids must exist, or
        // nothing is inserted.
        ItemRef ref = FindByCommand(menu, position, 0);
        if (!ref) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        // The match may lie in a submenu; the new item then goes into that submenu, before the
        // match.
        menu = ref.menu;
        at = ref.index;
    }
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

// The capacity includes the terminator but the result does not. "Restore" with capacity 5 copies
// "Rest" plus the zero byte and returns 4. With no buffer or no capacity nothing is written.
size_t CopyText(const std::string& text, LPSTR buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

void AddSystemItems(HMENU menu)
{
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

// Builds each submenu completely before attaching it, so recursion follows the nesting of the
// template. An entry with children becomes a popup even if its flags lack MF_POPUP.
void AddTemplateItems(HMENU menu, const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& t : items) {
        if ((t.flags & MF_POPUP) || !t.items.empty()) {
            HMENU sub = CreatePopupMenu();
            AddTemplateItems(sub, t.items);
            // MF_SEPARATOR is masked out because ItemFromFlags returns early for separators and
            // would drop the popup's text.
            AppendMenuA(menu, (t.flags & ~MF_SEPARATOR) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
        } else if (t.flags & MF_SEPARATOR) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            // With owner-draw or bitmap flags, ItemFromFlags would store the template's text
            // pointer as data or as a bitmap handle. Without them the text is copied into the
            // item.
            AppendMenuA(menu, t.flags & ~(MF_OWNERDRAW | MF_BITMAP), t.id, t.text.c_str());
        }
    }
}

} // namespace

// Takes no lock itself: the caller must hold the user lock, and may use the pointer only until the
// menu is destroyed or the lock is released. An unknown handle sets the last error.
Menu* FindMenu(HMENU handle)
{
    auto it = Menus().find(handle);
    if (it == Menus().end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// Turns menu text into what is displayed and picks out the access key. "&Close\tAlt+F4" gives
// "Close" and 'c'; "A && B" gives "A & B" and no key, so the mnemonic stays 0.
std::string MenuLabel(const std::string& text, char* mnemonic)
{
    if (mnemonic)
        *mnemonic = 0;
    std::string label;
    // The part after a tab is the shortcut text and is left out. Without a tab, find returns npos
    // and the minimum is the full length.
    const size_t end = std::min(text.find('\t'), text.size());
    for (size_t i = 0; i < end; ++i) {
        // An ampersand at the very end has no character to mark, so it is kept as a literal.
        if (text[i] != '&' || i + 1 >= end) {
            label += text[i];
            continue;
        }
        ++i;
        // Only the first marked character becomes the mnemonic; later ones just lose their
        // ampersand. The cast to unsigned char is needed because tolower is undefined for negative
        // values.
        if (text[i] != '&' && mnemonic && !*mnemonic)
            *mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        label += text[i];
    }
    return label;
}

} // namespace winsys

using namespace winsys;

// ------------------------------------------------------------ menu objects

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Destroys a menu and, recursively, its submenus. The submenu handles are copied first because
// erasing the entry frees the items. The lock is released before the recursion, as IsMenu and
// DestroyMenu each take it.
BOOL DestroyMenu(HMENU handle)
{
    std::vector<HMENU> subMenus;
    {
        UserLock user = LockUser();
        auto it = Menus().find(handle);
        if (it == Menus().end()) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        for (const MenuItem& item : it->second->items)
            if (item.subMenu)
                subMenus.push_back(item.subMenu);
        Menus().erase(it);
    }
    // A submenu may already be gone, for instance when two items share it. Because a menu leaves
    // the table before its submenus are visited, even menus that hold each other come to an end
    // here.
    for (HMENU sub : subMenus)
        if (IsMenu(sub))
            DestroyMenu(sub);
    return TRUE;
}

BOOL IsMenu(HMENU handle)
{
    UserLock user = LockUser();
    return Menus().count(handle) ? TRUE : FALSE;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    const MenuTemplate* source = FindMenuTemplate(instance, name);
    if (!source) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return LoadMenuIndirectA(*source);
}

HMENU LoadMenuIndirectA(const MenuTemplate& source)
{
    HMENU menu = CreateMenu();
    AddTemplateItems(menu, source.items);
    return menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR content)
{
    // MF_BYPOSITION is forced so that the position is clamped to the end by InsertItem, whatever
    // addressing the caller's flags ask for.
    return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, content);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR content)
{
    MenuItem item;
    {
        UserLock user = LockUser();
        // The item is built and checked in full before the menu is touched, so a refused submenu
        // leaves the menu as it was.
        if (!FindMenu(menu) || !ItemFromFlags(menu, flags, id, content, &item))
            return FALSE;
    }
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
}

// Replaces an item as a whole: a new one is built from the flags, then selected parts of the old
// one are carried over before the assignment.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR content)
{
    HMENU replacedSubMenu = nullptr;
    {
        UserLock user = LockUser();
        ItemRef ref = FindItem(menu, position, flags);
        MenuItem item;
        // The submenu check uses the menu that holds the item, which may be a submenu of `menu`
        // when the item was found by command id.
        if (!ref || !ItemFromFlags(ref.menu->handle, flags, id, content, &item))
            return FALSE;
        // Without MF_POPUP the id is a plain command id, so the item keeps the submenu it had.
        if (!(flags & MF_POPUP))
            item.subMenu = ref->subMenu;
        // An owner-drawn or bitmap item keeps the text it had beside its
        // data, as a string item's text is kept apart from its item data.
        if (flags & (MF_OWNERDRAW | MF_BITMAP))
            item.text = ref->text;
        else if (ref->subMenu != item.subMenu)
            replacedSubMenu = ref->subMenu;
        // With no state flag given, a checked item stays checked. Giving just MF_GRAYED replaces
        // the whole state, so the check mark goes.
        if (!(flags & kStateFlags))
            item.state = ref->state; // a change of kind keeps grey and check marks
        *ref.operator->() = std::move(item);
    }
    // Runs after the block above has released the lock, since DestroyMenu takes it itself.
    if (replacedSubMenu)
        DestroyMenu(replacedSubMenu);
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fields that the mask does not name keep the defaults of a new MenuItem.
    MenuItem item;
    {
        UserLock user = LockUser();
        if (!FindMenu(menu) || !ApplyItemInfo(menu, *info, &item))
            return FALSE;
    }
    return InsertItem(menu, position, byPosition != FALSE, std::move(item));
}

BOOL GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!ref)
        return FALSE;
    const MenuItem& item = *ref.operator->();
    const UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = item.type;
    if (mask & MIIM_STATE)
        info->fState = item.state;
    if (mask & MIIM_ID)
        info->wID = item.id;
    if (mask & MIIM_SUBMENU)
        info->hSubMenu = item.subMenu;
    // Items store no check mark bitmaps of their own, so both handles are reported as null.
    if (mask & MIIM_CHECKMARKS)
        info->hbmpChecked = info->hbmpUnchecked = nullptr;
    if (mask & MIIM_DATA)
        info->dwItemData = item.data;
    if (mask & MIIM_BITMAP)
        info->hbmpItem = item.bitmap;
    // The old MIIM_TYPE sees an owner-drawn item's data, MIIM_STRING its text.
    const bool hasText = !(item.type & MFT_SEPARATOR) && (!(item.type & (MFT_OWNERDRAW | MFT_BITMAP)) ||
                                                          !(mask & MIIM_TYPE));
    // For a bitmap item MIIM_TYPE returns the handle in dwTypeData and leaves cch alone. For an
    // owner-drawn item with the text "Open", MIIM_STRING alone yields "Open", but adding MIIM_TYPE
    // yields an empty string.
    if ((mask & MIIM_TYPE) && (item.type & MFT_BITMAP)) {
        info->dwTypeData = reinterpret_cast<LPSTR>(item.bitmap);
    } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
        const std::string text = hasText ? item.text : std::string();
        // On input cch is the buffer size with room for the terminator; on output it is the number
        // of characters copied. With no buffer or a zero cch it receives the full length, so a
        // caller can ask first and then allocate that plus one.
        if (info->dwTypeData && info->cch > 0)
            info->cch = static_cast<UINT>(CopyText(text, info->dwTypeData, info->cch));
        else
            info->cch = static_cast<UINT>(text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!ref)
        return FALSE;
    // Edits the item in place, and the submenu check runs against the menu that directly holds it.
    return ApplyItemInfo(ref.menu->handle, *info, ref.operator->()) ? TRUE : FALSE;
}

namespace {

// Takes an item out; returns its submenu through `subMenu`.
BOOL TakeItem(HMENU menu, UINT position, UINT flags, HMENU* subMenu)
{
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, flags);
    if (!ref)
        return FALSE;
    *subMenu = ref->subMenu;
    // The submenu handle has to be read before this: after the erase the same index names the
    // following item, or the end.
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    return TRUE;
}

} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU sub = nullptr;
    if (!TakeItem(menu, position, flags, &sub))
        return FALSE;
    // The item is already out of its menu here, and TakeItem has released the lock that IsMenu and
    // DestroyMenu take.
    if (sub && IsMenu(sub))
        DestroyMenu(sub);
    return TRUE;
}

// Unlike DeleteMenu, this leaves the item's submenu alive in the table. The caller can attach it
// elsewhere or must destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU sub = nullptr;
    return TakeItem(menu, position, flags, &sub);
}

// ------------------------------------------------------------- item state

BOOL EnableMenuItem(HMENU menu, UINT position, UINT flags)
{
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, flags);
    if (!ref)
        return -1;
    // Only the grey and disabled bits are replaced and returned; check and default marks survive.
    // A greyed item called with MF_ENABLED, which is 0, returns MF_GRAYED and ends up enabled. A
    // missing item returns -1, which differs from the 0 of an enabled one.
    const UINT previous = ref->state & (MF_GRAYED | MF_DISABLED);
    ref->state = (ref->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT position, UINT flags)
{
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, flags);
    if (!ref)
        return static_cast<DWORD>(-1);
    // Returns the earlier mark, MF_CHECKED or 0, so that a caller can toggle or restore it. All
    // ones means that there is no such item.
    const DWORD previous = ref->state & MF_CHECKED;
    ref->state = (ref->state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

// Checks one item of a group and unchecks the others. The group is the inclusive range first to
// last within the menu that holds `first`; other menus are not touched. With 100, 102 and check
// 101, items 100 and 102 lose their mark and 101 gets it.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    UserLock user = LockUser();
    ItemRef start = FindItem(menu, first, flags);
    if (!start)
        return FALSE;
    bool found = false;
    Menu* holder = start.menu;
    for (size_t i = 0; i < holder->items.size(); ++i) {
        MenuItem& item = holder->items[i];
        // By command the range is tested on ids, so the items of a group need not be neighbours.
        const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.id;
        if (key < first || key > last || (item.type & MFT_SEPARATOR))
            continue;
        if (key == check) {
            item.type |= MFT_RADIOCHECK;
            item.state |= MFS_CHECKED;
            found = true;
        } else {
            // Only the check is cleared; the radio type set by an earlier call remains.
            item.state &= ~MFS_CHECKED;
        }
    }
    // If `check` names no item in the range, the others have still been unchecked by now.
    if (!found)
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU handle, UINT position, UINT byPosition)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    if (!menu)
        return FALSE;
    // Clearing every item first keeps at most one default per menu. It also means that a position
    // that is not found leaves the menu without a default. Submenus are not searched.
    for (MenuItem& item : menu->items)
        item.state &= ~MFS_DEFAULT;
    if (position == static_cast<UINT>(-1))
        return TRUE;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const UINT key = byPosition ? static_cast<UINT>(i) : menu->items[i].id;
        if (key == position) {
            menu->items[i].state |= MFS_DEFAULT;
            return TRUE;
        }
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
}

UINT GetMenuDefaultItem(HMENU handle, UINT byPosition, UINT flags)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    if (!menu)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (!(item.state & MFS_DEFAULT))
            continue;
        // The first default item decides, without looking further. MFS_DISABLED covers the grey
        // bit as well, so a greyed default also counts as disabled.
        if ((item.state & MFS_DISABLED) && !(flags & GMDI_USEDISABLED))
            return static_cast<UINT>(-1);
        return byPosition ? static_cast<UINT>(i) : item.id;
    }
    return static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU handle)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    // The sign is tested before the cast, because a negative int would become a huge size_t.
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
    // An item that opens a submenu reports -1 instead of its stored id.
    return item.subMenu ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU handle, int position)
{
    UserLock user = LockUser();
    Menu* menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return nullptr;
    HMENU sub = menu->items[static_cast<size_t>(position)].subMenu;
    // The handle of a submenu that has since been destroyed is reported as null.
    return Menus().count(sub) ? sub : nullptr;
}

int GetMenuStringA(HMENU menu, UINT position, LPSTR text, int maxCount, UINT flags)
{
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, flags);
    // The buffer is emptied before the lookup result is checked, so a missing item or a separator
    // leaves a valid empty string.
    if (text && maxCount > 0)
        text[0] = '\0';
    if (!ref)
        return 0;
    if (ref->type & MFT_SEPARATOR)
        return 0;
    // Without a buffer the result is the full length, not counting the terminator.
    if (!text)
        return static_cast<int>(ref->text.size());
    return static_cast<int>(CopyText(ref->text, text, maxCount > 0 ? static_cast<size_t>(maxCount) : 0));
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags)
{
    UserLock user = LockUser();
    ItemRef ref = FindItem(menu, position, flags);
    if (!ref)
        return static_cast<UINT>(-1);
    const UINT state = ref->type | ref->state;
    if (!ref->subMenu)
        return state;
    Menu* sub = FindMenu(ref->subMenu);
    const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // For a popup the item count sits above the low byte. A greyed popup with 5 entries gives
    // 0x500 | 0x11 = 0x511. The mask drops type bits above 0xFF, which would otherwise mix with
    // the count.
    return (count << 8) | ((state | MF_POPUP) & 0xFF);
}

// ---------------------------------------------------- menus of windows

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    // A window gets its own copy of the system menu on the first request, and later requests
    // return the same handle. With `revert` the copy is destroyed and null returned, so the next
    // plain request builds a default one again.
    HMENU existing = nullptr;
    {
        UserLock user = LockUser();
        if (!Find(window))
            return nullptr;
        // Copies of windows that are gone go first.
        for (auto it = SystemMenus().begin(); it != SystemMenus().end();) {
            if (!Find(it->first)) {
                if (Menus().count(it->second))
                    Menus().erase(it->second);
                // Erasing returns the next valid iterator, which is why only the other branch
                // advances.
                it = SystemMenus().erase(it);
            } else {
                ++it;
            }
        }
        auto it = SystemMenus().find(window);
        if (it != SystemMenus().end()) {
            existing = it->second;
            // The entry is also dropped when its menu was destroyed in the meantime; a new menu is
            // then built below.
            if (revert || !Menus().count(existing))
                SystemMenus().erase(it);
        }
    }
    if (revert) {
        if (existing && IsMenu(existing))
            DestroyMenu(existing);
        return nullptr;
    }
    if (existing && IsMenu(existing))
        return existing;
    // Created and filled without holding the lock, since these calls take it themselves. It is
    // taken again only to record the link between window and menu in both directions.
    HMENU menu = CreatePopupMenu();
    AddSystemItems(menu);
    UserLock user = LockUser();
    FindMenu(menu)->systemOf = window;
    SystemMenus()[window] = menu;
    return menu;
}

HMENU GetMenu(HWND window)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    // A window's id field has two uses: a menu handle for a top-level window, something else for a
    // child window. Reading it as a menu is therefore refused for WS_CHILD.
    if (!w || (w->style & WS_CHILD))
        return nullptr;
    return reinterpret_cast<HMENU>(w->id);
}

BOOL SetMenu(HWND window, HMENU menu)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return FALSE;
    if ((w->style & WS_CHILD) || (menu && !FindMenu(menu))) {
        // A null menu can get here only for a child window, hence the different error code.
        SetLastError(menu ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null menu takes the menu off the window. The previous menu is not destroyed and still
    // belongs to the caller.
    w->id = reinterpret_cast<UINT_PTR>(menu);
    return TRUE;
}
