// The thumbnail pickers without a display: paging by table, the cells of
// the layout, clicks on items, on empty cells and on the page buttons with
// their callbacks, the page buttons' hints, the drop-down picker with its
// capture, and its tiles with names too wide for the room beside their
// pictures. The grid, the drop-down and the tiles are written to
// "select-grid.png", "select-dropdown.png" and "select-tiles.png" in the
// build folder.
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/SelectDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// A plain borderless popup that counts the item clicks that reach it.
class ClickCountingHost : public CDialog {
public:
    ClickCountingHost() : CDialog(IDD_PICKCOLOR) {}
    int clicks = 0;

protected:
    // Both parameters are dropped, so a test learns that a click message arrived but not for which
    // item; the item is read from the picker's m_nSelected instead.
    afx_msg LRESULT OnItemClick(WPARAM, LPARAM)
    {
        ++clicks;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry the message would pass on to CDialog and clicks would stay 0, whatever the
// picker sent.
BEGIN_MESSAGE_MAP(ClickCountingHost, CDialog)
    ON_MESSAGE(WM_PICKER_ITEMCLICK, OnItemClick)
END_MESSAGE_MAP()

struct Calls {
    // Raised by the callbacks that CreatePicker installs. They receive the address of this struct
    // as their user data.
    int click = 0, dbl = 0, right = 0;
    int selectedAtClick = -2;
};

class SelectDlgTest : public ::testing::Test {
protected:
    // Gives the app a temporary program folder that holds just the hint file, so the test writes
    // nothing into the build's own Datas folder. A failed ASSERT here makes gtest skip the test
    // body but still run TearDown.
    void SetUp() override
    {
        const fs::path built = VM_PROGRAM_DIR;
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        fs::copy_file(built / "Datas" / "Tips" / "pgctrltips.dat", folder.Path() / "Datas" / "Tips" / "pgctrltips.dat");
        app.m_strProgramFolder = folder.Folder();
        // The hint window belongs to the app, not to the picker, and has to exist before a page
        // button can show its hint in it.
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 300, 300);
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // Tests that set up their own grid or drop-down leave this picker without a window, hence
        // the check. The picker goes before its host, and the pictures are deleted once the
        // windows that draw them are gone.
        if (picker.GetSafeHwnd())
            picker.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        for (Gdiplus::Image* image : pictures)
            delete image;
    }

    // count items with names "Item i" and a coloured picture each.
    void FillItems(int count)
    {
        // Meant to run once a test: a second call would append more items and put the address of
        // names into lists again.
        for (int i = 0; i < count; ++i) {
            names.Add(CString("Item ") + std::to_string(i).c_str());
            auto* bitmap = new Gdiplus::Bitmap(40, 30, PixelFormat32bppARGB);
            // The colour parts have to stay within 0 to 255. Item 16 gets red 40 * 4 = 160 and
            // blue 255 - 192 = 63; blue would fall below 0 from item 22 on, so count may be at
            // most 22.
            Gdiplus::Graphics(bitmap).Clear(Gdiplus::Color(255, 40 * (i % 6), 120, 255 - 12 * i));
            pictures.push_back(bitmap);
            // The array holds bare pointers and frees nothing; the pictures vector is what
            // TearDown deletes from.
            images.Add(bitmap);
        }
        lists.Add(&names);
    }

    // As the clip bin shows it: names in a band under the pictures, on the
    // dark cells its owners give it.
    void CreatePicker(int count, int rows, int cols, int width = 500)
    {
        FillItems(count);
        // The item count is deliberately not set here: the layout test expects the picker to find
        // it from the names.
        picker.m_nRows = rows;
        picker.m_nCols = cols;
        picker.m_nMode = 0;
        picker.m_clrCell = Gdiplus::Color(255, 64, 64, 64);
        picker.m_pNameLists = &lists;
        picker.m_pImages = &images;
        picker.m_pUserData = &calls;
        // The callbacks are plain function pointers, so these lambdas can capture nothing and
        // reach the counters through m_pUserData.
        picker.m_pfnClick = [](void* data) {
            ++static_cast<Calls*>(data)->click;
        };
        picker.m_pfnDblClick = [](void* data) { ++static_cast<Calls*>(data)->dbl; };
        picker.m_pfnRClick = [](void* data) { ++static_cast<Calls*>(data)->right; };
        ASSERT_TRUE(picker.Create(IDD_SELECT, &host));
        // The picker fills its host, and the numbers in the layout test hold for this 500 x 300
        // size. Another width changes the cells and the place of the page buttons.
        host.MoveWindow(0, 0, width, 300);
        picker.MoveWindow(0, 0, width, 300);
        picker.ShowWindow(SW_SHOW);
        // Handles the waiting messages, so that cells and buttons are in place before a test reads
        // them or clicks on them.
        driver.Pump();
    }

    // The index counts cells on the current page, not items: on the second page of a 4 x 4 grid,
    // cell 1 stands for item 17. The cells must have been laid out first.
    POINT CellCentre(int i) const
    {
        const CRect r(static_cast<int>(picker.m_arrCells[i].X), static_cast<int>(picker.m_arrCells[i].Y),
                      static_cast<int>(picker.m_arrCells[i].GetRight()),
                      static_cast<int>(picker.m_arrCells[i].GetBottom()));
        return r.CenterPoint();
    }
    POINT ButtonCentre(int i) const { return picker.m_rcPageButtons[i].CenterPoint(); }

    // Members are destroyed in reverse order, so the text check and the driver outlive the app,
    // the host and the picker declared below them.
    testfiles::TextCheckScope textCheck; // the names show whole and readable
    TempFolder folder;
    WindowTestDriver driver{1024, 768};
    CQorEditorApp app;
    ClickCountingHost host;
    CSelectDlg picker{nullptr};
    CStringArray names;
    CPtrArray lists, images;
    std::vector<Gdiplus::Image*> pictures;
    Calls calls;
};

TEST_F(SelectDlgTest, PagingFollowsItsTable)
{
    // The moves are 0 for the first page, 1 for the previous, 2 for the next and 3 for the last,
    // the same numbers as the page buttons. The first item is the page times rows times columns.
    struct Case {
        int count, rows, cols;
        std::vector<int> moves;
        int page, first;
    };
    // With 40 items in 3 x 3 cells there are pages 0 to 4: last, previous, previous gives page 2,
    // which starts at item 18. Nine items fill one page exactly and must not open an empty second
    // one, and with no items every move stays on page 0.
    const Case cases[] = {
        {17, 4, 4, {3}, 1, 16},       {17, 4, 4, {2, 2, 2}, 1, 16}, {17, 4, 4, {1}, 0, 0},
        {17, 4, 4, {3, 1}, 0, 0},     {40, 3, 3, {2, 2, 2}, 3, 27}, {40, 3, 3, {3, 1, 1}, 2, 18},
        {9, 3, 3, {3}, 0, 0},         {10, 3, 3, {3, 0}, 0, 0},     {0, 4, 4, {2, 3}, 0, 0},
        {6, 6, 1, {2}, 0, 0},         {7, 6, 1, {2}, 1, 6},
    };
    for (const Case& c : cases) {
        // Paging works on the counts alone, so the grid gets no window; without names the item
        // count is set by hand.
        CSelectDlg grid(nullptr);
        grid.m_nCount = c.count;
        grid.m_nRows = c.rows;
        grid.m_nCols = c.cols;
        for (int move : c.moves)
            grid.GoPage(move);
        EXPECT_EQ(grid.m_nPage, c.page) << c.count << " " << c.rows << "x" << c.cols;
        EXPECT_EQ(grid.m_nFirst, c.first) << c.count << " " << c.rows << "x" << c.cols;
    }
}

TEST_F(SelectDlgTest, LayoutPlacesCellsAndPageButtons)
{
    CreatePicker(17, 4, 4);
    // (500 - 10 x 9 - 15 - 20) / 4 and (300 - 10 x 5 - 10) / 4.
    EXPECT_EQ(picker.m_nCellWidth, 93);
    EXPECT_EQ(picker.m_nCellHeight, 60);
    // Cells are made for one page, 4 x 4, not for the 17 items.
    ASSERT_EQ(picker.m_arrCells.GetSize(), 16);
    // Cell 5 is the second column of the second row, as cells run row by row. The step is the cell
    // plus a gap of 10: 93 + 10 = 103 across and 60 + 10 = 70 down.
    EXPECT_FLOAT_EQ(picker.m_arrCells[5].X, 5 + 103);
    EXPECT_FLOAT_EQ(picker.m_arrCells[5].Y, 5 + 70);
    // The grid counts the gap after the last column and row too, so it ends at 5 + 412 = 417 and 5
    // + 280 = 285.
    EXPECT_EQ(picker.m_rcGrid, CRect(5, 5, 5 + 103 * 4, 5 + 70 * 4));
    EXPECT_EQ(picker.m_rcButtonColumn, CRect(475, 5, 495, 285));
    // This gives 5 + 100 = 105, so the 15-pixel buttons start at 105, 130, 155 and 180.
    const int y0 = 5 + (280 - 80) / 2;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picker.m_rcPageButtons[i], CRect(475, y0 + 25 * i, 490, y0 + 25 * i + 15)) << i;
    EXPECT_EQ(picker.m_nCount, 17) << "counted from the names";
}

TEST_F(SelectDlgTest, SeventeenItemsMakeTwoPagesAndAnEmptyCellSelectsPastTheEnd)
{
    CreatePicker(17, 4, 4);
    driver.Click(picker.GetSafeHwnd(), CellCentre(3));
    EXPECT_EQ(picker.m_nSelected, 3);
    EXPECT_EQ(host.clicks, 1) << "the item click goes to the parent";
    EXPECT_EQ(calls.click, 1);
    driver.DoubleClick(picker.GetSafeHwnd(), CellCentre(3));
    EXPECT_EQ(calls.dbl, 1);
    // The right click is reported because item 3 is already selected; on another item it would do
    // nothing.
    driver.Click(picker.GetSafeHwnd(), CellCentre(3), MouseButton::Right);
    EXPECT_EQ(calls.right, 1);
    driver.SavePng(host.GetSafeHwnd(), OutputPng("select-grid.png"));
    // The first, the selected and the last item of page 0. Item 16 is on the next page and cannot
    // be asked for here.
    for (const char* name : {"Item 0", "Item 3", "Item 15"})
        textCheck.ExpectShown(name);

    driver.Click(picker.GetSafeHwnd(), ButtonCentre(2)); // next page
    EXPECT_EQ(picker.m_nPage, 1);
    EXPECT_EQ(picker.m_nFirst, 16);
    EXPECT_EQ(picker.m_nSelected, 3) << "page buttons keep the selection";
    driver.Click(picker.GetSafeHwnd(), ButtonCentre(2));
    EXPECT_EQ(picker.m_nPage, 1) << "the next-page button stays on the last page";
    // The double click may have raised the click count as well, so the next check compares with a
    // fresh reading rather than a fixed number.
    const int before = calls.click;
    // The page starts at item 16, so cell 1 gives 16 + 1 = 17, while the last valid index is 16.
    // An owner that uses m_nSelected as an index must compare it with the count first.
    driver.Click(picker.GetSafeHwnd(), CellCentre(1));
    EXPECT_EQ(picker.m_nSelected, 17) << "an empty cell selects past the last item";
    EXPECT_EQ(calls.click, before + 1) << "the owner checks the index";
    driver.SavePng(host.GetSafeHwnd(), OutputPng("select-grid-last-page.png"));
    driver.Click(picker.GetSafeHwnd(), ButtonCentre(0));
    EXPECT_EQ(picker.m_nFirst, 0);
    // Already on page 0, so the previous-page button has to stay there instead of going to -1.
    driver.Click(picker.GetSafeHwnd(), ButtonCentre(1));
    EXPECT_EQ(picker.m_nPage, 0);
}

TEST_F(SelectDlgTest, TheRightButtonOnAnUnselectedItemDoesNothing)
{
    CreatePicker(5, 4, 4);
    driver.Click(picker.GetSafeHwnd(), CellCentre(2), MouseButton::Right);
    EXPECT_EQ(calls.right, 0);
    // The value -1 means that nothing is selected; a right click neither selects the item nor
    // calls the owner.
    EXPECT_EQ(picker.m_nSelected, -1);
}

TEST_F(SelectDlgTest, PageButtonHintsAndHoverColour)
{
    CreatePicker(17, 4, 4);
    driver.MoveMouse(picker.GetSafeHwnd(), ButtonCentre(2));
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip.str(), "Next page");
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    CRect tip;
    app.m_dlgHelpTip.GetWindowRect(&tip);
    // Button 2 covers (475, 155) to (490, 170), so the hint belongs at (492, 170) in the picker,
    // converted to the screen because GetWindowRect gives screen positions.
    CPoint expected(picker.m_rcPageButtons[2].right + 2, picker.m_rcPageButtons[2].bottom);
    picker.ClientToScreen(&expected);
    EXPECT_EQ(tip.TopLeft(), expected) << "placement 2 shows it to the right";
    EXPECT_NE(picker.m_nHoverTimer, -1);
    driver.MoveMouse(picker.GetSafeHwnd(), CellCentre(0));
    // Moving away does not stop the timer by itself. Its next tick has to notice that the cursor
    // left, so the clock must run on.
    driver.Advance(200);
    EXPECT_EQ(picker.m_nHoverTimer, -1) << "the timer ends a tick after the cursor left";

    // A hint file of fewer lines gives an empty hint.
    picker.m_arrTips.SetSize(1);
    // One hint line is left, so button 3 has none and must give an empty text instead of reading
    // past the array.
    driver.MoveMouse(picker.GetSafeHwnd(), ButtonCentre(3));
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip.str(), "");
}

TEST_F(SelectDlgTest, DropDownReportsItemClicksAndClosesOnAnOutsideClick)
{
    CStringArray kinds;
    for (const char* name : {"Linear", "Radial", "Angle", "Reflected", "Diamond"})
        kinds.Add(name);
    CPtrArray kindLists;
    kindLists.Add(&kinds);
    CSelectDlg_Modal drop(&host);
    ASSERT_TRUE(drop.Create(IDD_SELECT_MODAL, &host));
    // Kept hidden until the names, the counts and the place are set.
    drop.ShowWindow(SW_HIDE);

    // Opening it as its owner does: below a field at (20, 40)-(220, 60).
    CRect place(20, 61, 220, 61 + 160);
    drop.m_pNameLists = &kindLists;
    drop.m_nCount = static_cast<int>(kinds.GetSize());
    // Item clicks go to this window as messages, which is why the host's counter is checked and
    // not the callback counters.
    drop.m_hNotifyWnd = host.GetSafeHwnd();
    drop.m_nCols = 1;
    // Four rows for five names: "Diamond" falls on a second page, and "Reflected" is the last name
    // that can be seen.
    drop.m_nRows = 4;
    drop.m_clrText = RGB(0, 0, 255);
    // Taken before ClientToScreen changes the rectangle, so the stored place is in the host's
    // client coordinates while the window is moved in screen coordinates.
    drop.m_rcPlacement = place;
    drop.ShowWindow(SW_SHOW);
    host.ClientToScreen(&place);
    drop.MoveWindow(&place, TRUE);
    ::SetWindowPos(drop.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The capture is what brings clicks outside the popup to it; without it they would go to the
    // window under the cursor.
    drop.SetCapture();
    driver.Pump();
    CRect shown;
    drop.GetWindowRect(&shown);
    EXPECT_EQ(shown, place);
    driver.SavePng(drop.GetSafeHwnd(), OutputPng("select-dropdown.png"));
    textCheck.ExpectShown("Reflected");

    const CRect cell(static_cast<int>(drop.m_arrCells[1].X), static_cast<int>(drop.m_arrCells[1].Y),
                     static_cast<int>(drop.m_arrCells[1].GetRight()), static_cast<int>(drop.m_arrCells[1].GetBottom()));
    driver.Click(drop.GetSafeHwnd(), cell.CenterPoint());
    EXPECT_EQ(host.clicks, 1) << "WM_USER+1005 to the notify window";
    EXPECT_EQ(drop.m_nSelected, 1);

    // A click outside while it holds the capture hides and disables it.
    drop.SetCapture();
    // Negative client coordinates lie above and left of the popup, so this click reaches it
    // through the capture alone.
    driver.Click(drop.GetSafeHwnd(), CPoint(-30, -30));
    EXPECT_FALSE(drop.IsWindowVisible());
    EXPECT_FALSE(drop.IsWindowEnabled());
    // A capture kept by the hidden popup would go on taking the mouse from the other windows.
    EXPECT_NE(::GetCapture(), drop.GetSafeHwnd());
    EXPECT_EQ(drop.m_nSelected, 1) << "the owner is not told and the selection stays";
    EXPECT_EQ(host.clicks, 1);
    drop.DestroyWindow();
}

// The tiles of the output device picker: 60 x 40 pictures in cells too
// narrow for a name beside them. Every name is drawn inside its own cell,
// whole or ending in "...", so that no neighbour paints over it.
TEST_F(SelectDlgTest, TilesDrawEachNameInsideItsOwnCell)
{
    lists.Add(&names);
    for (const char* name : {"iPhone", "iPod", "PSP", "Mobile phone", "Tablet"}) {
        names.Add(name);
        auto* bitmap = new Gdiplus::Bitmap(60, 40, PixelFormat32bppARGB);
        Gdiplus::Graphics(bitmap).Clear(Gdiplus::Color(255, 60, 120, 200));
        // The fixture's vector takes the pictures, so TearDown deletes these as well.
        pictures.push_back(bitmap);
        images.Add(bitmap);
    }
    CSelectDlg_Modal tiles(&host);
    tiles.m_pNameLists = &lists;
    tiles.m_pImages = &images;
    tiles.m_nCols = 4;
    tiles.m_nRows = 3;
    tiles.m_clrText = RGB(0, 0, 255);
    ASSERT_TRUE(tiles.Create(IDD_SELECT_MODAL, &host));
    tiles.m_nMode = 4;
    tiles.m_nCount = static_cast<int>(names.GetSize());
    CRect place(10, 10, 485, 210);
    host.ClientToScreen(&place);
    tiles.MoveWindow(&place, TRUE);
    tiles.ShowWindow(SW_SHOW);
    driver.Pump();
    driver.SavePng(tiles.GetSafeHwnd(), OutputPng("select-tiles.png"));

    for (int i = 0; i < names.GetSize(); ++i) {
        const std::string name = names[i].GetString();
        const Gdiplus::RectF& f = tiles.m_arrCells[i];
        const CRect cell(static_cast<int>(f.X), static_cast<int>(f.Y), static_cast<int>(f.GetRight()),
                         static_cast<int>(f.GetBottom()));
        int drawn = 0;
        for (const textcheck::ShownText& shown : textcheck::Shown()) {
            // For "Mobile..." the last three characters are cut and "Mobile" is looked for at the
            // start of the name. The length test keeps out a bare "...", whose empty rest would
            // match every name. A text as short as "iP..." would match both iPhone and iPod.
            const bool shortened = shown.text.size() > 3 && shown.text.ends_with("...") &&
                                   name.starts_with(shown.text.substr(0, shown.text.size() - 3));
            if (shown.text != name && !shortened)
                continue;
            ++drawn;
            // The right and bottom edges of a rectangle lie just outside it, so the last drawn
            // pixel is at right - 1 and bottom - 1.
            EXPECT_TRUE(cell.PtInRect(CPoint(shown.rect.left, shown.rect.top)) &&
                        cell.PtInRect(CPoint(shown.rect.right - 1, shown.rect.bottom - 1)))
                << name << " drawn at (" << shown.rect.left << ", " << shown.rect.top << ", " << shown.rect.right
                << ", " << shown.rect.bottom << ") out of its cell";
        }
        // A name may be drawn more than once when the window is painted again, so the check asks
        // for at least one and not exactly one.
        EXPECT_GT(drawn, 0) << name;
    }
    // "Mobile phone" is left out because it may end in "...".
    for (const char* name : {"iPhone", "iPod", "PSP", "Tablet"})
        textCheck.ExpectShown(name);
    tiles.DestroyWindow();
}

} // namespace
