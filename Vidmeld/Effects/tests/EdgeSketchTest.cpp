#include "Vidmeld/Effects/DisplayParticle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of width x height whose channel values come from a function of (x, y, channel).
template <typename F>
std::vector<BYTE> MakePicture(int width, int height, F value)
{
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<BYTE>(value(x, y, c));
    return pixels;
}

BYTE At(const std::vector<BYTE>& pixels, int width, int x, int y, int c)
{
    return pixels[(static_cast<size_t>(y) * width + x) * 3 + c];
}

} // namespace

TEST(EdgeSketchTest, FlatPictureBecomesWhite)
{
    auto pixels = MakePicture(5, 4, [](int, int, int c) { return 40 + 50 * c; });
    CDisplayParticle filter;
    EXPECT_FALSE(filter.m_bBlend);
    filter.ProcessRgb(5, 4, pixels.data());
    for (BYTE b : pixels)
        EXPECT_EQ(b, 255);
}

TEST(EdgeSketchTest, VerticalStepIsBlackAndBordersFollowTheBlendFlag)
{
    const int w = 6, h = 5;
    // Channel 0 steps from 0 to 255 between columns 2 and 3; channel 1 is a
    // gentle ramp; channel 2 is flat at 100.
    auto make = [&] {
        return MakePicture(w, h, [](int x, int, int c) { return c == 0 ? (x < 3 ? 0 : 255) : c == 1 ? 10 * x : 100; });
    };

    auto sketch = make();
    CDisplayParticle filter;
    filter.ProcessRgb(w, h, sketch.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // On the step (columns 2 and 3) gx = 1020, clamped to 255: black.
            const int expected0 = border ? 255 : (x == 2 || x == 3) ? 0 : 255;
            EXPECT_EQ(At(sketch, w, x, y, 0), expected0) << x << "," << y;
            // A ramp of 10 per column: gx = 4 * 20 = 80 inside.
            EXPECT_EQ(At(sketch, w, x, y, 1), border ? 255 : 255 - 80) << x << "," << y;
            EXPECT_EQ(At(sketch, w, x, y, 2), 255);
        }

    auto blend = make();
    filter.m_bBlend = TRUE;
    filter.ProcessRgb(w, h, blend.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const int input0 = x < 3 ? 0 : 255;
            const int strength0 = border ? 0 : (x == 2 || x == 3) ? 255 : 0;
            EXPECT_EQ(At(blend, w, x, y, 0), static_cast<int>(0.5 * strength0 + 0.5 * input0)) << x << "," << y;
            EXPECT_EQ(At(blend, w, x, y, 1), static_cast<int>(0.5 * (border ? 0 : 80) + 0.5 * 10 * x));
            EXPECT_EQ(At(blend, w, x, y, 2), 50);
        }
}

TEST(EdgeSketchTest, DiagonalStrengthIsTruncatedSquareRoot)
{
    // A single bright pixel in the middle of a 3 x 3 channel: the centre has
    // gx = gy = 0, so only a 1-pixel-wide picture interior exists.
    ImagePlane input;
    input.m_nRows = 3;
    input.m_nCols = 3;
    input.m_pBytes = new BYTE[9]{0, 0, 10, 0, 0, 10, 0, 10, 10};
    ImagePlane output;
    CDisplayParticle filter;
    filter.FilterPlane(input, output);
    ASSERT_EQ(output.m_nRows, 3);
    ASSERT_EQ(output.m_nCols, 3);
    // gx = 10 + 20 + 10 = 40, gy = 10 - 10 - 20 = -20 at the centre: sqrt(2000) = 44.7.
    EXPECT_EQ(output.m_pBytes[4], 255 - 44);
    EXPECT_EQ(output.m_pBytes[0], 255);
}
