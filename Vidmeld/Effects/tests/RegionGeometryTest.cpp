#include "Vidmeld/Effects/QorCalloutDrawing.h"
#include "Vidmeld/Effects/RegionManager.h"

#include <gtest/gtest.h>

TEST(RegionGeometryTest, RectInsideRect)
{
    const RECT outer{10, 20, 110, 220};
    EXPECT_TRUE(IsRectInsideRect(&outer, &outer));

    // One pixel beyond any edge is outside.
    const RECT beyond[] = {{9, 20, 110, 220}, {10, 19, 110, 220}, {10, 20, 111, 220}, {10, 20, 110, 221}};
    for (const RECT& inner : beyond)
        EXPECT_FALSE(IsRectInsideRect(&inner, &outer)) << inner.left << "," << inner.top;

    // Empty and inverted rectangles are judged by their coordinates.
    const RECT empty{50, 50, 50, 50};
    const RECT inverted{100, 200, 20, 30};
    const RECT invertedOutside{5, 200, 20, 30};
    EXPECT_TRUE(IsRectInsideRect(&empty, &outer));
    EXPECT_TRUE(IsRectInsideRect(&inverted, &outer));
    EXPECT_FALSE(IsRectInsideRect(&invertedOutside, &outer));
    EXPECT_FALSE(IsRectInsideRect(nullptr, &outer));
    EXPECT_FALSE(IsRectInsideRect(&outer, nullptr));
}

TEST(RegionGeometryTest, RotatePointsPutsEveryPointOnTheRayOfTheAngle)
{
    const RECT frame{0, 0, 101, 51};   // centre (50, 25): halves truncate
    struct Case {
        POINT in;
        int angle;
        POINT out;
    } cases[] = {
        {{50, 28}, 0, {53, 25}},     // distance 3
        {{53, 29}, 0, {55, 25}},     // distance 5
        {{47, 21}, 0, {55, 25}},     // the former direction is not used
        {{0, 0}, 0, {105, 25}},      // distance 55.9 truncates
        {{53, 29}, 3, {45, 25}},     // cos 3 = -0.98999, sin 3 = 0.14112
        {{50, 25}, 2, {50, 25}},     // the centre stays
    };
    for (const Case& c : cases) {
        POINT point = c.in;
        int count = 1;
        RotatePoints(&frame, &point, &count, c.angle);
        EXPECT_EQ(point.x, c.out.x) << c.in.x << "," << c.in.y << " angle " << c.angle;
        EXPECT_EQ(point.y, c.out.y) << c.in.x << "," << c.in.y << " angle " << c.angle;
    }

    // Only the first count points move.
    POINT points[2] = {{50, 28}, {50, 28}};
    int count = 1;
    RotatePoints(&frame, points, &count, 0);
    EXPECT_EQ(points[0].x, 53);
    EXPECT_EQ(points[1].x, 50);
    RotatePoints(nullptr, points, &count, 0);
    RotatePoints(&frame, points, nullptr, 0);
}
