/*
 * Exercises the text file helpers against real files: reading whole files and ranges, both
 * byte-order marks, splitting into lines, number lists, tab tables, marked sections, rewriting in
 * place and locked reads. A test writes exact bytes with Put, calls a helper on the returned path,
 * and compares the result or the bytes that Contents reads back. All files stand in one folder
 * that is made before a test and removed after it, so a test may count the files there to see what
 * a rewrite left behind. Byte strings that hold a zero are built with an explicit length, as a
 * plain literal would end at the zero.
 */
#include "ReUse/TextFiles.h"

#include "Platform/Kernel/WinFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns the array into standard strings, so that a failed comparison prints the items and expected
// values can be written as brace lists.
std::vector<std::string> ToVector(const CStringArray& array)
{
    std::vector<std::string> out;
    for (const CString& item : array)
        out.push_back(item.str());
    return out;
}

// UTF-16 little-endian bytes of an ASCII/UTF-16 text given as code units.
std::string Utf16LittleEndian(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        // The low byte goes first: U+20AC becomes AC 20. No mark is added here; callers put FF FE
        // or FE FF in front themselves.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

// GoogleTest makes a new fixture object for each test, and SetUp empties the folder, so no test
// sees files of another. FilesInFolder relies on that.
class TextFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Within one process the
        // name repeats, so leftovers are removed before the folder is made.
        root = fs::temp_directory_path() / ("textfiles_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Put(const std::string& name, const std::string& bytes)
    {
        std::string path = (root / name).string();
        // Binary mode keeps "\r\n" and zero bytes as given. An existing file of that name is
        // replaced, which the loops below use, and the unnamed stream closes at the end of this
        // statement, so the bytes are in the file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    size_t FilesInFolder() const
    {
        // Counts entries directly in the folder, subfolders included, without going down into
        // them.
        return static_cast<size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }

    fs::path root;
};

TEST_F(TextFilesTest, ReadsWholeFilesAndRanges)
{
    std::string digits = Put("digits.txt", "0123456789");
    // The length 7 counts the zero byte: three letters, the zero, three letters.
    std::string zero = Put("zero.txt", std::string("abc\0def", 7));
    std::string empty = Put("empty.txt", "");
    std::string missing = (root / "missing.txt").string();

    EXPECT_EQ(ReadTextFile(digits.c_str()), "0123456789");
    EXPECT_EQ(ReadTextFile(zero.c_str()), "abc"); // a text ends at its first zero byte
    EXPECT_EQ(ReadTextFile(empty.c_str()), "");
    EXPECT_EQ(ReadTextFile(missing.c_str()), "");
    EXPECT_EQ(EmptyText(), "");

    struct Case {
        // A count of zero or less means up to the end of the file. Offset 2 with count 3 takes
        // bytes 2 to 4, "234"; offset 8 with a huge count gets the two bytes left. An offset at
        // the end (10), past it (50) or below zero gives an empty text.
        LONG offset, count;
        const char* expected;
    } cases[] = {
        {2, 3, "234"},  {2, 0, "23456789"}, {2, -1, "23456789"}, {0, 0, "0123456789"},
        {8, 1000000000, "89"}, // a huge count is bounded by the file
        {10, -1, ""},   {50, 3, ""},        {-5, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTextFileRange(digits.c_str(), c.offset, c.count), c.expected) << c.offset << "," << c.count;
    EXPECT_EQ(ReadTextFileFrom(digits.c_str(), 7), "789");
    EXPECT_EQ(ReadTextFileRange(missing.c_str(), 0, 5), "");
    // Reading must not create the file it fails to find.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(TextFilesTest, Utf16FilesReadThroughEitherMark)
{
    // The last character lies beyond 16 bits, so it is two code units here (D83D DE00) and must
    // come out as one four-byte UTF-8 sequence, not as two separate ones.
    const std::u16string text = u"first line\r\nsecond \u00FC\u20AC \U0001F600";
    const std::vector<std::string> expected = {"first line", "second \xC3\xBC\xE2\x82\xAC \xF0\x9F\x98\x80"};
    std::string littleMark = Put("ff_fe.txt", "\xFF\xFE" + Utf16LittleEndian(text));
    // A file that begins FE FF is read as the same little-endian units.
    std::string bigMark = Put("fe_ff.txt", "\xFE\xFF" + Utf16LittleEndian(text));
    std::string ansi = Put("ansi.txt", "first line\r\nsecond \xC3\xBC\xE2\x82\xAC \xF0\x9F\x98\x80");
    for (const std::string& path : {littleMark, bigMark, ansi}) {
        CStringArray lines;
        ASSERT_TRUE(ReadTextFileLines(&lines, path.c_str()));
        EXPECT_EQ(ToVector(lines), expected) << path;
    }

    // Starts as neither TRUE nor FALSE, so the checks below prove that the call sets it.
    BOOL unicode = -1;
    EXPECT_EQ(ReadTextFileAuto(bigMark.c_str(), &unicode).str(), expected[0] + "\r\n" + expected[1]);
    EXPECT_EQ(unicode, TRUE);
    EXPECT_EQ(ReadTextFileAuto(ansi.c_str(), &unicode).str(), expected[0] + "\r\n" + expected[1]);
    EXPECT_EQ(unicode, FALSE);

    // The literal is split after FE because a hex escape would take the following "A" as one more
    // digit. Seven bytes are the mark, two whole units and a lone "C".
    EXPECT_EQ(ReadUnicodeTextFile(Put("odd.txt", std::string("\xFF\xFE" "A\0B\0C", 7)).c_str()), "AB"); // odd last byte dropped
    EXPECT_EQ(ReadUnicodeTextFile(Put("mark.txt", "\xFF\xFE").c_str()), "");
    EXPECT_EQ(ReadUnicodeTextFile(Put("stop.txt", std::string("\xFF\xFE" "A\0\0\0B\0", 8)).c_str()), "A");

    // Lines read the same text: an odd last byte dropped, UTF-16 and ANSI
    // text ending at the first zero.
    const struct {
        // The first row has 11 bytes: the mark, four units and one odd byte. A mark with nothing
        // after it gives no lines at all, and a single FF is too short to be a mark, so it stays
        // as text.
        std::string bytes;
        std::vector<std::string> lines;
    } edges[] = {{std::string("\xFF\xFE" "A\0\r\0\n\0" "B\0C", 11), {"A", "B"}},
                 {std::string("\xFF\xFE" "A\0\0\0B\0", 8), {"A"}},
                 {"\xFF\xFE", {}},
                 {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                 {"\xFF", {"\xFF"}}};
    for (const auto& edge : edges) {
        CStringArray lines;
        ASSERT_TRUE(ReadTextFileLines(&lines, Put("edge.txt", edge.bytes).c_str()));
        EXPECT_EQ(ToVector(lines), edge.lines) << edge.bytes;
    }
}

TEST_F(TextFilesTest, LinesKeepEmptyAndTrailingFields)
{
    struct Case {
        std::string bytes;
        const char* delimiter;
        std::vector<std::string> expected;
    } cases[] = {
        {"a\r\nb", "\r\n", {"a", "b"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},         // a trailing break gives a last, empty line
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},         // two breaks give an empty line between
        {"1,2,,3,", ",", {"1", "2", "", "3", ""}},
        {"", "\r\n", {}},                               // an empty file appends nothing
    };
    for (const Case& c : cases) {
        std::string path = Put("lines.txt", c.bytes);
        CStringArray lines;
        // Reading appends: an item already in the array must stay in front of the new lines.
        lines.Add("kept");
        ASSERT_TRUE(ReadTextFileLines(&lines, path.c_str(), c.delimiter));
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(ToVector(lines), expected) << c.bytes;
    }

    CStringArray untouched;
    untouched.Add("kept");
    std::string missing = (root / "missing.txt").string();
    // A missing file is reported as FALSE and leaves the array alone, unlike an empty file, which
    // is TRUE with nothing added.
    EXPECT_FALSE(ReadTextFileLines(&untouched, missing.c_str()));
    EXPECT_EQ(untouched.GetSize(), 1);
    EXPECT_FALSE(ReadTextFileLines(nullptr, Put("x.txt", "x").c_str()));
    // Found but not readable as a file (a folder, a pattern's match): read
    // as empty.
    std::filesystem::create_directories(root / "folder.txt");
    // The pattern matches "lines.txt", left in the folder by the loop above, so this check depends
    // on that loop having run first.
    for (const std::filesystem::path& found : {root / "folder.txt", root / "line?.txt"}) {
        SCOPED_TRACE(found.string());
        EXPECT_TRUE(ReadTextFileLines(&untouched, found.string().c_str()));
        EXPECT_EQ(untouched.GetSize(), 1);
    }
    // The trailing break counts as one more, empty line: "a", "b" and "".
    EXPECT_EQ(CountTextFileLines(Put("count.txt", "a\r\nb\r\n")), 3);
    EXPECT_EQ(CountTextFileLines(missing.c_str()), 0);
}

TEST_F(TextFilesTest, IntListsTakeLinesBeginningWithADigit)
{
    // Leading blanks are skipped and digits are taken up to the first other character, so "  7x"
    // gives 7. "x", the empty line and "-3" add nothing, not even a zero.
    std::string path = Put("ints.txt", "5\r\nx\r\n\r\n90\r\n-3\r\n  7x\r\n");
    CUIntArray values;
    values.Add(1);
    ASSERT_TRUE(LoadIntListFile(&values, path.c_str()));
    std::vector<UINT> got(values.begin(), values.end());
    EXPECT_EQ(got, (std::vector<UINT>{1, 5, 90, 7}));
    EXPECT_FALSE(LoadIntListFile(nullptr, path.c_str()));
}

TEST_F(TextFilesTest, TabTablesSkipCommentsAndFillShortRows)
{
    std::string path = Put("table.txt", "// name\tvalue\r\n"
                                        "\r\n"
                                        "a\tb\tc\r\n"
                                        "   // indented comment\r\n"
                                        " d \t e \r\n"
                                        "only\r\n"
                                        "f\t\tignored\r\n");
    CStringArray names, values;
    // Must be gone after loading: the columns are emptied first, not appended to.
    names.Add("stale");
    CPtrArray columns;
    // The order of adding decides which field a column gets. The array holds bare pointers, so
    // both columns must outlive it.
    columns.Add(&names);
    columns.Add(&values);
    LoadTabTable(path, columns);
    // Fields are trimmed (" d " gives "d") and those beyond the two columns are dropped. Both
    // columns keep the same length because the short row "only" adds an empty value.
    EXPECT_EQ(ToVector(names), (std::vector<std::string>{"a", "d", "only", "f"}));
    EXPECT_EQ(ToVector(values), (std::vector<std::string>{"b", "e", "", ""}));

    // Lines held already go to SplitTabTable directly; a missing file empties the columns.
    LoadTabTable((root / "missing.txt").string().c_str(), columns);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(values.GetSize(), 0);
}

TEST_F(TextFilesTest, SectionsBetweenMarkers)
{
    // The text between "[A]" and "[B]" is "\r\nx\r\n". Its breaks are kept, so it splits into an
    // empty line, "x" and another empty line.
    std::string path = Put("sections.txt", "head\r\n[A]\r\nx\r\n[B]\r\ntail");
    struct Case {
        const char *start, *end;
        // Tells whether the start marker was found, apart from whether there are lines: an empty
        // section is still TRUE.
        BOOL found;
        std::vector<std::string> expected;
    } cases[] = {
        {"[A]", "[B]", TRUE, {"", "x", ""}},
        {"[B]", "", TRUE, {"", "tail"}},            // no end marker: to the end of the text
        {"[B]", "[A]", TRUE, {}},                   // end before start: empty section
        {"", "[A]", TRUE, {"head", ""}},            // empty start marker counts as found at 0
        {"[C]", "[B]", FALSE, {}},
    };
    for (const Case& c : cases) {
        CStringArray lines;
        EXPECT_EQ(ReadTextSection(path, c.start, c.end, lines), c.found) << c.start << c.end;
        EXPECT_EQ(ToVector(lines), c.expected) << c.start << c.end;
    }
}

TEST_F(TextFilesTest, EditsRewriteTheWholeFile)
{
    std::string path = Put("edit.txt", "ab");
    // The last argument chooses the side: TRUE puts the text after the marker, FALSE before it.
    EXPECT_TRUE(InsertTextInFile(path, "a", "X", TRUE));
    EXPECT_EQ(Contents(path), "aXb");
    EXPECT_TRUE(InsertTextInFile(path, "a", "Y", FALSE));
    EXPECT_EQ(Contents(path), "YaXb");
    EXPECT_FALSE(InsertTextInFile(path, "zz", "Q", TRUE));
    EXPECT_EQ(Contents(path), "YaXb");

    // Replacement shortens the file and keeps bytes after a zero byte.
    std::string binary = Put("replace.txt", std::string("one two one\0tail one", 20));
    // Three matches each lose two bytes, so 20 bytes become 14; the third match lies behind the
    // zero byte.
    EXPECT_TRUE(ReplaceTextInFile(binary, "one", "1"));
    EXPECT_EQ(Contents(binary), std::string("1 two 1\0tail 1", 14));
    // Nothing to replace still counts as success, while an insertion without its marker above is a
    // failure.
    EXPECT_TRUE(ReplaceTextInFile(binary, "absent", "x"));
    EXPECT_EQ(Contents(binary), std::string("1 two 1\0tail 1", 14));
    // The two are "edit.txt" and "replace.txt", so this count has to come before "find.txt" is
    // written.
    EXPECT_EQ(FilesInFolder(), 2u); // no temporary file left behind

    std::string find = Put("find.txt", "xabc");
    // TRUE compares case exactly. The result is an offset from 0, with -1 for no match, so "abc"
    // in "xabc" is at 1.
    EXPECT_EQ(FindTextInFile(find, "ABC", TRUE), -1);
    EXPECT_EQ(FindTextInFile(find, "ABC", FALSE), 1);
}

TEST_F(TextFilesTest, FailedRewriteKeepsTheOldFile)
{
    std::string path = Put("locked.txt", "old text");
    // The attribute makes both edits below fail. They must then return FALSE, leave the old bytes
    // whole and add no second file.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ReplaceTextInFile(path, "old", "new"));
    EXPECT_FALSE(InsertTextInFile(path, "old", "new ", FALSE));
    EXPECT_EQ(Contents(path), "old text");
    EXPECT_EQ(FilesInFolder(), 1u);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(TextFilesTest, LockedReadIsRefusedWhileAnotherHolderLocks)
{
    std::string path = Put("shared.txt", "shared text");
    EXPECT_EQ(ReadTextFileLocked(path.c_str()), "shared text");
    // The holder shares reading and writing, so a refusal below comes from the byte lock and not
    // from the open mode.
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED at = {};
    // The zeroed structure places the lock at offset 0, over 4 bytes. Locking this part of the 11
    // bytes is enough to refuse the whole read, and failing at once keeps the test from waiting.
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
    EXPECT_EQ(ReadTextFileLocked(path.c_str()), "");
    // The same range as locked: offset 0, 4 bytes.
    UnlockFile(holder, 0, 0, 4, 0);
    CloseHandle(holder);
    EXPECT_EQ(ReadTextFileLocked(path.c_str()), "shared text");
}
