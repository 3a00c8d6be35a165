/*
 * Checks how path text becomes points and pixels, and how such paths are picked out of SVG text.
 * Most tests draw through Draw, which clears a bitmap, runs DrawSvgShape on it and hands back the
 * picture, the points and the box of the path. The expected places are worked out separately by
 * Mapping and Turned, so a change to the layout rule has to be made there too. Colours are sampled
 * at places clear of the shape's edges. The later tests draw through a device context, compare a
 * gallery with a stored picture, and split SVG text into elements.
 */
#include "Vidmeld/Effects/SvgManager.h"

#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/tests/PinnedPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace svg_manager_test {

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::RectF;
using pinned::At;

namespace {

const pinned::FontPin kPin;

// ARGB has red in the high colour byte and COLORREF has it in the low one, so the same red is
// 0xFFFF0000 here and 0x0000FF below.
constexpr ARGB kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr COLORREF kRedRef = 0x0000FF, kBlueRef = 0xFF0000;
const RectF kDestination(10, 10, 200, 100);

// The mapping of a point of the source box into the destination, as the
// shapes are laid out: destination origin plus the offset in the box
// scaled by destination size over box size, x and y on their own.
struct Mapping {
    RectF box;
    RectF destination = kDestination;
    POINT operator()(double x, double y) const
    {
        // Rounds to the nearest whole pixel. With a 100 x 50 box the scale is 2 both ways, so the
        // centroid (66.67, 16.67) lands on (143, 43). The box must have a width and a height,
        // since both are divisors.
        return {LONG(std::lround(destination.X + (x - box.X) * (destination.Width / box.Width))),
                LONG(std::lround(destination.Y + (y - box.Y) * (destination.Height / box.Height)))};
    }
};

// The base style: a plain blue fill inside a red border of 5 pixels. The second fill colour shows
// only when a test turns on the gradient, so red within the shape otherwise means border.
SvgShapeStyle Style()
{
    SvgShapeStyle s;
    s.borderWidth = 5;
    s.borderColour = kRedRef;
    s.fillColour1 = kBlueRef;
    s.fillColour2 = kRedRef;
    return s;
}

// The bounds are the box of the path in its own units, not the place on the canvas.
struct Drawn {
    std::unique_ptr<Bitmap> picture;
    std::vector<POINT> points;
    RectF bounds;
};

Drawn Draw(const char* data, const SvgShapeStyle& style, ARGB canvas = 0xFFFFFFFF, RectF destination = kDestination,
           int w = 240, int h = 140)
{
    Drawn d;
    d.picture = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    {
        // The Graphics ends with this scope, before DrawSvgShape works on the same bitmap. A
        // canvas of 0 leaves the picture fully transparent.
        Gdiplus::Graphics g(d.picture.get());
        g.Clear(Color(canvas));
    }
    // With no device context the shape goes to the bitmap; the device context test passes them the
    // other way round.
    DrawSvgShape(nullptr, destination, &d.bounds, 0, data, style, &d.points, d.picture.get());
    return d;
}

// POINT has no comparison of its own; pairs can be compared as whole lists and are printed when a
// check fails.
std::vector<std::pair<LONG, LONG>> Pairs(const std::vector<POINT>& points)
{
    std::vector<std::pair<LONG, LONG>> out;
    for (const POINT& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// Turned about the destination's centre by degrees (clockwise on screen).
POINT Turned(double x, double y, double degrees)
{
    const double cx = kDestination.X + kDestination.Width / 2, cy = kDestination.Y + kDestination.Height / 2;
    // Because y grows downwards, this usual rotation turns clockwise. About the centre (110, 60),
    // the point (143, 43) turned by 30 degrees goes to (147, 62).
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {LONG(std::lround(cx + (x - cx) * c - (y - cy) * s)), LONG(std::lround(cy + (x - cx) * s + (y - cy) * c))};
}

// The right angle is at the top right. In the destination the corners are (10, 10), (210, 10) and
// (210, 110), so the area below the slanted side stays empty.
const char* kTriangle = "M0 0;L100 0;L100 50Z";

} // namespace

TEST(SvgShape, TriangleFitsTheDestination)
{
    const Mapping map{RectF(0, 0, 100, 50)};
    Drawn d = Draw(kTriangle, Style());
    EXPECT_FLOAT_EQ(d.bounds.Width, 100);
    EXPECT_FLOAT_EQ(d.bounds.Height, 50);
    const POINT a = map(0, 0), b = map(100, 0), c = map(100, 50);
    // Three corners give four points, because Z adds the first one again.
    EXPECT_EQ(Pairs(d.points), (std::vector<std::pair<LONG, LONG>>{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {a.x, a.y}}));
    // The border's outer half on the three edges (the fill covers the inner
    // half; pixel centres lie on whole coordinates).
    EXPECT_EQ(At(*d.picture, (a.x + b.x) / 2, a.y - 1), kRed);
    EXPECT_EQ(At(*d.picture, b.x + 1, (b.y + c.y) / 2), kRed);
    // Two pixels left of the middle of the slanted side, about 0.9 from the line and so within the
    // border's outer half of 2.5.
    EXPECT_EQ(At(*d.picture, (a.x + c.x) / 2 - 2, (a.y + c.y) / 2), kRed);
    // The fill at the centroid, nothing outside.
    const POINT centroid = map(200.0 / 3, 50.0 / 3);
    EXPECT_EQ(At(*d.picture, centroid.x, centroid.y), kBlue);
    EXPECT_EQ(At(*d.picture, 50, 90), 0xFFFFFFFFu);
    // Four pixels beyond the edge, past the 2.5 that the border reaches outwards.
    EXPECT_EQ(At(*d.picture, b.x + 4, 60), 0xFFFFFFFFu);
    EXPECT_EQ(At(*d.picture, 110, a.y - 4), 0xFFFFFFFFu);
}

TEST(SvgShape, PointsThroughTheMapping)
{
    struct Case {
        const char* name;
        const char* data;
        RectF destination;
        // The box starts at the origin even if the path does not: M10 10;L20 20 has the box (0, 0,
        // 20, 20), so its first point lands in the middle, at (110, 60). For two sub-paths each is
        // fitted to its own box, so the second one's (20, 20) ends in the same corner as (10, 10)
        // and is written that way.
        RectF box; // the source box of the data
        std::vector<std::pair<double, double>> path; // in path units
    } cases[] = {
        {"source box holds the origin", "M10 10;L20 20", kDestination, RectF(0, 0, 20, 20), {{10, 10}, {20, 20}}},
        {"relative line", "M10 10;l5 5", RectF(0, 0, 150, 150), RectF(0, 0, 15, 15), {{10, 10}, {15, 15}}},
        {"horizontal and vertical", "M0 0;L10 20;H30;V40", RectF(0, 0, 300, 400), RectF(0, 0, 30, 40),
         {{0, 0}, {10, 20}, {30, 20}, {30, 40}}},
        {"relative h and v", "M5 5;h10;v20", RectF(0, 0, 150, 250), RectF(0, 0, 15, 25), {{5, 5}, {15, 5}, {15, 25}}},
        {"two sub-paths each fitted", "M0 0;L10 10; M0 0;L20 20", kDestination, RectF(0, 0, 10, 10),
         {{0, 0}, {10, 10}, {0, 0}, {10, 10}}},
        {"Z after a blank closes", "M0 0;L100 0;L100 50 Z", kDestination, RectF(0, 0, 100, 50),
         {{0, 0}, {100, 0}, {100, 50}, {0, 0}}},
        {"Z in a piece of its own closes", "M0 0;L100 0;L100 50;Z", kDestination, RectF(0, 0, 100, 50),
         {{0, 0}, {100, 0}, {100, 50}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapping map{c.box, c.destination};
        std::vector<std::pair<LONG, LONG>> expected;
        for (auto [x, y] : c.path) {
            const POINT p = map(x, y);
            expected.emplace_back(p.x, p.y);
        }
        // The canvas is larger than usual because one case draws into a destination of 300 x 400.
        Drawn d = Draw(c.data, Style(), 0xFFFFFFFF, c.destination, 320, 420);
        EXPECT_EQ(Pairs(d.points), expected);
    }
    // The line of M10 10;L20 20 runs from the destination's middle to its corner.
    Drawn line = Draw("M10 10;L20 20", Style());
    // (160, 85) is halfway between (110, 60) and (210, 110).
    EXPECT_EQ(At(*line.picture, 160, 85), kRed);
}

TEST(SvgShape, StyleVariants)
{
    const Mapping map{RectF(0, 0, 100, 50)};
    const POINT centroid = map(200.0 / 3, 50.0 / 3);
    const POINT edge = {110, 9}; // outside the fill, on the top border
    struct Case {
        const char* name;
        std::function<void(SvgShapeStyle&)> change;
        ARGB atCentroid, atEdge;
    } cases[] = {
        {"fill off", [](SvgShapeStyle& s) { s.fillOff = 1; }, 0xFFFFFFFF, kRed},
        {"border off", [](SvgShapeStyle& s) { s.borderOff = 1; }, kBlue, 0xFFFFFFFF},
        {"transparency 100", [](SvgShapeStyle& s) { s.transparency = 100; }, 0xFFFFFFFF, 0xFFFFFFFF},
        {"gradient direction 2", [](SvgShapeStyle& s) {
             s.fillKind = 1;
             s.gradientDirection = 2;
         }, 0xFFFFFFFF, kRed},
        {"rotation -30 is not applied", [](SvgShapeStyle& s) { s.rotation = -30; }, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh style, so no setting carries over to the next one.
        SvgShapeStyle style = Style();
        c.change(style);
        Drawn d = Draw(kTriangle, style);
        EXPECT_EQ(At(*d.picture, centroid.x, centroid.y), c.atCentroid);
        EXPECT_EQ(At(*d.picture, edge.x, edge.y), c.atEdge);
    }

    // Transparency 50: alpha 127 over a clear canvas.
    SvgShapeStyle half = Style();
    half.transparency = 50;
    // 255 * 50 / 100 is 127.5 and truncates to 127, or 0x7F. The canvas must be clear for this to
    // show: over white the pixel would come out opaque and mixed.
    Drawn clear = Draw(kTriangle, half, 0);
    EXPECT_EQ(At(*clear.picture, centroid.x, centroid.y), 0x7F0000FFu);

    // Gradients from colour 1 (blue) to colour 2 (red) across the destination.
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        SvgShapeStyle gradient = Style();
        gradient.fillKind = 1;
        gradient.gradientDirection = direction;
        gradient.borderOff = 1;
        Drawn g = Draw(kTriangle, gradient);
        // Direction 0 runs from left to right and 1 from top to bottom. For 1 both samples lie
        // near the right side, at y = 14 and y = 100, so a gradient running across would be red at
        // both and fail. For 0 the heights are close in the same way.
        const ARGB nearStart = direction == 0 ? At(*g.picture, 60, 25) : At(*g.picture, 200, 14);
        const ARGB nearEnd = direction == 0 ? At(*g.picture, 205, 20) : At(*g.picture, 205, 100);
        EXPECT_GT(nearStart & 0xFF, (nearStart >> 16) & 0xFF); // more blue than red
        EXPECT_GT((nearEnd >> 16) & 0xFF, nearEnd & 0xFF);     // more red than blue
    }

    // Rotation 30 turns the shape about the destination's centre; the
    // points returned are those before the turn.
    SvgShapeStyle turned = Style();
    turned.rotation = 30;
    Drawn t = Draw(kTriangle, turned);
    // The centroid is turned along with the shape, so the sample stays well inside the fill, at
    // (147, 62).
    const POINT c = Turned(centroid.x, centroid.y, 30);
    EXPECT_EQ(At(*t.picture, c.x, c.y), kBlue);
    // Near the right corner: inside the shape before the turn, outside after.
    EXPECT_EQ(At(*Draw(kTriangle, Style()).picture, 200, 15), kBlue);
    EXPECT_EQ(At(*t.picture, 200, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pairs(t.points), Pairs(Draw(kTriangle, Style()).points));
}

TEST(SvgShape, CommandsAndBounds)
{
    RectF box;
    // The control points of the curve count too, although the curve need not reach them: -10 comes
    // from the first one. In y the path goes from -5 up to 20 + 5 + 5 = 30, which gives the height
    // of 35.
    ComputePathBounds(Gdiplus::PointF(0, 0), &box, "M10 20;l5 5 5 5;C-10 0 0 0 30 -5");
    EXPECT_FLOAT_EQ(box.X, -10);
    EXPECT_FLOAT_EQ(box.Y, -5);
    EXPECT_FLOAT_EQ(box.Width, 40); // l accumulates: 10 + 5 + 5 = 20
    EXPECT_FLOAT_EQ(box.Height, 35);
    int kind = -1;
    // The return value is the position of the command letter, and the kind is written through the
    // pointer. Text without a letter gives -1.
    EXPECT_EQ(FindPathCommand("s1 2 3 4", 0, &kind), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(FindPathCommand("A9 9", 0, &kind), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(FindPathCommand("V10", 0, &kind), 0);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(FindPathCommand("1 2 3", 0, &kind), -1);

    // A cubic chain adds its whole chain to the filled path: two curves
    // give 1 + 6 defining points.
    Drawn chain = Draw("M0 0;C0 50 100 50 100 0 100 -50 0 -50 0 0", Style());
    EXPECT_EQ(chain.points.size(), 7u);
    // An ellipse from the current point to the parsed corner fills.
    Drawn oval = Draw("M0 0;A100 100", Style());
    // The corner (100, 100) makes the box of the ellipse the whole destination, so (110, 60) is
    // its centre.
    EXPECT_EQ(At(*oval.picture, 110, 60), kBlue);
    // A cardinal curve through its points.
    Drawn curve = Draw("M0 0;S50 100 100 0", Style());
    // Three points joined by a curve make two Bezier segments, stored as 1 + 2 * 3 = 7 points.
    EXPECT_GE(curve.points.size(), 7u);

    // Empty data, degenerate boxes and short pieces draw and append nothing.
    for (const char* data : {"", "   ", "M0 0", "M0 5;L0 9", "M0 0;C1 1 2 2", "M0 0;A", "M0 0;L"}) {
        SCOPED_TRACE(data);
        // M0 5;L0 9 has a box of width 0, which leaves nothing to scale by. C1 1 2 2 has two of
        // the three points a curve needs.
        Drawn d = Draw(data, Style());
        EXPECT_TRUE(d.points.empty());
        EXPECT_EQ(At(*d.picture, 110, 60), 0xFFFFFFFFu);
    }
}

TEST(SvgShape, HostileDataRunsClean)
{
    // Commands without numbers, letters in place of numbers, values beyond the range of a float
    // such as 1e39, nan and inf, and repeated closing.
    const char* hostile[] = {
        "M", "M;;;;", "; M; M; M", "Mx y;Lq", "M0 0;L1e39 1e39", "M0 0;L-1e30 5;H1e30;V-1e30",
        "M0 0;C0 0 0 0 0 0 0", "M0 0;Cnan nan nan nan nan nan", "M0 0;Linf inf Z", "zzzz", "M0 0;Z;Z;Z",
        "M0 0;l1 1;l1 1;l1 1;l1 1;l1 1;l1 1;l1 1;l1 1;l1 1 z", "M1 1;S", "M1 1;S2", "M1 1;s2 2;a-5 -5",
        "M0 0;L10 10;L20 0;L0 0;L10 10;L20 0;L0 0;L10 10;L20 0 z; M 1 1;L 3", "12 12 12;34 34",
    };
    // Rotation and gradient are turned on so that these steps also meet the odd boxes.
    SvgShapeStyle style = Style();
    style.rotation = 45;
    style.fillKind = 1;
    for (const char* data : hostile) {
        SCOPED_TRACE(data);
        Draw(data, style);
    }
    // No pixels or points are compared; the test passes by getting here.
    SUCCEED();
}

TEST(SvgShape, ThroughFrameEffectsOnADeviceContext)
{
    CFrameEffects effects;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(240, 140, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 240, 140, RGB(255, 255, 255));
    std::vector<POINT> points;
    RectF bounds;
    // The call goes through the interface, so the forwarding in CFrameEffects is tested along with
    // the drawing.
    FrameEffectServices& services = effects;
    services.DrawSvgShape(&dc, kDestination, &bounds, 0, kTriangle, Style(), &points, nullptr);
    EXPECT_EQ(points.size(), 4u);
    // (143, 43) is the triangle's centroid, as in the bitmap tests, so both targets must place the
    // shape alike.
    EXPECT_EQ(dc.GetPixel(143, 43), RGB(0, 0, 255));
    // The bitmap is destroyed before the device context, and GDI does not delete a bitmap that is
    // still selected.
    dc.SelectObject(old);
}

// The shape gallery: every shape in a 160 x 90 cell, black 1-pixel outlines
// without fill, as the gallery draws them.
TEST(SvgShape, GalleryPicture)
{
    // One shape for each of the 4 x 3 cells. The drawing loop counts cells, not entries, so a
    // change here needs columns and rows to match.
    const char* shapes[] = {
        "M0 0;L100 0;L100 60;L40 60;L20 80;L25 60;L0 60Z",
        "M50 0;C80 0 100 15 100 35;C100 55 80 70 50 70;L30 90;L35 68;C15 62 0 50 0 35;C0 15 20 0 50 0",
        "M0 0;A100 70; M40 70;L30 95;L55 68",
        "M50 0;L61 35;L98 35;L68 57;L79 91;L50 70;L21 91;L32 57;L2 35;L39 35Z",
        "M0 30;L60 30;L60 10;L100 50;L60 90;L60 70;L0 70Z",
        "M10 60;S0 40 20 30 30 5 55 15 75 0 95 25 100 50 80 70 50 75 25 72 10 60",
        "M0 0;L100 0;L100 100;L0 100Z; M20 20;L80 20;L80 80;L20 80Z",
        "M0 50;l25 -50;h50;l25 50;l-25 50;h-50Z",
        "M0 20;C0 8 8 0 20 0;H80;C92 0 100 8 100 20;V60;C100 72 92 80 80 80;H20;C8 80 0 72 0 60Z",
        "M50 0;L100 100;L0 100Z",
        "M0 0;L30 0;L30 30;L0 30Z; M35 0;L65 0;L65 30;L35 30Z; M70 0;L100 0;L100 30;L70 30Z",
        "M0 40;L40 40;L40 0;L60 0;L60 40;L100 40;L100 60;L60 60;L60 100;L40 100;L40 60;L0 60Z",
    };
    const int columns = 4, rows = 3;
    Bitmap gallery(160 * columns, 90 * rows, PixelFormat32bppARGB);
    {
        // The background and the grid are finished, and this Graphics is gone, before the shapes
        // are drawn on the same bitmap.
        Gdiplus::Graphics g(&gallery);
        g.Clear(Color(0xFFFFFFFF));
        Gdiplus::Pen grid(Color(0xFFC0C0C0), 1);
        for (int c = 1; c < columns; ++c)
            g.DrawLine(&grid, 160 * c, 0, 160 * c, 90 * rows);
        for (int r = 1; r < rows; ++r)
            g.DrawLine(&grid, 0, 90 * r, 160 * columns, 90 * r);
    }
    SvgShapeStyle outline;
    outline.fillOff = 1;
    for (int i = 0; i < columns * rows; ++i) {
        // Each cell keeps a margin of 8 pixels on all sides, which leaves 144 x 74. Shape 5 is in
        // column 1 of row 1 and starts at (168, 98).
        const RectF cell(Gdiplus::REAL(160 * (i % columns) + 8), Gdiplus::REAL(90 * (i / columns) + 8), 144, 74);
        std::vector<POINT> points;
        RectF bounds;
        DrawSvgShape(nullptr, cell, &bounds, 0, shapes[i], outline, &points, &gallery);
        EXPECT_FALSE(points.empty()) << shapes[i];
    }
    pinned::SaveAndCompare(gallery, "shape-gallery.png");
}

TEST(SvgFile, PathElementsAreDrawn)
{
    const CString text = "<?xml version=\"1.0\"?>\n<!-- shapes -->\n<svg width=\"100\" height=\"50\">\n"
                         "  <g>\n    <rect x=\"0\" y=\"0\"/>\n"
                         "    <path d=\"M0 0;L100 0;L100 50Z\"/>\n  </g>\n\n</svg>\n";
    CStringArray elements;
    SplitSvgElements(text, elements);
    // Four fits svg, g, rect and path: the XML header, the comment and the closing tags are not
    // counted. The elements come without their indentation.
    ASSERT_EQ(elements.GetSize(), 4);
    EXPECT_EQ(elements[0], CString("<svg width=\"100\" height=\"50\">"));
    EXPECT_EQ(elements[1], CString("<g>"));

    Bitmap picture(240, 140, PixelFormat32bppARGB);
    std::vector<POINT> points;
    RectF bounds;
    DrawSvgElements(nullptr, kDestination, &bounds, 0, elements, Style(), &points, &picture);
    // Only the path element draws: the triangle of the path data.
    EXPECT_EQ(Pairs(points), Pairs(Draw(kTriangle, Style()).points));
    EXPECT_EQ(At(picture, 143, 43), kBlue);

    elements.RemoveAll();
    SplitSvgElements("<path d=\"M0 0;L1 1\"/>", elements); // no "<svg": nothing
    EXPECT_EQ(elements.GetSize(), 0);
    // Emptied so that the last check sees only what the broken elements add.
    points.clear();
    // In turn these lack the opening bracket, the closing slash and bracket, the path data, and
    // the quote that ends the data.
    for (const char* element : {"path d=\"M0 0;L5 5\"/>", "<path d=\"M0 0;L5 5\"", "<path x=1/>", "<path d=\"/>"})
        DrawSvgElement(nullptr, kDestination, &bounds, 0, element, Style(), &points, &picture);
    EXPECT_TRUE(points.empty());
}

} // namespace svg_manager_test
