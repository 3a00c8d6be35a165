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
#include "tests/support/XvfbDisplay.h"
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
using xvfbdriving::Xdotool;

// Whether the display shows the dialog's own picture where the window
// system places it: at most 1 % of the pixels differ by more than 24.
bool DisplayShows(HWND dialog) {
  WindowPicture render;
  if (!RenderWindow(dialog, &render) || render.width == 0)
    return false;
  std::vector<BYTE> bits(size_t(render.width) * render.height * 4);
  if (!GrabX11Area(render.origin.x, render.origin.y, bits.data(), render.width,
                   render.height, render.width * 4))
    return false;
  size_t differing = 0;
  for (int y = 0; y < render.height; ++y)
    for (int x = 0; x < render.width; ++x) {
      const BYTE *shown = &bits[(size_t(y) * render.width + x) * 4];
      const COLORREF drawn = render.Pixel(x, y);
      if (std::abs(shown[2] - GetRValue(drawn)) > 24 ||
          std::abs(shown[1] - GetGValue(drawn)) > 24 ||
          std::abs(shown[0] - GetBValue(drawn)) > 24)
        ++differing;
    }
  return differing * 100 <= size_t(render.width) * render.height;
}

// Runs inside the menu's and the dialog's own loops: once the rename
// dialog is up, its place is noted when the display shows it there (for a
// few seconds at most), then xdotool clicks its new-name edit and types
// the name.
pid_t g_typist = 0, g_enter = 0;
RECT g_renameShown{};
bool g_renameOnDisplay = false;
int g_renameTicks = 0;
void CALLBACK TypeIntoRenameDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = ::GetActiveWindow();
  HWND edit = dialog ? ::GetDlgItem(dialog, IDC_RENAME_NEW) : nullptr;
  if (!edit || !::IsWindowVisible(edit))
    return;
  if (!g_renameOnDisplay && ++g_renameTicks <= 30) {
    ::GetWindowRect(dialog, &g_renameShown);
    g_renameOnDisplay = DisplayShows(dialog);
    if (g_renameOnDisplay) {
      std::vector<BYTE> bits(800 * 800 * 4);
      if (GrabX11Screen(bits.data(), 800, 800, 800 * 4))
        SavePicturePng(xvfbdriving::PictureOfBgr(bits, 800, 800),
                       VM_TEST_OUTPUT_DIR "/rename-dialog-display.png");
    }
    return;
  }
  if (!g_typist) {
    const auto at = xvfbdriving::CentreOf(edit);
    g_typist = testfiles::SpawnTool({"xdotool", "mousemove", at[0], at[1],
                                     "click", "1", "sleep", "0.3", "type",
                                     "Renamed"},
                                    true);
    return;
  }
  char text[64] = {};
  ::GetWindowTextA(edit, text, sizeof text);
  if (!g_enter && std::string(text) == "Renamed")
    g_enter = testfiles::SpawnTool({"xdotool", "key", "Return"}, true);
}

} // namespace

TEST(TimelinePaneXvfbTest, EyeRenameAndDeleteThroughX) {
  testfiles::XvfbDisplay display(800, 800);
  ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
  std::string why;
  ASSERT_TRUE(StartPresentation(&why)) << why;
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
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    CPoint origin(0, 0);
    pane.ClientToScreen(&origin);
    auto at = [&](int x, int y) {
      return std::vector<std::string>{std::to_string(origin.x + x),
                                      std::to_string(origin.y + y)};
    };

    // The bottom layer's eye.
    auto p = at(11, 185);
    ASSERT_EQ(Xdotool({"mousemove", p[0], p[1], "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return doc.GetLayer(2)->bVisible == 0; }));

    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    const COLORREF shown = ScreenPixel(origin.x + 11, origin.y + 105);
    const COLORREF hidden = ScreenPixel(origin.x + 11, origin.y + 185);
    auto up = [](int v) { return std::min(255, v + 80); };
    EXPECT_EQ(hidden, RGB(up(GetRValue(shown)), up(GetGValue(shown)),
                          up(GetBValue(shown))))
        << "the brightened eye on the screen";

    // A click on row 3's body selects it.
    auto row = at(120, 150);
    ASSERT_EQ(Xdotool({"mousemove", row[0], row[1], "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return pane.m_nSelRow == 3; }));

    // A right click on it opens menu 167; "Rename" and typed text rename the
    // layer.
    auto rename = at(170, 150 + 4 * 24 + 12);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, TypeIntoRenameDialog);
    const pid_t script =
        testfiles::SpawnTool({"xdotool", "click", "3", "sleep", "1",
                              "mousemove", rename[0], rename[1], "click", "1"},
                             true);
    ASSERT_NE(script, 0);
    EXPECT_TRUE(PumpUntil(
        [&] {
          return doc.GetLayer(1)->pszName &&
                 std::string(doc.GetLayer(1)->pszName) == "Renamed";
        },
        std::chrono::seconds(10)));
    ::KillTimer(nullptr, timer);
    testfiles::WaitForTool(script);
    EXPECT_TRUE(g_renameOnDisplay) << "the display shows the rename dialog";
    CRect owner;
    host.GetWindowRect(&owner);
    const CRect shownAt(g_renameShown);
    EXPECT_NEAR(shownAt.CenterPoint().x, owner.CenterPoint().x, 1);
    EXPECT_NEAR(shownAt.CenterPoint().y, owner.CenterPoint().y, 1);
    for (pid_t tool : {g_typist, g_enter})
      if (tool)
        testfiles::WaitForTool(tool);

    // The toolbar's delete removes the selected row.
    ASSERT_EQ(pane.m_nSelRow, 3);
    auto bin = at(94, 27);
    ASSERT_EQ(Xdotool({"mousemove", bin[0], bin[1], "click", "1"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return doc.LayerCount() == 2; }));
    EXPECT_EQ(pane.m_rows.size(), 4u);
    EXPECT_STREQ(doc.GetLayer(1)->pszName, "Photo");

    pane.DestroyWindow();
    host.DestroyWindow();
    g_pCurVidmeldProjMan = nullptr;
  }
  StopPresentation();
}
