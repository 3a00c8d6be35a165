// The stepwise runs of the media reader and the media encoder: the openers
// (inputs only, audio extraction, debug conversion, encoder session), the
// segment-wise audio read, the stream-type queries, and the encoder
// session, which encodes pictures and sound handed in by the caller on the
// outputs of a run set up over a template input.
//
// Choices kept deliberately:
// - Every opener starts a fresh run (the tables of a previous run on the same
//   engine are freed first) and returns the engine's negative code when the
//   input cannot be opened or probed, the vector cannot be parsed or the
//   set-up fails; none ends the process.
// - The audio extraction decodes only the input streams its output takes, so
//   a clip's pictures are not decoded to read its sound.
// - A read segment holds samples only: the first one starts after the WAV
//   header; each segment is read back after the output was flushed, and the
//   output is rewound through its I/O context.
// - The session's output is encoded with the template's encoders when the
//   template is of the output's format (its container's default codecs may
//   be others) at the settings' bit rates
//   where they give them; at the encoders' best quality where not.
// - The session refuses more than 16 output streams and fails when the
//   template input ends before a stream gave a frame. A failed write ends
//   the session at once (its output is closed); every later write and the
//   finish answer the failure. Its audio is taken as
//   consecutive encoder frames in the frame's own layout; caller planes
//   and sound are copied by the encoder, so the caller may free them at once.
//   A counted picture (WriteSessionPicture) is shared with the encoder
//   instead: the caller writes into it again only once it is writable.
#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_decode.h"
#include "FFmpeg_encode.h"
#include "FFmpeg_open.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSessionStreams = 16;

// Opens the files of an argument vector in the parse mode; a parse failure
// ends the run with status 1.
void OpenFiles(CFFMpeg& engine, const std::vector<std::string>& arguments, ParseMode mode)
{
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    if (ParseOptionsAndOpenFiles(static_cast<int>(texts.size()), argv.data(), mode, engine.Options(), engine) < 0)
        engine.FatalExit(1);
}

// Every input stream is decoded (the reader picks its streams itself).
void DecodeEveryInputStream(EngineGlobals& g)
{
    for (InputStreamRecord* ist : g.inputStreams) {
        ist->discard = 0;
        ist->stream->discard = AVDISCARD_NONE;
        ++ist->decodingNeeded;
    }
}

// Plane count and bytes of one plane of an audio frame of that many samples.
void AudioFrameShape(const FFApi& api, const AVFrame& frame, int samples, int* planes, int* planeBytes)
{
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    const bool planar = api.av_sample_fmt_is_planar(format);
    *planes = planar ? channels : 1;
    *planeBytes = samples * api.av_get_bytes_per_sample(format) * (planar ? 1 : channels);
}

// Runs counted steps until the written duration reaches the limit (or the
// input ends, or a signal arrives); then onLimit() ends the segment. The
// last step result.
template <class OnLimit>
int RunCountedSegment(CFFMpeg& engine, int64_t limitUs, OnLimit&& onLimit)
{
    const FFApi& api = engine.Api();
    engine.m_nWrittenDuration = 0;
    engine.m_nDurationLimit = limitUs;
    engine.m_bLimitReached = 0;
    const int64_t start = api.av_gettime();
    const int signals = ReceivedSignalCount();
    int ret = 0;
    while (ReceivedSignalCount() == signals) {
        const int64_t now = api.av_gettime();
        ret = engine.TranscodeStepCounted();
        if (ReceivedSignalCount() != signals || ret == AVERROR_EOF)
            engine.m_bLimitReached = 1;
        if (engine.m_bLimitReached) {
            engine.FlushEncoders();
            onLimit();
            break;
        }
        if (ret >= 0) {
            engine.PrintReport(0, start, now);
        } else if (ret != kTryAgain && ret != AVERROR_EOF) {
            engine.Log(AV_LOG_ERROR, "Error while filtering.\n");
            break;
        }
    }
    return ret;
}

// The extension of a file name in lower case ("" without one).
std::string LowerExtension(const char* name)
{
    const std::string text = name ? name : "";
    const size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || text.find_first_of("\\/", dot) != std::string::npos)
        return {};
    std::string extension = text.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The encoders of the template's first video and audio streams when the
// template is of the output's own format (empty where it has none, the
// file cannot be read or the formats differ): the output is encoded as the
// template was, whatever its container's default codecs are.
void TemplateEncoders(const FFApi& api, const char* templateName, const char* outputName, std::string& video,
                      std::string& audio)
{
    const std::string extension = LowerExtension(templateName);
    if (extension.empty() || extension != LowerExtension(outputName))
        return;
    AVFormatContext* ic = nullptr;
    if (api.avformat_open_input(&ic, EngineFilePath(templateName).c_str(), nullptr, nullptr) < 0)
        return;
    ScopeExit close([&] { api.avformat_close_input(&ic); });
    // Most containers name their streams' codecs in the header; a file
    // whose streams show only in its packets is read further (which decodes
    // some of it).
    bool named = !(ic->ctx_flags & AVFMTCTX_NOHEADER) && ic->nb_streams > 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        named = named && ic->streams[i]->codecpar->codec_id != AV_CODEC_ID_NONE &&
                ic->streams[i]->codecpar->codec_id != AV_CODEC_ID_PROBE;
    if (!named && api.avformat_find_stream_info(ic, nullptr) < 0)
        return;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        std::string* name = par->codec_type == AVMEDIA_TYPE_VIDEO   ? &video
                            : par->codec_type == AVMEDIA_TYPE_AUDIO ? &audio
                                                                    : nullptr;
        if (!name || !name->empty())
            continue;
        if (const AVCodec* encoder = api.avcodec_find_encoder(par->codec_id))
            *name = encoder->name;
    }
}

} // namespace

std::vector<std::string> CFFMpeg::EncodeSessionArguments(const char* templateName, const char* outputName,
                                                         const EncoderSettings& settings,
                                                         const std::string& videoEncoder,
                                                         const std::string& audioEncoder)
{
    // Every picture handed in is one frame of the output, stamped in turn:
    // none is doubled or dropped to keep a constant rate.
    // The template's pictures only give the session its frames' shape: one
    // decoder thread decodes the first of them.
    std::vector<std::string> arguments = {"-threads", "1", "-i", templateName, "-vsync", "0"};
    for (const auto& [option, name] : {std::pair{"-c:v", &videoEncoder}, std::pair{"-c:a", &audioEncoder}})
        if (!name->empty()) {
            arguments.push_back(option);
            arguments.push_back(*name);
        }
    // A bare quality scale would override the video rate; it stays where
    // no rate is given.
    if (settings.videoBitRate <= 0 && settings.audioBitRate <= 0) {
        arguments.insert(arguments.end(), {"-qscale", "0"});
    } else {
        // The encoders' default tolerance (4 Mbit) lets a short movie drift
        // far from its rate: a quarter of a second's bits, and at most a
        // second's bits in any second.
        if (settings.videoBitRate > 0) {
            const std::string rate = std::to_string(settings.videoBitRate);
            arguments.insert(arguments.end(), {"-b:v", rate, "-bt:v", std::to_string(settings.videoBitRate / 4),
                                               "-maxrate:v", rate, "-bufsize:v", rate});
        } else {
            arguments.insert(arguments.end(), {"-qscale:v", "0"});
        }
        if (settings.audioBitRate > 0)
            arguments.insert(arguments.end(), {"-b:a", std::to_string(settings.audioBitRate)});
    }
    arguments.push_back(outputName);
    return arguments;
}

std::vector<std::string> CFFMpeg::AudioExtractionArguments(const char* inputName, const char* wavName, int sampleRate,
                                                           int channels)
{
    std::vector<std::string> arguments = {"-i", inputName};
    if (sampleRate > 0) {
        arguments.push_back("-ar");
        arguments.push_back(std::to_string(sampleRate));
    }
    if (channels > 0) {
        arguments.push_back("-ac");
        arguments.push_back(std::to_string(channels));
    }
    arguments.push_back(wavName);
    return arguments;
}

int CFFMpeg::OpenInputSession(const char* fileName)
{
    return RunStepwise([&]() -> int {
        EngineGlobals& g = *m_pGlobals;
        FreeRunTables();
        if (m_pSeekFrame)
            m_pApi->av_frame_unref(m_pSeekFrame);
        if (!g.optionTable)
            m_options.ResetGlobals(&g);
        OpenFiles(*this, {"-i", fileName}, ParseInputsOnly);
        DecodeEveryInputStream(g);
        int ret = InitTranscode();
        return ret < 0 ? ret : 0;
    });
}

int CFFMpeg::OpenAudioExtraction(const char* inputName, const char* wavName, int sampleRate, int channels)
{
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        EngineGlobals& g = *m_pGlobals;
        FreeRunTables();
        if (!g.optionTable)
            m_options.ResetGlobals(&g);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        api.av_log_set_callback(EngineLogCallback);
        api.av_log_set_flags(AV_LOG_SKIP_REPEATED);
        SetLogLevel(AV_LOG_DEBUG);
        g.debugTs = 1;
        OpenFiles(*this, AudioExtractionArguments(inputName, wavName, sampleRate, channels), ParseInputsAndOutputs);
        int ret = InitTranscode();
        if (ret < 0)
            return ret;
        // The first segment starts after the header of the output.
        AVIOContext* pb = g.outputFiles.empty() ? nullptr : g.outputFiles[0]->context->pb;
        m_nSegmentOffset = pb ? api.avio_seek(pb, 0, SEEK_CUR) : 0;
        if (m_nSegmentOffset < 0)
            m_nSegmentOffset = 0;
        return 0;
    });
}

int CFFMpeg::OpenDebugConversion(const char* inputName, const char* outputName)
{
    return RunStepwise([&]() -> int {
        EngineGlobals& g = *m_pGlobals;
        FreeRunTables();
        if (!g.optionTable)
            m_options.ResetGlobals(&g);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        OpenFiles(*this, {"-i", inputName, outputName}, ParseInputsAndOutputs);
        int ret = InitTranscode();
        return ret < 0 ? ret : 0;
    });
}

int CFFMpeg::OpenEncodeSession(const char* outputName, const EncoderSettings& settings)
{
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        EngineGlobals& g = *m_pGlobals;
        FreeRunTables();
        m_nOutputError = 0;
        m_bSessionOpen = 0;
        for (AVFrame* frame : m_sessionFrames)
            if (frame)
                api.av_frame_unref(frame);
        m_encoderSettings = settings;
        m_options.ResetGlobals(&g);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        api.av_log_set_flags(AV_LOG_SKIP_REPEATED);
        SetLogLevel(AV_LOG_DEBUG);
        m_nParseMode = ParseInputsAndOutputs;
        std::string videoEncoder, audioEncoder;
        TemplateEncoders(api, m_szInputName, outputName, videoEncoder, audioEncoder);
        OpenFiles(*this, EncodeSessionArguments(m_szInputName, outputName, settings, videoEncoder, audioEncoder),
                  static_cast<ParseMode>(m_nParseMode));
        if (g.outputStreams.size() > kSessionStreams) {
            Log(AV_LOG_ERROR, "An encoder session takes at most %d output streams, not %d.\n", kSessionStreams,
                static_cast<int>(g.outputStreams.size()));
            return AVERROR(EINVAL);
        }
        DecodeEveryInputStream(g);
        int ret = InitTranscode();
        if (ret < 0)
            return ret;
        if ((ret = PrepareSessionFrames()) < 0)
            return ret;
        m_nPendingAudioBytes = 0;
        m_pPendingAudio.reset();
        m_bSessionOpen = 1;
        return 0;
    });
}

int CFFMpeg::ReadAudioSegment(int, int64_t limitUs, uint8_t** buffer, int* bytes, int64_t* durationMs)
{
    *buffer = nullptr;
    *bytes = 0;
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        EngineGlobals& g = *m_pGlobals;
        if (g.outputFiles.empty() || g.outputStreams.empty())
            return AVERROR(EINVAL);
        OutputFileRecord& of = *g.outputFiles[0];
        AVIOContext* pb = of.context->pb;
        if (pb)
            api.avio_flush(pb);
        return RunCountedSegment(*this, limitUs, [&] {
            if (m_nWrittenDuration <= 0 || !pb)
                return;
            const OutputStreamRecord& ost = *g.outputStreams[0];
            const AVCodecContext* enc = ost.encoderContext;
            const AVRational tb = ost.stream->time_base;
            const double seconds = static_cast<double>(m_nWrittenDuration) * tb.num / tb.den;
            const int64_t samples = api.av_rescale_q(m_nWrittenDuration, tb, AVRational{1, enc->sample_rate});
            const int64_t wanted = samples * api.av_get_bytes_per_sample(enc->sample_fmt) * enc->ch_layout.nb_channels;
            api.avio_flush(pb);
            std::unique_ptr<uint8_t[]> data;
            size_t got = 0;
            if (FILE* file = std::fopen(EngineFilePath(of.context->url).c_str(), "rb")) {
                if (wanted > 0 && std::fseek(file, static_cast<long>(m_nSegmentOffset), SEEK_SET) == 0) {
                    data.reset(new uint8_t[static_cast<size_t>(wanted)]);
                    got = std::fread(data.get(), 1, static_cast<size_t>(wanted), file);
                }
                std::fclose(file);
            }
            if (got > 0) {
                *buffer = data.release();
                *bytes = static_cast<int>(got);
                const int64_t ms = static_cast<int64_t>(seconds * 1000);
                if (durationMs)
                    *durationMs = ms;
                m_nExtractedMs += ms;
            }
            // The next segment overwrites the file from its first byte.
            api.avio_seek(pb, 0, SEEK_SET);
            m_nSegmentOffset = 0;
        });
    });
}

int CFFMpeg::ExtractAudioDuration(int64_t durationMs, char outputName[260], int* bytes, int64_t* durationOut)
{
    return RunStepwise([&]() -> int {
        EngineGlobals& g = *m_pGlobals;
        if (g.outputFiles.empty() || g.outputStreams.empty())
            return AVERROR(EINVAL);
        return RunCountedSegment(*this, durationMs * 1000, [&] {
            WriteTrailers(*this);
            ReleaseOutputStreamState(*this);
            const OutputStreamRecord& ost = *g.outputStreams[0];
            const int64_t size = static_cast<int64_t>(ost.encoderContext->sample_rate) * 16 * m_nWrittenDuration / 1000000;
            if (size > 0) {
                std::snprintf(outputName, 260, "%s", g.outputFiles[0]->context->url);
                ShutdownRun();
                *bytes = static_cast<int>(size);
                *durationOut = m_nWrittenDuration / 1000;
                m_nExtractedMs += m_nWrittenDuration;
            }
        });
    });
}

int CFFMpeg::DecodeAudioToMemory(int, int64_t limitUs, uint8_t** buffer, int* bytes, int64_t* durationMs)
{
    *buffer = nullptr;
    *bytes = 0;
    return RunStepwise([&]() -> int {
        const FFApi& api = *m_pApi;
        if (!m_pAudioDump)
            m_pAudioDump = std::fopen(EngineFilePath("c:\\ffmpeg\\debug_log.pcm").c_str(), "w+");
        if (!m_pAudioDump)
            return AVERROR(errno);
        AVFrame* frame = api.av_frame_alloc();
        if (!frame) {
            std::fputs("Could not allocate audio buffer\n", stderr);
            return AVERROR(ENOMEM);
        }
        ScopeExit freeFrame([&] { api.av_frame_free(&frame); });
        m_nWrittenDuration = 0;
        const int signals = ReceivedSignalCount();
        int ret = 0;
        while (ReceivedSignalCount() == signals && m_nWrittenDuration < limitUs) {
            m_bReapedAudio = 0;
            ret = TranscodeStepForGrab(frame);
            if (m_bReapedAudio && frame->sample_rate > 0)
                m_nWrittenDuration += static_cast<int64_t>(frame->nb_samples) * 1000000 / frame->sample_rate;
            if (ret == AVERROR_EOF || (ret < 0 && ret != kTryAgain))
                break;
        }
        std::fflush(m_pAudioDump);
        const long size = std::ftell(m_pAudioDump);
        if (size > 0 && std::fseek(m_pAudioDump, 0, SEEK_SET) == 0) {
            std::unique_ptr<uint8_t[]> data(new uint8_t[static_cast<size_t>(size)]);
            const size_t got = std::fread(data.get(), 1, static_cast<size_t>(size), m_pAudioDump);
            *buffer = data.release();
            *bytes = static_cast<int>(got);
            *durationMs = m_nWrittenDuration / 1000;
        }
        std::fclose(m_pAudioDump);
        m_pAudioDump = nullptr;
        return ret;
    });
}

int CFFMpeg::GetStreamType(int streamIndex)
{
    EngineGlobals& g = *m_pGlobals;
    if (g.inputFiles.empty() || streamIndex < 0)
        return -1;
    const InputFileRecord& file = *g.inputFiles[0];
    if (streamIndex >= static_cast<int>(file.context->nb_streams))
        return -1;
    return file.context->streams[streamIndex]->codecpar->codec_type;
}

int CFFMpeg::HasVideoOutput()
{
    if (!m_pApi)
        return 0;
    for (OutputStreamRecord* ost : m_pGlobals->outputStreams) {
        if (ost->filter && ost->filter->filter &&
            m_pApi->av_buffersink_get_type(ost->filter->filter) == AVMEDIA_TYPE_VIDEO)
            return 1;
    }
    return 0;
}

int CFFMpeg::PrepareSessionFrames()
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    const int count = static_cast<int>(g.outputStreams.size());
    if (count > kSessionStreams)
        return AVERROR(EINVAL);
    auto everyInputEnded = [&] {
        for (InputFileRecord* file : g.inputFiles)
            if (!file->eofReached)
                return false;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        OutputStreamRecord& ost = *g.outputStreams[i];
        if (!ost.filter || !ost.filter->filter)
            continue;
        AVFilterContext* sink = ost.filter->filter;
        if (!m_sessionFrames[i] && !(m_sessionFrames[i] = api.av_frame_alloc()))
            return AVERROR(ENOMEM);
        AVFrame* frame = m_sessionFrames[i];
        const OutputFileRecord& of = *g.outputFiles[ost.fileIndex];
        const AVCodecContext* enc = ost.encoderContext;
        for (;;) {
            int ret = TranscodeStepForStream(i);
            if (ret < 0 && ret != kTryAgain && ret != AVERROR_EOF)
                return ret;
            api.av_frame_unref(frame);
            ret = api.av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
            if ((ret == kTryAgain || ret == AVERROR_EOF) && everyInputEnded()) {
                // The graph may still hold a frame it gives only when asked.
                ret = api.av_buffersink_get_frame_flags(sink, frame, 0);
                if (ret == kTryAgain || ret == AVERROR_EOF) {
                    Log(AV_LOG_ERROR, "The template input ended before output stream #%d:%d had a frame.\n",
                        ost.fileIndex, ost.index);
                    return AVERROR_EOF;
                }
            }
            if (ret == kTryAgain || ret == AVERROR_EOF)
                continue;
            if (ret < 0) {
                Log(AV_LOG_WARNING, "Error in av_buffersink_get_buffer_ref(): %s\n", ErrorText(api, ret).c_str());
                return ret;
            }
            if (frame->pts != AV_NOPTS_VALUE) {
                frame->pts = api.av_rescale_q(frame->pts, api.av_buffersink_get_time_base(sink), enc->time_base) -
                             api.av_rescale_q(of.startTime, AV_TIME_BASE_Q, enc->time_base);
                if (frame->pts < 0 && of.startTime)
                    continue;
            }
            if (api.av_buffersink_get_type(sink) == AVMEDIA_TYPE_AUDIO && frame->nb_samples == 0)
                continue;
            break;
        }
    }
    return 0;
}

int CFFMpeg::WriteSessionFrame(uint8_t* planes[8], int lineSizes[8], int streamIndex, int kind)
{
    return RunStepwise([&] { return EncodeCallerFrame(planes, lineSizes, nullptr, streamIndex, kind); });
}

int CFFMpeg::WriteSessionPicture(const AVFrame* picture, int streamIndex)
{
    if (!picture)
        return AVERROR(EINVAL);
    uint8_t* planes[8] = {};
    int lineSizes[8] = {};
    for (int p = 0; p < 8; ++p) {
        planes[p] = picture->data[p];
        lineSizes[p] = picture->linesize[p];
    }
    return RunStepwise([&] { return EncodeCallerFrame(planes, lineSizes, picture, streamIndex, 0); });
}

int CFFMpeg::EncodeCallerFrame(uint8_t* planes[8], int lineSizes[8], const AVFrame* picture, int streamIndex, int kind)
{
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    if (m_nOutputError < 0)
        return m_nOutputError;
    if (streamIndex < 0 || streamIndex >= kSessionStreams ||
        streamIndex >= static_cast<int>(g.outputStreams.size()) || !m_sessionFrames[streamIndex] ||
        (!m_sessionFrames[streamIndex]->data[0] && !m_sessionFrames[streamIndex]->buf[0]))
        return AVERROR(EINVAL);
    OutputStreamRecord& ost = *g.outputStreams[streamIndex];
    AVFormatContext* oc = g.outputFiles[ost.fileIndex]->context;
    AVFrame* session = m_sessionFrames[streamIndex];
    if (session->pts == AV_NOPTS_VALUE || session->pts < 0)
        session->pts = 0;

    AVFrame* frame = api.av_frame_alloc();
    if (!frame)
        throw std::bad_alloc();
    ScopeExit freeFrame([&] { api.av_frame_free(&frame); });

    if (kind == 0 && ost.mediaType == AVMEDIA_TYPE_VIDEO) {
        // A counted picture is shared with the encoder; plain planes are
        // used in place and the encoder copies them.
        if (picture && (picture->format != session->format || picture->width != session->width ||
                        picture->height != session->height))
            return AVERROR(EINVAL);
        if (picture && picture->buf[0] && api.av_frame_ref(frame, picture) < 0)
            throw std::bad_alloc();
        frame->format = session->format;
        frame->width = session->width;
        frame->height = session->height;
        frame->sample_aspect_ratio = session->sample_aspect_ratio;
        for (int p = 0; p < 8; ++p) {
            frame->data[p] = planes[p];
            frame->linesize[p] = lineSizes[p];
        }
        frame->pts = session->pts;
        EncodeVideoFrame(oc, ost, frame);
        session->pts += 1;
    } else if (kind == 1 && ost.mediaType == AVMEDIA_TYPE_AUDIO) {
        m_nLastAudioStream = streamIndex;
        const int samples = ost.encoderContext->frame_size > 0 ? ost.encoderContext->frame_size : session->nb_samples;
        int planeCount = 0;
        int b = 0;
        AudioFrameShape(api, *session, samples, &planeCount, &b);
        if (samples <= 0 || b <= 0 || planeCount > AV_NUM_DATA_POINTERS || lineSizes[0] < 0 ||
            (!planes[0] && lineSizes[0] > 0))
            return AVERROR(EINVAL);
        const size_t block = static_cast<size_t>(b) * planeCount;

        const uint8_t* data = planes[0];
        size_t size = static_cast<size_t>(lineSizes[0]);
        std::unique_ptr<uint8_t[]> joined;
        if (m_nPendingAudioBytes > 0 && m_pPendingAudio) {
            joined.reset(new uint8_t[m_nPendingAudioBytes + size]);
            std::memcpy(joined.get(), m_pPendingAudio.get(), static_cast<size_t>(m_nPendingAudioBytes));
            if (size)
                std::memcpy(joined.get() + m_nPendingAudioBytes, data, size);
            size += static_cast<size_t>(m_nPendingAudioBytes);
            data = joined.get();
        }
        m_pPendingAudio.reset();
        m_nPendingAudioBytes = 0;

        size_t offset = 0;
        for (; size - offset >= block; offset += block) {
            api.av_frame_unref(frame);
            frame->format = session->format;
            frame->sample_rate = session->sample_rate;
            api.av_channel_layout_copy(&frame->ch_layout, &session->ch_layout);
            frame->nb_samples = samples;
            for (int p = 0; p < planeCount; ++p)
                frame->data[p] = const_cast<uint8_t*>(data + offset + static_cast<size_t>(p) * b);
            frame->linesize[0] = b;
            frame->extended_data = frame->data;
            frame->pts = session->pts;
            EncodeAudioFrame(oc, ost, frame);
            session->pts += samples;
        }
        if (offset < size) {
            m_nPendingAudioBytes = static_cast<int>(size - offset);
            m_pPendingAudio.reset(new uint8_t[size - offset]);
            std::memcpy(m_pPendingAudio.get(), data + offset, size - offset);
        }
    }
    ost.syncOpts = session->pts;
    return 0;
}

void CFFMpeg::FlushAudioDump() {}

int CFFMpeg::FinishEncodeSession()
{
    return RunStepwise([&]() -> int {
        ScopeExit forget([&] {
            m_bSessionOpen = 0;
            for (AVFrame* frame : m_sessionFrames)
                if (frame)
                    m_pApi->av_frame_unref(frame);
            m_pPendingAudio.reset();
            m_nPendingAudioBytes = 0;
        });
        FlushAudioDump();
        // A session whose write failed was ended then: its output is not whole.
        if (m_pGlobals->outputFiles.empty())
            return m_nOutputError < 0 ? m_nOutputError : AVERROR(EINVAL);
        FlushEncoders();
        WriteTrailers(*this);
        ReleaseOutputStreamState(*this);
        CleanupRun();
        if (m_pAudioDump) {
            std::fclose(m_pAudioDump);
            m_pAudioDump = nullptr;
        }
        return m_nOutputError;
    });
}
