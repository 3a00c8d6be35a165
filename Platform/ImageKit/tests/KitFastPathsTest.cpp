// The kit's whole-row paths (vector lanes, running windows, rows in cache)
// against the plain pixel-by-pixel forms they replace, over odd widths and
// heights, edges and every kind of level.
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/tests/FilterReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using kitref::Pic;

// A picture of random levels, a few of them at 0 and 255.
Pic FastPathPicture(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    Pic p(w, h);
    for (uint32_t& c : p.px) {
        c = uint32_t(random());
        if (random() % 5 == 0)
            c |= 0x00FF00FFu;
        if (random() % 7 == 0)
            c &= 0xFFFF00FFu;
    }
    return p;
}

ImageKit::Image32 FastPathImage(const Pic& p)
{
    ImageKit::Image32 image(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(image.Row(y), &p.px[size_t(y) * size_t(p.w)], 4 * size_t(p.w));
    return image;
}

Pic FastPathPic(const ImageKit::Image32& image)
{
    Pic p(image.Width(), image.Height());
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.at(0, y), image.Row(y), 4 * size_t(p.w));
    return p;
}

// Y through a table, pixel by pixel through the kit's own conversions.
void LumaByPixel(BYTE* pixels, size_t count, const BYTE table[256])
{
    for (size_t n = 0; n < count; ++n, pixels += 4) {
        RGBQUAD yuv = ImageKit::RGBtoYUV(RGBQUAD{pixels[0], pixels[1], pixels[2], 0});
        yuv.rgbRed = table[yuv.rgbRed];
        const RGBQUAD rgb = ImageKit::YUVtoRGB(yuv);
        pixels[0] = rgb.rgbBlue, pixels[1] = rgb.rgbGreen, pixels[2] = rgb.rgbRed;
    }
}

const std::pair<int, int> kFastPathSizes[] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 7}, {7, 5}, {17, 3}, {33, 9}};

} // namespace

// Every level combination in steps of 5 and random ones, every count
// from 0 to 9 (the lanes' remainders): the same bytes as the conversions
// pixel by pixel, the fourth byte kept.
TEST(KitFastPaths, LumaRowsMatchThePixelConversions)
{
    std::vector<BYTE> grid;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                grid.insert(grid.end(), {BYTE(b), BYTE(g), BYTE(r), BYTE(r ^ g ^ b)});
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = BYTE(v * 7 % 256);
    std::vector<BYTE> expected = grid;
    LumaByPixel(expected.data(), expected.size() / 4, table);
    std::vector<BYTE> got = grid;
    ImageKit::MapLuma(got.data(), got.size() / 4, table);
    EXPECT_EQ(got, expected);
    for (size_t count = 0; count <= 9; ++count) {
        const Pic p = FastPathPicture(int(count) + 1, 1, unsigned(count));
        std::vector<BYTE> bytes(4 * count);
        std::memcpy(bytes.data(), p.px.data(), bytes.size());
        int lo = -1, hi = -1, wantLo = 255, wantHi = 0;
        for (size_t n = 0; n < count; ++n) {
            const int y = ImageKit::RGBtoYUV(RGBQUAD{bytes[4 * n], bytes[4 * n + 1], bytes[4 * n + 2], 0}).rgbRed;
            wantLo = std::min(wantLo, y), wantHi = std::max(wantHi, y);
        }
        ImageKit::LumaRange(bytes.data(), count, lo, hi);
        EXPECT_EQ(lo, wantLo) << count;
        EXPECT_EQ(hi, wantHi) << count;
        std::vector<BYTE> want = bytes;
        LumaByPixel(want.data(), count, table);
        ImageKit::MapLuma(bytes.data(), count, table);
        EXPECT_EQ(bytes, want) << count;
    }
}

TEST(KitFastPaths, NormaliseMatchesThePixelConversions)
{
    for (auto [w, h] : kFastPathSizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ImageKit::KitImage image;
        Pic start = FastPathPicture(w, h, unsigned(w * 31 + h));
        for (uint32_t& c : start.px)
            c |= 0xFF000000u;
        ASSERT_TRUE(image.CreateFromImage32(FastPathImage(start)));
        int lo = 255, hi = 0;
        for (uint32_t c : start.px) {
            const int y = ImageKit::RGBtoYUV(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0}).rgbRed;
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
        Pic expected = start;
        if (hi > lo) {
            BYTE table[256];
            for (int v = 0; v < 256; ++v)
                table[v] = BYTE(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
            LumaByPixel(reinterpret_cast<BYTE*>(expected.px.data()), expected.px.size(), table);
        }
        ASSERT_TRUE(image.HistogramNormalize());
        EXPECT_EQ(FastPathPic(image.ToImage32()), expected);
    }
}
