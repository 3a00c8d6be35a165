// A bitmap strip from a bitmap resource, cut into equal frames (side by
// side, or stacked when the bitmap is taller than wide). An optional
// working copy of the same resource can be drawn on and reset.
#pragma once

#include "Platform/Afx/AfxGdi.h"

class CBitItem {
public:
    // A frame width or height of 0 takes the bitmap's.
    CBitItem(UINT resourceId, int frameWidth, int frameHeight, int workCopy);
    ~CBitItem();
    CBitItem(const CBitItem&) = delete;
    CBitItem& operator=(const CBitItem&) = delete;

    // Copies frame `frame` to `position` (or m_ptOrigin), shifted by the
    // frame's own place in the strip when atFrameOffset is set.
    BOOL DrawFrame(CDC* dc, int frame, BOOL atFrameOffset, POINT* position);
    BOOL GetFrameRect(RECT* out, int n, BOOL withoutOrigin, POINT* origin);
    void Draw(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, BOOL stretch, BOOL centre);
    void DrawInRect(CDC* dc, RECT* rect, int sourceX, int sourceY, BOOL stretch, BOOL centre);
    void ResetWorkCopy();
    // Copies frame `frame` of a strip without working copy into the same
    // place of this strip's working copy.
    void CopyFrame(CBitItem* source, int frame);
    BOOL PtInFrame(POINT point, POINT* origin);
    void GetBitmapRect(RECT* out, POINT* origin);

    int m_nFrameCount = 0;
    unsigned int m_nFrameWidth = 0;
    unsigned int m_nFrameHeight = 0;
    int m_bWorkCopy = 0;
    int m_bVertical = 0;
    POINT m_ptOrigin{0, 0};
    BITMAP m_bmInfo{};
    CBitmap m_bitmap;
    CBitmap m_bitmapWork;
    CDC m_dc;
    CDC m_dcWork;

private:
    CDC& SourceDC() { return m_bWorkCopy ? m_dcWork : m_dc; }
};
