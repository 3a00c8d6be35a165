// The media reader's entry points of the engine: grabbing pictures (with and
// without skipping black), seeking, reading sound segment by segment, the
// stream-type queries, the openers' failures, and two engines working on two
// threads at once. PathClips are made with Debian's ffmpeg tool; picture i of a
// clip has the grey level 4i, so a grabbed picture tells its index.
#include "EngineTestSupport.h"
#include "ProbeSupport.h"
#include "SwsFrameConverter.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace enginetest;

// The clips are encoded once, in the constructor, and the tests then only read them. The picture
// clips run at 25 pictures a second, so a picture's index times 40 ms is its time.
struct PathClips {
    TempFolder folder{"reader"};
    std::string grey, blackStart, allBlack, tone;
    PathClips()
    {
        grey = folder / "grey.mp4";
        blackStart = folder / "blackstart.mp4";
        allBlack = folder / "black.mp4";
        tone = folder / "tone.m4a";
        // Encodes a silent clip from a grey-level expression in which N is the picture number. The
        // same expression goes to red, green and blue, so the result is a neutral grey and reading
        // one channel is enough.
        auto picture = [&](const std::string& level, const std::string& seconds, const std::string& out) {
            MakeMedia({"-f", "lavfi", "-i",
                       "color=black:s=320x240:r=25:d=" + seconds + ",format=gbrp,geq=r='" + level + "':g='" + level +
                           "':b='" + level + "'",
                       "-c:v", "libx264", "-crf", "10", "-pix_fmt", "yuv420p", out});
        };
        // The grey clip also carries sound, which the picture grabs and seeks pass over.
        MakeMedia({"-f", "lavfi", "-i",
                   "color=black:s=320x240:r=25:d=2,format=gbrp,geq=r='4*N':g='4*N':b='4*N'", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "libx264", "-crf", "10", "-pix_fmt",
                   "yuv420p", "-c:a", "aac", grey});
        // Pictures 0 to 9 are black and picture 10 jumps to level 40, so a grab that skips black
        // must answer 10.
        picture("if(lt(N,10),0,4*N)", "1", blackStart);
        // 0.6 s at 25 pictures a second makes 15 pictures, none of them brighter than black.
        picture("0", "0.6", allBlack);
        // The tone is made at 48000 Hz while the extractions ask for 44100, so reading it also
        // goes through the resampler.
        MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5", "-ac", "2", "-c:a", "aac",
                   "-b:a", "128k", tone});
    }
};

PathClips& SharedPathClips()
{
    // Built on the first call, not at program start, so the encoding runs only after SetUp has
    // found the tool. The initialisation of a local static is also safe when two threads arrive
    // together.
    static PathClips clips;
    return clips;
}

class ReaderPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so no clip is made and no
        // engine is opened without the tool or the libraries.
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    }
};

// The index told by a grabbed picture's grey level, -1 without a picture.
int PictureIndex(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap)
        return -1;
    Gdiplus::Color colour;
    bitmap->GetPixel(bitmap->GetWidth() / 2, bitmap->GetHeight() / 2, &colour);
    // Rounding absorbs small coding errors: levels 98 to 101 all read as picture 25, whose exact
    // level is 100. Indexes up to 63 fit the 0 to 255 range, and the longest clip ends at 49 with
    // level 196.
    return static_cast<int>(std::lround(colour.GetR() / 4.0));
}

// Grabs the next picture of stream 0: its index, or -1 when none came.
int GrabIndex(CFFMpeg& engine, const void* skipBlack = nullptr, int* result = nullptr)
{
    Gdiplus::Bitmap* bitmap = nullptr;
    // A null bitmap gives -1 both at the end of the input and after a failure; the return code
    // passed out through result is what tells the two apart.
    int ret = engine.GrabNextPicture(&bitmap, 0, skipBlack);
    if (result)
        *result = ret;
    // The caller owns the grabbed bitmap, so it is taken over here and deleted once its pixel has
    // been read.
    std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
    return PictureIndex(bitmap);
}

// Seeks as the media reader does: the library seek, then the engine's decoding to the target.
int SeekTo(CFFMpeg& engine, int64_t milliseconds)
{
    AVFormatContext* ic = engine.Globals().inputFiles[0]->context;
    // With stream index -1 the library seek counts in microseconds, so 400 ms becomes 400000.
    int64_t target = milliseconds * 1000;
    // A file's timestamps may begin above zero, so its start is added to the target. An unknown
    // start is a marker value, not a time, and must stay out of the sum.
    if (ic->start_time != AV_NOPTS_VALUE && ic->start_time)
        target += ic->start_time;
    engine.Api().avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0);
    // The library seek's own result is not looked at; the code returned is that of the decoding up
    // to the target, which takes the same shifted time.
    return engine.ReadInputForSeek(target);
}

// Every segment of an extraction joined, and the milliseconds reported.
struct Extracted {
    std::string bytes;
    int segments = 0;
    // True when the first segment begins with the RIFF tag of a WAV file.
    bool firstIsHeader = false;
    // Stays true only while each segment raises the engine's extracted total by exactly the
    // milliseconds it reports. It is also true with no segments, so callers check the count too.
    bool grewByEach = true;
};

Extracted ReadAllSegments(CFFMpeg& engine)
{
    Extracted out;
    // The bound keeps the test from hanging if the end is never reported; at about one second a
    // segment it is far above the five the tone needs.
    for (int i = 0; i < 100; ++i) {
        uint8_t* buffer = nullptr;
        int size = 0;
        // Starting at -1 makes a segment that leaves the time unset fail the check below.
        int64_t ms = -1;
        const int64_t before = engine.m_nExtractedMs;
        engine.ReadAudioSegment(0, 1000000, &buffer, &size, &ms);
        if (!buffer)
            break;
        // Each segment is an array handed to the caller, released here with delete[] after its
        // bytes have been copied.
        std::unique_ptr<uint8_t[]> owned(buffer);
        // The size is tested first, so the comparison never reads past a segment shorter than four
        // bytes.
        if (i == 0)
            out.firstIsHeader = size >= 4 && std::memcmp(buffer, "RIFF", 4) == 0;
        out.grewByEach = out.grewByEach && engine.m_nExtractedMs == before + ms && ms >= 0;
        out.bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
        ++out.segments;
    }
    return out;
}

TEST_F(ReaderPaths, GrabsHandOutEveryPictureInOrderThenNone)
{
    CFFMpeg engine;
    SwsFrameConverter converter;
    engine.SetFrameConverter(&converter);
    ASSERT_EQ(engine.OpenInputSession(SharedPathClips().grey.c_str()), 0);
    // 2 s at 25 pictures a second make 50 pictures, numbered 0 to 49.
    for (int i = 0; i < 50; ++i) {
        Gdiplus::Bitmap* bitmap = nullptr;
        ASSERT_GE(engine.GrabNextPicture(&bitmap, 0, nullptr), 0) << i;
        // Ownership is taken before the assertions, because a failing ASSERT returns from the test
        // at once.
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        ASSERT_NE(bitmap, nullptr) << "picture " << i;
        EXPECT_EQ(bitmap->GetWidth(), 320u);
        EXPECT_EQ(bitmap->GetHeight(), 240u);
        EXPECT_EQ(PictureIndex(bitmap), i);
    }
    // Running out of pictures is not an error: the result must change from -1 to a non-negative
    // code while the bitmap stays null. Asking again gives the same answer.
    int result = -1;
    EXPECT_EQ(GrabIndex(engine, nullptr, &result), -1);
    EXPECT_GE(result, 0);
    EXPECT_EQ(GrabIndex(engine), -1);

    HBITMAP handle = nullptr;
    EXPECT_GE(engine.GrabNextFrame(&handle, 0), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(engine.CloseInputDecoders(), -1);
    // Starts at 0 so that only a failure code written by the grab can pass: after the decoders are
    // closed, a grab is an error and no longer a quiet end.
    int closed = 0;
    EXPECT_EQ(GrabIndex(engine, nullptr, &closed), -1);
    EXPECT_LT(closed, 0);
}

TEST_F(ReaderPaths, SkipBlackPassesOverBlackPicturesOnly)
{
    // Skipping is asked for by passing the address of this value; a null pointer turns it off.
    const int flag = 1;
    struct Case {
        std::string clip;
        const void* skip;
        int expected;
    } cases[] = {
        {SharedPathClips().blackStart, &flag, 10},
        {SharedPathClips().blackStart, nullptr, 0},
        {SharedPathClips().allBlack, &flag, -1},
    };
    for (const Case& c : cases) {
        // Each case opens its own engine, since a grab moves the reading position.
        CFFMpeg engine;
        SwsFrameConverter converter;
        engine.SetFrameConverter(&converter);
        ASSERT_EQ(engine.OpenInputSession(c.clip.c_str()), 0);
        int result = -1;
        EXPECT_EQ(GrabIndex(engine, c.skip, &result), c.expected) << c.clip;
        // A clip with nothing but black ends without a picture, yet the result is still no
        // failure.
        EXPECT_GE(result, 0);
    }
}

TEST_F(ReaderPaths, GrabFrameGivesABitmapHandle)
{
    CFFMpeg engine;
    SwsFrameConverter converter;
    engine.SetFrameConverter(&converter);
    ASSERT_EQ(engine.OpenInputSession(SharedPathClips().grey.c_str()), 0);
    HBITMAP handle = nullptr;
    ASSERT_EQ(engine.GrabNextFrame(&handle, 0), 0);
    EXPECT_NE(handle, nullptr);
    // The handle belongs to the caller, which must delete it.
    DeleteObject(handle);
    // Without a converter a grab fails instead of handing out nothing.
    engine.SetFrameConverter(nullptr);
    Gdiplus::Bitmap* bitmap = nullptr;
    EXPECT_LT(engine.GrabNextPicture(&bitmap, 0, nullptr), 0);
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(ReaderPaths, SeekMovesTheNextGrabAndPastTheEndDrains)
{
    CFFMpeg engine;
    SwsFrameConverter converter;
    engine.SetFrameConverter(&converter);
    ASSERT_EQ(engine.OpenInputSession(SharedPathClips().grey.c_str()), 0);
    // Two grabs first, so the decoder is already under way when the seek comes.
    EXPECT_EQ(GrabIndex(engine), 0);
    EXPECT_EQ(GrabIndex(engine), 1);
    // 1000 ms divided by 40 ms a picture is index 25; in the same way 400 ms gives 10 and 1960 ms
    // gives 49.
    ASSERT_EQ(SeekTo(engine, 1000), 0);
    EXPECT_EQ(GrabIndex(engine), 25);
    EXPECT_EQ(GrabIndex(engine), 26);
    // Back to an earlier time: the decoder forgets what it held.
    ASSERT_EQ(SeekTo(engine, 400), 0);
    EXPECT_EQ(GrabIndex(engine), 10);
    // The last picture: it may only come out of the decoder at the end of the input.
    SeekTo(engine, 1960);
    EXPECT_EQ(GrabIndex(engine), 49);
    EXPECT_EQ(GrabIndex(engine), -1);
    // Ten seconds lie far past the two-second clip: decoding finds no picture at the target and
    // reports EAGAIN, and the next grab comes back empty.
    EXPECT_EQ(SeekTo(engine, 10000), AVERROR(EAGAIN));
    EXPECT_EQ(GrabIndex(engine), -1);
}

TEST_F(ReaderPaths, StreamTypesOfTheFirstInputFile)
{
    CFFMpeg engine;
    // Before a file is open there is no stream to ask about, and the answer is the same -1 as for
    // an index out of range.
    EXPECT_EQ(engine.GetStreamType(0), -1);
    ASSERT_EQ(engine.OpenInputSession(SharedPathClips().grey.c_str()), 0);
    // The stream count serves as the first index past the end.
    const int count = static_cast<int>(engine.Globals().inputFiles[0]->context->nb_streams);
    EXPECT_EQ(engine.GetStreamType(0), AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(engine.IsVideoStream(0), 1);
    EXPECT_EQ(engine.IsAudioStream(0), 0);
    EXPECT_EQ(engine.IsAudioStream(1), 1);
    EXPECT_EQ(engine.GetStreamType(count), -1);
    EXPECT_EQ(engine.GetStreamType(-1), -1);
    EXPECT_EQ(engine.HasVideoOutput(), 0);
}

TEST(ReaderArguments, AudioExtractionVectorTakesRateAndCountOnlyWhenGiven)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(CFFMpeg::AudioExtractionArguments("in.mp4", "out.wav", 0, 0), (V{"-i", "in.mp4", "out.wav"}));
    // Negative values count as not given, just like zero. When given, both options stand after the
    // input and before the output name, which makes them output options.
    EXPECT_EQ(CFFMpeg::AudioExtractionArguments("in.mp4", "out.wav", -1, -5), (V{"-i", "in.mp4", "out.wav"}));
    EXPECT_EQ(CFFMpeg::AudioExtractionArguments("in.mp4", "out.wav", 22050, 1),
              (V{"-i", "in.mp4", "-ar", "22050", "-ac", "1", "out.wav"}));
}

TEST_F(ReaderPaths, AudioSegmentsJoinToTheToolsSamples)
{
    const std::string& clip = SharedPathClips().tone;
    TempFolder folder("segments");
    CFFMpeg engine;
    ASSERT_EQ(engine.OpenAudioExtraction(clip.c_str(), (folder / "out.wav").c_str(), 44100, 2), 0);
    Extracted got = ReadAllSegments(engine);
    // A segment closes with the packet that crosses one second, so 5 s of tone fill four segments
    // and leave a fifth.
    EXPECT_GE(got.segments, 5);
    // Segments hold bare samples without a WAV header, which is why they can be joined and
    // compared with the tool's raw s16le output.
    EXPECT_FALSE(got.firstIsHeader);
    EXPECT_TRUE(got.grewByEach);
    EXPECT_NEAR(static_cast<double>(engine.m_nExtractedMs), 5000, 60);

    // After the end: no buffer, nothing counted.
    uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
    int size = -1;
    const int64_t before = engine.m_nExtractedMs;
    engine.ReadAudioSegment(0, 1000000, &buffer, &size, nullptr);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(engine.m_nExtractedMs, before);

    const std::string expected =
        ProgramOutput({"ffmpeg", "-v", "error", "-i", clip, "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
    ASSERT_FALSE(expected.empty());
    // Equal sizes are required before the loop, which indexes both strings by the length of one.
    ASSERT_EQ(got.bytes.size(), expected.size());
    int worst = 0;
    // Steps through 16-bit samples, left and right in turn. The subtraction is done in int, so
    // even opposite extremes do not overflow.
    for (size_t i = 0; i + 1 < expected.size(); i += 2) {
        int16_t a, b;
        std::memcpy(&a, got.bytes.data() + i, 2);
        std::memcpy(&b, expected.data() + i, 2);
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(ReaderPaths, OpenersReturnAFailureCodeForMissingAndTruncatedInput)
{
    TempFolder folder("openers");
    const std::string missing = folder / "missing.mp4";
    const std::string truncated = folder / "truncated.mp4";
    {
        std::ifstream in(SharedPathClips().grey, std::ios::binary);
        // Only the first 600 bytes are kept. Both streams are closed by the end of this block, so
        // the shortened file is complete on disk before an engine opens it.
        std::string head(600, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    for (const std::string& input : {missing, truncated}) {
        CFFMpeg reader;
        EXPECT_LT(reader.OpenInputSession(input.c_str()), 0) << input;
        // A failed open leaves the reader as if nothing had been opened: no stream type, and grabs
        // that fail.
        EXPECT_EQ(reader.GetStreamType(0), -1);
        Gdiplus::Bitmap* bitmap = nullptr;
        EXPECT_LT(reader.GrabNextPicture(&bitmap, 0, nullptr), 0);
        CFFMpeg extraction;
        EXPECT_LT(extraction.OpenAudioExtraction(input.c_str(), (folder / "a.wav").c_str(), 0, 0), 0) << input;
        CFFMpeg encoder;
        // The encode session takes its input from this field, not from an argument.
        std::snprintf(encoder.m_szInputName, sizeof(encoder.m_szInputName), "%s", input.c_str());
        EncoderSettings settings{};
        EXPECT_LT(encoder.OpenEncodeSession((folder / "e.mp4").c_str(), settings), 0) << input;
        CFFMpeg debug;
        EXPECT_LT(debug.OpenDebugConversion(input.c_str(), (folder / "d.mp4").c_str()), 0) << input;
    }
}

// Grabs every picture of the grey clip on one engine.
std::vector<int> GrabAll(const std::string& clip)
{
    CFFMpeg engine;
    SwsFrameConverter converter;
    engine.SetFrameConverter(&converter);
    std::vector<int> indexes;
    if (engine.OpenInputSession(clip.c_str()) != 0)
        return indexes;
    // The index is assigned in the condition before it is tested. The loop ends at the first -1,
    // whether end or failure, so the caller has to check the number of pictures.
    for (int i; (i = GrabIndex(engine)) >= 0;)
        indexes.push_back(i);
    return indexes;
}

std::string ExtractAll(const std::string& clip, const std::string& wav)
{
    CFFMpeg engine;
    // A failed open gives an empty string, which the caller must rule out before comparing.
    if (engine.OpenAudioExtraction(clip.c_str(), wav.c_str(), 44100, 2) != 0)
        return "";
    return ReadAllSegments(engine).bytes;
}

TEST_F(ReaderPaths, AGrabAndAnAudioReadOnTwoThreadsGiveTheSequentialResults)
{
    TempFolder folder("threads");
    // The sequential runs come first and also build the shared clips, so the threads only read
    // them.
    const std::vector<int> grabs = GrabAll(SharedPathClips().grey);
    const std::string sound = ExtractAll(SharedPathClips().tone, folder / "seq.wav");
    // Without these two checks, runs that all failed would compare equal as empty results.
    ASSERT_EQ(grabs.size(), 50u);
    ASSERT_FALSE(sound.empty());

    std::vector<int> parallelGrabs;
    std::string parallelSound;
    // Each thread has its own engine, result variable and output name; the results are read only
    // after both joins.
    std::thread grabber([&] { parallelGrabs = GrabAll(SharedPathClips().grey); });
    std::thread reader([&] { parallelSound = ExtractAll(SharedPathClips().tone, folder / "par.wav"); });
    grabber.join();
    reader.join();
    EXPECT_EQ(parallelGrabs, grabs);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole sound.
    EXPECT_TRUE(parallelSound == sound);
}

} // namespace
