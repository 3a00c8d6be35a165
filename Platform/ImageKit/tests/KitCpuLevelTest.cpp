// The kit's operations that choose their loops by processor, run at every
// vector level this processor has (the switch of Platform/Kernel/CpuLevel.h):
// the same bytes as at the plain level.
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitImage.h"
#include "tests/support/CpuLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using ImageKit::Image32;

// A picture of random levels with runs of greys and extremes, odd sizes so
// that every loop has a tail.
Image32 LevelPicture(int w, int h)
{
    // The fixed seed gives every call the same levels, so pictures built in separate passes can be
    // compared byte for byte.
    std::mt19937 random(99);
    Image32 image(w, h);
    for (int y = 0; y < h; ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const uint32_t r = random();
            p[0] = BYTE(r), p[1] = BYTE(r >> 8), p[2] = BYTE(r >> 16), p[3] = BYTE(r >> 24);
            if (x % 9 == 0)
                p[1] = p[2] = p[0];
            // Column 0 meets both conditions and this one runs second, so its pixels end as 255, a
            // random level, 0 and not as greys.
            if (x % 13 == 0)
                p[0] = 255, p[2] = 0;
        }
    }
    return image;
}

// Joins the rows' own bytes, 4 to a pixel, so the fourth byte is compared too but nothing that may
// lie between rows.
std::vector<BYTE> BytesOf(const Image32& image)
{
    std::vector<BYTE> bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.insert(bytes.end(), image.Row(y), image.Row(y) + 4 * image.Width());
    return bytes;
}

// Each operation's bytes at every level against its bytes at the plain one.
void ExpectEveryLevelAsPlain(const std::function<void(Image32&)>& operation)
{
    // Filled in the plain pass and compared in the others, so the plain level must come first in
    // the list: a level before it would be held against an empty vector and fail.
    std::vector<BYTE> plain;
    for (CpuLevel level : testfiles::AvailableCpuLevels()) {
        SCOPED_TRACE(testfiles::CpuLevelName(level));
        testfiles::CpuLevelCap cap(level);
        // 83 is 5 x 16 + 3, so blocks of 4, 8 or 16 pixels all leave 3 over in each row.
        Image32 image = LevelPicture(83, 29);
        // Seeded again in each pass, so an operation that draws on rand() gets the same numbers at
        // every level.
        srand(5);
        operation(image);
        if (level == CpuLevel::Plain)
            plain = BytesOf(image);
        else
            EXPECT_EQ(BytesOf(image), plain);
    }
}

TEST(KitCpuLevelTest, FiltersGiveThePlainBytesAtEveryLevel)
{
    const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    int wide[25];
    // The weights run from -3 to 3 and add up to -6. An even area of level 10 thus gives -60 / 3 +
    // 128 = 108, a negative sum lifted by the offset.
    for (int i = 0; i < 25; ++i)
        wide[i] = (i % 7) - 3;
    const std::pair<const char*, std::function<void(Image32&)>> operations[] = {
        {"convolve 3", [&](Image32& i) { ImageKit::Convolve3x3(i, sharpen, 3, 1, 0); }},
        {"convolve 5", [&](Image32& i) { ImageKit::Convolve3x3(i, wide, 5, 3, 128); }},
        {"balance one", [](Image32& i) { ImageKit::ColourBalance(i, 1, 40, 0, 0, false); }},
        {"balance three", [](Image32& i) { ImageKit::ColourBalance(i, 1, 40, -30, 20, true); }},
        {"balance shadows", [](Image32& i) { ImageKit::ColourBalance(i, 0, -60, 30, 90, false); }},
        {"light", [](Image32& i) { ImageKit::Light(i, 20, 35); }},
        {"noise", [](Image32& i) { ImageKit::Noise(i, 40); }},
        {"grey", [](Image32& i) { ImageKit::GreyScale(i); }},
        {"equalise", [](Image32& i) { ImageKit::EqualiseHistogram(i); }},
        {"colorize", [](Image32& i) { ImageKit::Colorize(i, 200, 60, 0.5f); }},
        {"gaussian", [](Image32& i) { ImageKit::GaussianBlur(i, 2); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        ExpectEveryLevelAsPlain(operation);
    }
}

TEST(KitCpuLevelTest, QuarterTurnAndLevelTableGiveThePlainPixelsAtEveryLevel)
{
    std::vector<RGBQUAD> plain;
    for (CpuLevel level : testfiles::AvailableCpuLevels()) {
        SCOPED_TRACE(testfiles::CpuLevelName(level));
        testfiles::CpuLevelCap cap(level);
        KitImage image;
        ASSERT_TRUE(image.CreateFromImage32(LevelPicture(71, 37)));
        ASSERT_TRUE(image.RotateLeft());
        // Works on the turned picture, so its rows are 37 pixels long, 2 x 16 + 5.
        ASSERT_TRUE(image.HistogramLog());
        std::vector<RGBQUAD> pixels;
        for (int y = 0; y < 71; ++y)
            for (int x = 0; x < 37; ++x)
                pixels.push_back(image.PixelColor(x, y));
        if (level == CpuLevel::Plain) {
            plain = pixels;
            continue;
        }
        // Stops the test before the loop below could read past a shorter plain vector.
        ASSERT_EQ(pixels.size(), plain.size());
        // The index printed on failure is 37 * y + x: 40 means x 3, y 1.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_TRUE(pixels[i].rgbRed == plain[i].rgbRed && pixels[i].rgbGreen == plain[i].rgbGreen &&
                        pixels[i].rgbBlue == plain[i].rgbBlue && pixels[i].rgbReserved == plain[i].rgbReserved)
                << i;
    }
}

} // namespace
