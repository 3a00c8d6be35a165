// Regions, their combinations and painting, and paths turned into regions.
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

namespace {

// The pixels of a region as a picture: '#' inside, '.' outside.
std::string RegionPicture(HRGN region, int width, int height)
{
    // Line breaks go between rows and not after the last one, so the result compares equal to what
    // Rows builds from the same lines.
    std::string out;
    for (int y = 0; y < height; ++y) {
        if (y)
            out += '\n';
        for (int x = 0; x < width; ++x)
            out += PtInRegion(region, x, y) ? '#' : '.';
    }
    return out;
}

// One combining mode with both of its expected results: kind is the value CombineRgn returns, rows
// is the picture of the result on a 6 x 4 grid.
struct CombineCase {
    int mode;
    int kind;
    const char* rows[4];
};

TEST(RegionTest, CombinesInEveryMode)
{
    // The region a covers columns 0-3 of rows 0-1 and b covers columns 2-5 of rows 1-2, so they
    // share columns 2-3 of row 1. That overlap is one rectangle, hence SIMPLEREGION for RGN_AND.
    // RGN_COPY takes a alone and gives a rectangle too, while the other three shapes need several
    // rectangles.
    const CombineCase cases[] = {
        {RGN_AND, SIMPLEREGION, {"......", "..##..", "......", "......"}},
        {RGN_OR, COMPLEXREGION, {"####..", "######", "..####", "......"}},
        {RGN_XOR, COMPLEXREGION, {"####..", "##..##", "..####", "......"}},
        {RGN_DIFF, COMPLEXREGION, {"####..", "##....", "......", "......"}},
        {RGN_COPY, SIMPLEREGION, {"####..", "####..", "......", "......"}},
    };
    HRGN a = CreateRectRgn(0, 0, 4, 2);
    HRGN b = CreateRectRgn(2, 1, 6, 3);
    for (const CombineCase& c : cases) {
        // CombineRgn writes into a region that must already exist, so an empty one is made first
        // and its content is replaced.
        HRGN result = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.kind) << c.mode;
        EXPECT_EQ(RegionPicture(result, 6, 4), Rows({c.rows[0], c.rows[1], c.rows[2], c.rows[3]})) << c.mode;
        DeleteObject(result);
    }
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // Taking a region away from itself leaves nothing, which is reported as NULLREGION and is
    // still a success. A missing second source is a failure for RGN_AND and answers ERROR.
    EXPECT_EQ(CombineRgn(empty, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(empty, a, nullptr, RGN_AND), ERROR);
    for (HRGN r : {a, b, empty})
        DeleteObject(r);
}

TEST(RegionTest, BoxesOffsetsAndEquality)
{
    HRGN a = CreateRectRgn(5, 4, 1, 1); // corners in any order
    RECT box;
    // The corners come back sorted, with right and bottom one past the last pixel: columns 1-4 and
    // rows 1-3 are inside.
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_TRUE(PtInRegion(a, 4, 3));
    EXPECT_FALSE(PtInRegion(a, 5, 3)); // right edge excluded
    // Moving (1, 1, 5, 4) by (-1, 2) gives (0, 3, 4, 6), exactly the rectangle b is built from.
    OffsetRgn(a, -1, 2);
    HRGN b = CreateRectRgn(0, 3, 4, 6);
    EXPECT_TRUE(EqualRgn(a, b));
    // The first rectangle shares column 3 of row 5 with b. The second starts at column 4 and ends
    // at row 3, so it meets b at a corner point and has no pixel in common with it.
    RECT inside{3, 5, 10, 10}, outside{4, 0, 10, 3};
    EXPECT_TRUE(RectInRegion(b, &inside));
    EXPECT_FALSE(RectInRegion(b, &outside));
    // The union of two rectangles that do not touch has to keep both, which gives the region data
    // a known count of 2.
    HRGN two = CreateRectRgn(0, 0, 0, 0);
    HRGN far = CreateRectRgn(10, 10, 12, 12);
    CombineRgn(two, b, far, RGN_OR);
    // With a null buffer the call answers the size needed, here the header and two rectangles. The
    // second call then fills a buffer of that size.
    EXPECT_EQ(GetRegionData(two, 0, nullptr), sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    std::vector<char> buffer(GetRegionData(two, 0, nullptr));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    ASSERT_NE(GetRegionData(two, DWORD(buffer.size()), data), 0u);
    EXPECT_EQ(data->rdh.nCount, 2u);
    // The bound spans both parts, so its right edge is that of the far rectangle.
    EXPECT_EQ(data->rdh.rcBound.right, 12);
    for (HRGN r : {a, b, two, far})
        DeleteObject(r);
}

TEST(RegionTest, ShapedRegionsMatchTheFilledFigures)
{
    HRGN ellipse = CreateEllipticRgn(0, 0, 5, 5);
    EXPECT_EQ(RegionPicture(ellipse, 5, 5), Rows({".###.", "#####", "#####", "#####", ".###."}));
    HRGN round = CreateRoundRectRgn(0, 0, 6, 4, 4, 4);
    EXPECT_EQ(RegionPicture(round, 6, 4), Rows({".####.", "######", "######", ".####."}));
    // A pixel belongs to the region when its centre lies inside the outline. On the slanted edge x
    // + y = 4, so pixel (2, 0) with its centre at (2.5, 0.5) is in, and (3, 0) with its centre at
    // (3.5, 0.5) lies on the edge and is out.
    POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN polygon = CreatePolygonRgn(triangle, 3, ALTERNATE);
    EXPECT_EQ(RegionPicture(polygon, 4, 4), Rows({"###.", "##..", "#...", "...."}));
    // A five-pointed star: the centre is inside only under the winding rule.
    POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alternate, 10, 10));
    EXPECT_TRUE(PtInRegion(winding, 10, 10));
    // The tip of the star is enclosed once, so it is inside under the alternate rule as well. This
    // shows that the missing centre above is a hole and not an empty region.
    EXPECT_TRUE(PtInRegion(alternate, 10, 3));
    for (HRGN r : {ellipse, round, polygon, alternate, winding})
        DeleteObject(r);
}

TEST(RegionTest, PaintingRegions)
{
    Canvas canvas(7, 5);
    HRGN region = CreateRectRgn(1, 1, 6, 4);
    HBRUSH red = CreateSolidBrush(kRed);
    FillRgn(canvas.dc, region, red);
    // The frame is drawn inside the region, over the fill, so it must come second. It takes the
    // outer ring and leaves three red pixels in the middle row.
    FrameRgn(canvas.dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
    EXPECT_EQ(canvas.Picture(), Rows({".......", ".#####.", ".#rrr#.", ".#####.", "......."}));
    InvertRgn(canvas.dc, region);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    // Regions painted on a context are in logical coordinates.
    canvas.Fill(kWhite);
    // The origin moves drawing one pixel to the right: region columns 1-5 land on device columns
    // 2-6, the last of the canvas.
    SetViewportOrgEx(canvas.dc, 1, 0, nullptr);
    HGDIOBJ old = SelectObject(canvas.dc, red);
    PaintRgn(canvas.dc, region);
    EXPECT_EQ(canvas.Picture(), Rows({".......", "..rrrrr", "..rrrrr", "..rrrrr", "......."}));
    // The brush is taken out of the context before it is deleted, since a selected object must not
    // be destroyed.
    SelectObject(canvas.dc, old);
    DeleteObject(red);
    DeleteObject(region);
}

TEST(PathTest, PathsBecomeRegionsFillsAndClips)
{
    Canvas canvas(6, 6);
    // Between BeginPath and EndPath the figure calls are recorded and paint nothing. The path can
    // be used once EndPath has closed the bracket.
    BeginPath(canvas.dc);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 4, 0);
    LineTo(canvas.dc, 0, 4);
    CloseFigure(canvas.dc);
    EndPath(canvas.dc);
    HRGN fromPath = PathToRegion(canvas.dc);
    ASSERT_NE(fromPath, nullptr);
    POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN polygon = CreatePolygonRgn(triangle, 3, ALTERNATE);
    EXPECT_TRUE(EqualRgn(fromPath, polygon));
    EXPECT_EQ(PathToRegion(canvas.dc), nullptr); // the path is used up

    // A rectangle in a path runs through its edge pixels: its inside is a
    // pixel smaller than the figure.
    BeginPath(canvas.dc);
    Rectangle(canvas.dc, 1, 1, 5, 5);
    EndPath(canvas.dc);
    EXPECT_EQ(canvas.Picture(), Rows({"......", "......", "......", "......", "......", "......"}));
    // The path becomes the clip, and RGN_COPY replaces whatever clip was there. The edges run
    // through pixels 1 and 4, so columns and rows 1-3 pass, and filling the whole canvas shows
    // them as a 3 x 3 block.
    SelectClipPath(canvas.dc, RGN_COPY);
    RECT all{0, 0, 6, 6};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Picture(), Rows({"......", ".###..", ".###..", ".###..", "......", "......"}));
    // A null region removes the clip. Left in place, it would cut off the outline drawn below at
    // columns and rows 0 and 4.
    SelectClipRgn(canvas.dc, nullptr);

    canvas.Fill(kWhite);
    PenAndBrush tools(canvas.dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    BeginPath(canvas.dc);
    POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    Polygon(canvas.dc, square, 4);
    EndPath(canvas.dc);
    // The fill covers columns and rows 0-3 and the outline runs through 0 and 4, so a 3 x 3 red
    // block remains inside a 5 x 5 frame.
    StrokeAndFillPath(canvas.dc);
    EXPECT_EQ(canvas.Picture(), Rows({"#####.", "#rrr#.", "#rrr#.", "#rrr#.", "#####.", "......"}));
    DeleteObject(fromPath);
    DeleteObject(polygon);
}

} // namespace
