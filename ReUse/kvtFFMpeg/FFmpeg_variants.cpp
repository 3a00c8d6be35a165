// Offered variants of the output half that nothing in the program calls:
// audio encoding through the placeholder encoder (with and without the
// recording-time check), video encoding through a fresh MPEG-1 encoder per
// frame, and filling a frame's properties from an input decoder.
//
// Choices kept deliberately:
// - The placeholder encoder answers 0 and no packet (its result is defined).
// - The per-frame MPEG-1 encoder takes only frames of its own picture size and
//   format (the width of the encoder settings, height 288, YUV 4:2:0); another
//   frame is logged and skipped, since the encoder would read past its rows.
#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_encode.h"
#include "Platform/Kernel/HeldInt.h"

#include <cstdio>

int EncodeAudioStub(AVCodecContext*, AVPacket*, const AVFrame*, int* gotPacket)
{
    if (gotPacket)
        *gotPacket = 0;
    return 0;
}

void CFFMpeg::EncodeAudioFrameStubbed(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    if (!CheckRecordingTime(*this, ost))
        return;
    EncodeAudioFrameStubbedNoLimit(s, ost, frame);
}

void CFFMpeg::EncodeAudioFrameStubbedNoLimit(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    const FFApi& api = *m_pApi;
    AVCodecContext* enc = ost.encoderContext;
    if (frame->pts == AV_NOPTS_VALUE || m_pGlobals->audioSyncMethod < 0)
        frame->pts = ost.syncOpts;
    ost.syncOpts = frame->pts + frame->nb_samples;

    AVPacket* pkt = api.av_packet_alloc();
    if (!pkt)
        Fatal("Audio encoding failed (avcodec_encode_audio2)\n");
    ScopeExit freePacket([&] { api.av_packet_free(&pkt); });
    int gotPacket = 0;
    UpdateBenchmark(nullptr);
    const int ret = EncodeAudioStub(enc, pkt, frame, &gotPacket);
    UpdateBenchmark("encode_audio %d.%d", ost.fileIndex, ost.index);
    if (ret < 0)
        Fatal("Audio encoding failed (avcodec_encode_audio2)\n");
    if (!gotPacket)
        return;
    api.av_packet_rescale_ts(pkt, enc->time_base, ost.stream->time_base);
    m_nAudioBytes += pkt->size;
    WritePacket(s, pkt, ost);
}

void CFFMpeg::EncodeVideoFrameTest(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame)
{
    const FFApi& api = *m_pApi;
    const AVCodec* codec = api.avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecContext* test = codec ? api.avcodec_alloc_context3(codec) : nullptr;
    if (!test) {
        std::fputs("Could not allocate video codec context\n", stderr);
        FatalExit(1);
    }
    ScopeExit freeEncoder([&] { api.avcodec_free_context(&test); });
    const int rate = HeldInt32(m_encoderSettings.frameRate); // a profile may give any float
    test->bit_rate = 400000;
    test->width = m_encoderSettings.width;
    test->height = 288;
    test->time_base = AVRational{1, rate > 0 ? rate : 25};
    test->gop_size = 10;
    test->max_b_frames = 1;
    test->pix_fmt = AV_PIX_FMT_YUV420P;
    if (frame->width != test->width || frame->height != test->height || frame->format != AV_PIX_FMT_YUV420P) {
        Log(AV_LOG_ERROR, "The test encoder takes %dx%d YUV 4:2:0 pictures only\n", test->width, test->height);
        return;
    }
    if (api.avcodec_open2(test, codec, nullptr) < 0) {
        Log(AV_LOG_ERROR, "Could not open the test encoder\n");
        return;
    }
    if (!CheckRecordingTime(*this, ost))
        return;
    frame->pts = ost.syncOpts++;
    UpdateBenchmark(nullptr);
    // Its only frame, then the encoder drained: every packet of the frame.
    int ret = EncodeFrame(api, test, frame, [&](AVPacket* pkt) {
        api.av_packet_rescale_ts(pkt, test->time_base, ost.stream->time_base);
        m_nVideoBytes += pkt->size;
        WritePacket(s, pkt, ost);
    });
    if (ret >= 0)
        ret = EncodeFrame(api, test, nullptr, [&](AVPacket* pkt) {
            api.av_packet_rescale_ts(pkt, test->time_base, ost.stream->time_base);
            m_nVideoBytes += pkt->size;
            WritePacket(s, pkt, ost);
        });
    UpdateBenchmark("encode_video %d.%d", ost.fileIndex, ost.index);
    if (ret < 0)
        Fatal("Video encoding failed\n");
    ++ost.frameNumber;
}

int CFFMpeg::SetSessionFrameProperties(int kind, AVFrame* frame)
{
    if (!frame)
        return -1;
    if (kind != 0 && kind != 1)
        return AVERROR(EINVAL);
    const EngineGlobals& g = *m_pGlobals;
    const size_t index = kind == 1 && g.inputStreams.size() > 1 ? 1 : 0;
    const AVCodecContext* dec = index < g.inputStreams.size() ? g.inputStreams[index]->decoderContext : nullptr;
    if (!dec)
        return AVERROR(EINVAL);
    const FFApi& api = *m_pApi;
    if (kind == 0) {
        frame->width = dec->width;
        frame->height = dec->height;
        frame->sample_aspect_ratio = dec->time_base;
        frame->interlaced_frame = 0;
        frame->key_frame = 1;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        return 0;
    }
    frame->nb_samples = dec->frame_size;
    frame->sample_rate = dec->sample_rate;
    if (api.av_channel_layout_copy(&frame->ch_layout, &dec->ch_layout) < 0)
        return AVERROR(ENOMEM);
    const int planes = dec->ch_layout.nb_channels;
    if (planes > AV_NUM_DATA_POINTERS) {
        auto** table = static_cast<uint8_t**>(api.av_mallocz(sizeof(uint8_t*) * static_cast<size_t>(planes)));
        if (!table)
            return AVERROR(ENOMEM);
        if (frame->extended_data && frame->extended_data != frame->data)
            api.av_free(frame->extended_data);
        frame->extended_data = table;
    } else {
        frame->extended_data = frame->data;
    }
    return 0;
}
