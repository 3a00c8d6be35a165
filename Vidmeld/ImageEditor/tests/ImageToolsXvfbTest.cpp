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
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

// Where "display" shows the 240 x 160 picture.
constexpr int kPictureX = 560, kPictureY = 300, kPictureW = 240, kPictureH = 160;

// Takes picture coordinates, not screen ones, and picks the quarter by index: 1 for the right half
// plus 2 for the lower half. (10, 10) gives 0, the red one, and (200, 140) gives 1 + 2 = 3, the
// yellow one. The picture is painted, awaited on screen and compared after the catch through this
// one function.
COLORREF PictureColour(int x, int y)
{
    const COLORREF quarters[4] = {RGB(230, 40, 40), RGB(40, 200, 60), RGB(40, 60, 220), RGB(240, 220, 40)};
    return quarters[(x >= kPictureW / 2 ? 1 : 0) + (y >= kPictureH / 2 ? 2 : 0)];
}

// The screenshot tool, once it shows the frozen screen whole.
HWND ShownScreenshotTool()
{
    // Polled by the drag script, so a "not yet" must come back as null. FromHandlePermanent gives
    // null for a window without a lasting MFC object, and the dynamic_cast then stays null too.
    // Painted is asked last, once the active window is known to be the tool.
    HWND active = ::GetActiveWindow();
    return active && dynamic_cast<CCatchScreenDlg*>(CWnd::FromHandlePermanent(active)) &&
                   xvfbdriving::Painted(active)
               ? active
               : nullptr;
}

} // namespace

// The inner block bounds the lifetimes: the pages, the app and the folder are destroyed at its
// end, before the viewer is ended, and the X session, declared outside, outlives them all.
TEST(ImageToolsXvfbTest, CatchScreenSavesTheDraggedAreaAndTheTextToolAddsARow)
{
    testfiles::TextCheckScope textCheck;
    testfiles::Watchdog watchdog("the image tools on Xvfb", std::chrono::seconds(240));
    xvfbdriving::XvfbSession session(1024, 768);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    pid_t viewer = 0;
    {
        testfiles::TempFolder folder;
        apptests::CopyBuiltFiles(folder.Path(), {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat",
                                                 "dropdown.dat", "toolsinit.dat", "Datas/Tips/clptips.dat",
                                                 "Datas/Tips/pgctrltips.dat", "Datas/Tips/tmltips.dat"});
        const fs::path picturePath = folder.Path() / "quarters.png";
        {
            Gdiplus::Bitmap picture(kPictureW, kPictureH, PixelFormat32bppARGB);
            for (int y = 0; y < kPictureH; ++y)
                for (int x = 0; x < kPictureW; ++x) {
                    const COLORREF c = PictureColour(x, y);
                    // A COLORREF keeps red in its lowest byte while a GDI+ colour keeps blue
                    // there, so the channels are passed one by one. PNG loses nothing, which lets
                    // the later checks ask for equal colours.
                    picture.SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
                }
            ASSERT_TRUE(SaveImageFile(&picture, "image/png", CString(picturePath.string().c_str())));
        }
        // The position and the zero border put the picture's pixel (0, 0) at screen point (560,
        // 300), so it covers the screen up to (800, 460). All the screen points below are worked
        // out from that.
        viewer = testfiles::SpawnTool({"display", "-geometry",
                                       "+" + std::to_string(kPictureX) + "+" + std::to_string(kPictureY),
                                       "-borderwidth", "0", picturePath.string()},
                                      true);
        ASSERT_NE(viewer, 0);
        watchdog.Guard(viewer);
        watchdog.Step("display shows the picture");
        // The tool freezes whatever is on the screen, so the picture has to be there first. Two
        // points in opposite quarters, (760, 440) and (570, 310) on the screen, must both match,
        // which also shows that it stands in the right place.
        EXPECT_TRUE(PumpUntil(
            [] {
                return testwindows::ScreenPixel(kPictureX + 200, kPictureY + 140) == PictureColour(200, 140) &&
                       testwindows::ScreenPixel(kPictureX + 10, kPictureY + 10) == PictureColour(10, 10);
            },
            std::chrono::seconds(15)))
            << "display did not show the picture";

        apptests::TestApp app(folder.Folder());
        ASSERT_TRUE(app.CreateHelpTip());
        // Starts without a current project, so the non-null check after Add to layers shows that
        // the command made one.
        g_pCurVidmeldProjMan = nullptr;
        apptests::PagesBesideTimeline pages;
        ASSERT_TRUE(pages.Create(folder.Folder(), CRect(0, 0, 420, 700)));
        CDataManDlg& container = pages.container;
        CTimelineDlg& pane = pages.pane;
        pages.host.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());
        CClipBinDlg& bin = container.m_dlgClipBin;

        // Catch screen; inside the tool's own loop, once it shows, a drag
        // over the picture from (20, 30) to (170, 130) of it and a double
        // click inside the selection.
        watchdog.Step("Catch screen");
        // On the screen this is (580, 330) to (730, 430). The area crosses both middle lines of
        // the picture, at 120 and 80, so parts of all four quarters land in the saved file.
        const int fromX = kPictureX + 20, fromY = kPictureY + 30, toX = kPictureX + 170, toY = kPictureY + 130;
        xvfbdriving::XvfbScript drag;
        drag.When([] { return ShownScreenshotTool() != nullptr; }, "screenshot tool shown", std::chrono::seconds(60))
            .Drag({fromX, fromY}, {toX, toY})
            .Click(POINT{fromX + 70, fromY + 50}, 1, 2);
        // Started before the command is posted: the script waits for the tool by itself and then
        // acts while the tool's own loop is running.
        drag.Start();
        ::PostMessageA(bin.GetSafeHwnd(), WM_COMMAND, ID_CLIP_CATCHSCREEN, 0);
        // The command was posted, not sent, so control gets here instead of staying in the tool's
        // loop. The wait also ends when the script fails, so a missed drag is reported without
        // using up the whole minute.
        EXPECT_TRUE(PumpUntil([&] { return bin.m_arrPaths.GetSize() == 1 || !drag.Failure().empty(); },
                              std::chrono::seconds(60)));
        EXPECT_TRUE(drag.Done()) << drag.Failure();
        ASSERT_EQ(bin.m_arrPaths.GetSize(), 1);
        {
            std::unique_ptr<Gdiplus::Image> saved(LoadImageFile(bin.m_arrPaths[0].str()));
            ASSERT_TRUE(saved);
            auto* bitmap = static_cast<Gdiplus::Bitmap*>(saved.get());
            // The end point of the drag is exclusive: 730 - 580 = 150 wide and 430 - 330 = 100
            // high.
            ASSERT_EQ(bitmap->GetWidth(), static_cast<UINT>(toX - fromX));
            ASSERT_EQ(bitmap->GetHeight(), static_cast<UINT>(toY - fromY));
            int differing = 0;
            for (int y = 0; y < toY - fromY; ++y)
                for (int x = 0; x < toX - fromX; ++x) {
                    Gdiplus::Color c;
                    bitmap->GetPixel(x, y, &c);
                    // Adds 1 for each pixel that differs, so a bad catch gives one count and not
                    // up to 15,000 failures. Saved pixel (100, 50) is compared with picture pixel
                    // (120, 80), the first of the fourth quarter, so a shift by a single pixel
                    // shows up.
                    differing += RGB(c.GetR(), c.GetG(), c.GetB()) != PictureColour(x + 20, y + 30);
                }
            EXPECT_EQ(differing, 0);
        }
        PumpUntil([&] { return !app.m_dlgProgress.GetSafeHwnd() || !app.m_dlgProgress.IsWindowVisible(); });

        // Add to layers of the caught picture, then the Text tool.
        watchdog.Step("the Text tool");
        // The selection is set directly, without a click on the thumbnail. The command after it is
        // sent, not posted, so its effect can be checked as soon as the call returns.
        bin.m_viewThumbs.m_nSelected = 0;
        ::SendMessageA(bin.GetSafeHwnd(), WM_COMMAND, ID_CLIP_ADDTOLAYERS, 0);
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        ASSERT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
        EXPECT_TRUE(xvfbdriving::Settle());
        const size_t rows = pane.m_rows.size();
        container.ShowPage(2, FALSE);
        EXPECT_TRUE(xvfbdriving::Settle());
        CVidmeld_Tools& tools = container.m_dlgTools;
        const Gdiplus::RectF cell = tools.m_picker.m_arrCells[CVidmeld_Tools::kTextTool];
        // The cell is in the picker's client coordinates, while the click needs a screen point,
        // hence the conversion of the cell's centre.
        CPoint text(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + cell.Height / 2));
        tools.m_picker.ClientToScreen(&text);
        ASSERT_TRUE(xvfbdriving::Click(text, 1, 2));
        // The click comes in through the X server, so the new row appears only after messages have
        // been pumped. Comparing with the earlier row count keeps the check free of how many rows
        // one layer has.
        EXPECT_TRUE(PumpUntil([&] { return pane.m_rows.size() == rows + 1; }));
        EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 2);
        // The newest layer is at index 0, which moves the caught picture to index 1.
        EXPECT_STREQ(g_pCurVidmeldProjMan->GetLayer(0)->pszName, "Text");
        EXPECT_TRUE(xvfbdriving::Settle());
        textCheck.ExpectShown("Select");
        textCheck.ExpectShown("Background");

    }
    if (viewer)
        testfiles::EndTool(viewer);
}
