// Whole command lines through the engine, checked with ffprobe and against
// Debian's ffmpeg tool on the same command lines.
#include "ProbeSupport.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace enginetest;

namespace {

class TranscodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LibrariesReady() || !HaveFFmpegTool())
            GTEST_SKIP() << "FFmpeg libraries or tools missing";
    }
    TempFolder temp{"transcode"};
};

// Video frames out of 25 fps input frames under the constant-frame-rate
// rule of the encoder: frame k has the time k x rate / 25 in output frames
// (rounded to nearest), a frame more than 1.1 frames late is dropped, one
// more than 1.1 frames early is repeated.
struct SyncCount {
    int frames = 0, dups = 0, drops = 0;
};
SyncCount ConstantRateSync(int inputFrames, int rate)
{
    SyncCount count;
    int64_t sync = 0;
    for (int k = 0; k < inputFrames; ++k) {
        const int64_t pts = (static_cast<int64_t>(k) * rate * 2 + 25) / 50;
        const double delta = static_cast<double>(pts - sync) + 1;
        int copies = 1;
        if (delta < -1.1)
            copies = 0;
        else if (delta > 1.1)
            copies = static_cast<int>(std::lrint(delta));
        if (copies == 0) {
            ++count.drops;
            continue;
        }
        count.dups += copies - 1;
        sync += copies;
        count.frames += copies;
    }
    return count;
}

struct Conversion {
    const char* name;
    std::vector<std::string> options; // between the input and the output
    const char* extension;
    const char* videoCodec;           // null: no video stream
    int width, height;
    int frames;                       // video frames written by the engine
    const char* audioCodec;           // null: no audio stream
    int sampleRate, channels;
    double duration;                  // seconds
    int toolFrames;                   // the tool's video frame count where it differs on purpose, else 0
    const char* why;                  // the reason of that difference
};

// Test listings show the case by its name.
inline void PrintTo(const Conversion& c, std::ostream* out) { *out << c.name; }

const SyncCount kRate15 = ConstantRateSync(50, 15);
const SyncCount kRate50 = ConstantRateSync(50, 50);

const Conversion kConversions[] = {
    {"avi", {}, "avi", "mpeg4", 320, 240, 50, "mp3", 44100, 2, 2.0, 0, ""},
    {"mp4", {}, "mp4", "h264", 320, 240, 50, "aac", 44100, 2, 2.0, 0, ""},
    {"flv", {}, "flv", "flv1", 320, 240, 50, "mp3", 44100, 2, 2.0, 0, ""},
    {"wav", {"-vn"}, "wav", nullptr, 0, 0, 0, "pcm_s16le", 44100, 2, 2.0, 0, ""},
    {"mp3", {"-vn"}, "mp3", nullptr, 0, 0, 0, "mp3", 44100, 2, 2.0, 0, ""},
    {"mpg", {}, "mpg", "mpeg1video", 320, 240, 50, "mp2", 44100, 2, 2.0, 0, ""},
    {"size", {"-s", "160x120"}, "avi", "mpeg4", 160, 120, 50, "mp3", 44100, 2, 2.0, 0, ""},
    // The 1.2 rule rounds each rescaled picture time and tolerates 1.1
    // frames of lag; the tool comes to the same 32 pictures.
    {"rate15", {"-r", "15", "-an"}, "avi", "mpeg4", 320, 240, kRate15.frames, nullptr, 0, 0, kRate15.frames / 15.0,
     0, ""},
    // The tool treats avi output as variable-rate and leaves the repeats to
    // the muxer, which marks them as empty chunks that are not packets (50).
    {"rate50", {"-r", "50", "-an"}, "avi", "mpeg4", 320, 240, kRate50.frames, nullptr, 0, 0, kRate50.frames / 50.0,
     50, "the tool writes repeats as empty avi chunks"},
    {"mono", {"-ac", "1", "-vn"}, "wav", nullptr, 0, 0, 0, "pcm_s16le", 44100, 1, 2.0, 0, ""},
    {"rate22k", {"-ar", "22050", "-vn"}, "wav", nullptr, 0, 0, 0, "pcm_s16le", 22050, 2, 2.0, 0, ""},
    {"bitrate", {"-b", "100k", "-an"}, "avi", "mpeg4", 320, 240, 50, nullptr, 0, 0, 2.0, 0, ""},
};

class ConversionTest : public TranscodeTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConversionTest, MatchesProbeAndTool)
{
    const Conversion& c = GetParam();
    const std::string out = temp / (std::string("engine.") + c.extension);
    std::vector<std::string> command = {"-y", "-i", SharedClip()};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.push_back(out);
    CFFMpeg engine;
    LogCapture log(engine);
    ASSERT_EQ(0, RunEngine(command, &engine)) << log.all;

    const Probed probed = Probe(out);
    ASSERT_TRUE(probed.ok);
    ASSERT_EQ(static_cast<size_t>((c.videoCodec ? 1 : 0) + (c.audioCodec ? 1 : 0)), probed.streams.size());
    double frameDuration = 0;
    if (c.videoCodec) {
        const ProbedStream* v = probed.Of("video");
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.videoCodec, v->codec);
        EXPECT_EQ(c.width, v->width);
        EXPECT_EQ(c.height, v->height);
        EXPECT_EQ(c.frames, v->packets);
        frameDuration = std::max(frameDuration, c.frames ? c.duration / c.frames : 0.0);
    }
    if (c.audioCodec) {
        const ProbedStream* a = probed.Of("audio");
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.audioCodec, a->codec);
        EXPECT_EQ(c.sampleRate, a->sampleRate);
        EXPECT_EQ(c.channels, a->channels);
        frameDuration = std::max(frameDuration, 1152.0 / c.sampleRate);
    }
    // Encoder delay and padding (mp3) lengthen the sound a little.
    EXPECT_NEAR(c.duration, probed.duration, 0.1) << out;

    // The same command line through the tool.
    const std::string toolOut = temp / (std::string("tool.") + c.extension);
    std::vector<std::string> tool = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", SharedClip()};
    tool.insert(tool.end(), c.options.begin(), c.options.end());
    tool.push_back(toolOut);
    ASSERT_EQ(0, RunProgram(tool).status);
    const Probed reference = Probe(toolOut);
    ASSERT_EQ(reference.streams.size(), probed.streams.size());
    if (c.videoCodec) {
        EXPECT_EQ(c.toolFrames ? c.toolFrames : c.frames, reference.Of("video")->packets) << c.why;
    }
    if (!c.toolFrames) {
        EXPECT_NEAR(reference.duration, probed.duration, frameDuration);
    }
    if (c.audioCodec) {
        const ProbedStream* a = probed.Of("audio");
        const ProbedStream* r = reference.Of("audio");
        EXPECT_EQ(r->sampleRate, a->sampleRate);
        EXPECT_EQ(r->channels, a->channels);
        EXPECT_EQ(r->packets, a->packets);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<Conversion>& info) { return info.param.name; });

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(TranscodeTest, FrameRateSyncCountsDuplicatesAndDrops)
{
    struct Case {
        const char* rate;
        SyncCount expected;
    } cases[] = {{"15", kRate15}, {"50", kRate50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string out = temp / "sync.avi";
        const std::string progress = temp / "sync.progress";
        CFFMpeg engine;
        LogCapture log(engine);
        ASSERT_EQ(0, RunEngine({"-y", "-i", SharedClip(), "-an", "-r", c.rate, "-progress", progress, out}, &engine));
        EXPECT_EQ(c.expected.dups, engine.m_nFramesDup);
        EXPECT_EQ(c.expected.drops, engine.m_nFramesDrop);
        char fields[64];
        std::snprintf(fields, sizeof(fields), " dup=%d drop=%d", c.expected.dups, c.expected.drops);
        EXPECT_TRUE(log.Has(fields)) << log.info;
        const std::string block = ReadText(progress);
        EXPECT_NE(std::string::npos, block.find("dup_frames=" + std::to_string(c.expected.dups) + "\n"));
        EXPECT_NE(std::string::npos, block.find("drop_frames=" + std::to_string(c.expected.drops) + "\n"));
        EXPECT_EQ(c.expected.frames, Probe(out).Of("video")->packets);
    }
}

TEST_F(TranscodeTest, StreamCopyKeepsPacketCounts)
{
    // H.264 has two ticks per picture: the avi copy must still hold one picture per frame.
    const std::string h264 = temp / "h264.mp4";
    MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
               "sine=duration=2", "-c:v", "libx264", "-c:a", "aac", "-shortest", h264});
    for (const std::string& in : {SharedClip(), h264}) {
        const Probed input = Probe(in);
        ASSERT_TRUE(input.ok);
        for (const char* extension : {"avi", "mkv"}) {
            SCOPED_TRACE(in + " to " + extension);
            const std::string out = temp / (std::string("copy.") + extension);
            ASSERT_EQ(0, RunEngine({"-y", "-i", in, "-c", "copy", out}));
            const Probed probed = Probe(out);
            ASSERT_TRUE(probed.ok);
            ASSERT_EQ(2u, probed.streams.size());
            EXPECT_EQ(input.Of("video")->packets, probed.Of("video")->packets);
            EXPECT_EQ(input.Of("audio")->packets, probed.Of("audio")->packets);
            EXPECT_NEAR(25.0, probed.Of("video")->frameRate, 0.01);
            // (Matroska gives no stream durations; avi estimates the sound's from its bit rate.)
            const double seconds = probed.Of("video")->duration > 0 ? probed.Of("video")->duration : probed.duration;
            EXPECT_NEAR(2.0, seconds, 0.05);
        }
    }
}

TEST_F(TranscodeTest, StreamCopyCutsAtKeyFramesInsideStartAndDuration)
{
    // Pictures every 40 ms, key pictures every 200 ms. With "-ss 0.5" the
    // first picture copied is the first key picture at or after 0.5 s (0.6 s);
    // the copy ends before the picture at 0.5 + 1 s (1.52 s is the first at or past it).
    const std::string out = temp / "cut.mkv";
    ASSERT_EQ(0, RunEngine({"-y", "-i", SharedClip(), "-ss", "0.5", "-t", "1", "-an", "-c", "copy", out}));
    const Probed probed = Probe(out);
    ASSERT_TRUE(probed.ok);
    const ProbedStream* v = probed.Of("video");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(23, v->packets); // pictures 15 to 37
    EXPECT_NEAR(0.1, v->startTime, 0.001);
}

TEST_F(TranscodeTest, InputStartSeeksAndTheOutputStartsAtZero)
{
    // "-ss 1" before the input seeks there; the output's pictures count from
    // that point, so the second half of the clip starts at 0.
    const std::string out = temp / "second-half.mkv";
    ASSERT_EQ(0, RunEngine({"-y", "-ss", "1", "-i", SharedClip(), "-an", "-c:v", "mpeg4", out}));
    const Probed probed = Probe(out);
    ASSERT_TRUE(probed.ok);
    const ProbedStream* v = probed.Of("video");
    ASSERT_NE(nullptr, v);
    EXPECT_NEAR(0.0, v->startTime, 0.05);
    EXPECT_NEAR(1.0, probed.duration, 0.1);
}

TEST_F(TranscodeTest, LimitsEndTheOutput)
{
    const std::string tone = temp / "tone.wav";
    MakeMedia({"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=1", tone});
    struct Case {
        std::vector<std::string> options;
        int videoPackets;
        double duration;
    } cases[] = {
        {{"-i", SharedClip(), "-frames:v", "10", "-an"}, 10, 0.4},
        {{"-i", SharedClip(), "-t", "1", "-an"}, 25, 1.0},
        // The sound ends after 1 s; -shortest lowers the file's recording time
        // there (a video encoder without delay, so the pictures are not ahead).
        {{"-i", SharedClip(), "-i", tone, "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-shortest"}, 25, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[3]);
        const std::string out = temp / "limited.mkv";
        std::vector<std::string> command = {"-y"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(out);
        ASSERT_EQ(0, RunEngine(command));
        const Probed probed = Probe(out);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(c.videoPackets, probed.Of("video")->packets);
        EXPECT_NEAR(c.duration, probed.duration, 0.1);
    }
}

TEST_F(TranscodeTest, SizeChangeMidStreamGivesDecodableOutput)
{
    const std::string first = temp / "a.ts", second = temp / "b.ts", joined = temp / "joined.ts";
    MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "mpeg2video", first});
    MakeMedia({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=1", "-c:v", "mpeg2video", second});
    {
        std::ofstream out(joined, std::ios::binary);
        out << std::ifstream(first, std::ios::binary).rdbuf() << std::ifstream(second, std::ios::binary).rdbuf();
    }
    const std::string out = temp / "resized.avi";
    CFFMpeg engine;
    LogCapture log(engine);
    ASSERT_EQ(0, RunEngine({"-y", "-i", joined, out}, &engine)) << log.all;
    EXPECT_TRUE(log.Has("frame changed from size:320x240")) << log.info;
    const Probed decoded = Probe(out, true);
    ASSERT_TRUE(decoded.ok);
    const ProbedStream* v = decoded.Of("video");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(320, v->width);
    EXPECT_NEAR(50, v->packets, 2);
}

} // namespace
