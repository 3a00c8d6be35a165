/*
 * Draws the effects with ids 0 to 64 by changing the frame picture in place, either on its locked
 * pixels or through Gdiplus drawing. EnterVideoEffects0To64 puts the functions into the render
 * table, from which a manager calls them by effect id. A function that reads its parameter block
 * first tests the block's size and leaves the frame as it is when the block is too short. Pixel
 * work goes through a lock that lasts as long as its LockedBitmap, so a lock has to end before the
 * same bitmap is drawn on or locked again. Textures are borrowed from the manager that the block
 * names, by number.
 */
#include "Vidmeld/Effects/VideoEffects.h"

#include "Vidmeld/Effects/LayoutEffects.h"

#include "ReUse/MathManager.h"
#include "ReUse/StringManager.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/Kernel/AfxTime.h"
#include "Platform/Kernel/CRand.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Gdiplus::ARGB;
using Gdiplus::Bitmap;
using ImageKit::Image32;
using ImageKit::LockedBitmap;

namespace {

// An area of a picture: the rectangle clipped to it.
struct Area {
    // Half-open: x1 and y1 lie just outside the area, and the default value is empty. Width and
    // Height can be negative for a reversed rectangle, so test Empty before using them as sizes.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

// Each edge is clamped by itself, in 64 bits so that callers can pass computed edges. On a picture
// 40 wide, -10 to 50 becomes 0 to 40, and 60 to 90 becomes 40 to 40, which is empty. A reversed
// rectangle stays reversed, which Empty reports and the pixel loops skip.
Area Clip(long long left, long long top, long long right, long long bottom, int width, int height)
{
    Area a;
    a.x0 = static_cast<int>(std::clamp<long long>(left, 0, width));
    a.y0 = static_cast<int>(std::clamp<long long>(top, 0, height));
    a.x1 = static_cast<int>(std::clamp<long long>(right, 0, width));
    a.y1 = static_cast<int>(std::clamp<long long>(bottom, 0, height));
    return a;
}

// No rectangle means no area, not the whole picture.
Area Clip(const CRect* rect, const Image32& image)
{
    if (!rect)
        return Area{};
    return Clip(rect->left, rect->top, rect->right, rect->bottom, image.Width(), image.Height());
}

inline BYTE Clamp255(double v) { return static_cast<BYTE>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v)); }

// Way A: the kit on a copy of the rectangle flattened on opaque white,
// written back at the rectangle's place; nothing when the area is empty.
template <class Op>
void RunOnRect(CRect* rect, Gdiplus::Bitmap** frame, Op&& op)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    const Area a = Clip(rect, image);
    // This test also keeps the negative sizes of a reversed rectangle away from AreaOf.
    if (a.Empty())
        return;
    // The copy replaces the area it was taken from: the kit can work on
    // the area itself.
    Image32 area = ImageKit::AreaOf(image, a.x0, a.y0, a.Width(), a.Height());
    ImageKit::FlattenOnWhite(area);
    op(area);
}

// Way B: the kit on a copy of the whole frame, drawn back over the frame.
template <class Op>
void RunOnFrame(Gdiplus::Bitmap** frame, Op&& op)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // The kit keeps alpha or moves whole pixels, so the copy of an opaque
    // frame stays opaque and drawing it back replaces every pixel: the kit
    // can work on the frame itself.
    if (ImageKit::IsOpaque(image)) {
        op(image);
        return;
    }
    // With partly transparent pixels the result has to be blended with the untouched frame beneath
    // it, so the operation must not change the frame before DrawOver reads it.
    Image32 copy = ImageKit::CopyArea(image, 0, 0, image.Width(), image.Height());
    op(copy);
    ImageKit::DrawOver(copy, image, 0, 0);
}

// Calls f(p) for every pixel of an area of a locked frame.
template <class F>
void EachPixel(Image32& image, const Area& a, F&& f)
{
    // The pointer starts anew from Row(y), so nothing is assumed about how rows follow one another
    // in memory. An empty or reversed area calls f not once.
    for (int y = a.y0; y < a.y1; ++y) {
        BYTE* p = image.Row(y) + 4 * a.x0;
        for (int x = a.x0; x < a.x1; ++x, p += 4)
            f(p);
    }
}

// In memory a pixel is blue, green, red, alpha; the packed value is 0xAARRGGBB. Bytes 10 20 30 FF
// (hex) give 0xFF302010. The casts come before the shifts so that an alpha above 127 does not
// overflow a signed int.
ARGB PixelValue(const BYTE* p) { return ARGB(p[3]) << 24 | ARGB(p[2]) << 16 | ARGB(p[1]) << 8 | p[0]; }
void SetPixelValue(BYTE* p, ARGB v)
{
    p[0] = BYTE(v), p[1] = BYTE(v >> 8), p[2] = BYTE(v >> 16), p[3] = BYTE(v >> 24);
}

// The 32-bit pixels of a picture at its own size (empty when it has none).
Image32 PixelsOf(Gdiplus::Image* picture)
{
    if (!picture || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return Image32();
    const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
    Bitmap canvas(w, h, PixelFormat32bppARGB);
    {
        // The inner block ends the graphics object, and with it the drawing, before the canvas is
        // locked. The destination rectangle is given in full because drawing at a point alone
        // would scale the picture by its resolution.
        Gdiplus::Graphics graphics(&canvas);
        graphics.DrawImage(picture, Gdiplus::Rect(0, 0, w, h));
    }
    LockedBitmap locked(&canvas, Gdiplus::ImageLockModeRead);
    if (!locked.IsLocked())
        return Image32();
    // The result must own its pixels, since the canvas and its lock end with this function.
    return ImageKit::CopyArea(locked.Image(), 0, 0, w, h);
}

// The frame drawn at 35 % of its alpha over opaque black, in place: each
// level c becomes round(c x a x 0.35 / 255).
void DrawFrameOverBlack(Gdiplus::Bitmap* picture)
{
    LockedBitmap locked(picture);
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // Built once, indexed by alpha x 256 + level. Level 200 gives 70 at alpha 255 and 35 at alpha
    // 128 (35.14 rounded). The term with 0.0 is the black backdrop; the formula is otherwise that
    // of DrawFrameOverTexture, so both paths round alike.
    static const std::vector<BYTE> overBlack = [] {
        std::vector<BYTE> table(256 * 256);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                table[size_t(a) * 256 + size_t(c)] =
                    static_cast<BYTE>(std::floor(c * (a * 0.35 / 255.0) + 0.0 * (1.0 - a * 0.35 / 255.0) + 0.5));
        return table;
    }();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* d = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, d += 4) {
            const BYTE* row = &overBlack[size_t(d[3]) * 256];
            d[0] = row[d[0]], d[1] = row[d[1]], d[2] = row[d[2]], d[3] = 255;
        }
    }
}

// The colour balance works pixel by pixel and keeps alpha, so RunOnFrame's
// choice (in place when opaque, else on a copy drawn back) can be made for
// each band of rows: it is made while the band is in the cache.
void ColourBalanceEffect(Gdiplus::Bitmap** frame, int range, int cyanRed, int magentaGreen, int yellowBlue)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    const ImageKit::ColourBalancer balance(range, cyanRed, magentaGreen, yellowBlue, true);
    constexpr int kBand = 16;
    // Transparent pixels in one place cost a copy for their own band alone. A frame of 1080 rows
    // is handled in 68 bands.
    for (int y = 0; y < image.Height(); y += kBand) {
        Image32 band = ImageKit::AreaOf(image, 0, y, image.Width(), kBand);
        if (ImageKit::IsOpaque(band)) {
            balance.Apply(band);
            continue;
        }
        Image32 copy = ImageKit::CopyArea(band, 0, 0, band.Width(), band.Height());
        balance.Apply(copy);
        ImageKit::DrawOver(copy, band, 0, 0);
    }
}

} // namespace

// ------------------------------------------------------- shared operations

void FillRectColour(CDC*, CRect* rect, Gdiplus::Bitmap** frame, ARGB colour)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    BYTE source[4];
    SetPixelValue(source, colour);
    // Over opaque pixels the blend is one table per channel.
    BYTE table[3][256];
    // With an opaque pixel below, the new level of a channel depends on nothing but the fill
    // colour and the old level, so 256 trial blends on grey pixels cover all cases. Alpha needs no
    // table: opaque stays opaque.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            BYTE pixel[4] = {BYTE(v), BYTE(v), BYTE(v), 255};
            ImageKit::BlendPixelOver(source, pixel);
            table[c][v] = pixel[c];
        }
    // Pixels that are not opaque need the full blend, because their own alpha then weighs in the
    // result.
    EachPixel(locked.Image(), Clip(rect, locked.Image()), [&](BYTE* p) {
        if (p[3] == 255)
            p[0] = table[0][p[0]], p[1] = table[1][p[1]], p[2] = table[2][p[2]];
        else
            ImageKit::BlendPixelOver(source, p);
    });
}

void ThresholdRect(CRect* rect, Gdiplus::Bitmap** frame)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    EachPixel(locked.Image(), Clip(rect, locked.Image()), [](BYTE* p) {
        // The limit is 128 x 128 x 128 - 1, so a grey of 128 turns white and a grey of 127
        // (product 2048383) turns black. One channel at 0 makes the product 0: full yellow (255,
        // 255, 0) becomes black.
        const long long product = static_cast<long long>(p[0]) * p[1] * p[2];
        const BYTE v = product > 2097151 ? 255 : 0;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    });
}

// The counterpart of ThresholdRect for a device context, with the same limit. Pixels are read and
// written one at a time, so the rectangle is first cut to the clip box to keep the loop from
// running over places that cannot be drawn.
void ThresholdRectDC(CDC* target, CRect* rect)
{
    if (!target || !rect || !target->GetSafeHdc())
        return;
    RECT box{};
    if (GetClipBox(target->GetSafeHdc(), &box) == ERROR)
        return;
    // INT_MAX stands in for the picture size, as the clip box already bounds the right and bottom
    // edges; the clamp then just drops negative coordinates.
    const Area a = Clip(std::max<long long>(rect->left, box.left), std::max<long long>(rect->top, box.top),
                        std::min<long long>(rect->right, box.right), std::min<long long>(rect->bottom, box.bottom),
                        INT_MAX, INT_MAX);
    for (int x = a.x0; x < a.x1; ++x)
        for (int y = a.y0; y < a.y1; ++y) {
            const COLORREF c = target->GetPixel(x, y);
            // A pixel that the context cannot read is left alone; taken as a colour, the error
            // value would be drawn as white.
            if (c == CLR_INVALID)
                continue;
            const long long product = static_cast<long long>(GetRValue(c)) * GetGValue(c) * GetBValue(c);
            target->SetPixel(x, y, product > 2097151 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
}

void BlendTextureImage(CDC*, CRect*, Gdiplus::Bitmap** frame, Gdiplus::Image* texture)
{
    if (!FrameOf(frame) || !texture)
        return;
    // The texture is converted before the frame is locked, so a texture without pixels leaves the
    // frame unchanged.
    const Image32 pixels = PixelsOf(texture);
    if (pixels.IsEmpty())
        return;
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    ImageKit::TextureRelief(image, pixels, 100);
    // Drawn over opaque black.
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            const int a = p[3];
            // Integer form of round(level x alpha / 255). Level 200 at alpha 128 gives (51200 +
            // 255) / 510 = 100, and at alpha 255 the level comes out unchanged.
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<BYTE>((2 * p[i] * a + 255) / 510);
            p[3] = 255;
        }
    }
}

// Compares packed values, not brightness: alpha counts first, then red, green and blue. Among
// opaque pixels full blue (0xFF0000FF) is therefore smaller than a nearly black red (0xFF010000).
// An empty area or a frame that cannot be locked gives opaque white.
ARGB FindSmallestColour(int left, int top, int right, int bottom, Gdiplus::Bitmap* frame)
{
    ARGB smallest = 0xFFFFFFFF;
    LockedBitmap locked(frame, Gdiplus::ImageLockModeRead);
    if (!locked.IsLocked())
        return smallest;
    EachPixel(locked.Image(), Clip(left, top, right, bottom, locked.Image().Width(), locked.Image().Height()),
              [&](BYTE* p) { smallest = std::min(smallest, PixelValue(p)); });
    return smallest;
}

// The picture stays owned by the manager's list, so the pointer must not be deleted or kept beyond
// that list. A negative number, a number past the end, a null entry or a block without a manager
// all give null.
Gdiplus::Image* TextureOf(const EffectParams* block, int number)
{
    if (!block || !block->Manager() || number < 0)
        return nullptr;
    const EffectPictureList& textures = block->Manager()->Textures();
    return size_t(number) < textures.size() ? textures[size_t(number)].get() : nullptr;
}

void DrawTextureByIndex(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block, int number)
{
    DrawFrameOverTexture(target, rect, frame, TextureOf(block, number));
}

// Covers the whole frame whatever the rectangle. A missing texture is treated as black, so the
// frame is darkened rather than left as it was.
void DrawFrameOverTexture(CDC*, CRect*, Gdiplus::Bitmap** frame, Gdiplus::Image* texture)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture)
        return;
    if (!texture) {
        DrawFrameOverBlack(picture);
        return;
    }
    // The frame's pixels must be saved first, because the texture is drawn into the same bitmap.
    // The blocks below end the read lock before Gdiplus draws, and end the drawing before the
    // frame is locked again.
    Image32 copy;
    {
        LockedBitmap locked(picture, Gdiplus::ImageLockModeRead);
        if (!locked.IsLocked())
            return;
        copy = ImageKit::CopyArea(locked.Image(), 0, 0, locked.Image().Width(), locked.Image().Height());
    }
    const int w = copy.Width(), h = copy.Height();
    {
        Gdiplus::Graphics graphics(picture);
        // Black shows wherever the texture is transparent. The texture itself is stretched to the
        // frame without keeping its proportions.
        graphics.Clear(Gdiplus::Color(0xFF000000));
        graphics.DrawImage(texture, Gdiplus::Rect(0, 0, w, h));
    }
    LockedBitmap locked(picture);
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    for (int y = 0; y < h; ++y) {
        BYTE* d = image.Row(y);
        const BYTE* s = copy.Row(y);
        for (int x = 0; x < w; ++x, d += 4, s += 4) {
            // The saved frame gets 35 % of its alpha as weight and the texture the rest. An opaque
            // level of 200 over a texture level of 100 gives 70 + 65 = 135.
            const double k = s[3] * 0.35 / 255.0;
            for (int i = 0; i < 3; ++i)
                d[i] = static_cast<BYTE>(std::floor(s[i] * k + d[i] * (1.0 - k) + 0.5));
            d[3] = 255;
        }
    }
}

void SketchEdges(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    // The weights add up to 0, so an evenly coloured area sums to 0 and just the differences
    // between neighbours count. The array is static so that the lambda can use it without a
    // capture.
    static const int kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    RunOnRect(rect, frame, [](Image32& image) { ImageKit::Convolve3x3(image, kernel, 3, -1, 255); });
}

void AddRandomNoise(CDC*, CRect* rect, Gdiplus::Bitmap** frame, int level)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    SeedRandom(nullptr);
    const Area a = Clip(rect, locked.Image());
    if (a.Empty())
        return;
    // The offset of every value of rand() (beyond +-256 every level clamps
    // alike).
    std::vector<int> offsets(RAND_MAX + 1);
    for (int r = 0; r <= RAND_MAX; ++r)
        offsets[size_t(r)] = static_cast<int>(std::clamp(std::trunc((r / 32767.0 - 0.5) * level), -256.0, 256.0));
    EachPixel(locked.Image(), a, [&](BYTE* p) {
        // Three separate random numbers per pixel make the noise coloured. They are drawn for red
        // first and blue last; another order would give another picture from the same random
        // sequence. Alpha is kept.
        for (int i = 2; i >= 0; --i) // red, green, blue
            p[i] = static_cast<BYTE>(std::clamp(p[i] + offsets[size_t(rand())], 0, 255));
    });
}

void ZoomRectToFrame(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || rect->IsRectEmpty())
        return;
    const Area a = Clip(rect->left, rect->top, rect->right, rect->bottom, int(picture->GetWidth()),
                        int(picture->GetHeight()));
    if (a.Empty())
        return;
    // Clone fails for an area that reaches outside the bitmap, hence the clipping before it. The
    // copy is needed because the frame is both source and destination.
    std::unique_ptr<Bitmap> copy(picture->Clone(a.x0, a.y0, a.Width(), a.Height(), picture->GetPixelFormat()));
    if (!copy)
        return;
    Gdiplus::Graphics graphics(picture);
    // Stretches to the full frame without keeping proportions. The frame is not cleared, so where
    // the copy is transparent the old picture still shows.
    graphics.DrawImage(copy.get(), Gdiplus::Rect(0, 0, int(picture->GetWidth()), int(picture->GetHeight())));
}

void FillWarmTint(CDC* target, CRect*, Gdiplus::Bitmap** frame, const EffectParams*)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture)
        return;
    // The caller's rectangle is ignored and left untouched; the tint covers the whole frame. At
    // alpha 165 it turns black into about (165, 152, 135).
    CRect whole(0, 0, LONG(picture->GetWidth()), LONG(picture->GetHeight()));
    FillRectColour(target, &whole, frame, Gdiplus::Color::MakeARGB(165, 255, 235, 209));
}

// Works on the whole bitmap and, unlike RenderEqualise, does not flatten it on white first.
void EqualizeBitmap(Gdiplus::Bitmap* frame)
{
    LockedBitmap locked(frame);
    if (locked.IsLocked())
        ImageKit::EqualiseHistogram(locked.Image());
}


// Maps each level by the count of pixels up to it, less the count of the lowest level in use, so
// that this level becomes 0 and the highest becomes 255. With 10 pixels at level 50, 30 at 100 and
// 20 at 200, level 100 becomes 255 x 30 / 50 = 153.
void BuildEqualizeTable(const unsigned histogram[256], BYTE table[256])
{
    unsigned long long running[256], sum = 0, first = 0;
    for (int v = 0; v < 256; ++v) {
        sum += histogram[v];
        running[v] = sum;
        if (first == 0)
            first = sum;
    }
    // When one level holds all pixels, or there are none, the divisor would be 0, so the table
    // leaves levels unchanged. The min keeps levels below the first used one from going under zero
    // in unsigned arithmetic.
    for (int v = 0; v < 256; ++v)
        table[v] = sum == first ? BYTE(v)
                                : BYTE((2 * 255 * (running[v] - std::min(running[v], first)) + (sum - first)) /
                                       (2 * (sum - first)));
}

// Gives each source level the target level that has at least the same share of pixels up to it.
// With half the source at 10 and half at 20, and half the target at 100 and half at 200, level 10
// maps to 100 and level 20 to 200.
void BuildMatchTable(const unsigned source[256], const unsigned target[256], BYTE table[256])
{
    unsigned long long sourceTotal = 0, targetTotal = 0;
    for (int v = 0; v < 256; ++v)
        sourceTotal += source[v], targetTotal += target[v];
    unsigned long long s = 0, t = 0;
    int u = 0;
    t = target[0];
    // s never falls, so u never has to go back: the table is non-decreasing and takes one pass
    // over both histograms. Shares are compared by cross-multiplying, which avoids rounding. The
    // max calls stand in for an empty total; an empty source gives a table of zeros.
    for (int v = 0; v < 256; ++v) {
        s += source[v];
        // Smallest u with t(u) / targetTotal >= s / sourceTotal.
        while (u < 255 && t * std::max(1ULL, sourceTotal) < s * std::max(1ULL, targetTotal))
            t += target[++u];
        table[v] = BYTE(u);
    }
}

void DrawRoundedGrid(Gdiplus::Graphics* graphics, const CRect* rect, int radius, int columns, int rows)
{
    if (!graphics || !rect || columns < 1 || rows < 1)
        return;
    // Whole pixels per cell: a width of 100 in 3 columns gives cells of 33, and the last pixel
    // column stays outside the grid. A reversed rectangle, or one with fewer pixels than cells,
    // draws nothing.
    const int cw = rect->Width() / columns, ch = rect->Height() / rows;
    if (cw < 1 || ch < 1)
        return;
    // Half the shorter side is the largest radius at which the corner arcs of a cell do not
    // overlap.
    const int r = std::clamp(radius, 0, std::min(cw, ch) / 2);
    Gdiplus::Pen black(Gdiplus::Color(0xFF000000), 1), white(Gdiplus::Color(0xFFFFFFFF), 1);
    // The black column lines go first, so the white cell outlines lie on top and black remains
    // visible mainly where the corners are rounded off.
    for (int i = 0; i <= columns; ++i)
        graphics->DrawLine(&black, Gdiplus::REAL(rect->left + i * cw), Gdiplus::REAL(rect->top),
                           Gdiplus::REAL(rect->left + i * cw), Gdiplus::REAL(rect->bottom));
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const Gdiplus::REAL x = Gdiplus::REAL(rect->left + i * cw), y = Gdiplus::REAL(rect->top + j * ch);
            const Gdiplus::REAL d = Gdiplus::REAL(2 * r), w = Gdiplus::REAL(cw), h = Gdiplus::REAL(ch);
            Gdiplus::GraphicsPath path;
            // An arc of zero size cannot be added to a path, so square cells take the rectangle
            // instead.
            if (r > 0) {
                path.AddArc(x, y, d, d, 180, 90);
                path.AddArc(x + w - d, y, d, d, 270, 90);
                path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
                path.AddArc(x, y + h - d, d, d, 90, 90);
                path.CloseFigure();
            } else {
                path.AddRectangle(Gdiplus::RectF(x, y, w, h));
            }
            graphics->DrawPath(&white, &path);
        }
}

void RenderTexture17(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    // Number 17 is the one that TextureNumberOfEffect skips between 16 and 18, so this texture is
    // not reached through RenderTexture.
    if (BlockFits(block, 20))
        DrawTextureByIndex(target, rect, frame, block, 17);
}

void SketchEdgesOnCopy(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect)
        return;
    const Area a = Clip(rect->left, rect->top, rect->right, rect->bottom, int(picture->GetWidth()),
                        int(picture->GetHeight()));
    if (a.Empty())
        return;
    std::unique_ptr<Bitmap> copy(picture->Clone(a.x0, a.y0, a.Width(), a.Height(), PixelFormat32bppARGB));
    if (!copy)
        return;
    Bitmap* pointer = copy.get();
    CRect whole(0, 0, a.Width(), a.Height());
    SketchEdges(target, &whole, &pointer, block);
}

void RenderNothingElse(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*) {}

void RenderNothingMore(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*) {}

void DrawClockText(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    // The block as a text record: its LOGFONT at 12, the height first and
    // the face name (LF_FACESIZE characters) at 40.
    constexpr size_t kFontHeight = 12, kFaceName = 40;
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, kFaceName + LF_FACESIZE))
        return;
    // The stored face name may fill all its characters without a terminator; the extra zeroed byte
    // supplies one.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, block->Bytes() + kFaceName, LF_FACESIZE);
    const std::unique_ptr<WCHAR[]> faceName(AnsiToWide(face));
    // A LOGFONT height can be negative, and its size is used here as points: -24 gives 24 points.
    // The absolute value is taken in 64 bits because the lowest int32 has no positive counterpart.
    const long long points = std::llabs(static_cast<long long>(block->Int32(kFontHeight)));
    const Gdiplus::Font font(faceName.get(), Gdiplus::REAL(points), Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    if (!font.IsAvailable())
        return;
    const CString time = CTime(CurrentClock().WallSeconds()).Format("%H:%M:%S");
    // Copying char by char into UTF-16 is enough here, as the time holds just digits and colons.
    const std::u16string text(time.GetString(), time.GetString() + time.GetLength());
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    const Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    // The band is as wide as the rectangle but starts 30 to its right, so the text is centred 30
    // right of the middle. For a rectangle of 640 x 480 at the origin, the band runs from 30 to
    // 670 and from 440 to 470.
    const Gdiplus::RectF band(Gdiplus::REAL(rect->left + 30.0), Gdiplus::REAL(rect->bottom - 40.0),
                              Gdiplus::REAL(double(rect->right) - rect->left), 30);
    Gdiplus::Graphics graphics(picture);
    graphics.DrawString(text.c_str(), -1, &font, band, &format, &black);
}

void DrawOctagonCut(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || rect->IsRectEmpty())
        return;
    std::unique_ptr<Bitmap> copy(picture->Clone(0, 0, FrameWidth(picture), FrameHeight(picture), PixelFormat32bppARGB));
    // Checked before the frame is cleared, so a failed copy leaves the picture as it was.
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok)
        return;
    // An octagon inscribed in the rectangle, its corners cut at a third of
    // the width and of the height.
    using Gdiplus::PointF;
    using Gdiplus::REAL;
    const REAL l = REAL(rect->left), t = REAL(rect->top), r = REAL(rect->right), b = REAL(rect->bottom);
    const REAL dx = (r - l) / 3, dy = (b - t) / 3;
    // The corners go round in order, as AddPolygon joins neighbours. For a rectangle of 300 x 150
    // at the origin they start (100, 0), (200, 0), (300, 50), (300, 100).
    const PointF corners[8] = {PointF(l + dx, t), PointF(r - dx, t), PointF(r, t + dy), PointF(r, b - dy),
                               PointF(r - dx, b), PointF(l + dx, b), PointF(l, b - dy), PointF(l, t + dy)};
    Gdiplus::GraphicsPath octagon;
    octagon.AddPolygon(corners, 8);
    Gdiplus::Graphics graphics(picture);
    // Clearing must come before SetClip, or the part outside the octagon would keep the old
    // picture. The whole frame is then scaled into the rectangle, not merely cut out of it.
    graphics.Clear(Gdiplus::Color(0xFF000000));
    graphics.SetClip(&octagon);
    graphics.DrawImage(copy.get(), Gdiplus::RectF(l, t, r - l, b - t));
}

// The caller keeps the position in *index between calls. With 3 pictures, index 2 draws the last
// one and becomes 0, while an index out of range such as 7 draws the first and becomes 1. An empty
// list leaves the index alone.
void DrawNextSlide(Gdiplus::Bitmap** frame, const CRect* rect, const EffectPictureList& pictures, int* index)
{
    if (!index || pictures.empty())
        return;
    const size_t at = *index >= 0 && size_t(*index) < pictures.size() ? size_t(*index) : 0;
    Gdiplus::Image* slide = pictures[at].get();
    Bitmap* picture = FrameOf(frame);
    // A null entry, or a missing frame or rectangle, draws nothing but still uses up its turn,
    // since the index moves on below.
    if (picture && slide && rect && !rect->IsRectEmpty()) {
        Gdiplus::Graphics graphics(picture);
        graphics.DrawImage(slide, Gdiplus::RectF(Gdiplus::REAL(rect->left), Gdiplus::REAL(rect->top),
                                                 Gdiplus::REAL(double(rect->right) - rect->left),
                                                 Gdiplus::REAL(double(rect->bottom) - rect->top)));
    }
    *index = at + 1 < pictures.size() ? static_cast<int>(at + 1) : 0;
}

// ---------------------------------------------------- render functions

void RenderWarmLight(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 24))
        return;
    auto level = [&](size_t offset, int scale) {
        // Turns a signed percentage into a byte: 50 gives 127, a negative value 0, and 120 gives
        // 306, which is limited to 255. Opacity is scaled by 128 instead, so 100 % covers just
        // about half.
        return static_cast<BYTE>(std::clamp(block->Int8(offset) * scale / 100, 0, 255));
    };
    FillRectColour(target, rect, frame, Gdiplus::Color::MakeARGB(level(0, 128), level(1, 255), level(2, 255),
                                                                 level(3, 255)));
    const int light = block->Int8(4);
    // Runs after the fill, so the tint is lightened together with the picture.
    RunOnRect(rect, frame, [&](Image32& image) { ImageKit::Light(image, light, 0); });
}

void RenderGrainyGrey(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    // Greying comes second so that any colour the noise brings in is removed too.
    RunOnRect(rect, frame, [](Image32& image) {
        ImageKit::Noise(image, 80);
        ImageKit::GreyScale(image);
    });
}

void RenderNothing(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*) {}

void RenderChecker(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 16))
        return;
    // These are COLORREF values with red in the lowest byte, unlike the ARGB values that
    // RenderColourReplace reads.
    const COLORREF first = block->UInt32(0), second = block->UInt32(4);
    const int size = block->Int32(8);
    // A percentage to an alpha level: 50 gives 127.
    const int alpha = block->UInt8(12) * 255 / 100;
    RunOnFrame(frame, [&](Image32& image) { ImageKit::CheckerFill(image, first, second, size, alpha); });
}

void RenderZoom(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 16))
        return;
    // The four fields are percentages of the frame. On a frame of 800 x 600, the values 25, 25,
    // 50, 50 select 400 x 300 pixels at (200, 150), which are then stretched to the full frame.
    // Proportions are kept when the width and height percentages are equal.
    const double W = picture->GetWidth(), H = picture->GetHeight();
    const double x = W * block->Int32(0) / 100, y = H * block->Int32(4) / 100;
    const double w = W * block->Int32(8) / 100, h = H * block->Int32(12) / 100;
    // The copy cannot be made of an area outside the frame.
    if (!(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= W && y + h <= H))
        return;
    std::unique_ptr<Bitmap> copy(picture->Clone(Gdiplus::RectF(Gdiplus::REAL(x), Gdiplus::REAL(y), Gdiplus::REAL(w),
                                                               Gdiplus::REAL(h)),
                                                picture->GetPixelFormat()));
    if (!copy || copy->GetWidth() == 0 || copy->GetHeight() == 0)
        return;
    Gdiplus::Graphics graphics(picture);
    graphics.DrawImage(copy.get(), Gdiplus::Rect(0, 0, int(W), int(H)));
}

void RenderHaze(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    // A fifth of the light grey is mixed in (51 / 255), so a level of 100 rises to about 124.
    FillRectColour(target, rect, frame, Gdiplus::Color::MakeARGB(51, 220, 220, 220));
}

void RenderPencilSketch(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8))
        return;
    const int radius = block->Int32(0), level = block->Int32(4);
    RunOnFrame(frame, [&](Image32& image) { ImageKit::PencilSketch(image, radius, level); });
}

void RenderSoftGlow(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 12))
        return;
    const int radius = block->Int32(0), brightness = block->Int32(4), contrast = block->Int32(8);
    RunOnFrame(frame, [&](Image32& image) { ImageKit::SoftGlow(image, radius, brightness, contrast); });
}

void RenderRowJitter(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 4))
        return;
    const int n = block->Int32(0);
    RunOnFrame(frame, [&](Image32& image) { ImageKit::RowJitter(image, n); });
}

void RenderGrey(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // 0.30 r + 0.59 g + 0.11 b on reals, the products from tables.
    static const struct Weights {
        double red[256], green[256], blue[256];
        Weights()
        {
            for (int v = 0; v < 256; ++v)
                red[v] = 0.30 * v, green[v] = 0.59 * v, blue[v] = 0.11 * v;
        }
    } weights;
    EachPixel(image, Area{0, 0, image.Width(), image.Height()}, [](BYTE* p) {
        // The three products are added as reals and cut to a whole number once, at the end. Full
        // red gives 76, full green 150 and full blue 28.
        const BYTE g = static_cast<BYTE>(weights.red[p[2]] + weights.green[p[1]] + weights.blue[p[0]]);
        p[0] = p[1] = p[2] = g;
        p[3] = 255;
    });
}

void RenderThreshold(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    // The device context is used when there is no frame picture; with a frame it is not touched.
    if (FrameOf(frame))
        ThresholdRect(rect, frame);
    else
        ThresholdRectDC(target, rect);
}

void RenderTextureRelief(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 20))
        return;
    // Uses texture 0. Without it BlendTextureImage does nothing, whereas the effects drawn through
    // DrawTextureByIndex darken the frame.
    BlendTextureImage(target, rect, frame, TextureOf(block, 0));
}

void RenderColourReplace(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8) || !rect)
        return;
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // An empty rectangle stands for the whole frame and is overwritten with it, so the caller sees
    // the new values. This needs the picture's size and so follows the lock.
    if (rect->IsRectEmpty()) {
        rect->left = rect->top = 0;
        rect->right = image.Width(), rect->bottom = image.Height();
    }
    const ARGB find = block->UInt32(0), replacement = block->UInt32(4);
    EachPixel(image, Clip(rect, image), [&](BYTE* p) {
        // All 32 bits must match, alpha included: a search for 0xFFFF0000 does not find
        // 0x80FF0000.
        if (PixelValue(p) == find)
            SetPixelValue(p, replacement);
    });
}

void RenderGreyTexture(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 20) || !FrameOf(frame))
        return;
    {
        LockedBitmap locked(FrameOf(frame));
        if (!locked.IsLocked())
            return;
        // Flattening first makes the frame opaque, so the later blend weighs it by the same 35 %
        // everywhere. The lock ends with this block because DrawTextureByIndex locks the frame
        // again. The rectangle plays no part.
        ImageKit::FlattenOnWhite(locked.Image());
        ImageKit::GreyScale(locked.Image());
    }
    DrawTextureByIndex(target, rect, frame, block, 15);
}

void RenderInvert(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    const Area a = Clip(rect, locked.Image());
    Image32 area = ImageKit::AreaOf(locked.Image(), a.x0, a.y0, a.Width(), a.Height());
    // Inverts the pixels where they are, without the flattening on white that RunOnRect does.
    ImageKit::Invert(area);
}

void RenderEqualise(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    RunOnRect(rect, frame, [](Image32& image) { ImageKit::EqualiseHistogram(image); });
}

void RenderColorize(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 4))
        return;
    const int hue = block->UInt8(0);
    RunOnRect(rect, frame, [&](Image32& image) { ImageKit::Colorize(image, hue, 12, 0.5f); });
}

void RenderShade(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    if (!rect || !FrameOf(frame))
        return;
    // The left half of the rectangle, with the width taken in 64 bits since right - left can
    // overflow. A width of 641 gives 320.
    CRect half(rect->left, rect->top, LONG(rect->left + (static_cast<long long>(rect->right) - rect->left) / 2),
               rect->bottom);
    // The colour must be read before the fill changes the same pixels. Its alpha is then replaced
    // by 128, so the shade covers at about half strength.
    const ARGB smallest = FindSmallestColour(half.left, half.top, half.right, half.bottom, FrameOf(frame));
    FillRectColour(target, &half, frame, (smallest & 0x00FFFFFF) | 0x80000000u);
}

void RenderDarkestChannel(CDC*, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams*)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    EachPixel(locked.Image(), Clip(rect, locked.Image()), [](BYTE* p) {
        // Orange (200, 120, 40) becomes grey 40, and a fully saturated colour becomes black.
        p[0] = p[1] = p[2] = std::min({p[0], p[1], p[2]});
        p[3] = 255;
    });
}

void RenderGaussianBlur(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 4))
        return;
    const int radius = block->Int32(0);
    RunOnFrame(frame, [&](Image32& image) { ImageKit::GaussianBlur(image, radius); });
}

void RenderEmboss(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 4))
        return;
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // The lowest level that the effect may produce, from a percentage: 50 gives 127 and 100 gives
    // 255. The low byte alone is kept, so 101 wraps round to 1.
    const int t = static_cast<int>(static_cast<long long>(block->Int32(0)) * 255 / 100 & 0xFF);
    // The level by the difference p - q + 255.
    BYTE level[511];
    // No difference gives 128, the middle grey; +127 gives 255 and -128 gives 0. Below that the
    // absolute value rises again, so -200 gives 72. Levels under t are then raised to t.
    for (int d = -255; d <= 255; ++d)
        level[d + 255] = static_cast<BYTE>(std::max(std::min(std::abs(d + 128), 255), t));
    // Each pixel reads its upper left neighbour as it was: rows from the
    // bottom up.
    const int w = image.Width();
    // Row 0 and column 0 have no upper left neighbour and keep their pixels: p starts at column 1
    // and q at column 0 of the row above.
    for (int y = image.Height() - 1; y >= 1; --y) {
        BYTE* p = image.Row(y) + 4;
        const BYTE* q = image.Row(y - 1);
        for (int x = 1; x < w; ++x, p += 4, q += 4) {
            p[0] = level[p[0] - q[0] + 255];
            p[1] = level[p[1] - q[1] + 255];
            p[2] = level[p[2] - q[2] + 255];
            p[3] = 255;
        }
    }
}

void RenderBalanceLessRed(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    // Minus the field, which the kit limits to -100..100 anyway.
    if (BlockFits(block, 4))
        ColourBalanceEffect(frame, 2, static_cast<int>(std::clamp(-static_cast<long long>(block->Int32(0)), -100LL, 100LL)),
                            0, 0);
}

void RenderBalanceMoreRed(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (BlockFits(block, 4))
        ColourBalanceEffect(frame, 2, block->Int32(0), 0, 0);
}

void RenderBalanceRed(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*)
{
    ColourBalanceEffect(frame, 2, 100, 0, 0);
}

void RenderBalanceMidTones(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*)
{
    ColourBalanceEffect(frame, 1, 50, 50, 80);
}

void RenderBalanceMagenta(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*)
{
    ColourBalanceEffect(frame, 2, 0, -80, 0);
}

void FlipBitmapInPlace(Gdiplus::Bitmap* bitmap, bool leftRight, bool topBottom)
{
    LockedBitmap locked(bitmap);
    if (!locked.IsLocked()) {
        // A bitmap that cannot be locked is turned by the bitmap itself.
        if (bitmap)
            bitmap->RotateFlip(leftRight && topBottom ? Gdiplus::Rotate180FlipNone
                               : leftRight            ? Gdiplus::RotateNoneFlipX
                                                      : Gdiplus::RotateNoneFlipY);
        return;
    }
    Image32& image = locked.Image();
    const int w = image.Width(), h = image.Height();
    if (topBottom) {
        std::vector<BYTE> row(static_cast<size_t>(w) * 4);
        // Rows are exchanged in pairs from the outside in. With 5 rows, 0 and 4 then 1 and 3
        // change places, and the middle one stays.
        for (int y = 0; y < h / 2; ++y) {
            std::copy_n(image.Row(y), row.size(), row.data());
            std::copy_n(image.Row(h - 1 - y), row.size(), image.Row(y));
            std::copy_n(row.data(), row.size(), image.Row(h - 1 - y));
        }
    }
    if (leftRight)
        for (int y = 0; y < h; ++y) {
            // Reversing 32-bit units moves whole pixels; reversing bytes would also turn round the
            // order of the channels.
            uint32_t* p = reinterpret_cast<uint32_t*>(image.Row(y));
            std::reverse(p, p + w);
        }
}

namespace {

void FlipInPlace(Gdiplus::Bitmap** frame, bool leftRight, bool topBottom)
{
    if (FrameOf(frame))
        FlipBitmapInPlace(FrameOf(frame), leftRight, topBottom);
}

} // namespace

void RenderFlipX(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*) { FlipInPlace(frame, true, false); }

void RenderFlipY(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*) { FlipInPlace(frame, false, true); }

void RenderTurn180(CDC*, CRect*, Gdiplus::Bitmap** frame, const EffectParams*) { FlipInPlace(frame, true, true); }

// The texture number of an effect, or -1 for one without a texture. EnterTextures uses the same
// answer to decide which ids it enters, so a new case here also changes the render table.
int TextureNumberOfEffect(int id)
{
    if (id == 13)
        return 13;
    if (id >= 20 && id <= 25)
        return id - 13; // 7 to 12
    if (id == 26)
        return 14;
    if (id == 27)
        return 15;
    if (id == 28)
        return 16;
    if (id >= 29 && id <= 43)
        return id - 11; // 18 to 32
    if (id == 50)
        return 6;
    return -1;
}

void RenderTexture(int id, CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 20))
        return;
    DrawTextureByIndex(target, rect, frame, block, TextureNumberOfEffect(id));
}

namespace {

// A table entry is a plain function pointer and is not told its effect id. Making one function per
// id builds the number into the function.
template <int Id>
void RenderTextureId(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    RenderTexture(Id, target, rect, frame, block);
}

// Goes through the ids one by one and enters those that have a texture number. Id 27 is left out
// because RenderGreyTexture draws it. The zeros just give both branches of the conditional the
// same type.
template <int... Ids>
void EnterTextures(RenderTable& table, std::integer_sequence<int, Ids...>)
{
    ((TextureNumberOfEffect(Ids) >= 0 && Ids != 27 ? (table[size_t(Ids)] = &RenderTextureId<Ids>, 0) : 0), ...);
}

} // namespace

void EnterVideoEffects0To64(RenderTable& table)
{
    // The texture ids (13, 20 to 26, 28 to 43 and 50) and the ids set below do not overlap and
    // together fill entries 0 to 64; entries from 65 on are not touched. An assignment below for a
    // texture id would win, as it comes later.
    EnterTextures(table, std::make_integer_sequence<int, 65>{});
    table[0] = &RenderWarmLight;
    table[1] = &RenderGrainyGrey;
    table[2] = &RenderNothing;
    table[3] = &RenderChecker;
    table[4] = &RenderTiles;
    table[5] = &RenderZoom;
    table[6] = &RenderHaze;
    table[7] = &RenderSnow;
    table[8] = &RenderPencilSketch;
    // Effects 9 and 10 share one function, so they can differ just by their parameter blocks.
    table[9] = &RenderSoftGlow;
    table[10] = &RenderSoftGlow;
    table[11] = &RenderRowJitter;
    table[12] = &RenderGrey;
    table[14] = &RenderThreshold;
    table[15] = &RenderFilmStrip;
    table[16] = &RenderReflection;
    table[17] = &RenderSprites;
    table[18] = &RenderTextureRelief;
    table[19] = &RenderColourReplace;
    table[27] = &RenderGreyTexture;
    table[44] = &RenderInvert;
    table[45] = &RenderEqualise;
    table[46] = &RenderColorize;
    table[47] = &RenderShade;
    table[48] = &RenderDarkestChannel;
    table[49] = &SketchEdges;
    table[51] = &RenderGaussianBlur;
    table[52] = &RenderThumbnailWall;
    table[53] = &DrawThumbnailGrid;
    table[54] = &RenderEmboss;
    table[55] = &RenderBalanceLessRed;
    table[56] = &RenderBalanceMoreRed;
    table[57] = &RenderBalanceRed;
    table[58] = &RenderBalanceMidTones;
    table[59] = &RenderBalanceMagenta;
    table[60] = &RenderFlipX;
    table[61] = &RenderFlipY;
    table[62] = &RenderTurn180;
    table[63] = &MirrorStripHorizontal;
    table[64] = &MirrorStripVertical;
}
