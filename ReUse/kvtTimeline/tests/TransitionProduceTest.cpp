// Transitions in the producer's output: a timeline of two flat-colour
// pictures (one smaller, one larger than the frame; in one case a movie
// before the picture) with a one-second transition, produced through the
// real play clock, shows the compositor's still frames at the same times:
// the outgoing picture, the effect's steps, the incoming picture. The own
// recording decodes losslessly and matches them exactly; the movie,
// decoded with Debian's tools, matches them within the codec's loss in
// every 8 x 8 block, where a frame early or late would not.
#include "PictureTestSupport.h"
#include "ProjectTestSupport.h"

#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"

#include "ReUse/FileManager.h"
#include "ReUse/MediaManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "tests/support/ProduceToEnd.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

using namespace projtest;
using namespace Gdiplus;

namespace transition_produce_test {
namespace {

constexpr int kW = 160, kH = 120, kFrames = 30; // 3 s at 10 fps
constexpr float kFps = 10;
constexpr int64_t kStep = 100;
// The outgoing picture shows until 1000 ms, the transition runs to 2000 ms.
constexpr int64_t kCut = 1000, kTransition = 1000;
constexpr ARGB kOut = 0xFF20B040, kIn = 0xFFD03090;
// The most the movie's codec moves the mean of a colour over an 8 x 8
// block; neighbouring frames of every effect here differ by more.
constexpr int kCodecLoss = 12;

// A frame as RGB rows, top-down, as it shows over black.
struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* At(int x, int y) const { return &bytes[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
    ARGB Colour(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return 0xFF000000u | ARGB(p[0]) << 16 | ARGB(p[1]) << 8 | p[2];
    }
};

Rgb FromBitmap(Bitmap& bitmap)
{
    Rgb rgb;
    rgb.w = static_cast<int>(bitmap.GetWidth());
    rgb.h = static_cast<int>(bitmap.GetHeight());
    Rect all(0, 0, rgb.w, rgb.h);
    BitmapData data{};
    // Premultiplied: a pixel as it shows over black.
    if (bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data) != Ok)
        return {};
    rgb.bytes.resize(size_t(rgb.w) * size_t(rgb.h) * 3);
    for (int y = 0; y < rgb.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < rgb.w; ++x) {
            uint8_t* p = &rgb.bytes[(size_t(y) * size_t(rgb.w) + size_t(x)) * 3];
            p[0] = uint8_t(row[x] >> 16);
            p[1] = uint8_t(row[x] >> 8);
            p[2] = uint8_t(row[x]);
        }
    }
    bitmap.UnlockBits(&data);
    return rgb;
}

// How far a frame has gone from the outgoing to the incoming colour, on
// average: 0 all outgoing, 1 all incoming.
double Progress(const Rgb& frame)
{
    const int out[3] = {int(kOut >> 16) & 255, int(kOut >> 8) & 255, int(kOut) & 255};
    const int in[3] = {int(kIn >> 16) & 255, int(kIn >> 8) & 255, int(kIn) & 255};
    double span = 0;
    for (int c = 0; c < 3; ++c)
        span += double(in[c] - out[c]) * (in[c] - out[c]);
    double sum = 0;
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const uint8_t* p = frame.At(x, y);
            double dot = 0;
            for (int c = 0; c < 3; ++c)
                dot += double(p[c] - out[c]) * (in[c] - out[c]);
            sum += dot / span;
        }
    return sum / (double(frame.w) * frame.h);
}

// The first pixel that differs, or "" when none does.
std::string FirstDifference(const Rgb& a, const Rgb& b)
{
    if (a.w != b.w || a.h != b.h)
        return "size " + std::to_string(a.w) + "x" + std::to_string(a.h) + " vs " + std::to_string(b.w) + "x" +
               std::to_string(b.h);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) {
                std::ostringstream text;
                text << "at (" << x << ", " << y << "): " << int(a.At(x, y)[0]) << "," << int(a.At(x, y)[1]) << ","
                     << int(a.At(x, y)[2]) << " vs " << int(b.At(x, y)[0]) << "," << int(b.At(x, y)[1]) << ","
                     << int(b.At(x, y)[2]);
                return text.str();
            }
    return "";
}

// The largest difference of one colour's mean over an 8 x 8 block: the
// codec's loss spreads inside a block, a misplaced edge or a step early or
// late does not.
int BlockDistance(const Rgb& a, const Rgb& b)
{
    int worst = 0;
    for (int by = 0; by + 8 <= a.h; by += 8)
        for (int bx = 0; bx + 8 <= a.w; bx += 8)
            for (int c = 0; c < 3; ++c) {
                int sa = 0, sb = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        sa += a.At(x, y)[c];
                        sb += b.At(x, y)[c];
                    }
                worst = std::max(worst, std::abs(sa - sb) / 64);
            }
    return worst;
}

// The owner's frame callback: every frame's position, -1 for the end.
int SeePosition(int64_t position, void* context, Bitmap* frame)
{
    static_cast<std::vector<int64_t>*>(context)->push_back(frame ? position : -1);
    return 1;
}

struct EffectCase {
    const char* name;
    int effect;
    PercentRect destination; // of both clips
    bool videoOutgoing = false; // a movie before the incoming picture
};

const EffectCase kCases[] = {
    {"EdgeWipe", 4, {}},
    {"Blinds", 5, {}},
    {"Dissolve", 7, {}},
    {"Stretch", 26, {}},
    {"IrisAtAnOffset", 33, {20, 25, 60, 50}},
    {"Slide", 37, {}},
    {"CrossFade", 43, {}},
    {"WipeFromAMovie", 4, {}, true},
};

// The program folder with the template the movie's encoder starts from,
// made once per test program.
CString ProgramFolder()
{
    static enginetest::TempFolder folder("transition-produce");
    static bool made = false;
    if (!made) {
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v", "mpeg4",
                               folder / "sample.mp4"});
        made = true;
    }
    return CString(folder.path.string().c_str());
}

void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name << " (effect " << c.effect << ")"; }

class TransitionProduceTest : public ::testing::TestWithParam<EffectCase> {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
        m_started = true;
        if (!enginetest::HaveFFmpegTool() || !enginetest::LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tools and the FFmpeg libraries";
        PlaybackStopFlag = 0;
        PlaybackProgress = 0;
        work = temp.File("work");
        std::filesystem::create_directories(HostSpelling(work));
        manager.SetViewMessenger(&messenger);
        InstallMediaEngineServices(manager);
        manager.CreateDefaultTimeline();
        producer.m_project = &manager;
        producer.m_strProgramFolder = ProgramFolder();
        producer.m_strTempFolder = work;

        const EffectCase& c = GetParam();
        if (c.videoOutgoing) {
            // A movie of the outgoing colour, added as the editor adds it:
            // the clip keeps an open reader that the still frames seek.
            const CString movie = temp.File("outgoing.mp4");
            enginetest::MakeMedia({"-f", "lavfi", "-i", "color=c=0x20B040:size=160x120:rate=10:duration=1", "-c:v",
                                   "mpeg4", "-q:v", "2", HostSpelling(movie)});
            manager.m_currentTime = 0;
            manager.m_currentTrack = 0;
            ASSERT_TRUE(manager.AddMediaFile(1, movie));
            ASSERT_EQ(manager.GetCurrentTimeline()->tracks[0].clips.size(), 1u);
            ClipItem& video = manager.GetCurrentTimeline()->tracks[0].clips[0];
            ASSERT_NE(video.reader, nullptr);
            ASSERT_EQ(video.record.Duration(), kCut);
            video.videoSettings.emplace().SetDestinationRect(c.destination);
        } else {
            AddPicture(kOut, 0, kCut, c.destination, "outgoing.png");
        }
        ClipItem& incoming = AddPicture(kIn, kCut, 2000, c.destination, "incoming.png");
        incoming.transition.emplace();
        incoming.transition->SetDuration(kTransition);
        incoming.transition->SetEffectIndex(c.effect - 1);
        manager.GetCurrentTimeline()->record.SetCachedLength(3000);
        ASSERT_EQ(manager.GetTimelineDuration(), 3000);
    }
    void TearDown() override
    {
        producer.m_player.Stop();
        PlaybackStopFlag = 0;
        if (m_started)
            GdiplusShutdown(m_token);
    }

    ClipItem& AddPicture(ARGB colour, int64_t start, int64_t duration, const PercentRect& destination,
                         const char* name)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(duration);
        clip.record.SetSourceLength(duration);
        clip.record.SetMediaPath(temp.File(name));
        // Stretched to the frame: the first picture up, the second down.
        clip.picture = picturetest::Picture(picturetest::Solid(start ? 200 : 64, start ? 150 : 48, colour));
        clip.videoSettings.emplace().SetDestinationRect(destination);
        auto& clips = manager.GetCurrentTimeline()->tracks[0].clips;
        clips.push_back(std::move(clip));
        return clips.back();
    }

    // The still frames at every frame's time, as the compositor shows them.
    std::vector<Rgb> Stills()
    {
        CProjPlayer still;
        still.m_project = &manager;
        std::vector<Rgb> frames;
        const CRect rect(0, 0, kW, kH);
        for (int i = 0; i < kFrames; ++i) {
            still.ComposeFrame(i * kStep, nullptr, &rect, 1);
            auto* picture = dynamic_cast<GdiplusClipPicture*>(manager.m_cachedFrame.get());
            auto* bitmap = picture ? dynamic_cast<Bitmap*>(picture->Image()) : nullptr;
            frames.push_back(bitmap ? FromBitmap(*bitmap) : Rgb());
        }
        return frames;
    }

    // Produces the timeline through the play clock into the output.
    bool Produce(const CString& output)
    {
        PlaySettingsOverride s;
        s.framesPerSecond = kFps;
        s.width = kW;
        s.height = kH;
        s.videoBitRate = 800;
        s.sampleRate = 44100;
        s.channels = 2;
        s.audioBitRate = 128;
        std::strncpy(s.outputPath, output.GetString(), sizeof(s.outputPath) - 1);
        return producer.StartProduce(&s) == 1 && producetest::WaitForProduction(producer, std::chrono::seconds(30)) &&
               FileExists(output);
    }

    std::vector<Rgb> RecordingFrames(const CString& path)
    {
        CQorDecoder decoder;
        decoder.m_path = path;
        decoder.m_tempFolder = work;
        decoder.Reset();
        std::vector<Rgb> frames;
        if (decoder.Open() != 1)
            return frames;
        for (int i = 0; i < decoder.FrameCount(); ++i) {
            Bitmap* bitmap = nullptr;
            if (decoder.Seek(i, 1) != 0 || decoder.DecodeFrame(bitmap) != 0 || !bitmap)
                break;
            frames.push_back(FromBitmap(*bitmap));
            delete bitmap;
        }
        return frames;
    }

    // The movie's frames as Debian's tools decode them, each with its time
    // in ms as the prober reads it.
    std::vector<Rgb> MovieFrames(const CString& path, std::vector<int64_t>& times)
    {
        const std::string file = HostSpelling(path);
        int status = -1;
        const std::string listed =
            enginetest::ProgramOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "frame=best_effort_timestamp_time", "-of", "csv=p=0", file},
                                      &status);
        EXPECT_EQ(status, 0);
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                times.push_back(std::llround(std::strtod(line.c_str(), nullptr) * 1000.0));
        const std::string raw = enginetest::ProgramOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", file,
                                                           "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                                                           "rgb24", "pipe:1"},
                                                          &status);
        EXPECT_EQ(status, 0);
        std::vector<Rgb> frames;
        const size_t size = size_t(kW) * kH * 3;
        for (size_t at = 0; at + size <= raw.size(); at += size) {
            Rgb frame;
            frame.w = kW;
            frame.h = kH;
            frame.bytes.assign(raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + size));
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    ULONG_PTR m_token = 0;
    bool m_started = false;
    TempFolder temp{"transition-produce"};
    CString work;
    RecordingMessenger messenger;
    CQorProjManager manager;
    CAVProducer producer;
};

TEST_P(TransitionProduceTest, TheProducedFramesAreTheStillFramesAtTheirTimes)
{
    const std::vector<Rgb> stills = Stills();
    ASSERT_EQ(stills.size(), size_t(kFrames));
    // The still frames themselves: the outgoing picture, then the effect
    // going on, then the incoming picture.
    std::vector<double> progress;
    for (const Rgb& frame : stills) {
        ASSERT_FALSE(frame.bytes.empty());
        progress.push_back(Progress(frame));
    }
    const int first = int(kCut / kStep), last = int((kCut + kTransition) / kStep);
    // (A movie's colour comes back a little off.)
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(stills[0].At(kW / 2, kH / 2)[c], int(kOut >> (16 - 8 * c)) & 255, 4) << c;
    EXPECT_EQ(stills[size_t(last)].Colour(kW / 2, kH / 2), kIn);
    for (int i = 0; i < kFrames; ++i) {
        if (i < first || i > last) {
            EXPECT_EQ(FirstDifference(stills[size_t(i)], stills[size_t(i < first ? 0 : last)]), "") << i;
        }
        if (i > first && i < last) {
            EXPECT_GT(progress[size_t(i)], progress[size_t(first)]) << i;
            EXPECT_GE(progress[size_t(i)] + 0.0001, progress[size_t(i - 1)]) << i;
        }
    }
    EXPECT_GE(progress[size_t(last)] + 0.0001, progress[size_t(last - 1)]);
    EXPECT_GT(progress[size_t(last)], progress[size_t(first)] + 0.1);

    // The own recording: the same pixels.
    const CString recording = temp.File("transition.trc");
    ASSERT_TRUE(Produce(recording));
    const std::vector<Rgb> recorded = RecordingFrames(recording);
    ASSERT_EQ(recorded.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(FirstDifference(recorded[size_t(i)], stills[size_t(i)]), "") << "frame " << i << " at "
                                                                               << i * kStep << " ms";

    // The movie: every frame at its time, within the codec's loss.
    std::vector<int64_t> positions, expected;
    for (int i = 0; i < kFrames; ++i)
        expected.push_back(i * kStep);
    expected.push_back(-1);
    producer.m_pfnFrameCallback = SeePosition;
    producer.m_pCallbackContext = &positions;
    const CString movie = temp.File("transition.mp4");
    ASSERT_TRUE(Produce(movie));
    EXPECT_EQ(positions, expected);
    std::vector<int64_t> times;
    const std::vector<Rgb> decoded = MovieFrames(movie, times);
    ASSERT_EQ(decoded.size(), size_t(kFrames));
    ASSERT_EQ(times.size(), size_t(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_NEAR(double(times[size_t(i)] - times[0]), double(i * kStep), 1.0) << i;
        const int distance = BlockDistance(decoded[size_t(i)], stills[size_t(i)]);
        EXPECT_LE(distance, kCodecLoss) << "frame " << i << " at " << i * kStep << " ms";
        // A neighbouring still that differs is further away.
        for (int j : {i - 1, i + 1}) {
            if (j >= 0 && j < kFrames && BlockDistance(stills[size_t(j)], stills[size_t(i)]) > kCodecLoss) {
                EXPECT_LT(distance, BlockDistance(decoded[size_t(i)], stills[size_t(j)])) << i << " vs " << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, TransitionProduceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

} // namespace
} // namespace transition_produce_test
