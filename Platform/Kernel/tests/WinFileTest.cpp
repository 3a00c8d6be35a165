#include "Platform/Kernel/WinFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadHost(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHost(const fs::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

class WinFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("winfile_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "drives");
        setenv("VIDMELD_DRIVES", (root / "drives").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VIDMELD_DRIVES");
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    // A Windows-style path below the test folder.
    std::string W(const std::string& relative) const { return root.string() + "\\" + relative; }
    HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
    {
        return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    fs::path root;
};

// ---- Opening -------------------------------------------------------------

struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    uintmax_t sizeAfter;   // of the file after the call (0 also when created)
};

class CreationDisposition : public WinFileTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(CreationDisposition, OpensCreatesOrTruncatesAsWindowsDoes)
{
    const DispositionCase& c = GetParam();
    fs::path file = root / "file.bin";
    if (c.exists)
        WriteHost(file, "0123456789");
    HANDLE h = Open(W("file.bin"), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(GetLastError(), c.error);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (c.opens) {
        EXPECT_TRUE(CloseHandle(h));
        EXPECT_EQ(fs::file_size(file), c.sizeAfter);
    } else {
        EXPECT_EQ(fs::exists(file), c.exists);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllDispositions, CreationDisposition,
    ::testing::Values(DispositionCase{CREATE_NEW, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, 10},
                      DispositionCase{CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
                      DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
                      DispositionCase{OPEN_EXISTING, true, true, ERROR_SUCCESS, 10},
                      DispositionCase{OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 10},
                      DispositionCase{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
                      DispositionCase{TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
                      DispositionCase{0, true, false, ERROR_INVALID_PARAMETER, 10}));

TEST_F(WinFileTest, RefusedNamesAndFoldersAreNeverOpenedOrCreated)
{
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {W("a*b.txt"), ERROR_INVALID_NAME},
        {W("a?b.txt"), ERROR_INVALID_NAME},
        {W("a:b.txt"), ERROR_INVALID_NAME},
        {W("a|b.txt"), ERROR_INVALID_NAME},
        {W("file.txt\\"), ERROR_INVALID_NAME},      // a separator at the end names a folder
        {W("missing\\file.txt"), ERROR_PATH_NOT_FOUND},
        {root.string(), ERROR_ACCESS_DENIED},       // a folder is no file
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HANDLE h = Open(c.path, GENERIC_WRITE, 0, OPEN_ALWAYS);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root), {}), 1);   // only "drives"
}

TEST_F(WinFileTest, ExistingNamesResolveWithoutRegardToCase)
{
    fs::create_directories(root / "Datas" / "Tips");
    WriteHost(root / "Datas" / "Tips" / "x.dat", "tip");
    fs::create_directories(root / "drives" / "c" / "Datas" / "Tips");
    WriteHost(root / "drives" / "c" / "Datas" / "Tips" / "x.dat", "drive tip");

    for (auto [path, expected] : {std::pair<std::string, std::string>{W("datas\\tips\\X.DAT"), "tip"},
                                  {W("DATAS/Tips//x.Dat"), "tip"},
                                  {"c:\\datas\\tips\\X.DAT", "drive tip"}}) {
        SCOPED_TRACE(path);
        HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        char buffer[16] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
        EXPECT_EQ(std::string(buffer, got), expected);
        CloseHandle(h);
    }
}

// ---- Reading, writing, positions ----------------------------------------

TEST_F(WinFileTest, ReadWritePositionsAndEnd)
{
    HANDLE h = Open(W("data.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[32] = {};
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "world");
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));   // at the end: success, nothing read
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 4u);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);     // a refused move leaves the position
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);

    // Beyond 4 GB: the high part carries the rest; without it the move is refused.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 0x10, &high, FILE_BEGIN), 0x10u);
    EXPECT_EQ(high, 1);
    EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x11u);
    EXPECT_EQ(sizeHigh, 1u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetFilePointer(h, 3, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
    EXPECT_EQ(sizeHigh, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadHost(root / "data.bin"), "hel");
}

TEST_F(WinFileTest, AccessGrantedIsAccessChecked)
{
    WriteHost(root / "f", "abc");
    HANDLE reader = Open(W("f"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE writer = Open(W("f"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    char buffer[4];
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writer);
    EXPECT_EQ(ReadHost(root / "f"), "abc");
}

TEST_F(WinFileTest, ClosedHandlesFailCleanlyAndAreNotReused)
{
    HANDLE first = Open(W("f"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(first));
    HANDLE second = Open(W("f"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(second, first);
    DWORD n = 5;
    char buffer[4];
    EXPECT_FALSE(ReadFile(first, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(first, "x", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(first, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(SetFilePointer(first, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(second));
}

// ---- Sharing ---------------------------------------------------------------

struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};

class ShareModes : public WinFileTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareModes, SecondOpenerIsCheckedAgainstTheFirst)
{
    const ShareCase& c = GetParam();
    WriteHost(root / "shared", "x");
    HANDLE first = Open(W("shared"), c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open(W("SHARED"), c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
    else
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(first);
    // Once the first is closed, nothing stands in the way.
    HANDLE again = Open(W("shared"), c.secondAccess, c.secondShare);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

constexpr DWORD R = GENERIC_READ, Wr = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
INSTANTIATE_TEST_SUITE_P(Table, ShareModes,
                         ::testing::Values(ShareCase{R, SR, R, SR | SW, true},
                                           ShareCase{R, SR, Wr, SR | SW, false},       // first refuses writers
                                           ShareCase{Wr, SR | SW, R, SR, false},       // second refuses the writer
                                           ShareCase{R | Wr, SR | SW, R | Wr, SR | SW, true},
                                           ShareCase{R, 0, R, SR | SW, false},
                                           ShareCase{0, 0, R | Wr, SR | SW, true},     // no data access, no say
                                           ShareCase{R | Wr, SR | SW, 0, 0, true}));

TEST_F(WinFileTest, DeletingAndRenamingNeedOpenersToShareDeleting)
{
    WriteHost(root / "a", "1");
    HANDLE h = Open(W("a"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(DeleteFileA(W("a").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(W("a").c_str(), W("b").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);

    h = Open(W("a"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    EXPECT_TRUE(DeleteFileA(W("a").c_str()));
    EXPECT_FALSE(fs::exists(root / "a"));
    // A new file of the same name does not inherit the old opener's refusal.
    WriteHost(root / "a", "2");
    HANDLE fresh = Open(W("a"), GENERIC_WRITE, 0);
    EXPECT_NE(fresh, INVALID_HANDLE_VALUE);
    CloseHandle(fresh);
    CloseHandle(h);
}

// ---- Byte-range locks ------------------------------------------------------

TEST_F(WinFileTest, LocksExcludeOtherHandlesOfThisProcess)
{
    WriteHost(root / "locked", std::string(100, 'a'));
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE a = Open(W("locked"), GENERIC_READ | GENERIC_WRITE, share);
    HANDLE b = Open(W("locked"), GENERIC_READ | GENERIC_WRITE, share);
    OVERLAPPED at0 = {}, at10 = {}, at50 = {};
    at10.Offset = 10;
    at50.Offset = 50;
    const DWORD exclusiveNow = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;

    ASSERT_TRUE(LockFileEx(a, exclusiveNow, 0, 20, 0, &at0));
    EXPECT_FALSE(LockFileEx(b, exclusiveNow, 0, 5, 0, &at10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFileEx(a, exclusiveNow, 0, 5, 0, &at10));   // no overlap through one handle either
    EXPECT_TRUE(LockFileEx(b, exclusiveNow, 0, 10, 0, &at50));   // elsewhere is free

    // The locked range refuses reads and writes through other handles; the
    // locking handle goes on using it.
    char buffer[8];
    DWORD n = 0;
    SetFilePointer(b, 5, nullptr, FILE_BEGIN);
    EXPECT_FALSE(ReadFile(b, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(WriteFile(b, "zz", 2, &n, nullptr));
    SetFilePointer(b, 30, nullptr, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(b, "zz", 2, &n, nullptr));
    EXPECT_TRUE(WriteFile(a, "yy", 2, &n, nullptr));

    EXPECT_FALSE(UnlockFile(a, 0, 0, 10, 0));   // only the exact range unlocks
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(a, 0, 0, 20, 0));
    EXPECT_TRUE(LockFileEx(b, exclusiveNow, 0, 5, 0, &at10));

    // Shared locks admit each other and readers, not writers; closing a
    // handle releases its locks.
    EXPECT_TRUE(UnlockFile(b, 10, 0, 5, 0));
    EXPECT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 20, 0, &at0));
    EXPECT_TRUE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 20, 0, &at0));
    SetFilePointer(b, 0, nullptr, FILE_BEGIN);
    CloseHandle(a);
    EXPECT_FALSE(LockFileEx(a, exclusiveNow, 0, 1, 0, &at0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE c = Open(W("locked"), GENERIC_READ | GENERIC_WRITE, share);
    EXPECT_TRUE(ReadFile(c, buffer, 8, &n, nullptr));
    EXPECT_FALSE(WriteFile(c, "zz", 2, &n, nullptr));
    CloseHandle(b);
    EXPECT_TRUE(LockFileEx(c, exclusiveNow, 0, 100, 0, &at0));
    CloseHandle(c);
}

TEST_F(WinFileTest, LocksExcludeAnotherProcess)
{
    WriteHost(root / "locked", std::string(100, 'a'));
    const std::string path = W("locked");
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD exclusiveNow = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);

    // The child locks the first 50 bytes and holds them until told.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        OVERLAPPED at0 = {};
        char status = h != INVALID_HANDLE_VALUE && LockFileEx(h, exclusiveNow, 0, 50, 0, &at0) ? 'L' : 'F';
        if (write(locked[1], &status, 1) != 1)
            _exit(2);
        char go;
        if (read(release[0], &go, 1) != 1)
            _exit(3);
        _exit(0);
    }
    char status = 0;
    ASSERT_EQ(read(locked[0], &status, 1), 1);
    ASSERT_EQ(status, 'L');

    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, share);
    OVERLAPPED at40 = {}, at60 = {};
    at40.Offset = 40;
    at60.Offset = 60;
    EXPECT_FALSE(LockFileEx(h, exclusiveNow, 0, 20, 0, &at40));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(LockFileEx(h, exclusiveNow, 0, 20, 0, &at60));
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "b", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));

    // And the other way round: the parent's lock keeps the child out.
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        OVERLAPPED at70 = {};
        at70.Offset = 70;
        _exit(LockFileEx(other, exclusiveNow, 0, 1, 0, &at70) ? 0 : 1);
    }
    int secondStatus = 0;
    waitpid(second, &secondStatus, 0);
    EXPECT_TRUE(WIFEXITED(secondStatus));
    EXPECT_EQ(WEXITSTATUS(secondStatus), 1);

    ASSERT_EQ(write(release[1], "g", 1), 1);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    EXPECT_EQ(WEXITSTATUS(childStatus), 0);
    EXPECT_TRUE(LockFileEx(h, exclusiveNow, 0, 20, 0, &at40));   // free again once the child is gone
    CloseHandle(h);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        close(fd);
}

// ---- Searches ----------------------------------------------------------------

class FindTest : public WinFileTest {
protected:
    void SetUp() override
    {
        WinFileTest::SetUp();
        fs::create_directories(root / "list" / "Sub");
        WriteHost(root / "list" / "a.txt", "12345");
        WriteHost(root / "list" / "B.TXT", "");
        WriteHost(root / "list" / "c.dat", "");
        WriteHost(root / "list" / ".hidden", "");
        WriteHost(root / "list" / "odd:name", "");   // no Windows name reaches it
    }
    std::vector<std::string> Names(const std::string& pattern, DWORD* error = nullptr)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(pattern.c_str(), &data);
        if (error)
            *error = GetLastError();
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(search, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

TEST_F(FindTest, PatternsMatchAsOnWindows)
{
    using Names_ = std::vector<std::string>;
    struct Case {
        std::string pattern;
        Names_ names;
        DWORD error;
    } cases[] = {
        {"list\\*.*", {".", "..", ".hidden", "a.txt", "B.TXT", "c.dat", "Sub"}, ERROR_SUCCESS},
        {"list\\*", {".", "..", ".hidden", "a.txt", "B.TXT", "c.dat", "Sub"}, ERROR_SUCCESS},
        {"list\\*.TXT", {"a.txt", "B.TXT"}, ERROR_SUCCESS},
        {"list\\?.dat", {"c.dat"}, ERROR_SUCCESS},
        {"LIST\\A.TXT", {"a.txt"}, ERROR_SUCCESS},
        {"list\\sub", {"Sub"}, ERROR_SUCCESS},
        {"list\\missing.*", {}, ERROR_FILE_NOT_FOUND},
        {"list\\missing.txt", {}, ERROR_FILE_NOT_FOUND},
        {"nowhere\\*.*", {}, ERROR_PATH_NOT_FOUND},
        {"list\\", {}, ERROR_FILE_NOT_FOUND},
        {"list\\a<b", {}, ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        DWORD error = 0;
        EXPECT_EQ(Names(W(c.pattern), &error), c.names);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FindTest, EntriesCarrySizeAttributesAndTimes)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(W("list\\a.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    SYSTEMTIME written;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &written));
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(written.wYear, now.wYear);
    FindClose(search);
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    EXPECT_EQ(GetFileAttributesA(W("list\\sub").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA(W("list\\.hidden").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(FindTest, DriveRootsListNoDots)
{
    fs::create_directories(root / "drives" / "c" / "Proj");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\*.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Proj");
    EXPECT_FALSE(FindNextFileA(search, &data));
    FindClose(search);
}

// The names-only listing gives what the full search gives, name for name,
// in its order, with each entry's kind as the search's attributes say it:
// links to files and folders, a link that names nothing, an empty folder,
// case-insensitive patterns, single names and the failures.
TEST_F(FindTest, NamesAloneAreTheSearchsNamesAndKinds)
{
    fs::create_directories(root / "list" / "Empty");
    fs::create_symlink(root / "list" / "a.txt", root / "list" / "to-a.txt");
    fs::create_directory_symlink(root / "list" / "Sub", root / "list" / "ToSub");
    fs::create_symlink(root / "list" / "gone", root / "list" / "dangling");
    const char* patterns[] = {"list\\*",   "list\\*.*",     "list\\*.TXT",     "LIST\\A.TXT", "list\\TOSUB",
                              "list\\t*",  "list\\dangling", "list\\empty\\*", "list\\?.dat", "list\\missing.*",
                              "list\\missing.txt", "nowhere\\*", "list\\", "list\\a<b"};
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        std::vector<FoundName> expected;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(W(pattern).c_str(), &data);
        const DWORD searchError = GetLastError();
        if (search != INVALID_HANDLE_VALUE) {
            do
                expected.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
            while (FindNextFileA(search, &data));
            FindClose(search);
        }
        std::vector<FoundName> names{{"stale", true}};
        EXPECT_EQ(FindNamesA(W(pattern).c_str(), names), search != INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), searchError);
        ASSERT_EQ(names.size(), expected.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].name, expected[i].name);
            EXPECT_EQ(names[i].folder, expected[i].folder) << names[i].name;
        }
    }
}

// Each listed entry reports the size, times and attributes that the
// entry's own path gives: a link those of what it names (its times far from
// the link's own), a read-only and a system file their attributes.
TEST_F(FindTest, ListedEntriesReportWhatTheirPathsGive)
{
    const fs::path folder = root / "times";
    fs::create_directories(folder / "Inner");
    WriteHost(folder / "old.bin", std::string(70000, 'x'));
    WriteHost(folder / "locked.txt", "ro");
    WriteHost(folder / "system.dat", "s");
    WriteHost(folder / ".dot", "");
    fs::create_symlink(folder / "old.bin", folder / "to-old.bin");
    fs::create_directory_symlink(folder / "Inner", folder / "ToInner");
    fs::create_symlink(folder / "gone", folder / "dangling");
    const timespec old[2] = {{1000000000, 123456700}, {990000000, 765432100}}; // accessed, written
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "old.bin").c_str(), old, 0), 0);
    ASSERT_TRUE(SetFileAttributesA(W("times\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(W("times\\system.dat").c_str(), FILE_ATTRIBUTE_SYSTEM));

    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(W("times\\*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::string> seen;
    do {
        const std::string name = data.cFileName;
        seen.push_back(name);
        SCOPED_TRACE(name);
        const std::string path = W("times\\" + name);
        if (name != "." && name != "..") {
            EXPECT_EQ(data.dwFileAttributes, GetFileAttributesA(path.c_str()));
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EXPECT_EQ(data.nFileSizeLow | data.nFileSizeHigh, 0u);
            continue;
        }
        HANDLE file = Open(path, GENERIC_READ, FILE_SHARE_READ);
        if (name == "dangling") {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            continue;
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        FILETIME created{}, accessed{}, written{};
        ASSERT_TRUE(GetFileSizeEx(file, &size));
        ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
        CloseHandle(file);
        EXPECT_EQ(data.nFileSizeLow, DWORD(size.QuadPart));
        EXPECT_EQ(data.nFileSizeHigh, DWORD(size.QuadPart >> 32));
        auto same = [](const FILETIME& a, const FILETIME& b) {
            return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
        };
        EXPECT_TRUE(same(data.ftCreationTime, created));
        EXPECT_TRUE(same(data.ftLastAccessTime, accessed));
        EXPECT_TRUE(same(data.ftLastWriteTime, written));
    } while (FindNextFileA(search, &data));
    FindClose(search);
    EXPECT_EQ(seen, (std::vector<std::string>{".", "..", ".dot", "dangling", "Inner", "locked.txt", "old.bin",
                                              "system.dat", "to-old.bin", "ToInner"}));
}

// ---- Attributes --------------------------------------------------------------

TEST_F(WinFileTest, ReadOnlyRefusesWritesDeletesAndReplacement)
{
    WriteHost(root / "ro", "keep");
    WriteHost(root / "other", "other");
    ASSERT_TRUE(SetFileAttributesA(W("ro").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(W("ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    struct Attempt {
        const char* what;
        bool (*act)(const std::string& readOnly, const std::string& other);
    } attempts[] = {
        {"open for writing", [](const std::string& ro, const std::string&) {
             return CreateFileA(ro.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
         }},
        {"overwrite", [](const std::string& ro, const std::string&) {
             return CreateFileA(ro.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr) != INVALID_HANDLE_VALUE;
         }},
        {"delete", [](const std::string& ro, const std::string&) { return DeleteFileA(ro.c_str()) != 0; }},
        {"replace by move", [](const std::string& ro, const std::string& other) {
             return MoveFileExA(other.c_str(), ro.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
         }},
        {"replace by copy", [](const std::string& ro, const std::string& other) {
             return CopyFileA(other.c_str(), ro.c_str(), FALSE) != 0;
         }},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        EXPECT_FALSE(attempt.act(W("ro"), W("other")));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(ReadHost(root / "ro"), "keep");
    }
    HANDLE reader = Open(W("ro"), GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    ASSERT_TRUE(SetFileAttributesA(W("ro").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(W("ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(SetFileAttributesA(W("ro").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA(W("ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileA(W("ro").c_str()));

    // A file created read-only still takes writes through the handle that
    // created it; overwriting a file resets its attributes.
    HANDLE created = CreateFileA(W("new").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(created, "abc", 3, &n, nullptr));
    CloseHandle(created);
    EXPECT_EQ(GetFileAttributesA(W("new").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ReadHost(root / "new"), "abc");
    ASSERT_TRUE(SetFileAttributesA(W("other").c_str(), FILE_ATTRIBUTE_HIDDEN));
    CloseHandle(Open(W("other"), GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ(GetFileAttributesA(W("other").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(WinFileTest, MissingNamesReportWhichPartIsMissing)
{
    EXPECT_EQ(GetFileAttributesA(W("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(W("missing\\x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    WriteHost(root / "file", "");
    EXPECT_EQ(GetFileAttributesA(W("file\\").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(DeleteFileA(W("missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(root.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// ---- Moving, copying, folders -------------------------------------------------

TEST_F(WinFileTest, MoveRefusesOrReplacesAnExistingTarget)
{
    WriteHost(root / "a", "A");
    WriteHost(root / "b", "B");
    EXPECT_FALSE(MoveFileA(W("a").c_str(), W("B").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(W("a").c_str(), W("B").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_EQ(ReadHost(root / "b"), "A");

    // A change of case only renames the entry.
    EXPECT_TRUE(MoveFileA(W("b").c_str(), W("B.Txt").c_str()));
    EXPECT_TRUE(MoveFileA(W("b.txt").c_str(), W("B.TXT").c_str()));
    EXPECT_TRUE(fs::exists(root / "B.TXT"));
    EXPECT_FALSE(fs::exists(root / "b.txt"));

    fs::create_directories(root / "dir" / "inner");
    EXPECT_TRUE(MoveFileA(W("dir").c_str(), W("moved").c_str()));
    EXPECT_TRUE(fs::is_directory(root / "moved" / "inner"));
    EXPECT_FALSE(MoveFileA(W("none").c_str(), W("x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinFileTest, CopyKeepsContentsTimeAndAttributes)
{
    std::string data(3 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    WriteHost(root / "src", data);
    fs::last_write_time(root / "src", fs::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_TRUE(SetFileAttributesA(W("src").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    EXPECT_TRUE(CopyFileA(W("src").c_str(), W("dst").c_str(), TRUE));
    EXPECT_EQ(ReadHost(root / "dst"), data);
    EXPECT_EQ(fs::last_write_time(root / "dst"), fs::last_write_time(root / "src"));
    EXPECT_EQ(GetFileAttributesA(W("dst").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    WriteHost(root / "other", "x");
    EXPECT_FALSE(CopyFileA(W("src").c_str(), W("other").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileA(W("src").c_str(), W("other").c_str(), FALSE));
    EXPECT_EQ(fs::file_size(root / "other"), data.size());
    EXPECT_FALSE(CopyFileA(W("other").c_str(), W("OTHER").c_str(), FALSE));   // onto itself
    EXPECT_FALSE(CopyFileA(W("none").c_str(), W("x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinFileTest, FoldersAreCreatedAndRemovedAsOnWindows)
{
    EXPECT_TRUE(CreateDirectoryA(W("New").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(W("new").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA(W("a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(CreateDirectoryA(W("bad*").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    WriteHost(root / "New" / "f", "");
    EXPECT_FALSE(RemoveDirectoryA(W("NEW").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA(W("new\\f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    // A link to a folder is removed itself; what it names stays.
    fs::create_directory_symlink(root / "New", root / "link");
    EXPECT_TRUE(GetFileAttributesA(W("link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(RemoveDirectoryA(W("link").c_str()));
    EXPECT_TRUE(fs::exists(root / "New" / "f"));

    EXPECT_TRUE(DeleteFileA(W("new\\f").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(W("new\\").c_str()));
    EXPECT_FALSE(fs::exists(root / "New"));
}

// ---- Places of the process ------------------------------------------------------

TEST_F(WinFileTest, CurrentFolderAndRelativeNames)
{
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    char buffer[PATH_MAX];
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer, length), root.string());
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), length + 1);   // too small: the size needed
    HANDLE h = CreateFileA("rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(root / "rel.txt"));
    EXPECT_FALSE(SetCurrentDirectoryA("rel.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    ASSERT_EQ(chdir(saved), 0);
}

TEST_F(WinFileTest, TemporaryNames)
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(folder[length - 1], '/');

    char first[MAX_PATH], second[MAX_PATH];
    UINT a = GetTempFileNameA(W("").c_str(), "vidmeld", 0, first);
    UINT b = GetTempFileNameA(W("").c_str(), "vidmeld", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(std::string(first), std::string(second));
    char expected[MAX_PATH];
    std::snprintf(expected, sizeof expected, "%s\\vid%X.TMP", root.c_str(), a);
    EXPECT_STREQ(first, expected);
    EXPECT_NE(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);   // created, so the name stays taken

    char named[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA(root.c_str(), "ab", 0x1234, named), 0x1234u);
    EXPECT_EQ(std::string(named), root.string() + "/ab1234.TMP");
    EXPECT_FALSE(fs::exists(named));   // a given number creates nothing
    EXPECT_EQ(GetTempFileNameA(W("missing").c_str(), "x", 0, named), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(WinFileTest, ProgramPathAndFreeSpace)
{
    char path[PATH_MAX];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path, length), fs::read_symlink("/proc/self/exe").string());
    char small[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path, 3));

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &available, &total, &free));
    fs::space_info space = fs::space(root);
    EXPECT_EQ(total.QuadPart, space.capacity);
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_GT(free.QuadPart, 0u);
    WriteHost(root / "file", "");
    EXPECT_FALSE(GetDiskFreeSpaceExA(W("file").c_str(), &available, &total, &free));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(WinFileTest, DrivesAreTheLetterFoldersOfTheDrivesFolder)
{
    fs::create_directories(root / "drives" / "e");
    fs::create_directories(root / "drives" / "notadrive");
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4));   // C: always, and E:
    char strings[32];
    DWORD length = GetLogicalDriveStringsA(sizeof strings, strings);
    EXPECT_EQ(length, 8u);   // without the final terminator
    EXPECT_EQ(std::string(strings, length + 1), std::string("C:\\\0E:\\\0\0", 9));
    EXPECT_EQ(GetLogicalDriveStringsA(4, strings), 9u);
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("e:"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_FALSE(fs::exists(root / "drives" / "q"));   // asking creates nothing
}

// ---- Times -----------------------------------------------------------------------

TEST(FileTimeTest, ConvertsBothWaysAt100NanosecondsSince1601)
{
    struct Case {
        uint64_t ticks;
        SYSTEMTIME time;   // year, month, day of week, day, hour, minute, second, ms
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
        {133485408000000000ull - 10000, {2023, 12, 0, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        FILETIME file{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
        SYSTEMTIME time;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &time));
        EXPECT_EQ(std::memcmp(&time, &c.time, sizeof time), 0)
            << time.wYear << "-" << time.wMonth << "-" << time.wDay << " dow " << time.wDayOfWeek << " "
            << time.wHour << ":" << time.wMinute << ":" << time.wSecond << "." << time.wMilliseconds;
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
        EXPECT_EQ(back.dwLowDateTime, file.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, file.dwHighDateTime);
    }
    SYSTEMTIME invalid[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
                            {1600, 12, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0}};
    for (const SYSTEMTIME& time : invalid) {
        FILETIME file;
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file));
    }
    FILETIME tooLate{0, 0x80000000u};
    SYSTEMTIME time;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &time));
}

TEST(FileTimeTest, LocalTimeIsSystemTimeShiftedByTheZoneOffset)
{
    FILETIME utc{0x12345678u, 0x01D00000u}, local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(back.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, utc.dwHighDateTime);

    SYSTEMTIME now;
    GetSystemTime(&now);
    time_t seconds = time(nullptr);
    struct tm broken;
    gmtime_r(&seconds, &broken);
    EXPECT_EQ(now.wYear, broken.tm_year + 1900);
    EXPECT_EQ(now.wMonth, broken.tm_mon + 1);
    EXPECT_EQ(now.wDayOfWeek, broken.tm_wday);
}

} // namespace
