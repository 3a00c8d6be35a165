// The task-page container and the object canvas on a real X display (a
// private Xvfb), in-process: xdotool opens the clip bin's menu from its
// icon, chooses "Import media ...", types a picture's name into our open
// dialog and presses Open, and the thumbnail shows in the bin; a double
// click on it puts the picture on the canvas. The screen's own pixels show
// both.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/DrawingObjDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>


namespace {

using apptests::HostDlg;
using testwindows::PumpUntil;

COLORREF ScreenPixel(CPoint at) { return testwindows::ScreenPixel(at.x, at.y); }

bool NearOrange(COLORREF c)
{
    return GetRValue(c) > 200 && GetGValue(c) > 90 && GetGValue(c) < 150 && GetBValue(c) < 70;
}

} // namespace

TEST(ClipBinXvfbTest, ImportFromTheMenuThenDoubleClickOntoTheCanvas)
{
    testfiles::TextCheckScope textCheck;
    xvfbdriving::XvfbSession session(800, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        testfiles::TempFolder folder;
        apptests::CopyBuiltFiles(folder.Path(), {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat",
                                                 "dropdown.dat", "Datas/Tips/clptips.dat", "Datas/Tips/pgctrltips.dat"});
        const std::string path = (folder.Path() / "sunset.png").string();
        // The open dialog starts in the current folder, where the name is
        // typed.
        const xvfbdriving::WorkingFolder inFolder(folder.Path());
        // The open dialog's folder field shows this long path and scrolls,
        // as single-line edits do.
        textCheck.AllowCut(folder.Path().string());
        {
            Gdiplus::Bitmap picture(160, 120, PixelFormat32bppARGB);
            Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 230, 120, 40));
            ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(path.c_str())));
        }

        apptests::TestApp app(folder.Folder());
        ASSERT_TRUE(app.CreateHelpTip());
        CQorProjManager manager;
        PendingFileRecord pending;
        g_pCurVidmeldProjMan = nullptr;

        HostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 800, 600);
        CDataManDlg container;
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\p.clx",
                                            CRect(0, 0, 200, 600)));
        CDrawingObjDlg canvas;
        ASSERT_TRUE(canvas.Create(IDD_DRAWINGOBJ, &host));
        canvas.MoveWindow(206, 0, 594, 600);
        canvas.ShowWindow(SW_SHOW);
        host.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());
        CClipBinDlg& bin = container.m_dlgClipBin;

        // The menu icon, then, inside the menu's loop once it shows, the
        // menu's first item "Import media ...".
        CPoint icon = bin.m_rcMenuButton.CenterPoint(), menu(bin.m_rcMenuButton.right, bin.m_rcMenuButton.bottom);
        bin.ClientToScreen(&icon);
        bin.ClientToScreen(&menu);
        xvfbdriving::OpenDialogTyping typing("sunset.png", std::chrono::seconds(15));
        xvfbdriving::XvfbScript import;
        import.When([] { return xvfbdriving::Painted(::FindWindowA(MENU_WINDOW_CLASS, nullptr)); }, "menu shown")
            .Click(POINT{menu.x + 40, menu.y + 12});
        import.Start();
        ASSERT_TRUE(xvfbdriving::Click(icon));
        EXPECT_TRUE(PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1 || !import.Failure().empty(); },
                              std::chrono::seconds(15)));
        typing.Stop();
        EXPECT_TRUE(import.Done()) << import.Failure();
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        EXPECT_EQ(bin.m_arrNames[0].str(), "sunset.png");
        textCheck.ExpectShown("Import media");
        // The progress popup closes itself at 100 and lets the mouse go.
        EXPECT_TRUE(PumpUntil([&] { return !app.m_dlgProgress.IsWindowVisible(); }));

        // The thumbnail on the screen.
        const Gdiplus::RectF cell = bin.m_viewThumbs.m_arrCells[0];
        CPoint thumb(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + (cell.Height - 15) / 2));
        bin.m_viewThumbs.ClientToScreen(&thumb);
        EXPECT_TRUE(xvfbdriving::Settle());
        EXPECT_TRUE(NearOrange(ScreenPixel(thumb))) << std::hex << ScreenPixel(thumb);

        // A double click puts the picture on the centre canvas.
        ASSERT_TRUE(xvfbdriving::Click(thumb, 1, 2));
        EXPECT_TRUE(PumpUntil([] { return g_pCurVidmeldProjMan && g_pCurVidmeldProjMan->LayerCount() == 1; }));
        EXPECT_TRUE(xvfbdriving::Settle());
        CPoint centre(297, 300);
        canvas.ClientToScreen(&centre);
        EXPECT_TRUE(NearOrange(ScreenPixel(centre))) << std::hex << ScreenPixel(centre);

        canvas.DestroyWindow();
        container.DestroyWindow();
        host.DestroyWindow();
        delete[] pending.text;
    }
}
