/*
 * Runs each image filter on an Image32 and a reference formula on a Pic holding the same pixels,
 * then compares the two, mostly for exact equality. Pictures begin as a Pic, cross to the kit
 * through kitfix::ImageOf and come back through kitfix::PicOf. For the filters that draw random
 * numbers, srand and a kitref::Lcg get the same seed, so the numbers used up can be checked as
 * well as the pixels. The noise tests also call AddNoise directly on raw bytes, once for each
 * KitLanes value, against results worked out in the test.
 */
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitNoiseLanes.h"
#include "Platform/ImageKit/tests/KitFixtures.h"
#include "Platform/ImageKit/tests/KitReference.h"

#include "Platform/Kernel/CRand.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace ImageKit;
using kitref::Pic;

namespace {

// Coordinate-coded, with alpha running down the rows.
Pic Fixture(int w, int h)
{
    Pic p(w, h);
    // Product and remainder bind before the subtraction, so alpha is 255 - (y * 3 % 256) and stays
    // within 0..255: row 0 is opaque, row 10 has 225, row 85 has 0 and row 86 starts over at 253.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = kitref::Argb(255 - y * 3 % 256, x * 4 % 256, y * 5 % 256, (x * 7 + y * 3) % 256);
    return p;
}

} // namespace

TEST(ImageKitFilters, EveryOperationFollowsTheFormulaInItsHeader)
{
    // These weights cancel to 0, so a flat area leaves nothing but the offset. Those of the blur
    // below add up to 16, which is the divisor passed with them, so a flat area keeps its level
    // there.
    const int kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    const int blurKernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    // Each case pairs a kit call with the reference call that must give the same picture. The
    // arguments differ where the kit treats a value specially: a checker of size 0 is expected to
    // equal size 1, and a blur of radius 0 to change nothing.
    struct Case {
        std::string name;
        std::function<void(Image32&)> kit;
        std::function<void(Pic&)> reference;
    } cases[] = {
        {"light", [](Image32& i) { Light(i, 80, 0); }, [](Pic& p) { kitref::Light(p, 80, 0); }},
        {"light contrast", [](Image32& i) { Light(i, -20, 60); }, [](Pic& p) { kitref::Light(p, -20, 60); }},
        {"grey", [](Image32& i) { GreyScale(i); }, [](Pic& p) { kitref::Grey(p); }},
        {"equalise", [](Image32& i) { EqualiseHistogram(i); }, [](Pic& p) { kitref::Equalise(p); }},
        {"colorize", [](Image32& i) { Colorize(i, 100, 12, 0.5f); }, [](Pic& p) { kitref::Colorize(p, 100, 12, 0.5); }},
        {"colorize 250", [](Image32& i) { Colorize(i, 250, 200, 1.0f); }, [](Pic& p) { kitref::Colorize(p, 250, 200, 1.0); }},
        {"edges", [&](Image32& i) { Convolve3x3(i, kernel, 3, -1, 255); },
         [&](Pic& p) { kitref::Convolve(p, kernel, -1, 255); }},
        {"smooth", [&](Image32& i) { Convolve3x3(i, blurKernel, 3, 16, 0); },
         [&](Pic& p) { kitref::Convolve(p, blurKernel, 16, 0); }},
        {"checker", [](Image32& i) { CheckerFill(i, 0x007C8976, 0x00FFFFFF, 16, 102); },
         [](Pic& p) { kitref::Checker(p, 0x007C8976, 0x00FFFFFF, 16, 102); }},
        {"checker size 0", [](Image32& i) { CheckerFill(i, 0x000000FF, 0x00FF0000, 0, 255); },
         [](Pic& p) { kitref::Checker(p, 0x000000FF, 0x00FF0000, 1, 255); }},
        {"blur 1", [](Image32& i) { GaussianBlur(i, 1); }, [](Pic& p) { kitref::Blur(p, 1); }},
        {"blur 32", [](Image32& i) { GaussianBlur(i, 32); }, [](Pic& p) { kitref::Blur(p, 32); }},
        {"blur 0", [](Image32& i) { GaussianBlur(i, 0); }, [](Pic&) {}},
        {"glow", [](Image32& i) { SoftGlow(i, 40, 50, 50); }, [](Pic& p) { kitref::SoftGlow(p, 40, 50, 50); }},
        {"glow 2", [](Image32& i) { SoftGlow(i, 4, 20, 10); }, [](Pic& p) { kitref::SoftGlow(p, 4, 20, 10); }},
        {"pencil", [](Image32& i) { PencilSketch(i, 3, 3); }, [](Pic& p) { kitref::Pencil(p, 3, 3); }},
        {"balance high", [](Image32& i) { ColourBalance(i, 2, -60, 0, 0, true); },
         [](Pic& p) { kitref::Balance(p, 2, -60, 0, 0); }},
        {"balance mid", [](Image32& i) { ColourBalance(i, 1, 50, 50, 80, true); },
         [](Pic& p) { kitref::Balance(p, 1, 50, 50, 80); }},
        {"balance shadows", [](Image32& i) { ColourBalance(i, 0, 100, -100, 30, true); },
         [](Pic& p) { kitref::Balance(p, 0, 100, -100, 30); }},
        {"flatten", [](Image32& i) { FlattenOnWhite(i); }, [](Pic& p) { kitref::FlattenWhite(p); }},
    };
    // The 1 x 1 and 2 x 3 pictures are smaller than a 3 x 3 kernel, so there every pixel depends
    // on how neighbours beyond the edge are treated.
    for (const Case& c : cases)
        for (auto size : {std::pair{64, 48}, std::pair{1, 1}, std::pair{2, 3}}) {
            Pic expected = Fixture(size.first, size.second);
            // The image has to be made before c.reference runs, because the reference overwrites
            // its input in place.
            Image32 image = kitfix::ImageOf(expected);
            c.kit(image);
            c.reference(expected);
            EXPECT_LE(kitref::MaxDiff(kitfix::PicOf(image), expected), 0) << c.name << " " << size.first;
        }
}

TEST(ImageKitFilters, RandomOperationsDrawFromTheThreadsGenerator)
{
    for (int n : {0, 1, 2, 10}) {
        const Pic start = Fixture(64, 48);
        Image32 image = kitfix::ImageOf(start);
        srand(77);
        RowJitter(image, n);
        Pic expected = start;
        kitref::Lcg rng(77);
        kitref::Jitter(expected, n, rng);
        EXPECT_EQ(kitfix::PicOf(image), expected) << n;
        // Matching pixels alone would not show a filter that draws a number too many or too few;
        // the next number of both generators does. Taking it here disturbs nothing, since each
        // round seeds both anew.
        EXPECT_EQ(rand(), rng.Next()) << "one number per row";
    }
    const Pic start = Fixture(64, 48);
    Image32 image = kitfix::ImageOf(start);
    // The loop above left the thread's generator somewhere in its sequence, so it is seeded again
    // to start level with the new rng.
    srand(5);
    Noise(image, 80);
    Pic expected = start;
    kitref::Lcg rng(5);
    kitref::Noise(expected, 80, rng);
    EXPECT_EQ(kitfix::PicOf(image), expected);
}

TEST(ImageKitFilters, BlendingAndReliefFollowTheirFormulas)
{
    const Pic under = Fixture(16, 12);
    Pic over(16, 12);
    // As 37 is odd, the 192 pixels get 192 different alphas, among them both ends: 0 at i = 0 and
    // 255 at i = 83 (3071 % 256). Blending is thus tried fully transparent, fully opaque and in
    // between.
    for (int i = 0; i < 16 * 12; ++i)
        over.px[size_t(i)] = kitref::Argb(i % 256 * 37 % 256, i * 11 % 256, 200, i % 7 * 30);
    Image32 target = kitfix::ImageOf(under);
    DrawOver(kitfix::ImageOf(over), target, 0, 0);
    Pic expected = under;
    for (size_t i = 0; i < expected.px.size(); ++i)
        kitref::BlendOver(over.px[i], expected.px[i]);
    EXPECT_LE(kitref::MaxDiff(kitfix::PicOf(target), expected), 0);

    // The texture is smaller than the 16 x 12 picture and 16 is no multiple of 5, so the result
    // also depends on how the formula goes on past the texture's right edge.
    Pic texture(5, 3);
    for (int i = 0; i < 15; ++i)
        texture.px[size_t(i)] = kitref::Argb(255, i * 17, 255 - i * 17, i * 5);
    Image32 relief = kitfix::ImageOf(under);
    TextureRelief(relief, kitfix::ImageOf(texture), 100);
    Pic reliefExpected = under;
    kitref::Relief(reliefExpected, texture, 100);
    EXPECT_EQ(kitfix::PicOf(relief), reliefExpected);
}

TEST(ImageKitFilters, TwirlTurnsTheCentreAndKeepsTheCorners)
{
    const Pic start = Fixture(40, 40);
    Image32 image = kitfix::ImageOf(start);
    CircleTransform(image, 2, 0, 100);
    const Pic out = kitfix::PicOf(image);
    EXPECT_EQ(out.at(0, 0), start.at(0, 0));
    EXPECT_EQ(out.at(39, 39), start.at(39, 39));
    // The corners above would also match if the filter did nothing; this rules that out. It does
    // not pin down which pixels moved or where to.
    EXPECT_NE(out, start);
    Image32 other = kitfix::ImageOf(start);
    CircleTransform(other, 5, 0, 100); // not a twirl: unchanged
    EXPECT_EQ(kitfix::PicOf(other), start);
}

TEST(ImageKitFilters, FastPathsKeepTheFormulasExactly)
{
    // Colour balance on every red and green level (blue and alpha varying),
    // in every range: the exact integer path and its halfway cases, sixteen
    // and eight pixels at a time and the five left over at each row's end.
    Pic levels(269, 256);
    // A width of 269 is 16 x 16 + 8 + 5, which gives each step size something to do. Every channel
    // repeats after 256 columns, so the last 13 columns hold the same colours as the first 13, and
    // these go through the narrower steps as well.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 269; ++x)
            levels.at(x, y) = kitref::Argb((x * 5 + y) % 256, x % 256, y, (x * 7 + y * 13) % 256);
    const int amounts[][3] = {{100, -100, 30}, {-60, 0, 0}, {50, 50, 80}, {-100, 100, -100}, {37, -11, 73}};
    for (int range = 0; range < 3; ++range)
        for (const auto& a : amounts) {
            Image32 image = kitfix::ImageOf(levels);
            ColourBalance(image, range, a[0], a[1], a[2], true);
            Pic expected = levels;
            kitref::Balance(expected, range, a[0], a[1], a[2]);
            EXPECT_EQ(kitfix::PicOf(image), expected) << range << " " << a[0] << " " << a[1] << " " << a[2];
        }
    // Blurs by the sampled kernel (sigma up to 4, fractions too) and by box
    // windows of every length: summed directly (n <= 7), by 16-bit running
    // sums, by wide running sums (n > 257) and beyond 4095.
    for (auto [w, h, radius] : {std::tuple{90, 70, 1.0f}, {90, 70, 2.0f}, {90, 70, 0.6f}, {90, 70, 3.3f},
                                {90, 70, 4.0f}, {90, 70, 4.2f}, {90, 70, 19.0f}, {90, 70, 21.0f}, {90, 70, 40.0f},
                                {60, 40, 700.0f}, {20, 15, 6200.0f}}) {
        // The last two radii far exceed their pictures, so a window there reaches past both edges
        // at every pixel.
        const Pic start = Fixture(w, h);
        Image32 image = kitfix::ImageOf(start);
        GaussianBlur(image, radius);
        Pic expected = start;
        kitref::Blur(expected, radius);
        EXPECT_EQ(kitfix::PicOf(image), expected) << "blur " << radius;
    }
    // A kernel whose sums need more than 16 bits, with a divisor.
    const int strong[9] = {100, -100, 50, 7, 200, -3, -90, 1, 60};
    const Pic start = Fixture(33, 21);
    Image32 image = kitfix::ImageOf(start);
    // The positive weights add up to 418 and the negative ones to -193, so a sum can lie anywhere
    // from -49215 to 106590 before it is divided by 7 and raised by 3. Both ends land well outside
    // 0..255 and need the clamp.
    Convolve3x3(image, strong, 3, 7, 3);
    Pic expected = start;
    kitref::Convolve(expected, strong, 7, 3);
    EXPECT_EQ(kitfix::PicOf(image), expected);
}

TEST(ImageKitFilters, FlatteningOnBlackIsDrawingOverBlack)
{
    const Pic start = Fixture(64, 48);
    Image32 image = kitfix::ImageOf(start);
    // Without this check the IsOpaque after flattening would prove little. The fixture is opaque
    // in its first row only, so looking at the first pixels is not enough to answer.
    EXPECT_FALSE(IsOpaque(image));
    FlattenOnBlack(image);
    Pic expected(64, 48);
    for (uint32_t& c : expected.px)
        c = kitref::Argb(255, 0, 0, 0);
    for (size_t i = 0; i < expected.px.size(); ++i)
        kitref::BlendOver(start.px[i], expected.px[i]);
    EXPECT_EQ(kitfix::PicOf(image), expected);
    EXPECT_TRUE(IsOpaque(image));
    // An empty image counts as opaque, as no pixel in it is translucent.
    EXPECT_TRUE(IsOpaque(Image32()));
    // Inverting an area changes blue, green and red there only.
    Image32 inverted = kitfix::ImageOf(start);
    // The area shares its pixels with the picture it is taken from: Invert works on the area, and
    // the change is then looked for in the whole. It covers columns 10 to 29 and rows 5 to 34.
    Image32 area = AreaOf(inverted, 10, 5, 20, 30);
    Invert(area);
    Pic flipped = start;
    for (int y = 5; y < 35; ++y)
        for (int x = 10; x < 30; ++x) {
            const uint32_t c = start.at(x, y);
            flipped.at(x, y) = kitref::Argb(kitref::A(c), 255 - kitref::R(c), 255 - kitref::G(c), 255 - kitref::B(c));
        }
    EXPECT_EQ(kitfix::PicOf(inverted), flipped);
    // Areas are cut to the picture. Column 70 lies beyond the width of 64, so nothing remains;
    // columns -3 to 6 leave 0 to 6, seven wide, and rows 40 to 59 leave 40 to 47, eight high.
    EXPECT_TRUE(AreaOf(image, 70, 0, 5, 5).IsEmpty());
    EXPECT_EQ(AreaOf(image, -3, 40, 10, 20).Width(), 7);
    EXPECT_EQ(AreaOf(image, -3, 40, 10, 20).Height(), 8);
}

TEST(ImageKitFilters, NoiseLanesGiveEveryLevelsRemainderAndClamp)
{
    // Blue 0 and green 255 keep n whole: n = blue + green - 255. Every draw
    // at every level in the widest lanes, at a few in the others (the
    // divisions are the same).
    std::vector<int> draws(RAND_MAX + 1);
    for (int r = 0; r <= RAND_MAX; ++r)
        draws[size_t(r)] = r;
    for (KitLanes lanes : {KitLanes::Widest, KitLanes::Avx2, KitLanes::Plain}) {
        for (int level = 1; level <= 255; ++level) {
            // The other lanes run at levels 1, 51, 101, 151, 201, 251, 254 and 255 only.
            if (lanes != KitLanes::Widest && level % 50 != 1 && level < 254)
                continue;
            std::vector<BYTE> pixels(4 * draws.size());
            std::vector<int> expected(draws.size()), noise(draws.size());
            for (size_t i = 0; i < draws.size(); ++i) {
                pixels[4 * i + 1] = 255, pixels[4 * i + 2] = 128, pixels[4 * i + 3] = 77;
                // The remainder has 2 * level + 1 values, centred on 0 by taking off the level. At
                // level 25 a draw of 100 gives 100 % 51 = 49, hence a noise of 24.
                expected[i] = draws[i] % (2 * level + 1) - level;
            }
            AddNoise(pixels.data(), draws.data(), draws.size(), level, lanes);
            // Results are gathered first and asserted once per level, rather than once for each
            // draw.
            bool clamped = true;
            for (size_t i = 0; i < draws.size(); ++i) {
                const BYTE* p = &pixels[4 * i];
                // Only one of the two channels can move. A noise of -20 leaves blue clamped at 0
                // and takes green to 235, and 0 + 235 - 255 = -20; a noise of 30 makes blue 30 and
                // leaves green at 255.
                noise[i] = p[0] + p[1] - 255;
                clamped = clamped && p[2] == std::clamp(128 + noise[i], 0, 255) && p[3] == 77;
            }
            ASSERT_EQ(noise, expected) << "lanes " << int(lanes) << " level " << level;
            ASSERT_TRUE(clamped) << "lanes " << int(lanes) << " level " << level;
        }
    }
}

TEST(ImageKitFilters, NoiseOverEveryWidthIsTheCallsLoopAndLeavesTheirState)
{
    // Rows of every width around the vectors' steps, each lane against the
    // pixel loop; then whole pictures against the reference, the generator
    // left where one rand() a pixel leaves it.
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    for (size_t n : {127, 128, 129, 1920})
        counts.push_back(n);
    kitref::Lcg bytes(3);
    for (KitLanes lanes : {KitLanes::Widest, KitLanes::Avx2, KitLanes::Plain}) {
        for (int level : {1, 25, 254, 255}) {
            for (size_t count : counts) {
                // The 64 bytes after the last pixel belong to the comparison too, so a vector step
                // that writes past count pixels shows up. With a count of 0 nothing at all may
                // change.
                std::vector<BYTE> pixels(4 * count + 64), expected;
                // About one byte in four is forced to 0 or 255, so that the clamps at both ends
                // are met often.
                for (BYTE& b : pixels)
                    b = BYTE(bytes.Next() % 4 == 0 ? (bytes.Next() & 1) * 255 : bytes.Next());
                std::vector<int> draws(count);
                for (int& d : draws)
                    d = bytes.Next();
                expected = pixels;
                // One draw serves blue, green and red of a pixel alike; the fourth byte is left
                // out and must stay as it was.
                for (size_t i = 0; i < count; ++i)
                    for (int c = 0; c < 3; ++c)
                        expected[4 * i + size_t(c)] =
                            BYTE(std::clamp(expected[4 * i + size_t(c)] + draws[i] % (2 * level + 1) - level, 0, 255));
                AddNoise(pixels.data(), draws.data(), count, level, lanes);
                ASSERT_EQ(pixels, expected) << "lanes " << int(lanes) << " level " << level << " count " << count;
            }
        }
    }
    // Width, height, level and seed. The seeds include both ends of the unsigned range, and the
    // widths leave different remainders at a row's end.
    for (const auto& [w, h, level, seed] :
         {std::tuple{1, 3, 1, 1u}, {17, 5, 25, 0u}, {67, 4, 255, 42u}, {1920, 2, 25, 0xFFFFFFFFu}}) {
        const Pic start = Fixture(w, h);
        Image32 image = kitfix::ImageOf(start);
        srand(seed);
        Noise(image, level);
        Pic expected = start;
        kitref::Lcg rng(seed);
        kitref::Noise(expected, level, rng);
        EXPECT_EQ(kitfix::PicOf(image), expected) << w << " x " << h;
        EXPECT_EQ(rand(), rng.Next()) << w << " x " << h << ": the state after";
    }
}
