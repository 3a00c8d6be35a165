// The decoration lists: their files byte for byte, what the readers rebuild,
// and the list rules (sorted insert, lookup, removal, markers, zoom-and-pan).
#include "ProjectTestSupport.h"

#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"

#include <cstring>

using namespace projtest;

namespace {

// Loads a fixture through the manager's reader and writes it back through
// its writer.
struct ListCase {
    // Serves twice: it locates the input fixture and, with "out-" in front, names the output in
    // the temporary folder, so the fixture itself is not overwritten.
    const char* fixture;
    std::function<bool(CQorProjManager&, const CString& in, const CString& out)> roundTrip;
};

// Item cannot be deduced from the arguments and has to be named at the call, while the two member
// function pointers are deduced. It fits readers that take a path and a list, and writers of the
// same shape.
template <class Item, class Load, class Save> auto Through(Load load, Save save)
{
    // The two pointers are captured by copy because the returned function outlives this call's
    // parameters.
    return [load, save](CQorProjManager& m, const CString& in, const CString& out) {
        std::vector<Item> list;
        // The && keeps a failed load from being followed by a save, so a half-read list never
        // reaches the output file.
        return (m.*load)(in, list) && (m.*save)(out, list);
    };
}

TEST(DecorationFiles, FixturesLoadAndSaveBackByteForByte)
{
    const ListCase cases[] = {
        {"callouts.cot", Through<CalloutItem>(&CQorProjManager::LoadCallouts, &CQorProjManager::SaveCallouts)},
        {"captions.cap", Through<CaptionItem>(&CQorProjManager::LoadCaptions, &CQorProjManager::SaveCaptions)},
        {"markers.mrk", Through<MarkerItem>(&CQorProjManager::LoadMarkers, &CQorProjManager::SaveMarkers)},
        {"transitions.tsn",
         Through<TransitionRecord>(&CQorProjManager::LoadTransitions, &CQorProjManager::SaveTransitions)},
        {"zoompan.spe", Through<ZoomPanItem>(&CQorProjManager::LoadZoomPan, &CQorProjManager::SaveZoomPan)},
        {"clipbin.clx", Through<ClipBinItem>(&CQorProjManager::LoadClipBin, &CQorProjManager::SaveClipBin)},
        {"cursors.cse",
         [](CQorProjManager& m, const CString& in, const CString& out) {
             std::vector<CursorEffectItem> list;
             // Both calls take one argument more than the other list types, a temporary file for
             // reading and a folder for writing, so Through does not fit here.
             return m.LoadCursorEffects(in, out + ".tmp", list) && m.SaveCursorEffects(out, "work", list);
         }},
    };
    TempFolder folder;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A new manager for each fixture keeps state such as the loaded cursor pictures from
        // carrying over to the next case.
        CQorProjManager manager;
        CString out = folder.File(std::string("out-") + c.fixture);
        ASSERT_TRUE(c.roundTrip(manager, FixturePath(c.fixture), out));
        EXPECT_EQ(Fixture(c.fixture), ReadBytes(out));
    }
}

TEST(DecorationFiles, ReadersRebuildTextsAndBlocks)
{
    CQorProjManager m;
    std::vector<CaptionItem> captions;
    ASSERT_TRUE(m.LoadCaptions(FixturePath("captions.cap"), captions));
    ASSERT_EQ(2u, captions.size());
    EXPECT_EQ(CString("World!"), captions[1].text);
    EXPECT_EQ(3000, captions[1].record.Start());

    std::vector<MarkerItem> markers;
    m.LoadMarkers(FixturePath("markers.mrk"), markers);
    ASSERT_EQ(2u, markers.size());
    EXPECT_EQ(CString("Marker1"), markers[0].name);
    EXPECT_EQ(CString("memo"), markers[0].memo);
    EXPECT_EQ(CString("Chapter two"), markers[1].name);
    EXPECT_TRUE(markers[1].memo.IsEmpty());

    std::vector<ZoomPanItem> zoomPans;
    m.LoadZoomPan(FixturePath("zoompan.spe"), zoomPans);
    ASSERT_EQ(2u, zoomPans.size());
    EXPECT_EQ(CString("6F9619FF-8B86-D011-B42D-00C04FC964FF"), zoomPans[0].record.Link());
    ASSERT_EQ(2u, zoomPans[0].keys.size());
    EXPECT_EQ(12u, zoomPans[0].keys[1].params->size());
    // A key without a parameter block has a null pointer here, which is not the same as a block of
    // size zero, so code must test the pointer before it asks for the size.
    EXPECT_EQ(nullptr, zoomPans[1].keys[0].params);
}

// Picture i belongs to the i-th record whose picture slot was set.
TEST(DecorationFiles, CursorPicturesGoToTheRecordsThatHadOne)
{
    TempFolder folder;
    CQorProjManager m;
    std::vector<CursorEffectItem> written(3);
    // Just the middle record gets a picture. The file's first picture must therefore come back at
    // index 1; matching pictures to records by plain position would put it at index 0.
    written[1].picture = std::make_shared<DecorationCursorPicture>();
    written[1].picture->png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    CString path = folder.File("c.cse");
    ASSERT_TRUE(m.SaveCursorEffects(path, folder.File(""), written));
    Bytes file = ReadBytes(path);
    // The count and three 96-byte records end at 4 + 288 = 292. The picture count, 4 more bytes
    // and the 7 picture bytes bring the file to 307.
    ASSERT_EQ(4u + 3 * 96 + 4 + 4 + 7, file.size());
    // Offset 292, right after the records, holds the number of pictures and not of records: 1,
    // although three records were written.
    EXPECT_EQ(1, I32At(file, 4 + 3 * 96));

    std::vector<CursorEffectItem> read;
    ASSERT_TRUE(m.LoadCursorEffects(path, folder.File("cur.tmp"), read));
    ASSERT_EQ(3u, read.size());
    EXPECT_EQ(nullptr, read[0].picture);
    ASSERT_NE(nullptr, read[1].picture);
    EXPECT_EQ(written[1].picture->png, read[1].picture->png);
    EXPECT_EQ(nullptr, read[2].picture);
    EXPECT_EQ(1u, m.m_cursorPictures.size());
}

// The callout list file carries no texts; the file beside it does.
TEST(DecorationFiles, CalloutTextsComeBackFromTheFileBeside)
{
    TempFolder folder;
    CString path = folder.File("p.cot");
    CQorProjManager m;
    CalloutItem callout;
    callout.SetName("Arrow 1");
    callout.SetText("Click here");
    callout.SetPicturePath("C:\\pics\\a.png");
    callout.SetSvgPath("M0 0 L10 10 Z");
    callout.record.SetIdentifier(7);
    // The start is passed as an argument and not set on the record beforehand. The insert also
    // writes the list file and the texts file, which is why both can be read below without a save.
    m.InsertCallout(path, m.m_callouts, 2500, callout);

    EXPECT_EQ(4u + 568, ReadBytes(path).size());
    EXPECT_EQ(CString(folder.File("p.cotx")), CalloutTextsPath(path));
    std::vector<CalloutItem> read;
    ASSERT_TRUE(m.LoadCallouts(path, read));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ(CString("Arrow 1"), read[0].name);
    EXPECT_EQ(CString("Click here"), read[0].text);
    EXPECT_EQ(CString("C:\\pics\\a.png"), read[0].picturePath);
    EXPECT_EQ(CString("M0 0 L10 10 Z"), read[0].svgPath);
    // The record keeps the length of the text, 10 for "Click here", even though the text itself is
    // stored in the other file.
    EXPECT_EQ(10, read[0].record.TextLength());
    // No rectangle was set on the callout, so these are the values that an untouched one ends up
    // with.
    EXPECT_EQ((PercentRect{10, 10, 10, 10}), read[0].record.Rect());

    // Texts whose callout no longer matches (start, identifier) stay away.
    std::vector<CalloutItem> other(1);
    other[0].record.SetStart(2500);
    // The start equals that of the stored callout and the identifier differs, 8 against 7, so a
    // match on the start alone would wrongly hand over the text.
    other[0].record.SetIdentifier(8);
    Bytes texts = ReadBytes(CalloutTextsPath(path));
    ReadCalloutTexts(texts.data(), texts.size(), other, 0);
    EXPECT_TRUE(other[0].text.IsEmpty());
}

std::vector<int64_t> Starts(const std::vector<CaptionItem>& list)
{
    std::vector<int64_t> starts;
    for (const CaptionItem& c : list)
        starts.push_back(c.record.Start());
    return starts;
}

TEST(DecorationLists, InsertsKeepStartOrderAndEqualStartsTheirInsertionOrder)
{
    TempFolder folder;
    CQorProjManager m;
    // An insert into an empty list first reads the file at the path, so this one must not exist or
    // its captions would join the list.
    CString path = folder.File("none.cap");
    for (int64_t start : {5000, 1000, 3000})
        m.InsertCaption(path, m.m_captions, start, CaptionItem{});
    EXPECT_EQ((std::vector<int64_t>{1000, 3000, 5000}), Starts(m.m_captions));
    for (const char* text : {"second", "third"}) {
        CaptionItem c;
        c.text = text;
        m.InsertCaption(path, m.m_captions, 3000, c);
    }
    // The list is now 1000, 3000, 3000, 3000, 5000. The 3000 from the first loop has no text and
    // stays ahead of "second" and "third", because a new item goes behind those with an equal
    // start.
    ASSERT_EQ(5u, m.m_captions.size());
    EXPECT_TRUE(m.m_captions[1].text.IsEmpty());
    EXPECT_EQ(CString("second"), m.m_captions[2].text);
    EXPECT_EQ(CString("third"), m.m_captions[3].text);

    // -1 means that no item starts later and the new one belongs at the end. This holds for an
    // empty list and for 9000, which lies past the last start of 5000. Callers must append in that
    // case and not use the value as an index.
    EXPECT_EQ(-1, CQorProjManager::FindInsertIndex(std::vector<CaptionItem>{}, 0));
    EXPECT_EQ(-1, CQorProjManager::FindInsertIndex(m.m_captions, 9000));
    EXPECT_EQ(0, CQorProjManager::FindInsertIndex(m.m_captions, 0));
}

TEST(DecorationLists, CaptionInsertReadsTheFileIntoAnEmptyList)
{
    CQorProjManager m;
    // The manager's list is still empty, so the fixture's captions at 1000 and 3000 are loaded
    // first and the new one is then sorted between them. Without that read the list would hold
    // just 2000.
    m.InsertCaption(FixturePath("captions.cap"), m.m_captions, 2000, CaptionItem{});
    EXPECT_EQ((std::vector<int64_t>{1000, 2000, 3000}), Starts(m.m_captions));
}

TEST(DecorationLists, CalloutInsertRewritesTheFileInStartOrder)
{
    TempFolder folder;
    CString path = folder.File("p.cot");
    CQorProjManager m;
    for (int64_t start : {4000, 1000, -1, 2000}) {
        CalloutItem c;
        // The identifier is made equal to the start so that the lookups below can use one known
        // number for both parts of the key.
        c.record.SetIdentifier(static_cast<int32_t>(start));
        m.InsertCallout(path, m.m_callouts, start, c);
    }
    // A negative start is appended; the file always holds the whole list.
    std::vector<int64_t> expected = {1000, 2000, 4000, -1};
    Bytes file = ReadBytes(path);
    // Four inserts leave 4 + 4 * 568 = 2276 bytes, so each insert replaced the file's contents and
    // did not add another copy of the list.
    ASSERT_EQ(4u + 4 * 568, file.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], m.m_callouts[i].record.Start());
    // The first record begins right after the 4-byte count. It is the one for 1000, although 4000
    // was inserted first.
    EXPECT_EQ(1000, I32At(file, 4));
    // In 1000, 2000, 4000, -1 the start 4000 sits at index 2. Start and identifier must both
    // match, so 99 finds nothing, while an identifier of -1 matches on the start alone.
    EXPECT_EQ(2, CQorProjManager::FindRecordByKey(m.m_callouts, 4000, 4000));
    EXPECT_EQ(-1, CQorProjManager::FindRecordByKey(m.m_callouts, 4000, 99));
    EXPECT_EQ(2, CQorProjManager::FindRecordByKey(m.m_callouts, 4000, -1));
}

TEST(DecorationLists, ThreeHundredRecordsComeBack)
{
    TempFolder folder;
    CString path = folder.File("t.tsn");
    CQorProjManager m;
    // 300 does not fit in one byte, so a count cut down to 8 bits would bring back 44 records.
    std::vector<TransitionRecord> list(300);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].SetStart(static_cast<int64_t>(i) * 100);
    ASSERT_TRUE(m.SaveTransitions(path, list));
    std::vector<TransitionRecord> read;
    ASSERT_TRUE(m.LoadTransitions(path, read));
    ASSERT_EQ(300u, read.size());
    // The last record has index 299, hence 299 * 100 = 29900.
    EXPECT_EQ(29900, read.back().Start());
}

TEST(DecorationLists, MarkersAreNamedFromTheCount)
{
    TempFolder folder;
    RecordingMessenger views;
    CQorProjManager m;
    m.SetViewMessenger(&views);
    // Without a registered view the notifications would have no receiver and nothing would be
    // recorded.
    m.AddView(Window(1));
    m.m_markerPath = folder.File("p.mrk");
    // AddMarker takes no arguments: the time comes from this field and the file from the marker
    // path, so both must be set before the call.
    m.m_currentTime = 7000;
    m.AddMarker();
    m.m_currentTime = 3000;
    m.AddMarker();
    ASSERT_EQ(2u, m.m_markers.size());
    // The name comes from the number of markers at the time of adding, not from the position. The
    // second marker is thus "Marker2" even though its time of 3000 sorts it to the front.
    EXPECT_EQ(CString("Marker2"), m.m_markers[0].name);
    EXPECT_EQ(3000, m.m_markers[0].record.Time());
    EXPECT_EQ(CString("Marker1"), m.m_markers[1].name);
    EXPECT_EQ(0, m.m_currentMarker);
    // The same message is expected for both additions, since each marker landed at index 0: the
    // first in an empty list, the second ahead of 7000.
    EXPECT_EQ((RecordingMessenger::Message{Window(1), kMsgMarkerAdded, 0, 0}), views.messages[0]);
    EXPECT_EQ((RecordingMessenger::Message{Window(1), kMsgMarkerAdded, 0, 0}), views.messages[1]);

    // After a deletion the next name can repeat an existing one.
    m.DeleteDecorationItem(0, nullptr, {7000, 0, kTrackMarker}, "", "");
    // One marker is left, "Marker2" at 3000, so the count gives that name again. The current time
    // is still 3000, and an equal time places the new marker behind the old one, at index 1.
    m.AddMarker();
    EXPECT_EQ(CString("Marker2"), m.m_markers[1].name);
    std::vector<MarkerItem> read;
    m.LoadMarkers(m.m_markerPath, read);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(CString("Marker2"), read[1].name);
    EXPECT_EQ(7, read[1].record.NameLength());
}

TEST(DecorationLists, DeletingAnItemRemovesItsRecordAndRewritesItsFile)
{
    TempFolder folder;
    CQorProjManager m;
    // The file paths used by the inserts and deletions below are derived here, so this has to come
    // first.
    m.SetProjectPaths(CString(folder.Path().string()), "p");
    m.CreateDefaultTimeline();
    std::vector<QuizItem> writtenQuizzes;
    // The manager stores quizzes through this function. It captures locals by reference, and its
    // TRUE is what lets the quiz deletion below report success.
    m.SetQuizListWriter([&](const CString& path, const std::vector<QuizItem>& quizzes) {
        EXPECT_EQ(m.m_quizPath, path);
        writtenQuizzes = quizzes;
        return TRUE;
    });
    for (int64_t start : {1000, 2000}) {
        CalloutItem c;
        // Start 1000 gets identifier 1 and start 2000 gets 2, so the first case, 1000 with 2,
        // matches each half of a key but no whole callout.
        c.record.SetIdentifier(static_cast<int32_t>(start / 1000));
        m.InsertCallout(m.m_calloutPath, m.m_callouts, start, c);
        m.InsertCaption(m.m_captionPath, m.m_captions, start, CaptionItem{});
        m.InsertCursorEffect(m.m_cursorEffects, start, CursorEffectItem{});
        m.InsertQuizItem(m.m_quizzes, start, QuizItem{});
    }
    struct Case {
        TimelineRowItem item;
        // The numbers are running totals: the cases share one manager, so each row includes what
        // earlier rows removed, and reordering them would change the expected counts.
        size_t calloutsLeft, captionsLeft, cursorsLeft, quizzesLeft;
    } cases[] = {
        {{1000, 2, kTrackCallout}, 2, 2, 2, 2}, // identifier does not match
        {{1000, 1, kTrackCallout}, 1, 2, 2, 2},
        {{2000, 0, kTrackCaption}, 1, 1, 2, 2},
        {{1000, 0, kTrackCursorEffect}, 1, 1, 1, 2},
        {{2000, 0, kTrackQuiz}, 1, 1, 1, 1},
        {{1000, 0, 6}, 1, 1, 1, 1},
        {{5000, 0, kTrackCaption}, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The answer is TRUE even when nothing was removed, as for the wrong identifier, kind 6 or
        // the start 5000. It tells whether storing went well, not whether an item was found.
        EXPECT_TRUE(m.DeleteDecorationItem(5, m.GetCurrentTimeline(), c.item, m.m_timelinePath, folder.File("")));
        EXPECT_EQ(c.calloutsLeft, m.m_callouts.size());
        EXPECT_EQ(c.captionsLeft, m.m_captions.size());
        EXPECT_EQ(c.cursorsLeft, m.m_cursorEffects.size());
        EXPECT_EQ(c.quizzesLeft, m.m_quizzes.size());
    }
    EXPECT_EQ(4u + 568, ReadBytes(m.m_calloutPath).size());
    // A caption without text still takes 4 bytes beyond the file's count and its 456-byte record.
    EXPECT_EQ(4 + 456 + 4u, ReadBytes(m.m_captionPath).size());
    // The picture count is written even when no record has a picture, which accounts for the last
    // 4 bytes.
    EXPECT_EQ(4u + 96 + 4, ReadBytes(m.m_cursorEffectPath).size());
    // Each call of the writer replaced this list, so it shows the state after the last quiz write:
    // the item at 2000 is gone and the one at 1000 remains.
    ASSERT_EQ(1u, writtenQuizzes.size());
    EXPECT_EQ(1000, writtenQuizzes[0].record.Time());

    // On a video track the clip at the start goes, and the timeline is saved.
    ClipItem clip;
    clip.record.SetDuration(4000);
    m.InsertClipIntoTrack(0, m.GetCurrentTimeline(), clip);
    EXPECT_TRUE(m.DeleteDecorationItem(0, m.GetCurrentTimeline(), {0, 0, kTrackVideo}, m.m_timelinePath, ""));
    EXPECT_EQ(0, m.GetClipCount(0));
    EXPECT_EQ(576u, ReadBytes(m.m_timelinePath).size());
}

// A deletion whose list file cannot be replaced (read-only here, so the
// final rename fails) answers FALSE and leaves the file, and for callouts
// their texts beside it, as they were.
TEST(DecorationLists, AFailedRewriteIsTheDeletionsResultAndKeepsTheOldFiles)
{
    TempFolder folder;
    CQorProjManager m;
    m.SetProjectPaths(CString(folder.Path().string()), "p");
    m.CreateDefaultTimeline();
    // The real writer is used here because the quiz deletion has to meet an actual read-only file.
    m.SetQuizListWriter(SaveSurveyList);
    for (int64_t start : {1000, 2000}) {
        CalloutItem c;
        c.record.SetIdentifier(1);
        c.SetText("kept");
        m.InsertCallout(m.m_calloutPath, m.m_callouts, start, c);
        m.InsertCaption(m.m_captionPath, m.m_captions, start, CaptionItem{});
        m.InsertCursorEffect(m.m_cursorEffects, start, CursorEffectItem{});
        m.InsertQuizItem(m.m_quizzes, start, QuizItem{});
    }
    // The four lists are stored explicitly so that each file exists with known contents before a
    // deletion fails on it. The check for an empty file below relies on this.
    ASSERT_TRUE(m.SaveCallouts(m.m_calloutPath, m.m_callouts));
    ASSERT_TRUE(m.SaveCaptions(m.m_captionPath, m.m_captions));
    ASSERT_TRUE(m.SaveCursorEffects(m.m_cursorEffectPath, folder.File(""), m.m_cursorEffects));
    ASSERT_EQ(SaveSurveyList(m.m_quizPath, m.m_quizzes), 1);
    const struct {
        TimelineRowItem item;
        CString file;
    } rows[] = {
        {{1000, 1, kTrackCallout}, m.m_calloutPath},
        {{1000, 0, kTrackCaption}, m.m_captionPath},
        {{1000, 0, kTrackCursorEffect}, m.m_cursorEffectPath},
        {{1000, 0, kTrackQuiz}, m.m_quizPath},
    };
    const CString texts = CalloutTextsPath(m.m_calloutPath);
    // Read once before any deletion and compared after each row, so a failure on one list must not
    // disturb the callout texts either.
    const Bytes oldTexts = ReadBytes(texts);
    for (const auto& row : rows) {
        const Bytes old = ReadBytes(row.file);
        ASSERT_FALSE(old.empty());
        // The number of folder entries is taken before the attempt; a working file left behind by
        // the failed write would raise it.
        const auto before = std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
        // Just the write bits are removed. Reading must stay possible, since the contents are
        // compared afterwards.
        fs::permissions(HostSpelling(row.file), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // Each row works on a different list, so whatever a failed deletion leaves in memory does
        // not affect the next row.
        EXPECT_FALSE(m.DeleteDecorationItem(5, m.GetCurrentTimeline(), row.item, m.m_timelinePath, folder.File("")))
            << row.file;
        EXPECT_EQ(ReadBytes(row.file), old) << row.file;
        EXPECT_EQ(ReadBytes(texts), oldTexts) << row.file;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), before)
            << row.file << ": no working file left";
    }
}

TEST(ZoomPan, KeysAreSortedAndAnEmptiedEntryIsDroppedOnSave)
{
    TempFolder folder;
    CQorProjManager m;
    m.CreateDefaultTimeline();
    m.m_currentTrack = 1;
    // The later key is added first, so the one at 2000 must be sorted in front of it. Track and
    // time are taken from these fields, not from the arguments.
    m.m_currentTime = 8000;
    EXPECT_EQ(0, m.AddZoomPanKey(0, "Zoom"));
    m.m_currentTime = 2000;
    EXPECT_EQ(0, m.AddZoomPanKey(3, "Blur"));
    ASSERT_EQ(1u, m.m_zoomPans.size());
    // This reference may dangle once another entry is added, because the vector can move its
    // items. It is therefore not used after the "Pan" key, and the code below indexes the list
    // again.
    ZoomPanItem& entry = m.m_zoomPans[0];
    ASSERT_EQ(2u, entry.keys.size());
    EXPECT_EQ(2000, entry.keys[0].record.Start());
    EXPECT_EQ(CString("Blur"), entry.keys[0].record.EffectName());
    // Index 1 is the "Zoom" key at 8000. No duration was given, so 5000 is what a new key
    // receives.
    EXPECT_EQ(5000, entry.keys[1].record.Duration());
    EXPECT_EQ(0u, entry.keys[1].params->size()); // no effect manager: no block
    CString link = entry.record.Link();
    // The link is a GUID in text form, 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(36, link.GetLength());
    // Track and entry are tied together twice, by the link text and by the entry's index in the
    // list. The index has to be renewed whenever entries move.
    EXPECT_EQ(link, m.GetTrack(1)->record.ZoomPanLink());
    EXPECT_EQ(0, m.GetTrack(1)->record.ZoomPanIndex());
    EXPECT_EQ(0, m.GetCurrentZoomPanIndex());

    // A second track with an entry of its own, listed after the first.
    m.m_currentTrack = 0;
    // Assigning the track directly does not change the current entry, so the one left from the
    // first track is cleared by hand before the next key is added.
    m.m_currentZoomPan = -1;
    m.AddZoomPanKey(0, "Pan");
    ASSERT_EQ(2u, m.m_zoomPans.size());
    EXPECT_EQ(1, m.GetTrack(0)->record.ZoomPanIndex());

    // With two keys the valid indexes are 0 and 1, so 2 is refused and nothing is removed.
    EXPECT_FALSE(m.DeleteZoomPanKey(2, &m.m_zoomPans[0]));
    EXPECT_TRUE(m.DeleteZoomPanKey(0, &m.m_zoomPans[0]));
    // The remaining key has moved down to index 0. Afterwards the entry is empty but stays in the
    // list until the save.
    EXPECT_TRUE(m.DeleteZoomPanKey(0, &m.m_zoomPans[0]));
    CString path = folder.File("p.spe");
    // Saving changes the list it is given: the emptied entry is dropped, so indexes and references
    // taken before this call no longer hold.
    m.SaveZoomPan(path, m.m_zoomPans);
    ASSERT_EQ(1u, m.m_zoomPans.size());
    // The track that lost its entry goes back to -1, and the other track's index follows its entry
    // from 1 down to 0.
    EXPECT_EQ(-1, m.GetTrack(1)->record.ZoomPanIndex());
    EXPECT_EQ(0, m.GetTrack(0)->record.ZoomPanIndex());
    EXPECT_EQ(0, m.m_currentZoomPan);
    // 48 + 128 = 176 bytes cover the one remaining entry with its single key.
    EXPECT_EQ(48u + 128, ReadBytes(path).size());
}

TEST(TrackClips, ClipsMoveAroundAnInsertedOrRemovedClip)
{
    CQorProjManager m;
    // Before a timeline exists these calls answer null or 0, so callers have to check the
    // pointers.
    EXPECT_EQ(nullptr, m.GetCurrentTimeline());
    EXPECT_EQ(nullptr, m.GetTrack(0));
    EXPECT_EQ(nullptr, m.GetClip(0, 0));
    EXPECT_EQ(0, m.GetClipCount(0));

    m.CreateDefaultTimeline();
    TimelineItem* timeline = m.GetCurrentTimeline();
    for (int64_t duration : {4000, 3000, 2000}) {
        ClipItem c;
        // Each clip starts where the track ends so far, which gives 0, 4000 and 7000.
        c.record.SetStart(m.GetTrackLength(0));
        c.record.SetDuration(duration);
        m.InsertClipIntoTrack(0, timeline, c);
    }
    // Inserted inside the second clip: it takes that clip's start.
    ClipItem inserted;
    // 5000 lies inside the clip that runs from 4000 to 7000. The new clip moves back to 4000, and
    // the clips from there on shift by its duration of 1000, to 5000 and 8000.
    inserted.record.SetStart(5000);
    inserted.record.SetDuration(1000);
    m.InsertClipIntoTrack(0, timeline, inserted);
    auto starts = [&] {
        std::vector<int64_t> s;
        for (const ClipItem& c : timeline->tracks[0].clips)
            s.push_back(c.record.Start());
        return s;
    };
    EXPECT_EQ((std::vector<int64_t>{0, 4000, 5000, 8000}), starts());
    EXPECT_EQ(1, m.m_currentClip);
    // A clip covers its start but not its end: 4999 still belongs to the clip from 4000 to 5000,
    // and 5000 to the next. The last clip ends at 8000 + 2000, so 10000 finds none.
    EXPECT_EQ(1, m.FindClipIndexAt(0, 4999));
    EXPECT_EQ(2, m.FindClipIndexAt(0, 5000));
    EXPECT_EQ(-1, m.FindClipIndexAt(0, 10000));

    EXPECT_TRUE(m.RemoveClipAt(0, timeline, 0));
    // Removing the first clip closes its gap of 4000, which turns 4000, 5000, 8000 into 0, 1000,
    // 4000.
    EXPECT_EQ((std::vector<int64_t>{0, 1000, 4000}), starts());
    // Three clips remain, so index 3 is one past the end and is refused.
    EXPECT_FALSE(m.RemoveClipAt(0, timeline, 3));
    EXPECT_EQ(0, m.FindTrackOfKind(kTrackVideo));
    EXPECT_EQ(-1, m.FindLastTrackOfKind(kTrackCaption));

    TrackItem* track = m.InsertTrack(1, kTrackCaption, timeline);
    ASSERT_NE(nullptr, track);
    // A new track has no zoom-and-pan entry, and -1 says so; 0 would point at the first entry in
    // the list.
    EXPECT_EQ(-1, track->record.ZoomPanIndex());
    EXPECT_EQ(255, track->record.InsertedMark());
    EXPECT_EQ(32, track->record.Identifier().GetLength());
    EXPECT_EQ(3, timeline->record.TrackCount());
    EXPECT_EQ(1, m.FindLastTrackOfKind(kTrackCaption));
    EXPECT_EQ(CString("Track2"), m.GetTrack(2)->record.Name());
}

TEST(ProjectPaths, FilesOfTheProjectFolderAreNamedAfterTheProject)
{
    CQorProjManager m;
    EXPECT_EQ(0, m.m_projectName.Find("Untitled"));
    // "Untitled" has 8 characters, and the time stamp has 10 for the date, 1 underscore and 6 for
    // the time, 25 in all.
    EXPECT_EQ(8 + 17, m.m_projectName.GetLength()); // "%Y-%m-%d_%H%M%S"
    m.SetProjectPaths("C:\\Proj\\Demo", "Demo");
    const std::pair<CString*, const char*> paths[] = {
        {&m.m_timelinePath, ".vdproj"}, {&m.m_calloutPath, ".cot"},      {&m.m_captionPath, ".cap"},
        {&m.m_zoomPanPath, ".spe"},     {&m.m_cursorEffectPath, ".cse"}, {&m.m_quizPath, ".sqz"},
        {&m.m_markerPath, ".mrk"},      {&m.m_transitionPath, ".tsn"},
    };
    for (const auto& [path, ext] : paths)
        EXPECT_EQ(CString("C:\\Proj\\Demo\\Demo") + ext, *path);
}

TEST(ClipMedia, TypesByExtension)
{
    // The extension is compared without regard to case. A missing extension, as in "noext", counts
    // as video.
    struct {
        const char* path;
        int type;
    } cases[] = {{"a.JPG", kMediaImage}, {"b.Mp3", kMediaAudio}, {"c.mkv", kMediaVideo}, {"noext", kMediaVideo},
                 {"d.wma", kMediaAudio}, {"e.gif", kMediaImage}, {"f.trc", kMediaVideo}};
    for (const auto& c : cases)
        EXPECT_EQ(c.type, CQorProjManager::GetMediaType(c.path)) << c.path;
}

TEST(ClipMedia, OwnRecordingWithoutFramesGivesNoClip)
{
    FakeMedia media;
    CQorProjManager m;
    m.SetMediaServices(&media);
    std::vector<ClipItem> clips;
    // The zeroed header has a frame count of 0. That alone makes the probe fail, and the audio
    // header beside it does not yield a clip of its own.
    media.probe.videoHeaders.assign(1, Bytes(100, 0));
    media.probe.audioHeaders.assign(1, Bytes(68, 0));
    EXPECT_FALSE(m.ProbeMediaFile("rec.trc", clips));
    EXPECT_FALSE(m.ProbeMediaFile("nodot", clips));
    EXPECT_TRUE(clips.empty());

    // 250 frames at 25 per second: 10 s; audio of 12.5 s.
    Bytes video(100, 0);
    // The frame count is a 32-bit integer at offset 56 with its low byte first. 250 fits in that
    // byte, so the other three can stay 0.
    video[56] = 250;
    float fps = 25.0f, seconds = 12.5f;
    // The rate is copied as raw bytes because the header is a plain byte buffer.
    std::memcpy(&video[20], &fps, 4);
    std::memcpy(&media.probe.audioHeaders[0][24], &seconds, 4);
    media.probe.videoHeaders[0] = video;
    ASSERT_TRUE(m.ProbeMediaFile("rec.TAV", clips));
    ASSERT_EQ(2u, clips.size());
    // 250 frames / 25 per second = 10 seconds, held as 10000 milliseconds. The audio length is
    // taken from its own header, 12.5 seconds or 12500, and need not equal the video's.
    EXPECT_EQ(10000, clips[0].record.SourceLength());
    EXPECT_EQ(100u, clips[0].mediaInfo.bytes.size());
    EXPECT_EQ(kMediaAudio, clips[1].record.MediaKind());
    EXPECT_EQ(12500, clips[1].record.SourceLength());
}

TEST(ClipMedia, FileNameUnderATime)
{
    CQorProjManager m;
    EXPECT_EQ(CString(), m.GetMediaFileNameAtTime(0));
    m.CreateDefaultTimeline();
    ClipItem a, b;
    a.record.SetDuration(1000);
    a.record.SetMediaPath("C:\\media\\first.avi");
    b.record.SetStart(1000);
    b.record.SetDuration(1000);
    b.record.SetMediaPath("C:\\media\\nodot");
    m.InsertClipIntoTrack(0, m.GetCurrentTimeline(), a);
    m.InsertClipIntoTrack(0, m.GetCurrentTimeline(), b);
    EXPECT_EQ(CString("first.avi"), m.GetMediaFileNameAtTime(0));
    // The second clip does lie under this time, but its file name has no dot, and that gives an
    // empty name just as a time without a clip does.
    EXPECT_EQ(CString(), m.GetMediaFileNameAtTime(1000));
    EXPECT_EQ(CString(), m.GetMediaFileNameAtTime(2000));
}

TEST(ClipMedia, FolderUnderATimeAcrossTwoClipsAndAGap)
{
    CQorProjManager m;
    EXPECT_EQ(CString(), m.GetMediaFolderAtTime(0)) << "no timeline";
    m.CreateDefaultTimeline();
    // The clips cover 0 to 1000, 1500 to 2500 and 3000 to 3500, with the gaps kept on insertion.
    // An empty answer can thus come from a gap or from a path without a folder.
    ClipItem a, b, bare;
    a.record.SetDuration(1000);
    a.record.SetMediaPath("C:\\media\\first.avi");
    b.record.SetStart(1500);
    b.record.SetDuration(1000);
    b.record.SetMediaPath("D:\\shots\\day 2\\second.tav");
    bare.record.SetStart(3000);
    bare.record.SetDuration(500);
    bare.record.SetMediaPath("bare.avi");
    for (ClipItem* clip : {&a, &b, &bare})
        m.InsertClipIntoTrack(0, m.GetCurrentTimeline(), *clip);
    // The times sit on both sides of each edge: 999 is still in the first clip and 1000 is in the
    // gap. At 3100 there is a clip, but "bare.avi" has no backslash and so no folder.
    const struct {
        int64_t time;
        const char* folder;
    } cases[] = {{0, "C:\\media"},          {999, "C:\\media"}, {1000, ""}, {1499, ""},
                 {1500, "D:\\shots\\day 2"}, {2499, "D:\\shots\\day 2"}, {2500, ""}, {3100, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.folder), m.GetMediaFolderAtTime(c.time)) << c.time;
    EXPECT_EQ(CString("second.tav"), m.GetMediaFileNameAtTime(2000));
}

} // namespace
