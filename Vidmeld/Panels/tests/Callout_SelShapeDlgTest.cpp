// The shape gallery over libraries of 15 and 16 shapes and over the
// program's own: pages, clicks on shapes and empty cells, the path data it
// draws, its place and size.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ShapeGalleryTest : public ::testing::Test {
protected:
    void Fill(int count)
    {
        for (CStringArray* column : {&ids, &names, &paths})
            column->RemoveAll();
        for (int i = 0; i < count; ++i) {
            CString id, name;
            id.Format("7A1C0001_5DE4_4116_B854_BF09500000%02d", i);
            name.Format("Shape %d", i);
            ids.Add(id);
            names.Add(name);
            paths.Add(i % 2 ? " path=\"M0 0;L100 0;L100 100;L0 100Z\" "
                            : "path=\"M0 50;L50 0;L100 50;L50 100Z\"\tpath=\"M40 40;L60 40;L60 60Z\"");
        }
        columns.RemoveAll();
        for (CStringArray* column : {&ids, &names, &paths})
            columns.Add(column);
    }
    // Runs the gallery with `steps` on it; the dialog's result.
    INT_PTR Run(std::function<void(CCallout_SelShapeDlg&)> steps)
    {
        gallery.m_pShapeColumns = &columns;
        dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE)
            .Do([&](HWND window) {
                steps(gallery);
                // Wakes the dialog's loop, which ends it when a click did.
                ::PostMessageA(window, WM_NULL, 0, 0);
                if (::IsWindow(window) && ::IsWindowVisible(window))
                    ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            });
        return gallery.DoModal();
    }
    void ClickCell(CCallout_SelShapeDlg& dialog, int cell)
    {
        driver.Click(dialog.GetSafeHwnd(), dialog.m_cells.at(static_cast<size_t>(cell)).CenterPoint());
        driver.Pump();
    }
    void ClickButton(CCallout_SelShapeDlg& dialog, int button)
    {
        driver.Click(dialog.GetSafeHwnd(), dialog.m_rcButtons[button].CenterPoint());
        driver.Pump();
    }

    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CStringArray ids, names, paths;
    CPtrArray columns;
    CCallout_SelShapeDlg gallery;
};

TEST_F(ShapeGalleryTest, FifteenShapesMakeOnePage)
{
    testfiles::TextCheckScope textCheck;
    Fill(15);
    int pageAfterNext = -1, pageAfterLast = -1;
    CRect window;
    ::SetCursorPos(300, 200); // the button that opened it
    EXPECT_EQ(Run([&](CCallout_SelShapeDlg& dialog) {
                  ClickButton(dialog, 2);
                  pageAfterNext = dialog.m_nPage;
                  ClickButton(dialog, 3);
                  pageAfterLast = dialog.m_nPage;
                  dialog.GetWindowRect(&window);
                  // The shapes' lines lie inside their cells; the gaps stay bare.
                  WindowPicture shown;
                  ASSERT_TRUE(RenderWindow(dialog.GetSafeHwnd(), &shown));
                  int inside = 0, gaps = 0;
                  for (size_t c = 0; c < 15; ++c) {
                      const CRect cell = dialog.m_cells[c];
                      for (int y = cell.top; y < cell.bottom; ++y)
                          for (int x = cell.left; x < cell.right; ++x)
                              inside += GetRValue(shown.Pixel(x, y)) < 100;
                      for (int y = cell.top - 4; y < cell.bottom + 4; ++y)
                          gaps += shown.Pixel(cell.right + 4, y) != shown.Pixel(cell.right + 5, y);
                  }
                  EXPECT_GT(inside, 15 * 60);
                  EXPECT_EQ(gaps, 0);
                  // The first row stands a gap below the caption, as the
                  // rows stand apart: the dialog's ground above each of
                  // its cells, the square's top outline shown whole.
                  const COLORREF ground = shown.Pixel(dialog.m_cells[0].right + 5, dialog.m_cells[0].top + 20);
                  for (size_t c = 0; c < 3; ++c) {
                      const CRect cell = dialog.m_cells[c];
                      for (int y = cell.top - CCallout_SelShapeDlg::kGap + 1; y < cell.top; ++y)
                          EXPECT_EQ(shown.Pixel(cell.CenterPoint().x, y), ground) << "above cell " << c << " at " << y;
                  }
                  const CRect square = dialog.m_cells[1];
                  int outline = 0;
                  for (int x = square.left + 5; x < square.right - 5; ++x)
                      outline += GetRValue(shown.Pixel(x, square.top)) < 100 ||
                                 GetRValue(shown.Pixel(x, square.top + 1)) < 100;
                  EXPECT_EQ(outline, square.Width() - 10) << "the first row's top outline";
                  driver.SavePng(dialog.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) + "/callout-shapes.png");
              }),
              IDCANCEL);
    EXPECT_EQ(pageAfterNext, 0);
    EXPECT_EQ(pageAfterLast, 0);
    // In the middle of the screen when no window asked for it, wherever the
    // pointer was: one gap right of the buttons' column and three gaps
    // below the grid.
    EXPECT_EQ(window.CenterPoint().x, 1024 / 2);
    EXPECT_NEAR(window.CenterPoint().y, 768 / 2, 1);
    EXPECT_EQ(window.Width(), gallery.m_rcNavigation.right + 10);
    EXPECT_EQ(window.Width(), 10 + 3 * 70 + 10 + 30 + 10);
    EXPECT_EQ(window.Height(), gallery.m_rcGrid.bottom + 30);
    EXPECT_EQ(gallery.m_rcGrid.Height(), 5 * 55);
}

TEST_F(ShapeGalleryTest, ItOpensCentredOverItsOwnerAndStaysWholeOnTheScreen)
{
    Fill(15);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "#32770", "Owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 600), nullptr, 0));
    CRect window;
    ::SetCursorPos(20, 740); // a button low at the left opened it
    CCallout_SelShapeDlg over(&owner);
    over.m_pShapeColumns = &columns;
    dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE).Do([&](HWND d) { ::GetWindowRect(d, &window); }).Press(IDCANCEL);
    over.DoModal();
    EXPECT_NEAR(window.CenterPoint().x, 400, 1) << "centred over the window that asked";
    EXPECT_NEAR(window.CenterPoint().y, 350, 1) << "centred over the window that asked";

    // An owner near the screen's corner: pushed onto the screen.
    owner.MoveWindow(900, 700, 100, 60);
    CCallout_SelShapeDlg corner(&owner);
    corner.m_pShapeColumns = &columns;
    dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE).Do([&](HWND d) { ::GetWindowRect(d, &window); }).Press(IDCANCEL);
    corner.DoModal();
    EXPECT_EQ(window.BottomRight(), CPoint(1024, 768)) << "pushed left and up onto the screen";
    EXPECT_EQ(window.Width(), corner.m_rcNavigation.right + 10);
    owner.DestroyWindow();
}

// The program's own library fills the first page, and every cell shows its
// shape's lines (no blank tile).
TEST_F(ShapeGalleryTest, TheProgramsShapesFillAPageAndEachDraws)
{
    testfiles::TextCheckScope textCheck;
    CStringArray lines;
    ASSERT_TRUE(ReadEncryptedTextLines(CString(VM_PROGRAM_DIR) + "\\Datas\\cltShapes.dat", "\r\n", lines));
    columns.RemoveAll();
    for (CStringArray* column : {&ids, &names, &paths})
        columns.Add(column);
    SplitTabTable(lines, columns);
    ASSERT_GE(ids.GetSize(), CCallout_SelShapeDlg::kPageSize);
    ::SetCursorPos(300, 200);
    Run([&](CCallout_SelShapeDlg& dialog) {
        WindowPicture shown;
        ASSERT_TRUE(RenderWindow(dialog.GetSafeHwnd(), &shown));
        for (size_t c = 0; c < dialog.m_cells.size(); ++c) {
            // Lines in each quarter of the cell: an outline round it, not
            // a blank tile nor a stray stroke.
            const CRect cell = dialog.m_cells[c];
            int quarters[4] = {};
            for (int y = cell.top; y <= cell.bottom; ++y)
                for (int x = cell.left; x <= cell.right; ++x)
                    if (GetRValue(shown.Pixel(x, y)) < 200)
                        ++quarters[(x >= cell.CenterPoint().x ? 1 : 0) + (y >= cell.CenterPoint().y ? 2 : 0)];
            for (int q = 0; q < 4; ++q)
                EXPECT_GT(quarters[q], 4) << "cell " << c << " (" << names[static_cast<INT_PTR>(c)].GetString()
                                          << "), quarter " << q;
        }
        driver.SavePng(dialog.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) + "/callout-shapes-program.png");
    });
}

TEST_F(ShapeGalleryTest, SecondPageOfSixteen)
{
    Fill(16);
    ASSERT_EQ(Run([&](CCallout_SelShapeDlg& dialog) {
                  ClickButton(dialog, 3);
                  ClickCell(dialog, 1); // empty: nothing
                  ClickCell(dialog, 0);
              }),
              IDOK);
    EXPECT_EQ(gallery.m_nSelShape, 15);
    EXPECT_EQ(gallery.m_nPage, 1);
}

TEST_F(ShapeGalleryTest, PathPiecesLoseTheirWrapping)
{
    const CStringArray pieces = CCallout_SelShapeDlg::PathPieces(" path=\"M 0 0 L 9 9\"\t path=\"M 1 1 Z\" ");
    ASSERT_EQ(pieces.GetSize(), 2);
    EXPECT_EQ(pieces[0], "M 0 0 L 9 9");
    EXPECT_EQ(pieces[1], "M 1 1 Z");

    // An empty library keeps page 0 and ends only through the caption.
    Fill(0);
    EXPECT_EQ(Run([&](CCallout_SelShapeDlg& dialog) {
                  ClickButton(dialog, 3);
                  ClickCell(dialog, 0);
              }),
              IDCANCEL);
    EXPECT_EQ(gallery.m_nPage, 0);
}

} // namespace
