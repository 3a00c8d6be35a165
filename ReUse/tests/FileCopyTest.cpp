// The two file copies in their failure cases: a read that fails part way
// ends the copy with FALSE and takes the partial copy back; locked ranges
// and copies between file systems give what the buffered copy gives.
#include "ReUse/FileManager.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testfiles::Bytes;
using testfiles::ReadBytes;
using testfiles::TempFolder;
using testfiles::WriteBytes;

constexpr size_t kChunk = 20 * 1024 * 1024;

Bytes Pattern(size_t size, unsigned seed)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>((i * 31 + seed) >> 3);
    return data;
}

// Another handle's exclusive lock over a byte range, released at the end.
class RangeLock {
public:
    RangeLock(const CString& path, DWORD offset, DWORD length) : m_length(length), m_offset(offset)
    {
        m_handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        OVERLAPPED at = {};
        at.Offset = offset;
        EXPECT_TRUE(LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, length, 0, &at));
    }
    ~RangeLock()
    {
        UnlockFile(m_handle, m_offset, 0, m_length, 0);
        CloseHandle(m_handle);
    }

private:
    HANDLE m_handle;
    DWORD m_length;
    DWORD m_offset;
};

TEST(FileCopyTest, AReadErrorPartWayFailsAndTakesThePartialCopyBack)
{
    TempFolder temp;
    const Bytes source = Pattern(kChunk + 5, 1);
    WriteBytes(temp.File("source"), source);
    // The second pass cannot read: its range is locked by another handle.
    RangeLock lock(temp.File("source"), DWORD(kChunk), 5);

    // A target the copy created is gone again.
    EXPECT_FALSE(CopyFileRange(temp.File("fresh"), 0, temp.File("source"), 0, LONG(source.size())));
    EXPECT_FALSE(std::filesystem::exists(testfiles::HostSpelling(temp.File("fresh"))));
    EXPECT_FALSE(CopyFileTail(temp.File("fresh"), temp.File("source"), 0, 0));
    EXPECT_FALSE(std::filesystem::exists(testfiles::HostSpelling(temp.File("fresh"))));

    // An existing target ends where the copy began: an append leaves it as it was.
    const Bytes old = {'o', 'l', 'd', '!'};
    WriteBytes(temp.File("target"), old);
    EXPECT_FALSE(CopyFileTail(temp.File("target"), temp.File("source"), -1, 0));
    EXPECT_EQ(ReadBytes(temp.File("target")), old);
    EXPECT_FALSE(CopyFileRange(temp.File("target"), 2, temp.File("source"), 0, LONG(source.size())));
    EXPECT_EQ(ReadBytes(temp.File("target")), Bytes(old.begin(), old.begin() + 2));
}

TEST(FileCopyTest, AReadErrorOnTheFirstPassLeavesTheTargetAlone)
{
    TempFolder temp;
    WriteBytes(temp.File("source"), Pattern(100, 2));
    RangeLock lock(temp.File("source"), 0, 100);
    const Bytes old = Pattern(300, 3);
    WriteBytes(temp.File("target"), old);
    EXPECT_FALSE(CopyFileRange(temp.File("target"), 10, temp.File("source"), 0, 100));
    EXPECT_EQ(ReadBytes(temp.File("target")), old);
    EXPECT_FALSE(CopyFileTail(temp.File("fresh"), temp.File("source"), 0, 0));
    EXPECT_FALSE(std::filesystem::exists(testfiles::HostSpelling(temp.File("fresh"))));
}

TEST(FileCopyTest, ALockedTargetRangeIsAShortWrite)
{
    TempFolder temp;
    WriteBytes(temp.File("source"), Pattern(100, 4));
    const Bytes old = Pattern(300, 5);
    WriteBytes(temp.File("target"), old);
    {
        RangeLock lock(temp.File("target"), 50, 10);
        EXPECT_FALSE(CopyFileRange(temp.File("target"), 0, temp.File("source"), 0, 100));
    }
    EXPECT_EQ(ReadBytes(temp.File("target")), old);
}

TEST(FileCopyTest, CopiesBetweenFileSystemsAndWithinOne)
{
    // /dev/shm is another file system than the temporary folder's, where
    // the kernel may refuse to copy; the result is the same either way.
    TempFolder temp;
    const std::string shm = "/dev/shm/vidmeld-filecopy-" + std::to_string(::getpid());
    if (!std::filesystem::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    const Bytes source = Pattern(3 * 1024 * 1024 + 7, 6);
    WriteBytes(CString(shm.c_str()), source);
    const Bytes longer = Pattern(5 * 1024 * 1024, 7);
    for (const CString& target : {temp.File("target"), CString((shm + "-target").c_str())}) {
        WriteBytes(target, longer);
        EXPECT_TRUE(CopyFileRange(target, 4, CString(shm.c_str()), 3, LONG(source.size())));
        Bytes want(longer.begin(), longer.begin() + 4);
        want.insert(want.end(), source.begin() + 3, source.end());
        EXPECT_TRUE(ReadBytes(target) == want);
        EXPECT_TRUE(CopyFileTail(target, CString(shm.c_str()), -1, 0));
        want.insert(want.end(), source.begin(), source.end());
        EXPECT_TRUE(ReadBytes(target) == want);
    }
    std::filesystem::remove(shm);
    std::filesystem::remove(shm + "-target");
}

} // namespace
