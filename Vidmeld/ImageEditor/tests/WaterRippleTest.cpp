// The water ripple's steps, blobs and renders against the test's own loops.
#include "Vidmeld/ImageEditor/WaterRipple.h"

#include "Platform/Kernel/CRand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The sides differ so that mixing up width and height shows in the results. The map has 117 cells,
// stored row by row.
constexpr int kMapW = 13, kMapH = 9;

// A fixed seed gives the same values on each call, between -spread and spread with both ends
// included.
std::vector<int> Random(size_t n, unsigned seed, int spread)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(-spread, spread);
    std::vector<int> v(n);
    for (int& x : v)
        x = level(random);
    return v;
}

// Reads the eight neighbours without a bounds check, so i must lie inside the border. The first
// such cell, 14, reads indexes 0 to 28.
int Sum8(const std::vector<int>& o, int i) { return o[i - kMapW] + o[i + kMapW] + o[i + 1] + o[i - 1] + o[i - kMapW - 1] + o[i - kMapW + 1] + o[i + kMapW - 1] + o[i + kMapW + 1]; }

// Every Field starts with the same two maps, so expectations worked out from one also hold for
// another new one.
struct Field : CWaterRipple {
    Field()
    {
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(SetSize(kMapW, kMapH));
        MapA() = Random(kMapW * kMapH, 1, 5000);
        MapB() = Random(kMapW * kMapH, 2, 5000);
    }
};

} // namespace

TEST(WaterRipple, PropagationAndSmoothingFollowTheirFormulas)
{
    for (int phase : {0, 1}) {
        Field f;
        // Phase 0 reads map B and writes map A; phase 1 does the reverse. Both are copied here,
        // before the step changes them.
        const std::vector<int> o = phase ? f.MapA() : f.MapB(), n0 = phase ? f.MapB() : f.MapA();
        std::vector<int> n = n0;
        for (int y = 1; y <= kMapH - 2; ++y)
            for (int x = 1; x <= kMapW - 2; ++x) {
                // A quarter of the neighbour sum less the cell's own earlier height, then damped
                // by 1/32, the 5 passed to Propagate. A sum of 800 and a height of 40 give 200 -
                // 40 = 160, then 160 - 5 = 155.
                const int i = y * kMapW + x, h = (Sum8(o, i) >> 2) - n[i];
                n[i] = h - (h >> 5);
            }
        f.Propagate(phase, 5);
        EXPECT_EQ(phase ? f.MapB() : f.MapA(), n);
        EXPECT_EQ(phase ? f.MapA() : f.MapB(), o) << "the old map stays";

        Field s;
        std::vector<int> m = n0;
        for (int y = 1; y <= kMapH - 2; ++y)
            for (int x = 1; x <= kMapW - 2; ++x) {
                const int i = y * kMapW + x;
                // The mean of the neighbours is averaged with the cell's own height: a sum of 800
                // and a height of 40 give (100 + 40) >> 1 = 70.
                m[i] = ((Sum8(o, i) >> 3) + m[i]) >> 1;
            }
        s.Smooth(phase);
        EXPECT_EQ(phase ? s.MapB() : s.MapA(), m);

        Field wide;
        std::vector<int> k = n0;
        // The kernel reaches two cells away, so a border two cells wide stays as it was.
        for (int y = 2; y <= kMapH - 3; ++y)
            for (int x = 2; x <= kMapW - 3; ++x) {
                const int i = y * kMapW + x;
                // The weights add up to 16 and the final shift divides by 8, so a level field
                // counts twice, as in Propagate. With 80 everywhere this gives 160 - 80 = 80, and
                // the damping by 1/8 leaves 70.
                const int h = (((o[i - kMapW - 1] + o[i - kMapW + 1] + o[i + kMapW - 1] + o[i + kMapW + 1]) +
                                2 * (o[i - kMapW] + o[i + kMapW] + o[i + 1] + o[i - 1]) +
                                ((o[i - 2 * kMapW] + o[i + 2 * kMapW] + o[i - 2] + o[i + 2]) >> 1) +
                                ((o[i - 2 * kMapW - 1] + o[i - 2 * kMapW + 1] + o[i + 2 * kMapW - 1] + o[i + 2 * kMapW + 1] +
                                  o[i - kMapW - 2] + o[i + kMapW - 2] + o[i - kMapW + 2] + o[i + kMapW + 2]) >> 2)) >> 3) - k[i];
                k[i] = h - (h >> 3);
            }
        wide.PropagateWide(phase, 3);
        EXPECT_EQ(phase ? wide.MapB() : wide.MapA(), k);
    }
}

TEST(WaterRipple, BlobsFollowTheirFormulas)
{
    CWaterRipple f;
    ASSERT_TRUE(f.SetSize(kMapW, kMapH));
    // A disc of radius 1 changes exactly one height.
    f.AddDisc(4, 4, 1, 77, 0);
    int changed = 0;
    for (int v : f.MapA())
        changed += v != 0;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f.MapA()[4 * kMapW + 4], 77);

    // The four blobs against the loops, near an edge (clipped, border kept).
    for (int kind = 0; kind < 4; ++kind)
        for (int phase : {0, 1}) {
            CWaterRipple r;
            ASSERT_TRUE(r.SetSize(kMapW, kMapH));
            // The limits clip the blob to rows 2 to 7 and columns 1 to 5. The upper limits are
            // exclusive, so a blob reaches one cell less to the right and down.
            const int x = 2, y = 6, radius = 4, height = 3000;
            std::vector<int> expected(kMapW * kMapH, 0);
            for (int dy = std::max(-radius, 1 - y); dy < std::min(radius, kMapH - y - 1); ++dy)
                for (int dx = std::max(-radius, 1 - x); dx < std::min(radius, kMapW - x - 1); ++dx) {
                    int& m = expected[(y + dy) * kMapW + x + dx];
                    const int q = dx * dx + dy * dy;
                    // The square overwrites its full range; the others add, and only where q is
                    // below 16. At the centre the disc adds 3000, the cone 4 * (3000 / 64) = 184
                    // and the cosine bump 65536 * 3000 >> 19 = 375.
                    if (kind == 1)
                        m = height;
                    else if (q < radius * radius)
                        m += kind == 0 ? height
                           : kind == 2 ? int((radius - std::sqrt(double(q))) * (height / 64))
                                       : int((long long)((std::cos(int(std::sqrt(q * double(1024 / radius) * (1024 / radius)))) + 65535) * height) >> 19);
                }
            if (kind == 0) r.AddDisc(x, y, radius, height, phase);
            if (kind == 1) r.SetSquare(x, y, radius, height, phase);
            if (kind == 2) r.AddCone(x, y, radius, height, phase);
            if (kind == 3) r.AddCosineBump(x, y, radius, height, phase);
            EXPECT_EQ(phase ? r.MapB() : r.MapA(), expected) << kind;
            EXPECT_EQ(phase ? r.MapA() : r.MapB(), std::vector<int>(kMapW * kMapH, 0)) << kind;
        }

    // Random placement draws from the thread's generator; a radius that
    // leaves no room places nothing.
    CWaterRipple r;
    ASSERT_TRUE(r.SetSize(kMapW, kMapH));
    srand(9);
    r.AddDisc(-1, -1, 2, 5, 0);
    // Seeding again replays the same two draws, x first and then y. With radius 2 the column falls
    // in 3 to 10 and the row in 3 to 6.
    srand(9);
    const int px = 2 + rand() % (kMapW - 5) + 1, py = 2 + rand() % (kMapH - 5) + 1;
    EXPECT_EQ(r.MapA()[py * kMapW + px], 5);
    CWaterRipple big;
    ASSERT_TRUE(big.SetSize(kMapW, kMapH));
    // The number of free places is the side less twice the radius less 1: 13 - 12 - 1 = 0 here and
    // 9 - 8 - 1 = 0 below, so there is nothing to draw from.
    big.AddDisc(-1, 3, 6, 5, 0);
    big.AddCosineBump(3, -1, 4, 5, 0);
    EXPECT_EQ(big.MapA(), std::vector<int>(kMapW * kMapH, 0));
    // The product is 2^32, more than 32 bits can hold. The refusal also drops the earlier size, so
    // the width is 0 and not 13.
    EXPECT_FALSE(big.SetSize(1 << 16, 1 << 16));
    EXPECT_EQ(big.Width(), 0);
}

TEST(WaterRipple, RendersShiftAndLightThePicture)
{
    const std::vector<int> source = [] {
        std::vector<int> s(kMapW * kMapH);
        for (int i = 0; i < kMapW * kMapH; ++i)
            s[i] = int(0xFF000000u | unsigned(i * 0x030507));
        return s;
    }();
    // A flat field renders the source unchanged.
    CWaterRipple flat;
    ASSERT_TRUE(flat.SetSize(kMapW, kMapH));
    std::vector<int> out = source;
    flat.m_lighting = 0;
    flat.Render(source.data(), out.data());
    EXPECT_EQ(out, source);

    for (int lit : {0, 1}) {
        Field f;
        // Heights within 40 differ by at most 80, so a read moves by up to 10 rows or columns and
        // some fall outside the picture.
        f.MapA() = Random(kMapW * kMapH, 3, 40);
        // The 7 marks pixels that must stay unwritten: the border and those whose read falls
        // outside.
        std::vector<int> expected(kMapW * kMapH, 7), got(kMapW * kMapH, 7);
        const std::vector<int>& h = f.MapA();
        for (int y = 1; y <= kMapH - 2; ++y)
            for (int x = 1; x <= kMapW - 2; ++x) {
                const int i = y * kMapW + x;
                // The slopes to the right and below, divided by 8, shift the read. A height of 20
                // with 4 to the right and 12 below gives d = 16 and reads one row down and two
                // columns right, at i + 15.
                const int d = h[i] - h[i + 1], at = i + ((h[i] - h[i + kMapW]) >> 3) * kMapW + (d >> 3);
                if (at < 1 || at > kMapW * kMapH - 1)
                    continue;
                if (!lit) {
                    expected[i] = source[at];
                    continue;
                }
                int c = 0;
                // Each colour channel is lowered by d and held within 0 to 255: 250 with d = -16
                // becomes 255. Alpha isn't carried over, so it is 0 in the lit result.
                for (int shift : {0, 8, 16})
                    c |= std::clamp((source[at] >> shift & 0xFF) - d, 0, 255) << shift;
                expected[i] = c;
            }
        f.m_lighting = lit;
        // The picture comes from map A as it stood before the step. Since h refers to that map
        // itself, the expected pixels have to be worked out before this call.
        f.Step(source.data(), got.data());
        EXPECT_EQ(got, expected) << lit;
        EXPECT_EQ(f.m_phase, 1);
    }
    flat.ClearHeightMaps();
    EXPECT_EQ(flat.MapA(), std::vector<int>(kMapW * kMapH, 0));
}
