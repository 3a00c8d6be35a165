// Palette files: 16 entries saved as 92 bytes, a 256-colour RIFF palette
// read into 16 entries, JASC with carriage returns, too many colours, other
// contents and a short file.
#include "Vidmeld/CxImageDlg/PaletteFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The vector takes the string's own length, so no terminating zero byte reaches the reader.
std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PaletteFileTest, SixteenEntriesSaveAsNinetyTwoBytes)
{
    RGBQUAD palette[16];
    // RGBQUAD lists blue first, so entry i has blue i, green 2i and red 3i. Unequal channels make
    // a swapped order show up.
    for (int i = 0; i < 16; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(2 * i), BYTE(3 * i), BYTE(100 + i)};
    const std::vector<uint8_t> file = WritePaletteFile(palette, 16);
    // Both sizes are little-endian and leave out what precedes them: 84 is 92 - 8, and 72 is 4
    // bytes of version and count, 64 of entries and 4 of trailing zeros.
    std::vector<uint8_t> expected = {'R', 'I', 'F', 'F', 84, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a',
                                     72,  0,   0,   0,   0,  3, 16, 0};
    // The file stores red first, the reverse of RGBQUAD's colour order, and the fourth byte
    // carries rgbReserved through.
    for (int i = 0; i < 16; ++i)
        expected.insert(expected.end(), {uint8_t(3 * i), uint8_t(2 * i), uint8_t(i), uint8_t(100 + i)});
    expected.insert(expected.end(), {0, 0, 0, 0});
    ASSERT_EQ(file.size(), 92u);
    EXPECT_EQ(file, expected);

    RGBQUAD back[16] = {};
    const PaletteLoad load = ReadPaletteFile(file.data(), file.size(), back, 16);
    EXPECT_EQ(load.result, PaletteLoad::Read);
    EXPECT_FALSE(load.countMismatch);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(back[i].rgbRed, palette[i].rgbRed);
        EXPECT_EQ(back[i].rgbBlue, palette[i].rgbBlue);
        EXPECT_EQ(back[i].rgbReserved, palette[i].rgbReserved);
    }
}

TEST(PaletteFileTest, CountsAndKinds)
{
    RGBQUAD big[256];
    for (int i = 0; i < 256; ++i)
        big[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(255 - i), 0};
    const std::vector<uint8_t> file = WritePaletteFile(big, 256);
    // The 17th entry lies beyond the count passed to the reader. Its 77 would change if the reader
    // followed the file's 256 instead.
    RGBQUAD small[17] = {};
    small[16].rgbRed = 77;
    PaletteLoad load = ReadPaletteFile(file.data(), file.size(), small, 16);
    EXPECT_EQ(load.result, PaletteLoad::Read);
    EXPECT_TRUE(load.countMismatch) << "Warning: numcolors doesn't match";
    EXPECT_EQ(small[15].rgbRed, 240);
    EXPECT_EQ(small[16].rgbRed, 77) << "entries 0 to 15 only";

    // A short RIFF file: entries past its end keep their values.
    RGBQUAD kept[256] = {};
    kept[200].rgbGreen = 9;
    // 24 header bytes and 100 whole entries remain while the header still announces 256. Entry 99
    // is the last one present, with red 255 - 99 = 156.
    load = ReadPaletteFile(file.data(), 24 + 4 * 100, kept, 256);
    EXPECT_EQ(load.result, PaletteLoad::Read);
    EXPECT_EQ(kept[99].rgbRed, 156);
    EXPECT_EQ(kept[200].rgbGreen, 9);

    // JASC with CRLF lines; the alpha bytes stay.
    const auto jasc = BytesOf("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n1 2 3\r\n");
    // The fourth initializer is rgbReserved. JASC lines carry three numbers, so 70 must survive in
    // the last entry.
    RGBQUAD three[3] = {{0, 0, 0, 50}, {0, 0, 0, 60}, {0, 0, 0, 70}};
    load = ReadPaletteFile(jasc.data(), jasc.size(), three, 3);
    EXPECT_EQ(load.result, PaletteLoad::Read);
    EXPECT_FALSE(load.countMismatch);
    EXPECT_EQ(three[0].rgbRed, 255);
    EXPECT_EQ(three[1].rgbGreen, 128);
    EXPECT_EQ(three[2].rgbBlue, 3);
    EXPECT_EQ(three[2].rgbReserved, 70);

    // Too many colours and other contents change nothing.
    const auto many = BytesOf("JASC-PAL\n0100\n300\n1 1 1\n");
    RGBQUAD untouched[4] = {};
    EXPECT_EQ(ReadPaletteFile(many.data(), many.size(), untouched, 4).result, PaletteLoad::TooManyColours);
    std::vector<uint8_t> riffMany = WritePaletteFile(big, 4);
    // Bytes 22 and 23 hold the entry count, low byte first: 0x2C + 0x01 * 256 = 300. A count above
    // the table size alone is no refusal, as 256 into 16 was read above.
    riffMany[22] = 0x2C;
    riffMany[23] = 0x01; // 300
    EXPECT_EQ(ReadPaletteFile(riffMany.data(), riffMany.size(), untouched, 4).result, PaletteLoad::TooManyColours);
    const auto other = BytesOf("GIF89a");
    EXPECT_EQ(ReadPaletteFile(other.data(), other.size(), untouched, 4).result, PaletteLoad::Unknown);
    // The same table went through all three refused reads, so one check here covers them together.
    EXPECT_EQ(untouched[0].rgbRed, 0);

    // A true-colour picture's empty table: the counts differ, nothing is read.
    load = ReadPaletteFile(jasc.data(), jasc.size(), untouched, 0);
    // The file announces 3 colours against a table size of 0.
    EXPECT_TRUE(load.countMismatch);
}

} // namespace
