// The producer: own recordings and media files from the compositor's frame
// and sound callbacks (called here as the play clock calls them), the
// template run and the merge of the sound on the media engine, cancelling,
// the audio export over its tools, the still frame and the offered
// operations.
#include "PictureTestSupport.h"
#include "ProjectTestSupport.h"

#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"

#include "ReUse/Audio/MP3/Mp3ToPcm.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/MediaManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"

#include "Platform/Gdi/WinGdi.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProduceToEnd.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <atomic>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace projtest;
using namespace Gdiplus;

namespace {

using picturetest::Solid;

// Grey level of frame i: 4i (so a frame read back tells its index).
ARGB Grey(int i)
{
    const ARGB v = static_cast<ARGB>(4 * i) & 0xFF;
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

std::string Text(const CString& path)
{
    std::ifstream in(HostSpelling(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const CString& path, const std::string& text)
{
    std::ofstream out(HostSpelling(path), std::ios::binary);
    out << text;
}

// An encoder session that records what reaches it and writes a small file
// at the output it is opened on.
class SpyEncoder : public ProducerEncoder {
public:
    int OpenSession(CMediaEncoder&, const CString&, const CString& templatePath, const EncoderSettings& s,
                    const CString& output) override
    {
        templ = templatePath;
        settings = s;
        this->output = output;
        WriteText(output, "encoded");
        return openResult;
    }
    int WriteFrame(CMediaEncoder&, const EncoderPicture& picture) override
    {
        sizes.push_back({picture.width, picture.height});
        firstBytes.push_back(picture.pixels[0]);
        lineSizes.push_back(picture.lineSize);
        // Holds the clock at this frame until the playback is stopped.
        if (++written == holdAfter)
            for (int i = 0; i < 1000 && PlaybackStopFlag == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    int FinishSession(CMediaEncoder&) override
    {
        ++finished;
        // Holds the end of the session until released.
        for (int i = 0; i < 3000 && holdFinish; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finishReturned = true;
        return 1;
    }
    int openResult = 0;
    CString templ, output;
    EncoderSettings settings{};
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> firstBytes;
    std::vector<int> lineSizes;
    std::atomic<int> written{0};
    int holdAfter = -1;
    std::atomic<int> finished{0};
    std::atomic<bool> holdFinish{false};
    std::atomic<bool> finishReturned{false};
};

class ProducerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        program = temp.File("program");
        work = temp.File("work");
        std::filesystem::create_directories(HostSpelling(program));
        std::filesystem::create_directories(HostSpelling(work));
        producer.m_project = &manager;
        producer.m_strProgramFolder = program;
        producer.m_strTempFolder = work;
        PlaybackStopFlag = 0;
        PlaybackProgress = 0;
    }
    void TearDown() override
    {
        PlaybackStopFlag = 0;
        GdiplusShutdown(m_token);
    }

    TimelineItem& Timeline() { return *manager.GetCurrentTimeline(); }
    void SetLength(int64_t ms) { Timeline().record.SetCachedLength(ms); }

    ClipItem& AddClip(int track, const CString& path, int64_t inPoint, int64_t length)
    {
        ClipItem clip;
        clip.record.SetMediaPath(path);
        clip.record.SetInPoint(inPoint);
        clip.record.SetSourceLength(length);
        clip.record.SetDuration(length);
        auto& clips = Timeline().tracks[static_cast<size_t>(track)].clips;
        clips.push_back(std::move(clip));
        return clips.back();
    }

    PlaySettingsOverride Settings(const CString& output, float fps = 15, int w = 320, int h = 240)
    {
        PlaySettingsOverride s;
        s.framesPerSecond = fps;
        s.width = w;
        s.height = h;
        s.videoBitRate = 800;
        s.sampleRate = 44100;
        s.channels = 2;
        s.audioBitRate = 128;
        std::strncpy(s.outputPath, output.GetString(), sizeof(s.outputPath) - 1);
        return s;
    }

    // Calls the frame callback as the clock does: count frames at fps,
    // then the null frame at the end.
    void Play(int count, float fps, int w, int h, bool end = true)
    {
        for (int i = 0; i < count; ++i) {
            auto frame = Solid(w, h, Grey(i));
            CAVProducer::ProduceFrameCallback(static_cast<int64_t>(i * 1000 / fps), &producer.m_player, &producer,
                                              frame.get());
        }
        if (end)
            CAVProducer::ProduceFrameCallback(static_cast<int64_t>(count * 1000 / fps), &producer.m_player,
                                              &producer, nullptr);
    }

    bool OpenRecording(CQorDecoder& decoder, const CString& path)
    {
        decoder.m_path = path;
        decoder.m_tempFolder = work;
        decoder.Reset();
        return decoder.Open() == 1;
    }

    void Sound(int ms)
    {
        const std::vector<uint8_t> pcm = Tone(44100, 2, ms);
        CAVProducer::ProduceSoundCallback(0, &producer.m_player, &producer, static_cast<int32_t>(pcm.size()),
                                          pcm.data(), 1, 0);
    }

    ULONG_PTR m_token = 0;
    TempFolder temp{"producer"};
    CString program, work;
    FakeMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
    CAVProducer producer;
};

struct OwnerCalls {
    std::vector<int64_t> positions;
    int nullFrames = 0;
    static int Callback(int64_t position, void* context, Bitmap* frame)
    {
        auto* self = static_cast<OwnerCalls*>(context);
        self->positions.push_back(position);
        if (!frame)
            ++self->nullFrames;
        return 1;
    }
};

TEST(ProducerNames, OwnRecordingOutputsAndTheTemplateVector)
{
    const std::map<std::string, bool> cases = {{"a.trc", true},  {"B.TRC", true},      {"c.Tav", true},
                                               {".trc", false},  {"a.trc.mp4", false}, {"a.mp4", false},
                                               {"trc", false},   {"x.avi", false}};
    for (const auto& [path, own] : cases)
        EXPECT_EQ(CAVProducer::IsRecordingOutput(path.c_str()), own) << path;

    PlaySettingsOverride s;
    s.framesPerSecond = 29.97f;
    s.width = 0; // below 1: 448 x 336
    s.sampleRate = 22050;
    s.channels = 1;
    const std::vector<std::string> tail = {"-ss", "00:00:00.000", "-t", "00:00:01.000", "-s",   "448x336",
                                           "-r",  "29.97",        "-ac", "1",           "-ar", "22050",
                                           "C:\\t\\7.mp4"};
    // The template is encoded with the profile's encoders at its rates; the
    // best quality only where no rate is given.
    struct Row {
        const char* video;
        const char* audio;
        int videoRate, audioRate;
        std::vector<std::string> middle;
    };
    const Row rows[] = {
        {"", "", 0, 0, {"-qscale", "0"}},
        {"H.264", "AAC", 800, 64, {"-vcodec", "libx264", "-acodec", "aac", "-b:v", "800000", "-bt:v", "200000", "-maxrate:v", "800000", "-bufsize:v", "800000", "-b:a", "64000"}},
        {"MPEG-2", "MP2", 6000, 0, {"-vcodec", "mpeg2video", "-acodec", "mp2", "-b:v", "6000000", "-bt:v", "1500000", "-maxrate:v", "6000000", "-bufsize:v", "6000000"}},
        {"WMV2", "WMA2", 0, 128, {"-vcodec", "wmv2", "-acodec", "wmav2", "-qscale:v", "0", "-b:a", "128000"}},
        {"TRC", "ADPCM", 256, 96, {"-b:v", "256000", "-bt:v", "64000", "-maxrate:v", "256000", "-bufsize:v", "256000", "-b:a", "96000"}},
        {"MPEG-4", "MP3", 0, 0, {"-vcodec", "mpeg4", "-acodec", "libmp3lame", "-qscale", "0"}},
        {"FLV1", "", 512, 0, {"-vcodec", "flv", "-b:v", "512000", "-bt:v", "128000", "-maxrate:v", "512000", "-bufsize:v", "512000"}},
    };
    for (const Row& row : rows) {
        std::strcpy(s.videoEncoder, row.video);
        std::strcpy(s.audioEncoder, row.audio);
        s.videoBitRate = row.videoRate;
        s.audioBitRate = row.audioRate;
        std::vector<std::string> expected = {"-y", "-i", "C:\\prog\\sample.mp4"};
        expected.insert(expected.end(), row.middle.begin(), row.middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(CAVProducer::TemplateArguments("C:\\prog", s, "C:\\t\\7.mp4"), expected) << row.video;
    }
    // The merge copies the pictures and encodes the sound as the profile says.
    std::strcpy(s.audioEncoder, "AAC");
    s.audioBitRate = 96;
    EXPECT_EQ(CAVProducer::MergeArguments("s.mp3", "m.3gp", s, "m_temp.3gp"),
              (std::vector<std::string>{"-i", "s.mp3", "-i", "m.3gp", "-map", "1:v:0", "-map", "0:a:0", "-vcodec",
                                        "copy", "-acodec", "aac", "-b:a", "96000", "m_temp.3gp"}));
    s.videoBitRate = 800;
    s.audioBitRate = 64;
    const EncoderSettings e = CAVProducer::MakeEncoderSettings(s);
    EXPECT_EQ(e.width, 448);
    EXPECT_EQ(e.height, 336);
    EXPECT_EQ(e.videoBitRate, 800000);
    EXPECT_EQ(e.audioBitRate, 64000);
    EXPECT_EQ(e.sampleRate, 22050);
    EXPECT_EQ(e.channels, 1);
}

TEST_F(ProducerTest, OwnRecordingGetsEveryFrameAndTheSoundAndReplacesTheOutputOnlyWhenFinished)
{
    SetLength(3000);
    const CString output = temp.File("out.TRC");
    WriteText(output, "old");
    OwnerCalls owner;
    producer.m_pfnFrameCallback = OwnerCalls::Callback;
    producer.m_pCallbackContext = &owner;
    const PlaySettingsOverride s = Settings(output);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    EXPECT_EQ(producer.m_bRecordingOutput, 1);
    EXPECT_EQ(producer.m_rcFrame, CRect(0, 0, 320, 240));
    const CString partial = producer.PartialPath();
    EXPECT_NE(partial, output);
    EXPECT_TRUE(partial.Right(4) == ".TRC");
    Sound(3000);
    Play(45, 15, 320, 240, false);
    EXPECT_EQ(Text(output), "old");
    EXPECT_EQ(PlaybackProgress.load(), 97); // frame 44 at 2933 ms
    EXPECT_TRUE(owner.positions.empty()); // the owner sees frames of media outputs only
    CAVProducer::ProduceFrameCallback(3000, &producer.m_player, &producer, nullptr);
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_EQ(PlaybackProgress.load(), 100);
    EXPECT_EQ(owner.nullFrames, 1);
    EXPECT_FALSE(FileExists(partial));

    CQorDecoder decoder;
    ASSERT_TRUE(OpenRecording(decoder, output));
    EXPECT_EQ(decoder.FrameCount(), 45);
    for (int i : {0, 10, 44}) {
        ASSERT_EQ(decoder.Seek(i, 1), 0);
        QorFramePicture picture;
        ASSERT_EQ(decoder.DecodeFrame(picture), 0);
        EXPECT_EQ(picture.width, 320);
        EXPECT_EQ(picture.height, 240);
        EXPECT_EQ(picture.bits[static_cast<size_t>(120 * picture.stride + 160 * 3)], 4 * i) << i;
    }
    EXPECT_EQ(decoder.Header().audio.SampleRate(), 44100);
    EXPECT_GT(decoder.Header().audio.DataLength(), 1000);
    if (!enginetest::LibrariesReady())
        return; // the sound decodes through the media engine
    decoder.m_mp3Decoder = MakeQorMp3Decoder();
    std::vector<uint8_t> pcm;
    QorAudioHeader format;
    ASSERT_EQ(decoder.DecodeAudio(0, 2000, pcm, format), 0);
    EXPECT_GT(pcm.size(), 44100u * 2 * 2);
}

// The recording description the producer fills: the sample rate in the
// first audio word and the channel count in the third, where the writer
// puts them and the file manager finds them.
TEST_F(ProducerTest, OwnRecordingDescriptionCarriesTheRateAndChannelsOfTheSettings)
{
    SetLength(1000);
    const CString output = temp.File("mono.trc");
    PlaySettingsOverride s = Settings(output, 10, 64, 48);
    s.sampleRate = 22050;
    s.channels = 1;
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    const std::vector<uint8_t> pcm = Tone(22050, 1, 1000);
    CAVProducer::ProduceSoundCallback(0, &producer.m_player, &producer, static_cast<int32_t>(pcm.size()), pcm.data(),
                                      1, 0);
    Play(10, 10, 64, 48);
    CQorFileData data;
    ASSERT_EQ(data.LoadStreams(output), 1);
    ASSERT_FALSE(data.m_audioHeaders.empty());
    EXPECT_EQ(data.m_audioHeaders[0].SampleRate(), 22050);
    EXPECT_EQ(data.m_audioHeaders[0].Channels(), 1);
    ASSERT_FALSE(data.m_videoHeaders.empty());
    EXPECT_EQ(data.m_videoHeaders[0].Width(), 64);
    EXPECT_EQ(data.m_videoHeaders[0].FramesPerSecond(), 10.0f);
}

TEST_F(ProducerTest, WidthZeroGives448x336AndLengthZeroFinishesAtTheFirstCallback)
{
    SetLength(0);
    const CString output = temp.File("small.trc");
    const PlaySettingsOverride s = Settings(output, 15, 0, 0);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    EXPECT_EQ(producer.m_rcFrame, CRect(0, 0, 448, 336));
    auto frame = Solid(448, 336, Grey(3));
    CAVProducer::ProduceFrameCallback(0, &producer.m_player, &producer, frame.get());
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_EQ(PlaybackProgress.load(), 100);
    CQorDecoder decoder;
    ASSERT_TRUE(OpenRecording(decoder, output));
    EXPECT_EQ(decoder.FrameCount(), 1);
    EXPECT_EQ(decoder.Header().video.Width(), 448);
}

TEST_F(ProducerTest, NoTimelineStartsNothing)
{
    CQorProjManager empty;
    producer.m_project = &empty;
    const PlaySettingsOverride s = Settings(temp.File("x.trc"));
    EXPECT_EQ(producer.StartProduce(&s), 0);
    EXPECT_FALSE(FileExists(temp.File("x.trc")));
    EXPECT_FALSE(producer.IsProducing());
}

TEST_F(ProducerTest, MediaOutputHandsEveryFrameToTheEncoderInOrderThenFinishes)
{
    SetLength(10000);
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    OwnerCalls owner;
    producer.m_pfnFrameCallback = OwnerCalls::Callback;
    producer.m_pCallbackContext = &owner;
    const CString output = temp.File("movie.mp4");
    const PlaySettingsOverride s = Settings(output, 25);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    EXPECT_EQ(producer.m_bRecordingOutput, 0);
    EXPECT_EQ(spy.output, producer.PartialPath());
    EXPECT_TRUE(spy.templ.Right(4) == ".mp4");
    EXPECT_EQ(spy.settings.width, 320);
    EXPECT_FLOAT_EQ(spy.settings.frameRate, 25.0f);

    Play(125, 25, 320, 240, false);
    EXPECT_EQ(PlaybackProgress.load(), 49);
    auto frame = Solid(320, 240, Grey(125));
    CAVProducer::ProduceFrameCallback(5000, &producer.m_player, &producer, frame.get());
    EXPECT_EQ(PlaybackProgress.load(), 50);
    ASSERT_EQ(spy.sizes.size(), 126u);
    for (int i : {0, 1, 60, 125})
        EXPECT_EQ(spy.firstBytes[static_cast<size_t>(i)], (4 * i) & 0xFF) << i;
    EXPECT_EQ(spy.sizes[0], std::make_pair(320, 240));
    EXPECT_EQ(owner.positions.size(), 126u);
    EXPECT_EQ(spy.finished.load(), 0);
    EXPECT_FALSE(FileExists(output));

    CAVProducer::ProduceFrameCallback(10000, &producer.m_player, &producer, nullptr);
    EXPECT_EQ(spy.finished.load(), 1);
    EXPECT_EQ(Text(output), "encoded");
    EXPECT_EQ(owner.nullFrames, 1);
    // After the end nothing more reaches the encoder.
    CAVProducer::ProduceFrameCallback(10040, &producer.m_player, &producer, frame.get());
    EXPECT_EQ(spy.sizes.size(), 126u);
    EXPECT_EQ(spy.finished.load(), 1);
}

TEST_F(ProducerTest, CancelStopsFramesAtOnceAndKeepsAnExistingOutput)
{
    SetLength(10000);
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    const CString output = temp.File("keep.mp4");
    WriteText(output, "precious");
    const PlaySettingsOverride s = Settings(output, 25);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    const CString partial = producer.PartialPath();
    Play(10, 25, 320, 240, false);
    Sound(400);
    EXPECT_EQ(producer.CancelProduce(), 1);
    EXPECT_EQ(spy.finished.load(), 1);
    EXPECT_FALSE(FileExists(partial));
    Play(5, 25, 320, 240);
    EXPECT_EQ(spy.sizes.size(), 10u);
    EXPECT_EQ(Text(output), "precious");
    EXPECT_EQ(producer.MuxAudio(), 0); // the sound went with the cancel
    EXPECT_EQ(Text(output), "precious");
}

TEST_F(ProducerTest, AnEncoderThatCannotOpenFailsTheStart)
{
    SetLength(1000);
    SpyEncoder spy;
    spy.openResult = -1;
    producer.SetEncoder(&spy);
    const CString output = temp.File("refused.mp4");
    const PlaySettingsOverride s = Settings(output, 25);
    EXPECT_EQ(producer.StartProduce(&s), 0);
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_FALSE(FileExists(spy.output));
    EXPECT_FALSE(FileExists(output));
}

// ---- The media engine: template run, encode session, merge

class ProducerMediaTest : public ProducerTest {
protected:
    void SetUp() override
    {
        ProducerTest::SetUp();
        if (!enginetest::HaveFFmpegTool() || !enginetest::LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4",
                               "-c:a", "aac", "-shortest", HostSpelling(program + "\\sample.mp4")});
    }
};

TEST_F(ProducerMediaTest, TemplateRunMakesOneSecondInTheOutputsFormat)
{
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    SetLength(2000);
    const PlaySettingsOverride s = Settings(temp.File("t.mp4"), 25, 160, 120);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    const enginetest::Probed probed = enginetest::Probe(HostSpelling(spy.templ));
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->width, 160);
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
    producer.CancelProduce();
    // Kept in the Temp folder for the next production of the same settings,
    // which takes it as it is; other settings make their own.
    const CString kept = spy.templ;
    ASSERT_TRUE(FileExists(kept));
    const auto made = std::filesystem::last_write_time(HostSpelling(kept));
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    EXPECT_EQ(spy.templ, kept);
    EXPECT_EQ(std::filesystem::last_write_time(HostSpelling(kept)), made);
    producer.CancelProduce();
    const PlaySettingsOverride other = Settings(temp.File("t.mp4"), 25, 320, 240);
    ASSERT_EQ(producer.PrepareProduce(&other), 1);
    EXPECT_NE(spy.templ, kept);
    const enginetest::Probed own = enginetest::Probe(HostSpelling(spy.templ));
    ASSERT_NE(own.Of("video"), nullptr);
    EXPECT_EQ(own.Of("video")->width, 320);
    producer.CancelProduce();
}

// A container of sound alone has no place for the pictures: refused at
// the start with a failed result, an old file left as it was.
TEST_F(ProducerMediaTest, ASoundOnlyContainerIsRefusedAtTheStart)
{
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    SetLength(1000);
    for (const auto& [name, refused] : {std::pair{"a.mp3", true}, {"a.wav", true}, {"a.flac", true},
                                        {"a.mp4", false}, {"a.3gp", false}}) {
        const CString output = temp.File(name);
        WriteText(output, "old");
        const PlaySettingsOverride s = Settings(output, 25, 160, 120);
        EXPECT_EQ(producer.PrepareProduce(&s), refused ? 0 : 1) << name;
        if (refused) {
            EXPECT_EQ(producer.LastResult(), -1) << name;
        }
        producer.CancelProduce();
        EXPECT_EQ(Text(output), "old") << name;
        // No partial file beside the output.
        for (const auto& entry : std::filesystem::directory_iterator(HostSpelling(temp.Folder())))
            EXPECT_NE(entry.path().filename().string().rfind("a_", 0), 0u) << entry.path();
        DeleteFileA(output);
    }
}

// Sound that cannot be staged for the merge (the staging name is taken)
// is a failed merge: the old output stays as it was, and neither the movie
// nor the sound is left.
TEST_F(ProducerMediaTest, AMergeWhoseSoundCannotBeStagedFails)
{
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    SetLength(1000);
    const CString output = temp.File("movie.mp4");
    WriteText(output, "old");
    const PlaySettingsOverride s = Settings(output, 25, 160, 120);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    Sound(1000);
    Play(25, 25, 160, 120);
    ASSERT_EQ(producer.LastResult(), 1);
    const CString sound = producer.SoundPath(), movie = producer.MoviePath();
    ASSERT_GT(GetFileLength(sound), 10);
    EXPECT_EQ(Text(movie), "encoded");
    EXPECT_EQ(Text(output), "old") << "the movie waits for its sound";
    ASSERT_TRUE(CreateDirectoryA(sound + ".mp3", nullptr));
    EXPECT_LT(producer.MuxAudio(), 0);
    EXPECT_EQ(Text(output), "old");
    EXPECT_FALSE(FileExists(movie));
    EXPECT_FALSE(FileExists(sound));
    EXPECT_EQ(producer.SoundPath(), "");
    EXPECT_EQ(producer.MoviePath(), "");
    EXPECT_EQ(producer.LastResult(), -1);
    RemoveDirectoryA(sound + ".mp3");
    EXPECT_EQ(producer.MuxAudio(), 0); // nothing is left to merge
}

TEST_F(ProducerMediaTest, Mp4ThroughTheMediaEncoderThenTheSoundIsMerged)
{
    SetLength(1000);
    const CString output = temp.File("real.mp4");
    const PlaySettingsOverride s = Settings(output, 25);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    Sound(1000);
    Play(25, 25, 320, 240);
    ASSERT_EQ(producer.LastResult(), 1);
    // The movie waits beside the output for its sound.
    const CString movie = producer.MoviePath(), sound = producer.SoundPath();
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(GetFolderOfPath(movie), GetFolderOfPath(output));
    enginetest::Probed probed = enginetest::Probe(HostSpelling(movie), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->width, 320);
    EXPECT_EQ(probed.Of("video")->height, 240);
    EXPECT_EQ(probed.Of("video")->packets, 25);

    EXPECT_EQ(producer.MuxAudio(), 0);
    probed = enginetest::Probe(HostSpelling(output));
    ASSERT_TRUE(probed.ok);
    EXPECT_NE(probed.Of("video"), nullptr);
    EXPECT_NE(probed.Of("audio"), nullptr);
    EXPECT_EQ(probed.streams.size(), 2u);
    EXPECT_FALSE(FileExists(movie));
    EXPECT_FALSE(FileExists(sound));
    EXPECT_EQ(producer.LastResult(), 1);
    EXPECT_EQ(producer.MuxAudio(), 0); // nothing left to merge

    // The same producer makes a second movie; without sound it replaces
    // its output at the end of the run.
    const CString second = temp.File("second.mp4");
    const PlaySettingsOverride again = Settings(second, 25);
    ASSERT_EQ(producer.PrepareProduce(&again), 1);
    Play(25, 25, 320, 240);
    EXPECT_EQ(producer.MoviePath(), "");
    probed = enginetest::Probe(HostSpelling(second), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, 25);
}

// ---- Audio export

// Tools that write small marker files: a trimmed clip holds its path and
// range; a mix lists its inputs.
class FakeTools : public ProducerAudioTools {
public:
    bool Trim(const CString&, const CString&, const CString& input, int64_t start, int64_t length,
              const CString& output) override
    {
        if (input.Find("silent") >= 0)
            return false;
        WriteText(output, std::string(input.GetString()) + "@" + std::to_string(start) + "+" +
                              std::to_string(length) + ";");
        return true;
    }
    bool Mix(const CString&, const CString&, const std::vector<CString>& inputs, const CString& output) override
    {
        std::string text = "mix:";
        for (const CString& input : inputs)
            text += Text(input) + "|";
        mixed = inputs;
        WriteText(output, text);
        return true;
    }
    int Append(const CString& source, const CString& destination) override
    {
        WriteText(destination, Text(destination) + Text(source));
        return 1;
    }
    std::vector<CString> mixed;
};

class AudioExportTest : public ProducerTest {
protected:
    void SetUp() override
    {
        ProducerTest::SetUp();
        producer.SetAudioTools(&tools);
        producer.m_progressSink = [this](int value) { progress.push_back(value); };
    }
    int AddAudioTrack()
    {
        const int at = static_cast<int>(Timeline().tracks.size());
        manager.InsertTrack(at, kTrackAudio, &Timeline());
        return at;
    }
    std::vector<std::string> WorkFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HostSpelling(work + "\\AVDC")))
            names.push_back(entry.path().filename().string());
        return names;
    }
    FakeTools tools;
    std::vector<int> progress;
};

TEST_F(AudioExportTest, OneTrackIsJoinedAndMovedToTheOutput)
{
    const int track = manager.FindLastTrackOfKind(kTrackAudio);
    ASSERT_GE(track, 0);
    AddClip(track, "a.mp3", 1000, 4000);
    AddClip(track, "silent.mp3", 0, 1000);
    AddClip(track, "b.wav", 0, 2500);
    AddClip(0, "video.mp4", 0, 9000); // not an audio track
    const CString output = temp.File("sound.mp3");
    EXPECT_EQ(producer.StartAudioExport(0, output, ""), 1);
    producer.EndAudioExport();
    EXPECT_EQ(Text(output), "a.mp3@1000+4000;b.wav@0+2500;");
    EXPECT_EQ(producer.LastResult(), 1);
    EXPECT_TRUE(WorkFiles().empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(PlaybackProgress.load(), 100);
}

TEST_F(AudioExportTest, TwoTracksAreMixedAndTheirFilesDeleted)
{
    AddClip(manager.FindLastTrackOfKind(kTrackAudio), "a.mp3", 0, 1000);
    const int second = AddAudioTrack();
    AddClip(second, "b.mp3", 0, 2000);
    AddAudioTrack(); // an empty track is left out
    const CString output = temp.File("mix.mp3");
    producer.StartAudioExport(0, output, "");
    producer.EndAudioExport();
    ASSERT_EQ(tools.mixed.size(), 2u);
    EXPECT_EQ(Text(output), "mix:a.mp3@0+1000;|b.mp3@0+2000;|");
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(AudioExportTest, KeepFlagLeavesTheSingleTrackInTheWorkFolder)
{
    AddClip(manager.FindLastTrackOfKind(kTrackAudio), "a.mp3", 0, 1000);
    const CString output = temp.File("kept.mp3");
    producer.StartAudioExport(1, output, "");
    producer.EndAudioExport();
    EXPECT_FALSE(FileExists(output));
    EXPECT_NE(producer.m_strOutputPath, output);
    EXPECT_GE(producer.m_strOutputPath.Find("\\AVDC\\"), 0);
    EXPECT_EQ(Text(producer.m_strOutputPath), "a.mp3@0+1000;");
    EXPECT_EQ(WorkFiles().size(), 1u);
}

TEST_F(AudioExportTest, NothingToExportIsAFailure)
{
    // Every piece failed, then no audio clip at all: nothing is written,
    // and the end is told as a failure, not as a finished export.
    for (bool withClip : {true, false}) {
        manager.CreateDefaultTimeline();
        if (withClip)
            AddClip(manager.FindLastTrackOfKind(kTrackAudio), "silent.mp3", 0, 1000);
        progress.clear();
        const CString output = temp.File("none.mp3");
        producer.StartAudioExport(0, output, "");
        producer.EndAudioExport();
        EXPECT_FALSE(FileExists(output)) << withClip;
        EXPECT_EQ(producer.LastResult(), -1) << withClip;
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress[progress.size() - 2], CAVProducer::kProduceFailed) << withClip;
        EXPECT_EQ(progress.back(), 100) << withClip;
    }
}

// The output on another file system than the work folder (a rename
// between them is refused): the result is copied beside it, then renamed
// over an old output, and leaves the work folder.
TEST_F(AudioExportTest, AnOutputOnAnotherFileSystemIsCopiedIntoPlace)
{
    struct stat workStatus {}, shmStatus {};
    if (stat(HostSpelling(work).c_str(), &workStatus) != 0 || stat("/dev/shm", &shmStatus) != 0 ||
        workStatus.st_dev == shmStatus.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm writable on a file system of its own (the work folder is on the same)";
    // A folder of this test on the other file system, gone at its end.
    struct OtherFolder {
        std::filesystem::path path = "/dev/shm/vidmeld-export-" + std::to_string(getpid());
        OtherFolder() { std::filesystem::create_directories(path); }
        ~OtherFolder() { std::filesystem::remove_all(path); }
        CString File(const char* name) const { return CString((path / name).string()); }
    } other;
    const int track = manager.FindLastTrackOfKind(kTrackAudio);
    AddClip(track, "a.mp3", 0, 1000);
    for (bool mixed : {false, true}) {
        if (mixed)
            AddClip(AddAudioTrack(), "b.mp3", 0, 2000);
        const CString output = other.File("sound.mp3");
        WriteText(output, "old");
        producer.StartAudioExport(0, output, "");
        producer.EndAudioExport();
        EXPECT_EQ(producer.LastResult(), 1) << mixed;
        EXPECT_EQ(Text(output), mixed ? "mix:a.mp3@0+1000;|b.mp3@0+2000;|" : "a.mp3@0+1000;") << mixed;
        EXPECT_TRUE(WorkFiles().empty()) << mixed;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path), {}), 1) << mixed;
    }
}

// ---- Still frame and offered operations

TEST_F(ProducerTest, CurrentFrameIsSavedAsA24BitBmp)
{
    ClipItem& clip = AddClip(0, "red.png", 0, 5000);
    clip.record.SetMediaKind(kMediaImage);
    clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Image>(Solid(64, 48, 0xFFFF0000).release()));
    clip.videoSettings.emplace();
    SetLength(5000);
    const CString path = temp.File("frame.bmp");
    ASSERT_TRUE(producer.SaveCurrentFrame(path));
    const Bytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(I32At(bytes, 18), 640);
    EXPECT_EQ(I32At(bytes, 22), 480);
    EXPECT_EQ(bytes[28], 24);
    const size_t centre = 54 + 240 * static_cast<size_t>(640 * 3) + 320 * 3;
    EXPECT_EQ(bytes[centre + 2], 255); // red
    EXPECT_EQ(bytes[centre + 1], 0);
    if (enginetest::HaveFFmpegTool()) {
        const enginetest::Probed probed = enginetest::Probe(HostSpelling(path));
        ASSERT_TRUE(probed.ok);
        ASSERT_NE(probed.Of("video"), nullptr);
        EXPECT_EQ(probed.Of("video")->width, 640);
    }
}

TEST_F(ProducerTest, RecordingClipsOfTheFirstTrackAreJoined)
{
    // Two recordings of 10 frames at 10 fps.
    for (const char* name : {"one.trc", "two.trc"}) {
        CQorEncoder writer;
        writer.m_tempFolder = work;
        QorRecordInfo info;
        info.outputPath = temp.File(name);
        info.framesPerSecond = 10;
        info.width = 32;
        info.height = 24;
        info.outputRect = CRect(0, 0, 32, 24);
        ASSERT_EQ(writer.Open(info), 0);
        for (int i = 0; i < 10; ++i) {
            auto frame = Solid(32, 24, Grey(i));
            ASSERT_EQ(writer.AddFrameFromBitmap(frame.get()), 0);
        }
        writer.Close();
    }
    AddClip(0, temp.File("one.trc"), 0, 1000);
    AddClip(0, temp.File("two.trc"), 500, 500);
    const CString output = temp.File("joined.trc");
    EXPECT_EQ(producer.JoinRecordingClips(output), 1);
    EXPECT_EQ(PlaybackProgress.load(), 100);
    CQorDecoder decoder;
    ASSERT_TRUE(OpenRecording(decoder, output));
    EXPECT_EQ(decoder.FrameCount(), 15);

    AddClip(0, temp.File("movie.mp4"), 0, 1000);
    EXPECT_EQ(producer.JoinRecordingClips(temp.File("other.trc")), 0);
    EXPECT_FALSE(FileExists(temp.File("other.trc")));
}

TEST_F(ProducerTest, EncodeQueueHandsQueuedFramesOverAndFinishes)
{
    SetLength(1000);
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    const CString output = temp.File("queued.mp4");
    const PlaySettingsOverride s = Settings(output, 25);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    for (int i = 0; i < 5; ++i)
        producer.QueueFrame(Solid(320, 240, Grey(i)).release());
    PlaybackStopFlag = 1;
    EXPECT_EQ(CAVProducer::EncodeQueueThread(&producer), 1u);
    EXPECT_EQ(spy.firstBytes, (std::vector<int>{0, 4, 8, 12, 16}));
    EXPECT_EQ(spy.finished.load(), 1);
    EXPECT_EQ(Text(output), "encoded");
}

TEST_F(ProducerTest, AnIndexedFrameReachesTheEncoderAsWhole32BitRows)
{
    // The encoder reads four bytes a pixel: an 8-bit frame goes through its
    // palette (its own rows would be read past their end).
    SetLength(1000);
    SpyEncoder spy;
    producer.SetEncoder(&spy);
    const PlaySettingsOverride s = Settings(temp.File("indexed.mp4"), 25);
    ASSERT_EQ(producer.PrepareProduce(&s), 1);
    Bitmap frame(32, 8, PixelFormat8bppIndexed);
    std::vector<BYTE> paletteBytes(sizeof(ColorPalette) + sizeof(ARGB) * 255);
    auto* palette = reinterpret_cast<ColorPalette*>(paletteBytes.data());
    palette->Count = 256;
    for (UINT i = 0; i < 256; ++i)
        palette->Entries[i] = 0xFF000000u | (i << 16) | (0x20 << 8) | (255 - i);
    ASSERT_EQ(Ok, frame.SetPalette(palette));
    BitmapData data{};
    const Rect all(0, 0, 32, 8);
    ASSERT_EQ(Ok, frame.LockBits(&all, ImageLockModeWrite, PixelFormat8bppIndexed, &data));
    for (int y = 0; y < 8; ++y)
        std::memset(static_cast<BYTE*>(data.Scan0) + y * data.Stride, 0x40, 32);
    frame.UnlockBits(&data);
    CAVProducer::ProduceFrameCallback(0, &producer.m_player, &producer, &frame);
    ASSERT_EQ(spy.written.load(), 1);
    EXPECT_EQ(spy.lineSizes[0], 32 * 4);
    EXPECT_EQ(spy.firstBytes[0], 255 - 0x40); // blue of palette entry 0x40
    producer.CancelProduce();
}

TEST_F(ProducerTest, CaptureAndSaveBitmapHelpers)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HBITMAP source = ::CreateBitmap(40, 30, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), source);
    EXPECT_EQ(CAVProducer::CaptureDCRect(dc.GetSafeHdc(), CRect(5, 5, 5, 20)), nullptr);
    HBITMAP copy = CAVProducer::CaptureDCRect(dc.GetSafeHdc(), CRect(0, 0, 20, 10));
    ASSERT_NE(copy, nullptr);
    BITMAP info{};
    ::GetObject(copy, sizeof(info), &info);
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    const CString path = temp.File("copy.bmp");
    EXPECT_EQ(CAVProducer::SaveBitmapAsBmp(copy, path), 1);
    EXPECT_EQ(ReadBytes(path)[0], 'B');
    EXPECT_EQ(CAVProducer::SaveBitmapAsBmp(copy, temp.File("missing\\x.bmp")), 0);
    ::DeleteObject(copy);
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteObject(source);
}

} // namespace

// ---- Through the play clock

// A project on the media engine, the program folder holding the MP4
// output's template "sample.mp4".
class ProducerEngineTest : public ProducerTest {
protected:
    void SetUp() override
    {
        ProducerTest::SetUp();
        if (!enginetest::HaveFFmpegTool() || !enginetest::LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        manager.SetMediaServices(&MediaEngineServices());
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4",
                               "-c:a", "aac", "-shortest", HostSpelling(program + "\\sample.mp4")});
    }
};

class ProducerPlaybackTest : public ProducerEngineTest {
protected:
    void SetUp() override
    {
        ProducerEngineTest::SetUp();
        if (IsSkipped())
            return;
        const CString tone = temp.File("tone.wav");
        enginetest::MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2",
                               HostSpelling(tone)});
        AddPicture(0, 0xFFFF0000, 0);
        AddPicture(0, 0xFF0000FF, 1000);
        manager.m_currentTime = 0;
        const int audio = manager.FindLastTrackOfKind(kTrackAudio);
        manager.m_currentTrack = audio;
        manager.AddMediaFile(1, tone);
        ASSERT_EQ(manager.GetClipCount(audio), 1);
        SetLength(2000);
    }
    void AddPicture(int track, ARGB colour, int64_t start)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(1000);
        clip.record.SetSourceLength(1000);
        clip.record.SetMediaPath(temp.File(start ? "blue.png" : "red.png"));
        clip.picture =
            std::make_shared<GdiplusClipPicture>(std::unique_ptr<Image>(Solid(160, 120, colour).release()));
        clip.videoSettings.emplace();
        Timeline().tracks[static_cast<size_t>(track)].clips.push_back(std::move(clip));
    }
    // The project produced at 10 frames a second, 160 x 120, for the movie
    // of that name: the video packets' hashes of the movie waiting for its
    // sound (empty when it failed).
    std::string ProduceVideoHashes(const char* name)
    {
        const CString movie = temp.File(name);
        const PlaySettingsOverride s = Settings(movie, 10, 160, 120);
        if (producer.StartProduce(&s) != 1 || !producetest::WaitForProduction(producer) ||
            producer.LastResult() != 1 || producer.MoviePath().IsEmpty())
            return {};
        return enginetest::VideoPacketHashes(HostSpelling(producer.MoviePath()));
    }
    // Detailed pictures in place of the plain colours, whose second
    // encoding could give the same packets again.
    void GiveDetailedPictures()
    {
        int seed = 0;
        for (ClipItem& clip : Timeline().tracks[0].clips) {
            auto picture = std::make_unique<Bitmap>(160, 120, PixelFormat32bppARGB);
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    picture->SetPixel(x, y,
                                      Color(255, BYTE(x * 7 ^ y * 13 ^ seed), BYTE(x * y + seed), BYTE(y * 5 - x)));
            clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Image>(picture.release()));
            seed += 90;
        }
    }
};

TEST_F(ProducerPlaybackTest, TwoPictureClipsBecomeARecordingAndAMovieWithTheirSound)
{
    OwnerCalls owner;
    producer.m_pfnFrameCallback = OwnerCalls::Callback;
    producer.m_pCallbackContext = &owner;

    const CString recording = temp.File("clips.trc");
    PlaySettingsOverride s = Settings(recording, 10, 160, 120);
    ASSERT_EQ(producer.StartProduce(&s), 1);
    ASSERT_TRUE(producetest::WaitForProduction(producer));
    {
        CQorDecoder decoder;
        ASSERT_TRUE(OpenRecording(decoder, recording));
        EXPECT_EQ(decoder.FrameCount(), 20);
        for (const auto& [index, red] : {std::pair{2, true}, {8, true}, {12, false}, {18, false}}) {
            ASSERT_EQ(decoder.Seek(index, 1), 0);
            QorFramePicture picture;
            ASSERT_EQ(decoder.DecodeFrame(picture), 0);
            const uint8_t* pixel = &picture.bits[static_cast<size_t>(60 * picture.stride + 80 * 3)];
            EXPECT_EQ(pixel[2], red ? 255 : 0) << index;
            EXPECT_EQ(pixel[0], red ? 0 : 255) << index;
        }
        EXPECT_GT(decoder.Header().audio.DataLength(), 1000);
    }

    owner = OwnerCalls();
    const CString movie = temp.File("clips.mp4");
    s = Settings(movie, 10, 160, 120);
    ASSERT_EQ(producer.StartProduce(&s), 1);
    ASSERT_TRUE(producetest::WaitForProduction(producer));
    EXPECT_EQ(owner.positions.size(), 21u); // 20 frames and the end
    EXPECT_EQ(owner.nullFrames, 1);
    // The movie waits for its sound.
    const CString produced = producer.MoviePath();
    EXPECT_FALSE(FileExists(movie));
    enginetest::Probed probed = enginetest::Probe(HostSpelling(produced), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, 20);
    EXPECT_EQ(probed.Of("video")->width, 160);
    for (const auto& [ms, red] : {std::pair{500, true}, {1500, false}}) {
        std::unique_ptr<Bitmap> frame(CMediaManager::GrabFrame(produced, 0, ms));
        ASSERT_NE(frame, nullptr) << ms;
        Color c;
        frame->GetPixel(80, 60, &c);
        EXPECT_EQ(c.GetR() > 180, red) << ms;
        EXPECT_EQ(c.GetB() > 180, !red) << ms;
    }
    EXPECT_EQ(producer.MuxAudio(), 0);
    EXPECT_FALSE(FileExists(produced));
    probed = enginetest::Probe(HostSpelling(movie));
    ASSERT_TRUE(probed.ok);
    EXPECT_NE(probed.Of("video"), nullptr);
    ASSERT_NE(probed.Of("audio"), nullptr);
    EXPECT_NEAR(probed.duration, 2.0, 0.3);
}

// The merge adds the sound and keeps the video packets as produced (no
// second encoding); a second production of the project by the same
// producer (its frame surface and encoder picture used again) gives the
// same video.
TEST_F(ProducerPlaybackTest, TheMergeKeepsTheProducedVideoAndASecondRunMakesTheSame)
{
    GiveDetailedPictures();
    std::string produced[2];
    for (int run = 0; run < 2; ++run) {
        const char* name = run ? "again.mp4" : "first.mp4";
        const CString movie = temp.File(name);
        produced[run] = ProduceVideoHashes(name);
        ASSERT_EQ(std::count(produced[run].begin(), produced[run].end(), '\n'), 20) << run;
        ASSERT_EQ(producer.MuxAudio(), 0) << run;
        EXPECT_EQ(enginetest::VideoPacketHashes(HostSpelling(movie)), produced[run]) << run;
        const enginetest::Probed probed = enginetest::Probe(HostSpelling(movie));
        ASSERT_TRUE(probed.ok);
        ASSERT_NE(probed.Of("audio"), nullptr) << run;
        EXPECT_NEAR(probed.Of("audio")->duration, 2.0, 0.15) << run;
    }
    EXPECT_EQ(produced[0], produced[1]);
}

// A still picture's frames after its first reach the encoder marked as
// repeating the one before, which it then neither composes nor compares
// again: the movie is the one whose every frame is composed and compared (an
// effect item of the first track that never plays makes the clock compose
// every frame).
TEST_F(ProducerPlaybackTest, RepeatedStillFramesMakeTheMovieOfFramesComposedEveryTick)
{
    GiveDetailedPictures();
    struct Seen {
        CAVProducer* producer;
        int repeats = 0;
        static int Frame(int64_t, void* context, Bitmap* frame)
        {
            auto* self = static_cast<Seen*>(context);
            if (frame && self->producer->m_player.m_clock.FrameRepeatsLast())
                ++self->repeats;
            return 1;
        }
    };
    std::string produced[2];
    int repeats[2] = {};
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            ZoomPanItem entry;
            ZoomPanKeyItem key;
            key.record.SetStart(5000);
            key.record.SetDuration(1000);
            key.record.SetEffectId(3);
            entry.keys.push_back(key);
            manager.m_zoomPans.push_back(entry);
            Timeline().tracks[0].record.SetZoomPanIndex(0);
        }
        Seen seen{&producer};
        producer.m_pfnFrameCallback = &Seen::Frame;
        producer.m_pCallbackContext = &seen;
        produced[run] = ProduceVideoHashes(run ? "composed.mp4" : "repeated.mp4");
        repeats[run] = seen.repeats;
    }
    // 20 frames: each picture's first is composed.
    EXPECT_EQ(repeats[0], 18);
    EXPECT_EQ(repeats[1], 0);
    EXPECT_EQ(std::count(produced[0].begin(), produced[0].end(), '\n'), 20);
    EXPECT_EQ(produced[0], produced[1]);
}

TEST_F(ProducerPlaybackTest, AviOutputGetsEveryFrameAndIsCompletedAtTheEnd)
{
    Timeline().record.SetWidth(160);
    Timeline().record.SetHeight(120);
    Timeline().record.SetFramesPerSecond(10);
    const CString output = temp.File("unused.mp4");
    const PlaySettingsOverride s = Settings(output, 10, 160, 120);
    ASSERT_EQ(producer.ProduceToAvi(&s, ""), 1);
    ASSERT_TRUE(producetest::WaitForProduction(producer));
    EXPECT_EQ(PlaybackProgress.load(), 100);
    EXPECT_FALSE(FileExists(output));
    EXPECT_GE(producer.m_strAviPath.Find(work), 0);
    const enginetest::Probed probed = enginetest::Probe(HostSpelling(producer.m_strAviPath), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->width, 160);
    EXPECT_EQ(probed.Of("video")->packets, 20);
}

TEST_F(ProducerPlaybackTest, CancelStopsTheClockAndKeepsTheExistingOutput)
{
    SetLength(60000); // far longer than the test waits
    SpyEncoder spy;
    spy.holdAfter = 3;
    producer.SetEncoder(&spy);
    const CString output = temp.File("kept.mp4");
    WriteText(output, "precious");
    const PlaySettingsOverride s = Settings(output, 25, 160, 120);
    ASSERT_EQ(producer.StartProduce(&s), 1);
    for (int i = 0; i < 1000 && spy.written < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(spy.written.load(), 3);
    const CString partial = spy.output; // the session's file
    EXPECT_EQ(producer.CancelProduce(), 1); // releases the held frame, then joins
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_EQ(spy.finished.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(spy.written.load(), 3);
    EXPECT_FALSE(FileExists(partial));
    EXPECT_EQ(Text(output), "precious");
}

TEST_F(ProducerPlaybackTest, CancelDuringTheEndOnTheClockWaitsForItAndAbandonsTheOutput)
{
    // The clock has reached the end and is closing the session when Stop
    // comes: the cancel returns only once that end is over (the owner may
    // go then), and the output does not appear.
    SpyEncoder spy;
    spy.holdFinish = true;
    producer.SetEncoder(&spy);
    OwnerCalls owner;
    producer.m_pfnFrameCallback = OwnerCalls::Callback;
    producer.m_pCallbackContext = &owner;
    const CString output = temp.File("ending.mp4");
    const PlaySettingsOverride s = Settings(output, 25, 160, 120);
    ASSERT_EQ(producer.StartProduce(&s), 1);
    for (int i = 0; i < 3000 && spy.finished == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(spy.finished.load(), 1) << "the clock reached the end";
    std::atomic<bool> cancelling{false};
    std::thread releaser([&] {
        while (!cancelling)
            std::this_thread::yield();
        // Long enough for a cancel that does not wait to have returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        spy.holdFinish = false;
    });
    cancelling = true;
    EXPECT_EQ(producer.CancelProduce(), 1);
    const bool endOver = spy.finishReturned;
    const bool clockGone = !producer.m_player.m_clock.IsRunning();
    const size_t ownerCalls = owner.positions.size();
    releaser.join();
    EXPECT_TRUE(endOver) << "the cancel returned while the session was still closing";
    EXPECT_TRUE(clockGone);
    EXPECT_EQ(owner.nullFrames, 1) << "the end was told before the cancel returned";
    EXPECT_EQ(owner.positions.size(), ownerCalls);
    EXPECT_EQ(producer.LastResult(), -1);
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(producer.PartialPath(), "");
}

// ---- Movies with sound added as the timeline adds them

namespace {

// Rising zero crossings per second of the output's first channel between
// two times (s), decoded by the ffmpeg tool at 44100 Hz.
double MovieToneAt(const CString& movie, double from, double to)
{
    int status = -1;
    const std::string pcm = enginetest::ProgramOutput(
        {"ffmpeg", "-v", "error", "-i", HostSpelling(movie), "-map", "0:a", "-ac", "1", "-ar", "44100", "-f", "s16le",
         "-"},
        &status);
    const size_t first = static_cast<size_t>(from * 44100), last = static_cast<size_t>(to * 44100);
    if (status != 0 || pcm.size() < last * 2)
        return 0;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = first; i < last; ++i) {
        int16_t sample = 0;
        std::memcpy(&sample, pcm.data() + i * 2, 2);
        if (i > first && previous < 0 && sample >= 0)
            ++crossings;
        previous = sample;
    }
    return crossings / (to - from);
}

class ProducerMovieSoundTest : public ProducerEngineTest {
protected:
    // A 160 x 120 movie of the given seconds with a tone of the given pitch.
    CString Movie(const char* name, int seconds, int pitch)
    {
        const CString path = temp.File(name);
        const std::string length = std::to_string(seconds);
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=" + length, "-f", "lavfi",
                               "-i", "sine=frequency=" + std::to_string(pitch) + ":sample_rate=44100:duration=" + length,
                               "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", HostSpelling(path)});
        return path;
    }
};

// Two movies appended on the video track as the timeline pane adds them
// (the cursor after the first): each one's sound joins the audio track
// under its picture, and the production takes the whole timeline with
// both sounds, the cursor left where it stood.
TEST_F(ProducerMovieSoundTest, TwoMoviesAddedToTheVideoTrackAreProducedWholeWithTheirSound)
{
    const CString first = Movie("first.mp4", 2, 440), second = Movie("second.mp4", 1, 880);
    manager.m_currentTrack = 0;
    manager.m_currentTime = 0;
    ASSERT_TRUE(manager.AddMediaFile(1, first));
    manager.m_currentTime = manager.GetTimelineDuration();
    ASSERT_TRUE(manager.AddMediaFile(1, second));
    EXPECT_EQ(manager.m_currentTime, 2000);
    EXPECT_EQ(manager.m_currentTrack, 0);
    ASSERT_EQ(manager.GetClipCount(0), 2);
    ASSERT_EQ(manager.GetClipCount(1), 2);
    for (int i = 0; i < 2; ++i) {
        const ClipRecord& picture = Timeline().tracks[0].clips[static_cast<size_t>(i)].record;
        const ClipRecord& sound = Timeline().tracks[1].clips[static_cast<size_t>(i)].record;
        EXPECT_EQ(sound.MediaKind(), kMediaAudio) << i;
        EXPECT_EQ(sound.MediaPath(), picture.MediaPath()) << i;
        EXPECT_EQ(sound.Start(), picture.Start()) << i;
        EXPECT_EQ(sound.Duration(), picture.Duration()) << i;
    }
    ASSERT_EQ(manager.GetTimelineDuration(), 3000);

    const CString movie = temp.File("both.mp4");
    const PlaySettingsOverride s = Settings(movie, 10, 160, 120);
    ASSERT_TRUE(producetest::Produce(producer, s));
    EXPECT_EQ(manager.m_currentTime, 2000);
    ASSERT_EQ(producer.MuxAudio(), 0);
    const enginetest::Probed probed = enginetest::Probe(HostSpelling(movie));
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, 30);
    ASSERT_NE(probed.Of("audio"), nullptr);
    EXPECT_NEAR(probed.Of("audio")->duration, 3.0, 0.15);
    EXPECT_NEAR(probed.duration, 3.0, 0.15);
    EXPECT_NEAR(MovieToneAt(movie, 0.3, 1.7), 440, 15);
    EXPECT_NEAR(MovieToneAt(movie, 2.2, 2.8), 880, 25);
}

} // namespace

// ---- Stopping productions at any moment

namespace {

// What one stopped production broke (0: nothing).
enum StopFault {
    kStopNotReported = 1,      // a started run whose end was not told
    kStopLeftFile = 2,        // a partial file or a new target after a stop or failure
    kStopOldTargetChanged = 4 // the old target lost its bytes, or a finished run left it
};

class ProducerStopTest : public ProducerEngineTest {
protected:
    void SetUp() override
    {
        ProducerEngineTest::SetUp();
        if (IsSkipped())
            return;
        // A movie with sound: its pictures and its sound are decoded on
        // the clock's threads from readers the playlist owns.
        movie = temp.File("movie.mp4");
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a",
                               "aac", "-shortest", HostSpelling(movie)});
        targets = temp.Path() / "targets";
        fs::create_directories(targets);
    }

    // Puts the movie on the project. Its clip keeps a reader open whose
    // decoder runs threads of its own, so this comes after any fork: a
    // child forked beside them may wait forever for a lock one of them
    // held, or for a decoder thread it does not have.
    bool AddMovie()
    {
        manager.m_currentTrack = 0;
        manager.m_currentTime = 0;
        return manager.AddMediaFile(1, movie) != 0;
    }

    // Starts a production of the target, stops it after the delay and
    // gives what it broke. Some targets hold an old file that must stay
    // whole unless the run finished before the stop.
    // A limit (bytes) makes every file of the process stop growing there
    // while the run goes (the file system is full).
    int StopOne(const std::string& name, bool oldTarget, int delayMs, rlim_t limit = 0)
    {
        const fs::path target = targets / name;
        fs::remove(target);
        if (oldTarget)
            WriteText(CString(target.string()), "precious");
        if (limit)
            testfiles::LimitFileSize(limit);
        const PlaySettingsOverride s = Settings(CString(target.string()), 10, 160, 120);
        // A start that fails (the full file system) reports it at once.
        const bool started = producer.StartProduce(&s) == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        producer.CancelProduce();
        if (limit)
            testfiles::LimitFileSize(0);
        // Stopped or failed (-1), or finished before the stop came (1).
        const int result = producer.LastResult();
        const bool finished = started && result == 1;
        int faults = 0;
        if (started && result != -1 && result != 1)
            faults |= kStopNotReported;
        // The target's folder holds the old target or a finished one, and
        // nothing else.
        for (const auto& entry : fs::directory_iterator(targets))
            if (entry.path() != target || (!finished && !oldTarget))
                faults |= kStopLeftFile;
        const std::string kept = Text(CString(target.string()));
        if (oldTarget && (finished ? kept == "precious" || kept.empty() : kept != "precious"))
            faults |= kStopOldTargetChanged;
        fs::remove(target);
        if (faults)
            std::fprintf(stderr, "%s stopped after %d ms (limit %lu): fault %d\n", name.c_str(), delayMs,
                         static_cast<unsigned long>(limit), faults);
        return faults;
    }

    CString movie;
    fs::path targets;
};

} // namespace

// Fifty productions stopped at random moments (a fixed seed), own
// recordings and movies, a third of them on a file system that is full
// part of the way in, so that some stops come while the run is failing
// on its clock's thread: the stop waits for the threads that decode from
// the playlist before the playlist goes (the sanitizer build reports any
// use after it), every stop is reported as stopped or failed, and no
// file is left at the target but an old one kept whole.
TEST_F(ProducerStopTest, FiftyProductionsStoppedAtRandomMomentsLeaveNothingBehind)
{
    std::mt19937 random(73);
    struct Stop {
        std::string name;
        bool oldTarget;
        int delayMs;
        rlim_t limit; // 0: room enough
    };
    std::vector<Stop> stops;
    for (int i = 0; i < 50; ++i) {
        const bool full = i % 3 == 0;
        stops.push_back({"out" + std::to_string(i) + (i % 2 ? ".trc" : ".mp4"), random() % 2 == 0,
                         static_cast<int>(random() % (full ? 100 : 250)),
                         full ? static_cast<rlim_t>(20000 + random() % 200000) : 0});
    }
    int faults = 0;
    // The full file system: in one child process, whose limit on its
    // files' sizes stays with it. The child puts the movie on its own copy
    // of the project (see AddMovie).
    constexpr int kChildHasNoMovie = 100;
    const int child = testfiles::RunInChild(
        [&] {
            if (!AddMovie())
                return kChildHasNoMovie;
            int found = 0;
            for (const Stop& stop : stops)
                if (stop.limit)
                    found |= StopOne(stop.name, stop.oldTarget, stop.delayMs, stop.limit);
            return found;
        },
        0, 240);
    EXPECT_EQ(child, 0) << "the runs on the full file system (a signal or a sanitizer's report ends the child)";
    ASSERT_TRUE(AddMovie());
    for (const Stop& stop : stops)
        if (!stop.limit) {
            const int found = StopOne(stop.name, stop.oldTarget, stop.delayMs);
            EXPECT_EQ(found, 0) << stop.name << " stopped after " << stop.delayMs << " ms";
            faults |= found;
        }
    EXPECT_EQ(faults, 0);
}
