// "msvc" (Microsoft Video 1) for the compression manager, through the
// loaded libraries' msvideo1 encoder and decoder.
#include "AVIFileManager.h"

#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"

#include <cstring>
#include <mutex>

namespace {

// Turns uncompressed 24- or 32-bit pictures into Video 1 frames and decodes such frames back into
// 24-bit rows. One object serves one stream in one direction: BeginCompress or BeginDecompress
// makes the codec context, frame and packet, which the per-frame call then reuses. Both directions
// convert pixels with the scaler and flip the picture, because DIB rows run bottom-up and FFmpeg's
// run top-down. A begin call that fails midway leaves what it made in the members for the
// destructor to free.
constexpr FOURCC kVideo1 = mmioFOURCC('M', 'S', 'V', 'C');

class Video1Compressor : public IVideoCompressor {
public:
    ~Video1Compressor() override
    {
        // Every allocation goes through m_api, so without it there is nothing to free.
        if (!m_api)
            return;
        if (m_context)
            m_api->avcodec_free_context(&m_context);
        if (m_frame)
            m_api->av_frame_free(&m_frame);
        if (m_packet)
            m_api->av_packet_free(&m_packet);
        if (m_scaler)
            m_api->sws_freeContext(m_scaler);
    }

    bool BeginCompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int quality, int keyEvery) override
    {
        if (!Start() || in.size() < 40)
            return false;
        std::memcpy(&m_in, in.data(), 40);
        const int width = m_in.biWidth, height = std::abs(m_in.biHeight);
        // Video 1 codes blocks of 4x4 pixels, so both sides must be multiples of 4: 320x240
        // passes, 322x240 is refused.
        if ((m_in.biBitCount != 32 && m_in.biBitCount != 24) || m_in.biCompression != 0 || width <= 0 || height <= 0 ||
            width % 4 || height % 4)
            return false;
        const AVCodec* codec = m_api->avcodec_find_encoder_by_name("msvideo1");
        if (!codec || !(m_context = m_api->avcodec_alloc_context3(codec)))
            return false;
        m_context->width = width;
        m_context->height = height;
        // The encoder takes 15-bit RGB, so Compress converts each picture to it first.
        m_context->pix_fmt = AV_PIX_FMT_RGB555LE;
        m_context->time_base = AVRational{1, 25};
        const int every = keyEvery > 0 ? keyEvery : 15;
        m_context->gop_size = every;
        m_context->keyint_min = every;
        (void)quality; // the encoder has no quality scale of its own
        if (m_api->avcodec_open2(m_context, codec, nullptr) < 0 || !(m_frame = m_api->av_frame_alloc()) ||
            !(m_packet = m_api->av_packet_alloc()))
            return false;
        m_frame->format = AV_PIX_FMT_RGB555LE;
        m_frame->width = width;
        m_frame->height = height;
        if (m_api->av_frame_get_buffer(m_frame, 32) < 0)
            return false;
        // Source and target have the same size, so only the pixel format changes and point
        // sampling loses nothing.
        m_scaler = m_api->sws_getContext(width, height, m_in.biBitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24,
                                         width, height, AV_PIX_FMT_RGB555LE, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        BITMAPINFOHEADER stored{};
        stored.biSize = 40;
        stored.biWidth = width;
        stored.biHeight = height;
        stored.biPlanes = 1;
        stored.biBitCount = 16;
        stored.biCompression = kVideo1;
        // Size of the picture before compression at 2 bytes a pixel: 320x240 gives 153600.
        stored.biSizeImage = static_cast<DWORD>(width * height * 2);
        out.assign(reinterpret_cast<const uint8_t*>(&stored), reinterpret_cast<const uint8_t*>(&stored) + 40);
        return true;
    }

    bool Compress(const uint8_t* bits, size_t size, std::vector<uint8_t>& frame, bool& key) override
    {
        if (!m_context || !m_scaler)
            return false;
        const int width = m_context->width, height = m_context->height;
        // DIB rows are padded to 4 bytes: 20 pixels of 24 bits are 480 bits, (480 + 31) / 32 = 15
        // words, 60 bytes.
        const int stride = ((width * m_in.biBitCount + 31) / 32) * 4;
        // The encoder may still refer to the previous picture's buffer. Making the frame writable
        // gives it a new buffer in that case, so the conversion below can't change a picture still
        // in use.
        if (size < size_t(stride) * height || m_api->av_frame_make_writable(m_frame) < 0)
            return false;
        // Stored rows are bottom-up: read them from the last.
        const uint8_t* planes[4] = {bits + size_t(stride) * (height - 1), nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        m_api->sws_scale(m_scaler, planes, strides, 0, height, m_frame->data, m_frame->linesize);
        m_frame->pts = m_pts++;
        if (m_api->avcodec_send_frame(m_context, m_frame) < 0)
            return false;
        frame.clear();
        key = false;
        // Takes packets until the encoder has no more for now. They are joined into one stored
        // frame, which counts as key if one of them is.
        while (m_api->avcodec_receive_packet(m_context, m_packet) >= 0) {
            frame.insert(frame.end(), m_packet->data, m_packet->data + m_packet->size);
            key = key || (m_packet->flags & AV_PKT_FLAG_KEY);
            m_api->av_packet_unref(m_packet);
        }
        return true;
    }

    bool BeginDecompress(const std::vector<uint8_t>& format) override
    {
        if (!Start() || format.size() < 40)
            return false;
        std::memcpy(&m_in, format.data(), 40);
        const int width = m_in.biWidth, height = std::abs(m_in.biHeight);
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
            return false;
        const AVCodec* codec = m_api->avcodec_find_decoder_by_name("msvideo1");
        if (!codec || !(m_context = m_api->avcodec_alloc_context3(codec)))
            return false;
        m_context->width = width;
        m_context->height = height;
        // The decoder chooses between its 8-bit and 16-bit forms by this depth; a header without
        // one is taken as 16-bit.
        m_context->bits_per_coded_sample = m_in.biBitCount ? m_in.biBitCount : 16;
        return m_api->avcodec_open2(m_context, codec, nullptr) >= 0 && (m_frame = m_api->av_frame_alloc()) &&
               (m_packet = m_api->av_packet_alloc());
    }

    bool Decompress(const uint8_t* data, size_t size, uint8_t* rows24) override
    {
        if (!m_context || !m_packet || size > 0x7FFFFFFF)
            return false;
        // FFmpeg's bit readers may read past the end of the data, so the input is copied into a
        // buffer with zeroed padding behind it.
        std::vector<uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (size)
            std::memcpy(padded.data(), data, size);
        m_packet->data = padded.data();
        m_packet->size = static_cast<int>(size);
        m_packet->flags = AV_PKT_FLAG_KEY;
        const int sent = m_api->avcodec_send_packet(m_context, m_packet);
        // The packet only borrowed the local buffer, so the pointer is cleared before that buffer
        // goes away.
        m_packet->data = nullptr;
        m_packet->size = 0;
        if (sent < 0 || m_api->avcodec_receive_frame(m_context, m_frame) < 0)
            return false;
        const int width = m_frame->width, height = m_frame->height;
        if (width != m_context->width || height != m_context->height)
            return false;
        // The decoder's pixel format is known only once a frame is out, so the scaler is made here
        // and kept while size and format stay the same.
        m_scaler = m_api->sws_getCachedContext(m_scaler, width, height, static_cast<AVPixelFormat>(m_frame->format),
                                               width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        const int stride = (width * 3 + 3) & ~3;
        // Writing starts at the last row and steps back, giving bottom-up rows. The caller's
        // buffer must hold stride * height bytes; a width of 5 has 15 bytes of pixels and a stride
        // of 16.
        uint8_t* planes[4] = {rows24 + size_t(stride) * (height - 1), nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        m_api->sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, height, planes, strides);
        m_api->av_frame_unref(m_frame);
        return true;
    }

private:
    bool Start()
    {
        InitFFmpegOnce("");
        m_api = GetFFApi();
        return m_api != nullptr;
    }

    const FFApi* m_api = nullptr;
    BITMAPINFOHEADER m_in{};
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    int64_t m_pts = 0;
};

} // namespace

void InstallEngineVideoCompressors()
{
    static std::once_flag once;
    // Repeated calls, also from several threads, register the compressor once. The factory makes a
    // new object at each call, so streams don't share codec state.
    std::call_once(once, [] {
        ICInstallCompressor({mmioFOURCC('m', 's', 'v', 'c'), L"MSVC", L"Microsoft Video 1",
                             [] { return std::make_unique<Video1Compressor>(); }});
    });
}
