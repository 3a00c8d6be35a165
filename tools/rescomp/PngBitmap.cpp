/*
 * Turns a PNG held in memory into the bytes of a bitmap resource, using libpng's simplified
 * reader. A caller asks IsPng first and hands over to PngToBitmapResource only what passed. The
 * decoder expands each pixel to four bytes in blue, green, red, alpha order, looks for an alpha
 * below 255 to choose between two header layouts, then writes the header fields by offset and
 * copies the rows in reverse order. Nothing is kept between calls, and dib is left untouched when
 * decoding fails.
 */
#include "tools/rescomp/PngBitmap.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace rescomp {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
constexpr uint32_t kV5HeaderSize = 124, kInfoHeaderSize = 40;
constexpr uint32_t kColourSpaceSrgb = 0x73524742; // 'sRGB'
constexpr uint32_t kIntentImages = 4;
// The limit also keeps sizes in range: 8192 x 8192 pixels at 4 bytes are 268435456 bytes, which
// fits the 32-bit size field of the header.
constexpr png_uint_32 kMaxSide = 8192; // larger pictures have no place in a resource file

void Put16(res::Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(res::Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

} // namespace

bool IsPng(const res::Bytes& file)
{
    return file.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), file.begin());
}

bool PngToBitmapResource(const res::Bytes& png, res::Bytes& dib, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        error = std::string("damaged PNG: ") + image.message;
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // The begin call succeeded and holds decoder state, which finish would otherwise release.
        png_image_free(&image);
        error = "PNG of " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels is too large";
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    const size_t width = image.width, height = image.height;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }

    bool transparent = false;
    // Starts at 3 because alpha is the last byte of each pixel, and stops at the first that is not
    // opaque.
    for (size_t i = 3; i < pixels.size() && !transparent; i += 4)
        transparent = pixels[i] != 0xFF;
    const uint32_t bitCount = transparent ? 32 : 24;
    const uint32_t headerSize = transparent ? kV5HeaderSize : kInfoHeaderSize;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and a stride of
    // 12.
    const size_t stride = (width * bitCount / 8 + 3) & ~size_t(3);
    dib.assign(headerSize + stride * height, 0);
    Put32(dib, 0, headerSize);
    Put32(dib, 4, static_cast<uint32_t>(width));
    Put32(dib, 8, static_cast<uint32_t>(height)); // bottom-up rows
    Put16(dib, 12, 1);
    Put16(dib, 14, bitCount);
    Put32(dib, 16, transparent ? kBiBitfields : kBiRgb);
    Put32(dib, 20, static_cast<uint32_t>(stride * height));
    if (transparent) {
        // These offsets exist only in the longer header; after the 40-byte one, offset 40 is
        // already pixel data.
        Put32(dib, 40, 0x00FF0000);
        Put32(dib, 44, 0x0000FF00);
        Put32(dib, 48, 0x000000FF);
        Put32(dib, 52, 0xFF000000);
        Put32(dib, 56, kColourSpaceSrgb);
        Put32(dib, 108, kIntentImages);
    }
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels.data() + y * width * 4;
        uint8_t* to = dib.data() + headerSize + (height - 1 - y) * stride;
        for (size_t x = 0; x < width; ++x, from += 4) {
            *to++ = from[0];
            *to++ = from[1];
            *to++ = from[2];
            if (transparent)
                *to++ = from[3];
        }
    }
    return true;
}

} // namespace rescomp
