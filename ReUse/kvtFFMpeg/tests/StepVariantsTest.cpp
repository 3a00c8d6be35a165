// The step variants beside the command-line loop: the interactive loop with
// its keyboard check (no key source: it runs to the end like the plain
// loop, without the final progress report), the counted step of the audio
// extraction stopping at its duration limit, and the session step's checks.
#include "EngineTestSupport.h"
#include "ProbeSupport.h"

namespace {

using namespace enginetest;

class StepVariants : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    }
};

int g_progressCalls = 0;
int64_t g_lastPosition = -1, g_lastTotal = -2;
void CountProgress(int, int, int, int, float, float, int64_t, int64_t position, int64_t total, void*)
{
    ++g_progressCalls;
    g_lastPosition = position;
    g_lastTotal = total;
}

TEST_F(StepVariants, InteractiveLoopRunsToTheEndWithoutTheFinalReport)
{
    TempFolder folder("interactive");
    const std::string out = folder / "out.avi";
    CFFMpeg engine;
    Args args{"-i", SharedClip(), "-c:v", "mpeg4", "-an", out};
    ASSERT_EQ(engine.ParseAndOpenFiles(args.argc(), args.argv(), ParseInputsAndOutputs), 0);
    engine.m_pfnProgress = CountProgress;
    engine.m_bStop = 1; // the interactive loop does not look at the stop flag
    ASSERT_EQ(engine.TranscodeInteractive(), 0);
    EXPECT_GT(g_progressCalls, 0);
    EXPECT_NE(g_lastPosition, g_lastTotal);
    EXPECT_EQ(engine.CheckKeyboard(engine.Api().av_gettime()), 0);
    engine.CleanupRun();
    Probed probed = Probe(out);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, 50);
}

TEST_F(StepVariants, CountedStepsStopAtTheDurationLimit)
{
    TempFolder folder("counted");
    CFFMpeg engine;
    ASSERT_EQ(engine.OpenAudioExtraction(SharedClip().c_str(), (folder / "out.wav").c_str(), 8000, 1), 0);
    uint8_t* buffer = nullptr;
    int bytes = 0;
    int64_t ms = 0;
    engine.ReadAudioSegment(0, 250000, &buffer, &bytes, &ms);
    std::unique_ptr<uint8_t[]> owned(buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(engine.m_bLimitReached, 1);
    // The limit is reached by the packet that crosses it; that packet is kept.
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 400);
    EXPECT_EQ(bytes, static_cast<int>(engine.m_nWrittenDuration * 2));
    EXPECT_EQ(engine.TranscodeStepForStream(5), AVERROR(EINVAL));
}

TEST_F(StepVariants, ExtractAudioDurationEndsTheRunAtItsLimit)
{
    TempFolder folder("duration");
    const std::string wav = folder / "out.wav";
    CFFMpeg engine;
    ASSERT_EQ(engine.OpenAudioExtraction(SharedClip().c_str(), wav.c_str(), 44100, 2), 0);
    char name[260] = "";
    int bytes = 0;
    int64_t duration = 0;
    engine.ExtractAudioDuration(500, name, &bytes, &duration);
    EXPECT_EQ(std::string(name), wav);
    EXPECT_EQ(bytes, static_cast<int>(44100LL * 16 * engine.m_nWrittenDuration / 1000000));
    EXPECT_EQ(duration, engine.m_nWrittenDuration / 1000);
    EXPECT_GE(engine.m_nWrittenDuration, 22050);
    engine.CleanupRun();
    // The trailer is out: the file is a complete WAV file of that length.
    Probed probed = Probe(wav);
    ASSERT_NE(probed.Of("audio"), nullptr);
    EXPECT_NEAR(probed.duration, engine.m_nExtractedMs / 44100.0, 0.05);
}

} // namespace
