// The markers page, without a display: its marker commands on the running
// main window (add, remove the current one, rename in dialog 208, split
// the current track's clip at every marker, go to one), and inside the
// task-page container with the real timeline pane: rows and their times,
// deleting around the current marker, splitting every track, the list's
// clicks, the menu icon with its hint and menu, a page without a window
// and a failed write. The page with three rows is written to
// "markers-page.png" and the dialog to "marker-property.png" in the build
// folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Views/MarkerProperty.h"
#include "Vidmeld/Views/MarkersDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/Views/tests/LibraryTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace libtest;
using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// Notes the split, selection and commit broadcasts of a manager.
class SpyDlg : public CDialog {
public:
    // Any stock dialog template will do here, because the window exists only to receive messages
    // once it is registered with AddView.
    SpyDlg() : CDialog(IDD_PICKCOLOR) {}
    // Each entry holds the split time in milliseconds and the track: (20000, 0) cuts track 0 at 20
    // s, while -1 as the track stands for every track.
    std::vector<std::pair<WPARAM, LPARAM>> splits;
    std::vector<WPARAM> selected;
    int commits = 0;

protected:
    afx_msg LRESULT OnSplit(WPARAM wParam, LPARAM lParam)
    {
        splits.emplace_back(wParam, lParam);
        return 1;
    }
    afx_msg LRESULT OnSelected(WPARAM wParam, LPARAM)
    {
        selected.push_back(wParam);
        return 1;
    }
    afx_msg LRESULT OnCommitted(WPARAM, LPARAM)
    {
        ++commits;
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

// The handlers run only through these entries, so a number that differs from the one the manager
// broadcasts would leave the notes empty without any error.
BEGIN_MESSAGE_MAP(SpyDlg, CDialog)
    ON_MESSAGE(WM_USER + 690, OnSplit)
    ON_MESSAGE(WM_USER + 697, OnSelected)
    ON_MESSAGE(WM_USER + 683, OnCommitted)
END_MESSAGE_MAP()

// One video clip on each of the current timeline's tracks, from 0 for
// `duration` ms.
void AddClips(CQorProjManager& manager, int64_t duration)
{
    // Clips are appended, so a test that wants one fresh clip per track must clear the tracks
    // first. The loop takes each track by reference; a copy would leave the timeline unchanged.
    for (TrackItem& track : manager.GetCurrentTimeline()->tracks) {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaVideo);
        clip.record.SetStart(0);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.record.SetMediaPath("c:\\media\\clip.avi");
        clip.SyncSlots();
        track.clips.push_back(std::move(clip));
        // The record keeps its own clip count, so it is taken from the list after the push to keep
        // the two equal.
        track.record.SetClipCount(static_cast<int32_t>(track.clips.size()));
    }
}

// Gives each clip as start and end rather than start and duration: a clip at 20000 lasting 20000
// becomes {20000, 40000}. Neighbours cut from one clip then share a boundary, which shows that a
// split left no gap or overlap.
std::vector<std::pair<int64_t, int64_t>> ClipSpans(CQorProjManager& manager, int track)
{
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const ClipItem& clip : manager.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips)
        spans.emplace_back(clip.record.Start(), clip.record.Start() + clip.record.Duration());
    return spans;
}

// Column 0 holds the marker's name, column 1 its time in seconds with three decimals, column 2 its
// memo.
std::vector<std::string> RowTexts(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, column).str());
    return texts;
}

// Reads the names back from disk instead of from the manager, so a command that changed only the
// markers in memory fails the comparison.
std::vector<std::string> FileNames(const CString& path)
{
    const Bytes bytes = ReadBytes(path);
    std::vector<MarkerItem> markers;
    ReadMarkerList(bytes.data(), bytes.size(), markers);
    std::vector<std::string> names;
    for (const MarkerItem& marker : markers)
        names.push_back(marker.name.str());
    return names;
}

// Must be called before the command that opens the box, since that command does not return until
// the box is closed. The returned string stays empty until then, so an empty result also means
// that no box came up.
std::shared_ptr<std::string> AnswerBox(DialogDriver& dialogs)
{
    // Shared ownership is needed because the callback runs after this function has returned; a
    // reference to a local string would dangle by then.
    auto text = std::make_shared<std::string>();
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([text](HWND window) {
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    *text += box->m_arrLines[i].str();
        })
        .Press(IDC_TIP_OK);
    return text;
}

// ---- On the main window ----

TEST(MarkersMainWindowTest, TheMarkerCommandsOnTheRunningMainWindow)
{
    TempFolder folder;
    const fs::path built = VM_PROGRAM_DIR;
    fs::create_directories(folder.Path() / "Datas" / "Tips");
    fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
    const CString settings = folder.File("LogConfig.dat");
    CQorEditorApp::WriteDefaultSettings(settings);
    // Without this setting the start-up would ask for a language first, and no answer is queued
    // for that.
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
    WindowTestDriver driver(1280, 800);
    DialogDriver dialogs(driver);
    CQorEditorApp app;
    app.m_fnProgramFolder = [&] { return folder.Folder(); };
    app.m_fnStartEngine = [](const CString&) {};
    driver.SetAutoAdvance(true);

    // Set at the end of the callback. A failed ASSERT leaves only the callback, not the test, so
    // this flag is what shows that the whole body ran.
    bool ran = false;
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG)
        .Do([&](HWND window) {
            // FromHandlePermanent finds only a window object the program itself attached, never a
            // temporary wrapper, so the cast reaches the real main window and its members.
            auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(main, nullptr);
            CQorProjManager& project = main->m_projManager;
            CMarkersDlg& markers = main->m_dlgDataMan.m_dlgMarkers;
            ASSERT_NE(markers.GetSafeHwnd(), nullptr);
            EXPECT_EQ(markers.m_hTimelineWnd, main->m_dlgTimeline.GetSafeHwnd());
            EXPECT_EQ(markers.m_strMarkerFile, project.m_markerPath);
            SpyDlg spy;
            ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
            // Registered before the first command, so that the manager's broadcasts reach the spy
            // as they reach the program's own views.
            project.AddView(spy.GetSafeHwnd());
            AddClips(project, 100000);

            // Add twice: Marker1 and Marker2, both in the file; the second is current.
            project.m_currentTime = 20000;
            // OnAdd places the marker at the manager's current time, which is why each call is
            // preceded by setting it: 20000 ms shows as "20.000".
            markers.OnAdd();
            project.m_currentTime = 61500;
            markers.OnAdd();
            EXPECT_EQ(RowTexts(markers.m_listMarkers, 0), (std::vector<std::string>{"Marker1", "Marker2"}));
            EXPECT_EQ(RowTexts(markers.m_listMarkers, 1), (std::vector<std::string>{"20.000", "61.500"}));
            EXPECT_EQ(FileNames(project.m_markerPath), (std::vector<std::string>{"Marker1", "Marker2"}));
            EXPECT_EQ(project.m_currentMarker, 1);

            // Remove current: the second goes, the file follows, no marker is current.
            markers.OnDel();
            EXPECT_EQ(FileNames(project.m_markerPath), (std::vector<std::string>{"Marker1"}));
            EXPECT_EQ(project.m_currentMarker, -1);
            // The removal above left no marker current and none selected, so the second OnDel has
            // nothing to act on and must ask for a selection.
            auto box = AnswerBox(dialogs);
            markers.OnDel();
            EXPECT_EQ(*box, "Please select an item.");

            // Rename: the current marker in dialog 208, an empty name.
            project.m_currentTime = 40000;
            // Only Marker1 is left, so the new marker takes the name Marker2 again, as the
            // dialog's name field shows below.
            markers.OnAdd();
            dialogs.AnswerDialog(IDD_MARKERPROPERTY)
                .Do([&](HWND dialog) {
                    char name[32] = {};
                    ::GetDlgItemTextA(dialog, IDC_MARKPROP_NAME, name, sizeof name);
                    EXPECT_STREQ(name, "Marker2");
                })
                .SetText(IDC_MARKPROP_NAME, "")
                .SetText(IDC_MARKPROP_MEMO, "the interview")
                .Press(IDOK);
            markers.OnProperties();
            // This reference may be used only until the next OnAdd, because adding to the list can
            // move its items.
            const MarkerItem& renamed = project.m_markers[1];
            EXPECT_EQ(renamed.record.NameLength(), 0);
            EXPECT_STREQ(renamed.name.GetString(), "") << "a buffer holding only the terminator";
            EXPECT_EQ(renamed.memo, "the interview");
            EXPECT_EQ(FileNames(project.m_markerPath), (std::vector<std::string>{"Marker1", ""}));

            // Split by all markers: the current track's clip at the three times, in order.
            project.m_currentTime = 80000;
            markers.OnAdd();
            // Emptied so that the comparison covers this one command and nothing broadcast
            // earlier.
            spy.splits.clear();
            markers.OnSplitAll();
            EXPECT_EQ(spy.splits, (std::vector<std::pair<WPARAM, LPARAM>>{{20000, 0}, {40000, 0}, {80000, 0}}));
            // Three cuts in the 0 to 100000 clip give four pieces. Each later cut falls in the
            // piece the previous one left on the right: 40000 lies in {20000, 100000}, then 80000
            // in {40000, 100000}.
            EXPECT_EQ(ClipSpans(project, 0), (std::vector<std::pair<int64_t, int64_t>>{
                                                  {0, 20000}, {20000, 40000}, {40000, 80000}, {80000, 100000}}));
            EXPECT_EQ(ClipSpans(project, 1).size(), 1u) << "the other track is left alone";

            // Go to the current marker: the time moves, the views are told.
            project.m_currentTime = 5000;
            spy.commits = 0;
            // The marker added last, at 80000, is still current, so the time must jump there from
            // 5000.
            markers.GoToSelectedMarker();
            EXPECT_EQ(project.m_currentTime, 80000);
            EXPECT_EQ(spy.commits, 1);

            // The spy is local to this callback, so its window has to go before the object does.
            spy.DestroyWindow();
            ran = true;
            // The answer is queued before the click, because the click opens the exit confirmation
            // and returns only after it is closed.
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
            driver.Click(window, main->HitRect(0).CenterPoint());
        });
    // The main window runs as a modal dialog inside InitInstance, so everything in the callback
    // has happened by the time this returns. FALSE tells the framework not to start a message loop
    // afterwards.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    app.ExitInstance();
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_FALSE(driver.Stalled());
}

// ---- In the container, beside the timeline pane ----

class MarkersDlgTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // The order matters: the project paths are set before the page is given the marker file, the
    // host exists before its children, and the timeline pane has its window before the container
    // that passes its handle to the markers page.
    void SetUp() override
    {
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        manager.CreateDefaultTimeline();
        manager.SetProjectPaths(folder.Folder(), "p");
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 600, 600);
        host.ShowWindow(SW_SHOW);
        timeline.m_pProjManager = &manager;
        ASSERT_TRUE(timeline.Create(IDD_TIMELINE, &host));
        timeline.MoveWindow(400, 0, 200, 600);
        container.m_pProjManager = &manager;
        container.m_pTimeline = &timeline;
        container.m_strProgramFolder = folder.Folder();
        container.m_strLibraryFile = folder.File("Medias.mlb");
        ASSERT_TRUE(container.Create(IDD_DATAMAN, &host));
        container.MoveWindow(0, 0, 200, 560);
        container.ShowWindow(SW_SHOW);
        Page().m_strMarkerFile = manager.m_markerPath;
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        manager.AddView(spy.GetSafeHwnd());
        driver.Pump();
    }
    void TearDown() override
    {
        // Children go before the host that owns them, and the container before the timeline pane
        // it points to.
        container.DestroyWindow();
        timeline.DestroyWindow();
        spy.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
    }

    CMarkersDlg& Page() { return container.m_dlgMarkers; }
    void AddAt(int64_t time)
    {
        manager.m_currentTime = time;
        Page().OnAdd();
    }
    // The page shown where the container shows its pages.
    void ShowPage()
    {
        // The container starts with this page hidden, so tests that use the mouse or take a
        // picture have to show it first.
        Page().MoveWindow(&container.m_rcPage, TRUE);
        Page().ShowWindow(SW_SHOW);
        driver.Pump();
    }

    TempFolder folder;
    // Members are built in this order and destroyed in reverse: the dialog driver needs the window
    // driver, and the dialogs hold pointers to the manager, so both must outlive their users.
    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    CDialog host{IDD_PICKCOLOR};
    CTimelineDlg timeline;
    CDataManDlg container{nullptr};
    SpyDlg spy;
};

TEST_F(MarkersDlgTest, RowsShowNameAndSecondsAndFollowTheMarkers)
{
    EXPECT_FALSE(Page().IsWindowVisible());
    EXPECT_EQ(Page().m_hTimelineWnd, timeline.GetSafeHwnd());
    // Names follow the order of adding and rows follow time, so the marker added second, at 2000,
    // is Marker2 but stands in row 0.
    AddAt(61500);
    AddAt(2000);
    AddAt(90125);
    CListCtrl& list = Page().m_listMarkers;
    EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"Marker2", "Marker1", "Marker3"}));
    EXPECT_EQ(RowTexts(list, 1), (std::vector<std::string>{"2.000", "61.500", "90.125"}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2) << "the new marker's row";

    // 697 and 694 select rows; a click makes a marker current and tells the views.
    manager.NotifyViews(WM_USER + 697, 0, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    manager.m_currentMarker = 1;
    // Here the message carries 0, yet row 1 is selected: 694 follows m_currentMarker, while 697
    // takes the row from its first parameter. Getting 1 as the first selected row also shows that
    // row 0 was deselected.
    manager.NotifyViews(WM_USER + 694, 0, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    ShowPage();
    RECT row{};
    list.GetItemRect(2, &row, LVIR_BOUNDS);
    spy.selected.clear();
    driver.Click(list.GetSafeHwnd(), CPoint(row.left + 20, (row.top + row.bottom) / 2));
    EXPECT_EQ(manager.m_currentMarker, 2);
    EXPECT_EQ(spy.selected, (std::vector<WPARAM>{2}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);

    // A double click edits the row's marker; Cancel changes nothing.
    dialogs.AnswerDialog(IDD_MARKERPROPERTY)
        .Do([&](HWND dialog) { EXPECT_TRUE(driver.SavePng(dialog, OutputPng("marker-property.png"))); })
        .SetText(IDC_MARKPROP_NAME, "Intro")
        .Press(IDCANCEL);
    driver.DoubleClick(list.GetSafeHwnd(), CPoint(row.left + 20, (row.top + row.bottom) / 2));
    // No pending answer means that the double click did open the dialog; otherwise the unchanged
    // name below would prove nothing.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(manager.m_markers[2].name, "Marker3");
    dialogs.AnswerDialog(IDD_MARKERPROPERTY).SetText(IDC_MARKPROP_NAME, "Outro").SetText(IDC_MARKPROP_MEMO, "end").Press(IDOK);
    driver.DoubleClick(list.GetSafeHwnd(), CPoint(row.left + 20, (row.top + row.bottom) / 2));
    EXPECT_EQ(list.GetItemText(2, 0), "Outro");
    EXPECT_EQ(list.GetItemText(2, 2), "end");
    EXPECT_EQ(FileNames(manager.m_markerPath), (std::vector<std::string>{"Marker2", "Marker1", "Outro"}));
    // In a column wide enough for all three columns, in the clip bin's place.
    container.MoveWindow(0, 0, 460, 360);
    container.m_dlgClipBin.ShowWindow(SW_HIDE);
    Page().MoveWindow(&container.m_rcPage, TRUE);
    driver.Pump();
    EXPECT_TRUE(driver.SavePng(Page().GetSafeHwnd(), OutputPng("markers-page.png")));

    // Markers read in without a notice reach the list before a command acts.
    MarkerItem read;
    read.name = "Read";
    read.record.SetTime(5000);
    // Pushed straight into the manager, so the list still has three rows while marker 3 is
    // current. OnDel has to bring the list up to date first, or there would be no row 3 to delete.
    manager.m_markers.push_back(read);
    manager.m_currentMarker = 3;
    Page().OnDel();
    EXPECT_EQ(RowTexts(list, 0), (std::vector<std::string>{"Marker2", "Marker1", "Outro"}));
}

TEST_F(MarkersDlgTest, DeletingKeepsTheCurrentMarkerOnItsMarker)
{
    AddAt(1000);
    AddAt(2000);
    AddAt(3000);
    CListCtrl& list = Page().m_listMarkers;
    // Row 0 deleted while marker 2 is current: the current index follows it.
    manager.NotifyViews(WM_USER + 697, 0, 0);
    manager.m_currentMarker = 2;
    // OnDel removes the selected row, 0, not the current marker, 2. The markers behind it move up
    // by one, so the current index must drop to 1 to stay on the marker at 3000.
    Page().OnDel();
    EXPECT_EQ(manager.m_currentMarker, 1);
    EXPECT_EQ(manager.m_markers[1].record.Time(), 3000);
    // A row after the current one leaves it.
    manager.NotifyViews(WM_USER + 697, 1, 0);
    manager.m_currentMarker = 0;
    Page().OnDel();
    EXPECT_EQ(manager.m_currentMarker, 0);
    EXPECT_EQ(RowTexts(list, 1), (std::vector<std::string>{"2.000"}));
    // Del all: no rows, no markers, an empty file, none current.
    Page().SendMessage(WM_COMMAND, ID_MARK_DELALL, 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(manager.m_markers.empty());
    // The file must be emptied as well, or the deleted markers would come back the next time it is
    // read.
    EXPECT_TRUE(ReadBytes(manager.m_markerPath).empty());
    EXPECT_EQ(manager.m_currentMarker, -1);
}

TEST_F(MarkersDlgTest, SplittingEveryTrackAtEveryMarkerOrTheSelectedOnes)
{
    AddClips(manager, 50000);
    AddAt(10000);
    AddAt(20000);
    AddAt(30000);
    Page().SendMessage(WM_COMMAND, ID_MARK_SPLITTRACKSALL, 0);
    EXPECT_EQ(spy.splits, (std::vector<std::pair<WPARAM, LPARAM>>{{10000, -1}, {20000, -1}, {30000, -1}}));
    for (int track : {0, 1})
        EXPECT_EQ(ClipSpans(manager, track).size(), 4u) << "every track, split once per marker";

    // The selected rows only: rows 0 and 2 of a fresh clip on the current track.
    manager.GetCurrentTimeline()->tracks[0].clips.clear();
    manager.GetCurrentTimeline()->tracks[1].clips.clear();
    AddClips(manager, 50000);
    spy.splits.clear();
    CListCtrl& list = Page().m_listMarkers;
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The last argument is the mask of bits to change, so a state of 0 with this mask deselects
    // the row. All three rows are set, so the result does not depend on what adding the markers
    // left selected.
    list.SetItemState(1, 0, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    manager.m_currentTrack = 1;
    Page().SendMessage(WM_COMMAND, ID_MARK_SPLITSELECTED, 0);
    EXPECT_EQ(spy.splits, (std::vector<std::pair<WPARAM, LPARAM>>{{10000, 1}, {30000, 1}}));
    // There is no cut at 20000, since row 1 is not selected, so the middle piece runs from 10000
    // to 30000.
    EXPECT_EQ(ClipSpans(manager, 1), (std::vector<std::pair<int64_t, int64_t>>{{0, 10000}, {10000, 30000}, {30000, 50000}}));
    EXPECT_EQ(ClipSpans(manager, 0).size(), 1u);
}

TEST_F(MarkersDlgTest, TheMenuIconHintAndMenu)
{
    ShowPage();
    const CRect icon = Page().m_rcMenuButton;
    EXPECT_EQ(icon, CRect(0, 0, 24, 24));
    CRect list;
    Page().m_listMarkers.GetWindowRect(&list);
    // The list's rectangle comes in screen coordinates and has to be converted before it can be
    // compared with margins in the page: 20 at the sides and bottom, 34 at the top to leave room
    // for the icon.
    Page().ScreenToClient(&list);
    CRect client;
    Page().GetClientRect(&client);
    EXPECT_EQ(list, CRect(20, 34, client.right - 20, client.bottom - 20));

    driver.MoveMouse(Page().GetSafeHwnd(), icon.CenterPoint());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip, "Mark menu");
    CRect shown;
    app.m_dlgHelpTip.GetWindowRect(&shown);
    CPoint below(icon.left, icon.bottom + 1);
    Page().ClientToScreen(&below);
    EXPECT_EQ(shown.TopLeft(), below);
    // x = 120 is well to the right of the 24 pixel icon. The hint goes away by timer rather than
    // on the move itself, so the clock is advanced before checking.
    driver.MoveMouse(Page().GetSafeHwnd(), CPoint(120, 12));
    driver.Advance(80);
    EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible());
    EXPECT_EQ(Page().m_nHoverTimer, -1);

    // Chosen in advance, because the click opens the menu and waits there until an item is picked.
    driver.ChooseMenuItem(ID_MARK_ADD);
    driver.Click(Page().GetSafeHwnd(), icon.CenterPoint());
    EXPECT_EQ(driver.MenuMisses(), 0);
    EXPECT_EQ(manager.m_markers.size(), 1u);
    EXPECT_EQ(Page().m_listMarkers.GetItemCount(), 1);
}

TEST_F(MarkersDlgTest, WithoutAWindowNothingIsSelectedAndAFailedWriteSaysSo)
{
    // This page never gets a window, so it has no list to take a selection from. The manager does
    // hold a marker, which shows that the commands refuse for lack of a selected row, not of
    // markers.
    CMarkersDlg bare;
    bare.m_pProjManager = &manager;
    bare.m_strMarkerFile = manager.m_markerPath;
    AddAt(1000);
    for (auto command : {&CMarkersDlg::OnDel, &CMarkersDlg::OnProperties, &CMarkersDlg::GoToSelectedMarker,
                         &CMarkersDlg::OnSplitSelected}) {
        auto box = AnswerBox(dialogs);
        (bare.*command)();
        EXPECT_EQ(*box, "Please select an item.");
    }
    EXPECT_EQ(manager.m_markers.size(), 1u);

    // An edit saved with the file capped: the old file stays and the page says so.
    AddAt(2000);
    const Bytes before = ReadBytes(manager.m_markerPath);
    ASSERT_FALSE(before.empty());
    manager.m_markers[0].memo = CString(std::string(4000, 'm'));
    // The record stores the memo's length apart from its text, so both are set. At 4000 bytes the
    // memo alone exceeds the 1000 byte limit used below, so the write cannot succeed.
    manager.m_markers[0].record.SetMemoLength(4000);
    auto box = AnswerBox(dialogs);
    manager.NotifyViews(WM_USER + 697, 0, 0);
    dialogs.AnswerDialog(IDD_MARKERPROPERTY).Press(IDOK);
    // The child works on its own copy of memory, so the text it collects never reaches this
    // process. It is compared inside the child and passed back as the exit code: 1 for the
    // expected message, 0 for another or none, -1 if the child ended abnormally.
    const int said = RunWithFileSizeLimit(1000, [&] {
        Page().OnProperties();
        return *box == "It is failed." ? 1 : 0;
    });
    EXPECT_EQ(said, 1);
    // Unlike memory, the file is shared with the child, so this process can see that the failed
    // save left the old bytes in place.
    EXPECT_EQ(ReadBytes(manager.m_markerPath), before);
}

} // namespace
