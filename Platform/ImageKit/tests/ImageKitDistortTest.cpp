// The kit's distortions against the naive versions of DistortReference.h,
// and the properties the formulas promise.
#include "Platform/ImageKit/ImageKitDistort.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/tests/FilterReference.h"

#include "Platform/Kernel/CRand.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kitref;

namespace {

// Coordinate-coded, with alpha running down the rows.
Pic DistortCoded(int w, int h)
{
    // Red tells the column for the first 64 columns and green tells the row, since 5 y doesn't
    // repeat modulo 256 within 256 rows. A pixel taken from a wrong place therefore shows up as a
    // wrong colour. In wider pictures blue separates columns that are 64 apart.
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = Argb(255 - y * 3 % 256, x * 4 % 256, y * 5 % 256, (x * 7 + y * 3) % 256);
    return p;
}

// Runs a kit operation on a picture in place (a Pic's pixels have the
// kit's memory layout).
Pic Apply(Pic p, const std::function<void(ImageKit::Image32&)>& op)
{
    // The view works directly on p's pixels, so op's changes are in p when it is returned. p is a
    // copy of the argument, which leaves the caller's picture untouched for the reference to start
    // from.
    ImageKit::Image32 view(reinterpret_cast<BYTE*>(p.px.data()), p.w, p.h, p.w * 4);
    op(view);
    return p;
}

} // namespace

TEST(ImageKitDistort, EveryOperationMatchesItsFormula)
{
    // Pairs a kit call with the naive function that should give the same picture. The parameters
    // may differ on purpose: bend asks the kit for depth 300 and the reference for 100, tiles pass
    // 1, 0, -90 against 2, 1, -45, and 100.7 stands against 100, so limits and the dropped
    // fraction are tested too. The skew gains are float literals on both sides, because 0.1f
    // widened to double is not 0.1.
    struct Case {
        std::string name;
        std::function<void(ImageKit::Image32&)> kit;
        std::function<Pic(const Pic&)> reference;
    };
    const Case cases[] = {
        {"punch", [](auto& i) { ImageKit::PunchTransform(i, 0); }, [](const Pic& p) { return Punch(p, 0); }},
        {"punch r10", [](auto& i) { ImageKit::PunchTransform(i, 10); }, [](const Pic& p) { return Punch(p, 10); }},
        {"cylinder", [](auto& i) { ImageKit::CylinderTransform(i, 0); }, [](const Pic& p) { return Cylinder(p, 0); }},
        {"cylinder r100", [](auto& i) { ImageKit::CylinderTransform(i, 100); }, [](const Pic& p) { return Cylinder(p, 100); }},
        {"any 2", [](auto& i) { ImageKit::CircleTransformAny(i, 2, 0, 100.7f); }, [](const Pic& p) { return Twirl(p, 0, 100); }},
        {"any 5", [](auto& i) { ImageKit::CircleTransformAny(i, 5, 0, 100); }, [](const Pic& p) { return p; }},
        {"any 1", [](auto& i) { ImageKit::CircleTransformAny(i, 1, 0, 100); }, [](const Pic& p) { return Pinch(p); }},
        {"any 4", [](auto& i) { ImageKit::CircleTransformAny(i, 4, 0, 1); }, [](const Pic& p) { return Bathroom(p, 1); }},
        {"bathroom 3", [](auto& i) { ImageKit::BathroomTransform(i, 0, 3); }, [](const Pic& p) { return Bathroom(p, 3); }},
        {"skew", [](auto& i) { ImageKit::Skew(i, 0.1f, -0.1f, 0, 0, false); },
         [](const Pic& p) { return SkewOf(p, 0.1f, -0.1f, 0, 0, false); }},
        {"skew bilinear", [](auto& i) { ImageKit::Skew(i, 0.25f, 0.3f, 10, 5, true); },
         [](const Pic& p) { return SkewOf(p, 0.25f, 0.3f, 10, 5, true); }},
        {"zoom blur", [](auto& i) { ImageKit::ZoomBlur(i, 20, 3, -4); }, [](const Pic& p) { return ZoomBlurOf(p, 20, 3, -4); }},
        {"zoom blur long", [](auto& i) { ImageKit::ZoomBlur(i, 5000, 0, 0); }, [](const Pic& p) { return ZoomBlurOf(p, 5000, 0, 0); }},
        {"bend", [](auto& i) { ImageKit::CosineBend(i, 20, 20); }, [](const Pic& p) { return CosineBendOf(p, 20, 20); }},
        {"bend clamped", [](auto& i) { ImageKit::CosineBend(i, 300, 45); }, [](const Pic& p) { return CosineBendOf(p, 100, 45); }},
        {"ripple sine", [](auto& i) { ImageKit::Ripple(i, 30, 10, true); }, [](const Pic& p) { return RippleOf(p, 30, 10, true); }},
        {"ripple triangle", [](auto& i) { ImageKit::Ripple(i, 7, -90, false); }, [](const Pic& p) { return RippleOf(p, 7, -90, false); }},
        {"wave", [](auto& i) { ImageKit::Wave(i, 10, 20, 0); }, [](const Pic& p) { return WaveOf(p, 10, 20, 0); }},
        {"wave phase", [](auto& i) { ImageKit::Wave(i, 0, 3, 0.5); }, [](const Pic& p) { return WaveOf(p, 0, 3, 0.5); }},
        {"tiles", [](auto& i) { ImageKit::TileReflection(i, 20, 20, 45); }, [](const Pic& p) { return TileReflectionOf(p, 20, 20, 45); }},
        {"tiles clamped", [](auto& i) { ImageKit::TileReflection(i, 1, 0, -90); },
         [](const Pic& p) { return TileReflectionOf(p, 2, 1, -45); }},
    };
    // The sizes cover an even picture whose centre falls on a pixel, the smallest one, where the
    // edge clamps do the work, and an odd one with its centre between pixels. Comparison is exact,
    // so a single differently rounded coordinate can fail a case.
    for (const Case& c : cases)
        for (auto [w, h] : {std::pair{64, 48}, std::pair{1, 1}, std::pair{7, 13}}) {
            const Pic start = DistortCoded(w, h);
            EXPECT_EQ(Apply(start, c.kit), c.reference(start)) << c.name << " " << w << " x " << h;
        }
}

TEST(ImageKitDistort, PropertiesOfTheFormulas)
{
    const Pic start = DistortCoded(64, 48);
    // Twirl keeps the centre pixel; coefficient 0 is the identity.
    const Pic twirled = Apply(start, [](auto& i) { ImageKit::CircleTransformAny(i, 2, 0, 300); });
    // For 64 x 48 the centre is exactly (32, 24), where dx and dy are 0 and any rotation gives the
    // same point. The check that something did change guards against an operation that does
    // nothing.
    EXPECT_EQ(twirled.at(32, 24), start.at(32, 24));
    EXPECT_NE(twirled, start);
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::CircleTransformAny(i, 2, 0, 0); }), start);
    // Identities: skew without gains, zoom blur of length 0, wave of amplitude 0.
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::Skew(i, 0, 0, 5, 5, true); }), start);
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::Skew(i, 0, 0, 5, 5, false); }), start);
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::ZoomBlur(i, 0, 10, 10); }), start);
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::Wave(i, 10, 0, 1); }), start);
    // Ripple: row y is row y turned right by round(p4 sin(2 pi y / p0)).
    const Pic rippled = Apply(start, [](auto& i) { ImageKit::Ripple(i, 16, 5, true); });
    // With wavelength 16 and amplitude 5 these rows shift by 0, 5, -5 and 5: the zero, both
    // extremes, and row 4 again one wavelength later.
    for (int y : {0, 4, 12, 20}) {
        const int s = int(std::floor(5 * std::sin(2 * kPi * y / 16) + 0.5));
        // 64 is added because s can be -5, and a negative index would result for the first
        // columns.
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(rippled.at((x + s + 64) % 64, y), start.at(x, y)) << y;
    }
    // Splash takes every pixel from the block around it.
    srand(99);
    // Must directly follow the seeding: the comparison with Lcg(99) below holds only if nothing
    // else draws a number in between.
    const Pic splashed = Apply(start, [](auto& i) { ImageKit::Splash(i, 5); });
    // A looser check than the exact one below: block 5 allows offsets of -2..2, and the search
    // clamps them at the edges as the reference does. It tells a wrong reach apart from a wrong
    // random sequence.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = start.at(std::clamp(x + dx, 0, 63), std::clamp(y + dy, 0, 47)) == splashed.at(x, y);
            ASSERT_TRUE(found) << x << "," << y;
        }
    // The run-time generator's sequence decides the splash.
    Lcg rng(99);
    EXPECT_EQ(splashed, SplashOf(start, 5, rng));
    // Tile reflection clamps its parameters.
    EXPECT_EQ(Apply(start, [](auto& i) { ImageKit::TileReflection(i, 500, 99, 90); }),
              Apply(start, [](auto& i) { ImageKit::TileReflection(i, 200, 20, 45); }));
    // Punch and cylinder keep the size; their edges stay.
    const Pic punched = Apply(start, [](auto& i) { ImageKit::PunchTransform(i, 0); });
    // The corners lie 40 and about 38.6 from the centre, beyond the default radius of 24, so the
    // punch must not touch them.
    EXPECT_EQ(punched.at(0, 0), start.at(0, 0));
    EXPECT_EQ(punched.at(63, 47), start.at(63, 47));
}

TEST(ImageKitDistort, KeptMapsFollowTheSizeAndTheParameters)
{
    // Punch, twirl, wave and tile reflection keep their last map per
    // thread: another size or other parameters must make a new one.
    const Pic wide = DistortCoded(64, 48), tall = DistortCoded(48, 64);
    // The coefficient is captured by value, since the returned function is called after this one
    // has ended.
    auto twirl = [](int coefficient) {
        return [=](ImageKit::Image32& i) { ImageKit::CircleTransformAny(i, 2, 0, float(coefficient)); };
    };
    // The second round starts again with the first parameters after others have been used, so a
    // map left over from the end of the first round would be noticed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Apply(wide, twirl(100)), Twirl(wide, 0, 100));
        // Same size, other coefficient: only the parameter tells the two maps apart.
        EXPECT_EQ(Apply(wide, twirl(-250)), Twirl(wide, 0, -250));
        // 48 x 64 has as many pixels as 64 x 48, namely 3072, so a check of the map's length alone
        // would miss this change; width and height must be compared themselves.
        EXPECT_EQ(Apply(tall, twirl(-250)), Twirl(tall, 0, -250));
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::PunchTransform(i, 10); }), Punch(wide, 10));
        // From here on each pair of calls differs in a single parameter: the radius, then the
        // wave's phase, then the curvature with its sign.
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::PunchTransform(i, 0); }), Punch(wide, 0));
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::Wave(i, 10, 20, 0); }), WaveOf(wide, 10, 20, 0));
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::Wave(i, 10, 20, 0.5); }), WaveOf(wide, 10, 20, 0.5));
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::TileReflection(i, 20, 20, 45); }),
                  TileReflectionOf(wide, 20, 20, 45));
        EXPECT_EQ(Apply(wide, [](auto& i) { ImageKit::TileReflection(i, 20, -5, 45); }),
                  TileReflectionOf(wide, 20, -5, 45));
    }
    // A picture over rows wider than itself (an area of a frame) moves its
    // own pixels only.
    Pic frame = DistortCoded(80, 60);
    // The frame is changed in place below, so the old pixels are needed both to build the expected
    // area and to check the surroundings.
    const Pic before = frame;
    ImageKit::Image32 whole(reinterpret_cast<BYTE*>(frame.px.data()), frame.w, frame.h, frame.w * 4);
    // The area is 64 pixels wide but lies in rows of 80. A map index y W + x counts with W = 64,
    // so using it directly on the frame's memory would take pixels from wrong rows.
    ImageKit::Image32 area = ImageKit::AreaOf(whole, 8, 6, 64, 48);
    ImageKit::CircleTransformAny(area, 2, 0, 100);
    // The same 64 x 48 pixels packed without gaps, so that the reference twirls about the area's
    // centre and clamps at the area's edges, not the frame's.
    Pic inner(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            inner.at(x, y) = before.at(x + 8, y + 6);
    const Pic expected = Twirl(inner, 0, 100);
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            // The far bounds are exclusive: 8 + 64 = 72 and 6 + 48 = 54. Pixels outside must equal
            // the old frame, which catches writes beyond the area.
            const bool inside = x >= 8 && x < 72 && y >= 6 && y < 54;
            ASSERT_EQ(frame.at(x, y), inside ? expected.at(x - 8, y - 6) : before.at(x, y)) << x << ", " << y;
        }
}
