// The sound of a recording: a tone written with the frames comes back as a
// valid MP3 stream of the same rate, channels, length and pitch, read by
// the outside tools from the block extracted from the file.
#include "QorTestSupport.h"

#include <cmath>

using namespace qortest;

namespace {

Bytes Tone(int seconds, int rate, int channels, double hz)
{
    Bytes pcm;
    for (int i = 0; i < seconds * rate; ++i) {
        const int16_t v = int16_t(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            pcm.push_back(uint8_t(v & 0xFF));
            pcm.push_back(uint8_t((v >> 8) & 0xFF));
        }
    }
    return pcm;
}

} // namespace

class RecordingSound : public ::testing::TestWithParam<int> {};

TEST_P(RecordingSound, ToneIsAValidMp3StreamOfTheSameLengthAndPitch)
{
    if (!testfiles::ToolAnswers("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    const int channels = GetParam();
    TempFolder temp;
    const CString path = temp.File("tone.trc");
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    QorRecordInfo info = MakeInfo(path, 64, 48, 10.0f);
    ASSERT_EQ(0, encoder.Open(info));
    ASSERT_EQ(0, encoder.OpenAudio(44100, channels, 1, 128));
    Frame frame(64, 48);
    frame.FillScreen(3);
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(0, encoder.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
    // Blocks of uneven sizes, some splitting a sample in two.
    const Bytes pcm = Tone(3, 44100, channels, 440.0);
    for (size_t done = 0; done < pcm.size();) {
        const size_t n = std::min<size_t>(pcm.size() - done, 7001 + done % 3);
        ASSERT_EQ(0, encoder.EncodeAudio(pcm.data() + done, int(n)));
        done += n;
    }
    encoder.CloseAudio();
    encoder.Close();

    const Bytes file = ReadBytes(path);
    EXPECT_EQ(1, I32At(file, 4 + 752));
    const int32_t length = I32At(file, 1928 + 28);
    ASSERT_GT(length, 0);
    EXPECT_EQ(0, I32At(file, 1928 + 20));
    EXPECT_EQ(44100, I32At(file, 1928 + 0));
    EXPECT_EQ(channels, I32At(file, 1928 + 8));
    const double headerSeconds = F32At(file, 1928 + 24);
    const size_t start = 1996 + size_t(I32At(file, 1828 + 40));
    ASSERT_LE(start + length, file.size());
    const CString block = temp.File("block.mp3");
    WriteBytes(block, Bytes(file.begin() + start, file.begin() + start + length));

    int status = -1;
    const std::string probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:format=duration",
                    "-of", "default=noprint_wrappers=1", block.str()},
                   &status);
    ASSERT_EQ(0, status) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_name=mp3")) << probe;
    EXPECT_NE(std::string::npos, probe.find("sample_rate=44100")) << probe;
    EXPECT_NE(std::string::npos, probe.find("channels=" + std::to_string(channels))) << probe;
    const size_t at = probe.find("duration=");
    ASSERT_NE(std::string::npos, at);
    const double seconds = std::stod(probe.substr(at + 9));
    const double mp3Frame = 1152.0 / 44100;
    // The stream holds the whole tone (the encoder's tail was drained), plus
    // the encoder's delay and the padding of the last frame.
    EXPECT_NEAR(headerSeconds, seconds, mp3Frame);
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(seconds, 3.0 + 2 * mp3Frame);

    const std::string decoded =
        RunProgram({"ffmpeg", "-v", "error", "-i", block.str(), "-f", "s16le", "-ac", "1", "-"}, &status);
    ASSERT_EQ(0, status);
    const size_t samples = decoded.size() / 2;
    ASSERT_GE(samples, size_t(3 * 44100));
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = 44100; i < 2 * 44100; ++i) {
        const int16_t v = int16_t(uint8_t(decoded[2 * i]) | (uint8_t(decoded[2 * i + 1]) << 8));
        if (previous < 0 && v >= 0)
            ++crossings;
        previous = v;
    }
    EXPECT_NEAR(440, crossings, 2);

    // The frames and the player-window blocks behind the sound stay readable.
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes a, b;
    ASSERT_TRUE(ReadQorPlaySettings(path, settings, user, a, b));
    EXPECT_EQ(9, settings.ControlCount());
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    ASSERT_EQ(0, decoder.Seek(2900, 0));
    QorFramePicture picture;
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    EXPECT_TRUE(picture.bits == frame.bits);

    // A time range of the stream, through the filled duration.
    QorPictureBytes range;
    int64_t rangeMs = 0;
    ASSERT_EQ(1, ExtractQorAudioRange(path, 0, 1000, 1000, range, &rangeMs, nullptr));
    EXPECT_NEAR(double(length) / headerSeconds, double(range.size()), 2.0);
    EXPECT_NEAR(1000, rangeMs, 2);
}

INSTANTIATE_TEST_SUITE_P(Channels, RecordingSound, ::testing::Values(2, 1));

TEST(RecordingSoundNone, WithoutSoundTheAudioHeaderKeepsTheDescription)
{
    TempFolder temp;
    CQorEncoder encoder;
    QorRecordInfo info = MakeInfo(temp.File("quiet.trc"), 16, 16, 10.0f);
    info.audioFormat[0] = 22050;
    info.audioFormat[2] = 1;
    ASSERT_EQ(0, encoder.Open(info));
    encoder.m_tempFolder = temp.Folder();
    // Sound opened but nothing encoded: no stream is inserted.
    encoder.OpenAudio(22050, 1, 1, 128);
    encoder.CloseAudio();
    encoder.Close();
    const Bytes file = ReadBytes(temp.File("quiet.trc"));
    EXPECT_EQ(0, I32At(file, 4 + 752));
    EXPECT_EQ(22050, I32At(file, 1928));
    EXPECT_EQ(1, I32At(file, 1928 + 8));
    EXPECT_EQ(0, I32At(file, 1928 + 28));
    // No temporary sound file is left behind.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(temp.Folder().str())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(1u, entries);
}
