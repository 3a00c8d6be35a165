// The transition renderer's stepping, fit modes, dissolve, fades, the
// target DC's state after a step and the failure cases, on the objects the
// compositor and the previews build.
#include "ReUse/ImageSpecial/ImageSpecial.h"
#include "ReUse/ImageSpecial/tests/TransitionFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace transitiontest;

namespace {

struct Drawn {
    std::vector<uint32_t> target; // the rectangle's pixels
    std::vector<uint32_t> mem;
    int result = -1;
};

// One step drawn as the compositor draws it: a fresh object per frame.
Drawn DrawOnce(int effect, UINT n, UINT i, int w, int h, int fit = 2, RECT rect = {0, 0, 0, 0})
{
    if (rect.right == 0)
        rect = RECT{0, 0, w, h};
    TargetSurface target(rect.right, rect.bottom);
    target.Fill(kFrom);
    CodedPicture picture(w, h);
    CImageSpecial special;
    HDC dc = target.Dc();
    special.SetImages(&dc, picture.Get(), rect);
    special.Init(fit, effect, 10);
    Drawn out;
    out.result = special.DrawStep(n, i);
    out.mem = ReadBitmap(special.m_hMemBitmap);
    if (special.m_hMemBitmap)
        DeleteObject(special.m_hMemBitmap);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            out.target.push_back(target.At(x, y));
    return out;
}

// The dissolve's revealed cells (column + row * columns) of a 10-pixel grid.
std::set<int> RevealedCells(const std::vector<uint32_t>& pixels, int w, int h)
{
    std::set<int> cells;
    const int columns = (w + 9) / 10;
    for (int y = 0; y < h; y += 10)
        for (int x = 0; x < w; x += 10)
            if (pixels[size_t(y) * w + x] != kFrom)
                cells.insert(x / 10 + (y / 10) * columns);
    return cells;
}

TEST(TransitionDissolve, AddsThirtyOneExactCellsPerCallAndAllAtTheLastStep)
{
    std::set<int> before;
    for (UINT i = 0; i < 100; ++i) {
        const Drawn d = DrawOnce(7, 100, i, 640, 480);
        const std::set<int> now = RevealedCells(d.target, 640, 480);
        ASSERT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end())) << "step " << i;
        const size_t expected = std::min<size_t>(3072, size_t(i + 1) * 31);
        ASSERT_EQ(now.size(), expected) << "step " << i;
        // Each revealed cell shows exactly the to-picture's cell.
        for (int cell : now) {
            const int cx = (cell % 64) * 10, cy = (cell / 64) * 10;
            for (int y = cy; y < cy + 10; ++y)
                for (int x = cx; x < cx + 10; ++x)
                    ASSERT_EQ(d.target[size_t(y) * 640 + x], Code(x, y)) << "step " << i;
        }
        before = now;
    }
    EXPECT_EQ(before.size(), 3072u);
}

TEST(TransitionDissolve, TwoThreadsDrawWhatOneDraws)
{
    const UINT steps[] = {0, 13, 40, 77, 99};
    std::vector<std::vector<uint32_t>> single;
    for (UINT i : steps)
        single.push_back(DrawOnce(7, 100, i, 320, 240).target);
    std::vector<std::vector<uint32_t>> a(5), b(5);
    std::thread first([&] {
        for (int k = 0; k < 5; ++k)
            a[size_t(k)] = DrawOnce(7, 100, steps[k], 320, 240).target;
    });
    std::thread second([&] {
        for (int k = 4; k >= 0; --k)
            b[size_t(k)] = DrawOnce(7, 100, steps[k], 320, 240).target;
    });
    first.join();
    second.join();
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(a[size_t(k)], single[size_t(k)]) << "step " << steps[k];
        EXPECT_EQ(b[size_t(k)], single[size_t(k)]) << "step " << steps[k];
    }
}

TEST(TransitionFades, CrossFadeBlendsIntoTheMemoryPictureAndTheTargetShowsIt)
{
    for (UINT i : {1u, 25u, 60u, 98u}) {
        const Drawn d = DrawOnce(43, 100, i, 120, 90);
        const int alpha = 255 - int(i * 255 / 100);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                const uint32_t m = d.mem[size_t(y) * 120 + x], to = Code(x, y);
                for (int ch = 0; ch < 24; ch += 8) {
                    const double want = ((kFrom >> ch) & 255) * alpha / 255.0 + ((to >> ch) & 255) * (1 - alpha / 255.0);
                    ASSERT_NEAR(double((m >> ch) & 255), want, 1.0) << "step " << i << " at " << x << "," << y;
                }
                ASSERT_EQ(d.target[size_t(y) * 120 + x], m);
            }
    }
}

TEST(TransitionFades, MatrixFadeBringsTheToPictureInOverTheFromPicture)
{
    for (UINT i : {0u, 25u, 50u, 99u}) {
        const Drawn d = DrawOnce(44, 100, i, 100, 80);
        const double f = i / 100.0;
        for (int y = 1; y < 79; y += 3)
            for (int x = 1; x < 99; x += 3) {
                const uint32_t got = d.target[size_t(y) * 100 + x], to = Code(x, y);
                for (int ch = 0; ch < 24; ch += 8)
                    ASSERT_NEAR(double((got >> ch) & 255), ((kFrom >> ch) & 255) * (1 - f) + ((to >> ch) & 255) * f,
                                2.0)
                        << "step " << i << " at " << x << "," << y;
            }
    }
}

TEST(TransitionStretch, ShrinkingKeepsColoursAndTheTargetsModeComesBack)
{
    // One-pixel red and green columns at twice the rectangle's width, halved
    // by an edge wipe (80 columns of M into 40): every pixel shows one of
    // the two colours (ANDing neighbours would give black).
    std::vector<uint32_t> rows(size_t(160) * 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            rows[size_t(y) * 160 + x] = x % 2 ? 0xFF00FF00u : 0xFFFF0000u;
    Gdiplus::Bitmap picture(160, 60, 160 * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()));
    TargetSurface target(80, 60);
    target.Fill(kFrom);
    HDC dc = target.Dc();
    SetStretchBltMode(dc, BLACKONWHITE);
    CImageSpecial special;
    special.SetImages(&dc, &picture, RECT{0, 0, 80, 60});
    special.Init(2, 4, 10);
    special.DrawStep(100, 50);
    DeleteObject(special.m_hMemBitmap);
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = target.At(x, y);
            ASSERT_TRUE(p == 0x00FF0000u || p == 0x0000FF00u) << std::hex << p << " at " << std::dec << x << "," << y;
        }
    EXPECT_EQ(target.At(60, 30), kFrom);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
}

TEST(TransitionFit, ModesCentreFitStretchAndTileFromTheOrigin)
{
    CodedPicture picture(40, 30);
    struct Row {
        int mode;
        RECT rect;
        RECT drawn; // where the picture lands (mode 3: the first tile)
    } rows[] = {
        {0, {10, 10, 110, 90}, {40, 35, 80, 65}}, // centred at its own size
        {1, {0, 0, 100, 100}, {0, 12, 100, 88}},  // as wide as the rectangle: height 75
        {1, {0, 0, 100, 40}, {23, 0, 77, 40}},    // as tall: width 53
        {2, {5, 5, 85, 65}, {5, 5, 85, 65}},      // stretched
        {3, {0, 0, 100, 80}, {0, 0, 40, 30}},     // tiles of the picture's size from (0, 0)
    };
    for (const Row& row : rows) {
        TargetSurface target(120, 100);
        target.Fill(kFrom);
        CImageSpecial special;
        HDC dc = target.Dc();
        special.SetImages(&dc, picture.Get(), row.rect);
        special.Init(row.mode, 0, 10);
        EXPECT_TRUE(special.DrawFitted(dc, &row.rect, row.mode));
        const RECT& d = row.drawn;
        // Corners inside the drawn rectangle show the picture's corners.
        EXPECT_EQ(target.At(d.left, d.top), Code(0, 0)) << "mode " << row.mode;
        EXPECT_EQ(target.At(d.left - (d.left > 0), d.top), d.left > 0 ? kFrom : Code(0, 0)) << "mode " << row.mode;
        if (row.mode != 3) {
            EXPECT_EQ(target.At(d.right - 1, d.bottom - 1) & 0xFF, kToTag) << "mode " << row.mode;
            if (d.right < 120) {
                EXPECT_EQ(target.At(d.right, d.bottom - 1), kFrom) << "mode " << row.mode;
            }
        } else {
            // Three columns and three rows of whole copies.
            EXPECT_EQ(target.At(45, 35), Code(5, 5));
            EXPECT_EQ(target.At(119, 89), Code(39, 29));
            EXPECT_EQ(target.At(99, 79), Code(19, 19));
        }
    }
    // Tiles count from the DC's origin, not from the rectangle.
    TargetSurface target(120, 100);
    target.Fill(kFrom);
    CImageSpecial special;
    HDC dc = target.Dc();
    const RECT offset{10, 10, 110, 90};
    special.SetImages(&dc, picture.Get(), offset);
    EXPECT_TRUE(special.DrawFitted(dc, &offset, 3));
    EXPECT_EQ(target.At(0, 0), Code(0, 0));
    // Mode 4 draws nothing and fails.
    target.Fill(kFrom);
    EXPECT_FALSE(special.DrawFitted(dc, &offset, 4));
    EXPECT_EQ(target.At(50, 50), kFrom);
}

TEST(TransitionFit, ModeFourFailsTheStepButTheEffectStillRuns)
{
    const Drawn d = DrawOnce(4, 100, 50, 100, 80, 4);
    EXPECT_EQ(d.result, 0);
    // The left half is wiped in from a memory picture that holds only black.
    EXPECT_EQ(d.target[size_t(40) * 100 + 10], 0u);
    EXPECT_EQ(d.target[size_t(40) * 100 + 90], kFrom);
}

TEST(TransitionStepping, DrawNextStepRunsTenTimesTheStepsAndTimerStepHoldsThirtyTicks)
{
    TargetSurface target(64, 48);
    target.Fill(kFrom);
    CodedPicture picture(64, 48);
    HDC dc = target.Dc();
    CImageSpecial special;
    special.SetImages(&dc, picture.Get(), RECT{0, 0, 64, 48});
    special.Init(2, 4, 10);
    int calls = 0;
    while (special.DrawNextStep()) {
        ++calls;
        EXPECT_EQ(special.m_nStep, UINT(calls));
        EXPECT_EQ(special.m_hMemBitmap, nullptr);
        ASSERT_LE(calls, 100);
    }
    EXPECT_EQ(calls, 100);
    EXPECT_FALSE(special.DrawNextStep());
    // The last wipe step (99 of 100 drew 63 of 64 columns; 100 of 100 draws
    // no effect) leaves the from-picture in the last column.
    EXPECT_EQ(target.At(63, 10), kFrom);
    EXPECT_EQ(target.At(62, 10), Code(62, 10));

    int ticks = 0;
    while (special.TimerStep())
        ASSERT_LE(++ticks, 30);
    EXPECT_EQ(ticks, 30);
    special.Init(2, 4, 10);
    special.m_bPaused = TRUE;
    for (int k = 0; k < 50; ++k)
        EXPECT_TRUE(special.TimerStep());
    EXPECT_EQ(special.m_nTick, 0u);

    special.Init(2, 0, 10);
    EXPECT_FALSE(special.DrawNextStep());
    special.Init(2, 4, 0);
    EXPECT_FALSE(special.DrawNextStep());
}

TEST(TransitionTargetState, TheWholeOutputCanBeDrawnOnAfterAStepAndTheCallersClipComesBack)
{
    CodedPicture picture(80, 60);
    for (int effect : {8, 28, 33, 34, 5}) {
        TargetSurface target(120, 100);
        target.Fill(kFrom);
        HDC dc = target.Dc();
        CImageSpecial special;
        special.SetImages(&dc, picture.Get(), RECT{20, 20, 100, 80});
        special.Init(2, effect, 10);
        special.DrawStep(100, 50);
        DeleteObject(special.m_hMemBitmap);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(dc, clip), 0) << "effect " << effect;
        DeleteObject(clip);
        PatBlt(dc, 0, 0, 120, 100, WHITENESS);
        for (int y = 0; y < 100; y += 3)
            for (int x = 0; x < 120; x += 3)
                ASSERT_EQ(target.At(x, y), 0x00FFFFFFu) << "effect " << effect;
    }
    // A clip region of the caller's stays as it was, and limits the effect
    // (also the fades, whose pixels may be mixed in place).
    CodedPicture own(80, 60);
    for (int effect : {28, 43, 44}) {
        TargetSurface target(120, 100);
        target.Fill(kFrom);
        HDC dc = target.Dc();
        HRGN callers = CreateRectRgn(0, 0, 60, 100);
        SelectClipRgn(dc, callers);
        CImageSpecial special;
        special.SetImages(&dc, own.Get(), RECT{20, 20, 100, 80});
        special.Init(2, effect, 10);
        special.DrawStep(100, 99);
        DeleteObject(special.m_hMemBitmap);
        HRGN now = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetClipRgn(dc, now), 1);
        EXPECT_TRUE(EqualRgn(now, callers)) << "effect " << effect;
        EXPECT_NE(target.At(30, 30), kFrom) << "effect " << effect;
        EXPECT_EQ(target.At(90, 30), kFrom) << "effect " << effect;
        DeleteObject(now);
        DeleteObject(callers);
    }
}

TEST(TransitionMemoryPicture, TranslucentPicturesLieOverBlackOnEveryTargetDepth)
{
    // A picture with graded alpha; on a 32-bit target its pixels are copied
    // into M, on a 24-bit one it is drawn: both give it over opaque black.
    const int w = 64, h = 8;
    std::vector<uint32_t> rows(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[size_t(y) * w + x] = uint32_t(x * 4) << 24 | 0x00C08040u;
    Gdiplus::Bitmap picture(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(rows.data()));
    std::vector<uint32_t> mems[2];
    for (int depth : {32, 24}) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, section);
        CImageSpecial special;
        special.SetImages(&dc, &picture, RECT{0, 0, w, h});
        special.Init(2, 0, 10);
        EXPECT_EQ(special.DrawStep(100, 0), 1);
        mems[depth == 32 ? 0 : 1] = ReadBitmap(special.m_hMemBitmap);
        DeleteObject(special.m_hMemBitmap);
        SelectObject(dc, old);
        DeleteObject(section);
        DeleteDC(dc);
    }
    ASSERT_EQ(mems[0].size(), mems[1].size());
    for (int x = 0; x < w; ++x) {
        const uint32_t a = mems[0][size_t(x)], b = mems[1][size_t(x)];
        const int alpha = x * 4;
        for (int ch = 0; ch < 24; ch += 8) {
            const int want = int((0x00C08040u >> ch) & 255) * alpha / 255;
            EXPECT_NEAR(int((a >> ch) & 255), want, 1) << "x " << x;
            EXPECT_NEAR(int((b >> ch) & 255), want, 2) << "x " << x;
        }
    }
}

TEST(TransitionEdgeCases, SmallTotalsEmptyRectanglesAndFlatEllipses)
{
    // Effects 8, 10 and 11 with n = 1 draw the whole picture.
    for (int effect : {8, 10, 11}) {
        const Drawn d = DrawOnce(effect, 1, 0, 50, 40);
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < 50; x += 3)
                ASSERT_EQ(d.target[size_t(y) * 50 + x], Code(x, y)) << "effect " << effect;
    }
    // Effect 34 on a rectangle of height 0 draws nothing; an empty rectangle
    // makes no memory picture and the step fails without drawing.
    TargetSurface target(50, 40);
    target.Fill(kFrom);
    CodedPicture picture(50, 40);
    HDC dc = target.Dc();
    CImageSpecial special;
    special.SetImages(&dc, picture.Get(), RECT{0, 10, 50, 10});
    special.Init(2, 34, 10);
    EXPECT_EQ(special.DrawStep(100, 10), 0);
    EXPECT_EQ(special.m_hMemBitmap, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    const RECT flat{0, 10, 50, 10};
    special.DrawIris(dc, mem, &flat, 34, 100, 10);
    DeleteDC(mem);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(target.At(x, y), kFrom);
    // Reserved numbers and numbers beyond 91 are cuts: nothing on the target.
    for (int effect : {45, 60, 91, 92, -1}) {
        const Drawn d = DrawOnce(effect, 100, 50, 30, 20);
        for (uint32_t p : d.target)
            ASSERT_EQ(p, kFrom) << "effect " << effect;
        EXPECT_EQ(d.mem[0], Code(0, 0));
    }
}

} // namespace
