// Drawing operations of the effects that nothing calls: the clock text in
// the block's font, the frame shrunk into an octagon on black, and the next
// picture of a picture list, checked on the frame's pixels.
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"

#include "Platform/Kernel/AfxTime.h"
#include "Platform/Kernel/WinClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace spare_effect_drawing_test {

using namespace effectfix;
using kitref::A;
using kitref::B;
using kitref::G;
using kitref::R;

namespace {

// The wall clock held at a number of seconds for the life of the object.
class HeldWallClock {
public:
    // The clock is moved on by the seconds in milliseconds, widened to 64 bits before the
    // multiplication. The platform keeps a pointer to the member, so the object must outlive the
    // drawing that reads the time.
    explicit HeldWallClock(int64_t seconds)
    {
        m_clock.Advance(uint64_t(seconds) * 1000);
        SetPlatformClock(&m_clock);
    }
    // Runs before m_clock is destroyed, so the platform is not left with a pointer to a dead
    // clock.
    ~HeldWallClock() { SetPlatformClock(nullptr); }
    // A copy's destructor would take the clock away while the first object still holds it.
    HeldWallClock(const HeldWallClock&) = delete;
    HeldWallClock& operator=(const HeldWallClock&) = delete;

private:
    VirtualClock m_clock;
};

// The text block of id 601 with another face and height.
Bytes TextBlock(const char* face, int32_t height)
{
    CVideoEffectManager manager;
    Bytes block = manager.DefaultEffectParams(601);
    // The height goes in at bytes 12 to 15, lowest byte first. The cast to unsigned keeps the bits
    // of a negative height: -16 is stored as F0 FF FF FF.
    for (int i = 0; i < 4; ++i)
        block.at(12 + size_t(i)) = uint8_t(uint32_t(height) >> (8 * i));
    // The whole face field is cleared first, so a short name ends in zeros and keeps no tail of
    // the default one. The name must be shorter than LF_FACESIZE, or it would run past the field.
    std::memset(&block.at(40), 0, LF_FACESIZE);
    std::memcpy(&block.at(40), face, std::strlen(face));
    return block;
}

// Draws the clock on a copy of the start picture and returns the result. A null block is handed on
// as null parameters, not as an empty block.
Pic Clock(const Pic& start, CRect rect, const Bytes* block)
{
    auto frame = ToBitmap(start);
    Gdiplus::Bitmap* pointer = frame.get();
    const EffectParams params(block ? block->data() : nullptr, block ? block->size() : 0, nullptr);
    DrawClockText(nullptr, &rect, &pointer, block ? &params : nullptr);
    // The drawing gets the address of the pointer and could exchange the bitmap. The pixels are
    // read from frame, so it must still be the same one.
    EXPECT_EQ(pointer, frame.get());
    return ToPic(*frame);
}

// The time text drawn by the graphics layer itself into the clock's band.
Pic ClockByHand(const Pic& start, const CRect& rect, int64_t seconds, const wchar_t* face, float points)
{
    auto frame = ToBitmap(start);
    const CString time = CTime(seconds).Format("%H:%M:%S");
    // Gdiplus takes 16-bit text here, so the characters are copied one by one. This holds for
    // digits, colons and the plain face names used, which need one unit each.
    const std::u16string text(time.GetString(), time.GetString() + time.GetLength());
    const std::u16string family(face, face + std::wcslen(face));
    // Without a unit the size counts in points, so the block's height is expected to be used as a
    // point size.
    Gdiplus::Font font(family.c_str(), points);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::Graphics graphics(frame.get());
    graphics.DrawString(text.c_str(), -1, &font,
                        Gdiplus::RectF(Gdiplus::REAL(rect.left + 30), Gdiplus::REAL(rect.bottom - 40),
                                       Gdiplus::REAL(rect.Width()), 30),
                        &format, &black);
    return ToPic(*frame);
}

} // namespace

TEST(SpareEffectDrawing, ClockTextIsTheTimeInBlackCentredInItsBand)
{
    const Pic white(200, 120, 0xFFFFFFFFu);
    // Band (40, 60, 120 x 30): its middle is at x = 100.
    const CRect rect(10, 20, 130, 100);
    const struct {
        int64_t seconds;
        const char* face;
        const wchar_t* wideFace;
        int32_t height;
    } cases[] = {
        {45296, "Arial", L"Arial", -16},
        {86399 + 3 * 86400, "Times New Roman", L"Times New Roman", 14},
        {7 * 3600 + 5, "Tahoma", L"Tahoma", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const Bytes block = TextBlock(c.face, c.height);
        Pic out;
        {
            // The clock is held only while the drawing runs; the reference below gets its seconds
            // as an argument. 45296 seconds are 12 h 34 min 56 s, and the second case is the last
            // second of a day, three days on.
            HeldWallClock clock(c.seconds);
            out = Clock(white, rect, &block);
        }
        // The sign of the height must not matter: -16 has to give the same picture as 16 points.
        EXPECT_EQ(out, ClockByHand(white, rect, c.seconds, c.wideFace, float(std::abs(c.height))));

        // The bounds start inverted, so the first pixel that is not white sets all four. With
        // nothing drawn some range checks below would pass, but the count of black pixels would
        // fail.
        int x0 = 200, x1 = -1, y0 = 120, y1 = -1, black = 0;
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                const uint32_t p = out.at(x, y);
                if (p == 0xFFFFFFFFu)
                    continue;
                // Black text, shaded at its edges only in grey.
                ASSERT_TRUE(R(p) == G(p) && G(p) == B(p) && A(p) == 255) << x << "," << y;
                black += R(p) == 0;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        EXPECT_GT(black, 20);
        EXPECT_GE(x0, 40);
        EXPECT_LT(x1, 160);
        EXPECT_GE(y0, 60);
        EXPECT_LT(y1, 90);
        // A pixel covers x to x + 1, hence the added 1: columns 60 to 139 have their middle at
        // 100. The tolerance leaves room for uneven space beside the glyphs.
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, 100.0, 2.0);
    }

    // Another time draws another text.
    const Bytes block = TextBlock("Arial", 16);
    HeldWallClock clock(45296);
    // One second apart, so only the last digit differs. This shows that the exact comparison above
    // can tell two times apart.
    EXPECT_NE(Clock(white, rect, &block), ClockByHand(white, rect, 45297, L"Arial", 16));
}

TEST(SpareEffectDrawing, ClockTextNeedsTheBlocksFont)
{
    const Pic white(200, 120, 0xFFFFFFFFu);
    const CRect rect(10, 20, 130, 100);
    HeldWallClock clock(45296);
    Bytes shortBlock = TextBlock("Arial", 16);
    // One byte short of the end of the face field, so the name cannot be read in full although its
    // letters are all there.
    shortBlock.resize(40 + LF_FACESIZE - 1);
    const Bytes unknownFace = TextBlock("No Such Face At All", 16);
    const Bytes noSize = TextBlock("Arial", 0);
    EXPECT_EQ(Clock(white, rect, nullptr), white);
    EXPECT_EQ(Clock(white, rect, &shortBlock), white);
    EXPECT_EQ(Clock(white, rect, &unknownFace), white);
    EXPECT_EQ(Clock(white, rect, &noSize), white);
    // The default text block (the device-default font) draws the clock.
    const Bytes standard = CVideoEffectManager().DefaultEffectParams(601);
    EXPECT_NE(Clock(white, rect, &standard), white);
}

TEST(SpareEffectDrawing, OctagonCutShowsTheShrunkFrameOnBlack)
{
    // The second fixture has varying alpha, which shows whether black really lies under the shrunk
    // frame.
    const Pic coded = Coded(120, 90);
    for (const auto& fixture : {Fixture{"coded", coded}, Fixture{"alpha", AlphaGradient(120, 90)}}) {
        SCOPED_TRACE(fixture.name);
        const CRect rect(30, 15, 90, 75);
        auto frame = ToBitmap(fixture.pic);
        Gdiplus::Bitmap* pointer = frame.get();
        CRect given = rect;
        DrawOctagonCut(nullptr, &given, &pointer, nullptr);
        EXPECT_EQ(pointer, frame.get());
        const Pic out = ToPic(*frame);

        // The whole frame shrunk into the rectangle, over black.
        auto reference = ToBitmap(Pic(120, 90, 0xFF000000u));
        {
            // The 120 x 90 picture is squeezed into 60 x 60, so x and y shrink by different
            // factors. The inner scope ends the Graphics before the reference is read.
            auto copy = ToBitmap(fixture.pic);
            Gdiplus::Graphics graphics(reference.get());
            graphics.DrawImage(copy.get(), Gdiplus::RectF(30, 15, 60, 60));
        }
        const Pic shrunk = ToPic(*reference);

        // Where a pixel's middle lies against the octagon: below 1 is beyond
        // a cut corner, above 1 inside the cuts (a third is 20 pixels).
        auto cut = [&](int x, int y) {
            // u and v run from 0 to 3 across the rectangle, and each sum measures from one corner.
            // Pixel (35, 20) has u = v = 0.275 and gives 0.55, cut away; pixel (60, 45) gives
            // 2.95, well inside.
            const double u = (x + 0.5 - rect.left) / 20.0, v = (y + 0.5 - rect.top) / 20.0;
            return std::min({u + v, (3 - u) + v, u + (3 - v), (3 - u) + (3 - v)});
        };
        int inside = 0;
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                const bool inRect = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                // Between 0.9 and 1.1, and on the rectangle's outermost pixels, the edge may be
                // blended, so there only the alpha is checked.
                if (!inRect || cut(x, y) < 0.9) {
                    ASSERT_EQ(out.at(x, y), 0xFF000000u) << x << "," << y;
                } else if (cut(x, y) > 1.1 && x >= rect.left + 1 && x < rect.right - 1 && y >= rect.top + 1 &&
                           y < rect.bottom - 1) {
                    ASSERT_EQ(out.at(x, y), shrunk.at(x, y)) << x << "," << y;
                    ++inside;
                }
                ASSERT_EQ(A(out.at(x, y)), 255) << x << "," << y;
            }
        // Guards against a loop that compares next to nothing. The octagon has 3600 - 4 * 200 =
        // 2800 pixels, less the edges left out above.
        EXPECT_GT(inside, 2500);
        // The rectangle's own corners are cut away.
        for (const auto& [x, y] : {std::pair{30, 15}, {89, 15}, {30, 74}, {89, 74}, {35, 20}, {84, 69}})
            EXPECT_EQ(out.at(x, y), 0xFF000000u) << x << "," << y;
    }

    // An empty rectangle draws nothing.
    auto frame = ToBitmap(coded);
    Gdiplus::Bitmap* pointer = frame.get();
    // Left equals right, so the width is 0. The frame must then not even be blackened.
    CRect empty(40, 40, 40, 80);
    DrawOctagonCut(nullptr, &empty, &pointer, nullptr);
    EXPECT_EQ(ToPic(*frame), coded);
}

TEST(SpareEffectDrawing, NextSlideDrawsThePictureAtTheIndexAndMovesOn)
{
    // All three colours are opaque, so 0 can stand for no drawing in the table below.
    const uint32_t red = 0xFFC82010u, green = 0xFF10C820u, blue = 0xFF1020C8u;
    // The pictures differ in size and proportion, yet each has to fill the same 20 x 12 rectangle.
    const EffectPictureList three = {std::shared_ptr<Gdiplus::Image>(effecttest::Solid(5, 3, red)),
                                     std::shared_ptr<Gdiplus::Image>(effecttest::Solid(2, 7, green)),
                                     std::shared_ptr<Gdiplus::Image>(effecttest::Solid(9, 9, blue))};
    const EffectPictureList withNull = {three[0], nullptr};
    const Pic flat = Flat();
    const CRect rect(10, 8, 30, 20);
    const struct {
        const char* name;
        const EffectPictureList* list;
        int index;
        uint32_t drawn; // 0: nothing drawn
        int next;
    } cases[] = {
        {"first", &three, 0, red, 1},      {"second", &three, 1, green, 2}, {"last wraps", &three, 2, blue, 0},
        {"beyond starts over", &three, 7, red, 1}, {"negative starts over", &three, -1, red, 1},
        {"null entry", &withNull, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = ToBitmap(flat);
        Gdiplus::Bitmap* pointer = frame.get();
        int index = c.index;
        DrawNextSlide(&pointer, &rect, *c.list, &index);
        // The index moves on even when the entry is null. An index outside the list counts as 0,
        // so 7 draws the first picture and leaves 1.
        EXPECT_EQ(index, c.next);
        const Pic out = ToPic(*frame);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                const bool inRect = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                // The condition groups as (inRect && c.drawn), so pixels outside the rectangle and
                // undrawn cases are both compared with the start picture.
                ASSERT_EQ(out.at(x, y), inRect && c.drawn ? c.drawn : flat.at(x, y)) << x << "," << y;
            }
    }

    // Called again and again the slides come round in order.
    auto frame = ToBitmap(flat);
    Gdiplus::Bitmap* pointer = frame.get();
    int index = 0;
    for (uint32_t expected : {red, green, blue, red, green}) {
        DrawNextSlide(&pointer, &rect, three, &index);
        // (20, 14) is the middle of the rectangle. The same frame is drawn over five times, so
        // each slide must cover the one before.
        EXPECT_EQ(ToPic(*frame).at(20, 14), expected);
    }

    // An empty list draws nothing and keeps the index.
    auto untouched = ToBitmap(flat);
    pointer = untouched.get();
    index = 5;
    DrawNextSlide(&pointer, &rect, EffectPictureList{}, &index);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(ToPic(*untouched), flat);
}

} // namespace spare_effect_drawing_test
