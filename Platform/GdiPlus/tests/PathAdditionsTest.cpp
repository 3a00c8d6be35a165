// Path additions: cardinal splines (the curve through the points as
// connected Béziers) and text outlines anywhere on the canvas.
#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace Gdiplus;

TEST(CardinalCurve, BeziersThroughThePoints)
{
    const PointF points[] = {PointF(0, 0), PointF(30, 60), PointF(90, 30)};
    GraphicsPath path;
    ASSERT_EQ(path.AddCurve(points, 3), Ok);
    ASSERT_EQ(path.GetPointCount(), 7);
    std::vector<PointF> got(7);
    path.GetPathPoints(got.data(), 7);
    std::vector<BYTE> types(7);
    path.GetPathTypes(types.data(), 7);
    EXPECT_EQ(types[0], PathPointTypeStart);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(types[i] & PathPointTypePathTypeMask, PathPointTypeBezier) << i;
    // Through every point; a control point leaves a point along the chord of
    // its neighbours, a sixth of it at the default tension 0.5.
    EXPECT_TRUE(got[0].Equals(points[0]));
    EXPECT_TRUE(got[3].Equals(points[1]));
    EXPECT_TRUE(got[6].Equals(points[2]));
    EXPECT_FLOAT_EQ(got[1].X, 5);   // 0 + (30 - 0) / 6
    EXPECT_FLOAT_EQ(got[1].Y, 10);
    EXPECT_FLOAT_EQ(got[2].X, 15);  // 30 - (90 - 0) / 6
    EXPECT_FLOAT_EQ(got[2].Y, 55);  // 60 - (30 - 0) / 6
    EXPECT_FLOAT_EQ(got[4].X, 45);  // 30 + (90 - 0) / 6
    EXPECT_FLOAT_EQ(got[5].X, 80);  // 90 - (90 - 30) / 6

    GraphicsPath tooShort;
    EXPECT_EQ(tooShort.AddCurve(points, 1), InvalidParameter);
    EXPECT_EQ(tooShort.AddCurve(static_cast<const PointF*>(nullptr), 3), InvalidParameter);
}

TEST(CardinalCurve, DrawCurveStrokesThroughTheMiddlePoint)
{
    Bitmap bitmap(100, 100, PixelFormat32bppARGB);
    {
        Graphics g(&bitmap);
        g.Clear(Color(255, 255, 255, 255));
        Pen pen(Color(255, 0, 0, 0), 3);
        const Point points[] = {Point(10, 90), Point(50, 10), Point(90, 90)};
        ASSERT_EQ(g.DrawCurve(&pen, points, 3), Ok);
        EXPECT_EQ(g.DrawCurve(&pen, points, 1), InvalidParameter);
    }
    Color c;
    bitmap.GetPixel(50, 11, &c);
    EXPECT_LT(c.GetR(), 100);
    // The curve stays near its points: the middle of the chord stays clear.
    bitmap.GetPixel(50, 89, &c);
    EXPECT_EQ(c.GetR(), 255);
}

// A text's outline far from the origin is the same outline, moved.
TEST(TextPath, OutlineAnywhereOnTheCanvas)
{
    FontFamily family(u"Liberation Sans");
    ASSERT_EQ(family.GetLastStatus(), Ok);
    StringFormat format;
    format.SetLineAlignment(StringAlignmentCenter);
    GraphicsPath nearOrigin, farAway;
    ASSERT_EQ(nearOrigin.AddString(u"Hamburg", -1, &family, FontStyleRegular, 24, RectF(0, 0, 512, 36), &format), Ok);
    ASSERT_EQ(farAway.AddString(u"Hamburg", -1, &family, FontStyleRegular, 24, RectF(64, 2000, 512, 36), &format),
              Ok);
    ASSERT_GT(nearOrigin.GetPointCount(), 50);
    ASSERT_EQ(farAway.GetPointCount(), nearOrigin.GetPointCount());
    RectF a, b;
    nearOrigin.GetBounds(&a);
    farAway.GetBounds(&b);
    EXPECT_NEAR(b.X - a.X, 64, 0.01);
    EXPECT_NEAR(b.Y - a.Y, 2000, 0.01);
    EXPECT_NEAR(b.Width, a.Width, 0.01);
}

// A line to a coordinate that is not a number reaches no pixel; a curve
// through one draws without fault.
TEST(CardinalCurve, NotANumberIsSafe)
{
    Bitmap bitmap(20, 20, PixelFormat32bppARGB);
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
    Pen pen(Color(255, 0, 0, 0), 3);
    {
        Graphics g(&bitmap);
        g.DrawLine(&pen, PointF(nan, 0), PointF(10, 10));
    }
    Color c;
    bitmap.GetPixel(10, 10, &c);
    EXPECT_EQ(c.GetValue(), 0u);
    Graphics g(&bitmap);
    const PointF points[] = {PointF(0, 0), PointF(nan, nan), PointF(19, 19)};
    g.DrawCurve(&pen, points, 3);
}
