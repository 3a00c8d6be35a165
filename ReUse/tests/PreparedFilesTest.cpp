// The play clock's prepared files through the media engine's services: the
// numbered frame pictures of a video clip (through the engine's front
// installed as "ffmpeg.exe") and of an own recording (through the recording
// decoder), the MP3 of an audio clip, and what failures leave behind.
#include "ReUse/MediaManager.h"
#include "ReUse/tests/ToolPictures.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/HostPath.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/AVPlayer.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "ReUse/QorMan/tests/QorTestSupport.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Turns a path as the engine writes it into the host's own form, so that std::filesystem can look
// at what the engine made.
fs::path Host(const CString& path) { return ResolveHostPath(path.GetString()).path; }

// Pictures are named by their plain number, with no leading zeros, and counted from 1: 1.dat,
// 2.dat and so on. The caller owns the image.
std::unique_ptr<Gdiplus::Image> LoadNumbered(const fs::path& folder, int n)
{
    return std::unique_ptr<Gdiplus::Image>(LoadImageFile(CString((folder / (std::to_string(n) + ".dat")).string())));
}

// Mean absolute difference per byte, from 0 to 255: bytes 10, 20 against 13, 19 give (3 + 1) / 2 =
// 2. Empty or unequally long inputs give 255, the greatest difference there is, so a picture that
// could not be read never passes as similar.
double MeanDifference(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    // The step through uint8_t matters where char is signed: a byte of 200 would otherwise count
    // as -56.
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size());
}

// Holds one project, its playlist and the play clock over a temporary folder. A test fills the
// timeline with Add, calls Prepare once the clips are in, and then reads the clock's lists of
// prepared files and the AVDC folder on disk.
class PreparedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        InstallMediaEngineServices(manager);
        manager.CreateDefaultTimeline();
        manager.m_tempFolder = folder.Folder();
        clock.m_project = &manager;
        // The prepared files go into an AVDC folder below this second folder. Emptied, it keeps
        // the clock from preparing anything, which the last test relies on.
        clock.m_folders[1] = folder.Folder();
        clock.m_toolFolder = VM_PROGRAM_DIR;
    }
    void TearDown() override
    {
        // The clock stops while GDI+ still runs. The members themselves are destroyed only after
        // TearDown.
        clock.Stop();
        Gdiplus::GdiplusShutdown(m_token);
    }
    // Two programs are needed: the installed front, which makes the clip and is what the clock
    // runs, and the system's ffmpeg, which the checks use to decode results independently.
    bool HaveTools()
    {
        CMediaManager::InitFFmpeg("");
        return fs::exists(fs::path(VM_PROGRAM_DIR) / "ffmpeg.exe") && testfiles::ToolAnswers("ffmpeg");
    }
    // A clip made with the engine's front: 10 fps pictures and a 440 Hz tone.
    CString MakeClip()
    {
        const CString path = folder.File("clip.mp4");
        // EXPECT, because ASSERT cannot be used in a function that returns a value. Three seconds
        // at 10 fps give source frames 0 to 29, enough for the highest one compared later, 17.
        EXPECT_EQ(testfiles::RunTool({(fs::path(VM_PROGRAM_DIR) / "ffmpeg.exe").string(), "-y", "-loglevel", "error",
                                      "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi",
                                      "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:v",
                                      "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path.GetString()}),
                  0);
        return path;
    }
    // Times are in milliseconds, and the track must exist already. The returned reference points
    // into the track's vector, so another Add to the same track can invalidate it.
    ClipItem& Add(int track, ClipItem clip, int64_t start, int64_t inPoint, int64_t duration)
    {
        clip.record.SetStart(start);
        clip.record.SetInPoint(inPoint);
        clip.record.SetDuration(duration);
        clip.SyncSlots();
        std::vector<ClipItem>& clips = manager.GetCurrentTimeline()->tracks[size_t(track)].clips;
        clips.push_back(std::move(clip));
        // Prepare takes the end of its master item from the timeline's length, so the length must
        // follow each added clip.
        manager.UpdateTimelineLength();
        return clips.back();
    }
    // Runs the way from timeline to files: playlist, master item over the whole timeline, then the
    // frame files. The master's 15 fps differs from the test clip's 10 fps, so a picture count
    // shows which rate was used. Gives 1 when the files were made and 0 when they were not. A test
    // that calls it again empties the playlist first.
    int Prepare()
    {
        manager.BuildPlaylist(&playlist);
        PlayItem master;
        master.end = manager.GetTimelineDuration();
        master.videoHeader.SetFramesPerSecond(15.0f);
        clock.Prepare(master, playlist);
        return clock.PrepareFrameFiles();
    }
    fs::path Avdc() const { return folder.Path() / "AVDC"; }

    ULONG_PTR m_token = 0;
    testfiles::TempFolder folder{"prepared"};
    CQorProjManager manager;
    PlayItemList playlist;
    // Declared last and so destroyed first, while the project it points to still exists.
    CAVPlayer clock;
};

TEST_F(PreparedFilesTest, VideoClipGivesNumberedFramesAndItsSoundAnMp3)
{
    if (!HaveTools())
        GTEST_SKIP() << "needs the installed front and Debian's ffmpeg";
    const CString media = MakeClip();
    std::vector<ClipItem> probed;
    ASSERT_TRUE(manager.ProbeMediaFile(media, probed));
    // One file gives two items, the picture part first and the sound second. The Add calls below
    // rely on that order.
    ASSERT_EQ(probed.size(), 2u);
    for (ClipItem& clip : probed)
        clip.record.SetMediaPath(media);
    // An in-point of 500 ms at 10 fps is source frame 5, so 1000 ms cover source frames 5 to 14.
    Add(0, probed[0], 0, 500, 1000);
    Add(1, probed[1], 0, 1000, 1500);
    // A picture clip on a second video track.
    const std::string png = (folder.Path() / "red.png").string();
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:size=80x60", "-frames:v", "1",
                                  png}),
              0);
    // Add indexes the tracks directly, so track 2 has to be there before the picture clip goes in.
    manager.InsertTrack(2, kTrackVideo, manager.GetCurrentTimeline());
    ClipItem picture;
    picture.record.SetMediaKind(kMediaImage);
    picture.record.SetMediaPath(png.c_str());
    picture.record.SetSourceLength(2000);
    picture.videoSettings.emplace();
    Add(2, picture, 0, 0, 2000);
    ASSERT_EQ(Prepare(), 1);

    // One entry for each clip with pictures, in track order: the video clip, then the still.
    ASSERT_EQ(clock.m_preparedFrames.size(), 2u);
    const PreparedMediaFiles& frames = clock.m_preparedFrames[0];
    EXPECT_TRUE(frames.ok);
    // 1000 ms at the clip's 10 fps, from its in-point (its frame 5) on.
    EXPECT_EQ(frames.frames, 10);
    const fs::path frameFolder = Host(frames.path);
    EXPECT_EQ(frameFolder.parent_path(), Avdc());
    EXPECT_EQ(frameFolder.filename().string().size(), 36u); // a GUID
    for (int n = 1; n <= 10; ++n) {
        auto image = LoadNumbered(frameFolder, n);
        ASSERT_TRUE(image) << n;
        EXPECT_EQ(image->GetWidth(), 160u);
    }
    EXPECT_FALSE(fs::exists(frameFolder / "11.dat"));
    // Exactly the ten pictures: no working file may stay beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(frameFolder), fs::directory_iterator()), 10);
    // Checks both ends of the range, picture 1 against source frame 5 and picture 10 against 14.
    // The second comparison, three frames later, shows that the limit of 4 really tells frames
    // apart.
    for (auto [n, source] : {std::pair(1, 5), std::pair(10, 14)}) {
        const std::string got = RawRgb((frameFolder / (std::to_string(n) + ".dat")).string());
        EXPECT_LT(MeanDifference(got, RawRgb(media.GetString(), std::to_string(source))), 4.0) << n;
        EXPECT_GT(MeanDifference(got, RawRgb(media.GetString(), std::to_string(source + 3))), 4.0) << n;
    }
    // The picture clip: its one picture.
    const PreparedMediaFiles& still = clock.m_preparedFrames[1];
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.frames, 1);
    auto red = LoadNumbered(Host(still.path), 1);
    ASSERT_TRUE(red);
    Gdiplus::Color c;
    static_cast<Gdiplus::Bitmap*>(red.get())->GetPixel(40, 30, &c);
    EXPECT_GT(c.GetR(), 230);
    EXPECT_LT(c.GetG() + c.GetB(), 40);

    ASSERT_EQ(clock.m_preparedSound.size(), 1u);
    const PreparedMediaFiles& sound = clock.m_preparedSound[0];
    ASSERT_TRUE(sound.ok);
    const fs::path mp3 = Host(sound.path);
    EXPECT_EQ(mp3.parent_path(), Avdc());
    EXPECT_EQ(mp3.extension(), ".mp3");
    // It decodes, to the clip's tone, over the whole seconds the tool takes.
    const auto pcm = testfiles::RunToolCapturing(
        {"ffmpeg", "-v", "error", "-i", mp3.string(), "-ac", "1", "-ar", "44100", "-f", "s16le", "-"}, STDOUT_FILENO);
    ASSERT_EQ(pcm.status, 0);
    // Mono 16-bit samples, two bytes each.
    std::vector<int16_t> samples(pcm.text.size() / 2);
    std::memcpy(samples.data(), pcm.text.data(), samples.size() * 2);
    // The clip asks for 1500 ms but whole seconds are taken, hence 2. The tolerance leaves room
    // for the padding MP3 coding adds.
    EXPECT_NEAR(double(samples.size()) / 44100.0, 2.0, 0.1);
    // Strength of one frequency, from the samples' correlation with a cosine and a sine, so the
    // phase does not matter. A pure tone of amplitude A gives about A / 2. The added 1 avoids
    // dividing by zero when nothing was decoded.
    auto tone = [&](double frequency) {
        double re = 0, im = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            re += samples[i] * std::cos(2 * M_PI * frequency * double(i) / 44100);
            im += samples[i] * std::sin(2 * M_PI * frequency * double(i) / 44100);
        }
        return std::sqrt(re * re + im * im) / double(samples.size() + 1);
    };
    // The constant 100 makes silence fail, where both strengths are 0 and the factor alone would
    // prove little.
    EXPECT_GT(tone(440), 20 * tone(1000) + 100);
}

TEST_F(PreparedFilesTest, OwnRecordingGivesItsFramesThroughTheRecordingDecoder)
{
    // No transcoder is needed: the default tools would fail every run.
    const CString path = folder.File("take.trc");
    std::vector<qortest::Frame> frames;
    for (int i = 0; i < 20; ++i) {
        qortest::Frame frame(64, 48);
        // The blue value carries the frame number: frame 6 has 80, frame 14 has 160, and the last,
        // 19, has 210, which still fits a byte.
        frame.FillRect(0, 0, 64, 48, uint8_t(10 * i + 20), 0x30, 0x90);
        frames.push_back(frame);
    }
    qortest::WriteRecording(path, frames, 15.0f, folder.Folder());
    ClipItem clip;
    clip.record.SetMediaKind(kMediaVideo);
    clip.record.SetOwnRecording(1);
    clip.record.SetMediaPath(path);
    clip.record.SetSourceLength(20 * 1000 / 15);
    clip.mediaInfo.bytes.assign(100, 0);
    const float fps = 15.0f;
    // The frame rate is read from the media info as a float at byte 20, so a clip built by hand
    // has to carry it there.
    std::memcpy(clip.mediaInfo.bytes.data() + 20, &fps, 4);
    // From frame 6 (400 ms) for 600 ms: frames 6 to 14.
    Add(0, clip, 1000, 400, 600);
    clock.m_toolFolder = folder.Folder(); // holds no transcoder
    ASSERT_EQ(Prepare(), 1);
    ASSERT_EQ(clock.m_preparedFrames.size(), 1u);
    const PreparedMediaFiles& files = clock.m_preparedFrames[0];
    ASSERT_TRUE(files.ok);
    // 600 ms at 15 fps are 9 pictures. The clip's start at 1000 ms on the timeline plays no part.
    EXPECT_EQ(files.frames, 9);
    const fs::path frameFolder = Host(files.path);
    // Blue in the middle of picture n, or -1 for a missing picture, which lies outside both
    // expected ranges.
    auto blueOf = [&](int n) {
        auto image = LoadNumbered(frameFolder, n);
        EXPECT_TRUE(image) << n;
        if (!image)
            return -1;
        Gdiplus::Color c;
        static_cast<Gdiplus::Bitmap*>(image.get())->GetPixel(32, 24, &c);
        return int(c.GetB());
    };
    // Neighbouring frames differ by 10, so a tolerance of 6 absorbs rounding yet still catches a
    // picture that is one frame off.
    EXPECT_NEAR(blueOf(1), 10 * 6 + 20, 6);
    EXPECT_NEAR(blueOf(9), 10 * 14 + 20, 6);
    EXPECT_FALSE(fs::exists(frameFolder / "10.dat"));
}

TEST_F(PreparedFilesTest, FailuresAreReportedAndLeaveNothingBehind)
{
    ClipItem video;
    video.record.SetMediaKind(kMediaVideo);
    video.record.SetMediaPath(folder.File("missing.mp4"));
    video.mediaInfo.bytes.assign(100, 0);
    // Copied from the video item, so only path and kind differ. Neither file is ever created.
    ClipItem audio = video;
    audio.record.SetMediaPath(folder.File("missing.mp3"));
    audio.record.SetMediaKind(kMediaAudio);
    Add(0, video, 0, 0, 1000);
    Add(1, audio, 0, 0, 1000);
    struct Case {
        const char* name;
        FrameFileTools* tools;
    };
    FrameFileTools none; // no transcoder at all
    for (const Case& c : {Case{"front", nullptr}, Case{"none", &none}}) {
        SCOPED_TRACE(c.name);
        clock.m_frameFileTools = c.tools;
        // Without this the second round would start from a playlist that still holds the first
        // round's items.
        playlist.FreeAll();
        EXPECT_EQ(Prepare(), 0);
        // A failed clip still gets its entry, so a reader has to look at ok and not at the size of
        // the list.
        ASSERT_EQ(clock.m_preparedFrames.size(), 1u);
        ASSERT_EQ(clock.m_preparedSound.size(), 1u);
        for (const PreparedMediaFiles* files : {&clock.m_preparedFrames[0], &clock.m_preparedSound[0]}) {
            EXPECT_FALSE(files->ok);
            EXPECT_TRUE(files->path.IsEmpty());
            EXPECT_EQ(files->frames, 0);
        }
        // Neither the GUID folder nor the empty "AVDC" stays.
        EXPECT_FALSE(fs::exists(Avdc()));
    }
    // No second folder: nothing is tried.
    clock.m_folders[1] = "";
    playlist.FreeAll();
    EXPECT_EQ(Prepare(), 0);
    // The entry exists here too; at() would throw if it did not, instead of reading past the end.
    EXPECT_FALSE(clock.m_preparedFrames.at(0).ok);
}

} // namespace
