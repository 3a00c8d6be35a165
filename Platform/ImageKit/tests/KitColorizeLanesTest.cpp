// Colorize's wide lanes against its plain loop: every colour at the ends
// of the settings and between, and rows of every length about a block.
#include "Platform/ImageKit/KitColorizeLanes.h"

#include "Platform/ImageKit/CpuFeatures.h"
#include "tests/support/SanitizerSample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using ImageKit::ColorizeRule;
using ImageKit::KitLanes;

namespace {

struct Setting {
    int hue, saturation;
    float blend;
    int stride; // every stride-th colour of the 2^24 (1: all; see SanitizerSample.h)
};

// The bench's setting, the ends of each range, and settings whose values
// fall on halves often (saturation 0: the colour is sum / 2 times blend).
const Setting kSettings[] = {
    {100, 150, 0.5f, 1}, {0, 0, 1.0f, 1},   {255, 255, 1.0f, 1}, {170, 60, 0.3f, 7},   {0, 255, 0.0f, 7},
    {255, 0, 0.5f, 7},   {43, 200, 0.77f, 7}, {128, 255, 0.01f, 7}, {200, 100, 0.999f, 7}, {0, 0, 0.0f, 7},
    {85, 1, 0.25f, 7},   {213, 254, 0.75f, 7},
};

// Blue, green, red of colour i, the fourth byte a mix of them.
std::vector<uint8_t> Colours(int stride)
{
    std::vector<uint8_t> pixels(size_t(4) * (((1u << 24) - 1) / unsigned(stride) + 1));
    uint8_t* pixel = pixels.data();
    for (uint32_t i = 0; i < (1u << 24); i += uint32_t(stride), pixel += 4) {
        pixel[0] = uint8_t(i), pixel[1] = uint8_t(i >> 8), pixel[2] = uint8_t(i >> 16);
        pixel[3] = uint8_t(i * 37 >> 5);
    }
    return pixels;
}

size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (std::memcmp(a.data(), b.data(), a.size()) == 0)
        return a.size();
    size_t i = 0;
    while (a[i] == b[i])
        ++i;
    return i;
}

} // namespace

TEST(ColorizeLanes, EveryColourAsThePlainLoop)
{
    if (!ImageKit::CpuHasAvx512Vnni())
        GTEST_SKIP() << "no AVX-512 with VNNI and VBMI";
    for (const Setting& s : kSettings) {
        const ColorizeRule rule(s.hue, s.saturation, s.blend);
        EXPECT_TRUE(rule.Wide()) << s.hue << " " << s.saturation << " " << s.blend;
        const std::vector<uint8_t> start = Colours(s.stride * sanitizersample::kSanitizerSample);
        std::vector<uint8_t> plain = start, wide = start;
        rule.Row(plain.data(), plain.size() / 4, KitLanes::Plain);
        rule.Row(wide.data(), wide.size() / 4, KitLanes::Widest);
        const size_t at = FirstDifference(plain, wide);
        ASSERT_EQ(at, plain.size()) << "setting " << s.hue << " " << s.saturation << " " << s.blend << ": pixel "
                                    << at / 4 << " (" << int(start[at & ~size_t(3)]) << ", "
                                    << int(start[(at & ~size_t(3)) + 1]) << ", " << int(start[(at & ~size_t(3)) + 2])
                                    << ") byte " << at % 4 << ": " << int(plain[at]) << " plain, " << int(wide[at])
                                    << " wide";
    }
}

// Every row length about the blocks of 16, the groups of blocks taken
// side by side (and the smaller groups and single blocks after them) and
// the runs of 4096 pixels, from any start: the pixels past the row stay,
// and blocks with levels near a half (saturation 0) are taken again whole
// or in part.
TEST(ColorizeLanes, RowsOfEveryLengthEndAtTheirLastPixel)
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 70; ++n)
        lengths.push_back(n);
    for (size_t n : {95, 96, 97, 111, 112, 113, 127, 128, 129, 191, 192, 193, 239, 240, 241, 255, 256, 257, 1919, 1920,
                     4095, 4096, 4113})
        lengths.push_back(n);
    std::mt19937 random(5);
    std::vector<uint8_t> start(4 * (4113 + 24));
    for (uint8_t& b : start)
        b = uint8_t(random());
    for (const Setting& s : {Setting{100, 150, 0.5f, 1}, Setting{30, 0, 0.5f, 1}}) {
        const ColorizeRule rule(s.hue, s.saturation, s.blend);
        for (size_t length : lengths)
            for (size_t offset : {0, 1, 3}) {
                std::vector<uint8_t> plain = start, wide = start;
                rule.Row(plain.data() + 4 * offset, length, KitLanes::Plain);
                rule.Row(wide.data() + 4 * offset, length, KitLanes::Widest);
                ASSERT_EQ(FirstDifference(plain, wide), plain.size()) << length << " from " << offset;
                EXPECT_EQ(std::memcmp(plain.data() + 4 * (offset + length), start.data() + 4 * (offset + length),
                                      start.size() - 4 * (offset + length)),
                          0)
                    << length << " from " << offset;
                for (size_t i = 0; i < offset + length; ++i)
                    ASSERT_EQ(wide[4 * i + 3], start[4 * i + 3]) << "fourth byte of " << i;
            }
    }
}
