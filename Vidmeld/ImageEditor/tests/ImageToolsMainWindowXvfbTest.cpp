// The screenshot tool and the text tool in the running editor on a real X
// display (a private Xvfb), driven with xdotool as a user would: over the
// main window ImageMagick's "display" shows a picture of four coloured
// quarters; the clip bin's menu button and its "Catch screen" freeze the
// screen, a drag over the picture and a double click inside the selection
// give the bin a PNG of exactly that area; the bin's "Add to layers" puts
// it on the layers, and a double click on the tools page's Text item adds
// a "Text" row to the layer pane. The caught area and the main window are
// written to "tools-walk-caught.png" and "tools-walk-text.png" in the build
// folder.
#include "Platform/Kernel/WinClock.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/ImageEditor/CatchScreenDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

// Where "display" shows the 240 x 160 picture, and the area dragged over
// it (picture coordinates).
constexpr int kShownX = 560, kShownY = 300, kShownW = 240, kShownH = 160;
constexpr int kDragLeft = 20, kDragTop = 30, kDragRight = 170, kDragBottom = 130;

COLORREF QuarterColour(int x, int y)
{
    const COLORREF quarters[4] = {RGB(230, 40, 40), RGB(40, 200, 60), RGB(40, 60, 220), RGB(240, 220, 40)};
    return quarters[(x >= kShownW / 2 ? 1 : 0) + (y >= kShownH / 2 ? 2 : 0)];
}

// What the user does inside the menu's and the screenshot tool's loops.
struct ToolsWalk {
    UINT menuItem = 0; // the clip menu's item to click once the menu is open
    bool toolShown = false;
    int ticks = 0;
    int clickedAt = -100;
};
ToolsWalk g_toolsWalk;

void CALLBACK ActInTheToolsWalk(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_toolsWalk.ticks;
    const auto menus = winsys::OpenPopupMenus();
    if (!menus.empty()) {
        const auto& [menu, window] = menus.back();
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            RECT r{};
            if (::GetMenuItemID(menu, i) == g_toolsWalk.menuItem &&
                ::GetMenuItemRect(window, menu, static_cast<UINT>(i), &r) &&
                g_toolsWalk.ticks - g_toolsWalk.clickedAt >= 12) {
                g_toolsWalk.clickedAt = g_toolsWalk.ticks;
                xvfbdriving::Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            }
        }
        return;
    }
}

// The screenshot tool, once it shows the frozen screen whole.
bool ScreenshotToolShown()
{
    HWND active = ::GetActiveWindow();
    return active && dynamic_cast<CCatchScreenDlg*>(CWnd::FromHandlePermanent(active)) && xvfbdriving::Painted(active);
}

} // namespace

TEST(ImageToolsMainWindowXvfbTest, CatchScreenAndTheTextToolFromTheMainWindow)
{
    testfiles::TextCheckScope textCheck;
    testfiles::TempFolder folder;
    apptests::CopyBuiltFiles(folder.Path(), {"Datas/Tips/maintips.dat", "Datas/Tips/clptips.dat",
                                             "Datas/Tips/pgctrltips.dat", "Datas/Tips/tmltips.dat",
                                             "Datas/cltShapes.dat", "prjconfpreset.dat", "toolsinit.dat",
                                             "DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat",
                                             "dropdown.dat"});
    fs::create_directories(folder.Path() / "Temp");
    const fs::path picturePath = folder.Path() / "quarters.png";
    {
        Gdiplus::Bitmap picture(kShownW, kShownH, PixelFormat32bppARGB);
        for (int y = 0; y < kShownH; ++y)
            for (int x = 0; x < kShownW; ++x) {
                const COLORREF c = QuarterColour(x, y);
                picture.SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(picturePath.string().c_str())));
    }

    xvfbdriving::XvfbSession session(1280, 800);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    testfiles::Watchdog watchdog("the image tools from the main window", std::chrono::seconds(200));
    watchdog.Guard(session.DisplayPid());
    g_toolsWalk = ToolsWalk{};
    pid_t viewer = 0;
    {
        apptests::TestApp app(folder.Folder());
        app.m_fnStartEngine = [](const CString&) {};
        ASSERT_TRUE(app.CreateHelpTip());
        CQorEditorDlg main(nullptr);
        ASSERT_TRUE(apptests::CreateMainWindow(main));
        app.m_pMainWnd = &main;
        main.m_dlgDataMan.ShowPage(0, FALSE);
        EXPECT_TRUE(xvfbdriving::Settle());

        // The picture shown by another program over the editor.
        watchdog.Step("display shows the picture");
        viewer = testfiles::SpawnTool({"display", "-geometry",
                                       "+" + std::to_string(kShownX) + "+" + std::to_string(kShownY),
                                       "-borderwidth", "0", picturePath.string()},
                                      true);
        ASSERT_NE(viewer, 0);
        watchdog.Guard(viewer);
        EXPECT_TRUE(PumpUntil(
            [] {
                return testwindows::ScreenPixel(kShownX + 200, kShownY + 140) == QuarterColour(200, 140) &&
                       testwindows::ScreenPixel(kShownX + 10, kShownY + 10) == QuarterColour(10, 10);
            },
            std::chrono::seconds(15)))
            << "display did not show the picture";

        // The clip bin's menu button, "Catch screen", the drag and the
        // double click.
        watchdog.Step("Catch screen");
        CClipBinDlg& bin = main.m_dlgDataMan.m_dlgClipBin;
        ASSERT_TRUE(bin.GetSafeHwnd());
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, ActInTheToolsWalk);
        auto clickMenuButton = [&] {
            CPoint at = bin.m_rcMenuButton.CenterPoint();
            bin.ClientToScreen(&at);
            g_toolsWalk.clickedAt = g_toolsWalk.ticks;
            xvfbdriving::Click(at);
        };
        // Inside the tool's own loop once it shows: the drag over the picture
        // and a double click inside the selection.
        const int fromX = kShownX + kDragLeft, fromY = kShownY + kDragTop;
        xvfbdriving::XvfbScript drag;
        drag.When([] { return g_toolsWalk.toolShown = ScreenshotToolShown(); }, "screenshot tool shown",
                  std::chrono::seconds(60))
            .Drag({fromX, fromY}, {kShownX + kDragRight, kShownY + kDragBottom})
            .Click(POINT{fromX + 70, fromY + 50}, 1, 2);
        drag.Start();
        g_toolsWalk.menuItem = ID_CLIP_CATCHSCREEN;
        for (int attempt = 0; attempt < 3 && !g_toolsWalk.toolShown; ++attempt) {
            clickMenuButton();
            PumpUntil([] { return g_toolsWalk.toolShown; }, std::chrono::seconds(15));
        }
        ASSERT_TRUE(g_toolsWalk.toolShown) << "the screenshot tool did not show";
        EXPECT_TRUE(PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1 || !drag.Failure().empty(); },
                              std::chrono::seconds(60)));
        EXPECT_TRUE(drag.Done()) << drag.Failure();
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        std::string caught = bin.m_arrPaths[0].str();
        std::replace(caught.begin(), caught.end(), '\\', '/');
        fs::copy_file(caught, dialogtests::OutputPng("tools-walk-caught.png"),
                      fs::copy_options::overwrite_existing);
        {
            std::unique_ptr<Gdiplus::Image> saved(LoadImageFile(bin.m_arrPaths[0].str()));
            ASSERT_TRUE(saved);
            auto* bitmap = static_cast<Gdiplus::Bitmap*>(saved.get());
            ASSERT_EQ(bitmap->GetWidth(), static_cast<UINT>(kDragRight - kDragLeft));
            ASSERT_EQ(bitmap->GetHeight(), static_cast<UINT>(kDragBottom - kDragTop));
            int differing = 0;
            for (int y = 0; y < kDragBottom - kDragTop; ++y)
                for (int x = 0; x < kDragRight - kDragLeft; ++x) {
                    Gdiplus::Color c;
                    bitmap->GetPixel(x, y, &c);
                    differing += RGB(c.GetR(), c.GetG(), c.GetB()) != QuarterColour(x + kDragLeft, y + kDragTop);
                }
            EXPECT_EQ(differing, 0);
        }
        EXPECT_TRUE(main.IsWindowVisible()) << "the main window is back after the catch";
        testfiles::EndTool(viewer);
        viewer = 0;

        // The caught picture through the bin's menu to the layers.
        watchdog.Step("Add to layers");
        PumpUntil([&] { return !app.m_dlgProgress.GetSafeHwnd() || !app.m_dlgProgress.IsWindowVisible(); });
        bin.m_viewThumbs.m_nSelected = 0;
        g_toolsWalk.menuItem = ID_CLIP_ADDTOLAYERS;
        for (int attempt = 0; attempt < 3 && !g_pCurVidmeldProjMan; ++attempt) {
            clickMenuButton();
            PumpUntil([] { return g_pCurVidmeldProjMan != nullptr; }, std::chrono::seconds(10));
        }
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        ASSERT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
        EXPECT_TRUE(xvfbdriving::Settle());

        // The tools page's Text item, double clicked.
        watchdog.Step("the Text tool");
        const size_t rows = main.m_dlgTimeline.m_rows.size();
        main.m_dlgDataMan.ShowPage(2, FALSE);
        EXPECT_TRUE(xvfbdriving::Settle());
        CVidmeld_Tools& tools = main.m_dlgDataMan.m_dlgTools;
        const Gdiplus::RectF cell = tools.m_picker.m_arrCells[CVidmeld_Tools::kTextTool];
        CPoint text(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        tools.m_picker.ClientToScreen(&text);
        for (int attempt = 0; attempt < 3 && main.m_dlgTimeline.m_rows.size() == rows; ++attempt) {
            ASSERT_TRUE(xvfbdriving::Click(text, 1, 2));
            PumpUntil([&] { return main.m_dlgTimeline.m_rows.size() == rows + 1; });
        }
        EXPECT_EQ(main.m_dlgTimeline.m_rows.size(), rows + 1);
        EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 2);
        EXPECT_STREQ(g_pCurVidmeldProjMan->GetLayer(0)->pszName, "Text");
        EXPECT_TRUE(xvfbdriving::Settle());
        CRect r;
        main.GetWindowRect(&r);
        EXPECT_TRUE(xvfbdriving::SaveDisplayPng(dialogtests::OutputPng("tools-walk-text.png"), r.left, r.top,
                                                r.Width(), r.Height()));
        textCheck.ExpectShown("Select");
        textCheck.ExpectShown("Background");

        ::KillTimer(nullptr, timer);
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    if (viewer)
        testfiles::EndTool(viewer);
}
