/*
 * Answers the project model's effect calls by passing them on: video effects and masks to the two
 * managers held here, overlays, text, shapes and colour adjustment to free functions, and motion
 * to static functions of CMotionManager. The two managers are the only state of the object, so the
 * calls routed elsewhere do not depend on what has been loaded into them.
 */
#include "Vidmeld/Effects/FrameEffects.h"

#include "Vidmeld/Effects/FrameColourAdjust.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/PipOverlay.h"
#include "Vidmeld/Effects/SvgManager.h"
#include "Vidmeld/Effects/TextEffectManager.h"

std::vector<uint8_t> CFrameEffects::CreateDefaultEffectParams(int effectId)
{
    return m_videoEffects.DefaultEffectParams(effectId);
}

CString CFrameEffects::FirstMotionName()
{
    return CString();
}

// The emptiness test guards the index, because element 0 does not exist while no mask is listed.
CString CFrameEffects::FirstMaskName()
{
    const CStringArray& second = m_masks.SecondColumn();
    return second.IsEmpty() ? CString() : second[0];
}

// This overload has no key name to pass on; effects that pick a picture by name get one only
// through the overload below.
void CFrameEffects::RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                                 const std::vector<uint8_t>* block)
{
    m_videoEffects.RenderEffect(effectId, target, pixelRect, frame, block);
}

void CFrameEffects::RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                                 const std::vector<uint8_t>* block, const CString& keyName)
{
    m_videoEffects.RenderEffect(effectId, target, pixelRect, frame, block, keyName);
}

// The leading :: in the call selects the free function. Without it the name would resolve to this
// member, which would call itself without end. The other members that share a name with a free
// function need it for the same reason.
void CFrameEffects::AdjustFrameColours(CDC* target, CRect* rect, Gdiplus::Bitmap** frame,
                                       const ColourAdjustParams* values)
{
    ::AdjustFrameColours(target, rect, frame, values);
}

void CFrameEffects::DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                                   const ClipPipSettings* record, const PipMaskSettings* mask,
                                   const MaskPictureList* maskPictures, Gdiplus::Bitmap* background)
{
    ::DrawPipOverlay(target, placement, picture, record, mask, maskPictures, background);
}

// One of the two causes is enough, and a null record or mask counts as asking for nothing. With
// both null the answer is false.
bool CFrameEffects::PipOverlayNeedsOwnPicture(const ClipPipSettings* record, const PipMaskSettings* mask)
{
    // The flips turn the picture in place; a mask cut-out locks it to read.
    return (record && (record->FlipHorizontal() != 0 || record->FlipVertical() != 0)) ||
           (mask && mask->MaskNumber() > 0);
}

bool CFrameEffects::PipOverlayOnlyScales(const ClipPipSettings* record, const PipMaskSettings* mask)
{
    return PipDrawsOnlyScaled(record, mask);
}

void CFrameEffects::DrawMask(Gdiplus::Graphics* graphics, const CRect* target, Gdiplus::Image* frame,
                             const PipMaskSettings* mask)
{
    m_masks.DrawMask(graphics, target, frame, mask);
}

MaskPictureListPtr CFrameEffects::MaskPictures()
{
    return m_masks.MaskPictures();
}

// Unlike MaskPictures, this does not go through m_masks; the list comes from a free function that
// is handed nothing from this object.
MaskPictureListPtr CFrameEffects::PublishedMaskPictures()
{
    return ::PublishedMaskPictures();
}

void CFrameEffects::DrawTextEffect(CDC* dc, const CRect& rect, Gdiplus::Image** target, TextEffectItem& item)
{
    ::DrawTextEffect(dc, rect, target, item);
}

void CFrameEffects::DrawSvgShape(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                                 const CString& pathData, const SvgShapeStyle& style, std::vector<POINT>* points,
                                 Gdiplus::Image* target)
{
    ::DrawSvgShape(dc, destination, bounds, reserved, pathData, style, points, target);
}

// The service interface puts centre before frame, while CMotionManager expects frame before
// centre, so the last two arguments change places here.
POINT CFrameEffects::GetMotionPosition(float t, int32_t* cursor, int count, const MotionPathSegment* segments,
                                       POINT centre, const RECT& frame)
{
    return CMotionManager::GetMotionPosition(t, cursor, count, segments, frame, centre);
}

MotionKey CFrameEffects::InterpolateKeyframe(float t, int32_t* cursor, int count, const MotionKey* keys)
{
    return CMotionManager::InterpolateKeyframe(t, cursor, count, keys);
}
