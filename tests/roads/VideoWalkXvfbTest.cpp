// The video road, walked as a user walks it: the built program, started
// from a copy of its folder on a private X display (1280 x 800), driven by
// xdotool alone and watched through the screen. A 10 s 1280 x 720 mp4 with
// sound (made by ffmpeg) and a recording of the program's own format (made
// by the recording writer) are brought into the media library's "Video"
// folder and previewed from there: the mp4 plays, pauses, is sought by a
// click on the seek bar (the pane then shows ffmpeg's own frame of the time
// the bar gives), is caught into the clip bin ("Catch": the file is that
// frame) and plays on from the sought time; offered to the layers it is
// refused in words; the recording plays in the same pane. Every step
// leaves a numbered screenshot in build/Vidmeld/roads/2-video/.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/QorMan/QorEncoder.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace programdriving;
using std::chrono::milliseconds;

namespace {

constexpr int kVideoWalkWidth = 1280, kVideoWalkHeight = 800;
constexpr int kVideoSourceSeconds = 10;
constexpr int kVideoRecordingWidth = 640, kVideoRecordingHeight = 360, kVideoRecordingFrames = 50;

// Areas of the screen the walk watches.
constexpr RECT kVideoLibraryTree{20, 145, 176, 300};
// The preview dialog's picture, seek bar row and time text.
constexpr RECT kVideoPreviewPicture{390, 227, 890, 541};
constexpr int kVideoSeekBarY = 549;
constexpr RECT kVideoPreviewTime{757, 563, 897, 583};
constexpr int kVideoPlayPauseX = 395, kVideoTransportY = 572;
constexpr RECT kVideoLayerPane{1113, 140, 1280, 300};
constexpr RECT kVideoFirstTile{5, 134, 164, 239};
// The seek bar's own grey.
constexpr int kVideoSeekBarGrey = 0x707070;

// The walk's screen, its numbered screenshots and the preview's seek bar.
class VideoWalk : public WalkScreen {
public:
    VideoWalk() : WalkScreen("2-video", [] { return ::testing::Test::HasFailure(); }) {}
    // The seek bar's left and right ends on its row (0, 0 when not found).
    std::pair<int, int> SeekBarEnds() const
    {
        std::vector<BYTE> row(size_t(kVideoWalkWidth) * 4);
        if (!GrabX11Area(0, kVideoSeekBarY, row.data(), kVideoWalkWidth, 1, kVideoWalkWidth * 4))
            return {0, 0};
        int left = 0, right = 0;
        for (int x = kVideoPreviewPicture.left - 20; x < kVideoPreviewPicture.right + 20; ++x) {
            const int c = (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
            if (c == kVideoSeekBarGrey) {
                if (!left)
                    left = x;
                right = x + 1;
            }
        }
        return {left, right};
    }
    // The x of the seek knob's centre on the seek bar's row (0 when none).
    int SeekKnobX() const
    {
        std::vector<BYTE> row(size_t(kVideoWalkWidth) * 4);
        if (!GrabX11Area(0, kVideoSeekBarY, row.data(), kVideoWalkWidth, 1, kVideoWalkWidth * 4))
            return 0;
        int first = 0, last = 0;
        for (int x = kVideoPreviewPicture.left - 20; x < kVideoPreviewPicture.right + 20; ++x)
            if (row[x * 4] < 40 && row[x * 4 + 1] < 40 && row[x * 4 + 2] < 40) {
                if (!first)
                    first = x;
                last = x;
            }
        return first ? (first + last) / 2 : 0;
    }
    // The mean difference per channel between the preview picture and a
    // picture file of its size (256 when either cannot be read).
    double PictureDifference(const fs::path& picture) const
    {
        std::unique_ptr<Gdiplus::Image> image(LoadImageFile(CString(picture.string())));
        const int w = kVideoPreviewPicture.right - kVideoPreviewPicture.left, h = kVideoPreviewPicture.bottom - kVideoPreviewPicture.top;
        if (!image || int(image->GetWidth()) != w || int(image->GetHeight()) != h)
            return 256;
        std::vector<BYTE> shown(size_t(w) * h * 4);
        if (!GrabX11Area(kVideoPreviewPicture.left, kVideoPreviewPicture.top, shown.data(), w, h, w * 4))
            return 256;
        auto* bitmap = static_cast<Gdiplus::Bitmap*>(image.get());
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Gdiplus::Color c;
                bitmap->GetPixel(x, y, &c);
                const BYTE* p = &shown[(size_t(y) * w + x) * 4];
                sum += std::abs(int(c.GetB()) - p[0]) + std::abs(int(c.GetG()) - p[1]) + std::abs(int(c.GetR()) - p[2]);
            }
        return sum / (3.0 * w * h);
    }
};

// The walk's mp4: ffmpeg's test pattern (a counter of the seconds) with a
// 440 Hz tone, 10 s of 1280 x 720 at 25 frames per second.
bool MakeVideoWalkMovie(const fs::path& movie)
{
    const std::string seconds = std::to_string(kVideoSourceSeconds);
    return testfiles::RunToolWithin({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=1280x720:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=" + seconds, "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", movie.string()},
                                    milliseconds(60000)) == 0;
}

// ffmpeg's frame of a movie at a time, scaled to the preview picture's size.
bool VideoWalkFrameAtPreviewSize(const fs::path& movie, double seconds, const fs::path& picture)
{
    const int w = kVideoPreviewPicture.right - kVideoPreviewPicture.left, h = kVideoPreviewPicture.bottom - kVideoPreviewPicture.top;
    return testfiles::RunToolWithin({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i",
                                     movie.string(), "-frames:v", "1", "-vf",
                                     "scale=" + std::to_string(w) + ":" + std::to_string(h), picture.string()},
                                    milliseconds(30000)) == 0;
}

// ffmpeg's frame of a movie at a time, at the movie's own size.
bool VideoWalkFrameAtOwnSize(const fs::path& movie, double seconds, const fs::path& picture)
{
    return testfiles::RunToolWithin({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i",
                                     movie.string(), "-frames:v", "1", picture.string()},
                                    milliseconds(30000)) == 0;
}

// The mean difference per channel of two pictures of one size (256 when
// they cannot be read or differ in size).
double VideoWalkPictureDifference(const fs::path& a, const fs::path& b)
{
    std::unique_ptr<Gdiplus::Image> first(LoadImageFile(CString(a.string())));
    std::unique_ptr<Gdiplus::Image> second(LoadImageFile(CString(b.string())));
    if (!first || !second || first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight())
        return 256;
    auto* x = static_cast<Gdiplus::Bitmap*>(first.get());
    auto* y = static_cast<Gdiplus::Bitmap*>(second.get());
    double sum = 0;
    for (UINT row = 0; row < first->GetHeight(); row += 2)
        for (UINT col = 0; col < first->GetWidth(); col += 2) {
            Gdiplus::Color p, q;
            x->GetPixel(col, row, &p);
            y->GetPixel(col, row, &q);
            sum += std::abs(int(p.GetR()) - q.GetR()) + std::abs(int(p.GetG()) - q.GetG()) +
                   std::abs(int(p.GetB()) - q.GetB());
        }
    return sum / (3.0 * ((first->GetWidth() + 1) / 2) * ((first->GetHeight() + 1) / 2));
}

// The walk's own recording, written by the recording writer: 5 s at 10
// frames per second of a blue screen whose white bar moves right.
bool MakeVideoWalkRecording(const fs::path& recording, const fs::path& temp)
{
    QorRecordInfo info;
    info.outputPath = CString(recording.string());
    info.title = "Walk recording";
    info.framesPerSecond = 10.0f;
    info.width = kVideoRecordingWidth;
    info.height = kVideoRecordingHeight;
    info.outputRect = CRect(0, 0, kVideoRecordingWidth, kVideoRecordingHeight);
    CQorEncoder writer;
    writer.m_tempFolder = CString(temp.string());
    if (writer.Open(info) != 0)
        return false;
    const int stride = kVideoRecordingWidth * 3;
    std::vector<BYTE> frame(size_t(stride) * kVideoRecordingHeight);
    for (int i = 0; i < kVideoRecordingFrames; ++i) {
        for (int y = 0; y < kVideoRecordingHeight; ++y)
            for (int x = 0; x < kVideoRecordingWidth; ++x) {
                BYTE* p = &frame[size_t(y) * stride + x * 3];
                const bool bar = x >= i * 12 && x < i * 12 + 40;
                p[0] = bar ? 255 : 200; // blue
                p[1] = bar ? 255 : 90;
                p[2] = bar ? 255 : 40;
            }
        if (writer.AddFramePixels(frame.data(), int(frame.size())) != 0)
            return false;
    }
    return writer.Close() == 1;
}

} // namespace

TEST(VideoWalkXvfbTest, MediaLibraryPreviewPlaysPausesAndSeeks)
{
    testfiles::TempFolder folder("video-walk");
    const fs::path program = CopyProgramFolder(VM_PROGRAM_DIR, folder.Path() / "program");
    const fs::path movie = folder.Path() / "walk.mp4";
    const fs::path recording = folder.Path() / "walk.trc";
    ASSERT_TRUE(MakeVideoWalkMovie(movie)) << "ffmpeg could not make the source";
    ASSERT_TRUE(MakeVideoWalkRecording(recording, folder.Path())) << "the recording writer failed";

    testfiles::XvfbDisplay display(kVideoWalkWidth, kVideoWalkHeight);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());
    testfiles::Watchdog watchdog("the video walk", std::chrono::seconds(420));
    watchdog.Guard(display.Pid());
    VideoWalk walk;
    const Screen& screen = walk.Display();

    watchdog.Step("start");
    const pid_t pid = StartProgram(program);
    ASSERT_NE(pid, 0);
    watchdog.Guard(pid);
    ASSERT_TRUE(walk.MainWindowShown()) << "the main window did not show";
    walk.Shot("started");
    const uint64_t firstTileAtStart = screen.Digest(kVideoFirstTile);

    // The page chooser: Media library.
    watchdog.Step("media library");
    ASSERT_TRUE(ClickUntil(150, 68, screen.Changes({10, 90, 197, 277})));
    ASSERT_TRUE(ClickUntil(111, 163, screen.Changes({0, 95, 200, 300})));
    walk.Shot("media-library");

    // Both files into the "Video" folder: the folder chosen, the library
    // menu's "Import media ...", the path typed.
    for (const fs::path& file : {movie, recording}) {
        watchdog.Step("import " + file.filename().string());
        const auto imported = screen.Changes(kVideoLibraryTree);
        Send({"mousemove", "54", "153", "click", "1", "sleep", "0.4"});
        ASSERT_TRUE(ClickUntil(12, 107, screen.Changes({24, 118, 208, 290})));
        if (file == movie)
            walk.Shot("library-menu");
        ASSERT_TRUE(ClickUntil(110, 204, [&] { return screen.ColourAt(600, 255) == WalkScreen::kDialogCaption; }));
        ASSERT_TRUE(walk.AnswerFileDialog(file.string())) << file;
        ASSERT_TRUE(WaitFor(imported, milliseconds(8000))) << file << " is not in the library";
    }
    walk.Shot("imported");

    // The mp4 (second under the folder: the newest comes first), its item
    // menu's "Preview".
    watchdog.Step("preview the mp4");
    ASSERT_TRUE(ClickUntil(80, 185, screen.Changes({40, 177, 176, 193})));
    ASSERT_TRUE(ClickUntil(48, 107, screen.Changes({60, 118, 240, 266})));
    walk.Shot("item-menu");
    ASSERT_TRUE(ClickUntil(128, 154, [&] { return walk.SeekBarEnds().first != 0; }, 4, milliseconds(8000)));
    const auto [seekLeft, seekRight] = walk.SeekBarEnds();
    ASSERT_GT(seekRight - seekLeft, 100) << "the preview's seek bar";
    EXPECT_TRUE(WaitFor(screen.Changes(kVideoPreviewPicture), milliseconds(4000))) << "the mp4 does not play";
    // Within two seconds of playing the knob is a tenth along.
    EXPECT_TRUE(WaitFor([&] { return walk.SeekKnobX() > seekLeft + (seekRight - seekLeft) / 10; }, milliseconds(2000)))
        << "the knob lags the time played";
    walk.Shot("preview-playing");

    // Paused: the picture and the time stand still.
    watchdog.Step("pause");
    ASSERT_TRUE(ClickUntil(kVideoPlayPauseX, kVideoTransportY, [&] {
        const uint64_t before = screen.Digest(kVideoPreviewTime);
        std::this_thread::sleep_for(milliseconds(600));
        return screen.Digest(kVideoPreviewTime) == before;
    }));
    const uint64_t pausedPicture = screen.Digest(kVideoPreviewPicture);
    std::this_thread::sleep_for(milliseconds(800));
    EXPECT_EQ(screen.Digest(kVideoPreviewPicture), pausedPicture) << "the paused picture moves";
    walk.Shot("paused");
    const int pausedKnob = walk.SeekKnobX();

    // A click on the seek bar at 60 %: the pane shows ffmpeg's frame of
    // the time the bar gives, and its knob stands there.
    watchdog.Step("seek");
    const int seekX = seekLeft + (seekRight - seekLeft) * 6 / 10;
    const double soughtSeconds = double(seekX - seekLeft) * kVideoSourceSeconds / double(seekRight - seekLeft);
    const auto sought = screen.Changes(kVideoPreviewPicture);
    Send({"mousemove", std::to_string(seekX), std::to_string(kVideoSeekBarY), "sleep", "0.2", "click", "1"});
    ASSERT_TRUE(WaitFor(sought, milliseconds(5000))) << "the seek bar's click did not move the picture";
    walk.Settled(kVideoPreviewPicture);
    walk.Shot("sought");
    EXPECT_NEAR(walk.SeekKnobX(), seekX, 3) << "the knob after the seek (it stood at " << pausedKnob << ")";
    const fs::path atSought = folder.Path() / "sought.png", earlier = folder.Path() / "earlier.png";
    ASSERT_TRUE(VideoWalkFrameAtPreviewSize(movie, soughtSeconds, atSought));
    ASSERT_TRUE(VideoWalkFrameAtPreviewSize(movie, soughtSeconds - 3, earlier));
    const double soughtDifference = walk.PictureDifference(atSought);
    EXPECT_LT(soughtDifference, 12.0) << "the pane's picture is not the source's frame at " << soughtSeconds << " s";
    EXPECT_LT(soughtDifference, walk.PictureDifference(earlier)) << "the pane shows an earlier frame";

    // "Catch": the picture shown becomes a file of the clip bin, the
    // source's frame at its own size.
    watchdog.Step("catch");
    const fs::path temp = folder.Path() / "program" / "Temp";
    const auto snapshots = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(temp))
            if (entry.path().extension() == ".png")
                found.push_back(entry.path());
        return found;
    };
    ASSERT_TRUE(ClickUntil(756, 603, [&] { return !snapshots().empty(); }, 2, milliseconds(5000)));
    const fs::path snapshot = snapshots().front();
    const fs::path sourceFrame = folder.Path() / "source-frame.png";
    ASSERT_TRUE(VideoWalkFrameAtOwnSize(movie, soughtSeconds, sourceFrame));
    EXPECT_LT(VideoWalkPictureDifference(snapshot, sourceFrame), 12.0) << "the caught picture is not the frame shown";
    fs::copy_file(snapshot, walk.ShotsFolder() / "caught.png", fs::copy_options::overwrite_existing);

    // Played on: from the sought time forwards, the knob keeping pace.
    watchdog.Step("play on");
    ASSERT_TRUE(ClickUntil(kVideoPlayPauseX, kVideoTransportY, screen.Changes(kVideoPreviewTime)));
    WaitFor([&] { return walk.SeekKnobX() > seekX + 3; }, milliseconds(3000));
    const int playedKnob = walk.SeekKnobX();
    walk.Shot("played-on");
    EXPECT_GT(playedKnob, seekX) << "playing on did not go on from the sought time";
    EXPECT_LT(playedKnob, seekRight) << "playing on ran to the end at once";

    // The preview closed; the mp4 offered to the layers: the program says
    // it takes pictures only, and the layers stay as they were.
    watchdog.Step("add the mp4 to the layers");
    ASSERT_TRUE(ClickUntil(853, 603, [&] { return walk.SeekBarEnds().first == 0; }));
    walk.Shot("preview-closed");
    const uint64_t layers = screen.Digest(kVideoLayerPane);
    ASSERT_TRUE(ClickUntil(48, 107, screen.Changes({60, 118, 240, 266})));
    ASSERT_TRUE(ClickUntil(139, 130, screen.Changes(WalkScreen::kMessageBox)));
    walk.Shot("not-a-picture");
    ASSERT_TRUE(ClickUntil(640, 459, [&] { return screen.ColourAt(640, 300) == 0x808080; }));
    EXPECT_EQ(screen.Digest(kVideoLayerPane), layers) << "the layers changed";

    // The recording previewed in the same pane.
    watchdog.Step("preview the recording");
    ASSERT_TRUE(ClickUntil(80, 169, screen.Changes({40, 161, 176, 177})));
    ASSERT_TRUE(ClickUntil(48, 107, screen.Changes({60, 118, 240, 266})));
    ASSERT_TRUE(ClickUntil(128, 154, [&] { return walk.SeekBarEnds().first != 0; }, 4, milliseconds(8000)));
    EXPECT_TRUE(WaitFor(screen.Changes(kVideoPreviewPicture), milliseconds(4000))) << "the recording does not play";
    walk.Shot("recording-playing");
    const int centre = screen.ColourAt((kVideoPreviewPicture.left + kVideoPreviewPicture.right) / 2, kVideoPreviewPicture.bottom - 20);
    EXPECT_TRUE(centre == 0x285AC8 || centre == 0xFFFFFF) << std::hex << centre << ": not the recording's picture";
    ASSERT_TRUE(ClickUntil(853, 603, [&] { return walk.SeekBarEnds().first == 0; }));

    // The clip bin page: the caught picture is its first tile.
    watchdog.Step("clip bin");
    ASSERT_TRUE(ClickUntil(150, 68, screen.Changes({10, 90, 197, 277})));
    ASSERT_TRUE(ClickUntil(111, 123, screen.Changes({0, 95, 200, 300})));
    EXPECT_TRUE(WaitFor([&] { return screen.Digest(kVideoFirstTile) != firstTileAtStart; }, milliseconds(5000)))
        << "the clip bin does not show the caught picture";
    walk.Shot("clip-bin-caught");

    // Exit with Yes.
    watchdog.Step("exit");
    const auto asked = screen.Changes({503, 320, 777, 481});
    ASSERT_TRUE(ClickUntil(1268, 11, asked));
    walk.Shot("exit-question");
    Send({"mousemove", "592", "459", "sleep", "0.2", "click", "1"});
    EXPECT_EQ(WaitForProgramEnd(pid, milliseconds(15000)), 0) << "the program did not end after Yes";
    CloseX11Grab();
}
