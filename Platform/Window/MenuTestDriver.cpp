// The test driver's side of popup menus: choosing items by clicking, as a
// user would, inside the menu loop.
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"

#include <cstdio>

using namespace winsys;

namespace {

using MenuPath = std::vector<std::pair<HMENU, int>>;

// The positions leading from `menu` to the command item with the id.
bool PathToCommand(HMENU menu, UINT id, MenuPath& path, int depth)
{
    // The depth limit bounds the recursion even when a menu contains itself; beyond 32 levels the
    // search reports no match.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 32; ++i) {
        path.emplace_back(menu, i);
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (PathToCommand(sub, id, path, depth + 1))
                return true;
        } else if (GetMenuItemID(menu, i) == id) {
            return true;
        }
        // Undo the trial step, so a search that fails from the root leaves the path empty, which
        // callers take as "not found".
        path.pop_back();
    }
    return false;
}

// Compares labels as the user reads them: "&Open\tCtrl+O" is found as "Open", since MenuLabel
// drops the mark and the accelerator. The first match wins; -1 if there is none.
int PositionOfText(HMENU menu, const std::string& text)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char buffer[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
        if (MenuLabel(buffer) == text)
            return i;
    }
    return -1;
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

} // namespace

void WindowTestDriver::ChooseMenuItem(UINT commandId)
{
    WhenIdle([this, commandId] {
        StepTowardMenuItem([commandId](HMENU root) {
            MenuPath path;
            PathToCommand(root, commandId, path, 0);
            return path;
        });
    });
}

void WindowTestDriver::ChooseMenuPath(std::vector<std::string> texts)
{
    WhenIdle([this, texts] {
        StepTowardMenuItem([texts](HMENU root) {
            MenuPath path;
            HMENU menu = root;
            for (size_t i = 0; i < texts.size(); ++i) {
                const int position = menu ? PositionOfText(menu, texts[i]) : -1;
                // An empty path, not the part found so far, makes StepTowardMenuItem count a miss
                // and close the menu.
                if (position < 0)
                    return MenuPath();
                path.emplace_back(menu, position);
                menu = GetSubMenu(menu, position);
            }
            return path;
        });
    });
}

// Clicks one item per call. For the path (root, 2), (sub, 0) with just root open, shown stays 1
// and item 2 of root is clicked; the next call finds sub open, shown becomes 2 and item 0 of sub
// is clicked. The search is repeated on each call, so items changed while a submenu opens are
// seen.
void WindowTestDriver::StepTowardMenuItem(std::function<MenuPath(HMENU)> find)
{
    const auto open = OpenPopupMenus();
    if (open.empty()) {
        fprintf(stderr, "WindowTestDriver: no popup menu is open\n");
        ++m_menuMisses;
        return;
    }
    const MenuPath path = find(open.front().first);
    if (path.empty()) {
        fprintf(stderr, "WindowTestDriver: the open menu has no such item\n");
        ++m_menuMisses;
        ClickOutsideMenus();
        return;
    }
    // The deepest menu on the path that is open already gets the click.
    size_t shown = 1;
    while (shown < path.size() && shown < open.size() && open[shown].first == path[shown].first)
        ++shown;
    const auto& [menu, position] = path[shown - 1];
    RECT item{};
    GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item);
    ClickAtScreen(CentreOf(item));
    // Goes ahead of the actions already queued, which must not run while the path is half walked.
    if (shown < path.size())
        m_idleActions.push_front([this, find] { StepTowardMenuItem(find); });
}

void WindowTestDriver::DismissMenu()
{
    WhenIdle([this] { ClickOutsideMenus(); });
}

void WindowTestDriver::ClickOutsideMenus()
{
    const auto open = OpenPopupMenus();
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // The far corners are at cx - 1 and cy - 1, the last pixels of the screen. A press outside the
    // menus cancels the loop; if menus cover all four corners, EndMenu does it.
    for (POINT corner : {POINT{0, 0}, POINT{cx - 1, 0}, POINT{0, cy - 1}, POINT{cx - 1, cy - 1}}) {
        bool covered = false;
        for (const auto& [menu, window] : open) {
            RECT r{};
            GetWindowRect(window, &r);
            covered |= PtInRect(&r, corner) != FALSE;
        }
        if (!covered) {
            ClickAtScreen(corner);
            return;
        }
    }
    EndMenu();
}

void WindowTestDriver::PressInMenu(std::vector<UINT> keys)
{
    WhenIdle([this, keys] {
        for (UINT key : keys)
            Press(key);
    });
}

void WindowTestDriver::ClickAtScreen(POINT screen)
{
    // The move selects the item under the pointer; then the press opens a submenu, or the release
    // chooses a command.
    MoveMouseToScreen(screen);
    Inject([&] { return InjectMouseButton(MouseButton::Left, true, screen); });
    Inject([&] { return InjectMouseButton(MouseButton::Left, false, screen); });
}
