/*
 * Encodes pictures and sound in four ways: a session run by m_engine, a raw video stream, a raw
 * sound encoder, and a container writer with up to ten streams. Each is opened, fed and closed in
 * that order, and closing the last three drains the delayed packets before anything is freed.
 * Pictures that do not come as finished planes are BGRA rows, which CBgraScaler converts to the
 * encoder's format. The raw stream and the container share m_pFrame, sound and container share
 * m_nSoundPts, and the picture paths share m_scaler, so one object must run one of them at a time.
 */
#include "MediaEncoder.h"

#include "EngineInternal.h"
#include "EngineStartup.h"
#include "FFApi.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <vector>

namespace {

// Null when the libraries are not available. The private helpers that dereference the result at
// once rely on their callers having tested it, or on an open codec context, which cannot exist
// without the libraries.
const FFApi* Api()
{
    return GetFFApi();
}

// Codec identifiers of the published tool and their codecs' names.
struct CodecName {
    // A number of this table, not an AVCodecID: FindEncoderById goes from it to the name and from
    // there to the library's own id.
    int id;
    const char* name;
};
constexpr CodecName kCodecNames[] = {
    {1, "mpeg1video"}, {2, "mpeg2video"}, {4, "h261"},       {5, "h263"},       {8, "mjpeg"},
    {13, "mpeg4"},     {14, "rawvideo"},  {15, "msmpeg4v1"}, {16, "msmpeg4v2"}, {17, "msmpeg4v3"},
    {18, "wmv1"},      {19, "wmv2"},      {20, "h263p"},     {22, "flv1"},      {23, "svq1"},
    {25, "dvvideo"},   {26, "huffyuv"},   {28, "h264"},      {34, "ffv1"},      {47, "msvideo1"},
    {0x10000, "pcm_s16le"}, {0x15000, "mp2"}, {0x15001, "mp3"}, {0x15002, "aac"}, {0x15003, "ac3"},
    {0x15005, "vorbis"},
};
constexpr int kH264 = 28;
constexpr int kMpeg1 = 1;
constexpr int kMpeg2 = 2;

// Output-path text copied into a 260-byte field.
void CopyPath(char (&field)[260], const char* text)
{
    // snprintf cuts longer text to 259 bytes and still ends it with a zero; null becomes an empty
    // path.
    std::snprintf(field, sizeof(field), "%s", text ? text : "");
}

// Appends every packet the encoder gives to file (null: packets dropped);
// the number written goes to *count. 0, or the encoder's negative code.
int DrainPackets(const FFApi& api, AVCodecContext* context, AVPacket* packet, FILE* file, int* count)
{
    for (;;) {
        int ret = api.avcodec_receive_packet(context, packet);
        // EAGAIN means the encoder wants another frame and EOF that it is fully drained: both are
        // a normal end.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return 0;
        if (ret < 0)
            return ret;
        const size_t size = static_cast<size_t>(packet->size);
        const bool written = !file || size == 0 || std::fwrite(packet->data, 1, size, file) == size;
        // The packet is released before the write is judged, so a failed write does not leave it
        // referenced.
        api.av_packet_unref(packet);
        if (!written)
            return AVERROR(EIO);
        if (count)
            ++*count;
    }
}

// Interleaved 16-bit samples into a frame of the encoder's sample format.
void StoreSamples(const int16_t* source, int samples, int channels, AVFrame* frame)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int s = 0; s < samples; ++s)
        for (int c = 0; c < channels; ++c) {
            // Packed formats hold sample s of channel c at s * channels + c in one plane. Planar
            // ones have a plane for each channel in extended_data, indexed by s alone.
            const int16_t v = source[s * channels + c];
            const int i = s * channels + c;
            switch (format) {
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i] = v; break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(frame->extended_data[c])[s] = v; break;
            // The multiplication fills the 32-bit range without shifting a negative number: -32768
            // becomes -2147483648, which still fits.
            case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t*>(frame->data[0])[i] = int32_t(v) * 65536; break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(frame->extended_data[c])[s] = int32_t(v) * 65536; break;
            // Dividing by 32768 gives values from -1.0 to just under 1.0: 16384 becomes 0.5.
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i] = v / 32768.0f; break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->extended_data[c])[s] = v / 32768.0f; break;
            default: break;
            }
        }
}

// Must name the same formats as the switch in StoreSamples: one accepted here but missing there
// would leave the frame's samples unwritten.
bool SampleFormatStorable(int format)
{
    return format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S32 ||
           format == AV_SAMPLE_FMT_S32P || format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP;
}

// Frees a codec context with its frame and packet and clears the three
// pointers (each may be null already; without the libraries only clears).
void FreeCodecObjects(const FFApi* api, AVCodecContext** context, AVFrame** frame, AVPacket** packet)
{
    if (api) {
        api->av_packet_free(packet);
        api->av_frame_free(frame);
        api->avcodec_free_context(context);
    }
    *context = nullptr;
    *frame = nullptr;
    *packet = nullptr;
}

} // namespace

// ------------------------------------------------------------------ scaler

CBgraScaler::~CBgraScaler()
{
    Release();
}

// With m_scaler null, Prepare no longer goes by m_shape, so the next Convert builds a new scaler
// and source frame.
void CBgraScaler::Release()
{
    if (Api()) {
        if (m_scaler)
            Api()->sws_freeContext(m_scaler);
        if (m_source)
            Api()->av_frame_free(&m_source);
    }
    m_scaler = nullptr;
    m_source = nullptr;
}

bool CBgraScaler::Prepare(int width, int height, int targetWidth, int targetHeight, int targetFormat)
{
    const int shape[5] = {width, height, targetWidth, targetHeight, targetFormat};
    // m_shape counts only while m_scaler is set. A failed build leaves m_scaler null, so the same
    // shape is tried again at the next call.
    if (m_scaler && std::equal(shape, shape + 5, m_shape))
        return true;
    const FFApi* api = Api();
    if (m_scaler)
        api->sws_freeContext(m_scaler);
    std::copy(shape, shape + 5, m_shape);
    // The settings sws_getContext gives (bicubic, no filters), in slices on
    // every processor.
    m_scaler = api->sws_alloc_context();
    if (!m_scaler)
        return false;
    const std::pair<const char*, int> numbers[] = {
        {"srcw", width}, {"srch", height}, {"src_format", AV_PIX_FMT_BGRA}, {"dstw", targetWidth},
        {"dsth", targetHeight}, {"dst_format", targetFormat}, {"sws_flags", SWS_BICUBIC}, {"threads", 0}};
    bool set = true;
    for (const auto& [name, value] : numbers)
        set = set && api->av_opt_set_int(m_scaler, name, value, 0) >= 0;
    // sws_init_context works from the options, so they have to be set before it. One refused
    // option is enough to give the scaler up.
    if (!set || api->sws_init_context(m_scaler, nullptr, nullptr) < 0) {
        api->sws_freeContext(m_scaler);
        m_scaler = nullptr;
        return false;
    }
    return true;
}

// Scales BGRA rows into target, which must already carry its size and format. A target without
// planes gets its own here; one that an encoder may still hold must have been made writable by the
// caller first.
int CBgraScaler::Convert(const uint8_t* pixels, int width, int height, int lineSize, AVFrame* target)
{
    const FFApi* api = Api();
    if (!api || !pixels || width <= 0 || height <= 0 || !target || target->width <= 0 || target->height <= 0)
        return -2;
    if (!target->data[0] && api->av_frame_get_buffer(target, 32) < 0)
        return -2;
    if (!Prepare(width, height, target->width, target->height, target->format))
        return -2;
    if (!m_source && !(m_source = api->av_frame_alloc()))
        return -2;
    // The rows are lent to the scaler as a counted buffer that frees
    // nothing, so that it reads them in place instead of copying them.
    const uint8_t* lowest = lineSize < 0 ? pixels + static_cast<ptrdiff_t>(height - 1) * lineSize : pixels;
    // A negative lineSize means that pixels is the top row at the highest address. With 3 rows of
    // -400 bytes the buffer starts 800 bytes lower and spans 1200, while data[0] still points at
    // the top row.
    m_source->buf[0] = api->av_buffer_create(const_cast<uint8_t*>(lowest),
                                             static_cast<size_t>(height) * static_cast<size_t>(std::abs(lineSize)),
                                             [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!m_source->buf[0])
        return -2;
    m_source->data[0] = const_cast<uint8_t*>(pixels);
    m_source->linesize[0] = lineSize;
    m_source->width = width;
    m_source->height = height;
    m_source->format = AV_PIX_FMT_BGRA;
    const int scaled = api->sws_scale_frame(m_scaler, target, m_source);
    // Drops the lent buffer while the caller's pixels are still valid; m_source itself stays for
    // the next picture.
    api->av_frame_unref(m_source);
    return scaled >= 0 ? 0 : -2;
}

// ----------------------------------------------------------------- encoder

CMediaEncoder::CMediaEncoder() = default;

// FreeRawStream goes before FreeContainer because it frees m_pFrame and clears m_pContext, which
// FreeContainer looks at to decide whether the frame is its own to free.
CMediaEncoder::~CMediaEncoder()
{
    FreeRawStream();
    FreeSound();
    FreeContainer();
    if (m_pRunPicture && Api())
        Api()->av_frame_free(&m_pRunPicture);
}

// Only forgets pointers and frees nothing, so the objects behind them must have been released
// beforehand.
void CMediaEncoder::Reset()
{
    m_pRawFile = nullptr;
    m_szOutputPath[0] = 0;
    m_szSoundPath[0] = 0;
    m_pCodec = nullptr;
    m_pContext = nullptr;
    m_pFrame = nullptr;
    m_nGotPacket = 0;
    m_nStreamCount = 0;
}

// Answers 1 in every case, so the result does not tell whether the start-up worked.
int CMediaEncoder::InitFFmpeg(const char* folder)
{
    InitFFmpegOnce(folder ? folder : "");
    return 1;
}

int CMediaEncoder::ReleaseNameTable()
{
    return FreeNameTable();
}

// Goes from number to name to the library's id: 28 finds h264, whose descriptor supplies the
// AVCodecID to search for. Null for a number outside the table, or when the loaded libraries have
// no such encoder.
const AVCodec* CMediaEncoder::FindEncoderById(int codecId)
{
    const FFApi* api = Api();
    if (!api)
        return nullptr;
    for (const CodecName& entry : kCodecNames)
        if (entry.id == codecId) {
            const AVCodecDescriptor* descriptor = api->avcodec_descriptor_get_by_name(entry.name);
            return descriptor ? api->avcodec_find_encoder(descriptor->id) : nullptr;
        }
    return nullptr;
}

// Chooses a time base in which one frame lasts one tick. 29.97 lies within 0.006 of 30000/1001 and
// gives 1001/30000, while 24 is 0.024 away from 24000/1001 and gives 1/24. Other rates lose their
// fraction, 12.5 becoming 1/12, and a rate below 1, from a million up or not a number gives 1/25.
void CMediaEncoder::RateToTimeBase(float rate, int& num, int& den)
{
    static const struct {
        double rate;
        int den;
    } kNtsc[] = {{24000.0 / 1001, 24000}, {30000.0 / 1001, 30000}, {60000.0 / 1001, 60000}};
    for (const auto& ntsc : kNtsc)
        if (std::fabs(rate - ntsc.rate) < 0.006) {
            num = 1001;
            den = ntsc.den;
            return;
        }
    num = 1;
    den = rate >= 1 && rate < 1e6 ? static_cast<int>(rate) : 25;
}

// -------------------------------------------------------------- encode run

int CMediaEncoder::OpenSession(const EncoderSettings* settings, const char* output)
{
    // Null keeps the settings already held, and the session is then opened with those.
    if (settings)
        m_settings = *settings;
    CopyPath(m_szOutputPath, output);
    // Copies the whole field whatever the text's length, so m_szInputName must be at least as
    // large as m_szTemplatePath.
    std::memcpy(m_engine.m_szInputName, m_szTemplatePath, sizeof(m_szTemplatePath));
    if (!output || !*output)
        return AVERROR(EINVAL);
    return m_engine.OpenEncodeSession(output, m_settings);
}

// Feeds one picture to the session: 0 when it was taken or ignored, negative on failure. Mode 1
// passes the pixels to the engine unconverted as plane 0. Other modes convert into m_pRunPicture,
// which has the size and format of the stream's frame slot.
int CMediaEncoder::WriteFrame(EncoderPicture picture)
{
    const FFApi* api = Api();
    if (!api)
        return -2;
    uint8_t* planes[8] = {};
    int lineSizes[8] = {};
    const int stream = picture.stream;
    if (picture.mode == 1) {
        planes[0] = picture.pixels;
        lineSizes[0] = picture.lineSize;
        // std::min folds positive engine answers into 0, so callers need only test the sign.
        return std::min(m_engine.WriteSessionFrame(planes, lineSizes, stream, 1), 0);
    }
    if (stream < 0 || stream >= 16)
        return 0;
    const AVFrame* slot = m_engine.m_sessionFrames[stream];
    if (!slot || slot->width <= 0 || slot->height <= 0)
        return 0; // a stream without a frame slot takes nothing
    // A slot of another shape needs new planes. The kept input is forgotten with the old ones,
    // since an equal picture would otherwise skip the conversion and leave the new planes
    // unfilled.
    if (!m_pRunPicture || m_pRunPicture->width != slot->width || m_pRunPicture->height != slot->height ||
        m_pRunPicture->format != slot->format) {
        if (m_pRunPicture)
            api->av_frame_free(&m_pRunPicture);
        if (!(m_pRunPicture = api->av_frame_alloc()))
            return -2;
        m_pRunPicture->width = slot->width;
        m_pRunPicture->height = slot->height;
        m_pRunPicture->format = slot->format;
        if (api->av_frame_get_buffer(m_pRunPicture, 16) < 0) {
            api->av_frame_free(&m_pRunPicture);
            return -2;
        }
        m_lastRunInput.reset();
    }
    // The encoder shares the run picture: one it still holds is replaced
    // by a new buffer, with its planes copied, before the next picture goes
    // in. So a picture equal to the last one needs no conversion.
    if (api->av_frame_make_writable(m_pRunPicture) < 0) {
        m_lastRunInput.reset();
        return -2;
    }
    if (!RepeatsLastRunInput(picture)) {
        // The record is dropped before converting and set again only after success. Otherwise a
        // failed conversion would let the next equal picture pass as already done.
        m_lastRunInput.reset();
        if (m_scaler.Convert(picture.pixels, picture.width, picture.height, picture.lineSize, m_pRunPicture) < 0)
            return -2;
        KeepRunInput(picture);
    }
    // The picture is sent even when nothing was converted: a repeated input saves the scaling but
    // still makes a frame.
    return std::min(m_engine.WriteSessionPicture(m_pRunPicture, stream), 0);
}

// True when m_pRunPicture already shows this input. The caller's repeatsLast is believed once the
// size matches. Without it the rows are compared in full, so a change in the fourth byte of one
// pixel already makes a new picture.
bool CMediaEncoder::RepeatsLastRunInput(const EncoderPicture& picture) const
{
    if (!m_lastRunInput || !picture.pixels || picture.width != m_lastRunInputWidth ||
        picture.height != m_lastRunInputHeight)
        return false;
    if (picture.repeatsLast)
        return true;
    const size_t row = static_cast<size_t>(picture.width) * 4;
    const auto* kept = static_cast<const uint8_t*>(m_lastRunInput->Data());
    // The kept rows are packed with the top row first, while the input may be padded or run
    // upwards in memory, so the two can only be compared row by row.
    for (int y = 0; y < picture.height; ++y)
        if (std::memcmp(picture.pixels + static_cast<ptrdiff_t>(y) * picture.lineSize,
                        kept + row * static_cast<size_t>(y), row) != 0)
            return false;
    return true;
}

// Takes a copy rather than the pointer, because the caller's pixels may be gone after WriteFrame
// returns: AddBitmap unlocks its bitmap right then.
void CMediaEncoder::KeepRunInput(const EncoderPicture& picture)
{
    const size_t row = static_cast<size_t>(picture.width) * 4;
    // The old holder is destroyed before the new one is made, so the two do not exist side by
    // side.
    m_lastRunInput.reset();
    m_lastRunInput = std::make_unique<PixelBlocks::Held>(row * static_cast<size_t>(picture.height));
    auto* kept = static_cast<uint8_t*>(m_lastRunInput->Data());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(kept + row * static_cast<size_t>(y), picture.pixels + static_cast<ptrdiff_t>(y) * picture.lineSize,
                    row);
    m_lastRunInputWidth = picture.width;
    m_lastRunInputHeight = picture.height;
}

// Answers 1 for success and 0 for failure, the other way round from OpenSession and WriteFrame.
// The kept input may stay: with m_pRunPicture gone, the next converted picture gets a new one and
// the record is dropped there.
int CMediaEncoder::FinishSession()
{
    const int finished = m_engine.FinishEncodeSession();
    m_scaler.Release();
    if (m_pRunPicture && Api())
        Api()->av_frame_free(&m_pRunPicture);
    return finished == 0 ? 1 : 0;
}

// --------------------------------------------------------- raw video stream

int CMediaEncoder::OpenVideoCodec(int codecId, EncoderSettings settings, const char* output)
{
    m_nCodecId = codecId;
    return OpenVideoEncoder(FindEncoderById(codecId), codecId, settings, output);
}

int CMediaEncoder::OpenVideoCodecByName(const char* name, EncoderSettings settings, const char* output)
{
    const FFApi* api = Api();
    const AVCodec* codec = api && name ? api->avcodec_find_encoder_by_name(name) : nullptr;
    // The table number is looked up backwards, by comparing the encoder each entry leads to. An
    // encoder that no entry leads to keeps 0 and is opened all the same, only without the preset
    // that depends on the number.
    int id = 0;
    if (codec)
        for (const CodecName& entry : kCodecNames)
            if (FindEncoderById(entry.id) == codec)
                id = entry.id;
    m_nCodecId = id;
    return OpenVideoEncoder(codec, id, settings, output);
}

// Opens the file and then the encoder; a later failure closes the file and frees what was made.
// The code tells the step: -1 file, -2 no libraries or codec, -3 context, -4 opening the encoder,
// -5 frame or packet. A raw stream still open from before is dropped without being drained, so
// CloseVideoCodec has to come first if its last packets matter.
int CMediaEncoder::OpenVideoEncoder(const AVCodec* codec, int codecId, const EncoderSettings& settings,
                                    const char* output)
{
    const FFApi* api = Api();
    if (!api || !codec)
        return -2;
    FreeRawStream();
    m_settings = settings;
    CopyPath(m_szOutputPath, output);
    if (!output || !(m_pRawFile = std::fopen(EngineFilePath(output).c_str(), "wb")))
        return -1;
    m_nFrameCounter = 0;
    m_pCodec = codec;
    if (!(m_pContext = api->avcodec_alloc_context3(codec))) {
        FreeRawStream();
        return -3;
    }
    int num = 1, den = 25;
    RateToTimeBase(settings.frameRate, num, den);
    m_pContext->bit_rate = settings.videoBitRate;
    m_pContext->width = settings.width;
    m_pContext->height = settings.height;
    // time_base is the length of a frame and framerate its inverse: 1001/30000 of a second against
    // 30000/1001 frames a second.
    m_pContext->time_base = AVRational{num, den};
    m_pContext->framerate = AVRational{den, num};
    m_pContext->gop_size = 10;
    m_pContext->max_b_frames = 1;
    m_pContext->pix_fmt = AV_PIX_FMT_YUV420P;
    // The preset is a private option of the encoder and takes effect only when set before
    // avcodec_open2.
    if (codecId == kH264)
        api->av_opt_set(m_pContext->priv_data, "preset", "slow", 0);
    if (api->avcodec_open2(m_pContext, codec, nullptr) < 0) {
        FreeRawStream();
        return -4;
    }
    if (!(m_pFrame = api->av_frame_alloc()) || !(m_pPacket = api->av_packet_alloc())) {
        FreeRawStream();
        return -5;
    }
    // Only the shape is set here; EncodeBitmapFrame allocates the planes with the first picture.
    m_pFrame->format = m_pContext->pix_fmt;
    m_pFrame->width = m_pContext->width;
    m_pFrame->height = m_pContext->height;
    return 0;
}

int CMediaEncoder::EncodeToRawFile(AVFrame* frame, int* packets)
{
    const FFApi& api = *Api();
    const int ret = api.avcodec_send_frame(m_pContext, frame);
    // A null frame starts the drain. EOF is then no error, as it says that the drain had already
    // been started, and the remaining packets can still be fetched.
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF))
        return ret;
    return DrainPackets(api, m_pContext, m_pPacket, m_pRawFile, packets);
}

// pixels must hold rows of the size the stream was opened with, since only the line size is passed
// along. Answers 0, or a negative code with the counter unchanged.
int CMediaEncoder::EncodeBitmapFrame(const uint8_t* pixels, int lineSize)
{
    const FFApi* api = Api();
    if (!api || !m_pRawFile || !m_pFrame || !m_pContext)
        return -1;
    if (!pixels)
        return -3;
    if (!m_pFrame->data[0] && api->av_frame_get_buffer(m_pFrame, 32) < 0)
        return -2;
    // The encoder may still hold a reference to the last picture. Without this step the conversion
    // would draw over a picture that is waiting to be encoded.
    if (api->av_frame_make_writable(m_pFrame) < 0)
        return -2;
    if (m_scaler.Convert(pixels, m_pContext->width, m_pContext->height, lineSize, m_pFrame) < 0)
        return -2;
    m_pFrame->pts = m_nFrameCounter;
    // If encoding fails, the file position returns here, so the next packets overwrite what this
    // picture had written. The counter stays as well, and the next picture takes the same pts.
    const long before = std::ftell(m_pRawFile);
    int packets = 0;
    if (EncodeToRawFile(m_pFrame, &packets) < 0) {
        std::fseek(m_pRawFile, before, SEEK_SET);
        return -3;
    }
    // May be 0 for a picture that was taken: the encoder can hold pictures back before it gives a
    // packet.
    m_nGotPacket = packets > 0;
    ++m_nFrameCounter;
    return 0;
}

// Drains, adds the closing bytes, closes the file and then frees. The delayed packets need the
// open encoder and must come before the closing bytes. Answers 1 for success or when nothing was
// open, 0 when draining, writing or closing failed.
int CMediaEncoder::CloseVideoCodec()
{
    if (!m_pRawFile || !m_pContext) {
        FreeRawStream();
        Reset();
        return 1;
    }
    int packets = 0;
    const int ret = EncodeToRawFile(nullptr, &packets);
    m_nFrameCounter += packets;
    int result = 1;
    static const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    if (ret < 0 || std::fwrite(kSequenceEnd, 1, sizeof(kSequenceEnd), m_pRawFile) != sizeof(kSequenceEnd))
        result = 0;
    // The close flushes what is still buffered.
    if (std::fclose(m_pRawFile) != 0)
        result = 0;
    // Cleared so that FreeRawStream does not close the file a second time.
    m_pRawFile = nullptr;
    FreeRawStream();
    Reset();
    return result;
}

// Packets still inside the encoder are lost here, which is why CloseVideoCodec drains first.
// Letting m_scaler go costs no more than a rebuild at the next picture.
void CMediaEncoder::FreeRawStream()
{
    if (m_pRawFile)
        std::fclose(m_pRawFile);
    m_pRawFile = nullptr;
    FreeCodecObjects(Api(), &m_pContext, &m_pFrame, &m_pPacket);
    m_pCodec = nullptr;
    m_scaler.Release();
}

// ------------------------------------------------------------------ bitmaps

int CMediaEncoder::AddBitmap(Gdiplus::Bitmap* bitmap)
{
    // The answer is 0 whether or not the picture was taken.
    if (!bitmap)
        return 0;
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // Every format is read as 32-bit pixels (palette pictures included).
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data) != Gdiplus::Ok)
        return 0;
    // The locked rows are passed on without a copy, so WriteFrame has to be done with them before
    // UnlockBits.
    EncoderPicture picture{static_cast<uint8_t*>(data.Scan0), width, height, data.Stride, 0, 0};
    WriteFrame(picture);
    bitmap->UnlockBits(&data);
    return 0;
}

int CMediaEncoder::AddHBitmap(HBITMAP* bitmap)
{
    if (!bitmap || !*bitmap)
        return 0;
    // The bitmap made from the handle is freed here, while the handle itself stays the caller's.
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(*bitmap, nullptr));
    if (picture)
        AddBitmap(picture.get());
    return 0;
}

// -------------------------------------------------------- raw sound encoder

namespace {

// The sample format, rate and layout of a sound encoder: 16-bit samples
// when it takes them, else the first format the interleaved 16-bit input
// converts into; the highest listed rate (or the wanted one when listed, or
// 44100 without a list); the listed layout with the most channels (or
// stereo without a list). False when no format fits.
bool ChooseSoundShape(const FFApi& api, const AVCodec* codec, AVCodecContext* context, int wantedRate,
                      int wantedChannels)
{
    // NONE marks that nothing is chosen yet: the first loop looks for packed 16-bit samples, and
    // the second runs only while the mark stands.
    context->sample_fmt = AV_SAMPLE_FMT_NONE;
    if (!codec->sample_fmts) {
        context->sample_fmt = AV_SAMPLE_FMT_S16;
    } else {
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_S16)
                context->sample_fmt = *f;
        for (const AVSampleFormat* f = codec->sample_fmts;
             context->sample_fmt == AV_SAMPLE_FMT_NONE && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (SampleFormatStorable(*f))
                context->sample_fmt = *f;
    }
    if (context->sample_fmt == AV_SAMPLE_FMT_NONE)
        return false;
    int rate = 0;
    bool wantedListed = false;
    if (codec->supported_samplerates)
        for (const int* r = codec->supported_samplerates; *r; ++r) {
            rate = std::max(rate, *r);
            wantedListed = wantedListed || *r == wantedRate;
        }
    // With a list of 32000, 44100 and 48000 a wanted 44100 is used, while 0 or 22050 gives 48000.
    // Without a list the wanted rate is taken as it is, or 44100 when it is 0.
    context->sample_rate = wantedListed ? wantedRate : rate ? rate : (wantedRate > 0 ? wantedRate : 44100);
    api.av_channel_layout_uninit(&context->ch_layout);
    if (codec->ch_layouts && codec->ch_layouts[0].nb_channels) {
        const AVChannelLayout* best = nullptr;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            // An exact match ends the search. A wanted count of 0 matches no entry, because an
            // entry without channels ends the list, so the largest layout wins.
            if (l->nb_channels == wantedChannels) {
                best = l;
                break;
            }
            if (!best || l->nb_channels > best->nb_channels)
                best = l;
        }
        api.av_channel_layout_copy(&context->ch_layout, best);
    } else {
        api.av_channel_layout_default(&context->ch_layout, wantedChannels > 0 && wantedChannels <= 8 ? wantedChannels : 2);
    }
    return true;
}

bool VariableFrameSize(const AVCodecContext* context)
{
    // Meant for an opened context: the encoder sets frame_size while it opens, and 0 afterwards
    // means that it has no fixed size.
    return (context->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || context->frame_size <= 0;
}

// A frame of the context's shape for samples, with its own buffers.
AVFrame* MakeSoundFrame(const FFApi& api, const AVCodecContext* context, int samples)
{
    AVFrame* frame = api.av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;
    frame->nb_samples = samples;
    api.av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    // av_frame_free also clears the pointer, so a frame whose buffers could not be had comes back
    // as null.
    if (api.av_frame_get_buffer(frame, 0) < 0)
        api.av_frame_free(&frame);
    return frame;
}

// AAC packets of a raw sound file each get an ADTS header, so that the file
// can be read back on its own. False for other codecs.
bool AdtsHeader(const AVCodecContext* context, int size, uint8_t (&header)[7])
{
    // The position in this list goes into the header as the rate index, so the order must not
    // change: 44100 is 4.
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    if (context->codec_id != AV_CODEC_ID_AAC)
        return false;
    int rateIndex = -1;
    for (int i = 0; i < 13; ++i)
        if (kRates[i] == context->sample_rate)
            rateIndex = i;
    const int channels = context->ch_layout.nb_channels;
    // The length includes the header and has 13 bits, so a packet of up to 8184 bytes can be
    // described.
    const int length = size + 7;
    if (rateIndex < 0 || channels < 1 || channels > 7 || length >= (1 << 13))
        return false;
    const int profile = context->profile >= 0 && context->profile <= 3 ? context->profile : 1; // LC
    header[0] = 0xFF;
    header[1] = 0xF1; // MPEG-4, no CRC
    // The fields cross byte borders. For profile 1, 44100 Hz, stereo and a packet of 200 bytes the
    // length is 207, and bytes 2 to 6 become 50 80 19 FF FC in hexadecimal.
    header[2] = static_cast<uint8_t>((profile << 6) | (rateIndex << 2) | (channels >> 2));
    header[3] = static_cast<uint8_t>(((channels & 3) << 6) | (length >> 11));
    header[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    header[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
    header[6] = 0xFC;
    return true;
}

} // namespace

// The wanted rate and channels of 0 select the highest listed rate and the largest listed layout,
// or 44100 and stereo where there is no list. Input has to come in that shape, as nothing here
// resamples. The caller owns the context; null means failure.
AVCodecContext* CMediaEncoder::OpenSoundContext(const AVCodec* codec, int bitRate)
{
    const FFApi* api = Api();
    if (!api || !codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return nullptr;
    AVCodecContext* context = api->avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->bit_rate = bitRate;
    if (!ChooseSoundShape(*api, codec, context, 0, 0) || api->avcodec_open2(context, codec, nullptr) < 0)
        api->avcodec_free_context(&context);
    return context;
}

// Opens an encoder at 64000 bits a second without a file, so EncodeAudio encodes and drops the
// packets, while EncodeAudioChunk reports their size.
int CMediaEncoder::OpenAudioEncoder(int codecId, EncoderSettings)
{
    const FFApi* api = Api();
    FreeSound();
    if (!api || !(m_pSoundCodec = FindEncoderById(codecId)) || !(m_pSoundContext = OpenSoundContext(m_pSoundCodec, 64000)))
        return FreeSound(), -1;
    // Encoders of a fixed frame size take frames of their size, the others a second.
    const int samples = VariableFrameSize(m_pSoundContext) ? 44100 : m_pSoundContext->frame_size;
    const int channels = m_pSoundContext->ch_layout.nb_channels;
    if (!(m_pSoundFrame = MakeSoundFrame(*api, m_pSoundContext, samples)) || !(m_pSoundPacket = api->av_packet_alloc()))
        return FreeSound(), -1;
    // Bytes of one full frame of 16-bit input: 1152 stereo samples make 1152 * 2 * 2 = 4608.
    m_nSoundFrameBytes = samples * channels * 2;
    m_pSamples = new uint8_t[static_cast<size_t>(m_nSoundFrameBytes)]();
    return 0;
}

int CMediaEncoder::OpenAudioEncoderByName(const char* name, EncoderSettings settings, const char* output)
{
    const FFApi* api = Api();
    FreeSound();
    CopyPath(m_szSoundPath, output);
    if (!api || !name || !output || !(m_pSoundCodec = api->avcodec_find_encoder_by_name(name)) ||
        !(m_pSoundContext = OpenSoundContext(m_pSoundCodec, settings.audioBitRate)))
        return FreeSound(), -1;
    // The file is opened after the encoder, so an unknown name or a codec that does not open
    // leaves an existing file as it was.
    if (!(m_pSoundFile = std::fopen(EngineFilePath(output).c_str(), "wb")))
        return FreeSound(), -1;
    const int samples = VariableFrameSize(m_pSoundContext) ? 1152 : m_pSoundContext->frame_size;
    const int channels = m_pSoundContext->ch_layout.nb_channels;
    if (!(m_pSoundFrame = MakeSoundFrame(*api, m_pSoundContext, samples)) || !(m_pSoundPacket = api->av_packet_alloc()))
        return FreeSound(), -1;
    m_nSoundFrameBytes = samples * channels * 2;
    m_pSamples = new uint8_t[static_cast<size_t>(m_nSoundFrameBytes)]();
    return 0;
}

// Sends one frame, or null to drain, and writes the packets that come out, if a file is open. Each
// packet is released before a write error returns, so m_pSoundPacket can be used again.
int CMediaEncoder::SendSoundFrame(AVFrame* frame)
{
    const FFApi& api = *Api();
    const int ret = api.avcodec_send_frame(m_pSoundContext, frame);
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF))
        return ret;
    int packets = 0;
    for (;;) {
        const int got = api.avcodec_receive_packet(m_pSoundContext, m_pSoundPacket);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0)
            return got;
        bool written = true;
        if (m_pSoundFile && m_pSoundPacket->size > 0) {
            uint8_t header[7];
            const size_t size = static_cast<size_t>(m_pSoundPacket->size);
            // A packet for which AdtsHeader answers false is written without a header.
            if (AdtsHeader(m_pSoundContext, m_pSoundPacket->size, header))
                written = std::fwrite(header, 1, sizeof(header), m_pSoundFile) == sizeof(header);
            written = written && std::fwrite(m_pSoundPacket->data, 1, size, m_pSoundFile) == size;
        }
        api.av_packet_unref(m_pSoundPacket);
        if (!written)
            return AVERROR(EIO);
        ++packets;
    }
    m_nSoundGotPacket = packets > 0;
    return 0;
}

// Cuts the input into frames: at 4608 bytes a frame, 10000 bytes make pieces of 4608, 4608 and
// 784. The short piece is sent within the same call, not kept for the next. A caller that streams
// to an encoder of fixed frame size should therefore pass multiples of the frame, or silence lands
// between the calls.
int CMediaEncoder::EncodeAudio(const uint8_t* bytes, int count)
{
    const FFApi* api = Api();
    if (!api || !m_pSoundContext || !m_pSoundFrame || (!bytes && count > 0))
        return -1;
    const int channels = m_pSoundContext->ch_layout.nb_channels;
    const int frameSamples = m_nSoundFrameBytes / (2 * channels);
    for (int done = 0; done < count;) {
        const int piece = std::min(m_nSoundFrameBytes, count - done);
        std::memset(m_pSamples, 0, static_cast<size_t>(m_nSoundFrameBytes));
        std::memcpy(m_pSamples, bytes + done, static_cast<size_t>(piece));
        done += piece;
        if (api->av_frame_make_writable(m_pSoundFrame) < 0)
            return -1;
        // A short last piece: encoders of any frame size take it as it is,
        // the others get it padded with silence.
        const int samples = VariableFrameSize(m_pSoundContext) ? (piece + 2 * channels - 1) / (2 * channels) : frameSamples;
        // A short piece is counted in whole samples, rounded up: 784 bytes of stereo give (784 +
        // 3) / 4 = 196.
        m_pSoundFrame->nb_samples = samples;
        StoreSamples(reinterpret_cast<const int16_t*>(m_pSamples), samples, channels, m_pSoundFrame);
        m_pSoundFrame->pts = m_nSoundPts;
        // The clock counts samples, so it grows by what the frame really holds.
        m_nSoundPts += samples;
        if (SendSoundFrame(m_pSoundFrame) < 0)
            return -1;
        // The full count is restored because av_frame_make_writable sizes a replacement buffer by
        // nb_samples. After a short piece the new buffer would be too small for the next full one.
        m_pSoundFrame->nb_samples = frameSamples;
    }
    return 0;
}

// Encodes at most one frame and reports the size of its first packet; the packet's bytes are
// neither written nor handed out. Shorter input is padded with silence and input beyond
// m_nSoundFrameBytes is not used. An answer of 0 with a size of 0 means that the encoder gave no
// packet yet.
int CMediaEncoder::EncodeAudioChunk(const uint8_t* bytes, int count, void*, int* packetSize)
{
    const FFApi* api = Api();
    if (packetSize)
        *packetSize = 0;
    if (!api || !m_pSoundContext || !m_pSoundFrame || (!bytes && count > 0))
        return -1;
    const int channels = m_pSoundContext->ch_layout.nb_channels;
    std::memset(m_pSamples, 0, static_cast<size_t>(m_nSoundFrameBytes));
    std::memcpy(m_pSamples, bytes, static_cast<size_t>(std::min(std::max(count, 0), m_nSoundFrameBytes)));
    if (api->av_frame_make_writable(m_pSoundFrame) < 0)
        return -1;
    StoreSamples(reinterpret_cast<const int16_t*>(m_pSamples), m_pSoundFrame->nb_samples, channels, m_pSoundFrame);
    m_pSoundFrame->pts = m_nSoundPts;
    m_nSoundPts += m_pSoundFrame->nb_samples;
    if (api->avcodec_send_frame(m_pSoundContext, m_pSoundFrame) < 0)
        return -1;
    const int ret = api->avcodec_receive_packet(m_pSoundContext, m_pSoundPacket);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
        return 0;
    if (ret < 0)
        return -1;
    if (packetSize)
        *packetSize = m_pSoundPacket->size;
    api->av_packet_unref(m_pSoundPacket);
    // Further packets of the same frame are not handed back either.
    while (api->avcodec_receive_packet(m_pSoundContext, m_pSoundPacket) >= 0)
        api->av_packet_unref(m_pSoundPacket);
    return 0;
}

// Encodes one buffer through an encoder of its own, so one opened by OpenAudioEncoder is not
// disturbed. An encoder of fixed frame size gets exactly one frame: at 1152 stereo samples, input
// past 4608 bytes is left out. The packets come back joined in one block from new[], which the
// caller frees with delete[]. Success with a null block means that no packet came out.
int CMediaEncoder::EncodeAudioBuffer(int codecId, const uint8_t* bytes, int count, uint8_t** packet, int* packetSize)
{
    const FFApi* api = Api();
    if (packet)
        *packet = nullptr;
    if (packetSize)
        *packetSize = 0;
    const AVCodec* codec = FindEncoderById(codecId);
    if (!api || !codec || (!bytes && count > 0))
        return -1;
    AVCodecContext* context = OpenSoundContext(codec, 64000);
    if (!context)
        return -1;
    const int channels = context->ch_layout.nb_channels;
    const int inputSamples = std::max(count, 0) / (2 * channels);
    // av_frame_get_buffer refuses a frame of zero samples, so empty input becomes one silent
    // sample.
    const int samples = VariableFrameSize(context) ? std::max(inputSamples, 1) : context->frame_size;
    AVFrame* frame = MakeSoundFrame(*api, context, samples);
    AVPacket* out = api->av_packet_alloc();
    std::vector<int16_t> input(static_cast<size_t>(samples) * channels, 0);
    std::memcpy(input.data(), bytes, static_cast<size_t>(std::min(inputSamples, samples)) * channels * 2);
    std::vector<uint8_t> packets;
    int result = -1;
    if (frame && out) {
        StoreSamples(input.data(), samples, channels, frame);
        frame->pts = 0;
        // One frame, then the encoder's delayed packets.
        if (api->avcodec_send_frame(context, frame) >= 0 && api->avcodec_send_frame(context, nullptr) >= 0) {
            result = 0;
            while (api->avcodec_receive_packet(context, out) >= 0) {
                packets.insert(packets.end(), out->data, out->data + out->size);
                api->av_packet_unref(out);
            }
        }
    }
    // The bytes were copied into packets, so the codec objects can go before the result is handed
    // over.
    FreeCodecObjects(api, &context, &frame, &out);
    if (result == 0 && !packets.empty()) {
        if (packet) {
            *packet = new uint8_t[packets.size()];
            std::memcpy(*packet, packets.data(), packets.size());
        }
        if (packetSize)
            *packetSize = static_cast<int>(packets.size());
    }
    return result;
}

// The drain comes first, since its packets still go into the open file. Answers 1 for success or
// when nothing was open, 0 when draining or closing failed.
int CMediaEncoder::CloseAudioEncoder()
{
    int result = 1;
    if (m_pSoundContext && SendSoundFrame(nullptr) < 0)
        result = 0;
    if (m_pSoundFile && std::fclose(m_pSoundFile) != 0)
        result = 0;
    m_pSoundFile = nullptr;
    FreeSound();
    return result;
}

// Also cleans up after a failed opening, so each pointer may still be null. Delayed packets are
// lost here, which is why CloseAudioEncoder drains first. The clock returns to 0 so that the next
// stream starts at time zero.
void CMediaEncoder::FreeSound()
{
    if (m_pSoundFile)
        std::fclose(m_pSoundFile);
    m_pSoundFile = nullptr;
    delete[] m_pSamples;
    m_pSamples = nullptr;
    FreeCodecObjects(Api(), &m_pSoundContext, &m_pSoundFrame, &m_pSoundPacket);
    m_pSoundCodec = nullptr;
    m_nSoundFrameBytes = 0;
    m_nSoundGotPacket = 0;
    m_nSoundPts = 0;
}

// --------------------------------------------------------- container writer

int CMediaEncoder::OpenOutput(EncoderSettings settings, const char* output)
{
    const FFApi* api = Api();
    FreeContainer();
    Reset();
    CopyPath(m_szOutputPath, output);
    if (!api || !output || !*output)
        return -1;
    m_settings = settings;
    const std::string path = EngineFilePath(output);
    // The container is guessed from the path's extension; a path that gives no answer falls back
    // to the mpeg format.
    if (api->avformat_alloc_output_context2(&m_pContainer, nullptr, nullptr, path.c_str()) < 0 || !m_pContainer) {
        m_pContainer = nullptr;
        if (api->avformat_alloc_output_context2(&m_pContainer, nullptr, "mpeg", path.c_str()) < 0 || !m_pContainer) {
            m_pContainer = nullptr;
            return -1;
        }
    }
    m_pContainerFormat = m_pContainer->oformat;
    if (!(m_pFrame = api->av_frame_alloc())) {
        FreeContainer();
        return -1;
    }
    // This pts is the container's picture clock, which the picture writing methods advance by one
    // for each picture.
    m_pFrame->pts = 0;
    if (m_pContainerFormat->video_codec != AV_CODEC_ID_NONE) {
        // AddStream fills in standard values, which the settings replace here. That has to happen
        // before OpenOutputCodecs, as an opened encoder no longer takes them.
        const int index = AddVideoStream();
        if (index >= 0) {
            AVCodecContext* context = m_codecs[index];
            int num = 1, den = 25;
            RateToTimeBase(settings.frameRate, num, den);
            context->time_base = AVRational{num, den};
            context->framerate = AVRational{den, num};
            context->width = settings.width;
            context->height = settings.height;
            context->bit_rate = settings.videoBitRate;
        }
    }
    if (m_pContainerFormat->audio_codec != AV_CODEC_ID_NONE) {
        const int index = AddAudioStream();
        if (index >= 0) {
            AVCodecContext* context = m_codecs[index];
            ChooseSoundShape(*api, context->codec, context, settings.sampleRate > 0 ? settings.sampleRate : 44100,
                             settings.channels > 0 ? settings.channels : 2);
            context->bit_rate = settings.audioBitRate > 0 ? settings.audioBitRate : 64000;
            // One tick is one sample, matching m_nSoundPts, which grows by the samples of each
            // frame.
            context->time_base = AVRational{1, context->sample_rate};
        }
    }
    return 0;
}

int CMediaEncoder::AddVideoStream()
{
    if (!m_pContainerFormat || m_pContainerFormat->video_codec == AV_CODEC_ID_NONE)
        return -1;
    return AddStream(m_pContainerFormat->video_codec);
}

int CMediaEncoder::AddAudioStream()
{
    if (!m_pContainerFormat || m_pContainerFormat->audio_codec == AV_CODEC_ID_NONE)
        return -1;
    return AddStream(m_pContainerFormat->audio_codec);
}

// Adds a stream with a still unopened encoder and returns its slot in m_streams and m_codecs, or
// -1. Both arrays have ten places, hence the limit. The slot is taken only at the end, so a
// failure leaves the count unchanged; a stream that got no context stays in m_pContainer and is
// freed with it.
int CMediaEncoder::AddStream(int codecId)
{
    const FFApi* api = Api();
    if (!api || !m_pContainer || m_nStreamCount >= 10)
        return -1;
    const AVCodec* codec = api->avcodec_find_encoder(static_cast<AVCodecID>(codecId));
    if (!codec) {
        std::fprintf(stderr, "Could not find encoder for '%s'\n", api->avcodec_get_name(static_cast<AVCodecID>(codecId)));
        return -1;
    }
    AVStream* stream = api->avformat_new_stream(m_pContainer, nullptr);
    AVCodecContext* context = stream ? api->avcodec_alloc_context3(codec) : nullptr;
    if (!context) {
        std::fprintf(stderr, "Could not allocate stream\n");
        return -1;
    }
    stream->id = static_cast<int>(m_pContainer->nb_streams) - 1;
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        context->codec_id = codec->id;
        context->bit_rate = 400000;
        context->width = 352;
        context->height = 288;
        context->time_base = AVRational{1, 25};
        context->framerate = AVRational{25, 1};
        context->gop_size = 12;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        // Takes 4:2:0 where the codec lists it and otherwise its first format. OpenOutputCodecs
        // copies the choice into the destination picture, so the scaler converts to whichever it
        // is.
        if (codec->pix_fmts) {
            bool has420 = false;
            for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
                has420 = has420 || *f == AV_PIX_FMT_YUV420P;
            if (!has420)
                context->pix_fmt = codec->pix_fmts[0];
        }
        if (codec->id == AV_CODEC_ID_MPEG2VIDEO)
            context->max_b_frames = 2;
        if (codec->id == AV_CODEC_ID_MPEG1VIDEO)
            context->mb_decision = 2;
    } else {
        stream->id = 1;
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->bit_rate = 64000;
        context->sample_rate = 44100;
        api->av_channel_layout_default(&context->ch_layout, 2);
    }
    // Such containers keep the codec's headers in one place instead of in the packets. The encoder
    // has to know this before it is opened.
    if (m_pContainer->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_streams[m_nStreamCount] = stream;
    m_codecs[m_nStreamCount] = context;
    return m_nStreamCount++;
}

// Answers 0 for success and 1 for failure. Each encoder is opened first, then its buffers are
// sized from what it settled on and its parameters are copied to the stream, all before the file
// header is written. After a failure, what was made stays until FreeContainer.
int CMediaEncoder::OpenOutputCodecs()
{
    const FFApi* api = Api();
    if (!api || !m_pContainer)
        return 1;
    for (int i = 0; i < m_nStreamCount; ++i) {
        AVCodecContext* context = m_codecs[i];
        if (api->avcodec_open2(context, context->codec, nullptr) < 0)
            return 1;
        if (context->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!(m_pDestPicture = api->av_frame_alloc()))
                return 1;
            m_pDestPicture->format = context->pix_fmt;
            m_pDestPicture->width = context->width;
            m_pDestPicture->height = context->height;
            if (api->av_frame_get_buffer(m_pDestPicture, 32) < 0)
                return 1;
            // m_pFrame gets the shape but no planes; the write methods lend it theirs for each
            // picture.
            m_pFrame->format = context->pix_fmt;
            m_pFrame->width = context->width;
            m_pFrame->height = context->height;
        } else {
            // Asked after the opening, which sets frame_size. With 10000 stereo samples the buffer
            // below takes 10000 * 2 * 2 = 40000 bytes.
            m_nAudioFrameSize = VariableFrameSize(context) ? 10000 : context->frame_size;
            m_nContainerSampleBytes = m_nAudioFrameSize * 2 * context->ch_layout.nb_channels;
            delete[] m_pContainerSamples;
            m_pContainerSamples = new uint8_t[static_cast<size_t>(m_nContainerSampleBytes)]();
        }
        if (api->avcodec_parameters_from_context(m_streams[i]->codecpar, context) < 0)
            return 1;
        // This is only a wish: avformat_write_header may settle on another time base, which is why
        // each packet is rescaled later.
        m_streams[i]->time_base = context->time_base;
    }
    api->av_dump_format(m_pContainer, 0, m_pContainer->url, 1);
    // Formats flagged NOFILE do their own output, so no file is opened for them.
    if (!(m_pContainerFormat->flags & AVFMT_NOFILE) &&
        api->avio_open2(&m_pContainer->pb, m_pContainer->url, AVIO_FLAG_WRITE, nullptr, nullptr) < 0)
        return 1;
    if (api->avformat_write_header(m_pContainer, nullptr) < 0)
        return 1;
    return 0;
}

// Encodes frame (null: drains) on stream and writes its packets, each
// marked key as the encoder marked it. 0 when a packet came, -1 when none,
// -2 when a write failed.
int CMediaEncoder::WriteContainerVideo(int stream, AVFrame* frame)
{
    const FFApi& api = *Api();
    AVCodecContext* context = m_codecs[stream];
    if (api.avcodec_send_frame(context, frame) < 0)
        return -1;
    AVPacket* packet = api.av_packet_alloc();
    if (!packet)
        return -1;
    // -1 also covers an encoder that merely holds the frame back, so callers treat only -2 as a
    // failure. Once set, -2 stays, while the remaining packets are still taken out.
    int result = -1;
    while (api.avcodec_receive_packet(context, packet) >= 0) {
        // From encoder ticks to stream ticks: with 1/25 and 1/90000, frame 2 moves from 2 to 2 *
        // 3600 = 7200.
        api.av_packet_rescale_ts(packet, context->time_base, m_streams[stream]->time_base);
        packet->stream_index = m_streams[stream]->index;
        if (api.av_interleaved_write_frame(m_pContainer, packet) < 0)
            result = -2;
        else if (result == -1)
            result = 0;
        api.av_packet_unref(packet);
    }
    api.av_packet_free(&packet);
    return result;
}

// Encodes the samples now in m_pContainerSamples as one frame. The frame is made anew each time,
// because the encoder may still refer to the one before. The packets take the same way out as
// those of pictures.
int CMediaEncoder::WriteContainerSound(int stream)
{
    const FFApi& api = *Api();
    AVCodecContext* context = m_codecs[stream];
    if (!m_pContainerSamples || context->codec_type != AVMEDIA_TYPE_AUDIO)
        return -1;
    AVFrame* frame = MakeSoundFrame(api, context, m_nAudioFrameSize);
    if (!frame)
        return -1;
    StoreSamples(reinterpret_cast<const int16_t*>(m_pContainerSamples), m_nAudioFrameSize, context->ch_layout.nb_channels,
                 frame);
    frame->pts = m_nSoundPts;
    m_nSoundPts += m_nAudioFrameSize;
    const int result = WriteContainerVideo(stream, frame);
    api.av_frame_free(&frame);
    return result;
}

// Writes one BGRA picture of the stream's own size. When slot 1 is a sound stream, which is where
// OpenOutput puts it after a video stream, one sound frame from m_pContainerSamples goes out with
// the picture; it is silent until samples are stored there. The answer is -2 when writing a packet
// failed, otherwise 0, also for a picture that was refused.
int CMediaEncoder::WriteVideoFrame(int stream, const uint8_t* pixels, int lineSize)
{
    const FFApi* api = Api();
    if (!api || !m_pContainer || stream < 0 || stream >= m_nStreamCount || !m_pDestPicture ||
        m_codecs[stream]->codec_type != AVMEDIA_TYPE_VIDEO)
        return 0;
    AVCodecContext* context = m_codecs[stream];
    if (api->av_frame_make_writable(m_pDestPicture) < 0 ||
        m_scaler.Convert(pixels, context->width, context->height, lineSize, m_pDestPicture) < 0)
        return 0;
    // m_pFrame borrows the planes without owning a buffer, so the encoder makes its own copy and
    // m_pDestPicture is free for the next picture.
    for (int p = 0; p < AV_NUM_DATA_POINTERS; ++p) {
        m_pFrame->data[p] = m_pDestPicture->data[p];
        m_pFrame->linesize[p] = m_pDestPicture->linesize[p];
    }
    int result = WriteContainerVideo(stream, m_pFrame) == -2 ? -2 : 0;
    if (m_nStreamCount > 1 && m_codecs[1]->codec_type == AVMEDIA_TYPE_AUDIO && WriteContainerSound(1) == -2)
        result = -2;
    // The clock moves on whether or not the encoder took the picture.
    m_pFrame->pts += 1;
    return result;
}

int CMediaEncoder::WriteBitmapFrame(int stream, Gdiplus::Bitmap* bitmap)
{
    if (!bitmap)
        return -1;
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data) != Gdiplus::Ok)
        return -1;
    // Pictures of another size than the stream's are scaled to it.
    int result = 0;
    // WriteVideoFrame gets no picture size and reads as many rows as the stream has, so a bitmap
    // of another size must be brought to the stream's size first.
    if (stream >= 0 && stream < m_nStreamCount && m_codecs[stream]->codec_type == AVMEDIA_TYPE_VIDEO &&
        (width != m_codecs[stream]->width || height != m_codecs[stream]->height)) {
        std::vector<uint8_t> scaled(size_t(m_codecs[stream]->width) * m_codecs[stream]->height * 4);
        AVFrame* target = Api()->av_frame_alloc();
        if (target) {
            target->format = AV_PIX_FMT_BGRA;
            target->width = m_codecs[stream]->width;
            target->height = m_codecs[stream]->height;
            // A scaler of its own leaves m_scaler set up for the stream's size, so that one need
            // not be rebuilt for each picture.
            CBgraScaler scaler;
            if (scaler.Convert(static_cast<uint8_t*>(data.Scan0), width, height, data.Stride, target) == 0)
                result = WriteVideoFrame(stream, target->data[0], target->linesize[0]);
            Api()->av_frame_free(&target);
        }
    } else {
        result = WriteVideoFrame(stream, static_cast<uint8_t*>(data.Scan0), data.Stride);
    }
    // The rows are read in place until here, so the unlock has to follow the write.
    bitmap->UnlockBits(&data);
    return result;
}

int CMediaEncoder::WriteHBitmapFrame(int stream, HBITMAP* bitmap)
{
    if (!bitmap || !*bitmap)
        return -1;
    // If no bitmap can be made from the handle, WriteBitmapFrame gets null and answers -1.
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(*bitmap, nullptr));
    return WriteBitmapFrame(stream, picture.get());
}

// The planes must already have the encoder's size and pixel format, since nothing is converted.
// They are only borrowed: the frame owns no buffer, so the encoder copies them, and the caller may
// reuse them after the call.
int CMediaEncoder::WriteRawVideoFrame(int stream, uint8_t* planes[8], int lineSizes[8])
{
    if (!Api() || !m_pContainer || stream < 0 || stream >= m_nStreamCount || !planes || !lineSizes ||
        m_codecs[stream]->codec_type != AVMEDIA_TYPE_VIDEO)
        return 0;
    for (int p = 0; p < 8; ++p) {
        m_pFrame->data[p] = planes[p];
        m_pFrame->linesize[p] = lineSizes[p];
    }
    const int written = WriteContainerVideo(stream, m_pFrame);
    m_pFrame->pts += 1;
    return written == -2 ? -2 : 0;
}

// Expects interleaved 16-bit samples in the rate and channel count of the stream's encoder, and
// encodes one frame of them. Shorter input is padded with silence, and longer input is cut at
// m_nContainerSampleBytes.
int CMediaEncoder::WriteAudioData(int stream, const uint8_t* bytes, int count)
{
    if (!Api() || !m_pContainer || stream < 0 || stream >= m_nStreamCount || !m_pContainerSamples)
        return 0;
    std::memset(m_pContainerSamples, 0, static_cast<size_t>(m_nContainerSampleBytes));
    if (bytes && count > 0)
        std::memcpy(m_pContainerSamples, bytes, static_cast<size_t>(std::min(count, m_nContainerSampleBytes)));
    return WriteContainerSound(stream) == -2 ? -2 : 0;
}

// Here -1 is the good answer and -2 reports a failed write, trailer or close. The trailer has to
// come after the encoders are drained and before the file is closed, since it ends the packets and
// is itself written to the file.
int CMediaEncoder::CloseOutput()
{
    const FFApi* api = Api();
    bool failed = false;
    if (api && m_pContainer) {
        // The encoders' delayed packets belong to the file.
        for (int i = 0; i < m_nStreamCount; ++i)
            if (m_codecs[i] && api->avcodec_is_open(m_codecs[i]) && WriteContainerVideo(i, nullptr) == -2)
                failed = true;
        if ((m_pContainer->pb || (m_pContainerFormat->flags & AVFMT_NOFILE)) && api->av_write_trailer(m_pContainer) < 0)
            failed = true;
        if (!(m_pContainerFormat->flags & AVFMT_NOFILE) && m_pContainer->pb && api->avio_closep(&m_pContainer->pb) < 0)
            failed = true;
    }
    FreeContainer();
    return failed ? -2 : -1;
}

// Releases everything without draining or writing a trailer. It also follows a failed or missing
// opening, so each pointer may still be null.
void CMediaEncoder::FreeContainer()
{
    const FFApi* api = Api();
    if (api) {
        for (int i = 0; i < m_nStreamCount; ++i)
            if (m_codecs[i])
                api->avcodec_free_context(&m_codecs[i]);
        if (m_pTempPicture)
            api->av_frame_free(&m_pTempPicture);
        if (m_pDestPicture)
            api->av_frame_free(&m_pDestPicture);
        if (m_pContainer) {
            if (!(m_pContainerFormat->flags & AVFMT_NOFILE) && m_pContainer->pb)
                api->avio_closep(&m_pContainer->pb);
            // The streams belong to the container and are freed with it, so m_streams is only
            // cleared below.
            api->avformat_free_context(m_pContainer);
        }
        // While m_pContext is set, the frame belongs to the raw video stream and FreeRawStream
        // frees it.
        if (m_pFrame && !m_pContext)
            api->av_frame_free(&m_pFrame);
    }
    for (int i = 0; i < 10; ++i) {
        m_codecs[i] = nullptr;
        m_streams[i] = nullptr;
    }
    m_pContainer = nullptr;
    m_pContainerFormat = nullptr;
    m_pTempPicture = nullptr;
    m_pDestPicture = nullptr;
    delete[] m_pContainerSamples;
    m_pContainerSamples = nullptr;
    m_nContainerSampleBytes = 0;
    m_nStreamCount = 0;
    m_nSoundPts = 0;
    m_scaler.Release();
}

// Draws a gradient that moves with i. The picture must have 8-bit planes of at least width by
// height, with the colour planes halved both ways. Values wrap at 256: x 200, y 100 and i 10 give
// 330, stored as 74.
void CMediaEncoder::FillTestPicture(AVFrame* picture, int i, int width, int height)
{
    if (!picture || !picture->data[0])
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 3);
    // A grey picture has no colour planes and is complete at this point.
    if (!picture->data[1] || !picture->data[2])
        return;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            picture->data[1][y * picture->linesize[1] + x] = static_cast<uint8_t>(128 + y + i * 2);
            picture->data[2][y * picture->linesize[2] + x] = static_cast<uint8_t>(64 + x + i * 5);
        }
}
