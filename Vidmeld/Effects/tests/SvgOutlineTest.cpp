// The outline-only drawing of a callout sub-path and its point mapping.
#include "Vidmeld/Effects/SvgManager.h"

#include "Vidmeld/Effects/tests/PinnedPictures.h"

#include <gtest/gtest.h>

#include <memory>

namespace svg_outline_test {

using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;
using pinned::At;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

// Both functions take the point, the destination and the source box, and answer relative to the
// destination's corner: with nothing shared, (100, 50) maps to (200, 100), not to (210, 110).
TEST(SvgOutline, MapPointToRectAgreesWithTheScaleAndPinsASharedFarEdge)
{
    struct Case {
        const char* name;
        RectF source, destination;
    } cases[] = {
        {"nothing shared", RectF(0, 0, 100, 50), RectF(10, 10, 200, 100)},
        {"left and top shared", RectF(10, 10, 100, 50), RectF(10, 10, 200, 100)},
        {"right shared", RectF(0.3f, 0, 109.7f, 50), RectF(10, 10, 100, 100)},
        {"bottom shared", RectF(0, 3.1f, 100, 106.9f), RectF(10, 10, 200, 100)},
        {"all shared", RectF(10, 10, 200, 100), RectF(10, 10, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third point lies a third across and a quarter down, so mixing up the axes would
        // show.
        for (PointF p : {PointF(c.source.X, c.source.Y), PointF(c.source.GetRight(), c.source.GetBottom()),
                         PointF(c.source.X + c.source.Width / 3, c.source.Y + c.source.Height / 4)}) {
            const PointF mapped = MapPointToRect(p, c.destination, c.source);
            const PointF scaled = ScalePointToRect(p, c.destination, c.source);
            EXPECT_NEAR(mapped.X, scaled.X, 1e-3);
            EXPECT_NEAR(mapped.Y, scaled.Y, 1e-3);
        }
        // The box's far corner lands on the destination's far corner; exactly
        // so where the far edge is shared.
        const PointF corner = MapPointToRect(PointF(c.source.GetRight(), c.source.GetBottom()), c.destination, c.source);
        // The right edges 0.3 + 109.7 and 10 + 100 meet at 110, so exact equality is asked there.
        // Where the near edge is shared too, as in the last case, only the tolerance below
        // applies.
        if (c.source.GetRight() == c.destination.GetRight() && c.source.X != c.destination.X) {
            EXPECT_EQ(corner.X, c.destination.Width);
        }
        if (c.source.GetBottom() == c.destination.GetBottom() && c.source.Y != c.destination.Y) {
            EXPECT_EQ(corner.Y, c.destination.Height);
        }
        EXPECT_NEAR(corner.X, c.destination.Width, 1e-3);
        EXPECT_NEAR(corner.Y, c.destination.Height, 1e-3);
    }
}

struct Canvas {
    // Declared before graphics so that it is destroyed after it: graphics draws into this bitmap
    // through a bare pointer.
    std::unique_ptr<Bitmap> picture = std::make_unique<Bitmap>(240, 140, PixelFormat32bppARGB);
    std::unique_ptr<Gdiplus::Graphics> graphics;
    Canvas()
    {
        graphics = std::make_unique<Gdiplus::Graphics>(picture.get());
        graphics->Clear(Color(kWhite));
    }
};

TEST(SvgOutline, DrawsOnlyTheBorderAndComputesAnEmptyBox)
{
    const RectF destination(10, 10, 200, 100);
    Gdiplus::Pen pen(Color(kRed), 3);
    {
        Canvas canvas;
        RectF box;
        // The empty box is filled in from the path, 100 by 50, and the destination doubles it: the
        // corners land on (10, 10), (210, 10) and (210, 110). The closing diagonal passes (150,
        // 80), so (150, 40) lies inside the triangle.
        DrawSvgOutline(canvas.graphics.get(), destination, &box, "M0 0;L100 0;L100 50Z", &pen);
        EXPECT_FLOAT_EQ(box.Width, 100);
        EXPECT_FLOAT_EQ(box.Height, 50);
        EXPECT_EQ(At(*canvas.picture, 110, 10), kRed);  // top edge
        EXPECT_EQ(At(*canvas.picture, 210, 60), kRed);  // right edge
        EXPECT_EQ(At(*canvas.picture, 150, 40), kWhite); // inside: no fill
    }
    {
        // A given box is used as it is: the triangle fills half the width
        // and height.
        Canvas canvas;
        RectF box(0, 0, 200, 100);
        // The scale is now 1 and the corners are (10, 10), (110, 10) and (110, 60). The two white
        // points lie where the top and right edges would run at double size.
        DrawSvgOutline(canvas.graphics.get(), destination, &box, "M0 0;L100 0;L100 50Z", &pen);
        EXPECT_FLOAT_EQ(box.Width, 200);
        EXPECT_EQ(At(*canvas.picture, 60, 10), kRed);
        EXPECT_EQ(At(*canvas.picture, 110, 35), kRed);
        EXPECT_EQ(At(*canvas.picture, 160, 10), kWhite);
        EXPECT_EQ(At(*canvas.picture, 210, 60), kWhite);
    }
    {
        // Nothing to draw: empty data, no pen, a flat shape.
        Canvas canvas;
        RectF box;
        DrawSvgOutline(canvas.graphics.get(), destination, &box, "", &pen);
        DrawSvgOutline(canvas.graphics.get(), destination, &box, "M0 0;L100 0", nullptr);
        DrawSvgOutline(canvas.graphics.get(), destination, &box, "M0 0;L100 0", &pen);
        // The three calls share one canvas, so a single pixel answers for them; it lies on the top
        // edge that the first block found red.
        EXPECT_EQ(At(*canvas.picture, 110, 10), kWhite);
    }
}

} // namespace

} // namespace svg_outline_test
