#include "Vidmeld/Effects/PipOverlay.h"

#include "Platform/ImageKit/ImageKit.h"

#include <algorithm>
#include <cstring>

using ImageKit::LockedBitmap;

namespace {

constexpr COLORREF kMaskKey = 0x00C8C8C8;

// The mirror flips of the block, on the picture itself: left to right, then
// top to bottom (both make a half turn).
void ApplyFlips(Gdiplus::Bitmap* picture, const ClipPipSettings& record)
{
    if (record.FlipHorizontal() != 0)
        picture->RotateFlip(Gdiplus::RotateNoneFlipX);
    if (record.FlipVertical() != 0)
        picture->RotateFlip(Gdiplus::RotateNoneFlipY);
}

float RotationAngle(const ClipPipSettings& record)
{
    switch (record.QuarterTurns()) {
    case 1: return 90.0f;
    case 2: return 180.0f;
    case 3: return 270.0f;
    default: return 0.0f;
    }
}

// The turn about the placement's centre as the target's transform (it
// replaces the one in force); true when one was set.
bool SetRotation(Gdiplus::Graphics* target, const CRect& placement, const ClipPipSettings& record)
{
    const float angle = RotationAngle(record);
    if (angle <= 0)
        return false;
    const Gdiplus::PointF centre(static_cast<float>((double(placement.left) + placement.right) / 2.0),
                                 static_cast<float>((double(placement.top) + placement.bottom) / 2.0));
    Gdiplus::Matrix turn;
    turn.RotateAt(angle, centre);
    target->SetTransform(&turn);
    return true;
}

// The border and the shadow pass. They are given no outline, so they mark
// nothing; they keep the transform in force.
void DrawEdgePasses(Gdiplus::Graphics* target, const Gdiplus::Rect& destination, const ClipPipSettings& record)
{
    const std::vector<Gdiplus::Point> outline;
    const PipEdgeStyle border = record.Border();
    DrawPipEdgePass(target, destination, 0, border.distance, outline, border);
    DrawPipEdgePass(target, destination, 1, border.distance, outline, record.Shadow());
}

// Clears a picture to transparent white, written straight into its pixels
// so that the white survives under transparent parts.
void ClearToTransparentWhite(Gdiplus::Bitmap* picture)
{
    LockedBitmap locked(picture, Gdiplus::ImageLockModeWrite);
    ImageKit::Image32& image = locked.Image();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4)
            p[0] = p[1] = p[2] = 0xFF, p[3] = 0;
    }
}

// A w x h 32-bit ARGB layer cleared to transparent white.
std::unique_ptr<Gdiplus::Bitmap> ClearLayer(int w, int h)
{
    auto layer = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    ClearToTransparentWhite(layer.get());
    return layer;
}

// True when blue, green and red (memory order) are each below the key's
// first, second and third byte.
inline bool BelowKey(const BYTE* pixel, COLORREF key)
{
    return pixel[0] < (key & 0xFF) && pixel[1] < ((key >> 8) & 0xFF) && pixel[2] < ((key >> 16) & 0xFF);
}

// The colour key of a block: the pixels whose red, green and blue each lie
// in [low, high] become transparent. With the key level as a float f =
// level / 100 and the tolerance t = 100 f (so 10 gives a little above 10
// and 1 a little below 1), each bound is the key channel -+ t, toward zero,
// then into 0..255.
struct ColourKey {
    BYTE low[3];  // red, green, blue
    BYTE high[3];

    explicit ColourKey(const ClipPipSettings& record)
    {
        const double t = 100.0 * static_cast<double>(static_cast<float>(record.KeyLevel() / 100.0));
        const COLORREF key = record.KeyColour();
        const int channels[3] = {GetRValue(key), GetGValue(key), GetBValue(key)};
        for (int i = 0; i < 3; ++i) {
            low[i] = static_cast<BYTE>(std::clamp(static_cast<int>(channels[i] - t), 0, 255));
            high[i] = static_cast<BYTE>(std::clamp(static_cast<int>(channels[i] + t), 0, 255));
        }
    }
    // A pixel in memory order blue, green, red.
    bool Covers(const BYTE* p) const
    {
        return p[2] >= low[0] && p[2] <= high[0] && p[1] >= low[1] && p[1] <= high[1] && p[0] >= low[2] &&
               p[0] <= high[2];
    }
};

// The picture into the destination as the block's key level asks: below 1
// (or with keyed false: the key is already applied) plainly; otherwise
// through the colour key or, tinted, through the diagonal colour matrix
// towards the key colour.
void DrawStyled(Gdiplus::Graphics* target, Gdiplus::Image* picture, const Gdiplus::Rect& destination,
                const ClipPipSettings& record, bool tinted, bool keyed = true)
{
    const int level = record.KeyLevel();
    if (level < 1 || (!tinted && !keyed)) {
        target->DrawImage(picture, destination);
        return;
    }
    Gdiplus::ImageAttributes attributes;
    if (tinted) {
        const float f = static_cast<float>(level / 100.0);
        const COLORREF key = record.KeyColour();
        auto tint = [f](int c) { return static_cast<float>(static_cast<int>(c + (255 - c) * f)) / 255.0f; };
        Gdiplus::ColorMatrix matrix{};
        matrix.m[0][0] = tint(GetRValue(key));
        matrix.m[1][1] = tint(GetGValue(key));
        matrix.m[2][2] = tint(GetBValue(key));
        matrix.m[3][3] = 1.0f - f;
        matrix.m[4][4] = 1.0f;
        attributes.SetColorMatrix(&matrix);
    } else {
        const ColourKey range(record);
        attributes.SetColorKey(Gdiplus::Color(255, range.low[0], range.low[1], range.low[2]),
                               Gdiplus::Color(255, range.high[0], range.high[1], range.high[2]));
    }
    target->DrawImage(picture, destination, 0, 0, static_cast<INT>(picture->GetWidth()),
                      static_cast<INT>(picture->GetHeight()), Gdiplus::UnitPixel, &attributes);
}

// A w x h layer of a picture: the picture itself when it has that size
// (drawn 1 : 1 over transparent white it would keep every pixel), else a
// new layer with the picture stretched over transparent white (a null
// picture leaves the layer transparent white).
Gdiplus::Bitmap* Layer(Gdiplus::Image* picture, int w, int h, std::unique_ptr<Gdiplus::Bitmap>& made)
{
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(picture);
    if (bitmap && static_cast<int>(bitmap->GetWidth()) == w && static_cast<int>(bitmap->GetHeight()) == h)
        return bitmap;
    made = ClearLayer(w, h);
    if (picture) {
        Gdiplus::Graphics graphics(made.get());
        graphics.DrawImage(picture, Gdiplus::Rect(0, 0, w, h));
    }
    return made.get();
}

// The combination over the result's size, the background read from (cx, cy)
// on; where the background has no pixel, its bytes count as zero (what a
// fresh layer of the placement's size holds there). Every result pixel is
// opaque, or, with a colour key, transparent (all bytes 0) where the key
// covers it.
void CombinePixels(ImageKit::Image32& a, ImageKit::Image32& m, ImageKit::Image32* c, int cx, int cy, COLORREF key,
                   const ColourKey* colourKey, ImageKit::Image32& out)
{
    static const BYTE kZero[4] = {0, 0, 0, 0};
    for (int y = 0; y < out.Height(); ++y) {
        const BYTE* pa = a.Row(y);
        const BYTE* pm = m.Row(y);
        const int by = y + cy;
        const BYTE* pc = c && by >= 0 && by < c->Height() ? c->Row(by) : nullptr;
        BYTE* po = out.Row(y);
        for (int x = 0; x < out.Width(); ++x, pa += 4, pm += 4, po += 4) {
            const int bx = x + cx;
            const BYTE* from = !BelowKey(pm, key) ? pa : pc && bx >= 0 && bx < c->Width() ? pc + 4 * bx : kZero;
            po[0] = from[0], po[1] = from[1], po[2] = from[2], po[3] = 0xFF;
            if (colourKey && colourKey->Covers(po))
                std::memset(po, 0, 4);
        }
    }
}

// Read locks on a few bitmaps, one per distinct bitmap (a bitmap takes one
// lock at a time), released together.
class ReadLocks {
public:
    // The locked picture, or null when the bitmap is null or refuses.
    ImageKit::Image32* Lock(Gdiplus::Bitmap* bitmap)
    {
        if (!bitmap)
            return nullptr;
        for (auto& [locked, lock] : m_locks)
            if (locked == bitmap)
                return lock->IsLocked() ? &lock->Image() : nullptr;
        m_locks.emplace_back(bitmap, std::make_unique<LockedBitmap>(bitmap, Gdiplus::ImageLockModeRead));
        return m_locks.back().second->IsLocked() ? &m_locks.back().second->Image() : nullptr;
    }

private:
    std::vector<std::pair<Gdiplus::Bitmap*, std::unique_ptr<LockedBitmap>>> m_locks;
};

// A new picture of the smaller width and height of picture and mask, in
// the format, whose pixels the rule writes from the locked picture, mask
// and background (null when there is none).
// A picture of that size and format may be handed in to be written over.
template <class Rule>
std::unique_ptr<Gdiplus::Bitmap> CombineInto(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* mask,
                                             Gdiplus::Bitmap* background, Gdiplus::PixelFormat format, Rule rule,
                                             std::unique_ptr<Gdiplus::Bitmap> reuse = nullptr)
{
    const int w = static_cast<int>(std::min(picture->GetWidth(), mask->GetWidth()));
    const int h = static_cast<int>(std::min(picture->GetHeight(), mask->GetHeight()));
    if (w <= 0 || h <= 0)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> result = std::move(reuse);
    if (!result || static_cast<int>(result->GetWidth()) != w || static_cast<int>(result->GetHeight()) != h ||
        result->GetPixelFormat() != format)
        result = std::make_unique<Gdiplus::Bitmap>(w, h, format);
    ReadLocks locks;
    ImageKit::Image32* a = locks.Lock(picture);
    ImageKit::Image32* m = locks.Lock(mask);
    ImageKit::Image32* c = locks.Lock(background);
    LockedBitmap out(result.get(), Gdiplus::ImageLockModeWrite, format);
    if (!a || !m || !out.IsLocked())
        return nullptr;
    rule(*a, *m, c, out.Image());
    return result;
}

// The mask cut-out of the picture in a w x h placement at (left, top) of
// the background, with the block's colour key already applied (a
// premultiplied picture that draws as it is); null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> CutOut(Gdiplus::Bitmap* picture, Gdiplus::Image* maskPicture,
                                        Gdiplus::Bitmap* background, const CRect& placement,
                                        const ClipPipSettings& record, std::unique_ptr<Gdiplus::Bitmap> reuse)
{
    const int w = placement.Width(), h = placement.Height();
    if (w <= 0 || h <= 0)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> pictureLayer, maskLayer;
    Gdiplus::Bitmap* a = Layer(picture, w, h, pictureLayer);
    Gdiplus::Bitmap* m = Layer(maskPicture, w, h, maskLayer);
    const ColourKey colourKey(record);
    const ColourKey* keyed = record.KeyLevel() >= 1 ? &colourKey : nullptr;
    return CombineInto(a, m, background, PixelFormat32bppPARGB, [&](auto& pa, auto& pm, auto* pc, auto& out) {
        CombinePixels(pa, pm, pc, placement.left, placement.top, kMaskKey, keyed, out);
    }, std::move(reuse));
}

} // namespace

std::unique_ptr<Gdiplus::Bitmap> CombineThroughMask(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* mask,
                                                    Gdiplus::Bitmap* background, COLORREF key)
{
    if (!picture || !mask || !background)
        return nullptr;
    return CombineInto(picture, mask, background, PixelFormat32bppRGB,
                       [&](auto& a, auto& m, auto* c, auto& out) { CombinePixels(a, m, c, 0, 0, key, nullptr, out); });
}

std::unique_ptr<Gdiplus::Bitmap> CombineWithMaskKey(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* mask, COLORREF key)
{
    if (!picture || !mask)
        return nullptr;
    return CombineInto(picture, mask, nullptr, PixelFormat32bppARGB, [key](auto& a, auto& m, auto*, auto& out) {
        static const BYTE kClear[4] = {0, 0, 0, 0};
        for (int y = 0; y < out.Height(); ++y) {
            const BYTE* pa = a.Row(y);
            const BYTE* pm = m.Row(y);
            BYTE* po = out.Row(y);
            for (int x = 0; x < out.Width(); ++x, pa += 4, pm += 4, po += 4)
                std::memcpy(po, !BelowKey(pm, key) ? pa : key != 0 ? kClear : pm, 4);
        }
    });
}

void DrawPipEdgePass(Gdiplus::Graphics* target, const Gdiplus::Rect& destination, int kind, int distance,
                     const std::vector<Gdiplus::Point>& outline, const PipEdgeStyle& style)
{
    if (!target || style.distance <= 0 || outline.empty())
        return;
    const BYTE alpha = static_cast<BYTE>(std::clamp(style.transparency * 255 / 100, 0, 255));
    const auto colour = [alpha](COLORREF c) { return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c)); };
    const INT count = static_cast<INT>(outline.size());
    if (kind == 0) {
        Gdiplus::PathGradientBrush brush(outline.data(), count);
        Gdiplus::Color surround = colour(style.colour);
        INT one = 1;
        brush.SetSurroundColors(&surround, &one);
        brush.SetCenterColor(colour(style.secondColour));
        Gdiplus::Pen pen(&brush, static_cast<Gdiplus::REAL>(style.distance));
        target->DrawPolygon(&pen, outline.data(), count);
        return;
    }
    // Directions 0..8 row by row from the top left; 4 and others: none.
    const int direction = style.distance;
    int dx = 0, dy = 0;
    if (direction >= 0 && direction <= 8 && direction != 4) {
        dx = (direction % 3 - 1) * distance;
        dy = (direction / 3 - 1) * distance;
    }
    Gdiplus::Matrix kept;
    target->GetTransform(&kept);
    target->TranslateTransform(static_cast<Gdiplus::REAL>(destination.X + destination.Width / 2.0 + dx),
                               static_cast<Gdiplus::REAL>(destination.Y + destination.Height / 2.0 + dy));
    Gdiplus::Pen pen(colour(style.colour), static_cast<Gdiplus::REAL>(style.distance));
    target->DrawPolygon(&pen, outline.data(), count);
    target->SetTransform(&kept);
}

namespace {

// The steps that both overlays share: the flips on the picture, the turn
// about the placement's centre, the edge passes, the drawing into the
// destination, and the transform reset after a turn.
template <class Draw>
void DrawPlaced(Gdiplus::Graphics* target, const CRect& placement, Gdiplus::Bitmap* picture,
                const ClipPipSettings& record, Draw draw)
{
    ApplyFlips(picture, record);
    const bool rotated = SetRotation(target, placement, record);
    const Gdiplus::Rect destination(placement.left, placement.top, placement.Width(), placement.Height());
    DrawEdgePasses(target, destination, record);
    draw(destination);
    if (rotated)
        target->ResetTransform();
}

} // namespace

void DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                    const ClipPipSettings* record, const PipMaskSettings* mask, const MaskPictureList* maskPictures,
                    Gdiplus::Bitmap* background)
{
    if (!target || !placement || !picture || !record)
        return;
    DrawPlaced(target, *placement, picture, *record, [&](const Gdiplus::Rect& destination) {
        // The cut-out of the last frame on this thread is written over by
        // the next one of the same size, saving a frame-sized picture.
        thread_local std::unique_ptr<Gdiplus::Bitmap> lastCutOut;
        std::unique_ptr<Gdiplus::Bitmap> combined;
        if (mask && mask->MaskNumber() > 0 && maskPictures && background &&
            static_cast<size_t>(mask->MaskNumber()) < maskPictures->size())
            combined = CutOut(picture, (*maskPictures)[static_cast<size_t>(mask->MaskNumber())].get(), background,
                              *placement, *record, std::move(lastCutOut));
        DrawStyled(target, combined ? combined.get() : picture, destination, *record, false, !combined);
        if (combined)
            lastCutOut = std::move(combined);
    });
}

bool PipDrawsOnlyScaled(const ClipPipSettings* record, const PipMaskSettings* mask)
{
    return record && record->FlipHorizontal() == 0 && record->FlipVertical() == 0 && RotationAngle(*record) <= 0 &&
           record->KeyLevel() < 1 && !(mask && mask->MaskNumber() > 0);
}

void DrawPipOverlayTinted(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                          const ClipPipSettings* record)
{
    if (!target || !placement || !picture || !record)
        return;
    DrawPlaced(target, *placement, picture, *record,
               [&](const Gdiplus::Rect& destination) { DrawStyled(target, picture, destination, *record, true); });
}

void StylePictureInPlace(Gdiplus::Bitmap* picture, const ClipPipSettings* record)
{
    if (!picture || !record || picture->GetWidth() == 0)
        return;
    std::unique_ptr<Gdiplus::Image> copy(picture->Clone());
    if (!copy)
        return;
    ClearToTransparentWhite(picture);
    {
        Gdiplus::Graphics graphics(picture);
        const Gdiplus::Rect whole(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()));
        DrawEdgePasses(&graphics, whole, *record);
        DrawStyled(&graphics, copy.get(), whole, *record, true);
    }
    switch (record->QuarterTurns()) {
    case 1: picture->RotateFlip(Gdiplus::Rotate90FlipNone); break;
    case 2: picture->RotateFlip(Gdiplus::Rotate180FlipNone); break;
    case 3: picture->RotateFlip(Gdiplus::Rotate270FlipNone); break;
    default: break;
    }
    ApplyFlips(picture, *record);
}
