// PNG files through libpng. Pictures read as 24bppRGB (no transparency),
// 32bppARGB (an alpha channel or a transparent colour) or 8bppIndexed
// (palette pictures, with the alpha of their transparency chunk). Rows go
// to and from libpng in blue-green-red order, so the common formats need
// no conversion.
#include "Platform/GdiPlus/Codecs.h"

#include <png.h>

#include <cstring>

namespace Gdiplus::Internal {

namespace {

// A read cursor over the caller's bytes, which it does not own. pos never passes size, because
// ReadFromMemory checks before it advances.
struct ReadSource {
    const BYTE* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Subtracting keeps the test free of overflow: with size 100 and pos 90, a request for 20
    // exceeds the 10 left. png_error does not return; it reaches ErrorExit and jumps back to
    // DecodePng.
    if (length > source->size - source->pos)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

void WriteToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}
void Silent(png_structp, png_const_charp) {}
// libpng requires that an error handler never return, so this jumps to the setjmp point of the
// running decode or encode.
void ErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

} // namespace

// Reads the header, picks a pixel format, sets up libpng's conversions to match it, then lets
// libpng write straight into the rows of out. Every failure returns OutOfMemory, bad signatures
// included. A late failure can leave out partly filled, so its contents count only on Ok.
Status DecodePng(const BYTE* data, size_t size, ImageData& out)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return OutOfMemory;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Silent);
    if (!png)
        return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory;
    }
    ReadSource source{data, size, 0};
    // Declared before setjmp so that a jump back finds them intact.
    std::vector<png_bytep> rows;
    std::vector<ARGB> palette;
    Status status = OutOfMemory;
    // Returns 0 at first and nonzero after a jump. png, info and status are not changed between
    // here and any jump, so their values can be relied on in the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return status;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // Limits the memory for a single chunk to 64 MiB (64 * 1,048,576 bytes).
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!ValidImageSize(width, height))
        png_longjmp(png, 1);
    int colorType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // The filtered rows that the compressed data must expand to.
    const unsigned long long rawRow =
        (static_cast<unsigned long long>(width) * png_get_channels(png, info) * depth + 7) / 8 + 1;
    // Each row carries one filter byte besides its pixels: 100 pixels of 8-bit RGB make 300 + 1
    // bytes, and 10 one-bit pixels make 2 + 1.
    if (!DataCanHold(rawRow * height, size))
        png_longjmp(png, 1);
    bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    PixelFormat format;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (hasTrns)
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
        for (int i = 0; i < count && i < 256; ++i) {
            // The transparency chunk may be shorter than the palette; entries beyond its end are
            // opaque.
            BYTE a = i < alphaCount ? alphas[i] : 255;
            palette.push_back(Color::MakeARGB(a, entries[i].red, entries[i].green, entries[i].blue));
        }
        // Filled up to 256 with opaque black, so that any 8-bit index found in the pixels has an
        // entry.
        palette.resize(256, 0xFF000000u);
        // Spreads packed indices to one per byte, as 8bppIndexed needs: at 4 bits, the byte 0x2F
        // becomes 2 and 15.
        if (depth < 8)
            png_set_packing(png);
        format = PixelFormat8bppIndexed;
    } else {
        if (depth == 16)
            png_set_strip_16(png);
        // Scales small grey values to the full range, so a 2-bit 1 becomes 85 and 3 becomes 255.
        if (depth < 8 && colorType == PNG_COLOR_TYPE_GRAY)
            png_set_expand_gray_1_2_4_to_8(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (hasTrns)
            png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        // Must agree with the conversions above: either source of alpha yields four bytes a pixel,
        // otherwise there are three.
        bool alpha = hasTrns || (colorType & PNG_COLOR_MASK_ALPHA);
        format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    }
    png_set_interlace_handling(png);
    // Applies the conversions to info; png_get_rowbytes would otherwise still give the row size of
    // the file's own format.
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    // libpng writes rowBytes into each row, so a row longer than the stride would run into the
    // next one or past the last.
    if (!out.Allocate(width, height, format) || rowBytes > static_cast<size_t>(out.stride))
        png_longjmp(png, 1);
    if (!palette.empty()) {
        out.palette = palette;
        if (hasTrns)
            out.paletteFlags = PaletteFlagsHasAlpha;
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.Row(y);
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
        // Pixels per metre to pixels per inch: 3780 * 0.0254 is about 96.01.
        out.dpiX = static_cast<REAL>(resX * 0.0254);
        out.dpiY = static_cast<REAL>(resY * 0.0254);
    }
    out.rawFormat = ImageFormatPNG;
    png_destroy_read_struct(&png, &info, nullptr);
    return Ok;
}

Status EncodePng(const ImageData& image, std::vector<BYTE>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Silent);
    if (!png)
        return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return OutOfMemory;
    }
    std::vector<BYTE> converted;
    std::vector<ARGB> argb;
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Drops the bytes already written, so that a failed encode hands back an empty vector.
        out.clear();
        return GenericError;
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    // zlib's default level with libpng's adaptive filters: files within a few
    // percent of ImageMagick's. Level 1 takes about half the time, but its
    // files of screen pictures are about half again as large.
    png_set_compression_level(png, 6);

    UINT w = image.width, h = image.height;
    PixelFormat f = image.format;
    bool indexed = IsIndexedPixelFormat(f);
    bool alpha = IsAlphaPixelFormat(f);
    int colorType = indexed ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    // Indexed pictures keep their own depth, so their rows can be written without repacking.
    int depth = indexed ? static_cast<int>(GetPixelFormatSize(f)) : 8;
    png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // Entries beyond what the depth can address are left out: at most 16 for 4 bits.
        size_t count = std::min<size_t>(image.palette.size(), size_t(1) << depth);
        for (size_t i = 0; i < count; ++i) {
            ARGB c = image.palette[i];
            entries.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                        static_cast<png_byte>(c)});
            alphas.push_back(static_cast<png_byte>(c >> 24));
        }
        // PNG needs at least one palette entry, so an empty palette gets opaque black.
        if (entries.empty())
            entries.push_back(png_color{0, 0, 0}), alphas.push_back(255);
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        // Missing alphas mean opaque, so the opaque tail can go: 0, 255, 128, 255 shortens to 0,
        // 255, 128. A fully opaque palette writes no transparency chunk.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    // Rounds to whole pixels per metre: 96 / 0.0254 is 3779.5, stored as 3780.
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.dpiX / 0.0254 + 0.5),
                 static_cast<png_uint_32>(image.dpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Indexed rows hold palette positions, which have no channel order to swap.
    if (!indexed)
        png_set_bgr(png);
    if (f == PixelFormat32bppRGB)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // the fourth byte of each pixel is dropped

    // Formats libpng takes as they are stored: the indexed ones, 24bppRGB,
    // 32bppRGB and 32bppARGB. The rest go through straight ARGB.
    bool direct = indexed || f == PixelFormat24bppRGB || f == PixelFormat32bppRGB || f == PixelFormat32bppARGB;
    if (!direct) {
        // Both buffers hold a single row and are reused for each one; the bytes per pixel must
        // match the colour type given in the header.
        argb.resize(w);
        converted.resize(static_cast<size_t>(w) * (alpha ? 4 : 3));
    }
    for (UINT y = 0; y < h; ++y) {
        if (direct) {
            png_write_row(png, image.Row(y));
            continue;
        }
        ReadArgbRow(image, y, argb.data());
        RowFromArgb(alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB, converted.data(), 0, w, image.palette,
                    argb.data());
        png_write_row(png, converted.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return Ok;
}

} // namespace Gdiplus::Internal
