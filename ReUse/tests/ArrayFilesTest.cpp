/*
 * Runs the loaders for number arrays and the reader and writer for fixed-size records against real
 * files in a temporary folder. Files are prepared and inspected through host paths with WriteHost
 * and ReadHost, while the functions under test get the same files under Windows-style names from
 * W. Number loads are driven by a table of byte strings; the other tests cover missing and empty
 * files, partial records, whole replacement and refused writes.
 */
#include "ReUse/ArrayFiles.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/tests/HostFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ArrayFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the remove_all below clears what an
        // interrupted run with the same id left behind.
        root = fs::temp_directory_path() / ("arrayfiles_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a failed cleanup cannot turn a passed
        // test into an error.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Only the last separator is a backslash, so the functions under test have to resolve a mixed
    // path to the same file that root / name gives.
    std::string W(const std::string& name) const { return root.string() + "\\" + name; }

    fs::path root;
};

enum class Width { Byte, Int16, Int32 };

struct NumberCase {
    Width width;
    std::string bytes;
    std::vector<UINT> values;
};

class NumberArrays : public ArrayFilesTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberArrays, ReadWholeElementsAndAppend)
{
    const NumberCase& c = GetParam();
    WriteHost(root / "numbers", c.bytes);
    std::vector<UINT> got;
    if (c.width == Width::Byte) {
        CByteArray array;
        array.Add(0xAA);   // reading appends after what the array holds
        ASSERT_TRUE(LoadByteArrayFile(array, W("numbers").c_str()));
        ASSERT_EQ(array[0], 0xAA);
        for (INT_PTR i = 1; i < array.GetSize(); ++i)
            got.push_back(array[i]);
    } else {
        CUIntArray array;
        // The marker at index 0 must survive the load, which is why the comparison loop starts at
        // 1.
        array.Add(0xDEADBEEF);
        BOOL loaded = c.width == Width::Int16 ? LoadInt16ArrayFile(array, W("numbers").c_str())
                                              : LoadInt32ArrayFile(array, W("numbers").c_str());
        ASSERT_TRUE(loaded);
        ASSERT_EQ(array[0], 0xDEADBEEFu);
        for (INT_PTR i = 1; i < array.GetSize(); ++i)
            got.push_back(array[i]);
    }
    // Comparing whole vectors checks the count too: a tail byte wrongly taken for an element would
    // show up as an extra entry.
    EXPECT_EQ(got, c.values);
}

// Each string gets an explicit length because its bytes may include zeros, which would end a plain
// literal early. Elements are little-endian: FE FF reads as 0xFFFE, which is -2 and becomes
// 0xFFFFFFFE as a UINT.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberArrays,
    ::testing::Values(NumberCase{Width::Byte, std::string("\x00\x7F\xFF", 3), {0x00, 0x7F, 0xFF}},
                      // 16-bit values are sign-extended; a fifth byte is ignored.
                      NumberCase{Width::Int16, std::string("\x01\x00\xFE\xFF\x07", 5), {1, 0xFFFFFFFEu}},
                      NumberCase{Width::Int16, std::string("\xFF\x7F\x00\x80", 4), {0x7FFF, 0xFFFF8000u}},
                      NumberCase{Width::Int16, std::string("\x01", 1), {}},
                      // 32-bit values as they are; three tail bytes ignored.
                      NumberCase{Width::Int32, std::string("\x78\x56\x34\x12\xFF\xFF\xFF\xFF\x01\x02\x03", 11),
                                 {0x12345678u, 0xFFFFFFFFu}}));

TEST_F(ArrayFilesTest, MissingOrEmptyFilesLeaveTheArray)
{
    WriteHost(root / "empty", "");
    for (const char* name : {"empty", "missing"}) {
        SCOPED_TRACE(name);
        CByteArray bytes;
        bytes.Add(1);
        CUIntArray numbers;
        numbers.Add(2);
        EXPECT_FALSE(LoadByteArrayFile(bytes, W(name).c_str()));
        EXPECT_FALSE(LoadInt16ArrayFile(numbers, W(name).c_str()));
        EXPECT_FALSE(LoadInt32ArrayFile(numbers, W(name).c_str()));
        EXPECT_EQ(bytes.GetSize(), 1);
        EXPECT_EQ(numbers.GetSize(), 1);
    }
}

TEST_F(ArrayFilesTest, RecordFilesCountWholeRecords)
{
    const DWORD recordSize = 588;
    std::string file;
    for (int r = 0; r < 3; ++r)
        file += std::string(recordSize, static_cast<char>('a' + r));
    // The file is now 3 * 588 + 100 = 1864 bytes long, so three records fit and 100 bytes remain.
    file += std::string(100, 'z');   // a partial record
    WriteHost(root / "clips.bin", file);
    std::string firsts;
    EXPECT_EQ(ReadRecordArrayFile(W("clips.bin").c_str(), recordSize,
                                  [&](const BYTE* record) {
                                      firsts += static_cast<char>(record[0]);
                                      // Each record is filled with one letter, so equal first and
                                      // last bytes show that the record did not start or end
                                      // inside a neighbour.
                                      EXPECT_EQ(record[recordSize - 1], record[0]);
                                  }),
              3);
    EXPECT_EQ(firsts, "abc");
    EXPECT_EQ(ReadRecordArrayFile(W("missing").c_str(), recordSize, [](const BYTE*) { FAIL(); }), 0);
}

TEST_F(ArrayFilesTest, RecordFilesAreReplacedWhole)
{
    // The calls below spell the name in lower case, so the existing file must be found regardless
    // of case and keep its own spelling.
    WriteHost(root / "Medias.mlb", std::string(1000, 'x'));   // an older, longer array
    auto fill = [](DWORD index, BYTE* record) {
        record[0] = static_cast<BYTE>(index);
        record[1] = 0xEE;   // the rest stays zero
    };
    ASSERT_TRUE(WriteRecordArrayFile(W("medias.mlb").c_str(), 4, 3, fill));
    EXPECT_EQ(ReadHost(root / "Medias.mlb"), std::string("\x00\xEE\x00\x00\x01\xEE\x00\x00\x02\xEE\x00\x00", 12));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);   // no temporary left behind

    // A count of zero is a valid, empty array, unlike the record size of zero that the next test
    // expects to be refused.
    ASSERT_TRUE(WriteRecordArrayFile(W("medias.mlb").c_str(), 4, 0, fill));
    EXPECT_EQ(fs::file_size(root / "Medias.mlb"), 0u);
}

TEST_F(ArrayFilesTest, AFailedRecordWriteKeepsTheOldFile)
{
    WriteHost(root / "bin.dat", "old contents");
    ASSERT_TRUE(SetFileAttributesA(W("bin.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteRecordArrayFile(W("bin.dat").c_str(), 2, 2, [](DWORD, BYTE*) {}));
    EXPECT_EQ(ReadHost(root / "bin.dat"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);
    EXPECT_FALSE(WriteRecordArrayFile(W("no\\folder\\x.dat").c_str(), 2, 2, [](DWORD, BYTE*) {}));
    EXPECT_FALSE(WriteRecordArrayFile(W("x.dat").c_str(), 0, 2, [](DWORD, BYTE*) {}));
}

} // namespace
