// MP3 bytes to PCM: the pieces match the outside decoder's samples of the
// same bytes, the amount is in milliseconds, rate and channels 0 keep the
// file's, calls on several threads keep their temporary files apart and
// leave none, and a recording's sound decodes through the recording readers.
#include "ReUse/Audio/MP3/Mp3ToPcm.h"

#include "ReUse/QorMan/tests/QorTestSupport.h"
#include "ReUse/kvtFFMpeg/tests/EngineTestSupport.h"

#include <cmath>
#include <thread>

namespace {

using qortest::Bytes;

struct Mp3Case {
    int rate;
    int channels;
};

// A 3 s tone as MP3 bytes and the outside decoder's s16 samples of them.
struct Mp3Clip {
    Bytes mp3;
    std::string pcm;
};

// Makes each format's clip once and keeps it, so the tools run once per format. A std::map does
// not move its elements, so returned references stay valid. The map has no lock: fetch the clip
// before starting threads.
const Mp3Clip& Clip(const Mp3Case& c)
{
    static std::map<std::pair<int, int>, Mp3Clip> clips;
    Mp3Clip& clip = clips[{c.rate, c.channels}];
    if (clip.mp3.empty()) {
        enginetest::TempFolder temp("mp3pcm_clip");
        const std::string path = temp / "tone.mp3";
        enginetest::MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + std::to_string(c.rate) + ":duration=3",
                               "-ac", std::to_string(c.channels), "-c:a", "libmp3lame", "-b:a", "128k", path});
        clip.mp3 = testfiles::ReadBytes(path);
        int status = -1;
        // With neither rate nor channel count given, ffmpeg keeps those of the file, which is what
        // 0 asks of the conversion.
        clip.pcm = qortest::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"}, &status);
        EXPECT_EQ(0, status);
    }
    return clip;
}

// Reads sample i, low byte first. The cast brings back the sign: bytes FF FF make 65535, which
// becomes -1.
int16_t SampleAt(const uint8_t* p, size_t i)
{
    return int16_t(p[2 * i] | (p[2 * i + 1] << 8));
}

// Largest difference of the first n bytes' samples.
int MaxDifference(const uint8_t* a, const std::string& b, size_t bytes)
{
    // Both buffers must hold the given number of bytes, so the caller passes the smaller length; 0
    // bytes give 0.
    int worst = 0;
    for (size_t i = 0; i < bytes / 2; ++i)
        worst = std::max(worst, std::abs(SampleAt(a, i) - SampleAt(reinterpret_cast<const uint8_t*>(b.data()), i)));
    return worst;
}

bool Ready()
{
    return enginetest::LibrariesReady() && enginetest::HaveFFmpegTool();
}

// Counts the direct entries of the folder, files and subfolders alike.
size_t FilesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

class Mp3ToPcm : public ::testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3ToPcm, AmountsInMillisecondsGiveTheOutsideDecodersSamples)
{
    if (!Ready())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    const Mp3Case c = GetParam();
    const Mp3Clip& clip = Clip(c);
    ASSERT_FALSE(clip.mp3.empty());
    enginetest::TempFolder temp("mp3pcm");
    const size_t frameBytes = 2 * size_t(c.channels);
    // For 44100 Hz stereo, 1000 ms are 44100 * 4 = 176400 bytes. The amounts -1 and 0 both mean
    // all the sound, so the reference's full length is expected.
    struct Amount {
        int ms;
        size_t bytes; // expected length
    } amounts[] = {{3000, size_t(3 * c.rate) * frameBytes},
                   {1000, size_t(c.rate) * frameBytes},
                   {-1, clip.pcm.size()},
                   {0, clip.pcm.size()}};
    for (const Amount& amount : amounts) {
        SCOPED_TRACE(amount.ms);
        // The second round passes 0 for rate and channels, so the cut has to look up the format in
        // the file and still arrive at the same length.
        for (bool ownFormat : {false, true}) {
            uint8_t* pcm = nullptr;
            int bytes = -1;
            int64_t ms = -1;
            ASSERT_EQ(0, DecodeMp3BufferToPcm(clip.mp3.data(), int(clip.mp3.size()), temp.path.c_str(),
                                              ownFormat ? 0 : c.rate, ownFormat ? 0 : c.channels, 0, amount.ms, 1,
                                              &pcm, &bytes, &ms));
            // Takes ownership at once, so a failed check below does not leak the buffer.
            std::unique_ptr<uint8_t[]> owned(pcm);
            ASSERT_NE(nullptr, pcm);
            EXPECT_EQ(amount.bytes, size_t(bytes));
            // 30 ms is a little more than one MP3 frame, about 26 ms at both tested rates.
            EXPECT_NEAR(double(bytes) / frameBytes / c.rate * 1000, double(ms), 30.0);
            // One step of difference leaves room for rounding between two decoding paths.
            EXPECT_LE(MaxDifference(pcm, clip.pcm, std::min<size_t>(bytes, clip.pcm.size())), 1);
            EXPECT_EQ(0u, FilesIn(temp.path)) << "temporary files left";
        }
    }
}

// The two formats differ in frame size as well: 44100 Hz is MPEG-1 with 1152 samples a frame,
// 22050 Hz is MPEG-2 with 576.
INSTANTIATE_TEST_SUITE_P(Formats, Mp3ToPcm, ::testing::Values(Mp3Case{44100, 2}, Mp3Case{22050, 1}));

TEST(Mp3ToPcmThreads, EightCallsAtOnceGiveTheSingleCallResultAndLeaveNoFile)
{
    if (!Ready())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    const Mp3Clip& clip = Clip({44100, 2});
    enginetest::TempFolder temp("mp3pcm_threads");
    std::vector<std::vector<uint8_t>> results(8);
    // The conversion answers 0 or -1, so a 99 left here means that a thread never stored its
    // result.
    std::vector<int> codes(8, 99);
    std::vector<std::thread> threads;
    // Each thread writes only its own elements of the two vectors, which are sized beforehand, so
    // no lock is needed. The index is captured by value because the loop goes on changing it.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            uint8_t* pcm = nullptr;
            int bytes = 0;
            int64_t ms = 0;
            codes[t] = DecodeMp3BufferToPcm(clip.mp3.data(), int(clip.mp3.size()), temp.path.c_str(), 44100, 2, 0,
                                            -1, 1, &pcm, &bytes, &ms);
            if (pcm)
                results[t].assign(pcm, pcm + bytes);
            delete[] pcm;
        });
    // The threads hold references to locals of this test, so all are joined before anything is
    // checked.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(0, codes[t]);
        EXPECT_EQ(clip.pcm.size(), results[t].size());
        EXPECT_EQ(results[0], results[t]);
    }
    EXPECT_EQ(0u, FilesIn(temp.path));
}

TEST(Mp3ToPcmFailures, UndecodableBytesAndMissingInputsGiveMinusOneAndLeaveNoFile)
{
    if (!Ready())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    enginetest::TempFolder temp("mp3pcm_bad");
    // The remainder by 251 keeps each byte at 250 or below, so 0xFF never occurs and no MP3 frame
    // sync can appear by chance.
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 % 251);
    // Marker values that a conversion would not give; the pointer is only compared, never
    // followed.
    uint8_t* pcm = reinterpret_cast<uint8_t*>(1);
    int bytes = 77;
    EXPECT_EQ(-1, DecodeMp3BufferToPcm(noise.data(), int(noise.size()), temp.path.c_str(), 0, 0, 0, -1, 1, &pcm,
                                       &bytes, nullptr));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(1), pcm); // outs untouched
    EXPECT_EQ(77, bytes);
    // One input is missing at a time: first the bytes, then the length.
    EXPECT_EQ(-1, DecodeMp3BufferToPcm(nullptr, 10, temp.path.c_str(), 0, 0, 0, -1, 1, &pcm, &bytes, nullptr));
    EXPECT_EQ(-1, DecodeMp3BufferToPcm(noise.data(), 0, temp.path.c_str(), 0, 0, 0, -1, 1, &pcm, &bytes, nullptr));
    EXPECT_EQ(0u, FilesIn(temp.path));
    // The outside-tool route runs nothing.
    EXPECT_EQ(0, DecodeMp3ByOutsideTool(noise.data(), int(noise.size()), temp.path.c_str(), temp.path.c_str(), 0, 0,
                                        0, &pcm, &bytes));
    // Both outs still held their markers before this call, so null and 0 show that the route does
    // write them.
    EXPECT_EQ(nullptr, pcm);
    EXPECT_EQ(0, bytes);
    EXPECT_EQ(0u, FilesIn(temp.path));
}

TEST(Mp3ToPcmRecording, ARecordingsToneDecodesThroughBothRecordingReaders)
{
    if (!Ready())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    qortest::TempFolder temp;
    const CString path = temp.File("tone.trc");
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    ASSERT_EQ(0, encoder.Open(qortest::MakeInfo(path, 64, 48, 10.0f)));
    // Without the encoder library there is no sound stream to test, so this skips instead of
    // failing.
    if (encoder.OpenAudio(44100, 1, 1, 128) != 0)
        GTEST_SKIP() << "no MP3 encoder library";
    qortest::Frame frame(64, 48);
    frame.FillScreen(3);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(0, encoder.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
    // Two seconds of 16-bit mono, low byte first: 88200 samples, 176400 bytes. The peak of 12000
    // stays well inside the 16-bit range.
    Bytes tone;
    for (int i = 0; i < 2 * 44100; ++i) {
        const int16_t v = int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
        tone.push_back(uint8_t(v & 0xFF));
        tone.push_back(uint8_t((v >> 8) & 0xFF));
    }
    ASSERT_EQ(0, encoder.EncodeAudio(tone.data(), int(tone.size())));
    encoder.CloseAudio();
    encoder.Close();

    // Estimates the pitch by counting rises from negative to zero or above, one for each cycle. It
    // skips the first half second, so a delayed start does not lower the result, and stops at two
    // seconds: 660 rises in 1.5 s give 440. The sound must be mono and longer than 22050 samples,
    // or the unsigned subtraction wraps; the length checks before each call see to that.
    auto crossingsPerSecond = [](const std::vector<uint8_t>& pcm) {
        int crossings = 0;
        int16_t previous = 0;
        const size_t samples = std::min<size_t>(pcm.size() / 2, 2 * 44100);
        for (size_t i = 44100 / 2; i < samples; ++i) {
            const int16_t v = SampleAt(pcm.data(), i);
            if (previous < 0 && v >= 0)
                ++crossings;
            previous = v;
        }
        return crossings / (double(samples - 44100 / 2) / 44100);
    };

    CQorFileData data;
    data.m_tempFolder = temp.Folder();
    data.m_decoder = MakeQorMp3Decoder();
    ASSERT_EQ(1, data.LoadStreams(path));
    std::vector<uint8_t> pcm;
    QorAudioHeader format;
    // The stream index is the first one after the video streams.
    ASSERT_EQ(0, data.DecodeAudioStream(data.m_directory.VideoStreamCount(), 0, 2000, pcm, format));
    ASSERT_GE(pcm.size(), size_t(44100 * 2));
    EXPECT_NEAR(440, crossingsPerSecond(pcm), 3);

    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.m_mp3Decoder = MakeQorMp3Decoder();
    // Cleared so that the second reader cannot pass on the samples of the first.
    pcm.clear();
    ASSERT_EQ(0, decoder.DecodeAudio(0, 2000, pcm, format));
    ASSERT_GE(pcm.size(), size_t(44100 * 2));
    EXPECT_NEAR(440, crossingsPerSecond(pcm), 3);
}
