// Drawing under world transforms: a table of matrices (identity, turns,
// a turn about a point, a shear) against the test's own mapping of the
// figures' points; inverting pens that undo themselves; resetting and
// combining transforms; text and blits that refuse to turn.
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

// Stripes writes kSize * kSize pixels, so the canvas it is given must have this side length.
constexpr int kSize = 100;

// The matrix that turns by `degrees` (clockwise on the screen) about
// (cx, cy) and moves that point to (tx, ty).
XFORM Turn(double degrees, double cx, double cy, double tx, double ty)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    // XFORM maps row vectors: x' = x * eM11 + y * eM21 + eDx. The offset is the target minus the
    // turned centre. For 30 degrees about (30, 30) the turned centre is (10.98, 40.98), so eDx =
    // 39.02 and eDy = 9.02 bring it to (50, 50).
    return XFORM{FLOAT(c), FLOAT(s), FLOAT(-s), FLOAT(c), FLOAT(tx - (cx * c - cy * s)), FLOAT(ty - (cx * s + cy * c))};
}

struct MatrixCase {
    const char* name;
    XFORM xform;
    // True for each row of kMatrices but the identity, the shear included: it selects the edge
    // rule for boxes and ellipses and does not mean a rotation.
    bool turns;
};

inline void PrintTo(const MatrixCase& c, std::ostream* out) { *out << c.name; }

const MatrixCase kMatrices[] = {
    {"identity", XFORM{1, 0, 0, 1, 0, 0}, false},
    {"30 degrees", Turn(30, 30, 30, 50, 50), true},
    {"90 degrees", Turn(90, 30, 30, 50, 50), true},
    {"-45 degrees about a point", Turn(-45, 40, 40, 40, 40), true},
    {"shear", XFORM{1, 0, 0.5f, 1, 10, 5}, true},
};

class TransformTable : public ::testing::TestWithParam<MatrixCase> {
protected:
    void SetUp() override
    {
        // SetGraphicsMode returns the previous mode. The advanced mode has to come first, since
        // SetWorldTransform fails in compatible mode; a failed ASSERT here keeps the test body
        // from running.
        ASSERT_EQ(SetGraphicsMode(canvas.dc, GM_ADVANCED), GM_COMPATIBLE);
        ASSERT_TRUE(SetWorldTransform(canvas.dc, &GetParam().xform));
    }
    // The test's own mapping: the matrix, then rounding to the nearest pixel.
    POINT Map(double x, double y) const
    {
        const XFORM& m = GetParam().xform;
        // std::lround rounds halves away from zero. Under the shear (20, 25) gives x = 20 + 12.5 +
        // 10 = 42.5, so the pixel is 43, and y = 30.
        return POINT{LONG(std::lround(x * m.eM11 + y * m.eM21 + m.eDx)),
                     LONG(std::lround(x * m.eM12 + y * m.eM22 + m.eDy))};
    }
    COLORREF At(POINT p) const { return canvas.At(p.x, p.y); }
    int Count(COLORREF color) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += canvas.At(x, y) == color;
        return n;
    }

    Canvas canvas{kSize, kSize};
};

TEST_P(TransformTable, LineRunsFromItsMappedStartAndLeavesOutItsEnd)
{
    MoveToEx(canvas.dc, 20, 25, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, 42, 33));
    // Under the 90 degree matrix x' = 80 - y and y' = x + 20, so the line runs from (55, 40) to
    // (47, 62): 8 across and 22 down, hence 22 black pixels with the end left out.
    const POINT a = Map(20, 25), b = Map(42, 33);
    EXPECT_EQ(At(a), kBlack);
    EXPECT_EQ(At(b), kWhite);
    // One pixel per step along the longer axis, each next to the segment.
    EXPECT_EQ(Count(kBlack), std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)));
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (canvas.At(x, y) == kBlack) {
                // The cross product of the segment with the pixel's offset from a, divided by the
                // length, is the pixel's distance from the line through a and b.
                const double across = std::abs(double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x)) / length;
                EXPECT_LE(across, 1.0) << x << "," << y;
            }
}

TEST_P(TransformTable, PolygonOutlinesItsMappedCornersAndFillsInside)
{
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    const POINT corners[3] = {{20, 20}, {44, 24}, {26, 44}};
    ASSERT_TRUE(Polygon(canvas.dc, corners, 3));
    for (const POINT& c : corners)
        EXPECT_EQ(At(Map(c.x, c.y)), kBlack) << c.x << "," << c.y;
    // (30, 29) lies next to the triangle's centroid (30, 29.33). An invertible matrix keeps inside
    // points inside, so the same probe serves each case.
    EXPECT_EQ(At(Map(30, 29)), kRed);
    EXPECT_EQ(At(Map(12, 12)), kWhite);
}

TEST_P(TransformTable, RectangleCornersAndInside)
{
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    ASSERT_TRUE(Rectangle(canvas.dc, 20, 22, 44, 38));
    // A turned box runs through its mapped corners; an unturned one keeps
    // the compatible pixels (right and bottom edges excluded).
    const int r = GetParam().turns ? 44 : 43, b = GetParam().turns ? 38 : 37;
    for (POINT c : {POINT{20, 22}, POINT{r, 22}, POINT{r, b}, POINT{20, b}})
        EXPECT_EQ(At(Map(c.x, c.y)), kBlack) << c.x << "," << c.y;
    EXPECT_EQ(At(Map(32, 30)), kRed);
    EXPECT_EQ(At(Map(32, 15)), kWhite);
}

TEST_P(TransformTable, EllipseReachesItsMappedAxesAndFillsItsCentre)
{
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    ASSERT_TRUE(Ellipse(canvas.dc, 16, 20, 48, 40));
    const int r = GetParam().turns ? 48 : 47, b = GetParam().turns ? 40 : 39;
    for (POINT end : {POINT{r, 30}, POINT{32, 20}, POINT{16, 30}, POINT{32, b}})
        EXPECT_EQ(At(Map(end.x, end.y)), kBlack) << end.x << "," << end.y;
    EXPECT_EQ(At(Map(32, 30)), kRed);
    // The box's corners lie outside the ellipse.
    EXPECT_EQ(At(Map(17, 21)), kWhite);
}

TEST_P(TransformTable, PointsMapBothWays)
{
    POINT p{37, 21};
    ASSERT_TRUE(LPtoDP(canvas.dc, &p, 1));
    const POINT mapped = Map(37, 21);
    EXPECT_EQ(p.x, mapped.x);
    EXPECT_EQ(p.y, mapped.y);
    ASSERT_TRUE(DPtoLP(canvas.dc, &p, 1));
    // The way back starts from a rounded pixel and can miss by one: the shear takes x to 57.5,
    // stored as 58, and the inverse then gives 37.5.
    EXPECT_NEAR(p.x, 37, 1);
    EXPECT_NEAR(p.y, 21, 1);
}

INSTANTIATE_TEST_SUITE_P(Matrices, TransformTable, ::testing::ValuesIn(kMatrices));

// A picture of bytes that differ from pixel to pixel.
void Stripes(Canvas& canvas)
{
    // The product wraps modulo 2^32, as unsigned arithmetic does. The multiplier is odd, so the
    // low 24 bits differ for each of the 10000 pixels, and a pixel overwritten with another's
    // value would show up.
    for (int i = 0; i < kSize * kSize; ++i)
        canvas.pixels[i] = DWORD(i * 2654435761u) & 0x00FFFFFF;
}

TEST(WorldTransformTest, DashedTurnedFrameDrawnTwiceInNotXorLeavesEveryByte)
{
    Canvas canvas(kSize, kSize);
    Stripes(canvas);
    const std::vector<DWORD> before(canvas.pixels, canvas.pixels + kSize * kSize);
    SetGraphicsMode(canvas.dc, GM_ADVANCED);
    const XFORM turn = Turn(30, 50, 50, 50, 50);
    ASSERT_TRUE(SetWorldTransform(canvas.dc, &turn));
    // This mode stores ~(pen ^ pixel), which is its own inverse: a byte of 0x12 under a pen byte
    // of 0x00 becomes 0xED and then 0x12 again. Both drawings must hit the same pixels with the
    // same dash phase for that to hold.
    SetROP2(canvas.dc, R2_NOTXORPEN);
    PenAndBrush tools(canvas.dc, CreatePen(PS_DASH, 1, kBlue), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    auto frame = [&] {
        // The frame as four lines, a handle square and an outlined box.
        MoveToEx(canvas.dc, 20, 30, nullptr);
        LineTo(canvas.dc, 80, 30);
        LineTo(canvas.dc, 80, 70);
        LineTo(canvas.dc, 20, 70);
        LineTo(canvas.dc, 20, 30);
        Rectangle(canvas.dc, 76, 66, 84, 74);
        Ellipse(canvas.dc, 40, 40, 60, 60);
    };
    frame();
    EXPECT_NE(std::memcmp(before.data(), canvas.pixels, before.size() * 4), 0) << "the frame shows";
    frame();
    EXPECT_EQ(std::memcmp(before.data(), canvas.pixels, before.size() * 4), 0) << "the second drawing erased it";
}

TEST(WorldTransformTest, PenKeepsItsDeviceWidthUnderAScale)
{
    Canvas canvas(40, 40);
    SetGraphicsMode(canvas.dc, GM_ADVANCED);
    const XFORM scaleAndTurn{0, 3, -3, 0, 30, 5}; // 90 degrees and three times larger
    ASSERT_TRUE(SetWorldTransform(canvas.dc, &scaleAndTurn));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 5, 0); // device (30, 5) down to (30, 20)
    for (int y = 5; y < 20; ++y) {
        EXPECT_EQ(canvas.At(30, y), kBlack) << y;
        // White neighbours show a line one pixel wide; a pen that grew three times with the
        // transform would reach into these columns.
        EXPECT_EQ(canvas.At(29, y), kWhite) << y;
        EXPECT_EQ(canvas.At(31, y), kWhite) << y;
    }
}

TEST(WorldTransformTest, IdentityResetsAndMultipliesOnEitherSide)
{
    Canvas canvas(20, 20);
    const XFORM turn = Turn(90, 0, 0, 0, 0), shift{1, 0, 0, 1, 10, 0};
    EXPECT_FALSE(SetWorldTransform(canvas.dc, &turn)) << "compatible mode has no world transform";
    SetGraphicsMode(canvas.dc, GM_ADVANCED);
    // The determinant is 1 * 4 - 2 * 2 = 0, so this matrix has no inverse.
    const XFORM singular{1, 2, 2, 4, 0, 0};
    EXPECT_FALSE(SetWorldTransform(canvas.dc, &singular));

    auto origin = [&] {
        POINT p{0, 0};
        LPtoDP(canvas.dc, &p, 1);
        return p;
    };
    ASSERT_TRUE(SetWorldTransform(canvas.dc, &turn));
    ASSERT_TRUE(ModifyWorldTransform(canvas.dc, &shift, MWT_LEFTMULTIPLY)); // shift, then turn
    // The shift takes the origin to (10, 0), and the quarter turn, x' = -y and y' = x, takes that
    // to (0, 10).
    EXPECT_EQ(origin().x, 0);
    EXPECT_EQ(origin().y, 10);
    ASSERT_TRUE(SetWorldTransform(canvas.dc, &turn));
    ASSERT_TRUE(ModifyWorldTransform(canvas.dc, &shift, MWT_RIGHTMULTIPLY)); // turn, then shift
    EXPECT_EQ(origin().x, 10);
    EXPECT_EQ(origin().y, 0);
    EXPECT_EQ(SetGraphicsMode(canvas.dc, GM_COMPATIBLE), 0) << "refused while the transform turns";

    // MWT_IDENTITY ignores the matrix pointer, so null will do. The reset has to come before the
    // mode change, which is refused while the transform is not the identity.
    ASSERT_TRUE(ModifyWorldTransform(canvas.dc, nullptr, MWT_IDENTITY));
    XFORM now{};
    ASSERT_TRUE(GetWorldTransform(canvas.dc, &now));
    EXPECT_EQ(now.eM11, 1);
    EXPECT_EQ(now.eM12, 0);
    EXPECT_EQ(now.eM21, 0);
    EXPECT_EQ(now.eM22, 1);
    EXPECT_EQ(now.eDx, 0);
    EXPECT_EQ(now.eDy, 0);
    EXPECT_EQ(SetGraphicsMode(canvas.dc, GM_COMPATIBLE), GM_ADVANCED);
    MoveToEx(canvas.dc, 2, 3, nullptr);
    LineTo(canvas.dc, 6, 3);
    EXPECT_EQ(canvas.At(2, 3), kBlack);
    EXPECT_EQ(canvas.At(5, 3), kBlack);
    EXPECT_EQ(canvas.At(6, 3), kWhite);

    XFORM combined{};
    ASSERT_TRUE(CombineTransform(&combined, &shift, &turn));
    // The cosine of 90 degrees comes out near 6e-17 instead of 0, so eDx needs an absolute
    // tolerance; EXPECT_FLOAT_EQ allows just a few units in the last place.
    EXPECT_NEAR(combined.eDx, 0, 1e-5);
    EXPECT_FLOAT_EQ(combined.eDy, 10);
}

TEST(WorldTransformTest, TextAndBlitsRefuseToTurnWhileBoxesAndPathsTurn)
{
    Canvas canvas(kSize, kSize), source(10, 10, kRed);
    SetGraphicsMode(canvas.dc, GM_ADVANCED);
    const XFORM turn = Turn(45, 50, 50, 50, 50);
    ASSERT_TRUE(SetWorldTransform(canvas.dc, &turn));
    // Taken before the refused calls, so the comparison after them also catches a call that draws
    // something and then reports failure.
    const std::vector<DWORD> before(canvas.pixels, canvas.pixels + kSize * kSize);
    EXPECT_FALSE(TextOutA(canvas.dc, 10, 10, "Turned", 6));
    RECT box{10, 10, 60, 30};
    EXPECT_EQ(DrawTextA(canvas.dc, "Turned", -1, &box, DT_LEFT), 0);
    EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 10, 10, source.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 10, 10, BLACKNESS));
    EXPECT_FALSE(StretchBlt(source.dc, 0, 0, 10, 10, canvas.dc, 0, 0, 10, 10, SRCCOPY)) << "a turned source";
    EXPECT_EQ(std::memcmp(before.data(), canvas.pixels, before.size() * 4), 0);

    // A filled box turns: the diamond of a square turned by 45 degrees.
    RECT square{40, 40, 60, 60};
    HBRUSH red = CreateSolidBrush(kRed);
    ASSERT_TRUE(FillRect(canvas.dc, &square, red));
    DeleteObject(red);
    // Half the diagonal is 14.1, so the top corner reaches y = 35.9 and (50, 37) is inside. (41,
    // 41) lies 12.7 from the centre in a direction where the turned square ends at 10.
    EXPECT_EQ(canvas.At(50, 50), kRed);
    EXPECT_EQ(canvas.At(50, 37), kRed) << "a corner turned up";
    EXPECT_EQ(canvas.At(41, 41), kWhite) << "the square's own corner";

    // A path maps every point: its region is the turned square.
    ASSERT_TRUE(BeginPath(canvas.dc));
    // Between BeginPath and EndPath the rectangle is recorded, not drawn.
    Rectangle(canvas.dc, 40, 40, 60, 60);
    ASSERT_TRUE(EndPath(canvas.dc));
    HRGN region = PathToRegion(canvas.dc);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(PtInRegion(region, 50, 37));
    EXPECT_FALSE(PtInRegion(region, 41, 41));
    RECT bounds;
    GetRgnBox(region, &bounds);
    EXPECT_NEAR(bounds.top, 50 - 14, 1);
    EXPECT_NEAR(bounds.bottom, 50 + 15, 1);
    DeleteObject(region);
}

} // namespace
