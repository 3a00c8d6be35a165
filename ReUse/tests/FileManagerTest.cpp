/*
 * Exercises the file helpers on real files: reads and writes at an offset, kept handles,
 * length-prefixed blocks, chunked copies, locked access, joint replacement of several files and
 * waiting for a file. The fixture gives each test a fresh folder with a ten-byte file, and results
 * are checked through host paths, apart from the functions under test. Failures are provoked with
 * read-only attributes, locks held by a second handle, size limits in a child process and /dev/shm
 * as a second file system. Waiting runs on a virtual clock, so no test really sleeps for it.
 */
#include "ReUse/FileManager.h"

#include "Platform/Kernel/WinClock.h"
#include "ReUse/tests/HostFiles.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The shift and the cast keep bits 3 to 10 of the sum, so the pattern repeats every 2048 bytes. A
// copy displaced by less than that does not compare equal.
std::string PatternText(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    char* byte = data.data();
    for (size_t i = 0; i < size; ++i)
        byte[i] = static_cast<char>((i * 31 + seed) >> 3);
    return data;
}

// In ten.bin each digit equals its own offset, so an expected string such as 234 shows directly
// which range was read.
class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("filemanager_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        WriteHost(root / "ten.bin", "0123456789");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Windows-style path of a file in the test folder.
    std::string W(const std::string& name) const { return root.string() + "\\" + name; }

    // Holds an exclusive lock over the whole of a file through its own handle.
    HANDLE LockWhole(const std::string& path)
    {
        // Sharing is allowed for reading and writing, so the functions under test can still open
        // the file and fail on the lock itself. The caller owns the handle, and closing it
        // releases the lock.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        // LockFileEx takes the start of the range from this structure; here it is offset 0.
        OVERLAPPED at0 = {};
        EXPECT_TRUE(LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFFu, 0, &at0));
        return h;
    }

    fs::path root;
};

TEST_F(FileManagerTest, FileExists)
{
    fs::create_directories(root / "Folder");
    // A prefix of more than one letter before the colon counts as existing without a lookup, while
    // the single letter in C: is a drive and the path is looked up. Names match regardless of
    // case, and a wildcard needs at least one match.
    struct Case {
        std::string path;
        BOOL exists;
    } cases[] = {
        {"http://example.org/a.mp4", TRUE},   // not looked up
        {"zz:whatever", TRUE},
        {W("Folder"), TRUE},
        {W("folder\\"), FALSE},               // a trailing separator does not exist
        {W("TEN.BIN"), TRUE},
        {W("*.bin"), TRUE},
        {W("*.none"), FALSE},
        {W("missing"), FALSE},
        {"C:\\vidmeld_surely_missing\\x", FALSE},
        {"", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(c.path.c_str()), c.exists) << c.path;
    EXPECT_FALSE(FileExists(nullptr));
}

// The expected result is the offset passed in plus the bytes written, whatever the offset means: 5
// + 3 = 8, -1 + 3 = 2 and -7 + 3 = -4.
struct WriteAtCase {
    LONG offset;
    LONG result;
    std::string after;
};

class WriteFileAtTest : public FileManagerTest, public ::testing::WithParamInterface<WriteAtCase> {};

TEST_P(WriteFileAtTest, WritesWithoutTruncatingAndReturnsTheNextOffset)
{
    const WriteAtCase& c = GetParam();
    DWORD written = 0;
    EXPECT_EQ(WriteFileAt(W("ten.bin").c_str(), "abc", c.offset, 3, &written), c.result);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(ReadHost(root / "ten.bin"), c.after);
}

// Writing at 20 into ten bytes leaves a gap from 10 to 19, which reads back as zeros.
INSTANTIATE_TEST_SUITE_P(
    IntoTenBytes, WriteFileAtTest,
    ::testing::Values(WriteAtCase{0, 3, "abc3456789"},
                      WriteAtCase{5, 8, "01234abc89"},
                      WriteAtCase{20, 23, std::string("0123456789") + std::string(10, '\0') + "abc"},
                      // Append: the result is the bytes written minus one, as callers expect.
                      WriteAtCase{-1, 2, "0123456789abc"},
                      // Other negative offsets leave the start.
                      WriteAtCase{-7, -4, "abc3456789"}));

TEST_F(FileManagerTest, WriteFileAtCreatesMissingFilesButNotWithoutABuffer)
{
    // The missing buffer is detected before the file is opened, so no empty file appears.
    EXPECT_EQ(WriteFileAt(W("new.bin").c_str(), nullptr, 0, 3, nullptr), -1);
    EXPECT_FALSE(fs::exists(root / "new.bin"));
    EXPECT_EQ(WriteFileAt(W("new.bin").c_str(), "xyz", 0, 3, nullptr), 3);
    EXPECT_EQ(ReadHost(root / "new.bin"), "xyz");
    EXPECT_EQ(WriteFileAt(W("bad*name").c_str(), "xyz", 0, 3, nullptr), -1);
}

TEST_F(FileManagerTest, RefusedWriteFallsBackToReadingAndWritesNothing)
{
    ASSERT_TRUE(SetFileAttributesA(W("ten.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    // Starts at a nonzero value to show that the call resets it. The returned offset is 4 + 0 = 4,
    // so the count is what tells that nothing was written.
    DWORD written = 9;
    EXPECT_EQ(WriteFileAt(W("ten.bin").c_str(), "abc", 4, 3, &written), 4);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(ReadHost(root / "ten.bin"), "0123456789");
    EXPECT_EQ(GetFileLength(W("ten.bin").c_str()), 10u);
    // The file is still read-only here, and the forced delete has to remove it all the same.
    EXPECT_TRUE(ForceDeleteFile(W("ten.bin").c_str()));
    EXPECT_FALSE(fs::exists(root / "ten.bin"));
}

TEST_F(FileManagerTest, StringWritesAppendOrOverwriteWithoutTruncating)
{
    WriteHost(root / "six.txt", "abcdef");
    EXPECT_EQ(WriteStringToFile(W("six.txt").c_str(), "xy"), 2u);
    EXPECT_EQ(ReadHost(root / "six.txt"), "xycdef");
    EXPECT_EQ(AppendStringToFile(W("six.txt").c_str(), "!!"), 2u);
    EXPECT_EQ(ReadHost(root / "six.txt"), "xycdef!!");
    EXPECT_EQ(AppendBlockToFile(W("six.txt"), 1, "?"), 1);
    EXPECT_EQ(AppendBlockToFile(W("bad|name"), 1, "?"), 1);   // always 1
    EXPECT_EQ(ReadHost(root / "six.txt"), "xycdef!!?");
}

TEST_F(FileManagerTest, ReadFileAtSizesOffsetsAndMissingFiles)
{
    DWORD count = 0;
    EXPECT_TRUE(ReadFileAt(W("ten.bin").c_str(), nullptr, 5, 0, &count));
    EXPECT_EQ(count, 10u);   // size only: the full length, not what follows the offset

    // Must hold the whole file, because a length of 0 reads everything from the offset to the end:
    // from 4 that is six bytes.
    char buffer[16] = {};
    EXPECT_TRUE(ReadFileAt(W("ten.bin").c_str(), buffer, 4, 0, &count));
    EXPECT_EQ(std::string(buffer, count), "456789");
    // An offset of -1 stands at the end of the file, where reading zero bytes is still a success.
    EXPECT_TRUE(ReadFileAt(W("ten.bin").c_str(), buffer, -1, 0, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(ReadFileAt(W("ten.bin").c_str(), buffer, 2, 3, &count));
    EXPECT_EQ(std::string(buffer, count), "234");

    // A missing file leaves the count as it was, so a caller has to look at the result first.
    // GetFileLength gives 0 for a missing file and for an empty one alike.
    count = 77;
    EXPECT_FALSE(ReadFileAt(W("missing").c_str(), buffer, 0, 0, &count));
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(GetFileLength(W("missing").c_str()), 0u);
    WriteHost(root / "empty", "");
    EXPECT_EQ(GetFileLength(W("empty").c_str()), 0u);
    EXPECT_EQ(GetFileLength(W("ten.bin").c_str()), 10u);
}

TEST_F(FileManagerTest, ReadFileFromOffsetAndReadWholeFile)
{
    // A marker address that is only compared, not followed; it shows whether a failing call
    // touched the caller's pointer.
    BYTE* untouched = reinterpret_cast<BYTE*>(0x1);
    BYTE* buffer = untouched;
    DWORD count = 0;
    // Offset 10 is the end of the file, so nothing is left to read, and that counts as a failure
    // here.
    EXPECT_FALSE(ReadFileFromOffset(W("ten.bin").c_str(), &buffer, 10, &count));
    EXPECT_FALSE(ReadFileFromOffset(W("ten.bin").c_str(), &buffer, -3, &count));
    EXPECT_FALSE(ReadFileFromOffset(W("missing").c_str(), &buffer, 0, &count));
    EXPECT_EQ(buffer, untouched);

    ASSERT_TRUE(ReadFileFromOffset(W("ten.bin").c_str(), &buffer, 3, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "3456789");
    // On success the caller owns the buffer and must free it with delete[].
    delete[] buffer;

    // A read that fails is reported, and nothing is handed out.
    HANDLE holder = LockWhole(W("ten.bin"));
    buffer = untouched;
    EXPECT_FALSE(ReadFileFromOffset(W("ten.bin").c_str(), &buffer, 0, &count));
    EXPECT_EQ(buffer, untouched);
    // Preset so that the failing call can be seen to set the size to 0.
    DWORD size = 5;
    EXPECT_FALSE(ReadWholeFile(W("ten.bin"), &size, &buffer));
    EXPECT_EQ(size, 0u);
    CloseHandle(holder);

    WriteHost(root / "empty", "");
    size = 5;
    // An empty file is reported as a failure with size 0, just like a read that fails.
    EXPECT_FALSE(ReadWholeFile(W("empty"), &size, &buffer));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(ReadWholeFile(W("ten.bin"), &size, &buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "0123456789");
    delete[] buffer;
}

TEST_F(FileManagerTest, KeptReadHandleContinuesWhereItStands)
{
    char part[4] = {};
    DWORD count = 0;
    // A null handle makes the call open the file and return the new handle, which the caller
    // passes in again and closes in the end.
    HANDLE kept = ReadFromOpenFile(nullptr, W("ten.bin").c_str(), part, 2, 3, &count);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(part, count), "234");
    // 0 and -1 continue; a positive offset moves.
    EXPECT_EQ(ReadFromOpenFile(kept, W("ten.bin").c_str(), part, 0, 3, &count), kept);
    EXPECT_EQ(std::string(part, count), "567");
    EXPECT_EQ(ReadFromOpenFile(kept, W("ten.bin").c_str(), part, -1, 2, &count), kept);
    EXPECT_EQ(std::string(part, count), "89");
    EXPECT_EQ(ReadFromOpenFile(kept, W("ten.bin").c_str(), part, 1, 2, &count), kept);
    EXPECT_EQ(std::string(part, count), "12");
    // Without a buffer the call gives the full length of the file and keeps the handle.
    EXPECT_EQ(ReadFromOpenFile(kept, W("ten.bin").c_str(), nullptr, 0, 0, &count), kept);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(ReadFromOpenFile(kept, nullptr, part, 0, 2, &count), nullptr);

    // A failed read closes the handle and gives null.
    HANDLE holder = LockWhole(W("ten.bin"));
    EXPECT_EQ(ReadFromOpenFile(kept, W("ten.bin").c_str(), part, 0, 2, &count), nullptr);
    // The handle is already closed, so closing it again fails. After a null result from a failed
    // read the old value must not be used any more.
    EXPECT_FALSE(CloseHandle(kept));
    CloseHandle(holder);
    EXPECT_FALSE(CloseFileHandle(nullptr));
}

TEST_F(FileManagerTest, KeptWriteHandleWritesConsecutiveBlocks)
{
    // Passed by reference and advanced by the bytes written, from 4 to 6 to 8, so consecutive
    // blocks need no arithmetic by the caller.
    LONG offset = 4;
    DWORD count = 0;
    HANDLE kept = WriteToOpenFile(nullptr, W("ten.bin").c_str(), "ab", offset, 2, &count);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(WriteToOpenFile(kept, W("ten.bin").c_str(), "cd", offset, 2, &count), kept);
    EXPECT_EQ(offset, 8);
    // The null result does not mean that the handle was closed: the close below still succeeds.
    // Assigning the result to kept would lose the open handle.
    EXPECT_EQ(WriteToOpenFile(kept, W("ten.bin").c_str(), nullptr, offset, 2, &count), nullptr);
    EXPECT_TRUE(CloseFileHandle(kept));
    EXPECT_EQ(ReadHost(root / "ten.bin"), "0123abcd89");
}

TEST_F(FileManagerTest, LengthPrefixedBlocks)
{
    // 4-byte "abc", 4-byte empty, 1-byte "hello", then a 4-byte length far
    // beyond the end of the file.
    std::string file = std::string("\x03\0\0\0abc", 7) + std::string(4, '\0') + "\x05hello" +
                       std::string("\xF0\xFF\xFF\x7F", 4) + "tail";
    WriteHost(root / "blocks", file);
    // Each block moves the offset by its length field and its data: 4 + 3 = 7, then 4 more to 11,
    // 1 + 5 more to 17, and 4 more to 21, where the data is skipped because its length is corrupt.
    struct Step {
        int width;
        int length;
        const char* text;   // null: no buffer
        LONG offsetAfter;
    } steps[] = {
        {4, 3, "abc", 7},
        {4, 0, nullptr, 11},          // an empty block advances by the field only
        {1, 5, "hello", 17},
        {4, 0, nullptr, 21},          // corrupt: nothing allocated, a defined result
    };
    HANDLE kept = nullptr;
    LONG offset = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offsetAfter);
        // Reset for each step, because a one-byte field sets only the lowest byte and would keep
        // the rest of an earlier length.
        int length = 0;
        // A non-null start value proves that the call itself sets the pointer to null when there
        // is no data.
        BYTE* buffer = reinterpret_cast<BYTE*>(0x1);
        // The first call opens the file and stores the handle in kept, which later calls reuse;
        // the comparison runs after the call and so sees the stored value.
        EXPECT_EQ(ReadLengthPrefixedBlock(kept, W("blocks"), offset, step.width, length, buffer), kept);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(length, step.length);
        EXPECT_EQ(offset, step.offsetAfter);
        if (step.text) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_STREQ(reinterpret_cast<char*>(buffer), step.text);   // zero-terminated
        } else {
            EXPECT_EQ(buffer, nullptr);
        }
        // Frees the block on each pass; for the steps without a buffer this is a delete of null,
        // which does nothing.
        delete[] buffer;
    }
    CloseFileHandle(kept);

    // A narrow field replaces only the low bytes of the caller's length.
    WriteHost(root / "narrow", "\x02xy");
    kept = nullptr;
    offset = 0;
    int length = 0x100;
    BYTE* buffer = nullptr;
    ReadLengthPrefixedBlock(kept, W("narrow"), offset, 1, length, buffer);
    EXPECT_EQ(length, 0);   // 0x102 runs past the end: corrupt
    EXPECT_EQ(buffer, nullptr);
    CloseFileHandle(kept);
}

TEST_F(FileManagerTest, CopyFileRangeCopiesAndEndsTheTarget)
{
    // Twenty bytes are more than any copy below writes from the start, so an end that is not cut
    // shows as leftover letters.
    WriteHost(root / "target", "TTTTTTTTTTTTTTTTTTTT");
    // For a range copy a missing source means nothing to copy and succeeds with the target
    // unchanged. CopyFileTail treats the same case as a failure.
    EXPECT_TRUE(CopyFileRange(W("target"), 0, W("missing"), 0, 5));
    EXPECT_EQ(ReadHost(root / "target"), "TTTTTTTTTTTTTTTTTTTT");
    EXPECT_TRUE(CopyFileRange(W("target"), 0, W("ten.bin"), 2, 0));   // nothing to copy
    EXPECT_EQ(fs::file_size(root / "target"), 20u);

    // Three bytes stay, five are copied from offset 2, and the target ends at 3 + 5 = 8.
    EXPECT_TRUE(CopyFileRange(W("target"), 3, W("ten.bin"), 2, 5));
    EXPECT_EQ(ReadHost(root / "target"), "TTT23456");
    // The length of 100 is limited to the ten bytes the source has, and -1 appends them: 8 + 10 =
    // 18 bytes.
    EXPECT_TRUE(CopyFileRange(W("target"), -1, W("ten.bin"), 0, 100));
    EXPECT_EQ(ReadHost(root / "target"), "TTT234560123456789");
    EXPECT_TRUE(CopyFileRange(W("fresh"), 0, W("ten.bin"), 0, 4));
    EXPECT_EQ(ReadHost(root / "fresh"), "0123");
}

TEST_F(FileManagerTest, CopyFileTailEndsTheTargetAfterTheTail)
{
    // Neither a missing source nor a negative source offset may create the target, as the check
    // below confirms.
    EXPECT_FALSE(CopyFileTail(W("target"), W("missing"), 0, 0));
    EXPECT_FALSE(CopyFileTail(W("target"), W("ten.bin"), 0, -1));
    EXPECT_FALSE(fs::exists(root / "target"));

    WriteHost(root / "target", "TTTTTTTTTTTTTTTTTTTT");
    // The tail from offset 6 is four bytes, and the other sixteen of the old target are cut off.
    EXPECT_TRUE(CopyFileTail(W("target"), W("ten.bin"), 0, 6));
    EXPECT_EQ(ReadHost(root / "target"), "6789");
    EXPECT_TRUE(CopyFileTail(W("target"), W("ten.bin"), -1, 8));   // appends
    EXPECT_EQ(ReadHost(root / "target"), "678989");
}

TEST_F(FileManagerTest, CopiesAcrossChunkBoundaries)
{
    const size_t chunk = 20 * 1024 * 1024;
    // Each target starts longer than its source, so the copy must also shorten it after the last
    // chunk.
    struct Case {
        size_t sourceSize;
        size_t targetSize;
    } cases[] = {
        {chunk, chunk + chunk / 2},     // exactly one chunk: the last pass reads nothing
        {chunk + 5, 2 * chunk + 100},   // two passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceSize);
        std::string source = PatternText(c.sourceSize, 1);
        WriteHost(root / "source", source);
        WriteHost(root / "target", std::string(c.targetSize, 'T'));
        EXPECT_TRUE(CopyFileTail(W("target"), W("source"), 0, 0));
        EXPECT_EQ(fs::file_size(root / "target"), c.sourceSize);
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of data.
        EXPECT_TRUE(ReadHost(root / "target") == source);

        // The first copy has already made the target equal to the source, so it is filled again;
        // otherwise the second copy could do nothing and still pass.
        WriteHost(root / "target", std::string(c.targetSize, 'T'));
        EXPECT_TRUE(CopyFileRange(W("target"), 0, W("source"), 0, static_cast<LONG>(c.sourceSize)));
        EXPECT_EQ(fs::file_size(root / "target"), c.sourceSize);
        EXPECT_TRUE(ReadHost(root / "target") == source);
    }
}

TEST_F(FileManagerTest, CopyReportsAShortWrite)
{
    WriteHost(root / "target", "old");
    // The read-only attribute refuses the write, so both copies must report failure and leave the
    // old contents.
    ASSERT_TRUE(SetFileAttributesA(W("target").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFileTail(W("target"), W("ten.bin"), 0, 0));
    EXPECT_FALSE(CopyFileRange(W("target"), 0, W("ten.bin"), 0, 10));
    EXPECT_EQ(ReadHost(root / "target"), "old");
}

// Reads give 1 for success, 0 for a file that cannot be opened and -2 while another handle holds
// the lock. Writes give the next offset, -1 without a buffer and -2 for the lock. Clearing gives
// 1, -1 or -2.
TEST_F(FileManagerTest, LockedAccessIsRefusedWhileAnotherHolds)
{
    char buffer[16] = {};
    DWORD count = 0;
    EXPECT_EQ(ReadFileAtLocked(W("ten.bin").c_str(), buffer, 2, 3, &count), 1);
    EXPECT_EQ(std::string(buffer, count), "234");
    EXPECT_EQ(ReadFileAtLocked(W("ten.bin").c_str(), nullptr, 2, 3, &count), 1);
    EXPECT_EQ(count, 10u);
    // With FALSE as the last argument the bytes after the written ones stay. With TRUE the file
    // ends there, so the write below leaves 6 + 2 = 8 bytes.
    EXPECT_EQ(WriteFileAtLocked(W("ten.bin").c_str(), "ab", 3, 2, &count, FALSE), 5);
    EXPECT_EQ(ReadHost(root / "ten.bin"), "012ab56789");
    EXPECT_EQ(WriteFileAtLocked(W("ten.bin").c_str(), "cd", 6, 2, &count, TRUE), 8);
    EXPECT_EQ(ReadHost(root / "ten.bin"), "012ab5cd");
    EXPECT_EQ(WriteFileAtLocked(W("ten.bin").c_str(), nullptr, 0, 2, &count, TRUE), -1);

    HANDLE holder = LockWhole(W("ten.bin"));
    EXPECT_EQ(ReadFileAtLocked(W("ten.bin").c_str(), buffer, 0, 0, &count), -2);
    EXPECT_EQ(WriteFileAtLocked(W("ten.bin").c_str(), "zz", 0, 2, &count, FALSE), -2);
    EXPECT_EQ(ClearFileLocked(W("ten.bin").c_str()), -2);
    // Released before the contents are read again; they must be unchanged, which shows that none
    // of the refused calls wrote or cut anything.
    CloseHandle(holder);
    EXPECT_EQ(ReadHost(root / "ten.bin"), "012ab5cd");

    EXPECT_EQ(ClearFileLocked(W("ten.bin").c_str()), 1);
    EXPECT_EQ(fs::file_size(root / "ten.bin"), 0u);
    EXPECT_EQ(ClearFileLocked(W("ten.bin").c_str()), 1);   // an empty file locks nothing and clears
    EXPECT_EQ(ClearFileLocked(W("bad?").c_str()), -1);

    // A locked read of a missing file fails and creates nothing.
    count = 7;
    EXPECT_EQ(ReadFileAtLocked(W("missing.bin").c_str(), buffer, 0, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ReadFileAtLocked(W("missing.bin").c_str(), nullptr, 0, 0, &count), 0);
    EXPECT_FALSE(fs::exists(root / "missing.bin"));
    EXPECT_EQ(ReadFileAtLocked(nullptr, buffer, 0, 4, &count), 0);
}

TEST_F(FileManagerTest, CreateAndClearEmptyFiles)
{
    // An existing file is emptied rather than refused.
    EXPECT_TRUE(CreateEmptyFile(W("ten.bin").c_str()));
    EXPECT_EQ(fs::file_size(root / "ten.bin"), 0u);
    EXPECT_TRUE(CreateEmptyFile(W("created").c_str()));
    EXPECT_TRUE(fs::exists(root / "created"));
    EXPECT_FALSE(CreateEmptyFile(W("no\\such\\folder").c_str()));

    WriteHost(root / "full", "content");
    EXPECT_EQ(ClearFile(W("full").c_str()), 1);
    EXPECT_EQ(fs::file_size(root / "full"), 0u);
    // Clearing a missing file creates it, so only a path that cannot be created gives -1.
    EXPECT_EQ(ClearFile(W("appears").c_str()), 1);
    EXPECT_TRUE(fs::exists(root / "appears"));
    EXPECT_EQ(ClearFile(W("no\\such\\folder").c_str()), -1);
}

TEST_F(FileManagerTest, KeptWriteFileServesOneWriterRun)
{
    // The kept file is state shared by all callers, not held by a handle in the test, so the test
    // checks that none is open at the start and closes its own at the end.
    EXPECT_FALSE(CloseKeptFile());   // none yet
    DWORD count = 0;
    EXPECT_EQ(WriteToKeptFile(W("first").c_str(), "abc", 0, 3, &count), 3);
    // Later calls ignore path and offset.
    EXPECT_EQ(WriteToKeptFile(W("second").c_str(), "de", 50, 2, &count), 52);
    // A null path gives 0 and writes nothing: the first file ends up with a single de.
    EXPECT_EQ(WriteToKeptFile(nullptr, "de", 0, 2, &count), 0);
    EXPECT_TRUE(CloseKeptFile());
    EXPECT_EQ(ResetKeptFile(), 1);
    EXPECT_EQ(ReadHost(root / "first"), "abcde");
    EXPECT_FALSE(fs::exists(root / "second"));
    EXPECT_FALSE(CloseKeptFile());

    // After the close and the reset, path and offset count again and a new run opens its own file.
    EXPECT_EQ(WriteToKeptFile(W("second").c_str(), "x", 0, 1, &count), 1);
    CloseKeptFile();
    ResetKeptFile();
    EXPECT_EQ(ReadHost(root / "second"), "x");
}

// A clock that lets the file appear after a number of sleeps.
class AppearingFileClock : public VirtualClock {
public:
    AppearingFileClock(fs::path file, int sleepsBefore) : m_file(std::move(file)), m_left(sleepsBefore) {}
    void SleepMs(DWORD milliseconds) override
    {
        VirtualClock::SleepMs(milliseconds);
        ++sleeps;
        // The file is written during the sleep that brings the count to zero. Starting from 0, the
        // first sleep makes it -1, so the file never appears.
        if (--m_left == 0)
            WriteHost(m_file, "here");
    }
    int sleeps = 0;

private:
    fs::path m_file;
    int m_left;
};

// A writer of a temporary file that puts text in it, and marks it read-only
// when asked (the file then refuses to be replaced once in its place).
std::function<BOOL(LPCSTR)> Writes(const std::string& text, bool readOnly = false)
{
    // The text is captured by copy, because the returned function runs after the argument may be
    // gone.
    return [text, readOnly](LPCSTR temporary) -> BOOL {
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        DWORD written = 0;
        const BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
        CloseHandle(file);
        // The attribute is set only after a complete write and after the handle is closed. The
        // conditional covers the whole expression, so each failure gives FALSE.
        return ok && (!readOnly || SetFileAttributesA(temporary, FILE_ATTRIBUTE_READONLY)) ? TRUE : FALSE;
    };
}

// The contents of the test folder's files other than those named.
std::multiset<std::string> OtherFiles(const fs::path& root, const std::set<std::string>& named)
{
    // Temporary names are not known to the tests, so leftovers are recognised by their contents; a
    // multiset keeps two files with equal contents apart.
    std::multiset<std::string> contents;
    for (const auto& entry : fs::directory_iterator(root))
        if (!named.count(entry.path().filename().string()))
            contents.insert(ReadHost(entry.path()));
    return contents;
}

TEST_F(FileManagerTest, RewriteFilesTogetherLeavesEveryFileAsItWasWhenAWriteOrAReplacementFails)
{
    // Writes that fail part-way (a size limit) and at the last step (every
    // rename refused), in a child process.
    struct Case {
        // The limit of 64 bytes lets the five bytes for a.dat through and stops the thousand for
        // b.dat, so the failure comes when one temporary file is already complete.
        const char* name;
        rlim_t limit;
        bool failRenames;
    } cases[] = {{"part-way", 64, false}, {"last step", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHost(root / "a.dat", "old a");
        WriteHost(root / "b.dat", "old b");
        const std::vector<FileReplacement> files = {{W("a.dat").c_str(), Writes("new a")},
                                                    {W("b.dat").c_str(), Writes(std::string(1000, 'b'))}};
        // The limit and the refused renames stay confined to the child. Its exit code carries the
        // outcome: 0 when the rewrite reports failure, 1 when it reports success, 3 when renames
        // cannot be made to fail.
        const int result = testfiles::RunInChild(
            [&]() -> int {
                if (c.failRenames && !testfiles::FailRenames())
                    return 3;
                return RewriteFilesTogether(files) ? 1 : 0;
            },
            c.limit, 60);
        if (result == 3)
            GTEST_SKIP() << "renames cannot be made to fail here";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadHost(root / "a.dat"), "old a");
        EXPECT_EQ(ReadHost(root / "b.dat"), "old b");
        // The fixture's ten.bin is named as well, since it would otherwise count as a leftover.
        EXPECT_TRUE(OtherFiles(root, {"a.dat", "b.dat", "ten.bin"}).empty()) << "no temporary file is left";
    }
}

TEST_F(FileManagerTest, RewriteFilesTogetherKeepsAnOldFileThatCannotTakeItsPlaceAgain)
{
    // The last file refuses to be replaced (read-only), and the first one's
    // new contents, already in its place, refuse in turn to give it back.
    WriteHost(root / "a.dat", "old a");
    WriteHost(root / "b.dat", "old b");
    ASSERT_TRUE(SetFileAttributesA(W("b.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    // The order of the list matters: a.dat must already be replaced when b.dat refuses, or there
    // would be nothing to take back.
    EXPECT_FALSE(RewriteFilesTogether({{W("a.dat").c_str(), Writes("new a", true)}, {W("b.dat").c_str(), Writes("new b")}}));
    EXPECT_EQ(ReadHost(root / "b.dat"), "old b");
    EXPECT_EQ(ReadHost(root / "a.dat"), "new a");
    // Both versions of a.dat still exist: the new one under its name and the old one in a file
    // beside it, so no contents are lost when the way back is blocked.
    EXPECT_EQ(OtherFiles(root, {"a.dat", "b.dat", "ten.bin"}), std::multiset<std::string>{"old a"})
        << "the old contents stay beside the file";
}

TEST_F(FileManagerTest, MoveFileIntoPlaceAcrossFileSystemsSucceedsWhenOnlyTheSourceCannotBeRemoved)
{
    struct stat shm {}, work {};
    // Different device numbers mean that a plain rename cannot move the file, so the move has to
    // copy the contents and then remove the source.
    if (stat("/dev/shm", &shm) != 0 || stat(root.c_str(), &work) != 0 || shm.st_dev == work.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm writable on a file system of its own";
    const std::string source = "/dev/shm/filemanager-move-" + std::to_string(::getpid());
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only source" : "plain source");
        WriteHost(source, readOnly ? "moved twice" : "moved once");
        WriteHost(root / "target", "old");
        if (readOnly) {
            ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        // Success depends on the target alone: a read-only source that stays behind does not turn
        // the result into a failure.
        EXPECT_TRUE(MoveFileIntoPlace(source.c_str(), W("target").c_str())) << "the target took the source's place";
        EXPECT_EQ(ReadHost(root / "target"), readOnly ? "moved twice" : "moved once");
        EXPECT_EQ(fs::exists(source), readOnly) << "only a source that cannot be removed stays";
        std::error_code ignored;
        // Clears the source that the read-only round leaves in the shared folder; in the plain
        // round it is already gone.
        fs::remove(source, ignored);
    }
}

TEST_F(FileManagerTest, WaitForFileRunsOnThePlatformClock)
{
    struct Case {
        int appearsAfter;   // sleeps; 0 = never
        BOOL found;
        // Each sleep is 300 ms, so five sleeps give 1500 and the full wait is 67 * 300 = 20100. A
        // file that appears in the 67th sleep is still found, because there is a check after the
        // last sleep; the 68th sleep never happens.
        uint64_t waitedMs;
    } cases[] = {{0, FALSE, 20100}, {5, TRUE, 1500}, {67, TRUE, 20100}, {68, FALSE, 20100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearsAfter);
        // Removes the file left by the previous case, which would otherwise be found without
        // waiting.
        fs::remove(root / "late");
        AppearingFileClock clock(root / "late", c.appearsAfter);
        SetPlatformClock(&clock);
        EXPECT_EQ(WaitForFile(W("late").c_str()), c.found);
        // The platform clock must be reset before the local clock goes out of scope. The check
        // above is an EXPECT, so a failure there still reaches this line.
        SetPlatformClock(nullptr);
        EXPECT_EQ(clock.NowMs(), c.waitedMs);
    }
    VirtualClock clock;
    SetPlatformClock(&clock);
    EXPECT_TRUE(WaitForFile(W("ten.bin").c_str()));
    SetPlatformClock(nullptr);
    // A file that is already there is found by the first check, before any sleep.
    EXPECT_EQ(clock.NowMs(), 0u);
}

} // namespace
