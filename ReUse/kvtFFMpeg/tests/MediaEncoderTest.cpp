// The media encoder: the encode run over the built template (stream shape,
// picture quality, scaling, a refused existing output, the shared picture
// buffer encoding as copied planes do, repeated pictures in one buffer, the
// sliced scaler's pixels), the raw video
// stream (end code, frame count, H.264 preset, misuse) and the rates.
#include "ReUse/kvtFFMpeg/MediaEncoder.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include "ProbeSupport.h"

#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace enginetest;

namespace {

// A moving gradient with the frame counter as eight bars, BGRA top-down; the
// pattern follows the relative position so sizes compare after scaling.
std::vector<uint8_t> Picture(int width, int height, int n)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            const double u = double(x) / width, v = double(y) / height;
            p[0] = uint8_t(40 + 170 * u);
            p[1] = uint8_t(40 + 170 * v);
            p[2] = uint8_t((int(255 * (u + v) / 2) + 4 * n) % 200 + 30);
            p[3] = 255;
            if (v > 0.85) { // the counter: bit b as a bar
                const int bit = int(u * 8);
                const uint8_t level = (n >> bit) & 1 ? 220 : 30;
                p[0] = p[1] = p[2] = level;
            }
        }
    return pixels;
}

// PSNR of BGRA pixels against the tool's rgb24 picture of the same size.
double Psnr(const std::vector<uint8_t>& bgra, const std::string& rgb)
{
    double error = 0;
    const size_t count = rgb.size() / 3;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(bgra[i * 4 + 2 - c]) - double(uint8_t(rgb[i * 3 + c]));
            error += d * d;
        }
    error /= double(count * 3);
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / error);
}

// Frame n of a file as rgb24 through the tool.
std::string ToolFrame(const std::string& path, int n)
{
    int status = -1;
    const std::string all = ProgramOutput({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf",
                                           "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f",
                                           "rawvideo", "-pix_fmt", "rgb24", "-"},
                                          &status);
    return status == 0 ? all : std::string();
}

EncoderSettings Settings(float rate, int width, int height, int bitRate)
{
    EncoderSettings s{};
    s.frameRate = rate;
    s.width = width;
    s.height = height;
    s.videoBitRate = bitRate;
    s.sampleRate = 44100;
    s.channels = 2;
    s.audioBitRate = 128000;
    return s;
}

// Runs the encode run of count pictures of the given size into output,
// with the sound bytes given to stream 1 in pieces of the given size.
int EncodeRun(const std::string& output, int count, int width, int height, float rate = 25,
              std::vector<uint8_t> sound = {}, size_t piece = 4096)
{
    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    std::snprintf(encoder.m_szTemplatePath, sizeof(encoder.m_szTemplatePath), "%s", VM_SAMPLE_TEMPLATE);
    const EncoderSettings settings = Settings(rate, 320, 240, 800000);
    const int opened = encoder.OpenSession(&settings, output.c_str());
    if (opened < 0)
        return opened;
    for (int n = 0; n < count; ++n) {
        std::vector<uint8_t> pixels = Picture(width, height, n);
        EXPECT_EQ(0, encoder.WriteFrame({pixels.data(), width, height, width * 4, 0, 0}));
    }
    for (size_t done = 0; done < sound.size(); done += piece) {
        const int n = int(std::min(piece, sound.size() - done));
        EXPECT_EQ(0, encoder.WriteFrame({sound.data() + done, 0, 0, n, 1, 1}));
    }
    return encoder.FinishSession() == 1 ? 0 : -1;
}

} // namespace

TEST(MediaEncoderRun, ThePictureSharedWithTheEncoderGivesThePacketsOfCopiedPlanes)
{
    // WriteFrame converts every picture into one buffer that the encoder
    // shares; the engine's plane entry copies each picture. Forty different
    // pictures (more than x264 holds back at once) must come out alike.
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_shared");
    constexpr int kCount = 40;
    const std::string shared = temp / "shared.mp4", copied = temp / "copied.mp4";
    ASSERT_EQ(0, EncodeRun(shared, kCount, 320, 240));

    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    std::snprintf(encoder.m_szTemplatePath, sizeof(encoder.m_szTemplatePath), "%s", VM_SAMPLE_TEMPLATE);
    const EncoderSettings settings = Settings(25, 320, 240, 800000);
    ASSERT_GE(encoder.OpenSession(&settings, copied.c_str()), 0);
    const FFApi& api = encoder.m_engine.Api();
    const AVFrame* slot = encoder.m_engine.m_sessionFrames[0];
    CBgraScaler scaler;
    for (int n = 0; n < kCount; ++n) {
        std::vector<uint8_t> pixels = Picture(320, 240, n);
        AVFrame* own = api.av_frame_alloc();
        own->format = slot->format;
        own->width = slot->width;
        own->height = slot->height;
        ASSERT_EQ(0, scaler.Convert(pixels.data(), 320, 240, 320 * 4, own));
        uint8_t* planes[8] = {};
        int lines[8] = {};
        for (int p = 0; p < 8; ++p) {
            planes[p] = own->data[p];
            lines[p] = own->linesize[p];
        }
        EXPECT_EQ(0, encoder.m_engine.WriteSessionFrame(planes, lines, 0, 0));
        api.av_frame_free(&own);
    }
    ASSERT_EQ(1, encoder.FinishSession());

    // x264 at a bit rate with its rate buffer and several threads does not
    // give the same bytes twice, so the pictures are compared: a shared
    // buffer overwritten before the encoder took it would show another
    // picture's content.
    const std::string sharedPackets = VideoPacketHashes(shared), copiedPackets = VideoPacketHashes(copied);
    EXPECT_EQ(kCount, std::count(sharedPackets.begin(), sharedPackets.end(), '\n'));
    EXPECT_EQ(kCount, std::count(copiedPackets.begin(), copiedPackets.end(), '\n'));
    for (int n : {0, 1, kCount / 2, kCount - 2, kCount - 1}) {
        const std::vector<uint8_t> picture = Picture(320, 240, n);
        EXPECT_GT(Psnr(picture, ToolFrame(shared, n)), 30) << n;
        EXPECT_GT(Psnr(picture, ToolFrame(copied, n)), 30) << n;
    }
}

TEST(MediaEncoderRun, RepeatedPicturesInOneBufferAreEncodedAsGivenAndAChangedOneAsChanged)
{
    // A still clip hands the same rows again and again, in one buffer that
    // the next picture overwrites: a repeated picture keeps its conversion,
    // and a changed one after repeats must not show the last conversion. A
    // picture marked as repeating the last one (odd entries: the producer's
    // kept frames) is taken as such unless nothing was converted before.
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_repeats");
    const std::string output = temp / "repeats.mp4";
    const int shown[] = {0, 0, 0, 5, 5, 9, 9, 9, 0};
    const bool marked[] = {true, false, true, false, true, false, true, false, false};
    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    std::snprintf(encoder.m_szTemplatePath, sizeof(encoder.m_szTemplatePath), "%s", VM_SAMPLE_TEMPLATE);
    const EncoderSettings settings = Settings(25, 320, 240, 800000);
    ASSERT_GE(encoder.OpenSession(&settings, output.c_str()), 0);
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < std::size(shown); ++i) {
        buffer = Picture(320, 240, shown[i]);
        EXPECT_EQ(0, encoder.WriteFrame({buffer.data(), 320, 240, 320 * 4, 0, 0, marked[i] ? 1 : 0}));
    }
    ASSERT_EQ(1, encoder.FinishSession());
    for (size_t i = 0; i < std::size(shown); ++i) {
        const std::string frame = ToolFrame(output, int(i));
        EXPECT_GT(Psnr(Picture(320, 240, shown[i]), frame), 30) << i;
        if (i > 0 && shown[i] != shown[i - 1]) {
            EXPECT_LT(Psnr(Picture(320, 240, shown[i - 1]), frame), 30) << i;
        }
    }
}

TEST(MediaEncoderScaler, SlicesOnEveryProcessorGiveThePixelsOfOneWholeScale)
{
    // The encoder's scaler against one plain bicubic scale of the whole
    // picture, at the same size, smaller, and at odd sizes.
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    ASSERT_NE(nullptr, GetFFApi());
    const FFApi& api = *GetFFApi();
    struct Shape {
        int width, height, targetWidth, targetHeight;
    };
    for (const Shape& shape : {Shape{320, 240, 320, 240}, Shape{640, 360, 320, 180}, Shape{333, 201, 170, 99}}) {
        const std::vector<uint8_t> pixels = Picture(shape.width, shape.height, 7);
        AVFrame* frames[2] = {api.av_frame_alloc(), api.av_frame_alloc()};
        for (AVFrame* frame : frames) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = shape.targetWidth;
            frame->height = shape.targetHeight;
            ASSERT_GE(api.av_frame_get_buffer(frame, 32), 0);
        }
        CBgraScaler scaler;
        ASSERT_EQ(0, scaler.Convert(pixels.data(), shape.width, shape.height, shape.width * 4, frames[0]));
        SwsContext* whole = api.sws_getCachedContext(nullptr, shape.width, shape.height, AV_PIX_FMT_BGRA,
                                                     shape.targetWidth, shape.targetHeight, AV_PIX_FMT_YUV420P,
                                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, whole);
        const uint8_t* const planes[4] = {pixels.data()};
        const int strides[4] = {shape.width * 4};
        api.sws_scale(whole, planes, strides, 0, shape.height, frames[1]->data, frames[1]->linesize);
        api.sws_freeContext(whole);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (shape.targetHeight + 1) / 2 : shape.targetHeight;
            const int bytes = plane ? (shape.targetWidth + 1) / 2 : shape.targetWidth;
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(0, std::memcmp(frames[0]->data[plane] + y * frames[0]->linesize[plane],
                                         frames[1]->data[plane] + y * frames[1]->linesize[plane], bytes))
                    << shape.width << "x" << shape.height << " plane " << plane << " row " << y;
        }
        for (AVFrame*& frame : frames)
            api.av_frame_free(&frame);
    }
}

TEST(MediaEncoderRun, FiftyPicturesMakeAnH264StreamOfTheTemplatesShape)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_run");
    const std::string output = temp / "out.mp4";
    ASSERT_EQ(0, EncodeRun(output, 50, 320, 240));
    const Probed probed = Probe(output, true);
    ASSERT_TRUE(probed.ok);
    int videoStreams = 0;
    for (const ProbedStream& s : probed.streams)
        videoStreams += s.type == "video";
    EXPECT_EQ(1, videoStreams);
    const ProbedStream* video = probed.Of("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ("h264", video->codec);
    EXPECT_EQ(320, video->width);
    EXPECT_EQ(240, video->height);
    EXPECT_EQ(50, video->packets);
    EXPECT_NEAR(25.0, video->frameRate, 0.01);
    const std::string frame10 = ToolFrame(output, 10);
    ASSERT_EQ(size_t(320 * 240 * 3), frame10.size());
    EXPECT_GE(Psnr(Picture(320, 240, 10), frame10), 30.0);

    // An output that exists already is refused; the process lives on.
    const auto size = fs::file_size(output);
    EXPECT_LT(EncodeRun(output, 3, 320, 240), 0);
    EXPECT_EQ(size, fs::file_size(output));
}

TEST(MediaEncoderRun, SoundBytesAreCutIntoTheTemplatesFramesAndAShortRestWaits)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_sound");
    // The template's sound stream takes planar float frames of 1024
    // samples a channel: two planes of 4096 bytes each.
    const std::string full = temp / "full.mp4";
    ASSERT_EQ(0, EncodeRun(full, 25, 320, 240, 25, std::vector<uint8_t>(8192 * 20, 0), 3000));
    const Probed probed = Probe(full, true);
    ASSERT_NE(nullptr, probed.Of("audio"));
    EXPECT_GE(probed.Of("audio")->packets, 19);
    const std::string few = temp / "few.mp4";
    ASSERT_EQ(0, EncodeRun(few, 25, 320, 240, 25, std::vector<uint8_t>(8000, 0), 8000));
    const Probed short_ = Probe(few, true);
    EXPECT_TRUE(!short_.Of("audio") || short_.Of("audio")->packets == 0);
}

TEST(MediaEncoderRun, LargerPicturesAreScaledAndAnMpegOutputAt2997Runs)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_scaled");
    const std::string scaled = temp / "scaled.mp4";
    ASSERT_EQ(0, EncodeRun(scaled, 12, 640, 480));
    const Probed probed = Probe(scaled, true);
    ASSERT_NE(nullptr, probed.Of("video"));
    EXPECT_EQ(320, probed.Of("video")->width);
    EXPECT_EQ(12, probed.Of("video")->packets);
    const std::string frame5 = ToolFrame(scaled, 5);
    ASSERT_EQ(size_t(320 * 240 * 3), frame5.size());
    EXPECT_GE(Psnr(Picture(320, 240, 5), frame5), 25.0);

    const std::string mpeg = temp / "out.mpg";
    ASSERT_EQ(0, EncodeRun(mpeg, 15, 320, 240, 29.97f));
    const Probed program = Probe(mpeg, true);
    ASSERT_NE(nullptr, program.Of("video"));
    EXPECT_EQ(15, program.Of("video")->packets);
}

TEST(MediaEncoderRawStream, TwelveMpeg1PicturesEndWithTheSequenceEndCode)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_raw");
    const std::string path = temp / "menu.mpg";
    CMediaEncoder encoder;
    ASSERT_EQ(0, encoder.OpenVideoCodec(1, Settings(25, 720, 480, 4000000), path.c_str()));
    const std::vector<uint8_t> menu = Picture(720, 480, 3);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(0, encoder.EncodeBitmapFrame(menu.data(), 720 * 4));
    EXPECT_EQ(1, encoder.CloseVideoCodec());
    const testfiles::Bytes bytes = testfiles::ReadBytes(path);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ((testfiles::Bytes{0, 0, 1, 0xB7}), testfiles::Bytes(bytes.end() - 4, bytes.end()));
    int status = -1;
    const std::string count = ProgramOutput({"ffprobe", "-v", "error", "-f", "mpegvideo", "-count_frames",
                                             "-show_entries", "stream=nb_read_frames,width,height", "-of",
                                             "default=noprint_wrappers=1", path},
                                            &status);
    EXPECT_NE(std::string::npos, count.find("nb_read_frames=12")) << count;
    EXPECT_NE(std::string::npos, count.find("width=720")) << count;

    // The object opens again after the close; closing at once writes only the end code.
    const std::string empty = temp / "empty.mpg";
    ASSERT_EQ(0, encoder.OpenVideoCodec(1, Settings(25, 720, 480, 4000000), empty.c_str()));
    EXPECT_EQ(1, encoder.CloseVideoCodec());
    EXPECT_EQ((testfiles::Bytes{0, 0, 1, 0xB7}), testfiles::ReadBytes(empty));
}

TEST(MediaEncoderRawStream, MisuseAndCodecChoices)
{
    if (!EncodingReady())
        GTEST_SKIP() << "FFmpeg libraries or tool missing";
    TempFolder temp("encoder_misuse");
    CMediaEncoder encoder;
    const std::vector<uint8_t> picture = Picture(320, 240, 0);
    EXPECT_EQ(-1, encoder.EncodeBitmapFrame(picture.data(), 320 * 4));
    EXPECT_EQ(-2, encoder.OpenVideoCodec(99999, Settings(25, 320, 240, 400000), (temp / "none.mpg").c_str()));
    EXPECT_FALSE(fs::exists(temp / "none.mpg"));
    EXPECT_EQ(-1, encoder.OpenVideoCodec(1, Settings(25, 320, 240, 400000), (temp / "no/such/dir.mpg").c_str()));
    EXPECT_EQ(-4, encoder.OpenVideoCodec(1, Settings(25, 321, 0, 400000), (temp / "bad.mpg").c_str()));
    EXPECT_STREQ("6.4.0.1", encoder.GetVersion());

    // 28 is H.264 with preset "slow" (its settings text shows subme=8);
    // MPEG-1 at 29.97 takes the exact NTSC rate.
    const std::string h264 = temp / "x.h264";
    ASSERT_EQ(0, encoder.OpenVideoCodec(28, Settings(25, 320, 240, 400000), h264.c_str()));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(0, encoder.EncodeBitmapFrame(picture.data(), 320 * 4));
    EXPECT_EQ(1, encoder.CloseVideoCodec());
    const testfiles::Bytes bytes = testfiles::ReadBytes(h264);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("x264")) << "not libx264";
    EXPECT_NE(std::string::npos, text.find("subme=8"));

    const std::string ntsc = temp / "ntsc.mpg";
    ASSERT_EQ(0, encoder.OpenVideoCodec(1, Settings(29.97f, 320, 240, 1000000), ntsc.c_str()));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(0, encoder.EncodeBitmapFrame(picture.data(), 320 * 4));
    EXPECT_EQ(1, encoder.CloseVideoCodec());
    int status = -1;
    const std::string rate = ProgramOutput({"ffprobe", "-v", "error", "-f", "mpegvideo", "-show_entries",
                                            "stream=r_frame_rate", "-of", "default=noprint_wrappers=1", ntsc},
                                           &status);
    EXPECT_NE(std::string::npos, rate.find("30000/1001")) << rate;
}

TEST(MediaEncoderRates, NtscRatesKeepTheirFractionsOthersTruncate)
{
    struct Case {
        float rate;
        int num, den;
    } cases[] = {{29.97f, 1001, 30000}, {23.976f, 1001, 24000}, {59.94f, 1001, 60000},
                 {25.0f, 1, 25},        {12.5f, 1, 12},         {30.0f, 1, 30}};
    for (const Case& c : cases) {
        int num = 0, den = 0;
        CMediaEncoder::RateToTimeBase(c.rate, num, den);
        EXPECT_EQ(c.num, num) << c.rate;
        EXPECT_EQ(c.den, den) << c.rate;
    }
}
