// The preview pane on a real X display (a private Xvfb), as a new user
// tries it: a top-level window holds the pane over a two-clip project;
// xdotool clicks play, then pause, then the seek bar. The screen's pixels
// show the picture advancing, the transport bar held, then the knob, the
// time and the picture at the clicked place, held while paused; the screens
// are written to "preview-xvfb-*.png" in the build folder.
#include "Vidmeld/Players/PlayWinDlg.h"

#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Players/tests/PlayerTestSupport.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDriving.h"

#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Presentation.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testwindows::PumpUntil;

class ScreenHostDlg : public CDialog {
public:
    ScreenHostDlg() : CDialog(IDD_PICKCOLOR) {}
};

// Time passing with the messages served: what holds still holds after it.
void Wait(int ms)
{
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

// Serves messages until the area shows another picture than it does now
// and has then held it (a still frame decoded and drawn).
template <typename Step> bool NewPictureAfter(const CRect& area, Step step)
{
    const std::vector<BYTE> before = xvfbdriving::AreaPixels(area);
    step();
    return xvfbdriving::ChangedFrom(area, before);
}

// The screen's pixels over a rectangle, as the display shows them.
WindowPicture Screen()
{
    WindowPicture shot;
    shot.width = ::GetSystemMetrics(SM_CXSCREEN);
    shot.height = ::GetSystemMetrics(SM_CYSCREEN);
    shot.rgba.resize(size_t(shot.width) * shot.height * 4);
    ComposeScreen(shot.rgba.data(), shot.width, shot.height, shot.width * 4);
    // ComposeScreen writes 32-bit rows (blue, green, red, x): make them RGBA.
    for (size_t i = 0; i < shot.rgba.size(); i += 4) {
        std::swap(shot.rgba[i], shot.rgba[i + 2]);
        shot.rgba[i + 3] = 255;
    }
    return shot;
}

std::vector<COLORREF> Samples(const WindowPicture& shot, const CRect& area)
{
    std::vector<COLORREF> samples;
    for (int y = area.top + 5; y < area.bottom; y += 17)
        for (int x = area.left + 5; x < area.right; x += 17)
            samples.push_back(shot.Pixel(x, y));
    return samples;
}

// Every pixel of an area: a text's change shows in it wherever it lies.
std::vector<COLORREF> AreaPixels(const WindowPicture& shot, const CRect& area)
{
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            pixels.push_back(shot.Pixel(x, y));
    return pixels;
}

// The share of samples whose colours differ by more than a little (a still
// frame redrawn from its own decoding may differ by a few levels).
double Changed(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1;
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(GetRValue(a[i])) - int(GetRValue(b[i]))) +
                      std::abs(int(GetGValue(a[i])) - int(GetGValue(b[i]))) +
                      std::abs(int(GetBValue(a[i])) - int(GetBValue(b[i])));
        changed += d > 48;
    }
    return double(changed) / a.size();
}

} // namespace

TEST(PreviewPaneXvfbTest, PlayPauseAndSeekThroughX)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    playertest::StartMediaEngine();
    testfiles::TempFolder media{"vidmeld-xvfb"};
    ASSERT_TRUE(playertest::MakeVideo(media.Path() / "first.mp4", "testsrc2", 4));
    ASSERT_TRUE(playertest::MakeVideo(media.Path() / "second.mp4", "smptebars", 4));

    xvfbdriving::XvfbSession session(800, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        CQorEditorApp app;
        app.m_strWindowTitle = "Vidmeld";
        app.m_strTempFolder = media.Folder();
        CFrameEffects effects;
        CQorProjManager manager;
        InstallApplicationServices(manager, effects);
        manager.m_tempFolder = media.Folder();
        ASSERT_TRUE(manager.NewProjectFromMedia(media.File("first.mp4")));
        manager.m_currentTime = manager.GetTimelineDuration();
        ASSERT_TRUE(manager.AddMediaFile(1, media.File("second.mp4")));
        manager.m_currentTime = 0;
        const int64_t length = manager.GetTimelineDuration();
        ASSERT_GE(length, 7900);
        CProjPlayer compositor;

        ScreenHostDlg host;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(40, 40, 640, 480);
        CPlayWinDlg pane;
        pane.m_pProjManager = &manager;
        pane.m_pPlayer = &compositor;
        pane.m_strTempFolder = media.Folder();
        ASSERT_TRUE(pane.Create(IDD_PLAYWIN, &host));
        pane.MoveWindow(0, 0, 640, 480);
        pane.m_rcNormal.SetRect(0, 0, 640, 480);
        pane.ShowWindow(SW_SHOW);
        host.ShowWindow(SW_SHOW);
        manager.CommitSelection();
        EXPECT_TRUE(xvfbdriving::Settle());
        auto screenOf = [&](const CRect& r) {
            CRect s = r;
            pane.ClientToScreen(&s);
            return s;
        };
        const CRect video = screenOf(pane.m_rcVideo);

        // Play: the picture advances.
        ASSERT_TRUE(xvfbdriving::Click(screenOf(pane.m_rcButtons[0]).CenterPoint()));
        ASSERT_TRUE(PumpUntil([&] { return manager.m_currentTime > 600; }));
        const WindowPicture early = Screen();
        ASSERT_TRUE(PumpUntil([&] { return manager.m_currentTime > 1800; }));
        const WindowPicture later = Screen();
        EXPECT_EQ(pane.m_bStarted, 1);
        EXPECT_GT(Changed(Samples(early, video), Samples(later, video)), 0.02) << "the picture advances";
        SavePicturePng(later, VM_TEST_OUTPUT_DIR "/preview-xvfb-playing.png");

        // Pause: the time, the knob and the time text hold on the screen.
        ASSERT_TRUE(xvfbdriving::Click(screenOf(pane.m_rcButtons[0]).CenterPoint()));
        ASSERT_TRUE(PumpUntil([&] { return pane.m_bPaused == 1; }));
        const CRect bar = screenOf(pane.m_rcControlBar);
        EXPECT_TRUE(xvfbdriving::StillFor(bar, std::chrono::milliseconds(1000))) << "the button's hover and hint go";
        const int64_t held = manager.m_currentTime;
        const WindowPicture first = Screen();
        Wait(800);
        const WindowPicture second = Screen();
        EXPECT_EQ(manager.m_currentTime, held);
        EXPECT_EQ(Samples(first, bar), Samples(second, bar)) << "the seek bar and time text hold";
        SavePicturePng(second, VM_TEST_OUTPUT_DIR "/preview-xvfb-paused.png");

        // A click at three quarters of the seek bar: the time, the knob and
        // the time text move there.
        const CRect seek = pane.m_rcSeekBar;
        const CPoint click(seek.left + seek.Width() * 3 / 4, seek.top + 1);
        const int64_t expected = pane.PositionAtX(click.x, length);
        CPoint screenClick = click;
        pane.ClientToScreen(&screenClick);
        EXPECT_TRUE(NewPictureAfter(video, [&] {
            ASSERT_TRUE(xvfbdriving::Click(screenClick));
            ASSERT_TRUE(PumpUntil([&] { return manager.m_currentTime == expected; }));
        }));
        const WindowPicture sought = Screen();
        const CPoint knob = screenOf(pane.m_rcKnob).CenterPoint();
        EXPECT_NEAR(knob.x, screenClick.x, 1);
        EXPECT_EQ(sought.Pixel(knob.x, knob.y), RGB(20, 20, 20));
        EXPECT_NE(AreaPixels(sought, screenOf(pane.m_rcTime)), AreaPixels(second, screenOf(pane.m_rcTime)))
            << "the time text moved";
        SavePicturePng(sought, VM_TEST_OUTPUT_DIR "/preview-xvfb-sought.png");
        Wait(500);
        const WindowPicture soughtLater = Screen();

        // A second click, into the moving first clip: its picture shows and
        // stays too.
        const CPoint back(seek.left + seek.Width() * 3 / 8, seek.top + 1);
        const int64_t expectedBack = pane.PositionAtX(back.x, length);
        CPoint screenBack = back;
        pane.ClientToScreen(&screenBack);
        EXPECT_TRUE(NewPictureAfter(video, [&] {
            ASSERT_TRUE(xvfbdriving::Click(screenBack));
            ASSERT_TRUE(PumpUntil([&] { return manager.m_currentTime == expectedBack; }));
        }));
        const WindowPicture backShown = Screen();
        Wait(500);
        const WindowPicture backLater = Screen();
        EXPECT_EQ(pane.m_bPaused, 1);

        // Played on: from the clicked time, not from where the clock paused.
        ASSERT_TRUE(xvfbdriving::Click(screenOf(pane.m_rcButtons[0]).CenterPoint()));
        int64_t lowest = length;
        ASSERT_TRUE(PumpUntil([&] {
            if (pane.m_bPaused == 0)
                lowest = std::min(lowest, manager.m_currentTime);
            return pane.m_bPaused == 0 && manager.m_currentTime > expectedBack + 400;
        }));
        EXPECT_GE(lowest, expectedBack) << "playing on went back to the paused time";
        compositor.Stop();
        EXPECT_TRUE(xvfbdriving::StillFor(video, std::chrono::milliseconds(300)));

        // The still frames of the two times, drawn by the idle pane.
        auto stillAt = [&](int64_t time) {
            EXPECT_TRUE(NewPictureAfter(video, [&] {
                manager.m_currentTime = time;
                manager.CommitSelection();
            })) << "the still frame of " << time;
            return Screen();
        };
        const WindowPicture stillSought = stillAt(expected);
        const WindowPicture stillBack = stillAt(expectedBack);
        EXPECT_GT(Changed(Samples(stillSought, video), Samples(stillBack, video)), 0.02) << "two different pictures";
        EXPECT_GT(Changed(Samples(stillBack, video), Samples(second, video)), 0.02) << "not the paused picture";
        EXPECT_LT(Changed(Samples(sought, video), Samples(stillSought, video)), 0.02) << "the clicked time shows";
        EXPECT_LT(Changed(Samples(soughtLater, video), Samples(stillSought, video)), 0.02) << "and stays";
        EXPECT_LT(Changed(Samples(backShown, video), Samples(stillBack, video)), 0.02) << "the clicked time shows";
        EXPECT_LT(Changed(Samples(backLater, video), Samples(stillBack, video)), 0.02) << "and stays";
        SavePicturePng(backLater, VM_TEST_OUTPUT_DIR "/preview-xvfb-sought-back.png");
        pane.DestroyWindow();
        host.DestroyWindow();
    }
}
