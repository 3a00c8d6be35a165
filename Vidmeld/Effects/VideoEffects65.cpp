// Render functions of video effects 65 to 106 (declared in VideoEffects.h):
// kit distortions, old-film tints, textures, flips and turns, and the
// entries of the drawn ones (ParticleEffects.h, LayoutEffects.h).
#include "Vidmeld/Effects/VideoEffects.h"

#include "Vidmeld/Effects/LayoutEffects.h"
#include "Vidmeld/Effects/ParticleEffects.h"
#include "Vidmeld/ImageEditor/XImageManager.h"

#include "ReUse/GdiDrawing/BitmapPixels.h"

#include "Platform/ImageKit/ImageKitDistort.h"
#include "Platform/ImageKit/ImageKitFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>

using Gdiplus::Bitmap;
using ImageKit::Image32;
using ImageKit::LockedBitmap;

namespace {

// truncate(size x percent / 100), limited to what an int holds.
int PercentOf(int size, int percent)
{
    // The product is formed in double, so a large size times percent cannot overflow an int, and
    // the clamp comes before the cast because casting a double outside the int range is undefined.
    // The cast cuts towards zero: 639 at 50 percent gives 319, at -50 percent -319.
    return static_cast<int>(std::clamp(double(size) * percent / 100, -1e9, 1e9));
}

// Covers columns x0 up to but not including x1 and rows y0 up to y1. Nothing is checked against
// the image here, so callers must clip the corners first; an empty or reversed range writes
// nothing.
void FillOpaqueBlack(Image32& image, int x0, int y0, int x1, int y1)
{
    // Pixels are four bytes in the order blue, green, red, alpha, so index 3 is the one that must
    // become 255 for opaque.
    for (int y = y0; y < y1; ++y) {
        BYTE* p = image.Row(y) + 4 * x0;
        for (int x = x0; x < x1; ++x, p += 4)
            p[0] = p[1] = p[2] = 0, p[3] = 255;
    }
}

// Way A when the copy goes back to where it was taken, unstretched: the
// kit works on that area of the frame itself. The kit keeps alpha or moves
// whole pixels, so the flattened area stays opaque unless the operation
// makes pixels transparent, which only the ways that fill black first do;
// those pixels are then drawn over black. False when the copy would not go
// back to its own place.
template <class Op>
bool KitInPlace(const CRect& source, Bitmap* picture, bool toWholeFrame, const CRect* destination, bool blackFirst,
                Op& op)
{
    const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
    // Each edge is clamped on its own, so a rectangle wholly outside the frame collapses to no
    // width or height and is turned down just below. In a frame 40 wide, a source from -10 to 50
    // becomes 0 to 40.
    const CRect clipped(std::clamp<int>(source.left, 0, w), std::clamp<int>(source.top, 0, h),
                        std::clamp<int>(source.right, 0, w), std::clamp<int>(source.bottom, 0, h));
    if (clipped.Width() <= 0 || clipped.Height() <= 0)
        return false;
    // The destination pointer is read only when toWholeFrame is false, which is why whole-frame
    // callers may pass null. A destination equal to the unclipped source counts as the same place
    // and is clipped with it.
    CRect dest = toWholeFrame ? CRect(0, 0, w, h) : *destination;
    if (!toWholeFrame && dest == source)
        dest = clipped;
    if (dest != clipped)
        return false;
    // Every return of false comes before op runs, so the caller can fall back to working on a copy
    // without the operation being applied twice.
    LockedBitmap locked(picture);
    if (!locked.IsLocked())
        return false;
    Image32 area = ImageKit::AreaOf(locked.Image(), clipped.left, clipped.top, clipped.Width(), clipped.Height());
    // Flattening must come before op: the operation is meant to see an opaque picture, with white
    // where the frame was transparent.
    ImageKit::FlattenOnWhite(area);
    op(area);
    if (blackFirst)
        ImageKit::FlattenOnBlack(area);
    return true;
}

// Way A: the kit on a copy of the rectangle (clipped to the frame)
// flattened on opaque white, the result drawn stretched into the
// destination (0, 0, W, H when toWholeFrame), which is first filled opaque
// black when asked. Nothing when the copy is empty.
template <class Op>
void KitOnCopy(const CRect& source, Bitmap** frame, bool toWholeFrame, const CRect* destination, bool blackFirst,
               Op&& op)
{
    // Without a frame there is nothing to draw on, and the size queries further down need a valid
    // bitmap.
    Bitmap* picture = FrameOf(frame);
    if (!picture)
        return;
    // True means that op has already changed the frame, so drawing a copy as well would apply the
    // effect a second time.
    if (KitInPlace(source, picture, toWholeFrame, destination, blackFirst, op))
        return;
    // Declared outside the block so that the pixels outlive the read lock. The lock has to end
    // before the frame is locked again or drawn on, since GDI+ refuses both on a locked bitmap.
    Image32 copy;
    {
        LockedBitmap locked(picture, Gdiplus::ImageLockModeRead);
        if (!locked.IsLocked())
            return;
        Image32& image = locked.Image();
        const int x0 = std::clamp<int>(source.left, 0, image.Width()), y0 = std::clamp<int>(source.top, 0, image.Height());
        const int x1 = std::clamp<int>(source.right, 0, image.Width());
        const int y1 = std::clamp<int>(source.bottom, 0, image.Height());
        if (x1 <= x0 || y1 <= y0)
            return;
        copy = ImageKit::CopyArea(image, x0, y0, x1 - x0, y1 - y0);
    }
    ImageKit::FlattenOnWhite(copy);
    op(copy);
    const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
    // A destination that is the source rectangle takes the copy back at
    // its own place, clipped as the copy was.
    CRect dest = toWholeFrame ? CRect(0, 0, w, h) : *destination;
    // The copy may be smaller than the source rectangle. With a source from -10 to 50 in a frame
    // 40 wide the copy is 40 wide, and without this step it would be stretched over 60 columns and
    // shifted.
    if (!toWholeFrame && dest == source)
        dest = CRect(std::clamp<int>(source.left, 0, w), std::clamp<int>(source.top, 0, h),
                     std::clamp<int>(source.right, 0, w), std::clamp<int>(source.bottom, 0, h));
    // Equal sizes need no scaling, so the copy is laid over the locked pixels directly; only a
    // real stretch goes through a Graphics object.
    const bool sameSize = dest.Width() == copy.Width() && dest.Height() == copy.Height();
    if (sameSize) {
        LockedBitmap locked(picture);
        if (!locked.IsLocked())
            return;
        Image32& image = locked.Image();
        // The corners are clamped because the fill does no bounds check, while the draw below
        // still gets the unclamped left and top so that the copy keeps its position.
        if (blackFirst)
            FillOpaqueBlack(image, std::clamp<int>(dest.left, 0, w), std::clamp<int>(dest.top, 0, h),
                            std::clamp<int>(dest.right, 0, w), std::clamp<int>(dest.bottom, 0, h));
        ImageKit::DrawOver(copy, image, dest.left, dest.top);
        return;
    }
    if (dest.Width() <= 0 || dest.Height() <= 0)
        return;
    // This constructor wraps the pixels of the copy without taking them over, so the copy must
    // stay alive and unchanged for as long as the bitmap is used.
    Bitmap result(copy.Width(), copy.Height(), copy.Stride(), PixelFormat32bppARGB, copy.Row(0));
    Gdiplus::Graphics graphics(picture);
    const Gdiplus::Rect area(dest.left, dest.top, dest.Width(), dest.Height());
    // Only the destination area turns black; the rest of the frame keeps its pixels. The fill must
    // precede the draw so that transparent result pixels show black and not the old picture.
    if (blackFirst) {
        Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
        graphics.FillRectangle(&black, area);
    }
    graphics.DrawImage(&result, area);
}

// Way B: the kit on a copy of the whole frame, drawn back over the frame
// at 0, 0, which is first filled opaque black when asked.
template <class Op>
void KitOnFrame(Bitmap** frame, bool blackFirst, Op&& op)
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // Drawn over black, or (the kit keeping alpha or moving whole pixels)
    // an opaque frame replaced by its copy: the kit works on the frame.
    if (blackFirst || ImageKit::IsOpaque(image)) {
        // No second buffer is needed here: either the old pixels are to be hidden by black anyway,
        // or an opaque copy would have covered them completely.
        op(image);
        if (blackFirst)
            ImageKit::FlattenOnBlack(image);
        return;
    }
    // A frame with transparency needs a separate copy, because the result is blended over the
    // untouched original, which shows through where the result is not opaque.
    Image32 copy = ImageKit::CopyArea(image, 0, 0, image.Width(), image.Height());
    op(copy);
    if (blackFirst)
        FillOpaqueBlack(image, 0, 0, image.Width(), image.Height());
    ImageKit::DrawOver(copy, image, 0, 0);
}

// Way D over the whole frame: each channel c becomes c > limit ? 255 : c + a
// (red, green, blue).
void RaiseChannels(CRect* rect, Bitmap** frame, const int add[3], const int limit[3])
{
    LockedBitmap locked(FrameOf(frame));
    if (!locked.IsLocked())
        return;
    Image32& image = locked.Image();
    // The rectangle is optional and is changed only once the lock has succeeded; after a failed
    // lock the caller still holds its old one.
    if (rect)
        *rect = CRect(0, 0, image.Width(), image.Height());
    // One table per channel replaces the comparison and addition for each pixel by a lookup. A
    // limit must not exceed 255 minus its addition, or the cast to BYTE would wrap round: with 42
    // and 213, 213 becomes 255, 214 is set to 255 and 100 becomes 142.
    BYTE table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = BYTE(v > limit[c] ? 255 : v + add[c]);
    // The tables run red, green, blue while the bytes run blue, green, red, hence the crossed
    // indices. Alpha at index 3 is left as it was.
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4)
            p[2] = table[0][p[2]], p[1] = table[1][p[1]], p[0] = table[2][p[0]];
    }
}

// Rebuilt from the bitmap at each call, so it stays right after the frame has changed its size.
CRect WholeOf(Bitmap* picture)
{
    return CRect(0, 0, static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
}

// Ways A over the whole frame drawn into 0, 0, W, H with the rectangle set
// to the whole frame first.
template <class Op>
void KitOnWholeFrame(CRect* rect, Bitmap** frame, Op&& op)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture)
        return;
    // The caller's rectangle is an output here: whatever it held is replaced, and null is
    // accepted.
    if (rect)
        *rect = WholeOf(picture);
    // Source and destination both cover the frame, so the work is normally done in place and the
    // null destination is never read.
    KitOnCopy(WholeOf(picture), frame, true, nullptr, false, op);
}

// The texture number is fixed at compile time because the entries of the render table are plain
// function pointers with no room for an extra argument.
template <int Number>
void RenderTextureNumber(CDC* target, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    // The number comes from the template and not from the block, but the block must still hold 20
    // bytes before it is handed on.
    if (BlockFits(block, 20))
        DrawTextureByIndex(target, rect, frame, block, Number);
}

} // namespace

void RenderCylinder(CDC*, CRect* rect, Bitmap** frame, const EffectParams*)
{
    // Uses the same transform, number 3, as RenderCylinderRadius, but with fixed values 0 and 100
    // where that one reads its radius and coefficient from the block.
    KitOnWholeFrame(rect, frame, [](Image32& image) { ImageKit::CircleTransformAny(image, 3, 0, 100); });
}

void RenderPunch(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!rect || !BlockFits(block, 8))
        return;
    // The coefficient sits at offset 4, so 8 bytes are required although the field at offset 0 is
    // not read.
    const float coefficient = float(block->Int32(4));
    // The rectangle is both source and destination, which keeps the change inside it and lets the
    // kit work in place.
    KitOnCopy(*rect, frame, false, rect, false,
              [&](Image32& image) { ImageKit::CircleTransformAny(image, 0, 0, coefficient); });
}

void RenderTwirlCommand(CDC*, CRect* rect, Bitmap** frame, const EffectParams*)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect)
        return;
    // The source is the whole frame but the destination is the given rectangle. A smaller
    // rectangle therefore receives the whole twirled picture scaled down, while the frame around
    // it stays as it was.
    KitOnCopy(WholeOf(picture), frame, false, rect, false, [](Image32& image) {
        // The picture (the frame's own rows or a copy) as a kit image, and back.
        ImageKit::KitImage kit;
        // If the kit image cannot be made, the pixels go back unchanged.
        if (!kit.CreateFromImage32(ImageKit::AreaOf(image, 0, 0, image.Width(), image.Height())))
            return;
        CXImageManager manager;
        // The kit image is a local that the manager merely borrows. The pointer is cleared after
        // the run so that the manager holds no reference to it when it is destroyed.
        manager.m_pImage = &kit;
        manager.m_nCommand = CXImageManager::kTwirlCommand;
        manager.RunFilter();
        manager.m_pImage = nullptr;
        ImageKit::PasteArea(kit.ToImage32(), image, 0, 0);
    });
}

void RenderZoomBlur(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 12))
        return;
    const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
    // The block holds percentages, so the blur scales with the frame: 10 percent of a width of 640
    // is 64 pixels. The length and the first offset are taken from the width, the second offset
    // from the height.
    const int length = PercentOf(w, block->Int32(0));
    const double ox = PercentOf(w, block->Int32(4)), oy = PercentOf(h, block->Int32(8));
    KitOnFrame(frame, true, [&](Image32& image) { ImageKit::ZoomBlur(image, length, ox, oy); });
}

void RenderCosineBend(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8))
        return;
    const int depth = block->Int32(0), periods = block->Int32(4);
    KitOnFrame(frame, true, [&](Image32& image) { ImageKit::CosineBend(image, depth, periods); });
}

void RenderLightRect(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!rect || !BlockFits(block, 8))
        return;
    // The same fields drive RenderLightFrame; the difference is that this one stays inside the
    // rectangle and leaves its value alone.
    const int brightness = block->Int32(0), contrast = block->Int32(4);
    KitOnCopy(*rect, frame, false, rect, false, [&](Image32& image) { ImageKit::Light(image, brightness, contrast); });
}

void RenderRoseVeil(CDC* target, CRect* rect, Bitmap** frame, const EffectParams*)
{
    // Alpha 128 of 255 makes the colour about half opaque.
    FillRectColour(target, rect, frame, Gdiplus::Color::MakeARGB(128, 187, 167, 167));
}

void RenderOldFilm(CDC*, CRect* rect, Bitmap** frame, const EffectParams*)
{
    // Each limit is 255 minus its addition (213 + 42, 226 + 29), so bright values end at 255 and
    // never wrap to dark ones.
    const int add[3] = {42, 29, 29}, limit[3] = {213, 226, 226};
    RaiseChannels(rect, frame, add, limit);
    // Drawn after the channels are raised, so the scratches keep their own colours. The rectangle
    // has by now been set to the whole frame if the lock succeeded.
    if (FrameOf(frame) && rect)
        DrawFilmScratches(rect, frame);
}

void RenderGreenTint(CDC*, CRect* rect, Bitmap** frame, const EffectParams*)
{
    // Green and blue rise equally and red hardly at all: a grey of 100 becomes red 107, green 150,
    // blue 150.
    const int add[3] = {7, 50, 50}, limit[3] = {248, 205, 205};
    RaiseChannels(rect, frame, add, limit);
}

void RenderStrongTint(CDC*, CRect* rect, Bitmap** frame, const EffectParams*)
{
    // The same red as RenderGreenTint with twice the rise in green and blue: a grey of 100 becomes
    // 107, 200, 200, and green or blue above 155 goes to 255.
    const int add[3] = {7, 100, 100}, limit[3] = {248, 155, 155};
    RaiseChannels(rect, frame, add, limit);
}

void RenderLightFrame(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8))
        return;
    // The block is read inside the lambda, which is fine because the lambda runs before this call
    // returns.
    KitOnWholeFrame(rect, frame, [&](Image32& image) { ImageKit::Light(image, block->Int32(0), block->Int32(4)); });
}

void RenderFrameNoise(CDC* target, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 4))
        return;
    *rect = WholeOf(picture);
    // The noise function gets its area through the rectangle, so that has to be widened to the
    // whole frame first.
    AddRandomNoise(target, rect, frame, block->Int32(0));
}

void RenderSplash(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 4))
        return;
    // Zero, negative and very small sizes from the block are raised to 3 before the kit sees them.
    const int size = std::max(3, block->Int32(0));
    KitOnFrame(frame, false, [&](Image32& image) { ImageKit::Splash(image, size); });
}

void RenderRipple(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 12))
        return;
    // Length and amplitude are kept at 1 or more, so a block of zeros still gives valid numbers.
    // Any value but zero in the third field selects the sine form.
    const int length = std::max(1, block->Int32(0)), amplitude = std::max(1, block->Int32(4));
    const bool sine = block->Int32(8) != 0;
    KitOnFrame(frame, false, [&](Image32& image) { ImageKit::Ripple(image, length, amplitude, sine); });
}

void RenderCentreWave(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 12))
        return;
    if (rect)
        *rect = WholeOf(picture);
    const int length = std::max(1, block->Int32(0)), amplitude = std::max(1, block->Int32(4));
    // The phase is fixed at 0 here, whereas RenderPhaseWave takes it from the block.
    KitOnFrame(frame, false, [&](Image32& image) { ImageKit::Wave(image, length, amplitude, 0); });
}

void RenderSketchEdges(CDC* target, CRect* rect, Bitmap** frame, const EffectParams*)
{
    SketchEdges(target, rect, frame, nullptr);
}

void RenderFlipFrame(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    // Without a block the frame flips top to bottom.
    const bool leftRight = block && block->Has(0, 4) && block->Int32(0) != 0;
    // Exactly one of the two flips is asked for, since the second flag is the opposite of the
    // first.
    FlipBitmapInPlace(FrameOf(frame), leftRight, !leftRight);
}

void RenderRotateFlip(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 1))
        return;
    // Only the first byte counts, and the range test keeps the cast within the eight values of
    // RotateFlipType. Types with a quarter turn swap the bitmap's own width and height, 640 x 480
    // becoming 480 x 640, so sizes read earlier no longer hold.
    const int type = block->Int8(0);
    if (type >= 0 && type <= 7)
        picture->RotateFlip(static_cast<Gdiplus::RotateFlipType>(type));
}

void RenderSkew(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!rect || rect->IsRectEmpty() || !BlockFits(block, 20))
        return;
    // The gains are stored in hundredths, 25 meaning 0.25, while the pivots are passed on as whole
    // numbers.
    const float xGain = block->Int32(0) / 100.0f, yGain = block->Int32(4) / 100.0f;
    const int xPivot = block->Int32(8), yPivot = block->Int32(12);
    const bool interpolate = block->Int32(16) != 0;
    // Black is asked for because a skew leaves uncovered corners transparent.
    KitOnCopy(*rect, frame, false, rect, true,
              [&](Image32& image) { ImageKit::Skew(image, xGain, yGain, xPivot, yPivot, interpolate); });
}

void RenderShrink(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 8))
        return;
    const CRect whole = WholeOf(picture);
    if (rect)
        *rect = whole;
    const int w = whole.Width(), h = whole.Height();
    // The percentages move the top left corner while the bottom right one stays put. With a width
    // of 640, 25 percent gives x = 160 and a picture 480 wide with black to its left; -25 percent
    // gives x = -160 and a width of 800, partly outside the frame.
    const int x = PercentOf(w, block->Int32(0)), y = PercentOf(h, block->Int32(4));
    // The frame is both source and target and is cleared before the draw, so its pixels must be
    // saved first.
    std::unique_ptr<Bitmap> copy(picture->Clone(0, 0, w, h, PixelFormat32bppARGB));
    if (!copy)
        return;
    Gdiplus::Graphics graphics(picture);
    graphics.Clear(Gdiplus::Color(0xFF000000));
    const long long width = static_cast<long long>(w) - x, height = static_cast<long long>(h) - y;
    // At 100 percent or more no width or height is left, and the frame stays black.
    if (width > 0 && height > 0 && width < 1000000000 && height < 1000000000)
        graphics.DrawImage(copy.get(), x, y, int(width), int(height));
}

void RenderRotate(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !rect || !BlockFits(block, 4))
        return;
    // The halves are integer divisions made before the conversion to float: left 10 and width 5
    // give a centre of 12, not 12.5. The rectangle supplies only this centre; the whole frame is
    // turned.
    const float cx = float(rect->left + rect->Width() / 2), cy = float(rect->top + rect->Height() / 2);
    RotateBitmapInPlace(picture, cx, cy, float(block->Int32(0)));
}

void RenderMirrorStrip(CDC* target, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8))
        return;
    // Only the first byte picks the direction: even values go to the horizontal strip, odd ones to
    // the vertical. The block is passed on whole, and values outside 0 to 3 leave the frame
    // unchanged.
    switch (block->Int8(0)) {
    case 0:
    case 2: MirrorStripHorizontal(target, rect, frame, block); break;
    case 1:
    case 3: MirrorStripVertical(target, rect, frame, block); break;
    default: break;
    }
}

void RenderTwirl(CDC*, CRect* rect, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 8))
        return;
    const int radius = block->Int32(0);
    const float coefficient = float(block->Int32(4));
    // Transform number 2 with the block's own radius and coefficient; the rectangle is set to the
    // whole frame on the way.
    KitOnWholeFrame(rect, frame, [&](Image32& image) { ImageKit::CircleTransformAny(image, 2, radius, coefficient); });
}

void RenderPhaseWave(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 12))
        return;
    const int length = block->Int32(0), amplitude = block->Int32(4);
    // The phase is stored in hundredths, so 150 becomes 1.5.
    const double phase = block->Int32(8) / 100.0;
    KitOnFrame(frame, false, [&](Image32& image) { ImageKit::Wave(image, length, amplitude, phase); });
}

void RenderCylinderRadius(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    Bitmap* picture = FrameOf(frame);
    if (!picture || !BlockFits(block, 8))
        return;
    const int radius = block->Int32(0);
    const float coefficient = float(block->Int32(4));
    // Calls KitOnCopy directly instead of KitOnWholeFrame because the caller's rectangle is not to
    // be touched.
    KitOnCopy(WholeOf(picture), frame, true, nullptr, false,
              [&](Image32& image) { ImageKit::CircleTransformAny(image, 3, radius, coefficient); });
}

void RenderTileReflection(CDC*, CRect*, Bitmap** frame, const EffectParams* block)
{
    if (!BlockFits(block, 12))
        return;
    const int size = block->Int32(0), curvature = block->Int32(4), angle = block->Int32(8);
    KitOnFrame(frame, false, [&](Image32& image) { ImageKit::TileReflection(image, size, curvature, angle); });
}

// The index is the effect number. Every entry from 65 to 106 is set and no other; functions that
// serve two numbers, such as RenderPunch and RenderRipple, tell them apart only by the block they
// are given.
void EnterVideoEffects65To106(RenderTable& table)
{
    table[65] = &RenderCylinder;
    table[66] = &RenderPunch;
    table[67] = &RenderPunch;
    table[68] = &RenderTwirlCommand;
    table[69] = &RenderZoomBlur;
    table[70] = &RenderCosineBend;
    table[71] = &RenderLightRect;
    table[72] = &RenderRoseVeil;
    table[73] = &RenderOldFilm;
    table[74] = &RenderGreenTint;
    table[75] = &RenderStrongTint;
    table[76] = &RenderTextureNumber<1>;
    table[77] = &RenderTextureNumber<2>;
    table[78] = &RenderTextureNumber<3>;
    table[79] = &RenderTextureNumber<4>;
    // Texture numbers do not follow the effect numbers: 80 uses texture 33 and 85 uses 31, so a
    // new entry cannot derive one from the other.
    table[80] = &RenderTextureNumber<33>;
    table[81] = &RenderLightFrame;
    table[82] = &RenderFrameNoise;
    table[83] = &RenderSplash;
    table[84] = &RenderBubbles;
    table[85] = &RenderTextureNumber<31>;
    table[86] = &RenderTextureNumber<5>;
    table[87] = &RenderRings;
    table[88] = &RenderRipple;
    table[89] = &RenderCentreWave;
    table[90] = &RenderPencilSketch;
    table[91] = &RenderSketchEdges;
    table[92] = &RenderFlipFrame;
    table[93] = &RenderRotateFlip;
    table[94] = &RenderTurn3D;
    table[95] = &RenderSkew;
    table[96] = &RenderShrink;
    table[97] = &RenderRotate;
    table[98] = &DrawThumbnailGrid;
    table[99] = &RenderZoomCentre;
    table[100] = &RenderMirrorStrip;
    table[101] = &RenderTwirl;
    table[102] = &RenderRipple;
    table[103] = &RenderPhaseWave;
    table[104] = &RenderCylinderRadius;
    table[105] = &RenderTileReflection;
    table[106] = &RenderBorderFrame;
}
