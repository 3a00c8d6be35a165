// The object canvas on a real X display (a private Xvfb), in-process: the
// clip bin's Add to layers of a picture (twice: the first makes the
// document and its background), the tools page's shape tool with the shape
// gallery answered by xdotool, a right click on the canvas that opens the
// "Effect" menu over the shape layer, and the picture layer dragged with
// xdotool. Screenshots of the display show the menu and the moved layer.
#include "Platform/Window/MenuState.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/TextFiles.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Panels/DrawingObjDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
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
#include <string>

namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using testwindows::PumpUntil;

} // namespace

TEST(ObjectCanvasXvfbTest, EffectMenuOverAShapeLayerAndAPictureDragged)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    testfiles::Watchdog watchdog("the object canvas on Xvfb", std::chrono::seconds(240));
    xvfbdriving::XvfbSession session(1024, 768);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        testfiles::TempFolder folder;
        apptests::CopyBuiltFiles(folder.Path(), {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat",
                                                 "dropdown.dat", "toolsinit.dat", "Datas/Tips/clptips.dat",
                                                 "Datas/Tips/pgctrltips.dat", "Datas/Tips/tmltips.dat",
                                                 "Datas/cltShapes.dat"});
        const fs::path picturePath = folder.Path() / "squares.png";
        {
            Gdiplus::Bitmap picture(200, 150, PixelFormat32bppARGB);
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x)
                    picture.SetPixel(x, y, (x / 25 + y / 25) % 2 ? Gdiplus::Color(255, 230, 60, 40)
                                                                 : Gdiplus::Color(255, 250, 220, 60));
            ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(picturePath.string().c_str())));
        }

        apptests::TestApp app(folder.Folder());
        ASSERT_TRUE(app.CreateHelpTip());
        CStringArray lines;
        ReadEncryptedTextLines(folder.Folder() + "\\Datas\\cltShapes.dat", "\r\n", lines);
        SplitTabTable(lines, app.m_projManager.m_shapeColumns);
        ASSERT_GT(app.m_projManager.m_shapeIds.GetSize(), 0);
        g_pCurVidmeldProjMan = nullptr;
        apptests::PagesBesideTimeline pages;
        ASSERT_TRUE(pages.Create(folder.Folder(), CRect(0, 0, 1000, 720)));
        CDataManDlg& container = pages.container;
        CDrawingObjDlg canvas;
        ASSERT_TRUE(canvas.Create(IDD_DRAWINGOBJ, &pages.host));
        canvas.MoveWindow(420, 40, 480, 360);
        canvas.ShowWindow(SW_SHOW);
        pages.host.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());

        // The picture into the clip bin and twice to layers: the document's
        // background, then a layer of its own above it.
        watchdog.Step("Add to layers");
        CClipBinDlg& bin = container.m_dlgClipBin;
        bin.AddMediaFile(CString(picturePath.string().c_str()));
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        for (int i = 0; i < 2; ++i) {
            bin.m_viewThumbs.m_nSelected = 0;
            ::SendMessageA(bin.GetSafeHwnd(), WM_COMMAND, ID_CLIP_ADDTOLAYERS, 0);
        }
        CVidmeldProjMan* doc = g_pCurVidmeldProjMan;
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->LayerCount(), 2);

        // The shape tool: a double click on its item, and a click on the
        // gallery's first shape once the gallery shows.
        watchdog.Step("the shape tool");
        container.ShowPage(2, FALSE);
        EXPECT_TRUE(xvfbdriving::Settle());
        CVidmeld_Tools& tools = container.m_dlgTools;
        const Gdiplus::RectF cell = tools.m_picker.m_arrCells[CVidmeld_Tools::kShapeTool];
        CPoint shapeTool(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        tools.m_picker.ClientToScreen(&shapeTool);
        xvfbdriving::XvfbScript shapes;
        shapes.When(
                  [&] {
                      HWND active = ::GetActiveWindow();
                      return active && active != pages.host.GetSafeHwnd() && xvfbdriving::Painted(active);
                  },
                  "shape gallery shown")
            .Click([] {
                RECT shown{};
                ::GetWindowRect(::GetActiveWindow(), &shown);
                return POINT{shown.left + 40, shown.top + 60};
            });
        ASSERT_TRUE(xvfbdriving::Click(shapeTool, 1, 2));
        shapes.Start();
        EXPECT_TRUE(PumpUntil([&] { return doc->LayerCount() == 3 || !shapes.Failure().empty(); },
                              std::chrono::seconds(30)));
        EXPECT_TRUE(shapes.Done()) << shapes.Failure();
        ASSERT_EQ(doc->LayerCount(), 3);
        ASSERT_EQ(doc->GetLayer(0)->nKind, 1);
        doc->m_nCurLayer = 0;
        ::SendMessageA(canvas.GetSafeHwnd(), kMsgLayerSelected, 0, 0);

        // A right click on the canvas opens "Effect" over the shape layer.
        watchdog.Step("the shape menu");
        CPoint onCanvas(100, 100);
        canvas.ClientToScreen(&onCanvas);
        // Inside the menu's own loop, once the display has it: the display
        // saved and the menu closed.
        int menuItems = 0;
        xvfbdriving::XvfbScript look;
        look.When([] { return xvfbdriving::Painted(::FindWindowA(MENU_WINDOW_CLASS, nullptr)); }, "menu shown")
            .Then(
                [&] {
                    const auto menus = winsys::OpenPopupMenus();
                    menuItems = menus.empty() ? -1 : ::GetMenuItemCount(menus.front().first);
                    testfiles::RunTool({"import", "-window", "root", OutputPng("object-canvas-xvfb-menu.png")});
                    ::EndMenu();
                    return true;
                },
                "the menu saved");
        look.Start();
        ASSERT_TRUE(xvfbdriving::Click(onCanvas, 3));
        EXPECT_TRUE(PumpUntil([&] { return look.Ended(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(xvfbdriving::Settle());
        EXPECT_TRUE(look.Done()) << "no menu over the shape layer: " << look.Failure();
        EXPECT_EQ(menuItems, 1) << "only Effect";
        EXPECT_NE(canvas.ShapeUnderEdit(), nullptr);

        // The picture layer dragged by (48, 36) pixels: (10, 10) percent.
        watchdog.Step("the drag");
        doc->m_nCurLayer = 1;
        float* pos = doc->GetLayer(1)->rcPos;
        pos[0] = 20, pos[1] = 20, pos[2] = 40, pos[3] = 40;
        ::SendMessageA(canvas.GetSafeHwnd(), kMsgLayerSelected, 0, 1);
        ASSERT_EQ(canvas.GetItemCount(), 1);
        CPoint from(96 + 96, 72 + 72), to(from.x + 48, from.y + 36);
        canvas.ClientToScreen(&from);
        canvas.ClientToScreen(&to);
        ASSERT_TRUE(xvfbdriving::Drag(from, to));
        EXPECT_TRUE(PumpUntil([&] { return pos[0] > 25; }, std::chrono::seconds(10)));
        EXPECT_TRUE(xvfbdriving::Settle());
        EXPECT_NEAR(pos[0], 30.0f, 1.0f);
        EXPECT_NEAR(pos[1], 30.0f, 1.0f);
        testfiles::RunTool({"import", "-window", "root", OutputPng("object-canvas-xvfb-drag.png")});

        textCheck.ExpectShown("Effect");
        textCheck.ExpectShown("Background");
        canvas.DestroyWindow();
    }
}
