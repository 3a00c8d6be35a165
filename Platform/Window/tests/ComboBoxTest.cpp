// The "ComboBox" control: items through CB_ messages, the drop list opened
// and closed by mouse and keys, the notification order, selection by keys
// while closed, owner drawing and the edit of a CBS_DROPDOWN combo.
#include "WindowTestSupport.h"

#include <string>

namespace {

// Finds the list by class name alone among the calling thread's top-level windows, so the combo
// argument has no influence and the first match is returned. The result is null when the thread
// has no such window. It also says nothing about visibility, which is why callers test
// IsWindowVisible themselves.
HWND DropList(HWND combo)
{
    // The drop list is the visible "ComboLBox" popup.
    HWND found = nullptr;
    // The lambda captures nothing, so it converts to the plain callback pointer the API takes; the
    // address of found travels through the LPARAM instead.
    EnumThreadWindows(GetCurrentThreadId(),
                      [](HWND w, LPARAM p) -> BOOL {
                          char name[32] = {};
                          GetClassNameA(w, name, sizeof name);
                          if (std::string(name) == "ComboLBox") {
                              *reinterpret_cast<HWND*>(p) = w;
                              // FALSE ends the enumeration, which keeps a later window from
                              // overwriting the first match.
                              return FALSE;
                          }
                          return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&found));
    (void)combo;
    return found;
}

} // namespace

class ComboBoxTest : public WindowTest {
protected:
    // Builds the parent, a sibling and a combo of the given style with four items. Without
    // CBS_SORT the indices are red 0, green 1, blue 2, black 3; with it they are black 0, blue 1,
    // green 2, red 3. The index checks in the tests depend on this list.
    HWND Make(DWORD style)
    {
        parent = Top(50, 50, 400, 300);
        // The sibling starts at x 300, to the right of the combo's span from 10 to 160, so a click
        // on it counts as a click outside.
        other = Child(parent, 9, 300, 200, 50, 50);
        // The height of 120 is the drop height, not that of the closed field. The id 4 is what the
        // parent later receives as wParam of WM_DRAWITEM.
        HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 150,
                                     120, parent, reinterpret_cast<HMENU>(4), nullptr, nullptr);
        EXPECT_TRUE(combo);
        for (const char* t : {"red", "green", "blue", "black"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // Messages left over from creation are delivered before the log is cleared; in the other
        // order they would show up among the notifications a test checks.
        driver.Pump();
        Log().clear();
        return combo;
    }
    HWND parent = nullptr;
    HWND other = nullptr;
};

TEST_F(ComboBoxTest, ItemsAndSelectionThroughMessages)
{
    HWND combo = Make(CBS_DROPDOWNLIST | CBS_SORT);
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 40) << "the window is the selection field; the rest is the drop height";
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    char buffer[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "black") << "CBS_SORT";
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // A start index of -1 searches from the first item. "GREEN" finds "green" at sorted index 2,
    // so the exact search compares the whole text but ignores case.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GREEN")), 2);
    // This search takes a prefix: "r" matches "red" at sorted index 3 and selects it as well.
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("r")), 3);
    EXPECT_EQ(WindowText(combo), "red") << "the window text of a drop-down list is its selection";
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 0, 0), 0);
    SendMessageA(combo, CB_SETITEMDATA, 0, 1234);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 0, 0), 1234);
    EXPECT_EQ(SendMessageA(combo, CB_LIMITTEXT, 5, 0), CB_ERR) << "no edit to limit";
    // The combo was created 150 wide, so 300 widens the list beyond its field. The rectangle read
    // next shows the new width while the height is still the 120 from creation.
    EXPECT_EQ(SendMessageA(combo, CB_SETDROPPEDWIDTH, 300, 0), 300);
    RECT dropped{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.right - dropped.left, 300);
    EXPECT_EQ(dropped.bottom - dropped.top, 120);
    // The selection was changed twice by message so far, and neither change sent the parent a
    // notification.
    EXPECT_TRUE(CommandsFrom(parent, combo).empty());
    // Item 0 is the selected one, so deleting it leaves no selection; the index does not pass to
    // the item that moves up.
    SendMessageA(combo, CB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ComboBoxTest, AClickOpensTheListAndAClickOnAnItemPicksIt)
{
    HWND combo = Make(CBS_DROPDOWNLIST);
    driver.Click(combo);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = DropList(combo);
    ASSERT_TRUE(list);
    EXPECT_TRUE(IsWindowVisible(list));
    // With the capture the list also receives clicks made outside it, which is how it can close on
    // them.
    EXPECT_EQ(GetCapture(), list);
    RECT lr, cr;
    GetWindowRect(list, &lr);
    GetWindowRect(combo, &cr);
    EXPECT_EQ(lr.top, cr.bottom) << "the list opens under the field";
    // The focus notification comes first because the click focuses the combo before it drops the
    // list.
    EXPECT_EQ(CommandsFrom(parent, combo), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));

    // From here the log holds what the pick itself causes, without the two notifications of the
    // opening.
    Log().clear();
    RECT item{};
    // The rectangle is in the list's client coordinates, the same ones the click takes, so two
    // pixels below item.top lies inside row 2.
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    driver.Click(list, POINT{5, item.top + 2});
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // The parent hears that the pick is accepted, then that the list closed, and last that the
    // selection changed.
    EXPECT_EQ(CommandsFrom(parent, combo), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
}

TEST_F(ComboBoxTest, EscapeAndAClickOutsideCancelThePick)
{
    HWND combo = Make(CBS_DROPDOWNLIST);
    // A cancel needs an earlier selection to go back to: it starts at 1, Down moves it to 2, and
    // Escape returns it to 1.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    driver.Click(combo);
    driver.Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << "arrows move the selection in the open list";
    Log().clear();
    driver.Press(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1) << "a cancel restores the selection";
    EXPECT_EQ(CommandsFrom(parent, combo), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // Time passes between the two clicks on the same field so that they do not pair up as a double
    // click.
    driver.Advance(1000);
    driver.Click(combo);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    Log().clear();
    driver.Click(other);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The click is aimed at the sibling, but the list holds the capture and uses it up in closing.
    EXPECT_EQ(CountOf(other, WM_LBUTTONDOWN), 0) << "the closing click goes to no other window";
    EXPECT_EQ(CommandsFrom(parent, combo), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, KeysSelectWhileClosedAndOpenTheList)
{
    HWND combo = Make(CBS_DROPDOWNLIST);
    SetFocus(combo);
    Log().clear();
    // Nothing is selected at first, so the first Down picks item 0 and the second item 1.
    driver.Press(VK_DOWN);
    driver.Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    const auto codes = CommandsFrom(parent, combo);
    // The count is checked rather than the whole sequence, so other codes may stand between the
    // two changes.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_SELCHANGE), 2);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));

    driver.Press(VK_F4);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // In the open list Down moves from 1 to 2, and Enter closes the list and keeps 2.
    driver.Press(VK_DOWN);
    driver.Press(VK_RETURN);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);

    driver.Press(VK_DOWN, MOD_ALT);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, OwnerDrawnCombosDrawTheFieldAndTheItemsThroughTheParent)
{
    std::vector<UINT> measuredIds;
    std::vector<std::pair<UINT, UINT>> drawn; // item, state
    // The handlers must be in place before Make, because the measure requests arrive while the
    // combo is being created. At this point the parent does not exist yet, so they are set by
    // message and not by window.
    ClassHandlers()[WM_MEASUREITEM] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_COMBOBOX));
        measuredIds.push_back(m->itemID);
        m->itemHeight = 20;
        return TRUE;
    };
    ClassHandlers()[WM_DRAWITEM] = [&](HWND, UINT, WPARAM w, LPARAM l) -> LRESULT {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
        drawn.emplace_back(d->itemID, d->itemState);
        return TRUE;
    };
    // CBS_HASSTRINGS makes the owner-drawn combo store the texts that Make adds, instead of
    // treating them as bare item data.
    HWND combo = Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    // With a fixed height one request serves the whole list, so four items do not mean four
    // requests. The field is measured first, under item id -1.
    EXPECT_EQ(measuredIds.size(), 2u) << "the field (-1) and the fixed item height";
    EXPECT_EQ(measuredIds.front(), static_cast<UINT>(-1));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);

    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    // Clearing after the selection change leaves just what UpdateWindow paints. The change must
    // have invalidated the field, or nothing would be drawn here.
    drawn.clear();
    UpdateWindow(combo);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().first, 1u);
    // This flag tells the owner that it is drawing item 1 in the selection field and not as a row
    // of the list.
    EXPECT_TRUE(drawn.back().second & ODS_COMBOBOXEDIT);

    driver.Click(combo);
    drawn.clear();
    // The whole list is made invalid so that each row is drawn again; four rows of 20 pixels take
    // 80 and fit in the drop height of 120.
    InvalidateRect(DropList(combo), nullptr, TRUE);
    UpdateWindow(DropList(combo));
    EXPECT_EQ(drawn.size(), 4u) << "each item of the open list";
    driver.Press(VK_ESCAPE);
}

TEST_F(ComboBoxTest, ADropDownComboEditsItsTextAndReportsChanges)
{
    HWND combo = Make(CBS_DROPDOWN);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_TRUE(edit);
    char name[16] = {};
    GetClassNameA(edit, name, sizeof name);
    EXPECT_STREQ(name, "Edit");
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(WindowText(combo), "blue") << "a selection fills the edit";
    // The same message returned CB_ERR for the drop-down list. The limit of 5 just admits "bluex",
    // the text typed below.
    EXPECT_EQ(SendMessageA(combo, CB_LIMITTEXT, 5, 0), TRUE);

    driver.Click(combo);
    EXPECT_EQ(GetFocus(), edit);
    Log().clear();
    driver.Type("x");
    // Just the last code is compared, since an edit also reports an update before the change.
    EXPECT_EQ(CommandsFrom(parent, combo).back(), CBN_EDITCHANGE);
    EXPECT_EQ(WindowText(combo), "bluex") << "the click put the caret after the text";

    // Down goes from blue at 2 to black at 3, and the item's text replaces the typed "bluex".
    driver.Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3) << "arrows in the edit move the selection";
    EXPECT_EQ(WindowText(combo), "black");
    driver.Press(VK_F4);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    driver.Press(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));

    RECT c;
    GetClientRect(combo, &c);
    driver.Advance(1000);
    // Five pixels from the right edge at half height is on the drop button, beside the edit.
    driver.Click(combo, POINT{c.right - 5, c.bottom / 2});
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the button opens the list";
    driver.Press(VK_ESCAPE);
}
