#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"

// Close to the end, where less than a page is left, one line jumps to the
// limit itself. Without a page the position stays.
bool CSkinVerticleScrollbar::AdvanceLine()
{
    if (m_nPage <= 0)
        return true;
    int last = m_nLimit - m_nPage;
    if (last < 0)
        return false;
    if (m_nLimit % m_nPage > 0)
        last = m_nLimit - m_nLimit % m_nPage;
    ++m_nPos;
    if (m_nPos >= last)
        m_nPos = m_nLimit;
    return true;
}

// The start of the last (partial) page.
int CSkinVerticleScrollbar::LastDragPosition() const
{
    if (m_nPage <= 0)
        return m_nLimit - 1;
    return m_nLimit % m_nPage > 0 ? m_nLimit - m_nLimit % m_nPage - 1 : m_nLimit - m_nPage - 1;
}

bool CSkinVerticleScrollbar::IgnoresPressAt(const CRect& client, CPoint point) const
{
    return m_bCorner && CRect(0, client.Height() - m_nThickness, m_nThickness, client.Height()).PtInRect(point);
}

CSkinScrollbarBase::ReleaseStep CSkinVerticleScrollbar::ChannelReleaseStep(int y) const
{
    return m_nThumbPos < y ? ReleaseStep::kPageForward : ReleaseStep::kPageBack;
}
