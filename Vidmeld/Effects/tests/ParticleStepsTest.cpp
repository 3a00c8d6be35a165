// The step functions of the bubbles and rings: a bubble moves by its step and
// turns back at the rectangle's edges; a ring sinks, drifts, grows past its
// turning line and goes once it passes its largest width.
#include "Vidmeld/Effects/ParticleEffects.h"

#include <gtest/gtest.h>

namespace particle_steps_test {

TEST(ParticleSteps, BubblesMoveByTheirStepAndTurnBackAtTheEdges)
{
    const CRect rect(0, 0, 100, 80);
    // Bubbles of size 10 (centre = corner + 5).
    const struct {
        const char* name;
        int x, y, dx, dy;
        int wantX, wantY, wantDx, wantDy;
    } cases[] = {
        {"inside", 40, 30, 3, -2, 43, 28, 3, -2},
        {"left edge", -3, 30, -4, 2, 1, 32, 4, 2},   // centre 2 - 4 < 0
        {"right edge", 92, 30, 3, 1, 89, 31, -3, 1},  // centre 97 + 3 >= 100
        {"top edge", 40, -4, 1, -2, 41, -2, 1, 2},    // centre 1 - 2 < 0
        {"bottom edge", 40, 72, -1, 4, 39, 68, -1, -4}, // centre 77 + 4 >= 80
        {"corner", 93, 73, 4, 4, 89, 69, -4, -4},
        {"last place inside", 91, 71, 3, 3, 94, 74, 3, 3}, // centre 96 + 3 = 99
    };
    std::vector<Bubble> bubbles;
    for (const auto& c : cases)
        bubbles.push_back(Bubble{0xFF8080FFu, c.x, c.y, 10, c.dx, c.dy});
    StepBubbles(bubbles, rect);
    ASSERT_EQ(std::size(cases), bubbles.size());
    for (size_t i = 0; i < bubbles.size(); ++i) {
        const auto& c = cases[i];
        const Bubble& b = bubbles[i];
        EXPECT_EQ(c.wantX, b.x) << c.name;
        EXPECT_EQ(c.wantY, b.y) << c.name;
        EXPECT_EQ(c.wantDx, b.dx) << c.name;
        EXPECT_EQ(c.wantDy, b.dy) << c.name;
        EXPECT_EQ(10, b.size) << c.name;
        EXPECT_EQ(0xFF8080FFu, b.colour) << c.name;
    }
}

TEST(ParticleSteps, RingsSinkDriftGrowAndGo)
{
    // Ring records x, y, u, v, g, a, b, f; one step with a drift of -3.
    const struct {
        const char* name;
        RingRecord ring;
        bool kept;
        int wantX, wantY, wantA, wantB;
    } cases[] = {
        {"above its line", {50, 10, 60, 20, 220, 5, 4, 30}, true, 47, 14, 5, 4},
        {"reaches its line", {50, 16, 60, 20, 220, 5, 4, 30}, true, 47, 20, 5, 4},
        {"passes its line", {50, 17, 60, 20, 220, 5, 4, 30}, true, 47, 21, 7, 5},
        {"grows to its width", {50, 40, 60, 20, 220, 28, 9, 30}, true, 47, 44, 30, 10},
        {"grows past its width", {50, 40, 60, 20, 220, 29, 9, 30}, false, 0, 0, 0, 0},
        {"already past its width", {50, 0, 60, 20, 220, 40, 9, 30}, false, 0, 0, 0, 0},
    };
    std::vector<RingRecord> rings;
    for (const auto& c : cases)
        rings.push_back(c.ring);
    StepRings(rings, -3);
    size_t at = 0;
    for (const auto& c : cases) {
        if (!c.kept)
            continue;
        ASSERT_LT(at, rings.size()) << c.name;
        const RingRecord& r = rings[at++];
        EXPECT_EQ(c.wantX, r.x) << c.name;
        EXPECT_EQ(c.wantY, r.y) << c.name;
        EXPECT_EQ(c.wantA, r.a) << c.name;
        EXPECT_EQ(c.wantB, r.b) << c.name;
        EXPECT_EQ(c.ring.u, r.u) << c.name;
        EXPECT_EQ(c.ring.v, r.v) << c.name;
        EXPECT_EQ(c.ring.g, r.g) << c.name;
        EXPECT_EQ(c.ring.f, r.f) << c.name;
    }
    EXPECT_EQ(at, rings.size());

    // Steps repeat until every ring has grown past its width.
    for (int step = 0; step < 100 && !rings.empty(); ++step)
        StepRings(rings, 1);
    EXPECT_TRUE(rings.empty());
}

} // namespace particle_steps_test
