/*
 * Checks the path, listing, delete, copy, drive, file-time and disk-space functions against real
 * files on a Linux file system. The path-text tests need no files of their own, while the others
 * use a fixture that builds a temporary root, points HOME and VIDMELD_DRIVES into it, and in the
 * end restores the environment and deletes the tree. MakeFile stores a file's relative path as its
 * contents, so a later read tells which source a copied or moved file came from. Windows-style
 * paths are mixed in on purpose, because the functions under test accept both separators and
 * ignore letter case in the places tested here.
 */
#include "ReUse/FolderPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <ctime>
#include <cstdio>
#include <utime.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorts by byte value, so the expected lists don't depend on the order in which the file system
// returns entries. Capitals come before small letters, which is why "Sub2" stands before "sub1" in
// the tables below.
std::vector<std::string> Sorted(const CStringArray& names)
{
    std::vector<std::string> result;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        result.push_back(names[i].str());
    std::sort(result.begin(), result.end());
    return result;
}

TEST(FolderPaths, PathPieces)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
        const char* extension;
    };
    // The title ends at the last dot of the name, but the extension starts at the last dot of the
    // whole path. "C:\a.b\c" therefore has the title "c" and the extension ".b\c". A path without
    // a separator comes back whole as its own folder, and "C:\" loses its backslash and has an
    // empty name.
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt", "b", ".txt"},
        {"C:\\a.b\\c", "C:\\a.b", "c", "c", ".b\\c"},
        {"C:\\a\\archive.tar.gz", "C:\\a", "archive.tar.gz", "archive.tar", ".gz"},
        {"C:\\a\\.profile", "C:\\a", ".profile", "", ".profile"},
        {"name", "name", "name", "name", ""},
        {"name.ext", "name.ext", "name.ext", "name", ".ext"},
        {"C:\\", "C:", "", "", ""},
        {"/home/user/clip.avi", "/home/user", "clip.avi", "clip", ".avi"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CString(c.folder), GetFolderOfPath(c.path));
        EXPECT_EQ(CString(c.name), GetFileNameOfPath(c.path));
        EXPECT_EQ(CString(c.title), GetFileTitleOfPath(c.path));
        EXPECT_EQ(CString(c.extension), GetFileExtension(c.path));
    }
    EXPECT_EQ(CString(), GetFolderOfPath(nullptr));

    // Unlike GetFolderOfPath, which returns "name" for "name", this function gives an empty string
    // when there is no separator. For a path directly under the root the result depends on the
    // disk: an existing one is its own answer, a missing one gives an empty string.
    EXPECT_EQ(CString("C:\\a"), GetContainingFolder("C:\\a\\b"));
    EXPECT_EQ(CString(), GetContainingFolder("plain"));
    EXPECT_EQ(CString("/tmp"), GetContainingFolder("/tmp"));  // a root-level path that exists
    EXPECT_EQ(CString(), GetContainingFolder("/no-such-folder-here"));
}

TEST(FolderPaths, ProgramFolderIsTheFolderOfTheExecutable)
{
    // Linux keeps this link pointing at the running executable, which gives an expected value that
    // doesn't come from the functions under test.
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    const CString folder = GetProgramFolder();
    EXPECT_EQ(CString(executable.parent_path().string()), folder);
    // Must stop the test here, because the next two lines index the last character and an empty
    // string would make that index -1.
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_NE('/', folder[folder.GetLength() - 1]);
    EXPECT_NE('\\', folder[folder.GetLength() - 1]);
    EXPECT_EQ(CString(executable.stem().string()), GetProgramTitle());
    EXPECT_EQ('C', GetSystemDriveLetter());
}

// A temporary folder of this test; HOME and the drives folder are moved
// into it, so that refusals are tested on stand-ins.
class FolderTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the roots apart when several test processes run at
        // once.
        root = fs::temp_directory_path() / ("vidmeld-folders-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "home");
        fs::create_directories(root / "drives");
        // Both values have to be saved before the setenv calls below, or TearDown would restore
        // the temporary paths instead of the earlier ones.
        Remember("HOME");
        Remember("VIDMELD_DRIVES");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("VIDMELD_DRIVES", (root / "drives").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // The C library caches the time zone, so it has to read TZ again once the loop above has
        // put the old value back.
        tzset();
        // Tests leave read-only entries behind when they fail halfway, and a folder without write
        // permission would stop remove_all. The iterator enters a folder only after the loop body
        // has run for it, so the folder is already opened up by then.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        fs::remove_all(root);
    }

    // Copies the text at once, since a later setenv may invalidate the pointer from getenv. An
    // empty saved value stands for "not set" and makes TearDown unset the variable.
    void Remember(const char* name)
    {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? value : "");
    }

    // On Linux a backslash is an ordinary character to fs::path, so "list\SUB1" reaches the
    // function under test unchanged. An empty argument gives the root itself, with a slash at its
    // end.
    CString PathOf(const std::string& relative) const { return CString((root / relative).string()); }
    // Creates a file (and its folders) holding its own name.
    void MakeFile(const std::string& relative) const
    {
        // An ofstream doesn't create missing folders; it would just fail to open without an error
        // here.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << relative;
    }
    // A file that can't be opened reads as an empty string, so a comparison with the expected text
    // fails instead of throwing.
    std::string Contents(const std::string& relative) const
    {
        std::ifstream in(root / relative);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Looks at the entry itself and not at a link's target. With a plain fs::exists a dangling
    // link would count as absent, and the link tests could not notice one that was left behind.
    bool Exists(const std::string& relative) const
    {
        std::error_code error;
        return fs::exists(fs::symlink_status(root / relative, error));
    }

    fs::path root;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(FolderTrees, ListingAppendsPlainNames)
{
    MakeFile("list/a.txt");
    MakeFile("list/b.dat");
    MakeFile("list/.hidden");
    fs::create_directories(root / "list/sub1");
    fs::create_directories(root / "list/Sub2");

    CStringArray names;
    names.Add("kept");
    // A null pattern lists every file but no folders, and "kept" shows that the array is appended
    // to, not cleared.
    EXPECT_EQ(1, ListFiles(PathOf("list"), nullptr, names));
    EXPECT_EQ((std::vector<std::string>{".hidden", "a.txt", "b.dat", "kept"}), Sorted(names));

    struct Case {
        const char* pattern;
        std::vector<std::string> files;
        std::vector<std::string> folders;
    };
    // "*.*" follows the Windows rule and also matches names without a dot, such as "sub1".
    const Case cases[] = {
        {"*.txt", {"a.txt"}, {}},
        {"*.*", {".hidden", "a.txt", "b.dat"}, {"Sub2", "sub1"}},
        {"sub*", {}, {"Sub2", "sub1"}},
        {"", {}, {"Sub2", "sub1"}},  // an empty pattern lists no files but every folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CStringArray files;
        CStringArray folders;
        ListFiles(PathOf("list"), c.pattern, files);
        ListSubfolders(PathOf("list"), c.pattern, folders);
        EXPECT_EQ(c.files, Sorted(files));
        EXPECT_EQ(c.folders, Sorted(folders));
    }
    CStringArray none;
    // The return value is 1 even for a missing folder, so a caller can't use it to find out
    // whether the folder exists.
    EXPECT_EQ(1, ListFiles(PathOf("missing"), nullptr, none));
    EXPECT_EQ(0, none.GetSize());

    EXPECT_EQ(1, CountMatchingFiles(PathOf("list") + "\\*.txt"));
    EXPECT_EQ(0, CountMatchingFiles(PathOf("list") + "\\*.png"));
    // The entry on disk is "sub1", so this passes only if the lookup turns the backslash into a
    // separator and ignores case.
    EXPECT_TRUE(IsFolder(PathOf("list\\SUB1")));
    EXPECT_FALSE(IsFolder(PathOf("list\\a.txt")));
    EXPECT_FALSE(IsFolder(PathOf("missing")));
}

TEST_F(FolderTrees, EmptyFolders)
{
    fs::create_directories(root / "empty");
    MakeFile("hidden-only/.hidden");
    // Empty, null and missing paths all count as empty folders, so TRUE doesn't prove that the
    // folder exists. A single hidden file is enough for FALSE.
    EXPECT_TRUE(IsFolderEmpty(""));
    EXPECT_TRUE(IsFolderEmpty(nullptr));
    EXPECT_TRUE(IsFolderEmpty(PathOf("missing")));
    EXPECT_TRUE(IsFolderEmpty(PathOf("empty")));
    EXPECT_FALSE(IsFolderEmpty(PathOf("hidden-only")));
}

TEST_F(FolderTrees, DeleteRemovesTheTreeWithReadOnlyEntries)
{
    MakeFile("tree/a.txt");
    MakeFile("tree/deep/er/b.txt");
    MakeFile("tree/locked.txt");
    chmod((root / "tree/locked.txt").c_str(), 0444);
    // Without write permission on the folder, Linux refuses to remove b.txt from it, so for an
    // ordinary user DeleteFolder has to change the mode first.
    chmod((root / "tree/deep/er").c_str(), 0555);

    EXPECT_TRUE(DeleteFolder(PathOf("tree")));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_TRUE(DeleteFolder(PathOf("tree")));  // already gone
    EXPECT_FALSE(DeleteFolder(""));
    EXPECT_FALSE(DeleteFolder(nullptr));

    // Emptying keeps the folder; deleting files keeps folders and read-only files.
    MakeFile("keep/x.tmp");
    MakeFile("keep/y.txt");
    MakeFile("keep/sub/z.tmp");
    MakeFile("keep/ro.tmp");
    chmod((root / "keep/ro.tmp").c_str(), 0444);
    // The result is 1 although ro.tmp matches and stays. On Linux the folder's permissions decide
    // whether a file can be removed, not the file's own, so the function itself has to spare
    // read-only files. The pattern isn't applied inside sub either.
    EXPECT_EQ(1, DeleteFilesInFolder(PathOf("keep"), "*.tmp"));
    EXPECT_FALSE(Exists("keep/x.tmp"));
    EXPECT_TRUE(Exists("keep/y.txt"));
    EXPECT_TRUE(Exists("keep/sub/z.tmp"));
    EXPECT_TRUE(Exists("keep/ro.tmp"));
    EXPECT_TRUE(EmptyFolder(PathOf("keep"), nullptr));
    EXPECT_TRUE(Exists("keep"));
    EXPECT_TRUE(IsFolderEmpty(PathOf("keep")));
    EXPECT_FALSE(EmptyFolder("", nullptr));
}

TEST_F(FolderTrees, LinksAreNeverFollowed)
{
    MakeFile("outside/precious.txt");
    MakeFile("tree/own.txt");
    fs::create_directory_symlink(root / "outside", root / "tree/folder-link");
    fs::create_symlink(root / "outside/precious.txt", root / "tree/file-link");
    fs::create_symlink(root / "nowhere", root / "tree/dangling");
    fs::create_directory_symlink(root / "outside", root / "top-link");

    // A copy skips the links.
    EXPECT_TRUE(CopyFolder(PathOf("tree"), PathOf("copy"), FALSE));
    EXPECT_TRUE(Exists("copy/own.txt"));
    EXPECT_FALSE(Exists("copy/folder-link"));
    EXPECT_FALSE(Exists("copy/file-link"));
    EXPECT_FALSE(Exists("copy/dangling"));
    // A link given as the source itself is refused, and the refusal comes before the target folder
    // is created.
    EXPECT_FALSE(CopyFolder(PathOf("top-link"), PathOf("copy2"), FALSE));
    EXPECT_FALSE(Exists("copy2"));

    // A delete removes the links themselves, never what they point to.
    EXPECT_TRUE(DeleteFolder(PathOf("tree")));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_TRUE(DeleteFolder(PathOf("top-link")));
    EXPECT_FALSE(Exists("top-link"));
    EXPECT_EQ("outside/precious.txt", Contents("outside/precious.txt"));
}

TEST_F(FolderTrees, RootsHomeAndProgramFolderAreRefused)
{
    // Stand-ins: HOME and the drives folder live in the test's folder.
    MakeFile("home/settings.dat");
    MakeFile("drives/c/file.txt");
    // The empty name stands for the root, which contains both HOME and the drives folder. It is
    // refused as well, since deleting a parent would take the protected folders with it.
    for (const char* folder : {"home", ""}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(DeleteFolder(PathOf(folder)));
        EXPECT_FALSE(EmptyFolder(PathOf(folder), nullptr));
        EXPECT_FALSE(CopyFolder(PathOf(folder), PathOf("copy"), TRUE));
    }
    EXPECT_FALSE(DeleteFolder("C:\\"));
    EXPECT_FALSE(DeleteFolder("c:"));
    EXPECT_FALSE(DeleteFolder(PathOf("drives")));
    EXPECT_TRUE(Exists("home/settings.dat"));
    EXPECT_TRUE(Exists("drives/c/file.txt"));
    EXPECT_FALSE(Exists("copy"));
    // Copying into a protected folder is refused too.
    MakeFile("source/new.txt");
    EXPECT_FALSE(CopyFolder(PathOf("source"), PathOf("home"), FALSE));
    EXPECT_FALSE(Exists("home/new.txt"));

    // The real root and program folder, with a pattern that matches nothing,
    // so that nothing could be lost even if the refusal failed.
    const char* nothing = "no-such-entry-*.vidmeld-test";
    const CString program = GetProgramFolder();
    for (const CString& folder : {CString("/"), program, GetFolderOfPath(program)}) {
        SCOPED_TRACE(folder.GetString());
        // Here 0 means refused. The same pattern returns 1 for an ordinary folder at the end of
        // this test, so the 0 can't come merely from finding no match.
        EXPECT_EQ(0, DeleteFilesInFolder(folder, nothing));
    }
    EXPECT_EQ(1, DeleteFilesInFolder(PathOf("source"), nothing));
}

TEST_F(FolderTrees, CopyAndMoveTrees)
{
    MakeFile("src/a.txt");
    MakeFile("src/sub/b.txt");
    MakeFile("src/sub/deeper/c.txt");
    MakeFile("dst/a.txt");  // overwritten by a copy
    // Replaces the path that MakeFile wrote, so that finding "src/a.txt" in this file later proves
    // it was overwritten.
    std::ofstream(root / "dst/a.txt") << "old";

    EXPECT_TRUE(CopyFolder(PathOf("src"), PathOf("dst"), FALSE));
    for (const char* file : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
        EXPECT_EQ(std::string("src/") + file, Contents(std::string("dst/") + file));
        EXPECT_TRUE(Exists(std::string("src/") + file));
    }

    // A move empties the source files but leaves its folders; a move onto an
    // existing file fails and leaves the file in the source.
    MakeFile("moved/a.txt");
    std::ofstream(root / "moved/a.txt") << "existing";
    // A failed move isn't undone and doesn't stop at the first conflict: a.txt stays in the source
    // while c.txt is still moved. FALSE therefore doesn't mean that nothing has changed.
    EXPECT_FALSE(CopyFolder(PathOf("src"), PathOf("moved"), TRUE));
    EXPECT_EQ("existing", Contents("moved/a.txt"));
    EXPECT_TRUE(Exists("src/a.txt"));
    EXPECT_EQ("src/sub/deeper/c.txt", Contents("moved/sub/deeper/c.txt"));
    EXPECT_FALSE(Exists("src/sub/deeper/c.txt"));
    EXPECT_TRUE(Exists("src/sub/deeper"));

    // Into its own subfolder, onto itself, or below a missing parent.
    EXPECT_FALSE(CopyFolder(PathOf("src"), PathOf("src/sub/inner"), FALSE));
    EXPECT_FALSE(Exists("src/sub/inner"));
    // Letter case is ignored, so "SRC" counts as the source folder itself. In the next call only
    // the last level of a target may be missing, and "missing/parent" lacks two.
    EXPECT_FALSE(CopyFolder(PathOf("src"), PathOf("SRC"), FALSE));
    EXPECT_FALSE(CopyFolder(PathOf("src"), PathOf("missing/parent"), FALSE));
    EXPECT_FALSE(Exists("missing"));
    EXPECT_FALSE(CopyFolder(PathOf("no-source"), PathOf("target"), FALSE));
    EXPECT_FALSE(Exists("target"));
}

TEST_F(FolderTrees, DrivesByType)
{
    // A folder named with a single letter stands for a drive and is listed in capitals;
    // "not-a-drive" has to be skipped.
    fs::create_directories(root / "drives/c");
    fs::create_directories(root / "drives/e");
    fs::create_directories(root / "drives/not-a-drive");

    CStringArray drives;
    drives.Add("kept");
    EXPECT_EQ(1, ListDrivesWithTypes(drives));
    EXPECT_EQ((std::vector<std::string>{"C:\\    硬盘", "E:\\    硬盘", "kept"}), Sorted(drives));

    CStringArray cdroms;
    EXPECT_EQ(1, ListCdromDrives(cdroms));
    EXPECT_EQ(0, cdroms.GetSize());

    // Room for 26 letters and the terminator. The 'x' fill makes sure that the terminator checked
    // below was written by the function.
    char letters[27];
    std::fill(std::begin(letters), std::end(letters), 'x');
    EXPECT_EQ(1, GetDriveLettersByType(letters, TRUE, FALSE, FALSE, FALSE, FALSE));
    EXPECT_STREQ("CE", letters);
    // Only the first flag selects fixed drives. The other four find nothing here, which still
    // returns 1 and gives an empty string.
    EXPECT_EQ(1, GetDriveLettersByType(letters, FALSE, TRUE, TRUE, TRUE, TRUE));
    EXPECT_STREQ("", letters);

    EXPECT_TRUE(IsDriveOfType("C:\\Proj\\a.vdproj", DRIVE_FIXED));
    EXPECT_TRUE(IsDriveOfType("e:", DRIVE_FIXED));
    EXPECT_FALSE(IsDriveOfType("C:\\", DRIVE_CDROM));
    EXPECT_TRUE(IsDriveOfType("Q:\\", DRIVE_NO_ROOT_DIR));
}

TEST_F(FolderTrees, FileTimesAsLocalText)
{
    Remember("TZ");
    // POSIX counts offsets westward, hence the minus sign for a zone east of UTC. 01:05:07 UTC
    // becomes 9:5:7 local time, written without leading zeros.
    setenv("TZ", "UTC-8", 1);  // eight hours east of UTC, no daylight saving
    tzset();
    MakeFile("clip.avi");
    utimbuf times{};
    times.actime = times.modtime = 1426813507;  // 2015-03-20 01:05:07 UTC
    ASSERT_EQ(0, utime((root / "clip.avi").c_str(), &times));

    CString creation, access, write;
    EXPECT_TRUE(GetFileTimes(PathOf("clip.avi"), creation, access, write));
    EXPECT_EQ(CString("2015-3-20 9:5:7"), write);
    EXPECT_EQ(CString("2015-3-20 9:5:7"), access);
    int fields[6];
    char extra;
    // utime can't set a creation time, so only the form is checked. Six conversions mean six
    // numbers with nothing after them; any trailing character would fill extra and make the count
    // 7.
    EXPECT_EQ(6, std::sscanf(creation, "%d-%d-%d %d:%d:%d%c", &fields[0], &fields[1], &fields[2], &fields[3],
                             &fields[4], &fields[5], &extra))
        << creation.str();

    // A missing file is reported, not created.
    CString untouched("x");
    EXPECT_FALSE(GetFileTimes(PathOf("missing.avi"), untouched, untouched, untouched));
    EXPECT_EQ(CString("x"), untouched);
    EXPECT_FALSE(Exists("missing.avi"));
}

TEST_F(FolderTrees, FreeDiskSpaceCountsAllFreeBytes)
{
    struct statvfs volume;
    ASSERT_EQ(0, statvfs(root.c_str(), &volume));
    // f_bfree includes the blocks reserved for the superuser, which f_bavail would leave out. The
    // tolerance of 64 MB allows for other programs writing between the two readings.
    const double expected = static_cast<double>(volume.f_bfree) * volume.f_frsize / 1048576.0;
    EXPECT_NEAR(expected, GetFreeDiskSpaceMB(PathOf("")), 64.0);
    EXPECT_EQ(0.0f, GetFreeDiskSpaceMB(PathOf("missing")));
}

} // namespace
