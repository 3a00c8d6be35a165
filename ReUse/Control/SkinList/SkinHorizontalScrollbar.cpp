/*
 * Supplies the horizontal bar's own rules for stepping, channel clicks and dragging, which the
 * base class calls through virtual methods.
 */
#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"

#include <algorithm>

void CSkinHorizontalScrollbar::AfterDrivenStep(CWnd* parent)
{
    if (parent)
        parent->SendMessage(WM_SKIN_HSCROLLED, 0, 0);
}

bool CSkinHorizontalScrollbar::AdvanceLine()
{
    m_nPos = std::min(m_nPos + 1, m_nLimit - 1);
    return true;
}

CSkinScrollbarBase::ReleaseStep CSkinHorizontalScrollbar::ChannelReleaseStep(int x) const
{
    // With the thumb at 40 and an arrow size of 16, a release from 57 on pages forward.
    if (x > m_nThumbPos && m_nThumbPos + m_nArrowSize < x)
        return ReleaseStep::kPageForward;
    return m_nThumbPos > m_nArrowSize ? ReleaseStep::kPageBack : ReleaseStep::kNone;
}

bool CSkinHorizontalScrollbar::DragsOnMove()
{
    if (m_bGrabbed)
        m_bDragging = 1;
    return m_bDragging;
}

void CSkinHorizontalScrollbar::AfterDragMove()
{
    Invalidate();
    InvalidateDrivenArea(m_pDrivenWnd);
}
