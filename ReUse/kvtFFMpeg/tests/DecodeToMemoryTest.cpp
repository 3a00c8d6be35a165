// Decoding an audio extraction into memory: each call decodes on to its
// duration limit through the debug sample file ("c:\ffmpeg\debug_log.pcm",
// under the drive folder, which the test points at its own folder) and
// hands back the samples of that call.
#include "EngineTestSupport.h"
#include "ProbeSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace enginetest;

// Decodes a three-second AAC tone in steps of about one second and checks the joined segments
// against the ffmpeg tool's own decoding of the same file. SetUp points VIDMELD_DRIVES into the
// test's folder before any engine is created, so the debug sample file lands there. The second
// test removes that file's directory first, so the same call has to fail.
class DecodeToMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        const char* before = std::getenv("VIDMELD_DRIVES");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        m_saved = before ? before : "";
        // Keeps an unset variable apart from one set to an empty string, which m_saved alone
        // cannot do.
        m_hadValue = before != nullptr;
        ::setenv("VIDMELD_DRIVES", (folder / "drives").c_str(), 1);
        fs::create_directories(folder.path / "drives" / "c" / "ffmpeg");
        tone = folder / "tone.m4a";
        MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:a", "aac",
                   tone});
    }
    void TearDown() override
    {
        if (m_hadValue)
            ::setenv("VIDMELD_DRIVES", m_saved.c_str(), 1);
        else
            ::unsetenv("VIDMELD_DRIVES");
    }

    TempFolder folder{"tomemory"};
    std::string tone;

private:
    std::string m_saved;
    bool m_hadValue = false;
};

TEST_F(DecodeToMemory, SegmentsJoinToTheToolsSamplesAndStayInTheDriveFolder)
{
    CFFMpeg engine;
    ASSERT_EQ(engine.OpenAudioExtraction(tone.c_str(), (folder / "out.wav").c_str(), 44100, 2), 0);
    std::string joined;
    int segments = 0;
    // The tone needs only a few calls; the bound of 20 stops the test from hanging if the end is
    // never reported.
    for (int i = 0; i < 20; ++i) {
        uint8_t* buffer = nullptr;
        int bytes = -1;
        int64_t ms = -1;
        engine.DecodeAudioToMemory(0, 1000000, &buffer, &bytes, &ms);
        if (!buffer) {
            EXPECT_EQ(bytes, 0);
            break;
        }
        std::unique_ptr<uint8_t[]> owned(buffer);
        ASSERT_GT(bytes, 0);
        // Each call delivers its own samples: about its limit, never the
        // samples of the calls before.
        EXPECT_NEAR(static_cast<double>(bytes) / (44100 * 4), static_cast<double>(ms) / 1000, 0.03) << i;
        // Only the first two segments are sure to be full ones; a later one may hold just the
        // short rest of the tone.
        if (segments < 2) {
            EXPECT_NEAR(static_cast<double>(ms), 1000, 50) << i;
        }
        joined.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bytes));
        ++segments;
    }
    EXPECT_GE(segments, 3);
    EXPECT_TRUE(fs::exists(folder.path / "drives" / "c" / "ffmpeg" / "debug_log.pcm"));
    EXPECT_EQ(engine.m_pAudioDump, nullptr);

    const std::string expected =
        ProgramOutput({"ffmpeg", "-v", "error", "-i", tone, "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
    ASSERT_FALSE(expected.empty());
    // Must stay fatal: the loop below indexes joined by the length of expected.
    ASSERT_EQ(joined.size(), expected.size());
    int worst = 0;
    // Steps over whole 16-bit samples, left and right alike. The difference is taken as int, so
    // even 32767 - (-32768) = 65535 does not overflow.
    for (size_t i = 0; i + 1 < expected.size(); i += 2) {
        int16_t a, b;
        std::memcpy(&a, joined.data() + i, 2);
        std::memcpy(&b, expected.data() + i, 2);
        worst = std::max(worst, std::abs(a - b));
    }
    // One step of difference per sample is accepted as rounding between the two decodings.
    EXPECT_LE(worst, 1);
}

TEST_F(DecodeToMemory, AnUnwritableSampleFileGivesAnErrorAndNoBuffer)
{
    fs::remove_all(folder.path / "drives" / "c" / "ffmpeg");
    CFFMpeg engine;
    ASSERT_EQ(engine.OpenAudioExtraction(tone.c_str(), (folder / "out.wav").c_str(), 44100, 2), 0);
    // The outputs start at values a failed call must replace, so the null and the zero below prove
    // that it wrote them.
    uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
    int bytes = -1;
    int64_t ms = -1;
    EXPECT_LT(engine.DecodeAudioToMemory(0, 1000000, &buffer, &bytes, &ms), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(bytes, 0);
}

} // namespace
