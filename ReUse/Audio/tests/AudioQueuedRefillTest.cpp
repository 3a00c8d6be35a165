// The queue-walking refill of CAudioManager and its refill loop: refill
// sizes over a queue of blocks, the hand-over to the next block, the wait
// for a later block, the end of the stream, and a loop that Stop ends.
#include "ReUse/Audio/AudioManager.h"

#include "Platform/WinMM/MMSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A stereo block of `frames` frames whose left sample is base + frame and
// whose right sample is its negation.
AudioPcmBlock StereoBlock(uint32_t frames, short base)
{
    AudioPcmBlock block{};
    block.channels = 2;
    block.bits = 16;
    block.rate = 44100;
    block.frames = frames;
    block.buffers = static_cast<uint8_t**>(calloc(2, sizeof(uint8_t*)));
    for (int c = 0; c < 2; ++c) {
        auto* samples = static_cast<short*>(malloc(frames * sizeof(short)));
        for (uint32_t f = 0; f < frames; ++f)
            samples[f] = short(c == 0 ? base + short(f % 1000) : -(base + short(f % 1000)));
        block.buffers[c] = reinterpret_cast<uint8_t*>(samples);
    }
    return block;
}

struct Header {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(CAudioManager::kBufferBytes);
    WAVEHDR header{};
    Header() { header.lpData = reinterpret_cast<LPSTR>(bytes.data()); }
    short Sample(int frame, int channel) const
    {
        return short(bytes[4 * frame + 2 * channel] | (bytes[4 * frame + 2 * channel + 1] << 8));
    }
};

void Done(CAudioManager& manager, Header& h)
{
    h.header.dwBufferLength = 0;
    CAudioManager::WaveOutProcQueued(nullptr, WOM_DONE, DWORD_PTR(&manager), DWORD_PTR(&h.header), 0);
}

TEST(AudioQueuedRefill, WalksTheQueueInRefillsOfAtMost10240Frames)
{
    // No device: the refill's prepare and write calls are refused, the copy
    // is what is looked at.
    CAudioManager manager;
    AudioPcmBlock first = StereoBlock(25000, 0), second = StereoBlock(300, 2000);
    manager.QueueBlock(&first);
    manager.QueueBlock(&second);
    Header h;
    struct Step {
        DWORD length;
        short firstLeft;
    } steps[] = {{40960, 0}, {40960, short(10240 % 1000)}, {18080, short(20480 % 1000)}, {1200, 2000}};
    for (const Step& step : steps) {
        Done(manager, h);
        EXPECT_EQ(h.header.dwBufferLength, step.length);
        EXPECT_EQ(h.Sample(0, 0), step.firstLeft);
        EXPECT_EQ(h.Sample(0, 1), -step.firstLeft);
    }
    EXPECT_EQ(manager.IsQueueDone(), 1);
    // The last block is used up and the stream has ended: nothing is copied.
    manager.MarkStopped();
    Done(manager, h);
    EXPECT_EQ(h.header.dwBufferLength, 0u);
    // WOM_CLOSE marks the end.
    manager.QueueBlock(&(first = StereoBlock(10, 0)));
    EXPECT_EQ(manager.IsEnded(), 0);
    CAudioManager::WaveOutProcQueued(nullptr, WOM_CLOSE, DWORD_PTR(&manager), 0, 0);
    EXPECT_EQ(manager.IsEnded(), 1);
}

TEST(AudioQueuedRefill, AUsedUpLastBlockWaitsForTheNextOne)
{
    CAudioManager manager;
    AudioPcmBlock first = StereoBlock(100, 0);
    manager.QueueBlock(&first);
    Header h;
    Done(manager, h);
    ASSERT_EQ(h.header.dwBufferLength, 400u);
    std::thread waiter([&] { Done(manager, h); });
    AudioPcmBlock later = StereoBlock(50, 3000);
    manager.QueueBlock(&later);
    waiter.join();
    EXPECT_EQ(h.header.dwBufferLength, 200u);
    EXPECT_EQ(h.Sample(49, 0), 3049);
}

TEST(AudioQueuedRefill, RefillLoopEndsOnStopAndOnClose)
{
    WaveSinkUseFile("");
    {
        CAudioManager manager;
        AudioPcmBlock block = StereoBlock(100, 0);
        ASSERT_EQ(manager.Open(&block), 1);
        manager.QueueBlock(&block);
        std::thread loop([&] { EXPECT_EQ(manager.RefillLoop(), 1); });
        // Stop waits for the loop to leave; the loop leaves on the request.
        EXPECT_EQ(manager.Stop(1), 1);
        loop.join();
        EXPECT_EQ(manager.IsOpen(), 0);
    }
    {
        // A recorded WOM_CLOSE ends the loop (the message is recorded by the
        // device callback; without a header it refills nothing).
        CAudioManager manager;
        std::thread loop([&] { EXPECT_EQ(manager.RefillLoop(), 1); });
        CAudioManager::WaveOutProc(nullptr, WOM_CLOSE, DWORD_PTR(&manager), 0, 0);
        loop.join();
    }
    WinMMShutdown();
}

TEST(AudioMixerLines, WithoutARecordingLineNothingIsReadOrSet)
{
    CAudioManager manager;
    DWORD value = 77;
    EXPECT_FALSE(manager.GetMixerLineVolume(0, &value));
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(manager.GetMixerLineVolume(0, nullptr));
    EXPECT_FALSE(manager.SetMixerLineVolume(0));
    WinMMShutdown();
}

} // namespace
