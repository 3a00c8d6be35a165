// Truncated and corrupt project files: every load ends in a defined state,
// and no count or length taken from a file sizes an allocation beyond what
// the file holds.
#include "ProjectTestSupport.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjectTime.h"

#include "tests/support/LargestAllocation.h"

#include <climits>
#include <map>

using testalloc::g_largest;
using testalloc::g_tracking;
using namespace projtest;

namespace {

// Loads a file the way the pages do, and saves what was read.
using Loader = std::function<void(CQorProjManager&, const CString& path, const CString& out)>;

// The choice rests on the extension alone, and anything not matched falls through to the clip bin
// at the end, which is how clipbin.clx gets there. A new kind of fixture therefore needs its own
// branch, or it is silently read as a clip bin.
Loader LoaderFor(const std::string& fixture)
{
    std::string ext = fixture.substr(fixture.rfind('.') + 1);
    if (ext == "vdproj")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            // The result of the load is ignored on purpose in these lambdas: the save runs even
            // after a failed load, so it has to cope with whatever state the load left in the
            // manager.
            m.LoadTimeline(p);
            m.SaveTimelineAs(out);
        };
    if (ext == "cot")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadCallouts(p, m.m_callouts);
            m.SaveCallouts(out, m.m_callouts);
        };
    if (ext == "cap")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadCaptions(p, m.m_captions);
            m.SaveCaptions(out, m.m_captions);
        };
    if (ext == "mrk")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadMarkers(p, m.m_markers);
            m.SaveMarkers(out, m.m_markers);
        };
    if (ext == "cse")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadCursorEffects(p, out + ".tmp", m.m_cursorEffects);
            m.SaveCursorEffects(out, "", m.m_cursorEffects);
        };
    if (ext == "spe")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadZoomPan(p, m.m_zoomPans);
            m.SaveZoomPan(out, m.m_zoomPans);
        };
    if (ext == "tsn")
        return [](CQorProjManager& m, const CString& p, const CString& out) {
            m.LoadTransitions(p, m.m_transitions);
            m.SaveTransitions(out, m.m_transitions);
        };
    // The fallback for every other extension. A name without a dot also ends here, since npos + 1
    // is 0 and the whole name becomes the extension.
    return [](CQorProjManager& m, const CString& p, const CString& out) {
        m.LoadClipBin(p, m.m_clipBinItems);
        m.SaveClipBin(out, m.m_clipBinItems);
    };
}

// Each name must have a branch in LoaderFor that fits its extension. A fixture without an entry in
// kPieces is cut at every byte, so a large one should be given its pieces there.
const char* const kFixtures[] = {"timeline.vdproj", "callouts.cot", "captions.cap", "markers.mrk",
                                 "cursors.cse",     "zoompan.spe",  "transitions.tsn", "clipbin.clx"};

// Runs the load on the bytes and checks the largest allocation it made.
void LoadBounded(const TempFolder& folder, const std::string& fixture, const Bytes& bytes, CQorProjManager& m)
{
    CString in = folder.File("in." + fixture.substr(fixture.rfind('.') + 1));
    WriteBytes(in, bytes);
    Loader load = LoaderFor(fixture);
    // Reset only after the input is written and the loader is built, so that their allocations are
    // not charged to the load.
    g_largest = 0;
    g_tracking = true;
    // Both the load and the save that follows it run while tracking is on, so the bound applies to
    // the two together.
    load(m, in, folder.File("out"));
    g_tracking = false;
    // A largest size of zero would mean that the allocation hook is not in effect, and the upper
    // bound below would then pass without testing anything.
    EXPECT_GT(g_largest.load(), 0u) << "allocations are not seen";
    // The limit grows with the file and has a fixed allowance for small ones. The whole
    // callouts.cot has 4 + 568 + 568 = 1140 bytes, which allows 4 * 1140 + 65536 = 70096; a buffer
    // for INT_MAX records would be far beyond that. An empty file still has 65536.
    EXPECT_LE(g_largest.load(), 4 * bytes.size() + 65536) << "largest allocation for a file of " << bytes.size();
}

// The pieces (records, blocks, counts, texts) of the larger fixtures.
const std::map<std::string, std::vector<size_t>> kPieces = {
    {"timeline.vdproj", {8, 192, 188, 648, 88, 140, 64, 16, 100, 648, 88, 64, 100, 648, 188, 648, 16, 68}},
    {"callouts.cot", {4, 568, 568}},
    {"captions.cap", {4, 456, 4, 5, 456, 4, 6}},
};

// The lengths at which a fixture is cut: at and next to every boundary of
// its pieces, or at every byte of a small fixture.
std::vector<size_t> CutLengths(const std::string& fixture, size_t size)
{
    // For callouts.cot with pieces 4, 568 and 568 the boundaries are 4, 572 and 1140, which gives
    // the lengths 0, 3, 4, 5, 571, 572, 573 and 1139. The full size is never among them.
    std::vector<size_t> lengths;
    auto pieces = kPieces.find(fixture);
    if (pieces == kPieces.end()) {
        for (size_t length = 0; length < size; ++length)
            lengths.push_back(length);
        return lengths;
    }
    size_t boundary = 0;
    lengths.push_back(0);
    for (size_t piece : pieces->second) {
        boundary += piece;
        // No piece is zero, so boundary - 1 cannot wrap below zero. The test against size drops
        // the uncut length and the one past it at the last boundary.
        for (size_t length : {boundary - 1, boundary, boundary + 1})
            if (length < size)
                lengths.push_back(length);
    }
    // The pieces must add up to the real file size. If a fixture changes and kPieces does not, the
    // cuts would miss the boundaries unnoticed without this check.
    EXPECT_EQ(size, boundary) << fixture;
    return lengths;
}

// Makes no claim about the contents read: at each cut, the load and the save after it must finish
// and stay within the allocation bound.
TEST(CorruptInput, EveryTruncationLoadsWhatItHolds)
{
    TempFolder folder;
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        Bytes full = Fixture(fixture);
        for (size_t length : CutLengths(fixture, full.size())) {
            SCOPED_TRACE(length);
            // A new manager for each length, so that nothing read from a longer or shorter cut can
            // hide what this one yields.
            CQorProjManager m;
            LoadBounded(folder, fixture, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)), m);
            // Failures inside LoadBounded do not leave this loop by themselves. Stopping at the
            // first one keeps a single fault from being reported again for every later length.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(CorruptInput, TruncatedTimelineKeepsTheWholeRecordsBeforeTheCut)
{
    TempFolder folder;
    Bytes full = Fixture("timeline.vdproj");
    // Cut inside the second clip of the first track: the first clip is whole,
    // the second is zero-filled past the cut, the rest is not there.
    size_t firstClipEnd = 8 + 192 + 188 + 648 + 88 + 140 + 64 + 16 + 100;
    CQorProjManager m;
    // The first clip's data ends at 1444, so the cut at 1464 leaves 20 bytes of the second clip's
    // 648-byte record.
    LoadBounded(folder, "timeline.vdproj", Bytes(full.begin(), full.begin() + firstClipEnd + 20), m);
    ASSERT_NE(nullptr, m.GetCurrentTimeline());
    ASSERT_EQ(1u, m.GetCurrentTimeline()->tracks.size());
    ASSERT_EQ(2, m.GetClipCount(0));
    // The start fills the first 8 bytes of the record and lies before the cut, so it keeps its
    // real value. The media path lies beyond the 20 bytes and reads as empty.
    EXPECT_EQ(8000, m.GetClip(0, 1)->record.Start());
    EXPECT_EQ(CString(), m.GetClip(0, 1)->record.MediaPath());

    // Seven bytes are one short of the first 8-byte piece, so the load must report failure. A
    // timeline is created beforehand to check that the manager still has a current one afterwards.
    CQorProjManager tooShort;
    WriteBytes(folder.File("short.vdproj"), Bytes(full.begin(), full.begin() + 7));
    tooShort.CreateDefaultTimeline();
    EXPECT_FALSE(tooShort.LoadTimeline(folder.File("short.vdproj")));
    EXPECT_NE(nullptr, tooShort.GetCurrentTimeline());
}

// One damaged field: the low width bytes of value replace those at offset in the fixture. A null
// check means that only the bounds in LoadBounded are tested for that case.
struct Corruption {
    const char* fixture;
    size_t offset;
    int32_t value;
    int width; // 1 or 4 bytes
    std::function<void(CQorProjManager&)> check;
};

TEST(CorruptInput, HugeAndNegativeCountsAndLengths)
{
    const size_t clip0 = 8 + 192 + 188;
    // The picture table follows the 4-byte count and three records of 96 bytes, so it begins at
    // 292.
    const size_t cursorTable = 4 + 3 * 96;
    const Corruption cases[] = {
        {"timeline.vdproj", 0, 127, 1, [](CQorProjManager& m) { EXPECT_EQ(1u, m.GetTimelineSet().timelines.size()); }},
        {"timeline.vdproj", 0, -3, 1, [](CQorProjManager& m) { EXPECT_EQ(nullptr, m.GetCurrentTimeline()); }},
        {"timeline.vdproj", 8 + 185, 127, 1, nullptr},
        {"timeline.vdproj", 200 + 136, INT_MAX, 4, nullptr},
        {"timeline.vdproj", 200 + 136, -5, 4, [](CQorProjManager& m) { EXPECT_EQ(0, m.GetClipCount(0)); }},
        {"timeline.vdproj", clip0 + 636, INT_MAX, 4, nullptr},
        {"timeline.vdproj", clip0 + 636, -1, 4,
         [](CQorProjManager& m) { EXPECT_FALSE(m.GetClip(0, 0)->mediaInfo.IsPresent()); }},
        {"callouts.cot", 0, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_EQ(2u, m.m_callouts.size()); }},
        {"callouts.cot", 0, -1, 4, [](CQorProjManager& m) { EXPECT_TRUE(m.m_callouts.empty()); }},
        {"captions.cap", 0, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_EQ(2u, m.m_captions.size()); }},
        {"captions.cap", 4 + 456, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_TRUE(m.m_captions.empty()); }},
        {"captions.cap", 4 + 456, -7, 4, nullptr},
        {"markers.mrk", 12, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_TRUE(m.m_markers.empty()); }},
        {"markers.mrk", 32 + 7 + 4 + 20, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_EQ(1u, m.m_markers.size()); }},
        // The records run on into the picture table; the table lies past the end.
        {"cursors.cse", 0, INT_MAX, 4,
         [](CQorProjManager& m) {
             EXPECT_EQ(4u, m.m_cursorEffects.size());
             EXPECT_TRUE(m.m_cursorPictures.empty());
         }},
        {"cursors.cse", cursorTable, INT_MAX, 4,
         [](CQorProjManager& m) { EXPECT_EQ(2u, m.m_cursorPictures.size()); }},
        // A picture size past the end: the records stay, no picture is read.
        {"cursors.cse", cursorTable + 4, INT_MAX, 4,
         [](CQorProjManager& m) {
             EXPECT_EQ(3u, m.m_cursorEffects.size());
             EXPECT_TRUE(m.m_cursorPictures.empty());
         }},
        {"cursors.cse", cursorTable + 4, 49, 4, [](CQorProjManager& m) { EXPECT_EQ(1u, m.m_cursorPictures.size()); }},
        {"cursors.cse", cursorTable + 4, -3, 4, nullptr},
        {"zoompan.spe", 40, kMaxZoomPanKeys, 4, [](CQorProjManager& m) { EXPECT_EQ(1u, m.m_zoomPans.size()); }},
        {"zoompan.spe", 40, kMaxZoomPanKeys + 1, 4, nullptr},
        {"zoompan.spe", 40, INT_MAX, 4, nullptr},
        {"zoompan.spe", 48 + 116, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_TRUE(m.m_zoomPans.empty()); }},
        {"transitions.tsn", 0, INT_MAX, 4, [](CQorProjManager& m) { EXPECT_EQ(2u, m.m_transitions.size()); }},
    };
    TempFolder folder;
    for (const Corruption& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " at " + std::to_string(c.offset) + " = " + std::to_string(c.value));
        Bytes bytes = Fixture(c.fixture);
        // Bytes are written lowest first. The cast to unsigned comes before the shift so that
        // negative values give fixed bytes: -5 becomes FB FF FF FF, and -3 with width 1 becomes
        // the single byte FD.
        for (int i = 0; i < c.width; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
        CQorProjManager m;
        LoadBounded(folder, c.fixture, bytes, m);
        // Calling an empty std::function would throw, so cases without a check are skipped here.
        if (c.check)
            c.check(m);
    }
}

// Clip times far outside what a project holds: held to 0 .. kMaxProjectTime
// on load, so that no length or lookup sum overflows.
TEST(CorruptInput, AbsurdClipTimesAreHeldToTheirRange)
{
    // The offsets below are counted from the first clip's record: 0 is its start, 568 its in
    // point, 576 its source length and 592 its duration, each 8 bytes wide.
    const size_t clip0 = 8 + 192 + 188;
    const struct {
        size_t offset;
        int64_t value;
        int64_t expected;
    } cases[] = {
        {clip0 + 0, INT64_MIN, 0},                     {clip0 + 0, INT64_MAX, kMaxProjectTime},
        {clip0 + 0, -1, 0},                            {clip0 + 568, INT64_MAX, kMaxProjectTime},
        {clip0 + 568, -40, 0},                         {clip0 + 576, INT64_MIN + 1, 0},
        {clip0 + 576, INT64_MAX - 5, kMaxProjectTime}, {clip0 + 592, INT64_MAX, kMaxProjectTime},
        {clip0 + 592, -1000, 0},                       {clip0 + 592, kMaxProjectTime, kMaxProjectTime},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset - clip0) + " = " + std::to_string(c.value));
        Bytes bytes = Fixture("timeline.vdproj");
        for (int i = 0; i < 8; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(c.value) >> (8 * i));
        CQorProjManager m;
        LoadBounded(folder, "timeline.vdproj", bytes, m);
        ClipItem* clip = m.GetClip(0, 0);
        ASSERT_NE(nullptr, clip);
        const int64_t fields[] = {clip->record.Start(), clip->record.InPoint(), clip->record.SourceLength(),
                                  clip->record.Duration()};
        // Turns the offset within the record into an index into fields, for example 576 into 2,
        // the source length. A case with a new offset needs an entry here, since at() throws for
        // an unknown key.
        const std::map<size_t, size_t> field = {{0, 0}, {568, 1}, {576, 2}, {592, 3}};
        EXPECT_EQ(c.expected, fields[field.at(c.offset - clip0)]);
        // All four times are checked, not just the damaged one, as holding one field to its range
        // must not push another out of it.
        for (int64_t field : fields) {
            EXPECT_GE(field, 0);
            EXPECT_LE(field, kMaxProjectTime);
        }
        // Lengths and lookups stay defined at the ends of the time range.
        EXPECT_GE(m.GetTrackLength(0), 0);
        EXPECT_GE(m.UpdateTimelineLength(), 120000);
        EXPECT_GE(m.GetTimelineDuration(), 0);
        EXPECT_GE(m.GetCurrentTimeline()->record.LoadedLength(), 0);
        for (int64_t time : {INT64_MIN, int64_t(-1), int64_t(0), kMaxProjectTime, INT64_MAX}) {
            // A clip starts at kMaxProjectTime at the latest and lasts no longer than that, so its
            // end is at most 2 * kMaxProjectTime. A hit outside 0 to that sum would point to an
            // overflow in the lookup; otherwise the answer must be -1.
            const int index = m.FindClipIndexAt(0, time);
            EXPECT_TRUE(index == -1 || (time >= 0 && time <= 2 * kMaxProjectTime));
            // The name itself is not checked; the call only has to return for times at both
            // extremes.
            m.GetMediaFileNameAtTime(time);
        }
        // The loaded times go back to the file as they were held.
        m.SaveTimelineAs(folder.File("held.vdproj"));
        // Read back into a second manager, so that the compared values can only come from the
        // saved file.
        CQorProjManager again;
        ASSERT_TRUE(again.LoadTimeline(folder.File("held.vdproj")));
        EXPECT_EQ(clip->record.Start(), again.GetClip(0, 0)->record.Start());
        EXPECT_EQ(clip->record.Duration(), again.GetClip(0, 0)->record.Duration());
    }
    // The sum of many longest clips stays a length.
    CQorProjManager m;
    m.CreateDefaultTimeline();
    for (int i = 0; i < 3; ++i) {
        ClipItem clip;
        clip.record.SetStart(static_cast<int64_t>(i) * kMaxProjectTime);
        // Three such durations add up to about one and a half times INT64_MAX. The track length
        // below must stop at INT64_MAX rather than wrap to a negative number.
        clip.record.SetDuration(INT64_MAX / 2);
        m.InsertClipIntoTrack(0, m.GetCurrentTimeline(), clip);
    }
    EXPECT_EQ(INT64_MAX, m.GetTrackLength(0));
    // The lookup must still find a clip just below the capped end, so its own sums may not wrap
    // either.
    EXPECT_GE(m.FindClipIndexAt(0, INT64_MAX - 1), 0);
}

TEST(CorruptInput, CalloutTextsWithHugeLengthsAreIgnored)
{
    TempFolder folder;
    CString cot = folder.File("p.cot");
    WriteBytes(cot, Fixture("callouts.cot"));
    // Numbers are stored lowest byte first: FF FF FF 7F is INT_MAX, and E8 03 is 1000. The count
    // promises far more entries than these 21 bytes hold, and the name length has just one byte
    // behind it.
    Bytes texts = {0xFF, 0xFF, 0xFF, 0x7F,                // count
                   0xE8, 0x03, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, // start 1000, identifier 1
                   0xFF, 0xFF, 0xFF, 0x7F, 'x'};            // a name length past the end
    // LoadCallouts is given only the .cot path, so the texts must lie where CalloutTextsPath puts
    // them.
    WriteBytes(CalloutTextsPath(cot), texts);
    CQorProjManager m;
    g_largest = 0;
    g_tracking = true;
    // Damaged texts must not fail the load: both callouts are still read from the intact .cot
    // file, and the first is left without a name.
    EXPECT_TRUE(m.LoadCallouts(cot, m.m_callouts));
    g_tracking = false;
    EXPECT_LE(g_largest.load(), 65536u);
    ASSERT_EQ(2u, m.m_callouts.size());
    EXPECT_TRUE(m.m_callouts[0].name.IsEmpty());
}

} // namespace
