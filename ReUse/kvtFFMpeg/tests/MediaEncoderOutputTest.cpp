// The media encoder's own container writer and raw sound encoder: the test
// picture, containers chosen by name (an unknown one gives MPEG-PS) with a
// picture and a sound stream, a raw AAC file of the input's length, and the
// failures of missing encoders.
#include "ReUse/kvtFFMpeg/MediaEncoder.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include "ProbeSupport.h"

#include "tests/support/TestFiles.h"

#include <cmath>

using namespace enginetest;

namespace {

// The braces zero every field that is not set here. The size has to agree with the 320 * 4 byte
// rows that the container test passes.
EncoderSettings OutputSettings()
{
    EncoderSettings s{};
    s.frameRate = 25;
    s.width = 320;
    s.height = 240;
    s.videoBitRate = 800000;
    s.sampleRate = 44100;
    s.channels = 2;
    s.audioBitRate = 128000;
    return s;
}

// Interleaved 16-bit samples, low byte first, with the same value in every channel: the result has
// samples * channels * 2 bytes, so 1152 stereo samples give 4608. At i = 25 the sine is almost at
// its peak, v is 9000 (0x2328), and the bytes are 0x28, 0x23.
std::vector<uint8_t> Tone(int samples, int channels)
{
    std::vector<uint8_t> pcm;
    for (int i = 0; i < samples; ++i) {
        const int16_t v = int16_t(std::lround(9000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
        for (int c = 0; c < channels; ++c) {
            pcm.push_back(uint8_t(v & 0xFF));
            pcm.push_back(uint8_t((v >> 8) & 0xFF));
        }
    }
    return pcm;
}

} // namespace

TEST(MediaEncoderTestPicture, LumaAndChromaRamps)
{
    if (!LibrariesReady())
        GTEST_SKIP() << "FFmpeg libraries missing";
    const FFApi& api = *GetFFApi();
    AVFrame* picture = api.av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 64;
    picture->height = 48;
    // The format and size must be set before this call, which allocates the planes from them.
    ASSERT_GE(api.av_frame_get_buffer(picture, 32), 0);
    for (int i : {0, 7, 100}) {
        CMediaEncoder::FillTestPicture(picture, i, 64, 48);
        // The last point is (8, 40), since 200 % 64 is 8. It and (63, 47) lie outside the 32 x 24
        // chroma planes, so they check luma only.
        for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {10, 3}, {200 % 64, 40}}) {
            // The ramps wrap at 256: picture 100 at (63, 47) has 63 + 47 + 300 = 410, stored as
            // 154. Rows are found through linesize because alignment can make them longer than the
            // picture is wide.
            EXPECT_EQ(uint8_t(x + y + 3 * i), picture->data[0][y * picture->linesize[0] + x]);
            if (x < 32 && y < 24) {
                EXPECT_EQ(uint8_t(128 + y + 2 * i), picture->data[1][y * picture->linesize[1] + x]);
                EXPECT_EQ(uint8_t(64 + x + 5 * i), picture->data[2][y * picture->linesize[2] + x]);
            }
        }
    }
    api.av_frame_free(&picture);
}

TEST(MediaEncoderContainer, ContainersChosenByNameHoldAPictureAndASoundStream)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_container");
    std::vector<uint8_t> pixels(320 * 240 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 13 / 7);
    const std::vector<uint8_t> tone = Tone(1152, 2);
    struct Case {
        const char* name;
        const char* format; // part of ffprobe's format name
    } cases[] = {{"out.avi", "avi"}, {"out.mp4", "mp4"}, {"out.unknownext", "mpeg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp / c.name;
        CMediaEncoder encoder;
        ASSERT_EQ(0, encoder.OpenOutput(OutputSettings(), path.c_str()));
        ASSERT_EQ(0, encoder.OpenOutputCodecs());
        // Stream 0 takes the pictures and stream 1 the sound. The 25 pieces of 1152 samples last
        // about 0.65 seconds against one second of pictures, so the two streams differ in length.
        for (int n = 0; n < 25; ++n) {
            EXPECT_EQ(0, encoder.WriteVideoFrame(0, pixels.data(), 320 * 4));
            EXPECT_EQ(0, encoder.WriteAudioData(1, tone.data(), int(tone.size())));
        }
        // The expected result is -1 even after a complete run, the same as with nothing open
        // below, so success is judged by probing the file.
        EXPECT_EQ(-1, encoder.CloseOutput());
        int status = -1;
        const std::string format = ProgramOutput(
            {"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", path}, &status);
        // Searched for as a part because ffprobe can name several formats at once, as it does for
        // MP4.
        EXPECT_NE(std::string::npos, format.find(c.format)) << format;
        const Probed probed = Probe(path);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(2u, probed.streams.size());
        ASSERT_NE(nullptr, probed.Of("video"));
        ASSERT_NE(nullptr, probed.Of("audio"));
        EXPECT_EQ(320, probed.Of("video")->width);
        // One packet for each picture given, including any that the encoder still held when the
        // output was closed.
        EXPECT_EQ(25, probed.Of("video")->packets);
        EXPECT_EQ(2, probed.Of("audio")->channels);
    }
    CMediaEncoder encoder;
    EXPECT_EQ(-1, encoder.OpenOutput(OutputSettings(), ""));
    EXPECT_EQ(1, encoder.OpenOutputCodecs()); // nothing open
    EXPECT_EQ(-1, encoder.CloseOutput());
}

TEST(MediaEncoderSound, RawAacFileDecodesToTheInputsLength)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_sound");
    const std::string path = temp / "tone.aac";
    CMediaEncoder encoder;
    ASSERT_EQ(0, encoder.OpenAudioEncoderByName("aac", OutputSettings(), path.c_str()));
    const std::vector<uint8_t> tone = Tone(44100, 2);
    // Pieces of whole frames (1024 samples of 2 x 16 bits) and a short tail.
    for (size_t done = 0; done < tone.size();) {
        // 12288 bytes are three frames. The 176400 bytes of the tone make 14 such pieces and a
        // rest of 4368, which is one frame and 68 samples.
        const size_t n = std::min<size_t>(tone.size() - done, 4096 * 3);
        ASSERT_EQ(0, encoder.EncodeAudio(tone.data() + done, int(n)));
        done += n;
    }
    EXPECT_EQ(1, encoder.CloseAudioEncoder());
    int status = -1;
    const std::string decoded =
        ProgramOutput({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-"}, &status);
    ASSERT_EQ(0, status);
    // The input, padded to whole frames of 1024 samples.
    const double seconds = double(decoded.size()) / 4 / 44100;
    // 44100 samples fill 44 frames, or 45056 samples, which is 956 too many. One further frame of
    // encoder delay makes it 1980, still within the 2048 allowed.
    EXPECT_NEAR(1.0, seconds, 2048.0 / 44100);

    // One self-contained frame, and the chunk encoder.
    uint8_t* packet = nullptr;
    int size = 0;
    EXPECT_EQ(0, encoder.EncodeAudioBuffer(0x15000, tone.data(), 1152 * 4, &packet, &size));
    EXPECT_GT(size, 0);
    // The packet belongs to the caller and is released with delete[].
    delete[] packet;
    ASSERT_EQ(0, encoder.OpenAudioEncoder(0x15000, OutputSettings()));
    int chunk = -1;
    EXPECT_EQ(0, encoder.EncodeAudioChunk(tone.data(), 1152 * 4, nullptr, &chunk));
    // Zero is accepted because an encoder may hold back its first output; the starting -1 shows
    // that the size was written.
    EXPECT_GE(chunk, 0);
    EXPECT_EQ(1, encoder.CloseAudioEncoder());
}

TEST(MediaEncoderSound, MissingEncodersGiveMinusOne)
{
    if (!LibrariesReady())
        GTEST_SKIP() << "FFmpeg libraries missing";
    TempFolder temp("encoder_nosound");
    CMediaEncoder encoder;
    EXPECT_EQ(-1, encoder.OpenAudioEncoderByName("no-such-encoder", OutputSettings(), (temp / "x.raw").c_str()));
    // No file may be left behind when the encoder name is unknown.
    EXPECT_FALSE(fs::exists(temp / "x.raw"));
    EXPECT_EQ(-1, encoder.OpenAudioEncoder(123456, OutputSettings()));
    // This name belongs to a video encoder, so it is refused for sound.
    EXPECT_EQ(-1, encoder.OpenAudioEncoderByName("mpeg1video", OutputSettings(), (temp / "y.raw").c_str()));
    // Both outputs start with junk values, so the checks below prove that a failed call resets
    // them and leaves the caller no stray pointer to delete.
    uint8_t* packet = reinterpret_cast<uint8_t*>(1);
    int size = 5;
    EXPECT_EQ(-1, encoder.EncodeAudioBuffer(123456, nullptr, 0, &packet, &size));
    EXPECT_EQ(nullptr, packet);
    EXPECT_EQ(0, size);
    EXPECT_EQ(-1, encoder.EncodeAudio(nullptr, 10));
    // Closing with no sound encoder open still gives 1, unlike CloseOutput, which gives -1.
    EXPECT_EQ(1, encoder.CloseAudioEncoder());
}
