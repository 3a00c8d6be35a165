// The timeline pane on a real X display (a private Xvfb), in-process, over
// a three-layer document: xdotool clicks an eye, selects a row, renames it
// through the edit menu of a right click and deletes it through the
// toolbar. The screen's own pixels show the brightened eye, and the display
// the rename dialog centred over its owner ("rename-dialog-display.png").
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/X11Grab.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using apptests::HostDlg;
using testwindows::PumpUntil;
using testwindows::ScreenPixel;

// The rename dialog's new-name edit, once the dialog is up.
HWND RenameEdit() {
  HWND dialog = ::GetActiveWindow();
  HWND edit = dialog ? ::GetDlgItem(dialog, IDC_RENAME_NEW) : nullptr;
  return edit && ::IsWindowVisible(edit) ? edit : nullptr;
}

std::string TextOf(HWND window) {
  char text[64] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

} // namespace

TEST(TimelinePaneXvfbTest, EyeRenameAndDeleteThroughX) {
  testfiles::TextCheckScope textCheck;
  xvfbdriving::XvfbSession session(800, 800);
  ASSERT_TRUE(session.Ready()) << session.Failure();
  {
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    CQorProjManager mainManager;
    mainManager.CreateDefaultTimeline();
    CVidmeldProjMan doc;
    Gdiplus::Bitmap picture(32, 32, PixelFormat32bppARGB);
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 200, 60, 40));
    panetest::AddThreeLayers(doc, &picture);
    g_pCurVidmeldProjMan = &doc;

    HostDlg host;
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    // In the screen's middle: the rename dialog, wider than the pane,
    // opens centred over it.
    host.MoveWindow(300, 0, 200, 730);
    CTimelineDlg pane;
    pane.m_pProjManager = &mainManager;
    ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
    pane.MoveWindow(0, 0, 200, 730);
    pane.ShowWindow(SW_SHOW);
    host.ShowWindow(SW_SHOW);
    EXPECT_TRUE(xvfbdriving::Settle());
    CPoint origin(0, 0);
    pane.ClientToScreen(&origin);
    auto at = [&](int x, int y) { return CPoint(origin.x + x, origin.y + y); };

    // The bottom layer's eye.
    ASSERT_TRUE(xvfbdriving::Click(at(11, 185)));
    EXPECT_TRUE(PumpUntil([&] { return doc.GetLayer(2)->bVisible == 0; }));

    EXPECT_TRUE(xvfbdriving::Settle());
    const COLORREF shown = ScreenPixel(origin.x + 11, origin.y + 105);
    const COLORREF hidden = ScreenPixel(origin.x + 11, origin.y + 185);
    auto up = [](int v) { return std::min(255, v + 80); };
    EXPECT_EQ(hidden, RGB(up(GetRValue(shown)), up(GetGValue(shown)),
                          up(GetBValue(shown))))
        << "the brightened eye on the screen";

    // A click on row 3's body selects it.
    ASSERT_TRUE(xvfbdriving::Click(at(120, 150)));
    EXPECT_TRUE(PumpUntil([&] { return pane.m_nSelRow == 3; }));

    // A right click on it opens menu 167; inside the menu's and the
    // dialog's own loops, "Rename", then, once the display shows the rename
    // dialog (its place noted, the display saved), a click on its new-name
    // edit, the name typed and Return.
    CRect shownAt;
    xvfbdriving::XvfbScript rename;
    rename
        .When([] { return xvfbdriving::Painted(::FindWindowA(MENU_WINDOW_CLASS, nullptr)); },
              "menu shown")
        .Click(at(170, 150 + 4 * 24 + 12))
        .When([] { return RenameEdit() && xvfbdriving::Painted(::GetActiveWindow()); },
              "rename dialog on the display")
        .Then(
            [&] {
              ::GetWindowRect(::GetActiveWindow(), &shownAt);
              std::vector<BYTE> bits(800 * 800 * 4);
              return GrabX11Screen(bits.data(), 800, 800, 800 * 4) &&
                     SavePicturePng(xvfbdriving::PictureOfBgr(bits, 800, 800),
                                    VM_TEST_OUTPUT_DIR "/rename-dialog-display.png");
            },
            "the display saved")
        .Click([] { return xvfbdriving::CentreOfWindow(RenameEdit()); })
        .When([] { return RenameEdit() && ::GetFocus() == RenameEdit(); }, "the edit's focus")
        .Then([] { return testfiles::RunTool({"xdotool", "type", "Renamed"}) == 0; }, "the name typed")
        .When([] { return RenameEdit() && TextOf(RenameEdit()) == "Renamed"; }, "the name in the edit")
        .Then([] { return testfiles::RunTool({"xdotool", "key", "Return"}) == 0; }, "Return");
    rename.Start();
    ASSERT_TRUE(xvfbdriving::Click(at(120, 150), 3));
    EXPECT_TRUE(PumpUntil(
        [&] {
          return (doc.GetLayer(1)->pszName &&
                  std::string(doc.GetLayer(1)->pszName) == "Renamed") ||
                 !rename.Failure().empty();
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(rename.Done()) << rename.Failure();
    CRect owner;
    host.GetWindowRect(&owner);
    EXPECT_NEAR(shownAt.CenterPoint().x, owner.CenterPoint().x, 1);
    EXPECT_NEAR(shownAt.CenterPoint().y, owner.CenterPoint().y, 1);
    textCheck.ExpectShown("Old Name:");
    textCheck.ExpectShown("Photo");

    // The toolbar's delete removes the selected row.
    ASSERT_EQ(pane.m_nSelRow, 3);
    ASSERT_TRUE(xvfbdriving::Click(at(94, 27)));
    EXPECT_TRUE(PumpUntil([&] { return doc.LayerCount() == 2; }));
    EXPECT_EQ(pane.m_rows.size(), 4u);
    EXPECT_STREQ(doc.GetLayer(1)->pszName, "Photo");

    pane.DestroyWindow();
    host.DestroyWindow();
    g_pCurVidmeldProjMan = nullptr;
  }
}
