// The device-independent bitmap holder: layout, palette, BMP files written
// and read back (and read by ImageMagick), drawing, and LoadBmp fed
// truncated and mutated files.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/ImageSpecial/ImgCenterDib.h"
#include "ReUse/ImageSpecial/tests/TransitionFixture.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace transitiontest;

namespace {

// Writes the value at bytes[at] to bytes[at + 3], lowest byte first as BMP headers store it: 1078
// (0x436) becomes 0x36, 0x04, 0, 0. The index is not checked, so the buffer must already reach at
// + 4.
void StoreLittle32(testfiles::Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t k = 0; k < 4; ++k)
        bytes[at + k] = BYTE(value >> (8 * k));
}

// The recording lambda captures nothing, so the list has to be reachable without an object; a
// function-local static gives it that.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

class ImgCenterDibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a test, so messages from the test before must go before the recorder
        // is installed.
        Reports().clear();
        CImgCenterDib::SetErrorReporter([](const char* text) { Reports().push_back(text); });
    }
    // Taking the recorder out matters to the message box test below, which installs none and
    // expects the holder's own reporter.
    void TearDown() override { CImgCenterDib::SetErrorReporter(nullptr); }
    std::string File(const char* name) { return (folder.Path() / name).string(); }
    testfiles::TempFolder folder{"imgcenterdib"};
};

// An 8-bit bitmap with a grey ramp table and a diagonal pattern.
struct Paletted {
    // RGBQUAD starts with blue, so entry 10 is blue 10, green 245, red 5. The channels differ
    // there, and a swap of red and blue shows up in the palette check.
    std::vector<RGBQUAD> table = std::vector<RGBQUAD>(256);
    std::vector<BYTE> bits;
    int width = 13, height = 7;
    Paletted()
    {
        for (int k = 0; k < 256; ++k)
            table[size_t(k)] = RGBQUAD{BYTE(k), BYTE(255 - k), BYTE(k / 2), 0};
        // 13 bytes of pixels round up to a row of 16, so the block is 16 * 7 = 112 bytes. The
        // three padding bytes per row stay 0, which lets the round trip compare whole rows with
        // memcmp.
        const int row = CImgCenterDib::RowBytes(width, 8);
        bits.assign(size_t(row) * height, 0);
        // The largest value is 12 * 16 + 6 = 198, so nothing wraps, and with y below 16 no two
        // pixels share a value: a shifted row or column cannot go unnoticed.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[size_t(y) * row + x] = BYTE(x * 16 + y);
    }
};

TEST_F(ImgCenterDibTest, RowsTablesAndPalettes)
{
    // Rows round up to whole 32-bit units: 9 pixels of 4 bits are 36 bits, hence 64 bits or 8
    // bytes; 10 pixels of 24 bits are 240 bits, hence 256 bits or 32 bytes.
    EXPECT_EQ(CImgCenterDib::RowBytes(9, 4), 8);
    EXPECT_EQ(CImgCenterDib::RowBytes(10, 24), 32);
    // Widths whose bits pass 32 bits count in 64.
    EXPECT_EQ(CImgCenterDib::RowBytes(1769340933, 24), int64_t(5308022800));
    EXPECT_EQ(CImgCenterDib::RowBytes(INT32_MAX, 32), int64_t(8589934588));
    // The last pair is a bit count that BMP does not know; it yields 0 just as the depths without
    // a table do.
    const std::pair<int, int> entries[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}, {7, 0}};
    for (const auto& [bits, count] : entries)
        EXPECT_EQ(CImgCenterDib::GetColorEntryCount(bits), count) << bits;

    std::vector<BYTE> pixels(size_t(32) * 3, 0x11);
    CImgCenterDib rgb(10, 3, 24, nullptr, pixels.data());
    // The block starts with the 40-byte information header. Without a colour table the pixels
    // follow it directly; with 256 entries of 4 bytes they start 1024 bytes later, as checked
    // below.
    EXPECT_EQ(rgb.m_pBits - rgb.m_pBlock, 40);
    EXPECT_EQ(rgb.m_pColorTable, nullptr);
    EXPECT_EQ(rgb.m_hPalette, nullptr);
    EXPECT_EQ(rgb.GetDimensions().cx, 10);

    Paletted p;
    CImgCenterDib indexed(p.width, p.height, 8, p.table.data(), p.bits.data());
    EXPECT_EQ(indexed.m_pBits - indexed.m_pBlock, 40 + 1024);
    ASSERT_NE(indexed.m_hPalette, nullptr);
    // PALETTEENTRY starts with red and RGBQUAD with blue, so the conversion must move channels,
    // not copy bytes. Entry 200 has green 255 - 200 = 55.
    PALETTEENTRY got[256];
    ASSERT_EQ(GetPaletteEntries(indexed.m_hPalette, 0, 256, got), 256u);
    EXPECT_EQ(got[10].peRed, p.table[10].rgbRed);
    EXPECT_EQ(got[10].peBlue, p.table[10].rgbBlue);
    EXPECT_EQ(got[200].peGreen, 55);

    CImgCenterDib empty;
    EXPECT_EQ(empty.GetDimensions().cx, 0);
    TargetSurface target(4, 4);
    EXPECT_FALSE(empty.Draw(target.Dc(), 0, 0, 4, 4));
}

TEST_F(ImgCenterDibTest, EightBitFileRoundTripAndImageMagickReadsIt)
{
    Paletted p;
    CImgCenterDib indexed(p.width, p.height, 8, p.table.data(), p.bits.data());
    const std::string path = File("indexed.bmp");
    ASSERT_TRUE(indexed.SaveBmp(path.c_str()));
    const testfiles::Bytes bytes = testfiles::ReadBytes(CString(path.c_str()));
    // 14 bytes of file header, 40 of information header, 1024 of colour table and 16 * 7 of
    // pixels: 1190 bytes.
    ASSERT_EQ(bytes.size(), size_t(14 + 40 + 1024 + CImgCenterDib::RowBytes(13, 8) * 7));
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2] | bytes[3] | bytes[4] | bytes[5], 0); // the file size field stays 0
    // The pixel offset field at byte 10 is 14 + 40 + 1024 = 1078, read here from its two low
    // bytes.
    EXPECT_EQ(bytes[10] | (bytes[11] << 8), 1078);

    CImgCenterDib back;
    ASSERT_TRUE(back.LoadBmp(path.c_str()));
    EXPECT_EQ(back.m_nWidth, 13);
    EXPECT_EQ(back.m_nHeight, 7);
    EXPECT_EQ(back.m_nColorEntries, 256);
    EXPECT_EQ(std::memcmp(back.m_pColorTable, p.table.data(), 1024), 0);
    EXPECT_EQ(std::memcmp(back.m_pBits, p.bits.data(), p.bits.size()), 0);
    ASSERT_NE(back.m_hPalette, nullptr);

    const auto identify = testfiles::RunToolCapturing({"identify", "-format", "%w %h", path}, STDOUT_FILENO);
    // identify reads the size; it exits with 1 only to warn that the file
    // size field (kept 0) does not match the file.
    EXPECT_TRUE(identify.status == 0 || identify.status == 1) << identify.status;
    EXPECT_EQ(identify.text, "13 7");

    // A 24-bit file: no table, no palette, bits right after the header.
    std::vector<BYTE> rows(size_t(CImgCenterDib::RowBytes(5, 24)) * 2, 0);
    rows[0] = 0x30, rows[1] = 0x20, rows[2] = 0x10; // bottom row, first pixel: blue, green, red
    CImgCenterDib rgb(5, 2, 24, nullptr, rows.data());
    const std::string rgbPath = File("rgb.bmp");
    ASSERT_TRUE(rgb.SaveBmp(rgbPath.c_str()));
    CImgCenterDib rgbBack;
    ASSERT_TRUE(rgbBack.LoadBmp(rgbPath.c_str()));
    EXPECT_EQ(rgbBack.m_pBits - rgbBack.m_pBlock, 40);
    EXPECT_EQ(rgbBack.m_pColorTable, nullptr);
    EXPECT_EQ(rgbBack.m_hPalette, nullptr);
    // The first stored row is the lowest on screen, so in a picture two rows high its first pixel
    // is looked for at y = 1.
    TargetSurface target(5, 2);
    ASSERT_TRUE(rgbBack.Draw(target.Dc(), 0, 0, 5, 2));
    EXPECT_EQ(target.At(0, 1), 0x00102030u); // bottom-up rows
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ImgCenterDibTest, EmptyHoldersAndForeignFiles)
{
    CImgCenterDib empty;
    const std::string path = File("empty.bmp");
    EXPECT_FALSE(empty.SaveBmp(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A missing file fails without a message.
    EXPECT_FALSE(empty.LoadBmp(File("missing.bmp").c_str()));
    EXPECT_TRUE(Reports().empty());
    // Any other first two bytes than "BM": "Read error" and an empty holder.
    Paletted p;
    // The holder starts with a valid picture, so the null block at the end proves that a failed
    // load also drops what was held before.
    CImgCenterDib held(p.width, p.height, 8, p.table.data(), p.bits.data());
    ASSERT_TRUE(held.SaveBmp(path.c_str()));
    testfiles::Bytes bytes = testfiles::ReadBytes(CString(path.c_str()));
    bytes[0] = 'P';
    const std::string foreign = File("foreign.bmp");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before LoadBmp opens it.
    std::ofstream(foreign, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(held.LoadBmp(foreign.c_str()));
    EXPECT_EQ(Reports(), std::vector<std::string>({"Read error"}));
    EXPECT_EQ(held.m_pBlock, nullptr);
    EXPECT_EQ(held.GetDimensions().cx, 0);
}

TEST_F(ImgCenterDibTest, SizesWhoseProductPassesSixtyFourBitsAreRefused)
{
    // Sixty bytes: the two headers and six more, claiming 1769340933 x
    // 1818586468 pixels of 24 bits (rows of 5308022800 bytes). Taken once,
    // it made SaveBmp copy from past the 46 bytes held.
    testfiles::Bytes bytes(60, 0);
    // Byte 10 holds the pixel offset, 14 the header size, 18 the width, 22 the height, 26 the
    // planes and 28 the bit count. Rows times height is about 9.65e18, above the signed 64-bit
    // limit of about 9.22e18, so a size check that multiplies first could wrap.
    bytes[0] = 'B';
    bytes[1] = 'M';
    StoreLittle32(bytes, 10, 54);
    StoreLittle32(bytes, 14, 40);
    StoreLittle32(bytes, 18, 1769340933);
    StoreLittle32(bytes, 22, 1818586468);
    bytes[26] = 1;
    bytes[28] = 24;
    const std::string path = File("claims.bmp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CImgCenterDib dib;
    EXPECT_FALSE(dib.LoadBmp(path.c_str()));
    EXPECT_EQ(dib.m_pBlock, nullptr);
    EXPECT_EQ(Reports(), std::vector<std::string>({"Read error"}));
    EXPECT_FALSE(dib.SaveBmp(File("copy.bmp").c_str()));
    EXPECT_FALSE(std::filesystem::exists(File("copy.bmp")));

    // Creating from sizes whose block passes 32 bits fails the same way.
    const BYTE pixel[4] = {};
    // The source is only four bytes long, so Create has to refuse before it copies. The last call
    // is the closest to the limit: 65536 * 4 * 8192 is 2^31, one more than a signed 32-bit number
    // holds.
    EXPECT_FALSE(dib.Create(1769340933, 1818586468, 24, nullptr, pixel));
    EXPECT_FALSE(dib.Create(INT32_MAX, INT32_MAX, 32, nullptr, pixel));
    EXPECT_FALSE(dib.Create(65536, 8192, 32, nullptr, pixel));
    EXPECT_EQ(dib.m_pBlock, nullptr);
}

// Not a fixture test, because the fixture's recorder would take the message before a box could
// open.
TEST(ImgCenterDibMessages, ReadErrorsGoToTheUserInAMessageBox)
{
    // The holder's own reporter: the class library's message box with OK.
    WindowTestDriver driver;
    DialogDriver boxes(driver);
    // The answer is set beforehand because the box opens inside LoadBmp.
    boxes.AnswerMessageBox(IDOK);
    testfiles::TempFolder folder{"imgcenterdib-box"};
    const std::string path = (folder.Path() / "text.bmp").string();
    std::ofstream(path, std::ios::binary) << "PK not a bitmap, but long enough to hold both headers of one .....";
    CImgCenterDib dib;
    EXPECT_FALSE(dib.LoadBmp(path.c_str()));
    EXPECT_EQ(boxes.LastMessageBoxText(), "Read error");
}

// Three rounds share one loader: named changes with a known verdict, shortened files, and single
// changed header bytes. The last two have no expected verdict; there the loader's own checks are
// the test.
TEST_F(ImgCenterDibTest, TruncatedAndMutatedFilesAreRefusedOrReadInBounds)
{
    Paletted p;
    CImgCenterDib indexed(p.width, p.height, 8, p.table.data(), p.bits.data());
    const std::string path = File("source.bmp");
    ASSERT_TRUE(indexed.SaveBmp(path.c_str()));
    const testfiles::Bytes good = testfiles::ReadBytes(CString(path.c_str()));
    const std::string probe = File("probe.bmp");
    // Writes the bytes to the probe file, loads them into a fresh holder and checks the rule for
    // either outcome: an accepted picture fits in the file, a refused one leaves no block.
    auto load = [&](const testfiles::Bytes& bytes) {
        std::ofstream(probe, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CImgCenterDib dib;
        const BOOL ok = dib.LoadBmp(probe.c_str());
        if (ok) {
            // Whatever was accepted lies inside the file: touch every pixel byte.
            const size_t pixelBytes = size_t(CImgCenterDib::RowBytes(dib.m_nWidth, dib.m_nBitCount)) * dib.m_nHeight;
            EXPECT_LE(14 + 40 + size_t(dib.m_nColorEntries) * 4 + pixelBytes, bytes.size());
            // Reading the whole pixel range gives a memory checker the chance to report a block
            // shorter than the header fields claim.
            unsigned sum = 0;
            for (size_t k = 0; k < pixelBytes; ++k)
                sum += dib.m_pBits[k];
            (void)sum;
        } else {
            EXPECT_EQ(dib.m_pBlock, nullptr);
        }
        return ok;
    };
    // The source is 13 x 7 at 8 bits, 1190 bytes. At 32 bits it needs 54 + 52 * 7 = 418 bytes and
    // at 4 bits 54 + 64 + 8 * 7 = 174, so both still fit and are accepted.
    struct Row {
        const char* what;
        std::function<void(testfiles::Bytes&)> change;
        bool accepted;
    } rows[] = {
        {"as written", [](testfiles::Bytes&) {}, true},
        {"shorter than the headers", [](testfiles::Bytes& b) { b.resize(53); }, false},
        {"colour table cut", [](testfiles::Bytes& b) { b.resize(54 + 512); }, false},
        {"last row cut", [](testfiles::Bytes& b) { b.resize(b.size() - 1); }, false},
        {"longer information header", [](testfiles::Bytes& b) { b[14] = 124; }, false},
        {"compressed", [](testfiles::Bytes& b) { b[30] = 1; }, false},
        {"bit count 7", [](testfiles::Bytes& b) { b[28] = 7; }, false},
        {"bit count 32 (no table, fewer rows)", [](testfiles::Bytes& b) { b[28] = 32; }, true},
        {"negative height", [](testfiles::Bytes& b) { b[25] = 0xFF; }, false},
        {"huge width", [](testfiles::Bytes& b) { b[21] = 0x7F; }, false},
        {"width 0", [](testfiles::Bytes& b) { b[18] = 0; }, false},
        {"bit count 4 (smaller rows)", [](testfiles::Bytes& b) { b[28] = 4; }, true},
        {"rows whose bytes pass 64 bits",
         [](testfiles::Bytes& b) {
             StoreLittle32(b, 18, 1769340933);
             StoreLittle32(b, 22, 1818586468);
             b[28] = 24;
         },
         false},
        {"rows that pass the file by one byte",
         [](testfiles::Bytes& b) { StoreLittle32(b, 22, uint32_t((b.size() - 54 - 1024) / 16 + 1)); }, false},
        {"one row more with the file one row longer",
         [](testfiles::Bytes& b) {
             // With 16 more bytes the file is 1206 long, exactly 54 + 1024 + 8 * 16, so eight rows
             // are accepted. The row before claims the same eight rows without the extra bytes and
             // is refused.
             b.resize(b.size() + 16);
             StoreLittle32(b, 22, 8);
         },
         true},
    };
    for (const Row& row : rows) {
        testfiles::Bytes bytes = good;
        row.change(bytes);
        EXPECT_EQ(load(bytes) != 0, row.accepted) << row.what;
    }
    // Lengths up to 80 are tried one by one, since that is where both headers end and the table
    // begins; beyond that, steps of 97 are enough.
    for (size_t length = 0; length < good.size(); length += (length < 80 ? 1 : 97))
        load(testfiles::Bytes(good.begin(), good.begin() + long(length)));
    // Covers the 54 header bytes and the first six of the colour table, each set to 0, to 0xFF and
    // to one more than its value, which wraps from 0xFF to 0.
    for (size_t at = 0; at < 60; ++at)
        for (BYTE value : {BYTE(0), BYTE(0xFF), BYTE(good[at] + 1)}) {
            testfiles::Bytes bytes = good;
            bytes[at] = value;
            load(bytes);
        }
    // Every refusal said "Read error".
    for (const std::string& r : Reports())
        EXPECT_EQ(r, "Read error");
}

} // namespace
