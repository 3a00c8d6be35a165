// The merge of a production's sound and what it leaves at the target: the
// merged file replaces the target and nothing of the run stays beside it;
// a movie without sound replaces the target at the end of the run; a
// merge that fails (its files may not grow past a limit, as on a full
// disk, at several points of the merged file) or that is stopped (before
// it starts, as it starts, part-way, after the production's cancel at its
// end) leaves the old target's bytes as they were and nothing of the run.
#include "PictureTestSupport.h"
#include "ProjectTestSupport.h"

#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"

#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "tests/support/FileSizeLimit.h"

#include <cmath>
#include <cstring>
#include <set>

namespace sound_merge_test {
namespace {

using namespace projtest;

constexpr int kFrames = 50;
constexpr float kFps = 25;
const std::string kOldBytes = "the movie that was there before";

// The files below a folder; the producer's kept template runs (its work
// folder's "template_*" files, reused by later productions) are no output.
std::set<std::string> Files(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("template_", 0) != 0)
            names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// What MuxAudio answered, as a child process reports it.
enum MergeAnswer { kMerged = 0, kStopped = 1, kFailed = 2, kNotProduced = 100 };

int AnswerOf(int result)
{
    return result == 0 ? kMerged : result == CAVProducer::kMergeStopped ? kStopped : kFailed;
}

class SoundMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!enginetest::HaveFFmpegTool() || !enginetest::LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        for (const fs::path& folder : {program, work, out})
            fs::create_directories(folder);
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4",
                               "-c:a", "aac", "-shortest", (program / "sample.mp4").string()});
        manager.SetMediaServices(&media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        manager.GetCurrentTimeline()->record.SetCachedLength(static_cast<int64_t>(kFrames * 1000 / kFps));
        producer.m_project = &manager;
        producer.m_strProgramFolder = CString(program.string());
        producer.m_strTempFolder = CString(work.string());
        PlaybackStopFlag = 0;
    }
    void TearDown() override
    {
        PlaybackStopFlag = 0;
        if (m_token)
            Gdiplus::GdiplusShutdown(m_token);
    }

    CString Target() const { return CString((out / "movie.mp4").string()); }
    void PutOldTarget() { WriteBytes(Target(), Bytes(kOldBytes.begin(), kOldBytes.end())); }

    // Produces the target through the callbacks as the clock calls them
    // (with a tone for the merge when asked); true when the run finished.
    bool Produce(bool withSound)
    {
        PlaySettingsOverride s;
        s.framesPerSecond = kFps;
        s.width = 320;
        s.height = 240;
        s.videoBitRate = 800;
        s.sampleRate = 44100;
        s.channels = 2;
        s.audioBitRate = 128;
        std::strncpy(s.outputPath, Target().GetString(), sizeof(s.outputPath) - 1);
        if (producer.PrepareProduce(&s) != 1)
            return false;
        if (withSound) {
            const std::vector<uint8_t> pcm = Tone(44100, 2, static_cast<int>(kFrames * 1000 / kFps));
            CAVProducer::ProduceSoundCallback(0, &producer.m_player, &producer, static_cast<int32_t>(pcm.size()),
                                              pcm.data(), 1, 0);
        }
        for (int i = 0; i < kFrames; ++i) {
            auto frame = picturetest::Solid(320, 240, 0xFF000000u | static_cast<Gdiplus::ARGB>(i * 0x050301));
            CAVProducer::ProduceFrameCallback(static_cast<int64_t>(i * 1000 / kFps), &producer.m_player, &producer,
                                              frame.get());
        }
        CAVProducer::ProduceFrameCallback(static_cast<int64_t>(kFrames * 1000 / kFps), &producer.m_player,
                                          &producer, nullptr);
        return producer.LastResult() == 1;
    }

    // Nothing of the run is left: the target's folder holds the old target
    // with its bytes (or nothing without one), the work folder no sound, and
    // the producer has nothing waiting.
    void ExpectNothingLeft(bool oldTarget)
    {
        EXPECT_EQ(Files(out), oldTarget ? std::set<std::string>{"movie.mp4"} : std::set<std::string>{});
        if (oldTarget) {
            const Bytes kept = ReadBytes(Target());
            EXPECT_EQ(std::string(kept.begin(), kept.end()), kOldBytes);
        }
        EXPECT_EQ(Files(work), std::set<std::string>{});
        EXPECT_EQ(producer.MoviePath(), "");
        EXPECT_EQ(producer.SoundPath(), "");
    }

    ULONG_PTR m_token = 0;
    TempFolder temp{"soundmerge"};
    fs::path program = temp.Path() / "program", work = temp.Path() / "work", out = temp.Path() / "out";
    FakeMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
    CAVProducer producer;
};

// The merged file takes the old target's place; the movie and the sound go.
// A movie without sound replaces the target at the end of its run, and a
// stop asked after that finds nothing to stop.
TEST_F(SoundMergeTest, TheMergedFileOrAMovieWithoutSoundReplacesTheTarget)
{
    PutOldTarget();
    ASSERT_TRUE(Produce(true));
    const CString movie = producer.MoviePath(), sound = producer.SoundPath();
    ASSERT_FALSE(movie.IsEmpty());
    EXPECT_GT(GetFileLength(sound), 10);
    EXPECT_EQ(ReadBytes(Target()), Bytes(kOldBytes.begin(), kOldBytes.end())) << "the movie waits for its sound";
    EXPECT_EQ(producer.MuxAudio(), 0);
    enginetest::Probed probed = enginetest::Probe(HostSpelling(Target()), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, kFrames);
    EXPECT_NE(probed.Of("audio"), nullptr);
    EXPECT_EQ(Files(out), std::set<std::string>{"movie.mp4"});
    EXPECT_EQ(Files(work), std::set<std::string>{});
    EXPECT_EQ(producer.MoviePath(), "");
    EXPECT_EQ(producer.LastResult(), 1);

    PutOldTarget();
    ASSERT_TRUE(Produce(false));
    EXPECT_EQ(producer.MoviePath(), "");
    const Bytes made = ReadBytes(Target());
    probed = enginetest::Probe(HostSpelling(Target()), true);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("video"), nullptr);
    EXPECT_EQ(probed.Of("video")->packets, kFrames);
    EXPECT_EQ(Files(out), std::set<std::string>{"movie.mp4"});
    EXPECT_EQ(Files(work), std::set<std::string>{});
    EXPECT_EQ(producer.MuxAudio(), 0);
    producer.StopMerge();
    EXPECT_EQ(producer.MuxAudio(), 0);
    EXPECT_EQ(ReadBytes(Target()), made);
}

// A merge whose files may not grow past a limit (the disk is full), at
// several points of the merged file: the merge reports its failure, the
// old target keeps its bytes (no target stays none) and nothing of the run
// is left. Each run is a child process, whose limit stays with it.
TEST_F(SoundMergeTest, AMergeThatCannotWriteLeavesTheOldTargetAndNothingElse)
{
    // The size of a whole merged file, from a run without the limit.
    ASSERT_TRUE(Produce(true));
    ASSERT_EQ(producer.MuxAudio(), 0);
    const auto merged = static_cast<rlim_t>(fs::file_size(HostSpelling(Target())));
    fs::remove(HostSpelling(Target()));
    struct Limit {
        const char* name;
        rlim_t bytes;
    };
    for (const Limit& limit : {Limit{"no byte", 1}, Limit{"a quarter", merged / 4}, Limit{"half", merged / 2},
                               Limit{"three quarters", merged * 3 / 4}})
        for (const bool oldTarget : {true, false}) {
            SCOPED_TRACE(std::string(limit.name) + (oldTarget ? ", old target" : ", no target"));
            if (oldTarget)
                PutOldTarget();
            const int answer = testfiles::RunInChild(
                [&] {
                    if (!Produce(true) || producer.MoviePath().IsEmpty())
                        return static_cast<int>(kNotProduced);
                    testfiles::LimitFileSize(limit.bytes);
                    return AnswerOf(producer.MuxAudio());
                },
                0, 120);
            EXPECT_EQ(answer, kFailed);
            ExpectNothingLeft(oldTarget);
            fs::remove(HostSpelling(Target()));
        }
}

// A stop at several moments of the merge: before it starts, at the
// engine's first report, part-way through, after the production was
// cancelled at its end (the page's Stop as the picture was done), and with
// a cancel while the merge runs (the page going). Each is answered as
// stopped, soon after it was asked, and leaves the old target as it was
// (no target stays none) and nothing of the run; no stop stays raised for
// the next merge.
TEST_F(SoundMergeTest, AStoppedMergeLeavesTheOldTargetAndNothingElse)
{
    enum When { kBeforeIt, kAtTheFirstReport, kPartWay, kAfterTheCancel, kWithACancelWhileItRuns };
    struct Stopper {
        CAVProducer* producer;
        When when;
        int reports = 0;
        int reportsAfterTheStop = 0;
        int64_t stoppedAt = -1, total = 0;
        static void Report(int, int, int, int, float, float, int64_t, int64_t position, int64_t total, void* owner)
        {
            auto* self = static_cast<Stopper*>(owner);
            ++self->reports;
            if (self->stoppedAt >= 0) {
                ++self->reportsAfterTheStop;
                return;
            }
            if (self->when == kAtTheFirstReport || self->when == kWithACancelWhileItRuns ||
                (self->when == kPartWay && total > 0 && position >= total / 2)) {
                self->stoppedAt = position;
                self->total = total;
                if (self->when == kWithACancelWhileItRuns)
                    self->producer->CancelProduce();
                self->producer->StopMerge();
            }
        }
    };
    for (const When when : {kBeforeIt, kAtTheFirstReport, kPartWay, kAfterTheCancel, kWithACancelWhileItRuns})
        for (const bool oldTarget : {true, false}) {
            SCOPED_TRACE(std::to_string(when) + (oldTarget ? ", old target" : ", no target"));
            if (oldTarget)
                PutOldTarget();
            ASSERT_TRUE(Produce(true));
            ASSERT_FALSE(producer.MoviePath().IsEmpty());
            Stopper stopper{&producer, when};
            producer.m_engine.m_pOwner = &stopper;
            producer.m_engine.m_pfnProgress = &Stopper::Report;
            if (when == kAfterTheCancel)
                producer.CancelProduce();
            if (when == kBeforeIt || when == kAfterTheCancel)
                producer.StopMerge();
            EXPECT_EQ(producer.MuxAudio(), CAVProducer::kMergeStopped);
            producer.m_engine.m_pfnProgress = nullptr;
            producer.m_engine.m_pOwner = nullptr;
            if (when == kAtTheFirstReport || when == kPartWay || when == kWithACancelWhileItRuns) {
                ASSERT_GE(stopper.stoppedAt, 0) << "the merge ran";
                // The engine's closing report at most.
                EXPECT_LE(stopper.reportsAfterTheStop, 1);
            } else {
                EXPECT_EQ(stopper.reports, 0) << "no merge ran";
            }
            if (when == kPartWay) {
                EXPECT_GT(stopper.stoppedAt, 0);
                EXPECT_LT(stopper.stoppedAt, stopper.total);
            }
            EXPECT_EQ(producer.LastResult(), -1);
            ExpectNothingLeft(oldTarget);
            EXPECT_EQ(producer.MuxAudio(), 0) << "nothing is left to merge, and no stop stays raised";
            fs::remove(HostSpelling(Target()));
        }
}

} // namespace
} // namespace sound_merge_test
