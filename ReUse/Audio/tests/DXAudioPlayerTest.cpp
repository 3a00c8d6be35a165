// The media-file sound player on the layer's file sink: WAV and MP3 files
// play whole at their frequency, a second Open replaces the first, and files
// that cannot be played report failure.
#include "ReUse/Audio/DXAudioPlayer.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace {

using testfiles::HostSpelling;

// Makes one-second tones with ffmpeg, plays them through the player and judges the result by frame
// count and measured pitch. The sink advances only when the test renders, so PlayOut takes turns
// with the player's own feeding, and Frequency then counts waves in what was rendered. The tests
// rely on Init coming before Open, and use tones an octave apart to tell which file was heard.
class MediaSound : public ::testing::Test {
protected:
    void SetUp() override { WaveSinkUseFile(""); }
    void TearDown() override { WinMMShutdown(); }

    std::string Tone(const std::string& name, int frequency)
    {
        const std::string path = HostSpelling(m_folder.File(name));
        // A fatal assertion cannot be used in a function that returns a value, so a failed tool
        // run is only recorded here. The forced two channels give the left, right sample order
        // that Frequency indexes.
        EXPECT_EQ(0, testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=1",
                                         "-ac", "2", path}));
        return path;
    }

    // Renders the sink in step with the player's feeding until it finished.
    void PlayOut(CDXAudioPlayer& player)
    {
        uint64_t rendered = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!player.IsFinished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            // Renders a tenth of a second only when the player has queued that much beyond what
            // was already rendered, so the sink does not run ahead of the feeding.
            if (player.FramesQueued() >= rendered + 4410) {
                WaveSinkRender(4410);
                rendered += 4410;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The tail of a file can be shorter than 4410 frames and would never meet the
                // condition above. After the first second, smaller steps are rendered anyway so
                // that the end is reached.
                if (player.FramesQueued() < rendered + 4410 && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
                    WaveSinkRender(1024);
                    rendered += 1024;
                }
            }
        }
        ASSERT_TRUE(player.IsFinished());
    }

    // The tone's frequency from the left channel's rising zero crossings.
    static double Frequency(const std::vector<short>& samples, size_t from, size_t frames)
    {
        int crossings = 0;
        for (size_t i = from + 1; i < from + frames && 2 * i < samples.size(); ++i)
            if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0)
                ++crossings;
        // At 440 Hz, 40000 frames hold about 399 rising crossings, and 399 * 44100 / 40000 is
        // 439.9. One crossing more or less moves the result by 1.1 Hz, which the tolerance of 3
        // covers.
        return crossings * 44100.0 / double(frames);
    }

    // The test framework builds a new fixture for each test, so the files of one test are not seen
    // by another.
    testfiles::TempFolder m_folder;
};

TEST_F(MediaSound, WavAndMp3PlayWholeAtTheirFrequency)
{
    const std::string wav = Tone("tone.wav", 440);
    const std::string mp3 = Tone("tone.mp3", 440);
    for (const std::string& file : {wav, mp3}) {
        SCOPED_TRACE(file);
        WaveSinkUseFile("");
        CDXAudioPlayer player;
        ASSERT_EQ(S_OK, player.Init());
        ASSERT_EQ(S_OK, player.Open(CString(file)));
        EXPECT_EQ(1, player.IsPlaying());
        PlayOut(player);
        EXPECT_NEAR(44100.0, double(player.FramesQueued()), 1152.0) << "within one MP3 frame";
        const std::vector<short> played = WaveSinkRendered();
        // Frames 2000 to 42000 keep the measurement away from both ends of the sound.
        EXPECT_NEAR(440.0, Frequency(played, 2000, 40000), 3.0);
        EXPECT_EQ(1, player.Stop());
        EXPECT_EQ(0, player.IsPlaying());
        player.Release();
    }
}

TEST_F(MediaSound, SecondOpenReplacesTheFirstAndFailuresAreReported)
{
    const std::string low = Tone("low.wav", 440);
    const std::string high = Tone("high.wav", 880);
    CDXAudioPlayer player;
    EXPECT_EQ(E_FAIL, player.Open(CString(low))) << "no graph before Init";
    EXPECT_EQ(1, player.Pause());
    EXPECT_EQ(1, player.Run());
    EXPECT_EQ(1, player.Stop());
    ASSERT_EQ(S_OK, player.Init());
    ASSERT_EQ(S_OK, player.Open(CString(low)));
    ASSERT_EQ(S_OK, player.Open(CString(high)));
    PlayOut(player);
    // The count covers the second file alone; frames queued for the first would push it above
    // 44100.
    EXPECT_EQ(44100u, player.FramesQueued());
    const std::vector<short> played = WaveSinkRendered();
    EXPECT_NEAR(880.0, Frequency(played, 2000, 40000), 3.0) << "only the second file plays";

    // Stopping first puts the playing flag at 0, the value that the failed Open must leave in
    // place.
    player.Stop();
    EXPECT_EQ(E_FAIL, player.Open(CString(HostSpelling(m_folder.File("missing.wav")))));
    EXPECT_EQ(0, player.IsPlaying()) << "the playing flag is unchanged";
    const std::string text = HostSpelling(m_folder.File("notes.wav"));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Open reads it.
    std::ofstream(text) << "not a sound file";
    EXPECT_EQ(E_FAIL, player.Open(CString(text))) << "a file that cannot be played";
    player.Release();
}

} // namespace
