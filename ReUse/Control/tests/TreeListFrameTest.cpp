// The tree list frame: taking over a placeholder, the layout of header,
// tree and skin bars, sorting on heading clicks, following column widths,
// forwarding notifications and double clicks to the dialog, the window
// class and the small helpers.
#include "TreeListTestSupport.h"

namespace {

// Gives the window's place in the parent's client coordinates. Left can be negative, as for a
// header shifted out to the left.
CRect RectIn(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    // A count of 2 converts both corners of the rectangle, and the null source window stands for
    // screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return CRect(r);
}

// In a 300 by 200 frame the bars take the last 12 pixels and the tree ends 2 pixels before them:
// 300 - 14 = 286 across, 200 - 14 = 186 down. The tree starts under the 18 pixel header. By
// default the vertical bar runs to the bottom and includes the corner, while the horizontal one
// stops at 288.
TEST_F(TreeListTest, LayoutLeavesTheSkinBarsTheLastTwelvePixels)
{
    EXPECT_EQ(GetDlgCtrlID(tree.m_wndHeader), CTLFrame::kHeaderId);
    EXPECT_EQ(GetDlgCtrlID(tree), CTLFrame::kTreeId);
    EXPECT_EQ(GetParent(tree.m_wndHeader), frame.GetSafeHwnd());
    EXPECT_EQ(frame.m_wndVertBar.m_pDrivenWnd, &tree);
    EXPECT_EQ(frame.m_wndHorzBar.m_pDrivenWnd, &tree);

    // Fixes the header height first, since the expected top of the tree and of the vertical bar is
    // this 18.
    tree.m_wndHeader.SetWindowPos(nullptr, 0, 0, 300, 18, SWP_NOZORDER);
    frame.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    CRect client;
    frame.GetClientRect(&client);
    ASSERT_EQ(client, CRect(0, 0, 300, 200));
    EXPECT_EQ(RectIn(tree.m_wndHeader, frame), CRect(0, 0, 300, 18));
    EXPECT_EQ(RectIn(tree, frame), CRect(0, 18, 286, 186));
    EXPECT_EQ(RectIn(frame.m_wndVertBar, frame), CRect(288, 18, 300, 200));
    EXPECT_EQ(RectIn(frame.m_wndHorzBar, frame), CRect(0, 188, 288, 200));

    // Shorter vertical bar on request: the corner stays free.
    frame.PositionScrollBars(FALSE);
    EXPECT_EQ(RectIn(frame.m_wndVertBar, frame), CRect(288, 18, 300, 188));

    // The frame follows the dialog's moves of it.
    frame.MoveWindow(0, 0, 400, 250);
    EXPECT_EQ(RectIn(tree, frame), CRect(0, 18, 386, 236));
    EXPECT_EQ(RectIn(tree.m_wndHeader, frame).Width(), 400);
}

// A failed attach must leave no window behind, neither the frame nor its tree, header or bar.
TEST_F(TreeListTest, MissingPlaceholderCreatesNothing)
{
    CTLFrame other;
    EXPECT_FALSE(other.AttachToDlgItem(999, CWnd::FromHandle(dialog), CRect(0, 0, 100, 100)));
    EXPECT_EQ(other.GetSafeHwnd(), nullptr);
    EXPECT_EQ(other.m_tree.GetSafeHwnd(), nullptr);
    EXPECT_EQ(other.m_tree.m_wndHeader.GetSafeHwnd(), nullptr);
    EXPECT_EQ(other.m_wndVertBar.GetSafeHwnd(), nullptr);
    // Without the header bitmap resource the image list stays empty; all else works.
    EXPECT_EQ(tree.m_imageList.GetSafeHandle(), nullptr);
    EXPECT_TRUE(tree.InsertItem("works"));
}

// An apostrophe in the text splits it into columns, so "Clip 2'b" shows "Clip 2" in column 0 and
// "b" in column 1. The rows are inserted out of order at the top level, with two more inside a
// folder, so a sort has work to do on both levels.
class TreeListSortTest : public TreeListTest {
protected:
    void SetUp() override
    {
        TreeListTest::SetUp();
        tree.InsertItem("Clip 2'b");
        HTREEITEM folder = tree.InsertItem("Album 1'z");
        tree.InsertItem("Clip 10'c");
        tree.InsertItem("Song 3'a", -1, folder);
        tree.InsertItem("Song 20'd", -1, folder);
        tree.InsertItem("Clip 11'a");
        tree.Expand(folder, TVE_EXPAND);
        driver.Pump();
    }

    // Clicks the middle of the heading, away from the dividers that resize columns, and then moves
    // the virtual clock on by a second. A failed ASSERT here leaves this helper only, not the
    // calling test.
    void ClickHeading(int column)
    {
        RECT r;
        ASSERT_TRUE(tree.m_wndHeader.GetItemRect(column, &r));
        driver.Click(tree.m_wndHeader, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        driver.Advance(1000);
    }
};

// A second click repeats the order instead of reversing it. Numbers inside the text count as
// numbers: the clips run 11, 10, 2, where a plain text order would put 2 first.
TEST_F(TreeListSortTest, HeadingClicksSortDescendingEveryTime)
{
    for (int i = 0; i < 2; ++i) {
        ClickHeading(0);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Album 1", "Clip 11", "Clip 10", "Clip 2"})) << "click " << i;
        // GetRootItem returns the first top-level row. That is the folder only because the sort
        // has put it there; before the click it was "Clip 2".
        EXPECT_EQ(Names(tree.GetRootItem()), (std::vector<std::string>{"Song 20", "Song 3"})) << "click " << i;
    }
    ClickHeading(1);
    EXPECT_EQ(Names(TVI_ROOT, 1), (std::vector<std::string>{"z", "c", "b", "a"}));
    EXPECT_EQ(Names(tree.GetRootItem(), 1), (std::vector<std::string>{"d", "a"}));
}

TEST_F(TreeListSortTest, SortAllWalksEveryLevel)
{
    HTREEITEM album = tree.FindItem("Album 1");
    HTREEITEM nested = tree.InsertItem("Disc 9", -1, album);
    tree.InsertItem("Track 2", -1, nested);
    tree.InsertItem("Track 1", -1, nested);
    // Starts at "Clip 2", which has no children, so reaching the tracks takes a walk along the
    // siblings to "Album 1" and then down two levels. TRUE gives rising order here, with 3 before
    // 20.
    frame.SortAll(0, TRUE, tree.GetRootItem());
    EXPECT_EQ(Names(album), (std::vector<std::string>{"Disc 9", "Song 3", "Song 20"}));
    EXPECT_EQ(Names(nested), (std::vector<std::string>{"Track 1", "Track 2"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Clip 2", "Album 1", "Clip 10", "Clip 11"}))
        << "the top level is the caller's to sort";
}

// When the columns are wider than the tree, narrowing one moves the origin so that their right
// edge meets the tree's right edge. Column 1 goes from 100 to 80, the total from 350 to 330, and
// the offset becomes the client width less 330, a negative number. The header moves by the same
// amount.
TEST_F(TreeListTest, NarrowingColumnsWiderThanTheTreeShiftsTheOrigin)
{
    tree.InsertColumn(2, "Size", 0, 100);
    ASSERT_EQ(tree.m_nColumnsWidth, 350);
    CRect client;
    tree.GetClientRect(&client);
    // Without this the 330 pixels would fit and the expected offset would not be negative.
    ASSERT_LT(client.Width(), 330);

    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = 80;
    ASSERT_TRUE(tree.m_wndHeader.SetItem(1, &item)); // the header tells the frame
    EXPECT_EQ(tree.m_nColumnsWidth, 330);
    EXPECT_EQ(tree.m_nOffset, client.Width() - 330);
    EXPECT_EQ(RectIn(tree.m_wndHeader, frame).left, tree.m_nOffset);

    const int origin = tree.m_nOffset;
    item.cxy = 120;
    tree.m_wndHeader.SetItem(1, &item);
    EXPECT_EQ(tree.m_nColumnsWidth, 370);
    EXPECT_EQ(tree.m_nOffset, origin) << "widening keeps the origin";
}

// Column 0 shrinks from 150 to 60, which with the other 100 makes 160. The offset stays 0 here, so
// the columns remain at the left edge.
TEST_F(TreeListTest, NarrowingWhileEverythingFitsKeepsTheOrigin)
{
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = 60;
    tree.m_wndHeader.SetItem(0, &item);
    EXPECT_EQ(tree.m_nColumnsWidth, 160);
    EXPECT_EQ(tree.m_nOffset, 0);
}

// The tree is a child of the frame, so its notifications arrive there first and the frame has to
// pass them on. The dialog must still see the tree's id, both in wParam and in idFrom. Header
// clicks and changes are for the frame and must not show up among them.
TEST_F(TreeListTest, TreeNotificationsReachTheDialogFromTheTree)
{
    HTREEITEM first = tree.InsertItem("first");
    tree.InsertItem("second");
    driver.Pump();
    Log().clear();
    std::vector<std::pair<WPARAM, UINT>> notes;
    Handlers()[{dialog, WM_NOTIFY}] = [&](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        EXPECT_EQ(nm->idFrom, wParam);
        notes.emplace_back(wParam, nm->code);
        return 0;
    };
    driver.Click(tree, RowPoint(first, 60));
    // The casts give the pair the same types as the recorded ones; the TVN codes are unsigned
    // values wrapped round from below zero.
    const bool selChanged = std::find(notes.begin(), notes.end(), std::make_pair(WPARAM(CTLFrame::kTreeId),
                                                                                  UINT(TVN_SELCHANGEDA)))
        != notes.end();
    EXPECT_TRUE(selChanged) << "TVN_SELCHANGED from 373";
    for (const auto& note : notes) {
        EXPECT_NE(note.second, HDN_ITEMCLICKA);
        EXPECT_NE(note.second, HDN_ITEMCHANGEDA);
    }
}

TEST_F(TreeListTest, DoubleClickOnTheFrameTellsTheDialog)
{
    frame.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(ZeroMessages(WM_LBUTTONDBLCLK), 1);
}

// The tree starts empty and so without a range; 40 rows give it one. The click then has to go from
// the skin bar to the tree, which shows as a different first visible row.
TEST_F(TreeListTest, SkinBarsScrollTheTree)
{
    EXPECT_FALSE(frame.HasVerticalRange());
    // The row under the tree's bottom edge shows its top half, as in any
    // tree taller than its window.
    textCheck.AllowCut("Clip ");
    for (int i = 0; i < 40; ++i)
        tree.InsertItem(("Clip " + std::to_string(i)).c_str());
    driver.Pump();
    EXPECT_TRUE(frame.HasVerticalRange());
    // Only the skin bars show: the tree's own bars stay hidden.
    EXPECT_FALSE(tree.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
    HTREEITEM top = tree.GetFirstVisibleItem();
    CRect bar;
    frame.m_wndVertBar.GetClientRect(&bar);
    // Lets the bar take over the range that the new rows have given the tree before it is clicked.
    frame.m_wndVertBar.UpdateThumbPosition();
    // The down arrow sits above the corner square at the bottom.
    driver.Click(frame.m_wndVertBar, POINT{6, bar.bottom - 12 - 6});
    EXPECT_NE(tree.GetFirstVisibleItem(), top);
}

// A total that is already a multiple still moves up by one width: 300 with 100 gives 400. For 250
// it is (2 + 1) * 100 = 300. A width of 0 returns the total unchanged, as there is nothing to
// divide by.
TEST(TreeListFrameHelpersTest, RoundUpWidthIsTheNextMultipleAbove)
{
    struct Case {
        int total, width, expected;
    };
    const Case cases[] = {{250, 100, 300}, {300, 100, 400}, {0, 100, 100}, {99, 100, 100}, {250, 0, 250}};
    for (const Case& c : cases)
        EXPECT_EQ(CTLFrame::RoundUpWidth(c.total, c.width), c.expected) << c.total << " / " << c.width;
}

// Registering twice must return the same atom and not fail on the existing class. CS_GLOBALCLASS
// is what lets the window below be created without an instance handle.
TEST_F(TreeListTest, RegisteredClassHoldsAFrameAsCustomControl)
{
    const ATOM atom = CTLFrame::RegisterWndClass();
    ASSERT_NE(atom, 0);
    EXPECT_EQ(CTLFrame::RegisterWndClass(), atom);
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(AfxGetInstanceHandle(), TLFRAME_CLASSNAME, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));

    // For a child window the menu argument is its control id, so 600 is the id under which
    // AttachToDlgItem finds it. Its 50 by 50 size does not last: the frame takes the rectangle
    // given when attaching.
    HWND custom = CreateWindowExA(0, TLFRAME_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, dialog,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(600)), nullptr, nullptr);
    ASSERT_TRUE(custom);
    CTLFrame second;
    ASSERT_TRUE(second.AttachToDlgItem(600, CWnd::FromHandle(dialog), CRect(0, 220, 200, 300)));
    EXPECT_TRUE(second.m_tree.GetSafeHwnd());
    EXPECT_EQ(RectIn(second, dialog), CRect(0, 220, 200, 300));
}

} // namespace
