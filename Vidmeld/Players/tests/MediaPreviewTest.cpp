// The media preview dialog on a short test video: PlayMedia wraps the file
// in a one-clip project that its own compositor plays in its pane, "Catch"
// saves the picture as a time-named PNG of the temporary folder for the
// clip bin (and does nothing without one), "Close" stops the playback. Its
// picture is written to "media-preview.png".
#include "Vidmeld/Players/PreviewMediaDlg.h"

#include "Vidmeld/Players/tests/PlayerTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TestFiles.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MediaPreviewTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        playertest::StartMediaEngine();
        playertest::CopyPaneData(program.Path());
        app.m_strProgramFolder = program.Folder();
        app.m_strTempFolder = temp.Folder();
        app.m_strWindowTitle = "Vidmeld";
        ASSERT_TRUE(playertest::MakeVideo(media.Path() / "clip.mp4", "testsrc2", 3));
        dialog.m_strProgramFolder = program.Folder();
        dialog.m_strTempFolder = temp.Folder();
        dialog.m_strMediaPath = media.File("clip.mp4");
    }
    void TearDown() override
    {
        dialog.m_player.Stop();
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
    }

    std::vector<std::string> Pngs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.Path()))
            if (entry.path().extension() == ".png")
                names.push_back(entry.path().filename().string());
        return names;
    }

    testfiles::TempFolder program{"vidmeld-prog"};
    testfiles::TempFolder temp{"vidmeld-temp"};
    testfiles::TempFolder media{"vidmeld-media"};
    WindowTestDriver driver{1280, 800};
    CQorEditorApp app;
    CPreviewMediaDlg dialog;
};

TEST_F(MediaPreviewTest, PlayMediaPlaysAOneClipProjectInThePaneAndCloseStopsIt)
{
    dialog.ResetState();
    ASSERT_TRUE(dialog.PlayMedia());
    ASSERT_TRUE(dialog.GetSafeHwnd());
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.m_projManager.GetClipCount(0), 1);
    EXPECT_EQ(dialog.m_dlgPlayWin.m_pProjManager, &dialog.m_projManager);
    EXPECT_EQ(dialog.m_dlgPlayWin.m_pPlayer, &dialog.m_player);
    EXPECT_EQ(dialog.m_dlgPlayWin.m_bStarted, 1);
    EXPECT_EQ(dialog.m_player.m_playing, 1);
    EXPECT_EQ(dialog.m_player.m_project, &dialog.m_projManager);
    // The pane lies between the caption band and the bottom band.
    CRect pane;
    dialog.m_dlgPlayWin.GetWindowRect(&pane);
    dialog.ScreenToClient(&pane);
    EXPECT_EQ(pane.top, dialog.m_rcCaption.bottom + 1);
    EXPECT_EQ(pane.bottom, dialog.m_rcBottomBand.top - 1);
    // "Close".
    driver.ClickControl(dialog.GetSafeHwnd(), IDCANCEL);
    EXPECT_EQ(dialog.m_player.m_playing, 0);
    EXPECT_FALSE(dialog.m_player.m_clock.IsRunning());
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(MediaPreviewTest, AFileThatCannotBeReadIsSaidSoAndNoEmptyPreviewShows)
{
    std::ofstream(media.Path() / "notes.mp4") << "not a movie at all";
    dialog.m_strMediaPath = media.File("notes.mp4");
    DialogDriver dialogs(driver);
    std::string told;
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    told += box->m_arrLines[i].str();
        })
        .Press(IDC_TIP_OK);
    dialog.ResetState();
    EXPECT_TRUE(dialog.PlayMedia());
    EXPECT_EQ(told, "The media file cannot be read.");
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.m_player.m_playing, 0);

    // A readable file afterwards plays as ever.
    dialog.m_strMediaPath = media.File("clip.mp4");
    dialog.ResetState();
    EXPECT_TRUE(dialog.PlayMedia());
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.m_player.m_playing, 1);
}

TEST_F(MediaPreviewTest, CatchSavesATimeNamedPictureForTheClipBin)
{
    std::vector<CString> added;
    dialog.m_addToClipBin = [&](const CString& path) { added.push_back(path); };
    ASSERT_TRUE(dialog.PlayMedia());
    dialog.m_player.Stop();
    dialog.m_projManager.m_currentTime = 1000;
    driver.ClickControl(dialog.GetSafeHwnd(), IDC_PREVIEW_CATCH);
    ASSERT_EQ(added.size(), 1u);
    char name[64];
    const std::time_t now = static_cast<std::time_t>(driver.Clock().WallSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "%Y-%m-%d_%H%M%S.png", &local);
    EXPECT_EQ(added[0], temp.Folder() + "\\" + name);
    ASSERT_EQ(Pngs(), std::vector<std::string>{name});
    // A PNG of the video's width (big-endian in its header).
    const testfiles::Bytes png = testfiles::ReadBytes(temp.File(name));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ((png[18] << 8) | png[19], 320);
    EXPECT_FALSE(dialog.m_pSnapshot);
    // A second snapshot in the same second takes the same name.
    dialog.TakeSnapshot();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], added[0]);
    EXPECT_EQ(Pngs().size(), 1u);
}

TEST_F(MediaPreviewTest, WithoutAClipBinCatchDoesNothing)
{
    ASSERT_TRUE(dialog.PlayMedia());
    dialog.m_player.Stop();
    driver.ClickControl(dialog.GetSafeHwnd(), IDC_PREVIEW_CATCH);
    EXPECT_TRUE(Pngs().empty());
}

// The pane's video rectangle as the screen shows it.
std::vector<COLORREF> VideoPixels(CPlayWinDlg& pane)
{
    WindowPicture shot;
    RenderWindow(pane.GetSafeHwnd(), &shot);
    CRect video = pane.m_rcVideo;
    pane.ClientToScreen(&video);
    std::vector<COLORREF> pixels;
    for (int y = video.top + 4; y < video.bottom - 4; y += 7)
        for (int x = video.left + 4; x < video.right - 4; x += 7)
            pixels.push_back(shot.PixelAtScreen(CPoint(x, y)));
    return pixels;
}

bool AllBlack(const std::vector<COLORREF>& pixels)
{
    return std::all_of(pixels.begin(), pixels.end(), [](COLORREF c) { return c == RGB(0, 0, 0); });
}

// The picture the pane settles on: the player's threads may still put a
// frame on it after a click returns (on a loaded machine, seconds later),
// so the picture is taken once it has stayed the same over six looks 200 ms
// apart (20 s at most).
std::vector<COLORREF> SettledPixels(WindowTestDriver& driver, CPlayWinDlg& pane)
{
    std::vector<COLORREF> last = VideoPixels(pane);
    int unchanged = 0;
    for (int tries = 0; tries < 100 && unchanged < 5; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        driver.Pump();
        std::vector<COLORREF> now = VideoPixels(pane);
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
    }
    return last;
}

TEST_F(MediaPreviewTest, SeekBarClicksWhilePausedShowAndKeepTheClickedPicture)
{
    ASSERT_TRUE(dialog.PlayMedia());
    CPlayWinDlg& pane = dialog.m_dlgPlayWin;
    driver.Click(pane.GetSafeHwnd(), pane.m_rcButtons[CPlayWinDlg::kPlayPause].CenterPoint());
    ASSERT_EQ(pane.m_bPaused, 1);
    // The player puts its last frame on the pane as it pauses.
    SettledPixels(driver, pane);
    const int64_t length = dialog.m_projManager.GetTimelineDuration();
    EXPECT_EQ(length, 3000) << "the seek bar spans the clip";
    std::vector<std::vector<COLORREF>> pictures;
    for (double share : {0.25, 0.75}) {
        const CRect& bar = pane.m_rcSeekBar;
        const CPoint at(bar.left + static_cast<int>(bar.Width() * share), bar.CenterPoint().y);
        driver.Click(pane.GetSafeHwnd(), at);
        EXPECT_EQ(dialog.m_projManager.m_currentTime, pane.PositionAtX(at.x, length)) << share;
        const std::vector<COLORREF> shown = SettledPixels(driver, pane);
        EXPECT_FALSE(AllBlack(shown)) << "the picture of " << share << " of the clip shows";
        // Kept: time passes and the pane paints again.
        driver.Advance(500);
        pane.Invalidate();
        driver.Pump();
        EXPECT_EQ(VideoPixels(pane), shown) << "the picture of " << share << " stays";
        EXPECT_EQ(pane.m_bPaused, 1);
        pictures.push_back(shown);
    }
    EXPECT_NE(pictures[0], pictures[1]) << "each click shows its own time";
}

TEST_F(MediaPreviewTest, PictureOfTheDialog)
{
    ASSERT_TRUE(dialog.PlayMedia());
    dialog.m_player.Stop();
    dialog.m_projManager.m_currentTime = 1500;
    dialog.m_projManager.CommitSelection();
    dialog.Invalidate();
    dialog.m_dlgPlayWin.Invalidate();
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(dialog.GetSafeHwnd(), &shot));
    // The frame shows in the pane's video rectangle.
    CRect video = dialog.m_dlgPlayWin.m_rcVideo;
    dialog.m_dlgPlayWin.ClientToScreen(&video);
    const CPoint centre = video.CenterPoint();
    EXPECT_NE(shot.PixelAtScreen(centre), RGB(64, 64, 64));
    ASSERT_TRUE(SavePicturePng(shot, VM_TEST_OUTPUT_DIR "/media-preview.png"));
}

} // namespace
