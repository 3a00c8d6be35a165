// The screenshot tool and the tools page on a real X display (a private
// Xvfb), in-process: ImageMagick's "display" shows a picture of four
// coloured quarters; the clip bin's Catch screen freezes the display,
// xdotool drags over the picture and double clicks inside the selection,
// and the PNG the bin adds holds exactly that area of the picture. After
// Add to layers of it, a double click on the tools page's Text item adds a
// row to the layer pane.
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/ImageEditor/CatchScreenDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using testwindows::PumpUntil;
using xvfbdriving::Str;

// Where "display" shows the 240 x 160 picture.
constexpr int kPictureX = 560, kPictureY = 300, kPictureW = 240, kPictureH = 160;

COLORREF PictureColour(int x, int y)
{
    const COLORREF quarters[4] = {RGB(230, 40, 40), RGB(40, 200, 60), RGB(40, 60, 220), RGB(240, 220, 40)};
    return quarters[(x >= kPictureW / 2 ? 1 : 0) + (y >= kPictureH / 2 ? 2 : 0)];
}

// Runs inside the screenshot tool's own loop: once the tool shows, xdotool
// drags over the picture from (20, 30) to (170, 130) of it and double
// clicks inside the selection.
pid_t g_script = 0;
testfiles::Watchdog* g_watchdog = nullptr;
void CALLBACK DragWhenTheToolShows(HWND, UINT, UINT_PTR, DWORD)
{
    HWND active = ::GetActiveWindow();
    if (g_script || !active || !::IsWindowVisible(active) ||
        !dynamic_cast<CCatchScreenDlg*>(CWnd::FromHandlePermanent(active)))
        return;
    const int fromX = kPictureX + 20, fromY = kPictureY + 30, toX = kPictureX + 170, toY = kPictureY + 130;
    g_script = testfiles::SpawnTool(
        {"xdotool", "sleep", "2", "mousemove", Str(fromX), Str(fromY), "mousedown", "1", "sleep", "0.2",
         "mousemove", Str(fromX + 60), Str(fromY + 40), "sleep", "0.2", "mousemove", Str(toX), Str(toY), "sleep",
         "0.2", "mouseup", "1", "sleep", "0.5", "mousemove", Str(fromX + 70), Str(fromY + 50), "sleep", "0.3",
         "click", "--repeat", "2", "--delay", "80", "1"},
        true);
    g_watchdog->Guard(g_script);
}

} // namespace

TEST(ImageToolsXvfbTest, CatchScreenSavesTheDraggedAreaAndTheTextToolAddsARow)
{
    testfiles::Watchdog watchdog("the image tools on Xvfb", std::chrono::seconds(240));
    g_watchdog = &watchdog;
    testfiles::XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;
    // The two clicks of a double click count as one however slowly a
    // checked build takes them from the display.
    const UINT doubleClickTime = ::GetDoubleClickTime();
    ::SetDoubleClickTime(3000);
    pid_t viewer = 0;
    {
        testfiles::TempFolder folder;
        const fs::path built = VM_PROGRAM_DIR;
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* file : {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat",
                                 "toolsinit.dat"})
            fs::copy_file(built / file, folder.Path() / file);
        for (const char* tips : {"clptips.dat", "pgctrltips.dat", "tmltips.dat"})
            fs::copy_file(built / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        const fs::path picturePath = folder.Path() / "quarters.png";
        {
            Gdiplus::Bitmap picture(kPictureW, kPictureH, PixelFormat32bppARGB);
            for (int y = 0; y < kPictureH; ++y)
                for (int x = 0; x < kPictureW; ++x) {
                    const COLORREF c = PictureColour(x, y);
                    picture.SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
                }
            ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(picturePath.string().c_str())));
        }
        viewer = testfiles::SpawnTool({"display", "-geometry", "+" + Str(kPictureX) + "+" + Str(kPictureY),
                                       "-borderwidth", "0", picturePath.string()},
                                      true);
        ASSERT_NE(viewer, 0);
        watchdog.Guard(viewer);
        watchdog.Step("display shows the picture");
        EXPECT_TRUE(PumpUntil(
            [] {
                return testwindows::ScreenPixel(kPictureX + 200, kPictureY + 140) == PictureColour(200, 140) &&
                       testwindows::ScreenPixel(kPictureX + 10, kPictureY + 10) == PictureColour(10, 10);
            },
            std::chrono::seconds(15)))
            << "display did not show the picture";

        CQorEditorApp app;
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        PendingFileRecord pending;
        g_pCurVidmeldProjMan = nullptr;

        HostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 420, 700);
        CTimelineDlg pane;
        pane.m_pProjManager = &manager;
        ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
        pane.MoveWindow(210, 0, 200, 700);
        pane.ShowWindow(SW_SHOW);
        CDataManDlg container;
        container.m_pTimeline = &pane;
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\p.clx",
                                            CRect(0, 0, 200, 700)));
        host.ShowWindow(SW_SHOW);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        CClipBinDlg& bin = container.m_dlgClipBin;

        // Catch screen, then the drag and the double click.
        watchdog.Step("Catch screen");
        const int fromX = kPictureX + 20, fromY = kPictureY + 30, toX = kPictureX + 170, toY = kPictureY + 130;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, DragWhenTheToolShows);
        ::PostMessageA(bin.GetSafeHwnd(), WM_COMMAND, ID_CLIP_CATCHSCREEN, 0);
        EXPECT_TRUE(PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1; }, std::chrono::seconds(60)));
        ::KillTimer(nullptr, timer);
        ASSERT_NE(g_script, 0);
        testfiles::WaitForToolWithin(g_script, std::chrono::seconds(10));
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        {
            std::unique_ptr<Gdiplus::Image> saved(LoadImageFile(bin.m_arrPaths[0].str()));
            ASSERT_TRUE(saved);
            auto* bitmap = static_cast<Gdiplus::Bitmap*>(saved.get());
            ASSERT_EQ(bitmap->GetWidth(), static_cast<UINT>(toX - fromX));
            ASSERT_EQ(bitmap->GetHeight(), static_cast<UINT>(toY - fromY));
            int differing = 0;
            for (int y = 0; y < toY - fromY; ++y)
                for (int x = 0; x < toX - fromX; ++x) {
                    Gdiplus::Color c;
                    bitmap->GetPixel(x, y, &c);
                    differing += RGB(c.GetR(), c.GetG(), c.GetB()) != PictureColour(x + 20, y + 30);
                }
            EXPECT_EQ(differing, 0);
        }
        PumpUntil([&] { return !app.m_dlgProgress.GetSafeHwnd() || !app.m_dlgProgress.IsWindowVisible(); });

        // Add to layers of the caught picture, then the Text tool.
        watchdog.Step("the Text tool");
        bin.m_viewThumbs.m_nSelected = 0;
        ::SendMessageA(bin.GetSafeHwnd(), WM_COMMAND, ID_CLIP_ADDTOLAYERS, 0);
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        ASSERT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
        const size_t rows = pane.m_rows.size();
        container.ShowPage(2, FALSE);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        CVidmeld_Tools& tools = container.m_dlgTools;
        const Gdiplus::RectF cell = tools.m_picker.m_arrCells[CVidmeld_Tools::kTextTool];
        CPoint text(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        tools.m_picker.ClientToScreen(&text);
        ASSERT_EQ(testfiles::RunTool({"xdotool", "mousemove", Str(text.x), Str(text.y), "click", "--repeat", "2",
                                      "--delay", "80", "1"}),
                  0);
        EXPECT_TRUE(PumpUntil([&] { return pane.m_rows.size() == rows + 1; }));
        EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 2);
        EXPECT_STREQ(g_pCurVidmeldProjMan->GetLayer(0)->pszName, "Text");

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
    if (viewer)
        testfiles::EndTool(viewer);
    StopPresentation();
    ::SetDoubleClickTime(doubleClickTime);
    g_watchdog = nullptr;
}
