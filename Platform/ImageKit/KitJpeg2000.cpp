// The kit's JPEG 2000 codec in memory through libopenjp2: code streams
// written, code streams and JP2 files read.
#include "Platform/ImageKit/KitCodecs.h"

#include "Platform/GdiPlus/Codecs.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace ImageKit {

namespace {

struct CodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecFree>;
using Stream = std::unique_ptr<opj_stream_t, StreamFree>;
using Picture = std::unique_ptr<opj_image_t, ImageFree>;

void Quiet(const char*, void*) {}

void Silence(opj_codec_t* codec)
{
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
}

// Bytes read from memory.
struct Reader {
    const BYTE* data;
    size_t size;
    size_t at = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* r = static_cast<Reader*>(user);
    const size_t n = std::min<size_t>(bytes, r->size - r->at);
    if (n == 0)
        return OPJ_SIZE_T(-1);
    std::memcpy(buffer, r->data + r->at, n);
    r->at += n;
    return n;
}

OPJ_OFF_T SkipRead(OPJ_OFF_T bytes, void* user)
{
    auto* r = static_cast<Reader*>(user);
    if (bytes < 0 || size_t(bytes) > r->size - r->at)
        return -1;
    r->at += size_t(bytes);
    return bytes;
}

OPJ_BOOL SeekRead(OPJ_OFF_T to, void* user)
{
    auto* r = static_cast<Reader*>(user);
    if (to < 0 || size_t(to) > r->size)
        return OPJ_FALSE;
    r->at = size_t(to);
    return OPJ_TRUE;
}

// Bytes written to memory, with the position the coder seeks to.
struct Writer {
    std::vector<BYTE>* out;
    size_t at = 0;
};

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* w = static_cast<Writer*>(user);
    if (w->out->size() < w->at + bytes)
        w->out->resize(w->at + bytes);
    std::memcpy(w->out->data() + w->at, buffer, bytes);
    w->at += bytes;
    return bytes;
}

OPJ_OFF_T SkipWrite(OPJ_OFF_T bytes, void* user)
{
    auto* w = static_cast<Writer*>(user);
    if (bytes < 0)
        return -1;
    w->at += size_t(bytes);
    if (w->out->size() < w->at)
        w->out->resize(w->at);
    return bytes;
}

OPJ_BOOL SeekWrite(OPJ_OFF_T to, void* user)
{
    auto* w = static_cast<Writer*>(user);
    if (to < 0)
        return OPJ_FALSE;
    w->at = size_t(to);
    if (w->out->size() < w->at)
        w->out->resize(w->at);
    return OPJ_TRUE;
}

// A sample of a component scaled to 8 bits.
BYTE Level(const opj_image_comp_t& c, size_t at)
{
    long long v = c.data[at];
    if (c.sgnd)
        v += 1LL << (c.prec - 1);
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8)
        v = v * 255 / ((1LL << c.prec) - 1);
    return BYTE(std::clamp<long long>(v, 0, 255));
}

uint32_t Big32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The code stream: the data itself, or the contiguous code stream box of a
// JP2 file (top-level boxes walked within the data); null when absent.
const BYTE* CodeStreamOf(const BYTE* data, size_t size, bool jp2, size_t& length)
{
    if (!jp2) {
        length = size;
        return data;
    }
    size_t at = 0;
    while (size - at >= 8) {
        unsigned long long box = Big32(data + at), header = 8;
        if (box == 1) {
            if (size - at < 16)
                return nullptr;
            box = (unsigned long long)Big32(data + at + 8) << 32 | Big32(data + at + 12);
            header = 16;
        } else if (box == 0) {
            box = size - at;
        }
        if (box < header || box > size - at)
            return nullptr;
        if (std::memcmp(data + at + 4, "jp2c", 4) == 0) {
            length = size_t(box - header);
            return data + at + header;
        }
        at += size_t(box);
    }
    return nullptr;
}

// Whether the picture the code stream's size marker declares may be
// decoded: 1 to 4 components, within the limits and what the data can
// hold, and tiles of 128 x 128 pixels or more on average (the decoder's
// work on the header alone grows with the number of tiles).
bool Plausible(const BYTE* data, size_t size, bool jp2)
{
    size_t length = 0;
    const BYTE* stream = CodeStreamOf(data, size, jp2, length);
    // SOC, then SIZ: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz,
    // XTOsiz, YTOsiz, Csiz.
    if (!stream || length < 4 + 38 || stream[0] != 0xFF || stream[1] != 0x4F || stream[2] != 0xFF || stream[3] != 0x51)
        return false;
    const BYTE* siz = stream + 6;
    const unsigned long long xsiz = Big32(siz + 2), ysiz = Big32(siz + 6), xo = Big32(siz + 10), yo = Big32(siz + 14);
    const unsigned long long tw = Big32(siz + 18), th = Big32(siz + 22), txo = Big32(siz + 26), tyo = Big32(siz + 30);
    const unsigned components = unsigned(siz[34]) << 8 | siz[35];
    if (xsiz <= xo || ysiz <= yo || tw == 0 || th == 0 || txo > xo || tyo > yo || components < 1 || components > 4)
        return false;
    const unsigned long long w = xsiz - xo, h = ysiz - yo;
    if (!Gdiplus::Internal::ValidImageSize((long long)w, (long long)h) ||
        !Gdiplus::Internal::DataCanHold(w * h * components, size))
        return false;
    const unsigned long long tiles = ((xsiz - txo + tw - 1) / tw) * ((ysiz - tyo + th - 1) / th);
    return tiles <= 1 + w * h / (128 * 128);
}

} // namespace

bool EncodeKitJpeg2000(const KitImage& image, std::vector<BYTE>& out, std::string& error)
{
    out.clear();
    const bool grey = image.IsGrayScale();
    const int w = image.Width(), h = image.Height();
    const int components = grey ? 1 : 3;
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof(parts));
    for (int c = 0; c < components; ++c) {
        parts[c].dx = parts[c].dy = 1;
        parts[c].w = OPJ_UINT32(w);
        parts[c].h = OPJ_UINT32(h);
        parts[c].prec = 8;
        parts[c].sgnd = 0;
    }
    Picture picture(opj_image_create(OPJ_UINT32(components), parts, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!picture) {
        error = "out of memory";
        return false;
    }
    picture->x0 = picture->y0 = 0;
    picture->x1 = OPJ_UINT32(w);
    picture->y1 = OPJ_UINT32(h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const RGBQUAD c = image.PixelColor(x, h - 1 - row, false);
            const size_t at = size_t(row) * size_t(w) + size_t(x);
            if (grey) {
                picture->comps[0].data[at] = c.rgbRed;
            } else {
                picture->comps[0].data[at] = c.rgbRed;
                picture->comps[1].data[at] = c.rgbGreen;
                picture->comps[2].data[at] = c.rgbBlue;
            }
        }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    const float quality = image.JpegQuality();
    if (quality >= 100) {
        parameters.tcp_rates[0] = 0; // lossless
        parameters.irreversible = 0;
    } else {
        parameters.tcp_rates[0] = 1.0f + (100.0f - quality) / 2.0f;
        parameters.irreversible = 1;
    }
    parameters.tcp_mct = grey ? 0 : 1;
    // Small pictures take fewer wavelet levels (a level halves each side).
    int levels = 1;
    while (levels < 6 && (w >> levels) >= 1 && (h >> levels) >= 1)
        ++levels;
    parameters.numresolution = levels;
    Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    Writer writer{&out};
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!codec || !stream) {
        error = "out of memory";
        return false;
    }
    Silence(codec.get());
    opj_stream_set_user_data(stream.get(), &writer, nullptr);
    opj_stream_set_write_function(stream.get(), Write);
    opj_stream_set_skip_function(stream.get(), SkipWrite);
    opj_stream_set_seek_function(stream.get(), SeekWrite);
    if (!opj_setup_encoder(codec.get(), &parameters, picture.get()) ||
        !opj_start_compress(codec.get(), picture.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get())) {
        out.clear();
        error = "the JPEG 2000 coder failed";
        return false;
    }
    return true;
}

bool DecodeKitJpeg2000(const BYTE* data, size_t size, KitImage& image, std::string& error)
{
    static const BYTE kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const bool jp2 = size >= sizeof(kJp2Signature) && std::memcmp(data, kJp2Signature, sizeof(kJp2Signature)) == 0;
    if (!Plausible(data, size, jp2)) {
        error = "the picture is larger than its data or the limits, or of an unusual form";
        return false;
    }
    Codec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    Reader reader{data, size};
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec || !stream) {
        error = "out of memory";
        return false;
    }
    Silence(codec.get());
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), Read);
    opj_stream_set_skip_function(stream.get(), SkipRead);
    opj_stream_set_seek_function(stream.get(), SeekRead);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_codec_set_threads(codec.get(), 1) ||
        !opj_read_header(stream.get(), codec.get(), &header)) {
        opj_image_destroy(header);
        error = "the JPEG 2000 data cannot be read";
        return false;
    }
    Picture picture(header);
    const long long w = (long long)picture->x1 - picture->x0, h = (long long)picture->y1 - picture->y0;
    const unsigned count = picture->numcomps;
    bool usable = count >= 1 && count <= 4 && Gdiplus::Internal::ValidImageSize(w, h) &&
                  Gdiplus::Internal::DataCanHold((unsigned long long)(w * h) * count, size);
    for (unsigned c = 0; usable && c < count; ++c)
        usable = picture->comps[c].dx == 1 && picture->comps[c].dy == 1 && picture->comps[c].prec >= 1 &&
                 picture->comps[c].prec <= 16;
    if (!usable) {
        error = "the picture is larger than its data or the limits, or of an unusual form";
        return false;
    }
    if (!opj_decode(codec.get(), stream.get(), picture.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        error = "the JPEG 2000 data cannot be read";
        return false;
    }
    for (unsigned c = 0; c < count; ++c)
        if (!picture->comps[c].data || picture->comps[c].w != OPJ_UINT32(w) || picture->comps[c].h != OPJ_UINT32(h)) {
            error = "the JPEG 2000 data cannot be read";
            return false;
        }
    const bool grey = count <= 2;
    KitImage decoded;
    if (!decoded.Create(int(w), int(h), grey ? 8 : 24)) {
        error = decoded.LastError();
        return false;
    }
    if (grey)
        decoded.GrayScale();
    const bool alpha = count == 2 || count == 4;
    if (alpha)
        decoded.AlphaCreate();
    Image32 view = decoded.View();
    for (long long row = 0; row < h; ++row) {
        const int y = int(h - 1 - row);
        BYTE* indices = grey ? decoded.IndexRow(y) : nullptr;
        BYTE* opacity = alpha ? decoded.AlphaRow(y) : nullptr;
        BYTE* colours = grey ? nullptr : view.Row(int(row));
        for (long long x = 0; x < w; ++x) {
            const size_t at = size_t(row * w + x);
            if (grey) {
                indices[x] = Level(picture->comps[0], at);
            } else {
                colours[4 * x + 2] = Level(picture->comps[0], at);
                colours[4 * x + 1] = Level(picture->comps[1], at);
                colours[4 * x + 0] = Level(picture->comps[2], at);
            }
            if (opacity)
                opacity[x] = Level(picture->comps[count - 1], at);
        }
    }
    image = std::move(decoded);
    return true;
}

} // namespace ImageKit
