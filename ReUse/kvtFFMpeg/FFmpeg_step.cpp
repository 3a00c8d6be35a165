// The transcode step variants of the stepwise runs (the encoder session's
// step for one output stream, the audio extraction's counted step, the step
// that hands one audio frame to the caller), the interactive loop with its
// keyboard check, and the counted packet writer of the audio extraction.
#include "EngineInternal.h"
#include "EngineSignals.h"
#include "FFMpeg.h"
#include "FFmpeg_decode.h"
#include "FFmpeg_encode.h"

#include <atomic>
#include <cstring>

namespace {

// Signals counted when the interactive loop of this thread started.
thread_local int t_signalsAtInteractiveStart = 0;
// When the keyboard was last asked (process-wide, microseconds).
std::atomic<int64_t> g_lastKeyCheck{0};

// The part every step variant shares: serve the output stream (none: wait
// or finish), find the input stream to read, read and process one packet of
// its file. after(r) finishes the step once a packet was processed.
template <class After>
int RunStep(CFFMpeg& engine, OutputStreamRecord* ost, bool throughGraph, After&& after)
{
    EngineGlobals& g = engine.Globals();
    if (!ost) {
        if (engine.AnyOutputUnavailable()) {
            engine.ResetUnavailable();
            engine.Api().av_usleep(10000);
            return 0;
        }
        engine.Log(AV_LOG_VERBOSE, "No more inputs to read from, finishing.\n");
        return AVERROR_EOF;
    }

    InputStreamRecord* ist = GetSourceInputStream(engine, *ost);
    if (ost->filter && ost->filter->graph && ost->filter->graph->graph && (throughGraph || !ist)) {
        ist = nullptr;
        int ret = engine.PullFromGraph(*ost->filter->graph, &ist);
        if (ret < 0)
            return ret;
        if (!ist)
            return 0;
    } else if (!ist) {
        CloseOutputStream(engine, *ost);
        return 0;
    }

    int ret = engine.ProcessInput(ist->fileIndex);
    if (ret == kTryAgain) {
        if (g.inputFiles[ist->fileIndex]->tryAgain)
            ost->unavailable = 1;
        return 0;
    }
    ret = after(ret);
    return ret == AVERROR_EOF ? 0 : ret;
}

} // namespace

int CFFMpeg::TranscodeStepForStream(int outputIndex)
{
    EngineGlobals& g = *m_pGlobals;
    if (outputIndex < 0 || outputIndex >= static_cast<int>(g.outputStreams.size()))
        return AVERROR(EINVAL);
    // The session takes the filtered frames itself: a stream with a source
    // reads it directly, so that nothing is reaped from its graph here.
    return RunStep(*this, g.outputStreams[outputIndex], false, [](int r) { return r; });
}

int CFFMpeg::TranscodeStepForGrab(AVFrame* frame)
{
    return RunStep(*this, ChooseOutput(), true, [&](int r) { return r >= 0 ? ReapOneFilteredFrame(frame) : r; });
}

int CFFMpeg::TranscodeStepCounted()
{
    m_bCountedAudio = 1;
    ScopeExit uncount([&] { m_bCountedAudio = 0; });
    return RunStep(*this, ChooseOutput(), true, [&](int r) { return r >= 0 ? ReapFilteredFramesCounted() : r; });
}

int CFFMpeg::ReapFilteredFramesCounted()
{
    const int counted = m_bCountedAudio;
    m_bCountedAudio = 1;
    ScopeExit restore([&] { m_bCountedAudio = counted; });
    return ReapFilteredFrames();
}

void CFFMpeg::EncodeAudioFrameCounted(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    const int counted = m_bCountedAudio;
    m_bCountedAudio = 1;
    ScopeExit restore([&] { m_bCountedAudio = counted; });
    EncodeAudioFrame(s, ost, frame);
}

void CFFMpeg::WritePacketCounted(AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost)
{
    // The muxer refuses a packet whose pts is below its dts, so the packet
    // is written as WritePacket writes it; its duration is counted after.
    const int64_t duration = pkt->duration;
    const AVRational tb = ost.stream->time_base;
    WritePacket(s, pkt, ost);
    m_nWrittenDuration += duration;
    if (static_cast<double>(m_nDurationLimit) <=
        static_cast<double>(m_nWrittenDuration) * 1000000.0 * tb.num / tb.den)
        m_bLimitReached = 1;
}

int CFFMpeg::ReapOneFilteredFrame(AVFrame* callerFrame)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    for (OutputStreamRecord* ost : g.outputStreams) {
        if (!ost->filter || !ost->filter->filter)
            continue;
        OutputFileRecord& of = *g.outputFiles[ost->fileIndex];
        AVCodecContext* enc = ost->encoderContext;
        AVFilterContext* sink = ost->filter->filter;
        if (!ost->filteredFrame && !(ost->filteredFrame = api.av_frame_alloc()))
            return AVERROR(ENOMEM);
        AVFrame* frame = ost->filteredFrame;
        api.av_frame_unref(frame);
        int ret = api.av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
        if (ret < 0) {
            if (ret != kTryAgain && ret != AVERROR_EOF)
                Log(AV_LOG_WARNING, "Error in av_buffersink_get_buffer_ref(): %s\n", ErrorText(api, ret).c_str());
            continue;
        }
        if (frame->pts != AV_NOPTS_VALUE) {
            frame->pts = api.av_rescale_q(frame->pts, api.av_buffersink_get_time_base(sink), enc->time_base) -
                         api.av_rescale_q(of.startTime, AV_TIME_BASE_Q, enc->time_base);
            if (frame->pts < 0 && of.startTime) {
                api.av_frame_unref(frame);
                continue;
            }
        }
        if (api.av_buffersink_get_type(sink) == AVMEDIA_TYPE_VIDEO) {
            if (!ost->frameAspectRatio)
                enc->sample_aspect_ratio = frame->sample_aspect_ratio;
            EncodeVideoFrame(of.context, *ost, frame);
        } else if (callerFrame) {
            api.av_frame_unref(callerFrame);
            api.av_frame_ref(callerFrame, frame);
            m_bReapedAudio = 1;
            if (m_pAudioDump && callerFrame->data[0]) {
                const int planar = api.av_sample_fmt_is_planar(static_cast<AVSampleFormat>(callerFrame->format));
                const size_t bytes = static_cast<size_t>(callerFrame->nb_samples) *
                                     api.av_get_bytes_per_sample(static_cast<AVSampleFormat>(callerFrame->format)) *
                                     (planar ? 1 : callerFrame->ch_layout.nb_channels);
                std::fwrite(callerFrame->data[0], 1, bytes, m_pAudioDump);
                std::fflush(m_pAudioDump);
            }
        }
        api.av_frame_unref(frame);
    }
    return 0;
}

int CFFMpeg::CheckKeyboard(int64_t currentTime)
{
    if (ReceivedSignalCount() != t_signalsAtInteractiveStart)
        return AVERROR_EXIT;
    int64_t last = g_lastKeyCheck.load();
    if (currentTime - last >= 100000 && !m_bDaemon)
        g_lastKeyCheck.store(currentTime);
    // The engine runs in a windowed process without a console: no key is
    // ever waiting, so none of the tool's keys is acted on.
    return 0;
}

int CFFMpeg::TranscodeInteractive()
{
    t_signalsAtInteractiveStart = ReceivedSignalCount();
    m_bInteractive = 1;
    ScopeExit restore([&] { m_bInteractive = 0; });
    return Transcode();
}
