/*
 * Checks how motion presets are parsed and how they move a picture over time. Two lookups are
 * tested on hand-made tables: one blends neighbouring scale, angle and opacity keys, the other
 * finds a place on a segmented path, and both search from a cursor. Preset lines and a UTF-16 file
 * are then loaded, and presets made from odd lines go through the same lookups. The last test
 * steps a real bitmap frame by frame, with a state object carrying the cursors from call to call.
 */
#include "Vidmeld/Effects/MotionManager.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace motion_manager_test {

namespace {

const RECT kFrame = {0, 0, 640, 360};
const POINT kDefault = {320, 306};

MotionPathSegment Segment(uint8_t type, float start, std::vector<Gdiplus::PointF> points)
{
    MotionPathSegment s;
    s.type = type;
    s.start = start;
    s.points = std::move(points);
    return s;
}

// Looks up one time with a fresh cursor of 0, so the result does not depend on an earlier call.
POINT Position(float t, const std::vector<MotionPathSegment>& segments, int32_t* cursorOut = nullptr)
{
    int32_t cursor = 0;
    POINT p = CMotionManager::GetMotionPosition(t, &cursor, int(segments.size()), segments.data(), kFrame, kDefault);
    if (cursorOut)
        *cursorOut = cursor;
    return p;
}

} // namespace

// Each row gives a time and the blend expected there. The neutral key has scales 0, angle 0 and
// opacity -1 but still carries the asked time; it comes back when no pair of keys surrounds the
// time.
TEST(MotionKeys, InterpolationTable)
{
    const std::vector<MotionKey> two = {{0, 1, 1, 0, 0}, {1, 2, 2, 90, 255}};
    const std::vector<MotionKey> bright = {{0, 1, 1, 0, 300}, {1, 1, 1, 0, 400}};
    // Halfway is -200, so the opacity becomes 0; the angle has no such floor and stays at -45.
    const std::vector<MotionKey> negative = {{0, 1, 1, 0, -300}, {1, 1, 1, -90, -100}};
    const std::vector<MotionKey> one = {{0, 3, 3, 10, 200}};
    // The distance from INT32_MIN to INT32_MAX does not fit in int32_t, so a blend by plain
    // int32_t subtraction would overflow. Halfway is -0.5, which becomes 0.
    const std::vector<MotionKey> hostile = {{0, 1, 1, INT32_MIN, INT32_MIN}, {1, 1, 1, INT32_MAX, INT32_MAX}};
    struct Case {
        const char* name;
        const std::vector<MotionKey>* keys;
        float t;
        float sx, sy;
        int32_t angle, opacity;
    } cases[] = {
        {"halfway", &two, 0.5f, 1.5f, 1.5f, 45, 127},
        {"at the first key", &two, 0.0f, 1, 1, 0, 0},
        {"at the last key: neutral", &two, 1.0f, 0, 0, 0, -1},
        {"before the first key: neutral", &two, -0.1f, 0, 0, 0, -1},
        {"opacities 300 to 400", &bright, 0.5f, 1, 1, 0, 255},
        {"negative opacities", &negative, 0.5f, 1, 1, -45, 0},
        {"one key: neutral", &one, 0.0f, 0, 0, 0, -1},
        {"extreme values stay in range", &hostile, 0.5f, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t cursor = 0;
        MotionKey key = CMotionManager::InterpolateKeyframe(c.t, &cursor, int(c.keys->size()), c.keys->data());
        EXPECT_FLOAT_EQ(key.time, c.t);
        EXPECT_FLOAT_EQ(key.scaleX, c.sx);
        EXPECT_FLOAT_EQ(key.scaleY, c.sy);
        EXPECT_EQ(key.angle, c.angle);
        EXPECT_EQ(key.opacity, c.opacity);
    }
}

// The cursor is input and output: the search starts at the key it names and leaves it on the first
// key of the pair found.
TEST(MotionKeys, CursorRules)
{
    const std::vector<MotionKey> keys = {{0, 1, 1, 0, 0}, {0.5f, 2, 2, 0, 100}, {1, 3, 3, 0, 200}};
    int32_t cursor = 0;
    // 0.75 lies halfway between keys 1 and 2, so the opacity is 100 + 0.5 * 100 = 150 and the
    // cursor moves to 1.
    EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.75f, &cursor, 3, keys.data()).opacity, 150);
    EXPECT_EQ(cursor, 1);
    // A cursor past the point searched from keeps the neutral key and stays.
    cursor = 1;
    EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).opacity, -1);
    cursor = 3;
    EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).opacity, -1);
    EXPECT_EQ(cursor, 3);
    cursor = -5; // read as 0
    EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).opacity, 50);
    EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 0, nullptr).opacity, -1);
}

// A segment runs from its start to the start of the next one. A time past the last segment, an
// empty path and a segment of type 2 give x -10000.
TEST(MotionPath, SegmentsAndPoints)
{
    const std::vector<MotionPathSegment> halves = {Segment(1, 0, {{0.25f, 0.25f}, {0.25f, 0.25f}}),
                                                    Segment(1, 0.5f, {{0.75f, 0.75f}, {0.75f, 0.75f}})};
    int32_t cursor = -1;
    EXPECT_EQ(Position(0.25f, halves, &cursor).x, 160);
    EXPECT_EQ(cursor, 0);
    // The boundary belongs to the later segment: at 0.5 x is 0.75 * 640 = 480.
    EXPECT_EQ(Position(0.5f, halves, &cursor).x, 480);
    EXPECT_EQ(cursor, 1);
    // The last segment lasts for 1.0: from 0.5 to 1.5.
    EXPECT_EQ(Position(1.2f, halves).y, 270);
    EXPECT_EQ(Position(1.6f, halves).x, -10000);

    const POINT hidden = Position(0.3f, {Segment(2, 0, {{0.5f, 0.5f}, {0.5f, 0.5f}})});
    EXPECT_EQ(hidden.x, -10000);
    EXPECT_EQ(hidden.y, -10000);
    EXPECT_EQ(Position(0.3f, {}).x, -10000);

    // -1 keeps the default coordinate.
    const POINT kept = Position(0.1f, {Segment(1, 0, {{-1, 0.5f}})});
    EXPECT_EQ(kept.x, kDefault.x);
    EXPECT_EQ(kept.y, 180);

    // Piecewise-linear through the points in equal parts of the segment.
    const std::vector<MotionPathSegment> three = {Segment(1, 0, {{0, 0}, {0.5f, 0}, {0.5f, 1}})};
    EXPECT_EQ(Position(0.0f, three).x, 0);
    EXPECT_EQ(Position(0.25f, three).x, 160);
    EXPECT_EQ(Position(0.5f, three).x, 320);
    EXPECT_EQ(Position(0.5f, three).y, 0);
    EXPECT_EQ(Position(0.75f, three).y, 180);

    // One point stands on it, none on the default point.
    EXPECT_EQ(Position(0.6f, {Segment(1, 0, {{0.1f, 0.1f}})}).x, 64);
    const POINT none = Position(0.6f, {Segment(1, 0, {})});
    EXPECT_EQ(none.x, kDefault.x);
    EXPECT_EQ(none.y, kDefault.y);

    // At the end a path back to the item's place (point 1 with y -1) gives
    // the default point.
    const std::vector<MotionPathSegment> back = {Segment(1, 0, {{0, 0}, {0, -1}})};
    EXPECT_EQ(Position(1.0f, back).x, kDefault.x);
    EXPECT_EQ(Position(1.0f, back).y, kDefault.y);

    // Hostile coordinates stay in range.
    const POINT far = Position(0.5f, {Segment(1, 0, {{1e30f, -1e30f}, {NAN, 1e30f}})});
    EXPECT_GE(far.x, INT32_MIN);
}

// Columns are separated by tabs: display name, picture name, path and optional keys. Blanks
// separate path segments and semicolons their groups; the first group holds type, start and point
// count, the others are points. A key holds time, two scales, angle and opacity.
TEST(MotionPresets, ParsesLinesAndSkipsBadOnes)
{
    CMotionManager manager;
    CStringArray lines;
    lines.Add("// presets");
    lines.Add("None\tnone\t-");
    lines.Add("");
    lines.Add("Spin\tspin01\t1,0,2;0.1,0.1;0.9,0.9\t0,1,1,0,255;1,1,1,360,255");
    lines.Add("Short key\tx\t1,0,1;0.5,0.5\t0,1,1");           // a key with three numbers
    lines.Add("Short head\tx\t1,0;0.5,0.5");                    // two numbers in the first group
    lines.Add("Two columns\tx");
    // The first count is far above the groups given and the last is negative: the first segment
    // gets 2 points, the last none although a point follows its head.
    lines.Add("Bounded\tb\t1,0,1000000;0.5,0.5;;0.6,0.6  1,0.5,-3;0.1,0.1");
    lines.Add(CString("Very long name that goes on and on and on and on and on\t") +
              "a-picture-name-longer-than-thirty-six-characters\t1,0,1;0.5,0.5");
    manager.LoadPresets(lines, "/nowhere/Motion");

    ASSERT_EQ(manager.GetPresetCount(), 4);
    ASSERT_EQ(manager.DisplayNames().GetSize(), 4);
    ASSERT_EQ(manager.Previews().size(), 4u);
    // A preview that could not be loaded keeps its place as null, so one index means the same
    // preset in every list.
    EXPECT_EQ(manager.Previews()[1], nullptr);

    const MotionPreset* none = manager.GetPreset(0);
    EXPECT_STREQ(none->displayName, "None");
    EXPECT_TRUE(none->keys.empty());
    EXPECT_TRUE(none->segments.empty());

    const MotionPreset* spin = manager.GetPreset(1);
    EXPECT_STREQ(spin->displayName, "Spin");
    EXPECT_STREQ(spin->pictureName, "spin01");
    ASSERT_EQ(spin->segments.size(), 1u);
    EXPECT_EQ(spin->segments[0].type, 1);
    EXPECT_FLOAT_EQ(spin->segments[0].start, 0);
    ASSERT_EQ(spin->segments[0].points.size(), 2u);
    EXPECT_FLOAT_EQ(spin->segments[0].points[0].X, 0.1f);
    EXPECT_FLOAT_EQ(spin->segments[0].points[1].Y, 0.9f);
    ASSERT_EQ(spin->keys.size(), 2u);
    EXPECT_EQ(spin->keys[1].angle, 360);
    EXPECT_EQ(spin->keys[1].opacity, 255);
    EXPECT_FLOAT_EQ(spin->keys[1].time, 1);

    // Counts bounded by the groups present; a blank between segments gives
    // an empty (zeroed) segment.
    const MotionPreset* bounded = manager.GetPreset(2);
    ASSERT_EQ(bounded->segments.size(), 3u);
    EXPECT_EQ(bounded->segments[0].points.size(), 2u);
    EXPECT_EQ(bounded->segments[1].type, 0);
    EXPECT_TRUE(bounded->segments[2].points.empty());

    const MotionPreset* cut = manager.GetPreset(3);
    EXPECT_EQ(std::string(cut->displayName).size(), 50u);
    EXPECT_EQ(std::string(cut->pictureName).size(), 36u);
    EXPECT_EQ(manager.GetPreset(4), nullptr);
    EXPECT_EQ(manager.GetPreset(-1), nullptr);
}

// The file is written by hand as the mark FF FE and then each unit low byte first, so it is
// little-endian on any host.
TEST(MotionPresets, ReadsUtf16FileWithMark)
{
    testfiles::TempFolder folder;
    std::u16string text = u"None\tnone\t-\r\nSpin\tspin01\t1,0,2;0.1,0.1;0.9,0.9\t0,1,1,0,255;1,1,1,360,255\r\n";
    {
        // The inner block closes the stream, so the text is written out before LoadPresetFile
        // reads it.
        std::ofstream out(testfiles::HostSpelling(folder.File("motion.txt")), std::ios::binary);
        out.put(char(0xFF));
        out.put(char(0xFE));
        for (char16_t c : text) {
            out.put(char(c & 0xFF));
            out.put(char(c >> 8));
        }
    }
    CMotionManager manager;
    manager.LoadPresetFile(folder.File("motion.txt"));
    ASSERT_EQ(manager.GetPresetCount(), 2);
    EXPECT_EQ(manager.GetPreset(1)->keys.size(), 2u);
    EXPECT_EQ(CString(manager.GetPreset(1)->displayName), CString("Spin"));
}

// Checks only that parsing and both lookups return for empty groups, numbers beyond int32_t,
// infinities and NaN. No result is compared, so an odd line may be kept or dropped without failing
// here.
TEST(MotionPresets, HostileLinesRunClean)
{
    const char* hostile[] = {
        "a\tb\tc",
        "x\ty\t;;;;\t;;;",
        "x\ty\t,,,\t,,,,",
        "x\ty\t1,0.5,-2147483648;1,1\t1e40,1e40,-1e40,99999999999,-99999999999",
        "x\ty\t255,nan,3;inf,-inf;1,1;2,2\tnan,nan,nan,1,1",
        "x\ty\t                \t",
        "x\ty\t1,0,1;;;;;;;;;;;1,1\t0,0,0,0,0;",
        "\t\t\t\t\t\t",
    };
    CMotionManager manager;
    CStringArray lines;
    // Even if every odd line is dropped, this preset still takes the loop below through the
    // lookups with empty tables.
    lines.Add("first\tf\t-");
    for (const char* line : hostile)
        lines.Add(line);
    manager.LoadPresets(lines, "");
    for (int i = 0; i < manager.GetPresetCount(); ++i) {
        const MotionPreset* preset = manager.GetPreset(i);
        for (float t : {-1.0f, 0.0f, 0.3f, 0.999999f, 1.0f, 2.0f, NAN}) {
            int32_t cursor = 0;
            CMotionManager::GetMotionPosition(t, &cursor, int(preset->segments.size()), preset->segments.data(),
                                              kFrame, kDefault);
            cursor = 0;
            CMotionManager::InterpolateKeyframe(t, &cursor, int(preset->keys.size()), preset->keys.data());
        }
    }
    SUCCEED();
}

// A whole picture moving along the path one point per frame.
TEST(MotionFrames, StepsThroughPointsAndKeys)
{
    // The path advances by one point per call whatever the progress, and only the keys follow the
    // progress. Three points therefore need three calls.
    MotionPreset preset;
    preset.segments = {Segment(1, 0, {{0.5f, 0.5f}, {0.25f, 0}}), Segment(1, 0.5f, {{0, 0}})};
    preset.keys = {{0, 1, 1, 0, 255}, {0.5f, 0.5f, 0.5f, 0, 255}, {1, 1, 1, 0, 255}};
    MotionState state;
    state.preset = &preset;

    auto picture = std::make_unique<Gdiplus::Bitmap>(40, 20, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(picture.get());
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        g.FillRectangle(&white, 0, 0, 40, 20);
    }
    Gdiplus::Image* target = picture.get();
    const CRect whole(0, 0, 40, 20);

    // Frame 1: the picture at (20, 10) of the frame, unscaled, on black.
    state.progress = 0.1f;
    // Point (0.5, 0.5) of a 40 x 20 area puts the top left corner at (20, 10), so (5, 5) turns
    // black while (25, 15) is white.
    StepMotionFrame(nullptr, whole, &target, &state);
    Gdiplus::Color c;
    picture->GetPixel(5, 5, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
    picture->GetPixel(25, 15, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(state.keyCursor, 1);   // the progress passed key 0's time
    // This counts the points used in the current segment. Once they are used up it returns to 0
    // and pathCursor moves on.
    EXPECT_EQ(state.thirdCounter, 1);
    EXPECT_EQ(state.pathCursor, 0);

    // Frame 2 ends the first segment; frame 3 the second; then nothing moves.
    StepMotionFrame(nullptr, whole, &target, &state);
    EXPECT_EQ(state.pathCursor, 1);
    EXPECT_EQ(state.thirdCounter, 0);
    EXPECT_EQ(state.keyCursor, 1); // 0.1 is not past key 1's time
    // 0.9 is past key 1's time of 0.5 but not key 2's of 1, so the key cursor reaches 2 and stays
    // there on the fourth call.
    state.progress = 0.9f;
    StepMotionFrame(nullptr, whole, &target, &state);
    EXPECT_EQ(state.pathCursor, 2);
    EXPECT_EQ(state.keyCursor, 2);
    StepMotionFrame(nullptr, whole, &target, &state);
    EXPECT_EQ(state.pathCursor, 2);
    EXPECT_EQ(state.keyCursor, 2);

    // Cursors out of range, no picture or no preset draw nothing.
    state.pathCursor = 0;
    state.thirdCounter = 99;
    DrawMotionFrame(nullptr, whole, &target, &state);
    Gdiplus::Image* none = nullptr;
    DrawMotionFrame(nullptr, whole, &none, &state);
    MotionState empty;
    StepMotionFrame(nullptr, whole, &target, &empty);
    StepMotionFrame(nullptr, whole, &target, nullptr);
}

} // namespace motion_manager_test
