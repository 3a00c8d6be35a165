// The octree colour quantizer's cases as one table, its pool running out,
// and the colour count against ImageMagick's and on every colour.
#include "Vidmeld/CxImageDlg/CountDistinctColours.h"
#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"

#include "Platform/ImageKit/KitImage.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using Bytes = std::vector<BYTE>;

// A packed DIB of width x height at bits with a colour table and rows
// (each row given unpadded; padding added).
Bytes Dib(int width, int height, int bits, const std::vector<RGBQUAD>& table, const std::vector<Bytes>& rows)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = WORD(bits);
    header.biClrUsed = DWORD(table.size());
    Bytes dib(40);
    std::memcpy(dib.data(), &header, 40);
    for (const RGBQUAD& c : table)
        dib.insert(dib.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved});
    const size_t stride = size_t((bits * width + 31) / 32 * 4);
    for (Bytes row : rows) {
        row.resize(stride, 0);
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

// A 24-bit DIB of one row of colours.
Bytes Row24(const std::vector<RGBQUAD>& colours)
{
    Bytes row;
    for (const RGBQUAD& c : colours)
        row.insert(row.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    return Dib(int(colours.size()), 1, 24, {}, {row});
}

RGBQUAD Rgb(int r, int g, int b, int a = 0) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(a)}; }

// The bit path of a colour through the tree: child indices from the root.
uint32_t Path(const RGBQUAD& c)
{
    uint32_t path = 0;
    for (int level = 0; level < 8; ++level) {
        const int shift = 7 - level;
        path = path << 3 | ((c.rgbRed >> shift) & 1) << 2 | ((c.rgbGreen >> shift) & 1) << 1 | ((c.rgbBlue >> shift) & 1);
    }
    return path;
}

bool Same(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue && a.rgbReserved == b.rgbReserved;
}

} // namespace

TEST(OctreeQuantizer, CasesOfTheQuantizer)
{
    // Three colours, 16 asked: the exact colours in child order, the rest zero.
    {
        const std::vector<RGBQUAD> colours = {Rgb(200, 10, 30), Rgb(5, 250, 90), Rgb(120, 120, 240)};
        const Bytes dib = Row24({colours[0], colours[1], colours[2], colours[1], colours[0]});
        COctreeQuantizer q(16, 8);
        ASSERT_TRUE(q.AddBitmap(dib.data(), dib.size()));
        EXPECT_EQ(q.GetLeafCount(), 3u);
        std::vector<RGBQUAD> table(16, RGBQUAD{0, 0, 0, 0});
        q.FillPalette(table.data());
        std::vector<RGBQUAD> ordered = colours;
        std::sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return Path(a) < Path(b); });
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Same(table[size_t(i)], ordered[size_t(i)])) << i;
        for (int i = 3; i < 16; ++i)
            EXPECT_TRUE(Same(table[size_t(i)], RGBQUAD{0, 0, 0, 0}));
    }
    // Two colours asked of four leaves: consecutive pairs, weighted by counts.
    {
        const RGBQUAD a = Rgb(0, 0, 10), b = Rgb(0, 0, 200), c = Rgb(250, 0, 0), d = Rgb(250, 250, 250);
        // Child order: a, b (red and green 0), then c, then d.
        const Bytes dib = Row24({a, a, a, b, c, d, d, d});
        COctreeQuantizer q(2, 8);
        ASSERT_TRUE(q.AddBitmap(dib.data(), dib.size()));
        EXPECT_EQ(q.GetLeafCount(), 4u);
        std::vector<RGBQUAD> table(16, RGBQUAD{0, 0, 0, 0});
        q.FillPalette(table.data());
        auto mean = [](int x, int nx, int y, int ny) { return int(double(x * nx + y * ny) / (nx + ny) + 0.5); };
        EXPECT_TRUE(Same(table[0], Rgb(0, 0, mean(10, 3, 200, 1)))); // 57.5 -> 58
        EXPECT_TRUE(Same(table[1], Rgb(250, mean(0, 1, 250, 3), mean(0, 1, 250, 3))));
        EXPECT_TRUE(Same(table[2], RGBQUAD{0, 0, 0, 0}));
    }
    // Depth: 100 colours of 12 bits keep bit 0; 300 of 7 bits ignore it.
    {
        const Bytes dib = Row24({Rgb(10, 10, 10), Rgb(11, 10, 10), Rgb(12, 10, 10)});
        COctreeQuantizer deep(100, 12);
        ASSERT_TRUE(deep.AddBitmap(dib.data(), dib.size()));
        EXPECT_EQ(deep.GetLeafCount(), 3u);
        COctreeQuantizer shallow(300, 7);
        ASSERT_TRUE(shallow.AddBitmap(dib.data(), dib.size()));
        EXPECT_EQ(shallow.GetLeafCount(), 2u);
        std::vector<RGBQUAD> table(300, RGBQUAD{0, 0, 0, 0});
        shallow.FillPalette(table.data());
        EXPECT_TRUE(Same(table[0], Rgb(11, 10, 10))); // 10.5 rounded up
    }
    // Palette pictures: the low nibble at odd x, bit 7 at x = 0; alpha counts.
    {
        std::vector<RGBQUAD> table16(16, Rgb(0, 0, 0));
        table16[0x3] = Rgb(30, 0, 0, 7);
        table16[0xA] = Rgb(0, 100, 0, 9);
        const Bytes four = Dib(2, 1, 4, table16, {{0x3A}});
        COctreeQuantizer q(16, 8);
        ASSERT_TRUE(q.AddBitmap(four.data(), four.size()));
        EXPECT_EQ(q.GetLeafCount(), 2u);
        std::vector<RGBQUAD> out(16, RGBQUAD{0, 0, 0, 0});
        q.FillPalette(out.data());
        // Red 30 takes child 0 at level 1, green 100 child 2.
        EXPECT_TRUE(Same(out[0], Rgb(30, 0, 0, 7)));
        EXPECT_TRUE(Same(out[1], Rgb(0, 100, 0, 9)));

        const Bytes one = Dib(9, 1, 1, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {{0x80, 0x00}});
        EXPECT_EQ(CountDistinctColours(one.data(), one.size()), 2u);
        const Bytes oneDark = Dib(9, 1, 1, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {{0x7F, 0x80}});
        COctreeQuantizer bits(16, 8);
        ASSERT_TRUE(bits.AddBitmap(oneDark.data(), oneDark.size()));
        EXPECT_EQ(bits.GetLeafCount(), 2u);
    }
    // 16 and 32 bits are refused and add nothing.
    for (int depth : {16, 32}) {
        const Bytes dib = Dib(2, 2, depth, {}, {Bytes(8, 0x40), Bytes(8, 0x41)});
        COctreeQuantizer q(256, 8);
        EXPECT_FALSE(q.AddBitmap(dib.data(), dib.size())) << depth;
        EXPECT_EQ(q.GetLeafCount(), 0u);
    }
    // Count Colors of a palette picture: the entries used, duplicates once.
    {
        std::vector<RGBQUAD> table(256, Rgb(1, 2, 3));
        table[5] = Rgb(9, 9, 9);
        table[6] = Rgb(9, 9, 9);
        table[7] = Rgb(200, 0, 0);
        const Bytes dib = Dib(4, 1, 8, table, {{5, 6, 0, 5}});
        EXPECT_EQ(CountDistinctColours(dib.data(), dib.size()), 2u);
    }
}

TEST(OctreeQuantizer, MergesKeepTheLimitAndAShortPoolOrBitmapAnswersFalse)
{
    std::mt19937 random(7);
    std::vector<RGBQUAD> colours;
    for (int i = 0; i < 4000; ++i)
        colours.push_back(Rgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    const Bytes dib = Row24(colours);
    COctreeQuantizer q(256, 8);
    ASSERT_TRUE(q.AddBitmap(dib.data(), dib.size()));
    EXPECT_LE(q.GetLeafCount(), 256u);
    EXPECT_GT(q.GetLeafCount(), 200u);

    COctreeQuantizer small(256, 8, 50);
    EXPECT_FALSE(small.AddBitmap(dib.data(), dib.size()));
    const Bytes cut(dib.begin(), dib.end() - 10);
    COctreeQuantizer shortDib(256, 8);
    EXPECT_FALSE(shortDib.AddBitmap(cut.data(), cut.size()));
    EXPECT_EQ(CountDistinctColours(cut.data(), cut.size()), 0u);
    EXPECT_FALSE(shortDib.AddBitmap(nullptr, 0));
}

TEST(CountDistinctColours, EqualsImageMagicksCountAndCountsEveryColourInLittleMemory)
{
    // 512 x 512 random levels of a few values each, written as a PPM.
    ImageKit::KitImage image;
    ASSERT_TRUE(image.Create(512, 512, 24));
    std::mt19937 random(3);
    std::string ppm = "P6\n512 512\n255\n";
    for (int row = 0; row < 512; ++row)
        for (int x = 0; x < 512; ++x) {
            const RGBQUAD c = Rgb(int(random() % 64) * 4, int(random() % 32) * 8, int(random() % 16) * 16);
            image.SetPixelColor(x, 511 - row, c);
            ppm += char(c.rgbRed), ppm += char(c.rgbGreen), ppm += char(c.rgbBlue);
        }
    const auto path = std::filesystem::temp_directory_path() / ("kit-colours-" + std::to_string(getpid()) + ".ppm");
    std::ofstream(path, std::ios::binary) << ppm;
    const testfiles::ToolOutput identify =
        testfiles::RunToolCapturing({"timeout", "60", "identify", "-format", "%k", path.string()}, STDOUT_FILENO);
    std::filesystem::remove(path);
    ASSERT_EQ(identify.status, 0);
    const Bytes dib = image.PackedDib();
    EXPECT_EQ(CountDistinctColours(dib.data(), dib.size()), UINT(std::stoul(identify.text)));

    // 4096 x 4096, every colour once.
    const int side = 4096;
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = side;
    header.biHeight = side;
    header.biPlanes = 1;
    header.biBitCount = 24;
    Bytes all(40 + size_t(side) * side * 3);
    std::memcpy(all.data(), &header, 40);
    for (uint32_t colour = 0; colour < (1u << 24); ++colour) {
        BYTE* p = all.data() + 40 + size_t(colour) * 3;
        p[0] = BYTE(colour), p[1] = BYTE(colour >> 8), p[2] = BYTE(colour >> 16);
    }
    testalloc::LargestAllocation largest;
    EXPECT_EQ(CountDistinctColours(all.data(), all.size()), 16777216u);
    EXPECT_LE(largest.Stop(), size_t(8) << 20);
}
