// Record layouts: each accessor writes its field, little-endian, at the
// offset of the on-disk form, and text fields keep to their widths.
#include "ProjectTestSupport.h"

#include <cstring>

using namespace projtest;

namespace {

// The offset of the first non-zero byte after a setter ran on a zeroed record.
template <class Record, class Set> int OffsetWritten(Set set)
{
    // The search depends on a new record being all zero bytes: a non-zero default before the field
    // would be reported in its place.
    Record record;
    set(record);
    for (size_t i = 0; i < Record::kSize; ++i)
        if (record.Bytes()[i] != 0)
            return static_cast<int>(i);
    // No expected offset is negative, so a setter that writes nothing fails its case.
    return -1;
}

// Setting an integer field to 1 puts the non-zero byte first in little-endian order, so the offset
// found is the field's start. A 32-bit float of 1 is stored as 00 00 80 3F and would be found two
// bytes further on. For a rectangle, the offset found belongs to the one member that is not zero.
TEST(RecordLayout, FieldsSitAtTheirOffsets)
{
    struct Case {
        const char* field;
        // Measured by running the setter while the table is being built.
        int offset;
        // Written as a plain number, not taken from the record classes, so a shifted field cannot
        // move both sides of the comparison.
        int expected;
    } cases[] = {
        {"timeline track count", OffsetWritten<TimelineRecord>([](auto& r) { r.SetTrackCount(1); }), 185},
        {"timeline sample rate", OffsetWritten<TimelineRecord>([](auto& r) { r.SetSampleRate(1); }), 116},
        {"track zoom-and-pan index", OffsetWritten<TrackRecord>([](auto& r) { r.SetZoomPanIndex(1); }), 184},
        {"track link", OffsetWritten<TrackRecord>([](auto& r) { r.SetZoomPanLink("x"); }), 144},
        {"clip path", OffsetWritten<ClipRecord>([](auto& r) { r.SetMediaPath("x"); }), 301},
        {"clip in-point", OffsetWritten<ClipRecord>([](auto& r) { r.SetInPoint(1); }), 568},
        {"clip duration", OffsetWritten<ClipRecord>([](auto& r) { r.SetDuration(1); }), 592},
        {"clip media info size", OffsetWritten<ClipRecord>([](auto& r) { r.SetMediaInfoSize(1); }), 636},
        {"transition effect", OffsetWritten<TransitionRecord>([](auto& r) { r.SetEffectIndex(1); }), 72},
        {"pip quarter turns", OffsetWritten<ClipPipSettings>([](auto& r) { r.SetQuarterTurns(1); }), 128},
        {"video destination", OffsetWritten<ClipVideoSettings>([](auto& r) { r.SetDestinationRect({1, 0, 0, 0}); }), 46},
        {"audio fade-out", OffsetWritten<ClipAudioSettings>([](auto& r) { r.SetFadeOut(1); }), 12},
        {"callout rectangle", OffsetWritten<CalloutRecord>([](auto& r) { r.SetRect({0, 0, 0, 1}); }), 254},
        {"callout hot-spot link", OffsetWritten<CalloutRecord>([](auto& r) { r.SetHotSpotLink("x"); }), 276},
        {"callout second rectangle", OffsetWritten<CalloutRecord>([](auto& r) { r.SetSecondRect({1, 0, 0, 0}); }), 542},
        {"caption rotation", OffsetWritten<CaptionRecord>([](auto& r) { r.SetRotation(1); }), 340},
        {"text fill colour", OffsetWritten<TextEffectRecord>([](auto& r) { r.SetFillColour(1); }), 152},
        {"text background colour", OffsetWritten<TextEffectRecord>([](auto& r) { r.SetBackgroundColour(1); }), 252},
        {"marker memo length", OffsetWritten<MarkerRecord>([](auto& r) { r.SetMemoLength(1); }), 20},
        {"cursor end", OffsetWritten<CursorEffectRecord>([](auto& r) { r.SetEnd(1); }), 24},
        {"cursor right-click height", OffsetWritten<CursorEffectRecord>([](auto& r) { r.SetRightClickHeight(1); }), 84},
        {"zoom key count", OffsetWritten<ZoomPanEntry>([](auto& r) { r.SetKeyCount(1); }), 40},
        {"zoom key effect name", OffsetWritten<ZoomPanKey>([](auto& r) { r.SetEffectName("x"); }), 76},
        {"zoom key parameter size", OffsetWritten<ZoomPanKey>([](auto& r) { r.SetParamSize(1); }), 116},
        {"quiz question count", OffsetWritten<QuizRecord>([](auto& r) { r.SetQuestionCount(1); }), 156},
        {"question answer count", OffsetWritten<QuestionRecord>([](auto& r) { r.SetAnswerCount(1); }), 113},
        {"answer detail length", OffsetWritten<AnswerRecord>([](auto& r) { r.SetDetailLength(1); }), 16},
        {"clip bin path", OffsetWritten<ClipBinItem>([](auto& r) { r.SetPath("x"); }), 32},
        {"media library folder flag", OffsetWritten<MediaLibItem>([](auto& r) { r.SetFolderFlag(1); }), 584},
    };
    // The checks do not stop at a failure, so one run names every field that has moved.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.offset) << c.field;
}

TEST(RecordLayout, NumbersAreLittleEndianAndTextsKeepTheirWidth)
{
    ClipRecord clip;
    // All eight bytes differ, so any wrong order shows; the lowest byte, 08, must come first. The
    // start is the record's first field, so the comparison begins at byte 0.
    clip.SetStart(0x0102030405060708LL);
    const uint8_t expected[] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(expected, clip.Bytes(), 8));
    // A negative time must come back with its sign after passing through the bytes.
    clip.SetStart(-1);
    EXPECT_EQ(-1, clip.Start());

    // A 32-character identifier fills its field with no terminator; the name
    // after it is untouched.
    TrackRecord track;
    // The name is set first on purpose: if the long identifier ran past its field, it would
    // overwrite the name checked below.
    track.SetName("Track1");
    track.SetIdentifier("0123456789ABCDEF0123456789ABCDEF-too-long");
    // With no terminator stored, the getter must stop at 32 characters by itself or it would run
    // on into the name.
    EXPECT_EQ(CString("0123456789ABCDEF0123456789ABCDEF"), track.Identifier());
    EXPECT_EQ('F', static_cast<char>(track.Bytes()[31]));
    EXPECT_EQ(CString("Track1"), track.Name());

    // A terminated field keeps its last byte for the terminator.
    TransitionRecord transition;
    // Of the 60 characters 36 are kept: the field starts at byte 8, its text fills bytes 8 to 43,
    // and byte 44 holds the terminator.
    transition.SetName(std::string(60, 'a').c_str());
    EXPECT_EQ(36, transition.Name().GetLength());
    EXPECT_EQ(0, transition.Bytes()[8 + 36]);

    CaptionRecord caption;
    TextEffectRecord text;
    text.SetRect({10, 80, 80, 10});
    caption.SetTextEffect(text);
    // Compares whole records, so the copy nested in the caption must come back unchanged.
    EXPECT_EQ(text, caption.TextEffect());
    float x;
    // The nested record sits at 24 and its rectangle at 72 within it, so the first coordinate is
    // at byte 96. It is stored as a float, and memcpy reads it without needing alignment.
    std::memcpy(&x, caption.Bytes() + 24 + 72, 4);
    EXPECT_EQ(10.0f, x);
}

// The start belongs to the active span and the end does not, so of two styles that meet at 2000
// only the later one is active there.
TEST(RecordLayout, CursorStyleIsActiveFromStartUntilBeforeItsEnd)
{
    CursorEffectRecord style;
    style.SetStart(1000);
    style.SetEnd(2000);
    EXPECT_FALSE(style.IsActiveAt(999));
    EXPECT_TRUE(style.IsActiveAt(1000));
    EXPECT_FALSE(style.IsActiveAt(2000));
    // An end of 0 means no end: the style stays active although 0 lies before its start of 1000.
    style.SetEnd(0);
    EXPECT_TRUE(style.IsActiveAt(1000000));
}

} // namespace
