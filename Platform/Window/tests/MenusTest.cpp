// Menu objects: items, flags, texts, item information, templates and the
// menus of windows.
#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/ResourceTemplates.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/WinUser.h"
#include "WindowTestSupport.h"

#include <string>

namespace {

// Copy (10), a separator, grey Save (11), checked Ruler (12), the submenu
// Recent (21, 22) and an owner-drawn item (13).
struct SampleMenu {
    HMENU menu = CreatePopupMenu();
    // Belongs to the main menu once it has been appended there, so the destructor does not destroy
    // it separately.
    HMENU recent = CreatePopupMenu();
    SampleMenu()
    {
        AppendMenuA(recent, MF_STRING, 21, "First");
        AppendMenuA(recent, MF_STRING, 22, "Second");
        AppendMenuA(menu, MF_STRING, 10, "&Copy\tCtrl+C");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "Save");
        AppendMenuA(menu, MF_STRING | MF_CHECKED, 12, "Ruler");
        // For a submenu the id argument carries the menu handle.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
        // For an owner-drawn item the text argument is a value that the menu keeps for the
        // application and does not read as a string.
        AppendMenuA(menu, MF_OWNERDRAW, 13, reinterpret_cast<LPCSTR>(0x1234));
    }
    // Destroying a menu destroys the submenus attached to it as well, so one call frees both.
    ~SampleMenu() { DestroyMenu(menu); }
};

// The size must be filled in before any call that takes the struct. The mask decides which fields
// are read or written, and the rest start as zero.
MENUITEMINFOA ItemInfo(UINT mask)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// The buffer starts zeroed, so a missing item and an item without text both give an empty string.
// Texts are cut at 63 characters.
std::string MenuText(HMENU menu, UINT item, UINT flags)
{
    char buffer[64] = {};
    GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

} // namespace

TEST(Menus, ItemsAnswerWhatTheyWereMadeWith)
{
    SampleMenu s;
    ASSERT_EQ(GetMenuItemCount(s.menu), 6);
    // A separator has the id 0 here, and an item with a submenu answers -1 instead of an id.
    const UINT ids[] = {10, 0, 11, 12, static_cast<UINT>(-1), 13};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetMenuItemID(s.menu, i), ids[i]) << "position " << i;
    EXPECT_EQ(GetSubMenu(s.menu, 4), s.recent);
    EXPECT_EQ(GetSubMenu(s.menu, 0), nullptr);

    // MF_STRING is 0, so a plain enabled item has the state 0 and stays distinct from the -1 of a
    // missing one. The item with the submenu gives 0x200 for its two entries plus the popup flag.
    // Position 6 is one past the last item.
    struct Case {
        UINT item, flags, state;
    } cases[] = {
        {10, MF_BYCOMMAND, MF_STRING},
        {1, MF_BYPOSITION, MF_SEPARATOR},
        {11, MF_BYCOMMAND, MF_GRAYED},
        {12, MF_BYCOMMAND, MF_CHECKED},
        {4, MF_BYPOSITION, (2u << 8) | MF_POPUP}, // the submenu's count in the high byte
        {13, MF_BYCOMMAND, MF_OWNERDRAW},
        {22, MF_BYCOMMAND, MF_STRING}, // commands are found in submenus too
        {99, MF_BYCOMMAND, static_cast<UINT>(-1)},
        {6, MF_BYPOSITION, static_cast<UINT>(-1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMenuState(s.menu, c.item, c.flags), c.state) << "item " << c.item;

    EXPECT_EQ(MenuText(s.menu, 10, MF_BYCOMMAND), "&Copy\tCtrl+C");
    EXPECT_EQ(MenuText(s.menu, 22, MF_BYCOMMAND), "Second");
    // The length counts the ampersand and the tab and leaves out the terminator: 5 + 1 + 6 = 12.
    EXPECT_EQ(GetMenuStringA(s.menu, 10, nullptr, 0, MF_BYCOMMAND), 12) << "a null buffer counts";
    char small[4];
    // One of the four bytes goes to the terminator, so three characters are copied and that number
    // is returned.
    EXPECT_EQ(GetMenuStringA(s.menu, 10, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "&Co");
    EXPECT_EQ(GetMenuStringA(s.menu, 13, small, sizeof small, MF_BYCOMMAND), 0) << "owner-drawn items have no text";
    EXPECT_EQ(GetMenuStringA(s.menu, 99, small, sizeof small, MF_BYCOMMAND), 0);
}

TEST(Menus, EnableAndCheckReturnThePreviousState)
{
    SampleMenu s;
    // MF_BYCOMMAND is 0, so flags without MF_BYPOSITION look the item up by its id. Each call
    // returns the state before the change, so the second call confirms the first. Disabled and
    // grey are kept as separate states.
    EXPECT_EQ(EnableMenuItem(s.menu, 11, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(s.menu, 11, MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(s.menu, 11, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(s.menu, 99, MF_GRAYED), -1);
    // Item 21 sits in the submenu and is reached through the main menu.
    EXPECT_EQ(CheckMenuItem(s.menu, 21, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(s.menu, 21, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(s.menu, 99, MF_CHECKED), static_cast<DWORD>(-1));

    HMENU radio = CreatePopupMenu();
    for (UINT id = 40; id < 44; ++id)
        AppendMenuA(radio, MF_STRING, id, "r");
    // The first call checks id 42, which is position 2. The second checks position 1 and has to
    // clear the earlier mark, since one item in the range may be checked at a time.
    ASSERT_TRUE(CheckMenuRadioItem(radio, 40, 43, 42, MF_BYCOMMAND));
    ASSERT_TRUE(CheckMenuRadioItem(radio, 0, 3, 1, MF_BYPOSITION));
    MENUITEMINFOA info = ItemInfo(MIIM_FTYPE | MIIM_STATE);
    for (UINT pos = 0; pos < 4; ++pos) {
        ASSERT_TRUE(GetMenuItemInfoA(radio, pos, TRUE, &info));
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, pos == 1) << pos;
    }
    // The loop leaves the data of position 3 in the struct. That item was never the chosen one, so
    // it has no radio mark, while position 1 does.
    EXPECT_TRUE(info.fType == MFT_STRING);
    ASSERT_TRUE(GetMenuItemInfoA(radio, 1, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);

    EXPECT_EQ(GetMenuDefaultItem(radio, FALSE, 0), static_cast<UINT>(-1));
    ASSERT_TRUE(SetMenuDefaultItem(radio, 41, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(radio, FALSE, 0), 41u);
    // The second argument chooses the kind of answer: the same default item is id 41 or position
    // 1. Setting -1 removes the default again.
    EXPECT_EQ(GetMenuDefaultItem(radio, TRUE, 0), 1u);
    ASSERT_TRUE(SetMenuDefaultItem(radio, static_cast<UINT>(-1), FALSE));
    EXPECT_EQ(GetMenuDefaultItem(radio, FALSE, 0), static_cast<UINT>(-1));
    DestroyMenu(radio);
}

TEST(Menus, InsertModifyDeleteAndRemove)
{
    SampleMenu s;
    // Every later position moves up by one, so Save is now at 3 and Recent at 5, which the calls
    // by position below rely on.
    ASSERT_TRUE(InsertMenuA(s.menu, 0, MF_BYPOSITION, 5, "Top"));
    ASSERT_TRUE(InsertMenuA(s.menu, 22, MF_BYCOMMAND, 23, "Before second")); // lands in the submenu
    EXPECT_EQ(GetMenuItemID(s.menu, 0), 5u);
    EXPECT_EQ(GetMenuItemID(s.recent, 1), 23u);
    EXPECT_FALSE(InsertMenuA(s.menu, 99, MF_BYCOMMAND, 24, "nowhere"));

    // Turning items into owner-drawn ones by position: a submenu item keeps
    // its submenu, a grey item stays grey, the data goes beside the text,
    // which a second pass over the menu still reads.
    ASSERT_EQ(MenuText(s.menu, 3, MF_BYPOSITION), "Save");
    ASSERT_TRUE(ModifyMenuA(s.menu, 5, MF_BYPOSITION | MF_OWNERDRAW, static_cast<UINT_PTR>(-1),
                            reinterpret_cast<LPCSTR>(0x55)));
    ASSERT_TRUE(ModifyMenuA(s.menu, 3, MF_BYPOSITION | MF_OWNERDRAW, 11, reinterpret_cast<LPCSTR>(0x66)));
    ASSERT_TRUE(ModifyMenuA(s.menu, 3, MF_BYPOSITION | MF_OWNERDRAW, 11, reinterpret_cast<LPCSTR>(0x77)));
    EXPECT_EQ(MenuText(s.menu, 11, MF_BYCOMMAND), "Save");
    EXPECT_EQ(MenuText(s.menu, 5, MF_BYPOSITION), "Recent");
    EXPECT_EQ(GetSubMenu(s.menu, 5), s.recent);
    EXPECT_EQ(GetMenuState(s.menu, 11, MF_BYCOMMAND), static_cast<UINT>(MF_OWNERDRAW | MF_GRAYED));
    MENUITEMINFOA info = ItemInfo(MIIM_DATA | MIIM_ID);
    ASSERT_TRUE(GetMenuItemInfoA(s.menu, 5, TRUE, &info));
    EXPECT_EQ(info.dwItemData, 0x55u);
    EXPECT_EQ(info.wID, static_cast<UINT>(-1));

    // A new submenu replaces and destroys the old one.
    HMENU other = CreatePopupMenu();
    ASSERT_TRUE(ModifyMenuA(s.menu, 5, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Other"));
    EXPECT_FALSE(IsMenu(s.recent));
    // A menu never goes inside itself.
    EXPECT_FALSE(AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(s.menu), "loop"));
    EXPECT_FALSE(AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "loop"));

    ASSERT_TRUE(RemoveMenu(s.menu, 5, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(other)) << "RemoveMenu leaves the submenu to the caller";
    // After the removal nothing owns the submenu, so it is attached again to give DeleteMenu
    // something to destroy. Appending puts it last, hence the count less one as its position.
    ASSERT_TRUE(AppendMenuA(s.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Other"));
    ASSERT_TRUE(DeleteMenu(s.menu, GetMenuItemCount(s.menu) - 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(other)) << "DeleteMenu destroys it";
    EXPECT_FALSE(DeleteMenu(s.menu, 99, MF_BYCOMMAND));

    HMENU sub = CreatePopupMenu();
    HMENU parent = CreatePopupMenu();
    AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
    ASSERT_TRUE(DestroyMenu(parent));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DestroyMenu(parent));
    // The error code must be read directly after the failed call, before another call can change
    // it. The old handle also fails in the calls that follow, so a destroyed menu is recognised.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(GetMenuItemCount(parent), -1);
    EXPECT_FALSE(AppendMenuA(parent, MF_STRING, 1, "x"));
}

TEST(Menus, ItemInformationByMask)
{
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    char text[] = "&Export";
    MENUITEMINFOA in = ItemInfo(0);
    in.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
    in.fType = MFT_STRING;
    in.fState = MFS_CHECKED | MFS_GRAYED;
    in.wID = 77;
    in.dwItemData = 9;
    in.dwTypeData = text;
    ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &in));
    in.wID = 78;
    // With FALSE the number is an id and not a position, so the new item goes in front of item 77
    // and the order becomes 78, 77.
    ASSERT_TRUE(InsertMenuItemA(menu, 77, FALSE, &in)); // before item 77
    EXPECT_EQ(GetMenuItemID(menu, 0), 78u);

    MENUITEMINFOA out = ItemInfo(MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA);
    // The text pointer is null, so cch receives the full length, which is 7 for "&Export".
    ASSERT_TRUE(GetMenuItemInfoA(menu, 77, FALSE, &out));
    EXPECT_EQ(out.cch, 7u) << "no buffer: the length";
    char buffer[5];
    out.dwTypeData = buffer;
    // cch works both ways: it gives the buffer size on the way in and the number of copied
    // characters on the way out. It has to be set again before every call that fetches text. Five
    // bytes hold four characters and the terminator.
    out.cch = sizeof buffer;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 77, FALSE, &out));
    EXPECT_STREQ(buffer, "&Exp");
    EXPECT_EQ(out.cch, 4u);
    EXPECT_EQ(out.wID, 77u);
    EXPECT_EQ(out.fState, static_cast<UINT>(MFS_CHECKED | MFS_GRAYED));
    EXPECT_EQ(out.dwItemData, 9u);

    MENUITEMINFOA set = ItemInfo(MIIM_SUBMENU);
    set.hSubMenu = sub;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 1, TRUE, &set));
    EXPECT_EQ(GetSubMenu(menu, 1), sub);
    set.hSubMenu = menu;
    EXPECT_FALSE(SetMenuItemInfoA(menu, 1, TRUE, &set)) << "a menu inside itself";
    EXPECT_FALSE(GetMenuItemInfoA(menu, 5, TRUE, &out));
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, nullptr));
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(sub));
}

TEST(Menus, LoadFromATemplate)
{
    MenuTemplate source;
    MenuItemTemplate popup{"Context", 0, MF_POPUP, {}};
    popup.items.push_back({"&Open", 100, 0, {}});
    popup.items.push_back({"", 0, MF_SEPARATOR, {}});
    popup.items.push_back({"&Delete\tDel", 101, MF_GRAYED, {}});
    MenuItemTemplate more{"More", 0, MF_POPUP, {}};
    more.items.push_back({"Deep", 102, MF_CHECKED, {}});
    // push_back copies the item, so a submenu must be complete before it is added to its parent.
    popup.items.push_back(more);
    source.items.push_back(popup);

    HMENU menu = LoadMenuIndirectA(source);
    ASSERT_TRUE(IsMenu(menu));
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    HMENU context = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(context), 4);
    EXPECT_EQ(MenuText(context, 101, MF_BYCOMMAND), "&Delete\tDel");
    EXPECT_EQ(GetMenuState(context, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(context, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // The item is two levels below the menu that is asked, so the search by id goes through nested
    // submenus.
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(MenuText(context, 3, MF_BYPOSITION), "More");
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(context));

    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(0x7FF1)), nullptr);

    // The same template as a built-in resource.
    res::ResourceFile file;
    // Encodes the template as a menu resource, wraps it in a resource file image and registers
    // that image under a new number. It must be registered before LoadMenuA can find it, and the
    // same texts and counts should then come back.
    file.entries.push_back({res::ResourceId::Number(res::kTypeMenu), res::ResourceId::Number(0x7301), 0,
                            res::EncodeMenu(source)});
    const res::Bytes bytes = res::WriteResourceFile(file);
    ASSERT_TRUE(RegisterBuiltInResources(bytes.data(), bytes.size()));
    HMENU loaded = LoadMenuA(nullptr, MAKEINTRESOURCE(0x7301));
    ASSERT_TRUE(IsMenu(loaded));
    EXPECT_EQ(MenuText(loaded, 101, MF_BYCOMMAND), "&Delete\tDel");
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(loaded, 0)), 4);
    DestroyMenu(loaded);
}

// Adds nothing to the base fixture. It gives the tests that need real windows a suite of their
// own, apart from those that work on menu objects alone.
class WindowMenus : public WindowTest {};

TEST_F(WindowMenus, SystemMenuIsAPerWindowCopy)
{
    HWND w = Top(10, 10, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HMENU system = GetSystemMenu(w, FALSE);
    ASSERT_TRUE(IsMenu(system));
    EXPECT_EQ(GetSystemMenu(w, FALSE), system);
    EXPECT_NE(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Counting first keeps the test independent of how many standard items there are.
    const int standard = GetMenuItemCount(system);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, 0x10, "About ...");
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, FALSE)), standard + 2);

    EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr) << "revert drops the copy";
    EXPECT_FALSE(IsMenu(system));
    // After the revert the next request makes a new copy, which has the standard items and not the
    // two added ones.
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, FALSE)), standard);
    EXPECT_EQ(GetSystemMenu(reinterpret_cast<HWND>(0x5), FALSE), nullptr);

    HMENU bar = CreateMenu();
    EXPECT_EQ(GetMenu(w), nullptr);
    ASSERT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    HWND child = Child(w, 3, 0, 0, 10, 10);
    // A child window cannot have a menu bar, so the call fails.
    EXPECT_FALSE(SetMenu(child, bar));
    // The bar is taken off the window before it is destroyed, so the window does not keep the
    // handle of a dead menu.
    SetMenu(w, nullptr);
    DestroyMenu(bar);
}
