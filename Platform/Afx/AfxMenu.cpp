/*
 * Links menu handles to CMenu objects and routes owner-drawn items to them. Attach and Detach
 * maintain a locked map shared by all threads; FromHandle looks there first, then falls back on a
 * per-thread map of temporary objects. TrackPopupMenuEx records the running menu so that
 * OnMeasureItem can find an item's menu, while OnDrawItem gets the handle from the message. Only
 * attached objects receive these calls.
 */
#include "Platform/Afx/AfxMenu.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Menus and the objects attached to them, for every thread.
struct PermanentMenus {
    std::mutex lock;
    std::unordered_map<HMENU, CMenu*> menus;
};

PermanentMenus& PermanentMenuMap()
{
    // Allocated once and not deleted, so a CMenu with static lifetime can still detach itself
    // during program exit.
    static auto* map = new PermanentMenus();
    return *map;
}

// Temporary objects for menus without one; they never destroy them.
struct TemporaryMenus {
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> menus;
    ~TemporaryMenus() { Clear(); }
    void Clear()
    {
        // The handles must be cleared first: ~CMenu calls DestroyMenu, which would otherwise
        // destroy menus these objects merely refer to.
        for (auto& [handle, menu] : menus)
            menu->m_hMenu = nullptr;
        menus.clear();
    }
};

thread_local TemporaryMenus t_temporaryMenus;

// The window and menu of the CMenu::TrackPopupMenu running on this thread.
thread_local HWND t_trackingWindow = nullptr;
// Thread-local, since a popup menu is tracked on its window's thread.
thread_local HMENU t_trackingMenu = nullptr;

// The attached object of the menu (in the tree from `menu`) that holds the
// item with the id, as the class library looks it up for measuring.
CMenu* FindPopupMenuFromId(HMENU menu, UINT id, int depth = 0)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 32; ++i) {
        // Submenus are tested first because an item that opens one has no ordinary id. The depth
        // limit of 32 bounds the recursion.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (CMenu* found = FindPopupMenuFromId(sub, id, depth + 1))
                return found;
        } else if (::GetMenuItemID(menu, i) == id) {
            // Null if the menu holding the item has no attached object; a caller higher up then
            // goes on to its next item.
            return CMenu::FromHandlePermanent(menu);
        }
    }
    return nullptr;
}

} // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    std::lock_guard<std::mutex> guard(PermanentMenuMap().lock);
    auto it = PermanentMenuMap().menus.find(menu);
    return it == PermanentMenuMap().menus.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    if (CMenu* permanent = FromHandlePermanent(menu))
        return permanent;
    // The map holds pointers, so an object handed out stays put when the map grows. It lasts until
    // Clear runs on this thread.
    std::unique_ptr<CMenu>& temporary = t_temporaryMenus.menus[menu];
    if (!temporary) {
        temporary = std::make_unique<CMenu>();
        temporary->m_hMenu = menu;
    }
    return temporary.get();
}

BOOL CMenu::Attach(HMENU menu)
{
    // Refuses a null handle, which makes a failed CreateMenu or LoadMenu return FALSE, and refuses
    // an object that already has a menu.
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    std::lock_guard<std::mutex> guard(PermanentMenuMap().lock);
    PermanentMenuMap().menus[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu) {
        std::lock_guard<std::mutex> guard(PermanentMenuMap().lock);
        auto it = PermanentMenuMap().menus.find(menu);
        // The entry is erased only if it names this object, so detaching a temporary one leaves
        // the attached object's entry alone.
        if (it != PermanentMenuMap().menus.end() && it->second == this)
            PermanentMenuMap().menus.erase(it);
    }
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the map entry is gone before the system can reuse the handle value.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // With no buffer this returns the length alone. "Open" gives 4, so the buffer has 5 characters
    // and the second call copies 4.
    const int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    const int copied = ::GetMenuStringA(m_hMenu, item, buffer.data(), length + 1, flags);
    buffer.resize(static_cast<size_t>(copied));
    text = buffer.c_str();
    return copied;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT rect)
{
    return TrackPopupMenuEx(flags, x, y, window, nullptr);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* window, LPTPMPARAMS params)
{
    HWND owner = window ? window->GetSafeHwnd() : nullptr;
    // The outer values are saved and put back afterwards, so a menu tracked from within another
    // leaves the outer one's record intact.
    const HWND outerWindow = t_trackingWindow;
    const HMENU outerMenu = t_trackingMenu;
    t_trackingWindow = owner;
    t_trackingMenu = m_hMenu;
    const BOOL result = ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner, params);
    t_trackingWindow = outerWindow;
    t_trackingMenu = outerMenu;
    return result;
}

void AfxDeleteTempMenuMap() { t_temporaryMenus.Clear(); }

// --------------------------------------------- the owner window's side

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }

void CWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (item && item->CtlType == ODT_MENU) {
        // For menu items, hwndItem holds the menu handle, so no search is needed.
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem))) {
            menu->DrawItem(item);
            return;
        }
    }
    Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (item && item->CtlType == ODT_MENU) {
        // The measuring structure names no menu, so the tree has to be searched by item id.
        HMENU tree = t_trackingWindow == m_hWnd ? t_trackingMenu : ::GetMenu(m_hWnd);
        if (CMenu* menu = tree ? FindPopupMenuFromId(tree, item->itemID) : nullptr) {
            menu->MeasureItem(item);
            return;
        }
    }
    Default();
}
