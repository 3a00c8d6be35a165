// The skinned report list: binding and header codes, row height, painted
// rows (colours by column and cell, selection, alignment, check marks),
// the skin bars beside it, key and click handling, sorting and the locked
// column.
#include "Platform/Gdi/TextCheck.h"
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kListId = 100;
constexpr COLORREF kPink = RGB(255, 120, 220);

// The dialog holding the list: records the list's key reports and paints
// the header corner as an owner does.
class ListParent : public CWnd {
public:
    // A key report is recorded and still goes on to CWnd, whereas the font request and the paint
    // are answered here and go no further.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The first value is the selected row and the second the list's window handle, which is
        // how the key test reads them back.
        if (message == WM_SKINLIST_KEYSELECT)
            reports.emplace_back(wParam, lParam);
        // While font is null the answer is null, which in Win32 means that the window uses the
        // system font.
        if (message == WM_GETFONT) // a dialog's font
            return reinterpret_cast<LRESULT>(font);
        // The parent is created visible, before the list has a window, so both the pointer and the
        // handle are checked. CPaintDC validates the update region; without it or the base
        // handler, WM_PAINT would keep coming back.
        if (message == WM_PAINT && list && list->GetSafeHwnd()) {
            CPaintDC dc(this);
            list->DrawHeaderCorner(&dc, this);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Points at the fixture's list, which SetUp assigns; this class does not own it.
    CSkinListCtrlEx* list = nullptr;
    // A borrowed handle. The font test resets it before the CFont behind it is destroyed.
    HFONT font = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> reports;
};

// Each test starts with an empty three-column report list bound inside a visible parent. Tests add
// rows with AddRows, take a picture of the parent with Render, and read it in the coordinates of
// the list, header or bars through At.
class SkinReportListTest : public WindowTest {
protected:
    // Declared before the windows, so it exists before SetUp draws anything and is destroyed after
    // the list and the parent.
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), "dialog",
                                    WS_POPUP | WS_VISIBLE, 20, 20, 420, 320, nullptr, nullptr));
        parent.list = &list;
        // The list of a dialog template, bound afterwards.
        ASSERT_NE(nullptr, ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                                             10, 10, 300, 200, parent.m_hWnd,
                                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), nullptr,
                                             nullptr));
        // Binding comes before the bars and columns, because both need the list's window and the
        // columns must also reach the skinned header's headings and codes.
        ASSERT_TRUE(list.SubclassDlgItem(kListId, &parent));
        list.InitSkinScrollbars();
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        // The widths add up to 280, which fits in the 300 pixel list. Tests that need horizontal
        // overflow widen a column themselves.
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Size", LVCFMT_RIGHT, 90);
        list.InsertColumn(2, "Kind", LVCFMT_CENTER, 90);
        driver.Pump();
    }
    void TearDown() override
    {
        // Destroying the parent also destroys its child windows, the list and the skin bars,
        // before the base class tears down.
        parent.DestroyWindow();
        WindowTest::TearDown();
    }

    // Expects an empty list, since row i is inserted at index i. The bars are repositioned
    // afterwards because the number of rows changes the scroll range.
    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            list.InsertItem(i, ("item" + n).c_str());
            list.SetItemText(i, 1, "12");
            list.SetItemText(i, 2, "clip");
        }
        list.PositionScrollbars(TRUE);
        driver.Pump();
    }

    // The parent is invalidated as well as the list because the header corner is painted by the
    // parent. The one picture covers the parent with its list, header and bars.
    WindowPicture Render()
    {
        list.Invalidate();
        parent.Invalidate();
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(parent.m_hWnd, &picture));
        return picture;
    }

    // A point of the list's client area in the picture.
    static COLORREF At(const WindowPicture& picture, HWND window, int x, int y)
    {
        // Going through screen coordinates lets one picture of the parent be read relative to any
        // of its child windows.
        POINT p{x, y};
        ::ClientToScreen(window, &p);
        return picture.PixelAtScreen(p);
    }

    // Label rectangle of a cell in the list's client coordinates.
    CRect Label(int row, int column)
    {
        // In the first column the label rectangle leaves out the row image and the check box, so
        // tests find those at negative offsets from its left edge.
        CRect r;
        EXPECT_TRUE(list.GetSubItemRect(row, column, LVIR_LABEL, r));
        return r;
    }

    // First and last x of pixels in a cell that differ from `background`.
    std::pair<int, int> InkSpan(const WindowPicture& picture, int row, int column, COLORREF background)
    {
        // The cell is inset by a pixel on each side to keep grid lines from counting as ink.
        // Columns are scanned left to right and left at their first differing pixel; a blank cell
        // gives {-1, -1}.
        const CRect cell = Label(row, column);
        int first = -1, last = -1;
        for (int x = cell.left + 1; x < cell.right - 1; ++x)
            for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                if (At(picture, list.m_hWnd, x, y) != background) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    // Whether a cell holds a pixel the predicate accepts.
    template <class Pred> bool AnyPixel(const WindowPicture& picture, int row, int column, Pred pred)
    {
        // Uses the same inset as InkSpan, so a grid line at the cell's edge cannot satisfy the
        // predicate.
        const CRect cell = Label(row, column);
        for (int x = cell.left + 1; x < cell.right - 1; ++x)
            for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                if (pred(At(picture, list.m_hWnd, x, y)))
                    return true;
        return false;
    }

    ListParent parent;
    CSkinListCtrlEx list;
};

TEST_F(SkinReportListTest, BindingMakesAnOwnerDrawnListWithTheColouredHeader)
{
    // The window was created without this style, so it can only have come from the binding.
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
    EXPECT_EQ(list.m_HeaderCtrl.GetSafeHwnd(), list.GetHeaderCtrl()->GetSafeHwnd());
    EXPECT_EQ(list.m_HeaderCtrl.m_strHeadings.GetSize(), 3);
    EXPECT_STREQ(list.m_HeaderCtrl.m_strHeadings[1], "Size");
    // One digit is kept for each column: 0 is left, 1 centred and 2 right. These are not the
    // LVCFMT values, where right is 1 and centre is 2.
    EXPECT_STREQ(list.m_HeaderCtrl.m_strFormat, "021");

    // Any other format centres; headings and codes are appended whatever the index.
    list.InsertColumn(3, "Icon", LVCFMT_LEFT | LVCFMT_IMAGE, 40);
    EXPECT_STREQ(list.m_HeaderCtrl.m_strFormat, "0211");
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 4);

    ASSERT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(list.m_HeaderCtrl.m_strHeadings.GetSize(), 3);
    // The headings close up after the deletion, leaving Name, Kind and Icon.
    EXPECT_STREQ(list.m_HeaderCtrl.m_strHeadings[1], "Kind");
    EXPECT_STREQ(list.m_HeaderCtrl.m_strFormat, "0211") << "the codes stay";
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);

    // A list made by Create takes its header over too.
    CSkinListCtrlEx created;
    // This list is never subclassed, so it checks that creation through Create does the same
    // set-up as binding.
    ASSERT_TRUE(created.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 101));
    EXPECT_TRUE(created.GetStyle() & LVS_OWNERDRAWFIXED);
    EXPECT_EQ(created.m_HeaderCtrl.GetSafeHwnd(), created.GetHeaderCtrl()->GetSafeHwnd());
    created.DestroyWindow();
}

TEST_F(SkinReportListTest, RowHeightIsFixedWhateverTheFont)
{
    AddRows(3);
    CFont big;
    ASSERT_TRUE(big.CreateFont(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    list.SetFont(&big);
    CRect first, second;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    // The font has to push the system height above 16 first; otherwise the fixed height checked
    // below could not be told from the system's own.
    EXPECT_GT(first.Height(), 16) << "the system height follows the font";

    list.SetRowHeight(16);
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
    EXPECT_EQ(first.Height(), 16);
    // The distance between two rows is checked as well, so the rows are really laid out 16 pixels
    // apart and not just reported that high.
    EXPECT_EQ(second.top - first.top, 16);

    list.SetRowHeight(0);
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    EXPECT_GT(first.Height(), 16) << "0 gives the system height back";
}

TEST_F(SkinReportListTest, CellColoursComeFromColumnThenCellAndTheFirstEntryWins)
{
    // The colours show which entry wins, not a choice to read by.
    textCheck.Allow(textcheck::Fault::LowContrast, "12");
    AddRows(4);
    const COLORREF green = RGB(0, 200, 0), blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    // The setters take the column before the row, while Label takes the row first: the cell set at
    // (1, 2) is read back as Label(2, 1). It shows blue although its column is green, so a cell
    // entry beats a column entry.
    list.SetColumnBkColor(1, green);
    list.SetCellBkColor(1, 2, blue);
    list.SetCellBkColor(1, 2, red); // no effect: the first entry for the cell stays
    list.SetColumnBkColor(1, red);  // no effect either
    const WindowPicture picture = Render();
    const CRect plain = Label(0, 1);
    const CRect cell = Label(2, 1);
    // Column 1 is right-aligned, so two pixels in from the top left there is only ground, clear of
    // the text and the grid line.
    EXPECT_EQ(At(picture, list.m_hWnd, plain.left + 2, plain.top + 2), green);
    EXPECT_EQ(At(picture, list.m_hWnd, cell.left + 2, cell.top + 2), blue);
    const CRect other = Label(0, 2);
    EXPECT_EQ(At(picture, list.m_hWnd, other.left + 2, other.top + 2), list.GetBkColor());
}

TEST_F(SkinReportListTest, FirstColumnShowsTheRowImageLeftOfItsLabel)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    const RECT all{0, 0, 16, 16};
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(memory, &all, red);
    ::SelectObject(memory, old);
    // The bitmap has been selected out of the memory DC by now, which ImageList_Add needs. Index 0
    // is the image that the first row asks for below.
    ASSERT_EQ(ImageList_Add(images.GetSafeHandle(), bitmap, nullptr), 0);
    ::DeleteObject(red);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    list.SetImageList(&images, LVSIL_SMALL);
    // The last argument is the image index: row 0 takes the red square and -1 gives row 1 none.
    list.InsertItem(0, "with", 0);
    list.InsertItem(1, "without", -1);
    const WindowPicture picture = Render();
    const CRect with = Label(0, 0), without = Label(1, 0);
    // Ten pixels left of the label falls inside the 16 pixel wide image. The same offset in the
    // other row must not be red.
    EXPECT_EQ(At(picture, list.m_hWnd, with.left - 10, with.top + 4), RGB(255, 0, 0));
    EXPECT_NE(At(picture, list.m_hWnd, without.left - 10, without.top + 4), RGB(255, 0, 0));
    // The list was made without LVS_SHAREIMAGELISTS, so it would destroy an attached image list
    // along with itself. Detaching leaves the handle to the local CImageList, which goes out of
    // scope before TearDown.
    list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(SkinReportListTest, SelectedRowIsPinkInEveryColumnWithTheNormalTextColours)
{
    AddRows(4);
    // Three levels of text colour are set: the list's blue, green for column 2, and red for the
    // cell in column 1 of row 1. Row 1 therefore shows a different level in each column.
    list.SetTextColor(RGB(0, 0, 160));
    list.SetColumnTextColor(2, RGB(0, 120, 0));
    list.SetCellTextColor(1, 1, RGB(200, 0, 0));
    SetItemSelected(list.m_hWnd, 1, TRUE);
    EXPECT_TRUE(IsItemSelected(list.m_hWnd, 1));
    EXPECT_FALSE(IsItemSelected(list.m_hWnd, 0));
    const WindowPicture picture = Render();
    // Pink where the cell's text reads on it (the blue), a shade of it where
    // the text would not (the green and the red).
    const COLORREF texts[3] = {RGB(0, 0, 160), RGB(200, 0, 0), RGB(0, 120, 0)};
    for (int column = 0; column < 3; ++column) {
        // The ground is worked out for each cell from its own text colour, so the cells of one
        // selected row can differ in shade.
        const COLORREF ground = textcheck::ReadableGround(kPink, texts[column]);
        const CRect cell = Label(1, column);
        EXPECT_EQ(At(picture, list.m_hWnd, cell.left + 1, cell.top + 1), ground) << column;
        // Sampling near two opposite corners shows that the fill covers the cell and not just the
        // area behind the text.
        EXPECT_EQ(At(picture, list.m_hWnd, cell.right - 3, cell.bottom - 2), ground) << column;
        EXPECT_NE(At(picture, list.m_hWnd, Label(0, column).left + 1, Label(0, column).top + 1), ground);
    }
    // Makes sure that the blue text really leaves the pink unchanged, so at least one column was
    // compared with the pure selection colour.
    EXPECT_EQ(textcheck::ReadableGround(kPink, texts[0]), kPink);
    // The ranges are wide because smoothed letter edges mix the text colour with the ground. None
    // of them accepts the pink itself: its red of 255 fails the blue and green tests, and its
    // green of 120 fails the red one.
    auto blueInk = [](COLORREF c) { return GetRValue(c) < 120 && GetBValue(c) > 120 && GetGValue(c) < 120; };
    auto greenInk = [](COLORREF c) { return GetGValue(c) > 100 && GetRValue(c) < 120 && GetBValue(c) < 120; };
    auto redInk = [](COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 120; };
    EXPECT_TRUE(AnyPixel(picture, 1, 0, blueInk)) << "the list's text colour";
    EXPECT_TRUE(AnyPixel(picture, 1, 2, greenInk)) << "the column's text colour";
    EXPECT_TRUE(AnyPixel(picture, 1, 1, redInk)) << "the cell's text colour";
    // The red entry belongs to row 1 only, so the same column in row 0 falls back to the list's
    // blue.
    EXPECT_TRUE(AnyPixel(picture, 0, 1, blueInk)) << "no cell colour on another row";

    SetItemSelected(list.m_hWnd, 1, FALSE);
    EXPECT_FALSE(IsItemSelected(list.m_hWnd, 1));
}

TEST_F(SkinReportListTest, CellFontIsTheListsOwnOrElseTheParents)
{
    // A font taller than the rows shows which font the cells take.
    textCheck.AllowCut("clip");
    AddRows(2);
    // Rows 40 pixels high leave room for the 30 pixel font, so its ink can be measured without
    // being cut by the row.
    list.SetRowHeight(40);
    // Rows of a cell holding ink.
    auto inkHeight = [&] {
        // Each measurement renders again, so it shows the font in force at that moment. Ink from y
        // 10 to y 29 gives 20, and a cell without ink gives 0.
        const WindowPicture picture = Render();
        const CRect cell = Label(0, 0);
        int first = -1, last = -1;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
            for (int x = cell.left; x < cell.right - 1; ++x)
                if (GetRValue(At(picture, list.m_hWnd, x, y)) < 128) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    CFont big, small;
    ASSERT_TRUE(big.CreateFont(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    ASSERT_TRUE(small.CreateFont(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    // The list has no cell font yet, so the height measured next comes from the parent's answer to
    // WM_GETFONT.
    parent.font = big;
    const int parentFont = inkHeight();
    list.SetCellFont(&small);
    const int ownFont = inkHeight();
    EXPECT_GT(parentFont, 15);
    // A blank cell would measure 0 and pass as smaller than the parent's font, so ink is required
    // first.
    EXPECT_GT(ownFont, 0);
    EXPECT_LT(ownFont, parentFont);
    // Both references are dropped while the local fonts still exist, because the list and the
    // parent outlive them.
    list.SetCellFont(nullptr);
    parent.font = nullptr;
}

TEST_F(SkinReportListTest, AlignmentCodesPlaceHeadingsAndCells)
{
    AddRows(2);
    // Gives the headings a plain white ground, so that the search for dark pixels further down
    // finds only the letters.
    list.SetLineColor(255, 255, 255, 0);
    const WindowPicture picture = Render();
    const COLORREF bk = list.GetBkColor();
    const CRect left = Label(0, 0), right = Label(0, 1), centre = Label(0, 2);
    const auto [leftFirst, leftLast] = InkSpan(picture, 0, 0, bk);
    EXPECT_LE(leftFirst, left.left + 3) << "left-aligned in the first column";
    const auto [rightFirst, rightLast] = InkSpan(picture, 0, 1, bk);
    EXPECT_GE(rightLast, right.right - 4) << "right-aligned in the LVCFMT_RIGHT column";
    // The short text must also begin in the right half of the cell; ink that merely reached the
    // right edge would not prove the alignment.
    EXPECT_GT(rightFirst, right.left + right.Width() / 2);
    const auto [centreFirst, centreLast] = InkSpan(picture, 0, 2, bk);
    // Compares the free space on both sides, counting the left one from 4 pixels in. In a cell
    // from 190 to 280 with ink from 225 to 250, that is 31 against 29, within the tolerance of 3.
    EXPECT_NEAR(centreFirst - (centre.left + 4), centre.right - 1 - centreLast, 3) << "centred";

    // The heading of the right-aligned column ends 3 pixels in from its right edge.
    CRect heading;
    list.m_HeaderCtrl.GetItemRect(1, &heading);
    // The scan runs over the whole heading without stopping, so it ends up with the rightmost dark
    // column. With a right edge at 190, that must lie between 184 and 187.
    int last = -1;
    for (int x = heading.left; x < heading.right; ++x)
        for (int y = heading.top; y < heading.bottom; ++y)
            if (GetRValue(At(picture, list.m_HeaderCtrl.m_hWnd, x, y)) < 128)
                last = x;
    EXPECT_GE(last, heading.right - 6);
    EXPECT_LE(last, heading.right - 3);
}

TEST_F(SkinReportListTest, ClickInTheFirstPixelsOfARowTogglesItsCheck)
{
    AddRows(4);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
    // Check boxes are not shown yet, so this toggle comes from the click's position in the row and
    // not from a visible box.
    driver.Click(list.m_hWnd, POINT{row.left + 5, row.top + 4});
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(1));
    driver.Advance(1000); // not a double click
    driver.Click(list.m_hWnd, POINT{row.left + 5, row.top + 4});
    EXPECT_FALSE(list.GetCheck(2));
    driver.Advance(1000);
    driver.Click(list.m_hWnd, POINT{row.left + 40, row.top + 4});
    EXPECT_FALSE(list.GetCheck(2)) << "beyond the first 18 pixels";
    EXPECT_TRUE(list.GetItemState(2, LVIS_SELECTED)) << "the press is handled by the list as well";

    // With check boxes shown, one click on the box changes the mark once.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    // Row 1 starts unchecked, so two single clicks must give checked and then unchecked.
    for (BOOL expected : {TRUE, FALSE}) {
        driver.Advance(1000);
        driver.Click(list.m_hWnd, POINT{row.left + 8, row.top + 6});
        EXPECT_EQ(list.GetCheck(1), expected);
    }
    const CRect label = Label(3, 0);
    // Row 3 is checked and row 2 was left unchecked by the clicks above, so one picture holds both
    // states at the same offsets from the label.
    list.SetCheck(3, TRUE);
    const WindowPicture picture = Render();
    EXPECT_EQ(At(picture, list.m_hWnd, label.left - 16, label.top + 8), RGB(0, 0, 0)) << "the box's left edge";
    EXPECT_EQ(At(picture, list.m_hWnd, label.left - 13, label.top + 9), RGB(0, 0, 0)) << "the tick's first stroke";
    EXPECT_EQ(At(picture, list.m_hWnd, label.left - 10, label.top + 8), RGB(0, 0, 0)) << "the tick's second stroke";
    EXPECT_NE(At(picture, list.m_hWnd, label.left - 10, Label(2, 0).top + 8), RGB(0, 0, 0)) << "no tick unchecked";
}

TEST_F(SkinReportListTest, KeyPressReportsTheSelectedRowAfterTheMove)
{
    AddRows(5);
    // The driver's keys are meant for the list, so it takes the focus first.
    list.SetFocus();
    driver.Press(VK_DOWN);
    ASSERT_FALSE(parent.reports.empty()) << "the first Down selects row 0";
    parent.reports.clear();

    // Moves the focus to row 2 so that Down has a known result. A report of row 3 shows that the
    // selection is read after the list has handled the key; read before, it would be 2.
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    driver.Press(VK_DOWN);
    ASSERT_EQ(parent.reports.size(), 1u);
    EXPECT_EQ(parent.reports[0].first, 3u);
    EXPECT_EQ(parent.reports[0].second, reinterpret_cast<LPARAM>(list.m_hWnd));

    // No selected row: nothing is reported.
    parent.reports.clear();
    SetItemSelected(list.m_hWnd, 3, FALSE);
    // Shift alone moves no selection, so the key press cannot select a row and cause a report by
    // itself.
    driver.Press(VK_SHIFT);
    EXPECT_TRUE(parent.reports.empty());
}

TEST_F(SkinReportListTest, BarArrowStopsOneShortOfTheLimitWheelAndKeysReachIt)
{
    // Scrolled rows show in part at the list's bottom edge.
    textCheck.AllowCut("clip");
    const int perPage = list.GetCountPerPage();
    ASSERT_GT(perPage, 0);
    // Ten rows more than fit on a page make the highest top row exactly 10, whatever the page size
    // is.
    AddRows(perPage + 10);
    ASSERT_EQ(list.GetScrollLimit(SB_VERT), 10);

    CRect bar;
    list.m_VScroll.GetClientRect(&bar);
    // The bar is 12 pixels wide, and both the corner square and the arrow above it are 12 high.
    // The arrow's middle is thus 18 above the bottom: in a bar 200 pixels high, the click lands at
    // y 182.
    const POINT downArrow{6, bar.bottom - 12 - 6}; // above the corner square
    // Fifteen clicks are more than the ten rows there are to scroll, so the stop at 9 is set by
    // the limit and not by the number of clicks.
    for (int i = 0; i < 15; ++i) {
        driver.Click(list.m_VScroll.m_hWnd, downArrow);
        driver.Advance(1000); // single clicks, no double clicks
    }
    EXPECT_EQ(list.GetTopIndex(), 9);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 9);
    EXPECT_EQ(list.m_VScroll.m_nPos, 9);

    list.SetFocus();
    // The list is at 9 with one row left to scroll, so one notch of the wheel must end at the
    // limit of 10.
    driver.Wheel(list.m_hWnd, -WHEEL_DELTA);
    EXPECT_EQ(list.GetTopIndex(), 10);
    EXPECT_EQ(list.m_VScroll.m_nPos, 10) << "the thumb follows the wheel";

    list.EnsureVisible(0, FALSE);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // EnsureVisible scrolls the list without any input, so the thumb is brought back to the top
    // here. Its later value of 10 can then only come from the End key.
    list.m_VScroll.UpdateThumbPosition();
    driver.Press(VK_END);
    EXPECT_EQ(list.GetTopIndex(), 10);
    EXPECT_EQ(list.m_VScroll.m_nPos, 10) << "the thumb follows the keys";
}

TEST_F(SkinReportListTest, BarsSitBesideTheListAndFollowShowHideAndEnable)
{
    CRect listRect, header, vbar, hbar;
    list.GetWindowRect(&listRect);
    parent.ScreenToClient(&listRect);
    list.GetHeaderCtrl()->GetWindowRect(&header);
    auto barRects = [&] {
        list.m_VScroll.GetWindowRect(&vbar);
        parent.ScreenToClient(&vbar);
        list.m_HScroll.GetWindowRect(&hbar);
        parent.ScreenToClient(&hbar);
    };
    barRects();
    EXPECT_EQ(::GetParent(list.m_VScroll.m_hWnd), parent.m_hWnd);
    EXPECT_EQ(list.m_VScroll.GetDlgCtrlID(), 0xFFFF);
    EXPECT_EQ(list.m_VScroll.m_pDrivenWnd, &list);
    EXPECT_EQ(list.m_HScroll.m_pDrivenWnd, &list);
    // The vertical bar starts below the header and runs 12 pixels past the list's bottom to cover
    // the corner square. For a list from (10, 10) to (310, 210) it spans x 310 to 322 and ends at
    // y 222, while the horizontal bar spans x 10 to 311 and y 210 to 222.
    EXPECT_EQ(vbar, CRect(listRect.right, listRect.top + header.Height(), listRect.right + 12, listRect.bottom + 12));
    EXPECT_EQ(hbar, CRect(listRect.left, listRect.bottom, listRect.right + 1, listRect.bottom + 12));

    list.HideAll();
    for (CWnd* w : {static_cast<CWnd*>(&list), static_cast<CWnd*>(&list.m_VScroll), static_cast<CWnd*>(&list.m_HScroll)}) {
        EXPECT_FALSE(w->IsWindowVisible());
        EXPECT_FALSE(w->IsWindowEnabled());
    }
    list.ShowAll();
    for (CWnd* w : {static_cast<CWnd*>(&list), static_cast<CWnd*>(&list.m_VScroll), static_cast<CWnd*>(&list.m_HScroll)}) {
        EXPECT_TRUE(w->IsWindowVisible());
        EXPECT_TRUE(w->IsWindowEnabled());
    }
    list.EnableAll(FALSE);
    EXPECT_FALSE(list.IsWindowEnabled());
    EXPECT_FALSE(list.m_HScroll.IsWindowEnabled());
    EXPECT_FALSE(list.m_VScroll.IsWindowEnabled());

    // Everything is hidden and disabled first, so whatever is visible afterwards was brought back
    // by the call under test.
    list.HideAll();
    list.ShowWithVerticalBar();
    barRects();
    EXPECT_EQ(vbar.bottom, listRect.bottom) << "not over the corner square";
    EXPECT_FALSE(list.m_VScroll.m_bCorner);
    EXPECT_TRUE(list.m_VScroll.IsWindowVisible() && list.m_VScroll.IsWindowEnabled());
    EXPECT_TRUE(list.IsWindowVisible() && list.IsWindowEnabled());
    EXPECT_FALSE(list.m_HScroll.IsWindowVisible()) << "the other bar stays as it was";

    list.HideAll();
    // The corner flag is set on purpose, so that finding it cleared proves that
    // ShowWithHorizontalBar did it.
    list.m_HScroll.SetCorner(TRUE);
    list.ShowWithHorizontalBar();
    EXPECT_FALSE(list.m_HScroll.m_bCorner);
    EXPECT_TRUE(list.m_HScroll.IsWindowVisible() && list.m_HScroll.IsWindowEnabled());
    EXPECT_FALSE(list.m_VScroll.IsWindowVisible());
}

TEST_F(SkinReportListTest, HeaderCornerTakesTheHeadingGradient)
{
    // With these values the heading comes out in one flat colour, which allows exact comparison at
    // any height in it.
    list.SetLineColor(10, 200, 30, 0);
    list.RedrawHeader();
    CRect listRect, header;
    list.GetWindowRect(&listRect);
    parent.ScreenToClient(&listRect);
    list.m_HeaderCtrl.GetClientRect(&header);
    // The corner lies outside the list, in the parent's client area, and is painted by
    // ListParent's WM_PAINT branch. That is why it is read relative to the parent.
    const WindowPicture picture = Render();
    for (int x : {0, 6, 12})
        EXPECT_EQ(At(picture, parent.m_hWnd, listRect.right + x, listRect.top + header.Height() / 2), RGB(10, 200, 30))
            << x;
    // Twelve pixels right of the list is still corner and fourteen is not, which pins down where
    // the painting ends.
    EXPECT_NE(At(picture, parent.m_hWnd, listRect.right + 14, listRect.top + 2), RGB(10, 200, 30));
    EXPECT_EQ(At(picture, list.m_HeaderCtrl.m_hWnd, 40, 3), RGB(10, 200, 30)) << "the header itself";
}

TEST_F(SkinReportListTest, SortTextItemsExchangesDataAndTexts)
{
    const char* names[] = {"pear", "Apple", "fig", "apple"};
    for (int i = 0; i < 4; ++i) {
        list.InsertItem(i, names[i]);
        list.SetItemText(i, 1, (std::string("size-") + names[i]).c_str());
        // The item data is the original row plus one, so each row can be traced through a sort:
        // pear carries 1 and Apple carries 2.
        list.SetItemData(i, static_cast<DWORD_PTR>(i + 1));
    }
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.emplace_back(list.GetItemText(i, c));
        return out;
    };
    // The sort writes a trace line to stderr. Google Test allows one capture at a time, so each is
    // read back before the next one starts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(list.SortTextItems(0, TRUE), 1);
    const std::string debug = testing::internal::GetCapturedStderr();
    // The call leaves out the last two arguments and the trace shows them as 0 and -1. All four
    // rows end up sorted, so -1 stands for the last row.
    EXPECT_NE(debug.find("SortTextItems(0,TRUE,0,-1), nColCount:3"), std::string::npos) << debug;
    // Upper case sorts before lower case here, and the reverse sort below swaps the two apples as
    // well, so they do not count as equal.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Apple", "apple", "fig", "pear"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"size-Apple", "size-apple", "size-fig", "size-pear"}));
    // Apple was inserted second with data 2 and is now first, so the item data moved along with
    // the texts.
    EXPECT_EQ(list.GetItemData(0), 2u);
    EXPECT_EQ(list.GetItemData(3), 1u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(list.SortTextItems(1, FALSE, 0, -1), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SortTextItems(1,FALSE,0,-1)"), std::string::npos);
    EXPECT_EQ(column(0), (std::vector<std::string>{"pear", "fig", "apple", "Apple"}));
    EXPECT_EQ(list.GetItemData(0), 1u);

    testing::internal::CaptureStderr();
    // Both refused requests return 0 and must leave the rows in the order of the previous sort.
    // The trace is captured only to keep it out of the test output.
    EXPECT_EQ(list.SortTextItems(3, TRUE), 0) << "no such column";
    EXPECT_EQ(list.SortTextItems(0, TRUE, 2, 2), 0) << "an empty range";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(column(0), (std::vector<std::string>{"pear", "fig", "apple", "Apple"}));
}

TEST_F(SkinReportListTest, LockedColumnsCannotBeResized)
{
    // The last column reaches past the list's right edge.
    textCheck.AllowCut("Kind");
    list.SetLockColumn(1);
    HWND header = list.m_HeaderCtrl.m_hWnd;
    CRect first, second;
    list.m_HeaderCtrl.GetItemRect(0, &first);
    list.m_HeaderCtrl.GetItemRect(1, &second);
    // The drag starts on the last pixel of the heading, where the header control takes hold of a
    // column's edge. With column 1 locked the width must stay at 90.
    driver.Drag(header, POINT{second.right - 1, 5}, POINT{second.right + 30, 5});
    EXPECT_EQ(list.GetColumnWidth(1), 90);
    driver.Drag(header, POINT{first.right - 1, 5}, POINT{first.right + 30, 5});
    EXPECT_GT(list.GetColumnWidth(0), 100) << "columns before the locked one still resize";

    list.SetLockColumn(-1);
    // Widening column 0 has just moved column 1 to the right, so its rectangle is read again; the
    // old one would put the drag in the wrong place.
    list.m_HeaderCtrl.GetItemRect(1, &second);
    driver.Drag(header, POINT{second.right - 1, 5}, POINT{second.right + 30, 5});
    EXPECT_GT(list.GetColumnWidth(1), 90);
}

TEST_F(SkinReportListTest, PictureOfAListWithBothBars)
{
    // The rows and columns reach past the list's edges, behind its bars.
    textCheck.AllowCut("clip");
    AddRows(20);
    list.SetColumnBkColor(2, RGB(230, 240, 255));
    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetColumnWidth(2, 160); // wider than the list: the horizontal bar has room to move
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    list.SetCheck(1, TRUE);
    list.SetCheck(3, TRUE);
    // The wider column changed the horizontal range after AddRows had placed the bars, so they are
    // positioned once more. The columns now take 100 + 90 + 160 = 350 pixels in a 300 pixel list.
    list.PositionScrollbars(TRUE);
    const WindowPicture picture = Render();
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    CRect vbar, hbar, client;
    list.m_VScroll.GetClientRect(&vbar);
    list.m_HScroll.GetClientRect(&hbar);
    EXPECT_NE(At(picture, list.m_VScroll.m_hWnd, 6, vbar.bottom / 2), window) << "the vertical bar is painted";
    EXPECT_NE(At(picture, list.m_HScroll.m_hWnd, hbar.right / 2, 6), window) << "the horizontal bar is painted";
    // The skin bars stand in for the list's own, which keep their positions but take no room.
    EXPECT_FALSE(list.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_GT(list.GetScrollLimit(SB_VERT), 0);
    list.GetClientRect(&client);
    // Row 3 is selected, so the pink must replace the column's light blue right up to the edge,
    // where the list's own scroll bar would otherwise take room.
    EXPECT_EQ(At(picture, list.m_hWnd, client.right - 3, Label(3, 2).top + 3), kPink) << "rows reach the right edge";
    // The picture is written to disk only when the variable names a directory; an ordinary run
    // leaves no file behind.
    if (const char* dir = std::getenv("VIDMELD_PNG_DIR"))
        SavePicturePng(picture, (std::string(dir) + "/skin-report-list.png").c_str());
}

} // namespace
