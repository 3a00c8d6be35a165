// The report list view and its header: items and columns through messages
// and CListCtrl, selection by mouse and keys with their notifications,
// custom and owner draw, divider dragging, sorting, search and scrolling.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/tests/CommonControlTestSupport.h"

namespace {

// Sends messages and simulated mouse and key input to a report list, then checks texts, states,
// rectangles, notification sequences and painted pixels. MakeList and AddRow set up the two-column
// list; the tests of the MFC class create a CListCtrl instead. Click points and row positions
// mostly come from RowRect, so no test depends on a certain font height. Tests clear notes before
// an action whose sequence is compared, and set onNotify or a parent handler before the step that
// needs its answer.
class ListViewTest : public CommonControlTest {
protected:
    // The columns take 120 + 100 = 220 of the 300 pixels, so there is empty space to the right of
    // the rows. LVS_SHOWSELALWAYS keeps the selection painted when the list doesn't have the
    // focus.
    HWND MakeList(DWORD style = 0, int height = 200)
    {
        HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | style,
                                    10, 10, 300, height, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        AddColumn(list, 0, "Name", 120);
        AddColumn(list, 1, "Type", 100);
        return list;
    }
    static void AddColumn(HWND list, int index, const char* text, int width)
    {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>(text);
        column.cx = width;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }
    // Appends a row by using the current count as its index. The second column needs its own
    // message, because an insert only accepts the item itself and not a sub-item. The index
    // returned comes from the control, so a test can check where the row went.
    static int AddRow(HWND list, const char* name, const char* type, LPARAM data = 0)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = const_cast<char*>(name);
        item.lParam = data;
        const int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = const_cast<char*>(type);
        SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
        return index;
    }
    // The buffer starts out empty, so a request that writes nothing reads as "". Texts longer than
    // 63 characters would be cut.
    static std::string Text(HWND list, int item, int subItem = 0)
    {
        char buffer[64] = "";
        LVITEMA get{};
        get.iSubItem = subItem;
        get.pszText = buffer;
        get.cchTextMax = sizeof buffer;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&get));
        return buffer;
    }
    // The message takes its input from the rectangle it fills: left names the wanted part of the
    // row on the way in and is overwritten with the coordinate on the way out.
    static RECT RowRect(HWND list, int item, int code = LVIR_BOUNDS)
    {
        RECT r{code, 0, 0, 0};
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Gives LVIS_SELECTED or 0, as the mask in the last argument hides the other state bits.
    static UINT Selected(HWND list, int item)
    {
        return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED));
    }
    // The ITEMCHANGED notes as (item, new state & selected/focused).
    std::vector<std::pair<int, UINT>> Changes() const
    {
        std::vector<std::pair<int, UINT>> out;
        for (const Note& n : notes)
            if (n.code == LVN_ITEMCHANGED)
                out.emplace_back(n.item, n.newState & (LVIS_SELECTED | LVIS_FOCUSED));
        return out;
    }
};

TEST_F(ListViewTest, ItemsAndColumnsThroughMessages)
{
    HWND list = MakeList();
    EXPECT_EQ(AddRow(list, "Clip 1", "Video", 11), 0);
    EXPECT_EQ(AddRow(list, "Clip 2", "Audio", 22), 1);
    LVITEMA first{};
    first.mask = LVIF_TEXT;
    // Inserting at 0 pushes the clips down to 1 and 2, so the data value 11 is looked up at index
    // 1 below.
    first.iItem = 0;
    first.pszText = const_cast<char*>("Intro");
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&first)), 0);

    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(list, 0), "Intro");
    EXPECT_EQ(Text(list, 2), "Clip 2");
    EXPECT_EQ(Text(list, 2, 1), "Audio");
    EXPECT_EQ(Text(list, 0, 1), "") << "a sub-item never set reads empty";
    LVITEMA data{};
    data.mask = LVIF_PARAM;
    data.iItem = 1;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(data.lParam, 11);
    EXPECT_EQ(Codes({LVN_INSERTITEM}).size(), 3u);

    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindow(header));
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 100);
    RECT headerRect;
    GetWindowRect(header, &headerRect);
    const RECT row0 = RowRect(list, 0);
    EXPECT_EQ(row0.top, headerRect.bottom - headerRect.top) << "rows start below the header";
    EXPECT_EQ(RowRect(list, 1).top, row0.bottom);
    // A row is as wide as its columns together, not as wide as the 300 pixel window.
    EXPECT_EQ(row0.right - row0.left, 220);
    // On input, left holds the part code and top the sub-item index, so this asks for the "Type"
    // cell; both are replaced by coordinates.
    RECT cell{LVIR_BOUNDS, 1, 0, 0};
    ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
    EXPECT_EQ(cell.left, 120);
    EXPECT_EQ(cell.right, 220);

    char heading[32] = "";
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = heading;
    column.cchTextMax = sizeof heading;
    ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(heading, "Type");

    EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 0, 0));
    EXPECT_EQ(Text(list, 2, 0), "Clip 2") << "column 0's sub-item keeps the item texts";
    // With "Intro" gone two rows remain, which is why two LVN_DELETEITEM notes follow
    // LVN_DELETEALLITEMS below.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(Text(list, 0), "Clip 1");
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
    notes.clear();
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, MfcClassWrapsTheMessages)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), CWnd::FromHandle(parent), 9));
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 150), 0);
    EXPECT_EQ(list.InsertColumn(1, "Start", LVCFMT_RIGHT, 80), 1);
    for (int i = 0; i < 4; ++i) {
        const int item = list.InsertItem(i, CString("Row ") + CString(std::to_string(i).c_str()));
        list.SetItemText(item, 1, "0.500");
        // Each row gets its own number, 100 to 103, so the search by value at the end can match
        // only one row.
        list.SetItemData(item, static_cast<DWORD_PTR>(100 + i));
    }
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(std::string(list.GetItemText(2, 0)), "Row 2");
    EXPECT_EQ(std::string(list.GetItemText(3, 1)), "0.500");
    EXPECT_EQ(list.GetItemData(1), 101u);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);

    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> selected;
    // The position is null when no selected row is left, which ends the loop. GetNextSelectedItem
    // returns the current row and moves pos on to the next.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    EXPECT_EQ(list.GetSelectedCount(), 2u);

    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    EXPECT_FALSE(list.GetCheck(0));
    list.SetCheck(0);
    EXPECT_TRUE(list.GetCheck(0));

    LVFINDINFO find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = "row 2";
    EXPECT_EQ(list.FindItem(&find), 2) << "search ignores case";
    find.psz = "Row";
    // Row 2 also begins with "Row", so the result 3 shows that the start item itself is left out.
    EXPECT_EQ(list.FindItem(&find, 2), 3) << "search starts after the start item";
    find.flags = LVFI_STRING;
    EXPECT_EQ(list.FindItem(&find), -1) << "a whole-text search wants the whole text";
    find.flags = LVFI_PARAM;
    // 102 is 100 + 2, the value stored with row 2.
    find.lParam = 102;
    EXPECT_EQ(list.FindItem(&find), 2);
    // The window is destroyed while its C++ object is still complete, not from the destructor.
    list.DestroyWindow();
}

TEST_F(ListViewTest, MouseSelectionSendsChangeSequences)
{
    HWND list = MakeList();
    for (int i = 0; i < 5; ++i)
        AddRow(list, "Row", "x");
    notes.clear();
    // The click aims at the label because, without LVS_EX_FULLROWSELECT, the rest of the row
    // doesn't select it.
    driver.Click(list, Centre(RowRect(list, 1, LVIR_LABEL)));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(Changes(), (std::vector<std::pair<int, UINT>>{{1, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_EQ(Codes({NM_CLICK}).size(), 1u);

    // A plain click moves the selection; the old row is deselected first.
    notes.clear();
    driver.Click(list, Centre(RowRect(list, 3, LVIR_LABEL)));
    // Row 1 first loses its selection and still has the focus, then loses the focus too, and only
    // then does row 3 receive both. Handlers that follow the selection see this moment with no row
    // selected.
    EXPECT_EQ(Changes(),
              (std::vector<std::pair<int, UINT>>{{1, LVIS_FOCUSED}, {1, 0}, {3, LVIS_SELECTED | LVIS_FOCUSED}}));

    // Control adds a row, shift selects the range from the mark.
    driver.KeyDown(VK_CONTROL);
    driver.Click(list, Centre(RowRect(list, 0, LVIR_LABEL)));
    driver.KeyUp(VK_CONTROL);
    EXPECT_TRUE(Selected(list, 0) && Selected(list, 3));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), 0);
    driver.KeyDown(VK_SHIFT);
    driver.Click(list, Centre(RowRect(list, 2, LVIR_LABEL)));
    driver.KeyUp(VK_SHIFT);
    // The range runs from the mark at 0 to row 2, which makes three rows. It replaces the old
    // selection, so row 3 drops out.
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    EXPECT_FALSE(Selected(list, 3));

    // A click on empty space clears the selection.
    driver.Click(list, POINT{100, 190});
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);

    // The parent can refuse a change.
    onNotify = [](NMHDR* h) -> LRESULT {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        // The item index is read only once the code matches, since other notifications come with
        // other structures.
        return h->code == LVN_ITEMCHANGING && nm->iItem == 4 ? TRUE : 0;
    };
    driver.Click(list, Centre(RowRect(list, 4, LVIR_LABEL)));
    EXPECT_FALSE(Selected(list, 4));
}

TEST_F(ListViewTest, KeysMoveTheSelectionAndSingleSelectionKeepsOne)
{
    // The list is only 100 pixels high, so 20 rows don't fit and the keys have to scroll.
    HWND list = MakeList(LVS_SINGLESEL, 100);
    for (int i = 0; i < 20; ++i)
        AddRow(list, "Row", "x");
    SetFocus(list);
    driver.Press(VK_DOWN);
    EXPECT_TRUE(Selected(list, 0)) << "the first key selects the first row";
    driver.Press(VK_DOWN);
    driver.Press(VK_DOWN);
    EXPECT_TRUE(Selected(list, 2));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    driver.Press(VK_END);
    EXPECT_TRUE(Selected(list, 19));
    // The page size is asked for instead of assumed, because it depends on the row and header
    // heights.
    const int perPage = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // Row 19 ends up as the last full row. With 4 rows per page, rows 16 to 19 show and the top
    // index is 20 - 4 = 16.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 20 - perPage) << "the selection is scrolled into view";
    driver.Press(VK_HOME);
    EXPECT_TRUE(Selected(list, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
    driver.Press(VK_NEXT);
    EXPECT_TRUE(Selected(list, perPage - 1)) << "page down goes to the last row shown first";
    notes.clear();
    driver.Press(VK_UP);
    EXPECT_EQ(Codes({LVN_KEYDOWN}).size(), 1u);

    // Selecting one row by message deselects the other in single mode.
    LVITEMA state{};
    // stateMask says which bits may change and state gives their new values; a bit missing from
    // the mask would be ignored.
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // Starting at -1 puts the search before the first row, so row 0 is looked at too.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 7);
}

TEST_F(ListViewTest, EnsureVisibleAndScrollMessagesMoveTheTopRow)
{
    HWND list = MakeList(0, 120);
    for (int i = 0; i < 50; ++i)
        AddRow(list, "Row", "x");
    const int perPage = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 1);
    // FALSE asks for the whole row, so a partly visible one would still be scrolled.
    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 30, FALSE));
    // The list scrolls no further than needed, so row 30 becomes the bottom row. With 5 rows per
    // page, rows 26 to 30 show and the top is 30 - 5 + 1 = 26.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 30 - perPage + 1);
    // Row 2 lies above the visible rows, so this time it becomes the top row instead of the bottom
    // one.
    SendMessageA(list, LVM_ENSUREVISIBLE, 2, FALSE);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 2);
    SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 3);
    SendMessageA(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 50 - perPage) << "the last page stays full";
    const int rowHeight = RowRect(list, 1).top - RowRect(list, 0).top;
    // LVM_SCROLL takes pixels, not rows, in the vertical direction. Three rows up from 50 -
    // perPage gives 47 - perPage.
    SendMessageA(list, LVM_SCROLL, 0, -3 * rowHeight);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 47 - perPage);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nPos, 47 - perPage);
    // The scroll range counts row indexes from 0, so 50 rows end at 49.
    EXPECT_EQ(info.nMax, 49);
    // The hit test follows the scrolling.
    LVHITTESTINFO hit{};
    // The row at the top index is the first one shown, so its rectangle lies inside the window
    // only if rectangles take the scroll position into account.
    hit.pt = Centre(RowRect(list, 47 - perPage, LVIR_LABEL));
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 47 - perPage);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
}

TEST_F(ListViewTest, RowsSitBelowTheHeaderWhileTheParentIsHidden)
{
    // The parent is hidden before the list exists, so the first layout already happens while
    // nothing is visible on screen. The header's own height has to count here, not whether it can
    // be seen.
    ShowWindow(parent, SW_HIDE);
    HWND list = MakeList();
    AddRow(list, "Row", "x");
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT headerRect;
    ASSERT_TRUE(GetClientRect(header, &headerRect));
    // With a header height of 0 the comparison below would hold even if rows were laid over the
    // header.
    ASSERT_GT(headerRect.bottom, 0);
    EXPECT_EQ(RowRect(list, 0).top, headerRect.bottom) << "hidden parent";
    ShowWindow(parent, SW_SHOW);
    EXPECT_EQ(RowRect(list, 0).top, headerRect.bottom) << "shown parent";
}

// Receives the lParam values of two rows, not their indexes. Returning 1 for a < b puts the
// smaller value later, so the data 2, 3, 1 ends up as 3, 2, 1. Equal values return 0, as a
// consistent order requires.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

TEST_F(ListViewTest, SortItemsOrdersRowsByTheComparerAndClickingAHeadingNotifies)
{
    HWND list = MakeList();
    AddRow(list, "b", "2", 2);
    AddRow(list, "c", "3", 3);
    AddRow(list, "a", "1", 1);
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByDataDescending)));
    // Joining the texts checks the whole order at once: the data 3, 2, 1 belongs to "c", "b", "a".
    EXPECT_EQ(Text(list, 0) + Text(list, 1) + Text(list, 2), "cba");
    EXPECT_EQ(Text(list, 2, 1), "1") << "sub-items move with their rows";

    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT heading;
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&heading));
    notes.clear();
    driver.Click(header, Centre(heading));
    // The loop below checks nothing when no such note exists, so the count has to be settled
    // first.
    ASSERT_EQ(Codes({LVN_COLUMNCLICK}).size(), 1u);
    for (const Note& n : notes)
        if (n.code == LVN_COLUMNCLICK) {
            EXPECT_EQ(n.subItem, 1);
        }
    EXPECT_EQ(Codes({HDN_ITEMCLICKA}).size(), 1u) << "header notifications reach the list's parent too";
}

TEST_F(ListViewTest, DraggingAHeaderDividerResizesTheColumn)
{
    HWND list = MakeList();
    AddRow(list, "Row", "x");
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT heading;
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&heading));
    // Dragging stays on the header's middle line, so only the horizontal distance matters. The
    // value is used again for the second drag, as resizing a column doesn't change the height.
    const int y = (heading.top + heading.bottom) / 2;
    // Begins at 119, just inside the divider of the first column, and ends at 149. The move of 30
    // pixels turns the width of 120 into 150, and the row grows from 220 to 250.
    driver.Drag(header, POINT{heading.right - 1, y}, POINT{heading.right + 29, y});
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);
    EXPECT_EQ(RowRect(list, 0).right, 250);
    const std::vector<UINT> codes = Codes({HDN_BEGINTRACKA, HDN_ENDTRACKA, HDN_ITEMCHANGEDA});
    ASSERT_GE(codes.size(), 3u);
    // The start of tracking has to come first and its end last, which leaves at least one item
    // change between them. HDN_TRACKA isn't in the filter and is checked separately.
    EXPECT_EQ(codes.front(), HDN_BEGINTRACKA);
    EXPECT_EQ(codes.back(), HDN_ENDTRACKA);
    EXPECT_GT(Codes({HDN_TRACKA}).size(), 0u);

    // A parent that refuses the start of tracking keeps the width.
    onNotify = [](NMHDR* h) -> LRESULT { return h->code == HDN_BEGINTRACKA ? TRUE : 0; };
    // The divider has moved to 150, so its position has to be read again before the next drag.
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&heading));
    driver.Drag(header, POINT{heading.right - 1, y}, POINT{heading.right + 40, y});
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);
}

TEST_F(ListViewTest, DraggingAHeadingReordersTheColumns)
{
    HWND list = MakeList();
    // Both arguments name the same bit: the first is the mask of styles to change, the second
    // their new values.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    AddRow(list, "Row", "x");
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    notes.clear();
    // x 60 lies in the first heading, 0 to 120, and x 200 in the second, 120 to 220.
    driver.Drag(header, POINT{60, 10}, POINT{200, 10});
    EXPECT_EQ(Codes({HDN_BEGINDRAG, HDN_ENDDRAG}), (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    EXPECT_TRUE(Codes({HDN_ITEMCLICKA}).empty()) << "a drag is no click";
    LVCOLUMNA column{};
    column.mask = LVCF_ORDER;
    SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // Column 0 keeps its index and only its display position changes, so code that addresses
    // columns by index is not affected by a drag.
    EXPECT_EQ(column.iOrder, 1);
    RECT cell{LVIR_BOUNDS, 1, 0, 0};
    SendMessageA(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(cell.left, 0) << "the second column now comes first";
    LVHITTESTINFO hit{};
    // The second column now covers 0 to 100 and the first 100 to 220. At x 150 the old order would
    // have given sub-item 1, so 0 shows that the hit test uses the new one.
    hit.pt = POINT{150, RowRect(list, 0).top + 3};
    SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.iSubItem, 0);
}

TEST_F(ListViewTest, CustomDrawColoursAreApplied)
{
    HWND list = MakeList();
    AddRow(list, "Row 0", "x");
    AddRow(list, "Row 1", "y");
    constexpr COLORREF kBand = RGB(10, 200, 30), kCell = RGB(250, 120, 120);
    std::vector<DWORD> stages;
    onNotify = [&](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW || h->hwndFrom != list) // the header's custom draw comes this way too
            return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        // The stages are recorded so that the test can tell whether the sub-item stage was reached
        // at all.
        stages.push_back(cd->nmcd.dwDrawStage);
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            // Only row 1 asks for the sub-item stage; row 0 keeps the default colours and serves
            // as the control sample below.
            if (cd->nmcd.dwItemSpec != 1)
                return CDRF_DODEFAULT;
            // The list reads the colour back from the structure after the handler returns. Set at
            // the item stage, it holds for the row until a sub-item stage changes it.
            cd->clrTextBk = kBand;
            return CDRF_NOTIFYSUBITEMDRAW;
        // Sub-item stages arrive as the item stage combined with the CDDS_SUBITEM bit, so the case
        // has to name both.
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            if (cd->iSubItem == 1)
                cd->clrTextBk = kCell;
            return CDRF_DODEFAULT;
        default: return CDRF_DODEFAULT;
        }
    };
    InvalidateRect(list, nullptr, TRUE);
    const RECT row1 = RowRect(list, 1);
    // x 100 is in the first column, which keeps the band colour, and x 200 is in the second, where
    // the sub-item stage replaced it.
    EXPECT_EQ(PixelAt(list, 100, row1.bottom - 2), kBand);
    EXPECT_EQ(PixelAt(list, 200, row1.bottom - 2), kCell);
    const RECT row0 = RowRect(list, 0);
    EXPECT_EQ(PixelAt(list, 100, row0.bottom - 2), GetSysColor(COLOR_WINDOW));
    EXPECT_NE(std::find(stages.begin(), stages.end(), CDDS_ITEMPREPAINT | CDDS_SUBITEM), stages.end());

    // Skipping the default drawing of everything leaves the background.
    onNotify = [&](NMHDR* h) -> LRESULT {
        if (h->hwndFrom != list)
            return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        // The first stage still has to ask for item notifications. Otherwise the rows would be
        // drawn by default and the skip reply below would never be requested for them.
        if (h->code == NM_CUSTOMDRAW && cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        return h->code == NM_CUSTOMDRAW ? CDRF_SKIPDEFAULT : 0;
    };
    InvalidateRect(list, nullptr, TRUE);
    EXPECT_EQ(PixelAt(list, 100, row1.bottom - 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListViewTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheParent)
{
    std::vector<UINT> drawn;
    // The handler reads this variable by reference, so changing it later changes the answer to the
    // next measurement.
    UINT rowHeight = 24;
    // Both handlers are in place before MakeList, because an owner-drawn list asks for its row
    // height when it is created, and not again for each row.
    Handlers()[{parent, WM_MEASUREITEM}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mis->CtlType == ODT_LISTVIEW)
            mis->itemHeight = rowHeight;
        return TRUE;
    };
    Handlers()[{parent, WM_DRAWITEM}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The control type is checked first, so a request from another kind of control isn't
        // painted or counted as a row.
        if (dis->CtlType != ODT_LISTVIEW)
            return FALSE;
        drawn.push_back(dis->itemID);
        HBRUSH brush = CreateSolidBrush(dis->itemState & ODS_SELECTED ? RGB(0, 0, 255) : RGB(0, 255, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    };
    HWND list = MakeList(LVS_OWNERDRAWFIXED);
    AddRow(list, "a", "1");
    AddRow(list, "b", "2");
    const RECT row0 = RowRect(list, 0);
    EXPECT_EQ(row0.bottom - row0.top, 24);
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(PixelAt(list, 50, row0.top + 5), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(list, 50, RowRect(list, 1).top + 5), RGB(0, 0, 255));
    // The number and order of paint calls are left open; it only matters that row 1 was handed to
    // the parent.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1u), drawn.end());

    // WM_WINDOWPOSCHANGED makes the list measure its rows again.
    rowHeight = 16;
    RECT r;
    GetWindowRect(list, &r);
    // Position and size describe the window as it already is, and SWP_NOMOVE makes the zero
    // coordinates meaningless. What changes is only the row height that the parent reports, from
    // 24 to 16.
    WINDOWPOS pos{list,
                  nullptr,
                  0,
                  0,
                  r.right - r.left,
                  r.bottom - r.top,
                  SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER};
    SendMessageA(list, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    const RECT row = RowRect(list, 0);
    EXPECT_EQ(row.bottom - row.top, 16);
}

// CListCtrl::DrawItem is reflected to the control object.
class ColourRows : public CListCtrl {
public:
    // Counts its calls so that the test can tell the override was reached, besides finding its
    // colour on the screen.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++calls;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(255, 0, 255));
    }
    int calls = 0;
};

TEST_F(ListViewTest, OwnerDrawIsReflectedToTheMfcControl)
{
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    ColourRows list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &host, 3));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    list.InsertItem(0, "row");
    RECT row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    // x 20 is well inside the only column, which is 200 wide, and the middle of the row is used
    // since its height isn't fixed by the test.
    EXPECT_EQ(PixelAt(list, 20, (row.top + row.bottom) / 2), RGB(255, 0, 255));
    EXPECT_GT(list.calls, 0);
    host.DestroyWindow();
}

TEST_F(ListViewTest, CallbackTextsComeFromTheParent)
{
    HWND list = MakeList();
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    // This value is a marker and not a real string. It tells the list to store no text and to ask
    // its parent with LVN_GETDISPINFOA whenever the text is needed.
    item.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // The handler is set after the insert, so the text read below can only come from a request
    // made later.
    onNotify = [](NMHDR* h) -> LRESULT {
        if (h->code == LVN_GETDISPINFOA) {
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(h);
            // The list provides the buffer and its size, and snprintf stays within that size.
            snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "row %d", info->item.iItem);
        }
        return 0;
    };
    EXPECT_EQ(Text(list, 0), "row 0");
}

TEST_F(ListViewTest, LabelsAreEditedInPlace)
{
    HWND list = MakeList(LVS_EDITLABELS);
    AddRow(list, "Old", "x");
    AddRow(list, "Other", "y");
    std::vector<std::string> ended;
    onNotify = [&](NMHDR* h) -> LRESULT {
        if (h->code != LVN_ENDLABELEDITA)
            return 0;
        // A null text means that the edit was cancelled, so it has to be tested before it becomes
        // a string.
        const char* text = reinterpret_cast<NMLVDISPINFOA*>(h)->item.pszText;
        ended.push_back(text ? text : "(cancelled)");
        // TRUE accepts the new text. The list stores it only then, which the check for "New" below
        // relies on.
        return TRUE;
    };
    HWND editor = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 0, 0));
    ASSERT_TRUE(IsWindow(editor));
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(GetParent(editor), list);
    SetWindowTextA(editor, "New");
    // Return goes to the window with the focus, which is the editor, so the focus check above also
    // guards this step.
    driver.Press(VK_RETURN);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(Text(list, 0), "New");
    EXPECT_EQ(GetFocus(), list);

    editor = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 1, 0));
    SetWindowTextA(editor, "Dropped");
    driver.Press(VK_ESCAPE);
    EXPECT_EQ(Text(list, 1), "Other");
    // Each edit has ended exactly once, and "Dropped" never reached the parent.
    EXPECT_EQ(ended, (std::vector<std::string>{"New", "(cancelled)"}));

    // A second click on the selected label starts an edit after the
    // double-click time; a parent may refuse to begin.
    const POINT label = Centre(RowRect(list, 1, LVIR_LABEL));
    driver.Click(list, label);
    // Simulated time moves past the double-click time, so that the next click counts as a second
    // single click and not as a double click.
    driver.Advance(GetDoubleClickTime() + 10);
    EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0) << "the first click only selects";
    driver.Click(list, label);
    // The edit waits until no double click can follow any more, so the editor appears only after
    // this time has passed.
    driver.Advance(GetDoubleClickTime() + 10);
    editor = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(IsWindow(editor));
    SetFocus(list);
    EXPECT_FALSE(IsWindow(editor)) << "losing the focus ends the edit";
    // Losing the focus accepts the text instead of cancelling, so the unchanged "Other" is
    // reported and not "(cancelled)".
    EXPECT_EQ(ended.back(), "Other");
    // This also replaces the handler that filled ended. The zero result below means that no editor
    // was created.
    onNotify = [](NMHDR* h) -> LRESULT { return h->code == LVN_BEGINLABELEDITA ? TRUE : 0; };
    EXPECT_EQ(SendMessageA(list, LVM_EDITLABELA, 0, 0), 0);
}

TEST_F(ListViewTest, RenderedReportShowsHeaderRowsAndSelection)
{
    HWND list = MakeList(0, 150);
    // A mask of 0 applies all the given styles, unlike the call that names the single bit it
    // changes.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    AddRow(list, "Clip 1", "Video");
    AddRow(list, "Clip 2", "Audio");
    AddRow(list, "Clip 3", "Picture");
    // The selection is drawn in the highlight colour only while the list has the focus, so this
    // has to come before the pixel is read.
    SetFocus(list);
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    const RECT row1 = RowRect(list, 1);
    // x 200 is in the second column, which takes the highlight only because full-row selection is
    // on.
    EXPECT_EQ(PixelAt(list, 200, row1.top + 3), GetSysColor(COLOR_HIGHLIGHT)) << "full-row selection";
    EXPECT_EQ(PixelAt(list, 5, 5), GetSysColor(COLOR_BTNFACE)) << "the header";
    // The process id in the name keeps test runs going on at the same time from writing to the
    // same file.
    const std::string path = "/tmp/listview-" + std::to_string(getpid()) + ".png";
    EXPECT_TRUE(driver.SavePng(parent, path));
    // Setting KEEP_PNG in the environment leaves the picture in place, so the rendered list can be
    // looked at after the test.
    if (!getenv("KEEP_PNG"))
        remove(path.c_str());
}

} // namespace
