// The output half of a run: filtered frames are encoded, stream-copied
// packets retimed, and every packet goes through the stream's bitstream
// filters to its muxer. The CFFMpeg members of this half (WritePacket,
// EncodeAudioFrame, EncodeVideoFrame, EncodeSubtitle, ReapFilteredFrames,
// CopyPacket, FlushEncoders, UpdateBenchmark) are declared in FFMpeg.h.
//
// On the FFmpeg 5.1 libraries an encoder takes a frame and may give any
// number of packets; each one is written as the single packet of the old
// interface was. Raw picture packets no longer exist, so every picture is
// encoded (the raw-video encoder included).
#pragma once

#include "EngineInternal.h"
#include "FFApi.h"
#include "FFHeaders.h"

#include <cstdint>

class CFFMpeg;
struct InputStreamRecord;
struct OutputStreamRecord;

// Marks the stream finished; with -shortest the file's recording time is
// lowered to the stream's written length.
void CloseOutputStream(CFFMpeg& engine, OutputStreamRecord& ost);
// 1 while the stream is inside its file's recording time, else closes it and gives 0.
int CheckRecordingTime(CFFMpeg& engine, OutputStreamRecord& ost);
// 1 when a packet of the input stream may be copied to the output stream.
int CheckCopyConstraints(CFFMpeg& engine, const InputStreamRecord& ist, const OutputStreamRecord& ost);
// Appends one line to the -vstats file (opened on first use).
void WriteVideoStats(CFFMpeg& engine, OutputStreamRecord& ost, int frameSize);
// Creates the contexts of the stream's bitstream filter chain once its
// parameters are final. 0 or a negative error.
int OpenBitstreamFilters(CFFMpeg& engine, OutputStreamRecord& ost);

// A timestamp as a signed decimal ("NOPTS" when absent), and in seconds ("%.6g").
const char* TimestampText(char buffer[32], int64_t ts);
const char* TimestampSecondsText(char buffer[32], int64_t ts, AVRational timeBase);

// User CPU time of the process in microseconds.
int64_t GetUserTimeMicros();

// The placeholder audio encoder of the stubbed variants: 0, and no packet.
int EncodeAudioStub(AVCodecContext* enc, AVPacket* pkt, const AVFrame* frame, int* gotPacket);

// Sends a frame (or the end marker) to an encoder and hands each packet it
// gives to the caller. The encoder's failure code, or 0.
template <class OnPacket>
int EncodeFrame(const FFApi& api, AVCodecContext* enc, const AVFrame* frame, OnPacket&& onPacket)
{
    int ret = api.avcodec_send_frame(enc, frame);
    if (ret < 0 && ret != AVERROR_EOF)
        return ret;
    AVPacket* pkt = api.av_packet_alloc();
    if (!pkt)
        return AVERROR(ENOMEM);
    ScopeExit freePacket([&] { api.av_packet_free(&pkt); });
    while ((ret = api.avcodec_receive_packet(enc, pkt)) >= 0) {
        onPacket(pkt);
        api.av_packet_unref(pkt);
    }
    return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF ? 0 : ret;
}
