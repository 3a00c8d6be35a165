// The wave-input recorder of CAudioManager on SDL's disk driver: what the
// driver's input file holds arrives, in order, in the WAV file.
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/FileManager.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// Drives the recorder from end to end and then the planar mixer and the device-less paths. The
// recording test writes known samples to a raw file, points SDL's disk driver at it, records until
// enough has reached the WAV file, and loads that file back to compare bytes. SDL's settings come
// from environment variables, so each change of driver goes with a shutdown of the wave layer.
TEST(AudioRecorder, RecordsTheInputIntoAWavFile)
{
    testfiles::TempFolder folder;
    const std::string input = testfiles::HostSpelling(folder.File("in.raw"));
    std::vector<short> samples(44100); // a quarter second of stereo
    // The step 13 is odd, so the 16-bit values repeat only after 65536 samples, more than the
    // 44100 here. A buffer that is lost, doubled or out of order therefore shows in the
    // comparison.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(i * 13 - 20000);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    // SDL chooses its driver when audio starts up, so an earlier session has to be closed before
    // the variables are set.
    WinMMShutdown();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", testfiles::HostSpelling(folder.File("out.raw")).c_str(), 1);

    const CString wav = folder.File("voice.wav");
    {
        CAudioManager recorder;
        ASSERT_EQ(1, recorder.SetRecordParams(wav, TRUE, nullptr));
        ASSERT_EQ(1, recorder.OpenRecord(2, 44100, 16));
        ASSERT_EQ(1, recorder.StartRecord());
        const auto start = std::chrono::steady_clock::now();
        // Polls until the header and 32768 bytes of sound are in the file, 32812 bytes in all. The
        // ten-second limit keeps a stalled recorder from hanging the test.
        while (GetFileLength(wav) < 44 + 2 * 16384 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(1, recorder.StopRecord());
        EXPECT_FALSE(recorder.DumpMixerInputLines(0)) << "the mixer has no recording line";
    }
    WinMMShutdown();
    unsetenv("SDL_AUDIODRIVER");

    CAudioManager reader;
    AudioPcmBlock block;
    ASSERT_EQ(1, reader.LoadWavFile(wav, &block));
    EXPECT_EQ(2u, block.channels);
    EXPECT_EQ(44100u, block.rate);
    ASSERT_GE(block.bytes, 2u * 16384);
    // The recording may be shorter or longer than the 88200 bytes of input, so only the common
    // length is compared.
    const size_t compared = std::min<size_t>(block.bytes, samples.size() * 2);
    EXPECT_EQ(0, memcmp(block.buffers[0], samples.data(), compared)) << "recorded in order, the header kept in step";
    // The channel array is not released by this call and is freed separately.
    CAudioManager::FreePcmBlock(&block, 0);
    free(block.buffers);
}

TEST(AudioRecorder, PlanarMixAndNoInput)
{
    CAudioManager manager;
    short left[2] = {1000, -32000}, right[2] = {7, 8};
    short left2[2] = {500, -32000}, right2[2] = {1, 1};
    BYTE* first[2] = {reinterpret_cast<BYTE*>(left), reinterpret_cast<BYTE*>(right)};
    BYTE* second[2] = {reinterpret_cast<BYTE*>(left2), reinterpret_cast<BYTE*>(right2)};
    BYTE** inputs[2] = {first, second};
    DWORD sizes[2] = {8, 8};
    int channels[2] = {2, 2};
    DWORD outSize = 0;
    BYTE** out = nullptr;
    // Each size counts both channels: 2 frames of 2 channels at 2 bytes make 8. Left gives 1000 +
    // 500 = 1500 and -64000 held at -32768, right starts with 7 + 1 = 8.
    ASSERT_EQ(1, manager.MixPcmBuffersPlanar(2, inputs, sizes, channels, 16, &outSize, &out));
    const short* l = reinterpret_cast<const short*>(out[0]);
    const short* r = reinterpret_cast<const short*>(out[1]);
    EXPECT_EQ(1500, l[0]);
    EXPECT_EQ(-32768, l[1]);
    EXPECT_EQ(8, r[0]);
    free(out[0]);
    free(out[1]);
    free(out);

    WinMMShutdown();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(0, manager.OpenRecord(2, 44100, 16));
    EXPECT_EQ(0, manager.StartRecord());
    // Stopping without an open recorder still succeeds.
    EXPECT_EQ(1, manager.StopRecord());
    WinMMShutdown();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
