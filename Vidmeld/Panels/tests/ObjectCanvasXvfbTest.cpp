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
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;
using testwindows::PumpUntil;
using xvfbdriving::Str;

// Runs inside the menu's own loop: once the menu has shown for half a
// second (the display has it then), the display is saved and the menu
// closed.
bool g_menuSeen = false;
int g_menuItems = 0;
int g_menuTicks = 0;
void CALLBACK SaveWhenTheMenuShows(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = ::FindWindowA(MENU_WINDOW_CLASS, nullptr);
    if (g_menuSeen || !menu || !::IsWindowVisible(menu) || ++g_menuTicks < 5)
        return;
    g_menuSeen = true;
    const auto menus = winsys::OpenPopupMenus();
    g_menuItems = menus.empty() ? -1 : ::GetMenuItemCount(menus.front().first);
    testfiles::RunTool({"import", "-window", "root", OutputPng("object-canvas-xvfb-menu.png")});
    ::EndMenu();
}

} // namespace

TEST(ObjectCanvasXvfbTest, EffectMenuOverAShapeLayerAndAPictureDragged)
{
    testfiles::Watchdog watchdog("the object canvas on Xvfb", std::chrono::seconds(240));
    testfiles::XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    const UINT doubleClickTime = ::GetDoubleClickTime();
    ::SetDoubleClickTime(3000);
    {
        testfiles::TempFolder folder;
        const fs::path built = VM_PROGRAM_DIR;
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* file : {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat",
                                 "toolsinit.dat"})
            fs::copy_file(built / file, folder.Path() / file);
        for (const char* file : {"Tips/clptips.dat", "Tips/pgctrltips.dat", "Tips/tmltips.dat", "cltShapes.dat"})
            fs::copy_file(built / "Datas" / file, folder.Path() / "Datas" / file);
        const fs::path picturePath = folder.Path() / "squares.png";
        {
            Gdiplus::Bitmap picture(200, 150, PixelFormat32bppARGB);
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x)
                    picture.SetPixel(x, y, (x / 25 + y / 25) % 2 ? Gdiplus::Color(255, 230, 60, 40)
                                                                 : Gdiplus::Color(255, 250, 220, 60));
            ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(picturePath.string().c_str())));
        }

        CQorEditorApp app;
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        CStringArray lines;
        ReadEncryptedTextLines(folder.Folder() + "\\Datas\\cltShapes.dat", "\r\n", lines);
        SplitTabTable(lines, app.m_projManager.m_shapeColumns);
        ASSERT_GT(app.m_projManager.m_shapeIds.GetSize(), 0);
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        PendingFileRecord pending;
        g_pCurVidmeldProjMan = nullptr;

        HostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 1000, 720);
        CTimelineDlg pane;
        pane.m_pProjManager = &manager;
        ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
        pane.MoveWindow(210, 0, 200, 700);
        pane.ShowWindow(SW_SHOW);
        CDataManDlg container;
        container.m_pTimeline = &pane;
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\p.clx",
                                            CRect(0, 0, 200, 700)));
        CDrawingObjDlg canvas;
        ASSERT_TRUE(canvas.Create(IDD_DRAWINGOBJ, &host));
        canvas.MoveWindow(420, 40, 480, 360);
        canvas.ShowWindow(SW_SHOW);
        host.ShowWindow(SW_SHOW);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));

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
        // gallery's first shape once it shows; the gallery (270 x 348) opens
        // centred over the window it was asked from, kept whole on the screen.
        watchdog.Step("the shape tool");
        container.ShowPage(2, FALSE);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        CVidmeld_Tools& tools = container.m_dlgTools;
        const Gdiplus::RectF cell = tools.m_picker.m_arrCells[CVidmeld_Tools::kShapeTool];
        CPoint shapeTool(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        tools.m_picker.ClientToScreen(&shapeTool);
        CRect owner;
        ::GetWindowRect(::GetAncestor(tools.GetSafeHwnd(), GA_ROOT), &owner);
        const CPoint gallery(
            std::clamp<int>(owner.left + (owner.Width() - 270) / 2, 0, ::GetSystemMetrics(SM_CXSCREEN) - 270),
            std::clamp<int>(owner.top + (owner.Height() - 348) / 2, 0, ::GetSystemMetrics(SM_CYSCREEN) - 348));
        const pid_t script = testfiles::SpawnTool({"xdotool", "mousemove", Str(shapeTool.x), Str(shapeTool.y), "click",
                                                   "--repeat", "2", "--delay", "80", "1", "sleep", "2", "mousemove",
                                                   Str(gallery.x + 40), Str(gallery.y + 60), "click", "1"},
                                                  true);
        ASSERT_NE(script, 0);
        watchdog.Guard(script);
        EXPECT_TRUE(PumpUntil([&] { return doc->LayerCount() == 3; }, std::chrono::seconds(30)));
        testfiles::WaitForToolWithin(script, std::chrono::seconds(10));
        ASSERT_EQ(doc->LayerCount(), 3);
        ASSERT_EQ(doc->GetLayer(0)->nKind, 1);
        doc->m_nCurLayer = 0;
        ::SendMessageA(canvas.GetSafeHwnd(), kMsgLayerSelected, 0, 0);

        // A right click on the canvas opens "Effect" over the shape layer.
        watchdog.Step("the shape menu");
        CPoint onCanvas(100, 100);
        canvas.ClientToScreen(&onCanvas);
        g_menuSeen = false;
        g_menuTicks = 0;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, SaveWhenTheMenuShows);
        ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", Str(onCanvas.x), Str(onCanvas.y), "click", "3"}), 0);
        EXPECT_TRUE(PumpUntil([] { return g_menuSeen; }, std::chrono::seconds(20)));
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(g_menuSeen) << "no menu over the shape layer";
        EXPECT_EQ(g_menuItems, 1) << "only Effect";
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
        ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", Str(from.x), Str(from.y), "mousedown", "1", "sleep",
                                      "0.2", "mousemove", Str(from.x + 24), Str(from.y + 18), "sleep", "0.2",
                                      "mousemove", Str(to.x), Str(to.y), "sleep", "0.2", "mouseup", "1"}),
                  0);
        EXPECT_TRUE(PumpUntil([&] { return pos[0] > 25; }, std::chrono::seconds(10)));
        EXPECT_NEAR(pos[0], 30.0f, 1.0f);
        EXPECT_NEAR(pos[1], 30.0f, 1.0f);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        testfiles::RunTool({"import", "-window", "root", OutputPng("object-canvas-xvfb-drag.png")});

        canvas.DestroyWindow();
        container.DestroyWindow();
        pane.DestroyWindow();
        host.DestroyWindow();
        if (app.m_dlgProgress.GetSafeHwnd())
            app.m_dlgProgress.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
        delete[] pending.text;
    }
    StopPresentation();
    ::SetDoubleClickTime(doubleClickTime);
}
