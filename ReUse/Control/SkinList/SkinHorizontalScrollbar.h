// The owner-painted horizontal scroll bar of the skinned windows (see
// CSkinScrollbarBase). Its own ways: every driven step also tells the bar's
// parent with WM_USER+300; the thumb clamp ignores the corner square; a
// grab turns into dragging at the first mouse move, and dragging repaints
// the bar and the driven window.
#pragma once

#include "ReUse/Control/SkinList/SkinScrollbarBase.h"

// Sent to the bar's parent after every step of a driven horizontal bar.
#define WM_SKIN_HSCROLLED (WM_USER + 300)

class CSkinHorizontalScrollbar : public CSkinScrollbarBase {
public:
    CSkinHorizontalScrollbar() : CSkinScrollbarBase(false, FALSE) {}
    ~CSkinHorizontalScrollbar() override = default;

    void LineLeft() { LineBack(); }
    void LineRight() { LineForward(); }
    void PageLeft() { PageBack(); }
    void PageRight() { PageForward(); }

    void SetLeftArrowImage(Gdiplus::Image* image) { m_pFirstArrowImage = image; }
    void SetRightArrowImage(Gdiplus::Image* image) { m_pFarArrowImage = image; }

private:
    int ClampCorner() const override { return 0; }
    bool RepaintsUnmovedThumb() const override { return false; }
    void AfterDrivenStep(CWnd* parent) override;
    bool AdvanceLine() override;
    int LastDragPosition() const override { return m_nLimit - 1; }
    bool IgnoresPressAt(const CRect&, CPoint) const override { return false; }
    bool FirstArrowReleaseSteps() const override { return true; }
    bool FarArrowReleaseSteps(int x) const override { return m_nThumbPos + m_nArrowSize < x; }
    ReleaseStep ChannelReleaseStep(int x) const override;
    bool DragsOnMove() override;
    void AfterDragMove() override;
    void EndPress() override { m_bDragging = 0; }
    int PaintedChannelEnd(int width) const override { return width - 1 + (m_bCorner ? 0 : m_nArrowSize); }
    int PaintedFarArrowStart(int width) const override { return width - m_nArrowSize - 1; }

    BYTE m_bDragging = 0;
};
