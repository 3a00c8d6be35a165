// Progress of a run: the caller's callback, the "-progress" block, the
// status line and summary, and the stop and pause flags.
#include "ProbeSupport.h"

#include <chrono>
#include <fstream>
#include <sstream>

using namespace enginetest;

namespace {

// The fields keep the order of the callback's parameters because OnProgress fills them by
// position; reordering them would mix up values without a compile error.
struct ProgressCall {
    int userContext, fileIndex, frameCount, fps;
    float quality, kbitrate;
    int64_t bytes, position, total;
};

// The engine hands this object back through its untyped owner pointer, so m_pOwner must point at a
// Recorder whenever these callbacks are installed.
struct Recorder {
    CFFMpeg* engine = nullptr;
    std::vector<ProgressCall> calls;
    int64_t stopAfterUs = -1; // sets the stop flag once a position passes this
    int finishCalls = 0;
    // Starts at -1 so that a callback that never came differs from one reporting 0.
    int finishEndOfFile = -1;
};

void OnProgress(int userContext, int fileIndex, int frameCount, int fps, float quality, float kbitrate, int64_t bytes,
                int64_t positionUs, int64_t totalUs, void* owner)
{
    auto* recorder = static_cast<Recorder*>(owner);
    recorder->calls.push_back({userContext, fileIndex, frameCount, fps, quality, kbitrate, bytes, positionUs, totalUs});
    // The flag is raised from inside the callback, on the engine that is running. A negative limit
    // turns this off.
    if (recorder->stopAfterUs >= 0 && positionUs > recorder->stopAfterUs)
        recorder->engine->m_bStop = 1;
}

void OnFinish(int, int endOfFile, int, const char*, void* owner)
{
    auto* recorder = static_cast<Recorder*>(owner);
    ++recorder->finishCalls;
    recorder->finishEndOfFile = endOfFile;
}

class ProgressTest : public ::testing::Test {
protected:
    // Skipping in SetUp also skips the test body, so machines without the tools report a skip and
    // not a failure.
    void SetUp() override
    {
        if (!LibrariesReady() || !HaveFFmpegTool())
            GTEST_SKIP() << "FFmpeg libraries or tools missing";
        recorder.engine = &engine;
        engine.m_pOwner = &recorder;
        engine.m_pfnProgress = OnProgress;
        engine.m_pfnFinish = OnFinish;
        engine.m_nUserContext = 77;
    }
    // The options go between input and output and therefore apply to the output. The fixture's
    // engine is passed along, since a fresh one would have no callbacks.
    int Run(const std::vector<std::string>& options, const std::string& out)
    {
        std::vector<std::string> command = {"-y", "-i", SharedClip()};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(out);
        return RunEngine(command, &engine);
    }
    TempFolder temp{"progress"};
    CFFMpeg engine;
    Recorder recorder;
};

// The last call is a closing one: it sets the position to the total and reports zero for frame
// count, rate and quality.
TEST_F(ProgressTest, CallbackFollowsTheInputAndEndsAtTheTotal)
{
    LogCapture log(engine);
    ASSERT_EQ(0, Run({}, temp / "out.avi")) << log.all;
    ASSERT_GT(recorder.calls.size(), 20u);
    const ProgressCall& last = recorder.calls.back();
    // The clip lasts 2 seconds; 50 ms of slack allows for sound and pictures ending at slightly
    // different times.
    EXPECT_NEAR(2000000, last.total, 50000);
    EXPECT_EQ(last.total, last.position);
    EXPECT_EQ(0, last.frameCount);
    EXPECT_EQ(0, last.fps);
    EXPECT_EQ(0.0f, last.quality);
    EXPECT_EQ(engine.m_nVideoBytes, last.bytes);

    int64_t bytes = 0;
    // Leaves out the closing call, and writing the bound as i + 1 avoids unsigned wrap-around on
    // an empty list.
    for (size_t i = 0; i + 1 < recorder.calls.size(); ++i) {
        const ProgressCall& call = recorder.calls[i];
        EXPECT_EQ(77, call.userContext);
        EXPECT_EQ(0, call.fileIndex);
        EXPECT_LE(call.position, call.total);
        EXPECT_GE(call.bytes, bytes);
        bytes = call.bytes;
        if (call.position <= 1000000) {
            EXPECT_EQ(0, call.fps) << call.position; // no rate during the first second
    }
    EXPECT_EQ(1, recorder.finishCalls);
        }
    EXPECT_EQ(1, recorder.finishEndOfFile);
    EXPECT_TRUE(log.Has("video:")) << log.info;
    EXPECT_TRUE(log.Has("muxing overhead")) << log.info;
}

TEST_F(ProgressTest, PositionOnlyGrowsAndStopsAtTheTotalWhateverTheCodecThreads)
{
    // The thread count changes how many pictures the codecs hold back and so
    // the order in which the streams are served; the reported position must
    // not follow it. The clip's sound runs a few milliseconds past its
    // pictures, so its last packets lie beyond the file's duration.
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        // The recorder is shared by all three runs, and a leftover position at the total would
        // break the growth check.
        recorder.calls.clear();
        const std::string out = temp / (std::string("threads") + threads + ".avi");
        // The thread count is given twice because the first applies to reading the input and the
        // second to writing the output.
        ASSERT_EQ(0, RunEngine({"-y", "-threads", threads, "-i", SharedClip(), "-threads", threads, out}, &engine));
        ASSERT_GT(recorder.calls.size(), 20u);
        const int64_t total = recorder.calls.back().total;
        EXPECT_NEAR(2000000, total, 50000);
        EXPECT_EQ(total, recorder.calls.back().position);
        int64_t previous = 0;
        size_t atTheEnd = 0;
        for (const ProgressCall& call : recorder.calls) {
            EXPECT_EQ(total, call.total);
            EXPECT_GE(call.position, previous);
            EXPECT_LE(call.position, call.total);
            previous = call.position;
            // Adds 1 for each call already at the total. Fewer than half may be there, which
            // catches a position that jumps to the end early and would still pass the growth
            // checks.
            atTheEnd += call.position == total;
        }
        EXPECT_LT(atTheEnd, recorder.calls.size() / 2) << "the position follows the input";
        // 2 seconds at 25 pictures a second make 50, so none may be lost with any thread count.
        EXPECT_EQ(50, Probe(out).Of("video")->packets);
    }
}

TEST_F(ProgressTest, ProgressBlockHoldsItsKeysAndEnds)
{
    const std::string progress = temp / "progress.txt";
    ASSERT_EQ(0, Run({"-progress", progress}, temp / "out.avi"));
    std::ifstream in(progress);
    std::stringstream text;
    text << in.rdbuf();
    const std::string block = text.str();
    // Each key must stand at the start of a line, so "fps=" inside a longer name does not count.
    // The rfind from position 0 covers the first line, which has no newline before it.
    for (const char* key : {"frame=", "fps=", "stream_0_0_q=", "total_size=", "out_time_ms=", "out_time=",
                            "dup_frames=", "drop_frames=", "progress="})
        EXPECT_TRUE(block.rfind(key, 0) == 0 || block.find(std::string("\n") + key) != std::string::npos)
            << key << "\n" << block;
    // 13 is the length of "progress=end" with its newline; the size check keeps the subtraction
    // below from wrapping.
    ASSERT_GE(block.size(), 13u);
    EXPECT_EQ("progress=end\n", block.substr(block.size() - 13));
    EXPECT_NE(std::string::npos, block.find("frame=50\n")) << block;
}

TEST_F(ProgressTest, StatusLineAndSummaryOfAnEmptyOutput)
{
    LogCapture log(engine);
    // Every picture lies before the output's start time: nothing is encoded.
    ASSERT_EQ(0, Run({"-ss", "3", "-an"}, temp / "empty.avi")) << log.all;
    EXPECT_TRUE(log.Has("Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)"))
        << log.info;
    EXPECT_EQ(0, engine.m_nVideoBytes);

    // The first run's status lines must not be found by the search below.
    log.all.clear();
    ASSERT_EQ(0, Run({"-vn"}, temp / "sound.wav"));
    const size_t size = log.all.rfind("size=");
    ASSERT_NE(std::string::npos, size) << log.all;
    // Status lines may be separated by a carriage return or a newline. If neither comes before the
    // match, npos + 1 wraps to 0 and the comparison still works.
    const size_t lineStart = log.all.find_last_of("\n\r", size);
    EXPECT_EQ(lineStart + 1, size) << "an audio-only status line starts with size=";
    EXPECT_EQ(std::string::npos, log.all.find("frame=", lineStart == std::string::npos ? 0 : lineStart));
}

TEST_F(ProgressTest, StopFlagEndsTheRunWithAReadableOutput)
{
    // 0.8 seconds is about 20 pictures at 25 a second. The bounds of 10 and 40 leave room for
    // pictures held back by the codecs and for the delay before the flag is noticed.
    recorder.stopAfterUs = 800000;
    const std::string out = temp / "stopped.mkv";
    ASSERT_EQ(0, Run({}, out));
    // Frames are decoded here, not just counted as packets, to show that the stopped file can
    // really be played.
    const Probed probed = Probe(out, true);
    ASSERT_TRUE(probed.ok);
    const ProbedStream* video = probed.Of("video");
    ASSERT_NE(nullptr, video);
    EXPECT_GT(video->packets, 10);
    EXPECT_LT(video->packets, 40);
    ASSERT_FALSE(recorder.calls.empty());
    // Even a stopped run ends with the closing call at the total, so a caller's progress bar still
    // fills.
    EXPECT_EQ(recorder.calls.back().total, recorder.calls.back().position);

    // The next run of the same engine starts clean and runs to the end.
    recorder.stopAfterUs = -1;
    const std::string again = temp / "again.mkv";
    ASSERT_EQ(0, Run({}, again));
    EXPECT_EQ(50, Probe(again).Of("video")->packets);
}

// The flag stays set for the whole run, so pausing here means slow progress and not a standstill.
TEST_F(ProgressTest, PauseFlagSlowsARunThatStillCompletes)
{
    engine.m_bPause = 1;
    const std::string out = temp / "paused.avi";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, Run({"-t", "0.2", "-an"}, out));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Every pass of the loop sleeps 50 ms; each call came from a pass that read a packet.
    EXPECT_GE(elapsed, 0.05 * static_cast<double>(recorder.calls.size() - 1));
    // 0.2 seconds at 25 pictures a second give exactly 5.
    EXPECT_EQ(5, Probe(out).Of("video")->packets);
}

} // namespace
