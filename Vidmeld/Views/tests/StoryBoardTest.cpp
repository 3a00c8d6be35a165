// The storyboard page without a display: squares and slots of the shown
// video track, transition settings through the chooser answered by the
// dialog driver (row 3, 6 s) from the page's menu, apply-to-all, remove,
// the preview on the virtual clock, its messages, double-clicks and the
// scroll buttons; and the page inside the running main window's task-page
// container. The page is written to "storyboard.png" in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/StoryBoardDlg.h"
#include "Vidmeld/Views/Transition_SelDlg.h"
#include "Vidmeld/Views/tests/MainWindowRun.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;
using panetest::Solid;

// Chooses a row and a duration in the chooser, ticks the boxes asked for
// and presses Ok.
void Choose(DialogDriver& dialogs, int row, int seconds, bool allDuration = false, bool allType = false)
{
    // The answer is only queued here, so Choose has to run before the command that opens the
    // chooser. The lambda takes row and seconds by value because it runs later, after Choose has
    // returned.
    dialogs.AnswerDialog(IDD_TRANSITION_SEL)
        .Do([row, seconds](HWND dialog) {
            // FromHandlePermanent returns only an object already attached to the handle, so a
            // dialog of another class, or none, gives null. The ASSERT then leaves the lambda, not
            // the test that called Choose.
            auto* chooser = dynamic_cast<CTransition_SelDlg*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(chooser, nullptr);
            SetItemSelected(chooser->m_list.GetSafeHwnd(), row, TRUE);
            chooser->m_slider.SetPosAndNotify(seconds);
        })
        .SetCheck(IDC_TRANS_ALLDURATION, allDuration ? BST_CHECKED : BST_UNCHECKED)
        .SetCheck(IDC_TRANS_ALLTYPE, allType ? BST_CHECKED : BST_UNCHECKED)
        .Press(IDOK);
}

// Each test starts with a shown 640 x 480 page on three image clips of 10 s, with no transition
// attached. The page works on the fixture's own manager, so a test can change the project directly
// and read back what the page did to it.
class StoryBoardTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        const fs::path built = VM_PROGRAM_DIR;
        // copy_file does not create missing folders, so both target folders have to exist before
        // the loop below.
        fs::create_directories(folder.Path() / "Datas" / "Transitions");
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* file : {"Transitions/TransFrom.dat", "Transitions/TransTo.dat", "Tips/pgctrltips.dat"})
            fs::copy_file(built / "Datas" / file, folder.Path() / "Datas" / file);
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        manager.CreateDefaultTimeline();
        const Gdiplus::Color colours[3] = {Gdiplus::Color(255, 220, 60, 60), Gdiplus::Color(255, 60, 180, 60),
                                           Gdiplus::Color(255, 60, 90, 220)};
        // The clips fill 0 to 30000 without a gap. Their colours differ so that a pixel in a
        // rendered square tells which clip it shows; the third one, (60, 90, 220), is looked up
        // later.
        for (int i = 0; i < 3; ++i)
            AddClip(0, 10000, colours[i]);
        // The two lists run in parallel: a chooser row is an index into both. Row 1 is listed as
        // "Wipe right", while the record gets "WipeRight". An entry added to one list needs its
        // partner at the same index in the other.
        const char* display[] = {"Wipe left", "Wipe right", "Blinds", "Dissolve", "Cross fade"};
        const char* stored[] = {"WipeLeft", "WipeRight", "Blinds", "Dissolve", "CrossFade"};
        for (int i = 0; i < 5; ++i) {
            manager.m_transitionNames.Add(display[i]);
            manager.m_transitionRecordNames.Add(stored[i]);
        }
        // The dialog template serves only to give the page a parent window. The page lies at the
        // host's origin, so the tests use page coordinates directly in pictures rendered from the
        // host.
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 640, 480);
        host.ShowWindow(SW_SHOW);
        // Create runs the dialog's initialisation before it returns, so the project and the folder
        // are set first.
        page.m_pProjManager = &manager;
        page.m_strProgramFolder = folder.Folder();
        ASSERT_TRUE(page.Create(IDD_STORYBOARD, &host));
        page.MoveWindow(0, 0, 640, 480);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    // The child goes before its parent. The preview test has destroyed the page itself by then, so
    // the first call must also cope with a page that has no window.
    void TearDown() override
    {
        page.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
    }

    // Appends a clip where the track's last one ends, so the clips stay in order and touch: a
    // fourth clip after three of 10000 starts at 30000. The track must exist. The page is not
    // told, so once it is shown the caller sends kMsgFirstTrackEdited. The push_back may move the
    // clips, which makes earlier ClipItem pointers stale.
    void AddClip(int track, int64_t duration, Gdiplus::Color colour)
    {
        TrackItem* t = manager.GetTrack(track);
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        const int64_t start = t->clips.empty() ? 0 : t->clips.back().record.Start() + t->clips.back().record.Duration();
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.thumbnail = Solid(60, 60, colour);
        t->clips.push_back(clip);
    }

    // The stored layout rectangles go through the page's Shifted before use, here and for the
    // pixel checks, so clicks and samples land where the page places the item.
    CPoint SlotCentre(int i) const { return page.Shifted(page.m_slots[i]).CenterPoint(); }
    CPoint SquareCentre(int i) const { return page.Shifted(page.m_squares[i]).CenterPoint(); }

    // The page's menu command, chosen through its menu button.
    void Command(UINT id)
    {
        // The choice is handed over before the click, because the click opens the menu that takes
        // it. A command that opens a dialog or a message box also needs its answer queued
        // beforehand.
        driver.ChooseMenuItem(id);
        driver.Click(page.GetSafeHwnd(), CPoint(5, 5));
    }

    // One step of 20 ms on the virtual clock; the pump then delivers the timer messages that have
    // come due. The preview test counts its length in these steps.
    void Tick()
    {
        driver.Advance(20);
        driver.Pump();
    }

    // Members are built in this order and destroyed in reverse. The dialog driver needs the window
    // driver it is given, and the page goes before the host and the project it points to.
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    HostDlg host;
    CStoryBoardDlg page;
};

TEST_F(StoryBoardTest, SquaresAndSlotsOfTheShownTrack)
{
    ASSERT_EQ(page.m_trackMap.size(), 1u) << "the video track only";
    // There is a square for each clip plus an empty one at the end, and a slot between neighbours,
    // so three clips give four squares and three slots. The pitch is 180: the last square stands
    // at 15 + 3 * 180 = 555.
    ASSERT_EQ(page.m_squares.size(), 4u);
    ASSERT_EQ(page.m_slots.size(), 3u);
    EXPECT_EQ(page.m_rcStrip, CRect(0, 350, 640, 390));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(page.m_squares[i].X, 15.0f + 180 * i) << i;
        EXPECT_FLOAT_EQ(page.m_squares[i].Y, 320.0f);
        EXPECT_FLOAT_EQ(page.m_slots[i].X, 130.0f + 180 * i) << i;
        EXPECT_FLOAT_EQ(page.m_slots[i].Width, 50.0f);
    }
    EXPECT_FLOAT_EQ(page.m_squares[3].X, 555.0f);
    EXPECT_EQ(page.m_nSelSlot, 0);
    // The preview is as wide as it is high: from 20 down to 315, which makes 295 pixels each way.
    EXPECT_EQ(page.m_rcPreview.Height(), page.m_rcPreview.Width());
    EXPECT_EQ(page.m_rcPreview.top, 20);
    EXPECT_EQ(page.m_rcPreview.bottom, 350 - 35);

    // A second video track without clips: one empty square, no slot.
    TimelineItem* timeline = manager.GetCurrentTimeline();
    // The new track has project index 2 but becomes entry 1 of the page's list, since the list
    // leaves out the audio track. m_trackMap holds the link between the two.
    manager.InsertTrack(2, kTrackVideo, timeline)->record.SetName("Empty");
    // Showing the page again makes it read the project's tracks anew; the insertion alone does not
    // go through the page.
    page.ShowWindow(SW_HIDE);
    page.ShowWindow(SW_SHOW);
    ASSERT_EQ(page.m_trackMap.size(), 2u);
    page.m_cbTrack.SetCurSel(1);
    // SetCurSel sends no CBN_SELCHANGE, so the notification that a user's choice would cause is
    // sent by hand.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_TRACK, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(page.m_cbTrack.GetSafeHwnd()));
    EXPECT_EQ(page.m_squares.size(), 1u);
    EXPECT_TRUE(page.m_slots.empty());
    EXPECT_EQ(page.SelectedClip(), nullptr);
}

TEST_F(StoryBoardTest, SettingsThroughTheChooserAttachARecord)
{
    driver.Click(page.GetSafeHwnd(), SlotCentre(1));
    ASSERT_EQ(page.m_nSelSlot, 1);
    Choose(dialogs, 3, 6);
    Command(ID_SB_SETTRANSITION);
    // The pointer is kept through the rest of the test, which holds only because no clip is added
    // or removed from here on.
    ClipItem* clip = manager.GetClip(0, 1);
    ASSERT_TRUE(clip->transition);
    // Clip 1 runs from 10000 to 20000, so a transition of 6000 that ends with it starts at 14000.
    EXPECT_EQ(clip->transition->Start(), 20000 - 6000) << "it ends with the clip";
    EXPECT_EQ(clip->transition->Duration(), 6000);
    EXPECT_EQ(clip->transition->EffectIndex(), 3);
    EXPECT_EQ(clip->transition->Name(), "Dissolve");
    EXPECT_NE(clip->record.TransitionToken(), 0u) << "the block follows the clip";
    ASSERT_TRUE(clip->transitionIncoming && clip->transitionOutgoing);
    EXPECT_EQ(clip->transitionIncoming->Width(), page.m_rcPreview.Width());
    // The page holds the same picture object as the clip, not a copy of its own.
    EXPECT_EQ(page.m_pFromPicture, clip->transitionOutgoing);
    EXPECT_FALSE(manager.GetClip(0, 0)->transition) << "the others keep none";
    EXPECT_FALSE(manager.GetClip(0, 2)->transition);

    // The chooser opens on the record: its row and its seconds.
    int shownRow = -2;
    CString shownText;
    dialogs.AnswerDialog(IDD_TRANSITION_SEL)
        .Do([&](HWND dialog) {
            auto* chooser = dynamic_cast<CTransition_SelDlg*>(CWnd::FromHandlePermanent(dialog));
            shownRow = chooser->m_list.GetNextItem(-1, LVNI_SELECTED);
            shownText = chooser->m_strDuration;
        })
        .Press(IDCANCEL);
    driver.DoubleClick(page.GetSafeHwnd(), SlotCentre(1));
    EXPECT_EQ(shownRow, 3);
    EXPECT_EQ(shownText, "00:00:06.12");
    EXPECT_EQ(clip->transition->Duration(), 6000) << "Cancel changes nothing";
    // A double-click on the selected square does nothing.
    driver.Click(page.GetSafeHwnd(), SquareCentre(0));
    ASSERT_EQ(page.m_nSelSquare, 0);
    driver.DoubleClick(page.GetSafeHwnd(), SquareCentre(0));
    // Unanswered counts dialogs that came up without an answer, and PendingAnswers counts answers
    // that no dialog took. Both at zero mean the double-click on the square opened nothing and the
    // chooser opened as often as expected.
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    driver.Click(page.GetSafeHwnd(), SlotCentre(1));
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
    driver.SavePng(host.GetSafeHwnd(), OutputPng("storyboard.png"));
    // The preview area shows the record's from-picture (the night sky).
    const CRect& p = page.m_rcPreview;
    // Low red alone would also fit an empty black area, so the next check rules out black.
    EXPECT_LT(GetRValue(shot.Pixel(p.left + 5, p.top + 5)), 60);
    EXPECT_NE(shot.Pixel(p.left + 5, p.top + 5), RGB(0, 0, 0));
    // The slot with a record has its coloured arrow; the others grey.
    const CRect slot1 = page.Shifted(page.m_slots[1]), slot2 = page.Shifted(page.m_slots[2]);
    EXPECT_EQ(shot.Pixel(slot2.left + 10, slot2.top + 20), RGB(180, 180, 180));
    EXPECT_NE(shot.Pixel(slot1.left + 10, slot1.top + 20), RGB(180, 180, 180));
    // A square shows its clip's thumbnail.
    EXPECT_EQ(shot.Pixel(SquareCentre(2).x, SquareCentre(2).y), RGB(60, 90, 220));
    // The name, wider than its slot, is painted whole into the gap.
    int blueInGap = 0;
    // Only the slot's bottom 12 pixel rows are searched, over the gap to its left. Each strongly
    // blue pixel with little red adds one; a name clipped to its slot would leave the count at
    // zero.
    for (int y = slot1.bottom - 12; y < slot1.bottom; ++y)
        for (int x = slot1.left - page.m_nGap; x < slot1.left; ++x)
            blueInGap += GetBValue(shot.Pixel(x, y)) > 200 && GetRValue(shot.Pixel(x, y)) < 100;
    EXPECT_GT(blueInGap, 0);
}

TEST_F(StoryBoardTest, ApplyToAllAndRemove)
{
    driver.Click(page.GetSafeHwnd(), SlotCentre(0));
    Choose(dialogs, 1, 3, true, true);
    // The handler is called directly here, without the menu. It still opens the chooser, which
    // takes the answer queued above.
    page.OnSettings();
    for (int i = 0; i < 3; ++i) {
        const ClipItem* clip = manager.GetClip(0, i);
        ASSERT_TRUE(clip->transition) << i;
        EXPECT_EQ(clip->transition->Duration(), 3000) << i;
        EXPECT_EQ(clip->transition->Name(), "WipeRight") << i;
        EXPECT_EQ(clip->transition->EffectIndex(), 1) << i;
        // Each record is placed by its own clip: the starts are 7000, 17000 and 27000.
        EXPECT_EQ(clip->transition->Start(), clip->record.Start() + 10000 - 3000) << i;
    }
    // Only the duration for all: the types stay.
    driver.Click(page.GetSafeHwnd(), SlotCentre(2));
    Choose(dialogs, 4, 5, true, false);
    page.OnSettings();
    // The longer duration also moves the start, so that the transition still ends with its clip:
    // 10000 - 5000 = 5000. Only the selected slot's record takes the new type from row 4.
    EXPECT_EQ(manager.GetClip(0, 0)->transition->Duration(), 5000);
    EXPECT_EQ(manager.GetClip(0, 0)->transition->Name(), "WipeRight");
    EXPECT_EQ(manager.GetClip(0, 0)->transition->Start(), 5000);
    EXPECT_EQ(manager.GetClip(0, 2)->transition->Name(), "CrossFade");

    Command(ID_SB_REMOVETRANSITION);
    EXPECT_FALSE(manager.GetClip(0, 2)->transition);
    EXPECT_FALSE(manager.GetClip(0, 2)->transitionIncoming);
    // A token of 0 means that the clip has no transition, so removal has to clear it together with
    // the record and its pictures.
    EXPECT_EQ(manager.GetClip(0, 2)->record.TransitionToken(), 0u);
    EXPECT_FALSE(page.m_pFromPicture);
    EXPECT_TRUE(manager.GetClip(0, 1)->transition);

    // Without a selected slot each command says so.
    driver.Click(page.GetSafeHwnd(), SquareCentre(1));
    for (UINT command : {ID_SB_SETTRANSITION, ID_SB_PREVIEWTRANSITION, ID_SB_REMOVETRANSITION}) {
        // A fresh answer is queued for each round, before the command that brings up the box. The
        // text behind the pointer is read only after the command has returned.
        auto box = panetest::AnswerMessageBox(dialogs);
        Command(command);
        EXPECT_EQ(*box, "Please select an item.") << command;
    }
}

TEST_F(StoryBoardTest, PreviewRunsAndLetsGoOfTheContext)
{
    driver.Click(page.GetSafeHwnd(), SlotCentre(1));
    Choose(dialogs, 2, 4);
    page.OnSettings();
    Command(ID_SB_PREVIEWTRANSITION);
    ASSERT_NE(page.m_preview.m_hWindowDC, nullptr);
    EXPECT_EQ(page.m_preview.m_nTimer, 111);
    // The renderer's effect number is the index in the name list plus one: "Blinds" at 2 gives 3,
    // and "CrossFade" at 4 gives 5 further down.
    EXPECT_EQ(page.m_preview.m_renderer.m_Item.Effect(), 3) << "Blinds: index 2";
    // After 129 steps, or 2580 ms, the preview is in its last state and still holds the window's
    // device context. Step 130, at 2600 ms, ends it, which stops the timer and releases the
    // context.
    for (int i = 0; i < 129; ++i)
        Tick();
    EXPECT_EQ(page.m_preview.m_renderer.m_nStep, 100u);
    EXPECT_EQ(page.m_preview.m_renderer.m_nTick, 30u);
    EXPECT_NE(page.m_preview.m_hWindowDC, nullptr);
    Tick();
    EXPECT_EQ(page.m_preview.m_nTimer, -1);
    EXPECT_EQ(page.m_preview.m_hWindowDC, nullptr);

    // The effect is found by the record's name.
    manager.GetClip(0, 1)->transition->SetName("CrossFade");
    page.OnPreview();
    EXPECT_EQ(page.m_preview.m_renderer.m_Item.Effect(), 5);
    // Closing the page mid-preview lets go of everything.
    Tick();
    page.DestroyWindow();
    EXPECT_EQ(page.m_preview.m_hWindowDC, nullptr);
    EXPECT_EQ(page.m_preview.m_nTimer, -1);
    // Five timer steps pass after the page is gone, so that a timer left running would fire now.
    driver.Advance(100);
    driver.Pump();
}

TEST_F(StoryBoardTest, ScrollButtonsKeepTheLastSquareInView)
{
    for (int i = 0; i < 9; ++i)
        AddClip(0, 2000, Gdiplus::Color(255, 200, 200, 40));
    ::SendMessage(page.GetSafeHwnd(), kMsgFirstTrackEdited, 0, 0);
    ASSERT_EQ(page.m_squares.size(), 13u);
    const Gdiplus::RectF& last = page.m_squares.back();
    // The edge is copied as a number because the later edit message lays the squares out again,
    // after which the reference must not be used.
    const int right = static_cast<int>(last.X + last.Width);
    const HWND window = page.GetSafeHwnd();
    // Clicks apart in time, so that none is taken for a double-click.
    auto press = [&](int button) {
        // One second is longer than the usual double-click time.
        driver.Advance(1000);
        driver.Click(window, page.m_rcButtons[button].CenterPoint());
    };
    press(3);
    // Offsets are zero or negative. 640 - 20 is where the strip's visible part ends, and the
    // offset brings the last square's right edge there.
    EXPECT_EQ(page.m_nScroll, (640 - 20) - right) << "the last square at the strip's end";
    press(2);
    EXPECT_EQ(page.m_nScroll, (640 - 20) - right) << "no further";
    press(1);
    EXPECT_EQ(page.m_nScroll, (640 - 20) - right + 640);
    // The last square starts at 15 + 12 * 180 = 2175, which puts the end offset between -1555 and
    // -1735. Three steps back add 1920, more than that, so the offset has to stop at 0.
    press(1);
    press(1);
    EXPECT_EQ(page.m_nScroll, 0);
    press(2);
    EXPECT_EQ(page.m_nScroll, -640);
    press(0);
    EXPECT_EQ(page.m_nScroll, 0);
    // A short strip has nowhere to go.
    while (manager.GetTrack(0)->clips.size() > 1)
        manager.GetTrack(0)->clips.pop_back();
    ::SendMessage(window, kMsgFirstTrackEdited, 0, 0);
    // With one clip left the last square ends well before 620, so the end offset would come out
    // positive; it is held at 0.
    press(3);
    EXPECT_EQ(page.m_nScroll, 0);

    // Hover: the scroll buttons' hints.
    driver.MoveMouse(window, page.m_rcButtons[2].CenterPoint());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip, "Next page");
    EXPECT_EQ(page.m_nHoverTimer, 200);
    driver.MoveMouse(window, CPoint(300, 100));
    // The hint's timer notices that the pointer has left, so the virtual clock has to move on
    // before the timer can be seen stopped.
    driver.Advance(80);
    driver.Pump();
    EXPECT_EQ(page.m_nHoverTimer, -1);
}

// The page as the running program holds it: in the main window's task-page
// container, on the main window's project, its commands from its menu.
TEST(StoryBoardMainWindowTest, CommandsOnTheMainWindowsProject)
{
    TempFolder folder;
    const fs::path built = VM_PROGRAM_DIR;
    mainwindow::PrepareFolder(folder, built);
    fs::create_directories(folder.Path() / "Datas" / "Transitions");
    for (const char* file : {"Transitions/TransFrom.dat", "Transitions/TransTo.dat", "Tips/pgctrltips.dat"})
        fs::copy_file(built / "Datas" / file, folder.Path() / "Datas" / file);
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    // The lambda runs while the main window is open. A failed ASSERT in it leaves only the lambda.
    mainwindow::Run(app, driver, dialogs, folder, [&](CQorEditorDlg& main) {
        CQorProjManager& project = main.m_projManager;
        ASSERT_EQ(main.m_dlgDataMan.m_dlgStoryBoard.GetSafeHwnd(), nullptr) << "the program never shows it";
        TrackItem* track = project.GetTrack(0);
        for (int i = 0; i < 2; ++i) {
            ClipItem clip;
            clip.record.SetMediaKind(kMediaImage);
            clip.record.SetStart(i * 8000);
            clip.record.SetDuration(8000);
            clip.thumbnail = Solid(60, 60, Gdiplus::Color(255, 200, 80, 40));
            track->clips.push_back(clip);
        }
        for (const char* name : {"Wipe", "Blinds", "Dissolve"}) {
            project.m_transitionNames.Add(name);
            project.m_transitionRecordNames.Add(name);
        }
        CStoryBoardDlg& page = main.m_dlgDataMan.m_dlgStoryBoard;
        page.m_pProjManager = &project;
        page.m_strProgramFolder = folder.Folder();
        ASSERT_TRUE(page.Create(IDD_STORYBOARD, &main.m_dlgDataMan));
        CRect area;
        main.m_dlgDataMan.GetClientRect(&area);
        page.MoveWindow(&area);
        page.ShowWindow(SW_SHOW);
        page.BringWindowToTop(); // over the container's shown page
        driver.Pump();
        ASSERT_EQ(page.m_slots.size(), 2u);
        const HWND window = page.GetSafeHwnd();
        // The page is as narrow as the container: the first slot is in view.
        // Inside the main window's modal loop each input is pumped through.
        driver.Click(window, CPoint(100, 100));
        driver.Pump();
        // The click beside the slots clears the selection first, so that the slot selected next is
        // known to come from its own click.
        ASSERT_EQ(page.m_nSelSlot, -1);
        // Without the pause the two clicks could count as a double-click, which would open the
        // chooser before an answer is queued.
        driver.Advance(1000);
        driver.Click(window, page.Shifted(page.m_slots[0]).CenterPoint());
        driver.Pump();
        ASSERT_EQ(page.m_nSelSlot, 0);
        Choose(dialogs, 2, 3);
        driver.ChooseMenuItem(ID_SB_SETTRANSITION);
        driver.Click(window, CPoint(5, 5));
        driver.Pump();
        const ClipItem* clip = project.GetClip(0, 0);
        ASSERT_TRUE(clip->transition);
        EXPECT_EQ(clip->transition->Start(), 8000 - 3000);
        EXPECT_EQ(clip->transition->Name(), "Dissolve");

        driver.ChooseMenuItem(ID_SB_PREVIEWTRANSITION);
        driver.Click(window, CPoint(5, 5));
        driver.Pump();
        EXPECT_EQ(page.m_preview.m_renderer.m_Item.Effect(), 3);
        // The preview lasts 2600 ms, as 130 steps of 20 ms, so 3000 ms takes it past its end.
        driver.Advance(3000);
        driver.Pump();
        EXPECT_EQ(page.m_preview.m_hWindowDC, nullptr) << "the preview has ended";
        EXPECT_EQ(page.m_preview.m_nTimer, -1);
        driver.ChooseMenuItem(ID_SB_REMOVETRANSITION);
        driver.Click(window, CPoint(5, 5));
        driver.Pump();
        EXPECT_FALSE(project.GetClip(0, 0)->transition);
        // Zero misses means that the menu offered each of the three commands chosen above.
        EXPECT_EQ(driver.MenuMisses(), 0);
        page.DestroyWindow();
    });
}

} // namespace
