// The preview pane at 640 pixels wide: its layout and colours, the time
// text, the player chosen by extension (with hostile names that must not
// reach a shell), the transport commands, seeking by click and drag, the
// volume, hints, the stop notice of the play clock and full screen. Its
// picture is written to "preview-pane.png".
#include "Vidmeld/Players/PlayWinDlg.h"

#include "Vidmeld/Players/PlayCtrlDlg.h"

#include "ReUse/kvtTimeline/ProjectServices.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Players/tests/PlayerTestSupport.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/WinMM/MMSystem.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The pane's parent notes the full-screen notices.
class PaneHostDlg : public CDialog {
public:
    PaneHostDlg() : CDialog(IDD_PICKCOLOR) {}
    // The WPARAM of each full-screen notice in order of arrival: 1 when the pane goes to full
    // screen, 0 when it comes back.
    std::vector<WPARAM> fullScreen;

protected:
    LRESULT OnFullScreen(WPARAM wParam, LPARAM)
    {
        fullScreen.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaneHostDlg, CDialog)
    ON_MESSAGE(CPlayWinDlg::kMsgFullScreen, OnFullScreen)
END_MESSAGE_MAP()

// Notes the broadcasts of the pane's manager and delivers them.
class SpyMessenger : public ViewMessenger {
public:
    BOOL IsWindow(HWND window) override { return ::IsWindow(window); }
    // Recorded before delivery, so a broadcast sent from inside a handler stands after the one
    // that caused it. The message still reaches the real window, so the pane reacts as it would in
    // the program.
    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        sent.emplace_back(message, wParam, lParam);
        return ::SendMessage(window, message, wParam, lParam);
    }
    // Compares the message number alone, whatever the parameters; each match adds 1 through the
    // bool.
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& s : sent)
            n += std::get<0>(s) == message;
        return n;
    }
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> sent;
};

// The child processes of this process.
size_t ChildProcesses()
{
    // Linux lists children per thread, under the thread that started them, so the lists of all
    // threads are added up. A "children" file that cannot be opened adds nothing.
    size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        std::string pid;
        while (in >> pid)
            ++count;
    }
    return count;
}

// Full paths of files and folders at every depth. As a sorted set, two listings compare equal
// whatever order the directory walk gives.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

class PreviewPaneTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // The order matters: program data and folders are in place before the pane is created, and the
    // messenger is set before the default timeline is made. The pane gets its manager, player and
    // folders before Create, so its initialisation can already use them.
    void SetUp() override
    {
        playertest::StartMediaEngine();
        playertest::CopyPaneData(program.Path());
        app.m_strProgramFolder = program.Folder();
        app.m_strTempFolder = temp.Folder();
        // The hint test reads this window's text and visibility, so it must exist before the
        // cursor moves over a button.
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        InstallApplicationServices(manager, effects);
        manager.SetViewMessenger(&spy);
        manager.m_programFolder = program.Folder();
        manager.m_tempFolder = temp.Folder();
        manager.CreateDefaultTimeline();
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        // Host and pane have the same size and the pane sits at the host's origin, so a pixel of
        // the host's picture has the same coordinates in the pane.
        host.MoveWindow(0, 0, 640, 480);
        host.ShowWindow(SW_SHOW);
        pane.m_pProjManager = &manager;
        pane.m_pPlayer = &compositor;
        pane.m_strProgramFolder = program.Folder();
        pane.m_strTempFolder = temp.Folder();
        pane.m_strPlayerFolder = program.Folder();
        ASSERT_TRUE(pane.Create(IDD_PLAYWIN, &host));
        pane.MoveWindow(0, 0, 640, 480);
        pane.m_rcNormal.SetRect(0, 0, 640, 480);
        pane.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        // Playback stops while the pane still has a window, and the child window goes before its
        // parent.
        pane.OnPlayControl(CPlayWinDlg::kStop);
        pane.DestroyWindow();
        host.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        manager.SetViewMessenger(nullptr);
        // The master gain is not a member of the fixture and the volume test changes it, so full
        // gain is put back for the next test.
        WaveOutSetMasterGain(65535);
    }

    // A one-clip project of a 4-second test video at 15 frames per second.
    void VideoProject()
    {
        ASSERT_TRUE(playertest::MakeVideo(media.Path() / "clip.mp4", "testsrc2", 4));
        ASSERT_TRUE(manager.NewProjectFromMedia(media.File("clip.mp4")));
        ASSERT_GT(manager.GetTimelineDuration(), 0);
    }

    // Goes straight to the pane's window procedure with client coordinates and returns once it is
    // handled, so a test can check the state on the next line.
    void Send(UINT message, WPARAM wParam, CPoint point)
    {
        ::SendMessage(pane.GetSafeHwnd(), message, wParam, MAKELPARAM(point.x, point.y));
    }

    WindowPicture Render()
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a picture.
        WindowPicture shot;
        EXPECT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
        return shot;
    }

    // Members are destroyed in reverse order: the pane first, then its host, the compositor and
    // the manager, with the effects, the spy and these folders outliving them. Keep objects that
    // are pointed to above those that point to them.
    testfiles::TempFolder program{"vidmeld-prog"};
    testfiles::TempFolder temp{"vidmeld-temp"};
    testfiles::TempFolder media{"vidmeld-media"};
    WindowTestDriver driver{1280, 800};
    CQorEditorApp app;
    SpyMessenger spy;
    CFrameEffects effects;
    CQorProjManager manager;
    CProjPlayer compositor;
    PaneHostDlg host;
    CPlayWinDlg pane;
};

TEST_F(PreviewPaneTest, LayoutAndColoursAt640PixelsWide)
{
    // The first four buttons are 24 wide with gaps of 10, so their left edges lie 34 apart,
    // starting at 13.
    const int lefts[4] = {13, 47, 81, 115};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pane.m_rcButtons[i].left, lefts[i]) << i;
        EXPECT_EQ(pane.m_rcButtons[i].Width(), 24) << i;
    }
    EXPECT_EQ(pane.m_rcTime.left, 508);
    EXPECT_EQ(pane.m_rcTime.right, 628);
    EXPECT_EQ(pane.m_rcButtons[4].left, 372);
    EXPECT_EQ(pane.m_rcButtons[4].right, 396);
    // The volume button is 48 wide, twice the others; the click's place along it sets the volume.
    EXPECT_EQ(pane.m_rcButtons[5].left, 406);
    EXPECT_EQ(pane.m_rcButtons[5].right, 454);
    // Margins of 20 at the left, top and right, and 45 below: 640 - 20 = 620 and 480 - 45 = 435.
    // The same margins hold in full screen.
    EXPECT_EQ(pane.m_rcVideo, CRect(20, 20, 620, 435));
    EXPECT_EQ(pane.m_rcSeekBar, CRect(13, 441, 628, 445));
    EXPECT_EQ(pane.m_arrTips.GetSize() >= 6, true);
    EXPECT_TRUE(pane.m_pButtonImage && pane.m_pFullScreenIcon && pane.m_pExitFullScreenIcon);

    VideoProject();
    // Half the length puts the knob in the middle of the bar, where its colour is sampled below.
    manager.m_currentTime = manager.GetTimelineDuration() / 2;
    manager.CommitSelection();
    pane.Invalidate();
    WindowPicture shot = Render();
    // Each sample lies in another part: the side margin, the two shades of the top margin, the gap
    // between video and seek bar, the bottom strip, and the bar away from the knob.
    EXPECT_EQ(shot.Pixel(5, 100), RGB(64, 64, 64));
    EXPECT_EQ(shot.Pixel(300, 3), RGB(122, 122, 122));
    EXPECT_EQ(shot.Pixel(300, 15), RGB(31, 31, 31));
    EXPECT_EQ(shot.Pixel(300, 437), RGB(130, 130, 130));
    EXPECT_EQ(shot.Pixel(300, 475), RGB(38, 38, 38));
    EXPECT_EQ(shot.Pixel(200, 443), RGB(112, 112, 112));
    // The bar starts at 13 and is 615 wide; 615 / 2 is 307 in whole numbers, so the knob's centre
    // is at 320.
    const int knob = 13 + 615 / 2;
    EXPECT_EQ(shot.Pixel(knob, 443), RGB(20, 20, 20));
    // The picture shows in the video rectangle.
    EXPECT_NE(shot.Pixel(320, 230), RGB(64, 64, 64));
    // Black is what the rectangle shows without a frame, so it is ruled out as well as the grey
    // ground.
    EXPECT_NE(shot.Pixel(320, 230), RGB(0, 0, 0));
    ASSERT_TRUE(SavePicturePng(shot, VM_TEST_OUTPUT_DIR "/preview-pane.png"));
}

TEST_F(PreviewPaneTest, TimeTextIsPositionSlashLength)
{
    // Hours, minutes, seconds and frame, without leading zeros. 3725500 ms is 1 h 2 min 5 s and
    // 500 ms; half a second at 15 frames is 7.5, cut to 7. Below, 999 ms at 30 frames is 29.97,
    // cut to 29, so the frame number stays under the rate.
    EXPECT_EQ(CPlayWinDlg::FormatTime(3725500, 15.0f), CString("1:2:5;7"));
    EXPECT_EQ(CPlayWinDlg::FormatTime(0, 15.0f), CString("0:0:0;0"));
    EXPECT_EQ(CPlayWinDlg::FormatTime(59999, 30.0f), CString("0:0:59;29"));
    VideoProject();
    // The rate is set here so that the expected frame number does not depend on what the new
    // project took from the video.
    manager.GetCurrentTimeline()->record.SetFramesPerSecond(15.0f);
    manager.m_currentTime = 1500;
    manager.CommitSelection();
    const CString length = CPlayWinDlg::FormatTime(manager.GetTimelineDuration(), 15.0f);
    EXPECT_EQ(pane.TimeText(), CString("0:0:1;7/") + length);
}

TEST_F(PreviewPaneTest, AShorterTimeTextRepaintsWhatTheWiderBoxCovered)
{
    VideoProject();
    manager.GetCurrentTimeline()->record.SetFramesPerSecond(30.0f);
    pane.m_rcTime.left = pane.m_rcTime.right - 40; // every text needs more
    CClientDC dc(&pane);
    // At 30 frames per second 3966 ms reads "0:0:3;28", one digit more than "0:0:0;0" for position
    // 0. The right edge stays, so the shorter text starts further right and uncovers a strip on
    // its left.
    pane.m_nPosition = 3966;
    pane.DrawTimeText(&dc);
    const CRect wide = pane.m_rcTimeShown;
    // Clears what is pending, so the update rectangle read below comes from the second drawing
    // alone.
    pane.ValidateRect(nullptr);
    pane.m_nPosition = 0;
    pane.DrawTimeText(&dc);
    const CRect narrow = pane.m_rcTimeShown;
    ASSERT_GT(narrow.left, wide.left);
    CRect update;
    ASSERT_TRUE(::GetUpdateRect(pane.GetSafeHwnd(), &update, FALSE)) << "nothing left to repaint";
    // The strip from the old left edge to the new one must be in the update, or remains of the
    // longer text would stay on the pane.
    EXPECT_LE(update.left, wide.left);
    EXPECT_GE(update.right, narrow.left);
    // The same text again leaves nothing to repaint.
    pane.ValidateRect(nullptr);
    pane.DrawTimeText(&dc);
    EXPECT_FALSE(::GetUpdateRect(pane.GetSafeHwnd(), &update, FALSE));
}

TEST_F(PreviewPaneTest, EachExtensionGoesToItsPlayer)
{
    // Taken before any file is opened, to be compared at the end of the test.
    const auto before = FilesIn(temp.Path());
    const size_t children = ChildProcesses();
    // The choice goes by name only; none of these files exists. Project extensions match in any
    // letter case, but "qor" only in lower case, so "f.QOR" falls to the media player.
    struct Case {
        const char* name;
        char player; // 'c' compositor, 'r' recording player, 'm' media player, '-' nothing
    } cases[] = {
        {"", 'c'},
        {"a.vdprj", 'c'},
        {"b.VDPRJ", 'c'},
        {"c.vdproj", 'c'},
        {"d.VdProj", 'c'},
        {"e.qor", 'r'},
        {"f.QOR", 'm'},
        {"g.mp4", 'm'},
        {"h.png", '-'},
        {"with blanks & \"quotes\" $(touch pwned).mp4", 'm'},
        {"semi;colon `tick`.avi", 'm'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty name must stay an empty path, which means the project itself, and not become
        // the folder's path.
        const CString path = c.name[0] ? media.File(c.name) : CString();
        // The traces of the previous case are wiped first: the compositor's text 3, the media
        // player's file and the recording player's path. Otherwise an old value could pass for a
        // new one.
        compositor.m_texts[3] = "";
        pane.MediaPlayer().Stop();
        pane.m_dlgPlayer.m_strMediaPath = "";
        pane.OpenMedia(path, 0);
        // Each player is compared with the expected letter both ways, so the chosen one must have
        // taken the file and the other two must not. For '-' all three stay untouched.
        EXPECT_EQ(compositor.m_texts[3] == program.Folder(), c.player == 'c');
        // Two empty strings are equal, so without the second condition the empty path would count
        // as taken by this player.
        EXPECT_EQ(pane.m_dlgPlayer.m_strMediaPath == path && !path.IsEmpty(), c.player == 'r');
        EXPECT_EQ(pane.MediaPlayer().Path() == path && !path.IsEmpty(), c.player == 'm');
        if (c.player == 'm') {
            EXPECT_TRUE(pane.m_wndFFPlay.IsWindowVisible());
        }
        if (c.player == 'r') {
            EXPECT_TRUE(pane.m_dlgPlayer.IsWindowVisible());
        }
        compositor.Stop();
        pane.OnPlayControl(CPlayWinDlg::kStop);
    }
    // A real video under a hostile name plays in process.
    const std::string hostile = "clip & \"quoted\" $(touch pwned) 'x'.mp4";
    ASSERT_TRUE(playertest::MakeVideo(media.Path() / hostile, "testsrc2", 2));
    pane.PlayFile(media.File(hostile));
    EXPECT_TRUE(pane.MediaPlayer().IsPlaying());
    EXPECT_EQ(pane.m_bStarted, 1);
    // One command toggles: the first call pauses the running video, the second lets it go on.
    pane.OnPlayControl(CPlayWinDlg::kPlayPause);
    EXPECT_TRUE(pane.MediaPlayer().IsPaused());
    pane.OnPlayControl(CPlayWinDlg::kPlayPause);
    EXPECT_FALSE(pane.MediaPlayer().IsPaused());
    pane.OnPlayControl(CPlayWinDlg::kStop);
    EXPECT_FALSE(pane.MediaPlayer().IsPlaying());
    // Nothing ran through a shell: no file appeared and no process started.
    EXPECT_EQ(FilesIn(temp.Path()), before);
    EXPECT_FALSE(fs::exists(media.Path() / "pwned"));
    // The working folder, where a shell started by this process would have run the "touch".
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(ChildProcesses(), children);
}

TEST_F(PreviewPaneTest, TheMediaHostCoversTheVideoRectangleAndTheControlBarLoads)
{
    // The file does not exist, yet the host window is shown all the same.
    pane.OpenMedia(media.File("missing.mkv"), 0);
    ASSERT_TRUE(pane.m_wndFFPlay.IsWindowVisible());
    EXPECT_FALSE(pane.m_dlgPlayer.IsWindowVisible());
    WindowPicture shot = Render();
    // Grey just inside two opposite corners shows that the host window covers the whole rectangle;
    // the pane alone would paint it black without a frame.
    EXPECT_EQ(shot.Pixel(pane.m_rcVideo.left + 3, pane.m_rcVideo.top + 3), RGB(64, 64, 64));
    EXPECT_EQ(shot.Pixel(pane.m_rcVideo.right - 3, pane.m_rcVideo.bottom - 3), RGB(64, 64, 64));
    CPlayCtrlDlg bar;
    ASSERT_TRUE(bar.Create(IDD_PLAYCTRL, &host));
    bar.DestroyWindow();
}

TEST_F(PreviewPaneTest, ACalloutListDrawsTheCalloutsActiveAtTheStartTime)
{
    CalloutItem callout;
    // Active from 1000 to 3000 ms: the start time 1500 falls inside, 5000 after the end.
    callout.record.SetStart(1000);
    callout.record.SetDuration(2000);
    callout.record.SetKindIdentifier(kCalloutKindTextBox);
    callout.record.SetRect({10, 10, 50, 20});
    callout.SetText("Note");
    manager.m_callouts.push_back(callout);
    for (auto [start, shown] : {std::pair<int64_t, bool>{1500, true}, {5000, false}}) {
        // Neither result the pane can give here (0 for the first callout, -1 for none), so a call
        // that leaves the field alone fails.
        manager.m_firstActiveCallout = -2;
        pane.OpenMedia(media.File("list.cot"), start);
        EXPECT_EQ(manager.m_firstActiveCallout, shown ? 0 : -1) << start;
    }
    EXPECT_EQ(compositor.m_project, &manager);
    EXPECT_TRUE(compositor.m_texts[3].IsEmpty()); // nothing was played
    EXPECT_FALSE(pane.MediaPlayer().IsPlaying());
}

TEST_F(PreviewPaneTest, TransportBackForwardSeekAndVolume)
{
    VideoProject();
    const int64_t length = manager.GetTimelineDuration();
    manager.m_currentTime = 30;
    pane.OnPlayControl(CPlayWinDlg::kBack);
    // The step stops at the ends of the timeline: from 30 it goes to 0, not below, and from 10
    // before the end it goes to the length, not beyond.
    EXPECT_EQ(manager.m_currentTime, 0);
    manager.m_currentTime = length - 10;
    pane.OnPlayControl(CPlayWinDlg::kForward);
    EXPECT_EQ(manager.m_currentTime, length);
    pane.OnPlayControl(17); // nothing
    // A click at the seek bar's left edge.
    manager.m_currentTime = 4000;
    spy.sent.clear();
    driver.Click(pane.GetSafeHwnd(), CPoint(pane.m_rcSeekBar.left, pane.m_rcSeekBar.top + 1));
    EXPECT_EQ(manager.m_currentTime, 0);
    // One click commits once; the list was cleared just before, so earlier broadcasts do not
    // count.
    EXPECT_EQ(spy.Count(kMsgSelectionCommitted), 1);
    // The middle of the bar.
    driver.Click(pane.GetSafeHwnd(), CPoint(pane.m_rcSeekBar.CenterPoint().x, pane.m_rcSeekBar.top));
    // One pixel of the bar is about 6.5 ms of a 4-second clip, so a hundredth of the length, about
    // 40 ms, leaves room for rounding.
    EXPECT_NEAR(double(manager.m_currentTime), double(length) / 2, double(length) / 100);
    // The left edge of the volume button: our own output's volume 0.
    WaveOutSetMasterGain(65535);
    driver.Click(pane.GetSafeHwnd(), CPoint(pane.m_rcButtons[5].left, pane.m_rcButtons[5].CenterPoint().y));
    EXPECT_EQ(pane.m_fVolume, 0.0f);
    EXPECT_EQ(WaveOutGetMasterGain(), 0u);
    // 36 of the button's 48 pixels is 0.75.
    driver.Click(pane.GetSafeHwnd(), CPoint(pane.m_rcButtons[5].left + 36, pane.m_rcButtons[5].CenterPoint().y));
    EXPECT_NEAR(pane.m_fVolume, 0.75f, 0.001f);
    EXPECT_GT(WaveOutGetMasterGain(), 0u);
}

TEST_F(PreviewPaneTest, PlayingAProjectTakesItsLengthForTheKnob)
{
    VideoProject();
    const int64_t length = manager.GetTimelineDuration();
    // Without this difference the check after PlayFile would prove nothing.
    ASSERT_NE(pane.m_nLength, length); // a new pane's length
    pane.PlayFile("");
    EXPECT_EQ(pane.m_nLength, length);
    // Stopped first, so that the position sent by hand below decides where the knob stands.
    pane.OnPlayControl(CPlayWinDlg::kStop);
    ::SendMessage(pane.GetSafeHwnd(), kMsgPlayPosition, kPlayPositionPlaying, LPARAM(length / 2));
    EXPECT_NEAR(pane.m_rcKnob.CenterPoint().x, pane.m_rcSeekBar.CenterPoint().x, 1);
}

TEST_F(PreviewPaneTest, DraggingTheKnobMovesTheCurrentTimeThroughTimerOne)
{
    VideoProject();
    manager.m_currentTime = 0;
    manager.CommitSelection();
    // Read after the commit at time 0, as the press must hit the knob to start a drag.
    const CPoint knob = pane.m_rcKnob.CenterPoint();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, knob);
    EXPECT_EQ(pane.m_bDragging, 1);
    const CPoint along(pane.m_rcSeekBar.left + pane.m_rcSeekBar.Width() / 4, pane.m_rcSeekBar.top + 1);
    Send(WM_MOUSEMOVE, MK_LBUTTON, along);
    EXPECT_EQ(manager.m_currentTime, 0); // not before the timer
    // Mouse moves only note the place; the timer applies it, and 35 ms is long enough for one
    // tick.
    driver.Advance(35);
    // The pane's own mapping gives the expected time, so rounding plays no part; a quarter of the
    // bar is near 1000 of 4000 ms.
    const int64_t expected = pane.PositionAtX(along.x, manager.GetTimelineDuration());
    EXPECT_EQ(manager.m_currentTime, expected);
    // Rules out that both times are equal merely because nothing moved from 0.
    EXPECT_GT(expected, 0);
    Send(WM_LBUTTONUP, 0, along);
    EXPECT_EQ(pane.m_bDragging, 0);
}

TEST_F(PreviewPaneTest, AnEmptyTimelinePaintsAndSeeks)
{
    ASSERT_EQ(manager.GetTimelineDuration(), 0);
    // A length of 0 must not be divided by: every place on the bar means time 0, and every time
    // puts the knob at the left edge.
    EXPECT_EQ(pane.PositionAtX(400, 0), 0);
    EXPECT_EQ(pane.KnobX(5000, 0), pane.m_rcSeekBar.left);
    manager.m_currentTime = 0;
    manager.CommitSelection();
    driver.Click(pane.GetSafeHwnd(), CPoint(pane.m_rcSeekBar.left + 200, pane.m_rcSeekBar.top + 1));
    EXPECT_EQ(manager.m_currentTime, 0);
    WindowPicture shot = Render();
    EXPECT_EQ(shot.Pixel(320, 200), RGB(0, 0, 0)); // no frame: the video rectangle is black
    EXPECT_EQ(shot.Pixel(pane.m_rcSeekBar.left, 443), RGB(20, 20, 20));
}

TEST_F(PreviewPaneTest, AHintShowsWhenTheCursorEntersAButtonNotWhileItMovesInside)
{
    const CRect play = pane.m_rcButtons[0];
    Send(WM_MOUSEMOVE, 0, CPoint(play.left + 2, play.top + 2));
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip, pane.m_arrTips[0]);
    // Hidden by hand, so that a hint shown again by the next move inside the same button would be
    // noticed.
    app.m_dlgHelpTip.HideTip();
    Send(WM_MOUSEMOVE, 0, CPoint(play.left + 8, play.top + 8));
    EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible());
    const CRect stop = pane.m_rcButtons[1];
    // Straight from one button to the next, with no move outside between them: the change of
    // button alone brings the new hint.
    Send(WM_MOUSEMOVE, 0, stop.CenterPoint());
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip, pane.m_arrTips[1]);
}

TEST_F(PreviewPaneTest, TheClocksStopNoticeResetsTheControlsAndCommits)
{
    VideoProject();
    // The state of a running playback is set by hand, so only the two notices sent below change
    // it.
    pane.m_bStarted = 1;
    pane.m_bPaused = 0;
    manager.m_currentTime = 2500;
    manager.m_playStateFlag = 0;
    spy.sent.clear();
    ::SendMessage(pane.GetSafeHwnd(), kMsgPlayPosition, kPlayPositionPlaying, 1200);
    EXPECT_EQ(manager.m_currentTime, 1200);
    EXPECT_EQ(pane.m_nPosition, 1200);
    ::SendMessage(pane.GetSafeHwnd(), kMsgPlayPosition, kPlayPositionStopped, 0);
    EXPECT_EQ(pane.m_bStarted, 0);
    EXPECT_EQ(pane.m_bPaused, 1);
    EXPECT_EQ(manager.m_currentTime, 0);
    EXPECT_EQ(manager.m_playStateFlag, 1);
    EXPECT_EQ(compositor.m_playing, 0);
    // The playing notice moves the time without a commit; the single one comes from the stop
    // notice.
    EXPECT_EQ(spy.Count(kMsgSelectionCommitted), 1);
    // Ignored while the compositor does not notify.
    compositor.m_notify = 0;
    ::SendMessage(pane.GetSafeHwnd(), kMsgPlayPosition, kPlayPositionPlaying, 900);
    EXPECT_EQ(manager.m_currentTime, 0);
}

TEST_F(PreviewPaneTest, FullScreenTellsTheParentAndMovesTheTargets)
{
    pane.OnPlayControl(CPlayWinDlg::kFullScreen);
    ASSERT_EQ(host.fullScreen, std::vector<WPARAM>{1});
    CRect window;
    pane.GetWindowRect(&window);
    // The whole screen of the test driver, no longer the host's client area.
    EXPECT_EQ(window, CRect(0, 0, 1280, 800));
    EXPECT_EQ(pane.m_rcVideo, CRect(20, 20, 1260, 755));
    EXPECT_EQ(compositor.m_targetRect, pane.m_rcVideo);
    // The compositor and its clock each keep a target rectangle, and both must follow the new
    // layout.
    EXPECT_EQ(compositor.m_clock.m_targetRect, pane.m_rcVideo);
    pane.OnPlayControl(CPlayWinDlg::kFullScreen);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((host.fullScreen), (std::vector<WPARAM>{1, 0}));
    // Leaving full screen must make the pane a child of the host again, with its former layout.
    EXPECT_EQ(::GetParent(pane.GetSafeHwnd()), host.GetSafeHwnd());
    EXPECT_EQ(pane.m_rcVideo, CRect(20, 20, 620, 435));
    EXPECT_EQ(compositor.m_targetRect, CRect(20, 20, 620, 435));
}

} // namespace
