// Drawing: the pixels of aliased figures, untouched pixels kept exactly,
// images copied exactly, clipping, compositing, recolouring, brushes, text,
// and drawing on a GDI device context.
#include "Platform/GdiPlus/tests/TestSupport.h"

#include <cmath>

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

// Draws small scenes through Graphics and compares the resulting pixels with expected ones. For
// the aliased figures a table pairs a drawing function with rows of characters: the parameterised
// test runs the function on a fresh 10 x 7 bitmap, and Picture turns the result into the same kind
// of rows. The other tests read single pixels, or set measured boxes, paths and regions against
// known values. Comparisons with this opaque red are exact, so a blended or half-covered pixel
// does not count as ink.
constexpr ARGB kInk = 0xFFFF0000;

// The pixels of a bitmap as rows of '#' (the ink colour) and '.' (anything else).
std::vector<std::string> Picture(Bitmap& bitmap)
{
    std::vector<std::string> rows;
    for (UINT y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (UINT x = 0; x < bitmap.GetWidth(); ++x)
            row += PixelAt(bitmap, x, y) == kInk ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The drawing is a plain function pointer, so the lambdas in the table can capture nothing; they
// reach the brush and pen through Ink and InkPen. The rows must be 7 strings of 10 characters to
// match the bitmap of the test.
struct Figure {
    const char* name;
    void (*draw)(Graphics& g);
    std::vector<std::string> pixels;
};

class AliasedFigure : public ::testing::TestWithParam<Figure> {};

TEST_P(AliasedFigure, CoversTheSamePixelsAsGdiPlus)
{
    // A new bitmap is all zero, so pixels the figure leaves alone read as '.'; the Graphics keeps
    // its default smoothing mode, which is none.
    Bitmap bitmap(10, 7, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    GetParam().draw(g);
    EXPECT_EQ(GetParam().pixels, Picture(bitmap)) << GetParam().name;
}

// Created on the first call and shared from then on. Figures must not alter it, or later ones
// would be drawn differently.
SolidBrush& Ink()
{
    static SolidBrush brush{Color(kInk)};
    return brush;
}

Pen& InkPen()
{
    static Pen pen{Color(kInk), 1};
    return pen;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AliasedFigure,
    ::testing::Values(
        // Fills cover x .. x + w - 1 and y .. y + h - 1.
        Figure{"fill rectangle", [](Graphics& g) { g.FillRectangle(&Ink(), 1, 1, 4, 3); },
               {"..........", ".####.....", ".####.....", ".####.....", "..........", "..........",
                ".........."}},
        // Outlines of a one-pixel pen cover one more column and row.
        Figure{"draw rectangle", [](Graphics& g) { g.DrawRectangle(&InkPen(), 1, 1, 4, 3); },
               {"..........", ".#####....", ".#...#....", ".#...#....", ".#####....", "..........",
                ".........."}},
        // Lines include both end points.
        Figure{"horizontal line", [](Graphics& g) { g.DrawLine(&InkPen(), 2, 3, 7, 3); },
               {"..........", "..........", "..........", "..######..", "..........", "..........",
                ".........."}},
        Figure{"vertical line", [](Graphics& g) { g.DrawLine(&InkPen(), 4, 1, 4, 5); },
               {"..........", "....#.....", "....#.....", "....#.....", "....#.....", "....#.....",
                ".........."}},
        // Shape 7 of the shape painters: a triangle pointing down; each row
        // covers the centres from its left edge up to, not including, its right.
        Figure{"triangle",
               [](Graphics& g) {
                   // The left edge is at 1 + 4y/6 and the right one at 9 - 4y/6. Row 1 runs from
                   // 1.67 to 8.33 and covers columns 2 to 8; row 3 runs from 3 to 7 and covers 3
                   // to 6; in row 6 the edges meet and nothing is drawn.
                   Point points[3] = {Point(1, 0), Point(9, 0), Point(5, 6)};
                   g.FillPolygon(&Ink(), points, 3);
               },
               {".########.", "..#######.", "...#####..", "...####...", "....###...", ".....#....",
                ".........."}},
        Figure{"world transform",
               [](Graphics& g) {
                   // Later calls are applied to the figure first: the 2 x 1 rectangle is doubled
                   // to 4 x 2 and then moved, covering columns 2 to 5 and rows 1 and 2. In the
                   // other order it would start at (4, 2).
                   g.TranslateTransform(2, 1);
                   g.ScaleTransform(2, 2);
                   g.FillRectangle(&Ink(), 0, 0, 2, 1);
               },
               {"..........", "..####....", "..####....", "..........", "..........", "..........",
                ".........."}},
        // Pixel edges on whole coordinates: centres at 1.5, 2.5 and 3.5 are inside.
        Figure{"half pixel offset",
               [](Graphics& g) {
                   // The rectangle ends at x 4.5 and y 3.5, on the centres of column 4 and row 3.
                   // Centres on the right and lower edges are left out, so three columns and two
                   // rows are filled.
                   g.SetPixelOffsetMode(PixelOffsetModeHalf);
                   g.FillRectangle(&Ink(), 1.5f, 1.5f, 3.0f, 2.0f);
               },
               {"..........", ".###......", ".###......", "..........", "..........", "..........",
                ".........."}},
        Figure{"rectangle clip",
               [](Graphics& g) {
                   g.SetClip(Rect(3, 2, 4, 2));
                   g.FillRectangle(&Ink(), 0, 0, 10, 7);
               },
               {"..........", "..........", "...####...", "...####...", "..........", "..........",
                ".........."}},
        Figure{"excluded clip",
               [](Graphics& g) {
                   // SetClip replaces the clip and ExcludeClip cuts from the current one, so the
                   // order matters: columns 1 to 8 of rows 1 to 5 remain, less columns 3 to 6 of
                   // rows 2 to 4.
                   g.SetClip(Rect(1, 1, 8, 5));
                   g.ExcludeClip(Rect(3, 2, 4, 3));
                   g.FillRectangle(&Ink(), 0, 0, 10, 7);
               },
               {"..........", ".########.", ".##....##.", ".##....##.", ".##....##.", ".########.",
                ".........."}}),
    [](const ::testing::TestParamInfo<Figure>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique, so a figure's name may hold nothing else besides the spaces replaced here: "fill
        // rectangle" becomes fill_rectangle.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(Drawing, PixelsOutsideTheFigureKeepTheirExactValues)
{
    // Translucent pixels do not survive a trip through premultiplied form;
    // only the pixels a drawing changes may go through it.
    auto picture = TestPicture(30, 20, PixelFormat32bppARGB, true);
    std::unique_ptr<Bitmap> before(picture->Clone(Rect(0, 0, 30, 20), PixelFormatDontCare));
    Graphics g(picture.get());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    SolidBrush brush(Color(128, 0, 0, 255));
    g.FillEllipse(&brush, 5, 5, 10, 8);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The ellipse spans x 5 to 15 and y 5 to 13; one more pixel on each side is left
            // unchecked for softened edges.
            bool far = x < 4 || x > 16 || y < 4 || y > 14;
            if (far) {
                EXPECT_EQ(PixelAt(*before, x, y), PixelAt(*picture, x, y)) << x << "," << y;
            }
            changed += PixelAt(*before, x, y) != PixelAt(*picture, x, y);
        }
    EXPECT_GT(changed, 40);
}

// A single segment is drawn in a smaller box than a figure with joins: its
// caps still come out whole, as the same segment drawn through a middle
// point (a straight join) draws them, for every cap, width and turn, on an
// opaque picture (drawn in place) and a translucent one (drawn in a copy
// of the box).
TEST(Drawing, SingleLinesKeepTheirWholeCaps)
{
    const LineCap caps[] = {LineCapFlat, LineCapSquare, LineCapRound, LineCapTriangle};
    for (LineCap cap : caps)
        for (REAL width : {1.0f, 3.0f, 20.0f, 41.0f})
            for (PointF end : {PointF(90, 20), PointF(20, 90), PointF(75, 75), PointF(80, 35)})
                for (int kind = 0; kind < 4; ++kind) {
                    const bool smooth = kind % 2;
                    const BYTE ground = kind / 2 ? 200 : 255;
                    auto draw = [&](bool throughMiddle) {
                        auto picture = std::make_unique<Bitmap>(110, 110, PixelFormat32bppARGB);
                        Graphics g(picture.get());
                        g.Clear(Color(ground, 255, 255, 255));
                        g.SetSmoothingMode(smooth ? SmoothingModeAntiAlias : SmoothingModeNone);
                        Pen pen(Color(kInk), width);
                        pen.SetLineCap(cap, cap, DashCapFlat);
                        // The middle is an exact binary fraction for these ends, such as (48.5,
                        // 49.5) for (75, 75), so it lies on the segment and the join adds no bend.
                        const PointF start(22, 24), middle((start.X + end.X) / 2, (start.Y + end.Y) / 2);
                        if (throughMiddle) {
                            const PointF points[] = {start, middle, end};
                            g.DrawLines(&pen, points, 3);
                        } else {
                            g.DrawLine(&pen, start, end);
                        }
                        // With smoothing, only pixels of full ink are compared; softened edge
                        // pixels count as '.' in both pictures.
                        return Picture(*picture);
                    };
                    EXPECT_EQ(draw(true), draw(false)) << "cap " << cap << ", width " << width << ", to " << end.X
                                                       << "," << end.Y << (smooth ? ", smooth" : "")
                                                       << ", ground alpha " << int(ground);
                }
}

TEST(Drawing, UnscaledImagesAreCopiedExactlyAndSourceCopyReplaces)
{
    auto source = TestPicture(12, 9, PixelFormat32bppARGB, false);
    Bitmap target(20, 15, PixelFormat32bppARGB);
    Graphics g(&target);
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    ASSERT_EQ(Ok, g.DrawImage(source.get(), 3, 4, 12, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(PixelAt(*source, x, y), PixelAt(target, 3 + x, 4 + y));
    EXPECT_EQ(0u, PixelAt(target, 2, 4));
    EXPECT_EQ(0u, PixelAt(target, 15, 4));

    // A translucent picture drawn with SourceCopy replaces the pixels, alpha and all.
    auto translucent = TestPicture(12, 9, PixelFormat32bppARGB, true);
    // The target holds opaque pixels by now, so blending instead of replacing would show as an
    // alpha of 255.
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.DrawImage(translucent.get(), 3, 4, 12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            ARGB want = PixelAt(*translucent, x, y), got = PixelAt(target, 3 + x, 4 + y);
            EXPECT_EQ(want >> 24, got >> 24);
            // Premultiplied form loses precision as alpha falls: one step there is 255 / alpha in
            // the colour, about 4 at alpha 64, so fainter pixels are compared by alpha only.
            if ((want >> 24) > 64) {
                EXPECT_NEAR(double(want & 0xFF), double(got & 0xFF), 4.0);
            }
        }
}

TEST(Drawing, PartOfAnImageScaledNearestNeighbour)
{
    Bitmap source(4, 4, PixelFormat32bppARGB);
    // Red tells the column and green the row, so the 16 pixels differ and a wrong source pixel
    // shows at once.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.SetPixel(x, y, Color(BYTE(255), BYTE(x * 60), BYTE(y * 60), 0));
    Bitmap target(8, 8, PixelFormat32bppARGB);
    Graphics g(&target);
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    // Source pixels (2, 1) and (3, 1) doubled.
    ASSERT_EQ(Ok, g.DrawImage(&source, Rect(0, 0, 4, 2), 2, 1, 2, 1, UnitPixel));
    EXPECT_EQ(PixelAt(source, 2, 1), PixelAt(target, 0, 0));
    EXPECT_EQ(PixelAt(source, 2, 1), PixelAt(target, 1, 1));
    EXPECT_EQ(PixelAt(source, 3, 1), PixelAt(target, 2, 0));
    EXPECT_EQ(PixelAt(source, 3, 1), PixelAt(target, 3, 1));
    EXPECT_EQ(0u, PixelAt(target, 4, 0));
    EXPECT_EQ(0u, PixelAt(target, 0, 2));
}

TEST(Drawing, ColourKeyMakesMatchingPixelsTransparentAndMatrixRecolours)
{
    Bitmap source(3, 1, PixelFormat32bppARGB);
    source.SetPixel(0, 0, Color(255, 10, 200, 10));  // inside the key
    source.SetPixel(1, 0, Color(255, 200, 10, 10));  // outside
    source.SetPixel(2, 0, Color(255, 30, 220, 30));  // inside
    Bitmap target(3, 1, PixelFormat32bppARGB);
    Graphics g(&target);
    g.Clear(Color(255, 0, 0, 0));
    ImageAttributes key;
    // The key is a range for red, green and blue separately: up to 40, from 180 up, and up to 40.
    // The middle pixel, red 200 and green 10, fails it and is drawn.
    key.SetColorKey(Color(0, 0, 180, 0), Color(255, 40, 255, 40));
    g.DrawImage(&source, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &key);
    EXPECT_EQ(0xFF000000u, PixelAt(target, 0, 0));
    EXPECT_EQ(0xFFC80A0Au, PixelAt(target, 1, 0));
    EXPECT_EQ(0xFF000000u, PixelAt(target, 2, 0));

    // Half alpha through a colour matrix over black.
    ColorMatrix half = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
    ImageAttributes fade;
    fade.SetColorMatrix(&half);
    // The red pixel of the first drawing must go, or it would show through the half-transparent
    // one.
    g.Clear(Color(255, 0, 0, 0));
    g.DrawImage(&source, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &fade);
    EXPECT_NEAR(100.0, double(PixelAt(target, 1, 0) >> 16 & 0xFF), 1.0);
}

TEST(Drawing, LinearGradientStartsAndEndsWithItsColours)
{
    Bitmap bitmap(10, 20, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    LinearGradientBrush brush(Rect(0, 0, 10, 20), Color(255, 0, 0, 0), Color(255, 200, 200, 200),
                              LinearGradientModeVertical);
    ASSERT_EQ(Ok, g.FillRectangle(&brush, 0, 0, 10, 20));
    EXPECT_EQ(0xFF000000u, PixelAt(bitmap, 5, 0));
    ARGB last = PixelAt(bitmap, 5, 19);
    EXPECT_NEAR(190.0, double(last & 0xFF), 2.0); // 19/20 of the way
    for (int y = 1; y < 20; ++y)
        EXPECT_GE(PixelAt(bitmap, 5, y) & 0xFF, PixelAt(bitmap, 5, y - 1) & 0xFF);
    EXPECT_EQ(PixelAt(bitmap, 0, 7), PixelAt(bitmap, 9, 7));
}

TEST(Drawing, HatchAndTextureBrushesRepeatTheirCells)
{
    Bitmap bitmap(16, 16, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    HatchBrush cross(HatchStyleCross, Color(kInk), Color(255, 255, 255, 255));
    g.FillRectangle(&cross, 0, 0, 16, 16);
    // The pattern repeats after 8 pixels: columns 0 and 8 and row 8 are lines, while (3, 3) is
    // background.
    EXPECT_EQ(kInk, PixelAt(bitmap, 0, 5));
    EXPECT_EQ(kInk, PixelAt(bitmap, 8, 3));
    EXPECT_EQ(kInk, PixelAt(bitmap, 5, 8));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(bitmap, 3, 3));

    Bitmap tile(2, 2, PixelFormat32bppARGB);
    tile.SetPixel(0, 0, Color(kInk));
    TextureBrush texture(&tile);
    // Three of the four tile pixels are transparent and would let the hatch show through, so the
    // bitmap is emptied first. Afterwards (4, 6) falls on tile pixel (0, 0) and (5, 6) on (1, 0).
    g.Clear(Color(0));
    g.FillRectangle(&texture, 0, 0, 16, 16);
    EXPECT_EQ(kInk, PixelAt(bitmap, 4, 6));
    EXPECT_EQ(0u, PixelAt(bitmap, 5, 6));
}

TEST(Drawing, IndexedImagesTakeNoGraphics)
{
    Bitmap indexed(4, 4, PixelFormat8bppIndexed);
    Graphics g(&indexed);
    EXPECT_EQ(OutOfMemory, g.GetLastStatus());
    // The cast picks the Image constructor among those that take a pointer or handle.
    Graphics none(static_cast<Image*>(nullptr));
    EXPECT_EQ(InvalidParameter, none.GetLastStatus());
}

TEST(Text, DrawsInsideItsRectangleAndMeasuresWhatItDraws)
{
    Bitmap bitmap(120, 40, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    g.Clear(Color(255, 255, 255, 255));
    Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
    ASSERT_EQ(Ok, font.GetLastStatus());
    SolidBrush black(Color(255, 0, 0, 0));
    RectF box;
    ASSERT_EQ(Ok, g.MeasureString(u"Hello", -1, &font, PointF(10, 5), &box));
    EXPECT_NEAR(10.0, box.X, 0.5);
    EXPECT_GT(box.Width, 25.0f);
    EXPECT_LT(box.Width, 45.0f);
    EXPECT_GT(box.Height, 12.0f);
    ASSERT_EQ(Ok, g.DrawString(u"Hello", -1, &font, PointF(10, 5), &black));
    // Blue stands for brightness, as the picture is black on white; below 128 counts as text.
    // Faint edge pixels do not, so they may lie outside the box.
    int dark = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if ((PixelAt(bitmap, x, y) & 0xFF) < 128) {
                ++dark;
                outside += !box.Contains(REAL(x) + 0.5f, REAL(y) + 0.5f);
            }
    EXPECT_GT(dark, 20);
    EXPECT_EQ(0, outside);

    FontFamily unknown(u"No Such Face At All");
    EXPECT_EQ(FontFamilyNotFound, unknown.GetLastStatus());
    Font missing(&unknown, 10);
    EXPECT_EQ(InvalidParameter, g.DrawString(u"x", -1, &missing, PointF(0, 0), &black));
}

// Layout rectangles far wider or taller than any picture (a size from a
// damaged file) lay the text out as a very large one does.
TEST(Text, HugeLayoutRectanglesSaturate)
{
    Bitmap bitmap(200, 40, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
    ASSERT_EQ(Ok, font.GetLastStatus());
    StringFormat format;
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    const char16_t* text = u"Some words that wrap in a narrow box";
    RectF reference;
    INT referenceChars = 0, referenceLines = 0;
    // The text fits on one line here, so its box depends on the text alone and can serve as the
    // reference for larger rectangles.
    ASSERT_EQ(Ok, g.MeasureString(text, -1, &font, RectF(3, 4, 100000, 100000), &format, &reference, &referenceChars,
                                  &referenceLines));
    EXPECT_EQ(1, referenceLines);
    // 3.0e9 is beyond a signed 32-bit integer, and 3.4e38 is close to the greatest float; a plain
    // conversion to such an integer would be undefined for all three.
    for (REAL huge : {3.0e9f, 1.0e30f, 3.4e38f}) {
        SCOPED_TRACE(huge);
        RectF box;
        INT chars = 0, lines = 0;
        ASSERT_EQ(Ok, g.MeasureString(text, -1, &font, RectF(3, 4, huge, huge), &format, &box, &chars, &lines));
        EXPECT_EQ(referenceLines, lines);
        EXPECT_EQ(referenceChars, chars);
        EXPECT_NEAR(reference.X, box.X, 0.01);
        EXPECT_NEAR(reference.Width, box.Width, 0.01);
        SolidBrush black(Color(255, 0, 0, 0));
        EXPECT_EQ(Ok, g.DrawString(text, -1, &font, RectF(3, 4, huge, huge), &format, &black));
    }
}

// Em sizes past any screen (a size from a damaged file) are held at the
// greatest one: laid out and drawn as it is.
TEST(Text, HugeEmSizesAreHeldAtTheGreatest)
{
    Bitmap bitmap(60, 40, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    SolidBrush black(Color(255, 0, 0, 0));
    // Gives the measured box for one em size and also draws the text. The rectangle reaches past
    // the 60 x 40 bitmap on every side (-5 to 65 and -5 to 45), and only the status of the drawing
    // is checked.
    const auto measured = [&](REAL em) {
        Font font(u"Arial", em, FontStyleRegular, UnitPixel);
        EXPECT_EQ(Ok, font.GetLastStatus());
        RectF box;
        EXPECT_EQ(Ok, g.MeasureString(u"Wg", -1, &font, PointF(0, 0), &box));
        EXPECT_EQ(Ok, g.DrawString(u"Wg", -1, &font, RectF(-5, -5, 70, 50), nullptr, &black));
        return box;
    };
    const RectF greatest = measured(10000);
    EXPECT_GT(greatest.Height, 9000);
    EXPECT_LT(measured(1000).Height, greatest.Height);
    // These must give the box of size 10000, the limit; infinity goes the same way as the finite
    // sizes.
    for (REAL em : {1.0e5f, 1.0e9f, 3.4e38f, INFINITY}) {
        SCOPED_TRACE(em);
        const RectF box = measured(em);
        EXPECT_FLOAT_EQ(greatest.Width, box.Width);
        EXPECT_FLOAT_EQ(greatest.Height, box.Height);
    }
}

// Wrapped lines break at spaces: a word that does not fit the rest of a
// line moves whole to the next; only a word wider than the whole line is
// broken between its characters.
TEST(Text, WrappingKeepsWordsWhole)
{
    Bitmap bitmap(300, 100, PixelFormat32bppARGB);
    Graphics g(&bitmap);
    Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
    ASSERT_EQ(Ok, font.GetLastStatus());
    RectF first, whole;
    ASSERT_EQ(Ok, g.MeasureString(u"Our software", -1, &font, PointF(0, 0), &first));
    ASSERT_EQ(Ok, g.MeasureString(u"Our software strongly", -1, &font, PointF(0, 0), &whole));
    // Halfway between the two widths there is room for the first two words but not for the third,
    // whatever the exact metrics of the font.
    const REAL width = (first.Width + whole.Width) / 2;
    RectF box;
    INT chars = 0, lines = 0;
    ASSERT_EQ(Ok, g.MeasureString(u"Our software strongly", -1, &font, RectF(0, 0, width, 100), nullptr, &box, &chars,
                                  &lines));
    EXPECT_EQ(2, lines);
    EXPECT_LE(box.Width, first.Width + 1); // the first line ends after "software"

    RectF narrow;
    ASSERT_EQ(Ok, g.MeasureString(u"Incomprehensibilities", -1, &font, RectF(0, 0, 40, 100), nullptr, &narrow, &chars,
                                  &lines));
    EXPECT_GT(lines, 1);
    EXPECT_LE(narrow.Width, 40.5f);
}

TEST(Text, StringOutlinesFillLikeText)
{
    GraphicsPath path;
    FontFamily family(u"Times New Roman");
    // The letter becomes an outer and an inner outline; under the path's default alternate fill
    // mode the inner one cuts the hole.
    ASSERT_EQ(Ok, path.AddString(u"O", -1, &family, FontStyleBold, 30, PointF(0, 0), nullptr));
    ASSERT_GT(path.GetPointCount(), 8);
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_GT(bounds.Height, 15.0f);
    // The ring of the O: its middle is outside, its stroke inside.
    PointF middle(bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2);
    EXPECT_FALSE(path.IsVisible(middle));
    EXPECT_TRUE(path.IsVisible(PointF(bounds.X + 2, middle.Y)));
}

TEST(Regions, CombinationsAnswerPointTests)
{
    // The operations act in turn on the region so far: the hole spans 2 to 5 in both directions,
    // and the circle of radius 5 around (25, 5) is added afterwards.
    Region region(Rect(0, 0, 10, 10));
    region.Exclude(Rect(2, 2, 3, 3));
    GraphicsPath circle;
    circle.AddEllipse(20, 0, 10, 10);
    region.Union(&circle);
    EXPECT_TRUE(region.IsVisible(1, 1));
    EXPECT_FALSE(region.IsVisible(3, 3));
    EXPECT_TRUE(region.IsVisible(25, 5));
    // This point is in the circle's bounding box but about 6.4 from its centre, so a union with
    // the box instead of the circle would fail here.
    EXPECT_FALSE(region.IsVisible(20.5f, 0.5f));
    Rect bounds;
    region.GetBounds(&bounds, nullptr);
    EXPECT_EQ(0, bounds.X);
    EXPECT_EQ(30, bounds.Width);
    Region xored(Rect(0, 0, 4, 4));
    xored.Xor(Rect(2, 2, 4, 4));
    EXPECT_FALSE(xored.IsVisible(3, 3));
    EXPECT_TRUE(xored.IsVisible(5, 5));
    Region empty(Rect(0, 0, 4, 4));
    empty.Intersect(Rect(10, 10, 4, 4));
    EXPECT_TRUE(empty.IsEmpty(nullptr));
}

TEST(DeviceContext, DrawsOnTheSelectedBitmapInsideTheContextClip)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 12;
    info.bmiHeader.biHeight = 8; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, section);
    HGDIOBJ old = SelectObject(dc, section);
    // Right and bottom edges are excluded, so the region covers columns 2 to 5 and rows 1 to 4.
    // SelectClipRgn works on a copy, so the region can be deleted at once.
    HRGN clip = CreateRectRgn(2, 1, 6, 5);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    {
        // The block ends the life of the Graphics before GDI itself changes the clip and reads the
        // pixels.
        Graphics g(dc);
        ASSERT_EQ(Ok, g.GetLastStatus());
        SolidBrush red(Color(255, 255, 0, 0));
        g.FillRectangle(&red, 0, 0, 12, 8);
    }
    SelectClipRgn(dc, nullptr); // GetPixel reads only inside the clip
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            // A new DIB section starts out zeroed, hence black where the clip kept the fill away.
            EXPECT_EQ(inside ? RGB(255, 0, 0) : RGB(0, 0, 0), GetPixel(dc, x, y)) << x << "," << y;
        }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}

} // namespace
