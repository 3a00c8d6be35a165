/*
 * Paints effects straight into a video frame: scratches, bubbles, rings, a slanted turn, a zoom
 * about the centre and a border. The Render functions follow one path: they get the bitmap, test
 * the parameter block with BlockFits, read numbers from it at fixed offsets, hold them to usable
 * ranges where needed and draw. Bubbles and rings are made afresh at random on each call and
 * dropped afterwards. StepBubbles and StepRings move lists that their caller keeps.
 */
#include "Vidmeld/Effects/ParticleEffects.h"

#include "Vidmeld/Effects/VideoEffects.h"

#include "ReUse/MathManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Gdiplus::Bitmap;
using Gdiplus::Color;

namespace {

// Limits of the particle counts and sizes, twice and five times the
// defaults of the blocks, so that a damaged block cannot hold the
// compositor for minutes.
constexpr int kMostParticles = 1000;
constexpr int kLargestParticle = 100;


// The rectangle set to the whole frame, as several effects do first.
void WholeFrame(CRect* rect, Bitmap* frame)
{
    if (rect)
        *rect = CRect(0, 0, FrameWidth(frame), FrameHeight(frame));
}

std::unique_ptr<Bitmap> CopyOf(Bitmap* frame)
{
    return std::unique_ptr<Bitmap>(frame->Clone(0, 0, FrameWidth(frame), FrameHeight(frame), PixelFormat32bppARGB));
}

void DrawBubble(Gdiplus::Graphics& graphics, const Bubble& b)
{
    const int s = b.size;
    Gdiplus::GraphicsPath path;
    path.AddEllipse(b.x, b.y, s, s);
    const Gdiplus::PointF centre(Gdiplus::REAL(b.x + s / 2), Gdiplus::REAL(b.y + s / 2));
    const Gdiplus::ARGB rgb = b.colour & 0x00FFFFFF;

    Gdiplus::PathGradientBrush body(&path);
    body.SetCenterPoint(centre);
    // Positions in a path gradient run from the outline at 0 to the centre at 1. The colour is
    // therefore a thin line just inside the edge, vanishes at 0.13 and comes back gradually to
    // about half opacity in the middle.
    const Color bodyColours[5] = {Color(0x00FFFFFF), Color(b.colour), Color(0x00FFFFFF), Color(20u << 24 | rgb),
                                  Color(127u << 24 | rgb)};
    const Gdiplus::REAL bodyPositions[5] = {0.0f, 0.02f, 0.13f, 0.5f, 1.0f};
    body.SetInterpolationColors(bodyColours, bodyPositions, 5);
    graphics.FillEllipse(&body, b.x, b.y, s, s);

    Gdiplus::PathGradientBrush rim(&path);
    rim.SetCenterPoint(centre);
    const Color rimColours[3] = {Color(0xFFFFFFFF), Color(0x00FFFFFF), Color(0x00FFFFFF)};
    const Gdiplus::REAL rimPositions[3] = {0.0f, 0.2f, 1.0f};
    rim.SetInterpolationColors(rimColours, rimPositions, 3);
    // The rim brush is built on the whole bubble's outline, so these smaller ellipses show white
    // just where they come near that outline. For size 100 at the origin the glint is at (25, 2),
    // 50 wide and 30 high.
    const Gdiplus::Rect glint(b.x + int(s * 0.25), b.y + int(s * 0.02), int(s * 0.5), int(s * 0.3));
    graphics.FillEllipse(&rim, glint);
    graphics.FillEllipse(&rim, b.x + int(s * 0.15), int(b.y + s - s * 0.52), int(s * 0.7), int(s * 0.5));

    const int side = int(glint.Width * 0.25), k = int(glint.Height * 0.35);
    // For that same bubble side is 12 and k is 10, which gives a highlight at (37, 4), 26 wide and
    // 10 high.
    const Gdiplus::Rect highlight(glint.X + side, glint.Y + k + (2 - k), glint.Width - 2 * side, glint.Height - 2 * k);
    Gdiplus::Matrix turn;
    turn.RotateAt(-60.0f, centre);
    // Swings the highlight from the top of the bubble round its centre to the upper left.
    graphics.SetTransform(&turn);
    Gdiplus::SolidBrush white(Color(0xFFFFFFFF));
    graphics.FillEllipse(&white, highlight);
    // The caller draws all its bubbles with one graphics object, so without this the next bubble
    // would be turned as well.
    graphics.ResetTransform();
}

} // namespace

void DrawFilmScratches(CRect* rect, Bitmap** frame)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || rect->IsRectEmpty())
        return;
    SeedRandom(nullptr);
    const int n = RandomInt(0, 5);
    SeedRandom(nullptr);
    Gdiplus::Graphics graphics(picture);
    Gdiplus::Pen pen(Color(200, 220, 205, 205), 0.5f);
    const int width = rect->Width(), height = rect->Height();
    for (int i = 0; i < n; ++i) {
        const int x = rect->left + RandomInt(0, width);
        int y = rect->top + RandomInt(0, height);
        // Leaves a gap of 30 pixels in the scratch: with the top at 0, the bottom at 480 and y
        // 100, lines run from 0 to 100 and from 130 to 480. A y at the top gives one unbroken
        // line.
        if (y > rect->top) {
            graphics.DrawLine(&pen, x, int(rect->top), x, y);
            y += 30;
        }
        graphics.DrawLine(&pen, x, y, x, int(rect->bottom));
    }
}

void RenderBubbles(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 24))
        return;
    // This overwrites the caller's rectangle, so the effect covers the whole frame whatever area
    // was passed in.
    WholeFrame(rect, picture);
    // Reversed ranges are ordered and the count is at least 1; a damaged
    // block cannot ask for more than kMostParticles of kLargestParticle.
    const int smallest = std::clamp(std::min(block->Int32(12), block->Int32(16)), 0, kLargestParticle);
    const int largest = std::clamp(std::max(block->Int32(12), block->Int32(16)), 0, kLargestParticle);
    const int most = std::clamp(block->Int32(20), 1, kMostParticles);
    SeedRandom(nullptr);
    const int n = RandomInt(1, most);
    SeedRandom(nullptr);
    std::vector<Bubble> bubbles;
    bubbles.reserve(size_t(n));
    const int width = rect->Width(), height = rect->Height();
    for (int i = 0; i < n; ++i) {
        Bubble b{};
        b.x = rect->left + RandomInt(0, width);
        b.y = rect->top + RandomInt(0, height);
        b.size = smallest == largest ? largest : RandomInt(smallest, largest);
        const int m = RandomInt(10, 250);
        const int r = RandomInt(10, 250);
        // Green and blue share one value, so the colours lie between red and cyan, passing through
        // grey.
        b.colour = Color::MakeARGB(255, BYTE(r), BYTE(m), BYTE(m));
        // The step is kept with the bubble but not used in drawing.
        while (b.dx == 0 || b.dy == 0) {
            // Drawn again until both parts are nonzero, so a bubble never moves purely along one
            // axis.
            b.dx = RandomInt(-4, 4);
            b.dy = RandomInt(-4, 4);
        }
        bubbles.push_back(b);
    }
    Gdiplus::Graphics graphics(picture);
    for (const Bubble& b : bubbles)
        if (b.size > 0)
            DrawBubble(graphics, b);
}

void RenderRings(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 20))
        return;
    WholeFrame(rect, picture);
    // The lower limit matches the 10 passed to RandomInt below, so that range is never reversed.
    const int most = std::clamp(block->Int32(0), 10, kMostParticles);
    const int largest = std::clamp(block->Int32(8), 1, kLargestParticle);
    SeedRandom(nullptr);
    const int n = RandomInt(10, most);
    SeedRandom(nullptr);
    std::vector<RingRecord> rings;
    rings.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        RingRecord r{};
        r.x = rect->left + RandomInt(0, rect->Width());
        r.y = rect->top + RandomInt(0, rect->Height());
        r.g = RandomInt(200, 255);
        r.f = RandomInt(1, largest);
        r.u = RandomInt(r.x, rect->right);
        r.v = RandomInt(r.y, rect->bottom);
        r.a = RandomInt(1, largest);
        r.b = RandomInt(1, largest);
        // Each new ring goes before the last one.
        if (rings.empty())
            rings.push_back(r);
        else
            rings.insert(rings.end() - 1, r);
    }
    Gdiplus::Graphics graphics(picture);
    // Rings made in the order 1, 2, 3 stand as 2, 3, 1, so the first one made is drawn last, over
    // the others.
    for (const RingRecord& r : rings) {
        Gdiplus::Pen pen(Color(255, BYTE(r.g), BYTE(r.g), BYTE(r.g)), 1.0f);
        // The ellipse lies up and to the left of (x, y), which is the lower right corner of its
        // bounding box.
        graphics.DrawEllipse(&pen, r.x - r.a, r.y - r.b, r.a, r.b);
    }
}

void RenderTurn3D(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 8))
        return;
    WholeFrame(rect, picture);
    const int w = FrameWidth(picture), h = FrameHeight(picture);
    const double theta = block->Int32(0) * 3.1415926535 / 180;
    const int cx = rect->left + w / 2;
    // DrawImage takes these as the places of the picture's upper left, upper right and lower left
    // corners and completes the parallelogram itself.
    Gdiplus::PointF corners[3];
    if (block->Int32(4) != 0) {
        const double a = std::cos(theta) * (w / 2), b = std::sin(theta) * (h / 4);
        corners[0] = Gdiplus::PointF(Gdiplus::REAL(int(cx - a)), Gdiplus::REAL(int(rect->top + a)));
        corners[1] = Gdiplus::PointF(Gdiplus::REAL(int(cx - a)), Gdiplus::REAL(int(rect->bottom - a)));
        corners[2] = Gdiplus::PointF(Gdiplus::REAL(int(cx + a)), Gdiplus::REAL(int(rect->top + b)));
    } else {
        // At angle 0 in a 640 by 480 frame a is 240 and b is 0, so the corners are (240, 0), (400,
        // 0) and (0, 240).
        const double a = std::cos(theta) * (h / 2), b = std::sin(theta) * (w / 4);
        const int cy = rect->top + h / 2;
        corners[0] = Gdiplus::PointF(Gdiplus::REAL(int(rect->left + a)), Gdiplus::REAL(int(cy - a)));
        corners[1] = Gdiplus::PointF(Gdiplus::REAL(int(rect->right - a)), Gdiplus::REAL(int(cy - a)));
        corners[2] = Gdiplus::PointF(Gdiplus::REAL(int(rect->left + b)), Gdiplus::REAL(int(cy + b)));
    }
    // The copy has to exist before the frame is cleared, as it is the source of the drawing.
    // Without it the frame is left untouched.
    auto copy = CopyOf(picture);
    if (!copy)
        return;
    Gdiplus::Graphics graphics(picture);
    graphics.Clear(Color(0xFF000000));
    graphics.DrawImage(copy.get(), corners, 3);
}

void RenderZoomCentre(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 12))
        return;
    WholeFrame(rect, picture);
    const int w = FrameWidth(picture), h = FrameHeight(picture);
    // The test below is written as a negated comparison so that NaN is turned away too.
    const float s = block->Float(0);
    // Scales that give no picture or sizes beyond int draw nothing.
    if (!(s > 0) || !(double(w) * s < 1e8 && double(h) * s < 1e8))
        return;
    const int r = int(w * s), b = int(h * s);
    auto copy = CopyOf(picture);
    if (!copy)
        return;
    Gdiplus::Graphics graphics(picture);
    graphics.Clear(Color(0xFF000000));
    graphics.SetClip(Gdiplus::Rect(0, 0, w, h));
    // For a width of 640, scale 1.5 gives r 960 and x -160, so both sides are cut equally. Scale
    // 0.5 gives r 320 and x 160, with black around the picture.
    graphics.DrawImage(copy.get(), -(r - w) / 2, -(b - h) / 2, r, b);
}

void RenderBorderFrame(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 32))
        return;
    const int border = block->Int32(16);
    const COLORREF colour = block->UInt32(20);
    const double opacity = block->Int32(24) / 100.0 * 255;
    // The block holds percent: 50 becomes 127.5 and is cut to 127. Values outside 0 to 100 are
    // held to the ends, as a BYTE would wrap.
    const BYTE alpha = BYTE(std::clamp(opacity, 0.0, 255.0));
    const int w = FrameWidth(picture), h = FrameHeight(picture);
    // Clone needs an area inside the bitmap, so the copied part is cut to the frame, while the
    // fill and the border below use the rectangle as given.
    const int x0 = std::clamp<int>(rect->left, 0, w), y0 = std::clamp<int>(rect->top, 0, h);
    const int x1 = std::clamp<int>(rect->right, 0, w), y1 = std::clamp<int>(rect->bottom, 0, h);
    std::unique_ptr<Bitmap> copy;
    if (x1 > x0 && y1 > y0)
        copy.reset(picture->Clone(x0, y0, x1 - x0, y1 - y0, PixelFormat32bppARGB));
    Gdiplus::Graphics graphics(picture);
    Gdiplus::SolidBrush black(Color(0xFF000000));
    const Gdiplus::Rect area(rect->left, rect->top, rect->Width(), rect->Height());
    graphics.FillRectangle(&black, area);
    if (border > 0 && border < 100000) {
        Gdiplus::Pen pen(Color(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour)), Gdiplus::REAL(border));
        graphics.DrawRectangle(&pen, area);
    }
    // Held within limits and kept in 64 bits so that doubling it cannot overflow. A border of 20
    // in a 640 by 480 area puts the picture 20 pixels in, at 600 by 440. A negative border makes
    // it larger than the area, and one too wide leaves no picture.
    const long long inner = std::clamp<long long>(border, -100000, 100000);
    if (copy && rect->Width() - 2 * inner > 0 && rect->Height() - 2 * inner > 0)
        graphics.DrawImage(copy.get(), int(rect->left + inner), int(rect->top + inner), int(rect->Width() - 2 * inner),
                           int(rect->Height() - 2 * inner));
}

void StepBubbles(std::vector<Bubble>& bubbles, const CRect& rect)
{
    for (Bubble& b : bubbles) {
        const int cx = b.x + b.size / 2, cy = b.y + b.size / 2;
        // The bubble's centre is tested, so up to half of it may pass the edge. The step is turned
        // before the move: with the right side at 640, a centre at 636 and dx 4, the bubble goes
        // back to 632.
        if (cx + b.dx < rect.left || cx + b.dx >= rect.right)
            b.dx = -b.dx;
        if (cy + b.dy < rect.top || cy + b.dy >= rect.bottom)
            b.dy = -b.dy;
        b.x += b.dx;
        b.y += b.dy;
    }
}

void StepRings(std::vector<RingRecord>& rings, int dx)
{
    for (RingRecord& r : rings) {
        r.y += 4;
        r.x += dx;
        // A ring falls at its first size until it is below its own row v, and grows from then on.
        if (r.y > r.v) {
            r.a += 2;
            r.b += 1;
        }
    }
    // With a 3 and f 6, a ring below v grows to 5, then to 7, and is removed. One that starts with
    // a above f goes at the first step. Removal waits until the loop is done, since erasing inside
    // it would invalidate its iterators.
    std::erase_if(rings, [](const RingRecord& r) { return r.a > r.f; });
}
