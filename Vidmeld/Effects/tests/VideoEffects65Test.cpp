// The reference table of video effects 65 to 106: every id x its blocks x
// rectangles x fixtures against pictures computed here from the effects'
// formulas and the kit's (KitReference.h, DistortReference.h), the edge
// cases, and the particles on a pinned second.
#include "Vidmeld/Effects/ParticleEffects.h"
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"
#include "Vidmeld/Effects/tests/EffectWays.h"

#include "Platform/ImageKit/tests/DistortReference.h"

#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/WinClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace video_effects65_test {

using namespace effectfix;
using namespace kitref;

namespace {

// The frame filled opaque black, then the picture drawn over it.
Pic OverOpaqueBlack(const Pic& picture)
{
    // Starting from a solid fill means an effect's see-through pixels are compared as they look
    // over black, rather than by their own alpha.
    Pic out(picture.w, picture.h, 0xFF000000u);
    for (size_t i = 0; i < out.px.size(); ++i)
        BlendOver(picture.px[i], out.px[i]);
    return out;
}

// c > limit ? 255 : c + add, per channel (red, green, blue).
void Raise(Pic& p, int ar, int lr, int ag, int lg, int ab, int lb)
{
    // Each call passes a limit of 255 minus the add, so no sum passes 255. With add 7 and limit
    // 248, 248 gives 255 and 249 is set to 255.
    Map(p, [&](int& r, int& g, int& b) {
        r = r > lr ? 255 : r + ar, g = g > lg ? 255 : g + ag, b = b > lb ? 255 : b + ab;
    });
}

// Rotate-flip type t: a quarter turn clockwise t & 3 times, then a
// left-to-right flip for t >= 4.
Pic RotateFlipOf(Pic p, int t)
{
    // Type 6 is two turns followed by the left-to-right flip, which together make a top-to-bottom
    // flip. Type 4 has no turns and is the plain left-to-right flip.
    for (int k = 0; k < (t & 3); ++k) {
        // A quarter turn swaps the sides, so a 64 x 48 picture becomes 48 x 64. The bottom left
        // pixel of p lands at the top left of q.
        Pic q(p.h, p.w);
        for (int y = 0; y < q.h; ++y)
            for (int x = 0; x < q.w; ++x)
                q.at(x, y) = p.at(y, p.h - 1 - x);
        p = q;
    }
    if (t >= 4) {
        Pic q(p.w, p.h);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                q.at(x, y) = p.at(p.w - 1 - x, y);
        p = q;
    }
    return p;
}

// The cast cuts toward zero, also below it: 64 at -20 percent is -12.8 and gives -12, where
// rounding down would give -13.
int Trunc(int size, int percent) { return int(double(size) * percent / 100); }

// Expected picture of an id; false when the row has no exact expectation.
bool Expected(int id, Pic& p, const CRect& r, const Bytes& b, uint32_t seed)
{
    // Cases that pass whole, or that take no rectangle, expect the entire frame to change even
    // when the table hands in an empty or partial rectangle.
    const CRect whole(0, 0, p.w, p.h);
    // Offsets are in bytes, so 0, 4 and 8 are the first three values. It is called only inside the
    // cases that have a block, since b is empty for effects without one.
    auto i32 = [&](size_t o) { return I32(b, o); };
    switch (id) {
    case 65: WayA(p, whole, [](Pic& s) { s = Cylinder(s, 0); }); return true;
    case 66: case 67: WayA(p, r, [](Pic& s) { s = Punch(s, 0); }); return true;
    case 68:
        // Twirl is predicted only for the full frame. Other rectangles return false and the table
        // skips the row.
        if (r != whole)
            return false;
        WayA(p, whole, [](Pic& s) { s = Twirl(s, 0, 100); });
        return true;
    // The first two percentages are both taken of the width, only the third of the height.
    case 69: p = OverOpaqueBlack(ZoomBlurOf(p, Trunc(p.w, i32(0)), Trunc(p.w, i32(4)), Trunc(p.h, i32(8)))); return true;
    case 70: p = OverOpaqueBlack(CosineBendOf(p, i32(0), i32(4))); return true;
    case 71: WayA(p, r, [&](Pic& s) { Light(s, i32(0), i32(4)); }); return true;
    case 72: Fill(p, r, Argb(128, 187, 167, 167)); return true;
    case 74: Raise(p, 7, 248, 50, 205, 50, 205); return true;
    case 75: Raise(p, 7, 248, 100, 155, 100, 155); return true;
    case 76: case 77: case 78: case 79: case 80: case 85: case 86: OverBlack(p); return true;
    case 81: WayA(p, whole, [&](Pic& s) { Light(s, i32(0), i32(4)); }); return true;
    case 83: {
        // The seed is the one the table gives to srand before it renders, so both sides draw the
        // same sequence. SplashOf takes the generator by reference and must be its only user here.
        Lcg rng(seed);
        WayB(p, [&](Pic& s) { s = SplashOf(s, std::max(3, i32(0)), rng); });
        return true;
    }
    case 88: case 102:
        // Both sizes are raised to at least 1, so block 7, -3, 1 is expected to draw as 7, 1 with
        // the flag on.
        WayB(p, [&](Pic& s) { s = RippleOf(s, std::max(1, i32(0)), std::max(1, i32(4)), i32(8) != 0); });
        return true;
    // The third value of the block is not read: the phase is fixed at 0 here, while 103 takes it
    // from the block in hundredths.
    case 89: WayB(p, [&](Pic& s) { s = WaveOf(s, std::max(1, i32(0)), std::max(1, i32(4)), 0); }); return true;
    case 92: p = RotateFlipOf(p, i32(0) != 0 ? 4 : 6); return true;
    case 93: {
        // The block is a single signed byte. 8 and -1 fall outside 0 to 7, and the row still
        // returns true, so the frame is checked to be unchanged.
        const int t = I8(b, 0);
        if (t >= 0 && t <= 7)
            p = RotateFlipOf(p, t);
        return true;
    }
    case 95: {
        // The skew works on the part of the rectangle inside the frame. With nothing left there,
        // returning true makes the table check that the frame stays as it was.
        const Area a = ClipOf(r, p);
        if (a.Empty())
            return true;
        Pic s = Sub(p, a);
        // The order matters: alpha is flattened on white before the skew, and what the skew leaves
        // uncovered turns black afterwards. Swapping the two steps would change the colours of
        // see-through pixels.
        FlattenWhite(s);
        s = SkewOf(s, i32(0) / 100.0f, i32(4) / 100.0f, i32(8), i32(12), i32(16) != 0);
        Paste(OverOpaqueBlack(s), p, a);
        return true;
    }
    case 101: WayA(p, whole, [&](Pic& s) { s = Twirl(s, i32(0), i32(4)); }); return true;
    // Unlike 89, the values go in without a lower bound, so the -4 in the variants reaches WaveOf
    // as it is. A third value of 314 becomes a phase of 3.14.
    case 103: WayB(p, [&](Pic& s) { s = WaveOf(s, i32(0), i32(4), i32(8) / 100.0); }); return true;
    case 104: WayA(p, whole, [&](Pic& s) { s = Cylinder(s, i32(0)); }); return true;
    case 105: WayB(p, [&](Pic& s) { s = TileReflectionOf(s, i32(0), i32(4), i32(8)); }); return true;
    // Ids that end here, such as 73, 84 and 106, have no table row; several of them are checked by
    // the tests below.
    default: return false;
    }
}

// The default block comes first, then blocks with zeros, negatives and large values that reach the
// bounds in Expected. A new variant must be as long as the offsets its case reads there.
std::vector<Bytes> Variants(int id, const CVideoEffectManager& manager)
{
    std::vector<Bytes> v{manager.DefaultEffectParams(id)};
    switch (id) {
    // Expected ignores these blocks, so each of them must give the same picture as the default
    // one.
    case 66: case 67: v.push_back(Ints({0, 0})); v.push_back(Ints({5, -100})); break;
    case 69: v.push_back(Ints({0, 0, 0})); v.push_back(Ints({50, -20, 30})); break;
    case 70: v.push_back(Ints({100, 40})); v.push_back(Ints({-5, -3})); break;
    case 71: case 81: v.push_back(Ints({0, 0})); v.push_back(Ints({300, -100})); v.push_back(Ints({-20, 400})); break;
    case 83: v.push_back(Ints({0})); v.push_back(Ints({9})); break;
    case 88: case 102: v.push_back(Ints({0, 0, 0})); v.push_back(Ints({7, -3, 1})); v.push_back(Ints({12, 40, 0})); break;
    case 89: v.push_back(Ints({0, -5, 0})); v.push_back(Ints({25, 4, 0})); break;
    case 92: v.push_back(Ints({1})); v.push_back(Ints({-7})); break;
    // One byte per block, not a 32-bit value. -1 is stored as 255 and read back as signed.
    case 93: for (int t : {0, 2, 3, 4, 5, 6, 7, 8, -1}) v.push_back(Bytes{uint8_t(t)}); break;
    case 95: v.push_back(Ints({0, 0, 0, 0, 0})); v.push_back(Ints({25, 30, 10, 5, 1})); v.push_back(Ints({-40, 0, 3, 3, 0})); break;
    case 101: v.push_back(Ints({10, 100})); v.push_back(Ints({0, -300})); break;
    case 103: v.push_back(Ints({0, 0, 0})); v.push_back(Ints({9, -4, 314})); break;
    case 104: v.push_back(Ints({12, 0})); v.push_back(Ints({1000, 0})); break;
    case 105: v.push_back(Ints({1, 0, -90})); v.push_back(Ints({500, -99, 10})); v.push_back(Ints({8, 7, 0})); break;
    default: break;
    }
    return v;
}

std::string Describe(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

Pic Render(const CVideoEffectManager& manager, int id, const Pic& start, CRect rect, const Bytes* block)
{
    auto frame = ToBitmap(start);
    // The effect receives the address of this pointer, but the result is read from frame. An
    // effect is therefore tested on what it does to the bitmap itself, including a change of size
    // as in 93.
    Gdiplus::Bitmap* pointer = frame.get();
    manager.RenderEffect(id, nullptr, &rect, &pointer, block);
    return ToPic(*frame);
}

// A smooth picture for stretched copies: samples between pixels stay close.
Pic Smooth(int w, int h)
{
    // At 640 x 480 a step of one pixel changes red or green by at most 1, which is why the
    // stretched copies can be held to a difference of 3. Blue is constant and tells nothing about
    // position.
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = Argb(255, x * 255 / w, y * 255 / h, 100);
    return p;
}

// Pins the platform clock to a second for the life of the object.
struct PinnedSecond {
    // Held by value because the platform is given its address: the clock has to live as long as
    // the pin.
    VirtualClock clock;
    explicit PinnedSecond(int64_t second)
    {
        // The extra 123 ms put the clock inside the second, so the predictions hold only if the
        // effects seed from whole seconds.
        clock.Advance(uint64_t(second) * 1000 + 123);
        SetPlatformClock(&clock);
    }
    ~PinnedSecond() { SetPlatformClock(nullptr); }
};

} // namespace

TEST(VideoEffects65, ReferenceTableOfEveryComputedId)
{
    CVideoEffectManager manager;
    // The whole frame, an inner part, a rectangle of zero width, and one that reaches past the
    // left, top and bottom edges.
    const CRect rects[] = {{0, 0, 64, 48}, {8, 6, 40, 30}, {20, 20, 20, 30}, {-8, -6, 30, 60}};
    int rows = 0;
    for (int id = 65; id <= 106; ++id)
        for (const Bytes& block : Variants(id, manager))
            for (const CRect& rect : rects)
                for (const Fixture& f : Fixtures()) {
                    Pic expected = f.pic;
                    const uint32_t seed = 777u + uint32_t(id);
                    // Expected changes the copy in place, so expected is a finished picture only
                    // when this returns true.
                    if (!Expected(id, expected, rect, block, seed))
                        continue;
                    // Seeding again for each row keeps its random draws independent of the rows
                    // before it. Nothing may draw from rand between this line and the render, or
                    // the splash of 83 would no longer match.
                    srand(seed);
                    const Pic got = Render(manager, id, f.pic, rect, block.empty() ? nullptr : &block);
                    // Drawing a copy back over a frame with alpha rounds its blend.
                    const bool blends = f.name == "alpha" && (id == 83 || id == 88 || id == 89 || id >= 102);
                    // The listed ids may be off by one on the alpha fixture only; every other row
                    // must match exactly. A block under four bytes, such as those of 93, is
                    // reported with v0=-1.
                    EXPECT_LE(MaxDiff(got, expected), blends ? 1 : 0)
                        << "id " << id << " block " << block.size() << "B v0=" << (block.size() >= 4 ? I32(block, 0) : -1)
                        << " rect " << Describe(rect) << " fixture " << f.name;
                    ++rows;
                }
    // The variants make 75 blocks, so with four rectangles each fixture gives 300 rows, plus those
    // of 68. The floor keeps the test from passing when most rows are skipped.
    EXPECT_GT(rows, 600);
}

TEST(VideoEffects65, AbsentOrShortBlocksDrawNothing)
{
    CVideoEffectManager manager;
    for (int id = 65; id <= 106; ++id) {
        // An effect with an empty default block has nothing to leave out or shorten.
        const Bytes standard = manager.DefaultEffectParams(id);
        if (standard.empty() || id == 92) // 92 without a block flips top to bottom
            continue;
        // One byte less than the standard size is enough to be refused; the block is still passed
        // as a valid pointer, unlike the absent one.
        const Bytes shorter(standard.begin(), standard.end() - 1);
        for (const Bytes* block : {static_cast<const Bytes*>(nullptr), &shorter})
            EXPECT_EQ(Render(manager, id, Coded(), CRect(0, 0, 64, 48), block), Coded())
                << "id " << id << (block ? " short" : " absent");
    }
    EXPECT_EQ(Render(manager, 92, Coded(), CRect(0, 0, 64, 48), nullptr), RotateFlipOf(Coded(), 6));
}

TEST(VideoEffects65, EdgeCasesOfTheTintsFlipsAndTurns)
{
    CVideoEffectManager manager;
    // 73 before its scratches, on a second that draws none.
    int64_t second = 1'000'000;
    // The first draw of the second is the number of scratches, as the particle test below also
    // assumes. The search stops at a second where it is 0, leaving only the tint.
    while (Lcg(uint32_t(second)).RandomInt(0, 5) != 0)
        ++second;
    {
        PinnedSecond pinned(second);
        Pic p(3, 1);
        // The first two pixels sit on either side of the limits: red 212 + 42 is 254, while 214 is
        // above 213 and becomes 255. The third shows the plain add, 100 to 142 and 129.
        p.px = {Argb(255, 212, 225, 225), Argb(255, 214, 227, 227), Argb(255, 100, 100, 100)};
        const Pic got = Render(manager, 73, p, CRect(0, 0, 3, 1), nullptr);
        EXPECT_EQ(got.px, (std::vector<uint32_t>{Argb(255, 254, 254, 254), Argb(255, 255, 255, 255), Argb(255, 142, 129, 129)}));
    }
    Pic p(2, 1);
    p.px = {Argb(255, 250, 210, 160), Argb(255, 0, 0, 0)};
    // The empty rectangle shows that the tint covers the frame regardless of it. Blue 160 is below
    // the limit of 74 and gives 210, but above the 155 of 75 and gives 255.
    EXPECT_EQ(Render(manager, 74, p, CRect(), nullptr).px, (std::vector<uint32_t>{Argb(255, 255, 255, 210), Argb(255, 7, 50, 50)}));
    EXPECT_EQ(Render(manager, 75, p, CRect(), nullptr).px, (std::vector<uint32_t>{Argb(255, 255, 255, 255), Argb(255, 7, 100, 100)}));

    // 92 twice is the identity; 93 with 2 is two of 1 on a square frame.
    const Bytes one = Ints({1});
    EXPECT_EQ(Render(manager, 92, Render(manager, 92, Coded(), CRect(), &one), CRect(), &one), Coded());
    const Pic square = Coded(32, 32);
    const Bytes t1{1}, t2{2};
    EXPECT_EQ(Render(manager, 93, square, CRect(), &t2),
              Render(manager, 93, Render(manager, 93, square, CRect(), &t1), CRect(), &t1));
    const Pic turned = Render(manager, 93, Smooth(640, 480), CRect(0, 0, 640, 480), &t1);
    EXPECT_EQ(turned.w, 480);
    EXPECT_EQ(turned.h, 640);

    // 96 at 30, 30 on 640 x 480: the copy in 192, 144, 448 x 336 over black.
    const Pic big = Smooth(640, 480);
    const Bytes shrink = manager.DefaultEffectParams(96);
    const Pic shrunk = Render(manager, 96, big, CRect(), &shrink);
    // The last two points lie just outside the copy: 191 is one column left of it and 143 one row
    // above.
    EXPECT_EQ(shrunk.at(100, 100), 0xFF000000u);
    EXPECT_EQ(shrunk.at(191, 470), 0xFF000000u);
    EXPECT_EQ(shrunk.at(600, 143), 0xFF000000u);
    for (auto [x, y] : {std::pair{200, 150}, std::pair{400, 300}, std::pair{630, 470}}) {
        // Maps a point of the copy back to its source: 400, 300 comes from 297, 222.
        const uint32_t want = big.at((x - 192) * 640 / 448, (y - 144) * 480 / 336);
        EXPECT_NEAR(R(shrunk.at(x, y)), R(want), 3) << x << "," << y;
        EXPECT_NEAR(G(shrunk.at(x, y)), G(want), 3) << x << "," << y;
    }

    // 99: s 1 redraws the frame unchanged; s 2 into -320, -240, 1280 x 960.
    Bytes zoom = manager.DefaultEffectParams(99);
    const float s1 = 1.0f;
    // Only the factor at the start of the block is replaced; the rest keeps its defaults.
    std::memcpy(zoom.data(), &s1, 4);
    EXPECT_EQ(Render(manager, 99, big, CRect(), &zoom), big);
    const Bytes zoom2 = manager.DefaultEffectParams(99);
    const Pic zoomed = Render(manager, 99, big, CRect(), &zoom2);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{320, 240}, std::pair{600, 450}}) {
        // Doubling about the centre leaves 320, 240 in place, while 10, 10 shows the source pixel
        // 165, 125.
        const uint32_t want = big.at((x + 320) / 2, (y + 240) / 2);
        EXPECT_NEAR(R(zoomed.at(x, y)), R(want), 3) << x << "," << y;
        EXPECT_NEAR(G(zoomed.at(x, y)), G(want), 3) << x << "," << y;
    }

    // 106 with its defaults: 10 pixels of magenta, 10 of black, then the picture.
    const Bytes border = manager.DefaultEffectParams(106);
    const Pic framed = Render(manager, 106, big, CRect(0, 0, 640, 480), &border);
    // The points include the inner edge of the band at 9 and, at 635, 470, its right and bottom
    // sides.
    for (auto [x, y] : {std::pair{0, 240}, std::pair{9, 100}, std::pair{320, 0}, std::pair{320, 9}, std::pair{635, 470}})
        EXPECT_EQ(framed.at(x, y), Argb(255, 255, 0, 255)) << x << "," << y;
    for (auto [x, y] : {std::pair{10, 240}, std::pair{19, 100}, std::pair{320, 12}, std::pair{625, 300}})
        EXPECT_EQ(framed.at(x, y), 0xFF000000u) << x << "," << y;
    for (auto [x, y] : {std::pair{21, 21}, std::pair{320, 240}, std::pair{618, 458}}) {
        // The picture is squeezed into the 600 x 440 left inside both bands, so 618, 458 comes
        // from 637, 477.
        const uint32_t want = big.at((x - 20) * 640 / 600, (y - 20) * 480 / 440);
        EXPECT_NEAR(R(framed.at(x, y)), R(want), 3) << x << "," << y;
        EXPECT_NEAR(G(framed.at(x, y)), G(want), 3) << x << "," << y;
    }

    // 94 with 0, 0: corners at (240, 0), (400, 0) and (0, 240) over black.
    const Pic flat(640, 480, 0xFF20C040u);
    const Bytes turn = Ints({0, 0});
    const Pic sheared = Render(manager, 94, flat, CRect(), &turn);
    // The fourth corner follows as 160, 240. At row 200 the shape spans about x 40 to 200, so 150
    // is inside and 320 in the next list is outside.
    for (auto [x, y] : {std::pair{245, 2}, std::pair{395, 2}, std::pair{5, 236}, std::pair{150, 200}})
        EXPECT_EQ(sheared.at(x, y), 0xFF20C040u) << x << "," << y;
    for (auto [x, y] : {std::pair{230, 2}, std::pair{405, 2}, std::pair{320, 200}, std::pair{600, 400}, std::pair{100, 300}})
        EXPECT_EQ(sheared.at(x, y), 0xFF000000u) << x << "," << y;

    // 100: 1 acts as 64 with side flag 1, 3 as 64 with flag 3, 4 leaves the frame.
    for (int flag : {0, 1, 2, 3}) {
        const Bytes strip = Ints({flag, 30});
        // Odd flags go to 64 and even ones to 63. Both effects get the same block, so its first
        // value also serves them as the side flag.
        const int same = (flag & 1) ? 64 : 63;
        EXPECT_EQ(Render(manager, 100, Coded(), CRect(4, 4, 40, 40), &strip),
                  Render(manager, same, Coded(), CRect(4, 4, 40, 40), &strip)) << flag;
    }
    const Bytes four = Ints({4, 30});
    EXPECT_EQ(Render(manager, 100, Coded(), CRect(), &four), Coded());
    // 97 turns about the rectangle's centre: 0 degrees keeps the frame, 180
    // about the frame's centre is the half turn.
    const Bytes still = Ints({0}), half = Ints({180});
    EXPECT_EQ(Render(manager, 97, Coded(), CRect(0, 0, 64, 48), &still), Coded());
    // The 180 degree turn may differ by one step per channel from the exact pixel copy, whereas 0
    // degrees above must match fully.
    EXPECT_LE(MaxDiff(Render(manager, 97, Coded(), CRect(0, 0, 64, 48), &half), RotateFlipOf(Coded(), 2)), 1);
    // 72 and 95 draw nothing on an empty rectangle.
    const Bytes skew = manager.DefaultEffectParams(95);
    EXPECT_EQ(Render(manager, 72, Coded(), CRect(5, 5, 5, 20), nullptr), Coded());
    EXPECT_EQ(Render(manager, 95, Coded(), CRect(5, 5, 5, 20), &skew), Coded());
}

TEST(VideoEffects65, ParticlesFollowTheGeneratorOfTheSecond)
{
    CVideoEffectManager manager;
    const int64_t second = 1'234'567;
    PinnedSecond pinned(second);
    const Pic black(64, 48, 0xFF000000u);

    // 84 with one bubble of 20 x 20.
    Bytes bubbles = manager.DefaultEffectParams(84);
    // Byte 12 is the fourth of six values: smallest size, largest size and count. Equal sizes
    // leave no doubt about the bubble's extent.
    std::memcpy(bubbles.data() + 12, Ints({20, 20, 1}).data(), 12);
    Lcg rng{uint32_t(second)};
    // The draws must stay in the effect's order: x, y, green, red. Declarators are evaluated left
    // to right, so the order is certain.
    const int x = rng.RandomInt(0, 64), y = rng.RandomInt(0, 48);
    const int m = rng.RandomInt(10, 250), r = rng.RandomInt(10, 250);
    const Pic one = Render(manager, 84, black, CRect(), &bubbles);
    int changed = 0;
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 64; ++px)
            if (one.at(px, py) != black.at(px, py)) {
                ++changed;
                // One pixel of slack on each side allows for soft edges.
                EXPECT_TRUE(px >= x - 1 && px <= x + 20 && py >= y - 1 && py <= y + 20) << px << "," << py;
            }
    // This depends on the chosen second: a bubble starting near the right or bottom edge could
    // show fewer pixels.
    EXPECT_GT(changed, 20);
    if (x + 10 < 64 && y + 10 < 48) {
        const uint32_t centre = one.at(x + 10, y + 10);
        // Over black the colour is expected at 127/255 of its drawn value, so a red of 200 should
        // come out near 99.
        EXPECT_NEAR(R(centre), r * 127 / 255, 12);
        EXPECT_NEAR(G(centre), m * 127 / 255, 12);
    }
    EXPECT_EQ(Render(manager, 84, black, CRect(), &bubbles), one);

    // 87: the predicted ring boxes, at least 10, grey 200 or more.
    const Bytes ringBlock = manager.DefaultEffectParams(87);
    Lcg first{uint32_t(second)};
    const int n = first.RandomInt(10, 500);
    EXPECT_GE(n, 10);
    // A fresh generator on the same seed, not a continuation of first: the count and the ring
    // positions both start from the first draw.
    Lcg draws{uint32_t(second)};
    struct Box { int x0, y0, x1, y1; };
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        const int rx = draws.RandomInt(0, 64), ry = draws.RandomInt(0, 48);
        // The results are unused, but the draws must be made, or every later position would be
        // off. The next lines also need rx and ry as their lower bounds.
        draws.RandomInt(200, 255);
        draws.RandomInt(1, 20);
        draws.RandomInt(rx, 64);
        draws.RandomInt(ry, 48);
        const int a = draws.RandomInt(1, 20), b = draws.RandomInt(1, 20);
        // A ring extends left and up from its drawn point: rx 30 with a 5 gives columns 24 to 31,
        // slack included.
        boxes.push_back({rx - a - 1, ry - b - 1, rx + 1, ry + 1});
    }
    const Pic rings = Render(manager, 87, black, CRect(), &ringBlock);
    int ringPixels = 0;
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 64; ++px) {
            const uint32_t c = rings.at(px, py);
            if (c == black.at(px, py))
                continue;
            ++ringPixels;
            EXPECT_TRUE(R(c) == G(c) && G(c) == B(c) && R(c) >= 200) << px << "," << py;
            // Rings may overlap, so lying in one box is enough. The check runs from pixels to
            // boxes and does not demand that each box was drawn.
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const Box& k) {
                return px >= k.x0 && px <= k.x1 && py >= k.y0 && py <= k.y1;
            })) << px << "," << py;
        }
    EXPECT_GT(ringPixels, 10);

    // 73: the scratches lie on the predicted columns, each with its gap.
    int64_t scratchSecond = second;
    // Looks for a second with at least three scratches, so that there is something to check.
    while (Lcg(uint32_t(scratchSecond)).RandomInt(0, 5) < 3)
        ++scratchSecond;
    // Replaces the earlier pin for the rest of the test. It is destroyed first, so nothing after
    // its end should rely on the pinned second.
    PinnedSecond scratchPinned(scratchSecond);
    const Pic grey(64, 48, 0xFF404040u);
    Pic tinted = grey;
    // The expected frame without scratches: grey 64 becomes 106, 93, 93. Any pixel that differs
    // from it counts as a scratch.
    Raise(tinted, 42, 213, 29, 226, 29, 226);
    const int lines = Lcg(uint32_t(scratchSecond)).RandomInt(0, 5);
    Lcg at{uint32_t(scratchSecond)};
    std::vector<std::pair<int, int>> columns;
    for (int i = 0; i < lines; ++i) {
        // Drawn in its own statement because the order of evaluation of two function arguments is
        // not fixed, and the column must come before the gap.
        const int cx = at.RandomInt(0, 64);
        columns.emplace_back(cx, at.RandomInt(0, 48));
    }
    const Pic old = Render(manager, 73, grey, CRect(), nullptr);
    int scratched = 0;
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 64; ++px) {
            if (old.at(px, py) == tinted.at(px, py))
                continue;
            ++scratched;
            const bool onLine = std::any_of(columns.begin(), columns.end(), [&](auto c) {
                // For a gap drawn at 10, rows 12 to 38 must be clear, and rows 11 and 39 are
                // tolerated as its ends. A drawn 0 means the line has no gap.
                const bool inGap = c.second > 0 && py > c.second + 1 && py < c.second + 29;
                return std::abs(px - c.first) <= 1 && !inGap;
            });
            EXPECT_TRUE(onLine) << px << "," << py;
        }
    EXPECT_GT(scratched, 0);
}

TEST(VideoEffects65, ReversedRangesAreOrderedAndCountsRaised)
{
    CVideoEffectManager manager;
    PinnedSecond pinned(3'000'000);
    const Pic start = Coded();
    // Sizes 30, 10 must act as 10, 30 and a count of 0 as 1. The pinned second gives both renders
    // the same draws.
    const Bytes reversed = Ints({10, 0, 5, 30, 10, 0}), ordered = Ints({10, 0, 5, 10, 30, 1});
    EXPECT_EQ(Render(manager, 84, start, CRect(), &reversed), Render(manager, 84, start, CRect(), &ordered));
    // Without this, two renders that drew nothing would also count as equal.
    EXPECT_NE(Render(manager, 84, start, CRect(), &ordered), start);
    // The first value is raised from 0 to 10 and the third from 0 to 1; the others are the same in
    // both blocks.
    const Bytes low = Ints({0, 10, 0, 20, 10}), raised = Ints({10, 10, 1, 20, 10});
    EXPECT_EQ(Render(manager, 87, start, CRect(), &low), Render(manager, 87, start, CRect(), &raised));
}

TEST(VideoEffects65, TwoThreadsAtOnceDrawThePicturesOfOne)
{
    CVideoEffectManager manager;
    PinnedSecond pinned(2'000'000);
    const Pic start = Coded();
    const Bytes bubbles = manager.DefaultEffectParams(84);
    const Bytes rings = manager.DefaultEffectParams(87);
    // The reference pictures are drawn one after the other, before any thread starts. A generator
    // shared between renders could make the threaded pictures differ from them.
    const Pic b1 = Render(manager, 84, start, CRect(), &bubbles);
    const Pic r1 = Render(manager, 87, start, CRect(), &rings);
    // Each thread writes only its own picture; the manager, the start picture and the blocks are
    // shared and only read here.
    Pic b2, r2;
    std::thread t1([&] { b2 = Render(manager, 84, start, CRect(), &bubbles); });
    std::thread t2([&] { r2 = Render(manager, 87, start, CRect(), &rings); });
    // Both joins must come before the comparisons, which read what the threads wrote, and before
    // the pinned clock goes out of scope.
    t1.join();
    t2.join();
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(r1, r2);
}

} // namespace video_effects65_test
