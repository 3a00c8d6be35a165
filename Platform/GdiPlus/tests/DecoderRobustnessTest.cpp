// Decoders against hostile input: truncated and mutated files of every
// format, oversized dimensions and offsets that point outside the data.
// Nothing may crash; whatever decodes must have a size within the limits.
// Also icons and cursors, which only our own reader handles.
#include "Platform/GdiPlus/Codecs.h"
#include "Platform/GdiPlus/tests/TestSupport.h"

#include <random>

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

// Builds small image files in memory and feeds them to Internal::DecodeImage, some intact to check
// known pixels, others damaged to check that they are refused or give a sane picture. Encoded
// makes files with the library's own encoders from a 19 x 13 test picture, while IconFile writes
// an icon or cursor byte by byte. The tests patch header fields at fixed offsets, or cut and
// mutate copies. ExpectSane accepts an error as an answer and examines only a reported success.
std::vector<BYTE> Encoded(const char16_t* mime, PixelFormat format, bool translucent)
{
    auto picture = TestPicture(19, 13, format, translucent);
    std::vector<BYTE> bytes;
    Internal::EncodeWith(EncoderFor(mime), nullptr, *Internal::ImageDataOf(picture.get()), bytes);
    return bytes;
}

// An icon file of one 32-bit or 8-bit picture of w x h with its AND mask;
// the mask makes the left half transparent.
std::vector<BYTE> IconFile(int w, int h, int bitCount, bool cursor = false)
{
    std::vector<BYTE> dib;
    Put32(dib, 40);
    Put32(dib, w);
    // The height in an icon's bitmap header counts the colour rows and the mask rows together, so
    // a picture of 12 rows declares 24.
    Put32(dib, h * 2);
    Put16(dib, 1);
    Put16(dib, bitCount);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    if (bitCount == 8)
        for (int i = 0; i < 256; ++i)
            Put32(dib, (i << 16) | (255 - i)); // entry i: red i, blue 255 - i
    // Both strides round up to whole 32-bit units: 16 pixels at 8 bits take 16 bytes, while their
    // 1-bit mask needs 2 bytes and is padded to 4.
    int colorStride = ((w * bitCount + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        std::vector<BYTE> row(colorStride, 0);
        for (int x = 0; x < w; ++x) {
            if (bitCount == 32) {
                // The fourth byte, alpha, stays 0 in the whole picture, so opacity has to come
                // from the mask alone.
                row[4 * x + 0] = BYTE(x * 10), row[4 * x + 1] = BYTE(y * 10), row[4 * x + 2] = 200, row[4 * x + 3] = 0;
            } else {
                row[x] = BYTE(x + y);
            }
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<BYTE> row(maskStride, 0);
        // The leftmost pixel is the top bit of its byte and a set bit means transparent: for a
        // width of 16, x 0 to 7 make the first byte 0xFF.
        for (int x = 0; x < w / 2; ++x)
            row[x >> 3] |= BYTE(0x80 >> (x & 7));
        dib.insert(dib.end(), row.begin(), row.end());
    }
    std::vector<BYTE> file;
    Put16(file, 0);
    Put16(file, cursor ? 2 : 1);
    Put16(file, 1);
    file.push_back(BYTE(w));
    file.push_back(BYTE(h));
    file.push_back(0);
    file.push_back(0);
    Put16(file, cursor ? 3 : 1);            // planes, or the hot spot's x
    Put16(file, cursor ? 4 : bitCount);     // depth, or the hot spot's y
    Put32(file, DWORD(dib.size()));
    // The picture follows the 6-byte file header and one 16-byte directory entry, hence offset 22.
    Put32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// A failed ASSERT returns from this function only, so the caller's loop goes on. The image is new
// on each call, so nothing is left over from an earlier file.
void ExpectSane(const std::vector<BYTE>& bytes)
{
    Internal::ImageData image;
    if (Internal::DecodeImage(bytes.data(), bytes.size(), image) == Ok) {
        ASSERT_TRUE(Internal::ValidImageSize(image.width, image.height));
        ASSERT_NE(nullptr, image.scan0);
    }
}

TEST(Icons, MaskMakesPixelsTransparentAndColoursSurvive)
{
    for (int bitCount : {32, 8}) {
        for (bool cursor : {false, true}) {
            std::vector<BYTE> file = IconFile(16, 12, bitCount, cursor);
            Internal::ImageData image;
            ASSERT_EQ(Ok, Internal::DecodeImage(file.data(), file.size(), image)) << bitCount;
            EXPECT_EQ(16u, image.width);
            EXPECT_EQ(12u, image.height);
            EXPECT_EQ(PixelFormat32bppARGB, image.format);
            ARGB left, right;
            // Row 3 is read at x 2, under the mask, and at x 12, outside it. In 32 bits the latter
            // is blue 12 * 10, green 3 * 10 and red 200; in 8 bits it is entry 12 + 3 = 15, so red
            // 15 and blue 240.
            Internal::RowToArgb(image.format, image.Row(3), 2, 1, image.palette, &left);
            Internal::RowToArgb(image.format, image.Row(3), 12, 1, image.palette, &right);
            EXPECT_EQ(0u, left >> 24);
            EXPECT_EQ(255u, right >> 24);
            if (bitCount == 32)
                EXPECT_EQ(Color::MakeARGB(255, 200, 30, 120), right);
            else
                EXPECT_EQ(Color::MakeARGB(255, 15, 0, 240), right);
        }
    }
}

TEST(Icons, PngInsideAnIconIsRead)
{
    std::vector<BYTE> png = Encoded(u"image/png", PixelFormat32bppARGB, true);
    std::vector<BYTE> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.insert(file.end(), {19, 13, 0, 0});
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, DWORD(png.size()));
    Put32(file, 22);
    file.insert(file.end(), png.begin(), png.end());
    Internal::ImageData image;
    ASSERT_EQ(Ok, Internal::DecodeImage(file.data(), file.size(), image));
    EXPECT_EQ(19u, image.width);
    GUID format = image.rawFormat;
    EXPECT_EQ(0, std::memcmp(&format, &ImageFormatIcon, sizeof(GUID)));
}

TEST(HostileHeaders, HugeSizesAndStrayOffsetsAreRefused)
{
    std::vector<BYTE> bmp = Encoded(u"image/bmp", PixelFormat24bppRGB, false);
    // Overwrites four bytes, low byte first, in a copy of the valid file, so a case differs from a
    // readable bitmap in one field only: 10 is the pixel offset, 18 the width and 22 the height.
    auto patched = [&](size_t at, DWORD value) {
        std::vector<BYTE> copy = bmp;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = BYTE(value >> (8 * i));
        return copy;
    };
    Internal::ImageData image;
    std::vector<BYTE> wide = patched(18, 200000), tall = patched(22, 0x7FFFFFFF), zero = patched(18, 0);
    std::vector<BYTE> overflow = patched(18, 60000);
    for (auto* file : {&wide, &tall, &zero, &overflow})
        EXPECT_NE(Ok, Internal::DecodeImage(file->data(), file->size(), image));
    // A pixel offset past the end is ignored in favour of the rows after the header.
    std::vector<BYTE> offset = patched(10, 0xFFFFFF00);
    EXPECT_EQ(Ok, Internal::DecodeImage(offset.data(), offset.size(), image));

    std::vector<BYTE> icon = IconFile(16, 16, 32);
    icon[18] = 0xFF, icon[19] = 0xFF, icon[20] = 0xFF, icon[21] = 0x7F; // offset far past the end
    EXPECT_NE(Ok, Internal::DecodeImage(icon.data(), icon.size(), image));
    std::vector<BYTE> manyEntries = IconFile(16, 16, 32);
    manyEntries[4] = 0xFF, manyEntries[5] = 0xFF;
    EXPECT_NE(Ok, Internal::DecodeImage(manyEntries.data(), manyEntries.size(), image));

    std::vector<BYTE> gif = Encoded(u"image/gif", PixelFormat24bppRGB, false);
    gif[6] = 0xFF, gif[7] = 0xFF, gif[8] = 0xFF, gif[9] = 0xFF; // a 65535 x 65535 screen
    // More than the data can paint: the screen shrinks to the picture.
    ASSERT_EQ(Ok, Internal::DecodeImage(gif.data(), gif.size(), image));
    EXPECT_EQ(19u, image.width);
    EXPECT_EQ(13u, image.height);
}

struct Sample {
    const char* name;
    std::vector<BYTE> bytes;
    int mutations;
};

TEST(Fuzzing, TruncatedAndMutatedFilesNeverCrash)
{
    std::vector<Sample> samples = {
        {"bmp24", Encoded(u"image/bmp", PixelFormat24bppRGB, false), 3000},
        {"bmp32", Encoded(u"image/bmp", PixelFormat32bppARGB, true), 2000},
        {"icon32", IconFile(16, 12, 32), 3000},
        {"icon8", IconFile(16, 12, 8), 3000},
        {"png", Encoded(u"image/png", PixelFormat32bppARGB, true), 400},
        {"jpeg", Encoded(u"image/jpeg", PixelFormat24bppRGB, false), 400},
        {"gif", Encoded(u"image/gif", PixelFormat32bppARGB, true), 400},
        {"tiff", Encoded(u"image/tiff", PixelFormat32bppARGB, true), 400},
    };
    // An 8-bit run-length BMP: header, table, then runs and escapes.
    {
        std::vector<BYTE> rle = {'B', 'M'};
        Put32(rle, 0), Put32(rle, 0), Put32(rle, 14 + 40 + 1024);
        Put32(rle, 40), Put32(rle, 8), Put32(rle, 4), Put16(rle, 1), Put16(rle, 8), Put32(rle, 1);
        for (int i = 0; i < 5; ++i)
            Put32(rle, 0);
        for (int i = 0; i < 256; ++i)
            Put32(rle, i * 0x010101);
        // Four pixels of 7, three literal pixels 1, 2, 3 with a padding byte, end of line, a move
        // of one right and one row on, two pixels of 9, end of bitmap.
        rle.insert(rle.end(), {4, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 9, 0, 1});
        Internal::ImageData image;
        ASSERT_EQ(Ok, Internal::DecodeImage(rle.data(), rle.size(), image));
        // Rows are stored from the bottom up, so the first run lands in the last of the four rows.
        EXPECT_EQ(7, image.Row(3)[0]);
        samples.push_back({"rle8", rle, 3000});
    }
    // The fixed seed gives the same mutations in every run, so a failure can be repeated. The
    // samples share one generator: adding one or changing its count alters the mutations of those
    // after it.
    std::mt19937 random(20240611);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        ASSERT_FALSE(sample.bytes.empty());
        // About 300 lengths per file, starting with the empty one: 1000 bytes give a step of 3 and
        // 334 lengths; files under 600 bytes are cut at every length.
        size_t step = std::max<size_t>(1, sample.bytes.size() / 300);
        for (size_t length = 0; length < sample.bytes.size(); length += step)
            ExpectSane(std::vector<BYTE>(sample.bytes.begin(), sample.bytes.begin() + length));
        for (int i = 0; i < sample.mutations; ++i) {
            std::vector<BYTE> mutated = sample.bytes;
            int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c) {
                // Mostly the headers, where the sizes and offsets live.
                size_t at = random() % 2 ? random() % std::min<size_t>(mutated.size(), 64) : random() % mutated.size();
                // About a third of the changes write 0xFF, which drives size and offset fields
                // towards extreme values sooner than random bytes do.
                mutated[at] = random() % 3 ? BYTE(random()) : BYTE(0xFF);
            }
            ExpectSane(mutated);
        }
    }
}

} // namespace
