// The media library in the running program, from a copy of its program
// folder on a private X display, tried as a new user would through X: the
// page chooser to the library, a right click on the tree and "New folder",
// then the clip bin's "Add to media library" of a start-up sample. After a
// restart the library shows both. Where the program shows its pages and
// menus is found by laying out the same windows here without a display;
// the restarted library is written to "media-library-restart.png".
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/X11Grab.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/tests/LibraryTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace libtest;
using namespace testfiles;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// The task-page container in the maximised main window: below the caption
// band, 200 wide, above the status pane.
const CRect kContainer(0, 49, 200, kHeight - 21);

CPoint Centre(const RECT& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Where the program shows what the user reaches for, in screen points.
struct Places {
    CPoint header, libraryChoice, clipBinChoice;
    CPoint treeSpot, newFolder;
    CPoint firstThumb, clipMenuIcon, addToLibrary;
    CPoint yes;
};

// The container laid out as the program lays it out, here without a display.
Places FindPlaces(const fs::path& program)
{
    Places places;
    WindowTestDriver driver(kWidth, kHeight);
    DialogDriver dialogs(driver);
    CQorEditorApp app;
    app.m_strProgramFolder = CString(program.string());
    app.m_strTempFolder = CString((program / "Temp").string());
    app.LoadSkinImages();
    CQorProjManager manager;
    PendingFileRecord pending;
    CDialog host(IDD_PICKCOLOR);
    host.Create(IDD_PICKCOLOR, nullptr);
    host.MoveWindow(&kContainer);
    host.ShowWindow(SW_SHOW);
    {
        CDataManDlg container;
        container.m_pProjManager = &manager;
        container.m_pPending = &pending;
        container.m_strProgramFolder = app.m_strProgramFolder;
        container.m_strTempFolder = app.m_strTempFolder;
        container.m_strLibraryFile = CString((fs::temp_directory_path() / ("places-" + std::to_string(getpid()) + ".mlb")).string());
        container.Create(IDD_DATAMAN, &host);
        container.MoveWindow(0, 0, kContainer.Width(), kContainer.Height());
        container.ShowWindow(SW_SHOW);
        driver.Pump();
        CPoint header = container.m_rcHeader.CenterPoint();
        container.ClientToScreen(&header);
        places.header = header;
        container.OpenChooser();
        for (auto [index, place] : {std::pair{0, &places.clipBinChoice}, std::pair{1, &places.libraryChoice}}) {
            CRect item = container.m_dlgFunc.m_arrItems[index];
            container.m_dlgFunc.ClientToScreen(&item);
            *place = Centre(item);
        }
        container.m_dlgFunc.SendMessage(WM_COMMAND, IDCANCEL, 0);

        // The clip bin: its first cell, its menu icon and the menu's "Add to media library".
        CClipBinDlg& bin = container.m_dlgClipBin;
        const Gdiplus::RectF cell = bin.m_viewThumbs.m_arrCells[0];
        places.firstThumb = CPoint(static_cast<int>(cell.X + cell.Width / 2), static_cast<int>(cell.Y + (cell.Height - 15) / 2));
        bin.m_viewThumbs.ClientToScreen(&places.firstThumb);
        places.clipMenuIcon = bin.m_rcMenuButton.CenterPoint();
        bin.ClientToScreen(&places.clipMenuIcon);
        CPoint menuAt(bin.m_rcMenuButton.right, bin.m_rcMenuButton.bottom);
        bin.ClientToScreen(&menuAt);
        driver.WhenIdle([&] {
            RECT item{};
            CMenu* popup = app.m_skinMenu.GetSubMenu(0);
            for (UINT i = 0; popup && i < popup->GetMenuItemCount(); ++i)
                if (popup->GetMenuItemID(static_cast<int>(i)) == ID_CLIP_ADDTOLIBRARY &&
                    ::GetMenuItemRect(nullptr, popup->GetSafeHmenu(), i, &item))
                    places.addToLibrary = Centre(item);
        });
        driver.DismissMenu();
        app.TrackSkinPopupMenu(menuAt.x, menuAt.y, IDR_CLIP_MENU, &bin);

        // The library: a spot low in its tree and the first item of the menu a right click opens there.
        container.ShowPage(1, FALSE);
        CMediaLib& library = container.m_dlgMediaLib;
        CRect tree;
        library.m_treeFrame.GetWindowRect(&tree);
        places.treeSpot = CPoint(tree.left + tree.Width() / 2, tree.bottom - 60);
        driver.WhenIdle([&] {
            RECT item{};
            if (CMenu* popup = library.m_menuFolder.GetSubMenu(0);
                popup && ::GetMenuItemRect(nullptr, popup->GetSafeHmenu(), 0, &item))
                places.newFolder = Centre(item);
        });
        driver.DismissMenu();
        library.ShowFolderMenu(places.treeSpot.x, places.treeSpot.y);
        container.DestroyWindow();
        fs::remove(HostSpelling(container.m_strLibraryFile));
    }
    // The confirmation's "Yes".
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND box) {
            RECT yes;
            ::GetWindowRect(::GetDlgItem(box, IDC_TIP_OK), &yes);
            places.yes = Centre(yes);
        })
        .Press(IDC_TIP_OK);
    AfxMessageBox("Are you sure to exit this software?", MB_YESNO);
    host.DestroyWindow();
    delete[] pending.text;
    return places;
}

// The rows (screen rectangles) of the library's tree for the file, as the
// program shows them once the library page is chosen.
std::vector<CRect> RowRects(const fs::path& program)
{
    WindowTestDriver driver(kWidth, kHeight);
    CQorEditorApp app;
    app.m_strProgramFolder = CString(program.string());
    app.LoadSkinImages();
    CQorProjManager manager;
    CDialog host(IDD_PICKCOLOR);
    host.Create(IDD_PICKCOLOR, nullptr);
    host.MoveWindow(&kContainer);
    host.ShowWindow(SW_SHOW);
    std::vector<CRect> rows;
    {
        CDataManDlg container;
        container.m_pProjManager = &manager;
        container.m_strProgramFolder = app.m_strProgramFolder;
        container.m_strLibraryFile = CString((program / "Medias.mlb").string());
        container.Create(IDD_DATAMAN, &host);
        container.MoveWindow(0, 0, kContainer.Width(), kContainer.Height());
        container.ShowWindow(SW_SHOW);
        container.ShowPage(1, FALSE);
        driver.Pump();
        CMediaLib& library = container.m_dlgMediaLib;
        for (HTREEITEM item : library.m_arrTreeItems) {
            CRect row;
            library.m_treeFrame.m_tree.GetItemRect(item, &row, FALSE);
            library.m_treeFrame.m_tree.ClientToScreen(&row);
            rows.push_back(row);
        }
        container.DestroyWindow();
    }
    host.DestroyWindow();
    return rows;
}

const programdriving::Screen& LibraryScreen()
{
    static const programdriving::Screen screen(kWidth, kHeight);
    return screen;
}

// A click, then a pause for the program to answer.
bool ClickAt(CPoint at, int button = 1)
{
    return programdriving::Send({"mousemove", std::to_string(at.x), std::to_string(at.y), "click",
                               std::to_string(button), "sleep", "0.6"});
}

// Pixels darker than 100 in a rectangle: the strokes of a text.
int DarkPixels(const std::vector<BYTE>& bits, const CRect& r)
{
    int dark = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(kHeight, static_cast<int>(r.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(kWidth, static_cast<int>(r.right)); ++x) {
            const BYTE* p = &bits[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                ++dark;
        }
    return dark;
}

size_t LibraryRecords(const fs::path& program)
{
    std::error_code error;
    const auto size = fs::file_size(program / "Medias.mlb", error);
    return error ? 0 : static_cast<size_t>(size) / MediaLibItem::kSize;
}

// Starts the program and waits for its main window (the clip bin's panel
// grey in the left column); 0 when it did not show.
pid_t StartLibraryProgram(const fs::path& program)
{
    const pid_t pid = programdriving::StartProgram(program / "vidmeld");
    if (pid && !programdriving::WaitFor([] { return LibraryScreen().ColourAt(98, 49 + 46 + 20) == 0xA2A2A2; },
                                        std::chrono::seconds(30))) {
        programdriving::WaitForProgramEnd(pid, std::chrono::milliseconds(0));
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return pid;
}

// The close button, then "Yes"; the program's exit status (-1 when it did
// not end and was killed).
int ExitLibraryProgram(pid_t pid, CPoint yes)
{
    const int underYes = LibraryScreen().ColourAt(yes.x, yes.y);
    bool confirmation = false;
    for (int attempt = 0; attempt < 6 && !confirmation; ++attempt) {
        ClickAt(CPoint(kWidth - 12, 12));
        confirmation = programdriving::WaitFor([&] { return LibraryScreen().ColourAt(yes.x, yes.y) != underYes; },
                                               std::chrono::seconds(5));
    }
    ClickAt(yes);
    return programdriving::WaitForProgramEnd(pid, std::chrono::seconds(20));
}

} // namespace

TEST(MediaLibraryXvfbTest, ANewFolderAndAClipBinSampleSurviveARestart)
{
    TempFolder folder;
    programdriving::CopyProgramFolder(VM_PROGRAM_DIR, folder.Path());
    const Places places = FindPlaces(folder.Path());
    ASSERT_GT(places.newFolder.x, 0) << "the library menu's first item";
    ASSERT_GT(places.addToLibrary.x, 0) << "the clip menu's Add to media library";

    XvfbDisplay display(kWidth, kHeight);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());

    // First run: the default folders appear in the file at once.
    pid_t program = StartLibraryProgram(folder.Path());
    ASSERT_NE(program, 0) << "the main window did not show";
    EXPECT_EQ(LibraryRecords(folder.Path()), 3u);
    ClickAt(places.header);
    ClickAt(places.libraryChoice);
    ClickAt(places.treeSpot, 3);
    ClickAt(places.newFolder);
    EXPECT_TRUE(programdriving::WaitFor([&] { return LibraryRecords(folder.Path()) == 4; }, std::chrono::seconds(10)))
        << "New folder was not written";
    ClickAt(places.header);
    ClickAt(places.clipBinChoice);
    ClickAt(places.firstThumb);
    ClickAt(places.clipMenuIcon);
    ClickAt(places.addToLibrary);
    EXPECT_TRUE(programdriving::WaitFor([&] { return LibraryRecords(folder.Path()) == 5; }, std::chrono::seconds(10)))
        << "the sample was not added";
    EXPECT_EQ(ExitLibraryProgram(program, places.yes), 0);

    const std::vector<MediaLibItem> records = FileRecords(CString((folder.Path() / "Medias.mlb").string()));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[3].Name(), "New folder");
    EXPECT_EQ(records[3].FolderFlag(), 1);
    EXPECT_EQ(records[4].FolderFlag(), 0);
    EXPECT_NE(records[4].Path().Find("samples"), -1) << records[4].Path().str();
    EXPECT_EQ(ParentOf(records[4]), std::string(32, '\0')) << "nothing selected: the top level";

    // After a restart the library page shows both.
    const std::vector<CRect> rows = RowRects(folder.Path());
    ASSERT_EQ(rows.size(), 5u);
    program = StartLibraryProgram(folder.Path());
    ASSERT_NE(program, 0) << "the main window did not show again";
    ClickAt(places.header);
    ClickAt(places.libraryChoice);
    const std::vector<BYTE> shown = LibraryScreen().Grab();
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_GT(DarkPixels(shown, rows[i]), 10) << "row " << i << " shows its name";
    CRect below = rows[4];
    below.OffsetRect(0, 3 * rows[4].Height());
    EXPECT_LT(DarkPixels(shown, below), 3) << "no further row";
    {
        WindowPicture picture;
        picture.width = kContainer.Width();
        picture.height = kContainer.Height();
        picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const BYTE* from = &shown[(static_cast<size_t>(kContainer.top + y) * kWidth + x) * 4];
                BYTE* to = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 255;
            }
        SavePicturePng(picture, (std::string(VM_TEST_OUTPUT_DIR) + "/media-library-restart.png").c_str());
    }
    EXPECT_EQ(ExitLibraryProgram(program, places.yes), 0);
    CloseX11Grab();
}
