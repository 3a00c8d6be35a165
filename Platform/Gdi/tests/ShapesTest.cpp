// Pixel-exact pictures of the integer figures: right and bottom edges
// excluded, a line's last pixel left out, polygons by pixel centres.
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

namespace {

// One row of the figure table. The canvas is width x height pixels, and expected must have that
// same shape, because the whole picture is compared, background included.
struct FigureCase {
    const char* name;
    int width;
    int height;
    std::function<void(HDC)> draw;
    std::string expected;
};

// Test listings show the case by its name.
inline void PrintTo(const FigureCase& c, std::ostream* out) { *out << c.name; }

// The instantiated cases run under the suite name Figures/FigureTest, so the plain tests named
// FigureTest further down form a suite of their own.
class FigureTest : public ::testing::TestWithParam<FigureCase> {};

// Each case draws on a fresh canvas, so a mode or colour set by one figure cannot reach the next.
TEST_P(FigureTest, DrawsExactPixels)
{
    const FigureCase& c = GetParam();
    Canvas canvas(c.width, c.height);
    c.draw(canvas.dc);
    EXPECT_EQ(canvas.Picture(), c.expected) << c.name;
}

// Draws with a pen of the given style and width and a red brush.
std::function<void(HDC)> With(int penStyle, int penWidth, std::function<void(HDC)> draw)
{
    // Everything is captured by copy, because the returned function is stored in the table and
    // runs long after the arguments are gone. The pen and brush are made at draw time and stay in
    // place until the inner drawing returns.
    return [=](HDC dc) {
        PenAndBrush tools(dc, CreatePen(penStyle, penWidth, kBlack), CreateSolidBrush(kRed));
        draw(dc);
    };
}

std::function<void(HDC)> Line(int x0, int y0, int x1, int y1)
{
    // No pen is chosen here: the line takes the one already in the context, so it can stand alone
    // or be wrapped in With for another style or width.
    return [=](HDC dc) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
}

// Rectangle(1, 1, 5, 4) covers columns 1-4 and rows 1-3. A pen of width 2 straddles the edge and
// paints columns 1-2 and 6-7 of the (2, 2, 8, 7) case, where the inside-frame pen stays within
// columns 2-7. On the line from (0, 0) to (4, 2), x = 1 gives y = 0.5 and stays in row 0; drawn
// backwards the same tie goes to row 1, nearer that line's start.
const FigureCase kFigures[] = {
    {"rectangle with a one-pixel pen", 6, 5, With(PS_SOLID, 1, [](HDC dc) { Rectangle(dc, 1, 1, 5, 4); }),
     Rows({"......", ".####.", ".#rr#.", ".####.", "......"})},
    {"rectangle without a pen is a pixel smaller", 6, 5, With(PS_NULL, 1, [](HDC dc) { Rectangle(dc, 1, 1, 5, 4); }),
     Rows({"......", ".rrr..", ".rrr..", "......", "......"})},
    {"rectangle with a wide pen centred on its edge", 10, 9,
     With(PS_SOLID, 2, [](HDC dc) { Rectangle(dc, 2, 2, 8, 7); }),
     Rows({"..........", ".#######..", ".#######..", ".##rrr##..", ".##rrr##..", ".#######..", ".#######..",
           "..........", ".........."})},
    {"rectangle with an inside-frame pen", 10, 9,
     With(PS_INSIDEFRAME, 2, [](HDC dc) { Rectangle(dc, 2, 2, 8, 7); }),
     Rows({"..........", "..........", "..######..", "..######..", "..##rr##..", "..######..", "..######..",
           "..........", ".........."})},
    {"rectangle with corners given in reverse", 6, 5, With(PS_SOLID, 1, [](HDC dc) { Rectangle(dc, 5, 4, 1, 1); }),
     Rows({"......", ".####.", ".#rr#.", ".####.", "......"})},
    {"horizontal line leaves out its end", 6, 2, Line(0, 0, 4, 0), Rows({"####..", "......"})},
    {"vertical line upwards", 3, 4, Line(1, 3, 1, 0), Rows({"...", ".#.", ".#.", ".#."})},
    {"diagonal line", 4, 4, Line(0, 0, 3, 3), Rows({"#...", ".#..", "..#.", "...."})},
    {"shallow line rounds ties towards its start", 5, 3, Line(0, 0, 4, 2), Rows({"##...", "..##.", "....."})},
    {"shallow line drawn backwards", 5, 3, Line(4, 2, 0, 0), Rows({".....", ".##..", "...##"})},
    {"wide line", 6, 4, With(PS_SOLID, 2, Line(1, 2, 5, 2)), Rows({"......", "#####.", "#####.", "......"})},
    {"dotted line, gaps in the background colour", 12, 1,
     [](HDC dc) {
         // The context is in opaque mode here, so the gaps of a dotted pen are painted in the
         // background colour. Dots and gaps are three pixels long.
         SetBkColor(dc, kRed);
         PenAndBrush tools(dc, CreatePen(PS_DOT, 1, kBlack), CreateSolidBrush(kRed));
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 12, 0);
     },
     Rows({"###rrr###rrr"})},
    {"dotted line in transparent mode", 12, 1,
     [](HDC dc) {
         // The same pen in transparent mode leaves the gaps untouched, so the white canvas shows
         // through.
         SetBkMode(dc, TRANSPARENT);
         PenAndBrush tools(dc, CreatePen(PS_DOT, 1, kBlack), CreateSolidBrush(kRed));
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 12, 0);
     },
     Rows({"###...###..."})},
    {"polyline: every vertex once, the last point left out", 5, 3,
     [](HDC dc) {
         // The pen passes both inner corners without a break, and the end point (0, 2) stays
         // white. A polyline is not closed, so the left side remains open.
         POINT points[] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
         Polyline(dc, points, 4);
     },
     Rows({"####.", "...#.", ".###."})},
    {"3 x 3 ellipse is a plus", 3, 3, With(PS_SOLID, 1, [](HDC dc) { Ellipse(dc, 0, 0, 3, 3); }),
     Rows({".#.", "#r#", ".#."})},
    {"4 x 4 ellipse", 4, 4, With(PS_SOLID, 1, [](HDC dc) { Ellipse(dc, 0, 0, 4, 4); }),
     Rows({".##.", "#rr#", "#rr#", ".##."})},
    {"5 x 5 ellipse", 5, 5, With(PS_SOLID, 1, [](HDC dc) { Ellipse(dc, 0, 0, 5, 5); }),
     Rows({".###.", "#rrr#", "#rrr#", "#rrr#", ".###."})},
    {"8 x 6 ellipse", 8, 6, With(PS_SOLID, 1, [](HDC dc) { Ellipse(dc, 0, 0, 8, 6); }),
     Rows({"..####..", "##rrrr##", "#rrrrrr#", "#rrrrrr#", "##rrrr##", "..####.."})},
    {"ellipse without a pen is a pixel smaller", 5, 5, With(PS_NULL, 1, [](HDC dc) { Ellipse(dc, 0, 0, 5, 5); }),
     Rows({".rr..", "rrrr.", "rrrr.", ".rr..", "....."})},
    {"rounded rectangle", 8, 6, With(PS_SOLID, 1, [](HDC dc) { RoundRect(dc, 0, 0, 8, 6, 4, 4); }),
     Rows({".######.", "#rrrrrr#", "#rrrrrr#", "#rrrrrr#", "#rrrrrr#", ".######."})},
    {"polygon outline reaches its far vertices", 6, 6,
     With(PS_SOLID, 1,
          [](HDC dc) {
              // Polygon closes the figure itself from the last point to the first. The outline
              // therefore includes column 4 and row 4, which the fill alone would leave out.
              POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
              Polygon(dc, square, 4);
          }),
     Rows({"#####.", "#rrr#.", "#rrr#.", "#rrr#.", "#####.", "......"})},
    {"polygon fill covers pixel centres inside", 6, 4,
     With(PS_NULL, 1,
          [](HDC dc) {
              // Without a pen the fill is seen alone, and unlike a rectangle it does not shrink.
              // Pixel (2, 1) has its centre at (2.5, 1.5), exactly on the slanted edge, and is
              // left out.
              POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
              Polygon(dc, triangle, 3);
          }),
     Rows({"rrr...", "rr....", "r.....", "......"})},
};

// The last argument turns the case names into test names. GoogleTest takes letters, digits and
// underscores there and wants the names unique, so two cases must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Figures, FigureTest, ::testing::ValuesIn(kFigures),
                         [](const ::testing::TestParamInfo<FigureCase>& info) {
                             std::string name = info.param.name;
                             // "4 x 4 ellipse" becomes "4_x_4_ellipse". The cast matters because
                             // isalnum is undefined for negative values, which a plain char can
                             // hold.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Draws two 4 x 4 squares that share columns 2-3 of rows 2-3 and returns the picture. The null pen
// keeps outlines from covering the overlap under test.
std::string OverlappingSquares(int fillMode, bool reverseSecond)
{
    Canvas canvas(7, 7);
    PenAndBrush tools(canvas.dc, CreatePen(PS_NULL, 1, kBlack), CreateSolidBrush(kRed));
    SetPolyFillMode(canvas.dc, fillMode);
    POINT points[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {6, 2}, {6, 6}, {2, 6}};
    // Swapping the second and fourth corners of the second square keeps its outline and reverses
    // the direction in which it is walked.
    if (reverseSecond)
        std::swap(points[5], points[7]);
    // The eight points are split into two closed figures of four. They go through one PolyPolygon
    // call because the fill rule has to count the edges of both together.
    INT counts[] = {4, 4};
    PolyPolygon(canvas.dc, points, counts, 2);
    return canvas.Picture();
}

TEST(PolygonFillModeTest, AlternateLeavesOverlapsEmptyWindingFillsThem)
{
    // The two pictures differ in the shared 2 x 2 block alone. Walked the same way, the squares
    // give it a winding number of 2, which fills it; walked in opposite ways they give 0, which
    // leaves the hole.
    const std::string hole = Rows({"rrrr...", "rrrr...", "rr..rr.", "rr..rr.", "..rrrr.", "..rrrr.", "......."});
    const std::string full = Rows({"rrrr...", "rrrr...", "rrrrrr.", "rrrrrr.", "..rrrr.", "..rrrr.", "......."});
    EXPECT_EQ(OverlappingSquares(ALTERNATE, false), hole);
    EXPECT_EQ(OverlappingSquares(WINDING, false), full);
    // Opposite directions cancel out under the winding rule.
    EXPECT_EQ(OverlappingSquares(WINDING, true), hole);
}

// The checks form a chain: each line is drawn over the pixel the one before it left, so the order
// of the calls is part of the expected values.
TEST(RasterOpTest, BinaryOperationsCombinePenAndPixel)
{
    Canvas canvas(4, 1);
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, RGB(0x0F, 0xF0, 0x3C)), CreateSolidBrush(kRed));
    // Draws across the whole row with the given mode and returns the first pixel. The mode stays
    // set on the context, so each call has to choose its own.
    auto lineWith = [&](int rop2) {
        SetROP2(canvas.dc, rop2);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        LineTo(canvas.dc, 4, 0);
        return canvas.At(0, 0);
    };
    canvas.Fill(RGB(0x55, 0x55, 0x55));
    // Channel by channel: 0x55 ^ 0x0F = 0x5A, 0x55 ^ 0xF0 = 0xA5 and 0x55 ^ 0x3C = 0x69.
    EXPECT_EQ(lineWith(R2_XORPEN), RGB(0x5A, 0xA5, 0x69));
    EXPECT_EQ(lineWith(R2_XORPEN), RGB(0x55, 0x55, 0x55)); // twice restores
    EXPECT_EQ(lineWith(R2_NOT), RGB(0xAA, 0xAA, 0xAA));
    // The pixel is now 0xAA: 0xAA ^ 0x0F = 0xA5, inverted 0x5A. As with plain XOR, a second pass
    // brings the old pixel back.
    EXPECT_EQ(lineWith(R2_NOTXORPEN), RGB(0x5A, 0xA5, 0x69));
    EXPECT_EQ(lineWith(R2_NOTXORPEN), RGB(0xAA, 0xAA, 0xAA));
    // AND of pen and pixel: 0xAA & 0x3C = 0x28 in the last channel. The result holds no bit
    // outside the pen, so the OR that follows yields the pen colour itself.
    EXPECT_EQ(lineWith(R2_MASKPEN), RGB(0x0A, 0xA0, 0x28));
    EXPECT_EQ(lineWith(R2_MERGEPEN), RGB(0x0F, 0xF0, 0x3C));
    EXPECT_EQ(lineWith(R2_BLACK), kBlack);
    EXPECT_EQ(lineWith(R2_WHITE), kWhite);
    // The white left by the previous line stays, which shows that R2_NOP writes nothing.
    EXPECT_EQ(lineWith(R2_NOP), kWhite);
    EXPECT_EQ(lineWith(R2_COPYPEN), RGB(0x0F, 0xF0, 0x3C));
}

// A device point is the logical point minus the window origin plus the viewport origin. With both
// origins set, (1, 0) goes to (1 - 1 + 2, 0 - 0 + 1) = (2, 1).
TEST(ContextStateTest, OriginsMoveFiguresAndSaveDcRestoresThem)
{
    Canvas canvas(5, 4);
    SetViewportOrgEx(canvas.dc, 2, 1, nullptr);
    // The state is saved after the viewport origin is set and before the window origin is.
    // Restoring therefore undoes the second and keeps the first, and (1, 1) then lands on (3, 2).
    int saved = SaveDC(canvas.dc);
    SetWindowOrgEx(canvas.dc, 1, 0, nullptr);
    SetPixel(canvas.dc, 1, 0, kRed); // device (2, 1)
    RestoreDC(canvas.dc, saved);
    SetPixel(canvas.dc, 1, 1, kBlue); // device (3, 2)
    // The logical origin maps to the viewport origin, which confirms that the window origin is
    // back at zero.
    POINT p{0, 0};
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(canvas.Picture(), Rows({".....", "..r..", "...b.", "....."}));
    EXPECT_FALSE(RestoreDC(canvas.dc, saved)); // already popped
}

TEST(ContextStateTest, ClipRegionLimitsEveryDrawing)
{
    Canvas canvas(5, 4);
    HRGN clip = CreateRectRgn(1, 1, 4, 3);
    SelectClipRgn(canvas.dc, clip);
    DeleteObject(clip); // the context keeps its own copy
    // The excluded rectangle is the single pixel (2, 1). The clip is then no longer one rectangle,
    // which is why its kind is COMPLEXREGION below, although its box still has the corners of the
    // original region.
    ExcludeClipRect(canvas.dc, 2, 1, 3, 2);
    RECT all{0, 0, 5, 4};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Picture(), Rows({".....", ".#.#.", ".###.", "....."}));
    // Pixels outside the clip can be neither read nor written, even where the bitmap has them.
    // Both calls report this with CLR_INVALID.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(canvas.dc, 2, 1, kRed), CLR_INVALID);
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 3);
    // With the clip removed the same pixel reads as white, while column 5 lies outside the bitmap
    // and still fails.
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 0), CLR_INVALID);
}

TEST(BrushTest, HatchesFollowTheBackgroundMode)
{
    Canvas canvas(8, 8, kRed);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
    RECT all{0, 0, 8, 8};
    // In opaque mode the space between the hatch lines is painted in the background colour, white
    // here, so none of the red canvas is left.
    FillRect(canvas.dc, &all, hatch);
    EXPECT_EQ(canvas.Picture(), Rows({"....#...", "....#...", "....#...", "########", "....#...", "....#...",
                                      "....#...", "....#..."}));
    // The red has to be put back first, since the opaque fill covered it. In transparent mode the
    // lines alone are drawn.
    canvas.Fill(kRed);
    SetBkMode(canvas.dc, TRANSPARENT);
    FillRect(canvas.dc, &all, hatch);
    EXPECT_EQ(canvas.Picture(), Rows({"rrrr#rrr", "rrrr#rrr", "rrrr#rrr", "########", "rrrr#rrr", "rrrr#rrr",
                                      "rrrr#rrr", "rrrr#rrr"}));
    DeleteObject(hatch);
}

TEST(BrushTest, MonochromePatternsTakeTheContextColours)
{
    // The highest bit is the leftmost pixel: 0x40 starts with the bits 0, 1 and 0x80 with 1, 0.
    // The second byte of each row is padding to a WORD.
    const BYTE rows[4] = {0x40, 0, 0x80, 0}; // 2 x 2, WORD-aligned rows: bits 01, 10
    HBITMAP pattern = CreateBitmap(2, 2, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern); // the brush keeps its own copy
    Canvas canvas(4, 2);
    SetTextColor(canvas.dc, kBlue); // 0 bits
    SetBkColor(canvas.dc, kGreen);  // 1 bits
    PatBlt(canvas.dc, 0, 0, 4, 2, PATCOPY); // the default white brush
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    // The 2 x 2 pattern repeats across the 4 x 2 area. Bits 0, 1 become blue, green, so the first
    // row reads bgbg and the second is its opposite.
    PatBlt(canvas.dc, 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(canvas.Picture(), Rows({"bgbg", "gbgb"}));
    SelectObject(canvas.dc, old);
    DeleteObject(brush);
}

TEST(FigureTest, RectangleFillsOfTheWindowInterface)
{
    Canvas canvas(6, 5);
    RECT box{1, 1, 5, 4};
    HBRUSH red = CreateSolidBrush(kRed);
    // Had the XOR mode applied, red over white would have come out as (0, 255, 255) and the first
    // picture would fail.
    SetROP2(canvas.dc, R2_XORPEN); // not used by the rectangle fills
    FillRect(canvas.dc, &box, red);
    FrameRect(canvas.dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Picture(), Rows({"......", ".####.", ".#rr#.", ".####.", "......"}));
    // Every channel is inverted within the box, so the black frame turns white and the red inside
    // turns cyan.
    InvertRect(canvas.dc, &box);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 255, 255));
    DeleteObject(red);
}

TEST(FigureTest, FloodFillStopsAtTheBorderColour)
{
    Canvas canvas(7, 6);
    // The null brush leaves the inside of the rectangle unpainted, so what is red afterwards comes
    // from the flood fill.
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    Rectangle(canvas.dc, 1, 1, 6, 5);
    HBRUSH red = CreateSolidBrush(kRed);
    // FloodFill paints with the selected brush, so red must be in the context before the call. It
    // spreads from (3, 2) until it meets black and fills columns 2-4 of rows 2-3.
    HGDIOBJ old = SelectObject(canvas.dc, red);
    EXPECT_TRUE(FloodFill(canvas.dc, 3, 2, kBlack));
    EXPECT_FALSE(FloodFill(canvas.dc, 1, 1, kBlack)); // starts on the border
    EXPECT_EQ(canvas.Picture(), Rows({".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));
    // The earlier brush goes back first, which frees red for deletion while the pen and brush
    // scope is still alive.
    SelectObject(canvas.dc, old);
    DeleteObject(red);
}

TEST(FigureTest, PieFillsItsSectorOnly)
{
    Canvas canvas(11, 11);
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    // A quarter from the east to the north, counter-clockwise.
    Pie(canvas.dc, 0, 0, 11, 11, 11, 5, 5, 0);
    // The centre is (5, 5) and y grows downwards, so (7, 3) lies in the north-east quarter, (3, 7)
    // in the south-west and (3, 3) in the north-west.
    EXPECT_EQ(canvas.At(7, 3), kRed);
    EXPECT_EQ(canvas.At(3, 7), kWhite);
    EXPECT_EQ(canvas.At(3, 3), kWhite);
    EXPECT_EQ(canvas.At(5, 5), kBlack); // the centre, on both radii
    EXPECT_EQ(canvas.At(10, 5), kBlack);
    EXPECT_EQ(canvas.At(5, 0), kBlack);
    // Clockwise the same points sweep the other three quarters.
    canvas.Fill(kWhite);
    // The direction is a setting of the context and not an argument of Pie, so the same call now
    // covers the complement of the first sector.
    SetArcDirection(canvas.dc, AD_CLOCKWISE);
    Pie(canvas.dc, 0, 0, 11, 11, 11, 5, 5, 0);
    EXPECT_EQ(canvas.At(7, 3), kWhite);
    EXPECT_EQ(canvas.At(3, 7), kRed);
}

// The coordinates fit in 32 bits, but products of their differences do not: 600000000 squared is
// 3.6e17. The figures also span hundreds of millions of rows or columns, of which four are on the
// canvas.
TEST(FigureTest, HugeFiguresCostOnlyTheirVisiblePart)
{
    Canvas canvas(4, 4);
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    // The canvas lies at the middle of the ellipse, far from its outline, so fill is all that
    // shows there. The same holds for the triangle after it.
    Ellipse(canvas.dc, -100000000, -100000000, 100000000, 100000000);
    POINT triangle[] = {{-200000000, -200000000}, {200000000, -200000000}, {0, 200000000}};
    Polygon(canvas.dc, triangle, 3);
    // The line climbs one row over 600000000 columns. At x = 0 it is exactly between rows 1 and 2,
    // and the tie goes to row 1, towards its start. It is drawn last so that the fills cannot
    // cover it.
    MoveToEx(canvas.dc, -300000000, 1, nullptr);
    LineTo(canvas.dc, 300000000, 2);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(0, 1), kBlack);
}

} // namespace
