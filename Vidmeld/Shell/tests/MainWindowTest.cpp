// The program's start-up and its main window on a 1280 x 800 screen
// without a display, on the virtual clock and a scratch program folder:
// the loader's stages, the panes' places, the caption's hover, menus and
// buttons, and the exit confirmation. The window is written to
// "main-window.png" in the build folder.
#include "Platform/Kernel/WinClock.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/tests/ShellTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

// The places, pixels and hint positions expected below are worked out for this screen size, so
// changing it means working them out again.
constexpr int kScreenWidth = 1280, kScreenHeight = 800;

using dialogtests::OutputPng;

// The child's place in the parent's client coordinates, which is how the tests state where a pane
// belongs. GetWindowRect answers in screen coordinates, so both corners have to be moved over.
CRect RectIn(HWND parent, HWND child)
{
    // ScreenToClient converts one point at a time. A rectangle holds left, top, right, bottom in
    // that order, so its first and second halves can each be passed as a point.
    CRect r;
    ::GetWindowRect(child, &r);
    ::ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
    return r;
}

// A clock that notes the shared progress value whenever a thread other
// than the test's sleeps, then lets the time pass at once.
class StageClock : public PlatformClock {
public:
    uint64_t NowMs() override { return m_now; }
    // Never really waits: the requested time is added to the clock at once, so a loader that
    // sleeps for seconds finishes immediately. The progress value is read at the moment of the
    // sleep, so each note pairs a stage with the length of the pause that follows it.
    void SleepMs(DWORD ms) override
    {
        if (std::this_thread::get_id() != m_main) {
            std::lock_guard<std::mutex> lock(m_lock);
            stages.emplace_back(g_nProgress.load(), ms);
        }
        m_now += ms;
    }
    // Pairs of progress value and sleep length in milliseconds, in the order they happened. The
    // test reads them without the lock, which holds only because it has joined the loader thread
    // first.
    std::vector<std::pair<int, DWORD>> stages;

private:
    // Taken when the clock is constructed, so the clock must be made on the test's own thread;
    // sleeps of that thread are then left out of the notes.
    std::thread::id m_main = std::this_thread::get_id();
    // Atomic because the loader moves the time on while another thread may be reading it.
    std::atomic<uint64_t> m_now{0};
    std::mutex m_lock;
};

class MainWindowTest : public ::testing::Test {
protected:
    // Builds a small program folder in scratch space and points the application's hooks at it.
    // Opened pages and the engine's start are only recorded, so a test can check them without a
    // browser or an engine.
    void SetUp() override
    {
        const fs::path built = VM_PROGRAM_DIR;
        // Creates "Datas" along with "Tips"; both copies below need their target folder to exist.
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
        fs::copy_file(built / "Datas" / "cltShapes.dat", folder.Path() / "Datas" / "cltShapes.dat");
        settings = folder.File("LogConfig.dat");
        CQorEditorApp::WriteDefaultSettings(settings);
        // Set after the defaults are written, so that this value is the one that stands. At 0 the
        // language chooser stays away, and no test here has to answer it.
        WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_fnOpenPage = [this](const CString& address) { opened.push_back(address.str()); };
        app.m_fnStartEngine = [this](const CString& f) { engineFolder = f.str(); };
    }

    // Declared first, so it is constructed before the driver and the application and destroyed
    // after them.
    TextCheckScope textCheck; // every window of these tests shows its texts whole and readable
    TempFolder folder;
    CString settings;
    // Must stay above the dialog driver, which is constructed from it.
    WindowTestDriver driver{kScreenWidth, kScreenHeight};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    std::vector<std::string> opened;
    // The starting text tells "the hook was never called" apart from a call with an empty folder.
    std::string engineFolder = "(not started)";
};

// Runs the loader on a second thread, as the clock notes only sleeps of threads other than its
// own, and compares the noted stages with the expected ones. A second load without the shape file
// then checks the failing path on the same dialog.
TEST_F(MainWindowTest, LoaderMovesThroughItsStagesAndFillsTheShapes)
{
    // Set by hand, since this test calls neither PrepareProgram nor InitInstance.
    app.m_strProgramFolder = folder.Folder();
    CQorEditorDlg dialog(nullptr);
    StageClock clock;
    SetPlatformClock(&clock);
    g_nProgress = 5;
    std::thread loader([&] { dialog.LoadModules(); });
    loader.join();
    // The driver's clock comes back only after the join, so the loader cannot change clocks
    // between two stages.
    SetPlatformClock(&driver.Clock());
    // For example, {23, 1300} says that progress stood at 23 when the loader paused for 1300 ms.
    // The five pauses add up to 6800 ms of virtual time. Progress 100 is missing from the list
    // because no sleep follows it.
    const std::vector<std::pair<int, DWORD>> expected = {{10, 1000}, {23, 1300}, {38, 2000}, {62, 1500}, {85, 1000}};
    EXPECT_EQ(clock.stages, expected);
    EXPECT_EQ(g_nProgress, 100);
    const CStringArray& ids = app.m_projManager.m_shapeIds;
    // Stops the test on a wrong count, because the lines below index entries 12 and 13. With 15
    // entries the last index is 14, so 13 is the next-to-last.
    ASSERT_EQ(ids.GetSize(), 15) << "a full page of the shape gallery";
    EXPECT_EQ(app.m_projManager.m_shapeSecondColumn[13], "Rectangle") << "the next-to-last shape";
    EXPECT_EQ(ids[12], "8E9DD123_5DE4_4116_B854_BF0950FD0026");

    // A missing shape file leaves the table empty and still reaches 100.
    fs::remove(folder.Path() / "Datas" / "cltShapes.dat");
    // Put back to 5 so that the 100 checked below must come from this second load. The table held
    // 15 entries from the first one, so finding 0 also shows that a load drops the old entries.
    g_nProgress = 5;
    dialog.LoadModules();
    EXPECT_EQ(app.m_projManager.m_shapeIds.GetSize(), 0);
    EXPECT_EQ(g_nProgress, 100);
    // The project starts with the default timeline and an untitled folder.
    EXPECT_NE(dialog.m_projManager.GetCurrentTimeline(), nullptr);
    EXPECT_TRUE(fs::is_directory(HostSpelling(dialog.m_strProjectFolder)));
    // Only the first eight characters are compared, the length of "Untitled"; what follows them is
    // left open.
    EXPECT_EQ(dialog.m_strProjectName.Left(8), "Untitled");
    EXPECT_EQ(dialog.m_pending.kind, 4);
}

// The start's windowless steps (what the roads benchmark times as the
// program's start without windows) fill what the windows later use, with
// no window made.
TEST_F(MainWindowTest, TheStartsStepsWithoutWindowsFillSettingsSkinsLanguageShapesAndTips)
{
    // The fixture copies only the "Datas" files, so the language module has to be added before
    // PrepareProgram looks for it.
    fs::create_directories(folder.Path() / "Lang");
    fs::copy_file(fs::path(VM_PROGRAM_DIR) / "Lang" / "eng.dat", folder.Path() / "Lang" / "eng.dat");
    WriteIniString(settings, "LogConfig", "ProductName", "Road title");
    app.PrepareProgram();
    EXPECT_EQ(app.m_strProgramFolder, folder.Folder());
    EXPECT_EQ(app.m_strWindowTitle, "Road title");
    EXPECT_NE(app.m_pImgLogo, nullptr);
    EXPECT_NE(app.m_hLanguageModule, nullptr);
    EXPECT_TRUE(fs::is_directory(HostSpelling(app.m_strTempFolder)));
    EXPECT_EQ(app.m_strProdConfigPath, folder.Folder() + "\\prodconfig.dat");

    CQorEditorDlg main(nullptr);
    main.LoadCalloutShapes();
    main.LoadCaptionImagesAndTips();
    EXPECT_EQ(app.m_projManager.m_shapeIds.GetSize(), 15);
    // The caption buttons use tips by their own index, 0 to 8, so at least nine are needed.
    EXPECT_GE(main.m_arrTips.GetSize(), 9);
    for (int i = 3; i <= 8; ++i)
        EXPECT_NE(main.m_pCaptionImages[i], nullptr) << i;
    EXPECT_EQ(main.GetSafeHwnd(), nullptr);
    const INT_PTR once = main.m_arrTips.GetSize();
    main.LoadCaptionImagesAndTips();
    EXPECT_EQ(main.m_arrTips.GetSize(), once) << "read again, the tips are not doubled";
    // Called by hand because the test prepared the program itself; the exit steps are what remove
    // the temporary folder.
    app.ExitInstance();
}

// The main dialog runs inside InitInstance, so the checks on the open window sit in a callback
// registered beforehand. The last click in that callback confirms the exit, which lets
// InitInstance return; the lines after it check what the program leaves on disk.
TEST_F(MainWindowTest, StartsMaximisedWithItsPanesAndExitsThroughTheConfirmation)
{
    // A saved project (a folder holding a file) and an empty one.
    fs::create_directories(folder.Path() / "Proj" / "Saved");
    // The file inside is what saves this folder: at exit "Empty" is removed and "Saved" stays.
    WriteBytes(folder.File("Proj/Saved/Saved.vdproj"), {1, 2, 3});
    fs::create_directories(folder.Path() / "Proj" / "Empty");
    {
        // Binary mode keeps the "\r\n" line ends exactly as written. The inner block closes the
        // file before the program reads it.
        std::ofstream list(folder.Path() / "Proj" / "lstprj.dat", std::ios::binary);
        list << "C:\\Projects\\One.vmx\r\nC:\\Projects\\Two.vmx\r\n";
    }
    // Lets the virtual time move on by itself, so the loader's pauses and the timers end without
    // the test stepping them.
    driver.SetAutoAdvance(true);
    CQorEditorDlg* main = nullptr;
    // No progress value is -1, so the check at the end also fails if the callback never ran.
    int progressWhenShown = -1;
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG)
        .Do([&](HWND window) {
            main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(main, nullptr);
            progressWhenShown = g_nProgress;
            EXPECT_TRUE(::IsZoomed(window));
            EXPECT_FALSE(::IsWindow(app.m_dlgProgress.GetSafeHwnd())) << "the popup closed at 100";
            // The panes at their places.
            EXPECT_EQ(RectIn(window, main->m_dlgDataMan.GetSafeHwnd()), CRect(0, 49, 200, 779));
            // Right and bottom edges are exclusive, so one free pixel column lies between
            // neighbours: the left pane covers x 0 to 199, column 200 is free and the strip starts
            // at 201. Across the 1280 pixels this gives 200 for each side pane and 1074 - 207 =
            // 867 for the centre. The caption takes the top 49 rows and the status pane the last
            // 20.
            EXPECT_EQ(main->m_rcLeftStrip, CRect(201, 49, 206, 779));
            EXPECT_EQ(RectIn(window, main->m_dlgDrawingObj.GetSafeHwnd()), CRect(207, 49, 1074, 779));
            EXPECT_EQ(main->m_rcRightStrip, CRect(1075, 49, 1079, 779));
            EXPECT_EQ(RectIn(window, main->m_dlgTimeline.GetSafeHwnd()), CRect(1080, 49, 1280, 779));
            EXPECT_EQ(RectIn(window, main->m_dlgStatus.GetSafeHwnd()), CRect(0, 780, 1280, 800));
            // Button 0 is a 16 x 16 square whose left edge lies 20 pixels from the window's right
            // edge: 1280 - 20 = 1260.
            EXPECT_EQ(main->HitRect(0), CRect(1260, 4, 1276, 20));
            EXPECT_EQ(main->HitRect(8), CRect(252, 4, 284, 36));
            EXPECT_EQ(main->m_rcCreate, CRect(1036, 4, 1100, 36));
            EXPECT_EQ(main->m_arrTips.GetSize() >= 9, true);
            // The item-position canvas: linked to the project, without a
            // window of its own, its place kept over the centre.
            EXPECT_EQ(main->m_dlgItemPos.m_pProjManager, &main->m_projManager);
            EXPECT_EQ(main->m_dlgItemPos.m_pPending, &main->m_pending);
            EXPECT_EQ(main->m_dlgItemPos.GetSafeHwnd(), nullptr);
            EXPECT_EQ(::SendMessageA(window, WM_USER + 3000, 0, 0), 1);
            EXPECT_EQ(main->m_rcItemPos, main->m_rcCentre);
            driver.SavePng(window, OutputPng("main-window.png"));

            // The canvas shows the current image document.
            HWND canvas = main->m_dlgDrawingObj.GetSafeHwnd();
            WindowPicture shot;
            ASSERT_TRUE(RenderWindow(window, &shot));
            // (640, 400) is the middle of the screen and falls inside the centre pane, which spans
            // x 207 to 1074 and y 49 to 779.
            EXPECT_EQ(shot.Pixel(640, 400), RGB(128, 128, 128)) << "no document: the grey ground";
            CVidmeldProjMan doc;
            Gdiplus::Bitmap blue(8, 8, PixelFormat32bppARGB), white(8, 8, PixelFormat32bppARGB);
            Gdiplus::Graphics(&blue).Clear(Gdiplus::Color(255, 40, 90, 200));
            Gdiplus::Graphics(&white).Clear(Gdiplus::Color(255, 255, 255, 255));
            // Made current before any layer is added, so the canvas finds this document when it is
            // told of the change. The document is local to this callback, so the pointer has to be
            // cleared again before the callback ends.
            g_pCurVidmeldProjMan = &doc;
            LayerDesc background;
            background.name = "Background";
            background.data = &blue;
            doc.AddLayer(background); // tells the canvas through the application's manager
            LayerDesc top = background;
            top.name = "Note";
            top.data = &white;
            doc.AddLayer(top);
            // Lets the pending paint messages run, so the render below shows the new layers.
            driver.Pump();
            ASSERT_TRUE(RenderWindow(window, &shot));
            const CRect centre = RectIn(window, canvas);
            // Half of the pane's width: 207 + 867 / 2 = 640, where the background layer still
            // shows.
            EXPECT_EQ(shot.Pixel(centre.left + centre.Width() / 2, 400), RGB(40, 90, 200));
            // Five percent into the pane: x = 207 + 43 = 250 and y = 49 + 36 = 85. The second
            // layer covers this point but not the middle, so the two samples together show both
            // layers and their order.
            EXPECT_EQ(shot.Pixel(centre.left + centre.Width() * 5 / 100, centre.top + centre.Height() * 5 / 100),
                      RGB(255, 255, 255));
            driver.SavePng(window, OutputPng("main-window-document.png"));
            // Ends the canvas's use of the local document; the repaint that follows already draws
            // without it.
            g_pCurVidmeldProjMan = nullptr;
            ::InvalidateRect(canvas, nullptr, FALSE);
            driver.Pump();

            // Hover: the hint of button i below it, at its screen point.
            for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) {
                const CRect button = main->HitRect(i);
                driver.MoveMouse(window, Centre(button));
                driver.Pump();
                EXPECT_EQ(app.m_dlgHelpTip.m_strTip, main->m_arrTips[i]) << i;
                CRect hint;
                app.m_dlgHelpTip.GetWindowRect(&hint);
                // The hint belongs one pixel below the button, aligned with its left edge: (252,
                // 37) for button 8. Button 0 starts at x 1260, so a hint 100 pixels wide would
                // reach 1360 and is moved to 1280 - 1 - 100 = 1179.
                CPoint at(button.left, button.bottom + 1);
                ::ClientToScreen(window, &at);
                if (at.x + hint.Width() > kScreenWidth) // kept on the screen
                    at.x = kScreenWidth - 1 - hint.Width();
                EXPECT_EQ(hint.TopLeft(), at) << i;
                EXPECT_NE(main->m_nHoverTimer, -1);
                if (i == 4)
                    driver.SavePng(window, OutputPng("main-window-hover.png"));
                // Off the buttons, still over the caption band.
                driver.MoveMouse(window, CPoint(600, 44));
                driver.Pump();
                EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible());
                EXPECT_NE(main->m_nHoverTimer, -1);
                driver.Advance(80);
                driver.Pump();
                EXPECT_EQ(main->m_nHoverTimer, -1) << "stopped one tick after leaving";
            }

            // The logo menu with the recent projects (40000 + i); the chosen
            // picture project is missing here, which is said.
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
            // The choice and the box's answer are queued before the click, because the menu and
            // the box run their own message loops while the click is being handled.
            driver.ChooseMenuItem(40001);
            driver.Click(window, Centre(main->m_rcLogo));
            driver.Pump();
            EXPECT_EQ(driver.MenuMisses(), 0);
            ASSERT_EQ(main->m_arrRecent.GetSize(), 2);
            EXPECT_EQ(main->m_arrRecent[1], "C:\\Projects\\Two.vmx");
            // Menu ids count from 40000, so the second project, at index 1, has 40001, the entry
            // chosen above.
            EXPECT_EQ(main->m_arrRecentIds[1], 40001u);

            // Button 1 toggles normal and maximised.
            driver.Click(window, Centre(main->HitRect(1)));
            driver.Pump();
            EXPECT_FALSE(::IsZoomed(window));
            // The button's place is asked for again, since one measured on the maximised window
            // need not hold for the normal size.
            driver.Click(window, Centre(main->HitRect(1)));
            driver.Pump();
            EXPECT_TRUE(::IsZoomed(window));

            // Escape and Enter leave it open; so does a press on the close
            // button released elsewhere. The system close (a window
            // manager's request) asks as the close button does; "No" keeps
            // it.
            driver.Press(VK_ESCAPE);
            driver.Pump();
            driver.Press(VK_RETURN);
            driver.Pump();
            bool asked = false;
            // SendMessage returns only after the question has been answered, so the flag can be
            // checked straight afterwards.
            dialogs.AnswerDialog(IDD_TIPDLG).Do([&](HWND) { asked = true; }).Press(IDC_TIP_CANCEL);
            ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_TRUE(asked) << "the exit question";
            EXPECT_TRUE(::IsWindow(window));
            char title[64] = {};
            ::GetWindowTextA(window, title, sizeof title);
            EXPECT_STREQ(title, "Vidmeld") << "the window carries the program's name";
            // No answer is queued for this drag; a question that appeared would be counted by
            // Unanswered below.
            driver.Drag(window, Centre(main->HitRect(0)), CPoint(640, 400));
            driver.Pump();
            EXPECT_TRUE(::IsWindow(window));
            EXPECT_EQ(dialogs.Unanswered(), 0);

            // "No" changes nothing.
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_CANCEL);
            driver.Click(window, Centre(main->HitRect(0)));
            EXPECT_TRUE(::IsWindow(window));
            // The exit steps remove this folder, so its presence shows that they have not run.
            EXPECT_TRUE(fs::is_directory(folder.Path() / "Temp"));
            // "Yes" ends it.
            dialogs.AnswerDialog(IDD_TIPDLG)
                .Do([&](HWND box) {
                    char text[32];
                    ::GetWindowTextA(::GetDlgItem(box, IDC_TIP_OK), text, sizeof text);
                    EXPECT_STREQ(text, "Yes");
                })
                .Press(IDC_TIP_OK);
            driver.Click(window, Centre(main->HitRect(0)));
        });
    // Returns only after the main dialog has ended. False is the usual result of a dialog-based
    // program, which has no message loop left to run.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(progressWhenShown, 100);
    EXPECT_EQ(engineFolder, folder.Folder().str());
    // The exit steps are called by the test itself, and the folder checks below depend on them.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_FALSE(driver.Stalled());
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp"));
    EXPECT_FALSE(fs::exists(folder.Path() / "Proj" / "Empty"));
    EXPECT_TRUE(fs::exists(folder.Path() / "Proj" / "Saved" / "Saved.vdproj"));
    // rfind with position 0 gives 0 only for a name that starts with "Untitled", so any other
    // result passes.
    for (const auto& entry : fs::directory_iterator(folder.Path() / "Proj"))
        EXPECT_NE(entry.path().filename().string().rfind("Untitled", 0), 0u) << "the empty untitled folder is gone";
    EXPECT_TRUE(opened.empty()) << "no page opens while ThUrl is empty";
}

// The open popup menus with a margin, as the screen shows them.
bool SaveOpenMenus(const std::string& name)
{
    // UnionRect ignores an empty rectangle, so starting from zeros the first menu sets the area
    // and each later one widens it.
    RECT area{0, 0, 0, 0};
    for (const auto& [menu, window] : winsys::OpenPopupMenus()) {
        RECT r;
        ::GetWindowRect(window, &r);
        ::UnionRect(&area, &area, &r);
    }
    ::InflateRect(&area, 8, 8);
    WindowPicture shown;
    // True only if the area could be drawn and the file was written; nothing is saved after a
    // failed render.
    return RenderScreenArea(area, &shown) && SavePicturePng(shown, OutputPng(name).c_str());
}

// Each block queues its keys and idle steps first and clicks last, because the click is held in
// the menu's own loop until the menu closes. The queued steps must stay in the order in which the
// menu is meant to change.
TEST_F(MainWindowTest, MenusShowEveryEntryAndTheKeyboardReachesExit)
{
    driver.SetAutoAdvance(true);
    std::vector<bool> saved;
    // Starts at a count no menu reaches here, so a step that never ran cannot pass for the
    // expected 1.
    size_t levelsAfterEscape = 99;
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND window) {
        auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(main, nullptr);
        // The logo menu, then its Project submenu by keys; Escape twice
        // closes the submenu and the menu.
        driver.WhenIdle([&] { saved.push_back(SaveOpenMenus("main-menu.png")); });
        // Down selects the first entry and Right opens its submenu.
        driver.PressInMenu({VK_DOWN, VK_RIGHT});
        driver.WhenIdle([&] { saved.push_back(SaveOpenMenus("main-menu-project.png")); });
        driver.PressInMenu({VK_ESCAPE});
        driver.WhenIdle([&] { levelsAfterEscape = winsys::OpenPopupMenus().size(); });
        driver.PressInMenu({VK_ESCAPE});
        driver.Click(window, Centre(main->m_rcLogo));
        driver.Pump();
        EXPECT_EQ(levelsAfterEscape, 1u) << "the first Escape closes the submenu";
        EXPECT_TRUE(winsys::OpenPopupMenus().empty()) << "the second closes the menu";
        EXPECT_EQ(::FindWindowA(MENU_WINDOW_CLASS, nullptr), nullptr);

        // The caption's menu button shows the main menu too.
        driver.WhenIdle([&] { saved.push_back(SaveOpenMenus("main-menu-button.png")); });
        driver.PressInMenu({VK_ESCAPE});
        driver.Click(window, Centre(main->HitRect(7)));
        driver.Pump();
        EXPECT_TRUE(winsys::OpenPopupMenus().empty());

        // Up from the top reaches the last entry, "Exit"; Enter asks, Yes ends.
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        // With nothing selected yet, Up wraps round to the last entry.
        driver.PressInMenu({VK_UP, VK_RETURN});
        driver.Click(window, Centre(main->m_rcLogo));
        driver.Pump();
    });
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    // Comparing with three true values checks the number as well: a picture step that was skipped
    // would leave the list shorter.
    EXPECT_EQ(saved, std::vector<bool>(3, true));
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "Exit asked its question";
    EXPECT_FALSE(driver.Stalled());
    for (const char* entry : {"New project", "Open project...", "Recent projects", "Save project", "Save project as ...",
                              "Produce and share", "Help", "Exit"})
        textCheck.ExpectShown(entry);
}

// Three message boxes are expected in a fixed order: the notice and the offer before the main
// window, then the exit question. The answer to the last is registered only once the main window
// is open, so neither earlier box can use it up.
TEST_F(MainWindowTest, FirstRunNoticeAndScreenshotOffer)
{
    // These settings must be in the file before InitInstance runs.
    WriteIniInt(settings, "LogConfig", "ShowThank_Install", 1);
    WriteIniInt(settings, "LogConfig", "ppe", 1);
    WriteIniString(settings, "LogConfig", "ThUrl", "https://example.invalid/");
    driver.SetAutoAdvance(true);
    std::string notice, offer;
    // Makes a callback that keeps a box's first line. It writes through the pointer later, while
    // InitInstance runs, so the string must live until then; both targets are locals of this test.
    auto textOf = [](std::string* into) {
        return [into](HWND box) {
            auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
            if (tip && tip->m_arrLines.GetSize() > 0)
                *into = tip->m_arrLines[0].str();
        };
    };
    // Ticking this box is what should turn the ShowThank_Install setting from 1 to 0, checked at
    // the end.
    dialogs.AnswerDialog(IDD_TIPDLG).Do(textOf(&notice)).SetCheck(IDC_TIP_NOTIPS, BST_CHECKED).Press(IDC_TIP_OK);
    dialogs.AnswerDialog(IDD_TIPDLG).Do(textOf(&offer)).Press(IDC_TIP_CANCEL);
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND window) {
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
        driver.Click(window, Centre(main->HitRect(0)));
    });
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(notice.rfind("If you are using this software for the first time", 0), 0u);
    EXPECT_EQ(offer, "Do you want to catch screen now?");
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "ShowThank_Install"), 0) << "No tips ticked";
    // Stops here if no page was opened, since the next line reads the first entry.
    ASSERT_EQ(opened.size(), 1u);
    // Only the start is compared, leaving room for whatever the program appends to the address.
    EXPECT_EQ(opened[0].rfind("https://example.invalid/", 0), 0u) << "built from ThUrl";
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// Needs no window: the title comes from the project file's path alone, with the folder and the
// ".vdproj" ending removed.
TEST_F(MainWindowTest, CaptionShowsTheProjectTitle)
{
    app.m_strProgramFolder = folder.Folder();
    CQorEditorDlg dialog(nullptr);
    dialog.m_strProjectFile = "C:\\x\\Untitled2026-01-31_120000.vdproj";
    EXPECT_EQ(GetFileTitleOfPath(dialog.m_strProjectFile), "Untitled2026-01-31_120000");
}

} // namespace
