// The task-page container without a display: its links and first page,
// the header's layout, hover hint and pictures, the page chooser opened
// under the anchor with its capture, a choice by release, an outside
// click, WM_USER+3003 and WM_USER+686, and ShowPage with and without
// force. The container with the chooser open is written to
// "task-pages-chooser.png" in the build folder.
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;

// Gives each test a fresh program folder, an application object and a host window with the
// container in it. A fatal failure in SetUp skips the test body but still runs TearDown, which may
// then meet windows that were never created.
class DataManTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        const fs::path built = VM_PROGRAM_DIR;
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        // copy_file throws when a built file is absent, so a missing file shows up here and not as
        // a puzzling failure in a later check.
        for (const char* file : {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat"})
            fs::copy_file(built / file, folder.Path() / file);
        for (const char* tips : {"clptips.dat", "pgctrltips.dat"})
            fs::copy_file(built / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        // The folders are set before LoadSkinImages, and the data files are already in place by
        // then.
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        // The hint window belongs to the application object; the hover test reads its text and
        // visibility, so it has to exist before the mouse moves.
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(40, 30, 240, 600);
        host.ShowWindow(SW_SHOW);
        // The 200 x 560 rectangle is the base of the layout numbers checked below; it fits within
        // the 240 x 600 host.
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\Proj\\p.clx",
                                            CRect(0, 0, 200, 560)));
        // Lets the queued messages, painting among them, run before the test body looks at
        // anything.
        driver.Pump();
    }
    // Windows go from the inside out: the container before the host it stands in.
    void TearDown() override
    {
        container.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        // The chooser test points this global at a local document that is gone by now.
        g_pCurVidmeldProjMan = nullptr;
        // The fixture owns this array; deleting null does nothing, so a SetUp that stopped early
        // is fine too.
        delete[] pending.text;
    }

    // Members are destroyed in reverse order, so the container and the host go before the
    // application and the driver, and the folder with their files goes last.
    TempFolder folder;
    WindowTestDriver driver{1024, 768};
    CQorEditorApp app;
    CQorProjManager manager;
    PendingFileRecord pending;
    HostDlg host;
    CDataManDlg container{nullptr};
};

TEST_F(DataManTest, InitialisationLinksThePagesAndShowsTheClipBin)
{
    // The container, then the library and markers pages it makes at once.
    ASSERT_EQ(manager.m_views.size(), 3u);
    // The size was asserted above because these lines index the list; the container comes first,
    // then the pages in the order they were made.
    EXPECT_EQ(manager.m_views[0], container.GetSafeHwnd());
    EXPECT_EQ(manager.m_views[1], container.m_dlgMediaLib.GetSafeHwnd());
    EXPECT_EQ(manager.m_views[2], container.m_dlgMarkers.GetSafeHwnd());
    EXPECT_FALSE(container.m_dlgMarkers.IsWindowVisible()) << "the markers page has no slot to show in";
    EXPECT_EQ(container.m_nCurrent, 0);
    ASSERT_NE(container.PageAt(0), nullptr);
    EXPECT_TRUE(container.m_dlgClipBin.IsWindowVisible());
    EXPECT_NE(container.m_dlgMediaLib.GetSafeHwnd(), nullptr) << "the library's window is made at once";
    EXPECT_FALSE(container.m_dlgMediaLib.IsWindowVisible());
    EXPECT_EQ(container.m_dlgTools.GetSafeHwnd(), nullptr) << "other pages wait for their first show";
    EXPECT_EQ(container.m_dlgClipBin.m_pProjManager, &manager);
    EXPECT_EQ(container.m_dlgClipBin.m_pPending, &pending);
    EXPECT_EQ(container.m_dlgClipBin.m_strClipBinFile, container.m_strClipBinFile);
    EXPECT_EQ(container.m_dlgMediaLib.m_strLibraryFile, container.m_strLibraryFile);
    EXPECT_EQ(container.m_dlgImageFilter.m_pPending, &pending);
    // The tools page has no window yet but already holds its folder: links are set on the page
    // objects and do not wait for their windows.
    EXPECT_EQ(container.m_dlgTools.m_strProgramFolder, container.m_strProgramFolder);
    EXPECT_EQ(container.m_dlgMarkers.m_pProjManager, &manager);
    EXPECT_EQ(container.m_dlgFunc.m_arrNames.GetSize(), 4);

    // The layout of a 200 x 560 client.
    EXPECT_EQ(container.m_rcHeader, CRect(0, 0, 199, 38));
    EXPECT_EQ(container.m_nAnchorWidth, 66);
    // The anchor's right edge is 8 + 66 = 74.
    EXPECT_EQ(container.m_rcAnchor, CRect(8, 4, 74, 30));
    // The page begins 8 below the header (38 + 8 = 46) and takes the full client width down to the
    // bottom, which leaves it 514 high.
    EXPECT_EQ(container.m_rcPage, CRect(0, 46, 200, 560));
    CRect page;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is
    // compared with m_rcPage.
    container.m_dlgClipBin.GetWindowRect(&page);
    container.ScreenToClient(&page);
    EXPECT_EQ(page, container.m_rcPage);

    // The arrow: black turned transparent, the rest brightened.
    ASSERT_NE(container.m_pArrow, nullptr);
    ASSERT_NE(container.m_pArrowHot, nullptr);
    Gdiplus::Color corner, tip, hotTip;
    auto* arrow = static_cast<Gdiplus::Bitmap*>(container.m_pArrow);
    arrow->GetPixel(0, 0, &corner);
    arrow->GetPixel(16, 14, &tip);
    static_cast<Gdiplus::Bitmap*>(container.m_pArrowHot)->GetPixel(16, 14, &hotTip);
    EXPECT_EQ(corner.GetA(), 0);
    // 0x90 is 144, so the plain arrow reads 244. Even 144 + 140 = 284 would pass 255, hence the
    // cap for the hot one.
    EXPECT_EQ(tip.GetR(), 0x90 + 100);
    EXPECT_EQ(hotTip.GetR(), 255) << "140 more in all, capped";
}

TEST_F(DataManTest, HeaderHoverShowsTheHintAndTheChooserSwitchesPages)
{
    driver.MoveMouse(container.GetSafeHwnd(), CPoint(100, 20));
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip.str(), "Functions menu");
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());

    CVidmeldProjMan doc;
    g_pCurVidmeldProjMan = &doc;
    // Nonzero starting values, so that the reset to 0 by a page choice, and its absence after a
    // mere dismissal, can be seen.
    app.m_nCurrentTool = 5;
    app.m_nToolValue2 = 3;
    driver.Click(container.GetSafeHwnd(), CPoint(100, 20));
    CDataManFuncDlg& chooser = container.m_dlgFunc;
    ASSERT_NE(chooser.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(chooser.IsWindowVisible());
    EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible()) << "the click hides the hint";
    EXPECT_EQ(::GetCapture(), chooser.GetSafeHwnd());
    CRect shown;
    chooser.GetWindowRect(&shown);
    // With this layout the chooser starts at (10, 39) in the container: 8 + 2 across and 38 + 1
    // down. Its right edge is at 199 - 2 = 197, so it is 187 wide.
    CPoint expected(container.m_rcAnchor.left + 2, container.m_rcHeader.bottom + 1);
    container.ClientToScreen(&expected);
    EXPECT_EQ(shown.TopLeft(), expected);
    EXPECT_EQ(shown.Height(), 190);
    CPoint right(container.m_rcHeader.right - 2, 0);
    container.ClientToScreen(&right);
    EXPECT_EQ(shown.right, right.x);
    // Item rectangles are in the chooser's own client coordinates, so their centres go to the
    // driver unconverted.
    driver.MoveMouse(chooser.GetSafeHwnd(), chooser.m_arrItems[2].CenterPoint());
    EXPECT_EQ(chooser.m_rcHot, chooser.m_arrItems[2]);

    // The container with the chooser over it, as the screen shows them.
    host.UpdateWindow();
    // UpdateWindow paints at once; going from back to front has every layer drawn before the
    // composed screen is saved.
    container.UpdateWindow();
    chooser.UpdateWindow();
    ASSERT_TRUE(xvfbdriving::SaveComposedScreenPng(OutputPng("task-pages-chooser.png")));

    // An outside click (the header included) closes it and changes nothing.
    driver.Click(chooser.GetSafeHwnd(), CPoint(-20, -20));
    EXPECT_FALSE(chooser.IsWindowVisible());
    EXPECT_NE(::GetCapture(), chooser.GetSafeHwnd());
    EXPECT_EQ(container.m_nCurrent, 0);
    EXPECT_EQ(app.m_nCurrentTool, 5);

    // Releasing on item 2 shows the tools page.
    driver.Click(container.GetSafeHwnd(), CPoint(100, 20));
    driver.Click(chooser.GetSafeHwnd(), chooser.m_arrItems[2].CenterPoint());
    EXPECT_FALSE(chooser.IsWindowVisible());
    EXPECT_EQ(container.m_nCurrent, 2);
    EXPECT_EQ(app.m_nCurrentPage, 2);
    EXPECT_EQ(app.m_nCurrentTool, 0);
    EXPECT_EQ(app.m_nToolValue2, 0);
    EXPECT_EQ(doc.m_nToolMode, 1);
    EXPECT_TRUE(container.m_dlgTools.IsWindowVisible());
    EXPECT_FALSE(container.m_dlgClipBin.IsWindowVisible());
    EXPECT_EQ(container.m_ptLast, CPoint(-1, -1));
    driver.SavePng(container.GetSafeHwnd(), OutputPng("task-pages-tools.png"));

    // The image-filter page leaves the tool mode; the clip bin resets it.
    container.SendMessage(WM_SWITCH_TASKPAGE, 0, 3);
    EXPECT_EQ(doc.m_nToolMode, 1);
    container.SendMessage(WM_SWITCH_TASKPAGE, 0, 0);
    EXPECT_EQ(doc.m_nToolMode, 0);
    // A negative index is turned away with result 0 and leaves the clip bin current.
    EXPECT_EQ(container.SendMessage(WM_SWITCH_TASKPAGE, 0, -1), 0);
    EXPECT_EQ(container.m_nCurrent, 0);
    container.SendMessage(WM_SWITCH_TASKPAGE, 0, 7);
    EXPECT_EQ(container.m_nCurrent, 0) << "an index above 3 leaves the page";
    // The application's page number is kept apart from the container's: it takes the 7 that was
    // sent while m_nCurrent stays 0.
    EXPECT_EQ(app.m_nCurrentPage, 7);
}

// Paints each page's header twice, with its name and with an empty one, and compares the arrow's
// area. A name that reached the arrow would change at least one pixel there.
TEST_F(DataManTest, EveryPageNameStandsClearOfTheDropDownArrow)
{
    // The arrow's square as painted under a name and under no name.
    const auto arrowPixels = [&] {
        // The names are edited straight in the array, which asks for no repaint, so the header has
        // to be invalidated before each picture.
        container.Invalidate();
        driver.Pump();
        WindowPicture shot;
        // EXPECT and not ASSERT: the fatal form returns without a value, which a lambda returning
        // pixels cannot do.
        EXPECT_TRUE(RenderWindow(container.GetSafeHwnd(), &shot));
        std::vector<COLORREF> pixels;
        const CRect& h = container.m_rcHeader;
        // With a header 199 wide and 38 high this covers x from 135 to 166, 32 columns by 38 rows.
        for (int y = h.top; y < h.bottom; ++y)
            for (int x = h.right - 64; x < h.right - 32; ++x)
                pixels.push_back(shot.Pixel(x, y));
        return pixels;
    };
    // A reference, so that blanking a name here changes what the header draws.
    CStringArray& names = container.m_dlgFunc.m_arrNames;
    ASSERT_GE(names.GetSize(), 4);
    for (int page = 0; page < 4; ++page) {
        container.SendMessage(WM_SWITCH_TASKPAGE, 0, page);
        const std::vector<COLORREF> named = arrowPixels();
        const CString name = names[page];
        names[page] = "";
        const std::vector<COLORREF> bare = arrowPixels();
        // The name goes back before the comparison, so the array is whole again for the next page
        // and for the picture saved at the end.
        names[page] = name;
        EXPECT_EQ(named, bare) << name.str() << " runs into the arrow";
    }
    container.SendMessage(WM_SWITCH_TASKPAGE, 0, 1);
    driver.SavePng(container.GetSafeHwnd(), OutputPng("task-pages-media-library.png"));
}

TEST_F(DataManTest, ShowPageOfTheCurrentIndexNeedsForceAndTheFirstPageRequestShowsTheBin)
{
    container.ShowPage(1, FALSE);
    EXPECT_TRUE(container.m_dlgMediaLib.IsWindowVisible());
    // The odd size is a marker: a ShowPage that does its work would put the page back to m_rcPage.
    container.m_dlgMediaLib.MoveWindow(0, 0, 10, 10);
    container.ShowPage(1, FALSE);
    CRect page;
    container.m_dlgMediaLib.GetWindowRect(&page);
    EXPECT_EQ(page.Width(), 10) << "the current page again does nothing";
    container.ShowPage(1, TRUE);
    container.m_dlgMediaLib.GetWindowRect(&page);
    container.ScreenToClient(&page);
    EXPECT_EQ(page, container.m_rcPage);
    // Force does not widen the range: index 9 has no page, so page 1 stays.
    container.ShowPage(9, TRUE);
    EXPECT_EQ(container.m_nCurrent, 1);

    // The notice reaches the container because it is one of the manager's views; the library page
    // was current until now.
    manager.NotifyTrackSelected(0); // WM_USER+686 to every view
    EXPECT_EQ(container.m_nCurrent, 0);
    EXPECT_TRUE(container.m_dlgClipBin.IsWindowVisible());
    EXPECT_FALSE(container.m_dlgMediaLib.IsWindowVisible());
}

TEST_F(DataManTest, MissingPicturesAndNamesLeaveAPlainHeader)
{
    TempFolder empty;
    // Both containers are children of the same host at the same place, so the fixture's own is
    // hidden to leave the bare one clear for the clicks and the picture.
    container.ShowWindow(SW_HIDE);
    CDataManDlg bare(nullptr);
    bare.m_strProgramFolder = empty.Folder();
    // The library page makes its file at once: a folder it can write.
    bare.m_strLibraryFile = empty.File("Medias.mlb");
    ASSERT_TRUE(bare.Create(IDD_DATAMAN, &host));
    bare.MoveWindow(0, 0, 200, 300);
    bare.ShowWindow(SW_SHOW);
    driver.Pump();
    EXPECT_EQ(bare.m_pHeaderBack, nullptr);
    EXPECT_EQ(bare.m_pArrow, nullptr);
    EXPECT_EQ(bare.m_dlgFunc.m_arrNames.GetSize(), 0);
    // This click opens the chooser, so the item rectangle used by the next click is read from an
    // open window.
    driver.Click(bare.GetSafeHwnd(), CPoint(100, 20));
    driver.Click(bare.m_dlgFunc.GetSafeHwnd(), bare.m_dlgFunc.m_arrItems[1].CenterPoint());
    EXPECT_EQ(bare.m_nCurrent, 1) << "the items switch pages without labels";
    driver.SavePng(bare.GetSafeHwnd(), OutputPng("task-pages-bare.png"));
    // TearDown knows the fixture's container but not this one, so it is closed here, while its
    // object and its folder still exist.
    bare.DestroyWindow();
}

} // namespace
