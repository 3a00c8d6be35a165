/*
 * Draws captions onto in-memory bitmaps and judges them by their pixels, then checks the caption
 * record's bytes and the parsing of style lists. Caption builds an item, a test changes the fields
 * it is about, Draw renders it, and At, InkOf or SamePixels reads the result. Expected positions
 * follow from the frame size and the record's percentages, so a change to kFrame or to Caption's
 * band shifts the numbers in the tests that use them.
 */
#include "Vidmeld/Effects/TextEffectManager.h"

#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/tests/PinnedPictures.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace text_effect_manager_test {

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using pinned::At;

namespace {

const pinned::FontPin kPin;

constexpr ARGB kCanvas = 0xFF203040;
const CRect kFrame(0, 0, 640, 360);

std::unique_ptr<Bitmap> Canvas(ARGB colour = kCanvas, int w = 640, int h = 360)
{
    auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(b.get());
    g.Clear(Color(colour));
    return b;
}

// A caption as the caption page makes it: white text and outline, the
// band 10, 80, 80, 10, a Liberation face.
TextEffectItem Caption(const char* text, const char* face = "Liberation Sans", int height = 24)
{
    TextEffectItem item;
    item.text = text;
    item.record.SetFontFace(face);
    item.record.SetFontHeight(height);
    item.record.SetFontWeight(400);
    // Left, top, width and height in percent of the frame. On kFrame that is x from 64 to 576 and
    // y from 288 to 324, the far edges exclusive; many pixel checks below rest on these four
    // numbers.
    item.record.SetRect({10, 80, 80, 10});
    item.record.SetFillColour(0xFFFFFF);
    item.record.SetOutlineColour(0xFFFFFF);
    item.record.SetOutlineWidth(1);
    item.record.SetBackgroundTransparency(100);
    item.record.SetBackgroundColour(-1);
    return item;
}

// The bitmap reaches to the frame's right and bottom, so a frame should start at 0, 0. The item is
// taken by reference because drawing may write to its record: FontRules reads back a height of 16
// after asking for 40.
std::unique_ptr<Bitmap> Draw(TextEffectItem& item, ARGB canvas = kCanvas, CRect frame = kFrame)
{
    auto b = Canvas(canvas, frame.right, frame.bottom);
    Gdiplus::Image* picture = b.get();
    DrawTextEffect(nullptr, frame, &picture, item);
    return b;
}

bool SamePixels(Bitmap& a, Bitmap& b)
{
    for (UINT y = 0; y < a.GetHeight(); ++y)
        for (UINT x = 0; x < a.GetWidth(); ++x)
            if (At(a, int(x), int(y)) != At(b, int(x), int(y)))
                return false;
    return true;
}

// The bounds are inclusive, so a width is right - left + 1. They start inverted so that the first
// pixel found sets all four, and they mean nothing while count is 0.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN, count = 0;
};

// A pixel counts as soon as any channel differs, faint smoothed edges included. The canvas colour
// must be the one given to Draw, or the untouched background counts as ink.
Ink InkOf(Bitmap& b, ARGB canvas = kCanvas)
{
    Ink ink;
    for (int y = 0; y < int(b.GetHeight()); ++y)
        for (int x = 0; x < int(b.GetWidth()); ++x)
            if (At(b, x, y) != canvas) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

// A preset of the given keys and segments, with a state at a progress.
struct Motion {
    MotionPreset preset;
    std::shared_ptr<MotionState> state = std::make_shared<MotionState>();
    Motion(std::vector<MotionKey> keys, std::vector<MotionPathSegment> segments, float progress)
    {
        preset.keys = std::move(keys);
        preset.segments = std::move(segments);
        // A plain pointer into this object: sharing the state does not keep the preset alive, so
        // the Motion must stay in scope, and in place, while an item draws with it.
        state->preset = &preset;
        state->progress = progress;
    }
};

} // namespace

TEST(TextEffect, TextBoxGeometry)
{
    // Capitals: their ink sits centred on the line box.
    TextEffectItem item = Caption("HAMBURG FONTS");
    auto b = Draw(item);
    const Ink ink = InkOf(*b);
    // The count comes first because an empty Ink would pass the four bounds checks that follow:
    // its left and top are INT32_MAX, its right and bottom INT32_MIN.
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 64);
    EXPECT_LT(ink.right, 576);
    EXPECT_GE(ink.top, 288);
    EXPECT_LT(ink.bottom, 324);
    EXPECT_LT(ink.left, 72); // starts at the box's left edge
    // The + 1 turns the inclusive last row into an edge; the box's middle is (288 + 324) / 2 =
    // 306.
    EXPECT_NEAR((ink.top + ink.bottom + 1) / 2.0, 306, 2);

    // A text longer than the box is cut at its edges.
    TextEffectItem longer = Caption("Long long long long long long long long long long long long long long text", 
                                    "Liberation Sans", 40);
    const Ink cut = InkOf(*Draw(longer));
    EXPECT_GE(cut.left, 64);
    EXPECT_LT(cut.right, 576);
    EXPECT_GE(cut.top, 288);
    EXPECT_LT(cut.bottom, 324);

    // No text draws nothing, not even the background.
    TextEffectItem empty = Caption("");
    empty.record.SetBackgroundTransparency(0);
    empty.record.SetBackgroundColour(0x0000FF);
    EXPECT_EQ(InkOf(*Draw(empty)).count, 0);
}

// Record colours keep red in the low byte, so 0x0000FF shows as ARGB 0xFFFF0000. Transparency is a
// percentage: 50 leaves 255 * 50 / 100 = 127.5, cut to 127 or 0x7F. On a clear canvas that alpha
// reads back unblended.
TEST(TextEffect, BackgroundBox)
{
    struct Case {
        const char* name;
        int32_t transparency;
        int32_t colour;
        ARGB inside; // at a box pixel away from the text (on a clear canvas)
    } cases[] = {
        {"opaque", 0, 0x0000FF, 0xFFFF0000},
        {"half", 50, 0x0000FF, 0x7FFF0000},
        {"invisible", 100, 0x0000FF, 0},
        {"no colour", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEffectItem item = Caption("Hi");
        item.record.SetBackgroundTransparency(c.transparency);
        item.record.SetBackgroundColour(c.colour);
        auto b = Draw(item, 0);
        EXPECT_EQ(At(*b, 570, 290), c.inside);
        EXPECT_EQ(At(*b, 64, 288), c.inside);
        EXPECT_EQ(At(*b, 575, 323), c.inside);
        // Only the box: the rest of the target keeps its pixels.
        EXPECT_EQ(At(*b, 63, 300), 0u);
        EXPECT_EQ(At(*b, 300, 287), 0u);
        EXPECT_EQ(At(*b, 576, 300), 0u);
        EXPECT_EQ(At(*b, 300, 324), 0u);
    }
}

TEST(TextEffect, FontRules)
{
    // Hands back the record as it stands after drawing, which is what shows a changed height.
    // Calling an empty std::function throws, hence the test of change.
    auto drawn = [](const char* face, int height, std::function<void(TextEffectItem&)> change = {}) {
        TextEffectItem item = Caption("Quick Brown Fox", face, height);
        if (change)
            change(item);
        auto b = Draw(item);
        return std::make_pair(std::move(b), item.record);
    };
    auto times = drawn("Times New Roman", 16);
    // An empty face and the exact name System both draw as Times New Roman 16, even though 40 is
    // asked for. The height is written back to the record, the face is not.
    for (const char* face : {"", "System"}) {
        SCOPED_TRACE(face);
        auto fallback = drawn(face, 40);
        EXPECT_EQ(fallback.second.FontHeight(), 16);
        EXPECT_EQ(fallback.second.FontFace(), CString(face));
        EXPECT_TRUE(SamePixels(*fallback.first, *times.first));
    }
    // The match is case-sensitive: the lower-case name keeps its height of 40.
    auto lower = drawn("system", 40);
    EXPECT_EQ(lower.second.FontHeight(), 40);
    EXPECT_EQ(lower.second.FontFace(), CString("system"));

    auto positive = drawn("Liberation Serif", 24);
    // The sign of the height makes no difference. Weight and underline leave the pixels alone too,
    // while italic and strike-out change them.
    auto negative = drawn("Liberation Serif", -24);
    EXPECT_TRUE(SamePixels(*positive.first, *negative.first));
    auto boldUnderlined = drawn("Liberation Serif", 24, [](TextEffectItem& i) {
        i.record.SetFontWeight(700);
        i.record.SetFontUnderline(1);
    });
    EXPECT_TRUE(SamePixels(*positive.first, *boldUnderlined.first));
    auto italic = drawn("Liberation Serif", 24, [](TextEffectItem& i) { i.record.SetFontItalic(1); });
    EXPECT_FALSE(SamePixels(*positive.first, *italic.first));
    auto struck = drawn("Liberation Serif", 24, [](TextEffectItem& i) { i.record.SetFontStrikeOut(1); });
    EXPECT_FALSE(SamePixels(*positive.first, *struck.first));
}

TEST(TextEffect, FillPrecedence)
{
    // A big "I" whose stem holds a pixel well inside the glyph.
    auto item = [] {
        TextEffectItem i = Caption("I", "Liberation Sans", 200);
        i.record.SetRect({0, 0, 100, 100});
        i.record.SetFillColour(0x00FF00);
        i.record.SetOutlineWidth(0);
        i.record.SetOutlineColour(0x00FF00);
        return i;
    };
    TextEffectItem plain = item();
    auto solid = Draw(plain, kCanvas, CRect(0, 0, 200, 200));
    const Ink stem = InkOf(*solid);
    ASSERT_GT(stem.count, 100);
    const int x = (stem.left + stem.right) / 2, y = (stem.top + stem.bottom) / 2;
    ASSERT_EQ(At(*solid, x, y), 0xFF00FF00u);

    TextStyle style;
    style.fillAlpha = 255;
    style.fillTop = 0x0000FF;    // red
    style.fillBottom = 0xFF0000; // blue
    TextEffectItem styled = item();
    styled.style = &style;
    const ARGB gradient = At(*Draw(styled, kCanvas, CRect(0, 0, 200, 200)), x, y);
    EXPECT_EQ(gradient >> 24, 0xFFu);
    EXPECT_GT((gradient >> 16) & 0xFF, 40u); // red and blue mixed, no green
    EXPECT_GT(gradient & 0xFF, 40u);
    EXPECT_EQ((gradient >> 8) & 0xFF, 0u);

    auto texture = Canvas(0xFFFFFF00, 8, 8);
    TextEffectItem textured = item();
    textured.style = &style;
    // The style is still set, so this shows the texture winning over it. One flat colour makes it
    // irrelevant how the texture is tiled or scaled.
    textured.texture = std::shared_ptr<Gdiplus::Image>(texture->Clone());
    EXPECT_EQ(At(*Draw(textured, kCanvas, CRect(0, 0, 200, 200)), x, y), 0xFFFFFF00u);
}

TEST(TextEffect, MotionMovesScalesAndHides)
{
    // A scale-2 key doubles the box about its centre (320, 306): the clipped
    // background shows it at rows 270 to 341.
    Motion doubled({{0, 2, 2, 0, 255}, {1, 2, 2, 0, 255}}, {}, 0.5f);
    TextEffectItem item = Caption("Wide");
    item.record.SetBackgroundTransparency(0);
    item.record.SetBackgroundColour(0x0000FF);
    item.motion = doubled.state;
    auto b = Draw(item, 0);
    // Column 630 lies outside the plain box, which ends at 575; doubled, the box is 1024 wide and
    // runs from -192 to 832. Its rows start at 306 - 36 = 270 and stop before 306 + 36 = 342.
    EXPECT_EQ(At(*b, 630, 270), 0xFFFF0000u);
    EXPECT_EQ(At(*b, 630, 341), 0xFFFF0000u);
    EXPECT_EQ(At(*b, 630, 269), 0u);
    EXPECT_EQ(At(*b, 630, 342), 0u);

    // A path moves the centre: the box of 512 x 36 around (160, 90).
    Motion moved({}, {{1, 0, {{0.25f, 0.25f}, {0.25f, 0.25f}}}}, 0.5f);
    // With no keys the box keeps its size, and with both path points alike the progress does not
    // matter. Around (160, 90) the columns run from -96 to 415 and the rows from 72 to 107.
    item.motion = moved.state;
    b = Draw(item, 0);
    EXPECT_EQ(At(*b, 0, 72), 0xFFFF0000u);
    EXPECT_EQ(At(*b, 415, 107), 0xFFFF0000u);
    EXPECT_EQ(At(*b, 416, 90), 0u);
    EXPECT_EQ(At(*b, 300, 300), 0u);

    // A preset without a position leaves the target untouched.
    Motion hidden({{0, 1, 1, 0, 255}, {1, 1, 1, 0, 255}}, {{2, 0, {}}}, 0.5f);
    item.motion = hidden.state;
    // An opaque picture over the whole frame joins the background and text the item still has, so
    // any part drawn in spite of the hidden motion would count as ink.
    auto picture = Canvas(0xFF000000, 64, 64);
    item.picture = std::shared_ptr<Gdiplus::Image>(picture->Clone());
    item.record.SetPictureRect({0, 0, 100, 100});
    EXPECT_EQ(InkOf(*Draw(item, 0), 0).count, 0);

    // The key's opacity is the alpha of fill and outline alike.
    Motion faded({{0, 1, 1, 0, 0}, {1, 1, 1, 0, 255}}, {}, 0.5f);
    TextEffectItem text = Caption("I", "Liberation Sans", 200);
    text.record.SetRect({0, 0, 100, 100});
    text.record.SetOutlineWidth(6);
    text.motion = faded.state;
    // Half way between opacity 0 and 255 is 127.5, cut to 127. The clear canvas lets the drawn
    // alpha be read back directly.
    auto f = Draw(text, 0, CRect(0, 0, 200, 200));
    const Ink ink = InkOf(*f, 0);
    ASSERT_GT(ink.count, 100);
    const int row = (ink.top + ink.bottom) / 2;
    int left = 0;
    // Finds the first covered pixel of the middle row, then the first clear one after it. The
    // pixel at left + 1 skips the smoothed edge and is still within the outer 3 of the pen's 6
    // pixels.
    while (left < 200 && At(*f, left, row) == 0)
        ++left;
    int right = left;
    while (right < 200 && At(*f, right, row) != 0)
        ++right;
    EXPECT_EQ(At(*f, (left + right) / 2, row) >> 24, 127u); // the fill
    EXPECT_EQ(At(*f, left + 1, row) >> 24, 127u);           // the pen's outer half
}

TEST(TextEffect, PictureAndDeviceContext)
{
    // The picture stretched into its rectangle, shown only inside the box.
    auto picture = Canvas(0xFF00FF00, 10, 10);
    TextEffectItem item = Caption("x");
    item.picture = std::shared_ptr<Gdiplus::Image>(picture->Clone());
    item.record.SetPictureRect({0, 0, 100, 100});
    auto b = Draw(item, 0);
    EXPECT_EQ(At(*b, 570, 290), 0xFF00FF00u);
    EXPECT_EQ(At(*b, 570, 280), 0u);

    // Through the frame-effect services, on a device context.
    CFrameEffects effects;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(640, 360, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    // CreateBitmap without initial bits leaves the pixels undefined, so the black has to be
    // painted.
    dc.FillSolidRect(0, 0, 640, 360, RGB(0, 0, 0));
    TextEffectItem boxed = Caption("Hi");
    boxed.record.SetBackgroundTransparency(0);
    boxed.record.SetBackgroundColour(0x0000FF);
    FrameEffectServices& services = effects;
    services.DrawTextEffect(&dc, kFrame, nullptr, boxed);
    EXPECT_EQ(dc.GetPixel(570, 290), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(570, 280), RGB(0, 0, 0));
    // The old bitmap goes back first: bitmap is destroyed before dc, and GDI does not delete a
    // bitmap that is still selected.
    dc.SelectObject(old);
}

TEST(TextEffect, RecordRoundTripsThroughCaptionList)
{
    TextEffectRecord record;
    // Neighbouring bytes differ: 3, 10, 17 and so on up to 255 at index 36, then 6 as the value
    // wraps. A shifted or dropped byte would show.
    for (size_t i = 0; i < TextEffectRecord::kSize; ++i)
        record.Bytes()[i] = uint8_t(i * 7 + 3);
    // Pointer slots as junk tokens, the text slot set.
    record.SetTextToken(0xDEADBEEF);
    CaptionItem caption;
    caption.record.SetStart(1000);
    caption.record.SetDuration(4000);
    caption.record.SetTextEffect(record);
    caption.text = "Round trip";
    const ByteImage file = WriteCaptionList({caption});
    // A count of 4 bytes, the caption record, a length of 4 bytes and the 10 characters without an
    // end mark. The text record starts 24 bytes into the caption record.
    EXPECT_EQ(file.size(), 4u + CaptionRecord::kSize + 4 + 10);
    EXPECT_TRUE(std::equal(record.Bytes(), record.Bytes() + 428, file.data() + 4 + 24));

    std::vector<CaptionItem> back;
    ASSERT_TRUE(ReadCaptionList(file.data(), file.size(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].record.TextEffect() == record);
    EXPECT_EQ(back[0].text, CString("Round trip"));

    // A record read with junk slots draws: the slots are never followed.
    TextEffectItem item = back[0].TextItem();
    EXPECT_EQ(item.text, CString("Round trip"));
    EXPECT_EQ(item.motion, nullptr);
    // Box, face and height would otherwise be pattern bytes; the fields not set here stay junk.
    // Nothing is checked after the drawing: that it returns is the result.
    item.record.SetRect({10, 10, 80, 80});
    item.record.SetFontFace("Liberation Sans");
    item.record.SetFontHeight(20);
    Draw(item);
}

TEST(TextEffectStyles, ParsesStyleList)
{
    testfiles::TempFolder folder;
    // Tabs split the columns, and the third holds groups of 3, 4 and 5 numbers. The comment, the
    // empty line, Short with two numbers in its first group and Two columns are dropped, while
    // None is kept without numbers.
    const CString text =
        "  // styles\r\nNone\tnone\r\n\r\nGold\tgold01\t255,65535,255;3,0,128,0;2,0,0,-16777216,4294967295\r\n"
        "Short\ts\t255,1;3,0,128,0;2,0,0,1,2\r\n"
        "Two columns\tx\r\n"
        "Blue\tblue\t128,16711680,8388608;1,2,3,4;5,6,7,8,9\r\n";
    // The unnamed stream is closed at the end of this statement, before the manager reads the
    // file; binary mode keeps the line ends as written.
    std::ofstream(testfiles::HostSpelling(folder.File("styles.txt")), std::ios::binary) << text.str();
    CTextEffectManager manager;
    manager.LoadStylesFromFile(folder.File("styles.txt"));
    ASSERT_EQ(manager.GetStyleCount(), 3);
    ASSERT_EQ(manager.StyleNames().GetSize(), 3);
    EXPECT_EQ(manager.StyleNames()[1], CString("Gold"));
    EXPECT_EQ(manager.PictureNames()[2], CString("blue"));
    EXPECT_EQ(manager.Pictures()[0], nullptr);
    const TextStyle* none = manager.GetStyle(0);
    EXPECT_EQ(none->fillAlpha, 0);
    const TextStyle* gold = manager.GetStyle(1);
    EXPECT_EQ(gold->fillAlpha, 255);
    EXPECT_EQ(gold->fillTop, 65535u);
    EXPECT_EQ(gold->shadowOffset, 3);
    EXPECT_EQ(gold->shadowAlpha, 128);
    EXPECT_EQ(gold->outlineWidth, 2);
    // Signed and unsigned spellings both end as 32 bits: -16777216 wraps to 0xFF000000 and
    // 4294967295 is 0xFFFFFFFF.
    EXPECT_EQ(gold->outlineTop, 0xFF000000u);
    EXPECT_EQ(gold->outlineBottom, 0xFFFFFFFFu);
    // Blue has index 2 because dropped rows take no index; an index equal to the count gives null.
    EXPECT_EQ(manager.GetStyle(2)->outlineBottom, 9u);
    EXPECT_EQ(manager.GetStyle(3), nullptr);

    // Empty text leaves the lists; hostile lines run clean.
    manager.LoadStyles("   \r\n ", "x");
    EXPECT_EQ(manager.GetStyleCount(), 3);
    manager.LoadStyles("a\r\nb\tc\t;;;\r\nd\te\t,,;,,,;,,,,\r\nf\tg\t99999999999999999999,-99999999999999999999,1;1,1,1,1;1,1,1,1,1", "");
    // Four rows come in and the count grows from 3 to 5, so a load adds to the lists. Rows d and f
    // have their 3, 4 and 5 places, though empty or far out of range; a and b do not.
    EXPECT_EQ(manager.GetStyleCount(), 5);
}

TEST(TextEffect, CaptionPicture)
{
    MotionPreset still;
    still.keys = {{0, 1, 1, 3, 255}, {1, 1, 1, 3, 255}};
    TextStyle gold;
    gold.fillAlpha = 255;
    gold.fillTop = 0x00FFFF;
    gold.fillBottom = 0x0060C0;
    gold.shadowOffset = 3;
    gold.shadowAlpha = 160;
    gold.shadowColour = 0x000000;
    gold.outlineWidth = 2;
    gold.outlineTop = 0xFFFFFFFF;
    gold.outlineBottom = 0xFF804000;

    auto frame = Canvas(0xFF305070);
    {
        Gdiplus::Graphics g(frame.get());
        Gdiplus::LinearGradientBrush sky(Gdiplus::Rect(0, 0, 640, 360), Color(0xFF305070), Color(0xFF90B0A0),
                                         Gdiplus::LinearGradientModeVertical);
        g.FillRectangle(&sky, 0, 0, 640, 360);
    }
    Gdiplus::Image* target = frame.get();
    struct Row {
        const char* text;
        float y;
        std::function<void(TextEffectItem&)> dress;
    };
    // The lambdas in rows capture state and gold by reference, so both must exist before the table
    // and outlive the loop.
    auto state = std::make_shared<MotionState>();
    state->preset = &still;
    state->progress = 0.5f;
    const Row rows[] = {
        {"Plain caption with an outline", 2, [](TextEffectItem& i) {
             i.record.SetOutlineColour(0x000000);
             i.record.SetOutlineWidth(2);
         }},
        {"Gold style: gradient, shadow, outline", 22, [&](TextEffectItem& i) { i.style = &gold; }},
        {"On a half-transparent background", 42, [](TextEffectItem& i) {
             i.record.SetBackgroundTransparency(50);
             i.record.SetBackgroundColour(0x202020);
             i.record.SetFontFace("DejaVu Sans");
             i.record.SetFontItalic(1);
         }},
        {"Turned by its motion key", 62, [&](TextEffectItem& i) {
             i.motion = state;
             i.record.SetFillColour(0x40FFFF);
         }},
        {"Serif fallback (System face)", 80, [](TextEffectItem& i) { i.record.SetFontFace("System"); }},
    };
    for (const Row& row : rows) {
        TextEffectItem item = Caption(row.text, "Liberation Sans", 30);
        // Each band is 16 percent high, and the starts at 2, 22, 42, 62 and 80 keep the bands
        // apart.
        item.record.SetRect({4, row.y, 92, 16});
        row.dress(item);
        DrawTextEffect(nullptr, kFrame, &target, item);
    }
    pinned::SaveAndCompare(*frame, "captions.png");
}

// The compositor's threads draw captions at once, each on its own frame.
TEST(TextEffect, ThreadsDrawAtOnce)
{
    TextStyle gold;
    gold.fillAlpha = 255;
    gold.fillTop = 0x00FFFF;
    gold.shadowOffset = 2;
    gold.shadowAlpha = 128;
    gold.outlineWidth = 1;
    gold.outlineTop = 0xFFFFFFFF;
    auto caption = [&] {
        TextEffectItem item = Caption("Two threads, one caption each");
        item.style = &gold;
        return item;
    };
    TextEffectItem alone = caption();
    auto expected = Draw(alone);
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<std::unique_ptr<Bitmap>> results(2);
    std::vector<std::thread> threads;
    // t is copied because the loop changes it; the rest is captured by reference, so the threads
    // must be joined before this scope ends.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // A new item for each drawing, since Draw may change the record; the two threads
                // have only the style in common.
                TextEffectItem item = caption();
                results[t] = Draw(item);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (auto& result : results)
        EXPECT_TRUE(SamePixels(*result, *expected));
}

// Caption texts are UTF-8: "ÄÖÜ" lays out as three letters as wide as
// "AOU", with the marks above them.
TEST(TextEffect, Utf8TextIsConvertedExactly)
{
    // Two bytes for each letter. Taken one by one they would give six characters, and the width
    // would miss that of AOU by far more than 3 pixels.
    TextEffectItem marked = Caption("\xC3\x84\xC3\x96\xC3\x9C", "Liberation Sans", 30);
    TextEffectItem plain = Caption("AOU", "Liberation Sans", 30);
    marked.record.SetRect({0, 0, 100, 100});
    plain.record.SetRect({0, 0, 100, 100});
    const Ink a = InkOf(*Draw(marked, kCanvas, CRect(0, 0, 200, 100)));
    const Ink b = InkOf(*Draw(plain, kCanvas, CRect(0, 0, 200, 100)));
    EXPECT_NEAR(a.right - a.left, b.right - b.left, 3);
    EXPECT_LT(a.top, b.top - 3);
}

TEST(TextEffectStyles, ReadsUtf16FileWithMark)
{
    testfiles::TempFolder folder;
    const std::u16string text = u"None\tnone\r\nBlue\tblue\t128,16711680,8388608;1,2,3,4;5,6,7,8,9\r\n";
    {
        std::ofstream out(testfiles::HostSpelling(folder.File("styles.txt")), std::ios::binary);
        // The little-endian byte order mark; each unit follows low byte first, so N is written as
        // 4E 00.
        out.put(char(0xFF));
        out.put(char(0xFE));
        for (char16_t c : text) {
            out.put(char(c & 0xFF));
            out.put(char(c >> 8));
        }
    }
    CTextEffectManager manager;
    manager.LoadStylesFromFile(folder.File("styles.txt"));
    ASSERT_EQ(manager.GetStyleCount(), 2);
    EXPECT_EQ(manager.GetStyle(1)->fillTop, 16711680u);
    EXPECT_EQ(manager.StyleNames()[1], CString("Blue"));
}

} // namespace text_effect_manager_test
