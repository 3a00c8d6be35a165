// The kit's JPEG codec in memory through libjpeg (the turbo build, whose
// blue-green-red-pad colour space lets the kit's rows go in and out as
// they are stored), with the codec option's progressive, optimising and
// sampling bits.
#include "Platform/ImageKit/KitCodecs.h"

#include "Platform/GdiPlus/Codecs.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace ImageKit {

namespace {

// Progressive data of more scans than this is refused: each scan costs a
// pass over the whole picture.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void NoMessage(j_common_ptr, int) {}
void NoOutput(j_common_ptr) {}

void Install(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = NoMessage;
    errors.base.output_message = NoOutput;
    errors.message[0] = 0;
}

void Refuse(j_common_ptr info, const char* why)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof(errors->message), "%s", why);
    std::longjmp(errors->jump, 1);
}

void CountScans(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans)
        Refuse(info, "too many scans");
}

} // namespace

bool EncodeKitJpeg(const KitImage& image, std::vector<BYTE>& out, std::string& error)
{
    out.clear();
    const bool grey = image.IsGrayScale();
    const int w = image.Width(), h = image.Height();
    // The rows as they go to the coder, made before setjmp so that a jump
    // back finds them intact.
    const Image32 colours = grey ? Image32() : image.ToImage32();
    std::vector<BYTE> levels(grey ? size_t(w) : 0);
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = &errors.base;
    Install(errors);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        error = errors.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(int(std::lround(image.JpegQuality())), 1, 100), TRUE);
    const DWORD option = image.CodecOption(kFormatJpeg);
    if (!grey) {
        const bool none = option & kJpegSubsampleNone, across = option & kJpegSubsampleHorizontal;
        info.comp_info[0].h_samp_factor = none ? 1 : 2;
        info.comp_info[0].v_samp_factor = none || across ? 1 : 2;
    }
    info.optimize_coding = (option & kJpegOptimise) ? TRUE : FALSE;
    if (option & kJpegProgressive)
        jpeg_simple_progression(&info);
    info.density_unit = 1;
    info.X_density = UINT16(std::clamp<long>(image.XDpi(), 1, 65535));
    info.Y_density = UINT16(std::clamp<long>(image.YDpi(), 1, 65535));
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int row = int(info.next_scanline);
        JSAMPROW samples;
        if (grey) {
            for (int x = 0; x < w; ++x)
                levels[size_t(x)] = image.PaletteColor(image.PixelIndex(x, h - 1 - row)).rgbRed;
            samples = levels.data();
        } else {
            samples = const_cast<BYTE*>(colours.Row(row));
        }
        jpeg_write_scanlines(&info, &samples, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + length);
    std::free(buffer);
    return true;
}

bool DecodeKitJpeg(const BYTE* data, size_t size, KitImage& image, ExifInfo& exif, std::string& error)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = &errors.base;
    Install(errors);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = CountScans;
    // Declared before setjmp so that a jump back finds them intact.
    std::vector<BYTE> samples;
    KitImage decoded;
    Image32 view;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        error = errors.message[0] ? errors.message : "the JPEG data cannot be read";
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!Gdiplus::Internal::ValidImageSize(info.image_width, info.image_height) ||
        !Gdiplus::Internal::DataCanHold((unsigned long long)info.image_width * info.image_height, size))
        Refuse(reinterpret_cast<j_common_ptr>(&info), "the picture is larger than its data or the limits");
    const bool grey = info.num_components == 1;
    const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const int w = int(info.output_width), h = int(info.output_height);
    if (!decoded.Create(w, h, grey ? 8 : 24))
        Refuse(reinterpret_cast<j_common_ptr>(&info), "out of memory");
    if (grey)
        decoded.GrayScale();
    view = decoded.View();
    samples.resize(size_t(w) * 4);
    while (info.output_scanline < info.output_height) {
        const int row = int(info.output_scanline);
        JSAMPROW rows = grey ? decoded.IndexRow(h - 1 - row) : ink ? samples.data() : view.Row(row);
        jpeg_read_scanlines(&info, &rows, 1);
        if (ink) {
            // Adobe's files store inverted ink values: colour = value x black / 255.
            BYTE* out = view.Row(row);
            for (int x = 0; x < w; ++x) {
                const BYTE* p = &samples[size_t(4 * x)];
                out[4 * x + 2] = BYTE(p[0] * p[3] / 255);
                out[4 * x + 1] = BYTE(p[1] * p[3] / 255);
                out[4 * x + 0] = BYTE(p[2] * p[3] / 255);
                out[4 * x + 3] = 255;
            }
        }
    }
    if (info.saw_JFIF_marker && info.density_unit && info.X_density && info.Y_density) {
        const double perInch = info.density_unit == 2 ? 2.54 : 1.0;
        decoded.SetXDpi(long(std::lround(info.X_density * perInch)));
        decoded.SetYDpi(long(std::lround(info.Y_density * perInch)));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    ExifInfo found;
    ReadJpegExif(data, size, found);
    exif = found;
    image = std::move(decoded);
    return true;
}

} // namespace ImageKit
