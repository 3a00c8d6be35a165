// The reference table of video effects 0 to 64 that recolour the frame:
// every id x its blocks x rectangles x fixtures, against pictures computed
// here from the effects' formulas (and the kit's, KitReference.h).
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"
#include "Vidmeld/Effects/tests/EffectWays.h"

#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/WinClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace video_effects_test {

using namespace effectfix;
using namespace kitref;

namespace {


// Gives the texture an id draws, -1 for none. The runs shift by a constant: 20 to 25 become 7 to
// 12, and 29 to 43 become 18 to 32. Id 18 stays at -1 and has its own case in Expected.
int TextureNumber(int id)
{
    if (id == 13) return 13;
    if (id >= 20 && id <= 25) return id - 13;
    if (id == 26) return 14;
    if (id == 27) return 15;
    if (id == 28) return 16;
    if (id >= 29 && id <= 43) return id - 11;
    if (id == 50) return 6;
    return -1;
}

// The expected picture of an id (seed: the generator's state before the
// call); tolerance out.
Pic Expected(int id, Pic p, CRect r, const Bytes& b, uint32_t seed, int* tolerance)
{
    *tolerance = 0;
    // The effects run through WayB are compared exactly on opaque pictures; one level of
    // difference is allowed as soon as a single pixel has an alpha other than 255.
    const bool alpha = std::any_of(p.px.begin(), p.px.end(), [](uint32_t c) { return A(c) != 255; });
    // A texture effect with no textures to draw leaves just the frame put over black. Id 27 is
    // kept out because its picture is also flattened on white and turned grey, which the switch
    // does.
    if (TextureNumber(id) >= 0 && id != 27) {
        OverBlack(p); // the list is empty
        return p;
    }
    // Seeded like the srand before the render, so the noise cases must draw numbers in the same
    // order as the effect does.
    Lcg rng(seed);
    switch (id) {
    case 0: {
        // Turns a signed percentage into a level, with s as the value of 100 percent: 50 with s =
        // 128 gives 64. The clamp takes negative bytes to 0. The first value is the fill's alpha,
        // which therefore reaches 128 at 100 percent, while the colours reach 255.
        auto lv = [&](size_t o, int s) { return std::clamp(I8(b, o) * s / 100, 0, 255); };
        Fill(p, r, Argb(lv(0, 128), lv(1, 255), lv(2, 255), lv(3, 255)));
        WayA(p, r, [&](Pic& s) { Light(s, I8(b, 4), 0); });
        *tolerance = 1;
        break;
    }
    case 1: WayA(p, r, [&](Pic& s) { Noise(s, 80, rng); Grey(s); }); break;
    case 2: break;
    case 3:
        // Byte 12 is read unsigned as a percentage: 100 gives 255, and 255 would give 650, so the
        // result is capped at 255.
        WayB(p, [&](Pic& s) { Checker(s, uint32_t(I32(b, 0)), uint32_t(I32(b, 4)), I32(b, 8), std::min(255, b[12] * 255 / 100)); });
        *tolerance = alpha ? 1 : 0;
        break;
    case 6: Fill(p, r, Argb(51, 220, 220, 220)); *tolerance = 1; break;
    case 8: WayB(p, [&](Pic& s) { Pencil(s, I32(b, 0), I32(b, 4)); }); *tolerance = alpha ? 1 : 0; break;
    case 9:
    case 10: WayB(p, [&](Pic& s) { SoftGlow(s, I32(b, 0), I32(b, 4), I32(b, 8)); }); *tolerance = alpha ? 1 : 0; break;
    case 11: WayB(p, [&](Pic& s) { Jitter(s, I32(b, 0), rng); }); *tolerance = alpha ? 1 : 0; break;
    case 12:
        for (int x = p.w - 1; x >= 0; --x)
            for (int y = p.h - 1; y >= 0; --y) {
                const uint32_t c = p.at(x, y);
                // The weighted sum is cut, not rounded: pure red gives 76.5 and so 76. The old
                // alpha is dropped and the pixel becomes opaque.
                const int g = int(0.30 * R(c) + 0.59 * G(c) + 0.11 * B(c));
                p.at(x, y) = Argb(255, g, g, g);
            }
        break;
    case 14:
        EachIn(p, r, [](uint32_t& c) {
            // The limit is 128 x 128 x 128 - 1, so three channels of 128 turn white, while 127 x
            // 128 x 128 = 2080768 turns black. It is the product that counts: a single channel of
            // 0 makes any pixel black.
            const int v = int64_t(R(c)) * G(c) * B(c) > 2097151 ? 255 : 0;
            c = Argb(255, v, v, v);
        });
        break;
    case 18: break; // no texture 0
    case 19: {
        // For this id an empty rectangle means the whole frame.
        const CRect area = r.IsRectEmpty() ? CRect(0, 0, p.w, p.h) : r;
        // The whole 32-bit value is compared, so a pixel of the same colour but another alpha
        // stays as it is. The new value brings its own alpha with it.
        EachIn(p, area, [&](uint32_t& c) {
            if (c == uint32_t(I32(b, 0)))
                c = uint32_t(I32(b, 4));
        });
        break;
    }
    case 27: FlattenWhite(p); Grey(p); OverBlack(p); break;
    case 44: EachIn(p, r, [](uint32_t& c) { c = Argb(A(c), 255 - R(c), 255 - G(c), 255 - B(c)); }); break;
    case 45: WayA(p, r, [](Pic& s) { Equalise(s); }); break;
    case 46: WayA(p, r, [&](Pic& s) { Colorize(s, b[0], 12, 0.5); }); break;
    case 47: {
        // Just the left half of the rectangle is searched and shaded: for 0 to 64 that is x 0 to
        // 31. The smallest value is taken from the packed pixels, so alpha weighs most, then red,
        // green and blue. Its colour is then laid over the half with alpha 128.
        const CRect half(r.left, r.top, r.left + r.Width() / 2, r.bottom);
        uint32_t smallest = 0xFFFFFFFF;
        EachIn(p, half, [&](uint32_t& c) { smallest = std::min(smallest, c); });
        Fill(p, half, (smallest & 0xFFFFFF) | 0x80000000u);
        *tolerance = 1;
        break;
    }
    case 48: EachIn(p, r, [](uint32_t& c) { const int m = std::min({R(c), G(c), B(c)}); c = Argb(255, m, m, m); }); break;
    case 49: {
        const int k[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
        WayA(p, r, [&](Pic& s) { Convolve(s, k, -1, 255); });
        break;
    }
    case 51: WayB(p, [&](Pic& s) { Blur(s, I32(b, 0)); }); *tolerance = alpha ? 1 : 0; break;
    case 54: {
        // The percentage becomes a level and is cut to its low byte, so a negative one wraps
        // round: -30 gives -76 and then 180, while 100 gives 255.
        const int t = int(int64_t(I32(b, 0)) * 255 / 100 & 0xFF);
        // Each pixel is compared with its upper left neighbour in the same picture. Walking from
        // the bottom right keeps that neighbour unchanged until it has been read; the other
        // direction would feed results back in. Row 0 and column 0 have no such neighbour and keep
        // their pixels.
        for (int x = p.w - 1; x >= 1; --x)
            for (int y = p.h - 1; y >= 1; --y) {
                const uint32_t c = p.at(x, y), q = p.at(x - 1, y - 1);
                auto f = [&](int pv, int qv) {
                    // Equal pixels give 128, the middle grey. The sum runs from -127 to 383: the
                    // sign is dropped, 256 and more become 255, and anything below t is raised to
                    // t.
                    int v = std::abs(pv - qv + 128);
                    return v >= 256 ? 255 : std::max(v, t);
                };
                p.at(x, y) = Argb(255, f(R(c), R(q)), f(G(c), G(q)), f(B(c), B(q)));
            }
        break;
    }
    // Ids 55 and 56 share one field and differ in its sign: 30 shifts this one by -30 and the next
    // by 30.
    case 55: WayB(p, [&](Pic& s) { Balance(s, 2, std::clamp(-I32(b, 0), -100, 100), 0, 0); }); *tolerance = alpha; break;
    case 56: WayB(p, [&](Pic& s) { Balance(s, 2, std::clamp(I32(b, 0), -100, 100), 0, 0); }); *tolerance = alpha; break;
    case 57: WayB(p, [&](Pic& s) { Balance(s, 2, 100, 0, 0); }); *tolerance = alpha; break;
    case 58: WayB(p, [&](Pic& s) { Balance(s, 1, 50, 50, 80); }); *tolerance = alpha; break;
    case 59: WayB(p, [&](Pic& s) { Balance(s, 2, 0, -80, 0); }); *tolerance = alpha; break;
    // The mirrored picture is read from a copy, since writing in place would overwrite pixels that
    // the other half still needs.
    case 60: { Pic q = p; for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) p.at(x, y) = q.at(p.w - 1 - x, y); break; }
    case 61: { Pic q = p; for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) p.at(x, y) = q.at(x, p.h - 1 - y); break; }
    case 62: { Pic q = p; for (int y = 0; y < p.h; ++y) for (int x = 0; x < p.w; ++x) p.at(x, y) = q.at(p.w - 1 - x, p.h - 1 - y); break; }
    case 63:
    case 64: {
        const int flag = I8(b, 0), pc = I32(b, 4);
        // Outside 1 to 50 the frame stays unchanged. At 50 the strip is half the frame, the most
        // that can be filled from the other side without reading past the edge.
        if (pc < 1 || pc > 50)
            break;
        const Pic q = p;
        if (id == 63) {
            // The strip's width is rounded down: on 64 columns, 10 percent gives 6 and 1 percent
            // gives 0, which draws nothing.
            const int s = int(int64_t(p.w) * pc / 100.0);
            for (int y = 0; y < p.h; ++y)
                for (int i = 0; i < s; ++i) {
                    // The strip takes the mirror image of the pixels beside it. With s = 6 and a
                    // width of 64, any flag but 0 fills column 58 from 57 and column 63 from 52;
                    // flag 0 fills column 0 from 11 and column 5 from 6.
                    if (flag != 0)
                        p.at(p.w - s + i, y) = q.at(p.w - s - 1 - i, y);
                    else
                        p.at(i, y) = q.at(2 * s - 1 - i, y);
                }
        } else {
            const int s = int(int64_t(p.h) * pc / 100.0);
            for (int x = 0; x < p.w; ++x)
                for (int i = 0; i < s; ++i) {
                    // Here flag 1 means the top strip, and every other value the bottom one. With
                    // s = 4, row 0 comes from row 7 and row 3 from row 4.
                    if (flag == 1)
                        p.at(x, i) = q.at(x, 2 * s - 1 - i);
                    else
                        p.at(x, p.h - s + i) = q.at(x, p.h - s - 1 - i);
                }
        }
        break;
    }
    // An id added to TableIds without a formula here fails the test instead of passing with an
    // unchanged picture.
    default: ADD_FAILURE() << "no reference for id " << id;
    }
    return p;
}

// The blocks of each id in the table: the default and others, edges included.
std::vector<Bytes> Variants(int id, const CVideoEffectManager& manager)
{
    std::vector<Bytes> v;
    const Bytes standard = manager.DefaultEffectParams(id);
    // May be empty, for an id without parameters; the table test then passes a null block.
    v.push_back(standard);
    switch (id) {
    case 0: v.push_back({50, 0, 100, 0, uint8_t(-20), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            v.push_back({0, 100, 0, 100, 127, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); break;
    // The fourth int is there for its first byte, the percentage. 100 is full strength, and 255
    // tests the cap above it.
    case 3: { Bytes a = Ints({0x000000FF, 0x00FF0000, 0, 0}); a[12] = 100; v.push_back(a);
              Bytes c = Ints({0x00102030, 0x00000000, 5, 0}); c[12] = 255; v.push_back(c); break; }
    case 8: v.push_back(Ints({0, 0})); v.push_back(Ints({10, -5})); break;
    case 9: case 10: v.push_back(Ints({1, 0, 0})); v.push_back(Ints({100, 100, -100})); break;
    case 11: v.push_back(Ints({0})); v.push_back(Ints({1})); v.push_back(Ints({50})); break;
    case 19: v.push_back(Ints({int32_t(Argb(255, 4, 5, 5)), int32_t(0x00000000)}));
             v.push_back(Ints({int32_t(0xFF5A8CC8), int32_t(0x80FF0000)})); break;
    // 0x1FF has 255 as its low byte, the one byte the reference reads, so the higher bits must
    // have no effect.
    case 46: v.push_back(Ints({0})); v.push_back(Ints({0x1FF})); break;
    case 51: v.push_back(Ints({1})); v.push_back(Ints({0})); break;
    case 54: v.push_back(Ints({0})); v.push_back(Ints({100})); v.push_back(Ints({-30})); break;
    case 55: case 56: v.push_back(Ints({-100})); v.push_back(Ints({0})); break;
    case 63: case 64: {
        Bytes a = Ints({0, 50}); v.push_back(a);
        // One percent of 64 columns or 48 rows is under a pixel, so this valid block must change
        // nothing.
        Bytes c = Ints({1, 1}); v.push_back(c);
        Bytes d = Ints({1, 10}); v.push_back(d);
        v.push_back(Ints({0, 51})); // beyond the range: nothing
        v.push_back(Ints({1, 0}));
        break;
    }
    default: break;
    }
    return v;
}

// The ids that Expected can compute, 57 of the 65. The eight left out have no case there; the
// zoom, id 5, has its own test below.
const std::vector<int>& TableIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> all;
        for (int id = 0; id <= 64; ++id)
            if (id != 4 && id != 5 && id != 7 && id != 15 && id != 16 && id != 17 && id != 52 && id != 53)
                all.push_back(id);
        return all;
    }();
    return ids;
}

std::string Describe(const CRect& r) { return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom); }

} // namespace

TEST(VideoEffects, ReferenceTableOfEveryRecolouringId)
{
    CVideoEffectManager manager;
    // The whole frame, a part of it, one with no width, and one that reaches past the left, top
    // and bottom edges.
    const CRect rects[] = {{0, 0, 64, 48}, {8, 6, 40, 30}, {20, 20, 20, 30}, {-8, -6, 30, 60}};
    int rows = 0;
    for (int id : TableIds())
        for (const Bytes& block : Variants(id, manager))
            for (const CRect& rect : rects)
                for (const Fixture& f : Fixtures()) {
                    auto frame = ToBitmap(f.pic);
                    Gdiplus::Bitmap* pointer = frame.get();
                    // The effect gets a copy through a non-const pointer, so the reference still
                    // works from the rectangle as it was.
                    CRect passed = rect;
                    const uint32_t seed = 4242u + uint32_t(id);
                    // Set again for every row, so that a failing row does not depend on how many
                    // numbers the rows before it used.
                    srand(seed);
                    manager.RenderEffect(id, nullptr, &passed, &pointer, block.empty() ? nullptr : &block);
                    // The frame must be changed in place: the bitmap belongs to the smart pointer
                    // here, and the reading below goes through it.
                    ASSERT_EQ(frame.get(), pointer);
                    int tolerance = 0;
                    const Pic expected = Expected(id, f.pic, rect, block, seed, &tolerance);
                    const Pic got = ToPic(*frame);
                    ASSERT_EQ(got.w, 64);
                    EXPECT_LE(MaxDiff(got, expected), tolerance)
                        << "id " << id << " block " << block.size() << "B v0=" << (block.size() >= 4 ? I32(block, 0) : -1)
                        << " rect " << Describe(rect) << " fixture " << f.name;
                    ++rows;
                }
    // The 93 blocks on 4 rectangles make 372 rows for each fixture, so this fails if the table
    // shrinks to a single fixture.
    EXPECT_GT(rows, 500);
}

TEST(VideoEffects, AbsentOrShortBlocksDrawNothing)
{
    CVideoEffectManager manager;
    for (int id = 0; id <= 64; ++id) {
        const Bytes standard = manager.DefaultEffectParams(id);
        // An id with an empty default block has nothing to cut, and end() - 1 would be invalid for
        // it.
        if (standard.empty() || id == 15) // the film strip reads none of its block
            continue;
        const Bytes shorter(standard.begin(), standard.end() - 1);
        // The cast gives both list elements one type, without which the loop's list could not be
        // deduced.
        for (const Bytes* block : {static_cast<const Bytes*>(nullptr), &shorter}) {
            const Pic start = Coded();
            auto frame = ToBitmap(start);
            Gdiplus::Bitmap* pointer = frame.get();
            CRect rect(0, 0, 64, 48);
            manager.RenderEffect(id, nullptr, &rect, &pointer, block);
            EXPECT_EQ(ToPic(*frame), start) << "id " << id << (block ? " short" : " absent");
        }
    }
}

TEST(VideoEffects, EdgeCasesOfThePerPixelEffects)
{
    CVideoEffectManager manager;
    // Renders one effect on a copy of the picture, with the default block unless another is given.
    // An empty rectangle is widened to the whole frame, except for id 19, which has to handle it
    // itself.
    auto run = [&](int id, Pic p, CRect rect = CRect(0, 0, 0, 0), const Bytes* block = nullptr) {
        auto frame = ToBitmap(p);
        Gdiplus::Bitmap* pointer = frame.get();
        if (rect.IsRectEmpty() && id != 19)
            rect = CRect(0, 0, p.w, p.h);
        const Bytes standard = manager.DefaultEffectParams(id);
        manager.RenderEffect(id, nullptr, &rect, &pointer, block ? block : standard.empty() ? nullptr : &standard);
        return ToPic(*frame);
    };
    EXPECT_EQ(run(12, Pic(1, 1, 0xFFFF0000)).at(0, 0), 0xFF4C4C4Cu); // grey 76 from red
    EXPECT_EQ(run(14, Pic(1, 1, Argb(255, 128, 128, 128))).at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(run(14, Pic(1, 1, Argb(255, 127, 128, 128))).at(0, 0), 0xFF000000u);
    const Pic coded = Coded();
    // Inverting or mirroring twice must give back the exact picture, and turning by 180 degrees
    // must equal both mirrorings in a row.
    EXPECT_EQ(run(44, run(44, coded)), coded);
    EXPECT_EQ(run(60, run(60, coded)), coded);
    EXPECT_EQ(run(61, run(61, coded)), coded);
    EXPECT_EQ(run(62, coded), run(61, run(60, coded)));
    Pic black = Coded();
    // A black pixel in the left half makes black the shade: x = 5 is darkened by half, while x =
    // 40 lies in the right half and stays.
    black.at(3, 7) = 0xFF000000;
    const Pic shaded = run(47, black);
    uint32_t expectedShade = 0xFF000000;
    // The assignment inside the call loads the unshaded pixel into expectedShade, which is then
    // blended in place.
    BlendOver(0x80000000u, expectedShade = black.at(5, 5));
    EXPECT_EQ(shaded.at(5, 5), expectedShade);
    EXPECT_EQ(shaded.at(40, 5), black.at(40, 5));
    const Bytes zero = Ints({0});
    const Pic embossed = run(54, Flat(), CRect(), &zero);
    EXPECT_EQ(embossed.at(10, 10), 0xFF808080u);
    EXPECT_EQ(embossed.at(0, 10), Flat().at(0, 10));
    EXPECT_EQ(embossed.at(10, 0), Flat().at(10, 0));
    // Colour replace: nothing without the colour; only inside the rectangle.
    EXPECT_EQ(run(19, Flat()), Flat());
    Pic blacks(400, 400, 0xFF000000);
    // The right and bottom edges are exclusive: 299 is replaced and 300 is not.
    const Pic replaced = run(19, blacks, CRect(100, 100, 300, 300));
    EXPECT_EQ(replaced.at(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(replaced.at(299, 299), 0xFFFFFFFFu);
    EXPECT_EQ(replaced.at(99, 150), 0xFF000000u);
    EXPECT_EQ(replaced.at(300, 150), 0xFF000000u);
}

TEST(VideoEffects, ZoomDrawsTheBlocksAreaOverTheWholeFrame)
{
    CVideoEffectManager manager;
    // 640 x 480, coordinate-coded: red = x / 4 (0 to 159), green = y / 2.
    Pic p(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            p.at(x, y) = Argb(255, x / 4, y / 2, 0);
    auto frame = ToBitmap(p);
    Gdiplus::Bitmap* pointer = frame.get();
    CRect rect(0, 0, 0, 0);
    const Bytes block = manager.DefaultEffectParams(5);
    manager.RenderEffect(5, nullptr, &rect, &pointer, &block);
    const Pic out = ToPic(*frame);
    // The area 32, 24, 128 x 72 stretched by 5 and 6.67: output x shows
    // source 32 + x / 5, y shows 24 + y x 72 / 480.
    for (auto [x, y] : {std::pair{100, 100}, {320, 240}, {600, 400}, {7, 450}}) {
        // Pixel centres are mapped, hence the halves: x = 100 gives 32 + 100.5 x 0.2 - 0.5 = 51.6,
        // so red should be near 12.9.
        const double sx = 32 + (x + 0.5) * 128 / 640 - 0.5, sy = 24 + (y + 0.5) * 72 / 480 - 0.5;
        EXPECT_NEAR(R(out.at(x, y)), sx / 4, 1.01) << x << "," << y;
        EXPECT_NEAR(G(out.at(x, y)), sy / 2, 1.01) << x << "," << y;
    }
    // An area outside the frame draws nothing.
    const Bytes outside = Ints({90, 90, 20, 20});
    auto other = ToBitmap(p);
    pointer = other.get();
    manager.RenderEffect(5, nullptr, &rect, &pointer, &outside);
    EXPECT_EQ(ToPic(*other), p);
}

TEST(VideoEffects, NoiseOfLaterEffectsReseedsWithTheSecond)
{
    VirtualClock clock;
    // The reference below seeds with 1000000, the clock's value in whole thousands; the 123 must
    // not count.
    clock.Advance(1'000'000'123);
    SetPlatformClock(&clock);
    const Pic start = AlphaGradient();
    auto a = ToBitmap(start), b = ToBitmap(start);
    Gdiplus::Bitmap* pa = a.get();
    Gdiplus::Bitmap* pb = b.get();
    CRect rect(4, 4, 60, 40);
    AddRandomNoise(nullptr, &rect, &pa, 80);
    // Moves the generator on, so the two frames can match only if the second call seeds it again.
    rand();
    AddRandomNoise(nullptr, &rect, &pb, 80);
    EXPECT_EQ(ToPic(*a), ToPic(*b));
    Pic expected = start;
    Lcg rng(1'000'000u);
    EachIn(expected, rect, [&](uint32_t& c) {
        int ch[3] = {R(c), G(c), B(c)};
        for (int& v : ch)
            v = Cl(v + int(std::trunc((rng.Next() / 32767.0 - 0.5) * 80)));
        // Three draws for each pixel, in the order red, green, blue, each shifting its channel by
        // -40 to 40. Alpha is kept.
        c = Argb(A(c), ch[0], ch[1], ch[2]);
    });
    EXPECT_EQ(ToPic(*a), expected);
    // The clock is a local variable, so its pointer must be withdrawn before the test ends.
    SetPlatformClock(nullptr);
}

// Checks the effects' own lookup against written-out numbers, not against TextureNumber above. -1
// stands for an id without a texture.
TEST(VideoEffects, TexturesCountFromTheirTableRows)
{
    // Texture numbers of the effects (way C).
    const std::map<int, int> numbers = {{13, 13}, {20, 7}, {25, 12}, {26, 14}, {27, 15}, {28, 16},
                                        {29, 18}, {40, 29}, {41, 30}, {43, 32}, {50, 6}, {12, -1}};
    for (auto [id, number] : numbers)
        EXPECT_EQ(TextureNumberOfEffect(id), number) << id;
}

TEST(VideoEffects, OperationsThatNoEffectCalls)
{
    const Pic coded = Coded();
    auto run = [&](auto call) {
        auto frame = ToBitmap(coded);
        Gdiplus::Bitmap* pointer = frame.get();
        call(&pointer);
        return ToPic(*frame);
    };
    // Table: operation, what it must give.
    {
        // 16 x 12 pixels stretched four times fill the frame, so output 32, 24 shows source 16 +
        // 32 / 4 = 24 and 12 + 24 / 4 = 18.
        CRect rect(16, 12, 32, 24);
        const Pic zoomed = run([&](Gdiplus::Bitmap** f) { ZoomRectToFrame(nullptr, &rect, f, nullptr); });
        EXPECT_NEAR(R(zoomed.at(32, 24)), R(coded.at(24, 18)), 4);
        EXPECT_NEAR(G(zoomed.at(32, 24)), G(coded.at(24, 18)), 5);
    }
    {
        const Pic warm = run([&](Gdiplus::Bitmap** f) { FillWarmTint(nullptr, nullptr, f, nullptr); });
        Pic expected = coded;
        for (uint32_t& c : expected.px)
            BlendOver(Argb(165, 255, 235, 209), c);
        EXPECT_LE(MaxDiff(warm, expected), 1);
    }
    {
        const Pic equalised = run([&](Gdiplus::Bitmap** f) { EqualizeBitmap(*f); });
        Pic expected = coded;
        Equalise(expected);
        EXPECT_EQ(equalised, expected);
    }
    {
        unsigned histogram[256] = {}, flat[256];
        // Two levels with equal counts: equalising spreads them to the ends, 0 and 255.
        histogram[10] = 5, histogram[20] = 5;
        BYTE table[256];
        BuildEqualizeTable(histogram, table);
        EXPECT_EQ(table[10], 0);
        EXPECT_EQ(table[20], 255);
        std::fill(flat, flat + 256, 1u);
        BuildMatchTable(flat, flat, table);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(table[v], v);
        // Half of the counts are reached at level 10, and in the flat histogram half are reached
        // at level 127. All are reached at 20, hence 255.
        BuildMatchTable(histogram, flat, table);
        EXPECT_EQ(table[10], 127);
        EXPECT_EQ(table[20], 255);
    }
    {
        EXPECT_EQ(run([&](Gdiplus::Bitmap** f) { RenderNothingElse(nullptr, nullptr, f, nullptr); }), coded);
        CRect rect(0, 0, 64, 48);
        EXPECT_EQ(run([&](Gdiplus::Bitmap** f) { SketchEdgesOnCopy(nullptr, &rect, f, nullptr); }), coded);
        CVideoEffectManager manager;
        const Bytes block = manager.DefaultEffectParams(13);
        const EffectParams params(block.data(), block.size(), &manager);
        Pic overBlack = coded;
        OverBlack(overBlack);
        EXPECT_EQ(run([&](Gdiplus::Bitmap** f) { RenderTexture17(nullptr, &rect, f, &params); }), overBlack);
        const Pic grid = run([&](Gdiplus::Bitmap** f) {
            // Goes out of scope before the bitmap is read back, so the drawing is finished by
            // then.
            Gdiplus::Graphics graphics(*f);
            DrawRoundedGrid(&graphics, &rect, 4, 4, 3);
        });
        // Column lines show in black where the rounded corners leave them.
        EXPECT_TRUE(std::count(grid.px.begin(), grid.px.end(), 0xFF000000u) > 0);
        // Four cells across 64 pixels put a column line at x = 16, while 8, 8 lies in the middle
        // of a cell's width.
        EXPECT_EQ(grid.at(16, 8), 0xFFFFFFFFu); // a cell's outline
        EXPECT_EQ(grid.at(8, 8), coded.at(8, 8)); // a cell's inside
    }
}

} // namespace video_effects_test
