// The threaded player: a segment plays through the wave output on a worker
// thread and stops promptly; pausing goes through a flag.
#include "ReUse/Audio/MP3/Mad/Mp3ThreadPlayer.h"

#include "Platform/WinMM/MMSystem.h"
#include "ReUse/Audio/MP3/Mad/tests/Mp3TestFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class ThreadPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        WaveSinkUseFile("");
        WaveOutSetWriteObserver([this](HWAVEOUT, const WAVEHDR*) { ++writes; });
    }
    void TearDown() override { WaveOutSetWriteObserver(nullptr); }
    bool WaitForWrites(int count)
    {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (writes < count && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return writes >= count;
    }
    std::atomic<int> writes{0};
    testfiles::TempFolder folder{"mp3player"};
};

TEST_F(ThreadPlayer, SegmentStopsLongBeforeItsEnd)
{
    const std::string file = (folder.Path() / "long.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 20, {"-b:a", "64k"}));
    CMp3ThreadPlayer player;
    EXPECT_EQ(player.PlaySegment(file.c_str(), 1.0, 15.0), -1);
    EXPECT_EQ(player.IsRunning(), 1);
    // Nothing renders: the worker fills both buffers and waits for the
    // device, so the segment cannot play out by itself; only Stop ends it
    // (a Stop that waited for the segment would hang: the watchdog ends it).
    ASSERT_TRUE(WaitForWrites(2));
    const int filled = writes;
    {
        testfiles::Watchdog watchdog("Stop of a segment that cannot play out", std::chrono::seconds(120));
        EXPECT_EQ(player.Stop(), -1);
    }
    EXPECT_EQ(player.IsRunning(), 0);
    // Fourteen seconds of the segment were left; none of it was decoded
    // after the buffers already written.
    EXPECT_LE(writes.load(), filled + 1);
}

TEST_F(ThreadPlayer, SuspendHoldsTheEngineBetweenFrames)
{
    const std::string file = (folder.Path() / "clip.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 8, {"-b:a", "64k"}));
    std::atomic<bool> rendering{true};
    std::thread renderer([&] {
        while (rendering) {
            WaveSinkRender(2205);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    CMp3ThreadPlayer player;
    player.PlaySegment(file.c_str(), 0.0, 0.0);
    ASSERT_TRUE(WaitForWrites(1));
    EXPECT_EQ(player.Suspend(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int held = writes;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(writes - held, 1); // at most a buffer already on its way
    EXPECT_EQ(player.Resume(), 1);
    EXPECT_TRUE(WaitForWrites(held + 2));
    player.Stop();
    rendering = false;
    renderer.join();
}

TEST_F(ThreadPlayer, BlockInMemoryPlaysThroughThePersistentStep)
{
    const std::string file = (folder.Path() / "block.mp3").string();
    ASSERT_TRUE(mp3test::MakeMp3(file, 1, {"-b:a", "64k"}));
    mp3test::Bytes bytes = mp3test::Read(file);
    // Plays the bytes in blocks split at `split` (0: one block) and counts
    // the loud samples rendered.
    auto play = [&](int split) {
        WaveSinkUseFile("");
        std::atomic<bool> rendering{true};
        std::thread renderer([&] {
            while (rendering) {
                WaveSinkRender(2205);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        {
            CMp3ThreadPlayer player;
            if (split == 0) {
                EXPECT_EQ(player.Play(bytes.data(), int(bytes.size()), TRUE), 0);
            } else {
                EXPECT_EQ(player.Play(bytes.data(), split, TRUE), 0);
                EXPECT_EQ(player.Play(bytes.data() + split, int(bytes.size()) - split, TRUE), 0);
            }
            player.ReleaseEngine(); // drains the wave output
        }
        rendering = false;
        renderer.join();
        int loud = 0;
        for (short s : WaveSinkRendered())
            loud += std::abs(s) > 500;
        return loud;
    };
    const int whole = play(0);
    EXPECT_GT(whole, 2 * 44100 * 8 / 10); // a second of sound on both channels
    // Two blocks that split a frame: the unused bytes are kept, no frame
    // (about 2 x 1152 loud samples) is lost.
    EXPECT_GE(play(int(bytes.size() / 2) + 7), whole - 200);
    EXPECT_GE(writes.load(), 2);
}

} // namespace
