// The recording player window on recordings of the earlier frame-record
// form built here: frames drawn once each to the window and its parent on
// the play clock's schedule, key frames, patches and unchanged frames, a
// quiz that holds the playback until it is answered, the window title and
// mode, the sound streams handed to the sound players, and damaged
// recordings. Its picture is written to "recording-player.png".
#include "Vidmeld/Players/PlayerWinDlg.h"

#include "ReUse/Audio/DXAudioPlayer.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "Vidmeld/Players/tests/RecordingFixtures.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace recfix;
namespace fs = std::filesystem;

namespace {

// The parent counts the frame messages it gets.
class FrameHostDlg : public CDialog {
public:
    FrameHostDlg() : CDialog(IDD_PICKCOLOR) {}
    std::atomic<int> frames{0};

protected:
    LRESULT OnFrame(WPARAM, LPARAM)
    {
        ++frames;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FrameHostDlg, CDialog)
    ON_MESSAGE(kMsgPlayerFrame, OnFrame)
END_MESSAGE_MAP()

// Sound players that note what they were asked to do.
struct SoundLog {
    std::mutex lock;
    std::vector<std::string> opened;
    int runs = 0;
    int pauses = 0;
};

class LoggedSound : public RecordingSoundPlayer {
public:
    explicit LoggedSound(SoundLog& log) : m_log(log) {}
    HRESULT Init() override { return S_OK; }
    HRESULT Open(const CString& path) override
    {
        std::lock_guard<std::mutex> guard(m_log.lock);
        m_log.opened.push_back(path.str());
        return S_OK;
    }
    int Run() override
    {
        std::lock_guard<std::mutex> guard(m_log.lock);
        ++m_log.runs;
        return 0;
    }
    int Pause() override
    {
        std::lock_guard<std::mutex> guard(m_log.lock);
        ++m_log.pauses;
        return 0;
    }
    int Stop() override { return 0; }
    void Release() override {}

private:
    SoundLog& m_log;
};

COLORREF PictureColour(Gdiplus::Bitmap* bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap->GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

class RecordingPlayerTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        SetRecordingSoundPlayerFactory([this] { return std::make_unique<LoggedSound>(sounds); });
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 360, 240);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(player.Create(IDD_PLAYERWIN, &host));
        player.MoveWindow(0, 0, 360, 240);
        player.ShowWindow(SW_SHOW);
        player.m_strDataFolder = folder.Folder();
    }
    void TearDown() override
    {
        player.StopPlayback();
        player.DestroyWindow();
        host.DestroyWindow();
        SetRecordingSoundPlayerFactory(nullptr);
        PlayerStopFlag = 0;
        PlayerPauseFlag = 0;
        Gdiplus::GdiplusShutdown(m_token);
    }

    CString Save(const Recording& recording, const std::string& name = "clip.qor")
    {
        recording.Write((folder.Path() / name).string());
        return folder.File(name);
    }

    // Serves the player's messages until the condition holds (or 20 s of
    // real time pass).
    template <class Condition> bool PumpUntil(Condition done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        driver.Pump();
        return true;
    }

    bool PlayToEnd(const CString& path)
    {
        player.m_strMediaPath = path;
        player.Start();
        return PumpUntil([&] { return !player.IsPlaying(); });
    }

    static Recording Colours(int count)
    {
        Recording r;
        r.frames.push_back(KeyFrame(Pixels(r.width, r.height, 200, 0, 0)));
        for (int i = 1; i < count; ++i)
            r.frames.push_back(SameFrame(0));
        return r;
    }

    ULONG_PTR m_token = 0;
    testfiles::TempFolder folder;
    WindowTestDriver driver{1024, 768};
    SoundLog sounds;
    FrameHostDlg host;
    CPlayerWinDlg player;
};

TEST_F(RecordingPlayerTest, FramesAreDrawnOnceEachOnTheClockScheduleAndTheLastStays)
{
    Recording r = Colours(45);
    const uint64_t start = driver.Clock().NowMs();
    ASSERT_TRUE(PlayToEnd(Save(r)));
    const uint64_t took = driver.Clock().NowMs() - start;
    EXPECT_NEAR(double(took), 3000.0, 90.0);
    EXPECT_EQ(player.m_nFramesShown.load(), 45);
    EXPECT_EQ(host.frames.load(), 45);
    EXPECT_EQ(player.m_nCurrentFrame.load(), 44);
    EXPECT_EQ(PlayerStopFlag.load(), 1);
    auto picture = player.CurrentPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(PictureColour(picture.get(), 3, 3), RGB(200, 0, 0));
    // Painting after the end shows the last frame.
    player.Invalidate();
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
    EXPECT_EQ(shot.Pixel(5, 5), RGB(200, 0, 0));
}

TEST_F(RecordingPlayerTest, PatchesAndUnchangedFramesRebuildThePictures)
{
    Recording r;
    const int stride = QorRowStride(r.width);
    r.frames.push_back(KeyFrame(Pixels(r.width, r.height, 200, 0, 0)));     // 0: red key
    r.frames.push_back(PatchFrame(0, {{0, 3, {0, 255, 0}}}));                // 1: green pixel (0,0)
    r.frames.push_back(KeyFrame(Pixels(r.width, r.height, 0, 0, 200)));     // 2: blue key
    r.frames.push_back(SameFrame(0));                                         // 3: names key 0 again
    r.frames.push_back(SameFrame(0));                                         // 4: same reference
    // 5: patches past the frame, a negative count, then one that fits
    r.frames.push_back(PatchFrame(0, {{stride * r.height - 1, 3, {1, 2, 3}}, {3, 3, {0, 0, 255}}}));
    Frame lying = PatchFrame(0, {{0, 3, {9, 9, 9}}});
    lying.data = Deflate([&] {
        Bytes raw;
        Put32(raw, 0);
        Put32(raw, 1 << 30); // more bytes than follow
        raw.push_back(7);
        return raw;
    }());
    r.frames.push_back(lying); // 6: stops without writing
    ASSERT_TRUE(PlayToEnd(Save(r)));
    auto last = player.CurrentPicture();
    ASSERT_TRUE(last);
    // Frame 6 changed nothing; frame 5 put a red pixel at (1,0) over key 0's
    // pixels as frame 4 left them (key 0 reloaded by frame 3, then kept).
    EXPECT_EQ(PictureColour(last.get(), 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(PictureColour(last.get(), 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(PictureColour(last.get(), 5, 5), RGB(200, 0, 0));
    EXPECT_EQ(player.m_nFramesShown.load(), 7);
}

TEST_F(RecordingPlayerTest, FrameBuffersApplyOnlyPatchesThatFit)
{
    CRecordingFrameBuffers buffers;
    QorVideoHeader video;
    video.SetWidth(4);
    video.SetHeight(2);
    video.SetFrameSize(QorRowStride(4) * 2);
    ASSERT_TRUE(buffers.Allocate(video));
    const Bytes key = Deflate(Pixels(4, 2, 10, 20, 30));
    ASSERT_TRUE(buffers.InflateKeyFrame(key.data(), key.size()));
    const Bytes patch = Deflate(PatchData({{0, 3, {1, 2, 3}}, {-4, 2, {5, 5}}, {22, 4, {1, 1, 1, 1}}}));
    EXPECT_EQ(buffers.ApplyPatchFrame(patch.data(), patch.size()), 1); // the other two lie outside
    EXPECT_EQ(buffers.Frame().bits[0], 1);
    EXPECT_EQ(buffers.Frame().bits[23], 10); // red of the last pixel, untouched
    const Bytes junk = {1, 2, 3, 4};
    EXPECT_EQ(buffers.ApplyPatchFrame(junk.data(), junk.size()), -1);
    EXPECT_FALSE(buffers.InflateKeyFrame(junk.data(), junk.size()));
    QorVideoHeader narrow = video;
    narrow.SetFrameSize(4 * 2); // rows shorter than their pixels
    EXPECT_FALSE(buffers.Allocate(narrow));
}

// The frame's picture shows the frame pixels as a copy of them would, for
// rows a picture can lie over and for rows it cannot (a stride that is not
// a multiple of four), and one handed out keeps its pixels past the buffers.
TEST_F(RecordingPlayerTest, FrameBuffersPictureShowsTheFramePixels)
{
    struct Case {
        int width, height, strideExtra;
    };
    for (const Case c : {Case{1, 1, 0}, Case{3, 2, 0}, Case{5, 3, 0}, Case{4, 2, 1}, Case{7, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " +" << c.strideExtra);
        const int stride = QorRowStride(c.width) + c.strideExtra;
        QorVideoHeader video;
        video.SetWidth(c.width);
        video.SetHeight(c.height);
        video.SetFrameSize(stride * c.height);
        Bytes pixels(size_t(stride) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        std::shared_ptr<Gdiplus::Bitmap> picture, earlier;
        {
            CRecordingFrameBuffers buffers;
            ASSERT_TRUE(buffers.Allocate(video));
            const Bytes key = Deflate(pixels);
            ASSERT_TRUE(buffers.InflateKeyFrame(key.data(), key.size()));
            earlier = buffers.Picture();
            const Bytes patch = Deflate(PatchData({{stride * (c.height - 1), 3, {1, 2, 3}}}));
            ASSERT_EQ(buffers.ApplyPatchFrame(patch.data(), patch.size()), 1);
            picture = buffers.Picture();
            ASSERT_TRUE(picture);
            std::unique_ptr<Gdiplus::Bitmap> copy(QorPictureToBitmap(buffers.Frame()));
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(PictureColour(picture.get(), x, y), PictureColour(copy.get(), x, y)) << x << "," << y;
            EXPECT_EQ(PictureColour(picture.get(), 0, c.height - 1), RGB(3, 2, 1));
            ASSERT_TRUE(buffers.Allocate(video)); // new pixels, zeroed
            EXPECT_EQ(PictureColour(buffers.Picture().get(), 0, c.height - 1), RGB(0, 0, 0));
        }
        EXPECT_EQ(PictureColour(picture.get(), 0, c.height - 1), RGB(3, 2, 1));
        // Kept pixels show the patch in a picture taken before it; a copy does not.
        EXPECT_EQ(PictureColour(earlier.get(), 0, c.height - 1),
                  c.strideExtra ? RGB(pixels[stride * (c.height - 1) + 2], pixels[stride * (c.height - 1) + 1],
                                      pixels[stride * (c.height - 1)])
                                : RGB(3, 2, 1));
    }
}

TEST_F(RecordingPlayerTest, AQuizHoldsThePlaybackBeforeItsFrameUntilItIsAnswered)
{
    Recording r = Colours(45);
    r.surveys.push_back(Quiz(2000));
    player.m_strMediaPath = Save(r);
    player.Start();
    ASSERT_TRUE(PumpUntil([&] { return player.m_dlgSurvey.IsWindowVisible() != FALSE; }));
    // Shown after frame 29 was drawn and before frame 30 is read.
    EXPECT_EQ(player.m_nFramesShown.load(), 30);
    EXPECT_EQ(player.m_nCurrentFrame.load(), 30);
    EXPECT_EQ(PlayerPauseFlag.load(), 1);
    EXPECT_EQ(player.m_dlgSurvey.m_pSurvey, &player.m_surveyList[0]);
    // Still held a while later.
    for (int i = 0; i < 20; ++i) {
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(player.m_nFramesShown.load(), 30);
    // The commit lets it go on to the end, past the quiz.
    player.m_dlgSurvey.OnNavigate(2);
    ASSERT_TRUE(PumpUntil([&] { return !player.IsPlaying(); }));
    EXPECT_EQ(player.m_nFramesShown.load(), 45);
    EXPECT_EQ(player.m_nSurveyIndex.load(), 1);
    std::lock_guard<std::mutex> guard(sounds.lock);
    EXPECT_GE(sounds.runs, 2); // both players resumed
}

TEST_F(RecordingPlayerTest, TitleAndWindowModeComeFromThePlayerSettings)
{
    Recording r = Colours(2);
    ASSERT_TRUE(PlayToEnd(Save(r, "My clip.qor")));
    EXPECT_EQ(player.m_strWindowTitle, CString("My clip.qor"));
    char text[64] = {};
    ::GetWindowTextA(player.GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "My clip.qor");
    EXPECT_FALSE(player.m_bFullScreen);

    r.title = "Lesson one";
    r.windowMode = 2;
    ASSERT_TRUE(PlayToEnd(Save(r)));
    EXPECT_EQ(player.m_strWindowTitle, CString("Lesson one"));
    EXPECT_TRUE(player.m_bFullScreen);
    // A double-click leaves full screen again.
    player.ToggleFullScreen();
    EXPECT_FALSE(player.m_bFullScreen);
}

// The frequency of 16-bit stereo PCM from the left channel's rising zero
// crossings.
double Frequency(const std::vector<uint8_t>& pcm, int rate)
{
    const size_t frames = pcm.size() / 4;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = 0; i < frames; ++i) {
        int16_t v;
        std::memcpy(&v, &pcm[i * 4], 2);
        if (i > 0 && previous < 0 && v >= 0)
            ++crossings;
        previous = v;
    }
    return frames ? crossings * double(rate) / frames : 0;
}

TEST_F(RecordingPlayerTest, SoundStreamsGoToTheSoundPlayersAsStored)
{
    const std::string mp3 = (folder.Path() / "tone.mp3").string();
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=1", mp3}),
              0);
    Recording r = Colours(3);
    r.firstSound = testfiles::ReadBytes(CString(mp3.c_str()));
    r.secondSound = r.firstSound;
    ASSERT_TRUE(PlayToEnd(Save(r)));
    {
        std::lock_guard<std::mutex> guard(sounds.lock);
        ASSERT_EQ(sounds.opened.size(), 2u);
        EXPECT_EQ(sounds.opened[0], (folder.Folder() + "\\plyy.dat").str());
        EXPECT_EQ(sounds.opened[1], (folder.Folder() + "\\plbj.dat").str());
    }
    // The first stream's file is the MP3 as stored, and decodes to the tone.
    EXPECT_EQ(testfiles::ReadBytes(folder.File("plyy.dat")), r.firstSound);
    std::unique_ptr<MediaSoundSource> source = MakeMediaSoundSource();
    ASSERT_TRUE(source->Open(testfiles::HostSpelling(folder.File("plyy.dat")).c_str()));
    std::vector<uint8_t> pcm, chunk;
    while (source->Read(chunk) > 0)
        pcm.insert(pcm.end(), chunk.begin(), chunk.end());
    EXPECT_NEAR(Frequency(pcm, 44100), 440.0, 15.0);
    // Nothing is written outside the data folder.
    EXPECT_FALSE(fs::exists("/plyy.dat"));
}

TEST_F(RecordingPlayerTest, AWithoutSoundRecordingStartsNoSoundPlayer)
{
    ASSERT_TRUE(PlayToEnd(Save(Colours(2))));
    std::lock_guard<std::mutex> guard(sounds.lock);
    EXPECT_TRUE(sounds.opened.empty());
}

TEST_F(RecordingPlayerTest, DamagedRecordingsEndCleanly)
{
    Recording huge = Colours(2);
    huge.frames[1] = SameFrame(0);
    huge.frames[1].changed = 1;
    huge.frames[1].lengthOverride = 0x7FFFFFF0; // past the file
    Recording wild = Colours(3);
    wild.frames[1].useRawReference = true;
    wild.frames[1].rawReference = -12345; // a key frame that is not there
    wild.frames[2].useRawReference = true;
    wild.frames[2].rawReference = 0x7FFFFF00;
    Recording big;
    big.width = 3840;
    big.height = 2160;
    big.frames.push_back(KeyFrame(Pixels(big.width, big.height, 0, 90, 0)));
    big.frames.push_back(PatchFrame(0, {{QorRowStride(3840) * 2160 - 6, 6, {255, 255, 255, 255, 255, 255}},
                                         {QorRowStride(3840) * 2160 - 2, 6, {1, 1, 1, 1, 1, 1}}}));
    int index = 0;
    for (const Recording* r : {&huge, &wild, &big}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(PlayToEnd(Save(*r, "bad" + std::to_string(index++) + ".qor")));
        EXPECT_TRUE(player.CurrentPicture());
    }
    EXPECT_EQ(PictureColour(player.CurrentPicture().get(), 3839, 2159), RGB(255, 255, 255));
    // Not a recording at all.
    testfiles::WriteBytes(folder.File("junk.qor"), Bytes(100, 7));
    player.m_strMediaPath = folder.File("junk.qor");
    player.Start();
    EXPECT_FALSE(player.IsPlaying());
}

// A PNG file of one colour.
Bytes SolidPng(const testfiles::TempFolder& folder, int size, Gdiplus::Color colour)
{
    Gdiplus::Bitmap picture(size, size, PixelFormat32bppARGB);
    Gdiplus::Graphics(&picture).Clear(colour);
    const CString path = folder.File("solid.png");
    EXPECT_TRUE(SaveImageFile(&picture, "image/png", path));
    return testfiles::ReadBytes(path);
}

TEST_F(RecordingPlayerTest, TheRecordedCursorAndMarkerAreDrawnOverTheFrame)
{
    Recording r = Colours(2);
    r.frames[0] = KeyFrame(Pixels(r.width, r.height, 128, 128, 128));
    r.cursorPicture = SolidPng(folder, 6, Gdiplus::Color(255, 250, 0, 0));
    r.cursor.SetPictureIndex(0);
    r.cursor.SetX(2); // taken as client pixels
    r.cursor.SetY(2);
    r.markerPicture = SolidPng(folder, 4, Gdiplus::Color(255, 0, 0, 250));
    r.marker = 0;
    ASSERT_TRUE(PlayToEnd(Save(r)));
    ASSERT_EQ(player.m_cursorPictures.size(), 1u);
    ASSERT_EQ(player.m_markerPictures.size(), 1u);
    player.Invalidate();
    WindowPicture shot;
    ASSERT_TRUE(RenderWindow(host.GetSafeHwnd(), &shot));
    EXPECT_EQ(shot.Pixel(4, 4), RGB(250, 0, 0));     // the cursor at its own size
    EXPECT_EQ(shot.Pixel(17, 9), RGB(0, 0, 250));    // the marker from the frame's centre
    EXPECT_EQ(shot.Pixel(28, 3), RGB(128, 128, 128)); // the frame around them
}

TEST_F(RecordingPlayerTest, AFrameHoldingAPictureFileIsShownAsTheCurrentPicture)
{
    Recording r;
    r.pictureFiles = true;
    r.frames.push_back(Frame{1, -1, false, 0, SolidPng(folder, 8, Gdiplus::Color(255, 200, 0, 0))});
    r.frames.push_back(Frame{1, -1, false, 0, SolidPng(folder, 8, Gdiplus::Color(255, 0, 0, 200))});
    r.frames.push_back(Frame{1, -1, false, 0, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}});
    r.cursorPicture = SolidPng(folder, 4, Gdiplus::Color(255, 0, 200, 0));
    r.cursor.SetX(3);
    player.m_strMediaPath = Save(r);
    ASSERT_TRUE(player.ReadHeader());
    ASSERT_TRUE(player.ShowFrameAsPicture(1));
    EXPECT_EQ(player.m_nCurrentFrame.load(), 1);
    EXPECT_EQ(player.m_frameCursor.X(), 3);
    EXPECT_GE(player.m_nFramesShown.load(), 1);
    auto picture = player.CurrentPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(PictureColour(picture.get(), 3, 3), RGB(0, 0, 200));
    // Not a picture, no such frame: refused, the picture stays.
    EXPECT_FALSE(player.ShowFrameAsPicture(2));
    EXPECT_FALSE(player.ShowFrameAsPicture(3));
    EXPECT_FALSE(player.ShowFrameAsPicture(-1));
    EXPECT_EQ(player.CurrentPicture(), picture);
    EXPECT_EQ(player.m_nCurrentFrame.load(), 1);
    ASSERT_TRUE(player.ShowFrameAsPicture(0));
    EXPECT_EQ(PictureColour(player.CurrentPicture().get(), 3, 3), RGB(200, 0, 0));
}

TEST_F(RecordingPlayerTest, PictureOfTheWindow)
{
    Recording r;
    r.width = 320;
    r.height = 200;
    Bytes pixels = Pixels(r.width, r.height, 0, 0, 0);
    const int stride = QorRowStride(r.width);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            uint8_t* p = &pixels[size_t(y) * stride + x * 3];
            p[0] = uint8_t(80 + y / 2);
            p[1] = uint8_t(x * 255 / r.width);
            p[2] = uint8_t(40 + (x ^ y) % 64);
        }
    r.frames.push_back(KeyFrame(pixels));
    r.overlayText = "Recorded lesson";
    ASSERT_TRUE(PlayToEnd(Save(r)));
    player.Invalidate();
    ASSERT_TRUE(SaveWindowPng(host.GetSafeHwnd(), VM_TEST_OUTPUT_DIR "/recording-player.png"));
}

} // namespace
