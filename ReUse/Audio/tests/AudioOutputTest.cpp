// The wave output of CAudioManager on the layer's file sink and a virtual
// clock: need-data streaming bit for bit, the end of the stream, pause
// intervals, stop, reopening, slots, queue mode and block conversions.
#include "ReUse/Audio/AudioManager.h"

#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinSync.h"

#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A virtual clock safe to read from the test thread while a callback sleeps.
class SharedVirtualClock : public PlatformClock {
public:
    uint64_t NowMs() override { return m_now.load(); }
    void SleepMs(DWORD milliseconds) override
    {
        // Sleeping costs no real time: it moves the clock on and yields, so a loop of sleeps does
        // not starve the other threads.
        m_now += milliseconds;
        std::this_thread::yield();
    }

private:
    std::atomic<uint64_t> m_now{0};
};

// Gives each test its own clock, a fresh sink and a log of the byte length of each buffer written
// to the device.
class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPlatformClock(&m_clock);
        WaveSinkUseFile("");
        WaveOutSetWriteObserver([this](HWAVEOUT, const WAVEHDR* header) {
            // Writes can come from a callback's thread while the test reads the log, so both sides
            // lock.
            std::lock_guard lock(m_writesLock);
            m_writes.push_back(header->dwBufferLength);
        });
    }
    void TearDown() override
    {
        WinMMShutdown();
        // The clock is a member of the fixture, so its pointer is withdrawn before the fixture is
        // destroyed, and after the audio layer has shut down.
        SetPlatformClock(nullptr);
    }
    std::vector<DWORD> Writes()
    {
        std::lock_guard lock(m_writesLock);
        return m_writes;
    }

    SharedVirtualClock m_clock;
    std::mutex m_writesLock;
    std::vector<DWORD> m_writes;
};

AudioPcmBlock Format(uint32_t channels, uint32_t bits = 16)
{
    AudioPcmBlock block;
    block.channels = channels;
    block.bits = bits;
    block.rate = 44100;
    return block;
}

// A ramp that shows lost, repeated or swapped data: blocks 0, 1 and 2 start at 0, 25000 and 20000,
// and the right channel is the negated left. The modulus keeps values within 29999, which fits a
// short.
short RampValue(int block, int frame, int channel)
{
    const int v = (block * 25000 + frame) % 30000;
    return short(channel == 0 ? v : -v);
}

// Hands out three 25,000-frame stereo ramps, then the end of the sound.
struct RampFeeder {
    std::atomic<int> calls{0};
    int blocks = 3;
    CAudioManager* manager = nullptr;
    bool pauseOnFirst = false;

    // Refills the block in place: it frees what the previous call handed out, then allocates one
    // buffer per channel. Returns the frame count, or -1 when the ramps are used up.
    static int Feed(AudioPcmBlock* head, void* user)
    {
        auto* self = static_cast<RampFeeder*>(user);
        CAudioManager::FreePcmBlock(head, 0);
        // The pointer table is its own allocation, released here and nulled so that the final -1
        // answer leaves no stale pointer in the block.
        free(head->buffers);
        head->buffers = nullptr;
        // Calls answered with -1 are counted too, which the streaming test relies on.
        const int k = self->calls++;
        if (k >= self->blocks)
            return -1;
        head->buffers = static_cast<uint8_t**>(calloc(2, sizeof(uint8_t*)));
        for (int c = 0; c < 2; ++c) {
            auto* samples = static_cast<short*>(malloc(25000 * sizeof(short)));
            for (int f = 0; f < 25000; ++f)
                samples[f] = RampValue(k, f, c);
            head->buffers[c] = reinterpret_cast<uint8_t*>(samples);
        }
        head->channels = 2;
        head->bits = 16;
        head->frames = 25000;
        // The pause is set from inside the first feed, so it is in force before that block's
        // samples are written out.
        if (self->pauseOnFirst && k == 0)
            self->manager->SetPauseInterval(100);
        return 25000;
    }
};

TEST_F(AudioOutput, NeedDataStreamsRampsBitForBitAndEnds)
{
    testfiles::Watchdog watchdog("need-data streaming", std::chrono::seconds(20));
    auto manager = std::make_unique<CAudioManager>();
    AudioPcmBlock format = Format(2);
    ASSERT_EQ(1, manager->Open(&format));
    RampFeeder feeder;
    manager->m_needData = &RampFeeder::Feed;
    manager->m_needDataUser = &feeder;
    manager->StartOutput();
    // 80 times 1024 is 81920 frames, more than the 75000 fed, so the last 6920 must come out as
    // silence.
    for (int i = 0; i < 80; ++i)
        WaveSinkRender(1024);
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    EXPECT_EQ(1, manager->IsEnded()) << "an answer of -1 ends the stream";
    const std::vector<short> played = WaveSinkRendered();
    ASSERT_EQ(size_t(80 * 1024 * 2), played.size());
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 25000; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(RampValue(k, f, c), played[2 * (k * 25000 + f) + c]) << k << " " << f << " " << c;
    for (size_t i = 2 * 75000; i < played.size(); ++i)
        ASSERT_EQ(0, played[i]);
    // Two empty headers prime the cycle (a refill may already write between
    // them), then the refills: 10240, 10240 and 4520 frames per block.
    std::vector<DWORD> lengths = Writes();
    EXPECT_EQ(2, std::count(lengths.begin(), lengths.end(), 0u));
    // The position of the empty headers among the refills is not fixed, so they are counted and
    // then removed before the order is compared.
    lengths.erase(std::remove(lengths.begin(), lengths.end(), 0u), lengths.end());
    // A stereo 16-bit frame takes 4 bytes: 10240 frames are 40960 bytes and 4520 are 18080, and
    // 10240 + 10240 + 4520 makes up one block of 25000.
    const std::vector<DWORD> expected = {40960, 40960, 18080, 40960, 40960, 18080, 40960, 40960, 18080};
    EXPECT_EQ(expected, lengths);
    EXPECT_EQ(5, feeder.calls.load()) << "three blocks, then -1 for each of the two circulating buffers";

    const uint64_t before = m_clock.NowMs();
    EXPECT_EQ(1, manager->Stop(1));
    EXPECT_LE(m_clock.NowMs() - before, 200u) << "Stop ends within 200 ms of virtual time";
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_EQ(1, manager->Stop(1)) << "a second Stop on the closed object";
}

TEST_F(AudioOutput, PauseIntervalHoldsTheCopyAndClearingCompletesIt)
{
    testfiles::Watchdog watchdog("pause interval", std::chrono::seconds(20));
    CAudioManager manager;
    AudioPcmBlock format = Format(2);
    ASSERT_EQ(1, manager.Open(&format));
    RampFeeder feeder;
    feeder.manager = &manager;
    feeder.pauseOnFirst = true;
    manager.m_needData = &RampFeeder::Feed;
    manager.m_needDataUser = &feeder;
    manager.StartOutput();
    // The first refill is held in its pause sleeps: virtual time runs, no
    // buffer goes out.
    const auto start = std::chrono::steady_clock::now();
    // Waits for virtual time, which the pause sleeps push on; the real-time limit of ten seconds
    // ends the loop if nothing sleeps.
    while (m_clock.NowMs() < 2000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(m_clock.NowMs(), 2000u);
    EXPECT_EQ((std::vector<DWORD>{0, 0}), Writes());
    manager.ClearPauseInterval();
    ASSERT_TRUE(WaveOutWaitIdle(5000));
    // Nothing has been rendered yet, so neither of the two refilled buffers has come back and no
    // third refill can follow.
    EXPECT_EQ((std::vector<DWORD>{0, 0, 40960, 40960}), Writes());
    // Exactly the two queued buffers of 10240 frames; checking the right channel also covers the
    // negated ramp.
    WaveSinkRender(20480);
    const std::vector<short> played = WaveSinkRendered();
    for (int f = 0; f < 20480; ++f)
        ASSERT_EQ(RampValue(0, f, 1), played[2 * f + 1]) << f;
    manager.MarkStopped();
    EXPECT_EQ(1, manager.Stop(1));
}

TEST_F(AudioOutput, ReopenAndAllSlotsTakenNeverHang)
{
    testfiles::Watchdog watchdog("open, stop, open, stop and a 21st object", std::chrono::seconds(20));
    {
        CAudioManager manager;
        AudioPcmBlock format = Format(2);
        // The second round opens the same object again after Stop. The feeder lives for one round,
        // so Stop must have ended the feeding before it goes out of scope.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(1, manager.Open(&format));
            RampFeeder feeder;
            manager.m_needData = &RampFeeder::Feed;
            manager.m_needDataUser = &feeder;
            manager.StartOutput();
            WaveSinkRender(2048);
            EXPECT_EQ(1, manager.Stop(1));
        }
    }
    std::vector<std::unique_ptr<CAudioManager>> managers;
    std::vector<std::unique_ptr<RampFeeder>> feeders;
    for (int i = 0; i < 21; ++i) {
        managers.push_back(std::make_unique<CAudioManager>());
        feeders.push_back(std::make_unique<RampFeeder>());
        AudioPcmBlock format = Format(2);
        // Opening succeeds for the 21st object as well; the refusal shows later, in its slot
        // number.
        ASSERT_EQ(1, managers.back()->Open(&format));
        managers.back()->m_needData = &RampFeeder::Feed;
        managers.back()->m_needDataUser = feeders.back().get();
        managers.back()->StartOutput();
    }
    EXPECT_EQ(0, managers[0]->GetSlot());
    char name[16];
    CAudioManager::SlotMutexName(0, name, sizeof(name));
    EXPECT_STREQ("ADPL1", name);
    // OpenMutexA does not create a mutex, so a handle here proves that the stream in slot 0 made
    // one under this name.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "ADPL1");
    EXPECT_NE(nullptr, mutex) << "slot 0's mutex carries the number 1";
    if (mutex)
        CloseHandle(mutex);
    // Twenty slots, 0 to 19, are handed out in order of starting.
    EXPECT_EQ(19, managers[19]->GetSlot());
    EXPECT_EQ(-1, managers[20]->GetSlot()) << "the 21st stream is refused";
    EXPECT_EQ(-1, CAudioManager::FindFreeSlot());
    WaveSinkRender(4096);
    for (auto& manager : managers)
        EXPECT_EQ(1, manager->Stop(1));
    // The managers go while the feeders they point to still exist, and the check after it expects
    // slot 0 to be free again.
    managers.clear();
    EXPECT_EQ(0, CAudioManager::FindFreeSlot());
}

TEST_F(AudioOutput, QueuedMonoAndEightBitBlocksPlayConverted)
{
    testfiles::Watchdog watchdog("queue mode", std::chrono::seconds(20));
    CAudioManager manager;
    AudioPcmBlock block = Format(1);
    block.frames = 300;
    block.buffers = static_cast<uint8_t**>(calloc(1, sizeof(uint8_t*)));
    auto* samples = static_cast<short*>(malloc(300 * sizeof(short))); // exact size: no over-read
    // Runs from -400 to 497, so the conversion is checked on both signs.
    for (int f = 0; f < 300; ++f)
        samples[f] = short(f * 3 - 400);
    block.buffers[0] = reinterpret_cast<uint8_t*>(samples);
    ASSERT_EQ(1, manager.Open(&block));
    manager.QueueBlock(&block); // the queue owns the buffers now
    WaveSinkRender(400);
    std::vector<short> played = WaveSinkRendered();
    for (int f = 0; f < 300; ++f) {
        // A mono sample must appear unchanged in both output channels.
        ASSERT_EQ(short(f * 3 - 400), played[2 * f]) << f;
        ASSERT_EQ(short(f * 3 - 400), played[2 * f + 1]) << f;
    }
    EXPECT_EQ(1, manager.Stop(1));

    CAudioManager eight;
    AudioPcmBlock narrow = Format(2, 8);
    narrow.frames = 4;
    narrow.buffers = static_cast<uint8_t**>(calloc(2, sizeof(uint8_t*)));
    for (int c = 0; c < 2; ++c) {
        narrow.buffers[c] = static_cast<uint8_t*>(malloc(4));
        // Eight-bit samples are unsigned around 128. Left 158 is 30 above the middle and must play
        // as 7680; right 124 is 4 below and must play as -1024.
        for (int f = 0; f < 4; ++f)
            narrow.buffers[c][f] = uint8_t(c == 0 ? 128 + 10 * f : 127 - f);
    }
    ASSERT_EQ(1, eight.Open(&narrow));
    eight.QueueBlock(&narrow);
    // The sink is set up anew so that reading back starts at this block's first frame, not at the
    // mono block's.
    WaveSinkUseFile("");
    WaveSinkRender(4);
    played = WaveSinkRendered();
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(short((10 * f) << 8), played[2 * f]);
        EXPECT_EQ(short((-1 - f) * 256), played[2 * f + 1]);
    }
    EXPECT_EQ(1, eight.Stop(1));

    // The plain opener writes one block through the spare header.
    CAudioManager plain;
    AudioPcmBlock stereo = Format(2);
    ASSERT_EQ(1, plain.Open(&stereo));
    EXPECT_EQ(1, plain.Stop(1));
    std::vector<short> data = {5, -5, 6, -6, 7, -7};
    AudioPcmBlock interleaved = Format(2);
    // Three frames of two 16-bit samples. Here one entry holds both channels interleaved, and the
    // memory stays with the local vector.
    interleaved.bytes = 12;
    uint8_t* entries[2] = {reinterpret_cast<uint8_t*>(data.data()), nullptr};
    interleaved.buffers = entries;
    // The earlier Stop closed the device, so the write has to fail until OpenPlain opens one.
    EXPECT_EQ(0, plain.WriteBlock(&interleaved)) << "no device";
    ASSERT_EQ(1, plain.OpenPlain(0, 0));
    EXPECT_EQ(1, plain.WriteBlock(&interleaved));
    WaveSinkUseFile("");
    WaveSinkRender(3);
    EXPECT_EQ(data, WaveSinkRendered());
    EXPECT_EQ(1, plain.Stop(1));

    AudioPcmBlock wide = Format(2, 24);
    CAudioManager refused;
    EXPECT_EQ(0, refused.Open(&wide)) << "24-bit blocks are refused, not copied as 16-bit";
    EXPECT_EQ(1, refused.Stop(1)) << "Stop on a never-opened object";
}

TEST_F(AudioOutput, QueueDoneCountsBlocks)
{
    CAudioManager manager;
    EXPECT_EQ(1, manager.IsQueueDone());
    AudioPcmBlock empty = Format(2);
    // The queue counts as done with up to two blocks and stops being done at the third. The blocks
    // carry no buffers and no device is opened, so the count alone decides.
    for (int count = 1; count <= 3; ++count) {
        manager.QueueBlock(&empty);
        EXPECT_EQ(count <= 2 ? 1 : 0, manager.IsQueueDone()) << count;
    }
}

} // namespace
