// Graph data out of a 100 x 50 picture (kit rows from the bottom): the
// exact text of one column's curve, a single pixel, the logarithmic X axis,
// the exact colour match, the strict threshold, no curve, and the messages
// for logarithmic ranges not above 0.
#include "Vidmeld/CxImageDlg/GraphDataExtraction.h"

#include <gtest/gtest.h>

namespace {

ImageKit::KitImage White()
{
    ImageKit::KitImage picture;
    picture.Create(100, 50, 24);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.SetPixelColor(x, y, RGBQUAD{255, 255, 255, 0});
    return picture;
}

TEST(GraphDataExtractionTest, OneColumnOfCurve)
{
    ImageKit::KitImage picture = White();
    for (int y = 10; y <= 20; ++y)
        picture.SetPixelColor(0, y, RGBQUAD{0, 0, 0, 0});
    const GraphData data = ExtractGraphData(picture, GraphDataSettings{});
    EXPECT_EQ(data.text, "x\tymin\tymax\tyavg\r\n0.000000\t20.000000\t40.000000\t30.000000\r\n");
    EXPECT_EQ(data.points, 1);

    // One pixel: equal lowest and highest; only the outputs asked for.
    picture.SetPixelColor(50, 7, RGBQUAD{0, 0, 0, 0});
    GraphDataSettings settings;
    settings.outAverage = 0;
    const GraphData two = ExtractGraphData(picture, settings);
    EXPECT_EQ(two.points, 2);
    EXPECT_NE(two.text.find("\r\n50.000000\t14.000000\t14.000000\r\n"), std::string::npos) << two.text;
    EXPECT_EQ(two.text.rfind("x\tymin\tymax\r\n", 0), 0u);

    // Logarithmic X from 1 to 100: column 50 maps to 10.
    settings.logX = 1;
    settings.xMin = 1;
    settings.xMax = 100;
    EXPECT_NE(ExtractGraphData(picture, settings).text.find("\r\n10.000000\t"), std::string::npos);
}

TEST(GraphDataExtractionTest, DetectionIsExactAndStrict)
{
    ImageKit::KitImage picture = White();
    picture.SetPixelColor(3, 5, RGBQUAD{0, 0, 200, 0});   // red 200
    picture.SetPixelColor(4, 5, RGBQUAD{0, 0, 201, 0});   // one step off
    picture.SetPixelColor(6, 5, RGBQUAD{199, 199, 199, 0}); // grey 199
    picture.SetPixelColor(7, 5, RGBQUAD{200, 200, 200, 0}); // grey 200: not below
    GraphDataSettings colour;
    colour.grayMode = 0;
    colour.matchColour = RGB(200, 0, 0);
    const GraphData matched = ExtractGraphData(picture, colour);
    EXPECT_EQ(matched.points, 1);
    EXPECT_NE(matched.text.find("\r\n3.000000\t"), std::string::npos);

    GraphDataSettings grey;
    const GraphData below = ExtractGraphData(picture, grey);
    // Columns 3 and 4 (grey 59 and 60) and 6 (199), not 7 (200).
    EXPECT_EQ(below.points, 3);
    EXPECT_EQ(below.text.find("\r\n7.000000"), std::string::npos);

    const GraphData none = ExtractGraphData(White(), grey);
    EXPECT_EQ(none.text, "x\tymin\tymax\tyavg\r\n");
    EXPECT_EQ(none.points, 0);

    GraphDataSettings logs;
    EXPECT_EQ(GraphRangeError(logs), nullptr);
    logs.logX = 1;
    EXPECT_STREQ(GraphRangeError(logs), "Logarithmic X axis must have both Xmin and Xmax greater than zero\n(values "
                                        "are real, not logarithimic. Example: use '0.01', not '-2')");
    logs.logX = 0;
    logs.logY = 1;
    logs.yMin = -2;
    EXPECT_STREQ(GraphRangeError(logs), "Logarithmic Y axis must have both Ymin and Ymax greater than zero\n(values "
                                        "are real, not logarithimic. Example: use '0.01', not '-2')");
}

} // namespace
