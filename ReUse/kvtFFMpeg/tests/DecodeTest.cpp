// Decoding of input streams into their filter graphs and the decoders'
// picture buffer pool, on clips generated with Debian's ffmpeg tool. The
// packets are read here and handed to the decoding directly; the frames are
// taken from the graphs' sinks as an encoder would.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/FFmpeg_bufpool.h"
#include "ReUse/kvtFFMpeg/FFmpeg_decode.h"
#include "ReUse/kvtFFMpeg/FFmpeg_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace enginetest;

namespace {

class DecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveFFmpegTool() || !LibrariesReady())
            return;
        media = new TempFolder("decodemedia");
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a",
                   "pcm_s16le", *media / "clip.mkv"});
        // An mp4 with its index in front, cut in the middle of its media data.
        std::string whole = *media / "whole.mp4";
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-movflags",
                   "+faststart", whole});
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(*media / "cut.mp4", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
        // Two mp3 files of different sample rates, one after the other.
        std::string joined;
        for (const char* rate : {"44100", "22050"}) {
            std::string part = *media / (std::string("part") + rate + ".mp3");
            MakeMedia({"-f", "lavfi", "-i", std::string("sine=frequency=440:duration=0.5:sample_rate=") + rate, "-c:a",
                       "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", part});
            std::ifstream partIn(part, std::ios::binary);
            joined.append((std::istreambuf_iterator<char>(partIn)), std::istreambuf_iterator<char>());
        }
        std::ofstream(*media / "rates.mp3", std::ios::binary).write(joined.data(), static_cast<std::streamsize>(joined.size()));
    }
    static void TearDownTestSuite()
    {
        delete media;
        media = nullptr;
    }
    void SetUp() override
    {
        if (!media)
            GTEST_SKIP() << "the ffmpeg tool or the FFmpeg libraries are missing";
        engine.Options().ResetGlobals(&engine.Globals());
    }
    void TearDown() override
    {
        if (media)
            engine.CleanupRun();
    }

    std::string Media(const char* name) const { return *media / name; }
    std::string Out(const char* name) const { return output / name; }
    EngineGlobals& G() { return engine.Globals(); }
    const FFApi& Api() { return engine.Api(); }

    // Opens the files, gives every output stream with a source its simple
    // graph and opens the decoders.
    void Prepare(std::vector<std::string> args)
    {
        Args vector(std::move(args));
        ASSERT_EQ(engine.ParseAndOpenFiles(vector.argc(), vector.argv(), ParseInputsAndOutputs), 0) << log.all;
        for (FilterGraphRecord* graph : G().filterGraphs)
            ASSERT_GE(Api().avfilter_graph_config(graph->graph, nullptr), 0);
        for (OutputStreamRecord* ost : G().outputStreams) {
            ost->encodingNeeded = 1;
            if (ost->filter)
                continue; // fed by a complex graph
            InputStreamRecord* ist = GetSourceInputStream(engine, *ost);
            ASSERT_NE(ist, nullptr);
            ist->decodingNeeded = 1;
            ASSERT_EQ(ConfigureFilterGraph(engine, *NewSimpleFilterGraph(engine, *ist, *ost)), 0) << log.all;
        }
        char error[1024] = "";
        for (size_t i = 0; i < G().inputStreams.size(); ++i)
            ASSERT_EQ(engine.InitInputStream(static_cast<int>(i), error, sizeof(error)), 0) << error;
    }

    struct Output {
        int frames = 0;
        int64_t samples = 0;
        int peak = 0;                 // largest s16 sample
        bool increasing = true;       // pts strictly increasing
        int64_t lastPts = AV_NOPTS_VALUE;
        int64_t firstPts = AV_NOPTS_VALUE;
        int width = 0, height = 0;
    };

    // Takes every frame the sinks hold.
    void Drain()
    {
        AVFrame* frame = Api().av_frame_alloc();
        for (size_t i = 0; i < G().outputStreams.size(); ++i) {
            Output& out = outputs[i];
            while (Api().av_buffersink_get_frame_flags(G().outputStreams[i]->filter->filter, frame, 0) >= 0) {
                out.frames++;
                out.samples += frame->nb_samples;
                out.increasing = out.increasing && (out.lastPts == AV_NOPTS_VALUE || frame->pts > out.lastPts);
                out.lastPts = frame->pts;
                if (out.frames == 1)
                    out.firstPts = frame->pts;
                out.width = frame->width;
                out.height = frame->height;
                if (frame->format == AV_SAMPLE_FMT_S16) {
                    const int16_t* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
                    for (int s = 0; s < frame->nb_samples * frame->ch_layout.nb_channels; ++s)
                        out.peak = std::max(out.peak, std::abs(static_cast<int>(samples[s])));
                }
                Api().av_frame_unref(frame);
            }
        }
        Api().av_frame_free(&frame);
    }

    // Reads every packet, decodes it, then drains the decoders. Returns the
    // number of negative decoding results.
    int DecodeAll()
    {
        outputs.assign(G().outputStreams.size(), Output());
        int errors = 0;
        AVPacket* pkt = Api().av_packet_alloc();
        for (InputFileRecord* file : G().inputFiles) {
            while (Api().av_read_frame(file->context, pkt) >= 0) {
                InputStreamRecord& ist = *G().inputStreams[file->firstStreamIndex + pkt->stream_index];
                if (ist.decodingNeeded && engine.ProcessInputPacket(ist, pkt) < 0)
                    errors++;
                Api().av_packet_unref(pkt);
                Drain();
            }
        }
        Api().av_packet_free(&pkt);
        for (InputStreamRecord* ist : G().inputStreams) {
            if (ist->decodingNeeded && engine.ProcessInputPacket(*ist, nullptr) < 0)
                errors++;
        }
        Drain();
        return errors;
    }

    static TempFolder* media;
    TempFolder output{"decodeout"};
    CFFMpeg engine;
    LogCapture log{engine};
    std::vector<Output> outputs;
};

TempFolder* DecodeTest::media = nullptr;

} // namespace

TEST_F(DecodeTest, AClipDecodesEveryFrameWithRisingTimestamps)
{
    Prepare({"-y", "-i", Media("clip.mkv"), "-c:v", "mpeg4", "-s", "160x120", "-c:a", "pcm_s16le", Out("o.mkv")});
    EXPECT_EQ(DecodeAll(), 0) << log.all;
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].frames, 50);
    EXPECT_TRUE(outputs[0].increasing);
    EXPECT_EQ(outputs[0].width, 160);
    EXPECT_EQ(outputs[0].height, 120);
    EXPECT_EQ(outputs[1].samples, 88200);
    EXPECT_TRUE(outputs[1].increasing);

    // The input stream's clock ends at the clip's length (microseconds).
    const InputStreamRecord& video = *G().inputStreams[0];
    EXPECT_NEAR(static_cast<double>(video.nextPts), 2000000.0, 1000.0);
    const InputStreamRecord& audio = *G().inputStreams[1];
    EXPECT_NEAR(static_cast<double>(audio.nextPts), 2000000.0, 30000.0);
}

TEST_F(DecodeTest, SoundFramesFollowTheDecodersTimestampsOrElseThePackets)
{
    // Packets without dts whose pts start half a second before zero: the
    // decoder hands the negative times on, which count as absent, so each
    // frame takes its own packet's pts (not the stream's running dts, which
    // starts at zero); frames with a time of their own set the stream's.
    Prepare({"-y", "-i", Media("clip.mkv"), "-vn", "-c:a", "pcm_s16le", Out("a.wav")});
    InputStreamRecord& sound = *G().inputStreams[1];
    ASSERT_EQ(sound.stream->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    const int64_t shift = Api().av_rescale_q(500000, AVRational{1, AV_TIME_BASE}, sound.stream->time_base);
    outputs.assign(G().outputStreams.size(), Output());
    AVPacket* pkt = Api().av_packet_alloc();
    int64_t lastPacketPts = AV_NOPTS_VALUE, streamPts = 0, streamNextPts = 0;
    while (Api().av_read_frame(G().inputFiles[0]->context, pkt) >= 0) {
        if (pkt->stream_index == sound.stream->index) {
            pkt->pts -= shift;
            pkt->dts = AV_NOPTS_VALUE;
            lastPacketPts = pkt->pts;
            EXPECT_EQ(engine.ProcessInputPacket(sound, pkt), 0);
            streamPts = sound.pts;
            streamNextPts = sound.nextPts;
            Drain();
        }
        Api().av_packet_unref(pkt);
    }
    Api().av_packet_free(&pkt);
    EXPECT_EQ(engine.ProcessInputPacket(sound, nullptr), 0);
    Drain();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].samples, 88200);
    EXPECT_TRUE(outputs[0].increasing);
    EXPECT_EQ(outputs[0].firstPts, -22050) << "half a second of samples before zero";
    // The last frame had a time of its own: the stream's clock moved to its
    // end (not to the two seconds of samples counted from zero).
    const int64_t lastStart = Api().av_rescale_q(lastPacketPts, sound.stream->time_base, AVRational{1, AV_TIME_BASE});
    EXPECT_EQ(streamPts, streamNextPts);
    EXPECT_GT(streamNextPts, lastStart);
    EXPECT_NEAR(static_cast<double>(streamNextPts), 1500000.0, 30000.0);
}

TEST_F(DecodeTest, APassedOnPictureWithoutDurationAdvancesByTheFrameRateWhenOneIsKnown)
{
    // The pictures are read but not decoded, as for a stream copy (only
    // the sound is mapped here, so nothing is written).
    // Packets without duration or dts move the stream's clock by one frame
    // of the stream's rate, so that later packets do not share a time; with
    // no rate known anywhere the clock stays where it is.
    Prepare({"-y", "-i", Media("clip.mkv"), "-map", "0:a", "-c:a", "pcm_s16le", Out("a.wav")});
    InputStreamRecord& pictures = *G().inputStreams[0];
    ASSERT_EQ(pictures.stream->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    ASSERT_FALSE(pictures.decodingNeeded);
    pictures.stream->discard = AVDISCARD_DEFAULT; // read its packets all the same
    AVPacket* pkt = Api().av_packet_alloc();
    std::vector<int64_t> clock;
    while (Api().av_read_frame(G().inputFiles[0]->context, pkt) >= 0) {
        if (pkt->stream_index == pictures.stream->index) {
            pkt->duration = 0;
            if (!clock.empty())
                pkt->dts = AV_NOPTS_VALUE;
            EXPECT_EQ(engine.ProcessInputPacket(pictures, pkt), 0);
            clock.push_back(pictures.nextDts);
        }
        Api().av_packet_unref(pkt);
        if (clock.size() == 5)
            break;
    }
    ASSERT_EQ(clock.size(), 5u);
    for (size_t i = 1; i < clock.size(); ++i)
        EXPECT_EQ(clock[i] - clock[i - 1], 40000) << i;

    pictures.decoderContext->framerate = AVRational{0, 1};
    pictures.decoderContext->time_base = AVRational{0, 1};
    pictures.stream->avg_frame_rate = AVRational{0, 1};
    pictures.stream->r_frame_rate = AVRational{0, 1};
    ASSERT_GE(Api().av_read_frame(G().inputFiles[0]->context, pkt), 0);
    while (pkt->stream_index != pictures.stream->index) {
        Api().av_packet_unref(pkt);
        ASSERT_GE(Api().av_read_frame(G().inputFiles[0]->context, pkt), 0);
    }
    pkt->duration = 0;
    pkt->dts = AV_NOPTS_VALUE;
    const int64_t before = pictures.nextDts;
    EXPECT_EQ(engine.ProcessInputPacket(pictures, pkt), 0);
    EXPECT_EQ(pictures.nextDts, before);
    Api().av_packet_free(&pkt);
}

TEST_F(DecodeTest, VolumeOptionsScaleTheDecodedSound)
{
    struct Case {
        std::vector<std::string> options;
        double ratio;
    } cases[] = {
        {{}, 1.0},
        {{"-af", "volume=0.5"}, 0.5},
        {{"-vol", "128"}, 0.5},
    };
    int reference = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-y", "-i", Media("clip.mkv"), "-vn", "-c:a", "pcm_s16le"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Out("a.wav"));
        Prepare(args);
        EXPECT_EQ(DecodeAll(), 0) << log.all;
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].samples, 88200);
        if (!reference)
            reference = outputs[0].peak;
        ASSERT_GT(reference, 1000);
        EXPECT_NEAR(outputs[0].peak, reference * c.ratio, 2.0);
        engine.CleanupRun();
    }
}

TEST_F(DecodeTest, ASampleRateChangeRebuildsTheGraph)
{
    Prepare({"-y", "-i", Media("rates.mp3"), "-ar", "44100", "-c:a", "pcm_s16le", Out("a.wav")});
    EXPECT_EQ(DecodeAll(), 0) << log.all;
    EXPECT_TRUE(log.Has("Input stream #0:0 frame changed from rate:44100 fmt:fltp ch:1 chl:mono to rate:22050 "
                        "fmt:fltp ch:1 chl:mono\n"))
        << log.all;
    ASSERT_EQ(outputs.size(), 1u);
    // Both halves come out at the encoder's rate: one second and the mp3
    // padding (unconverted, the second half would count half as many samples).
    EXPECT_GT(outputs[0].samples, 44100);
    EXPECT_LT(outputs[0].samples, 44100 * 5 / 4);
    EXPECT_EQ(G().inputStreams[0]->resampleSampleRate, 22050);
    EXPECT_EQ(Api().av_buffersink_get_sample_rate(G().outputStreams[0]->filter->filter), 44100);
}

TEST_F(DecodeTest, ACutFileDecodesWhatItHasWithoutFailing)
{
    Prepare({"-y", "-i", Media("cut.mp4"), "-c:v", "mpeg4", "-c:a", "pcm_s16le", Out("o.mkv")});
    DecodeAll();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_GT(outputs[0].frames, 5);
    EXPECT_LT(outputs[0].frames, 50);
    EXPECT_TRUE(outputs[0].increasing);
    EXPECT_GT(outputs[1].samples, 0);
    EXPECT_LT(outputs[1].samples, 88200);
}

TEST_F(DecodeTest, DecodedPicturesComeFromTheStreamsPool)
{
    // One decoding thread, so that the decoder holds few pictures itself.
    Prepare({"-y", "-threads", "1", "-i", Media("clip.mkv"), "-an", "-c:v", "mpeg4", Out("o.mkv")});
    InputStreamRecord& video = *G().inputStreams[0];
    ASSERT_TRUE(video.directRendering);
    PictureBufferPool* pool = video.bufferPool.Get();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(DecodeAll(), 0) << log.all;
    EXPECT_EQ(outputs[0].frames, 50);
    // 50 pictures, a handful of buffers: each came back and was reused.
    EXPECT_GT(pool->allocated, 0);
    EXPECT_LE(pool->allocated, 4);
    EXPECT_GE(FreeBufferCount(*pool), pool->allocated - 2);
}

TEST_F(DecodeTest, FrameThreadsTakeAndReturnPoolPicturesThemselves)
{
    // Each decoding thread works on one picture and the references it
    // needs; a picture released by a thread goes straight back to the pool
    // rather than waiting for the next packet, so the pool grows with the
    // threads by about one picture each, not two.
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        Prepare({"-y", "-threads", std::to_string(threads), "-i", Media("clip.mkv"), "-an", "-c:v", "mpeg4",
                 Out("o.mkv")});
        PictureBufferPool* pool = G().inputStreams[0]->bufferPool.Get();
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(DecodeAll(), 0) << log.all;
        EXPECT_EQ(outputs[0].frames, 50);
        EXPECT_TRUE(outputs[0].increasing);
        EXPECT_LE(pool->allocated, threads + 3);
        engine.CleanupRun();
    }
}

TEST_F(DecodeTest, PoolBuffersAreReusedReplacedAndOutliveThePool)
{
    Prepare({"-y", "-i", Media("clip.mkv"), "-an", "-c:v", "mpeg4", Out("o.mkv")});
    const FFApi& api = Api();
    AVCodecContext* context = api.avcodec_alloc_context3(api.avcodec_find_decoder(AV_CODEC_ID_MPEG4));
    ScopeExit freeContext([&] { api.avcodec_free_context(&context); });
    PictureBufferPool* pool = NewBufferPool(api);
    context->opaque = pool;
    AVFrame* frame = api.av_frame_alloc();
    ScopeExit freeFrame([&] { api.av_frame_free(&frame); });
    auto get = [&](int width, int height) {
        frame->width = width;
        frame->height = height;
        frame->format = AV_PIX_FMT_YUV420P;
        return PoolGetBuffer(context, frame, 0);
    };

    ASSERT_EQ(get(64, 48), 0);
    uint8_t* first = frame->data[0];
    EXPECT_EQ(frame->linesize[0] % 32, 0);
    EXPECT_GE(frame->linesize[0], 64);
    EXPECT_NE(frame->data[1], nullptr);
    std::memset(frame->data[0], 1, static_cast<size_t>(frame->linesize[0]) * 48);
    api.av_frame_unref(frame);
    EXPECT_EQ(FreeBufferCount(*pool), 1);

    ASSERT_EQ(get(64, 48), 0);
    EXPECT_EQ(frame->data[0], first);
    EXPECT_EQ(FreeBufferCount(*pool), 0);
    api.av_frame_unref(frame);

    ASSERT_EQ(get(128, 96), 0); // another size: the old buffer is replaced
    EXPECT_EQ(pool->allocated, 1);
    EXPECT_GE(frame->linesize[0], 128);

    EXPECT_EQ(get(0, 48), -1);

    // Closing the pool while a picture still holds a buffer: the buffer stays
    // valid and is freed when the picture lets go.
    PictureBufferPool* closing = pool;
    FreeBufferPool(closing);
    EXPECT_EQ(closing, nullptr);
    std::memset(frame->data[0], 2, static_cast<size_t>(frame->linesize[0]) * 96);
    api.av_frame_unref(frame);
}

TEST_F(DecodeTest, SubtitlesFeedTheirCanvasToAGraph)
{
    std::string subtitles = Out("text.srt");
    std::ofstream(subtitles) << "1\n00:00:00,100 --> 00:00:00,300\nHello\n\n2\n00:00:00,500 --> 00:00:00,900\nAgain\n\n";
    Prepare({"-y", "-i", subtitles, "-filter_complex", "[0:s]null[o]", "-map", "[o]", "-c:v", "mpeg4", Out("s.mkv")});
    EXPECT_EQ(DecodeAll(), 0) << log.all;
    // Text subtitles are not drawn, but the canvas still goes out for each.
    EXPECT_TRUE(log.Has("sub2video: non-bitmap subtitle\n")) << log.all;
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_GE(outputs[0].frames, 2);
    EXPECT_EQ(outputs[0].width, 720);
    EXPECT_TRUE(outputs[0].increasing);
}

TEST_F(DecodeTest, ACutFileTranscodesWithItsErrorsLogged)
{
    Args args{"-y", "-i", Media("cut.mp4"), "-c:v", "mpeg4", "-c:a", "pcm_s16le", Out("cut.mkv")};
    EXPECT_EQ(engine.Main(args.argc(), args.argv()), 0) << log.all;
    EXPECT_TRUE(log.Has("partial file\n")) << log.all;
    EXPECT_GT(fs::file_size(Out("cut.mkv")), 10000u);
}
