// The media library file: which records are well formed, reading past
// malformed records and a cut tail, what may be merged, where each record
// hangs, a write that fails part-way, and names cut at whole characters.
#include "Vidmeld/Views/MediaLibraryFile.h"

#include "Vidmeld/Views/tests/LibraryTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace libtest;
using namespace testfiles;

namespace {

TEST(MediaLibraryFileTest, WellFormedRecordsOnly)
{
    struct Case {
        const char* what;
        std::function<void(MediaLibItem&)> spoil;
        bool wellFormed;
    };
    const std::vector<Case> cases = {
        {"as made", [](MediaLibItem&) {}, true},
        {"lower-case identifier", [](MediaLibItem& r) { r.SetIdentifier(std::string(32, 'a').c_str()); }, true},
        {"identifier with a dash", [](MediaLibItem& r) { r.Bytes()[8] = '-'; }, false},
        {"identifier cut short", [](MediaLibItem& r) { r.Bytes()[31] = 0; }, false},
        {"folder flag 7", [](MediaLibItem& r) { r.SetFolderFlag(7); }, false},
        {"folder flag -1", [](MediaLibItem& r) { r.SetFolderFlag(-1); }, false},
        {"name without its end", [](MediaLibItem& r) { std::memset(r.Bytes() + 64, 'n', 260); }, false},
        {"path without its end", [](MediaLibItem& r) { std::memset(r.Bytes() + 324, 'p', 260); }, false},
        {"name of 259 bytes", [](MediaLibItem& r) { std::memset(r.Bytes() + 64, 'n', 259); }, true},
        {"any parent", [](MediaLibItem& r) { std::memset(r.Bytes() + 32, 'z', 32); }, true},
    };
    for (const Case& c : cases) {
        MediaLibItem record = Record('A', "clip.png", false, 0, "/media/clip.png");
        c.spoil(record);
        EXPECT_EQ(IsWellFormedLibraryRecord(record), c.wellFormed) << c.what;
    }
}

TEST(MediaLibraryFileTest, ReadingPassesOverMalformedRecordsAndACutTail)
{
    MediaLibItem bad = Record('B', "bad", false);
    bad.SetFolderFlag(7);
    Bytes bytes = Image({Record('A', "Video", true), bad, Record('C', "x.png", false, 'A', "/x.png")});
    bytes.resize(bytes.size() + 100, 'x');
    const std::vector<MediaLibItem> read = ReadLibraryImage(bytes.data(), bytes.size());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name(), "Video");
    EXPECT_EQ(read[1].Path(), "/x.png");

    EXPECT_FALSE(IsMergeableLibraryImage(bytes.data(), bytes.size())) << "a tail";
    bytes.resize(bytes.size() - 100);
    EXPECT_FALSE(IsMergeableLibraryImage(bytes.data(), bytes.size())) << "a malformed record";
    const Bytes good = Image({Record('A', "Video", true), Record('C', "x.png", false, 'A', "/x.png")});
    EXPECT_TRUE(IsMergeableLibraryImage(good.data(), good.size()));
    EXPECT_TRUE(IsMergeableLibraryImage(nullptr, 0)) << "nothing to merge";
    const Bytes thousand(1000, 0);
    EXPECT_FALSE(IsMergeableLibraryImage(thousand.data(), thousand.size()));
}

TEST(MediaLibraryFileTest, EachRecordHangsUnderTheNearestEarlierFolderOfItsParent)
{
    // F with X and Y; G inside F with Z; a second F (merged in twice) with
    // W; an orphan whose folder comes only after it; a child of a media
    // item, which is no folder.
    const std::vector<MediaLibItem> records = {
        Record('F', "F", true),          Record('1', "X", false, 'F'), Record('9', "G", true, 'F'),
        Record('2', "Z", false, '9'),    Record('3', "Y", false, 'F'), Record('F', "F again", true),
        Record('4', "W", false, 'F'),    Record('5', "orphan", false, 'E'), Record('E', "E", true),
        Record('6', "under an item", false, '4'),
    };
    EXPECT_EQ(FindLibraryParents(records), (std::vector<int>{-1, 0, 0, 2, 0, -1, 5, -1, -1, -1}));
}

TEST(MediaLibraryFileTest, AFailedWriteKeepsTheOldFile)
{
    TempFolder folder;
    const CString path = folder.File("Medias.mlb");
    const std::vector<MediaLibItem> three = {Record('A', "Video", true), Record('B', "Audio", true),
                                             Record('C', "Image", true)};
    ASSERT_TRUE(WriteLibraryFile(path, three));
    const Bytes before = ReadBytes(path);
    EXPECT_EQ(before, Image(three));

    std::vector<MediaLibItem> many(three);
    for (int i = 0; i < 10; ++i)
        many.push_back(Record('D', "file.png", false, 'A', "/file.png"));
    EXPECT_EQ(RunWithFileSizeLimit(4000, [&] { return WriteLibraryFile(path, many) ? 1 : 0; }), 0);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file left";

    EXPECT_EQ(RunWithFileSizeLimit(1 << 20, [&] { return WriteLibraryFile(path, many) ? 1 : 0; }), 1);
    EXPECT_EQ(ReadBytes(path), Image(many));
}

TEST(MediaLibraryFileTest, AWriteReplacesTheFileItsNameResolvesTo)
{
    TempFolder folder;
    const std::vector<MediaLibItem> one = {Record('A', "Video", true)};
    const std::vector<MediaLibItem> two = {Record('A', "Video", true), Record('B', "Audio", true)};
    ASSERT_TRUE(WriteLibraryFile(folder.File("Medias.mlb"), one));
    // Another spelling of the name, with the other separator, replaces the
    // same file; nothing else is left beside it.
    const std::string other = folder.Path().string() + "\\MEDIAS.mlb";
    ASSERT_TRUE(WriteLibraryFile(CString(other.c_str()), two));
    EXPECT_EQ(ReadBytes(folder.File("Medias.mlb")), Image(two));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    // An empty list makes an empty file; a missing folder or a folder's
    // name fails.
    ASSERT_TRUE(WriteLibraryFile(folder.File("Medias.mlb"), {}));
    EXPECT_TRUE(ReadBytes(folder.File("Medias.mlb")).empty());
    EXPECT_FALSE(WriteLibraryFile(folder.File("missing/Medias.mlb"), two));
    EXPECT_FALSE(WriteLibraryFile(CString((folder.Path().string() + "/").c_str()), two));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(MediaLibraryFileTest, IdentifiersAndNames)
{
    const CString id = NewLibraryIdentifier();
    ASSERT_EQ(id.GetLength(), 32);
    MediaLibItem record = Record('A', "x", true);
    record.SetIdentifier(id);
    EXPECT_TRUE(IsWellFormedLibraryRecord(record));
    EXPECT_NE(NewLibraryIdentifier(), id);

    // "é" is two bytes: a cut through it backs off to the character before.
    EXPECT_EQ(CutAtWholeCharacter("abé", 3), "ab");
    EXPECT_EQ(CutAtWholeCharacter("abé", 4), "abé");
    EXPECT_EQ(CutAtWholeCharacter("ab\xe2\x82\xac" "c", 4), "ab");
    EXPECT_EQ(CutAtWholeCharacter("abcdef", 4), "abcd");
}

} // namespace
