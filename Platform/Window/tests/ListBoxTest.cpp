// The "ListBox" control: items, sorting, single and multiple selection by
// messages, mouse and keys, notifications, owner drawing and scrolling.
#include "WindowTestSupport.h"

#include <string>

namespace {

// The message returns the length of the text or a negative error, which becomes a marker that
// cannot be mistaken for an empty item. The message carries no buffer size, so test texts must fit
// in 256 bytes with their terminator.
std::string TextOf(HWND list, int index)
{
    char buffer[256] = {};
    const LRESULT n = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return n < 0 ? std::string("<err>") : std::string(buffer, static_cast<size_t>(n));
}

// Returns the index at which the item landed, which in a sorted list need not be the end.
LRESULT Add(HWND list, const char* text) { return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

} // namespace

class ListBoxTest : public WindowTest {
protected:
    // Creates a new parent on each call and keeps it in the fixture, because notifications and
    // owner-draw messages go there. Handlers that must see the first items have to be set before
    // this call. The id 5 comes back as wParam of the drawing message.
    HWND Make(DWORD style, int height = 100)
    {
        parent = Top(0, 0, 400, 300, WS_POPUP | WS_VISIBLE, nullptr, 0, kDoubleClickClass);
        HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 150, height, parent,
                                    reinterpret_cast<HMENU>(5), nullptr, nullptr);
        EXPECT_TRUE(list);
        driver.Pump();
        return list;
    }
    // Asks the list where the row is at present, so the result holds until the list scrolls or its
    // items change. A row from y 16 to 32 gives y 24, in client coordinates of the list.
    POINT RowPoint(HWND list, int index)
    {
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return POINT{r.left + 5, (r.top + r.bottom) / 2};
    }
    HWND parent = nullptr;
};

TEST_F(ListBoxTest, ItemsAreAddedInsertedFoundAndDeleted)
{
    HWND list = Make(LBS_NOTIFY);
    EXPECT_EQ(Add(list, "pear"), 0);
    EXPECT_EQ(Add(list, "Apple"), 1) << "unsorted: at the end";
    // Inserting at 1 pushes Apple to 2, and an index of -1 appends. The order is now pear, fig,
    // Apple, kiwi.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("fig")), 1);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("kiwi")), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TextOf(list, 1), "fig");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 3, 0), 4);
    EXPECT_EQ(TextOf(list, 9), "<err>");

    // A search starts after the given index, so -1 covers the list from its first item. It matches
    // the start of the text without regard to case. Starting after 2 it passes kiwi, wraps round
    // and finds pear at 0.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP")), 2);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("p")), 0) << "searches wrap around";
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("KIWI")), 3);
    // The exact search needs the whole text, so a prefix that the plain search would accept finds
    // nothing.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ki")),
              LB_ERR);

    SendMessageA(list, LB_SETITEMDATA, 2, 77);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ki")), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    // Deleting returns the number of items left. Everything behind the deleted item moves up by
    // one: the selected kiwi goes from 3 to 2, and Apple goes from 2 to 1 and takes its data
    // along.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2) << "the selection follows its item";
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 77);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 9, 0), LB_ERR);
    // The list was made with LBS_NOTIFY, so the silence comes from the changes being made by
    // messages and not from a missing style.
    EXPECT_TRUE(CommandsFrom(parent, list).empty()) << "no notification for changes made by messages";
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SortedListsInsertByTextIgnoringCase)
{
    HWND list = Make(LBS_SORT);
    // Two texts differ only in case, so they compare as equal and the later one goes behind the
    // earlier. The result is Alpha, alpha, Bravo, charlie, delta.
    for (const char* t : {"delta", "Alpha", "charlie", "Bravo", "alpha"})
        Add(list, t);
    EXPECT_EQ(TextOf(list, 0), "Alpha");
    EXPECT_EQ(TextOf(list, 1), "alpha") << "equal texts keep their order of arrival";
    EXPECT_EQ(TextOf(list, 2), "Bravo");
    EXPECT_EQ(TextOf(list, 4), "delta");
}

TEST_F(ListBoxTest, MouseAndKeysSelectAndNotify)
{
    HWND list = Make(LBS_NOTIFY | WS_VSCROLL);
    for (const char* t : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
        Add(list, t);
    Log().clear();
    driver.Click(list, RowPoint(list, 1));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // The press gives the list the focus before it selects the row, so the focus notification
    // comes first.
    EXPECT_EQ(CommandsFrom(parent, list), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));

    Log().clear();
    driver.Advance(1000); // past the double-click time
    driver.Click(list, RowPoint(list, 1));
    EXPECT_TRUE(CommandsFrom(parent, list).empty()) << "the same item again changes nothing";

    Log().clear();
    // Down goes from 1 to 2 and End goes to 9. Both change the selection, so both notify.
    driver.Press(VK_DOWN);
    driver.Press(VK_END);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 9);
    EXPECT_EQ(CommandsFrom(parent, list), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "the selection is scrolled into view";
    // The scroll bar counts in items, not pixels, so its position equals the index of the top row.
    EXPECT_EQ(GetScrollPos(list, SB_VERT), SendMessageA(list, LB_GETTOPINDEX, 0, 0));

    // The search starts behind the selected item 9, wraps to the beginning, passes "one" and stops
    // at "two".
    driver.Type("t");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "typing picks the next item with that letter";

    Log().clear();
    driver.DoubleClick(list, RowPoint(list, 2));
    // The first press of the pair may bring notifications of its own, so just the last one is
    // compared.
    EXPECT_EQ(CommandsFrom(parent, list).back(), LBN_DBLCLK);
}

TEST_F(ListBoxTest, MultipleAndExtendedSelection)
{
    HWND multi = Make(LBS_MULTIPLESEL | LBS_NOTIFY);
    for (const char* t : {"a", "b", "c", "d"})
        Add(multi, t);
    // Items 0 and 2 are switched on and then 0 off again, which leaves item 2 selected.
    driver.Click(multi, RowPoint(multi, 0));
    driver.Click(multi, RowPoint(multi, 2));
    driver.Click(multi, RowPoint(multi, 0));
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 1) << "each click toggles its item";
    // In this style the arrow key moves the caret without touching the selection. It goes from
    // item 0, clicked last, to item 1, and the space bar then toggles that one, so items 1 and 2
    // are selected.
    driver.Press(VK_DOWN);
    driver.Press(VK_SPACE);
    int items[4] = {};
    ASSERT_EQ(SendMessageA(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 2);
    // This message belongs to single-selection lists and fails here. LB_SETSEL takes its place,
    // and an index of -1 applies it to every item.
    EXPECT_EQ(SendMessageA(multi, LB_SETCURSEL, 0, 0), LB_ERR);
    SendMessageA(multi, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 4);

    HWND ext = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, 200, 10, 150, 150,
                               parent, reinterpret_cast<HMENU>(6), nullptr, nullptr);
    for (const char* t : {"a", "b", "c", "d", "e"})
        Add(ext, t);
    // A plain click sets the anchor at 1, and the shift click at 3 selects 1 to 3. The control
    // click then takes 2 out, leaving 1 and 3. The modifier keys must be released before the next
    // step, or they would change the meaning of its click.
    driver.Click(ext, RowPoint(ext, 1));
    driver.KeyDown(VK_SHIFT);
    driver.Click(ext, RowPoint(ext, 3));
    driver.KeyUp(VK_SHIFT);
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 3) << "shift extends from the anchor";
    driver.KeyDown(VK_CONTROL);
    driver.Click(ext, RowPoint(ext, 2));
    driver.KeyUp(VK_CONTROL);
    EXPECT_EQ(SendMessageA(ext, LB_GETSEL, 2, 0), 0) << "control toggles one item";
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 2);
    driver.Click(ext, RowPoint(ext, 4));
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 1) << "a plain click selects only its item";
    // The range is added to what is already selected: items 0 to 2 join item 4. The low word is
    // the first index and the high word the last.
    SendMessageA(ext, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 2));
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 4);
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredComparedDrawnAndDeletedByTheParent)
{
    std::vector<UINT> measured, drawn, deleted;
    std::vector<UINT> drawStates;
    // The handlers are set for the class and before the list exists, because the parent is created
    // inside Make and is asked to measure as soon as items are added.
    ClassHandlers()[WM_MEASUREITEM] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_LISTBOX));
        measured.push_back(m->itemID);
        // Makes the height depend on the item, so that mixed-up items would show: the data 10, 20
        // and 30 give heights of 20, 30 and 40.
        m->itemHeight = 10 + static_cast<UINT>(m->itemData);
        return TRUE;
    };
    ClassHandlers()[WM_COMPAREITEM] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    };
    ClassHandlers()[WM_DRAWITEM] = [&](HWND, UINT, WPARAM w, LPARAM l) -> LRESULT {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        EXPECT_EQ(w, 5u);
        drawn.push_back(static_cast<UINT>(d->itemData));
        drawStates.push_back(d->itemState);
        return TRUE;
    };
    ClassHandlers()[WM_DELETEITEM] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        deleted.push_back(static_cast<UINT>(reinterpret_cast<DELETEITEMSTRUCT*>(l)->itemData));
        return TRUE;
    };
    HWND list = Make(LBS_OWNERDRAWVARIABLE | LBS_SORT, 200);
    // The list has no LBS_HASSTRINGS, so the value passed in place of a text is stored as the
    // item's data and is not read as a pointer.
    for (LPARAM v : {30, 10, 20})
        SendMessageA(list, LB_ADDSTRING, 0, v);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 10) << "sorted through WM_COMPAREITEM";
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 30);
    EXPECT_EQ(measured.size(), 3u);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 2, 0), 40) << "each item has its measured height";
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // The row's top is the sum of the measured heights above it, not an index times a common
    // height.
    EXPECT_EQ(r.top, 20 + 30);

    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // Drops what earlier painting recorded, so that the next repaint is checked on its own.
    // UpdateWindow paints before it returns, and the 90 pixels of rows fit into the list, so each
    // item is drawn once.
    drawn.clear();
    drawStates.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    ASSERT_EQ(drawn, (std::vector<UINT>{10, 20, 30}));
    EXPECT_TRUE(drawStates[1] & ODS_SELECTED);
    EXPECT_FALSE(drawStates[0] & ODS_SELECTED);

    SendMessageA(list, LB_DELETESTRING, 0, 0);
    // Destroying the list reports the items still in it. 10 was deleted by message, so 20 and 30
    // follow, and this happens while the vectors that the handlers write to are still in scope.
    DestroyWindow(list);
    EXPECT_EQ(deleted, (std::vector<UINT>{10, 20, 30}));
}

TEST_F(ListBoxTest, TheScrollBarScrollsTheTopIndex)
{
    // LBS_NOINTEGRALHEIGHT keeps the height as asked for instead of trimming it to whole rows, so
    // the last row in view may be cut off.
    HWND list = Make(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 100);
    EXPECT_FALSE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL) << "no bar while everything fits";
    for (int i = 0; i < 30; ++i)
        Add(list, ("item " + std::to_string(i)).c_str());
    EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
    SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    RECT c;
    GetClientRect(list, &c);
    // The division counts whole rows only. With a client height of 100 and rows of 16 that is 6
    // rows, so the top index would be 30 - 6 = 24.
    EXPECT_EQ(top, 30 - c.bottom / height) << "the last item ends the view";
    SetFocus(list); // the wheel turns the focus window
    driver.Wheel(list, WHEEL_DELTA);
    // One notch of the wheel scrolls three rows, here back towards the start.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), top - 3);
    // A y of one row height plus 1 falls into the second visible row, so the index is one more
    // than the top index. The high word is 0 because the point lies inside the client area.
    const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, height + 1));
    EXPECT_EQ(LOWORD(hit), top - 3 + 1);
    EXPECT_EQ(HIWORD(hit), 0);
}
