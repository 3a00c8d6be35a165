// The codec list: class ids, format ids and MIME types of the encoders and
// decoders, the choice of a decoder by a file's signature and of an encoder
// by its class id.
#include "Platform/GdiPlus/Codecs.h"
#include "Platform/GdiPlus/ImageCodec.h"

#include <cstring>

namespace Gdiplus {

const GUID ImageFormatUndefined = {0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatIcon = {0xb96b3cb5, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
const GUID EncoderCompression = {0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
const GUID EncoderColorDepth = {0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};

namespace {

// The codec class ids differ only in the low byte of the first field: 0x06 gives 0x557cf406, the
// PNG codec.
CLSID CodecClsid(BYTE last) { return {0x557cf400u | last, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}}; }

enum class Kind { Bmp, Jpeg, Gif, Tiff, Png, Icon };

// One row of the codec table, used both to fill the lists for callers and to find an encoder. The
// strings are literals and the format ids are globals, so the pointers stay valid for the whole
// run.
struct Codec {
    Kind kind;
    BYTE clsidByte;
    const GUID* format;
    const WCHAR* name;
    const WCHAR* description;
    const WCHAR* extensions;
    const WCHAR* mime;
    // When false, the entry is left out of the encoder list and EncodeWith refuses its class id.
    bool encodes;
};

// In the order GDI+ lists them.
const Codec kCodecs[] = {
    {Kind::Bmp, 0x00, &ImageFormatBMP, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", true},
    {Kind::Jpeg, 0x01, &ImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
     u"image/jpeg", true},
    {Kind::Gif, 0x02, &ImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif", true},
    {Kind::Tiff, 0x05, &ImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", true},
    {Kind::Png, 0x06, &ImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png", true},
    {Kind::Icon, 0x07, &ImageFormatIcon, u"Built-in ICO Codec", u"ICO", u"*.ICO", u"image/x-icon", false},
};

ImageCodecInfo InfoOf(const Codec& codec)
{
    // Value initialisation leaves the fields that are not assigned below at zero or null.
    ImageCodecInfo info{};
    info.Clsid = CodecClsid(codec.clsidByte);
    info.FormatID = *codec.format;
    info.CodecName = codec.name;
    info.DllName = nullptr;
    info.FormatDescription = codec.description;
    info.FilenameExtension = codec.extensions;
    info.MimeType = codec.mime;
    info.Flags = ImageCodecFlagsDecoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin |
                 (codec.encodes ? ImageCodecFlagsEncoder : 0);
    info.Version = 1;
    return info;
}

// With false it counts the whole table, as each entry can decode: 6 decoders against 5 encoders.
// The condition must stay the same as in ListCodecs, or the count would no longer match the number
// of entries written there.
UINT CountCodecs(bool encoders)
{
    UINT count = 0;
    for (const Codec& codec : kCodecs)
        if (codec.encodes || !encoders)
            ++count;
    return count;
}

Status ListCodecs(bool encoders, UINT number, UINT size, ImageCodecInfo* out)
{
    UINT count = CountCodecs(encoders);
    // The count must match exactly, while the buffer may be larger than needed. The test comes
    // before the first write, so a refused call leaves the buffer as it was.
    if (!out || number != count || size < count * sizeof(ImageCodecInfo))
        return InvalidParameter;
    for (const Codec& codec : kCodecs)
        if (codec.encodes || !encoders)
            *out++ = InfoOf(codec);
    return Ok;
}

} // namespace

// Gives the two numbers that GetImageEncoders expects back; neither is written if one of the
// pointers is null.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = CountCodecs(true);
    *size = *numEncoders * sizeof(ImageCodecInfo);
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    return ListCodecs(true, numEncoders, size, encoders);
}

Status GetImageDecodersSize(UINT* numDecoders, UINT* size)
{
    if (!numDecoders || !size)
        return InvalidParameter;
    *numDecoders = CountCodecs(false);
    *size = *numDecoders * sizeof(ImageCodecInfo);
    return Ok;
}

Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders)
{
    return ListCodecs(false, numDecoders, size, decoders);
}

namespace Internal {

// Tells whether a claimed decoded size is plausible for the amount of input, taking
// kMaxExpansionPerByte as the most that one byte can yield. The sum and product are done in 64
// bits so that they do not wrap where size_t is narrower.
bool DataCanHold(unsigned long long decodedBytes, size_t dataSize)
{
    // The slack lets headers and tiny pictures through whatever their coding.
    const unsigned long long limit = (static_cast<unsigned long long>(dataSize) + 16) * kMaxExpansionPerByte;
    return decodedBytes <= limit;
}

// Chooses the decoder from the leading bytes alone. The first signature that fits decides, and the
// status of that decoder is returned as it is, without trying another one.
Status DecodeImage(const BYTE* data, size_t size, ImageData& out)
{
    auto starts = [&](std::initializer_list<BYTE> signature) {
        // The length is tested first, so input shorter than a signature is never read past its
        // end; empty input matches nothing and ends as UnknownImageFormat.
        return size >= signature.size() && std::equal(signature.begin(), signature.end(), data);
    };
    if (starts({'B', 'M'}))
        return DecodeBmp(data, size, out);
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return DecodePng(data, size, out);
    if (starts({0xFF, 0xD8, 0xFF}))
        return DecodeJpeg(data, size, out);
    // Four bytes are enough to cover both GIF87a and GIF89a.
    if (starts({'G', 'I', 'F', '8'}))
        return DecodeGif(data, size, out);
    // TIFF comes in two byte orders, II for little-endian and MM for big-endian, and the number 42
    // follows in that same order.
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}))
        return DecodeTiff(data, size, out);
    // The third byte is 1 for an icon and 2 for a cursor; both go to the same decoder.
    if (starts({0x00, 0x00, 0x01, 0x00}) || starts({0x00, 0x00, 0x02, 0x00}))
        return DecodeIcon(data, size, out);
    return UnknownImageFormat;
}

// Looks up the class id among the entries that can encode, then hands the picture to the encoder
// of that kind. An unknown id, or that of the icon codec, gives UnknownImageFormat.
Status EncodeWith(const CLSID& encoder, const EncoderParameters* parameters, const ImageData& image,
                  std::vector<BYTE>& out)
{
    const Codec* found = nullptr;
    for (const Codec& codec : kCodecs) {
        CLSID id = CodecClsid(codec.clsidByte);
        // The ids in the table are all different, so at most one entry matches and the loop needs
        // no break.
        if (codec.encodes && std::memcmp(&id, &encoder, sizeof(CLSID)) == 0)
            found = &codec;
    }
    if (!found)
        return UnknownImageFormat;
    switch (found->kind) {
    case Kind::Bmp:
        return EncodeBmp(image, out);
    case Kind::Png:
        return EncodePng(image, out);
    case Kind::Gif:
        return EncodeGif(image, out);
    case Kind::Tiff:
        return EncodeTiff(image, out);
    case Kind::Jpeg: {
        int quality = 75; // the default quality of the platform's encoder
        // Null parameters skip the loop and leave the default. If the quality is given more than
        // once, the last usable entry wins.
        for (UINT i = 0; parameters && i < parameters->Count; ++i) {
            const EncoderParameter& p = parameters->Parameter[i];
            // Value is an untyped pointer, so it is read as a ULONG only after the type, the
            // number of values and the pointer itself have been checked.
            if (std::memcmp(&p.Guid, &EncoderQuality, sizeof(GUID)) == 0 && p.NumberOfValues >= 1 && p.Value &&
                p.Type == EncoderParameterValueTypeLong)
                quality = static_cast<int>(*static_cast<const ULONG*>(p.Value));
        }
        return EncodeJpeg(image, quality, out);
    }
    // Not reached, because the icon entry has encodes false and so is never found; the case keeps
    // the switch complete over Kind.
    case Kind::Icon:
        break;
    }
    return UnknownImageFormat;
}

} // namespace Internal

} // namespace Gdiplus
