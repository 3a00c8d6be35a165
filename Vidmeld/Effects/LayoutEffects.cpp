/*
 * Draws layout and particle effects by changing the frame bitmap in place, either through GDI+ or
 * through its locked 32-bit pixels. The effects with parameters check the block's size, read
 * values at fixed byte offsets and return without drawing when these are out of range. Effects
 * that rearrange the picture take a copy or thumbnail first, because they overwrite what they
 * read; the mirror strips need none, as source and destination do not overlap. Snow and sprites
 * share Particle and StepParticle and build their particles anew in each call, so no motion is
 * carried from one frame to the next.
 */
#include "Vidmeld/Effects/LayoutEffects.h"

#include "Vidmeld/Effects/VideoEffects.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/MathManager.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/ImageKit.h"
#include "Platform/Kernel/CRand.h"

#include <algorithm>
#include <memory>
#include <vector>

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using ImageKit::Image32;
using ImageKit::LockedBitmap;

namespace {


// Overwrites the caller's rectangle with the full frame, so effects that use this ignore the area
// passed in. A null rectangle is allowed.
void SetWholeFrame(CRect* rect, Bitmap* frame)
{
    if (rect)
        *rect = CRect(0, 0, FrameWidth(frame), FrameHeight(frame));
}

// The working record of one snow flake or sprite.
struct Particle {
    // The position a particle starts from; nextX and nextY hold the one that StepParticle moves.
    int x = 0, y = 0;
    int nextX = 0, nextY = 0;
    // The byte order depends on the user: RenderSnow stores ARGB values from locked pixels, while
    // the device context code stores a COLORREF from GetPixel.
    ARGB nextColour = 0, colour = 0;
    int dx = 0, dy = 0;
    // Set on the first particle alone; RenderSnow reads it from there for every flake.
    int maxFlakeSize = 0;
};

// Pixel access that refuses positions outside the picture.
bool ReadPixel(Image32& image, int x, int y, ARGB* value)
{
    // On refusal *value keeps its old content. RenderSnow ignores the result and relies on this: a
    // particle that steps off the picture keeps its start colour in nextColour.
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return false;
    const BYTE* p = image.Row(y) + 4 * x;
    *value = ARGB(p[3]) << 24 | ARGB(p[2]) << 16 | ARGB(p[1]) << 8 | p[0];
    return true;
}

void WritePixel(Image32& image, int x, int y, ARGB value)
{
    // Positions outside are dropped silently, so flakes reaching over an edge are simply cut off
    // there.
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return;
    BYTE* p = image.Row(y) + 4 * x;
    // Bytes lie in memory as blue, green, red, alpha: 0xFF102030 is stored as 30 20 10 FF.
    p[0] = BYTE(value), p[1] = BYTE(value >> 8), p[2] = BYTE(value >> 16), p[3] = BYTE(value >> 24);
}

// Step and wrap of a particle inside the rectangle.
void StepParticle(Particle& p, const CRect& rect)
{
    // Leaving on one side re-enters on the other. With a rectangle from 0 to 100, x = 100 stepping
    // by 1 becomes 101 and wraps to 0, while x = 0 stepping by -1 wraps to 100. The right and
    // bottom edges count as inside, so a position can lie one pixel past the last column or row,
    // and the pixel access must cope with that.
    p.nextX += p.dx;
    p.nextY += p.dy;
    if (p.nextX < rect.left)
        p.nextX = rect.left + rect.Width();
    else if (p.nextX > rect.right)
        p.nextX = rect.left;
    if (p.nextY < rect.top)
        p.nextY = rect.top + rect.Height();
    else if (p.nextY > rect.bottom)
        p.nextY = rect.top;
}

// Fills a rectangle through a clip of its rounded outline (corner 5 x 5).
void FillRounded(Gdiplus::Graphics& graphics, const Gdiplus::Brush& brush, int left, int top, int right, int bottom)
{
    HRGN region = CreateRoundRectRgn(left, top, right, bottom, 5, 5);
    if (!region)
        return;
    // Replaces the clip left by the previous call, so calls can follow one another without a
    // reset.
    graphics.SetClip(region);
    graphics.FillRectangle(&brush, left, top, right - left, bottom - top);
    // Leaves an empty clip behind. Any drawing other than another FillRounded call would be
    // invisible until ResetClip.
    graphics.SetClip(Gdiplus::Rect(0, 0, 0, 0));
    DeleteObject(region);
}

} // namespace

// -------------------------------------------------------------------- tiles

void DrawTileGrid(Gdiplus::Graphics* graphics, const CRect* rect, int chamfer, int columns, int rows)
{
    if (!graphics || !rect || columns < 1 || rows < 1)
        return;
    // The division drops the remainder: 100 pixels in 3 columns give cells of 33, and the grid
    // ends at 99.
    const int cw = rect->Width() / columns, ch = rect->Height() / rows;
    if (cw < 1 || ch < 1)
        return;
    // Bounding the chamfer and computing in 64 bits keeps the corner coordinates within INT when
    // they are narrowed below. Negative values pass and push the cut corners outwards.
    const long long a = std::clamp(chamfer, -(1 << 16), 1 << 16);
    const long long total = static_cast<long long>(columns) * rows;
    Gdiplus::Pen white(Gdiplus::Color(255, 255, 255, 255), 1);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const long long x = static_cast<long long>(i) * cw, y = static_cast<long long>(j) * ch;
            auto P = [](long long v) { return static_cast<INT>(v); };
            Gdiplus::GraphicsPath path;
            // AddLine connects each line to the end of the one before, so adding the four
            // shortened edges in clockwise order also produces the slanted corners between them.
            path.AddLine(P(x + a), P(y), P(x + cw - a), P(y));
            path.AddLine(P(x + cw), P(y + a), P(x + cw), P(y + ch - a));
            path.AddLine(P(x + cw - a), P(y + ch), P(x + a), P(y + ch));
            path.AddLine(P(x), P(y + ch - a), P(x), P(y + a));
            // k runs from 0 to total - 1, so each channel stays within a byte. In a 2 x 2 grid,
            // column 1 and row 0 give k = 2 and the colour 115, 162, 124.
            const long long k = static_cast<long long>(rows) * i + j;
            Gdiplus::SolidBrush brush(Gdiplus::Color(200, BYTE(109 * k / total + 61), BYTE(106 * k / total + 109),
                                                     BYTE(149 * k / total + 50)));
            graphics->FillPath(&brush, &path);
            graphics->DrawPath(&white, &path);
        }
}

void RenderTiles(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    // The 12 bytes are three int32 values: chamfer, columns, rows. Their ranges and a null
    // rectangle are checked in DrawTileGrid.
    if (!FrameOf(frame) || !BlockFits(block, 12))
        return;
    Gdiplus::Graphics graphics(FrameOf(frame));
    DrawTileGrid(&graphics, rect, block->Int32(0), block->Int32(4), block->Int32(8));
}

// --------------------------------------------------------------------- snow

void RenderSnow(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!rect || !BlockFits(block, 4))
        return;
    int count = block->Int32(0);
    // At least one particle must exist, since particles[0] is accessed below.
    if (count < 1)
        return;
    count = std::min(count, kMaxParticles);
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    const CRect r = *rect;
    const int w = r.Width(), h = r.Height();
    SeedRandom(nullptr);
    std::vector<Particle> particles(static_cast<size_t>(count));
    particles[0].maxFlakeSize = 20;
    for (Particle& p : particles) {
        p.x = r.left + RandomInt(0, w);
        p.y = r.top + RandomInt(0, h);
        p.nextX = p.x, p.nextY = p.y;
        // All start colours are read before the second loop draws anything, so they come from the
        // untouched frame.
        ReadPixel(image, p.x, p.y, &p.colour);
        p.nextColour = p.colour;
        // One remainder in five moves a flake to the right and the other four to the left, which
        // gives the snow a drift.
        p.dx = RandomInt(0, w) % 5 == 1 ? 1 : -1;
        p.dy = RandomInt(0, h) % 10 + 1;
    }
    for (Particle& p : particles) {
        // Puts the original colour back at the start position, which also erases whatever an
        // earlier flake painted on that pixel.
        WritePixel(image, p.x, p.y, p.colour);
        p.x = p.nextX, p.y = p.nextY;
        p.colour = p.nextColour;
        StepParticle(p, r);
        ReadPixel(image, p.nextX, p.nextY, &p.nextColour);
        // Repacks the colour with blue in the high byte and red in the low byte, the order of a
        // COLORREF, for the comparison below.
        const int colorref = static_cast<int>((p.nextColour >> 16 & 0xFF) | (p.nextColour & 0xFF00) |
                                              (p.nextColour & 0xFF) << 16);
        // Skips spots that are nearly white already. Blue weighs most in the packed number: red
        // 255, green 240, blue 255 is 3840 away from white and is skipped, while blue 254 alone
        // makes a distance of 65536 and is not.
        if (0xFFFFFF - colorref <= 4999)
            continue;
        WritePixel(image, p.nextX, p.nextY, 0xFFFFFFFF);
        // This offset position serves only as a test against the rectangle; the flake itself is
        // drawn from nextX, nextY.
        const int rx = p.nextX + RandomInt(0, w) % 3;
        const int ry = p.nextY + RandomInt(0, h) % 3;
        if (rx < r.left || rx > r.left + w || ry < r.top || ry > r.top + h)
            continue;
        const int fw = RandomInt(5, particles[0].maxFlakeSize);
        const int fh = RandomInt(5, particles[0].maxFlakeSize);
        HRGN flake = CreateEllipticRgn(p.nextX, p.nextY, p.nextX + fw, p.nextY + fh);
        for (int j = 0; j < fw; ++j)
            for (int k = 0; k < fh; ++k) {
                // The points are picked at random up to the loop counters instead of being visited
                // in order. Some pixels are hit repeatedly and others not at all, which gives the
                // flake a ragged shape, denser towards its top left.
                const int px = p.nextX + RandomInt(0, j), py = p.nextY + RandomInt(0, k);
                // Opaque white: a flake must not punch a hole into the frame.
                if (flake && PtInRegion(flake, px, py))
                    WritePixel(image, px, py, 0xFFFFFFFF);
            }
        // Regions are GDI handles and one is created per flake, so keeping them could use up the
        // process's handles within a single call.
        if (flake)
            DeleteObject(flake);
    }
}

// Follows the same two passes as RenderSnow, but through GetPixel and SetPixel. It does not seed
// the random numbers, so the sequence continues from wherever it stands.
void DrawSnowDC(CDC* target, const CRect* rect, int count)
{
    if (!target || !rect || count < 1)
        return;
    count = std::min(count, kMaxParticles);
    const CRect r = *rect;
    const int w = r.Width(), h = r.Height();
    std::vector<Particle> particles(static_cast<size_t>(count));
    for (Particle& p : particles) {
        p.x = r.left + RandomInt(0, w);
        p.y = r.top + RandomInt(0, h);
        p.nextX = p.x, p.nextY = p.y;
        p.colour = p.nextColour = target->GetPixel(p.x, p.y);
        p.dy = RandomInt(0, h) % 5 + 1;
        p.dx = RandomInt(0, w) % 2 == 1 ? 1 : -1;
    }
    // The same limit as in RenderSnow: a distance below 5000 in the packed colour.
    auto nearlyWhite = [](COLORREF c) { return std::abs(0xFFFFFF - static_cast<int>(c & 0xFFFFFF)) < 5000; };
    for (Particle& p : particles) {
        StepParticle(p, r);
        const COLORREF c = target->GetPixel(p.nextX, p.nextY);
        if (c != CLR_INVALID && !nearlyWhite(c))
            target->SetPixel(p.nextX, p.nextY, RGB(255, 255, 255));
        // About one particle in four goes on to whiten a second pixel close to the first.
        if (rand() % 4 != 1)
            continue;
        const int nx = p.nextX + RandomInt(0, 2), ny = p.nextY + RandomInt(0, 2);
        if (nx < r.left || nx >= r.right || ny < r.top || ny >= r.bottom)
            continue;
        const COLORREF n = target->GetPixel(nx, ny);
        // Masked to 24 bits, CLR_INVALID equals white and would pass the nearlyWhite test below,
        // so it is sorted out first.
        if (n == CLR_INVALID)
            continue;
        // The second test compares with the colour at the particle's start. Blue is the high byte,
        // so from black a blue of 10 (655360) passes the limit, while red 200 with green 200
        // (51400) does not.
        if (nearlyWhite(n) || std::abs(static_cast<long long>(n) - static_cast<long long>(p.colour & 0xFFFFFF)) > 600000)
            target->SetPixel(nx, ny, RGB(255, 255, 255));
    }
}

// --------------------------------------------------------------- film strip

void RenderFilmStrip(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || rect->IsRectEmpty())
        return;
    const int w = rect->Width(), h = rect->Height();
    const int d = h / 21;
    // For h = 420, d is 20, m is 51 and f is 11: the picture is scaled to w - 22 by 318 and starts
    // at x = 11, 51 pixels below the rectangle's top.
    const double m = 2.5 * d + 1, f = d / 2.0 + 1;
    // The picture is cleared to black before it is redrawn smaller, so its content has to survive
    // in a copy.
    std::unique_ptr<Gdiplus::Image> copy(picture->Clone());
    if (!copy)
        return;
    Gdiplus::Graphics graphics(picture);
    graphics.Clear(Gdiplus::Color(0xFF000000));
    graphics.DrawImage(copy.get(), Gdiplus::RectF(Gdiplus::REAL(f), Gdiplus::REAL(rect->top + m),
                                                  Gdiplus::REAL(w - 2 * f), Gdiplus::REAL(h - 2 * m)));
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF)), black(Gdiplus::Color(0xFF000000));
    const int frameBottom = FrameHeight(picture);
    for (int i = 0; i <= 20; ++i) {
        // Holes are d high and start 3d apart. With d = 20 in a frame 420 high they start at 0,
        // 60, 120 and so on, and the loop stops at 480, well before its upper limit.
        const int y = rect->top + 3 * d * i;
        if (y > frameBottom)
            break; // below the frame nothing shows
        // The white shape's offset grows by one pixel every four holes. The black shape is painted
        // over it, so only a rim of s pixels stays visible, and none for the first four holes.
        const int s = i / 4;
        const int l0 = d / 2, l1 = static_cast<int>(2.5 * d);
        const int r0 = static_cast<int>(rect->right - 2.5 * d), r1 = static_cast<int>(rect->right - d / 2.0);
        FillRounded(graphics, white, l0, y + s, l1, y + d + s);
        FillRounded(graphics, black, l0, y, l1, y + d);
        FillRounded(graphics, white, r0 + s, y + s, r1 + s, y + d + s);
        FillRounded(graphics, black, r0, y, r1, y + d);
    }
    graphics.ResetClip();
}

// --------------------------------------------------------------- reflection

void RenderReflection(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 20))
        return;
    const int W = FrameWidth(picture), H = FrameHeight(picture);
    // The copy is made as 32-bit ARGB, so that every pixel has an alpha byte to scale later on.
    std::unique_ptr<Bitmap> copy(picture->Clone(0, 0, W, H, PixelFormat32bppARGB));
    if (!copy)
        return;
    // The picture gets the upper two thirds and its reflection the rest: H = 480 gives 320 and 160
    // rows.
    const int top = H * 2 / 3;
    Gdiplus::Graphics graphics(picture);
    graphics.Clear(Gdiplus::Color(0xFF000000));
    // The upright picture has to be drawn before the copy is flipped further down.
    graphics.DrawImage(copy.get(), Gdiplus::Rect(0, 0, W, top));
    const Gdiplus::Rect band(0, top, W, H - top);
    // A texture lies beneath the reflection and shows through it; without one the reflection fades
    // into black.
    if (Gdiplus::Image* texture = TextureOf(block, 34))
        graphics.DrawImage(texture, band);
    // Upside down, with the colour matrix's alpha factor 0.35 applied to the
    // copy's pixels (alpha becomes round(alpha x 0.35)) before drawing.
    FlipBitmapInPlace(copy.get(), false, true);
    {
        // The inner block ends the lock before the copy is drawn, because GDI+ cannot draw a
        // bitmap while its bits are locked.
        LockedBitmap locked(copy.get());
        // A failure here leaves the shrunken picture and the plain or textured band, without a
        // reflection.
        if (!locked.IsLocked())
            return;
        Image32& image = locked.Image();
        for (int y = 0; y < image.Height(); ++y) {
            BYTE* p = image.Row(y);
            // Adding 50 before the division rounds to nearest: alpha 255 becomes 8975 / 100 = 89.
            for (int x = 0; x < image.Width(); ++x, p += 4)
                p[3] = static_cast<BYTE>((p[3] * 35 + 50) / 100);
        }
    }
    // The whole flipped copy is squeezed into the band, not just its lower part.
    graphics.DrawImage(copy.get(), band, 0, 0, W, H, Gdiplus::UnitPixel);
}

// ------------------------------------------------------------------ sprites

void RenderSprites(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 28) || !block->Manager())
        return;
    int count = block->Int32(24);
    const CVideoEffectManager& manager = *block->Manager();
    // The key's chosen picture by its name; "16" when it names none that
    // is loaded.
    int index = -1;
    // A 0 at byte 8 leaves the index at -1, so no sprite is selected and the frame stays as it is.
    if (block->Int32(8) != 0) {
        index = block->Name().IsEmpty() ? -1 : manager.FindSprite(block->Name());
        if (index < 0)
            index = manager.FindSprite("16");
    }
    // The manager keeps ownership of the sprite; the pointer is only borrowed and must not be
    // deleted here.
    Gdiplus::Image* sprite = index >= 0 ? manager.Sprites()[size_t(index)].get() : nullptr;
    if (count <= 0 || !sprite)
        return;
    count = std::min(count, kMaxParticles);
    const int spriteW = static_cast<int>(sprite->GetWidth()), spriteH = static_cast<int>(sprite->GetHeight());
    int maximum = block->Int32(16);
    // A maximum below 1 stands for the sprite's own width.
    if (maximum < 1)
        maximum = spriteW;
    // Sizes are drawn from 2 upwards, so a smaller maximum would leave an empty range.
    if (maximum < 2)
        return;
    const CRect r = *rect;
    const int w = r.Width(), h = r.Height();
    Gdiplus::Graphics graphics(picture);
    std::vector<Particle> particles(static_cast<size_t>(count));
    particles[0].maxFlakeSize = 20;
    SeedRandom(nullptr);
    for (Particle& p : particles) {
        p.x = r.left + RandomInt(0, w);
        p.y = r.top + RandomInt(0, h);
        p.nextX = p.x, p.nextY = p.y;
        if (target && target->GetSafeHdc())
            p.colour = p.nextColour = target->GetPixel(p.x, p.y);
        p.dx = RandomInt(0, w) % 2 == 1 ? 1 : -1;
        p.dy = RandomInt(0, h) % 5 + 1;
    }
    for (Particle& p : particles) {
        const int z = RandomInt(2, maximum);
        StepParticle(p, r);
        // Sizes below both sides of the sprite use a reduced thumbnail, the others draw the sprite
        // scaled. For a 64 x 48 sprite, 40 takes the thumbnail and 50 does not. Both results are
        // square, so a sprite that is not square gets distorted.
        if (z < spriteW && z < spriteH) {
            std::unique_ptr<Gdiplus::Image> thumbnail(sprite->GetThumbnailImage(UINT(z), UINT(z)));
            if (thumbnail)
                graphics.DrawImage(thumbnail.get(), p.nextX, p.nextY);
        } else {
            graphics.DrawImage(sprite, Gdiplus::Rect(p.nextX, p.nextY, z, z));
        }
    }
}

// --------------------------------------------------------------- thumbnails

void RenderThumbnailWall(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 4))
        return;
    // This happens before n is checked, so the caller's rectangle changes even when nothing is
    // drawn.
    SetWholeFrame(rect, picture);
    const int n = block->Int32(0);
    if (n < 3)
        return;
    const int W = FrameWidth(picture), H = FrameHeight(picture);
    // Two extra columns frame an inner picture n cells wide and n - 2 high. With n = 3 and a 1000
    // x 600 frame the cells are 200 x 200 and the inner picture is 600 x 200 at (200, 200); n = 2
    // would leave it no height.
    const int cols = n + 2;
    const int cw = W / cols, ch = H / n;
    if (cw < 1 || ch < 1)
        return;
    // The large inner picture is scaled after the wall has covered the frame, so it needs this
    // copy as its source.
    std::unique_ptr<Gdiplus::Image> copy(picture->Clone());
    if (!copy)
        return;
    std::unique_ptr<Gdiplus::Image> thumbnail(copy->GetThumbnailImage(UINT(cw), UINT(ch)));
    if (!thumbnail)
        return;
    Gdiplus::Graphics graphics(picture);
    for (int row = 0; row < n; ++row) {
        // The last row, like the last column below, takes up the division's remainder so that no
        // strip stays uncovered.
        const int y = row * ch, height = row == n - 1 ? H - y : ch;
        for (int column = 0; column < cols; ++column) {
            const int x = column * cw, width = column == cols - 1 ? W - x : cw;
            graphics.DrawImage(thumbnail.get(), Gdiplus::Rect(x, y, width, height));
        }
    }
    Gdiplus::Image* resized = nullptr;
    ResizeImage(copy.get(), cw * n, ch * (n - 2), &resized);
    // Takes ownership of the resized picture. If none was delivered, the wall of thumbnails stays
    // without its centre.
    std::unique_ptr<Gdiplus::Image> inner(resized);
    if (inner)
        graphics.DrawImage(inner.get(), Gdiplus::Rect(cw, ch, cw * n, ch * (n - 2)));
}

// Fills the frame with equal cells without the wall's inner picture. No copy of the frame is
// needed, because the single thumbnail is taken before the first cell is drawn and then serves
// them all.
void DrawThumbnailGrid(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 4))
        return;
    SetWholeFrame(rect, picture);
    const int n = block->Int32(0);
    if (n < 1)
        return;
    const int W = FrameWidth(picture), H = FrameHeight(picture);
    const int cw = W / n, ch = H / n;
    if (cw < 1 || ch < 1)
        return;
    std::unique_ptr<Gdiplus::Image> thumbnail(picture->GetThumbnailImage(UINT(cw), UINT(ch)));
    if (!thumbnail)
        return;
    Gdiplus::Graphics graphics(picture);
    for (int row = 0; row < n; ++row) {
        const int y = row * ch, height = row == n - 1 ? H - y : ch;
        for (int column = 0; column < n; ++column) {
            // With W = 100 and n = 3 the columns are 33, 33 and 34 pixels wide.
            const int x = column * cw, width = column == n - 1 ? W - x : cw;
            graphics.DrawImage(thumbnail.get(), Gdiplus::Rect(x, y, width, height));
        }
    }
}

// ----------------------------------------------------------- mirror strips

namespace {

// The strip size, or 0 when the percentage is outside 1..50.
int StripSize(const EffectParams* block, int extent)
{
    const int p = block->Int32(4);
    // At 50 percent the strip and its source meet in the middle; anything larger would make them
    // overlap and read pixels already overwritten.
    if (p < 1 || p > 50)
        return 0;
    // The fraction is cut off: 25 percent of 1920 is 480, and 1 percent of 40 is 0, for which
    // WithStrip does not call f.
    return static_cast<int>(static_cast<long long>(extent) * p / 100.0);
}

} // namespace

namespace {

// The frame locked with the strip size of its width or height, for f.
template <class F>
void WithStrip(CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block, bool vertical, F&& f)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 8))
        return;
    SetWholeFrame(rect, picture);
    // The lock lasts until f has returned, so f can write to the rows directly.
    LockedBitmap locked(picture);
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    const int s = StripSize(block, vertical ? image.Height() : image.Width());
    if (s >= 1)
        f(image, s);
}

} // namespace

void MirrorStripHorizontal(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    WithStrip(rect, frame, block, false, [&](Image32& image, int s) {
        // The destination part [d0, d0 + s) takes column m - x for column x.
        const int W = image.Width();
        // Any nonzero flag selects the right side here, whereas the vertical version takes only
        // the value 1 as top.
        const bool right = block->Int8(0) != 0;
        const int d0 = right ? W - s : 0;
        // For W = 10 and s = 3 on the left, mirror is 5 and columns 0, 1, 2 take 5, 4, 3. On the
        // right it is 13 and columns 7, 8, 9 take 6, 5, 4.
        const int mirror = right ? 2 * (W - s) - 1 : 2 * s - 1;
        for (int y = 0; y < image.Height(); ++y) {
            // A pixel is four bytes, so copying it as one 32-bit value moves colour and alpha
            // together.
            uint32_t* row = reinterpret_cast<uint32_t*>(image.Row(y));
            for (int x = d0; x < d0 + s; ++x)
                row[x] = row[mirror - x];
        }
    });
}

void MirrorStripVertical(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    WithStrip(rect, frame, block, true, [&](Image32& image, int s) {
        const int H = image.Height();
        const bool top = block->Int8(0) == 1;
        const int d0 = top ? 0 : H - s;
        // For H = 10 and s = 3 at the bottom, mirror is 13 and rows 7, 8, 9 take 6, 5, 4.
        const int mirror = top ? 2 * s - 1 : 2 * (H - s) - 1;
        const size_t bytes = static_cast<size_t>(image.Width()) * 4;
        // Source rows lie outside the strip being written, so whole rows can be copied in place
        // without a buffer.
        for (int y = d0; y < d0 + s; ++y)
            std::copy_n(image.Row(mirror - y), bytes, image.Row(y));
    });
}
