// The transcode of a run: the set-up of the opened files (stream parameters,
// simple filter graphs, encoders, decoders, headers, the stream mapping) and
// the loop that moves one packet per step from the inputs to the outputs,
// then drains decoders and encoders and writes the trailers.
//
// Differences from the published tool, kept deliberately:
// - A failure inside the loop unwinds to the engine's entry point; the
//   output files whose header was written still get their trailer.
// - Input timestamps count from the start of each input file (the file's
//   start time is taken off its offset here), as the tool does.
// - A termination signal stops the runs that are going on when it arrives;
//   a later run starts clean.
// - The finish callback is called once, after a complete run, with the
//   end-of-file flag set (the input processing never reports an error).
#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_decode.h"
#include "FFmpeg_encode.h"
#include "FFmpeg_progress.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

// A zero denominator gives 0.0 instead of a division, so an unset rational compares as no duration
// in the tests of CopyTimeBase. 1/25 gives 0.04.
double Seconds(AVRational q)
{
    return q.den ? static_cast<double>(q.num) / q.den : 0.0;
}

// The separate declaration carries the format attribute, which makes the compiler check the
// arguments against the format text; GCC does not take the attribute in this place on a
// definition.
std::string TranscodeText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string TranscodeText(const char* format, ...)
{
    // vsnprintf cuts longer text to 1023 characters plus the terminator, so a long codec or file
    // name shortens the message rather than overrunning the buffer.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// The stream-copy time base of an output stream by the copy time base
// setting (-1 automatic) and the output format.
AVRational CopyTimeBase(const InputStreamRecord& ist, AVCodecContext* enc, const AVOutputFormat* format, int copyTb)
{
    const AVStream* in = ist.stream;
    const AVCodecContext* dec = ist.decoderContext;
    const double streamTb = Seconds(in->time_base);
    // A decoder without a time base counts as 0/1. Its length is then 0, so it fails every "longer
    // than the stream's time base" test below, and the denominator stays non-zero.
    const AVRational decTb = dec && dec->time_base.num ? dec->time_base : AVRational{0, 1};
    const int ticks = dec && dec->ticks_per_frame > 0 ? dec->ticks_per_frame : 1;
    AVRational tb = in->time_base;
    enc->ticks_per_frame = ticks;

    if (!std::strcmp(format->name, "avi")) {
        // AVI. Setting 2 forces the half-frame base from r_frame_rate; automatic takes it only
        // when the stream's and the decoder's bases are both finer than 1/500 and shorter than
        // half a frame. With 25/1, a stream base of 1/90000 and no decoder base, 0.5/25 = 0.02
        // passes and the result is 1/50 with two ticks per frame.
        const double realRate = Seconds(in->r_frame_rate);
        if (copyTb == 2 || (copyTb < 0 && realRate > 0 && realRate >= Seconds(in->avg_frame_rate) &&
                            0.5 / realRate > streamTb && 0.5 / realRate > Seconds(decTb) && streamTb < 1.0 / 500 &&
                            Seconds(decTb) < 1.0 / 500)) {
            tb = AVRational{in->r_frame_rate.den, 2 * in->r_frame_rate.num};
            enc->ticks_per_frame = 2;
        } else if (copyTb == 0 || (copyTb < 0 && Seconds(decTb) * ticks > 2 * streamTb && streamTb < 1.0 / 500)) {
            // The decoder's frame duration is halved and two ticks make a frame again. A decoder
            // base of 1/50 with 2 ticks gives 2/100, which SetUpStreamCopy reduces to 1/50.
            tb = AVRational{decTb.num * ticks, decTb.den * 2};
            enc->ticks_per_frame = 2;
        }
    } else if (!(format->flags & AVFMT_VARIABLE_FPS)) {
        // These formats keep the input's time base here even when their flags lack
        // AVFMT_VARIABLE_FPS and even when setting 0 asks for the decoder's base.
        static const char* const kExempt[] = {"mov", "mp4", "3gp", "3g2", "psp", "ipod", "f4v"};
        bool exempt = false;
        for (const char* name : kExempt)
            exempt = exempt || !std::strcmp(format->name, name);
        // Other formats without variable frame rate get one full frame per tick: a decoder base of
        // 1/50 with 2 ticks gives 2/50 in place of a stream base of 1/90000. A stream base of
        // 1/500 or coarser is kept in automatic mode.
        if (!exempt && (copyTb == 0 || (copyTb < 0 && decTb.den && Seconds(decTb) * ticks > streamTb &&
                                         streamTb < 1.0 / 500)))
            tb = AVRational{decTb.num * ticks, decTb.den};
    }
    // A timecode track takes the decoder's base only if that lies below one second and above 1/121
    // second: 1001/30000 is accepted, 1/1000 is not. This overrides whatever was chosen above.
    if (in->codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd') && decTb.num > 0 && decTb.num < decTb.den &&
        decTb.den < 121 * decTb.num)
        tb = decTb;
    // Setting 0 with a decoder that has no time base yields a zero numerator above, so the
    // stream's own base replaces it.
    if (!tb.num || !tb.den)
        tb = in->time_base;
    return tb;
}

} // namespace

// Sets up a stream-copied output stream. 0 or a negative error.
static int SetUpStreamCopy(CFFMpeg& engine, OutputStreamRecord& ost, InputStreamRecord& ist, AVFormatContext* oc)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    AVCodecContext* enc = ost.encoderContext;
    AVCodecParameters* par = ost.stream->codecpar;
    const AVCodecParameters* in = ist.stream->codecpar;

    // The copied extradata is allocated with padding behind it, so its size plus the padding has
    // to fit into an int.
    if (in->extradata_size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return AVERROR(EINVAL);
    // A tag already set on the encoder context wins over the input's. The parameter copy below
    // overwrites par->codec_tag with the input's tag, so the final choice is written back after
    // it.
    uint32_t tag = enc->codec_tag;
    int ret = api.avcodec_parameters_copy(par, in);
    if (ret < 0)
        return ret;
    // The input's tag is kept if the container has no tag table, if its table maps this tag to the
    // same codec, or if it knows no tag for the codec at all. Otherwise the tag stays 0, which
    // leaves the choice to the muxer.
    if (!tag) {
        unsigned int known = 0;
        const AVCodecTag* const* tags = oc->oformat->codec_tag;
        if (!tags || api.av_codec_get_id(tags, in->codec_tag) == in->codec_id ||
            !api.av_codec_get_tag2(tags, in->codec_id, &known))
            tag = in->codec_tag;
    }
    par->codec_tag = tag;
    enc->codec_id = in->codec_id;
    enc->codec_type = in->codec_type;

    AVRational tb = CopyTimeBase(ist, enc, oc->oformat, g.copyTb);
    // A frame rate set on the output stream overrides the computed base: 25/1 gives 1/25. The
    // ticks per frame that CopyTimeBase stored in the context stay as they are.
    if (ost.frameRate.num)
        tb = AVRational{ost.frameRate.den, ost.frameRate.num};
    api.av_reduce(&tb.num, &tb.den, tb.num, tb.den, INT32_MAX);
    enc->time_base = tb;

    switch (in->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (g.audioVolume != 256)
            engine.Fatal("-acodec copy and -vol are incompatible (frames are not decoded)\n");
        // block_align is cleared for AC-3 whatever its value, but for MP3 only at the three listed
        // values; an MP3 stream with 417 keeps it. Only the output's copy changes, not the input's
        // parameters.
        if ((in->codec_id == AV_CODEC_ID_MP3 &&
             (par->block_align == 1 || par->block_align == 1152 || par->block_align == 576)) ||
            in->codec_id == AV_CODEC_ID_AC3)
            par->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        // The aspect ratio is taken from the first source that has one: the encoder context, the
        // input stream, then the input's codec parameters. A ratio with a zero part becomes 0/1,
        // which means unknown.
        AVRational sar = enc->sample_aspect_ratio;
        if (!sar.num)
            sar = ist.stream->sample_aspect_ratio.num ? ist.stream->sample_aspect_ratio : in->sample_aspect_ratio;
        if (!sar.num || !sar.den)
            sar = AVRational{0, 1};
        par->sample_aspect_ratio = ost.stream->sample_aspect_ratio = sar;
        ost.stream->avg_frame_rate = ist.stream->avg_frame_rate;
        ost.stream->r_frame_rate = ist.stream->r_frame_rate;
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT:
        break;
    default:
        engine.Fatal("Stream copy of this media type is not supported (output stream #%d:%d)\n", ost.fileIndex,
                     ost.index);
    }
    // The muxer takes the time base as a hint. Pictures of a field-rate base
    // would be written one frame apart in a frame-indexed container, so such
    // a container gets the frame duration instead.
    ost.stream->time_base = tb;
    // With tb 1/50 and two ticks per frame the AVI stream gets 2/50, one tick per picture, while
    // the encoder context keeps 1/50.
    if (in->codec_type == AVMEDIA_TYPE_VIDEO && enc->ticks_per_frame > 1 && !std::strcmp(oc->oformat->name, "avi"))
        ost.stream->time_base = AVRational{tb.num * enc->ticks_per_frame, tb.den};
    return 0;
}

// Sets up the parameters of an encoded output stream (before its encoder is
// opened). 0, or a negative error with its text in error.
static int SetUpEncoding(CFFMpeg& engine, OutputStreamRecord& ost, InputStreamRecord* ist, AVFormatContext* oc,
                         std::string& error)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    AVCodecContext* enc = ost.encoderContext;
    const EncoderSettings& settings = engine.m_encoderSettings;

    // Without an encoder chosen beforehand, the codec id already stored in the stream's parameters
    // decides. If that finds none either, the error text makes InitTranscode go to its listing
    // instead of returning at once.
    if (!ost.encoder)
        ost.encoder = api.avcodec_find_encoder(ost.stream->codecpar->codec_id);
    if (!ost.encoder) {
        error = TranscodeText("Encoder (codec %s) not found for output stream #%d:%d",
                       api.avcodec_get_name(ost.stream->codecpar->codec_id), ost.fileIndex, ost.index);
        return AVERROR(EINVAL);
    }
    // This is a count, as several outputs can encode from one input stream. ProcessInput and
    // Transcode flush the decoder of a stream only when it is non-zero; a stream that is merely
    // copied does not raise it.
    if (ist)
        ++ist->decodingNeeded;
    ost.encodingNeeded = 1;

    const AVMediaType type = enc->codec_type;
    // Encoded audio and video always pass through a graph when they have a source, so an output
    // without one gets a simple graph. It has to be configured at this point because the encoder
    // parameters below are read from its sink.
    if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !ost.filter && ist) {
        FilterGraphRecord* graph = NewSimpleFilterGraph(engine, *ist, ost);
        if (ConfigureFilterGraph(engine, *graph) < 0)
            engine.Fatal("Error opening filters!\n");
    }
    AVFilterContext* sink = ost.filter ? ost.filter->filter : nullptr;

    if (type == AVMEDIA_TYPE_VIDEO) {
        // The frame rate comes from the first source that has one: the value already set, the
        // sink, the input's r_frame_rate, then 25/1. It must be settled before the switch, which
        // derives the encoder's time base from it.
        if (!ost.frameRate.num && sink)
            ost.frameRate = api.av_buffersink_get_frame_rate(sink);
        if (!ost.frameRate.num && ist)
            ost.frameRate = ist->stream->r_frame_rate;
        if (!ost.frameRate.num || !ost.frameRate.den)
            ost.frameRate = AVRational{25, 1};
        // An encoder with a fixed list of rates gets the nearest one unless forceFps is set: 26/1
        // against a list of 25/1 and 30/1 becomes 25/1.
        if (ost.encoder->supported_framerates && !ost.forceFps)
            ost.frameRate = ost.encoder->supported_framerates[api.av_find_nearest_q_idx(
                ost.frameRate, ost.encoder->supported_framerates)];
    }

    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        // The sink holds what the graph really delivers, so format, rate and channel layout are
        // taken from it. The encoder settings only serve a stream that has no sink.
        if (sink) {
            enc->sample_fmt = static_cast<AVSampleFormat>(api.av_buffersink_get_format(sink));
            enc->sample_rate = api.av_buffersink_get_sample_rate(sink);
            api.av_channel_layout_uninit(&enc->ch_layout);
            api.av_buffersink_get_ch_layout(sink, &enc->ch_layout);
        } else {
            enc->sample_fmt = AV_SAMPLE_FMT_U8;
            enc->sample_rate = settings.sampleRate;
            api.av_channel_layout_uninit(&enc->ch_layout);
            api.av_channel_layout_default(&enc->ch_layout, settings.channels);
        }
        // Audio timestamps count samples: at 48000 Hz the base is 1/48000, and a frame that
        // follows 1024 samples starts at 1024. A rate of 0 gives 1/1, so that the denominator is
        // never zero.
        enc->time_base = AVRational{1, enc->sample_rate > 0 ? enc->sample_rate : 1};
        break;
    case AVMEDIA_TYPE_VIDEO: {
        enc->time_base = AVRational{ost.frameRate.den, ost.frameRate.num};
        if ((!enc->time_base.num || !enc->time_base.den) && sink)
            enc->time_base = api.av_buffersink_get_time_base(sink);
        enc->framerate = ost.frameRate;
        // The warning starts above 1000 frames per second, where one tick is shorter than 0.001 s.
        // It is given for sync method 1, or for the automatic method when the container has no
        // variable frame rate.
        if (Seconds(enc->time_base) < 0.001 &&
            (g.videoSyncMethod == 1 || (g.videoSyncMethod == -1 && !(oc->oformat->flags & AVFMT_VARIABLE_FPS))))
            engine.Log(AV_LOG_WARNING, "Frame rate very high for a muxer not efficiently supporting it.\n"
                                       "Please consider specifying a lower framerate, a different muxer or -vsync 2\n");
        if (sink) {
            enc->width = api.av_buffersink_get_w(sink);
            enc->height = api.av_buffersink_get_h(sink);
            // A display aspect set for the output is turned into a pixel aspect: 16:9 at 720x576
            // gives 1.7778 * 576 / 720 = 1.4222, that is 64/45. The test of the width keeps the
            // division from a zero divisor.
            enc->sample_aspect_ratio =
                ost.frameAspectRatio && enc->width
                    ? api.av_d2q(ost.frameAspectRatio * enc->height / enc->width, 255)
                    : api.av_buffersink_get_sample_aspect_ratio(sink);
            enc->pix_fmt = static_cast<AVPixelFormat>(api.av_buffersink_get_format(sink));
        } else {
            enc->width = settings.width;
            enc->height = settings.height;
            enc->sample_aspect_ratio = AVRational{0, 1};
            enc->pix_fmt = AV_PIX_FMT_YUV420P;
        }
        ost.stream->sample_aspect_ratio = enc->sample_aspect_ratio;
        // InitTranscode has already copied the decoder's bits_per_raw_sample. Once the size or
        // pixel format differs from the decoder's, that value no longer describes the pictures, so
        // the global setting replaces it.
        if (ist) {
            const AVCodecContext* dec = ist->decoderContext;
            if (!dec || dec->width != enc->width || dec->height != enc->height || dec->pix_fmt != enc->pix_fmt)
                enc->bits_per_raw_sample = g.frameBitsPerRawSample;
        }
        const std::string& keys = ost.forcedKeyFrames;
        if (!keys.compare(0, 5, "expr:")) {
            // The order of the names fixes the index of each value: n is forcedKeyFrameValues[0],
            // n_forced is [1], and so on. The parser binds by position, so the list and the array
            // have to change together.
            static const char* const kNames[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};
            int ret = api.av_expr_parse(&ost.forcedKeyFramesExpr, keys.c_str() + 5, kNames, nullptr, nullptr,
                                        nullptr, nullptr, 0, nullptr);
            if (ret < 0) {
                engine.Log(AV_LOG_ERROR, "Invalid force_key_frames expression '%s'\n", keys.c_str() + 5);
                return ret;
            }
            // Both counters start at 0, while the number and time of the previous forced frame
            // start as NAN because there is none yet. An expression can test for this with isnan.
            ost.forcedKeyFrameValues[0] = 0;
            ost.forcedKeyFrameValues[1] = 0;
            ost.forcedKeyFrameValues[2] = NAN;
            ost.forcedKeyFrameValues[3] = NAN;
        } else if (!keys.empty()) {
            // A plain list is parsed only after the encoder's time base was set above, as the
            // encoder context is handed to the parser along with the text.
            ParseForcedKeyFrames(engine, keys.c_str(), ost, enc);
        }
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitle times are in milliseconds: 2.5 seconds is 2500.
        enc->time_base = AVRational{1, 1000};
        // A picture size that was set before is kept. Otherwise the decoder's size is used if
        // there is a decoder context, and the encoder settings if not.
        if (!enc->width) {
            if (ist && ist->decoderContext) {
                enc->width = ist->decoderContext->width;
                enc->height = ist->decoderContext->height;
            } else {
                enc->width = settings.width;
                enc->height = settings.height;
            }
        }
        break;
    default:
        break;
    }

    // The statistics file is named by prefix and stream index, so each stream has its own: an
    // empty prefix and index 0 give "ffmpeg2pass-0.log". The second pass finds the file only with
    // the same prefix and index.
    if (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) {
        const std::string logName = TranscodeText("%s-%d.log",
                                           ost.passLogFilePrefix.empty() ? "ffmpeg2pass" : ost.passLogFilePrefix.c_str(),
                                           ost.index);
        if (!std::strcmp(ost.encoder->name, "libx264")) {
            // libx264 reads and writes its statistics file itself and only needs the name. A
            // "stats" option that is already present is left alone.
            api.av_dict_set(&ost.encoderOptions, "stats", logName.c_str(), AV_DICT_DONT_OVERWRITE);
        } else {
            // The read for pass 2 comes before the open for pass 1. With both flags set they use
            // the same file, and opening it with "wb" first would empty it before it is read.
            if (enc->flags & AV_CODEC_FLAG_PASS2) {
                std::vector<uint8_t> contents;
                if (engine.CmdUtils().ReadWholeFileToBuffer(logName.c_str(), contents) < 0)
                    engine.Fatal("Error reading log file '%s' for pass-2 encoding\n", logName.c_str());
                // The text is handed over as a C string, hence the extra byte: 100 bytes of log
                // take 101. It comes from av_malloc because ReleaseOutputStreamState frees
                // stats_in with av_freep.
                char* statistics = static_cast<char*>(api.av_malloc(contents.size() + 1));
                if (!statistics)
                    return AVERROR(ENOMEM);
                std::memcpy(statistics, contents.data(), contents.size());
                statistics[contents.size()] = 0;
                enc->stats_in = statistics;
            }
            if (enc->flags & AV_CODEC_FLAG_PASS1) {
                // The file stays open for the whole run and is closed by ReleaseOutputStreamState,
                // which Transcode runs on each way out.
                ost.passLogFile = std::fopen(logName.c_str(), "wb");
                if (!ost.passLogFile)
                    engine.Fatal("Cannot write log file '%s' for pass-1 encoding: %s\n", logName.c_str(),
                                 std::strerror(errno));
            }
        }
    }
    return 0;
}

// Opens the encoder of an output stream and gives the stream its parameters.
// 0, or a negative error with its text in error.
static int OpenEncoder(CFFMpeg& engine, OutputStreamRecord& ost, InputStreamRecord* ist, std::string& error)
{
    const FFApi& api = engine.Api();
    AVCodecContext* enc = ost.encoderContext;
    // The encoder gets its own copy of the subtitle header, with a zero byte behind it. It has to
    // be in place before avcodec_open2, since text subtitle encoders read the header while they
    // open.
    if (ist && ist->decoderContext && ist->decoderContext->subtitle_header) {
        const int size = ist->decoderContext->subtitle_header_size;
        enc->subtitle_header = static_cast<uint8_t*>(api.av_mallocz(static_cast<size_t>(size) + 1));
        if (!enc->subtitle_header)
            return AVERROR(ENOMEM);
        std::memcpy(enc->subtitle_header, ist->decoderContext->subtitle_header, static_cast<size_t>(size));
        enc->subtitle_header_size = size;
    }
    if (!api.av_dict_get(ost.encoderOptions, "threads", nullptr, 0))
        api.av_dict_set(&ost.encoderOptions, "threads", "auto", 0);
    // The call removes the options it understood from the dictionary. What remains is unknown to
    // the encoder and is what CheckNoOptionsLeft gets to see further down.
    int ret = api.avcodec_open2(enc, ost.encoder, &ost.encoderOptions);
    if (ret == AVERROR_EXPERIMENTAL)
        engine.Fatal("%s '%s' is experimental and might produce bad results.\n"
                     "Add '-strict experimental' if you want to use it.\n",
                     "Encoder", ost.encoder->name);
    if (ret < 0) {
        error = TranscodeText("Error while opening encoder for output stream #%d:%d - maybe incorrect parameters such as "
                       "bit_rate, rate, width or height",
                       ost.fileIndex, ost.index);
        return ret;
    }
    // An encoder with a fixed frame size needs frames of exactly that many samples, for example
    // 1024 for AAC-LC, so the sink is told to cut them. The size is known only once the encoder is
    // open.
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && ost.filter && ost.filter->filter &&
        !(ost.encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        api.av_buffersink_set_frame_size(ost.filter->filter, static_cast<unsigned>(enc->frame_size));
    engine.CheckNoOptionsLeft(ost.encoderOptions);
    // A rate of 128 was probably meant as 128 kbit/s and is reported; 0 means unset and is not.
    if (enc->bit_rate && enc->bit_rate < 1000)
        engine.Log(AV_LOG_WARNING, "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s\n");
    engine.m_nExtraBytes += enc->extradata_size;

    // The parameters are copied after the open, because opening fills in values such as the
    // extradata that the container header needs.
    if ((ret = api.avcodec_parameters_from_context(ost.stream->codecpar, enc)) < 0)
        return ret;
    // For the muxer this is a wish: avformat_write_header may replace the stream's time base with
    // one of its own. Code that runs later has to read it from the stream and not assume the
    // encoder's.
    ost.stream->time_base = enc->time_base;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        ost.stream->avg_frame_rate = ost.frameRate;
        ost.stream->r_frame_rate = ost.frameRate;
    }
    return 0;
}

// Lists the stream mapping at info level.
static void ListStreamMapping(CFFMpeg& engine)
{
    // InitTranscode calls this after a failed set-up as well, so decoders and encoders may be
    // absent here. Such names are printed as "?".
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    for (size_t i = 0; i < g.outputFiles.size(); ++i)
        api.av_dump_format(g.outputFiles[i]->context, static_cast<int>(i), g.outputFiles[i]->context->url, 1);
    engine.Log(AV_LOG_INFO, "Stream mapping:\n");
    const bool severalGraphs = g.filterGraphs.size() > 1;
    for (InputStreamRecord* ist : g.inputStreams) {
        for (InputFilterRecord* input : ist->filters) {
            // A simple graph has an empty description. It is left out here and shows up below as
            // an ordinary stream-to-stream line.
            if (input->graph->description.empty())
                continue;
            engine.Log(AV_LOG_INFO, "  Stream #%d:%d (%s) -> %s", ist->fileIndex, ist->stream->index,
                       ist->decoder ? ist->decoder->name : "?", input->name.c_str());
            if (severalGraphs)
                engine.Log(AV_LOG_INFO, " (graph %d)", input->graph->index);
            engine.Log(AV_LOG_INFO, "\n");
        }
    }
    for (OutputStreamRecord* ost : g.outputStreams) {
        if (!ost->attachmentFilename.empty()) {
            engine.Log(AV_LOG_INFO, "  File %s -> Stream #%d:%d\n", ost->attachmentFilename.c_str(), ost->fileIndex,
                       ost->index);
            continue;
        }
        if (ost->filter && ost->filter->graph && !ost->filter->graph->description.empty()) {
            engine.Log(AV_LOG_INFO, "  %s", ost->filter->name.c_str());
            if (severalGraphs)
                engine.Log(AV_LOG_INFO, " (graph %d)", ost->filter->graph->index);
            engine.Log(AV_LOG_INFO, " -> Stream #%d:%d (%s)\n", ost->fileIndex, ost->index,
                       ost->encoder ? ost->encoder->name : "?");
            continue;
        }
        // An output without a source index has no input stream to name, and the index must not be
        // used for the lookup below.
        if (g.inputStreams.empty() || ost->sourceIndex < 0)
            continue;
        const InputStreamRecord* source = g.inputStreams[ost->sourceIndex];
        engine.Log(AV_LOG_INFO, "  Stream #%d:%d -> #%d:%d", source->fileIndex, source->stream->index, ost->fileIndex,
                   ost->index);
        if (ost->syncInputStream && ost->syncInputStream != source)
            engine.Log(AV_LOG_INFO, " [sync #%d:%d]", ost->syncInputStream->fileIndex,
                       ost->syncInputStream->stream->index);
        if (ost->streamCopy)
            engine.Log(AV_LOG_INFO, " (copy)");
        else
            engine.Log(AV_LOG_INFO, " (%s -> %s)", source->decoder ? source->decoder->name : "?",
                       ost->encoder ? ost->encoder->name : "?");
        engine.Log(AV_LOG_INFO, "\n");
    }
}

// Sets the run up in phases that depend on each other: parameters, encoders, decoders, program
// discard, headers. A failure with a text in error skips the later phases, but the mapping is
// still listed before the text is logged and the code returned. A failure without a text returns
// at once.
int CFFMpeg::InitTranscode()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    int ret = 0;
    std::string error;

    // Inputs read at their natural speed need a starting point on the wall clock; GetInputPacket
    // measures the elapsed time from it.
    for (InputFileRecord* file : g.inputFiles) {
        if (!file->rateEmu)
            continue;
        for (int j = 0; j < file->streamCount; ++j)
            g.inputStreams[file->firstStreamIndex + j]->startWallTime = api.av_gettime();
    }

    for (size_t i = 0; i < g.outputFiles.size(); ++i) {
        AVFormatContext* oc = g.outputFiles[i]->context;
        if (!oc->nb_streams && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
            api.av_dump_format(oc, static_cast<int>(i), oc->url, 1);
            Log(AV_LOG_ERROR, "Output file #%d does not contain any stream\n", static_cast<int>(i));
            return AVERROR(EINVAL);
        }
    }

    // Only graphs with a description are configured here. Simple graphs are made and configured
    // one by one in SetUpEncoding, which reads the results from their sinks, so the described
    // graphs must be ready before that loop.
    for (FilterGraphRecord* graph : g.filterGraphs) {
        if (graph->description.empty() || !graph->graph)
            continue;
        if ((ret = api.avfilter_graph_config(graph->graph, nullptr)) < 0)
            return ret;
    }

    // Stream parameters, then encoders, decoders and headers; a failure with
    // an error text skips to the listing.
    for (OutputStreamRecord* ost : g.outputStreams) {
        if (!ost->attachmentFilename.empty())
            continue;
        AVFormatContext* oc = g.outputFiles[ost->fileIndex]->context;
        AVCodecContext* enc = ost->encoderContext;
        // The source can be null, for instance for an output fed by a graph. An encoded stream
        // copes with that, while a copied one fails below with EINVAL.
        InputStreamRecord* ist = GetSourceInputStream(*this, *ost);
        if (ist) {
            ost->stream->disposition = ist->stream->disposition;
            if (ist->decoderContext) {
                enc->bits_per_raw_sample = ist->decoderContext->bits_per_raw_sample;
                enc->chroma_sample_location = ist->decoderContext->chroma_sample_location;
            }
        }
        if (ost->streamCopy) {
            if (!ist)
                return AVERROR(EINVAL);
            if ((ret = SetUpStreamCopy(*this, *ost, *ist, oc)) < 0)
                return ret;
        } else if ((ret = SetUpEncoding(*this, *ost, ist, oc, error)) < 0) {
            if (error.empty())
                return ret;
            break;
        }
    }

    if (error.empty()) {
        for (OutputStreamRecord* ost : g.outputStreams) {
            if (ost->encodingNeeded) {
                if ((ret = OpenEncoder(*this, *ost, GetSourceInputStream(*this, *ost), error)) < 0) {
                    if (error.empty())
                        return ret;
                    break;
                }
            } else if (!ost->attachmentFilename.empty() || ost->streamCopy) {
                // No encoder is opened for these streams, so nothing else would consume their
                // options; they are applied to the context directly.
                api.av_opt_set_dict(ost->encoderContext, &ost->encoderOptions);
            }
        }
    }

    if (error.empty()) {
        char text[1024] = "";
        for (size_t i = 0; i < g.inputStreams.size(); ++i) {
            if ((ret = InitInputStream(static_cast<int>(i), text, sizeof(text))) < 0) {
                error = text;
                // An empty text would look like success to the later phases, which test only
                // whether error is empty. The text of the error code fills the gap.
                if (error.empty())
                    error = ErrorText(api, ret);
                break;
            }
        }
    }

    if (error.empty()) {
        for (InputFileRecord* file : g.inputFiles) {
            AVFormatContext* ic = file->context;
            for (unsigned p = 0; p < ic->nb_programs; ++p) {
                AVProgram* program = ic->programs[p];
                // A program is discarded unless at least one of its streams is in use, which
                // spares the demuxer the reading of programs nobody wants. Stream indexes at or
                // beyond streamCount have no record and are passed over.
                AVDiscard discard = AVDISCARD_ALL;
                for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
                    const unsigned index = program->stream_index[k];
                    if (index < static_cast<unsigned>(file->streamCount) &&
                        !g.inputStreams[file->firstStreamIndex + index]->discard) {
                        discard = AVDISCARD_DEFAULT;
                        break;
                    }
                }
                program->discard = discard;
            }
        }
    }

    // One output in another format than rtp clears this, so the session description is printed
    // only when all outputs are rtp.
    bool wantSdp = true;
    if (error.empty()) {
        for (size_t i = 0; i < g.outputFiles.size(); ++i) {
            OutputFileRecord& of = *g.outputFiles[i];
            AVFormatContext* oc = of.context;
            // The callback lets a blocking write be broken off. It is set before the header
            // because writing the header may already wait on the output.
            oc->interrupt_callback.callback = DecodeInterruptCallback;
            oc->interrupt_callback.opaque = nullptr;
            if ((ret = api.avformat_write_header(oc, &of.options)) < 0) {
                std::string reason = ErrorText(api, ret);
                error = TranscodeText("Could not write header for output file #%d (incorrect codec parameters ?): %s",
                               static_cast<int>(i), reason.c_str());
                // The caller gets EINVAL whatever the muxer returned; the real reason survives
                // only in the logged text.
                ret = AVERROR(EINVAL);
                break;
            }
            // WriteTrailers goes by this flag, so a file whose header failed never gets a trailer.
            // It is set before the bitstream filters are opened, because the header is out even if
            // those fail.
            of.headerWritten = 1;
            for (int s = 0; s < static_cast<int>(oc->nb_streams); ++s) {
                OutputStreamRecord& ost = *g.outputStreams[of.firstStreamIndex + s];
                if ((ret = OpenBitstreamFilters(*this, ost)) < 0) {
                    error = TranscodeText("Error initializing bitstream filters for output stream #%d:%d", ost.fileIndex,
                                   ost.index);
                    break;
                }
            }
            if (!error.empty())
                break;
            if (std::strcmp(oc->oformat->name, "rtp"))
                wantSdp = false;
        }
    }

    ListStreamMapping(*this);
    if (!error.empty()) {
        Log(AV_LOG_ERROR, "%s\n", error.c_str());
        return ret < 0 ? ret : AVERROR(EINVAL);
    }
    if (wantSdp)
        PrintSdp(*this);
    return 0;
}

// Returns 1 at the first output stream that still wants data and 0 when there is none. It also has
// an effect: reaching a frame limit closes streams, so the loop has to call it before each step.
int CFFMpeg::NeedOutput()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    for (OutputStreamRecord* ost : g.outputStreams) {
        OutputFileRecord& of = *g.outputFiles[ost->fileIndex];
        AVFormatContext* oc = of.context;
        // The size limit is tested against the current write position. It does not apply to a
        // format without an I/O context.
        if (ost->finished ||
            (oc->pb && static_cast<uint64_t>(TellPosition(api, oc->pb)) >= of.limitFilesize))
            continue;
        if (ost->frameNumber >= ost->maxFrames) {
            // One stream at its frame limit ends the whole file: with maxFrames 250 on the video,
            // the 250th frame closes the audio stream of the same file too.
            for (int s = 0; s < static_cast<int>(oc->nb_streams); ++s)
                CloseOutputStream(*this, *g.outputStreams[of.firstStreamIndex + s]);
            continue;
        }
        return 1;
    }
    return 0;
}

// Picks the stream that is furthest behind, which keeps the outputs interleaved. Video at 90 in
// 1/25 stands at 3.6 s and audio at 163840 in 1/48000 at about 3.41 s, so audio is served. A
// stream with nothing written counts as earliest, and on a tie the first in the list wins. Null
// means each stream is finished or unavailable.
OutputStreamRecord* CFFMpeg::ChooseOutput()
{
    const FFApi& api = *m_pApi;
    OutputStreamRecord* chosen = nullptr;
    int64_t best = INT64_MAX;
    for (OutputStreamRecord* ost : m_pGlobals->outputStreams) {
        if (ost->unavailable || ost->finished)
            continue;
        const int64_t dts = ost->lastMuxDts == AV_NOPTS_VALUE
                                ? INT64_MIN
                                : api.av_rescale_q(ost->lastMuxDts, ost->stream->time_base, AV_TIME_BASE_Q);
        if (!chosen || dts < best) {
            best = dts;
            chosen = ost;
        }
    }
    return chosen;
}

// Tells the two meanings of a null result from ChooseOutput apart: 1 means wait for input, 0 means
// the work is done.
int CFFMpeg::AnyOutputUnavailable()
{
    for (OutputStreamRecord* ost : m_pGlobals->outputStreams)
        if (ost->unavailable)
            return 1;
    return 0;
}

// The two marks belong together: tryAgain keeps PullFromGraph from choosing a file, unavailable
// keeps ChooseOutput from choosing a stream. Clearing one alone would leave the other blocking.
// This runs after a wait and whenever a packet has arrived.
void CFFMpeg::ResetUnavailable()
{
    for (InputFileRecord* file : m_pGlobals->inputFiles)
        file->tryAgain = 0;
    for (OutputStreamRecord* ost : m_pGlobals->outputStreams)
        ost->unavailable = 0;
}

// Asks the graph for a frame. A negative result is an error; 0 with *best set names the input
// stream to read next; 0 with *best null means the step is complete, because frames were reaped or
// no input can be read now.
int CFFMpeg::PullFromGraph(FilterGraphRecord& graph, InputStreamRecord** best)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    *best = nullptr;
    int ret = api.avfilter_graph_request_oldest(graph.graph);
    if (ret >= 0)
        return ReapFilteredFrames();
    // At the end of the graph the frames still in its sinks are reaped first; closing the streams
    // before that would lose them.
    if (ret == AVERROR_EOF) {
        ret = ReapFilteredFrames();
        for (OutputFilterRecord* output : graph.outputs)
            CloseOutputStream(*this, *output->outputStream);
        return ret;
    }
    if (ret != kTryAgain)
        return ret;

    // The input that was asked in vain most often is the one the graph is starving for: with 3 and
    // 5 failed requests the second is read. Inputs with none are not chosen, nor are files that
    // have ended or have no packet ready.
    unsigned mostFailed = 0;
    for (InputFilterRecord* input : graph.inputs) {
        InputStreamRecord* ist = input->inputStream;
        const InputFileRecord& file = *g.inputFiles[ist->fileIndex];
        if (file.tryAgain || file.eofReached)
            continue;
        const unsigned failed = api.av_buffersrc_get_nb_failed_requests(input->filter);
        if (failed > mostFailed) {
            mostFailed = failed;
            *best = ist;
        }
    }
    // No input can help at present, so all outputs of the graph step aside until ResetUnavailable,
    // and ChooseOutput can serve others meanwhile.
    if (!*best)
        for (OutputFilterRecord* output : graph.outputs)
            output->outputStream->unavailable = 1;
    return 0;
}

// Reads the next packet, or returns kTryAgain when a rate-limited file is ahead of time. One
// stream ahead holds up the whole file: at a dts of 2000000 µs and 1500000 µs elapsed, nothing is
// read.
int CFFMpeg::GetInputPacket(InputFileRecord& file, AVPacket* pkt)
{
    const FFApi& api = *m_pApi;
    if (file.rateEmu) {
        for (int i = 0; i < file.streamCount; ++i) {
            const InputStreamRecord& ist = *m_pGlobals->inputStreams[file.firstStreamIndex + i];
            const int64_t now = api.av_gettime() - ist.startWallTime;
            if (ist.dts > now)
                return kTryAgain;
        }
    }
    return api.av_read_frame(file.context, pkt);
}

// Corrects the timestamps of a packet in three steps: wrap-around, file offset and scale, then
// jumps against the expected dts. False means the packet is to be dropped; ProcessInput still owns
// and frees it. The order matters, as each step works on the result of the one before.
bool CFFMpeg::PrepareInputPacket(int fileIndex, AVPacket* pkt)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    InputFileRecord& file = *g.inputFiles[fileIndex];
    AVFormatContext* is = file.context;

    ResetUnavailable();
    if (g.doPktDump)
        api.av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt, g.doHexDump, is->streams[pkt->stream_index]);
    // A stream that appears after the file was opened has no record. Its index would run past this
    // file's records into those of the next file, so the packet is reported and dropped.
    if (pkt->stream_index >= file.streamCount) {
        ReportNewStream(fileIndex, pkt);
        return false;
    }
    InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + pkt->stream_index];
    if (ist.discard)
        return false;
    const AVRational tb = ist.stream->time_base;

    const int wrapBits = ist.stream->pts_wrap_bits;
    // The correction needs a known start time. A width of 64 bits is excluded because there is
    // nothing to wrap and the shift by 64 below would be undefined.
    if (!ist.wrapCorrectionDone && is->start_time != AV_NOPTS_VALUE && wrapBits < 64) {
        if (ist.nextDts == AV_NOPTS_VALUE && file.tsOffset == -is->start_time &&
            (is->iformat->flags & AVFMT_TS_DISCONT)) {
            // The start time is worked out anew from the streams that are not discarded. If an
            // unused stream began at 1.0 s and the first used one begins at 1.4 s, the start
            // becomes 1400000 and the offset -1400000. This happens only before the stream has an
            // expected dts and while the offset is still the plain negated start time.
            int64_t newStart = INT64_MAX;
            for (unsigned i = 0; i < is->nb_streams; ++i) {
                const AVStream* st = is->streams[i];
                if (st->discard == AVDISCARD_ALL || st->start_time == AV_NOPTS_VALUE)
                    continue;
                newStart = std::min(newStart, api.av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q));
            }
            if (newStart > is->start_time && newStart != INT64_MAX) {
                Log(AV_LOG_VERBOSE, "Correcting start time by %" PRIX64 "\n",
                    static_cast<uint64_t>(newStart - is->start_time));
                is->start_time = newStart;
                file.tsOffset = -newStart;
            }
        }
        const int64_t stime = api.av_rescale_q(is->start_time, AV_TIME_BASE_Q, tb);
        // A value more than half a wrap beyond the start is taken as lying before it. With 33 bits
        // the wrap is 8589934592; for a start of 900000, a dts of 8589900000 exceeds 4295867296
        // and becomes -34592.
        const int64_t wrap = static_cast<int64_t>(1ULL << wrapBits);
        const int64_t stime2 = stime + wrap;
        // The flag is set first and cleared again by each correction, so packets go on being
        // checked until one arrives that needs none.
        ist.wrapCorrectionDone = 1;
        if (stime2 > stime && pkt->dts != AV_NOPTS_VALUE && pkt->dts > stime + wrap / 2) {
            pkt->dts -= wrap;
            ist.wrapCorrectionDone = 0;
        }
        if (stime2 > stime && pkt->pts != AV_NOPTS_VALUE && pkt->pts > stime + wrap / 2) {
            pkt->pts -= wrap;
            ist.wrapCorrectionDone = 0;
        }
    }

    // The offset is held in microseconds and converted to the stream's base: -1400000 is -126000
    // at 1/90000, so a dts of 129600 becomes 3600. The scale applies after the offset, and missing
    // timestamps stay missing.
    const int64_t offset = api.av_rescale_q(file.tsOffset, AV_TIME_BASE_Q, tb);
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts = static_cast<int64_t>(static_cast<double>(pkt->dts + offset) * ist.tsScale);
    if (pkt->pts != AV_NOPTS_VALUE)
        pkt->pts = static_cast<int64_t>(static_cast<double>(pkt->pts + offset) * ist.tsScale);

    const char* typeName = api.av_get_media_type_string(ist.stream->codecpar->codec_type);
    if (g.debugTs) {
        char a[32], b[32], c[32], d[32], e[32], f[32], h[32], k[32], m[32], n[32];
        Log(AV_LOG_INFO,
            "demuxer -> ist_index:%d type:%s next_dts:%s next_dts_time:%s next_pts:%s next_pts_time:%s pkt_pts:%s "
            "pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s off_time:%s\n",
            file.firstStreamIndex + pkt->stream_index, typeName ? typeName : "unknown", TimestampText(a, ist.nextDts),
            TimestampSecondsText(b, ist.nextDts, AV_TIME_BASE_Q), TimestampText(c, ist.nextPts),
            TimestampSecondsText(d, ist.nextPts, AV_TIME_BASE_Q), TimestampText(e, pkt->pts),
            TimestampSecondsText(f, pkt->pts, tb), TimestampText(h, pkt->dts), TimestampSecondsText(k, pkt->dts, tb),
            TimestampText(m, file.tsOffset), TimestampSecondsText(n, file.tsOffset, AV_TIME_BASE_Q));
    }

    // The check needs both a dts and an expected dts, so the first packet of a stream usually
    // passes unchecked. With copyTs set, jumps are left as they are.
    if (pkt->dts != AV_NOPTS_VALUE && ist.nextDts != AV_NOPTS_VALUE && !g.copyTs) {
        const int64_t pktDts = api.av_rescale_q(pkt->dts, tb, AV_TIME_BASE_Q);
        int64_t delta = pktDts - ist.nextDts;
        const bool subtitle = ist.stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
        // Formats that may jump have the jump taken out of the file's offset; for the others a
        // jump counts as a bad value. In both cases subtitles may run far ahead, since long gaps
        // are normal for them.
        if (is->iformat->flags & AVFMT_TS_DISCONT) {
            const double threshold = static_cast<double>(g.dtsDeltaThreshold) * AV_TIME_BASE;
            if (delta < -threshold || (delta > threshold && !subtitle) || pktDts + 1 < ist.pts) {
                // With a threshold of 10, an expected dts of 5 s and a packet at 65 s, the delta
                // of 60 s is taken off the offset. That corrects only the packets to come, as the
                // old offset is already in this one, so its own dts and pts are moved back below.
                file.tsOffset -= delta;
                Log(AV_LOG_DEBUG, "timestamp discontinuity %" PRIX64 ", new offset= %" PRIX64 "\n",
                    static_cast<uint64_t>(delta), static_cast<uint64_t>(file.tsOffset));
                pkt->dts -= api.av_rescale_q(delta, AV_TIME_BASE_Q, tb);
                if (pkt->pts != AV_NOPTS_VALUE)
                    pkt->pts -= api.av_rescale_q(delta, AV_TIME_BASE_Q, tb);
            }
        } else {
            // Here only the timestamp is thrown away; the packet goes on and the offset stays. The
            // pts is judged separately against the same expected dts, so one of the two can
            // survive the other.
            const double threshold = static_cast<double>(g.dtsErrorThreshold) * AV_TIME_BASE;
            if (delta < -threshold || (delta > threshold && !subtitle)) {
                Log(AV_LOG_WARNING, "DTS %" PRIX64 ", next:%" PRIX64 " st:%d invalid dropping\n",
                    static_cast<uint64_t>(pkt->dts), static_cast<uint64_t>(ist.nextDts), pkt->stream_index);
                pkt->dts = AV_NOPTS_VALUE;
            }
            if (pkt->pts != AV_NOPTS_VALUE) {
                delta = api.av_rescale_q(pkt->pts, tb, AV_TIME_BASE_Q) - ist.nextDts;
                if (delta < -threshold || (delta > threshold && !subtitle)) {
                    Log(AV_LOG_WARNING, "PTS %" PRIX64 ", next:%" PRIX64 " invalid dropping st:%d\n",
                        static_cast<uint64_t>(pkt->pts), static_cast<uint64_t>(ist.nextDts), pkt->stream_index);
                    pkt->pts = AV_NOPTS_VALUE;
                }
            }
        }
    }

    if (g.debugTs) {
        char e[32], f[32], h[32], k[32], m[32], n[32];
        Log(AV_LOG_INFO,
            "demuxer+ffmpeg -> ist_index:%d type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s "
            "off_time:%s\n",
            file.firstStreamIndex + pkt->stream_index, typeName ? typeName : "unknown", TimestampText(e, pkt->pts),
            TimestampSecondsText(f, pkt->pts, tb), TimestampText(h, pkt->dts), TimestampSecondsText(k, pkt->dts, tb),
            TimestampText(m, file.tsOffset), TimestampSecondsText(n, file.tsOffset, AV_TIME_BASE_Q));
    }
    return true;
}

// Reads one packet of the file and decodes or copies it. 0 means a packet was used up, even if it
// was dropped or failed to decode. kTryAgain stands both for "no packet yet" and for the end of
// the file; callers tell them apart by the file's tryAgain flag.
int CFFMpeg::ProcessInput(int fileIndex)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    InputFileRecord& file = *g.inputFiles[fileIndex];
    AVFormatContext* is = file.context;

    AVPacket* pkt = api.av_packet_alloc();
    if (!pkt)
        throw std::bad_alloc();
    ScopeExit freePacket([&] { api.av_packet_free(&pkt); });

    int ret = GetInputPacket(file, pkt);
    if (ret == kTryAgain) {
        file.tryAgain = 1;
        return ret;
    }
    if (ret < 0) {
        // A read error is logged and then handled like the end of the file, so the other inputs
        // carry on unless exitOnError is set.
        if (ret != AVERROR_EOF) {
            m_cmdUtils.PrintErrorForFile(is->url, ret);
            if (g.exitOnError)
                FatalExit(1);
        }
        file.eofReached = 1;
        for (int i = 0; i < file.streamCount; ++i) {
            InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + i];
            // A null packet tells the decoder that no more data comes, which makes it give out the
            // frames it still holds.
            if (ist.decodingNeeded)
                ProcessInputPacket(ist, nullptr);
            for (OutputStreamRecord* ost : g.outputStreams) {
                // Copied and subtitle outputs are closed directly. Outputs fed by a graph are left
                // open, because PullFromGraph closes them once the graph has given out its last
                // frames.
                if (ost->sourceIndex == file.firstStreamIndex + i &&
                    (ost->streamCopy || ost->mediaType == AVMEDIA_TYPE_SUBTITLE))
                    CloseOutputStream(*this, *ost);
            }
        }
        return kTryAgain;
    }

    if (!PrepareInputPacket(fileIndex, pkt))
        return 0;
    InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + pkt->stream_index];

    Sub2VideoHeartbeat(ist, pkt->pts);
    ret = ProcessInputPacket(ist, pkt);
    // A decoding error is logged and the packet counts as used, so one damaged packet does not end
    // the run unless exitOnError is set.
    if (ret < 0) {
        Log(AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist.fileIndex, pkt->stream_index,
            ErrorText(api, ret).c_str());
        if (g.exitOnError)
            FatalExit(1);
    }
    return 0;
}

// One step of the loop in Transcode: choose the output furthest behind, find the input that feeds
// it, process one packet, report progress and pass on the finished frames. AVERROR_EOF means no
// output is left to serve.
int CFFMpeg::TranscodeStepReported()
{
    EngineGlobals& g = *m_pGlobals;
    OutputStreamRecord* ost = ChooseOutput();
    if (!ost) {
        if (AnyOutputUnavailable()) {
            ResetUnavailable();
            // Ten milliseconds of sleep give the inputs time to deliver; without it the loop would
            // spin while it waits.
            m_pApi->av_usleep(10000);
            return 0;
        }
        Log(AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
        return AVERROR_EOF;
    }

    InputStreamRecord* ist = nullptr;
    // With a graph, the graph itself names the input it lacks, which matters when it has several.
    // Without one, the output's source index decides.
    if (ost->filter && ost->filter->graph && ost->filter->graph->graph) {
        int ret = PullFromGraph(*ost->filter->graph, &ist);
        if (ret < 0)
            return ret;
        if (!ist)
            return 0;
    } else if (ost->sourceIndex >= 0 && ost->sourceIndex < static_cast<int>(g.inputStreams.size())) {
        ist = g.inputStreams[ost->sourceIndex];
    } else {
        // Nothing can feed this stream.
        CloseOutputStream(*this, *ost);
        return 0;
    }

    int ret = ProcessInput(ist->fileIndex);
    if (ret == kTryAgain) {
        // kTryAgain without this flag is the end of the file. The stream then stays available, so
        // that the next steps can drain its graph.
        if (g.inputFiles[ist->fileIndex]->tryAgain)
            ost->unavailable = 1;
        return 0;
    }
    CallProgressCallback(*this, *ost, *ist, false);
    return ReapFilteredFrames();
}

// Drains what the filter graphs still hold once their inputs have ended.
static void DrainFilterGraphs(CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    for (FilterGraphRecord* graph : engine.Globals().filterGraphs) {
        if (!graph->graph)
            continue;
        // Requests go on until the graph reports an end or an error. The reaping after the loop
        // collects what the last, failed request may have left in the sinks.
        while (api.avfilter_graph_request_oldest(graph->graph) >= 0)
            engine.ReapFilteredFrames();
        engine.ReapFilteredFrames();
    }
}

// Frees what the encoders of a run hold beside their contexts (every run,
// whether it succeeded or not).
void ReleaseOutputStreamState(CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    for (OutputStreamRecord* ost : engine.Globals().outputStreams) {
        if (ost->passLogFile) {
            std::fclose(ost->passLogFile);
            // The pointer is cleared and the lists below are emptied, so a second call finds
            // nothing to release twice.
            ost->passLogFile = nullptr;
        }
        for (AVBSFContext*& context : ost->bitstreamFilterContexts)
            api.av_bsf_free(&context);
        ost->bitstreamFilterContexts.clear();
        ost->forcedKeyFramePts.clear();
        if (ost->encoderContext) {
            api.av_freep(&ost->encoderContext->stats_in);
            api.av_dict_free(&ost->encoderOptions);
        }
    }
}

// Writes the trailer of every output file whose header is out.
void WriteTrailers(CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    for (OutputFileRecord* of : engine.Globals().outputFiles) {
        if (!of->headerWritten)
            continue;
        // The flag is cleared before the write, so a trailer is tried once only. Transcode can get
        // here a second time through its handler if an EngineExit is thrown after the first call.
        of->headerWritten = 0;
        int ret = api.av_write_trailer(of->context);
        if (ret < 0) {
            engine.CmdUtils().PrintErrorForFile(of->context->url, ret);
            // A failed trailer does not stop the loop; the error is noted and the other files
            // still get theirs.
            engine.NoteOutputError(ret);
        }
    }
}

// Runs the whole transcode: set-up, the step loop, draining, trailers and callbacks. Negative
// set-up errors are returned before the loop starts; an EngineExit from the loop or the draining
// leaves as an exception.
int CFFMpeg::Transcode()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    // The guard stands before the set-up, because a set-up that fails halfway may already hold log
    // files, statistics and bitstream filters.
    ScopeExit release([&] { ReleaseOutputStreamState(*this); });

    int ret = InitTranscode();
    if (ret < 0)
        return ret;
    if (g.stdinInteraction)
        Log(AV_LOG_INFO, "Press [q] to stop, [?] for help\n");

    // Only a change of the count ends the loop, so signals from before this point do not stop the
    // run.
    const int signalsAtStart = ReceivedSignalCount();
    const int64_t timerStart = api.av_gettime();
    try {
        while (ReceivedSignalCount() == signalsAtStart) {
            if (m_bPause && !m_bInteractive)
                api.av_usleep(50000);
            // A stop request is looked at only outside interactive mode. An interactive run is
            // ended by CheckKeyboard instead, which watches the signal count.
            if (StopAsked() && !m_bInteractive)
                break;
            const int64_t now = api.av_gettime();
            if (m_bInteractive && g.stdinInteraction && CheckKeyboard(now) < 0)
                break;
            if (!NeedOutput()) {
                Log(AV_LOG_VERBOSE, "No more output streams to write to, finishing.\n");
                break;
            }
            ret = TranscodeStepReported();
            // kTryAgain and AVERROR_EOF fall through both branches and do not end the loop
            // themselves; NeedOutput decides on the next turn whether any work is left.
            if (ret >= 0) {
                PrintReport(0, timerStart, now);
            } else if (ret != kTryAgain && ret != AVERROR_EOF) {
                Log(AV_LOG_ERROR, "Error while filtering.\n");
                break;
            }
        }

        // A loop that stopped early leaves decoders with frames inside. Files that reached their
        // end are skipped, as ProcessInput has already flushed their decoders.
        for (InputStreamRecord* ist : g.inputStreams) {
            if (ist->decodingNeeded && !g.inputFiles[ist->fileIndex]->eofReached)
                ProcessInputPacket(*ist, nullptr);
        }
        // The order follows the data: the decoders were flushed into the graphs, the graphs now
        // empty into the encoders, and those into the files. A trailer written earlier would cut
        // off the packets still on their way.
        DrainFilterGraphs(*this);
        FlushEncoders();
        WriteTrailers(*this);
        PrintReport(1, timerStart, api.av_gettime());
    } catch (const EngineExit&) {
        // Decoders and encoders are not drained here; only the trailers are written, which closes
        // the files properly with what they have. The exception then goes on to the caller.
        WriteTrailers(*this);
        throw;
    }

    // Interactive runs end here and call neither the last progress callback nor the finish
    // callback.
    if (m_bInteractive)
        return 0;
    // The closing progress call needs one output and one input stream, for which it takes the last
    // of each list, so it is left out when either list is empty.
    if (m_pfnProgress && !g.outputStreams.empty() && !g.inputStreams.empty())
        CallProgressCallback(*this, *g.outputStreams.back(), *g.inputStreams.back(), true);
    if (m_pfnFinish) {
        char text[1024];
        api.av_strerror(AVERROR_EOF, text, sizeof(text));
        m_pfnFinish(m_nUserContext, 1, 0, text, m_pOwner);
    }
    return 0;
}
