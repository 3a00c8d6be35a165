// Pictures for the kit image's tests: coordinate-coded and random true
// colour pictures with an alpha plane and a selection, comparisons of kit
// pixels, and reference pictures handed to and from the kit.
#pragma once

#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/tests/KitReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace kitfix {

using ImageKit::KitImage;

// Kit pixel (x, y) of a coded picture: red 10 x + 1, green 10 y + 2, blue
// 7 (x + y) + 3; alpha 100 + 10 x + y; selection 20 x + y + 1.
inline RGBQUAD CodedColour(int x, int y) { return ImageKit::Quad(10 * x + 1, 10 * y + 2, 7 * (x + y) + 3); }
inline BYTE CodedAlpha(int x, int y) { return BYTE(100 + 10 * x + y); }
inline BYTE CodedSelection(int x, int y) { return BYTE(20 * x + y + 1); }

inline KitImage Coded(int w, int h, bool alpha = true, bool selection = true)
{
    KitImage image;
    EXPECT_TRUE(image.Create(w, h, 24));
    if (alpha)
        image.AlphaCreate();
    if (selection)
        image.SelectionCreate();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image.SetPixelColor(x, y, CodedColour(x, y));
            if (alpha)
                image.AlphaRow(y)[x] = CodedAlpha(x, y);
            if (selection)
                image.SelectionRow(y)[x] = CodedSelection(x, y);
        }
    return image;
}

// A picture of smooth colour with some noise (seeded), opaque.
inline KitImage Smooth(int w, int h, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    KitImage image;
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto level = [&](int v) { return std::clamp(v + noise(random), 0, 255); };
            image.SetPixelColor(x, y,
                                ImageKit::Quad(level(255 * x / std::max(1, w - 1)), level(255 * y / std::max(1, h - 1)),
                                               level(128 + 100 * ((x + 2 * y) % 5 - 2) / 2)));
        }
    return image;
}

inline bool SameColour(RGBQUAD a, RGBQUAD b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

inline int LevelDistance(RGBQUAD a, RGBQUAD b)
{
    return std::max({std::abs(a.rgbRed - b.rgbRed), std::abs(a.rgbGreen - b.rgbGreen), std::abs(a.rgbBlue - b.rgbBlue)});
}

// A reference picture as kit pixels and back (both are B, G, R, A bytes).
inline ImageKit::Image32 ImageOf(const kitref::Pic& p)
{
    ImageKit::Image32 image(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(image.Row(y), &p.px[size_t(y) * size_t(p.w)], 4 * size_t(p.w));
    return image;
}

inline kitref::Pic PicOf(const ImageKit::Image32& image)
{
    kitref::Pic p(image.Width(), image.Height());
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.at(0, y), image.Row(y), 4 * size_t(p.w));
    return p;
}

} // namespace kitfix
