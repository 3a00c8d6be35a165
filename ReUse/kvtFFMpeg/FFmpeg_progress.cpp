/*
 * Turns the counters of a run into progress for people and programs. One path hands the caller's
 * callback a position, rate and quality for the stream just served. The other, PrintReport, walks
 * the output streams once and builds two texts side by side: a status line for the terminal or
 * log, and key=value lines for the progress output. Both read the engine's byte counters and the
 * stream records without advancing the transcoding. They do keep state between calls: the furthest
 * position per output file, the time of the last report and the quantiser histogram.
 */
#include "FFmpeg_progress.h"

#include "FFCmdUtils.h"
#include "FFMpeg.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

namespace {

void AppendFormat(char* line, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormat(char* line, size_t size, const char* format, ...)
{
    // Appends after the existing text, so the buffer must already hold a terminated string. Text
    // that does not fit is cut and stays terminated; once 1023 characters of a 1024-byte line are
    // used, further calls add nothing.
    size_t used = std::strlen(line);
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + used, size - used, format, args);
    va_end(args);
}

std::string ProgressText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ProgressText(const char* format, ...)
{
    // One formatted piece holds at most 255 characters and longer text is cut, so callers build a
    // block from many short lines.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

double PsnrFromError(double error)
{
    // Expects the error as a fraction of the largest possible squared error: 0.001 gives 30 dB,
    // and 0 gives infinity.
    return -10.0 * std::log10(error);
}

// The quality of a stream's last encoded picture in quantiser steps, -1 when none.
double StreamQuality(const OutputStreamRecord& ost)
{
    if (ost.streamCopy || ost.quality < 0)
        return -1;
    // The encoder reports quality in lambda units; dividing by FF_QP2LAMBDA (118) turns 590 into
    // quantiser 5.0.
    return ost.quality / static_cast<double>(FF_QP2LAMBDA);
}

} // namespace

void CallProgressCallback(CFFMpeg& engine, const OutputStreamRecord& ost, const InputStreamRecord& ist, bool final)
{
    if (!engine.m_pfnProgress)
        return;
    EngineGlobals& g = engine.Globals();
    OutputFileRecord& of = *g.outputFiles[ost.fileIndex];
    const AVFormatContext* ic = g.inputFiles[ist.fileIndex]->context;

    // An unknown duration counts as 0, so total is then 0 or less and the clamp below is skipped.
    const int64_t total = (ic->duration == AV_NOPTS_VALUE ? 0 : ic->duration) - of.startTime;
    int64_t position = (ist.nextPts == AV_NOPTS_VALUE ? 0 : ist.nextPts) - of.startTime;
    // The served stream changes from step to step, and each stream's next
    // timestamp lags by what its codec holds (which grows with the codec
    // threads) or runs past the file's duration (a last audio frame longer
    // than the pictures). The caller gets a position that only moves
    // forward and stays within the total when the total is known.
    position = std::max(position, of.progressPosition);
    if (total > 0)
        position = std::min(position, total);
    // Stored before the final branch replaces position, so the next call starts from the furthest
    // point really reached.
    of.progressPosition = position;
    int frameCount = static_cast<int>(ost.frameNumber);
    int fps = 0;
    float quality = 0;
    if (final) {
        position = total;
        frameCount = 0;
    } else {
        // Position is in microseconds, so this rate is frames per second of media, not of elapsed
        // time: 250 frames at 10 s give 25. Up to the first second it stays 0.
        const double t = static_cast<double>(position) / 1000000.0;
        if (t > 1)
            fps = static_cast<int>(frameCount / t);
        if (ost.quality >= 0 && !ost.streamCopy)
            quality = static_cast<float>(ost.quality) / FF_QP2LAMBDA;
    }
    double seconds = ost.endPts == AV_NOPTS_VALUE ? 0 : static_cast<double>(ost.endPts) * av_q2d(ost.stream->time_base);
    // The floor keeps the division below finite while the stream has no end timestamp or has
    // barely begun.
    if (seconds < 0.01)
        seconds = 0.01;
    // Counts video bytes only: 1,000,000 bytes over 8 s give 1000 kbit/s.
    const float kbitrate = static_cast<float>(static_cast<double>(engine.m_nVideoBytes) * 8 / seconds / 1000.0);
    engine.m_pfnProgress(engine.m_nUserContext, ost.fileIndex, frameCount, fps, quality, kbitrate,
                         engine.m_nVideoBytes, position, total, engine.m_pOwner);
}

void CFFMpeg::PrintReport(int isLastReport, int64_t startTime, int64_t currentTime)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    if (!g.printStats && !isLastReport && !m_pProgressOutput)
        return;
    if (!isLastReport) {
        // The first call only starts the clock. Later ones report at most every 500000
        // microseconds, while the last report passes both checks.
        if (m_nLastReportTime == -1) {
            m_nLastReportTime = currentTime;
            return;
        }
        if (currentTime - m_nLastReportTime < 500000)
            return;
        m_nLastReportTime = currentTime;
    }
    if (g.outputFiles.empty())
        return;

    AVFormatContext* oc = g.outputFiles[0]->context;
    // The size comes from the first output file alone. Where the I/O layer cannot tell a size, the
    // current write position stands in.
    int64_t totalSize = oc->pb ? api.avio_size(oc->pb) : -1;
    if (totalSize <= 0 && oc->pb)
        totalSize = TellPosition(api, oc->pb);

    char line[1024] = "";
    std::string block;
    bool firstVideo = true;
    int64_t pts = INT64_MIN;
    for (OutputStreamRecord* ost : g.outputStreams) {
        const AVCodecContext* enc = ost->encoderContext;
        const double q = StreamQuality(*ost);
        // Must come before the first-video block, which clears firstVideo; in the other order the
        // first video stream would print its quality twice.
        if (!firstVideo && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            AppendFormat(line, sizeof(line), "q=%2.1f ", q);
            block += ProgressText("stream_%d_%d_q=%.1f\n", ost->fileIndex, ost->index, q);
        }
        if (firstVideo && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            const double t = static_cast<double>(currentTime - startTime) / 1000000.0;
            const int frames = static_cast<int>(ost->frameNumber);
            const double fps = t > 1 ? frames / t : 0;
            // The comparison supplies the precision: 9.9 shows one decimal, 25 shows none.
            AppendFormat(line, sizeof(line), "frame=%5d fps=%3.*f q=%3.1f ", frames, fps < 9.95, fps, q);
            block += ProgressText("frame=%d\n", frames);
            block += ProgressText("fps=%.1f\n", fps);
            block += ProgressText("stream_%d_%d_q=%.1f\n", ost->fileIndex, ost->index, q);
            if (isLastReport)
                AppendFormat(line, sizeof(line), "L");
            if (g.qpHist) {
                const int qp = static_cast<int>(std::lrint(q));
                // A stream without a quality gives -1, which this range check keeps out of the
                // array index. Each report adds one count, not each frame.
                if (qp >= 0 && qp < 52)
                    ++m_qpHistogram[qp];
                // Each bin prints as one hex digit of its rounded log2: a count of 7 becomes
                // log2(8), shown as 3.
                for (int j = 0; j < 32; ++j)
                    AppendFormat(line, sizeof(line), "%X",
                                 static_cast<int>(std::lrint(std::log2(m_qpHistogram[j] + 1))));
            }
            if ((enc->flags & AV_CODEC_FLAG_PSNR) && isLastReport && ost->frameNumber > 0) {
                double errorSum = 0, scaleSum = 0;
                AppendFormat(line, sizeof(line), "PSNR=");
                for (int j = 0; j < 3; ++j) {
                    const double error = static_cast<double>(enc->error[j]);
                    double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0 *
                                   static_cast<double>(ost->frameNumber);
                    // Chroma planes are taken as half the width and half the height, a quarter of
                    // the luma samples.
                    if (j)
                        scale /= 4;
                    errorSum += error;
                    scaleSum += scale;
                    const double p = PsnrFromError(error / scale);
                    AppendFormat(line, sizeof(line), "%c:%2.2f ", "YUV"[j], p);
                    block += ProgressText("stream_%d_%d_psnr_%c=%2.2f\n", ost->fileIndex, ost->index, "yuv"[j], p);
                }
                // The overall figure pools errors and scales before the logarithm; it is not the
                // mean of the three plane values.
                const double p = PsnrFromError(errorSum / scaleSum);
                AppendFormat(line, sizeof(line), "*:%2.2f ", p);
                block += ProgressText("stream_%d_%d_psnr_all=%2.2f\n", ost->fileIndex, ost->index, p);
            }
            firstVideo = false;
        }
        // Finished streams count only in the last report; otherwise the latest end among running
        // streams sets the time.
        if ((!ost->finished || isLastReport) && ost->endPts != AV_NOPTS_VALUE)
            pts = std::max(pts, api.av_rescale_q(ost->endPts, ost->stream->time_base, AV_TIME_BASE_Q));
    }

    // With no timestamp yet pts stays the smallest value; the time fields
    // then come from it as they are (the seconds kept in 32 bits).
    const int64_t magnitude = pts == INT64_MIN ? INT64_MAX : (pts < 0 ? -pts : pts);
    const int microseconds = static_cast<int>(magnitude % 1000000);
    // For example, 3,725,500,000 microseconds split into 3725 s and 500000, shown as 01:02:05.50.
    const int seconds = static_cast<int>(magnitude / 1000000);
    const int minutes = seconds / 60;
    const int hours = minutes / 60;
    const int secondsOfMinute = seconds % 60;
    const int minutesOfHour = minutes % 60;
    // Bits per millisecond equal kbit/s. A zero or missing timestamp or an unknown size gives -1,
    // printed as N/A.
    const double bitrate = (pts && totalSize >= 0 && pts != INT64_MIN)
                               ? static_cast<double>(totalSize) * 8 / (static_cast<double>(pts) / 1000.0)
                               : -1;

    if (totalSize < 0)
        AppendFormat(line, sizeof(line), "size=N/A time=");
    else
        AppendFormat(line, sizeof(line), "size=%8.0fkB time=", static_cast<double>(totalSize) / 1024.0);
    AppendFormat(line, sizeof(line), "%02d:%02d:%02d.%02d ", hours, minutesOfHour, secondsOfMinute,
                 (100 * microseconds) / 1000000);
    if (bitrate < 0)
        AppendFormat(line, sizeof(line), "bitrate=N/A");
    else
        AppendFormat(line, sizeof(line), "bitrate=%6.1fkbits/s", bitrate);

    if (totalSize < 0)
        block += "total_size=N/A\n";
    else
        block += ProgressText("total_size=%" PRIX64 "\n", static_cast<uint64_t>(totalSize));
    block += ProgressText("out_time_ms=%" PRIX64 "\n", static_cast<uint64_t>(pts));
    block += ProgressText("out_time=%02d:%02d:%02d.%06d\n", hours, minutesOfHour, secondsOfMinute, microseconds);

    if (m_nFramesDup || m_nFramesDrop)
        AppendFormat(line, sizeof(line), " dup=%d drop=%d", m_nFramesDup, m_nFramesDrop);
    block += ProgressText("dup_frames=%d\n", m_nFramesDup);
    block += ProgressText("drop_frames=%d\n", m_nFramesDrop);

    if (g.printStats || isLastReport) {
        // Below the info level the log would drop the line, so it goes straight to stderr. The
        // carriage return lets the next report overwrite it.
        if (g.printStats == 1 && api.av_log_get_level() < AV_LOG_INFO)
            std::fprintf(stderr, "%s    \r", line);
        else
            Log(AV_LOG_INFO, "%s    \r", line);
        std::fflush(stderr);
    }

    if (m_pProgressOutput) {
        // This key closes each block, so a reader knows the set is complete; the flush then
        // delivers it at once.
        block += ProgressText("progress=%s\n", isLastReport ? "end" : "continue");
        api.avio_write(m_pProgressOutput, reinterpret_cast<const unsigned char*>(block.data()),
                       static_cast<int>(block.size()));
        api.avio_flush(m_pProgressOutput);
        // Closing also nulls the pointer, so later reports find no progress output.
        if (isLastReport)
            api.avio_closep(&m_pProgressOutput);
    }

    if (isLastReport) {
        const double sum = static_cast<double>(m_nVideoBytes + m_nAudioBytes + m_nSubtitleBytes + m_nExtraBytes);
        // Moves off the status line, which ended in a carriage return, so the summary does not
        // overwrite it.
        Log(AV_LOG_INFO, "\n");
        Log(AV_LOG_INFO,
            "video:%1.0fkB audio:%1.0fkB subtitle:%1.0f global headers:%1.0fkB muxing overhead %f%%\n",
            static_cast<double>(m_nVideoBytes) / 1024.0, static_cast<double>(m_nAudioBytes) / 1024.0,
            static_cast<double>(m_nSubtitleBytes) / 1024.0, static_cast<double>(m_nExtraBytes) / 1024.0,
            100.0 * (static_cast<double>(totalSize) - sum) / sum);
        if (sum == 0)
            Log(AV_LOG_WARNING, "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if "
                                "used)\n");
    }
}
