// The owner-painted vertical scroll bar of the skinned windows, the mirror
// of CSkinHorizontalScrollbar along y (see CSkinScrollbarBase). Its own
// ways: with m_bCorner (the default) a thickness-high square stays free at
// the bottom, where the two bars meet, and presses there do nothing; near
// the end of the range line and drag steps follow the page; an arrow
// release steps only after a press on that arrow; dragging acts while the
// thumb is held and repaints nothing itself.
#pragma once

#include "ReUse/Control/SkinList/SkinScrollbarBase.h"

class CSkinVerticleScrollbar : public CSkinScrollbarBase {
public:
    CSkinVerticleScrollbar() : CSkinScrollbarBase(true, TRUE) {}
    ~CSkinVerticleScrollbar() override = default;

    void LineUp() { LineBack(); }
    void LineDown() { LineForward(); }
    void PageUp() { PageBack(); }
    void PageDown() { PageForward(); }

    void SetUpArrowImage(Gdiplus::Image* image) { m_pFirstArrowImage = image; }
    void SetDownArrowImage(Gdiplus::Image* image) { m_pFarArrowImage = image; }

private:
    int ClampCorner() const override { return CornerSize(); }
    bool RepaintsUnmovedThumb() const override { return true; }
    void AfterDrivenStep(CWnd*) override {}
    bool AdvanceLine() override;
    int LastDragPosition() const override;
    bool IgnoresPressAt(const CRect& client, CPoint point) const override;
    bool FirstArrowReleaseSteps() const override { return m_bFirstArrowPressed; }
    bool FarArrowReleaseSteps(int) const override { return m_bFarArrowPressed; }
    ReleaseStep ChannelReleaseStep(int y) const override;
    bool DragsOnMove() override { return m_bGrabbed; }
    void AfterDragMove() override {}
    void EndPress() override {}
    int PaintedChannelEnd(int height) const override { return m_nArrowSize + height - m_nThickness - 1; }
    int PaintedFarArrowStart(int height) const override { return height - m_nArrowSize - CornerSize(); }
};
