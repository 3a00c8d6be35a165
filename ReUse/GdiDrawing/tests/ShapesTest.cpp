// The shared shape table, the GDI shape painter and the GDI+ shape fill
// and outline: geometry by numbers, and drawing pixel by pixel.
#include "ReUse/GdiDrawing/GdiplusShapes.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiDrawing/ShapeTable.h"

#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Gdiplus;

namespace {

using Points = std::vector<POINT>;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The order counts too: the same polygon started at another corner is not equal.
bool SamePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// ---- The shape table ----------------------------------------------------

struct FigureCase {
    // Shapes go by number; -1 and 25 stand for numbers that have no figures.
    int shape;
    RECT box;
    ShapeDialect dialect;
    // Each figure as its kind and either its box or its points.
    std::vector<std::pair<FigureKind, Points>> figures;
    // The box the caller is left with. For the arrows it shrinks to the head's strip, and some GDI
    // shapes leave their narrowed box.
    RECT boxAfter;
};

// Packs a box as its two corner points, so that boxes and polygons fit the same table column.
Points R(LONG l, LONG t, LONG r, LONG b) { return {{l, t}, {r, b}}; }

// Pins the integer arithmetic of the layout to worked numbers, with small or odd boxes where
// rounding shows. In {5, 5, 17, 30} the middle height is 5 + 25 / 2 = 17, so the diamond's side
// corners lie at y = 17.
TEST(ShapeTable, LaysOutTheFiguresOfEachShape)
{
    using K = FigureKind;
    const auto gdi = ShapeDialect::Gdi;
    const auto plus = ShapeDialect::Gdiplus;
    // The arrows are not mirror images. The left one's shaft is the middle third of the height, 30
    // to 60 of 90, and the right one's is the middle half, 5 to 15 of 20. Both heads are 6 deep,
    // and the left shaft starts 3 in, under the head.
    const FigureCase cases[] = {
        {4, {0, 0, 120, 90}, gdi, {{K::Polygon, {{0, 45}, {120, 0}, {120, 90}}}}, {0, 0, 120, 90}},
        // 2w/3 is (2 * 8) / 3 = 5, not 2 * (8 / 3).
        {8, {0, 0, 8, 10}, gdi,
         {{K::Polygon, {{0, 3}, {2, 0}, {5, 0}, {8, 3}, {8, 6}, {5, 10}, {2, 10}, {0, 6}}}}, {0, 0, 8, 10}},
        {2, {0, 0, 120, 90}, gdi, {{K::Rectangle, R(0, 3, 120, 87)}}, {0, 3, 120, 87}},
        {2, {0, 0, 8, 10}, gdi, {{K::Rectangle, R(0, 1, 8, 9)}}, {0, 1, 8, 9}},
        {3, {0, 0, 8, 11}, gdi, {{K::RoundRect, R(0, 3, 8, 8)}}, {0, 3, 8, 8}},
        {13, {0, 0, 8, 10}, gdi, {{K::Ellipse, R(0, 1, 8, 9)}}, {0, 1, 8, 9}},
        {14, {0, 0, 120, 90}, gdi,
         {{K::Ellipse, R(0, 0, 120, 90)}, {K::Ellipse, R(2, 2, 118, 88)}, {K::Ellipse, R(4, 4, 116, 86)}},
         {4, 4, 116, 86}},
        {15, {5, 5, 17, 30}, gdi,
         {{K::Rectangle, R(7, 7, 15, 28)}, {K::Polygon, {{5, 17}, {11, 5}, {17, 17}, {11, 30}}}}, {5, 5, 17, 30}},
        {16, {0, 0, 8, 12}, gdi, {{K::Rectangle, R(0, 3, 8, 9)}, {K::Rectangle, R(2, 0, 6, 12)}}, {0, 0, 8, 12}},
        {17, {0, 0, 120, 90}, gdi,
         {{K::Rectangle, R(3, 30, 120, 60)}, {K::Polygon, {{0, 45}, {6, 0}, {6, 90}}}}, {0, 0, 6, 90}},
        {18, {0, 0, 40, 20}, gdi,
         {{K::Rectangle, R(0, 5, 40, 15)}, {K::Polygon, {{34, 0}, {40, 10}, {34, 20}}}}, {34, 0, 40, 20}},
        {19, {0, 0, 20, 40}, gdi,
         {{K::Rectangle, R(5, 0, 15, 40)}, {K::Polygon, {{10, 0}, {20, 6}, {0, 6}}}}, {0, 0, 20, 6}},
        {20, {0, 0, 20, 40}, gdi,
         {{K::Rectangle, R(5, 0, 15, 40)}, {K::Polygon, {{0, 34}, {20, 34}, {10, 40}}}}, {0, 34, 20, 40}},
        {21, {0, 0, 20, 40}, gdi,
         {{K::Polygon, {{0, 10}, {5, 0}, {20, 30}, {15, 40}}}, {K::Polygon, {{0, 0}, {10, 0}, {0, 20}}}},
         {0, 0, 20, 40}},
        {22, {5, 5, 17, 30}, gdi,
         {{K::Ellipse, R(9, 13, 13, 22)},
          {K::Ellipse, R(8, 5, 14, 18)},
          {K::Ellipse, R(8, 17, 14, 30)},
          {K::Ellipse, R(11, 11, 17, 24)},
          {K::Ellipse, R(5, 11, 11, 24)}},
         {5, 5, 17, 30}},
        {23, {0, 0, 10, 8}, gdi, {{K::Polygon, {{0, 4}, {10, 0}, {5, 4}, {10, 8}}}}, {0, 0, 10, 8}},
        {24, {0, 0, 10, 8}, gdi, {{K::Polygon, {{0, 0}, {10, 4}, {0, 8}, {5, 4}}}}, {0, 0, 10, 8}},
        {25, {0, 0, 10, 8}, gdi, {}, {0, 0, 10, 8}},
        {-1, {0, 0, 10, 8}, gdi, {}, {0, 0, 10, 8}},
        // The GDI+ layout: no rounded boxes, no narrowing, only the arrows
        // leave a box behind.
        {1, {0, 0, 10, 8}, plus, {}, {0, 0, 10, 8}},
        {3, {0, 0, 10, 8}, plus, {}, {0, 0, 10, 8}},
        {2, {0, 0, 120, 90}, plus, {{K::Rectangle, R(0, 0, 120, 90)}}, {0, 0, 120, 90}},
        {13, {0, 0, 120, 90}, plus, {{K::Ellipse, R(0, 0, 120, 90)}}, {0, 0, 120, 90}},
        {14, {0, 0, 120, 90}, plus,
         {{K::Ellipse, R(0, 0, 120, 90)}, {K::Ellipse, R(2, 2, 118, 88)}, {K::Ellipse, R(4, 4, 116, 86)}},
         {0, 0, 120, 90}},
        {17, {0, 0, 100, 30}, plus,
         {{K::Rectangle, R(3, 10, 100, 20)}, {K::Polygon, {{0, 15}, {6, 0}, {6, 30}}}}, {0, 0, 6, 30}},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape) + (c.dialect == gdi ? " gdi" : " gdi+"));
        const ShapeLayout layout = LayoutShape(c.shape, c.box, c.dialect);
        // The loop below indexes both lists by the same i, so a differing count has to stop the
        // test here.
        ASSERT_EQ(c.figures.size(), layout.figures.size());
        for (size_t i = 0; i < c.figures.size(); ++i) {
            const ShapeFigure& got = layout.figures[i];
            EXPECT_EQ(c.figures[i].first, got.kind) << "figure " << i;
            const Points& want = c.figures[i].second;
            // Only the member that belongs to the kind is compared: the points for a polygon, the
            // box for the others.
            if (got.kind == K::Polygon)
                EXPECT_TRUE(SamePoints(want, got.points)) << "figure " << i;
            else
                EXPECT_TRUE(SameRect(got.box, RECT{want[0].x, want[0].y, want[1].x, want[1].y})) << "figure " << i;
        }
        EXPECT_TRUE(SameRect(layout.boxAfter, c.boxAfter));
    }
}

// Which figures each GDI+ painter draws.
TEST(ShapeTable, MarksWhatTheGdiplusPaintersFillAndStroke)
{
    // One flag for each figure, in layout order. Shape 15 is a rectangle and then a diamond: both
    // are outlined but only the diamond is filled. Shape 2 is filled without an outline, and the
    // rings of 14 are the reverse.
    struct Case {
        int shape;
        std::vector<bool> fill, outline;
    } cases[] = {
        {0, {true}, {true}},
        {2, {true}, {false}},
        {7, {true}, {true}},
        {12, {true}, {true}},
        {14, {false, false, false}, {true, true, true}},
        {15, {false, true}, {true, true}},
        {16, {false, false}, {true, true}},
        {19, {false, true}, {true, true}},
        {21, {false, false}, {true, true}},
        {22, {false, false, false, false, false}, {true, true, true, true, true}},
        {24, {true}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        const ShapeLayout layout = LayoutShape(c.shape, {0, 0, 30, 30}, ShapeDialect::Gdiplus);
        ASSERT_EQ(c.fill.size(), layout.figures.size());
        for (size_t i = 0; i < c.fill.size(); ++i) {
            EXPECT_EQ(c.fill[i], layout.figures[i].gdiplusFill) << i;
            EXPECT_EQ(c.outline[i], layout.figures[i].gdiplusOutline) << i;
        }
    }
}

// ---- The GDI painter ----------------------------------------------------

// Draws into a white canvas through a CDC; the pen black, the brush red.
std::string GdiShapePicture(int width, int height, int shape, CRect box, CRect* boxAfter = nullptr)
{
    // The box arrives by value, so DrawShape may change this copy; the changed one is handed out
    // only when asked for.
    Canvas canvas(width, height);
    CDC dc;
    dc.Attach(canvas.dc);
    DrawShape(&dc, kBlack, kRed, shape, &box);
    // A CDC deletes the device context it still holds when it is destroyed. Detaching hands it
    // back to the canvas, which is read afterwards.
    dc.Detach();
    if (boxAfter)
        *boxAfter = box;
    return canvas.Picture();
}

// The same figures drawn with the platform's primitives.
std::string ReferencePicture(int width, int height, const std::function<void(HDC)>& draw)
{
    Canvas canvas(width, height);
    // The same tools DrawShape is expected to use, a solid one-pixel black pen and a solid red
    // brush, so any difference in the pictures comes from the figures.
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    draw(canvas.dc);
    return canvas.Picture();
}

// Pictures written by hand, with '#' for black, 'r' for red and '.' for white. GDI leaves out a
// rectangle's right and bottom edge, so {1, 1, 6, 5} covers columns 1 to 5 and rows 1 to 4. A
// polygon includes its corners, so shape 7 reaches column 7 and row 4.
TEST(DrawShape, PaintsSmallShapesPixelExact)
{
    struct Case {
        int shape;
        CRect box;
        std::string picture;
    } cases[] = {
        {0, {1, 1, 6, 5}, Rows({"........", ".#####..", ".#rrr#..", ".#rrr#..", ".#####..", "........"})},
        {7, {0, 0, 7, 4}, Rows({"########", ".#rrr.#.", "..#r.#..", "..#.#...", "...#....", "........"})},
        {2, {0, 0, 7, 6}, Rows({"........", "#######.", "#rrrrr#.", "#rrrrr#.", "#######.", "........"})},
        // The upright bar covers the lying one.
        {16, {0, 0, 8, 6}, Rows({"..####..", "###rr###", "#r#rr#r#", "#r#rr#r#", "###rr###", "..####.."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        EXPECT_EQ(c.picture, GdiShapePicture(8, 6, c.shape, c.box));
    }
}

// The expected picture is built from LayoutShape itself, so this checks the painter's order, tools
// and figure calls; the geometry is checked by the table test above.
TEST(DrawShape, DrawsEveryShapeAsItsFiguresWithTheSelectedTools)
{
    const CRect box(2, 3, 28, 22);
    for (int shape = 0; shape < kShapeCount; ++shape) {
        SCOPED_TRACE("shape " + std::to_string(shape));
        const ShapeLayout layout = LayoutShape(shape, box, ShapeDialect::Gdi);
        CRect after;
        const std::string got = GdiShapePicture(32, 26, shape, box, &after);
        const std::string want = ReferencePicture(32, 26, [&](HDC dc) {
            for (const ShapeFigure& f : layout.figures) {
                // The hollow brush stays selected for the figures that follow within the same
                // shape.
                if (f.hollow)
                    SelectObject(dc, GetStockObject(NULL_BRUSH));
                // SelectObject returns the pen that was in use, which can be deleted only once the
                // new one has taken its place.
                if (f.penInBrushColour)
                    DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 1, kRed)));
                const RECT& r = f.box;
                switch (f.kind) {
                case FigureKind::Rectangle: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
                // The corner rounding is a fixed 5 by 5, whatever the size of the box.
                case FigureKind::RoundRect: RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5); break;
                case FigureKind::Ellipse: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
                case FigureKind::Polygon: Polygon(dc, f.points.data(), static_cast<int>(f.points.size())); break;
                }
            }
        });
        EXPECT_EQ(want, got);
        // The caller's box must end as the layout says, for shapes that change it and shapes that
        // do not.
        EXPECT_TRUE(SameRect(after, layout.boxAfter));
    }
}

TEST(DrawShape, ThreeRingsAreHollowAndTheFlowerPetalsTakeTheBrushColour)
{
    // Rings: nothing red anywhere; the inner box is left behind.
    CRect after;
    const std::string rings = GdiShapePicture(20, 20, 14, {0, 0, 20, 20}, &after);
    EXPECT_EQ(std::string::npos, rings.find('r'));
    // Each picture row is followed by a line break, so pixel (x, y) of a 20-wide canvas is at y *
    // 21 + x.
    EXPECT_EQ('.', rings[10 * 21 + 10]); // the centre stays white
    EXPECT_TRUE(SameRect(after, CRect(4, 4, 16, 16)));
    // Flower: the petals, outlined in the brush colour, cover the centre.
    const std::string flower = GdiShapePicture(24, 24, 22, {0, 0, 24, 24});
    // Every petal has its edge in the brush colour, so not one black pixel may remain.
    EXPECT_EQ(std::string::npos, flower.find('#'));
    EXPECT_EQ('r', flower[0 * 25 + 12]); // top of the upper petal
}

TEST(DrawShape, UnknownShapesDrawNothingAndEveryShapeRestoresTheContext)
{
    for (int shape : {25, -1}) {
        CRect after;
        EXPECT_EQ(Canvas(8, 6).Picture(), GdiShapePicture(8, 6, shape, {0, 0, 8, 6}, &after));
        EXPECT_TRUE(SameRect(after, CRect(0, 0, 8, 6)));
    }
    Canvas canvas(16, 16);
    // A new device context starts with ALTERNATE, so finding WINDING at the end shows that the
    // caller's mode was kept or put back.
    SetPolyFillMode(canvas.dc, WINDING);
    const HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
    CDC dc;
    dc.Attach(canvas.dc);
    // Runs one number past each end of the table, so the paths that draw nothing must leave the
    // tools in place as well.
    for (int shape = -1; shape <= kShapeCount; ++shape) {
        // A fresh box for each shape, because the arrows and some others shrink the one they are
        // given.
        CRect box(0, 0, 16, 16);
        DrawShape(&dc, kBlack, kRed, shape, &box);
        EXPECT_EQ(pen, GetCurrentObject(canvas.dc, OBJ_PEN)) << shape;
        EXPECT_EQ(brush, GetCurrentObject(canvas.dc, OBJ_BRUSH)) << shape;
    }
    EXPECT_EQ(WINDING, GetPolyFillMode(canvas.dc));
    dc.Detach();
}

TEST(DrawPolygon, PaintsTheCallersPolygonAndReportsTheBrushDeleted)
{
    Canvas canvas(8, 6);
    CDC dc;
    dc.Attach(canvas.dc);
    // The points go in as they are, without a layout or a box, so plain Polygon with the same
    // tools must give the same picture.
    POINT points[] = {{0, 0}, {7, 0}, {3, 4}};
    const HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    EXPECT_TRUE(DrawPolygon(&dc, kBlack, kRed, points, 3));
    EXPECT_EQ(pen, GetCurrentObject(canvas.dc, OBJ_PEN));
    dc.Detach();
    EXPECT_EQ(ReferencePicture(8, 6, [&](HDC d) { Polygon(d, points, 3); }), canvas.Picture());
}

// ---- The GDI+ painters ---------------------------------------------------

class GdiplusShapes : public ::testing::Test {
protected:
    // GDI+ objects may be used only between startup and shutdown, so both are done once around the
    // whole suite.
    static void SetUpTestSuite()
    {
        GdiplusStartupInput input;
        GdiplusStartup(&s_token, &input, nullptr);
    }
    static void TearDownTestSuite() { GdiplusShutdown(s_token); }

    // What FillShape paints in red on a white canvas.
    static std::string Filled(int shape, Rect box, FillMode mode = FillModeAlternate)
    {
        Canvas canvas(20, 20);
        {
            // The inner scope destroys the Graphics before the canvas is read, so that its drawing
            // is finished by then.
            Graphics graphics(canvas.dc);
            SolidBrush red(Color(255, 255, 0, 0));
            const Rect before = box;
            FillShape(&graphics, &red, mode, &box, shape);
            // Filling must not touch the box, even for the arrows, where outlining shrinks it.
            EXPECT_TRUE(before.Equals(box));
        }
        return canvas.Picture();
    }
    // What DrawShapeOutline paints in black (pen width 1) on a white canvas.
    static std::string Outlined(int shape, CRect* box, int width = 1)
    {
        Canvas canvas(40, 40);
        HDC dc = canvas.dc;
        DrawShapeOutline(&dc, kBlack, 7, width, 7, 7, shape, box);
        return canvas.Picture();
    }
    // The same canvases drawn straight through GDI+.
    static std::string Reference(int size, const std::function<void(Graphics&)>& draw)
    {
        Canvas canvas(size, size);
        {
            // Scoped as in Filled, for the same reason.
            Graphics graphics(canvas.dc);
            draw(graphics);
        }
        return canvas.Picture();
    }

    // Set by GdiplusStartup and needed again by GdiplusShutdown.
    static ULONG_PTR s_token;
};
ULONG_PTR GdiplusShapes::s_token = 0;

TEST_F(GdiplusShapes, FillsTheDownTriangleOfTheSkinButton)
{
    // A GDI+ Rect takes x, y, width and height, unlike CRect with its four edges: this one runs
    // from 10 to 16 both ways.
    const std::string got = Filled(7, Rect(10, 10, 6, 6));
    SolidBrush red(Color(255, 255, 0, 0));
    const Point triangle[] = {{10, 10}, {16, 10}, {13, 16}};
    EXPECT_EQ(Reference(20, [&](Graphics& g) { g.FillPolygon(&red, triangle, 3); }), got);
    // Columns and rows 9 to 16: a triangle narrowing downward inside the box.
    std::string part;
    // Cuts 8 columns from x = 9 out of rows of 21 characters. The last row gets no line break, to
    // match the text it is compared with.
    for (int y = 9; y <= 16; ++y)
        part += got.substr(y * 21 + 9, 8) + (y < 16 ? "\n" : "");
    // The fill stops short of the far edges: column 16 and row 16, where the tip lies, stay white.
    EXPECT_EQ(Rows({"........", ".rrrrrr.", "..rrrrr.", "..rrrr..", "...rrr..", "...rr...", "....r...", "........"}),
              part);
    EXPECT_EQ(std::string::npos, got.substr(0, 9 * 21).find('r')); // nothing above the box
}

TEST_F(GdiplusShapes, FillsOnlyWhatTheTableSays)
{
    SolidBrush red(Color(255, 255, 0, 0));
    const std::string blank = Canvas(20, 20).Picture();
    // Two reasons for a blank result: 1 and 3 have no figures in the GDI+ layout, while 14, 16, 21
    // and 22 have figures that are not marked for filling.
    for (int shape : {1, 3, 14, 16, 21, 22, 25, -1})
        EXPECT_EQ(blank, Filled(shape, Rect(2, 2, 14, 12))) << shape;
    EXPECT_EQ(Reference(20, [&](Graphics& g) { g.FillRectangle(&red, Rect(2, 2, 14, 12)); }),
              Filled(2, Rect(2, 2, 14, 12)));
    // The box ends at (16, 14), so its middle is (9, 8). Of shape 15 only this diamond is filled,
    // not the rectangle behind it.
    const Point diamond[] = {{2, 8}, {9, 2}, {16, 8}, {9, 14}};
    EXPECT_EQ(Reference(20, [&](Graphics& g) { g.FillPolygon(&red, diamond, 4); }), Filled(15, Rect(2, 2, 14, 12)));
    // Of the left arrow only the head is filled: 6 deep from x = 2, its tip at the middle height
    // 8.
    const Point head[] = {{2, 8}, {8, 2}, {8, 14}};
    EXPECT_EQ(Reference(20, [&](Graphics& g) { g.FillPolygon(&red, head, 3); }), Filled(17, Rect(2, 2, 14, 12)));
    EXPECT_EQ(Reference(20, [&](Graphics& g) { g.FillEllipse(&red, Rect(2, 2, 14, 12)); }),
              Filled(13, Rect(2, 2, 14, 12)));
}

TEST_F(GdiplusShapes, OutlinesTheLeftArrowAndLeavesItsStrip)
{
    CRect box(0, 0, 36, 30);
    const std::string got = Outlined(17, &box);
    // Unlike FillShape, outlining hands the head's strip back through the box.
    EXPECT_TRUE(SameRect(box, CRect(0, 0, 6, 30)));
    Pen black(Color(255, 0, 0, 0), 1.0f);
    const Point head[] = {{0, 15}, {6, 0}, {6, 30}};
    EXPECT_EQ(Reference(40,
                        [&](Graphics& g) {
                            // The shaft is the middle third of 30, rows 10 to 20, and runs from
                            // half the head's depth, x = 3, to 36: a width of 33.
                            g.DrawRectangle(&black, Rect(3, 10, 33, 10));
                            g.DrawPolygon(&black, head, 3);
                        }),
              got);
}

TEST_F(GdiplusShapes, OutlinesNothingForZeroWidthOrShapesWithoutAnOutline)
{
    const std::string blank = Canvas(40, 40).Picture();
    // Shape 2 does have a rectangle in the GDI+ layout, but it is not marked for an outline, so it
    // ends up as blank as the numbers without figures.
    for (int shape : {1, 2, 3, 25, -1}) {
        CRect box(2, 2, 30, 30);
        EXPECT_EQ(blank, Outlined(shape, &box)) << shape;
        EXPECT_TRUE(SameRect(box, CRect(2, 2, 30, 30)));
    }
    // Shape 19 is an arrow that would shrink its box, so an unchanged box shows that a width of
    // zero or less stops the call before the box is written.
    for (int width : {0, -3}) {
        CRect box(2, 2, 30, 30);
        EXPECT_EQ(blank, Outlined(19, &box, width));
        EXPECT_TRUE(SameRect(box, CRect(2, 2, 30, 30))); // nothing at all, the box included
    }
    CRect box(2, 2, 30, 30);
    // First makes sure the rings were drawn, so that the unchanged box is not merely the result of
    // doing nothing. The GDI painter leaves the inner ring's box instead.
    EXPECT_NE(blank, Outlined(14, &box));
    EXPECT_TRUE(SameRect(box, CRect(2, 2, 30, 30))); // the rings leave the box as it was
}

TEST_F(GdiplusShapes, OutlinesUseTheColourOpaqueAndTheWidth)
{
    Canvas canvas(20, 20);
    HDC dc = canvas.dc;
    CRect box(2, 2, 18, 18);
    // A COLORREF has 0 in its top byte and blue above red, while a GDI+ colour needs alpha there
    // and red above blue. Taken over unchanged, this blue would be invisible or come out red.
    DrawShapeOutline(&dc, RGB(0, 0, 255), 0, 3, 0, 0, 0, &box);
    // The pen is centred on the box's edge at x = 2, so a width of 3 covers columns 1 to 3; a
    // one-pixel pen would miss column 3.
    EXPECT_EQ(kBlue, canvas.At(2, 10));
    EXPECT_EQ(kBlue, canvas.At(3, 10)); // three pixels wide across the edge
    EXPECT_EQ(kWhite, canvas.At(10, 10));
}

} // namespace
