/*
 * Loads a bitmap resource into a memory DC, cuts it into equal frames and copies frames or the
 * whole picture to other DCs. The constructor fixes the frame size and count, and frame drawing,
 * frame copying and hit testing get their bounds from GetFrameRect, which checks the index against
 * that count. Draw and DrawInRect read from the working copy when there is one, whereas DrawFrame
 * reads the original. CopyFrame changes the working copy and ResetWorkCopy restores it from the
 * original.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"

CBitItem::CBitItem(UINT resourceId, int frameWidth, int frameHeight, int workCopy)
{
    m_bitmap.LoadBitmap(resourceId);
    m_dc.CreateCompatibleDC(nullptr);
    m_dc.SelectObject(&m_bitmap);
    if (workCopy == 1) {
        m_bWorkCopy = 1;
        m_bitmapWork.LoadBitmap(resourceId);
        m_dcWork.CreateCompatibleDC(nullptr);
        m_dcWork.SelectObject(&m_bitmapWork);
    }
    if (m_bitmap.GetSafeHandle())
        m_bitmap.GetBitmap(&m_bmInfo);
    // The direction comes from the whole bitmap, not from the frame size: 120 x 40 is horizontal,
    // and a frame width of 40 then gives 120 / 40 = 3 frames. A square bitmap counts as
    // horizontal.
    m_bVertical = m_bmInfo.bmWidth < m_bmInfo.bmHeight;
    m_nFrameWidth = static_cast<unsigned int>(frameWidth ? frameWidth : m_bmInfo.bmWidth);
    m_nFrameHeight = static_cast<unsigned int>(frameHeight ? frameHeight : m_bmInfo.bmHeight);
    // A missing bitmap leaves a zero frame size: no frames rather than a
    // division by zero.
    if (m_bVertical)
        m_nFrameCount = m_nFrameHeight ? static_cast<int>(static_cast<unsigned int>(m_bmInfo.bmHeight) / m_nFrameHeight) : 0;
    else
        m_nFrameCount = m_nFrameWidth ? static_cast<int>(static_cast<unsigned int>(m_bmInfo.bmWidth) / m_nFrameWidth) : 0;
}

CBitItem::~CBitItem()
{
    // The DCs go first because GDI does not delete a bitmap that is still selected into a DC.
    m_dc.DeleteDC();
    m_dcWork.DeleteDC();
    m_bitmap.DeleteObject();
    m_bitmapWork.DeleteObject();
}

BOOL CBitItem::GetFrameRect(RECT* out, int n, BOOL withoutOrigin, POINT* origin)
{
    if (!out || n < 0 || n >= m_nFrameCount)
        return FALSE;
    const int w = static_cast<int>(m_nFrameWidth);
    const int h = static_cast<int>(m_nFrameHeight);
    // With 40 x 40 frames, frame 2 lies at (80, 0) in a horizontal strip and at (0, 80) in a
    // vertical one.
    int x = m_bVertical ? 0 : n * w;
    int y = m_bVertical ? n * h : 0;
    if (!withoutOrigin) {
        const POINT o = origin ? *origin : m_ptOrigin;
        x += o.x;
        y += o.y;
    }
    *out = RECT{x, y, x + w, y + h};
    return TRUE;
}

BOOL CBitItem::DrawFrame(CDC* dc, int frame, BOOL atFrameOffset, POINT* position)
{
    RECT source;
    // The rectangle is asked for without the origin, so it is in strip coordinates and serves both
    // as the blit source and as the optional offset.
    if (!dc || !GetFrameRect(&source, frame, TRUE, nullptr))
        return FALSE;
    POINT at = position ? *position : m_ptOrigin;
    if (atFrameOffset) {
        at.x += source.left;
        at.y += source.top;
    }
    return dc->BitBlt(at.x, at.y, static_cast<int>(m_nFrameWidth), static_cast<int>(m_nFrameHeight), &m_dc,
                      source.left, source.top, SRCCOPY);
}

void CBitItem::Draw(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, BOOL stretch, BOOL centre)
{
    if (!dc)
        return;
    const int bmWidth = m_bmInfo.bmWidth;
    const int bmHeight = m_bmInfo.bmHeight;
    // A width or height of 0 stands for the bitmap's own, so an empty rectangle passed through
    // DrawInRect also takes the full size.
    if (width == 0)
        width = bmWidth;
    if (height == 0)
        height = bmHeight;
    if (centre) {
        x = width > bmWidth ? (width - bmWidth) / 2 : 0;
        y = height > bmHeight ? (height - bmHeight) / 2 : 0;
    }
    if (stretch) {
        dc->SetStretchBltMode(COLORONCOLOR);
        const int destWidth = x > 0 ? bmWidth : width;
        const int destHeight = y > 0 ? bmHeight : height;
        dc->StretchBlt(x, y, destWidth, destHeight, &SourceDC(), 0, 0, bmWidth, bmHeight, SRCCOPY);
    } else {
        dc->BitBlt(x, y, width, height, &SourceDC(), sourceX, sourceY, SRCCOPY);
    }
}

void CBitItem::DrawInRect(CDC* dc, RECT* rect, int sourceX, int sourceY, BOOL stretch, BOOL centre)
{
    if (!rect)
        return;
    Draw(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, sourceX, sourceY, stretch,
         centre);
}

void CBitItem::ResetWorkCopy()
{
    if (m_bWorkCopy)
        m_dcWork.BitBlt(0, 0, m_bmInfo.bmWidth, m_bmInfo.bmHeight, &m_dc, 0, 0, SRCCOPY);
}

void CBitItem::CopyFrame(CBitItem* source, int frame)
{
    RECT from;
    // The bounds come from the source's frame layout and are used unchanged in this strip, so both
    // strips need the same layout for the copy to replace the matching frame.
    if (!m_bWorkCopy || !source || !source->GetFrameRect(&from, frame, TRUE, nullptr))
        return;
    m_dcWork.BitBlt(from.left, from.top, from.right - from.left, from.bottom - from.top, &source->m_dc, from.left,
                    from.top, SRCCOPY);
}

BOOL CBitItem::PtInFrame(POINT point, POINT* origin)
{
    RECT frame;
    // Frame 0 starts at the strip's corner, so its rectangle is one frame placed at the origin.
    // The right and bottom edges do not count as inside, and a strip without frames is never hit.
    if (!GetFrameRect(&frame, 0, FALSE, origin))
        return FALSE;
    return ::PtInRect(&frame, point);
}

void CBitItem::GetBitmapRect(RECT* out, POINT* origin)
{
    if (!out)
        return;
    const POINT o = origin ? *origin : m_ptOrigin;
    *out = RECT{o.x, o.y, o.x + m_bmInfo.bmWidth, o.y + m_bmInfo.bmHeight};
}
