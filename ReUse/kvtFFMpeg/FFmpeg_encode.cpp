/*
 * Carries media from filter graphs and stream copy to the output files. ReapFilteredFrames empties
 * each graph's sink and hands the frames to the audio or video encoding method, CopyPacket retimes
 * packets that are not re-encoded, and FlushEncoders drains the encoders after the last frame.
 * These paths, like subtitles, meet in WritePacket, which corrects dts order and applies the frame
 * limit before the bitstream filters and the muxer. The state they share lies in the output stream
 * record: syncOpts is the next timestamp in encoder units, frameNumber counts towards maxFrames,
 * and endPts is how far the stream has been written.
 */
#include "FFmpeg_encode.h"

#include "EngineInternal.h"
#include "FFMpeg.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

namespace {

// These are the values of videoSyncMethod. A value of -1 has no constant here: EncodeVideoFrame
// then picks a method from the muxer's flags.
constexpr int kVsyncPassthrough = 0;
constexpr int kVsyncConstant = 1;
constexpr int kVsyncVariable = 2;
constexpr int kVsyncDrop = 255;
constexpr int kSubtitleBufferSize = 1048576;

// Returns null when sourceIndex is negative or past the end, so callers must be ready for an
// output stream with no single source.
InputStreamRecord* SourceStream(CFFMpeg& engine, const OutputStreamRecord& ost)
{
    EngineGlobals& g = engine.Globals();
    if (ost.sourceIndex < 0 || ost.sourceIndex >= static_cast<int>(g.inputStreams.size()))
        return nullptr;
    return g.inputStreams[ost.sourceIndex];
}

// Quality and picture type of an encoded packet, from its side data.
void TakeQualityStats(const FFApi& api, const AVPacket* pkt, OutputStreamRecord& ost)
{
    size_t size = 0;
    const uint8_t* stats = api.av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 5)
        return;
    // The first four bytes are a little-endian number, so EC 00 00 00 gives 236, which
    // WriteVideoStats prints as q=2.0 after dividing by FF_QP2LAMBDA (118). A packet without this
    // side data leaves the values of the previous packet in place.
    ost.quality = static_cast<int>(static_cast<uint32_t>(stats[0]) | static_cast<uint32_t>(stats[1]) << 8 |
                                   static_cast<uint32_t>(stats[2]) << 16 | static_cast<uint32_t>(stats[3]) << 24);
    ost.pictureType = stats[4];
}

// Has to run for every packet, since stats_out holds the encoder's text for its latest output
// only. It is null when the encoder gives no statistics.
void WritePassLog(CFFMpeg&, OutputStreamRecord& ost)
{
    if (ost.passLogFile && ost.encoderContext->stats_out)
        std::fputs(ost.encoderContext->stats_out, ost.passLogFile);
}

} // namespace

// This is CPU time spent in user mode by all threads of the process, not wall-clock time, so it
// can grow faster than a clock when encoders run in parallel.
int64_t GetUserTimeMicros()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
}

// Writes into the caller's buffer and returns it, so that a single log call can take several
// timestamps. Each one needs a buffer of its own, as the later text would otherwise replace the
// earlier.
const char* TimestampText(char buffer[32], int64_t ts)
{
    if (ts == AV_NOPTS_VALUE)
        std::snprintf(buffer, 32, "NOPTS");
    else
        std::snprintf(buffer, 32, "%" PRId64, ts);
    return buffer;
}

// Keeps six significant digits: 1 tick of a 1/3 time base gives 0.333333.
const char* TimestampSecondsText(char buffer[32], int64_t ts, AVRational timeBase)
{
    if (ts == AV_NOPTS_VALUE)
        std::snprintf(buffer, 32, "NOPTS");
    else
        std::snprintf(buffer, 32, "%.6g", av_q2d(timeBase) * static_cast<double>(ts));
    return buffer;
}

// Marks the stream finished. With the shortest option it also lowers the whole file's
// recordingTime to this stream's length, so the other streams of the file stop at the same point
// through their own time checks. With syncOpts 50, firstPts 0 and a 1/25 time base, the limit
// becomes 2000000 microseconds.
void CloseOutputStream(CFFMpeg& engine, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    OutputFileRecord& of = *engine.Globals().outputFiles[ost.fileIndex];
    ost.finished = 1;
    if (of.shortest) {
        int64_t end = api.av_rescale_q(ost.syncOpts - ost.firstPts, ost.encoderContext->time_base, AV_TIME_BASE_Q);
        if (end < of.recordingTime)
            of.recordingTime = end;
    }
}

// Returns 0 and closes the stream once syncOpts reaches the limit, so callers must set syncOpts to
// the frame about to be encoded before asking. With a limit of 2 seconds and a 1/25 time base,
// frames 0 to 49 pass and frame 50 closes the stream. INT64_MAX means no limit.
int CheckRecordingTime(CFFMpeg& engine, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    const OutputFileRecord& of = *engine.Globals().outputFiles[ost.fileIndex];
    if (of.recordingTime != INT64_MAX &&
        api.av_compare_ts(ost.syncOpts - ost.firstPts, ost.encoderContext->time_base, of.recordingTime,
                          AV_TIME_BASE_Q) >= 0) {
        CloseOutputStream(engine, ost);
        return 0;
    }
    return 1;
}

// sourceIndex counts over the streams of all input files, so the stream's index within its file is
// first raised by the file's firstStreamIndex: stream 1 of a file that starts at 3 is source 4. A
// start time of 0 turns the time test off, so negative timestamps pass.
int CheckCopyConstraints(CFFMpeg& engine, const InputStreamRecord& ist, const OutputStreamRecord& ost)
{
    EngineGlobals& g = engine.Globals();
    const InputFileRecord& file = *g.inputFiles[ist.fileIndex];
    const OutputFileRecord& of = *g.outputFiles[ost.fileIndex];
    if (ost.sourceIndex != file.firstStreamIndex + ist.stream->index)
        return 0;
    if (of.startTime && ist.pts < of.startTime)
        return 0;
    return 1;
}

// Opens the log on first use and appends one line per call. It reads endPts, which WriteToMuxer
// updates, so it belongs after the packet's WritePacket call.
void WriteVideoStats(CFFMpeg& engine, OutputStreamRecord& ost, int frameSize)
{
    EngineGlobals& g = engine.Globals();
    if (!g.vstatsFile) {
        g.vstatsFile = std::fopen(g.vstatsFileName ? g.vstatsFileName->c_str() : "", "w");
        if (!g.vstatsFile) {
            engine.Log(AV_LOG_ERROR, "fopen: %s\n", std::strerror(errno));
            engine.FatalExit(1);
        }
    }
    AVCodecContext* enc = ost.encoderContext;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    FILE* out = g.vstatsFile;
    std::fprintf(out, "frame= %5d q= %2.1f ", static_cast<int>(ost.frameNumber),
                 ost.quality < 0 ? -1.0 : ost.quality / static_cast<double>(FF_QP2LAMBDA));
    std::fprintf(out, "f_size= %6d ", frameSize);
    // The lower bound of 0.01 seconds keeps the average bitrate below from dividing by zero while
    // nothing, or almost nothing, has been written.
    double time = ost.endPts == AV_NOPTS_VALUE ? 0 : static_cast<double>(ost.endPts) * av_q2d(ost.stream->time_base);
    if (time < 0.01)
        time = 0.01;
    // Treats the frame as lasting one encoder tick: 5000 bytes at a 1/25 time base give 1000
    // kbit/s. The average uses the engine's video byte total, which is summed over all video
    // streams.
    double bitrate = frameSize * 8 / av_q2d(enc->time_base) / 1000.0;
    double averageBitrate = static_cast<double>(engine.m_nVideoBytes) * 8 / time / 1000.0;
    std::fprintf(out, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 static_cast<double>(engine.m_nVideoBytes) / 1024, time, bitrate, averageBitrate);
    std::fprintf(out, "type= %c\n", engine.Api().av_get_picture_type_char(static_cast<AVPictureType>(ost.pictureType)));
}

// Builds the chain in order. The first filter gets the output stream's parameters and time base,
// so these must be set beforehand, and each later filter gets what the one before it puts out.
// Returns 0 or the first negative error code.
int OpenBitstreamFilters(CFFMpeg& engine, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    const AVCodecParameters* parameters = ost.stream->codecpar;
    AVRational timeBase = ost.stream->time_base;
    for (const AVBitStreamFilter* filter : ost.bitstreamFilters) {
        AVBSFContext* context = nullptr;
        int ret = api.av_bsf_alloc(filter, &context);
        if (ret < 0)
            return ret;
        // Stored before the steps that can fail, so the stream record still holds the context when
        // this function returns early.
        ost.bitstreamFilterContexts.push_back(context);
        if ((ret = api.avcodec_parameters_copy(context->par_in, parameters)) < 0)
            return ret;
        context->time_base_in = timeBase;
        if ((ret = api.av_bsf_init(context)) < 0) {
            engine.Log(AV_LOG_ERROR, "Error initializing bitstream filter: %s\n", filter->name);
            return ret;
        }
        parameters = context->par_out;
        timeBase = context->time_base_out;
    }
    return 0;
}

// Works as a stopwatch on user CPU time: a call with null only sets the starting point, and a call
// with a format prints the microseconds since the previous call and starts again. Callers
// therefore put a null call right before the work they measure.
void CFFMpeg::UpdateBenchmark(const char* format, ...)
{
    if (!m_pGlobals->doBenchmarkAll)
        return;
    int64_t now = GetUserTimeMicros();
    if (format) {
        char label[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(label, sizeof(label), format, args);
        va_end(args);
        std::printf("bench: %8" PRIu64 " %s \n", static_cast<uint64_t>(now - static_cast<int64_t>(m_nBenchTime)),
                    label);
    }
    m_nBenchTime = static_cast<int>(now);
}

// The muxer end of WritePacket: the last retiming, then the interleaved write.
static void WriteToMuxer(CFFMpeg& engine, AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost)
{
    const FFApi& api = engine.Api();
    if (engine.Globals().debugTs) {
        char a[32], b[32], c[32], d[32];
        engine.Log(AV_LOG_INFO, "muxer <- type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s size:%d\n",
                   api.av_get_media_type_string(ost.mediaType), TimestampText(a, pkt->pts),
                   TimestampSecondsText(b, pkt->pts, ost.stream->time_base), TimestampText(c, pkt->dts),
                   TimestampSecondsText(d, pkt->dts, ost.stream->time_base), pkt->size);
    }
    // Muxers reject a packet shown before it is decoded, so pts 5 with dts 7 becomes pts 7. The
    // dts stored next is the one WritePacket measures the stream's following packet against.
    if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->pts < pkt->dts)
        pkt->pts = pkt->dts;
    if (pkt->dts != AV_NOPTS_VALUE)
        ost.lastMuxDts = pkt->dts;
    // Packets arrive in decoding order, so with reordered pictures a later packet can end earlier.
    // Only the largest end is kept: pts 4 with duration 1 sets 5, and a following pts 2 leaves it
    // at 5.
    int64_t end = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (end != AV_NOPTS_VALUE) {
        end += pkt->duration > 0 ? pkt->duration : 0;
        if (ost.endPts == AV_NOPTS_VALUE || end > ost.endPts)
            ost.endPts = end;
    }
    ++ost.packetCount;
    // The encoder session writes its streams' packets in their order at
    // once: its output may keep a stream of the template that never gets a
    // packet, which would hold every other packet back until the end.
    int ret = engine.m_bSessionOpen ? api.av_write_frame(s, pkt) : api.av_interleaved_write_frame(s, pkt);
    if (ret < 0) {
        engine.CmdUtils().PrintErrorForFile("av_interleaved_write_frame()", ret);
        engine.NoteOutputError(ret);
        engine.FatalExit(1);
    }
}

// Passes a packet through the bitstream filters from the given one on, then to the muxer.
static void FilterAndWrite(CFFMpeg& engine, AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost, size_t level)
{
    const FFApi& api = engine.Api();
    // The level is the index of the next filter. With two filters, levels 0 and 1 filter the
    // packet and level 2 hands it to the muxer; with none, level 0 goes there at once.
    if (level == ost.bitstreamFilterContexts.size()) {
        WriteToMuxer(engine, s, pkt, ost);
        return;
    }
    AVBSFContext* bsf = ost.bitstreamFilterContexts[level];
    AVPacket* kept = api.av_packet_alloc();
    if (!kept)
        throw std::bad_alloc();
    ScopeExit freeKept([&] { api.av_packet_free(&kept); });
    api.av_packet_ref(kept, pkt);
    int ret = api.av_bsf_send_packet(bsf, pkt);
    if (ret < 0) {
        engine.Log(AV_LOG_ERROR, "Failed to open bitstream filter %s for stream %d with codec %s", bsf->filter->name,
                   pkt->stream_index, ost.encoder ? ost.encoder->name : "copy");
        engine.CmdUtils().PrintErrorForFile("", ret);
        if (engine.Globals().exitOnError)
            engine.FatalExit(1);
        // The filter refused the packet, so unless errors are set to end the run, the second
        // reference taken above goes on to the next filter as if this one were absent.
        FilterAndWrite(engine, s, kept, ost, level + 1);
        return;
    }
    // One packet sent may give none, one or several. Each goes through all later filters to the
    // muxer before the next is fetched, which keeps the filter's output order.
    while ((ret = api.av_bsf_receive_packet(bsf, kept)) >= 0) {
        kept->stream_index = ost.index;
        FilterAndWrite(engine, s, kept, ost, level + 1);
        api.av_packet_unref(kept);
    }
}

// Expects timestamps in the output stream's time base and leaves the packet empty on return, so
// callers must read its size or other fields beforehand.
void CFFMpeg::WritePacket(AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    const AVMediaType type = ost.mediaType;

    // Without timestamps the packet also skips the dts check below.
    if ((type == AVMEDIA_TYPE_VIDEO && g.videoSyncMethod == kVsyncDrop) ||
        (type == AVMEDIA_TYPE_AUDIO && g.audioSyncMethod < 0))
        pkt->pts = pkt->dts = AV_NOPTS_VALUE;

    // A last dts of 0 bounds nothing (as the first packet of a stream).
    if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) && pkt->dts != AV_NOPTS_VALUE &&
        ost.lastMuxDts != AV_NOPTS_VALUE && ost.lastMuxDts != 0) {
        // Formats need a dts that rises by at least 1, or, with AVFMT_TS_NONSTRICT, one that does
        // not fall. After a last dts of 100 the bound is 101, so a packet with pts and dts 99 gets
        // 101 for both, while one with pts 150 and dts 99 keeps its pts.
        int64_t bound = ost.lastMuxDts + ((s->oformat->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
        if (bound > pkt->dts) {
            int level = (bound - pkt->dts > 2 || type == AVMEDIA_TYPE_VIDEO) ? AV_LOG_WARNING : AV_LOG_DEBUG;
            Log(level, "st:%d PTS: %" PRIX64 " DTS: %" PRIX64 " < %" PRIX64 " invalid, clipping\n", ost.index,
                static_cast<uint64_t>(pkt->pts), static_cast<uint64_t>(pkt->dts), static_cast<uint64_t>(bound));
            if (pkt->pts >= pkt->dts && pkt->pts != AV_NOPTS_VALUE)
                pkt->pts = std::max(pkt->pts, bound);
            pkt->dts = bound;
        }
    }

    // Encoded video is counted by EncodeVideoFrame, where one input picture can become several
    // frames; counting its packets here too would use up maxFrames twice as fast. Everything else
    // is counted here, and with a limit of 100 the 101st packet is discarded.
    if (!(type == AVMEDIA_TYPE_VIDEO && ost.encodingNeeded)) {
        if (ost.frameNumber >= ost.maxFrames) {
            api.av_packet_unref(pkt);
            return;
        }
        ++ost.frameNumber;
    }

    pkt->stream_index = ost.index;
    FilterAndWrite(*this, s, pkt, ost, 0);
    // av_interleaved_write_frame takes over the packet's reference but av_write_frame leaves it
    // with the caller. Releasing it here covers both, as it does nothing to an empty packet.
    api.av_packet_unref(pkt);
}

void CFFMpeg::EncodeAudioFrame(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    const FFApi& api = *m_pApi;
    AVCodecContext* enc = ost.encoderContext;
    if (!CheckRecordingTime(*this, ost))
        return;
    // A frame with no pts, or one under a negative audio sync method, continues from the end of
    // the previous frame.
    if (frame->pts == AV_NOPTS_VALUE || m_pGlobals->audioSyncMethod < 0)
        frame->pts = ost.syncOpts;
    // Adding a sample count to a pts needs an encoder time base of one tick per sample. A frame at
    // 1024 with 1024 samples makes 2048 the next expected pts.
    ost.syncOpts = frame->pts + frame->nb_samples;

    UpdateBenchmark(nullptr);
    int ret = EncodeFrame(api, enc, frame, [&](AVPacket* pkt) {
        // WritePacket and the muxer work in the stream's time base: pts 1024 at 1/48000 becomes
        // 1920 at 1/90000.
        api.av_packet_rescale_ts(pkt, enc->time_base, ost.stream->time_base);
        if (m_pGlobals->debugTs) {
            char a[32], b[32], c[32], d[32];
            Log(AV_LOG_INFO, "encoder -> type:audio pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s\n",
                TimestampText(a, pkt->pts), TimestampSecondsText(b, pkt->pts, ost.stream->time_base),
                TimestampText(c, pkt->dts), TimestampSecondsText(d, pkt->dts, ost.stream->time_base));
        }
        m_nAudioBytes += pkt->size;
        if (m_bCountedAudio)
            WritePacketCounted(s, pkt, ost);
        else
            WritePacket(s, pkt, ost);
    });
    UpdateBenchmark("encode_audio %d.%d", ost.fileIndex, ost.index);
    if (ret < 0)
        Fatal("Audio encoding failed (avcodec_encode_audio2)\n");
}

// Whether the next picture of the stream is a forced key frame (advances the forcing state).
static bool ForceKeyFrame(CFFMpeg& engine, OutputStreamRecord& ost, int64_t pts)
{
    const FFApi& api = engine.Api();
    AVCodecContext* enc = ost.encoderContext;
    double ptsTime = pts == AV_NOPTS_VALUE ? NAN : static_cast<double>(pts) * av_q2d(enc->time_base);
    // Relies on the list being sorted and uses up one entry per picture. If a picture passes two
    // entries at once, it is forced for the first and the next picture for the second.
    if (ost.forcedKeyFrameIndex < ost.forcedKeyFramePts.size() && pts != AV_NOPTS_VALUE &&
        pts >= ost.forcedKeyFramePts[ost.forcedKeyFrameIndex]) {
        ++ost.forcedKeyFrameIndex;
        return true;
    }
    if (!ost.forcedKeyFramesExpr)
        return false;
    double* v = ost.forcedKeyFrameValues; // n, n_forced, prev_forced_n, prev_forced_t, t
    v[4] = ptsTime;
    double result = api.av_expr_eval(ost.forcedKeyFramesExpr, v, nullptr);
    char line[1024];
    std::snprintf(line, sizeof(line),
                  "force_key_frame: n:%f n_forced:%f prev_forced_n:%f t:%f prev_forced_t:%f -> res:%f\n", v[0], v[1],
                  v[2], v[4], v[3], result);
    engine.Log(AV_LOG_DEBUG, "%s", line);
    bool forced = result != 0;
    // The previous-forced values are taken before n rises, so prev_forced_n is this picture's own
    // number. Pictures forced by the list above return earlier and are not counted in n.
    if (forced) {
        v[2] = v[0];
        v[3] = v[4];
        v[1] += 1;
    }
    v[0] += 1;
    return forced;
}

// Compares the picture's pts with syncOpts, the next output slot, to decide whether to drop it,
// encode it once or repeat it. The same frame is sent for each repetition with a new pts.
void CFFMpeg::EncodeVideoFrame(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    AVCodecContext* enc = ost.encoderContext;

    double duration = 0;
    InputStreamRecord* ist = SourceStream(*this, ost);
    // The length of one picture in encoder ticks: 1 for 25 pictures per second at a 1/25 time
    // base. It stays 0 without a source stream, a known start time or a frame rate, and the frame
    // rate test also avoids a division by zero.
    if (ist && ist->stream->start_time != AV_NOPTS_VALUE && ost.frameRate.num)
        duration = 1 / (av_q2d(ost.frameRate) * av_q2d(enc->time_base));

    const double delta = static_cast<double>(frame->pts) - static_cast<double>(ost.syncOpts) + duration;
    int64_t copies = 1;
    int method = g.videoSyncMethod;
    if (method == -1) {
        const int flags = s->oformat->flags;
        if ((flags & AVFMT_VARIABLE_FPS) && (flags & AVFMT_NOTIMESTAMPS))
            method = kVsyncPassthrough;
        else
            method = (flags & AVFMT_VARIABLE_FPS) ? kVsyncVariable : kVsyncConstant;
    }
    switch (method) {
    case kVsyncConstant:
        // With a duration of 1, a picture on time has delta 1 and is encoded once. With pts 13 and
        // syncOpts 10, delta is 4, so the picture fills slots 10 to 13. With pts 7, delta is -2
        // and it is dropped.
        if (delta < -1.1)
            copies = 0;
        else if (delta > 1.1)
            copies = std::lrintf(static_cast<float>(delta));
        break;
    case kVsyncVariable:
        // Nothing is repeated here; a gap is kept by moving syncOpts to the picture's pts. With
        // syncOpts 10 and a duration of 1, pts 15 is encoded at 15, pts 9 (delta 0) is encoded at
        // 10, and pts 8 (delta -1) is dropped.
        if (delta <= -0.6)
            copies = 0;
        else if (delta > 0.6)
            ost.syncOpts = std::llrint(static_cast<double>(frame->pts));
        break;
    default: // passthrough and drop
        ost.syncOpts = std::llrint(static_cast<double>(frame->pts));
        break;
    }
    // Once maxFrames is reached this gives 0 or less, so further pictures take the drop path and
    // count as dropped.
    copies = std::min(copies, ost.maxFrames - ost.frameNumber);

    if (copies <= 0) {
        ++m_nFramesDrop;
        Log(AV_LOG_VERBOSE, "*** drop!\n");
        return;
    }
    if (copies > 1) {
        // Guards against a timestamp jump flooding the output: with a threshold of 10, more than
        // 300 copies discard the picture and leave syncOpts where it was.
        if (static_cast<double>(copies) > g.dtsErrorThreshold * 30) {
            Log(AV_LOG_ERROR, "%d frame duplication too large, skipping\n", static_cast<int>(copies - 1));
            ++m_nFramesDrop;
            return;
        }
        m_nFramesDup += static_cast<int>(copies - 1);
        Log(AV_LOG_VERBOSE, "*** %d dup!\n", static_cast<int>(copies - 1));
    }

    int frameSize = 0;
    for (int64_t i = 0; i < copies; ++i) {
        frame->pts = ost.syncOpts;
        // Asked for every copy, so that repeated pictures cannot run past the recording time.
        if (!CheckRecordingTime(*this, ost))
            return;

        const bool interlacedCoding = (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) != 0;
        // Must come before the field order is chosen below, which reads top_field_first. A
        // negative topFieldFirst leaves the frame's own flag.
        if (interlacedCoding && ost.topFieldFirst >= 0)
            frame->top_field_first = ost.topFieldFirst;
        if (frame->interlaced_frame) {
            if (enc->codec->id == AV_CODEC_ID_MJPEG)
                enc->field_order = frame->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
            else
                enc->field_order = frame->top_field_first ? AV_FIELD_TB : AV_FIELD_BT;
        } else {
            enc->field_order = AV_FIELD_PROGRESSIVE;
        }
        frame->quality = enc->global_quality;
        // The frame may still carry the picture type it had in the input, which the encoder would
        // take as a request. Clearing it leaves the choice to the encoder unless a key frame is
        // forced.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (ForceKeyFrame(*this, ost, frame->pts)) {
            frame->pict_type = AV_PICTURE_TYPE_I;
            Log(AV_LOG_DEBUG, "Forced keyframe at time %f\n", static_cast<double>(frame->pts) * av_q2d(enc->time_base));
        }

        UpdateBenchmark(nullptr);
        int ret = EncodeFrame(api, enc, frame, [&](AVPacket* pkt) {
            // An encoder without delay returns the packet of the frame just sent, so syncOpts, not
            // yet advanced, is its pts. This has to happen before the rescaling, as syncOpts is in
            // encoder units.
            if (pkt->pts == AV_NOPTS_VALUE && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
                pkt->pts = ost.syncOpts;
            api.av_packet_rescale_ts(pkt, enc->time_base, ost.stream->time_base);
            if (g.debugTs) {
                char a[32], b[32], c[32], d[32];
                Log(AV_LOG_INFO, "encoder -> type:video pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s\n",
                    TimestampText(a, pkt->pts), TimestampSecondsText(b, pkt->pts, ost.stream->time_base),
                    TimestampText(c, pkt->dts), TimestampSecondsText(d, pkt->dts, ost.stream->time_base));
            }
            TakeQualityStats(api, pkt, ost);
            frameSize = pkt->size;
            m_nVideoBytes += pkt->size;
            WritePacket(s, pkt, ost);
            WritePassLog(*this, ost);
        });
        UpdateBenchmark("encode_video %d.%d", ost.fileIndex, ost.index);
        if (ret < 0)
            Fatal("Video encoding failed\n");
        ++ost.syncOpts;
        ++ost.frameNumber;
    }
    // frameSize stays 0 when the encoder only buffered the picture, and then no line is written.
    if (g.vstatsFileName && frameSize)
        WriteVideoStats(*this, ost, frameSize);
}

void CFFMpeg::EncodeSubtitle(AVFormatContext* s, OutputStreamRecord& ost, InputStreamRecord&, AVSubtitle* sub)
{
    const FFApi& api = *m_pApi;
    AVCodecContext* enc = ost.encoderContext;
    if (sub->pts == AV_NOPTS_VALUE) {
        Log(AV_LOG_ERROR, "Subtitle packets must have a pts\n");
        if (m_pGlobals->exitOnError)
            FatalExit(1);
        return;
    }
    // Allocated once and reused for every subtitle. Packets point at it without owning it, so
    // freeing a packet leaves it intact.
    if (!m_pSubtitleBuffer) {
        m_pSubtitleBuffer = static_cast<uint8_t*>(api.av_malloc(kSubtitleBufferSize));
        if (!m_pSubtitleBuffer)
            Fatal("Failed to allocate subtitle_out\n");
    }
    // A DVB subtitle is written as two packets, one that shows it and one without rectangles that
    // clears it from the screen.
    const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const int packets = dvb ? 2 : 1;
    // Kept apart in microseconds because the loop overwrites sub->pts.
    const int64_t base = sub->pts - m_pGlobals->outputFiles[ost.fileIndex]->startTime;
    for (int i = 0; i < packets; ++i) {
        ost.syncOpts = api.av_rescale_q(base, AV_TIME_BASE_Q, enc->time_base);
        if (!CheckRecordingTime(*this, ost))
            return;
        // Moves the display delay into the pts, so the encoder sees a start of 0. With base 10 s,
        // start 500 ms and end 2500 ms, the first packet gets pts 10.5 s and an end of 2000 ms.
        sub->pts = base + api.av_rescale_q(sub->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        sub->end_display_time -= sub->start_display_time;
        sub->start_display_time = 0;
        if (i == 1)
            sub->num_rects = 0;
        int size = api.avcodec_encode_subtitle(enc, m_pSubtitleBuffer, kSubtitleBufferSize, sub);
        if (size < 0)
            Fatal("Subtitle encoding failed\n");
        AVPacket* pkt = api.av_packet_alloc();
        if (!pkt)
            throw std::bad_alloc();
        ScopeExit freePacket([&] { api.av_packet_free(&pkt); });
        // The packet refers to the engine's buffer; the muxer copies what it keeps.
        pkt->data = m_pSubtitleBuffer;
        pkt->size = size;
        pkt->pts = api.av_rescale_q(sub->pts, AV_TIME_BASE_Q, ost.stream->time_base);
        pkt->duration = api.av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost.stream->time_base);
        // Milliseconds times 90 are ticks of a 90 kHz clock. For a subtitle with start 0 and end
        // 2000, the clearing packet comes 180000 ticks, or 2 seconds, after the first.
        if (dvb)
            pkt->pts += 90 * (i == 0 ? sub->start_display_time : sub->end_display_time);
        pkt->dts = pkt->pts;
        m_nSubtitleBytes += size;
        WritePacket(s, pkt, ost);
    }
}

// Takes what every graph has ready and returns without waiting for more. Returns 0, or
// AVERROR(ENOMEM) when a frame cannot be allocated; sink errors are only logged and end that
// stream's turn.
int CFFMpeg::ReapFilteredFrames()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    for (OutputStreamRecord* ost : g.outputStreams) {
        if (!ost->filter || !ost->filter->filter)
            continue;
        OutputFileRecord& of = *g.outputFiles[ost->fileIndex];
        AVFormatContext* oc = of.context;
        AVCodecContext* enc = ost->encoderContext;
        AVFilterContext* sink = ost->filter->filter;
        // Allocated on first use and kept in the stream record, then reused for every later frame.
        if (!ost->filteredFrame && !(ost->filteredFrame = api.av_frame_alloc()))
            return AVERROR(ENOMEM);
        AVFrame* frame = ost->filteredFrame;
        for (;;) {
            api.av_frame_unref(frame);
            // The flag limits this to frames already waiting in the sink. Without it the call
            // would make the graph ask its inputs for more.
            int ret = api.av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
            if (ret < 0) {
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                    Log(AV_LOG_WARNING, "Error in av_buffersink_get_buffer_ref(): %s\n", ErrorText(api, ret).c_str());
                break;
            }
            if (frame->pts != AV_NOPTS_VALUE) {
                int64_t start = of.startTime == AV_NOPTS_VALUE ? 0 : of.startTime;
                // Converts to encoder ticks counted from the file's start time. With a 1/1000
                // sink, a 1/25 encoder and a start of 2 s, pts 3000 becomes 75 - 50 = 25, and pts
                // 1000 becomes -25 and is skipped.
                frame->pts = api.av_rescale_q(frame->pts, api.av_buffersink_get_time_base(sink), enc->time_base) -
                             api.av_rescale_q(start, AV_TIME_BASE_Q, enc->time_base);
                if (frame->pts < 0 && start)
                    continue;
            }
            switch (api.av_buffersink_get_type(sink)) {
            case AVMEDIA_TYPE_VIDEO:
                if (!ost->frameAspectRatio)
                    enc->sample_aspect_ratio = frame->sample_aspect_ratio;
                EncodeVideoFrame(oc, *ost, frame);
                break;
            case AVMEDIA_TYPE_AUDIO:
                if (!(enc->codec->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
                    enc->ch_layout.nb_channels != frame->ch_layout.nb_channels) {
                    Log(AV_LOG_ERROR, "Audio filter graph output is not normalized and encoder does not support "
                                      "parameter changes\n");
                    // Leaves only the switch: this frame is discarded and the loop goes on to the
                    // next.
                    break;
                }
                EncodeAudioFrame(oc, *ost, frame);
                break;
            default:
                break;
            }
        }
        api.av_frame_unref(frame);
    }
    return 0;
}

void CFFMpeg::CopyPacket(InputStreamRecord& ist, OutputStreamRecord& ost, const AVPacket* pkt)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    OutputFileRecord& of = *g.outputFiles[ost.fileIndex];
    const AVRational inBase = ist.stream->time_base;
    const AVRational outBase = ost.stream->time_base;
    const int64_t start = api.av_rescale_q(of.startTime, AV_TIME_BASE_Q, outBase);

    // frameNumber stays 0 until a packet is written, so this test and the next are repeated for
    // each packet until one qualifies as the first.
    if (ost.frameNumber == 0 && !(pkt->flags & AV_PKT_FLAG_KEY) && !ost.copyInitialNonkeyframes)
        return;
    if (ost.frameNumber == 0 && ist.pts < of.startTime && !ost.copyPriorStart)
        return;
    // All in microseconds: with a start of 10 s and a recording time of 5 s, the stream closes at
    // the first packet whose input pts is 15 s or later.
    if (of.recordingTime != INT64_MAX && ist.pts >= of.recordingTime + of.startTime) {
        CloseOutputStream(*this, ost);
        return;
    }

    switch (ost.mediaType) {
    case AVMEDIA_TYPE_AUDIO:
        m_nAudioBytes += pkt->size;
        break;
    case AVMEDIA_TYPE_VIDEO:
        m_nVideoBytes += pkt->size;
        ++ost.syncOpts;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        m_nSubtitleBytes += pkt->size;
        break;
    default:
        break;
    }

    AVPacket* out = api.av_packet_alloc();
    if (!out)
        throw std::bad_alloc();
    // The new packet shares the payload but has its own fields, so retiming it leaves the caller's
    // packet untouched for other output streams.
    ScopeExit freeOut([&] { api.av_packet_free(&out); });
    if (api.av_packet_ref(out, pkt) < 0)
        throw std::bad_alloc();

    out->pts = pkt->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : api.av_rescale_q(pkt->pts, inBase, outBase) - start;
    // A missing dts is filled from the input stream's running dts, which is in microseconds and so
    // is converted from a different base.
    out->dts = (pkt->dts == AV_NOPTS_VALUE ? api.av_rescale_q(ist.dts, AV_TIME_BASE_Q, outBase)
                                           : api.av_rescale_q(pkt->dts, inBase, outBase)) -
               start;
    AVCodecContext* dec = ist.decoderContext;
    if (ost.mediaType == AVMEDIA_TYPE_AUDIO && pkt->dts != AV_NOPTS_VALUE && dec && dec->sample_rate > 0) {
        int duration = api.av_get_audio_frame_duration(dec, pkt->size);
        if (!duration)
            duration = dec->frame_size;
        // A coarse input base cannot express audio frame lengths: 1024 samples at 48000 Hz last
        // 21.33 ms, so millisecond timestamps advance by 21 or 22. av_rescale_delta counts in
        // samples and carries its position from packet to packet in filterInRescaleDeltaLast,
        // which smooths this rounding. Both pts and dts come from the packet's dts.
        out->dts = out->pts = api.av_rescale_delta(inBase, pkt->dts, AVRational{1, dec->sample_rate}, duration,
                                                   &ist.filterInRescaleDeltaLast, outBase) -
                              start;
    }
    out->duration = api.av_rescale_q(pkt->duration, inBase, outBase);
    out->flags = pkt->flags;
    WritePacket(of.context, out, ost);
}

// Sends each audio and video encoder a null frame, which makes it give up the packets it still
// holds. An encoder accepts no more frames after that, so this must follow the last encoded frame.
void CFFMpeg::FlushEncoders()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    for (OutputStreamRecord* ost : g.outputStreams) {
        AVCodecContext* enc = ost->encoderContext;
        if (!ost->encodingNeeded || !enc || !enc->codec)
            continue;
        // Audio encoders with a frame size of 0 or 1, such as PCM, hold back no samples and have
        // nothing to drain.
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1)
            continue;
        const char* name;
        int64_t* bytes;
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
            name = "Audio";
            bytes = &m_nAudioBytes;
        } else if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            name = "Video";
            bytes = &m_nVideoBytes;
        } else {
            continue;
        }
        AVFormatContext* oc = g.outputFiles[ost->fileIndex]->context;
        UpdateBenchmark(nullptr);
        int ret = EncodeFrame(api, enc, nullptr, [&](AVPacket* pkt) {
            *bytes += pkt->size;
            WritePassLog(*this, *ost);
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
                TakeQualityStats(api, pkt, *ost);
            // Read before WritePacket, which empties the packet. The statistics line comes after
            // it because it needs the updated endPts.
            const int size = pkt->size;
            api.av_packet_rescale_ts(pkt, enc->time_base, ost->stream->time_base);
            WritePacket(oc, pkt, *ost);
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && g.vstatsFileName)
                WriteVideoStats(*this, *ost, size);
        });
        UpdateBenchmark("flush %s %d.%d", name, ost->fileIndex, ost->index);
        if (ret < 0)
            Fatal("%s encoding failed\n", name);
    }
}
