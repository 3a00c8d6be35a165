/*
 * Builds and rebuilds the libavfilter graphs that sit between decoded input streams and the
 * encoders. A graph starts as a record with an input and an output already attached, or as a
 * description whose open pads are bound to streams here. ConfigureFilterGraph then allocates the
 * graph, parses its text, and puts a buffer source on each open input and a sink on each open
 * output, with helper filters chained in between. A described graph takes two steps: its first
 * pass connects the inputs and parks the outputs, which can be connected once they have output
 * streams. The record's reconfiguration flag separates that first pass from later ones, and the
 * encoder settings decide which formats the output end lets through.
 */
#include "FFmpeg_filter.h"

#include "EngineInternal.h"
#include "FFMpeg.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// AV_PIX_FMT_NONE has to stay last in both tables: the loops that walk them stop at it and know no
// length.
const AVPixelFormat kMjpegFormats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                       AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
const AVPixelFormat kLosslessJpegFormats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                              AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                              AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};

// The pixel formats an encoder takes: its own list, or for the JPEG encoders
// with a relaxed strictness the full-range lists.
const AVPixelFormat* EncoderPixelFormats(const AVCodec* encoder, const AVCodecContext* context)
{
    // Null means no known restriction. ChoosePixelFormat then keeps the wanted format, and
    // JoinList gives an empty text, so no format filter is inserted.
    if (!encoder)
        return nullptr;
    // Values below normal are the unofficial and experimental levels. With no context, the
    // encoder's own list is used.
    if (context && context->strict_std_compliance < FF_COMPLIANCE_NORMAL) {
        if (encoder->id == AV_CODEC_ID_MJPEG)
            return kMjpegFormats;
        if (encoder->id == AV_CODEC_ID_LJPEG)
            return kLosslessJpegFormats;
    }
    return encoder->pix_fmts;
}

// "key=value:key=value" of a dictionary, at most 511 characters.
std::string JoinOptions(const FFApi& api, AVDictionary* options)
{
    std::string text;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // back moves on to the next, so this visits the whole dictionary.
    while ((entry = api.av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        text += entry->key;
        text += '=';
        text += entry->value;
        text += ':';
    }
    // Each entry leaves a colon behind it: "a=1:b=2:" becomes "a=1:b=2". An empty dictionary has
    // none to remove, and pop_back on an empty string is undefined.
    if (!text.empty())
        text.pop_back();
    if (text.size() > 511)
        text.resize(511);
    return text;
}

// The printf attribute lets the compiler check the arguments against the format. It stands on a
// separate declaration because GCC does not take it in this place on a definition.
std::string FilterText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FilterText(const char* format, ...)
{
    // vsnprintf ends the text within the buffer, so a result holds at most 511 characters and
    // anything longer is cut off.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Name of a graph input or output: the filter's name, with ":pad" when the
// filter has more than one pad on that side.
std::string LinkName(const FFApi& api, AVFilterInOut* link, bool input)
{
    // An overlay filter has two inputs, so its first one is named like "Parsed_overlay_0:main",
    // while a filter with a single input gives just its own name.
    AVFilterContext* filter = link->filter_ctx;
    const unsigned pads = input ? filter->nb_inputs : filter->nb_outputs;
    std::string name = filter->name ? filter->name : "";
    if (pads > 1) {
        const char* pad = api.avfilter_pad_get_name(input ? filter->input_pads : filter->output_pads, link->pad_idx);
        name += ':';
        name += pad ? pad : "";
    }
    return name;
}

// Creates a filter in the graph and links last (pad) to it; last becomes the new filter.
int InsertFilter(const FFApi& api, AVFilterGraph* graph, const char* filterName, const std::string& instance,
                 const std::string& args, AVFilterContext*& last, unsigned& pad)
{
    AVFilterContext* filter = nullptr;
    int ret = api.avfilter_graph_create_filter(&filter, api.avfilter_get_by_name(filterName), instance.c_str(),
                                               args.c_str(), nullptr, graph);
    if (ret < 0)
        return ret;
    ret = api.avfilter_link(last, pad, filter, 0);
    if (ret < 0)
        return ret;
    last = filter;
    // The chain goes on from the new filter's first output, whatever pad the previous filter was
    // left on.
    pad = 0;
    return 0;
}

// Joins the names of a terminated list with "|".
template <class T, class Terminated, class Name>
std::string JoinList(const T* list, Terminated isEnd, Name name)
{
    std::string text;
    // A null list gives an empty text just as an empty list does, and callers read that as no
    // restriction.
    for (const T* entry = list; entry && !isEnd(*entry); ++entry) {
        if (!text.empty())
            text += '|';
        text += name(*entry);
    }
    return text;
}

} // namespace

// Leaves the description empty, which is how ConfigureFilterGraph recognises a simple graph. The
// records point at each other and at the streams by raw pointer, so both streams must outlive
// their use through the graph.
FilterGraphRecord* NewSimpleFilterGraph(CFFMpeg& engine, InputStreamRecord& ist, OutputStreamRecord& ost)
{
    std::vector<FilterGraphRecord*>& graphs = engine.Globals().filterGraphs;
    auto* graph = new FilterGraphRecord;
    // Taken before the push, so the index equals the graph's position in the global list. Filter
    // instance names use it.
    graph->index = static_cast<int>(graphs.size());
    graphs.push_back(graph);

    auto* output = new OutputFilterRecord;
    output->outputStream = &ost;
    output->graph = graph;
    graph->outputs.push_back(output);
    ost.filter = output;

    auto* input = new InputFilterRecord;
    input->inputStream = &ist;
    input->graph = graph;
    graph->inputs.push_back(input);
    ist.filters.push_back(input);
    return graph;
}

// May be called again on the same record, for instance when the input's format changes: the old
// graph is dropped and everything is built anew from the records. Gives 0 or a negative error, and
// a failed pass leaves the reconfiguration flag as it was.
int ConfigureFilterGraph(CFFMpeg& engine, FilterGraphRecord& fg)
{
    const FFApi& api = engine.Api();
    const bool simple = fg.description.empty();
    const bool first = fg.reconfiguration == 0;
    // Works on a copy. Writing the stream's filter text into fg.description would make a simple
    // graph look like a complex one on the next call.
    std::string description = fg.description;

    // Frees every filter of the previous pass too, so the filter pointers kept in the input and
    // output records are stale until the steps below set them again.
    api.avfilter_graph_free(&fg.graph);
    fg.graph = api.avfilter_graph_alloc();
    if (!fg.graph)
        return AVERROR(ENOMEM);

    if (simple) {
        if (fg.outputs.empty() || !fg.outputs[0]->outputStream)
            return AVERROR(EINVAL);
        OutputStreamRecord& ost = *fg.outputs[0]->outputStream;
        description = ost.filterDescription;
        // The graph releases this string itself with the library's allocator, hence av_strdup and
        // not a pointer into the temporary. It supplies the flags for scalers that libavfilter
        // inserts on its own.
        fg.graph->scale_sws_opts = api.av_strdup(FilterText("flags=0x%X", static_cast<unsigned>(ost.swsFlags)).c_str());
        std::string swr = JoinOptions(api, ost.swrOptions);
        if (!swr.empty())
            api.av_opt_set(fg.graph, "aresample_swr_opts", swr.c_str(), 0);
        fg.resampleOptions = JoinOptions(api, ost.resampleOptions);
        // The pass-through filters give the parser something with one input and one output, so a
        // stream without filters takes the same path as any other.
        if (description.empty())
            description = ost.mediaType == AVMEDIA_TYPE_VIDEO ? "null" : "anull";
    }

    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    // Covers the early returns. avfilter_inout_free sets the pointer to null, so the explicit
    // frees further down do not lead to a second release here.
    ScopeExit freeLinks([&] {
        api.avfilter_inout_free(&inputs);
        api.avfilter_inout_free(&outputs);
    });
    // Hands back the pads the description leaves unconnected as two linked lists, which the caller
    // has to free.
    int ret = api.avfilter_graph_parse2(fg.graph, description.c_str(), &inputs, &outputs);
    if (ret < 0)
        return ret;

    // Exactly one means that the head exists and has no successor. "split", for example, leaves
    // two open outputs and is refused.
    if (simple && (!inputs || inputs->next || !outputs || outputs->next)) {
        engine.Log(AV_LOG_ERROR, "Simple filtergraph '%s' does not have exactly one input and output.\n",
                   description.c_str());
        return AVERROR(EINVAL);
    }

    // BindComplexInput appends a record for each open pad, so running it on a rebuild would add
    // the same inputs twice. Later passes reuse the records of the first.
    if (!simple && first) {
        for (AVFilterInOut* cur = inputs; cur; cur = cur->next)
            BindComplexInput(engine, fg, cur);
    }

    // Records and pads are paired by position. This holds because the same description is parsed
    // into the same order each time.
    size_t index = 0;
    for (AVFilterInOut* cur = inputs; cur; cur = cur->next, ++index) {
        if (index >= fg.inputs.size())
            return AVERROR(EINVAL);
        if ((ret = ConfigureInputFilter(engine, fg, *fg.inputs[index], cur)) < 0)
            return ret;
    }
    api.avfilter_inout_free(&inputs);

    // Here the output streams are expected to be known, so the graph can be completed in one go.
    if (simple || !first) {
        index = 0;
        for (AVFilterInOut* cur = outputs; cur; cur = cur->next, ++index) {
            if (index >= fg.outputs.size())
                return AVERROR(EINVAL);
            if ((ret = ConfigureOutputFilter(engine, fg, *fg.outputs[index], cur)) < 0)
                return ret;
        }
        api.avfilter_inout_free(&outputs);
        // Checks that every pad is linked and settles the formats between filters, so it has to
        // come after all inputs and outputs are attached.
        if ((ret = api.avfilter_graph_config(fg.graph, nullptr)) < 0)
            return ret;
    } else {
        // Each node is cut out of the list and handed to its record through pendingInOut. The list
        // ends up null, so the scope guard does not free nodes that the records still need. The
        // graph itself is not yet configured on return.
        while (AVFilterInOut* cur = outputs) {
            outputs = cur->next;
            cur->next = nullptr;
            auto* output = new OutputFilterRecord;
            output->graph = &fg;
            output->pendingInOut = cur;
            fg.outputs.push_back(output);
        }
    }

    // Besides ending the first pass, this keeps a rebuilt audio input from asking for first_pts=0
    // again.
    fg.reconfiguration = 1;
    return 0;
}

// A labelled pad names its file and stream, while an unlabelled one takes the first unused stream
// of its type. The code after each Fatal call relies on it not returning, since it goes on to use
// the checked index or stream.
void BindComplexInput(CFFMpeg& engine, FilterGraphRecord& fg, AVFilterInOut* in)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    const AVMediaType type = api.avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx);
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        engine.Fatal("Only video and audio filters supported currently.\n");

    InputStreamRecord* ist = nullptr;
    if (in->name) {
        char* rest = nullptr;
        // For the label "1:a:0" this gives file 1, rest is ":a:0" and the specifier becomes "a:0".
        // A label without leading digits reads as file 0 with the whole label as specifier. Base 0
        // also accepts hexadecimal and octal numbers.
        const long fileIndex = std::strtol(in->name, &rest, 0);
        if (fileIndex < 0 || fileIndex >= static_cast<long>(g.inputFiles.size()))
            engine.Fatal("Invalid file index %d in filtergraph description %s.\n", static_cast<int>(fileIndex),
                         fg.description.c_str());
        const InputFileRecord& file = *g.inputFiles[fileIndex];
        AVFormatContext* s = file.context;
        const char* spec = *rest == ':' ? rest + 1 : rest;
        // The loop ends at the first match, so a specifier that fits several streams selects the
        // one with the lowest index.
        for (unsigned i = 0; i < s->nb_streams && !ist; ++i) {
            const AVMediaType streamType = s->streams[i]->codecpar->codec_type;
            // A video pad also accepts a subtitle stream, because PrepareSub2Video gives such a
            // stream a picture canvas.
            if (streamType != type && !(streamType == AVMEDIA_TYPE_SUBTITLE && type == AVMEDIA_TYPE_VIDEO))
                continue;
            const int match = engine.CmdUtils().MatchStreamSpecifier(s, s->streams[i], spec);
            if (match < 0)
                engine.FatalExit(1);
            // inputStreams holds the streams of all files in one list. With firstStreamIndex 3,
            // stream 2 of this file is entry 5.
            if (match > 0)
                ist = g.inputStreams[file.firstStreamIndex + i];
        }
        if (!ist)
            engine.Fatal("Stream specifier '%s' in filtergraph description %s matches no streams.\n", rest,
                         fg.description.c_str());
    } else {
        for (InputStreamRecord* candidate : g.inputStreams) {
            // A set discard flag marks a stream nobody uses yet. It is cleared below, so the next
            // unlabelled pad of this type gets another stream.
            if (candidate->stream->codecpar->codec_type == type && candidate->discard) {
                ist = candidate;
                break;
            }
        }
        if (!ist)
            engine.Fatal("Cannot find a matching stream for unlabeled input pad %d on filter %s\n", in->pad_idx,
                         in->filter_ctx->name);
    }

    // The stream must now be both read and decoded. decodingNeeded is raised rather than set, so
    // uses by several pads add up, and AVDISCARD_NONE asks the demuxer to drop none of its
    // packets.
    ist->discard = 0;
    ist->decodingNeeded++;
    ist->stream->discard = AVDISCARD_NONE;
    auto* input = new InputFilterRecord;
    input->inputStream = ist;
    input->graph = &fg;
    fg.inputs.push_back(input);
    ist->filters.push_back(input);
}

// Goes by the type of the pad, not of the stream, which is what lets a subtitle stream feed a
// video pad.
int ConfigureInputFilter(CFFMpeg& engine, FilterGraphRecord& fg, InputFilterRecord& input, AVFilterInOut* in)
{
    const FFApi& api = engine.Api();
    input.name = LinkName(api, in, true);
    const InputStreamRecord& ist = *input.inputStream;
    switch (api.avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO:
        // A stream without a picture size is configured as sound (a
        // subtitle stream gets its canvas from the video set-up).
        if (!ist.resampleWidth && !ist.resampleHeight && ist.decoderContext &&
            ist.decoderContext->codec_type != AVMEDIA_TYPE_SUBTITLE)
            return ConfigureInputAudioFilter(engine, fg, input, in);
        return ConfigureInputVideoFilter(engine, fg, input, in);
    case AVMEDIA_TYPE_AUDIO:
        return ConfigureInputAudioFilter(engine, fg, input, in);
    default:
        return AVERROR(EINVAL);
    }
}

// Creates the buffer source from the size and pixel format recorded in the stream's resample
// fields, adds the deinterlacer if asked for, and links the result to the open pad.
int ConfigureInputVideoFilter(CFFMpeg& engine, FilterGraphRecord& fg, InputFilterRecord& input, AVFilterInOut* in)
{
    const FFApi& api = engine.Api();
    InputStreamRecord& ist = *input.inputStream;
    AVStream* st = ist.stream;
    AVCodecContext* dec = ist.decoderContext;

    const AVRational timeBase = st->time_base;
    AVRational frameRate = st->r_frame_rate;
    // Prefers the codec's rate when the container's looks inflated. With a codec time base of 1/50
    // and 2 ticks the codec rate is 25; against a container rate of 50 it is below 35, and an
    // average of 25 is off by 0.5, so 25 is used. With an average of 48 the deviation is only 0.04
    // and 50 stays.
    if (dec->ticks_per_frame > 1 && dec->time_base.num > 0 && dec->time_base.den > 0 && frameRate.num > 0) {
        const AVRational codecRate{dec->time_base.den, dec->time_base.num * dec->ticks_per_frame};
        const double rate = av_q2d(frameRate);
        const double average = av_q2d(st->avg_frame_rate);
        if (av_q2d(codecRate) > 0 && av_q2d(codecRate) < 0.7 * rate && std::fabs(1.0 - average / rate) > 0.1)
            frameRate = codecRate;
    }

    // Has to run before the arguments are formatted, because it fills in the size and pixel format
    // they are made of.
    if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        int ret = PrepareSub2Video(engine, ist);
        if (ret < 0)
            return ret;
    }

    // The container's aspect wins over the decoder's when it is set. A zero denominator would not
    // be a valid ratio, so it becomes 0/1, which means unknown.
    AVRational aspect = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : dec->sample_aspect_ratio;
    if (!aspect.den)
        aspect = AVRational{0, 1};

    const int swsFlags = SWS_BILINEAR | ((dec->flags & AV_CODEC_FLAG_BITEXACT) ? SWS_BITEXACT : 0);
    std::string args = FilterText("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d:sws_param=flags=%d",
                              ist.resampleWidth, ist.resampleHeight, ist.resamplePixFmt, timeBase.num, timeBase.den,
                              aspect.num, aspect.den, swsFlags);
    // Left out when unknown, so that no ratio with a zero part is passed to the source.
    if (frameRate.num && frameRate.den)
        args += FilterText(":frame_rate=%d/%d", frameRate.num, frameRate.den);
    std::string name = FilterText("graph %d input from stream %d:%d", fg.index, ist.fileIndex, st->index);

    int ret = api.avfilter_graph_create_filter(&input.filter, api.avfilter_get_by_name("buffer"), name.c_str(),
                                               args.c_str(), nullptr, fg.graph);
    if (ret < 0)
        return ret;
    AVFilterContext* last = input.filter;
    unsigned pad = 0;
    if (engine.Globals().doDeinterlace) {
        // -deinterlace: the libraries' picture deinterlacer is now a filter
        ret = InsertFilter(api, fg.graph, "yadif",
                           FilterText("deinterlacer for input stream %d:%d", ist.fileIndex, st->index), "", last, pad);
        if (ret < 0)
            return ret;
    }
    return api.avfilter_link(last, pad, in->filter_ctx, in->pad_idx);
}

// The chain is abuffer, then aresample for -async, then volume for -vol, then the open pad. Either
// helper is skipped when its option has no effect.
int ConfigureInputAudioFilter(CFFMpeg& engine, FilterGraphRecord& fg, InputFilterRecord& input, AVFilterInOut* in)
{
    const FFApi& api = engine.Api();
    const EngineGlobals& g = engine.Globals();
    InputStreamRecord& ist = *input.inputStream;
    AVCodecContext* dec = ist.decoderContext;

    // A damaged header may claim any rate, and the resampler's filter bank
    // grows with the ratio of the rates (a claimed 134 MHz asks for 400 MB):
    // rates beyond what recorders and studio formats use are refused.
    constexpr int kMaxInputSampleRate = 768000;
    if (dec->sample_rate > kMaxInputSampleRate) {
        engine.Log(AV_LOG_ERROR, "Sample rate %d of input stream %d:%d is beyond %d Hz.\n", dec->sample_rate,
                   ist.fileIndex, ist.stream->index, kMaxInputSampleRate);
        return AVERROR_INVALIDDATA;
    }

    const char* sampleFormat = api.av_get_sample_fmt_name(dec->sample_fmt);
    // A time base of one over the sample rate makes timestamps count samples: at 48000 Hz,
    // timestamp 48000 is one second.
    std::string args = FilterText("time_base=%d/%d:sample_rate=%d:sample_fmt=%s", 1, dec->sample_rate,
                              dec->sample_rate, sampleFormat ? sampleFormat : "none");
    // The mask is valid only for the native channel order. Other layouts are described by their
    // channel count alone.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        args += FilterText(":channel_layout=0x%" PRIx64, dec->ch_layout.u.mask);
    else
        args += FilterText(":channels=%d", dec->ch_layout.nb_channels);
    std::string name = FilterText("graph %d input from stream %d:%d", fg.index, ist.fileIndex, ist.stream->index);

    int ret = api.avfilter_graph_create_filter(&input.filter, api.avfilter_get_by_name("abuffer"), name.c_str(),
                                               args.c_str(), nullptr, fg.graph);
    if (ret < 0)
        return ret;
    AVFilterContext* last = input.filter;
    unsigned pad = 0;

    if (g.audioSyncMethod > 0) {
        std::string resample = FilterText("async=%d", g.audioSyncMethod);
        if (static_cast<double>(g.audioDriftThreshold) != 0.1)
            resample += FilterText(":min_hard_comp=%f", static_cast<double>(g.audioDriftThreshold));
        // Makes the resampler start the output at timestamp 0 by filling or trimming. A graph
        // rebuilt in mid-stream must not do this, or the time already played would be filled with
        // silence.
        if (!fg.reconfiguration)
            resample += ":first_pts=0";
        if (resample.size() > 255)
            resample.resize(255);
        engine.Log(AV_LOG_INFO, "-async is forwarded to lavfi similarly to -af aresample=%s.\n", resample.c_str());
        ret = InsertFilter(api, fg.graph, "aresample",
                           FilterText("graph %d %s for input stream %d:%d", fg.index, "aresample", ist.fileIndex,
                                  ist.stream->index),
                           resample, last, pad);
        if (ret < 0)
            return ret;
    }

    // 256 stands for unchanged volume, so 128 is passed on as 0.500000 and 512 as 2.000000.
    if (g.audioVolume != 256) {
        engine.Log(AV_LOG_WARNING, "-vol has been deprecated. Use the volume audio filter instead.\n");
        std::string volume = FilterText("%f", g.audioVolume / 256.0);
        engine.Log(AV_LOG_INFO, "-vol is forwarded to lavfi similarly to -af volume=%s.\n", volume.c_str());
        ret = InsertFilter(api, fg.graph, "volume",
                           FilterText("graph %d %s for input stream %d:%d", fg.index, "volume", ist.fileIndex,
                                  ist.stream->index),
                           volume, last, pad);
        if (ret < 0)
            return ret;
    }
    return api.avfilter_link(last, pad, in->filter_ctx, in->pad_idx);
}

// With a null out it uses the node parked by the first pass of a complex graph, so the output
// stream must have been assigned by then. The parked node is neither freed nor cleared here.
int ConfigureOutputFilter(CFFMpeg& engine, FilterGraphRecord& fg, OutputFilterRecord& output, AVFilterInOut* out)
{
    const FFApi& api = engine.Api();
    if (!out)
        out = output.pendingInOut;
    if (!out || !output.outputStream)
        return AVERROR(EINVAL);
    output.name = LinkName(api, out, false);
    switch (api.avfilter_pad_get_type(out->filter_ctx->output_pads, out->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO:
        return ConfigureOutputVideoFilter(engine, fg, output, out);
    case AVMEDIA_TYPE_AUDIO:
        return ConfigureOutputAudioFilter(engine, fg, output, out);
    default:
        return AVERROR(EINVAL);
    }
}

// The sink is created first but linked last: the chain grows from the open pad through scale and
// format, and then ends in the sink.
int ConfigureOutputVideoFilter(CFFMpeg& engine, FilterGraphRecord& fg, OutputFilterRecord& output, AVFilterInOut* out)
{
    const FFApi& api = engine.Api();
    OutputStreamRecord& ost = *output.outputStream;
    AVCodecContext* enc = ost.encoderContext;

    std::string name = FilterText("output stream %d:%d", ost.fileIndex, ost.index);
    int ret = api.avfilter_graph_create_filter(&output.filter, api.avfilter_get_by_name("buffersink"), name.c_str(),
                                               nullptr, nullptr, fg.graph);
    if (ret < 0)
        return ret;

    AVFilterContext* last = out->filter_ctx;
    unsigned pad = static_cast<unsigned>(out->pad_idx);
    // Scales only when the encoder has a size set. If one side is 0, the scale filter keeps the
    // input's size for that side.
    if (enc->width || enc->height) {
        ret = InsertFilter(api, fg.graph, "scale", FilterText("scaler for output stream %d:%d", ost.fileIndex, ost.index),
                           FilterText("%d:%d:flags=0x%X", enc->width, enc->height, static_cast<unsigned>(ost.swsFlags)),
                           last, pad);
        if (ret < 0)
            return ret;
    }
    // May also switch off automatic conversion for the whole graph, so it has to be called before
    // the graph is configured.
    std::string formats = PixelFormatsForOutput(engine, ost);
    if (!formats.empty()) {
        ret = InsertFilter(api, fg.graph, "format", "format", formats, last, pad);
        if (ret < 0)
            return ret;
    }
    return api.avfilter_link(last, pad, output.filter, 0);
}

int ConfigureOutputAudioFilter(CFFMpeg& engine, FilterGraphRecord& fg, OutputFilterRecord& output, AVFilterInOut* out)
{
    const FFApi& api = engine.Api();
    OutputStreamRecord& ost = *output.outputStream;
    AVCodecContext* enc = ost.encoderContext;

    std::string name = FilterText("output stream %d:%d", ost.fileIndex, ost.index);
    // Allocation and initialisation are separate steps here because all_channel_counts has to be
    // set in between. It belongs to the sink's private options, hence the search through children,
    // and lets the sink accept any number of channels.
    output.filter = api.avfilter_graph_alloc_filter(fg.graph, api.avfilter_get_by_name("abuffersink"), name.c_str());
    if (!output.filter)
        return AVERROR(ENOMEM);
    api.av_opt_set_int(output.filter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
    int ret = api.avfilter_init_str(output.filter, nullptr);
    if (ret < 0)
        return ret;

    AVFilterContext* last = out->filter_ctx;
    unsigned pad = static_cast<unsigned>(out->pad_idx);

    // Two mapped channels with the map {1, 0} give "0x3|c0=c1|c1=c0", which swaps left and right.
    // An entry of -1 adds no term, so that output channel stays silent.
    if (ost.audioChannelsMapped) {
        AVChannelLayout layout{};
        api.av_channel_layout_default(&layout, ost.audioChannelsMapped);
        std::string pan = FilterText("0x%" PRIX64, layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0);
        for (int i = 0; i < ost.audioChannelsMapped && i < 32; ++i) {
            if (ost.audioChannelsMap[i] != -1)
                pan += FilterText("|c%d=c%d", i, ost.audioChannelsMap[i]);
        }
        engine.Log(AV_LOG_INFO, "-map_channel is forwarded to lavfi similarly to -af pan=%s.\n", pan.c_str());
        if ((ret = InsertFilter(api, fg.graph, "pan", "pan", pan, last, pad)) < 0)
            return ret;
    }

    // Turns a bare channel count into the usual layout for it, for example 2 into stereo with mask
    // 0x3. Without this, ChannelLayoutsForOutput would ignore the count and offer the encoder's
    // whole list. The count is saved first because uninit clears it.
    if (enc->ch_layout.nb_channels > 0 && enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = enc->ch_layout.nb_channels;
        api.av_channel_layout_uninit(&enc->ch_layout);
        api.av_channel_layout_default(&enc->ch_layout, channels);
    }

    std::string formats = SampleFormatsForOutput(engine, ost);
    std::string rates = SampleRatesForOutput(engine, ost);
    std::string layouts = ChannelLayoutsForOutput(engine, ost);
    // An empty list means no restriction and is left out. The condition also ensures that there is
    // a last colon to remove. A typical result is
    // "sample_fmts=fltp:sample_rates=48000:channel_layouts=0x3".
    if (!formats.empty() || !rates.empty() || !layouts.empty()) {
        std::string args;
        if (!formats.empty())
            args += "sample_fmts=" + formats + ":";
        if (!rates.empty())
            args += "sample_rates=" + rates + ":";
        if (!layouts.empty())
            args += "channel_layouts=" + layouts + ":";
        args.pop_back();
        ret = InsertFilter(api, fg.graph, "aformat",
                           FilterText("audio format for output stream %d:%d", ost.fileIndex, ost.index), args, last, pad);
        if (ret < 0)
            return ret;
    }
    return api.avfilter_link(last, pad, output.filter, 0);
}

// Gives a subtitle stream a picture size and a blank frame, so that it can be treated as video. It
// runs on each configuration of the input and starts again with an empty canvas.
int PrepareSub2Video(CFFMpeg& engine, InputStreamRecord& ist)
{
    const FFApi& api = engine.Api();
    AVCodecContext* dec = ist.decoderContext;
    int width = dec->width;
    int height = dec->height;
    if (!(width && height)) {
        AVFormatContext* file = engine.Globals().inputFiles[ist.fileIndex]->context;
        for (unsigned i = 0; i < file->nb_streams; ++i) {
            const AVCodecParameters* par = file->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                // Width and height are maximised separately: streams of 1920x800 and 1280x1080
                // give a canvas of 1920x1080.
                width = std::max(width, par->width);
                height = std::max(height, par->height);
            }
        }
        if (!(width && height)) {
            width = std::max(width, 720);
            height = std::max(height, 576);
        }
        engine.Log(AV_LOG_INFO, "sub2video: using %dx%d canvas\n", width, height);
    }
    // The size is stored in the decoder as well, so a later call finds it there and skips the
    // search. The resample fields are what the buffer source's arguments are made from.
    ist.sub2video.width = ist.resampleWidth = dec->width = width;
    ist.sub2video.height = ist.resampleHeight = dec->height = height;
    ist.resamplePixFmt = dec->pix_fmt = AV_PIX_FMT_BGRA;

    Sub2VideoState& canvas = ist.sub2video;
    canvas.api = &api;
    if (!canvas.frame && !(canvas.frame = api.av_frame_alloc()))
        return AVERROR(ENOMEM);
    // The frame structure is kept between calls. Unref drops the old buffer and resets the fields,
    // so format and size must be set again before a new buffer is requested.
    api.av_frame_unref(canvas.frame);
    canvas.frame->format = AV_PIX_FMT_BGRA;
    canvas.frame->width = width;
    canvas.frame->height = height;
    int ret = api.av_frame_get_buffer(canvas.frame, 32);
    if (ret < 0)
        return ret;
    // All-zero BGRA is fully transparent. The line size is used instead of width times four
    // because rows may be padded.
    std::memset(canvas.frame->data[0], 0, static_cast<size_t>(canvas.frame->linesize[0]) * height);
    return 0;
}

// Keeps the wanted format if the encoder lists it or has no list, and otherwise takes the listed
// format that loses least.
AVPixelFormat ChoosePixelFormat(CFFMpeg& engine, const AVCodec* encoder, const AVCodecContext* context,
                                AVPixelFormat wanted)
{
    const FFApi& api = engine.Api();
    const AVPixelFormat* list = EncoderPixelFormats(encoder, context);
    if (!list)
        return wanted;
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted)
            return wanted;
    }
    const AVPixFmtDescriptor* desc = api.av_pix_fmt_desc_get(wanted);
    // An even number of components implies alpha: BGRA has 4 and counts as having it, YUV420P has
    // 3 and does not. An unknown format has no descriptor and counts as having none.
    const int hasAlpha = desc ? (desc->nb_components % 2 == 0) : 0;
    AVPixelFormat best = api.avcodec_find_best_pix_fmt_of_list(list, wanted, hasAlpha, nullptr);
    // When no format was asked for there is nothing incompatible to report, so the choice is made
    // silently.
    if (wanted != AV_PIX_FMT_NONE)
        engine.Log(AV_LOG_WARNING, "Incompatible pixel format '%s' for codec '%s', auto-selecting format '%s'\n",
                   TextOrDefault(api.av_get_pix_fmt_name(wanted), "none"), encoder->name,
                   TextOrDefault(api.av_get_pix_fmt_name(best), "none"));
    return best;
}

// Changes the context in place. A format the encoder lists, or an encoder without a list, leaves
// it untouched; otherwise the encoder's first format is taken.
void ChooseSampleFormat(CFFMpeg& engine, const AVCodec* encoder, AVCodecContext* context)
{
    const FFApi& api = engine.Api();
    if (!encoder || !encoder->sample_fmts)
        return;
    for (const AVSampleFormat* p = encoder->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
        if (*p == context->sample_fmt)
            return;
    }
    const AVSampleFormat first = encoder->sample_fmts[0];
    // The sample formats are ordered from narrow to wide: a later one than
    // the encoder's first choice loses precision.
    if ((encoder->capabilities & AV_CODEC_CAP_LOSSLESS) && context->sample_fmt > first)
        engine.Log(AV_LOG_ERROR, "Conversion will not be lossless.\n");
    // An unset format has no name, so it is replaced without a warning.
    if (const char* name = api.av_get_sample_fmt_name(context->sample_fmt))
        engine.Log(AV_LOG_WARNING, "Incompatible sample format '%s' for codec '%s', auto-selecting format '%s'\n",
                   name, encoder->name, TextOrDefault(api.av_get_sample_fmt_name(first), "none"));
    context->sample_fmt = first;
}

// Gives the argument of the format filter: the encoder's fixed format, or every format it takes
// joined with "|". An empty text means no filter is inserted.
std::string PixelFormatsForOutput(CFFMpeg& engine, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    const AVCodecContext* enc = ost.encoderContext;
    // With conversion switched off, a format that does not fit makes the graph configuration fail
    // instead of being converted unnoticed. The encoder's format is then passed on as it is,
    // without ChoosePixelFormat.
    if (ost.keepPixFmt) {
        if (ost.filter && ost.filter->graph && ost.filter->graph->graph)
            api.avfilter_graph_set_auto_convert(ost.filter->graph->graph, AVFILTER_AUTO_CONVERT_NONE);
        return enc->pix_fmt == AV_PIX_FMT_NONE ? std::string() : TextOrDefault(api.av_get_pix_fmt_name(enc->pix_fmt), "");
    }
    if (enc->pix_fmt != AV_PIX_FMT_NONE)
        return TextOrDefault(api.av_get_pix_fmt_name(ChoosePixelFormat(engine, ost.encoder, enc, enc->pix_fmt)), "");
    return JoinList(EncoderPixelFormats(ost.encoder, enc), [](AVPixelFormat f) { return f == AV_PIX_FMT_NONE; },
                    [&](AVPixelFormat f) { return std::string(TextOrDefault(api.av_get_pix_fmt_name(f), "")); });
}

// A format already set on the encoder is the sole choice. Otherwise all formats it lists are
// offered and libavfilter picks one during configuration.
std::string SampleFormatsForOutput(CFFMpeg& engine, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    const AVCodecContext* enc = ost.encoderContext;
    if (enc->sample_fmt != AV_SAMPLE_FMT_NONE)
        return TextOrDefault(api.av_get_sample_fmt_name(enc->sample_fmt), "");
    return JoinList(ost.encoder ? ost.encoder->sample_fmts : nullptr,
                    [](AVSampleFormat f) { return f == AV_SAMPLE_FMT_NONE; },
                    [&](AVSampleFormat f) { return std::string(TextOrDefault(api.av_get_sample_fmt_name(f), "")); });
}

std::string SampleRatesForOutput(CFFMpeg&, OutputStreamRecord& ost)
{
    const AVCodecContext* enc = ost.encoderContext;
    if (enc->sample_rate)
        return std::to_string(enc->sample_rate);
    // The rate list ends with 0, so an encoder listing 48000 and 44100 gives "48000|44100".
    return JoinList(ost.encoder ? ost.encoder->supported_samplerates : nullptr, [](int r) { return r == 0; },
                    [](int r) { return std::to_string(r); });
}

std::string ChannelLayoutsForOutput(CFFMpeg&, OutputStreamRecord& ost)
{
    const AVCodecContext* enc = ost.encoderContext;
    if (enc->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        return FilterText("0x%" PRIX64, enc->ch_layout.u.mask);
    // The list ends with an entry of zero channels. Mono and stereo would give "0x4|0x3".
    return JoinList(ost.encoder ? ost.encoder->ch_layouts : nullptr,
                    [](const AVChannelLayout& l) { return l.nb_channels == 0; },
                    [](const AVChannelLayout& l) {
                        return FilterText("0x%" PRIX64, l.order == AV_CHANNEL_ORDER_NATIVE ? l.u.mask : 0);
                    });
}

// Compares addresses, so it looks for this very stream record and not for one with equal contents.
int IsFilterGraphInput(const FilterGraphRecord& graph, const InputStreamRecord& ist)
{
    for (const InputFilterRecord* input : graph.inputs) {
        if (input->inputStream == &ist)
            return 1;
    }
    return 0;
}
