// The PCM converters and the sample output module, on the wave layer's file
// sink (nothing plays until the test renders).
#include "ReUse/Audio/PcmConversion.h"
#include "ReUse/Audio/SampleOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Checks the fixed-point to PCM converters on exact values, then sends play commands to the output
// module and watches the sizes of the buffers it writes. In the fixed-point samples 0x10000000 is
// full scale, so 0x08000000 becomes 0x4000 in 16 bits. The module tests observe writes through a
// hook in the wave layer and do their own rendering where a drain has to finish.
TEST(PcmConversion, RoundingAndMuLawEdges)
{
    AudioClipStats stats;
    EXPECT_EQ(PcmRoundSample(16, 0x0FFFE000, &stats), 32767);
    EXPECT_EQ(stats.clippedSamples, 0);
    EXPECT_EQ(PcmRoundSample(16, 0x0FFFFFFF, &stats), 32767);
    EXPECT_EQ(stats.clippedSamples, 1);
    EXPECT_EQ(stats.peakClipping, 0x1000);
    AudioClipStats low;
    EXPECT_EQ(PcmRoundSample(16, -0x10000000, &low), -32768);
    EXPECT_EQ(low.clippedSamples, 0);
    EXPECT_EQ(FixedToMuLaw(0), 0xFF);
    EXPECT_EQ(MuLawToFixed(0xFF), 0);
    EXPECT_EQ(NextDitherRandom(0), 1013904223u);
    EXPECT_EQ(NextDitherRandom(1), 1013904223u + 1664525u);
}

TEST(PcmConversion, PackerLayouts)
{
    const int32_t left[] = {0x08000000, -0x04000000};
    const int32_t right[] = {-0x04000000, 0x08000000};
    const struct {
        PcmPacker packer;
        std::vector<uint8_t> stereoFirstFrame;
    } cases[] = {
        {PackPcmU8, {0xC0, 0x60}},
        {PackPcmS8, {0x40, 0xE0}},
        {PackPcmS16Le, {0x00, 0x40, 0x00, 0xE0}},
        {PackPcmS16Be, {0x40, 0x00, 0xE0, 0x00}},
        {PackPcmS24Le, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0}},
        {PackPcmS24Be, {0x40, 0x00, 0x00, 0xE0, 0x00, 0x00}},
        {PackPcmS32Le, {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xE0}},
        {PackPcmS32Be, {0x40, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x00}},
    };
    // The left sample is one half and the right minus one quarter, so unsigned 8-bit gives 128 +
    // 64 = 0xC0 and 128 - 32 = 0x60. The wider formats hold the same values with more low bytes.
    for (const auto& c : cases) {
        uint8_t out[64] = {};
        const unsigned n = c.packer(out, 2, left, right, 0, nullptr);
        ASSERT_EQ(n, 2 * c.stereoFirstFrame.size());
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.stereoFirstFrame.size()), c.stereoFirstFrame);
        // Without a right channel the packer writes mono, so two mono frames take as many bytes as
        // one stereo frame. Mode 2 on the next line packs nothing.
        EXPECT_EQ(c.packer(out, 2, left, nullptr, 0, nullptr), c.stereoFirstFrame.size());
        EXPECT_EQ(c.packer(out, 2, left, right, 2, nullptr), 0u);
    }
    uint8_t mu[4];
    EXPECT_EQ(PackPcmMuLaw(mu, 2, left, right, 0, nullptr), 4u);
    EXPECT_EQ(mu[0], FixedToMuLaw(0x08000000));
}

// Collects the byte length of each write. The observer captures the fixture, so TearDown removes
// it before the list and its mutex are destroyed.
class SampleOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        WaveSinkUseFile("");
        WaveOutSetWriteObserver([this](HWAVEOUT, const WAVEHDR* header) {
            std::lock_guard<std::mutex> lock(mutex);
            writes.push_back(header->dwBufferLength);
        });
    }
    void TearDown() override { WaveOutSetWriteObserver(nullptr); }
    std::vector<DWORD> Writes()
    {
        // Returns a copy made under the lock, so a test can look at it while further writes are
        // recorded.
        std::lock_guard<std::mutex> lock(mutex);
        return writes;
    }
    std::mutex mutex;
    std::vector<DWORD> writes;
};

TEST_F(SampleOutput, SendsBuffersOfCloseToOneSecond)
{
    CAudioPlayerWin32 player;
    AudioCommand command;
    InitAudioCommand(&command, AUDIO_COMMAND_INIT);
    ASSERT_EQ(player.Command(&command), 0);
    InitAudioCommand(&command, AUDIO_COMMAND_CONFIG);
    command.config = {2, 44100, 16};
    ASSERT_EQ(player.Command(&command), 0);
    std::vector<int32_t> samples(1152, 0x01000000);
    AudioClipStats stats;
    InitAudioCommand(&command, AUDIO_COMMAND_PLAY);
    // Preparing the command sets mode 1; the assignment that follows replaces the whole play part,
    // that default included.
    EXPECT_EQ(command.play.mode, 1);
    command.play = {1152, samples.data(), samples.data(), 0, &stats};
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(player.Command(&command), 0);
    EXPECT_TRUE(Writes().empty()); // 147,456 bytes: not yet more than 148,752
    ASSERT_EQ(player.Command(&command), 0);
    ASSERT_EQ(Writes().size(), 1u);
    // The 33 commands go out as one buffer of 152,064 bytes, where a full second at this format is
    // 176,400.
    EXPECT_EQ(Writes()[0], 33u * 4608);
    // Mode 2 writes nothing.
    command.play.mode = 2;
    ASSERT_EQ(player.Command(&command), 0);
    // Finishing drains: render on the side until it returns.
    std::atomic<bool> done{false};
    // Nothing leaves the sink unless it is rendered, so the finish command would keep waiting if
    // this thread did not run beside it. The flag is atomic because both threads use it.
    std::thread renderer([&] {
        while (!done)
            WaveSinkRender(4410);
    });
    InitAudioCommand(&command, AUDIO_COMMAND_FINISH);
    EXPECT_EQ(player.Command(&command), 0);
    done = true;
    renderer.join();
    // The finish added no write: the mode 2 command left no bytes behind to flush.
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(SampleOutput, HighRatesAndLargeCommandsFitTheBuffers)
{
    CAudioPlayerWin32 player;
    ASSERT_EQ(player.Init(), 0);
    ASSERT_EQ(player.Config(2, 192000, 16), 0);
    // One second here is 192000 frames of 4 bytes, 768,000 bytes.
    EXPECT_GE(player.BufferCapacity(), 2u * 192000 * 2);
    // One command of 20,000 frames (more than 6912) is packed in steps.
    std::vector<int32_t> samples(20000, 0x00100000);
    AudioCommand command;
    InitAudioCommand(&command, AUDIO_COMMAND_PLAY);
    command.play = {20000, samples.data(), samples.data(), 0, nullptr};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(player.Play(&command), 0);
    // Five commands of 80,000 bytes make 400,000, well below a second at this rate, so all of it
    // is still being gathered.
    EXPECT_EQ(Writes().size(), 0u);
    player.Abort(); // nothing renders: the drain ends at once
    EXPECT_EQ(player.Finish(), 0);
    // Not configured: play fails, nothing is written.
    CAudioPlayerWin32 idle;
    ASSERT_EQ(idle.Init(), 0);
    EXPECT_EQ(idle.Play(&command), -1);
    EXPECT_EQ(idle.Finish(), 0);
}

} // namespace
