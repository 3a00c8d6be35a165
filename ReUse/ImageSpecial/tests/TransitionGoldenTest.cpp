// The golden table of the transition renderer: every effect number 0 to 91
// at steps 0, 50 and 99 of 100 and at 100, with the rectangle at the origin
// and at (37, 11), and to-pictures equal to, smaller and larger than it.
// The expected picture is computed here from the effects' formulas with
// this file's own rectangle arithmetic and its own even-odd scanline
// rasteriser (pixel centres, a centre on a left or top edge inside, on a
// right or bottom edge outside): the set of target pixels that changed must
// equal the reference, and every changed pixel must show the source pixel
// the formulas map it to, within one pixel. The memory picture is checked
// the same way.
#include "ReUse/ImageSpecial/ImageSpecial.h"
#include "ReUse/ImageSpecial/tests/TransitionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

using namespace transitiontest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kW = 160, kH = 120; // the sanitizer build checks a smaller rectangle
#else
constexpr int kW = 640, kH = 480;
#endif
// The second origin (37, 11) leaves 37 pixels free on the left and 11 above; 23 and 29 remain on
// the right and below. A stray write past any side of the rectangle therefore lands on a pixel
// that is checked.
constexpr int kSurfaceW = kW + 37 + 23, kSurfaceH = kH + 11 + 29;
// Unsigned like the step, so products such as n - i stay in UINT; n - i is only taken after Build
// has turned away i >= n.
constexpr UINT kN = 100;

// 64-bit because the rasteriser multiplies coordinate differences with each other.
struct Pt {
    int64_t x, y;
};

// Rounds towards minus infinity, where C++ division rounds towards zero: -3 / 2 gives -2 here, not
// -1. Crossings left of the surface have negative numerators and need this. The divisor must not
// be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    if (b < 0)
        a = -a, b = -b;
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Even-odd fill of polygons over the surface: inside[y * width + x].
std::vector<uint8_t> Rasterise(const std::vector<std::vector<Pt>>& polygons)
{
    // The mask covers the whole surface, not the rectangle, so polygon points and lookups both use
    // target coordinates.
    std::vector<uint8_t> inside(size_t(kSurfaceW) * kSurfaceH, 0);
    for (int y = 0; y < kSurfaceH; ++y) {
        std::vector<int64_t> xs; // first pixel column at or right of each crossing
        for (const auto& poly : polygons) {
            // The last point is joined to the first, so callers do not repeat the starting point.
            for (size_t k = 0; k < poly.size(); ++k) {
                Pt a = poly[k], b = poly[(k + 1) % poly.size()];
                // A horizontal edge has no single crossing with a row, and skipping it also keeps
                // the divisor below from being 0.
                if (a.y == b.y)
                    continue;
                if (a.y > b.y)
                    std::swap(a, b);
                // The row's centre y + 1/2 must lie between the ends.
                if (!(2 * a.y < 2 * y + 1 && 2 * y + 1 < 2 * b.y))
                    continue;
                // Crossing c = a.x + (y + 1/2 - a.y)(b.x - a.x)/(b.y - a.y); the first
                // pixel whose centre x + 1/2 >= c is ceil(c - 1/2).
                const int64_t den = 2 * (b.y - a.y);
                // Both numbers are doubled to stay in integers. For the edge (0, 0) to (4, 4) and
                // row 1, den is 8 and num is 3 * 4 - 4 = 8, so the first column is 1: its centre
                // 1.5 lies exactly on the edge and counts as inside. Negating before and after
                // FloorDiv turns the floor into a ceiling.
                const int64_t num = 2 * a.x * (b.y - a.y) + (2 * y + 1 - 2 * a.y) * (b.x - a.x) - (b.y - a.y);
                xs.push_back(-FloorDiv(-num, den));
            }
        }
        // Crossings of all polygons are pooled and taken in pairs: inside between the first and
        // second, outside until the third. Two polygons that overlap would therefore cancel out,
        // so the shapes in Build have to meet without overlapping.
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int64_t x = std::max<int64_t>(xs[k], 0); x < std::min<int64_t>(xs[k + 1], kSurfaceW); ++x)
                inside[size_t(y) * kSurfaceW + size_t(x)] = 1;
    }
    return inside;
}

// One copy of the reference: the destination (x, y, w, h) receives the
// source part (x, y, w, h) of the memory picture, through a mask when set.
struct Copy {
    // The destination is in target coordinates, the source in coordinates of the memory picture.
    // When the two sizes differ, the copy is a stretch.
    int dx, dy, dw, dh;
    int sx, sy, sw, sh;
    std::shared_ptr<std::vector<uint8_t>> mask; // 1 inside, 2 on an uncertain edge
    // Stretches through GDI+: the destination rectangle that the whole
    // to-picture is fitted into.
    int mx = 0, my = 0, mw = 0, mh = 0;
};

// Exact wants the source pixel or a direct neighbour, Tolerant allows for GDI+ filtering, Dissolve
// counts cells because their order is not predicted, and the two fades compare mixed colours
// channel by channel.
enum class Check { Exact, Tolerant, Dissolve, CrossFade, MatrixFade };

// As constructed it says that no target pixel changes and that the memory picture M is the plain
// to-picture; Build changes just what an effect needs.
struct Reference {
    std::vector<Copy> copies;
    Check check = Check::Exact;
    bool plainMem = true;                // M is the plain to-picture
    std::optional<RECT> memBox;          // stretches: M is this box over black
};

struct Case {
    int x0, y0, w, h; // rectangle origin; picture size
};

// ---------------------------------------------------------------- the reference

Reference Build(int e, UINT i, int X0, int Y0, int w, int h)
{
    Reference r;
    // X1 and Y1 are exclusive, one past the last column and row, as in a RECT.
    const int X1 = X0 + kW, Y1 = Y0 + kH, W = kW, H = kH;
    const UINT n = kN;
    // Truncating integer arithmetic, part by part: part(99, 640, 100) is 63360 / 100 = 633. The
    // length must not be negative, since it is converted to unsigned.
    auto part = [](UINT k, int a, UINT d) { return int((k * UINT(a)) / d); };
    // Cr is the centre measured from the right and bottom, Cl from the left and top. They coincide
    // for the even sizes used here and would be one pixel apart for odd ones, so keep them apart
    // in the formulas.
    const Pt Cr{X1 - W / 2, Y1 - H / 2}, Cl{X0 + W / 2, Y0 + H / 2};
    auto add = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
        r.copies.push_back(Copy{dx, dy, dw, dh, sx, sy, sw, sh, nullptr});
    };
    // With whole set, the full w x h source is stretched over the rectangle before masking;
    // without it the memory picture lies over the rectangle pixel for pixel, and a smaller
    // to-picture leaves black beside it.
    auto region = [&](std::vector<std::vector<Pt>> polys, bool whole) {
        auto mask = std::make_shared<std::vector<uint8_t>>(Rasterise(polys));
        if (whole)
            r.copies.push_back(Copy{X0, Y0, W, H, 0, 0, w, h, mask});
        else // M aligned to the rectangle
            r.copies.push_back(Copy{X0, Y0, W, H, 0, 0, W, H, mask});
    };
    // At the last step and for numbers without an effect the untouched reference is returned: the
    // target must keep the from-picture, while the memory picture must still hold the plain
    // to-picture.
    if (i >= n || e < 1 || e > 91 || e >= 45)
        return r;
    // a and b are the rows covered in the rectangle and in the picture, c and d the columns. At
    // step 50 with a 481 x 363 picture on 640 x 480 they are 240, 181, 320 and 240. Each is
    // truncated by itself, so the scale of a strip can differ slightly from that of the whole.
    const int a = part(i, H, n), b = part(i, h, n), c = part(i, W, n), d = part(i, w, n);
    switch (e) {
    // In 1 to 4 the strip shows the picture's part that belongs at that edge, so the picture
    // stands still and is uncovered. Effects 35 to 38 use the same strips with the opposite part.
    case 1: add(X0, Y1 - a, W, a, 0, h - b, w, b); break;
    case 2: add(X0, Y0, W, a, 0, 0, w, b); break;
    case 3: add(X1 - c, Y0, c, H, w - d, 0, d, h); break;
    case 4: add(X0, Y0, c, H, 0, 0, d, h); break;
    case 5:
    case 6: {
        // Ten blinds, their width rounded up: 640 gives 64, and a picture 481 wide gives 49. Ten
        // times 49 is 490, so the last blind reads past the picture's edge.
        const int span = e == 5 ? W : H, pic = e == 5 ? w : h;
        const int ew = (span - 1) / 10 + 1, f = (pic - 1) / 10 + 1;
        // The part of each blind still hidden. At step 50 a 64-pixel blind starts 32 pixels in; at
        // step 0 it is 64 and the copy is empty.
        const int u = part(n - i, ew, n), v = part(n - i, f, n);
        for (int k = 0; k < 10; ++k) {
            if (e == 5)
                add(X0 + k * ew + u, Y0, ew - u, H, k * f + v, 0, f - v, h);
            else
                add(X0, Y0 + k * ew + u, W, ew - u, 0, k * f + v, w, f - v);
        }
        break;
    }
    // Which cells appear is not predicted here; RunCase counts them instead.
    case 7: r.check = Check::Dissolve; break;
    case 8:
    case 10:
    case 11: {
        // Up to the half a triangle grows from one corner, its legs reaching the full sides; then
        // a pentagon grows along the two other sides. At step 50 the second form starts with both
        // lengths 0, which is exactly half the rectangle.
        const UINT m = n / 2;
        if (i < m) {
            const int gx = int(UINT(W) * i * 2 / n), gy = int(UINT(H) * i * 2 / n);
            if (e == 8)
                region({{{X1 - gx, Y0}, {X1, Y0}, {X1, Y0 + gy}}}, true);
            else if (e == 10)
                region({{{X0, Y0 + gy}, {X0, Y0}, {X0 + gx, Y0}}}, true);
            else
                region({{{X0, Y1 - gy}, {X0, Y1}, {X0 + gx, Y1}}}, true);
        } else {
            // The second half counts from 0 again: at step 99, j is 49 and the width 640 * 49 / 50
            // = 627.
            const UINT j = i - m;
            const int gx = int(UINT(W) * j / m), gy = int(UINT(H) * j / m);
            if (e == 8)
                region({{{X1 - gx, Y1}, {X1, Y1}, {X1, Y0}, {X0, Y0}, {X0, Y0 + gy}}}, true);
            else if (e == 10)
                region({{{X1, Y0 + gy}, {X1, Y0}, {X0, Y0}, {X0, Y1}, {X0 + gx, Y1}}}, true);
            else
                region({{{X0 + gx, Y0}, {X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y1 - gy}}}, true);
        }
        break;
    }
    case 9: {
        // Effect 9 rounds to the nearest pixel, unlike its sisters 8, 10 and 11, which truncate.
        // Adding 0.5 before the cast is enough because the lengths are never negative.
        auto rr = [](double v) { return int64_t(v + 0.5); };
        if (i < n / 2)
            region({{{X1 - rr(double(W) * i * 2 / n), Y1}, {X1, Y1}, {X1, Y1 - rr(double(H) * i * 2 / n)}}}, true);
        else {
            const double f = 2.0 * i / n - 1;
            region({{{X0, Y1 - rr(H * f)}, {X0, Y1}, {X1, Y1}, {X1, Y0}, {X1 - rr(W * f), Y0}}}, true);
        }
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
        // Divided by 2n because two strips share the side: at step 50 each is 160 of 640 wide.
        const int sa = part(i, W, 2 * n), p = part(i, w, 2 * n), sa2 = part(i, H, 2 * n), p2 = part(i, h, 2 * n);
        if (e == 12) {
            add(X0, Y0, sa, H, 0, 0, p, h);
            // The right strip continues the source where the left one stops. At step 50 with a
            // 640-wide picture the left shows columns 0 to 159 and the right 160 to 319, so the
            // right strip's content moves as it grows.
            add(X1 - sa, Y0, sa, H, p, 0, p, h);
        } else if (e == 13) {
            add(X0, Y0, W, sa2, 0, 0, w, p2);
            add(X0, Y1 - sa2, W, sa2, 0, p2, w, p2);
        } else if (e == 14) {
            // From the middle outwards both strips show the picture's own middle, so here the
            // content stays in place when the picture has the rectangle's size.
            add(X1 - W / 2 - sa, Y0, sa, H, w / 2 - p, 0, p, h);
            add(X1 - W / 2, Y0, sa, H, w - w / 2, 0, p, h);
        } else {
            add(X0, Y1 - H / 2 - sa2, W, sa2, 0, h - h / 2 - p2, w, p2);
            add(X0, Y1 - H / 2, W, sa2, 0, h - h / 2, w, p2);
        }
        break;
    }
    case 16:
    case 17: {
        const UINT q1 = n / 4, q2 = n / 2, q3 = n * 3 / 4;
        // Progress within the second, third and fourth quarter, from 0 to n. At step 99, f3 is 396
        // - 300 = 96, so the hand has covered 96 hundredths of the last side.
        const int64_t f1 = int64_t(4) * i - n, f2 = int64_t(4) * i - 2 * n, f3 = int64_t(4) * i - 3 * n;
        if (e == 16) {
            // The hand turns clockwise about the centre from the top left corner, and each branch
            // adds the corner it has passed. At a quarter exactly, the earlier branch puts the
            // hand's end on the corner itself.
            if (i <= q1)
                region({{{X0, Y0}, Cr, {X0 + int64_t(4) * W * i / n, Y0}}}, true);
            else if (i <= q2)
                region({{{X0, Y0}, {X1, Y0}, {X1, Y0 + H * f1 / n}, Cr}}, true);
            else if (i <= q3)
                region({{{X0, Y0}, {X1, Y0}, {X1, Y1}, {X1 - W * f2 / n, Y1}, Cr}}, true);
            else
                region({{{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}, {X0, Y1 - H * f3 / n}, Cr}}, true);
        } else {
            // The same sweep the other way round: down the left side first, then along the bottom,
            // up the right side and back along the top.
            if (i <= q1)
                region({{{X0, Y0}, {X0, Y0 + int64_t(4) * H * i / n}, Cr}}, true);
            else if (i <= q2)
                region({{{X0, Y0}, {X0, Y1}, {X0 + W * f1 / n, Y1}, Cr}}, true);
            else if (i <= q3)
                region({{{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y1 - H * f2 / n}, Cr}}, true);
            else
                region({{{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y0}, {X1 - W * f3 / n, Y0}, Cr}}, true);
        }
        break;
    }
    case 18:
    case 19: {
        const int64_t t = int64_t(2) * i - n;
        if (e == 18) {
            // Two hands turn from opposite corners. The closing edge from the last point to the
            // first runs along the diagonal through the centre, so this one outline encloses two
            // wedges that touch there.
            if (i <= n / 2)
                region({{{X0, Y0}, {X0 + int64_t(2) * W * i / n, Y0}, Cr, {X1 - int64_t(2) * W * i / n, Y1}, {X1, Y1}}},
                       true);
            else
                region({{{X0, Y0}, {X1, Y0}, {X1, Y0 + H * t / n}, Cr, {X0, Y1 - H * t / n}, {X0, Y1}, {X1, Y1}}}, true);
        } else {
            if (i <= n / 2)
                region({{{X0, Y0}, {X0, Y0 + int64_t(2) * H * i / n}, Cr, {X1, Y1}, {X1, Y1 - int64_t(2) * H * i / n}, Cr}},
                       true);
            else
                region({{{X0, Y0}, {X0, Y1}, {X0 + W * t / n, Y1}, Cr, {X1, Y1}, {X1, Y0}, {X1 - W * t / n, Y0}, Cr}},
                       true);
        }
        break;
    }
    case 20:
        // Returning to the centre between corners makes one polygon out of four separate
        // triangles, one for each corner.
        region({{Cr, {X0, Y0}, {X0 + c, Y0}, Cr, {X1, Y1}, {X1 - c, Y1}, Cr, {X0, Y1}, {X0, Y1 - a}, Cr, {X1, Y0 + a},
                 {X1, Y0}, Cr}},
               true);
        break;
    case 21:
        // The same four triangles turning the other way: the top left one grows down the left side
        // instead of along the top.
        region({{Cl, {X0, Y0}, {X0, Y0 + a}, Cl, {X1, Y1}, {X1, Y1 - a}, Cl, {X0, Y1}, {X0 + c, Y1}, Cl, {X1 - c, Y0},
                 {X1, Y0}, Cl}},
               true);
        break;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: {
        // The box relative to the rectangle, and the part of M the target shows.
        const int gx = c, gy = a;
        // The box stands in a corner for 22 to 25 and in the middle for 26. M holds the whole
        // to-picture fitted into it, with black around.
        RECT s;
        if (e == 22)
            s = {0, 0, gx, gy};
        else if (e == 23)
            s = {0, H - gy, gx, H};
        else if (e == 24)
            s = {W - gx, 0, W, gy};
        else if (e == 25)
            s = {W - gx, H - gy, W, H};
        else
            s = {W / 2 - gx / 2, H / 2 - gy / 2, W / 2 + gx / 2, H / 2 + gy / 2};
        const int sw = s.right - s.left, sh = s.bottom - s.top;
        int px = s.left, py = s.top;
        // Here the copy's origin comes from a formula other than the box's. For these even sizes
        // both agree: at step 99 the box runs from 4 to 636, and 640 - (632 + 640) / 2 is 4 as
        // well.
        if (e == 26)
            px = W - (sw + W) / 2, py = H - (sh + H) / 2;
        r.check = Check::Tolerant;
        r.plainMem = false;
        r.memBox = s;
        add(X0 + px, Y0 + py, sw, sh, px, py, sw, sh);
        // The box in target coordinates, from which RunCase works out the picture position that a
        // stretched pixel should show.
        r.copies.back().mx = X0 + s.left, r.copies.back().my = Y0 + s.top;
        r.copies.back().mw = sw, r.copies.back().mh = sh;
        break;
    }
    case 27: {
        // The window grows from the centre, and its source is the same place in M, so the picture
        // stands still at its own size. At step 50 it is 320 wide and starts at column 160.
        const int x = X1 - W / 2 - part(i, W, 2 * n), y = Y1 - H / 2 - part(i, H, 2 * n);
        add(x, y, c, a, x - X0, y - Y0, c, a);
        break;
    }
    case 28:
    case 29:
    case 30:
    case 31:
    case 32: {
        // Half lengths again, since these shapes grow from two opposite sides or both ways from
        // the centre. Their regions take M unscaled.
        const int64_t sa = part(i, W, 2 * n), sa2 = part(i, H, 2 * n);
        if (e == 28)
            region({{{X0, Y0 + sa2}, {X0 + sa, Y0 + sa2}, {X0 + sa, Y1 - sa2}, {X0, Y1 - sa2}},
                    {{X1, Y0 + sa2}, {X1 - sa, Y0 + sa2}, {X1 - sa, Y1 - sa2}, {X1, Y1 - sa2}},
                    {{X0, Y0}, {X1, Y0}, {X1, Y0 + sa2}, {X0, Y0 + sa2}},
                    {{X0, Y1 - sa2}, {X1, Y1 - sa2}, {X1, Y1}, {X0, Y1}}},
                   false);
        else if (e == 29)
            region({{{X0, Cr.y - sa2}, {Cr.x - sa, Cr.y - sa2}, {Cr.x - sa, Y0}, {Cl.x + sa, Y0}, {Cl.x + sa, Cr.y - sa2},
                     {X1, Cr.y - sa2}, {X1, Cl.y + sa2}, {Cl.x + sa, Cl.y + sa2}, {Cl.x + sa, Y1}, {Cr.x - sa, Y1},
                     {Cr.x - sa, Cl.y + sa2}, {X0, Cl.y + sa2}}},
                   false);
        else if (e == 30)
            region({{{X0, Y0}, {X0 + sa, Y0}, {X0 + sa, Y0 + sa2}, {X0, Y0 + sa2}},
                    {{X1 - sa, Y0}, {X1, Y0}, {X1, Y0 + sa2}, {X1 - sa, Y0 + sa2}},
                    {{X1 - sa, Y1 - sa2}, {X1, Y1 - sa2}, {X1, Y1}, {X1 - sa, Y1}},
                    {{X0, Y1 - sa2}, {X0 + sa, Y1 - sa2}, {X0 + sa, Y1}, {X0, Y1}}},
                   false);
        else if (e == 31) {
            // The diamond's tips reach the middle of the sides at step 50, where u is 320 of 640.
            // After that it turns into an octagon whose cut corners shrink.
            if (i <= n / 2) {
                const int64_t u = int64_t(W) * 2 * i / (2 * n), v = int64_t(H) * 2 * i / (2 * n);
                region({{{Cr.x, Cr.y - v}, {Cl.x + u, Cr.y}, {Cr.x, Cl.y + v}, {Cr.x - u, Cr.y}}}, false);
            } else {
                const int64_t dx = W * (int64_t(2) * i - n) / (2 * n), dy = H * (int64_t(2) * i - n) / (2 * n);
                region({{{Cr.x - dx, Y0}, {Cl.x + dx, Y0}, {X1, Cr.y - dy}, {X1, Cl.y + dy}, {Cl.x + dx, Y1},
                         {Cr.x - dx, Y1}, {X0, Cl.y + dy}, {X0, Cr.y - dy}}},
                       false);
            }
        } else {
            // Four corner triangles grow until, at step 50, they meet at the middle of the sides
            // and leave a diamond open.
            if (i <= n / 2) {
                const int64_t cc = c, cc2 = a;
                region({{{X0, Y0}, {X0 + cc, Y0}, {X0, Y0 + cc2}},
                        {{X1 - cc, Y0}, {X1, Y0}, {X1, Y0 + cc2}},
                        {{X1, Y1 - cc2}, {X1, Y1}, {X1 - cc, Y1}},
                        {{X0 + cc, Y1}, {X0, Y1}, {X0, Y1 - cc2}}},
                       false);
            } else {
                // From here full corner triangles would overlap, and even-odd filling would clear
                // the overlap. The pieces are cut along each other's slanted edges instead, so
                // that they meet without covering a pixel twice.
                const int64_t dx = W * (int64_t(2) * i - n) / (2 * n), dy = H * (int64_t(2) * i - n) / (2 * n);
                region({{{X0, Y0}, {X0 + W / 2 + dx, Y0}, {X0, Y0 + H / 2 + dy}},
                        {{X0, Y0 + H / 2 + dy}, {X0, Y1}, {X1 - W / 2 - dx, Y1}, {X0 + W / 2, Y1 - dy}, {X0 + dx, Y0 + H / 2}},
                        {{X1 - W / 2 - dx, Y1}, {X1, Y1 - H / 2 - dy}, {X1, Y1}},
                        {{X0 + W / 2 + dx, Y0}, {X1, Y0}, {X1, Y1 - H / 2 - dy}, {X1 - dx, Y0 + H / 2}, {X0 + W / 2, Y0 + dy}}},
                       false);
            }
        }
        break;
    }
    case 33:
    case 34: {
        // The ellipse's inside, with a band of two and a half pixels on its
        // outline left open (the outline is the platform's).
        double l, t, rt, bt;
        // Both half axes grow with the step: at step 50 they are 320 and 240 and the ellipse
        // touches the sides; later it passes them and the comparison clips it.
        if (e == 33) {
            l = Cr.x - c, t = Cr.y - a, rt = Cl.x + c, bt = Cl.y + a;
        } else {
            // The closing ellipse starts larger than the rectangle. At step 0 on 640 x 480 its
            // half axes are about 683 and 512, which puts the corners well inside, so nothing is
            // shown yet; at step 99 they are about 6.8 and 5.1. The bounds are cut to whole
            // pixels.
            const float m = float(std::max(W, H)), ee = 0.8f * m, ratio = float(W) / float(H);
            const UINT k = n - i;
            const float hv = float(k) * ee / float(n), hh = ratio * float(k) * ee / float(n);
            l = int(float(Cl.x) - hh), t = int(float(Cl.y) - hv), rt = int(float(Cl.x) + hh), bt = int(float(Cl.y) + hv);
        }
        auto mask = std::make_shared<std::vector<uint8_t>>(size_t(kSurfaceW) * kSurfaceH, 0);
        const double cx = (l + rt) / 2, cy = (t + bt) / 2, ax = (rt - l) / 2, ay = (bt - t) / 2;
        for (int y = 0; y < kSurfaceH; ++y)
            for (int x = 0; x < kSurfaceW; ++x) {
                const double px = x + 0.5 - cx, py = y + 0.5 - cy;
                // Tests the pixel's centre against the ellipse with both half axes changed by the
                // given amount. An axis that shrinks to 0 or below has no inside, so a tiny
                // ellipse has uncertain pixels but no certain ones.
                auto within = [&](double grow) {
                    const double gx = ax + grow, gy = ay + grow;
                    return gx > 0 && gy > 0 && (px * px) / (gx * gx) + (py * py) / (gy * gy) < 1.0;
                };
                const bool surelyIn = within(-2.5), maybeIn = within(2.5);
                uint8_t v = surelyIn ? 1 : maybeIn ? 2 : 0;
                // Effect 34 shows the outside of its ellipse, so inside and outside swap while the
                // uncertain band stays uncertain.
                if (e == 34)
                    v = v == 2 ? 2 : uint8_t(1 - v);
                (*mask)[size_t(y) * kSurfaceW + x] = v;
            }
        r.copies.push_back(Copy{X0, Y0, W, H, 0, 0, W, H, mask});
        break;
    }
    // The strip at the bottom shows the top of the picture, so the picture slides in from below
    // rather than being uncovered in place.
    case 35: add(X0, Y1 - a, W, a, 0, 0, w, b); break;
    case 36: add(X0, Y0, W, a, 0, h - b, w, b); break;
    case 37: add(X1 - c, Y0, c, H, 0, 0, d, h); break;
    case 38: add(X0, Y0, c, H, w - d, 0, d, h); break;
    // This corner box shows the matching corner of the picture, which stays in place. Effects 40
    // to 42 show the opposite corner and slide in diagonally.
    case 39: add(X1 - c, Y1 - a, c, a, w - d, h - b, d, b); break;
    case 40: add(X1 - c, Y0, c, a, 0, h - b, d, b); break;
    case 41: add(X0, Y1 - a, c, a, w - d, 0, d, b); break;
    case 42: add(X0, Y0, c, a, w - d, h - b, d, b); break;
    case 43:
        // M itself is blended with the from-picture here, so neither test of a plain or boxed M
        // applies, and no copies are listed because the cross-fade check has a loop of its own.
        r.check = Check::CrossFade;
        r.plainMem = false;
        break;
    case 44:
        // The picture stretched over the rectangle at an opacity of i / n.
        r.check = Check::MatrixFade;
        break;
    default: break;
    }
    return r;
}

// ----------------------------------------------------------------- checking

// The plain memory picture: the to-picture at its own size over black.
uint32_t PlainMem(int x, int y, int w, int h)
{
    // M has the rectangle's size: a smaller to-picture leaves black to its right and below, a
    // larger one is cut off.
    if (x < 0 || y < 0 || x >= kW || y >= kH || x >= w || y >= h)
        return 0;
    return Code(x, y);
}

// The real source coordinate for a destination pixel.
double MapAxis(int d, int d0, int dw, int s0, int sw) { return s0 + (d - d0 + 0.5) * double(sw) / dw; }

class Golden : public ::testing::TestWithParam<int> {};

std::string Where(const Case& c, int e, UINT i)
{
    std::ostringstream out;
    out << "effect " << e << " step " << i << " at (" << c.x0 << "," << c.y0 << ") picture " << c.w << "x" << c.h;
    return out.str();
}

// Draws one step with a fresh renderer, then compares first M and then the target with Build's
// reference. The target is shared between cases, so it must be refilled before each draw.
void RunCase(const Case& cs, int e, UINT i, TargetSurface& target)
{
    // The picture has to stay alive until DrawStep is done, because the renderer is handed a plain
    // pointer to it.
    CodedPicture picture(cs.w, cs.h);
    target.Fill(kFrom);
    const RECT rect{cs.x0, cs.y0, cs.x0 + kW, cs.y0 + kH};
    CImageSpecial special;
    HDC dc = target.Dc();
    special.SetImages(&dc, picture.Get(), rect);
    special.Init(2, e, 10);
    // Each step must report 1, even those that leave the target alone. The assertion leaves only
    // this function; the caller looks at HasFailure to stop.
    ASSERT_EQ(special.DrawStep(kN, i), 1) << Where(cs, e, i);
    // Read M before its bitmap is deleted; the checks below work on this copy.
    std::vector<uint32_t> mem = ReadBitmap(special.m_hMemBitmap);
    DeleteObject(special.m_hMemBitmap);
    ASSERT_EQ(mem.size(), size_t(kW) * kH);
    const Reference ref = Build(e, i, cs.x0, cs.y0, cs.w, cs.h);
    const std::string where = Where(cs, e, i);
    int failures = 0;
    // Only the first five differences are printed, since one wrong formula can spoil hundreds of
    // thousands of pixels.
    auto fail = [&](const std::string& what, int x, int y, uint32_t got) {
        if (++failures <= 5)
            ADD_FAILURE() << where << ": " << what << " at (" << x << "," << y << ") got " << std::hex << got;
    };
    // True inside the rectangle; outside it the pixel must be unchanged.
    auto insideOrUnchanged = [&](int x, int y, uint32_t got) {
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            return true;
        if (got != kFrom)
            fail("outside the rectangle", x, y, got);
        return false;
    };

    // ---- the memory picture
    if (ref.plainMem) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (mem[size_t(y) * kW + x] != PlainMem(x, y, cs.w, cs.h))
                    fail("memory picture", x, y, mem[size_t(y) * kW + x]);
    } else if (ref.memBox) {
        const RECT s = *ref.memBox;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = mem[size_t(y) * kW + x];
                const bool in = x >= s.left && x < s.right && y >= s.top && y < s.bottom;
                // The outermost pixels of the box may be mixed with the black around it by the
                // stretch, so the tag is looked for one pixel further in.
                const bool interior = x > s.left && x < s.right - 1 && y > s.top && y < s.bottom - 1;
                if (!in && p != 0)
                    fail("memory picture outside the box", x, y, p);
                if (interior && std::abs(int(p & 255) - kToTag) > 3)
                    fail("memory picture inside the box", x, y, p);
            }
    }

    // ---- the target
    std::vector<uint32_t> expectedFrom; // cross-fade: what M holds after the blend
    if (ref.check == Check::CrossFade) {
        // The from-picture's share. At step 50 it is 255 - 127 = 128, so blue where the to-picture
        // lies should be (80 * 128 + 200 * 127) / 255 = 139, give or take 1.
        const int alpha = 255 - int(i * 255 / kN);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = mem[size_t(y) * kW + x], m0 = PlainMem(x, y, cs.w, cs.h);
                for (int ch = 0; ch < 24; ch += 8) {
                    const int want = (int((kFrom >> ch) & 255) * alpha + int((m0 >> ch) & 255) * (255 - alpha)) / 255;
                    if (std::abs(int((p >> ch) & 255) - want) > 1) {
                        fail("blended memory picture", x, y, p);
                        break;
                    }
                }
            }
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) {
                const uint32_t got = target.At(x, y);
                if (!insideOrUnchanged(x, y, got))
                    continue;
                // The blended M is stretched as if it were w x h. For a larger picture that
                // reaches past M, where black is expected.
                const double fx = MapAxis(x, rect.left, kW, 0, cs.w), fy = MapAxis(y, rect.top, kH, 0, cs.h);
                bool ok = false;
                for (int oy = -1; oy <= 1 && !ok; ++oy)
                    for (int ox = -1; ox <= 1 && !ok; ++ox) {
                        const int sx = int(std::floor(fx)) + ox, sy = int(std::floor(fy)) + oy;
                        const uint32_t want = sx >= 0 && sy >= 0 && sx < kW && sy < kH ? mem[size_t(sy) * kW + sx] : 0;
                        ok = want == got;
                    }
                if (!ok)
                    fail("cross-faded pixel", x, y, got);
            }
        return;
    }
    if (ref.check == Check::MatrixFade) {
        // Outside the rectangle nothing changes; inside, from-picture and
        // to-picture mix at i / n (checked where the picture is the
        // rectangle's size: elsewhere the tag's share is checked).
        const double f = double(i) / kN;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) {
                const uint32_t got = target.At(x, y);
                if (!insideOrUnchanged(x, y, got))
                    continue;
                // The outermost pixels of the rectangle are left out, as a stretch may mix them
                // with what lies beyond the picture.
                const bool edge = x == rect.left || y == rect.top || x == rect.right - 1 || y == rect.bottom - 1;
                const uint32_t to = Code(x - rect.left, y - rect.top);
                // Red and green hold coordinates that a stretch would move, so for other sizes
                // only blue is compared. It is the same all over the picture: at step 50 it should
                // be 80 / 2 + 200 / 2 = 140.
                const int lastChannel = cs.w == kW && cs.h == kH ? 24 : 8;
                for (int ch = 0; ch < lastChannel && !edge; ch += 8) {
                    const double want = ((kFrom >> ch) & 255) * (1 - f) + ((to >> ch) & 255) * f;
                    if (std::abs(double((got >> ch) & 255) - want) > 3) {
                        fail("faded pixel", x, y, got);
                        break;
                    }
                }
            }
        return;
    }
    if (ref.check == Check::Dissolve) {
        // Cells are 10 x 10 with cut ones at the edges. On 640 x 480 there are 48 * 64 = 3072, and
        // 31 appear per step: 31 at step 0, 1581 at step 50, and at step 99 the product 3100 is
        // capped at 3072.
        const int rows = (kH + 9) / 10, columns = (kW + 9) / 10, cells = rows * columns;
        const int k = cells / int(kN) + (cells % int(kN) ? 1 : 0);
        const int expectedCells = i < kN ? std::min(cells, int(i + 1) * k) : 0;
        int shown = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                int changed = 0, all = 0;
                for (int y = row * 10; y < std::min(kH, row * 10 + 10); ++y)
                    for (int x = column * 10; x < std::min(kW, column * 10 + 10); ++x) {
                        ++all;
                        const uint32_t got = target.At(rect.left + x, rect.top + y);
                        // A changed pixel cannot be mistaken for an unchanged one: the
                        // from-picture's blue is 80, the to-picture's 200 and black's 0.
                        if (got != kFrom) {
                            ++changed;
                            if (got != mem[size_t(y) * kW + x])
                                fail("dissolve cell content", rect.left + x, rect.top + y, got);
                        }
                    }
                // A cell has to appear whole or not at all, which also makes the count of shown
                // cells meaningful.
                if (changed != 0 && changed != all)
                    fail("partial dissolve cell", column, row, uint32_t(changed));
                shown += changed == all ? 1 : 0;
            }
        EXPECT_EQ(shown, expectedCells) << where;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x)
                if (!(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) && target.At(x, y) != kFrom)
                    fail("outside the rectangle", x, y, target.At(x, y));
        return;
    }

    // Which copy (the last that reaches it) decides each pixel: -1 none,
    // -2 an uncertain outline pixel.
    std::vector<int> owner(size_t(kSurfaceW) * kSurfaceH, -1);
    for (size_t k = 0; k < ref.copies.size(); ++k) {
        const Copy& cp = ref.copies[k];
        // Strips have no width or height at step 0, and such a copy must not claim a pixel.
        if (cp.dw <= 0 || cp.dh <= 0 || cp.sw <= 0 || cp.sh <= 0)
            continue;
        // Clipped to the rectangle, since ellipses and the last blinds can be larger than what is
        // left of it.
        for (int y = std::max(cp.dy, int(rect.top)); y < std::min(cp.dy + cp.dh, int(rect.bottom)); ++y)
            for (int x = std::max(cp.dx, int(rect.left)); x < std::min(cp.dx + cp.dw, int(rect.right)); ++x) {
                const uint8_t m = cp.mask ? (*cp.mask)[size_t(y) * kSurfaceW + x] : 1;
                if (m == 1)
                    owner[size_t(y) * kSurfaceW + x] = int(k);
                else if (m == 2)
                    owner[size_t(y) * kSurfaceW + x] = -2;
            }
    }
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const int k = owner[size_t(y) * kSurfaceW + x];
            const uint32_t got = target.At(x, y);
            // On the uncertain outline both pictures are acceptable, so neither is checked.
            if (k == -2)
                continue;
            if (k == -1) {
                if (got != kFrom)
                    fail("changed outside the reference", x, y, got);
                continue;
            }
            // The from-colour does not occur in M, so finding it here means that the pixel was not
            // drawn.
            if (got == kFrom) {
                fail("unchanged inside the reference", x, y, got);
                continue;
            }
            const Copy& cp = ref.copies[size_t(k)];
            // Maps the pixel's centre into the source. For column 0 of a 640-wide copy from 481
            // columns this is 0.5 * 481 / 640, about 0.38.
            const double fx = MapAxis(x, cp.dx, cp.dw, cp.sx, cp.sw), fy = MapAxis(y, cp.dy, cp.dh, cp.sy, cp.sh);
            // The memory picture's pixel at a source position (black outside it).
            auto source = [&](int sx, int sy) -> uint32_t {
                // A picture 803 wide is read past M's 640 columns, so source column 700 must come
                // out black.
                if (sx < 0 || sy < 0 || sx >= kW || sy >= kH)
                    return 0;
                return mem[size_t(sy) * kW + sx];
            };
            if (ref.check == Check::Exact) {
                // A stretch may round to either side, so the nine pixels around the computed
                // position are accepted, but their value must match exactly.
                bool ok = false;
                for (int oy = -1; oy <= 1 && !ok; ++oy)
                    for (int ox = -1; ox <= 1 && !ok; ++ox)
                        ok = source(int(std::floor(fx)) + ox, int(std::floor(fy)) + oy) == got;
                if (!ok)
                    fail("pixel from the wrong source", x, y, got);
            } else {
                // Stretched through GDI+: the tag everywhere inside, the coordinates
                // within a tolerance where the scale is moderate, away from edges and
                // from the wrap of the coordinate code.
                const bool edge = x <= cp.dx || y <= cp.dy || x >= cp.dx + cp.dw - 1 || y >= cp.dy + cp.dh - 1;
                if (edge)
                    continue;
                // The same one-pixel allowance for the box that the picture was fitted into.
                if (x <= cp.mx || y <= cp.my || x >= cp.mx + cp.mw - 1 || y >= cp.my + cp.mh - 1)
                    continue;
                const double px = MapAxis(x, cp.mx, cp.mw, 0, cs.w), py = MapAxis(y, cp.my, cp.mh, 0, cs.h);
                if (std::abs(int(got & 255) - kToTag) > 3) {
                    fail("stretched pixel without the tag", x, y, got);
                    continue;
                }
                // Below half size several source pixels melt into one target pixel and the
                // coordinates blur, so there just the tag is checked.
                const double scaleX = double(cp.mw) / cs.w, scaleY = double(cp.mh) / cs.h;
                const int wantR = int(px) & 255, wantG = int(py) & 255;
                // Between columns 255 and 256 the code jumps from 255 to 0, and a filtered pixel
                // there can take a value that belongs to neither.
                const bool nearWrap = wantR < 3 || wantR > 252 || wantG < 3 || wantG > 252;
                if (scaleX >= 0.5 && scaleY >= 0.5 && !nearWrap) {
                    const int gotR = int(got >> 16) & 255, gotG = int(got >> 8) & 255;
                    if (std::abs(gotR - wantR) > 3 || std::abs(gotG - wantG) > 3)
                        fail("stretched pixel from the wrong place", x, y, got);
                }
            }
        }
}

TEST_P(Golden, EveryStepOriginAndPictureSize)
{
    const int e = GetParam();
    TargetSurface target(kSurfaceW, kSurfaceH);
    // On 640 x 480 the other pictures are 481 x 363 and 803 x 601. Their odd sizes make the
    // truncation in the strip formulas visible, which an even scale would hide.
    const Case cases[] = {
        {0, 0, kW, kH},  {0, 0, kW * 3 / 4 + 1, kH * 3 / 4 + 3},  {0, 0, kW * 5 / 4 + 3, kH * 5 / 4 + 1},
        {37, 11, kW, kH}, {37, 11, kW * 3 / 4 + 1, kH * 3 / 4 + 3}, {37, 11, kW * 5 / 4 + 3, kH * 5 / 4 + 1},
    };
    for (const Case& cs : cases)
        for (UINT i : {0u, 50u, 99u, 100u}) {
            RunCase(cs, e, i, target);
            // Stops at the first failing case, so that a broken effect does not repeat its
            // messages for the others.
            if (HasFailure())
                return;
        }
}

// The end of the range is exclusive, so this runs 0 to 91: the 44 effects, plus 0 and 45 to 91,
// which must leave the target unchanged.
INSTANTIATE_TEST_SUITE_P(Effects, Golden, ::testing::Range(0, 92));

} // namespace
