/*
 * Checks the drawing of a picture-in-picture overlay pixel by pixel on small synthetic bitmaps.
 * Most tests fill a settings block, draw a picture through DrawPipOverlay onto a grey canvas and
 * compare canvas pixels with a formula; grey left in place means that nothing was drawn there.
 * Flips, turns, colour key and masks are covered that way, while mask combination, tinted drawing
 * and in-place styling are called directly. The last test pins the byte layout of the settings
 * block.
 */
#include "Vidmeld/Effects/PipOverlay.h"

#include "Vidmeld/Effects/tests/PinnedPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pip_overlay_test {

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using pinned::At;

namespace {

constexpr ARGB kCanvas = 0xFF404040;
constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

std::unique_ptr<Bitmap> Filled(int w, int h, const std::function<ARGB(int, int)>& colour,
                               Gdiplus::PixelFormat format = PixelFormat32bppARGB)
{
    auto b = std::make_unique<Bitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->SetPixel(x, y, Color(colour(x, y)));
    return b;
}

// A 200 x 100 picture in four quadrants: red, green / blue, yellow.
ARGB Quadrant(int x, int y) { return y < 50 ? (x < 100 ? kRed : kGreen) : (x < 100 ? kBlue : kYellow); }

// The composite so far: a colour that tells every position.
ARGB BackgroundAt(int x, int y) { return Color::MakeARGB(255, BYTE(x), BYTE(y), 77); }

// A 400 x 300 canvas with a graphics on it.
struct Canvas {
    std::unique_ptr<Bitmap> bitmap = Filled(400, 300, [](int, int) { return kCanvas; });
    // Declared after bitmap, so it is destroyed first and does not outlive the bitmap it draws on.
    std::unique_ptr<Gdiplus::Graphics> graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
    // Reads a pixel with no graphics open on the bitmap, then opens a new one. The new graphics
    // starts with default settings, so a transform must be read before the first pixel is.
    ARGB operator()(int x, int y)
    {
        graphics.reset();
        ARGB c = At(*bitmap, x, y);
        graphics = std::make_unique<Gdiplus::Graphics>(bitmap.get());
        return c;
    }
};

// As big as the 200 x 100 picture, so pixel (x, y) of an unturned overlay lands unscaled on (100 +
// x, 50 + y).
const CRect kPlacement(100, 50, 300, 150);

} // namespace

// Each case maps a canvas position back to the picture pixel expected there. A quarter turn is
// made about the placement's centre (200, 100), so the turned picture covers x 150 to 249 and y 0
// to 199. At canvas (155, 5) the clockwise turn shows picture pixel (5, 94), blue from the lower
// left.
TEST(PipOverlay, FlipsAndQuarterTurns)
{
    struct Case {
        const char* name;
        int flipH, flipV, rotation;
        // The picture pixel expected at canvas (u, v), or kCanvas.
        std::function<ARGB(int u, int v)> expected;
    };
    auto inPlacement = [](int u, int v, const std::function<ARGB(int, int)>& f) {
        return kPlacement.PtInRect(CPoint(u, v)) ? f(u - 100, v - 50) : kCanvas;
    };
    auto plain = [&](int u, int v) { return inPlacement(u, v, Quadrant); };
    // Two flips and a half turn cancel out, and the turn codes 4 and -1 act as no turn.
    const Case cases[] = {
        {"plain", 0, 0, 0, plain},
        {"flip h", 1, 0, 0, [&](int u, int v) { return inPlacement(u, v, [](int x, int y) { return Quadrant(199 - x, y); }); }},
        {"flip v", 0, 1, 0, [&](int u, int v) { return inPlacement(u, v, [](int x, int y) { return Quadrant(x, 99 - y); }); }},
        {"both flips and a half turn", 1, 1, 2, plain},
        {"rotation 4", 0, 0, 4, plain},
        {"rotation -1", 0, 0, -1, plain},
        {"quarter turn", 0, 0, 1,
         [](int u, int v) { return u >= 150 && u < 250 && v < 200 ? Quadrant(v, 249 - u) : kCanvas; }},
        {"three quarters", 0, 0, 3,
         [](int u, int v) { return u >= 150 && u < 250 && v < 200 ? Quadrant(199 - v, u - 150) : kCanvas; }},
    };
    // Sample points away from the quadrant and picture edges.
    std::vector<CPoint> points;
    // Samples lie 5 past a multiple of 20 while the edges lie at multiples of 50, which leaves at
    // least 5 pixels between a sample and an edge.
    for (int u = 5; u < 400; u += 20)
        for (int v = 5; v < 300; v += 20)
            points.emplace_back(u, v);
    for (const Case& c : cases) {
        Canvas canvas;
        auto picture = Filled(200, 100, Quadrant);
        ClipPipSettings record;
        record.SetFlipHorizontal(c.flipH);
        record.SetFlipVertical(c.flipV);
        record.SetQuarterTurns(c.rotation);
        // A transform from the motion step; a rotation replaces it and resets it.
        Gdiplus::Matrix motion(1, 0, 0, 1, c.rotation >= 1 && c.rotation <= 3 ? 37.0f : 0.0f, 0);
        canvas.graphics->SetTransform(&motion);
        DrawPipOverlay(canvas.graphics.get(), &kPlacement, picture.get(), &record, nullptr, nullptr, nullptr);
        Gdiplus::Matrix after;
        // Read before any pixel is sampled, because sampling replaces the graphics.
        canvas.graphics->GetTransform(&after);
        EXPECT_TRUE(after.IsIdentity()) << c.name;
        for (const CPoint& p : points)
            ASSERT_EQ(c.expected(p.x, p.y), canvas(p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
    }
}

// Two flips and a half turn must equal no change at all, not just nearly. Red and green together
// tell every picture pixel's position, so a shift by one pixel or any blending shows.
TEST(PipOverlay, HalfTurnOfTwoFlipsDrawsThePictureExactlyAsItCame)
{
    auto draw = [](int flips, int rotation) {
        Canvas canvas;
        auto picture = Filled(200, 100, [](int x, int y) { return Color::MakeARGB(255, BYTE(x), BYTE(y * 2), BYTE(x ^ y)); });
        ClipPipSettings record;
        record.SetFlipHorizontal(flips);
        record.SetFlipVertical(flips);
        record.SetQuarterTurns(rotation);
        DrawPipOverlay(canvas.graphics.get(), &kPlacement, picture.get(), &record, nullptr, nullptr, nullptr);
        // The graphics ends before its bitmap leaves the canvas. The move below is spelled out
        // because a member is not moved out on its own.
        canvas.graphics.reset();
        return std::move(canvas.bitmap);
    };
    auto turned = draw(1, 2);
    auto plain = draw(0, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(At(*plain, x, y), At(*turned, x, y)) << x << "," << y;
}

// Shadow and border are set together with a quarter turn. Neither may colour the sampled pixels
// outside the turned picture or leave a transform behind.
TEST(PipOverlay, EdgePassesMarkNothingAndKeepTheRotation)
{
    Canvas canvas;
    auto picture = Filled(200, 100, Quadrant);
    ClipPipSettings record;
    record.SetQuarterTurns(1);
    // The first value is the distance. Both 12 here and 8 for the border reach past the sample at
    // x 145, which is 5 left of the turned picture.
    record.SetShadow({12, 3, 50, 0x000000FF, 0, 5});
    record.SetBorder({8, 2, 100, 0x0000FF00, 0x00FF0000, 1});
    DrawPipOverlay(canvas.graphics.get(), &kPlacement, picture.get(), &record, nullptr, nullptr, nullptr);
    Gdiplus::Matrix after;
    canvas.graphics->GetTransform(&after);
    EXPECT_TRUE(after.IsIdentity());
    EXPECT_EQ(kCanvas, canvas(120, 60)); // in the placement but outside the turned picture
    EXPECT_EQ(kCanvas, canvas(145, 100));
    // This is picture pixel (105, 4) in the green quadrant, so the turn itself still took effect.
    EXPECT_EQ(Quadrant(100 + 5, 249 - 245), canvas(245, 105));
}

// A pixel is keyed out only when all three channels lie near the key, and the level sets how near.
// Level 50 about 128 takes in 78 and 178, so 0xFF4D8080 stays because its red alone is 77.
TEST(PipOverlay, ColourKeyTolerances)
{
    struct Case {
        // The limits are not always the key plus or minus the level: for green 255 and level 10,
        // 244 is still keyed and 243 kept; around 128 with level 1, 127 is keyed but 129 kept.
        COLORREF key;
        // At 0 or below there is no keying, so even the exact key colour is kept.
        int level;
        std::vector<ARGB> keyed, kept;
    } cases[] = {
        {RGB(0, 255, 0), 10, {0xFF0AF50A, 0xFF00F400, 0xFF00FF00}, {0xFF0BFA00, 0xFF00F300, 0xFF000A0B}},
        {RGB(128, 128, 128), 50, {0xFF4EB264, 0xFF808080, 0xFFB2B2B2}, {0xFF4D8080, 0xFF80B380, 0xFF000000}},
        {RGB(128, 128, 128), 1, {0xFF7F8080, 0xFF808080, 0xFF7F7F7F}, {0xFF7E8080, 0xFF808180, 0xFF80807E}},
        {RGB(255, 255, 255), 100, {0xFF9B9B9B, 0xFFFFFFFF, 0xFFC8FFA0}, {0xFF9AC8C8, 0xFF000000, 0xFFFFFF9A}},
        {RGB(0, 255, 0), 0, {}, {0xFF00FF00, 0xFF0AF50A}},
        {RGB(0, 255, 0), -5, {}, {0xFF00FF00}},
    };
    for (const Case& c : cases) {
        std::vector<ARGB> row = c.keyed;
        row.insert(row.end(), c.kept.begin(), c.kept.end());
        const int n = static_cast<int>(row.size());
        Canvas canvas;
        auto picture = Filled(n, 1, [&](int x, int) { return row[size_t(x)]; });
        ClipPipSettings record;
        record.SetKeyColour(c.key);
        record.SetKeyLevel(static_cast<int8_t>(c.level));
        // One canvas pixel for each picture pixel, so scaling cannot mix neighbouring colours.
        const CRect placement(10, 10, 10 + n, 11);
        DrawPipOverlay(canvas.graphics.get(), &placement, picture.get(), &record, nullptr, nullptr, nullptr);
        for (int x = 0; x < n; ++x) {
            const bool keyed = x < static_cast<int>(c.keyed.size());
            EXPECT_EQ(keyed ? kCanvas : row[size_t(x)], canvas(10 + x, 10))
                << "key " << std::hex << c.key << std::dec << " level " << c.level << " pixel " << std::hex << row[size_t(x)];
        }
    }
}

// Where the mask is dark the background shows, elsewhere the picture. The mask number indexes the
// list; 0 means no mask, and a null entry, a number past the end or a missing background leaves
// the picture whole.
TEST(PipOverlay, MaskCutOutShowsTheBackgroundThroughDarkParts)
{
    auto background = Filled(400, 300, BackgroundAt);
    // Black on the left half, white on the right, as big as the placement.
    MaskPictureList masks(3);
    masks[1] = std::shared_ptr<Gdiplus::Image>(Filled(200, 100, [](int x, int) { return x < 100 ? 0xFF000000 : 0xFFFFFFFF; }).release());
    PipMaskSettings mask;

    struct Case {
        const char* name;
        int number;
        bool withBackground;
        bool cut;
    } cases[] = {
        {"mask 1", 1, true, true},
        {"no mask number", 0, true, false},
        {"a null entry shows the whole picture", 2, true, false},
        {"beyond the list", 3, true, false},
        {"no background", 1, false, false},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        auto picture = Filled(200, 100, Quadrant);
        ClipPipSettings record;
        mask.SetMaskNumber(c.number);
        DrawPipOverlay(canvas.graphics.get(), &kPlacement, picture.get(), &record, &mask, &masks,
                       c.withBackground ? background.get() : nullptr);
        for (int x = 10; x < 200; x += 45)
            for (int y = 10; y < 100; y += 30) {
                // The background is as big as the canvas and is read at the canvas position, not
                // from its own corner.
                const ARGB want = c.cut && x < 100 ? BackgroundAt(100 + x, 50 + y) : Quadrant(x, y);
                ASSERT_EQ(want, canvas(100 + x, 50 + y)) << c.name << " at " << x << "," << y;
            }
    }

    // The colour key applies to the combined picture, background included.
    Canvas canvas;
    auto picture = Filled(200, 100, Quadrant);
    // Green up to x 149, so under the dark half of the mask the background offers both keyed and
    // unkeyed pixels.
    auto keyedBackground = Filled(400, 300, [](int x, int y) { return x < 150 ? kGreen : BackgroundAt(x, y); });
    ClipPipSettings record;
    record.SetKeyColour(RGB(0, 255, 0));
    record.SetKeyLevel(10);
    mask.SetMaskNumber(1);
    DrawPipOverlay(canvas.graphics.get(), &kPlacement, picture.get(), &record, &mask, &masks, keyedBackground.get());
    EXPECT_EQ(kCanvas, canvas(110, 60));                       // green background: keyed out
    EXPECT_EQ(BackgroundAt(170, 60), canvas(170, 60));         // other background shows
    EXPECT_EQ(kCanvas, canvas(210, 60));                       // the green quadrant of the picture
    EXPECT_EQ(kYellow, canvas(250, 120));
}

// A copy of the picture scaled to the placement beforehand (as a player
// keeps one for a still overlay) lays the pixels the picture itself lays,
// for every block that the overlay is said to draw only scaled; the plain
// block is one, so a still plain overlay can be drawn from such a copy.
TEST(PipOverlay, APictureScaledBeforehandDrawsAsThePictureForEveryBlockDrawnOnlyScaled)
{
    // A placement that scales the 200 x 100 picture by uneven factors.
    const CRect placement(60, 40, 60 + 130, 40 + 70);
    auto background = Filled(400, 300, BackgroundAt);
    MaskPictureList masks(2);
    masks[1] = std::shared_ptr<Gdiplus::Image>(
        Filled(130, 70, [](int x, int) { return x < 65 ? 0xFF000000 : 0xFFFFFFFF; }).release());
    // Opaque, with detail at every pixel, so that where and how it is
    // scaled shows.
    auto picture = Filled(200, 100, [](int x, int y) {
        return Color::MakeARGB(255, BYTE(x * 7), BYTE(y * 13), BYTE((x ^ y) * 3));
    });
    // The copy must be scaled with the mode the overlay finds on a fresh canvas, or the two
    // results could differ by their interpolation alone.
    const Gdiplus::InterpolationMode mode = Canvas().graphics->GetInterpolationMode();
    auto scaled = std::make_unique<Bitmap>(placement.Width(), placement.Height(), PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(scaled.get());
        graphics.SetInterpolationMode(mode);
        graphics.DrawImage(picture.get(), Gdiplus::Rect(0, 0, placement.Width(), placement.Height()));
    }
    // The canvas after the overlay of a copy of the source (the overlay
    // flips its picture in place).
    auto draw = [&](Bitmap& source, const ClipPipSettings& record, const PipMaskSettings* mask) {
        Canvas canvas;
        std::unique_ptr<Bitmap> own(source.Clone(0, 0, static_cast<INT>(source.GetWidth()),
                                                 static_cast<INT>(source.GetHeight()), PixelFormat32bppARGB));
        DrawPipOverlay(canvas.graphics.get(), &placement, own.get(), &record, mask, &masks, background.get());
        // Ended once here, so that reading 120000 pixels does not reopen a graphics for each of
        // them.
        canvas.graphics.reset();
        std::vector<ARGB> pixels;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                pixels.push_back(At(*canvas.bitmap, x, y));
        return pixels;
    };

    struct Case {
        const char* name;
        std::function<void(ClipPipSettings&, PipMaskSettings&)> apply;
    } cases[] = {
        {"plain", [](ClipPipSettings&, PipMaskSettings&) {}},
        {"turn code 4", [](ClipPipSettings& r, PipMaskSettings&) { r.SetQuarterTurns(4); }},
        {"turn code -1", [](ClipPipSettings& r, PipMaskSettings&) { r.SetQuarterTurns(-1); }},
        {"flipped left to right", [](ClipPipSettings& r, PipMaskSettings&) { r.SetFlipHorizontal(1); }},
        {"flipped top to bottom", [](ClipPipSettings& r, PipMaskSettings&) { r.SetFlipVertical(1); }},
        {"a quarter turn", [](ClipPipSettings& r, PipMaskSettings&) { r.SetQuarterTurns(1); }},
        {"a half turn", [](ClipPipSettings& r, PipMaskSettings&) { r.SetQuarterTurns(2); }},
        {"three quarter turns", [](ClipPipSettings& r, PipMaskSettings&) { r.SetQuarterTurns(3); }},
        {"colour key",
         [](ClipPipSettings& r, PipMaskSettings&) {
             r.SetKeyColour(RGB(70, 130, 0));
             r.SetKeyLevel(20);
         }},
        {"mask", [](ClipPipSettings&, PipMaskSettings& m) { m.SetMaskNumber(1); }},
    };
    for (const Case& c : cases) {
        ClipPipSettings record;
        PipMaskSettings mask;
        c.apply(record, mask);
        const PipMaskSettings* const givens[] = {&mask, nullptr};
        for (const PipMaskSettings* given : givens) {
            // Blocks that the predicate turns down are skipped, since nothing is promised for
            // them. The check on the plain block after the loop makes sure that at least one
            // comparison is made.
            if (!PipDrawsOnlyScaled(&record, given))
                continue;
            EXPECT_TRUE(draw(*scaled, record, given) == draw(*picture, record, given))
                << c.name << (given ? "" : " without mask settings");
        }
    }
    const ClipPipSettings plain;
    EXPECT_TRUE(PipDrawsOnlyScaled(&plain, nullptr)) << "a still plain overlay is drawn from its scaled copy";
    EXPECT_FALSE(PipDrawsOnlyScaled(nullptr, nullptr)) << "without a block the overlay draws nothing";
}

// CombineThroughMask chooses per pixel: if all three mask channels are below the key it takes the
// background, otherwise the picture. The result is opaque, even though this picture has an alpha
// of 10.
TEST(PipOverlay, CombineOperations)
{
    // Pictures of different sizes: the result takes the smaller of picture
    // and mask; where the background has no pixel, black.
    auto picture = Filled(3, 2, [](int x, int y) { return Color::MakeARGB(10, BYTE(x), BYTE(y), 200); });
    // 199 in each channel is just below the key of 200, while a single 200 is enough to show the
    // picture. The last entry has alpha 0, which plays no part.
    const ARGB maskPixels[2][2] = {{0xFFC7C7C7, 0xFFC8C7C7}, {0xFF000000, 0x00101010}};
    auto mask = Filled(2, 3, [&](int x, int y) { return y < 2 ? maskPixels[y][x] : 0xFF000000; });
    auto background = Filled(1, 1, [](int, int) { return 0xFF123456; });
    auto combined = CombineThroughMask(picture.get(), mask.get(), background.get(), 0x00C8C8C8);
    ASSERT_NE(nullptr, combined);
    EXPECT_EQ(2u, combined->GetWidth());
    EXPECT_EQ(2u, combined->GetHeight());
    EXPECT_EQ(PixelFormat32bppRGB, combined->GetPixelFormat());
    EXPECT_EQ(0xFF123456u, At(*combined, 0, 0)); // dark mask: background
    EXPECT_EQ(0xFF0100C8u, At(*combined, 1, 0)); // red 200 is not below: picture, opaque
    EXPECT_EQ(0xFF000000u, At(*combined, 0, 1)); // no background pixel there
    EXPECT_EQ(0xFF000000u, At(*combined, 1, 1));
    EXPECT_EQ(nullptr, CombineThroughMask(nullptr, mask.get(), background.get(), 0x00C8C8C8));

    // The key's bytes are taken in the mask's memory order (blue, green, red).
    auto one = Filled(2, 1, [](int x, int) { return x == 0 ? 0xFF0F1F2F : 0xFF2F1F0F; });
    auto white = Filled(2, 1, [](int, int) { return 0xFFFFFFFF; });
    auto black = Filled(2, 1, [](int, int) { return 0xFF000000; });
    combined = CombineThroughMask(white.get(), one.get(), black.get(), 0x00102030);
    EXPECT_EQ(0xFF000000u, At(*combined, 0, 0)); // blue 0x2F < 0x30, green 0x1F < 0x20, red 0x0F < 0x10
    EXPECT_EQ(0xFFFFFFFFu, At(*combined, 1, 0)); // red 0x2F is not below 0x10

    // The two-picture form.
    auto light = Filled(2, 1, [](int x, int) { return x == 0 ? 0xFFC7C7C7 : 0xFFC8C8C8; });
    auto pic = Filled(2, 1, [](int, int) { return 0x80336699; });
    // There is no background here: a dark mask pixel becomes fully transparent, and a light one
    // keeps the picture with its own alpha.
    auto keyed = CombineWithMaskKey(pic.get(), light.get(), 0x00C8C8C8);
    EXPECT_EQ(0x00000000u, At(*keyed, 0, 0));
    EXPECT_EQ(0x80336699u, At(*keyed, 1, 0));
    // No channel can be below 0, so a key of 0 cuts nothing.
    keyed = CombineWithMaskKey(pic.get(), light.get(), 0);
    EXPECT_EQ(0x80336699u, At(*keyed, 0, 0));
}

TEST(PipOverlay, TintedOverlayAndStyledPicture)
{
    // Level 50 towards blue: the key channels become 127, 127, 255 and the
    // picture is drawn at half opacity through them.
    struct Case {
        int level;
        // At level 50, half opacity over black gives 127 / 2 = 63 (3F) for red and green and 255 /
        // 2 = 127 (7F) for blue. Level 0 leaves the white unchanged and level 100 leaves only the
        // black canvas.
        ARGB expected;
    } cases[] = {{50, 0xFF3F3F7F}, {0, 0xFFFFFFFF}, {100, 0xFF000000}};
    for (const Case& c : cases) {
        auto canvas = Filled(4, 4, [](int, int) { return 0xFF000000; });
        auto picture = Filled(2, 2, [](int, int) { return 0xFFFFFFFF; });
        ClipPipSettings record;
        record.SetKeyColour(RGB(0, 0, 255));
        record.SetKeyLevel(static_cast<int8_t>(c.level));
        const CRect placement(1, 1, 3, 3);
        {
            Gdiplus::Graphics graphics(canvas.get());
            DrawPipOverlayTinted(&graphics, &placement, picture.get(), &record);
        }
        const ARGB got = At(*canvas, 2, 2);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((c.expected >> shift) & 0xFF), int((got >> shift) & 0xFF), 1) << c.level << " " << std::hex << got;
        EXPECT_EQ(0xFF000000u, At(*canvas, 0, 0));
    }

    // Turned a quarter clockwise, then flipped top to bottom.
    auto picture = Filled(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; });
    ClipPipSettings record;
    record.SetQuarterTurns(1);
    StylePictureInPlace(picture.get(), &record);
    ASSERT_EQ(1u, picture->GetWidth());
    ASSERT_EQ(2u, picture->GetHeight());
    EXPECT_EQ(kRed, At(*picture, 0, 0));
    EXPECT_EQ(kGreen, At(*picture, 0, 1));
    // The second call works on the already turned picture, so the turn is cleared first or it
    // would be applied again.
    record.SetQuarterTurns(0);
    record.SetFlipVertical(1);
    StylePictureInPlace(picture.get(), &record);
    EXPECT_EQ(kGreen, At(*picture, 0, 0));
    EXPECT_EQ(kRed, At(*picture, 0, 1));
}

// Pins offsets, widths and byte order: key colour at 88, level at 92, then shadow at 96 and border
// at 112 with 16 bytes each. A field that moves or widens fails here.
TEST(PipOverlay, BlockFieldsLieWhereTheTimelineFileKeepsThem)
{
    ClipPipSettings record;
    record.SetKeyColour(0x00A1B2C3);
    // -5 fills a single byte, 0xFB; byte 93 stays 0, so the sign does not spread.
    record.SetKeyLevel(-5);
    record.SetShadow({3, 4, 50, 0x00010203, 0x00040506, 7});
    record.SetBorder({-1, 2, 100, 0x00111213, 0x00141516, -2});
    const uint8_t* b = record.Bytes();
    EXPECT_EQ(0xC3, b[88]);
    EXPECT_EQ(0xA1, b[90]);
    EXPECT_EQ(0xFB, b[92]);
    EXPECT_EQ(0, b[93]);
    const uint8_t shadow[16] = {3, 4, 50, 0, 3, 2, 1, 0, 6, 5, 4, 0, 7, 0, 0, 0};
    // The distance -1 takes one byte and the last value -2 takes four, which tells the two widths
    // apart.
    const uint8_t border[16] = {0xFF, 2, 100, 0, 0x13, 0x12, 0x11, 0, 0x16, 0x15, 0x14, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(shadow, b + 96, 16));
    EXPECT_EQ(0, std::memcmp(border, b + 112, 16));
    EXPECT_EQ((PipEdgeStyle{3, 4, 50, 0x00010203, 0x00040506, 7}), record.Shadow());
    // The byte 0xFF is read back as signed, giving -1 and not 255.
    EXPECT_EQ(-1, record.Border().distance);
}

} // namespace pip_overlay_test
