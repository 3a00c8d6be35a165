// The frame effects of one project manager: its video-effect manager and
// mask manager behind the project model's FrameEffectServices, installed
// with CQorProjManager::SetFrameEffects. The compositor calls the drawing
// entries on its own thread; they only read the managers' lists, which are
// filled before playback starts.
#pragma once

#include "Vidmeld/Effects/MaskManager.h"
#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/ProjectServices.h"

class CFrameEffects : public FrameEffectServices {
public:
    CFrameEffects() = default;

    CVideoEffectManager& VideoEffects() { return m_videoEffects; }
    CMaskManager& Masks() { return m_masks; }

    std::vector<uint8_t> CreateDefaultEffectParams(int effectId) override;
    // No motion presets yet.
    CString FirstMotionName() override;
    // The first entry of the mask list's second column; empty without masks.
    CString FirstMaskName() override;

    void RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                      const std::vector<uint8_t>* block) override;
    void RenderEffect(int effectId, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                      const std::vector<uint8_t>* block, const CString& keyName) override;
    void AdjustFrameColours(CDC* target, CRect* rect, Gdiplus::Bitmap** frame,
                            const ColourAdjustParams* values) override;
    void DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                        const ClipPipSettings* record, const PipMaskSettings* mask,
                        const MaskPictureList* maskPictures, Gdiplus::Bitmap* background) override;
    bool PipOverlayNeedsOwnPicture(const ClipPipSettings* record, const PipMaskSettings* mask) override;
    bool PipOverlayOnlyScales(const ClipPipSettings* record, const PipMaskSettings* mask) override;
    void DrawMask(Gdiplus::Graphics* graphics, const CRect* target, Gdiplus::Image* frame,
                  const PipMaskSettings* mask) override;
    MaskPictureListPtr MaskPictures() override;
    MaskPictureListPtr PublishedMaskPictures() override;
    void DrawTextEffect(CDC* dc, const CRect& rect, Gdiplus::Image** target, TextEffectItem& item) override;
    void DrawSvgShape(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                      const CString& pathData, const SvgShapeStyle& style, std::vector<POINT>* points,
                      Gdiplus::Image* target) override;
    POINT GetMotionPosition(float t, int32_t* cursor, int count, const MotionPathSegment* segments, POINT centre,
                            const RECT& frame) override;
    MotionKey InterpolateKeyframe(float t, int32_t* cursor, int count, const MotionKey* keys) override;

private:
    CVideoEffectManager m_videoEffects;
    CMaskManager m_masks;
};
