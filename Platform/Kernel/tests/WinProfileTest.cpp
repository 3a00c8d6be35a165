/*
 * Tests private profile reads and writes against real files, comparing returned strings with their
 * NULs and file contents byte for byte. The fixture gives each test a fresh folder and a path in
 * it. A test usually lays down exact bytes with Put, calls the API, then checks through Get or
 * List what a reader sees and through Contents what is on disk. The file does not exist until a
 * test writes it, and some tests rely on that.
 */
#include "Platform/Kernel/WinProfile.h"

#include "Platform/Kernel/KernelHandle.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

class WinProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Anything left under the same name by an earlier run is removed first.
        root = fs::temp_directory_path() / ("winprofile_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        file = (root / "settings.dat").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next API call opens it.
    void Put(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::string Contents() const
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string Get(const char* section, const char* key, const char* fallback = "", DWORD size = 260)
    {
        // The 'X' fill means that a NUL found at index n was written by the call. The extra byte
        // keeps buffer[n] inside the vector even if the call returned the full size.
        std::vector<char> buffer(size + 1, 'X');
        DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }
    // The raw result of a list query, its final NUL included.
    std::string List(const char* section, const char* key, DWORD size = 260)
    {
        // A null section asks for the section names, and a section with a null key asks for its
        // key names. The result holds NULs between names, so callers compare it with strings of
        // explicit length. An empty list comes back as one NUL, because n is 0 and n + 1
        // characters are kept.
        std::vector<char> buffer(size, 'X');
        DWORD n = GetPrivateProfileStringA(section, key, nullptr, buffer.data(), size, file.c_str());
        return std::string(buffer.data(), std::min<DWORD>(n + 1, size));
    }
    size_t LeftoverTemporaryFiles() const
    {
        // Counts names that contain ".tmp" anywhere, directly in the test folder. Tests expect 0
        // after successful and refused writes alike.
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(root))
            count += entry.path().filename().string().find(".tmp") != std::string::npos;
        return count;
    }

    fs::path root;
    std::string file;
};

TEST_F(WinProfileTest, ReadsLikeWindows)
{
    // The input mixes CRLF and LF lines, blanks around names and values, and a second [main] that
    // equals [Main] when case is ignored. Blanks outside the quotes are trimmed while those inside
    // survive, so the quoted value keeps two leading blanks and one trailing blank.
    Put("orphan=before any section\r\n"
        "[Main]\r\n"
        "Name = Some Value  \r\n"
        "empty=\r\n"
        "quoted=\"  inner blanks \"\r\n"
        "single='x'\r\n"
        "unbalanced=\"x'\r\n"
        ";comment=not a key\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "\r\n"
        "[ spaced ]\n"
        "  lf_only  =  yes\n"
        "[main]\r\n"
        "onlyInSecond=1\r\n");
    struct Case {
        const char *section, *key, *fallback, *expected;
    } cases[] = {
        {"Main", "Name", "", "Some Value"},
        {"MAIN", "name", "", "Some Value"},          // sections and keys ignore case
        {" main ", " NAME ", "", "Some Value"},      // names given are trimmed
        {"Main", "empty", "fallback", ""},           // present but empty: not the default
        {"Main", "quoted", "", "  inner blanks "},   // one pair of quotes removed
        {"Main", "single", "", "x"},
        {"Main", "unbalanced", "", "\"x'"},
        {"Main", ";comment", "none", "none"},        // comments are no keys
        {"Main", "dup", "", "first"},                // first key wins
        {"Main", "onlyInSecond", "none", "none"},    // first section wins
        {"Main", "orphan", "none", "none"},          // lines before any section belong nowhere
        {"spaced", "lf_only", "", "yes"},
        {"Main", "missing", "default  ", "default"}, // default loses trailing blanks
        {"Missing", "Name", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.fallback), c.expected) << c.section << "/" << c.key;
}

TEST_F(WinProfileTest, MissingFileReadsDefaultsAndEmptyLists)
{
    EXPECT_EQ(Get("S", "k", "dflt"), "dflt");
    EXPECT_EQ(List(nullptr, nullptr), std::string("\0", 1));
    EXPECT_EQ(List("S", nullptr), std::string("\0", 1));
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", 42, file.c_str()), 42u);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WinProfileTest, CutsResultsToTheBuffer)
{
    std::string longValue(300, 'v');
    Put("[S]\r\nlong=" + longValue + "\r\nb=2\r\n[Second]\r\n[Third]\r\n");
    // The size counts the terminating NUL, so 260 leaves room for 259 of the 300 characters and a
    // size of 1 yields an empty string. Defaults are cut by the same rule: "abcdef" in 4 bytes
    // becomes "abc".
    EXPECT_EQ(Get("S", "long", "", 260), std::string(259, 'v'));
    EXPECT_EQ(Get("S", "long", "", 1), "");
    EXPECT_EQ(Get("S", "missing", "abcdef", 4), "abc");

    EXPECT_EQ(List(nullptr, nullptr), std::string("S\0Second\0Third\0\0", 16));
    // A list that does not fit ends with two NULs at size - 2 and size - 1.
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, sizeof buffer, file.c_str()), 6u);
    EXPECT_EQ(std::string(buffer, 8), std::string("S\0Seco\0\0", 8));
    // With room for one NUL only, size - 2 would wrap around in unsigned arithmetic, so this size
    // needs its own handling.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, 1, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(WinProfileTest, ListsKeysAndEntriesOfTheFirstSection)
{
    // The key list drops K1 as a repeat of k1, while the section listing keeps both entries. The
    // listing also removes the blanks around "=" but leaves the quotes on, unlike a read of a
    // single value. Keys of the later [a] appear in neither.
    Put("[A]\r\nk1 = v1\r\nK1=again\r\n; note\r\nk2=\"q\"\r\n[B]\r\nb=1\r\n[a]\r\nlater=1\r\n");
    EXPECT_EQ(List("a", nullptr), std::string("k1\0k2\0\0", 7));
    char buffer[64];
    DWORD n = GetPrivateProfileSectionA("A", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, n + 1), std::string("k1=v1\0K1=again\0k2=\"q\"\0\0", 23));

    // A line without "=" is listed as it stands; comments and blanks are not.
    Put("[A]\r\nk=1\r\n  plain line  \r\n;c\r\n\r\nlast\r\n[B]\r\nother\r\n");
    n = GetPrivateProfileSectionA("A", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, n + 1), std::string("k=1\0plain line\0last\0\0", 21));
}

TEST_F(WinProfileTest, ReadsEveryLineEnding)
{
    // CRLF, LF and a lone CR all end a line; a write keeps the old endings.
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        const std::string end = lineEnd;
        Put("[A]" + end + "k=1" + end + "j = two" + end + "[B]" + end + "k=3" + end);
        // The default of -1 makes a missed key visible: a parser that did not split at a lone CR
        // would see the whole file as one line and find nothing.
        EXPECT_EQ(GetPrivateProfileIntA("A", "k", -1, file.c_str()), 1u);
        EXPECT_EQ(GetPrivateProfileIntA("B", "k", -1, file.c_str()), 3u);
        EXPECT_EQ(List(nullptr, nullptr), std::string("A\0B\0\0", 5));
        char buffer[64];
        DWORD n = GetPrivateProfileSectionA("A", buffer, sizeof buffer, file.c_str());
        EXPECT_EQ(std::string(buffer, n + 1), std::string("k=1\0j=two\0\0", 11));
        ASSERT_TRUE(WritePrivateProfileStringA("A", "j", "2", file.c_str()));
        EXPECT_EQ(GetPrivateProfileIntA("A", "j", -1, file.c_str()), 2u);
        // Reading [B] after the write to [A] shows that the rewritten line still ends where the
        // next header can be recognized.
        EXPECT_EQ(GetPrivateProfileIntA("B", "k", -1, file.c_str()), 3u);
    }
}

TEST_F(WinProfileTest, ReadsIntegers)
{
    // Leading blanks are skipped and digits are read up to the first other character, so "7x"
    // gives 7 and "x7" gives 0. An empty value returns the default of 99, as a missing key does,
    // and a number too large for int stops at INT_MAX.
    Put("[S]\r\nspaced=  7\r\nsuffix=7x\r\nprefix=x7\r\nneg=-3\r\nempty=\r\nhuge=99999999999\r\nquoted=\"12\"\r\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"spaced", 7}, {"suffix", 7}, {"prefix", 0},  {"neg", -3},  {"empty", 99},
                 {"missing", 99}, {"huge", INT_MAX}, {"quoted", 12}};
    // The function returns an unsigned type, so the cast is needed to compare -3 as a negative
    // number.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("S", c.key, 99, file.c_str())), c.expected) << c.key;
}

TEST_F(WinProfileTest, WritesKeepEveryOtherByte)
{
    // The bytes include a UTF-8 byte order mark, a comment, mixed line endings and a last line
    // without a break, none of which may be normalized by a write elsewhere in the file.
    const std::string original = "\xEF\xBB\xBF; settings\r\n"
                                 "\r\n"
                                 "[First]\r\n"
                                 "keep = 1\r\n"
                                 "Change =  old value  \n"
                                 "; trailing comment of First\r\n"
                                 "\r\n"
                                 "[Other]\n"
                                 "x=y\n"
                                 "[Last]\r\n"
                                 "z=1";
    Put(original);
    ASSERT_TRUE(WritePrivateProfileStringA("first", "CHANGE", "new", file.c_str()));
    std::string expected = original;
    // Only the 11 characters of the value and its trailing blanks change. The key's spelling, the
    // two blanks after "=" and the lone LF stay, although the call spelled the key "CHANGE".
    expected.replace(expected.find("old value  "), 11, "new");
    EXPECT_EQ(Contents(), expected);

    // A new key goes after the section's last entry, with CRLF.
    ASSERT_TRUE(WritePrivateProfileStringA("First", "Added", "2", file.c_str()));
    // The last entry is the Change line, so the new key lands before the comment and blank line
    // that close the section. It gets CRLF although the line above it ends in LF.
    expected.insert(expected.find("; trailing"), "Added=2\r\n");
    EXPECT_EQ(Contents(), expected);

    // A last line without a line break gets one before a new line follows.
    ASSERT_TRUE(WritePrivateProfileStringA("Last", "w", "2", file.c_str()));
    expected += "\r\nw=2\r\n";
    EXPECT_EQ(Contents(), expected);

    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", file.c_str()));
    expected += "[New]\r\nk=v\r\n";
    EXPECT_EQ(Contents(), expected);

    EXPECT_EQ(Get("First", "change"), "new");
    EXPECT_EQ(Get("Other", "x"), "y");
    EXPECT_EQ(LeftoverTemporaryFiles(), 0u);
}

TEST_F(WinProfileTest, CreatesAndDeletes)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", file.c_str()));
    EXPECT_EQ(Contents(), "[S]\r\nk=v\r\n");
    // An empty value writes "k=", whereas a null value deletes the key.
    ASSERT_TRUE(WritePrivateProfileStringA("Empty", "k", "", file.c_str()));
    EXPECT_EQ(Contents(), "[S]\r\nk=v\r\n[Empty]\r\nk=\r\n");

    // Deletion reaches further than reading in two steps: a null value removes a=1 and A=3 but
    // leaves c=1 in the later [a], and a null key then removes both sections with their bodies,
    // including the blank line before [B].
    Put("[A]\r\na=1\r\nb=2\r\nA=3\r\n\r\n[B]\r\nb=1\r\n[a]\r\nc=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "A", nullptr, file.c_str())); // every "a" of the first [A]
    EXPECT_EQ(Contents(), "[A]\r\nb=2\r\n\r\n[B]\r\nb=1\r\n[a]\r\nc=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, file.c_str())); // every section [A]
    EXPECT_EQ(Contents(), "[B]\r\nb=1\r\n");
    // Deleting what is not there changes nothing and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("B", "zz", nullptr, file.c_str()));
    EXPECT_EQ(Contents(), "[B]\r\nb=1\r\n");
    std::string missing = (root / "none.dat").string();
    EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, missing.c_str()));
    EXPECT_FALSE(fs::exists(missing));

    // A write may create the file but not the folder it belongs in.
    std::string inMissingFolder = (root / "nofolder" / "x.dat").string();
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", inMissingFolder.c_str()));
    EXPECT_FALSE(fs::exists(root / "nofolder"));
}

TEST_F(WinProfileTest, PathsResolveWithoutRegardToCase)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", file.c_str()));
    // The backslash must act as a separator and the upper-case name must find settings.dat.
    // Otherwise k2 would end up in a second file and Contents would show only k.
    std::string otherSpelling = root.string() + "\\SETTINGS.DAT";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k2", "v2", otherSpelling.c_str()));
    EXPECT_EQ(Contents(), "[S]\r\nk=v\r\nk2=v2\r\n");
}

TEST_F(WinProfileTest, RefusesWritesThatWouldBreakTheFile)
{
    Put("[S]\r\nk=v\r\n");
    // Each row would change how the file parses: "a=b" would read back as key "a", a line break
    // would start a new line, "]" would end the header early, and a key starting with ";" or "["
    // would turn into a comment or a header. A null section with a key names no place to write.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"S", "a=b", "1"}, {"S", "k", "two\r\nlines"}, {"S", "k", "line\nbreak"}, {"S]", "k", "1"},
        {"S\n[T", "k", "1"}, {"S", ";k", "1"},         {"S", "[k]", "1"},        {nullptr, "k", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.key;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(Contents(), "[S]\r\nk=v\r\n");
}

TEST_F(WinProfileTest, ReadOnlyFileStaysAsItWas)
{
    Put("[S]\r\nk=v\r\n");
    // Replacing a file by rename needs write permission on the folder rather than on the file, so
    // the file's own mode has to be honored for this write to fail.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Contents(), "[S]\r\nk=v\r\n");
    EXPECT_EQ(LeftoverTemporaryFiles(), 0u);
}

TEST_F(WinProfileTest, WriteKeepsModeAttributesAndLinks)
{
    Put("[S]\r\nk=v\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Not every file system accepts user attributes, so the attribute check below runs only if
    // this call succeeded.
    bool haveAttributes = ::setxattr(file.c_str(), "user.test", "7", 1, 0) == 0;
    fs::path link = root / "link.dat";
    fs::create_symlink(file, link);
    // Writing through the link must change the file it points to. Replacing the link's own path
    // would leave a regular file there and the old text in the target.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "new", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(), "[S]\r\nk=new\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    char value[4] = {};
    if (haveAttributes) {
        EXPECT_EQ(::getxattr(file.c_str(), "user.test", value, sizeof value), 1) << "extended attribute lost";
    }
}

TEST_F(WinProfileTest, ReplacesASectionBody)
{
    Put("[A]\r\n; old\r\nx=1\r\n\r\n[B]\r\nb=1\r\n");
    // The literal's implicit NUL follows the written one and forms the double NUL that ends the
    // list. The old comment goes with the old entries, while the header's spelling and the blank
    // line before [B] stay.
    ASSERT_TRUE(WritePrivateProfileSectionA("a", "y=2\0z=3\0", file.c_str()));
    EXPECT_EQ(Contents(), "[A]\r\ny=2\r\nz=3\r\n\r\n[B]\r\nb=1\r\n");
    ASSERT_TRUE(WritePrivateProfileSectionA("C", "c=1\0", file.c_str()));
    EXPECT_EQ(Contents(), "[A]\r\ny=2\r\nz=3\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
}

TEST_F(WinProfileTest, ConcurrentWritersLoseNoKey)
{
    Put("; shared\r\n[Keep]\r\nk=v\r\n");
    constexpr int kThreads = 8, kKeys = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Taking t modulo 3 makes threads share sections, for example 0, 3 and 6 all write to
            // T0, while the thread number in the key keeps the 320 keys distinct. A write rereads
            // and rewrites a shared file, so two overlapping ones could drop a key unless they are
            // serialized.
            std::string section = "T" + std::to_string(t % 3);
            for (int i = 0; i < kKeys; ++i) {
                std::string key = "key" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileStringA(section.c_str(), key.c_str(), std::to_string(i).c_str(), file.c_str());
                Get(section.c_str(), key.c_str()); // readers run between the writes
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Write results are not checked in the threads. A failed or lost write shows up here as an
    // empty string instead of the number.
    for (int t = 0; t < kThreads; ++t) {
        std::string section = "T" + std::to_string(t % 3);
        for (int i = 0; i < kKeys; ++i) {
            std::string key = "key" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(Get(section.c_str(), key.c_str()), std::to_string(i)) << key;
        }
    }
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file still begins with its original text.
    EXPECT_EQ(Contents().rfind("; shared\r\n[Keep]\r\nk=v\r\n", 0), 0u);
    EXPECT_EQ(LeftoverTemporaryFiles(), 0u);
}
