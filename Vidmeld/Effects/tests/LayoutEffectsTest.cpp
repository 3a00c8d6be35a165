// Tiles, snow, film strip, reflection, sprites and thumbnails: colours at
// interior points, bounds of what changed, and the random scenes against
// this test's own generator.
#include "Vidmeld/Effects/LayoutEffects.h"
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/WinClock.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace effectfix;
using namespace kitref;

namespace {

// The effect draws into a new bitmap, so start stays as it was for comparison. The rectangle is
// passed by value: what an effect does to it is lost to the caller, and the thumbnail test has to
// call RenderEffect itself to see it. An effect must draw into the given bitmap, not swap the
// pointer.
Pic Render(const CVideoEffectManager& manager, int id, const Pic& start, CRect rect, const Bytes* block)
{
    auto frame = ToBitmap(start);
    Gdiplus::Bitmap* pointer = frame.get();
    manager.RenderEffect(id, nullptr, &rect, &pointer, block);
    EXPECT_EQ(pointer, frame.get());
    return ToPic(*frame);
}

// Four flat quadrants.
Pic Quadrants(int w, int h)
{
    const uint32_t colours[4] = {0xFFC83214, 0xFF14C832, 0xFF3214C8, 0xFFE6E61E};
    Pic p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = colours[(x >= w / 2) + 2 * (y >= h / 2)];
    return p;
}

// Every pixel that changed lies inside the box (exclusive right and bottom).
void ExpectChangesInside(const Pic& before, const Pic& after, const CRect& box)
{
    for (int y = 0; y < before.h; ++y)
        for (int x = 0; x < before.w; ++x)
            if (before.at(x, y) != after.at(x, y) && !(x >= box.left && x < box.right && y >= box.top && y < box.bottom)) {
                ADD_FAILURE() << "changed at " << x << "," << y;
                return;
            }
}

uint32_t Over(uint32_t top, uint32_t under)
{
    BlendOver(top, under);
    return under;
}

} // namespace

TEST(LayoutEffects, TilesRunFromDarkGreenToPaleBlueGreen)
{
    CVideoEffectManager manager;
    const Pic flat = Flat(800, 600);
    const Bytes block = manager.DefaultEffectParams(4);
    const Pic out = Render(manager, 4, flat, CRect(0, 0, 640, 480), &block);
    auto near = [](uint32_t a, uint32_t b) { return MaxDiff(Pic(1, 1, a), Pic(1, 1, b)) <= 1; };
    // The rectangle is split 8 by 8 into tiles of 80 x 60, and the probes are tile centres. Tile k
    // adds 109k/64, 106k/64 and 149k/64, cut to integers, to (61, 109, 50): k = 0 gives that
    // colour itself, k = 63 adds 107, 104 and 146 for (168, 213, 196), and k = 8 adds 13, 13 and
    // 18.
    EXPECT_PRED2(near, out.at(40, 30), Over(Argb(200, 61, 109, 50), flat.at(0, 0)));
    EXPECT_PRED2(near, out.at(600, 450), Over(Argb(200, 168, 213, 196), flat.at(0, 0)));
    // k = 8 x 1 + 0 for the second column's first tile.
    EXPECT_PRED2(near, out.at(120, 30), Over(Argb(200, 109 * 8 / 64 + 61, 106 * 8 / 64 + 109, 149 * 8 / 64 + 50), flat.at(0, 0)));
    // The white outline on a tile edge away from the corners.
    EXPECT_EQ(out.at(40, 0) & 0xFFFFFF, 0xFFFFFFu);
    // The box is one pixel larger than the rectangle, which lets the outline of the last tiles
    // fall on column 640 and row 480.
    ExpectChangesInside(flat, out, CRect(0, 0, 641, 481));
    // The rectangle gives only the size: a grid from the frame's corner.
    const Pic offset = Render(manager, 4, flat, CRect(100, 100, 420, 340), &block);
    ExpectChangesInside(flat, offset, CRect(0, 0, 321, 241));
    // A zero count, or 1000 tiles across a side of at most 640 pixels, leaves no drawable tile,
    // and the frame must stay untouched.
    for (const Bytes& bad : {Ints({10, 0, 8}), Ints({10, 8, 0}), Ints({10, 1000, 8})})
        EXPECT_EQ(Render(manager, 4, flat, CRect(0, 0, 640, 480), &bad), flat);
}

TEST(LayoutEffects, FilmStripShrinksThePictureBetweenPerforations)
{
    CVideoEffectManager manager;
    const Pic flat = Flat(640, 480);
    const Pic out = Render(manager, 15, flat, CRect(0, 0, 640, 480), nullptr);
    // On a flat picture scaling cannot change the colour, so the shrunken picture can be compared
    // exactly and only the position of its edges matters.
    EXPECT_EQ(out.at(320, 240), flat.at(0, 0));
    EXPECT_EQ(out.at(14, 58), flat.at(0, 0));   // just inside the picture at about 12, 56
    EXPECT_EQ(out.at(626, 422), flat.at(0, 0)); // up to 628, 424
    EXPECT_EQ(out.at(320, 40), 0xFF000000u);    // above it: black
    EXPECT_EQ(out.at(320, 460), 0xFF000000u);
    EXPECT_EQ(out.at(5, 240), 0xFF000000u);
    EXPECT_EQ(out.at(33, 11), 0xFF000000u);     // the first left hole
    EXPECT_EQ(out.at(33, 286), 0xFFFFFFFFu);    // the white edge of hole 4, one pixel down
    EXPECT_EQ(out.at(607, 11 + 66), 0xFF000000u); // the second right hole
    EXPECT_EQ(out.at(600, 240), flat.at(0, 0));
}

TEST(LayoutEffects, ReflectionMirrorsTheLowerThird)
{
    CVideoEffectManager manager;
    const Pic flat = Flat(64, 48);
    const Bytes block = manager.DefaultEffectParams(16);
    const Pic out = Render(manager, 16, flat, CRect(0, 0, 64, 48), &block);
    EXPECT_EQ(out.at(30, 10), flat.at(0, 0));
    const uint32_t c = flat.at(0, 0);
    auto k = [](int v) { return int(std::floor(v * 0.35 + 0.5)); };
    const Pic expected(1, 1, Argb(255, k(R(c)), k(G(c)), k(B(c))));
    EXPECT_LE(MaxDiff(Pic(1, 1, out.at(30, 40)), expected), 1);
    const Pic quads = Quadrants(64, 48);
    const Pic mirrored = Render(manager, 16, quads, CRect(0, 0, 64, 48), &block);
    // The band shows the bottom quadrants first (turned upside down).
    const Pic bottomLeft(1, 1, Over((quads.at(0, 47) & 0x00FFFFFF) | 0x59000000u, 0xFF000000u));
    // The band covers rows 32 to 47, so row 34 shows the picture's lower left quadrant. Alpha 0x59
    // is 89, the integer part of 0.35 * 255 = 89.25, which turns (50, 20, 200) into about (17, 7,
    // 70).
    EXPECT_LE(MaxDiff(Pic(1, 1, mirrored.at(10, 34)), bottomLeft), 1);
}

TEST(LayoutEffects, ThumbnailGridAndWallLayCellsOverTheFrame)
{
    CVideoEffectManager manager;
    const Pic quads = Quadrants(640, 480);
    const Bytes four = Ints({4});
    CRect rect(10, 10, 20, 20);
    auto frame = ToBitmap(quads);
    Gdiplus::Bitmap* pointer = frame.get();
    manager.RenderEffect(53, nullptr, &rect, &pointer, &four);
    // Effect 53 ignores the small rectangle it is given and hands back the whole frame's.
    EXPECT_EQ(rect, CRect(0, 0, 640, 480));
    const Pic grid = ToPic(*frame);
    // Each cell is 160 x 120 and holds the whole picture; q picks the centre of one quadrant. For
    // i = 1, j = 2, q = 3 the point is (280, 330), and it must show the lower right colour.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(grid.at(160 * i + 40 + 80 * (q % 2), 120 * j + 30 + 60 * (q / 2)),
                          quads.at(q % 2 ? 600 : 10, q / 2 ? 400 : 10));
    const Bytes one = Ints({1});
    const Pic same = Render(manager, 53, quads, CRect(), &one);
    EXPECT_EQ(same.at(100, 100), quads.at(100, 100));
    EXPECT_EQ(same.at(500, 400), quads.at(500, 400));

    const Bytes six = Ints({6});
    const Pic wall = Render(manager, 52, quads, CRect(), &six);
    // Six rows of 80 pixels leave room for eight columns. The outer ring shows small copies, while
    // rows 1-4 and columns 1-6 are covered by one large copy of 480 x 320 starting at (80, 80).
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 8; ++column) {
            const bool inner = row >= 1 && row <= 4 && column >= 1 && column <= 6;
            if (inner)
                continue;
            EXPECT_EQ(wall.at(80 * column + 20, 80 * row + 20), quads.at(0, 0)) << row << "," << column;
            EXPECT_EQ(wall.at(80 * column + 60, 80 * row + 60), quads.at(639, 479)) << row << "," << column;
        }
    EXPECT_EQ(wall.at(80 + 120, 80 + 80), quads.at(0, 0));
    EXPECT_EQ(wall.at(80 + 360, 80 + 240), quads.at(639, 479));
    for (const Bytes& bad : {Ints({2}), Ints({0}), Ints({1000})})
        EXPECT_EQ(Render(manager, 52, quads, CRect(), &bad), quads);
    const Bytes zero = Ints({0});
    EXPECT_EQ(Render(manager, 53, quads, CRect(), &zero), quads);
}

// --------------------------------------------------------------- random

namespace {

// Snow as the effect draws it, from this test's generator.
Pic PredictSnow(Pic p, CRect r, int n, uint32_t second)
{
    // Each draw moves the generator on, so the prediction holds only while the number and order of
    // RandomInt calls stay the same as in the effect, including calls skipped by a continue.
    Lcg rng(second);
    const int w = r.Width(), h = r.Height();
    struct P { int x, y, nx, ny; uint32_t nc, c; int dx, dy; };
    // A read outside the frame leaves v as it was: a particle that starts there keeps colour 0,
    // and one that moves there keeps its last saved colour. Rectangles reaching past the frame
    // depend on this.
    auto read = [&](int x, int y, uint32_t& v) { if (x >= 0 && y >= 0 && x < p.w && y < p.h) v = p.at(x, y); };
    auto write = [&](int x, int y, uint32_t v) { if (x >= 0 && y >= 0 && x < p.w && y < p.h) p.at(x, y) = v; };
    std::vector<P> ps(size_t(n), P{});
    for (P& q : ps) {
        q.x = r.left + rng.RandomInt(0, w);
        q.y = r.top + rng.RandomInt(0, h);
        q.nx = q.x, q.ny = q.y;
        read(q.x, q.y, q.c);
        q.nc = q.c;
        q.dx = rng.RandomInt(0, w) % 5 == 1 ? 1 : -1;
        q.dy = rng.RandomInt(0, h) % 10 + 1;
    }
    for (P& q : ps) {
        // The saved colour goes back first, as if the particle had been drawn at its old place.
        // Since it was read before any drawing, a late particle can put an old pixel back into a
        // flake drawn earlier in this loop, so the order of the loop shows in the result.
        write(q.x, q.y, q.c);
        q.x = q.nx, q.y = q.ny, q.c = q.nc;
        q.nx += q.dx, q.ny += q.dy;
        // Both edges count as inside: a particle may rest at r.left + w, one past the last column,
        // and only a step beyond that wraps to the left edge.
        if (q.nx < r.left) q.nx = r.left + w; else if (q.nx > r.right) q.nx = r.left;
        if (q.ny < r.top) q.ny = r.top + h; else if (q.ny > r.bottom) q.ny = r.top;
        read(q.nx, q.ny, q.nc);
        // Blue sits in the high byte, so the limit mostly tests blue and green: white gives 0 and
        // cyan (0, 255, 255) gives 255, and both are skipped. Skipping also leaves out this
        // particle's further random draws, which shifts the sequence for the later ones.
        const int colorref = R(q.nc) | G(q.nc) << 8 | B(q.nc) << 16;
        if (0xFFFFFF - colorref <= 4999)
            continue;
        write(q.nx, q.ny, 0xFFFFFFFF);
        const int rx = q.nx + rng.RandomInt(0, w) % 3, ry = q.ny + rng.RandomInt(0, h) % 3;
        if (rx < r.left || rx > r.left + w || ry < r.top || ry > r.top + h)
            continue;
        const int fw = rng.RandomInt(5, 20), fh = rng.RandomInt(5, 20);
        HRGN region = CreateEllipticRgn(q.nx, q.ny, q.nx + fw, q.ny + fh);
        for (int j = 0; j < fw; ++j)
            for (int k = 0; k < fh; ++k) {
                // Both ranges grow with j and k, so points gather near the flake's top left corner
                // and the same pixel may be hit repeatedly. The x draw is a declarator of its own
                // before y, which fixes the order of the two calls.
                const int px = q.nx + rng.RandomInt(0, j), py = q.ny + rng.RandomInt(0, k);
                if (PtInRegion(region, px, py))
                    write(px, py, 0xFFFFFFFF);
            }
        DeleteObject(region);
    }
    return p;
}

struct PinnedClock {
    VirtualClock clock;
    explicit PinnedClock(uint64_t second)
    {
        // The clock stands 400 ms into the second, so advancing it by 1000 lands inside the next
        // one.
        clock.Advance(second * 1000 + 400);
        SetPlatformClock(&clock);
    }
    // The platform must let go of the clock before this object, and the clock in it, is destroyed.
    ~PinnedClock() { SetPlatformClock(nullptr); }
};

} // namespace

TEST(LayoutEffects, SnowIsTheSceneOfItsSecond)
{
    CVideoEffectManager manager;
    PinnedClock pinned(1'700'000'000);
    const Pic start = Coded(160, 120);
    const Bytes block = manager.DefaultEffectParams(7);
    for (CRect rect : {CRect(0, 0, 160, 120), CRect(20, 10, 100, 90), CRect(-10, -10, 50, 200)}) {
        const Pic expected = PredictSnow(start, rect, 250, 1'700'000'000u);
        EXPECT_EQ(Render(manager, 7, start, rect, &block), expected);
    }
    // The same second on two threads, whatever came between.
    Pic a, b;
    // The two threads leave rand() in different states; equal pictures show that snow does not
    // depend on it. Each thread writes its own picture, and both are joined before the comparison.
    std::thread one([&] { srand(99); rand(); a = Render(manager, 7, start, CRect(0, 0, 160, 120), &block); });
    std::thread two([&] { for (int i = 0; i < 1000; ++i) rand(); b = Render(manager, 7, start, CRect(0, 0, 160, 120), &block); });
    one.join();
    two.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, PredictSnow(start, CRect(0, 0, 160, 120), 250, 1'700'000'000u));
    pinned.clock.Advance(1000);
    EXPECT_NE(Render(manager, 7, start, CRect(0, 0, 160, 120), &block), a);
    const Bytes none = Ints({0});
    EXPECT_EQ(Render(manager, 7, start, CRect(0, 0, 160, 120), &none), start);
    // Flakes are opaque: no pixel loses its alpha.
    for (uint32_t c : a.px)
        EXPECT_EQ(A(c), 255);
}

TEST(LayoutEffects, RowJitterContinuesTheThreadsSequence)
{
    CVideoEffectManager manager;
    const Pic start = Coded();
    const Bytes block = manager.DefaultEffectParams(11);
    // This effect, unlike snow, takes its numbers from the calling thread's rand(), so nothing may
    // draw from it between srand and Render.
    srand(1234);
    const Pic out = Render(manager, 11, start, CRect(0, 0, 64, 48), &block);
    Pic expected = start;
    Lcg rng(1234);
    Jitter(expected, 10, rng);
    EXPECT_EQ(out, expected);
}

TEST(LayoutEffects, SpritesFallWhereTheGeneratorSays)
{
    testfiles::TempFolder folder("sprites");
    auto sprite = effecttest::Solid(7, 7, 0xFFFF2020);
    effecttest::WriteDataPicture(*sprite, folder.File("16.dat"));
    CVideoEffectManager manager;
    manager.LoadSpriteImages(folder.Folder());
    ASSERT_EQ(manager.FindSprite("16"), 0);
    const Bytes block = manager.DefaultEffectParams(17);
    ASSERT_EQ(I32(block, 8), 1);
    PinnedClock pinned(1'650'000'000);
    const Pic start = Flat(200, 150);
    const CRect rect(10, 10, 190, 140);
    const Pic out = Render(manager, 17, start, rect, &block);
    // The squares of the scene.
    Lcg rng(1'650'000'000u);
    const int w = rect.Width(), h = rect.Height();
    struct Sq { int x, y, z; };
    std::vector<std::array<int, 4>> ps;
    // All 200 positions and steps are drawn before the first size, so the two loops cannot be
    // merged without changing the sequence.
    for (int i = 0; i < 200; ++i) {
        const int x = rect.left + rng.RandomInt(0, w), y = rect.top + rng.RandomInt(0, h);
        const int dx = rng.RandomInt(0, w) % 2 == 1 ? 1 : -1, dy = rng.RandomInt(0, h) % 5 + 1;
        ps.push_back({x, y, dx, dy});
    }
    std::vector<Sq> squares;
    for (auto& p : ps) {
        const int z = rng.RandomInt(2, 30);
        int nx = p[0] + p[2], ny = p[1] + p[3];
        if (nx < rect.left) nx = rect.left + w; else if (nx > rect.right) nx = rect.left;
        if (ny < rect.top) ny = rect.top + h; else if (ny > rect.bottom) ny = rect.top;
        squares.push_back({nx, ny, z});
    }
    int inside = 0;
    for (int y = 0; y < start.h; ++y)
        for (int x = 0; x < start.w; ++x) {
            bool interior = false, near = false;
            for (const Sq& s : squares) {
                // Scaling may blend the rim, so only pixels at least one inside or clearly outside
                // are judged. A square at 50 with side 10 has its interior at 51 to 58, while 49
                // to 60 counts as near and, outside the interior, goes unchecked.
                interior |= x >= s.x + 1 && x < s.x + s.z - 1 && y >= s.y + 1 && y < s.y + s.z - 1;
                near |= x >= s.x - 1 && x <= s.x + s.z && y >= s.y - 1 && y <= s.y + s.z;
            }
            if (interior) {
                ++inside;
                EXPECT_EQ(out.at(x, y), 0xFFFF2020u) << x << "," << y;
            } else if (!near) {
                EXPECT_EQ(out.at(x, y), start.at(x, y)) << x << "," << y;
            }
        }
    // Guards against squares so few or so small that the interior check above hardly ran.
    EXPECT_GT(inside, 1000);
    // Without the sprite, or with no count, nothing is drawn.
    Bytes noCount = block;
    noCount[24] = noCount[25] = noCount[26] = noCount[27] = 0;
    EXPECT_EQ(Render(manager, 17, start, rect, &noCount), start);
    CVideoEffectManager empty;
    const Bytes emptyBlock = empty.DefaultEffectParams(17);
    EXPECT_EQ(Render(empty, 17, start, rect, &emptyBlock), start);
}

TEST(LayoutEffects, TextureEffectsDrawTheFrameOverTheirTexture)
{
    // Textures 0 to 34, all one grey-blue picture.
    testfiles::TempFolder folder("textures");
    auto texture = effecttest::Solid(4, 4, 0xFF204060);
    effecttest::WriteDataPicture(*texture, folder.File("solid.dat"));
    std::string table;
    for (int i = 0; i <= 34; ++i)
        table += std::to_string(i) + "\tsolid\r\n";
    effecttest::WriteText(folder.File("textures.txt"), table);
    CVideoEffectManager manager;
    manager.LoadTextureList(folder.Folder(), folder.File("textures.txt"));
    ASSERT_EQ(35u, manager.Textures().size());
    ASSERT_NE(nullptr, manager.Textures()[34]);
    const Pic coded = Coded();
    const Bytes block = manager.DefaultEffectParams(13);
    const uint32_t t = 0xFF204060;
    // The frame's own alpha and the 35 percent multiply: an opaque red of 200 over the texture's
    // 32 gives 70 + 20.8, rounded to 91.
    auto over = [&](uint32_t c) {
        const double k = A(c) * 0.35 / 255.0;
        auto f = [&](int v, int d) { return int(std::floor(v * k + d * (1.0 - k) + 0.5)); };
        return Argb(255, f(R(c), R(t)), f(G(c), G(t)), f(B(c), B(t)));
    };
    for (int id : {13, 20, 26, 28, 43, 50}) {
        const Pic out = Render(manager, id, coded, CRect(0, 0, 64, 48), &block);
        for (int y = 2; y < 46; ++y)
            for (int x = 2; x < 62; ++x)
                ASSERT_EQ(out.at(x, y), over(coded.at(x, y))) << id << " at " << x << "," << y;
    }
    // The relief of texture 0: every channel moves by 128 - grey(texture).
    const int d = 128 - Y(0x20, 0x40, 0x60);
    const Pic relief = Render(manager, 18, coded, CRect(0, 0, 64, 48), &block);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t c = coded.at(x, y);
            ASSERT_EQ(relief.at(x, y), Argb(255, Cl(R(c) + d), Cl(G(c) + d), Cl(B(c) + d))) << x << "," << y;
        }
    // The reflection's band: texture 34 under the mirrored frame at 35 percent.
    const Pic flat = Flat(64, 48);
    // With texture 34 loaded the band is mixed with that texture, not with black as in the
    // reflection test above.
    const Pic reflected = Render(manager, 16, flat, CRect(0, 0, 64, 48), &block);
    EXPECT_LE(MaxDiff(Pic(1, 1, reflected.at(30, 40)), Pic(1, 1, over(flat.at(0, 0)))), 1);
}
