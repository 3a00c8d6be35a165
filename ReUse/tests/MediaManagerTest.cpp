// The in-process media operations over clips made with Debian's ffmpeg tool
// and a recording of the program's own format: stream information at its
// byte positions, pictures at a time, thumbnails, stream copies, the
// project model loading a clip through them, and calls on several threads.
#include "ReUse/MediaManager.h"

#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"
#include "ReUse/kvtFFMpeg/tests/EngineTestSupport.h"
#include "ReUse/kvtFFMpeg/tests/MediaFixtures.h"
#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/QorProjManager.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace enginetest;

// The media files shared by the tests, made by the constructor. Their sizes, rates and lengths are
// the source of the numbers expected further down, so a change here has to be followed there.
struct Clips {
    // Declared first because members are initialised in order and the constructor body builds each
    // path from it.
    FixtureFolder folder{"mediamanager"};
    std::string toneClip, mp3, blackStart, colour, recording;
    Clips()
    {
        toneClip = folder / "tone clip.mp4";
        // Two seconds of 320 x 240 video at 25 frames per second with stereo sound at 44100 Hz.
        // The blank in the file name is needed by the stream copy test.
        MakeCached({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", "-c:a", "aac", "-shortest", toneClip});
        mp3 = folder / "tone.mp3";
        MakeCached({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3.3", "-c:a", "libmp3lame", mp3});
        blackStart = folder / "blackstart.mp4";
        // 25 frames in one second: frames 0 to 9 are black and frame N from 10 on is a grey of
        // 4*N. A grabbed picture therefore tells its own frame number, for example a level of 60
        // means frame 15.
        MakeCached({"-f", "lavfi", "-i",
                   "color=black:s=160x120:r=25:d=1,format=gbrp,geq=r='if(lt(N,10),0,4*N)':g='if(lt(N,10),0,4*N)':"
                   "b='if(lt(N,10),0,4*N)'",
                   "-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p", blackStart});
        colour = folder / "colour.mp4";
        MakeCached({"-f", "lavfi", "-i", "color=c=0x3070C0:s=640x480:r=25:d=0.4", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", colour});
        recording = folder / "capture.trc";
        MakeCachedFile(recording, [&](const std::string& partial) { WriteRecording(partial); });
    }

    // 10 frames of 64 x 48 at 10 per second; frame i is a flat colour of its own.
    static std::array<uint8_t, 3> RecordingColour(int i)
    {
        // In the order blue, green, red. Frame 3 is 60, 180, 90; up to frame 9, with 180 and 60,
        // the values stay within a byte.
        return {static_cast<uint8_t>(20 * i), static_cast<uint8_t>(240 - 20 * i), 90};
    }
    // The ASSERT macros return without a value, which a constructor does not allow, so the
    // recording is written in a void method of its own.
    void WriteRecording(const std::string& path)
    {
        // Rows are padded to a multiple of four bytes; 64 pixels take 1536 bits, which is 192
        // bytes without padding.
        const int width = 64, height = 48, stride = ((24 * width + 31) / 32) * 4;
        CQorEncoder encoder;
        enginetest::TempFolder scratch("mmrecording");
        encoder.m_tempFolder = scratch.path.string().c_str();
        QorRecordInfo info;
        info.outputPath = path.c_str();
        info.framesPerSecond = 10;
        info.width = width;
        info.height = height;
        info.outputRect = CRect(0, 0, width, height);
        ASSERT_EQ(0, encoder.Open(info));
        // At 10 frames per second frame i begins at i * 100 ms, so a grab at 300 ms must show
        // frame 3 and the whole recording lasts 1000 ms.
        for (int i = 0; i < 10; ++i) {
            std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    std::memcpy(&bits[static_cast<size_t>(y) * stride + 3 * x], RecordingColour(i).data(), 3);
            ASSERT_EQ(0, encoder.AddFramePixels(bits.data(), static_cast<int>(bits.size())));
        }
        encoder.Close();
    }
};

Clips& SharedClips()
{
    // Built on the first call and kept until the program ends. The language makes this
    // initialisation happen once even when several threads call, and skipped tests never reach it.
    static Clips clips;
    return clips;
}

class MediaManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on the
        // tool and the libraries being there.
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        CMediaManager::InitFFmpeg("");
    }
};

// Gives blue, green, red of the middle pixel. A missing picture gives -1 three times, which no
// real colour equals, so a comparison fails instead of crashing. The image passed in has to be a
// Bitmap, since the cast is not checked.
std::array<int, 3> CentreColour(Gdiplus::Image* image)
{
    if (!image)
        return {-1, -1, -1};
    Gdiplus::Color c;
    static_cast<Gdiplus::Bitmap*>(image)->GetPixel(image->GetWidth() / 2, image->GetHeight() / 2, &c);
    return {c.GetB(), c.GetG(), c.GetR()};
}

TEST_F(MediaManagerTest, VideoInformationAtTheHeaderOffsets)
{
    ClipRecord clip;
    // Set before the call so that the test can see whether the format name written near it runs
    // into the path.
    clip.SetMediaPath("C:\\media\\kept path.mp4");
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    ASSERT_TRUE(CMediaManager::GetVideoFileInfo(SharedClips().toneClip.c_str(), &clip, audio, video));
    EXPECT_EQ(clip.Start(), 0);
    // The tolerance of 40 ms is one frame at 25 per second.
    EXPECT_NEAR(static_cast<double>(clip.SourceLength()), 2000, 40);
    EXPECT_EQ(clip.Duration(), clip.SourceLength());
    // "mov,mp4,m4a,3gp,3g2,mj2" cut to 19 characters and a zero; the path behind is untouched.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.Bytes() + 281)), "mov,mp4,m4a,3gp,3g2");
    // The name fills bytes 281 to 299, which leaves byte 300 for the closing zero.
    EXPECT_EQ(clip.Bytes()[300], 0);
    EXPECT_EQ(clip.MediaPath(), CString("C:\\media\\kept path.mp4"));

    ASSERT_EQ(video.size(), 1u);
    // The fields are read by byte offset because the layout itself is under test: width at 4,
    // height at 8, the frame rate as a float at 20 and the length in milliseconds at 52.
    const QorVideoHeader& v = video[0];
    EXPECT_EQ(v.I32<4>(), 320);
    EXPECT_EQ(v.I32<8>(), 240);
    EXPECT_FLOAT_EQ(v.F32<20>(), 25.0f);
    EXPECT_EQ(v.I32<48>(), 0);
    EXPECT_NEAR(v.I32<52>(), 2000, 40);
    EXPECT_EQ(v.I32<76>(), 0);
    ASSERT_EQ(audio.size(), 1u);
    const QorAudioHeader& a = audio[0];
    EXPECT_EQ(a.I32<0>(), 44100);
    EXPECT_EQ(a.I32<4>(), 16);
    EXPECT_EQ(a.I32<8>(), 2);
    EXPECT_EQ(a.I32<12>(), AV_SAMPLE_FMT_FLTP); // the AAC decoder's format
    EXPECT_EQ(a.I32<44>(), 1);
    EXPECT_EQ(a.I32<40>(), 0);
    EXPECT_NEAR(static_cast<double>(CMediaManager::GetMediaDuration(SharedClips().toneClip.c_str())), 2000, 40);
}

TEST_F(MediaManagerTest, SoundFileDurationMatchesTheProbe)
{
    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    ASSERT_TRUE(CMediaManager::GetAudioFileInfo(SharedClips().mp3.c_str(), &clip, audio));
    ASSERT_EQ(audio.size(), 1u);
    // The probe prints the bare number of seconds; the temporary string lives until strtod has
    // returned.
    const double probed = std::strtod(ProgramOutput({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                                     "-of", "csv=p=0", SharedClips().mp3})
                                          .c_str(),
                                      nullptr);
    // An MP3 frame holds 1152 samples, which at 44100 Hz is about 0.026 s. This field is a float
    // in seconds, while the video header's length is an integer in milliseconds.
    EXPECT_NEAR(audio[0].F32<24>(), probed, 0.027); // one MP3 frame
    EXPECT_EQ(audio[0].I32<8>(), 1);
    EXPECT_EQ(audio[0].I32<4>(), 8);
    EXPECT_EQ(audio[0].I32<44>(), 0);
}

TEST_F(MediaManagerTest, FilesThatCannotBeOpenedFillNothing)
{
    enginetest::TempFolder folder("mminfo");
    const std::string text = folder / "notes.mp4";
    // The extension promises a film but the content is plain text, so opening has to fail on the
    // content. The stream closes at the end of the statement, before the file is used.
    std::ofstream(text) << "not a film\n";
    for (const std::string& path : {text, folder / "missing.avi"}) {
        ClipRecord clip;
        // A marker value: if a failed call wrote to the start of the record, 77 would be gone
        // afterwards.
        clip.SetStart(77);
        std::vector<QorAudioHeader> audio;
        std::vector<QorVideoHeader> video;
        EXPECT_FALSE(CMediaManager::GetVideoFileInfo(path.c_str(), &clip, audio, video));
        EXPECT_FALSE(CMediaManager::GetAudioFileInfo(path.c_str(), &clip, audio));
        EXPECT_EQ(clip.Start(), 77);
        EXPECT_TRUE(audio.empty() && video.empty());
        EXPECT_EQ(CMediaManager::GetMediaDuration(path.c_str()), 0);
        EXPECT_EQ(CMediaManager::GrabFrame(path.c_str(), 0, 0), nullptr);
        EXPECT_EQ(CMediaManager::MakeThumbnail(path.c_str(), 0, 0), nullptr);
    }
}

TEST_F(MediaManagerTest, PathKinds)
{
    struct Case {
        const char* path;
        bool own;
        // Both checks ignore case but treat a missing dot differently: a bare trc is no recording,
        // while a bare mp4 counts as a video. An mkv file is neither.
        BOOL video;
    } cases[] = {{"a.trc", true, FALSE},  {"A.TRC", true, FALSE},    {"x.Tav", true, FALSE}, {"p.exe", true, FALSE},
                 {"trc", false, FALSE},   {"clip.MP4", false, TRUE}, {"c.avi", false, TRUE}, {"c.mov", false, TRUE},
                 {"c.mkv", false, FALSE}, {"", false, FALSE},        {".", false, FALSE},    {"mp4", false, TRUE}};
    for (const Case& c : cases) {
        EXPECT_EQ(CMediaManager::IsOwnRecordingPath(c.path), c.own) << c.path;
        EXPECT_EQ(CMediaManager::IsVideoFileExtension(c.path), c.video) << c.path;
    }
}

TEST_F(MediaManagerTest, PicturesAtATimeAndThumbnails)
{
    // Time 0 without a reader: the first picture that is not black.
    std::unique_ptr<Gdiplus::Bitmap> first(CMediaManager::GrabFrame(SharedClips().blackStart.c_str(), 0, 0));
    ASSERT_NE(first, nullptr);
    // Dividing by 4 turns the grey back into the frame number, and rounding absorbs small coding
    // errors. The result is 10 because the black frames 0 to 9 are passed over.
    EXPECT_EQ(std::lround(CentreColour(first.get())[2] / 4.0), 10);

    // Through an open reader: it keeps its position after the grab.
    CMediaReader reader;
    ASSERT_EQ(reader.Open(SharedClips().blackStart.c_str()), 1);
    // 600 ms at 25 frames per second is frame 15.
    std::unique_ptr<Gdiplus::Bitmap> at(CMediaManager::SeekAndGrab(&reader, 0, 600));
    EXPECT_EQ(std::lround(CentreColour(at.get())[2] / 4.0), 15);
    // With an open reader, time 0 does not go back to the start: the grab takes the next picture,
    // frame 16 after 15.
    std::unique_ptr<Gdiplus::Bitmap> next(CMediaManager::GrabFrame(SharedClips().blackStart.c_str(), &reader, 0, 0));
    EXPECT_EQ(std::lround(CentreColour(next.get())[2] / 4.0), 16);

    // The model's picture at time 0 through a clip reader that has moved on
    // is the first picture again (the manager's seek leaves it at 0).
    MediaServices& media = MediaEngineServices();
    ReaderPtr clipReader = media.OpenReader(SharedClips().blackStart.c_str(), false, "");
    // The order matters: 600 first moves the reader on, so that 0 has to bring it back. The
    // expected frame is then 10, where the grab above gave 16.
    for (int64_t ms : {600, 0}) {
        PicturePtr picture = media.SeekAndGrab(clipReader.get(), 0, ms);
        auto* gdiplus = dynamic_cast<GdiplusClipPicture*>(picture.get());
        ASSERT_NE(gdiplus, nullptr);
        EXPECT_EQ(std::lround(CentreColour(static_cast<Gdiplus::Bitmap*>(gdiplus->Image()))[2] / 4.0),
                  ms == 0 ? 10 : 15);
    }

    // A thumbnail is 60 x 60 and its centre is that of the tool's scaling.
    std::unique_ptr<Gdiplus::Image> thumbnail(CMediaManager::MakeThumbnail(SharedClips().colour.c_str(), 0, 0));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 60u);
    EXPECT_EQ(thumbnail->GetHeight(), 60u);
    const std::string tool = ProgramOutput({"ffmpeg", "-v", "error", "-i", SharedClips().colour, "-vf", "scale=60:60",
                                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    ASSERT_EQ(tool.size(), 60u * 60u * 4u);
    // Byte offset of pixel (30, 30) in rows of 60 pixels with four bytes each, the same pixel that
    // CentreColour reads from a 60 x 60 image.
    const size_t centre = (30 * 60 + 30) * 4;
    const auto got = CentreColour(thumbnail.get());
    // Both sides are in blue, green, red order. The cast is needed because char may be signed, and
    // the tolerance of 10 allows for different scaling and colour conversion.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], static_cast<uint8_t>(tool[centre + c]), 10) << c;
}

TEST_F(MediaManagerTest, OwnRecordingThroughGrabFrameAndThumbnail)
{
    // Static so that the watcher can use it without a capture; cleared because it keeps its
    // content when the test is repeated in one process.
    static std::vector<int> seen;
    seen.clear();
    SetProgressWatcher([](int value) { seen.push_back(value); });
    CQorDecoder decoder;
    std::unique_ptr<Gdiplus::Bitmap> picture(
        CMediaManager::GrabFrame(SharedClips().recording.c_str(), &decoder, 0, 300));
    // Taken off before the first ASSERT, which could leave the test early with the watcher still
    // set.
    SetProgressWatcher(nullptr);
    ASSERT_NE(picture, nullptr);
    // A grab reports exactly these three steps, and the shared value stays at the last one, 80,
    // after it returns.
    EXPECT_EQ(seen, (std::vector<int>{10, 50, 80}));
    EXPECT_EQ(SharedProgressValue(), 80);
    // The decoder was passed in unopened; the grab opens it and leaves it open for the caller.
    EXPECT_TRUE(decoder.IsOpen());
    // The colours must match exactly, unlike those of the H.264 clips: frame 3 is 60, 180, 90.
    const auto want = Clips::RecordingColour(3);
    const auto got = CentreColour(picture.get());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(got[c], want[c]) << c;
    // Without a decoder, and as a thumbnail.
    std::unique_ptr<Gdiplus::Bitmap> fresh(CMediaManager::GrabFrame(SharedClips().recording.c_str(), 0, 700));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CentreColour(fresh.get())[0], Clips::RecordingColour(7)[0]);
    std::unique_ptr<Gdiplus::Image> thumbnail(CMediaManager::MakeThumbnail(SharedClips().recording.c_str(), 0, 0));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 60u);
    // Green is compared because frame 0 has 240 there, while its blue of 0 would also fit an empty
    // picture.
    EXPECT_EQ(CentreColour(thumbnail.get())[1], Clips::RecordingColour(0)[1]);

    ClipRecord clip;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    ASSERT_TRUE(CMediaManager::GetRecordingFileInfo(SharedClips().recording.c_str(), &clip, audio, video));
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].Width(), 64);
    EXPECT_EQ(clip.SourceLength(), 1000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.Bytes() + 281)), "trc");
}

TEST_F(MediaManagerTest, StreamCopyTakesPathsWithBlanksWhole)
{
    enginetest::TempFolder folder("mmcopy");
    const std::string output = folder / "video only.mp4";
    // Both paths contain a blank, so a path split there would name the wrong file. Success is 0
    // here, whereas the reader's Open gives 1.
    EXPECT_EQ(CMediaManager::CopyStreamByEngine(SharedClips().toneClip.c_str(), output.c_str(), TRUE), 0);
    CMediaReader reader;
    ASSERT_EQ(reader.Open(output.c_str()), 1);
    EXPECT_EQ(reader.CountVideoStreams(), 1);
    // The source has sound, so a count of 0 shows that only the video was copied.
    EXPECT_EQ(reader.CountAudioStreams(), 0);
}

TEST_F(MediaManagerTest, CallsOnFiveThreadsGiveTheSingleThreadedResults)
{
    // Each call opens a reader of its own, so the threads share the file but no reader. A failed
    // open gives an empty list, which the size check after the first run catches.
    auto grabs = [](const std::string& clip) {
        std::vector<int> out;
        CMediaReader reader;
        if (reader.Open(clip.c_str()) != 1)
            return out;
        // At 25 frames per second 200 ms is frame 5, still black, 520 ms is frame 13 and 880 ms
        // frame 22.
        for (int ms : {0, 200, 520, 880}) {
            std::unique_ptr<Gdiplus::Bitmap> picture(CMediaManager::SeekAndGrab(&reader, 0, ms));
            out.push_back(CentreColour(picture.get())[2]);
        }
        return out;
    };
    auto information = [] {
        std::vector<int32_t> out;
        for (int round = 0; round < 3; ++round) {
            ClipRecord clip;
            std::vector<QorAudioHeader> audio;
            std::vector<QorVideoHeader> video;
            CMediaManager::GetVideoFileInfo(SharedClips().toneClip.c_str(), &clip, audio, video);
            for (const QorVideoHeader& v : video)
                out.insert(out.end(), {v.I32<4>(), v.I32<8>(), v.I32<52>()});
            for (const QorAudioHeader& a : audio)
                out.insert(out.end(), {a.I32<0>(), a.I32<8>(), a.I32<12>()});
            out.push_back(static_cast<int32_t>(clip.SourceLength()));
        }
        return out;
    };
    // The single-threaded results come first as the measure for the others; this also builds the
    // shared clips before any thread starts.
    const std::vector<int> alone = grabs(SharedClips().blackStart);
    const std::vector<int32_t> infoAlone = information();
    ASSERT_EQ(alone.size(), 4u);
    std::vector<int> together[4];
    std::vector<int32_t> infoTogether;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { together[i] = grabs(SharedClips().blackStart); });
    threads.emplace_back([&] { infoTogether = information(); });
    // All results are read after the joins, so they need no lock.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(together[i], alone) << i;
    EXPECT_EQ(infoTogether, infoAlone);
}

TEST_F(MediaManagerTest, ProjectWithAnMp4ClipLoadsItsPictureAndHeaders)
{
    enginetest::TempFolder folder("mmproject");
    const CString media = SharedClips().toneClip.c_str();
    CQorProjManager maker;
    InstallMediaEngineServices(maker);
    maker.CreateDefaultTimeline();
    std::vector<ClipItem> probed;
    ASSERT_TRUE(maker.ProbeMediaFile(media, probed));
    ASSERT_EQ(probed.size(), 2u); // the video and the sound
    ClipItem clip = probed.front();
    EXPECT_NEAR(static_cast<double>(clip.record.SourceLength()), 2000, 40);
    ASSERT_EQ(clip.mediaInfo.bytes.size(), 100u);
    EXPECT_EQ(clip.mediaInfo.Int32At(4), 320);
    clip.record.SetMediaPath(media);
    clip.record.SetStart(0);
    // The clip uses the second half of its 2000 ms source, so the loaded picture must come from
    // 1000 ms and not from the start.
    clip.record.SetInPoint(1000);
    clip.record.SetDuration(1000);
    clip.SyncSlots();
    maker.InsertClipIntoTrack(0, maker.GetCurrentTimeline(), clip);
    maker.UpdateTimelineLength();
    const CString project = (folder / "project.vdproj").c_str();
    ASSERT_TRUE(maker.SaveTimelineAs(project));

    // A second manager, so that everything checked below comes from the saved project and not from
    // the first one's memory.
    CQorProjManager manager;
    InstallMediaEngineServices(manager);
    ASSERT_TRUE(manager.LoadTimeline(project));
    // An ASSERT, because the clip fetched next is used without a null check.
    ASSERT_EQ(manager.GetClipCount(0), 1);
    const ClipItem* loaded = manager.GetClip(0, 0);
    ASSERT_NE(loaded->reader, nullptr);
    EXPECT_FALSE(loaded->reader->IsOwnRecording());
    ASSERT_NE(loaded->picture, nullptr);
    EXPECT_EQ(loaded->picture->Width(), 320);
    EXPECT_EQ(loaded->picture->Height(), 240);
    ASSERT_NE(loaded->thumbnail, nullptr);
    EXPECT_EQ(loaded->thumbnail->Width(), 60);
    EXPECT_EQ(loaded->mediaInfo.Int32At(8), 240);

    // The picture is the tool's frame at the in-point (picture 25).
    auto* gdiplus = dynamic_cast<GdiplusClipPicture*>(loaded->picture.get());
    ASSERT_NE(gdiplus, nullptr);
    // Picture 25 is 1000 ms at 25 frames per second. The comma inside the expression is escaped
    // because ffmpeg separates filters by commas.
    const std::string tool = ProgramOutput({"ffmpeg", "-v", "error", "-i", SharedClips().toneClip, "-vf",
                                            "select=eq(n\\,25)", "-vsync", "passthrough", "-frames:v", "1", "-f",
                                            "rawvideo", "-pix_fmt", "bgra", "-"});
    ASSERT_EQ(tool.size(), 320u * 240u * 4u);
    double sum = 0;
    // Every eighth pixel in both directions gives 30 * 40 = 1200 samples. Offset 1 of each
    // four-byte pixel is green, and the mean difference is limited to 3 levels instead of asking
    // for equal pixels.
    for (int y = 0; y < 240; y += 8)
        for (int x = 0; x < 320; x += 8) {
            Gdiplus::Color c;
            static_cast<Gdiplus::Bitmap*>(gdiplus->Image())->GetPixel(x, y, &c);
            sum += std::abs(int(c.GetG()) - int(static_cast<uint8_t>(tool[(y * 320 + x) * 4 + 1])));
        }
    EXPECT_LT(sum / (30 * 40), 3.0);
}

} // namespace
