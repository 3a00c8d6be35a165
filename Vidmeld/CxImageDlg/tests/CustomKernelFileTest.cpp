// The custom kernel file: a 3 x 3 kernel saved as the 131 bytes of an array
// written here, the signature check, a file that ends early, and a save
// that fails part-way keeping the old file. The kernel and palette loaders
// read no more of a chosen file than their formats can hold.
#include "Vidmeld/CxImageDlg/CustomKernelFile.h"
#include "Vidmeld/CxImageDlg/PaletteFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace testfiles;

namespace {

CustomKernel Sharpen3()
{
    CustomKernel kernel;
    kernel.size = 3;
    kernel.bias = 0;
    kernel.divisor = 7;
    for (int i = 0; i < 25; ++i)
        kernel.weights[i] = i; // the outer ring too
    kernel.weights[12] = -15;
    return kernel;
}

TEST(CustomKernelFileTest, SavesTheWholeGridAsItsBytes)
{
    std::vector<uint8_t> expected = {'C', 'x', 'I', 'm', 'a', 'g', 'e', 'C', 'u', 's', 't', 'o', 'm', 'K',
                                     'e', 'r', 'n', 'e', 'l', 3,   0,   0,   0,   0,   0,   0,   0,   7,
                                     0,   0,   0};
    for (int i = 0; i < 25; ++i) {
        const int32_t value = i == 12 ? -15 : i;
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(uint8_t(uint32_t(value) >> shift));
    }
    ASSERT_EQ(expected.size(), 131u);
    TempFolder folder;
    ASSERT_TRUE(SaveCustomKernelFile(folder.File("k.dat"), Sharpen3()));
    EXPECT_EQ(ReadBytes(folder.File("k.dat")), expected);

    CustomKernel back;
    EXPECT_EQ(LoadCustomKernelFile(folder.File("k.dat"), back), KernelFileResult::Read);
    EXPECT_EQ(WriteCustomKernel(back), expected);
}

TEST(CustomKernelFileTest, SignatureAndShortFiles)
{
    const std::vector<uint8_t> whole = WriteCustomKernel(Sharpen3());
    CustomKernel kernel;
    kernel.weights[0] = 99;
    // Not the signature (one letter off, or too short): nothing changes.
    std::vector<uint8_t> wrong = whole;
    wrong[3] = 'X';
    EXPECT_FALSE(ReadCustomKernel(wrong.data(), wrong.size(), kernel));
    EXPECT_FALSE(ReadCustomKernel(whole.data(), 18, kernel));
    EXPECT_EQ(kernel.size, 5);
    // The signature alone keeps the grid; up to the divisor fills three fields.
    EXPECT_TRUE(ReadCustomKernel(whole.data(), 19, kernel));
    EXPECT_EQ(kernel.size, 5);
    EXPECT_EQ(kernel.weights[0], 99);
    EXPECT_TRUE(ReadCustomKernel(whole.data(), 33, kernel));
    EXPECT_EQ(kernel.size, 3);
    EXPECT_EQ(kernel.divisor, 7);
    EXPECT_EQ(kernel.weights[0], 99) << "a part of a weight is not read";

    TempFolder folder;
    std::ofstream(folder.File("empty.dat").GetString(), std::ios::binary).close();
    EXPECT_EQ(LoadCustomKernelFile(folder.File("empty.dat"), kernel), KernelFileResult::Unknown);
    EXPECT_EQ(LoadCustomKernelFile(folder.File("missing.dat"), kernel), KernelFileResult::Unreadable);
}

TEST(CustomKernelFileTest, AFailedSaveKeepsTheOldFile)
{
    TempFolder folder;
    const CString path = folder.File("k.dat");
    std::ofstream(path.GetString(), std::ios::binary) << "old";
    const int result = RunInChild([&] { return SaveCustomKernelFile(path, Sharpen3()) ? 1 : 0; }, 100, 20);
    EXPECT_EQ(result, 0) << "the save reports the failure";
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A large file (sparse: 256 MB that take no room) chosen as a kernel or a
// palette, with and without the format's signature at its start: the
// loader takes no more memory than its format can fill.
TEST(BoundedLoaderTest, ALargeChosenFileIsReadNoFurtherThanItsFormatHolds)
{
    struct Row {
        const char* name;
        std::string signature;
        std::function<int(const CString&)> load;
        int junkResult, signedResult;
        size_t bound;
    };
    const Row rows[] = {
        {"kernel", "CxImageCustomKernel",
         [](const CString& path) {
             CustomKernel kernel;
             return int(LoadCustomKernelFile(path, kernel));
         },
         int(KernelFileResult::Unknown), int(KernelFileResult::Read), kCustomKernelFileSize},
        {"RIFF palette", "RIFF",
         [](const CString& path) {
             RGBQUAD palette[256] = {};
             return int(LoadPaletteFile(path, palette, 256).result);
         },
         int(PaletteLoad::Unknown), int(PaletteLoad::Read), kPaletteFileLimit},
        {"JASC palette", "JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n",
         [](const CString& path) {
             RGBQUAD palette[256] = {};
             return int(LoadPaletteFile(path, palette, 256).result);
         },
         int(PaletteLoad::Unknown), int(PaletteLoad::Read), kPaletteFileLimit},
    };
    TempFolder folder;
    const CString path = folder.File("large.dat");
    for (const Row& row : rows) {
        for (const bool signed_ : {false, true}) {
            {
                std::ofstream out(path.GetString(), std::ios::binary | std::ios::trunc);
                out << (signed_ ? row.signature : std::string("not a known file"));
            }
            std::filesystem::resize_file(path.GetString(), 256u << 20);
            testalloc::LargestAllocation largest;
            EXPECT_EQ(row.load(path), signed_ ? row.signedResult : row.junkResult) << row.name;
            EXPECT_LE(largest.Stop(), row.bound + 4096) << row.name << (signed_ ? " signed" : " junk");
        }
    }
    EXPECT_EQ(int(LoadPaletteFile(folder.File("missing.pal"), nullptr, 0).result), int(PaletteLoad::Unreadable));
}

} // namespace
