/*
 * Turns the packets of an input stream into frames for the filter graphs, subtitles for the
 * encoders and packets for stream copy. InitInputStream opens the decoder and must run before
 * ProcessInputPacket, which keeps the stream's clock in microseconds (dts, pts and the predicted
 * nextDts and nextPts) and calls the decode method for the media type. A null packet drains the
 * decoder and then ends the stream's filter inputs. Bitmap subtitles are drawn on a canvas frame,
 * which Sub2VideoHeartbeat sends again when a graph runs short. The last functions handle forced
 * key frame times and reports.
 */
#include "FFmpeg_decode.h"

#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_encode.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

// Gives a frame (null: the end marker) to a buffer source. 0 or a negative error.
int AddFrame(const FFApi& api, AVFilterContext* source, AVFrame* frame, int flags)
{
    return api.av_buffersrc_add_frame_flags(source, frame, flags);
}

// Sends pkt (when not null) and takes one frame. 0 (gotFrame tells whether
// a frame came), the end-of-file code once the decoder is drained, or an error.
int DecodeStep(const FFApi& api, AVCodecContext* dec, AVFrame* frame, AVPacket* pkt, int* gotFrame)
{
    *gotFrame = 0;
    // End of file from the send is tolerated, because a decoder that is already draining may still
    // have frames to give. EAGAIN is returned as an error, so a caller must take frames until none
    // comes before it sends the next packet, as ProcessInputPacket does.
    if (pkt) {
        int ret = api.avcodec_send_packet(dec, pkt);
        if (ret < 0 && ret != AVERROR_EOF)
            return ret;
    }
    int ret = api.avcodec_receive_frame(dec, frame);
    // The decoder wants more input: success without a frame, which ends the caller's loop.
    if (ret == AVERROR(EAGAIN))
        return 0;
    if (ret < 0)
        return ret;
    *gotFrame = 1;
    return 0;
}

// The length of one video frame in microseconds from the decoder's frame
// rate, else the stream's; 0 when none is known.
int64_t VideoFrameDuration(const InputStreamRecord& ist)
{
    AVRational rate = ist.decoderContext->framerate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    // Multiplying first keeps the precision: 25/1 gives 40000, and 30000/1001 gives 33366 after
    // truncation.
    return static_cast<int64_t>(AV_TIME_BASE) * rate.den / rate.num;
}

// Called once the decoder has nothing more to give, so that the graphs can flush what they hold.
// Inputs without a configured filter are skipped.
void SendFilterEof(const FFApi& api, InputStreamRecord& ist)
{
    for (InputFilterRecord* input : ist.filters) {
        if (input->filter)
            AddFrame(api, input->filter, nullptr, 0);
    }
}

// The text is cut at its terminator, and a failed description gives an empty string. The size must
// be at least 1, as the failure path writes the first character.
std::string LayoutText(const FFApi& api, const AVChannelLayout& layout, size_t size)
{
    std::string text(size, '\0');
    if (api.av_channel_layout_describe(&layout, text.data(), size) < 0)
        text[0] = '\0';
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Layouts in any other order compare as 0, so callers must compare the channel count as well.
uint64_t NativeMask(const AVChannelLayout& layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

// Audio sinks of a graph give frames of the size their encoders take.
void SetAudioSinkFrameSizes(const FFApi& api, FilterGraphRecord& graph)
{
    for (OutputFilterRecord* output : graph.outputs) {
        OutputStreamRecord* ost = output->outputStream;
        if (!ost || !output->filter || !ost->encoderContext || !ost->encoder)
            continue;
        // An encoder without the variable frame size capability needs exactly frame_size samples
        // per frame (the last one may be shorter), so the sink is told to cut the audio into such
        // pieces. A frame_size of 0 gives nothing to set.
        if (ost->encoder->type == AVMEDIA_TYPE_AUDIO &&
            !(ost->encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && ost->encoderContext->frame_size > 0)
            api.av_buffersink_set_frame_size(output->filter, ost->encoderContext->frame_size);
    }
}

// Draws one bitmap subtitle rectangle into a BGRA picture.
void Sub2VideoCopyRect(CFFMpeg& engine, uint8_t* dst, int dstLineSize, int width, int height, const AVSubtitleRect* r)
{
    if (r->type != SUBTITLE_BITMAP) {
        engine.Log(AV_LOG_WARNING, "sub2video: non-bitmap subtitle\n");
        return;
    }
    // A rectangle that does not fit is dropped whole rather than clipped, so the copy loop needs
    // no checks of its own. On a canvas 720 wide, x 700 with w 30 reaches 730 and is refused.
    if (r->x < 0 || r->x + r->w > width || r->y < 0 || r->y + r->h > height) {
        engine.Log(AV_LOG_WARNING, "sub2video: rectangle overflowing\n");
        return;
    }
    // Plane 0 holds one palette index per pixel and plane 1 the 32-bit colours, so each index
    // becomes four bytes on the canvas.
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(r->data[1]);
    for (int row = 0; row < r->h; ++row) {
        const uint8_t* src = r->data[0] + static_cast<ptrdiff_t>(row) * r->linesize[0];
        uint8_t* line = dst + static_cast<ptrdiff_t>(r->y + row) * dstLineSize + static_cast<ptrdiff_t>(r->x) * 4;
        for (int column = 0; column < r->w; ++column)
            std::memcpy(line + column * 4, &palette[src[column]], 4);
    }
}

// Sends the current canvas to the stream's filters under a new timestamp. The filters take their
// own reference, so the same picture can be sent again later; lastPts lets the heartbeat avoid
// going back in time.
void Sub2VideoPush(CFFMpeg& engine, InputStreamRecord& ist, int64_t pts)
{
    const FFApi& api = engine.Api();
    Sub2VideoState& canvas = ist.sub2video;
    canvas.frame->pts = pts;
    canvas.lastPts = pts;
    for (InputFilterRecord* input : ist.filters) {
        if (input->filter)
            AddFrame(api, input->filter, canvas.frame,
                                             AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT |
                                                 AV_BUFFERSRC_FLAG_PUSH);
    }
}

// Rebuilds a graph after a change of its input; its audio sinks get their
// encoders' frame sizes again. A failure ends the run when fatal is set.
void ReconfigureGraph(CFFMpeg& engine, FilterGraphRecord& graph, bool fatal)
{
    if (ConfigureFilterGraph(engine, graph) < 0) {
        if (fatal)
            engine.Fatal("Error reinitializing filters!\n");
        return;
    }
    SetAudioSinkFrameSizes(engine.Api(), graph);
}

} // namespace

// Holds a stream back to real time when its file asks for it. Both values are in microseconds:
// with dts 2000000 and 1500000 elapsed since startWallTime it sleeps 500000. A stream that is late
// does not wait, and the cap keeps the value within the unsigned argument.
void RateEmulationSleep(CFFMpeg& engine, InputStreamRecord& ist)
{
    const FFApi& api = engine.Api();
    if (!engine.Globals().inputFiles[ist.fileIndex]->rateEmu || ist.dts == AV_NOPTS_VALUE)
        return;
    const int64_t elapsed = api.av_gettime() - ist.startWallTime;
    if (ist.dts > elapsed)
        api.av_usleep(static_cast<unsigned>(std::min<int64_t>(ist.dts - elapsed, UINT_MAX)));
}

// Returns 1 when the decoder's layout is known or could be derived from its channel count, and 0
// when the count is not positive, exceeds guessLayoutMax or has no default layout. DecodeAudio
// treats 0 as fatal.
int CFFMpeg::GuessInputChannelLayout(InputStreamRecord& ist)
{
    const FFApi& api = Api();
    AVCodecContext* dec = ist.decoderContext;
    if (dec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        return 1;
    const int channels = dec->ch_layout.nb_channels;
    if (channels > ist.guessLayoutMax || channels <= 0)
        return 0;
    AVChannelLayout guessed{};
    api.av_channel_layout_default(&guessed, channels);
    if (guessed.order == AV_CHANNEL_ORDER_UNSPEC)
        return 0;
    // The old layout is released first; the plain assignment then hands the guessed one to the
    // decoder context, so it must not be released here as well.
    api.av_channel_layout_uninit(&dec->ch_layout);
    dec->ch_layout = guessed;
    Log(AV_LOG_WARNING, "Guessed Channel Layout for  Input Stream #%d.%d : %s\n", ist.fileIndex,
               ist.stream->index, LayoutText(api, dec->ch_layout, 256).c_str());
    return 1;
}

// Decodes at most one frame, updates the stream's clock from it, rebuilds the graphs if the audio
// format changed and pushes the frame. A null pkt only takes a further frame from the packet sent
// before. The end-of-file code passes through to the caller.
int CFFMpeg::DecodeAudio(InputStreamRecord& ist, AVPacket* pkt, int* gotFrame)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    AVCodecContext* dec = ist.decoderContext;
    if (!ist.decodedFrame && !(ist.decodedFrame = api.av_frame_alloc()))
        return AVERROR(ENOMEM);
    AVFrame* frame = ist.decodedFrame;

    UpdateBenchmark(nullptr);
    int ret = DecodeStep(api, dec, frame, pkt, gotFrame);
    UpdateBenchmark("decode_audio %d.%d", ist.fileIndex, ist.stream->index);
    // Checked before the frame is used, because the rate is a divisor below.
    if (ret >= 0 && dec->sample_rate <= 0) {
        Log(AV_LOG_ERROR, "Sample rate %d invalid\n", dec->sample_rate);
        ret = AVERROR_INVALIDDATA;
    }
    if (!*gotFrame || ret < 0)
        return ret;

    // Playing time of the frame in microseconds: 1024 samples at 48000 Hz give 21333. The
    // prediction advances by it here and is replaced below if the frame carries a usable timestamp
    // of its own.
    const int64_t length = static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples / dec->sample_rate;
    ist.nextPts += length;
    ist.nextDts += length;
    RateEmulationSleep(*this, ist);

    // The resample fields remember the format the graphs were last built for. A difference in any
    // of them means the graphs must be rebuilt before this frame goes in.
    if (frame->format != ist.resampleSampleFmt || frame->ch_layout.nb_channels != ist.resampleChannels ||
        NativeMask(frame->ch_layout) != ist.resampleChannelLayout || frame->sample_rate != ist.resampleSampleRate) {
        if (!GuessInputChannelLayout(ist))
            Fatal("Unable to find default channel layout for Input Stream #%d.%d\n", ist.fileIndex,
                         ist.stream->index);
        // The frame takes the decoder's layout, which the guess above may just have filled in, so
        // that the comparison values and the graph see a definite layout.
        api.av_channel_layout_uninit(&frame->ch_layout);
        api.av_channel_layout_copy(&frame->ch_layout, &dec->ch_layout);

        // Rebuilt from the remembered mask and count only for the log line.
        AVChannelLayout oldLayout{};
        if (ist.resampleChannelLayout)
            oldLayout = AVChannelLayout{AV_CHANNEL_ORDER_NATIVE, ist.resampleChannels, {ist.resampleChannelLayout}, nullptr};
        else
            oldLayout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, ist.resampleChannels, {0}, nullptr};
        Log(AV_LOG_INFO,
                   "Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d chl:%s to rate:%d fmt:%s ch:%d chl:%s\n",
                   ist.fileIndex, ist.stream->index, ist.resampleSampleRate,
                   TextOrDefault(api.av_get_sample_fmt_name(static_cast<AVSampleFormat>(ist.resampleSampleFmt)), "none"),
                   ist.resampleChannels, LayoutText(api, oldLayout, 64).c_str(), frame->sample_rate,
                   TextOrDefault(api.av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format)), "none"),
                   frame->ch_layout.nb_channels, LayoutText(api, frame->ch_layout, 64).c_str());

        // Stored before the rebuild, so the next frame of the same format does not trigger another
        // one.
        ist.resampleSampleFmt = frame->format;
        ist.resampleSampleRate = frame->sample_rate;
        ist.resampleChannels = frame->ch_layout.nb_channels;
        ist.resampleChannelLayout = NativeMask(frame->ch_layout);
        for (FilterGraphRecord* graph : g.filterGraphs) {
            if (IsFilterGraphInput(*graph, ist))
                ReconfigureGraph(*this, *graph, true);
        }
    }

    // The decoder may hold packets back: its own timestamp (in the packet
    // time base) is the one to follow. A negative one counts as absent and
    // the packet's is taken, once; later frames of that packet follow the
    // stream's dts. The stream's times then describe this frame: it starts
    // at its pts and the next one starts where this one ends.
    AVRational timeBase;
    if (frame->pts != AV_NOPTS_VALUE && frame->pts >= 0) {
        timeBase = ist.stream->time_base;
        ist.dts = ist.pts = api.av_rescale_q(frame->pts, timeBase, kMicros);
        ist.nextDts = ist.nextPts = ist.pts + length;
    } else if (pkt && pkt->size > 0 && pkt->pts != AV_NOPTS_VALUE) {
        frame->pts = pkt->pts;
        pkt->pts = AV_NOPTS_VALUE;
        timeBase = ist.stream->time_base;
    } else {
        frame->pts = ist.dts;
        timeBase = kMicros;
    }
    if (frame->pts != AV_NOPTS_VALUE) {
        // Converts the timestamp to a sample count without the jitter of a coarse time base. With
        // millisecond stamps 0, 21 and 43 and 1024 samples per frame at 48000 Hz, plain rescaling
        // gives 0, 1008 and 2064, while this gives 0, 1024 and 2048. filterInRescaleDeltaLast
        // carries the expected next position between calls.
        const AVRational sampleBase{1, dec->sample_rate};
        frame->pts = api.av_rescale_delta(timeBase, frame->pts, sampleBase, frame->nb_samples,
                                          &ist.filterInRescaleDeltaLast, sampleBase);
    }
    // Each filter takes its own reference, so one frame can feed several inputs and is released
    // once afterwards.
    for (InputFilterRecord* input : ist.filters) {
        if (input->filter)
            AddFrame(api, input->filter, frame, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
    }
    api.av_frame_unref(frame);
    return ret;
}

// Applies the field order override (a negative value leaves the frame's own) and chooses the
// picture's timestamp.
void TakeDecodedPicture(CFFMpeg& engine, InputStreamRecord& ist, AVFrame* frame)
{
    const FFApi& api = engine.Api();
    AVStream* st = ist.stream;
    if (ist.topFieldFirst >= 0)
        frame->top_field_first = ist.topFieldFirst;
    const int64_t best = frame->best_effort_timestamp;
    // The library's best estimate replaces the frame's pts and resets the stream's clock. nextPts
    // equals this picture's start for now; ProcessInputPacket then adds the duration.
    if (best != AV_NOPTS_VALUE) {
        frame->pts = best;
        ist.nextPts = ist.pts = api.av_rescale_q(best, st->time_base, kMicros);
    }
    if (engine.Globals().debugTs) {
        char a[32], b[32], c[32];
        engine.Log(AV_LOG_INFO,
                   "decoder -> ist_index:%d type:video frame_pts:%s frame_pts_time:%s best_effort_ts:%" PRIX64
                   " best_effort_ts_time:%s keyframe:%d frame_type:%d \n",
                   st->index, TimestampText(a, frame->pts), TimestampSecondsText(b, frame->pts, st->time_base),
                   static_cast<uint64_t>(best), TimestampSecondsText(c, best, st->time_base), frame->key_frame,
                   static_cast<int>(frame->pict_type));
    }
}

// Decodes at most one picture and pushes it to the stream's filters, rebuilding graphs first when
// the size or pixel format changed. It moves pts and nextPts through TakeDecodedPicture but leaves
// advancing by the duration to ProcessInputPacket.
int CFFMpeg::DecodeVideo(InputStreamRecord& ist, AVPacket* pkt, int* gotFrame)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    AVCodecContext* dec = ist.decoderContext;
    AVStream* st = ist.stream;
    if (!ist.decodedFrame && !(ist.decodedFrame = api.av_frame_alloc()))
        return AVERROR(ENOMEM);
    AVFrame* frame = ist.decodedFrame;
    // The decoder gets the stream's clock as dts, so packets without one still carry a value:
    // 80000 microseconds become 7200 in a 1/90000 time base. This changes the caller's packet,
    // which is why ProcessInputPacket passes a working copy.
    if (pkt && pkt->size && ist.dts != AV_NOPTS_VALUE)
        pkt->dts = api.av_rescale_q(ist.dts, kMicros, st->time_base);

    UpdateBenchmark(nullptr);
    int ret = DecodeStep(api, dec, frame, pkt, gotFrame);
    UpdateBenchmark("decode_video %d.%d", ist.fileIndex, st->index);
    if (!*gotFrame || ret < 0)
        return ret;

    TakeDecodedPicture(*this, ist, frame);

    RateEmulationSleep(*this, ist);
    // An aspect ratio given by the container wins over the one the decoder found.
    if (st->sample_aspect_ratio.num)
        frame->sample_aspect_ratio = st->sample_aspect_ratio;

    if (frame->width != ist.resampleWidth || frame->height != ist.resampleHeight ||
        frame->format != ist.resamplePixFmt) {
        Log(AV_LOG_INFO, "Input stream #%d:%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s\n",
                   ist.fileIndex, st->index, ist.resampleWidth, ist.resampleHeight,
                   TextOrDefault(api.av_get_pix_fmt_name(static_cast<AVPixelFormat>(ist.resamplePixFmt)), "none"),
                   frame->width, frame->height,
                   TextOrDefault(api.av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format)), "none"));
        // The new format is recorded before the rebuild and is what later pictures are compared
        // with.
        ist.resampleWidth = frame->width;
        ist.resampleHeight = frame->height;
        ist.resamplePixFmt = frame->format;
        for (FilterGraphRecord* graph : g.filterGraphs)
            ReconfigureGraph(*this, *graph, IsFilterGraphInput(*graph, ist) && ist.reinitFilters);
    }

    if (!frame->sample_aspect_ratio.num)
        frame->sample_aspect_ratio = st->sample_aspect_ratio;
    for (InputFilterRecord* input : ist.filters) {
        if (!input->filter)
            continue;
        if (AddFrame(api, input->filter, frame, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH) < 0)
            Fatal("Failed to inject frame into filter network\n");
    }
    api.av_frame_unref(frame);
    return ret;
}

// Draws a subtitle on a cleared canvas and sends it to the filters. A null sub sends an empty
// canvas timed at the end of the previous subtitle, which takes it off the picture. Streams
// without a canvas frame are left alone.
void Sub2VideoUpdate(CFFMpeg& engine, InputStreamRecord& ist, const AVSubtitle* sub)
{
    const FFApi& api = engine.Api();
    Sub2VideoState& canvas = ist.sub2video;
    if (!canvas.frame)
        return;
    int64_t pts;
    int64_t end;
    unsigned rects = 0;
    if (sub) {
        // The subtitle's pts is in microseconds and its display times are in milliseconds after
        // it: pts 2000000 with a start of 500 gives 2500000 before the conversion to the stream's
        // time base.
        pts = api.av_rescale_q(sub->pts + sub->start_display_time * 1000LL, kMicros, ist.stream->time_base);
        end = api.av_rescale_q(sub->pts + sub->end_display_time * 1000LL, kMicros, ist.stream->time_base);
        rects = sub->num_rects;
    } else {
        pts = canvas.endPts;
        // An empty canvas has no end, so the heartbeat's expiry test stays quiet until the next
        // subtitle sets a real one.
        end = INT64_MAX;
    }
    // A fresh picture each time: the graph may still hold the previous one.
    api.av_frame_unref(canvas.frame);
    canvas.frame->format = AV_PIX_FMT_BGRA;
    canvas.frame->width = canvas.width;
    canvas.frame->height = canvas.height;
    if (api.av_frame_get_buffer(canvas.frame, 32) < 0) {
        engine.Log(AV_LOG_ERROR, "Impossible to get a blank canvas.\n");
        return;
    }
    // A new frame buffer is not cleared by the library. Zero bytes are fully transparent in BGRA,
    // and the line size is used because lines may be padded.
    std::memset(canvas.frame->data[0], 0, static_cast<size_t>(canvas.frame->linesize[0]) * canvas.height);
    for (unsigned i = 0; i < rects; ++i)
        Sub2VideoCopyRect(engine, canvas.frame->data[0], canvas.frame->linesize[0], canvas.width, canvas.height,
                          sub->rects[i]);
    Sub2VideoPush(engine, ist, pts);
    canvas.endPts = end;
}

// Keeps graphs that overlay subtitles moving while no new subtitle arrives. The time of a packet
// of one stream is carried over to each subtitle canvas of the same file.
void CFFMpeg::Sub2VideoHeartbeat(InputStreamRecord& ist, int64_t pts)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    if (pts == AV_NOPTS_VALUE)
        return;
    const InputFileRecord& file = *g.inputFiles[ist.fileIndex];
    for (int i = 0; i < file.streamCount; ++i) {
        InputStreamRecord& other = *g.inputStreams[file.firstStreamIndex + i];
        if (!other.sub2video.frame)
            continue;
        // One tick before the packet's time in the subtitle stream's time base. A time not later
        // than the last push is skipped, so timestamps never go backwards here.
        const int64_t pts2 = api.av_rescale_q(pts, ist.stream->time_base, other.stream->time_base) - 1;
        if (pts2 <= other.sub2video.lastPts)
            continue;
        // The shown subtitle has run out, so it is replaced by an empty canvas before any repeat.
        if (pts2 >= other.sub2video.endPts)
            Sub2VideoUpdate(*this, other, nullptr);
        unsigned requests = 0;
        for (InputFilterRecord* input : other.filters) {
            if (input->filter)
                requests += api.av_buffersrc_get_nb_failed_requests(input->filter);
        }
        // The canvas is repeated only if a filter asked for a frame and got none; otherwise each
        // packet would add a needless picture.
        if (requests)
            Sub2VideoPush(*this, other, pts2);
    }
}

// Decodes one subtitle, draws it for the filters and gives it to the matching encoders. pkt must
// not be null: draining is signalled by size 0, and once nothing more comes out the filter inputs
// are ended.
int CFFMpeg::DecodeSubtitle(InputStreamRecord& ist, AVPacket* pkt, int* gotSubtitle)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    AVSubtitle subtitle{};
    *gotSubtitle = 0;
    int ret = api.avcodec_decode_subtitle2(ist.decoderContext, &subtitle, gotSubtitle, pkt);
    if (ret < 0 || !*gotSubtitle) {
        if (!pkt->size)
            SendFilterEof(api, ist);
        return ret;
    }

    // With this option each subtitle is held until the next one is known, so that its display time
    // can be cut where the next begins. Starts at 1000000 and 3500000 microseconds are 2500 ms
    // apart, so an end time of 4000 becomes 2500.
    if (ist.fixSubDuration) {
        if (ist.hasPrevSub) {
            const int64_t end = api.av_rescale(subtitle.pts - ist.prevSub.pts, 1000, AV_TIME_BASE);
            if (end < ist.prevSub.end_display_time) {
                Log(AV_LOG_DEBUG, "Subtitle duration reduced from %d to %d\n", ist.prevSub.end_display_time,
                           static_cast<int>(end));
                ist.prevSub.end_display_time = static_cast<uint32_t>(end);
            }
        }
        // Exchanges the new subtitle, its flag and its result with the held ones. From here on the
        // locals describe the earlier subtitle; for the first one the flag becomes 0, so nothing
        // is encoded yet.
        std::swap(*gotSubtitle, ist.hasPrevSub);
        std::swap(ret, ist.prevSubResult);
        std::swap(subtitle, ist.prevSub);
    }

    Sub2VideoUpdate(*this, ist, &subtitle);
    if (*gotSubtitle && subtitle.num_rects) {
        RateEmulationSleep(*this, ist);
        for (OutputStreamRecord* ost : g.outputStreams) {
            if (!CheckCopyConstraints(*this, ist, *ost) || !ost->encodingNeeded)
                continue;
            EncodeSubtitle(g.outputFiles[ost->fileIndex]->context, *ost, ist, &subtitle);
        }
    }
    // Frees whichever subtitle the local holds after the swap; the held one stays with the stream.
    api.avsubtitle_free(&subtitle);
    return ret;
}

// Takes one packet of the stream, or null at its end. It settles the clock, decodes if needed,
// then copies the packet to outputs that do not encode. Returns 0, or a negative value when
// decoding fails.
int CFFMpeg::ProcessInputPacket(InputStreamRecord& ist, const AVPacket* pkt)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    AVStream* st = ist.stream;
    AVCodecContext* dec = ist.decoderContext;
    const AVMediaType type = st->codecpar->codec_type;

    // The first dts starts early by the decoder's reordering delay, so that pts can begin at 0:
    // two B-frames at 25 frames per second give -80000.
    if (!ist.sawFirstTs) {
        ist.dts = st->avg_frame_rate.num
                      ? static_cast<int64_t>(-dec->has_b_frames * AV_TIME_BASE / av_q2d(st->avg_frame_rate))
                      : 0;
        ist.pts = 0;
        // Without decoding no frame will supply a timestamp, so the packet's pts moves the
        // starting point.
        if (pkt && pkt->pts != AV_NOPTS_VALUE && !ist.decodingNeeded) {
            ist.dts += api.av_rescale_q(pkt->pts, st->time_base, kMicros);
            ist.pts = ist.dts;
        }
        ist.sawFirstTs = 1;
    }
    if (ist.nextDts == AV_NOPTS_VALUE)
        ist.nextDts = ist.dts;
    if (ist.nextPts == AV_NOPTS_VALUE)
        ist.nextPts = ist.pts;

    // A working copy; it shares the packet's data and is never freed.
    AVPacket work{};
    if (pkt)
        work = *pkt;
    // A dts in the packet overrides the prediction. For decoded video pts is left alone, since
    // pictures come out in display order and bring their own time.
    if (pkt && pkt->dts != AV_NOPTS_VALUE) {
        ist.nextDts = ist.dts = api.av_rescale_q(pkt->dts, st->time_base, kMicros);
        if (type != AVMEDIA_TYPE_VIDEO || !ist.decodingNeeded)
            ist.nextPts = ist.pts = ist.dts;
    }

    if (ist.decodingNeeded) {
        if (type == AVMEDIA_TYPE_SUBTITLE) {
            int got = 0;
            // One packet is decoded once; at the end of the stream the empty packet is repeated
            // until no subtitle comes out.
            do {
                ist.pts = ist.nextPts;
                ist.dts = ist.nextDts;
                int ret = DecodeSubtitle(ist, &work, &got);
                if (ret < 0)
                    return ret;
            } while (!pkt && got);
        } else if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) {
            bool repeating = false;
            int frames = 0;
            // One packet may yield several frames. The first pass sends it, and later passes send
            // null and only receive. Without a real packet the zeroed copy has no data, which
            // tells the decoder to drain.
            for (;;) {
                ist.pts = ist.nextPts;
                ist.dts = ist.nextDts;
                int got = 0;
                AVPacket* send = repeating ? nullptr : &work;
                int ret;
                if (type == AVMEDIA_TYPE_AUDIO) {
                    ret = DecodeAudio(ist, send, &got);
                } else {
                    ret = DecodeVideo(ist, send, &got);
                    // Time advances once per packet, not once per frame, because later passes
                    // belong to the same packet. While draining there is no packet, so each pass
                    // advances it.
                    if (send || !pkt) {
                        int64_t duration = 0;
                        if (pkt && pkt->duration)
                            duration = api.av_rescale_q(pkt->duration, st->time_base, kMicros);
                        else
                            duration = VideoFrameDuration(ist);
                        // Without a known dts or duration the prediction is dropped; the next call
                        // then starts again from the current dts.
                        if (ist.dts != AV_NOPTS_VALUE && duration)
                            ist.nextDts += duration;
                        else
                            ist.nextDts = AV_NOPTS_VALUE;
                        if (got)
                            ist.nextPts += duration;
                    }
                }
                if (ret == AVERROR_EOF)
                    break;
                if (ret < 0)
                    return ret;
                if (!got)
                    break;
                if (pkt && ++frames == 2) {
                    Log(ist.showedMultiFramesWarning ? AV_LOG_VERBOSE : AV_LOG_WARNING,
                               "Multiple frames in a packet from stream %d\n", pkt->stream_index);
                    ist.showedMultiFramesWarning = 1;
                }
                repeating = true;
            }
            // Reached only after the drain loop has ended, so the last frames are in the graph
            // before its end marker.
            if (!pkt)
                SendFilterEof(api, ist);
        } else {
            return -1;
        }
    } else {
        // Without decoding the clock runs on predictions: a packet's duration, the frame rate, or
        // for audio the frame size, where 1024 samples at 48000 Hz add 21333 microseconds.
        RateEmulationSleep(*this, ist);
        ist.dts = ist.nextDts;
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (dec->sample_rate > 0)
                ist.nextDts += static_cast<int64_t>(AV_TIME_BASE) * dec->frame_size / dec->sample_rate;
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            if (pkt && pkt->duration)
                ist.nextDts += api.av_rescale_q(pkt->duration, st->time_base, kMicros);
            else
                ist.nextDts += VideoFrameDuration(ist);
        }
        ist.pts = ist.dts;
        ist.nextPts = ist.nextDts;
    }

    if (pkt) {
        // Copies get the original packet, because decoding may have changed the timestamps in the
        // working copy. A stream can be decoded and copied in the same run.
        for (OutputStreamRecord* ost : g.outputStreams) {
            if (!ost->encodingNeeded && CheckCopyConstraints(*this, ist, *ost))
                CopyPacket(ist, *ost, pkt);
        }
    }
    return 0;
}

// Opening a codec removes the options it recognises from the dictionary, so an entry still present
// was not understood. The run ends on the first one found.
void CFFMpeg::CheckNoOptionsLeft(AVDictionary* options)
{
    if (const AVDictionaryEntry* left = Api().av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX))
        Fatal("Option %s not found.\n", left->key);
}

// Opens the decoder if the stream needs one and resets the predicted times. On failure it returns
// a negative code with a message in error for the caller to show.
int CFFMpeg::InitInputStream(int streamIndex, char* error, size_t errorSize)
{
    const FFApi& api = Api();
    EngineGlobals& g = Globals();
    InputStreamRecord& ist = *g.inputStreams[streamIndex];
    if (ist.decodingNeeded) {
        const AVCodec* codec = ist.decoder;
        if (!codec) {
            std::snprintf(error, errorSize, "Decoder (codec %s) not found for input stream #%d:%d",
                          api.avcodec_get_name(ist.stream->codecpar->codec_id), ist.fileIndex, ist.stream->index);
            return AVERROR(EINVAL);
        }
        AVCodecContext* dec = ist.decoderContext;
        ist.directRendering = (codec->capabilities & AV_CODEC_CAP_DR1) && !g.doDeinterlace;
        // The pool and callback are set before the decoder is opened, since opening may start
        // threads that ask for pictures. Reset closes the pool of an earlier opening.
        if (codec->type == AVMEDIA_TYPE_VIDEO && ist.directRendering) {
            ist.bufferPool.Reset(NewBufferPool(api));
            dec->opaque = ist.bufferPool.Get();
            dec->get_buffer2 = PoolGetBuffer;
            // The pool locks, so the decoder's frame threads may take and
            // return pictures themselves. Without this the libraries route
            // every request through the calling thread and hold each
            // released picture until the next packet: one more picture per
            // decoding thread, all of it fresh memory.
#if FF_API_THREAD_SAFE_CALLBACKS
            _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
            dec->thread_safe_callbacks = 1;
            _Pragma("GCC diagnostic pop")
#endif
        }
        dec->pkt_timebase = ist.stream->time_base;
        // Automatic threading is only a default; a thread count given by the user stays.
        if (!api.av_dict_get(ist.decoderOptions, "threads", nullptr, 0))
            api.av_dict_set(&ist.decoderOptions, "threads", "auto", 0);
        int ret = api.avcodec_open2(dec, codec, &ist.decoderOptions);
        if (ret < 0) {
            if (ret == AVERROR_EXPERIMENTAL)
                FatalExit(1);
            std::snprintf(error, errorSize, "Error while opening decoder for input stream #%d:%d", ist.fileIndex,
                          ist.stream->index);
            return ret;
        }
        CheckNoOptionsLeft(ist.decoderOptions);
    }
    // Marks the predictions as unset, so ProcessInputPacket takes them from the starting dts and
    // pts of the first packet.
    ist.nextPts = AV_NOPTS_VALUE;
    ist.nextDts = AV_NOPTS_VALUE;
    return 0;
}

// Reads a comma-separated list of times and "chapters" entries into key frame positions. They are
// stored in the encoder's time base, which must therefore be final before this is called.
void ParseForcedKeyFrames(CFFMpeg& engine, const char* text, OutputStreamRecord& ost, AVCodecContext* encoder)
{
    const FFApi& api = engine.Api();
    AVFormatContext* output = engine.Globals().outputFiles[ost.fileIndex]->context;
    std::vector<int64_t> times;
    const std::string list = text;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.compare(0, 8, "chapters") == 0) {
            if (output->nb_chapters > static_cast<unsigned>(INT_MAX) - times.size())
                engine.Fatal("Could not allocate forced key frames array.\n");
            // Text after "chapters" shifts all chapter starts. If it parses as -2 seconds and the
            // time base is 1/25, the offset is -50, so a chapter at 10 seconds gives 250 - 50 =
            // 200.
            int64_t offset = 0;
            if (entry.size() > 8)
                offset = api.av_rescale_q(engine.CmdUtils().ParseTimeChecked("force_key_frames", entry.c_str() + 8, true),
                                          kMicros, encoder->time_base);
            for (unsigned i = 0; i < output->nb_chapters; ++i) {
                const AVChapter* chapter = output->chapters[i];
                times.push_back(api.av_rescale_q(chapter->start, chapter->time_base, encoder->time_base) + offset);
            }
        } else {
            const int64_t t = engine.CmdUtils().ParseTimeChecked("force_key_frames", entry.c_str(), true);
            times.push_back(api.av_rescale_q(t, kMicros, encoder->time_base));
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Entries may come in any order and chapters are mixed in, so the list is sorted to be walked
    // forward from index 0. Duplicates stay.
    std::sort(times.begin(), times.end());
    ost.forcedKeyFramePts = std::move(times);
    ost.forcedKeyFrameIndex = 0;
}

// Warns about a packet of a stream that appeared after the file was opened. With two streams at
// opening, a packet of stream 3 warns and sets streamsWarned to 4; further packets of streams 2
// and 3 are then silent.
void CFFMpeg::ReportNewStream(int fileIndex, const AVPacket* pkt)
{
    const FFApi& api = Api();
    InputFileRecord& file = *Globals().inputFiles[fileIndex];
    if (pkt->stream_index < std::max(file.streamsWarned, file.streamCount))
        return;
    const AVStream* st = file.context->streams[pkt->stream_index];
    char seconds[32];
    Log(AV_LOG_WARNING, "New %s stream %d:%d at pos:%" PRIX64 " and DTS:%ss\n",
               TextOrDefault(api.av_get_media_type_string(st->codecpar->codec_type), "unknown"), fileIndex,
               pkt->stream_index, static_cast<uint64_t>(pkt->pos), TimestampSecondsText(seconds, pkt->dts, st->time_base));
    file.streamsWarned = pkt->stream_index + 1;
}

// Describes all output files in one session description, which has to fit the 16384 byte buffer.
// Without output files it prints nothing.
void PrintSdp(CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    const std::vector<OutputFileRecord*>& files = engine.Globals().outputFiles;
    if (files.empty())
        return;
    std::vector<AVFormatContext*> contexts;
    for (OutputFileRecord* file : files)
        contexts.push_back(file->context);
    std::vector<char> sdp(16384, '\0');
    api.av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp.data(), static_cast<int>(sdp.size()));
    engine.Print("SDP:\n%s\n", sdp.data());
}

// Returns null when the output has no valid source index, so callers must check: with three input
// streams only 0 to 2 give a record.
InputStreamRecord* GetSourceInputStream(CFFMpeg& engine, const OutputStreamRecord& ost)
{
    const std::vector<InputStreamRecord*>& streams = engine.Globals().inputStreams;
    if (ost.sourceIndex < 0 || ost.sourceIndex >= static_cast<int>(streams.size()))
        return nullptr;
    return streams[ost.sourceIndex];
}
