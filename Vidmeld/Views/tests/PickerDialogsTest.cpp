// The rename, colour and position pickers and the three dialogs that
// nothing opens, without a display; each is written as a PNG to the build
// folder.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/Shell/PickColorDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorSliderCtrlDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/WelcomeDlg.h"
#include "Vidmeld/Views/RenameDlg.h"
#include "Vidmeld/Views/SelectColorDlg.h"
#include "Vidmeld/Views/SelectDirectionDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace testfiles;

namespace {

using dialogtests::OutputPng;

// The window that opens the colour chooser: it hands out its picture.
class PictureHost : public CDialog {
public:
  // Borrows the pick-colour template only to get a real window: the tests need a handle that
  // answers messages, not that dialog's content.
  PictureHost() : CDialog(IDD_PICKCOLOR) {}
  // Not owned: whoever sets it must keep the picture alive while a chooser can ask. Left null, it
  // stands for a host with nothing to pick from.
  Gdiplus::Image *picture = nullptr;
  int asked = 0;

protected:
  // The answer travels back through lParam, the address of the asker's image pointer. The result
  // is 1 even when picture is null, so only the pointer written there tells the two cases apart.
  afx_msg LRESULT OnAskPicture(WPARAM, LPARAM lParam) {
    ++asked;
    *reinterpret_cast<Gdiplus::Image **>(lParam) = picture;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PictureHost, CDialog)
ON_MESSAGE(kMsgAskPicture, OnAskPicture)
END_MESSAGE_MAP()

class PickerDialogsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
  // If creating the host fails, the fatal assertion makes gtest skip the test body, though
  // TearDown still runs.
  void SetUp() override {
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 100, 100);
  }
  // Destroys the window while the app and the driver still exist; as members they go only after
  // this.
  void TearDown() override { host.DestroyWindow(); }

  std::shared_ptr<std::string> AnswerMessageBox() {
    return panetest::AnswerMessageBox(dialogs);
  }

  TempFolder folder;
  // Declaration order matters: dialogs is built from driver, so driver must come first, and
  // members are destroyed in reverse, host before app and driver last.
  WindowTestDriver driver{1280, 800};
  DialogDriver dialogs{driver};
  CQorEditorApp app;
  PictureHost host;
};

TEST_F(PickerDialogsTest, RenameTrimsAndRefusesBlanks) {
  CRenameDlg rename(nullptr);
  rename.m_strOldName = "Old layer";
  // DoModal does not return until the dialog closes, so the steps to run inside it are queued
  // beforehand. The same pattern holds for each modal dialog below.
  dialogs.AnswerDialog(IDD_RENAME)
      .Do([&](HWND window) {
        // The "x" makes the later check for an empty text meaningful: a call that wrote nothing
        // would leave it there and fail.
        char old[64] = {}, fresh[64] = {"x"};
        ::GetDlgItemTextA(window, IDC_RENAME_OLD, old, sizeof old);
        ::GetDlgItemTextA(window, IDC_RENAME_NEW, fresh, sizeof fresh);
        EXPECT_STREQ(old, "Old layer");
        EXPECT_STREQ(fresh, "");
        // Ok and Cancel lie wholly inside the bottom band.
        for (int id : {IDOK, IDCANCEL}) {
          // GetWindowRect gives screen coordinates; mapping both corners into the window makes
          // them comparable with the band, which is in client coordinates.
          CRect button;
          ::GetWindowRect(::GetDlgItem(window, id), &button);
          ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&button), 2);
          EXPECT_GE(button.top, rename.m_rcBottomBand.top) << id;
          EXPECT_LE(button.bottom, rename.m_rcBottomBand.bottom) << id;
        }
        driver.SavePng(window, OutputPng("rename-dialog.png"));
      })
      .SetText(IDC_RENAME_NEW, "  New  ")
      .Press(IDOK);
  EXPECT_EQ(rename.DoModal(), IDOK);
  EXPECT_EQ(rename.m_strNewName, "New");

  CRenameDlg blank(nullptr);
  // Queued first although the rename dialog opens first: the box appears only when Ok meets the
  // blank name. The string stays empty until then, so it is read after DoModal.
  auto box = AnswerMessageBox();
  bool open = false;
  dialogs.AnswerDialog(IDD_RENAME)
      .SetText(IDC_RENAME_NEW, "   ")
      .Press(IDOK)
      .Do([&](HWND window) { open = ::IsWindowVisible(window); })
      .Press(IDCANCEL);
  // Had the blank name been accepted, Ok would have ended the dialog with IDOK; IDCANCEL shows
  // that it took the second button to close it.
  EXPECT_EQ(blank.DoModal(), IDCANCEL);
  EXPECT_EQ(*box, "No any data for the field.");
  EXPECT_TRUE(open);
}

TEST_F(PickerDialogsTest, RenameOpensCentredOverItsOwner) {
  // Off centre on purpose: the host's middle is x = 200 + 400 = 600, while the 1280 wide screen
  // has its middle at 640. A dialog centred on the screen would miss by 40 and fail.
  host.MoveWindow(200, 100, 800, 600);
  host.ShowWindow(SW_SHOW);
  CRenameDlg rename(&host);
  CRect shown;
  dialogs.AnswerDialog(IDD_RENAME)
      .Do([&](HWND window) { ::GetWindowRect(window, &shown); })
      .Press(IDCANCEL);
  EXPECT_EQ(rename.DoModal(), IDCANCEL);
  CRect owner;
  host.GetWindowRect(&owner);
  // One pixel of slack covers the halving of odd widths and heights.
  EXPECT_NEAR(shown.CenterPoint().x, owner.CenterPoint().x, 1);
  EXPECT_NEAR(shown.CenterPoint().y, owner.CenterPoint().y, 1);
}

TEST_F(PickerDialogsTest, ColourChooserPicksFromTheHostPicture) {
  // The chooser reads an enciphered cursor, so the build's tool makes one in the temporary folder
  // before the dialog opens.
  const std::string cursorFile = folder.File("pick.dat").str();
  ASSERT_EQ(0, RunTool({VM_ENCIPHER_DATA, "image", VM_PICK_CURSOR,
                        HostSpelling(cursorFile.c_str())}));
  Gdiplus::Bitmap picture(40, 20, PixelFormat32bppARGB);
  {
    // The inner scope ends the drawing object before the bitmap is handed to the host.
    Gdiplus::Graphics g(&picture);
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 220, 30, 30)),
        blue(Gdiplus::Color(255, 30, 60, 220));
    g.FillRectangle(&red, 0, 0, 20, 20);
    g.FillRectangle(&blue, 20, 0, 20, 20);
  }
  host.picture = &picture;
  CSelectColorDlg chooser(&host);
  chooser.m_hHostWnd = host.GetSafeHwnd();
  chooser.m_strCursorFile = cursorFile.c_str();
  chooser.m_bShowBottomBand = FALSE;
  COLORREF swatch = 0;
  HCURSOR before = nullptr, over = nullptr, after = nullptr, pick = nullptr;
  dialogs.AnswerDialog(IDD_SELECTCOLOR).Do([&](HWND window) {
    EXPECT_EQ(host.asked, 1);
    // Copied while the dialog is open, because the chooser's own handle is null again once DoModal
    // returns. Afterwards the copy is only compared, not used as a cursor.
    pick = chooser.m_hPickCursor;
    ASSERT_NE(pick, nullptr) << "the enciphered cursor loads";
    const CRect &p = chooser.m_rcPicture;
    const CPoint onBlue(p.right - 20, p.top + 20),
        onRed(p.left + 20, p.top + 20);
    driver.MoveMouse(window, CPoint(5, p.top + 5)); // outside the picture
    driver.Pump();
    before = ::GetCursor();
    driver.MoveMouse(window, onBlue);
    driver.Pump();
    // The result already follows the pointer before any click.
    EXPECT_EQ(chooser.m_clrResult, RGB(30, 60, 220));
    driver.MoveMouse(window, onRed);
    driver.Pump();
    EXPECT_EQ(chooser.m_clrResult, RGB(220, 30, 30));
    over = ::GetCursor();
    // Rendered while the pointer is on red, so the swatch must be red even though the colour
    // finally chosen is blue.
    WindowPicture shot;
    ASSERT_TRUE(RenderWindowAlone(window, &shot));
    const CRect &s = chooser.m_rcSwatch;
    swatch = shot.Pixel((s.left + s.right) / 2, (s.top + s.bottom) / 2);
    driver.SavePng(window, OutputPng("colour-chooser.png"));
    driver.MoveMouse(window, CPoint(5, p.top + 5));
    driver.Pump();
    after = ::GetCursor();
    driver.Click(window, CPoint(5, p.top + 5)); // outside: nothing
    driver.Pump();
    EXPECT_TRUE(::IsWindow(window));
    driver.MoveMouse(window, onBlue);
    driver.Pump();
    // A click inside the picture is what closes the chooser with IDOK, keeping the colour under
    // the pointer.
    driver.Click(window, onBlue);
  });
  EXPECT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(chooser.m_clrResult, RGB(30, 60, 220));
  EXPECT_EQ(swatch, RGB(220, 30, 30)) << "the swatch follows the mouse";
  EXPECT_EQ(over, pick) << "the pick cursor over the picture";
  EXPECT_NE(before, pick);
  EXPECT_EQ(chooser.m_hPickCursor, nullptr) << "released";
  EXPECT_EQ(after, before) << "leaving the picture restores the cursor";
}

TEST_F(PickerDialogsTest,
       ColourChooserWithoutAPictureShowsOnlyTheColourDialog) {
  // host.picture is still null here, so the chooser asks once, gets nothing and goes straight to
  // the common colour dialog, whose result becomes its own.
  CSelectColorDlg cancelled(&host);
  cancelled.m_hHostWnd = host.GetSafeHwnd();
  dialogs.AnswerDialog(COLORDLGORD).Press(IDCANCEL);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(dialogs.Unanswered(), 0) << "no chooser window of its own";

  CSelectColorDlg chosen(&host);
  chosen.m_hHostWnd = host.GetSafeHwnd();
  // Serves as a flag here: it turns from CLR_INVALID to 0 only if the step between the click and
  // Ok ran.
  COLORREF swatch = CLR_INVALID;
  dialogs.AnswerDialog(COLORDLGORD)
      .Click(COLOR_BASIC_FIRST + 8)
      .Do([&](HWND) { swatch = 0; })
      .Press(IDOK);
  EXPECT_EQ(chosen.DoModal(), IDOK);
  EXPECT_EQ(swatch, 0u);
  // Zero is black, so this proves that some other colour came back without fixing which one.
  EXPECT_NE(chosen.m_clrResult, 0u);
}

TEST_F(PickerDialogsTest, DirectionGridOpensAtItsPointAndTakesAClick) {
  CSelectDirectionDlg grid(nullptr);
  grid.m_rcPlace.SetRect(300, 200, 400, 300);
  grid.m_nSelected = 8;
  dialogs.AnswerDialog(IDD_SELECTDIRECTION).Do([&](HWND window) {
    CRect r;
    ::GetWindowRect(window, &r);
    // Only the top left corner of m_rcPlace is used: the place is 100 wide, the grid 62. That fits
    // three cells of 20 and two gaps of 1, which puts x = 20 in the first gap.
    EXPECT_EQ(r, CRect(300, 200, 362, 262));
    WindowPicture shot;
    ASSERT_TRUE(RenderWindowAlone(window, &shot));
    // Cells count from 0 along the rows, so 8 is the bottom right one and shows the selected
    // colour.
    EXPECT_EQ(shot.Pixel(52, 52), RGB(150, 180, 180));
    EXPECT_EQ(shot.Pixel(10, 10), RGB(210, 204, 204));
    EXPECT_EQ(shot.Pixel(30, 30), RGB(210, 204, 204)) << "the centre shows";
    EXPECT_EQ(shot.Pixel(20, 5), RGB(0, 0, 0)) << "a gap";
    driver.SavePng(window, OutputPng("direction-grid.png"));
    // The grid's corner is at (300, 200), so this lands at (100, 320) on the screen. It closes the
    // grid with IDOK and leaves the selection at 8.
    driver.Click(window, CPoint(-200, 120)); // outside, through the capture
  });
  EXPECT_EQ(grid.DoModal(), IDOK);
  EXPECT_EQ(grid.m_nSelected, 8);

  CSelectDirectionDlg second(nullptr);
  dialogs.AnswerDialog(IDD_SELECTDIRECTION).Do([&](HWND window) {
    driver.Press(VK_RETURN); // Enter does nothing
    EXPECT_TRUE(::IsWindow(window));
    // Left column, middle row: 1 * 3 + 0 = 3.
    driver.Click(window, CPoint(5, 30));
  });
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(second.m_nSelected, 3);
  CSelectDirectionDlg escaped(nullptr);
  dialogs.AnswerDialog(IDD_SELECTDIRECTION).Do([&](HWND window) {
    ::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(escaped.DoModal(), IDCANCEL);
}

TEST_F(PickerDialogsTest, DormantDialogsHaveTheirTemplates) {
  CPickColorDlg pick(nullptr);
  dialogs.AnswerDialog(IDD_PICKCOLOR).Do([&](HWND window) {
    driver.SavePng(window, OutputPng("pick-colour-dialog.png"));
    driver.Press(VK_RETURN);
    EXPECT_TRUE(::IsWindow(window)) << "Enter does nothing";
    ::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(pick.DoModal(), IDCANCEL);

  CWelcomeDlg welcome(nullptr);
  dialogs.AnswerDialog(IDD_WELCOME).Do([&](HWND window) {
    char caption[64] = {};
    ::GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Welcome —— Tornwhale Vidmeld");
    // Equal handles show that the member is attached to the template's button.
    EXPECT_EQ(welcome.m_btnImport.GetSafeHwnd(),
              ::GetDlgItem(window, IDC_WELCOME_IMPORT));
    driver.ClickControl(window, IDC_WELCOME_RECORD); // no handler
    EXPECT_TRUE(::IsWindow(window));
    driver.SavePng(window, OutputPng("welcome-dialog.png"));
    ::SendMessage(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(welcome.DoModal(), IDCANCEL);

  // The panel at its template's size inside a host that holds it.
  CQorSliderCtrlDlg slider;
  // SetUp left the host at 100 by 100, which would clip the child panel in the picture.
  host.MoveWindow(0, 0, 400, 260);
  // Created modeless, so it is driven directly with no queued answer, and it must be destroyed by
  // hand below before the local object goes.
  ASSERT_TRUE(slider.Create(IDD_QORSLIDERCTRL, &host));
  slider.ShowWindow(SW_SHOW);
  host.ShowWindow(SW_SHOW);
  EXPECT_TRUE(::GetWindowLong(slider.GetSafeHwnd(), GWL_STYLE) & WS_CHILD);
  driver.SavePng(slider.GetSafeHwnd(), OutputPng("slider-panel-dialog.png"));
  slider.DestroyWindow();
}

} // namespace
