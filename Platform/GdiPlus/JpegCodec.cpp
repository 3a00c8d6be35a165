// JPEG files through libjpeg (the turbo build, whose blue-green-red colour
// space lets rows go in and out as 24bppRGB stores them). Grey, colour,
// CMYK and YCCK pictures read as 24bppRGB; alpha is not part of the format
// and is dropped on saving.
#include "Platform/GdiPlus/Codecs.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace Gdiplus::Internal {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void NoMessage(j_common_ptr, int) {}
void NoOutput(j_common_ptr) {}

ErrorManager* InstallErrors(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = NoMessage;
    errors.base.output_message = NoOutput;
    return &errors;
}

} // namespace

Status DecodeJpeg(const BYTE* data, size_t size, ImageData& out)
{
    if (size < 4)
        return OutOfMemory;
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = &InstallErrors(errors)->base;
    // Declared before setjmp so that a jump back finds them intact.
    std::vector<BYTE> cmyk;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return OutOfMemory;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Every 8 x 8 block costs the coded data at least a bit or two; a
    // picture beyond what the data can hold would decode as grey fill.
    if (!ValidImageSize(info.image_width, info.image_height) ||
        !DataCanHold(static_cast<unsigned long long>(info.image_width) * info.image_height, size))
        ErrorExit(reinterpret_cast<j_common_ptr>(&info));
    bool inkColors = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inkColors ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    UINT w = info.output_width, h = info.output_height;
    if (!out.Allocate(w, h, PixelFormat24bppRGB))
        ErrorExit(reinterpret_cast<j_common_ptr>(&info));
    if (inkColors)
        cmyk.resize(static_cast<size_t>(w) * 4);
    while (info.output_scanline < h) {
        UINT y = info.output_scanline;
        JSAMPROW row = inkColors ? cmyk.data() : out.Row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (inkColors) {
            // Adobe's files store inverted ink values: colour = value * black / 255.
            BYTE* dst = out.Row(y);
            for (UINT x = 0; x < w; ++x) {
                const BYTE* p = &cmyk[4 * x];
                dst[3 * x + 2] = static_cast<BYTE>(p[0] * p[3] / 255);
                dst[3 * x + 1] = static_cast<BYTE>(p[1] * p[3] / 255);
                dst[3 * x + 0] = static_cast<BYTE>(p[2] * p[3] / 255);
            }
        }
    }
    if (info.saw_JFIF_marker && info.X_density && info.Y_density && info.density_unit) {
        double perInch = info.density_unit == 2 ? 2.54 : 1.0;
        out.dpiX = static_cast<REAL>(info.X_density * perInch);
        out.dpiY = static_cast<REAL>(info.Y_density * perInch);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.rawFormat = ImageFormatJPEG;
    return Ok;
}

Status EncodeJpeg(const ImageData& image, int quality, std::vector<BYTE>& out)
{
    out.clear();
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = &InstallErrors(errors)->base;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    std::vector<BYTE> bgr;
    std::vector<ARGB> argb;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return GenericError;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(std::clamp(image.dpiX, 1.0f, 65535.0f) + 0.5f);
    info.Y_density = static_cast<UINT16>(std::clamp(image.dpiY, 1.0f, 65535.0f) + 0.5f);
    jpeg_start_compress(&info, TRUE);
    bool direct = image.format == PixelFormat24bppRGB;
    if (!direct) {
        bgr.resize(static_cast<size_t>(image.width) * 3);
        argb.resize(image.width);
    }
    while (info.next_scanline < image.height) {
        UINT y = info.next_scanline;
        JSAMPROW row = direct ? image.Row(y) : bgr.data();
        if (!direct) {
            ReadArgbRow(image, y, argb.data());
            RowFromArgb(PixelFormat24bppRGB, bgr.data(), 0, image.width, image.palette, argb.data());
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + length);
    std::free(buffer);
    return Ok;
}

} // namespace Gdiplus::Internal
