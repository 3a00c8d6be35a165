/*
 * Checks the readers of enciphered program data against files made by the real build tool. Each
 * test writes plain bytes, lets the tool encipher them and reads the result back as text, picture
 * or cursor. Two forms occur: texts are enciphered whole with a trailer holding their length,
 * while pictures and cursors have only their start enciphered and keep their size. The tests also
 * require that reading leaves the stored file unchanged, and they pin down what each reader gives
 * for missing, short or damaged files.
 */
#include "ReUse/EncryptAppDataManager_VideoEditor.h"

#include "Platform/GdiPlus/tests/TestSupport.h"
#include "Platform/Window/Cursors.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

using testfiles::Bytes;
using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

namespace {

// The build tool's exit status for `encipher_data kind source destination`.
int Encipher(const char* kind, const CString& source, const CString& destination)
{
    // The tests expect 0 for success, 1 for a source that cannot be enciphered and 2 for a wrong
    // command line.
    return testfiles::RunTool({VM_ENCIPHER_DATA, kind, source.GetString(), destination.GetString()});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One monochrome image of side x side pixels: the bitmap info header, the
// colour table, the picture and mask rows (4 bytes each).
Bytes MonochromeImage(uint8_t side)
{
    // The height field holds twice the side because it counts the picture and the mask together.
    // The header is 40 bytes long, with one plane and one bit per pixel.
    Bytes info(40, 0);
    info[0] = 40, info[4] = side, info[8] = static_cast<uint8_t>(2 * side), info[12] = 1, info[14] = 1;
    // Black and white, each as blue, green, red and a reserved byte.
    info.insert(info.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    // Rows are padded to 4 bytes, which fits sides up to 32. A side of 32 gives 128 picture and
    // 128 mask bytes, so the image has 40 + 8 + 256 = 304 bytes.
    for (int i = 0; i < 8 * side; ++i)
        info.push_back(static_cast<uint8_t>(i < 4 * side ? i * 37 : 0xF0));
    return info;
}

// A cursor (type 2, hotspot (5, 7)) or icon (type 1) file of monochrome
// images of the given sides, in that order.
Bytes IconOrCursorFile(uint16_t type, std::initializer_list<uint8_t> sides)
{
    // The 6-byte file header: a reserved word, the type and the number of images, low byte first.
    Bytes b = {0, 0, static_cast<uint8_t>(type), 0, static_cast<uint8_t>(sides.size()), 0};
    // The first image follows the header and all 16-byte entries: at 22 for one image, which makes
    // a 32-pixel file 22 + 304 = 326 bytes long.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * sides.size());
    Bytes images;
    for (uint8_t side : sides) {
        const Bytes image = MonochromeImage(side);
        const uint32_t size = static_cast<uint32_t>(image.size());
        Bytes entry = {side, side, 2, 0};
        // The same four bytes mean the hotspot in a cursor file, but planes and bits per pixel in
        // an icon file.
        entry.insert(entry.end(), type == 2 ? std::initializer_list<uint8_t>{5, 0, 7, 0}
                                            : std::initializer_list<uint8_t>{1, 0, 1, 0});
        // Size first, then offset, each as four bytes with the lowest first.
        for (uint32_t v : {size, offset})
            for (int shift = 0; shift < 32; shift += 8)
                entry.push_back(static_cast<uint8_t>(v >> shift));
        b.insert(b.end(), entry.begin(), entry.end());
        images.insert(images.end(), image.begin(), image.end());
        // The next image lies directly behind this one.
        offset += size;
    }
    b.insert(b.end(), images.begin(), images.end());
    return b;
}

// A 32 x 32 monochrome cursor file with its hotspot at (5, 7): 326 bytes.
Bytes CursorFile() { return IconOrCursorFile(2, {32}); }

// Keeps GDI+ running around each test, as the picture tests need it, and offers one way to make a
// data file with the real tool.
class ProgramData : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

    // The source enciphered by the build tool into name; its bytes.
    Bytes MakeDataFile(const char* kind, const Bytes& plain, const std::string& name)
    {
        // The plain source stays beside the result under the name with .src added. A failed run is
        // reported here and the test goes on with whatever the file holds.
        WriteBytes(m_folder.File(name + ".src"), plain);
        EXPECT_EQ(0, Encipher(kind, m_folder.File(name + ".src"), m_folder.File(name)));
        return ReadBytes(m_folder.File(name));
    }

    TempFolder m_folder;
    ULONG_PTR m_token = 0;
};

// Splitting keeps what lies around the delimiters: a delimiter at the end gives an empty last
// part, and a text without one comes back as a single part.
TEST_F(ProgramData, TextsFromTheToolReadBackAsParts)
{
    struct Case {
        std::string plain;
        const char* delimiter;
        std::vector<std::string> parts;
    } cases[] = {
        {"a\r\nb", "\r\n", {"a", "b"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
        {"one\r\n\r\ntwo\r\nthree", "\r\n\r\n", {"one", "two\r\nthree"}},
        {std::string(40, 'x'), "\r\n", {std::string(40, 'x')}},
    };
    for (const Case& c : cases) {
        const Bytes stored = MakeDataFile("text", Text(c.plain), "text.dat");
        // Whole-file form: padded blocks, then the plain length and four zeros.
        ASSERT_EQ((c.plain.size() + 15) / 16 * 16 + 8, stored.size()) << c.plain;
        // The length sits 8 bytes before the end. A text of 4 bytes is stored as 16 + 8 = 24, one
        // of 40 as 48 + 8 = 56, so the padding can be cut off again.
        EXPECT_EQ(int32_t(c.plain.size()), testfiles::I32At(stored, stored.size() - 8));
        EXPECT_NE(Text(c.plain), Bytes(stored.begin(), stored.begin() + c.plain.size()));

        CStringArray parts;
        // An entry put in beforehand shows that parts are appended and the array is not cleared,
        // hence the index shifted by one below.
        parts.Add("kept");
        EXPECT_TRUE(ReadEncryptedTextLines(m_folder.File("text.dat"), c.delimiter, parts));
        ASSERT_EQ(c.parts.size() + 1, size_t(parts.GetSize())) << c.plain;
        EXPECT_EQ(CString("kept"), parts[0]);
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(CString(c.parts[i].c_str()), parts[int(i) + 1]) << c.plain << " part " << i;
        EXPECT_EQ(stored, ReadBytes(m_folder.File("text.dat"))) << "the file is only read";
    }
}

TEST_F(ProgramData, EmptyMissingOrDamagedTextsGiveNothing)
{
    // Only a trailer with length 0 and no blocks before it.
    WriteBytes(m_folder.File("empty.dat"), Bytes(8, 0));
    Bytes damaged = MakeDataFile("text", Text("hello"), "damaged.dat");
    // One byte less, and the size is no longer whole blocks plus the 8-byte trailer.
    damaged.pop_back();
    WriteBytes(m_folder.File("damaged.dat"), damaged);
    for (const char* name : {"empty.dat", "damaged.dat", "missing.dat"}) {
        CString text = "before";
        EXPECT_FALSE(ReadEncryptedText(m_folder.File(name), text)) << name;
        // A failed read leaves the caller's text as it was.
        EXPECT_EQ(CString("before"), text) << name;
        CStringArray parts;
        // TRUE even for a missing file: only the number of parts tells a caller that nothing was
        // read.
        EXPECT_TRUE(ReadEncryptedTextLines(m_folder.File(name), "\r\n", parts));
        EXPECT_EQ(0, parts.GetSize()) << name;
        EXPECT_FALSE(DecryptDataFileToFile(m_folder.File(name), m_folder.File("out.tmp"))) << name;
    }
}

// The output is compared byte for byte, so line ends must survive and neither padding nor trailer
// may get into the plain file.
TEST_F(ProgramData, DecryptDataFileToFileWritesThePlainText)
{
    MakeDataFile("text", Text("<devices>\r\n</devices>\r\n"), "devices.dat");
    ASSERT_TRUE(DecryptDataFileToFile(m_folder.File("devices.dat"), m_folder.File("devices.dat.tmp")));
    EXPECT_EQ(Text("<devices>\r\n</devices>\r\n"), ReadBytes(m_folder.File("devices.dat.tmp")));
}

// Whole blocks of 16 bytes are enciphered, up to 288 bytes: 100 gives 6 blocks, 96 bytes; 287
// gives 17 blocks, 272; and 1000 stops at 288.
TEST_F(ProgramData, TheToolEnciphersOnlyThePictureStart)
{
    struct Case {
        size_t size;
        size_t enciphered;
    } cases[] = {{16, 16}, {100, 96}, {287, 272}, {288, 288}, {1000, 288}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.enciphered, EncipheredImageRange(DWORD(c.size)));
        Bytes plain(c.size);
        // The factor is odd, so the pattern repeats only after 256 bytes and a shifted tail would
        // be noticed.
        for (size_t i = 0; i < c.size; ++i)
            plain[i] = uint8_t(i * 7 + 1);
        const Bytes stored = MakeDataFile("image", plain, "range.dat");
        ASSERT_EQ(c.size, stored.size());
        EXPECT_NE(Bytes(plain.begin(), plain.begin() + 16), Bytes(stored.begin(), stored.begin() + 16));
        EXPECT_EQ(Bytes(plain.begin() + c.enciphered, plain.end()),
                  Bytes(stored.begin() + c.enciphered, stored.end()))
            << c.size << ": the rest stays plain";
    }
    // Below one block there is nothing to encipher, and the tool refuses such a source instead of
    // copying it.
    EXPECT_EQ(0u, EncipheredImageRange(15));
    WriteBytes(m_folder.File("short.src"), Bytes(15, 1));
    EXPECT_EQ(1, Encipher("image", m_folder.File("short.src"), m_folder.File("short.dat")));
    // A kind the tool does not know counts as a wrong command line, not as a bad source.
    EXPECT_EQ(2, Encipher("sound", m_folder.File("short.src"), m_folder.File("short.dat")));
}

// One run of the tool over several pairs, as the build enciphers its drawn
// pictures: each destination as a run of its own makes it; a failing pair
// ends the run with the pairs before it done, and an unpaired source is a
// wrong command line.
TEST_F(ProgramData, OneRunEnciphersEachPairAsItsOwnRunDoes)
{
    // The sizes cover both cases: 300 passes the limit of 288, while 40 has 32 bytes enciphered
    // and 8 left plain.
    Bytes first(300), second(40);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = uint8_t(i * 3 + 2);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = uint8_t(i * 5 + 9);
    WriteBytes(m_folder.File("first.src"), first);
    WriteBytes(m_folder.File("second.src"), second);
    WriteBytes(m_folder.File("short.src"), Bytes(15, 1));
    const std::string src1 = m_folder.File("first.src").GetString(), src2 = m_folder.File("second.src").GetString();
    const std::string out1 = m_folder.File("first.dat").GetString(), out2 = m_folder.File("second.dat").GetString();
    ASSERT_EQ(0, testfiles::RunTool({VM_ENCIPHER_DATA, "image", src1, out1, src2, out2}));
    // Comparing two runs works only because the same bytes are enciphered the same way each time.
    EXPECT_EQ(MakeDataFile("image", first, "first-alone.dat"), ReadBytes(CString(out1.c_str())));
    EXPECT_EQ(MakeDataFile("image", second, "second-alone.dat"), ReadBytes(CString(out2.c_str())));

    const std::string shortSource = m_folder.File("short.src").GetString();
    const std::string again = m_folder.File("again.dat").GetString(), never = m_folder.File("never.dat").GetString();
    // The short source stands in the middle, so one run shows both the pair finished before it and
    // the pair never reached after it.
    EXPECT_EQ(1, testfiles::RunTool({VM_ENCIPHER_DATA, "image", src1, again, shortSource,
                                     m_folder.File("short.dat").GetString(), src2, never}));
    EXPECT_TRUE(std::filesystem::exists(again));
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(2, testfiles::RunTool({VM_ENCIPHER_DATA, "image", src1, again, src2}));
}

TEST_F(ProgramData, PicturesLoadWithoutChangingTheFile)
{
    auto picture = gdiplus_test::TestPicture(40, 30, PixelFormat24bppRGB, false);
    CLSID bmp = gdiplus_test::EncoderFor(u"image/bmp");
    ASSERT_EQ(Gdiplus::Ok, picture->Save(gdiplus_test::Wide(m_folder.File("p.bmp").GetString()).c_str(), &bmp));
    // The file has to fill the whole enciphered range. 40 x 30 pixels of 3 bytes are 3600 bytes
    // before any header.
    ASSERT_GE(ReadBytes(m_folder.File("p.bmp")).size(), 288u);
    const Bytes stored = MakeDataFile("image", ReadBytes(m_folder.File("p.bmp")), "picture.dat");
    // Read-only for its owner, so a loader that deciphered the file in place would normally fail
    // to open it.
    testfiles::fs::permissions(m_folder.Path() / "picture.dat", testfiles::fs::perms::owner_read);

    std::unique_ptr<Gdiplus::Image> loaded(LoadEncryptedImage(m_folder.File("picture.dat")));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(Gdiplus::Ok, loaded->GetLastStatus());
    EXPECT_EQ(40u, loaded->GetWidth());
    EXPECT_EQ(30u, loaded->GetHeight());
    EXPECT_EQ(stored, ReadBytes(m_folder.File("picture.dat")));

    // Not a picture: a failed image object, the file as it was.
    const Bytes other = MakeDataFile("image", Bytes(100, 0x55), "other.dat");
    std::unique_ptr<Gdiplus::Image> failed(LoadEncryptedImage(m_folder.File("other.dat")));
    // Two kinds of failure: content that is no picture gives an object with a bad status, while a
    // file shorter than one block gives null. Callers have to check for both.
    ASSERT_NE(nullptr, failed);
    EXPECT_NE(Gdiplus::Ok, failed->GetLastStatus());
    EXPECT_EQ(other, ReadBytes(m_folder.File("other.dat")));

    WriteBytes(m_folder.File("tiny.dat"), Bytes(15, 0x55));
    EXPECT_EQ(nullptr, LoadEncryptedImage(m_folder.File("tiny.dat")));
    EXPECT_EQ(Bytes(15, 0x55), ReadBytes(m_folder.File("tiny.dat")));
}

TEST_F(ProgramData, CursorsLoadWithoutChangingTheFile)
{
    const Bytes stored = MakeDataFile("image", CursorFile(), "cursor.dat");
    HCURSOR cursor = LoadEncryptedCursor(m_folder.File("cursor.dat"));
    ASSERT_NE(nullptr, cursor);
    EXPECT_EQ(stored, ReadBytes(m_folder.File("cursor.dat")));
    // The copy is a cursor of its own, with its own handle, and each of the two is destroyed
    // separately.
    HCURSOR copy = CopyIcon(cursor);
    EXPECT_NE(nullptr, copy);
    EXPECT_NE(cursor, copy);
    EXPECT_TRUE(DestroyCursor(copy));
    EXPECT_TRUE(DestroyCursor(cursor));

    // The plain cursor file itself is no data file; a picture is no cursor.
    WriteBytes(m_folder.File("plain.dat"), CursorFile());
    // Deciphering bytes that were never enciphered spoils the cursor's header, so the load gives
    // null.
    EXPECT_EQ(nullptr, LoadEncryptedCursor(m_folder.File("plain.dat")));
    Bytes truncated = CursorFile();
    // The entry still promises 304 bytes of image at offset 22, but the file now ends at 200.
    truncated.resize(200);
    MakeDataFile("image", truncated, "truncated.dat");
    EXPECT_EQ(nullptr, LoadEncryptedCursor(m_folder.File("truncated.dat")));
    EXPECT_EQ(nullptr, CopyIcon(nullptr));
}

// The loader accepts cursor and icon files and, with several images, takes the one of the system
// cursor size, wherever it stands in the file.
TEST_F(ProgramData, CursorsLoadInEveryFormOfTheCursorLoader)
{
    struct Case {
        Bytes plain;
        int width;
        // For an icon this is half the side, 16 for 32 and 8 for 16. The 1, 1 in the icon's entry
        // must not be taken for a hotspot.
        POINT hotspot;
    } cases[] = {
        {IconOrCursorFile(2, {32}), 32, {5, 7}},
        {IconOrCursorFile(2, {16, 32}), 32, {5, 7}},   // the image of the system cursor size
        {IconOrCursorFile(1, {32}), 32, {16, 16}},     // an icon file: hotspot in the centre
        {IconOrCursorFile(1, {16}), 16, {8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Each case overwrites the same file, so the stored bytes compared below are those of the
        // current case.
        const Bytes stored = MakeDataFile("image", c.plain, "cursor.dat");
        HCURSOR cursor = LoadEncryptedCursor(m_folder.File("cursor.dat"));
        ASSERT_NE(nullptr, cursor);
        EXPECT_EQ(stored, ReadBytes(m_folder.File("cursor.dat")));
        std::shared_ptr<const CursorPicture> picture = GetCursorPicture(cursor);
        ASSERT_NE(nullptr, picture);
        EXPECT_EQ(c.width, picture->width);
        EXPECT_EQ(c.hotspot.x, picture->hotspot.x);
        EXPECT_EQ(c.hotspot.y, picture->hotspot.y);
        EXPECT_TRUE(DestroyCursor(cursor));
    }
}

} // namespace
