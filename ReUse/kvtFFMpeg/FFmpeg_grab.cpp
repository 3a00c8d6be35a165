// The media reader's decoding paths: the grab path decodes the next frame of
// one stream into a frame of the caller (and the grab entry points turn it
// into a bitmap through the installed converter); the seek path decodes on
// after the caller's library seek until the streams reach the target time;
// and the decoders are closed when the reader is done.
//
// On the FFmpeg 5.1 decoders a frame may come out several packets after its
// own (threads, reordering): a grab first takes a frame the decoder already
// holds, and at the end of the input the decoder is drained one frame per
// grab, so that every picture of the stream is handed out once, in order.
// A grab waits 10 ms only when the demuxer asks to try again, not when the
// decoder merely wants more packets.
#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_decode.h"
#include "FFmpeg_encode.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"

#include <cinttypes>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Time base of the pts, dts, nextPts and nextDts kept on the stream records; packet times are
// rescaled into it before they are stored or compared.
constexpr AVRational kMicros{1, AV_TIME_BASE};
using Feed = CFFMpeg::Feed;

// The length of one video frame in microseconds (0 when unknown).
int64_t FrameLength(const InputStreamRecord& ist)
{
    AVRational rate = ist.stream->avg_frame_rate;
    // Without a usable average rate the guessed base rate is used. Both parts are tested because
    // either may be 0, and the numerator is the divisor below.
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    // The product is formed in 64 bits before dividing, and the result is truncated: 30000/1001
    // gives 1000000 * 1001 / 30000 = 33366.
    return static_cast<int64_t>(AV_TIME_BASE) * rate.den / rate.num;
}

// The timestamps of the stream before its packet is decoded (microseconds).
void BeginPacket(const FFApi& api, InputStreamRecord& ist, const AVPacket* pkt)
{
    AVStream* st = ist.stream;
    // The first dts starts below zero by the decoder's reorder delay, so that the first picture
    // shown lands near 0: two B-frames at 25 fps give -2 * 1000000 / 25 = -80000.
    if (!ist.sawFirstTs) {
        ist.dts = st->avg_frame_rate.num
                      ? static_cast<int64_t>(-ist.decoderContext->has_b_frames * AV_TIME_BASE / av_q2d(st->avg_frame_rate))
                      : 0;
        ist.pts = 0;
        ist.sawFirstTs = 1;
    }
    // Seeds the predictions when they are unknown, as after a seek, which resets nextDts on every
    // stream of the file.
    if (ist.nextDts == AV_NOPTS_VALUE)
        ist.nextDts = ist.dts;
    if (ist.nextPts == AV_NOPTS_VALUE)
        ist.nextPts = ist.pts;
    // A dts on the packet overrides the running prediction, so errors in estimated lengths do not
    // add up. A null packet (flush) or one without a dts leaves the prediction in force.
    if (pkt && pkt->dts != AV_NOPTS_VALUE) {
        ist.nextDts = ist.dts = api.av_rescale_q(pkt->dts, st->time_base, kMicros);
        // A video pts is not taken from the dts, since pictures may be reordered; it is set once a
        // picture has come out.
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            ist.nextPts = ist.pts = ist.dts;
    }
}

// Feeds the decoder and takes at most one frame. 0 (gotFrame tells whether
// a frame came), the end-of-file code once a drained decoder is empty, or an error.
int FeedAndReceive(const FFApi& api, AVCodecContext* dec, const AVPacket* pkt, Feed feed, AVFrame* frame,
                   int* gotFrame)
{
    *gotFrame = 0;
    // With Feed::Nothing no packet is sent, and the call just collects a frame the decoder has
    // ready. A flush is sent as a null packet.
    if (feed != Feed::Nothing) {
        int ret = api.avcodec_send_packet(dec, feed == Feed::Packet ? pkt : nullptr);
        // The decoder answers end-of-file when it is flushed again. That is let through because
        // each grab after the end flushes once more and still has to receive the frames left
        // inside.
        if (ret < 0 && ret != AVERROR_EOF)
            return ret;
    }
    int ret = api.avcodec_receive_frame(dec, frame);
    // Here try-again means that the decoder wants more input, which counts as success with
    // gotFrame left at 0. End-of-file stays negative, so callers can tell a drained decoder from a
    // hungry one.
    if (ret == kTryAgain)
        return 0;
    if (ret < 0)
        return ret;
    *gotFrame = 1;
    return 0;
}

// One grab-path decoding call: 0 with a frame, try-again without one, the
// end-of-file code once the decoder is drained, or an error.
int DecodeForGrab(CFFMpeg& engine, InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame)
{
    if (!frame)
        return AVERROR(ENOMEM);
    if (!ist.decodingNeeded || !ist.decoderContext)
        return -1;
    // Taking a held frame consumes no packet, so the stream's packet times must not be touched
    // then.
    if (feed != Feed::Nothing)
        BeginPacket(engine.Api(), ist, pkt);
    int got = 0;
    int ret;
    switch (ist.stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        ret = engine.DecodeVideoForGrab(ist, pkt, feed, frame, &got);
        break;
    case AVMEDIA_TYPE_AUDIO:
        ret = engine.DecodeAudioIntoFrame(ist, pkt, feed, frame, &got);
        break;
    default:
        return -1;
    }
    if (ret < 0)
        return ret;
    // Turns "no error but no frame" into try-again, so the callers need just one code to know
    // whether the frame is filled.
    return got ? 0 : kTryAgain;
}

// Closes the stream-copied and subtitle outputs fed by a file that ended.
void CloseCopiedOutputs(CFFMpeg& engine, const InputFileRecord& file)
{
    for (OutputStreamRecord* ost : engine.Globals().outputStreams) {
        // sourceIndex counts over the input streams of all files, so the file owns a range: first
        // index 3 with 2 streams covers 3 and 4.
        if (ost->sourceIndex >= file.firstStreamIndex && ost->sourceIndex < file.firstStreamIndex + file.streamCount &&
            (ost->streamCopy || ost->mediaType == AVMEDIA_TYPE_SUBTITLE))
            CloseOutputStream(engine, *ost);
    }
}

// Compares the picture with a zeroed buffer of 3 bytes per pixel, allocated for each call:
// 1920x1080 takes 6220800 bytes. A single differing byte makes the picture count as not black.
bool IsBlack(Gdiplus::Bitmap* bitmap)
{
    const size_t bytes = static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight() * 3;
    std::vector<BYTE> zeros(bytes, 0);
    return CompareBitmapBits(bitmap, zeros.data()) == 0;
}

} // namespace

// Decodes at most one picture and keeps the stream's times. The grab path builds on it as well, so
// a change to the timing here affects both grabbing and seeking.
int CFFMpeg::DecodeVideoForSeek(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame, int* gotFrame)
{
    const FFApi& api = Api();
    AVStream* st = ist.stream;
    int ret = FeedAndReceive(api, ist.decoderContext, pkt, feed, frame, gotFrame);
    // nextDts moves once per packet fed, not per picture received; otherwise a packet followed by
    // several receive calls would be counted more than once. The packet's own duration wins over
    // the frame rate: 3600 ticks of 1/90000 s are 40000 microseconds.
    if (feed == Feed::Packet || feed == Feed::Flush) {
        int64_t length = pkt && pkt->duration ? api.av_rescale_q(pkt->duration, st->time_base, kMicros)
                                              : FrameLength(ist);
        // With no known length the prediction is dropped instead of standing still; BeginPacket
        // seeds it again at the next packet.
        if (ist.dts != AV_NOPTS_VALUE && length)
            ist.nextDts += length;
        else
            ist.nextDts = AV_NOPTS_VALUE;
    }
    if (ret < 0 || !*gotFrame)
        return ret;

    TakeDecodedPicture(*this, ist, frame);
    // A picture without a usable timestamp takes the dts of the latest packet, so that the seek
    // has a time to compare with its target.
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
        ist.pts = ist.dts;
    return 0;
}

int CFFMpeg::DecodeVideoForGrab(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame, int* gotFrame)
{
    EngineGlobals& g = Globals();
    AVStream* st = ist.stream;
    int ret = DecodeVideoForSeek(ist, pkt, feed, frame, gotFrame);
    if (ret < 0 || !*gotFrame)
        return ret;
    RateEmulationSleep(*this, ist);
    // An aspect ratio given by the container takes precedence over the one the decoder put on the
    // frame.
    if (st->sample_aspect_ratio.num)
        frame->sample_aspect_ratio = st->sample_aspect_ratio;
    // The stream record holds the size and format last seen. It is updated before the graphs are
    // rebuilt, so a change from 1280x720 to 1920x1080 triggers one rebuild and not one per
    // picture.
    if (frame->width != ist.resampleWidth || frame->height != ist.resampleHeight ||
        frame->format != ist.resamplePixFmt) {
        ist.resampleWidth = frame->width;
        ist.resampleHeight = frame->height;
        ist.resamplePixFmt = frame->format;
        for (FilterGraphRecord* graph : g.filterGraphs) {
            if (ConfigureFilterGraph(*this, *graph) < 0 && IsFilterGraphInput(*graph, ist) && ist.reinitFilters)
                Fatal("Error reinitializing filters!\n");
        }
    }
    if (!frame->sample_aspect_ratio.num)
        frame->sample_aspect_ratio = st->sample_aspect_ratio;
    return 0;
}

int CFFMpeg::DecodeAudioIntoFrame(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame,
                                  int* gotFrame)
{
    AVCodecContext* dec = ist.decoderContext;
    int ret = FeedAndReceive(Api(), dec, pkt, feed, frame, gotFrame);
    // The rate divides the sample count further down, so a rate of 0 or less has to be refused
    // first.
    if (ret >= 0 && dec->sample_rate <= 0) {
        Log(AV_LOG_ERROR, "Sample rate %d invalid\n", dec->sample_rate);
        return AVERROR_INVALIDDATA;
    }
    if (ret < 0 || !*gotFrame)
        return ret;
    // Sound advances by what was decoded, not by packet durations: 1024 samples at 48000 Hz add
    // 21333 microseconds.
    const int64_t length = static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples / dec->sample_rate;
    ist.nextPts += length;
    ist.nextDts += length;
    return 0;
}

int CFFMpeg::ProcessInputPacketForGrab(InputStreamRecord& ist, AVPacket* pkt, AVFrame* frame)
{
    // A null packet means that the input has ended and the decoder is to be flushed.
    return DecodeForGrab(*this, ist, pkt, pkt ? Feed::Packet : Feed::Flush, frame);
}

// One step of a grab: returns 0 with a frame, try-again when the caller should call once more,
// end-of-file when nothing is left, or an error. ReadUntilFrame repeats it until the answer is
// something other than try-again.
int CFFMpeg::ProcessInputForGrab(int fileIndex, int streamIndex, AVFrame* frame)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    if (fileIndex < 0 || fileIndex >= static_cast<int>(g.inputFiles.size()))
        return AVERROR(EINVAL);
    InputFileRecord& file = *g.inputFiles[fileIndex];
    if (streamIndex < 0 || streamIndex >= file.streamCount)
        return AVERROR(EINVAL);
    InputStreamRecord& wanted = *g.inputStreams[file.firstStreamIndex + streamIndex];
    // Try-again is also returned when a packet gave no frame. This flag, set just where the
    // demuxer had no data, tells ReadUntilFrame which of the two calls for a wait.
    file.tryAgain = 0;

    // The picture a seek stopped at comes first, then one the decoder holds.
    if (fileIndex == 0 && m_pSeekFrame && m_pSeekFrame->buf[0] && m_nSeekFrameStream == streamIndex && frame) {
        // av_frame_move_ref overwrites its target without releasing it, so the caller's old
        // buffers go first. The move leaves m_pSeekFrame empty, which is why its picture is handed
        // out once.
        api.av_frame_unref(frame);
        api.av_frame_move_ref(frame, m_pSeekFrame);
        return 0;
    }
    // Collecting before reading keeps the pictures in order, and it also empties the decoder's
    // output so that the next packet will be accepted.
    int ret = DecodeForGrab(*this, wanted, nullptr, Feed::Nothing, frame);
    if (ret == 0 || (ret < 0 && ret != kTryAgain && ret != AVERROR_EOF))
        return ret;
    // After the end each grab flushes and takes one frame. Try-again is turned into end-of-file
    // here, since no packet can follow and ReadUntilFrame would otherwise loop for good.
    if (file.eofReached) {
        ret = DecodeForGrab(*this, wanted, nullptr, Feed::Flush, frame);
        return ret == kTryAgain ? AVERROR_EOF : ret;
    }

    AVPacket* pkt = api.av_packet_alloc();
    if (!pkt)
        throw std::bad_alloc();
    ScopeExit freePacket([&] { api.av_packet_free(&pkt); });
    // Packets of other streams are dropped undecoded on the way to the wanted one. Grabbing from
    // two streams of a file in turn therefore loses the packets that each grab skips over.
    for (;;) {
        ret = GetInputPacket(file, pkt);
        if (ret == kTryAgain) {
            file.tryAgain = 1;
            return ret;
        }
        if (ret < 0) {
            // A read error is reported and then handled like the end of the file, unless
            // exitOnError asks to stop at once.
            if (ret != AVERROR_EOF) {
                m_cmdUtils.PrintErrorForFile(file.context->url, ret);
                if (g.exitOnError)
                    return -1;
            }
            file.eofReached = 1;
            CloseCopiedOutputs(*this, file);
            // The frame left in the decoder has priority over the read result; the end or the
            // error is returned when the first flush yields nothing.
            const int drained = DecodeForGrab(*this, wanted, nullptr, Feed::Flush, frame);
            return drained == 0 ? 0 : ret;
        }
        // Both indexes count within the file. The global table is reached by adding
        // firstStreamIndex.
        if (pkt->stream_index == streamIndex)
            break;
        api.av_packet_unref(pkt);
    }

    if (!PrepareInputPacket(fileIndex, pkt))
        return kTryAgain;
    Sub2VideoHeartbeat(wanted, pkt->pts);
    ret = ProcessInputPacketForGrab(wanted, pkt, frame);
    // A packet that fails to decode is logged and passed over: try-again makes the caller go on
    // with the next packet unless exitOnError is set.
    if (ret < 0 && ret != kTryAgain && ret != AVERROR_EOF) {
        Log(AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", wanted.fileIndex, pkt->stream_index,
            ErrorText(api, ret).c_str());
        if (g.exitOnError)
            return -1;
        return kTryAgain;
    }
    return ret == AVERROR_EOF ? kTryAgain : ret;
}

int CFFMpeg::ReadUntilFrame(AVFrame* frame, int streamIndex)
{
    EngineGlobals& g = *m_pGlobals;
    if (g.inputFiles.empty())
        return AVERROR(EINVAL);
    InputFileRecord& file = *g.inputFiles[0];
    // The count is compared with its value at the start, so a signal that arrived before this call
    // does not abort it.
    const int signals = ReceivedSignalCount();
    int ret;
    for (;;) {
        ret = ProcessInputForGrab(0, streamIndex, frame);
        if (ret != kTryAgain)
            break;
        if (ReceivedSignalCount() != signals)
            return AVERROR_EXIT;
        if (file.tryAgain)
            m_pApi->av_usleep(10000);
    }
    if (ret == 0 && frame && frame->data[0]) {
        const InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + streamIndex];
        if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ist.decoderContext) {
            frame->format = ist.decoderContext->pix_fmt;
            frame->width = ist.decoderContext->width;
            frame->height = ist.decoderContext->height;
        }
    }
    // The end of the input is reported as 0, like a picture. Callers tell them apart by
    // frame->data[0], which works only if the frame was unreferenced before the call.
    return ret == AVERROR_EOF ? 0 : ret;
}

// Reads into m_grabFrame the next picture of a video stream of the first
// input file. 0 with a picture, 0 without one at the end, or an error.
static int ReadNextPicture(CFFMpeg& engine, int streamIndex)
{
    EngineGlobals& g = engine.Globals();
    if (g.inputFiles.empty())
        return AVERROR(EINVAL);
    const InputFileRecord& file = *g.inputFiles[0];
    // The range is tested first because the index is then used to look up the stream in the global
    // table.
    if (streamIndex < 0 || streamIndex >= file.streamCount ||
        g.inputStreams[file.firstStreamIndex + streamIndex]->stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return AVERROR(EINVAL);
    const FFApi& api = engine.Api();
    if (!engine.m_grabFrame && !(engine.m_grabFrame = api.av_frame_alloc()))
        return AVERROR(ENOMEM);
    // Clears the previous picture; without this, an old data[0] would look like a new picture at
    // the end of the input.
    api.av_frame_unref(engine.m_grabFrame);
    return engine.ReadUntilFrame(engine.m_grabFrame, streamIndex);
}

// A picture stored in bitmap belongs to the caller, who deletes it. A return of 0 with a null
// bitmap means that the input has ended. skipBlack serves as a flag: non-null skips black
// pictures, and its target is not read.
int CFFMpeg::GrabNextPicture(Gdiplus::Bitmap** bitmap, int streamIndex, const void* skipBlack)
{
    if (bitmap)
        *bitmap = nullptr;
    return RunStepwise([&]() -> int {
        for (;;) {
            int ret = ReadNextPicture(*this, streamIndex);
            if (ret < 0 || !m_grabFrame->data[0])
                return ret;
            if (!m_pFrameConverter) {
                Log(AV_LOG_ERROR, "No picture converter is installed.\n");
                return AVERROR(EINVAL);
            }
            Gdiplus::Bitmap* picture = nullptr;
            int converted = m_pFrameConverter->FrameToBitmap(m_grabFrame, &picture);
            if (converted < 0 || !picture) {
                // The converter may have set a picture although it reports failure, so it is
                // released here too; deleting null does nothing.
                delete picture;
                return converted < 0 ? converted : ret;
            }
            if (!skipBlack || !IsBlack(picture)) {
                if (bitmap)
                    *bitmap = picture;
                else
                    delete picture;
                return ret;
            }
            delete picture;
        }
    });
}

// Like GrabNextPicture, but it delivers a GDI bitmap handle and does not skip black pictures. The
// handle is null when the input has ended.
int CFFMpeg::GrabNextFrame(HBITMAP* bitmap, int streamIndex)
{
    if (bitmap)
        *bitmap = nullptr;
    return RunStepwise([&]() -> int {
        int ret = ReadNextPicture(*this, streamIndex);
        if (ret < 0 || !m_grabFrame->data[0])
            return ret;
        if (!m_pFrameConverter) {
            Log(AV_LOG_ERROR, "No picture converter is installed.\n");
            return AVERROR(EINVAL);
        }
        HBITMAP handle = nullptr;
        int converted = m_pFrameConverter->FrameToBitmapHandle(m_grabFrame, &handle);
        if (bitmap)
            *bitmap = handle;
        return converted < 0 ? converted : ret;
    });
}

// Video packets are decoded here so that pictures before the target can be dropped and the first
// one at it kept. Everything else goes through the normal ProcessInputPacket.
int CFFMpeg::ProcessInputPacketForSeek(InputStreamRecord& ist, AVPacket* pkt)
{
    const FFApi& api = *m_pApi;
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || !ist.decodingNeeded || !ist.decoderContext)
        return ProcessInputPacket(ist, pkt);
    if (!ist.decodedFrame && !(ist.decodedFrame = api.av_frame_alloc()))
        return AVERROR(ENOMEM);
    BeginPacket(api, ist, pkt);
    Feed feed = pkt ? Feed::Packet : Feed::Flush;
    // One packet can release several pictures, so the loop feeds it once and then receives until
    // the decoder wants more input or is drained.
    for (;;) {
        int got = 0;
        int ret = DecodeVideoForSeek(ist, pkt, feed, ist.decodedFrame, &got);
        // The first picture at the target is kept for the next grab.
        if (got && ist.pts != AV_NOPTS_VALUE && ist.pts >= m_nSeekReached && m_pSeekFrame && !m_pSeekFrame->buf[0]) {
            api.av_frame_move_ref(m_pSeekFrame, ist.decodedFrame);
            // The index is valid for the first file alone, the one grabs read from; -1 matches no
            // stream index in ProcessInputForGrab.
            m_nSeekFrameStream = ist.fileIndex == 0 ? ist.stream->index : -1;
            // The pictures after it stay in the decoder for the next grabs
            // (near the end of the file they are all drained here).
            return 0;
        }
        // Reached by a picture before the target, or by one that came when another was already
        // kept; its buffers are released before the next receive.
        api.av_frame_unref(ist.decodedFrame);
        if (ret == AVERROR_EOF || (ret >= 0 && !got))
            return 0;
        if (ret < 0)
            return ret;
        // The packet is already inside the decoder; sending it again would decode it twice and
        // advance nextDts twice.
        feed = Feed::Nothing;
    }
}

// Expects the caller to have moved the demuxer already. Returns 0 once the target is reached,
// try-again when the file ended first, or an error.
int CFFMpeg::ReadInputForSeek(int64_t target)
{
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        EngineGlobals& g = *m_pGlobals;
        if (g.inputFiles.empty())
            return AVERROR(EINVAL);
        InputFileRecord& file = *g.inputFiles[0];

        // The demuxer moved: the decoders forget what they hold and the
        // streams' times start again from the packets read after the seek.
        bool decodesVideo = false;
        for (int i = 0; i < file.streamCount; ++i) {
            InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + i];
            if (ist.decodingNeeded && ist.decoderContext) {
                api.avcodec_flush_buffers(ist.decoderContext);
                decodesVideo = decodesVideo || ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            }
            ist.nextDts = AV_NOPTS_VALUE;
            // The old pts could already lie past the target and would end the loop below too
            // early; unknown, it has to come from a picture decoded after the seek.
            if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                ist.pts = ist.nextPts = AV_NOPTS_VALUE;
        }
        // An earlier grab may have reached the end; while this flag stays set, ProcessInputForGrab
        // reads no more packets.
        file.eofReached = 0;
        file.tryAgain = 0;
        if (!m_pSeekFrame && !(m_pSeekFrame = api.av_frame_alloc()))
            return AVERROR(ENOMEM);
        // Drops a picture kept by an earlier seek. The frame must also be empty for
        // ProcessInputPacketForSeek to store a new one.
        api.av_frame_unref(m_pSeekFrame);
        // The target is shifted by the file's offset to compare with the stream times: 5000000
        // with an offset of -1400000 becomes 3600000.
        m_nSeekReached = target + file.tsOffset;
        // Restores the idle value on every way out. No picture time reaches INT64_MAX, so outside
        // a seek no picture is kept aside.
        ScopeExit seekDone([&] { m_nSeekReached = INT64_MAX; });

        AVPacket* pkt = api.av_packet_alloc();
        if (!pkt)
            throw std::bad_alloc();
        ScopeExit freePacket([&] { api.av_packet_free(&pkt); });
        const int signals = ReceivedSignalCount();
        for (;;) {
            if (ReceivedSignalCount() != signals)
                return AVERROR_EXIT;
            int ret = GetInputPacket(file, pkt);
            if (ret == kTryAgain) {
                api.av_usleep(10000);
                continue;
            }
            if (ret < 0) {
                if (ret != AVERROR_EOF) {
                    m_cmdUtils.PrintErrorForFile(file.context->url, ret);
                    if (g.exitOnError)
                        return ret;
                }
                // The decoders may still hold the target picture, so all of them are drained. One
                // kept here is handed out by the next grab even though this call returns
                // try-again.
                file.eofReached = 1;
                for (int i = 0; i < file.streamCount; ++i) {
                    InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + i];
                    if (ist.decodingNeeded && ist.decoderContext)
                        ProcessInputPacketForSeek(ist, nullptr);
                }
                CloseCopiedOutputs(*this, file);
                return kTryAgain;
            }
            // Runs at the end of each pass, including the continue paths, so the packet is empty
            // before the next read.
            ScopeExit unref([&] { api.av_packet_unref(pkt); });
            const int streamIndex = pkt->stream_index;
            if (!PrepareInputPacket(0, pkt))
                continue;
            InputStreamRecord& ist = *g.inputStreams[file.firstStreamIndex + streamIndex];
            Sub2VideoHeartbeat(ist, pkt->pts);
            ret = ProcessInputPacketForSeek(ist, pkt);
            // Unlike in a grab, a decoding error ends the seek, whatever exitOnError says.
            if (ret < 0) {
                Log(AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist.fileIndex, streamIndex,
                    ErrorText(api, ret).c_str());
                return ret;
            }
            // With video, the pictures decide: sound reaches a time long
            // before the decoded pictures do.
            if (decodesVideo && ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            // Both times must have arrived, as the dts runs ahead of the pictures. With a target
            // of 2000000 at 25 fps, a packet at 1960000 moves nextDts to 2000000, but a picture at
            // 1880000 keeps the loop going.
            if (ist.nextDts != AV_NOPTS_VALUE && ist.nextDts >= m_nSeekReached && ist.pts != AV_NOPTS_VALUE &&
                ist.pts >= m_nSeekReached)
                return 0;
        }
    });
}

int CFFMpeg::CloseInputDecoders()
{
    RunStepwise([&]() -> int {
        // The kept picture would otherwise still be handed out by a grab after the decoders are
        // gone.
        if (m_pSeekFrame)
            m_pApi->av_frame_unref(m_pSeekFrame);
        for (InputStreamRecord* ist : m_pGlobals->inputStreams) {
            if (ist->decodingNeeded && ist->decoderContext) {
                m_pApi->avcodec_free_context(&ist->decoderContext);
                // With this cleared, DecodeForGrab refuses the stream, and the seek skips it when
                // it flushes and drains.
                ist->decodingNeeded = 0;
            }
        }
        return 0;
    });
    return -1;
}

// Hands out the samples of the next decoded frame in a block made with new[], which the caller
// releases with delete[]. A return of 0 with a null block means that no samples came, as at the
// end of the input.
int CFFMpeg::ReadAudioSamples(int streamIndex, uint8_t** block, int* size)
{
    *block = nullptr;
    *size = 0;
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        if (!m_grabFrame && !(m_grabFrame = api.av_frame_alloc()))
            return AVERROR(ENOMEM);
        api.av_frame_unref(m_grabFrame);
        int ret = ReadUntilFrame(m_grabFrame, streamIndex);
        if (ret < 0 || !m_grabFrame->data[0] || m_grabFrame->nb_samples <= 0)
            return ret;
        const AVSampleFormat format = static_cast<AVSampleFormat>(m_grabFrame->format < 0 ? 0 : m_grabFrame->format);
        const int planar = api.av_sample_fmt_is_planar(format);
        // Planar sound keeps each channel in its own plane and just the first is copied, so the
        // channel count is left out. 1024 samples give 4096 bytes both for planar float (4 bytes,
        // one channel) and for interleaved 16-bit stereo (2 bytes, two channels).
        const int bytes = m_grabFrame->nb_samples * api.av_get_bytes_per_sample(format) *
                          (planar ? 1 : m_grabFrame->ch_layout.nb_channels);
        if (bytes <= 0)
            return ret;
        *block = new uint8_t[static_cast<size_t>(bytes)];
        std::memcpy(*block, m_grabFrame->data[0], static_cast<size_t>(bytes));
        *size = bytes;
        return 0;
    });
}
