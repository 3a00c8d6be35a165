// Filter graphs: simple graphs between a decoder and an encoder, complex
// graphs of -filter_complex, the conversion filters that fit the encoder and
// the encoder format choices, on a clip generated with Debian's ffmpeg tool.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/FFmpeg_decode.h"
#include "ReUse/kvtFFMpeg/FFmpeg_filter.h"

#include <fstream>

using namespace enginetest;

namespace {

// Each test turns a command line into engine records with Open, has the filter graph built, and
// then asks the graph's buffer sink what would reach the encoder. Simple graphs exist only after
// ConfigureSimple, which must follow a successful Open; complex graphs are already in the globals
// when Open returns. The clip is shared by the whole suite, while the engine, its log and the
// output folder are new for each test. Index 0 in the globals means the first stream or graph of
// the current run, so a test that opens several command lines has to clean up between them.
class FilterGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Leaving early keeps media null, and SetUp reads that as the sign to skip.
        if (!HaveFFmpegTool() || !LibrariesReady())
            return;
        media = new TempFolder("filtermedia");
        // Stream 0:0 is the 320x240 video (0.4 s at 25 fps, so 10 frames) and stream 0:1 the 44100
        // Hz audio. The sine source is mono; -ac 2 makes it stereo, which the channel mapping test
        // needs. The stream specifiers and sizes in the tests below depend on these values.
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.4", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=0.4", "-ac", "2", "-c:v", "mpeg4", "-c:a",
                   "pcm_s16le", *media / "clip.mkv"});
    }
    static void TearDownTestSuite()
    {
        delete media;
        media = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs, which is why it
        // checks media again.
        if (!media)
            GTEST_SKIP() << "the ffmpeg tool or the FFmpeg libraries are missing";
        engine.Options().ResetGlobals(&engine.Globals());
    }
    void TearDown() override
    {
        if (media)
            engine.CleanupRun();
    }

    std::string Clip() const { return *media / "clip.mkv"; }
    std::string Out(const char* name) const { return output / name; }
    int Open(std::vector<std::string> args)
    {
        // The argument holder is local, so argv lives only until Open returns.
        Args vector(std::move(args));
        return engine.ParseAndOpenFiles(vector.argc(), vector.argv(), ParseInputsAndOutputs);
    }
    EngineGlobals& G() { return engine.Globals(); }
    const FFApi& Api() { return engine.Api(); }

    // Builds and configures the simple graph of output stream i.
    int ConfigureSimple(size_t i)
    {
        // Follows the output stream back to the input stream that feeds it and joins the two with
        // a new graph record. Call it once per opened output; to rebuild a graph, pass the
        // existing record to ConfigureFilterGraph, as the async test does.
        OutputStreamRecord& ost = *G().outputStreams[i];
        InputStreamRecord* ist = GetSourceInputStream(engine, ost);
        EXPECT_NE(ist, nullptr);
        FilterGraphRecord* graph = NewSimpleFilterGraph(engine, *ist, ost);
        return ConfigureFilterGraph(engine, *graph);
    }
    // The sink is looked up on each call instead of being kept, so it follows a graph that has
    // been configured again.
    AVFilterContext* Sink(size_t i) { return G().outputStreams[i]->filter->filter; }
    // Compares instance names, not filter types, and the whole name must match: a scale filter
    // written by the user does not count as "scaler for output stream 0:0".
    bool GraphHas(const FilterGraphRecord& graph, const std::string& name)
    {
        for (unsigned i = 0; i < graph.graph->nb_filters; ++i) {
            if (name == graph.graph->filters[i]->name)
                return true;
        }
        return false;
    }

    static TempFolder* media;
    // Members are destroyed in reverse order: the log capture goes before the engine it listens
    // to, and the engine goes before the folder that holds its output files.
    TempFolder output{"filterout"};
    CFFMpeg engine;
    LogCapture log{engine};
};

TempFolder* FilterGraphTest::media = nullptr;

} // namespace

TEST_F(FilterGraphTest, SimpleVideoGraphsGiveTheSizeAskedFor)
{
    struct Case {
        std::vector<std::string> options;
        int width, height;
        const char* scaler; // instance of the encoder-size scaler, or ""
    } cases[] = {
        {{}, 320, 240, ""},
        {{"-vf", "scale=160:120"}, 160, 120, ""},
        {{"-s", "64x48"}, 64, 48, "scaler for output stream 0:0"},
        {{"-vf", "crop=100:80", "-s", "200x160"}, 200, 160, "scaler for output stream 0:0"},
    };
    // The last case shows the order of the filters. The user's crop to 100x80 runs first and the
    // -s scaler after it, so the sink reports 200x160; the other way round it would report 100x80.
    for (const Case& c : cases) {
        // Without audio the video is output stream 0, the index used by ConfigureSimple and Sink
        // below.
        std::vector<std::string> args = {"-y", "-i", Clip(), "-an"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Out("v.mkv"));
        ASSERT_EQ(Open(args), 0) << log.all;
        ASSERT_EQ(ConfigureSimple(0), 0) << log.all;
        EXPECT_EQ(Api().av_buffersink_get_w(Sink(0)), c.width);
        EXPECT_EQ(Api().av_buffersink_get_h(Sink(0)), c.height);
        // mpeg4 takes yuv420p only: the format filter is always there.
        EXPECT_EQ(Api().av_buffersink_get_format(Sink(0)), AV_PIX_FMT_YUV420P);
        const FilterGraphRecord& graph = *G().filterGraphs[0];
        EXPECT_TRUE(GraphHas(graph, "graph 0 input from stream 0:0"));
        EXPECT_TRUE(GraphHas(graph, "output stream 0:0"));
        EXPECT_EQ(GraphHas(graph, "scaler for output stream 0:0"), *c.scaler != 0);
        EXPECT_EQ(graph.reconfiguration, 1);
        // Empties the records so that index 0 belongs to the next case. TearDown calls this once
        // more after the last case, so a repeated cleanup has to work.
        engine.CleanupRun();
    }
}

TEST_F(FilterGraphTest, SimpleAudioGraphsTakeTheEncoderFormats)
{
    // The clip is 44100 Hz stereo, so 22050 Hz and one channel can reach the sink only if the
    // graph converts to what the encoder was asked for.
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-vn", "-ar", "22050", "-ac", "1", "-c:a", "mp2", Out("a.mkv")}), 0) << log.all;
    ASSERT_EQ(ConfigureSimple(0), 0) << log.all;
    EXPECT_EQ(Api().av_buffersink_get_sample_rate(Sink(0)), 22050);
    EXPECT_EQ(Api().av_buffersink_get_format(Sink(0)), AV_SAMPLE_FMT_S16);
    AVChannelLayout layout{};
    ASSERT_EQ(Api().av_buffersink_get_ch_layout(Sink(0), &layout), 0);
    EXPECT_EQ(layout.nb_channels, 1);
    EXPECT_TRUE(GraphHas(*G().filterGraphs[0], "audio format for output stream 0:0"));
}

TEST_F(FilterGraphTest, AsyncAndVolumeInsertTheirFilters)
{
    // The volume is given in 256ths: 128 / 256 = 0.5, the value in the forwarded filter text
    // below. The filters are named after input stream 0:1 because the audio is the clip's second
    // stream.
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-vn", "-async", "1", "-vol", "128", Out("a.wav")}), 0) << log.all;
    ASSERT_EQ(ConfigureSimple(0), 0) << log.all;
    EXPECT_TRUE(log.Has("-async is forwarded to lavfi similarly to -af "
                        "aresample=async=1:min_hard_comp=0.100000:first_pts=0.\n"))
        << log.all;
    EXPECT_TRUE(log.Has("-vol has been deprecated. Use the volume audio filter instead.\n"));
    EXPECT_TRUE(log.Has("-vol is forwarded to lavfi similarly to -af volume=0.500000.\n"));
    FilterGraphRecord& graph = *G().filterGraphs[0];
    EXPECT_TRUE(GraphHas(graph, "graph 0 aresample for input stream 0:1"));
    EXPECT_TRUE(GraphHas(graph, "graph 0 volume for input stream 0:1"));

    // A rebuild keeps the records and no longer asks for the first pts.
    log.all.clear();
    // Kept to show that the rebuild reuses the same output record, since the output stream also
    // refers to it.
    OutputFilterRecord* output = graph.outputs[0];
    ASSERT_EQ(ConfigureFilterGraph(engine, graph), 0) << log.all;
    EXPECT_EQ(graph.outputs[0], output);
    // The full stop right after 0.100000 is what proves that first_pts is gone; the first build
    // has a colon there. The log was cleared first so that the earlier message cannot be found.
    EXPECT_TRUE(log.Has("aresample=async=1:min_hard_comp=0.100000.\n")) << log.all;
}

TEST_F(FilterGraphTest, MappedChannelsGoThroughAPanFilter)
{
    // The values are file.stream.channel, and the order of the options gives the output channels.
    // Input channel 1 comes first and becomes c0, channel 0 becomes c1, so the channels are
    // swapped and a plain pass-through would not match. 0x3 is the stereo mask, front left 1 plus
    // front right 2.
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-vn", "-map_channel", "0.1.1", "-map_channel", "0.1.0", Out("a.wav")}), 0)
        << log.all;
    ASSERT_EQ(ConfigureSimple(0), 0) << log.all;
    EXPECT_TRUE(log.Has("-map_channel is forwarded to lavfi similarly to -af pan=0x3|c0=c1|c1=c0.\n")) << log.all;
    EXPECT_TRUE(GraphHas(*G().filterGraphs[0], "pan"));
    AVChannelLayout layout{};
    ASSERT_EQ(Api().av_buffersink_get_ch_layout(Sink(0), &layout), 0);
    EXPECT_EQ(layout.nb_channels, 2);
}

TEST_F(FilterGraphTest, ASubtitleStreamOnAVideoPadGetsACanvas)
{
    std::string subtitles = Out("text.srt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Open reads it.
    std::ofstream(subtitles) << "1\n00:00:00,100 --> 00:00:00,300\nHello\n\n";
    // The null filter has video pads, so the subtitle stream has to be turned into pictures before
    // it can enter the graph.
    ASSERT_EQ(Open({"-y", "-i", subtitles, "-filter_complex", "[0:s]null[o]", "-map", "[o]", "-c:v", "mpeg4",
                    Out("s.mkv")}),
              0)
        << log.all;
    // The SRT input has neither a picture size nor a video stream beside it, and the canvas is
    // then 720x576.
    EXPECT_TRUE(log.Has("sub2video: using 720x576 canvas\n")) << log.all;
    const InputStreamRecord& ist = *G().inputStreams[0];
    ASSERT_NE(ist.sub2video.frame, nullptr);
    EXPECT_EQ(ist.sub2video.width, 720);
    EXPECT_EQ(ist.sub2video.height, 576);
    EXPECT_EQ(ist.resamplePixFmt, AV_PIX_FMT_BGRA);
    // Link sizes are settled by avfilter_graph_config. Open built this complex graph but the sink
    // is read only after this call.
    ASSERT_GE(Api().avfilter_graph_config(G().filterGraphs[0]->graph, nullptr), 0);
    EXPECT_EQ(Api().av_buffersink_get_w(Sink(0)), 720);
}

TEST_F(FilterGraphTest, ASimpleGraphNeedsOneInputAndOneOutput)
{
    // The split filter has one input and two outputs. Open accepts it, because the pads are
    // counted only when the graph is built.
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-an", "-vf", "split", Out("v.mkv")}), 0) << log.all;
    EXPECT_EQ(ConfigureSimple(0), AVERROR(EINVAL));
    EXPECT_TRUE(log.Has("Simple filtergraph 'split' does not have exactly one input and output.\n")) << log.all;
}

TEST_F(FilterGraphTest, AComplexGraphFeedsALabelledOutput)
{
    // Input streams are numbered across files: 0 and 1 are the video and audio of the first input,
    // 2 and 3 those of the second. [1:v] is therefore inputStreams[2].
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-i", Clip(), "-filter_complex", "[0:v][1:v]overlay=10:10[pip]", "-map",
                    "[pip]", Out("pip.mkv")}),
              0)
        << log.all;
    ASSERT_EQ(G().filterGraphs.size(), 1u);
    FilterGraphRecord& graph = *G().filterGraphs[0];
    ASSERT_EQ(graph.inputs.size(), 2u);
    EXPECT_EQ(graph.inputs[0]->inputStream, G().inputStreams[0]);
    EXPECT_EQ(graph.inputs[1]->inputStream, G().inputStreams[2]);
    // The parser names the filter by type and position, Parsed_overlay_0, and the pad name follows
    // the colon.
    EXPECT_EQ(graph.inputs[0]->name, "Parsed_overlay_0:main");
    EXPECT_EQ(graph.inputs[1]->name, "Parsed_overlay_0:overlay");
    EXPECT_EQ(G().inputStreams[0]->discard, 0);
    EXPECT_EQ(G().inputStreams[1]->discard, 1); // the audio is not used
    EXPECT_TRUE(G().inputStreams[2]->decodingNeeded);
    EXPECT_TRUE(IsFilterGraphInput(graph, *G().inputStreams[2]));
    EXPECT_FALSE(IsFilterGraphInput(graph, *G().inputStreams[1]));

    ASSERT_EQ(graph.outputs.size(), 1u);
    // Only the mapped label makes an output stream; with -map given, the clips' audio is not
    // added.
    ASSERT_EQ(G().outputStreams.size(), 1u);
    EXPECT_EQ(graph.outputs[0]->outputStream, G().outputStreams[0]);
    // No loose graph end is left once the label is bound to its output stream.
    EXPECT_EQ(graph.outputs[0]->pendingInOut, nullptr);
    ASSERT_GE(Api().avfilter_graph_config(graph.graph, nullptr), 0);
    // Overlay keeps the size of its main input. The second picture, moved by 10:10, is cut at the
    // edge and does not enlarge the result.
    EXPECT_EQ(Api().av_buffersink_get_w(Sink(0)), 320);
    EXPECT_EQ(Api().av_buffersink_get_h(Sink(0)), 240);

    // Configured again (after an input change) the output stays bound.
    ASSERT_EQ(ConfigureFilterGraph(engine, graph), 0) << log.all;
    // A rebuild must reuse the records and not append to them. This time the sink can be read at
    // once, without a separate avfilter_graph_config call.
    EXPECT_EQ(graph.inputs.size(), 2u);
    EXPECT_EQ(graph.outputs.size(), 1u);
    EXPECT_EQ(Api().av_buffersink_get_w(Sink(0)), 320);
}

TEST_F(FilterGraphTest, BadComplexInputsEndTheRun)
{
    // Only file 0 is given, so index 2 is out of range, and the clip has no subtitles. In the
    // third case 0:v does exist, but anull takes audio, so the pad's media type must match too. In
    // the last one the single video stream serves overlay's pad 0 and nothing is left for pad 1.
    struct Case {
        const char* graph;
        const char* message;
    } cases[] = {
        {"[2:v]null[o]", "Invalid file index 2 in filtergraph description [2:v]null[o].\n"},
        {"[0:s]null[o]", "Stream specifier ':s' in filtergraph description [0:s]null[o] matches no streams.\n"},
        {"[0:v]null[o];[0:v]anull[p]", "Stream specifier ':v' in filtergraph description [0:v]null[o];[0:v]anull[p] "
                                       "matches no streams.\n"},
        {"overlay[o]", "Cannot find a matching stream for unlabeled input pad 1 on filter Parsed_overlay_0\n"},
    };
    for (const Case& c : cases) {
        // Without this a message from an earlier case could satisfy the check. There is no
        // CleanupRun here, so each Open directly follows a failed one.
        log.all.clear();
        int ret = Open({"-y", "-i", Clip(), "-filter_complex", c.graph, "-map", "[o]", Out("bad.mkv")});
        EXPECT_LT(ret, 0) << c.graph;
        EXPECT_TRUE(log.Has(c.message)) << c.graph << "\n" << log.all;
    }
}

TEST_F(FilterGraphTest, EncoderFormatsAreChosenFromTheEncoderLists)
{
    // The run supplies output stream 0 for the checks at the end of this test; the earlier ones
    // use contexts of their own.
    ASSERT_EQ(Open({"-y", "-i", Clip(), "-an", "-c:v", "mpeg4", Out("v.mkv")}), 0) << log.all;
    const AVCodec* mpeg4 = Api().avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* mjpeg = Api().avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    // This context is also passed together with the mpeg4 encoder; the codec argument decides
    // which format list is searched.
    AVCodecContext* context = Api().avcodec_alloc_context3(mjpeg);
    ScopeExit freeContext([&] { Api().avcodec_free_context(&context); });

    EXPECT_EQ(ChoosePixelFormat(engine, mpeg4, context, AV_PIX_FMT_YUV420P), AV_PIX_FMT_YUV420P);
    EXPECT_FALSE(log.Has("Incompatible pixel format"));
    EXPECT_EQ(ChoosePixelFormat(engine, mpeg4, context, AV_PIX_FMT_RGB24), AV_PIX_FMT_YUV420P);
    EXPECT_TRUE(log.Has("Incompatible pixel format 'rgb24' for codec 'mpeg4', auto-selecting format 'yuv420p'\n"));
    // MJPEG with a relaxed strictness takes its full-range list.
    context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    EXPECT_EQ(ChoosePixelFormat(engine, mjpeg, context, AV_PIX_FMT_YUVJ422P), AV_PIX_FMT_YUVJ422P);
    // yuv444p is not in the list and is replaced by yuvj420p, which is also the list's first
    // entry, as the check near the end shows.
    EXPECT_EQ(ChoosePixelFormat(engine, mjpeg, context, AV_PIX_FMT_YUV444P), AV_PIX_FMT_YUVJ420P);
    EXPECT_TRUE(log.Has("Incompatible pixel format 'yuv444p' for codec 'mjpeg', auto-selecting format 'yuvj420p'\n"));

    const AVCodec* mp2 = Api().avcodec_find_encoder(AV_CODEC_ID_MP2);
    AVCodecContext* audio = Api().avcodec_alloc_context3(mp2);
    ScopeExit freeAudio([&] { Api().avcodec_free_context(&audio); });
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // The choice is written back into the context, unlike ChoosePixelFormat, which returns it.
    ChooseSampleFormat(engine, mp2, audio);
    EXPECT_EQ(audio->sample_fmt, AV_SAMPLE_FMT_S16);
    EXPECT_TRUE(log.Has("Incompatible sample format 'fltp' for codec 'mp2', auto-selecting format 's16'\n"));

    OutputStreamRecord& ost = *G().outputStreams[0];
    EXPECT_EQ(PixelFormatsForOutput(engine, ost), "yuv420p");
    ost.encoder = mjpeg;
    // The first two names and the bar take 8 + 1 + 8 = 17 characters. Only this prefix is
    // compared, so further entries in the encoder's list do not matter.
    EXPECT_EQ(PixelFormatsForOutput(engine, ost).substr(0, 17), "yuvj420p|yuvj422p");
    // A format already set on the encoder context wins: it is returned alone in place of the
    // encoder's list.
    ost.encoderContext->pix_fmt = AV_PIX_FMT_YUVJ444P;
    EXPECT_EQ(PixelFormatsForOutput(engine, ost), "yuvj444p");
}
