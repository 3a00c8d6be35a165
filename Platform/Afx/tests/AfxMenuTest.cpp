// CMenu: ownership of the menu handle, temporary objects, and owner-drawn
// items reaching DrawItem and MeasureItem through the owner window.
#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/TestDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what it is asked to measure and draw. A test compares the ids in order, but looks at the
// draw states as a group, since an item may be drawn more than once.
class CCountingMenu : public CMenu {
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawnStates;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        measured.push_back(item->itemID);
        // A fixed size stands in for real measuring; an owner-drawn item has no text from which
        // the menu could work it out.
        item->itemWidth = 100;
        item->itemHeight = 22;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawnStates.push_back(item->itemState); }
};

// A window with no handlers of its own: the base CWnd routes menu items.
class COwner : public CWnd {};

// A window that passes menu items on itself, as skinned menus ask.
class CForwardingOwner : public CWnd {
public:
    // Not owned, and may be null, in which case menu items are counted but passed on to nobody.
    CMenu* skin = nullptr;
    int drawItems = 0;

protected:
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item)
    {
        // Counted before the type check, so it covers every draw request, passed on or not.
        ++drawItems;
        // Controls send this same message, so only requests marked as menu items go to the menu.
        if (item->CtlType == ODT_MENU && skin)
            skin->DrawItem(item);
    }
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
    {
        if (item->CtlType == ODT_MENU && skin)
            skin->MeasureItem(item);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CForwardingOwner, CWnd)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

} // namespace

TEST(AfxMenu, OwnsItsMenuUntilDetached)
{
    HMENU handle = nullptr;
    {
        // The inner block ends the object's life early, so that the handle can be checked
        // afterwards.
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        handle = menu.GetSafeHmenu();
        EXPECT_EQ(CMenu::FromHandle(handle), &menu);
        EXPECT_EQ(CMenu::FromHandlePermanent(handle), &menu);
        // The failed Attach takes no ownership, so this menu has to be destroyed by hand.
        HMENU spare = ::CreatePopupMenu();
        EXPECT_FALSE(menu.Attach(spare)) << "already attached";
        ::DestroyMenu(spare);
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, 5, "&Open"));
        CString text;
        // Returns the length copied, ampersand included: "&Open" is 5 characters. That it equals
        // the item's id is chance.
        EXPECT_EQ(menu.GetMenuString(5, text, MF_BYCOMMAND), 5);
        EXPECT_STREQ(text, "&Open");
        EXPECT_EQ(menu.GetMenuItemCount(), 1u);
        EXPECT_EQ(menu.GetMenuItemID(0), 5u);
    }
    EXPECT_FALSE(IsMenu(handle)) << "destroyed with its object";

    HMENU kept = nullptr;
    {
        CMenu menu;
        menu.CreatePopupMenu();
        // Detach removes the handle from the permanent map and gives up ownership, so the end of
        // the block leaves the menu alive.
        kept = menu.Detach();
        EXPECT_EQ(CMenu::FromHandlePermanent(kept), nullptr);
    }
    ASSERT_TRUE(IsMenu(kept));

    // A temporary object wraps a menu without owning it.
    CMenu* temporary = CMenu::FromHandle(kept);
    ASSERT_NE(temporary, nullptr);
    // A second lookup finds the wrapper made by the first instead of making another.
    EXPECT_EQ(CMenu::FromHandle(kept), temporary);
    EXPECT_EQ(CMenu::FromHandlePermanent(kept), nullptr);
    // Deletes the wrapper but not the menu, so the pointer must not be used from here on, and the
    // handle is still there to destroy.
    AfxDeleteTempMaps();
    EXPECT_TRUE(IsMenu(kept));
    DestroyMenu(kept);
    EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
}

TEST(AfxMenu, OwnerDrawnItemsReachTheAttachedMenu)
{
    WindowTestDriver driver(800, 600);
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CCountingMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // For an owner-drawn item the last argument is item data, not text, so 1 and 2 are never read
    // as strings.
    menu.AppendMenu(MF_OWNERDRAW, 7, reinterpret_cast<LPCTSTR>(1));
    menu.AppendMenu(MF_OWNERDRAW | MF_GRAYED, 8, reinterpret_cast<LPCTSTR>(2));
    // Queued ahead, because TrackPopupMenu returns only when the menu has closed. TPM_RETURNCMD
    // makes the chosen id its result.
    driver.ChooseMenuItem(7);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner), 7);
    EXPECT_EQ(menu.measured, (std::vector<UINT>{7, 8}));
    ASSERT_GE(menu.drawnStates.size(), 2u);
    // Gathered over all draws, since the greyed item 8 and the chosen item 7 show their states in
    // different ones.
    bool grey = false, selected = false;
    for (UINT state : menu.drawnStates) {
        grey |= (state & ODS_GRAYED) != 0;
        selected |= (state & ODS_SELECTED) != 0;
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(selected);

    // A submenu tracked through a temporary object: its items reach nothing
    // unless the owner passes them on to the menu that knows how to draw.
    CCountingMenu skin;
    ASSERT_TRUE(skin.CreateMenu());
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_OWNERDRAW, 9, nullptr);
    // Detach hands the popup to skin, which destroys it along with itself. With no permanent
    // object left, GetSubMenu below yields a temporary one that does not draw.
    skin.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "Context");
    // Declared after skin and so destroyed before it, which keeps the pointer set below valid for
    // the window's whole life.
    CForwardingOwner forwarding;
    forwarding.skin = &skin;
    ASSERT_TRUE(forwarding.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200, nullptr, nullptr));
    driver.ChooseMenuItem(9);
    EXPECT_EQ(skin.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 320, 20, &forwarding), 9);
    EXPECT_EQ(skin.measured, (std::vector<UINT>{9}));
    EXPECT_GT(forwarding.drawItems, 0);
    // Each request reaching the owner was passed on exactly once, so the two counts agree.
    EXPECT_EQ(static_cast<int>(skin.drawnStates.size()), forwarding.drawItems);
    EXPECT_FALSE(driver.Stalled());
}

TEST(AfxMenu, WindowSystemMenu)
{
    WindowTestDriver driver(800, 600);
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    // FALSE asks for the window's own copy, which may be changed; TRUE would put the standard menu
    // back.
    CMenu* system = owner.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    // Taken first, so the check depends on the two items added, separator included, and not on how
    // many a system menu starts with.
    const UINT count = system->GetMenuItemCount();
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, 0x10, "About ...");
    // Fetched again to show that the additions went into the window's menu and not just into the
    // wrapper.
    EXPECT_EQ(owner.GetSystemMenu(FALSE)->GetMenuItemCount(), count + 2);
    // The system menu does not count as the window's menu bar, and this window was created without
    // one.
    EXPECT_EQ(owner.GetMenu(), nullptr);
}
