// Path-gradient brushes with interpolation colours: a radial gradient from
// the outline (position 0) to the centre point (position 1) under the
// scaling of the path's ellipse.
#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Gdiplus;

namespace {

int Channel(ARGB c, int shift) { return int(c >> shift & 0xFF); }

} // namespace

TEST(PathGradient, InterpolationColorsRunFromTheEllipseToTheCentrePoint)
{
    Bitmap canvas(80, 40, PixelFormat32bppARGB);
    Graphics graphics(&canvas);
    graphics.Clear(Color(0xFF000000));
    GraphicsPath path;
    path.AddEllipse(0, 0, 80, 40);
    PathGradientBrush brush(&path);
    ASSERT_EQ(brush.SetCenterPoint(PointF(20, 20)), Ok);
    const Color colours[3] = {Color(0xFFFF0000), Color(0xFF00FF00), Color(0xFF0000FF)};
    const REAL positions[3] = {0.0f, 0.5f, 1.0f};
    ASSERT_EQ(brush.SetInterpolationColors(colours, positions, 3), Ok);
    EXPECT_EQ(brush.GetInterpolationColorCount(), 3);
    graphics.FillEllipse(&brush, 0, 0, 80, 40);
    Color c;
    // The centre point takes position 1, the ellipse's edge position 0.
    canvas.GetPixel(20, 20, &c);
    EXPECT_GT(Channel(c.GetValue(), 0), 230);
    canvas.GetPixel(78, 20, &c);
    EXPECT_GT(Channel(c.GetValue(), 16), 200);
    // Half way from the centre point to the edge along the row: position 0.5.
    canvas.GetPixel(50, 20, &c);
    EXPECT_GT(Channel(c.GetValue(), 8), 200);
    // Under the ellipse's scaling: half way up from the centre point.
    canvas.GetPixel(20, 10, &c);
    EXPECT_GT(Channel(c.GetValue(), 8), 150);
    // Outside the ellipse nothing is drawn.
    canvas.GetPixel(1, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
}

TEST(PathGradient, InterpolationColorsRefuseBadTables)
{
    GraphicsPath path;
    path.AddEllipse(0, 0, 10, 10);
    PathGradientBrush brush(&path);
    const Color colours[2] = {Color(0xFFFF0000), Color(0xFF0000FF)};
    const REAL backwards[2] = {1.0f, 0.0f};
    const REAL fine[2] = {0.0f, 1.0f};
    EXPECT_EQ(brush.SetInterpolationColors(colours, backwards, 2), InvalidParameter);
    EXPECT_EQ(brush.SetInterpolationColors(colours, fine, 1), InvalidParameter);
    EXPECT_EQ(brush.SetInterpolationColors(nullptr, fine, 2), InvalidParameter);
    EXPECT_EQ(brush.GetInterpolationColorCount(), 0);
}
