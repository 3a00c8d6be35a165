// The owner-painted vertical scroll bar of the skinned windows, the mirror
// of CSkinHorizontalScrollbar along y. Driven (m_pDrivenWnd set): every step
// sends the window WM_VSCROLL with the step's code and lParam 0 and reads
// the window's position back. Owner-fed: the owner writes m_nLimit, m_nPos
// and m_nPage and, with m_bNotifyParent, handles the WM_VSCROLL the bar
// sends to its parent. With m_bCorner a thickness-high square stays free
// at the bottom, where the two bars meet; presses there do nothing.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/AfxBasicControls.h"
#include "ReUse/Control/SkinList/SkinScrollbarParts.h"

class CSkinVerticleScrollbar : public CStatic {
public:
    CSkinVerticleScrollbar();
    ~CSkinVerticleScrollbar() override = default;

    // Re-reads the driven window's position and limit and places the thumb.
    void UpdateThumbPosition();

    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();

    void SetUpArrowImage(Gdiplus::Image* image) { m_pUpArrowImage = image; }
    void SetDownArrowImage(Gdiplus::Image* image) { m_pDownArrowImage = image; }
    void SetChannelImage(Gdiplus::Image* image) { m_pChannelImage = image; }
    void SetThumbImage(Gdiplus::Image* image) { m_pThumbImage = image; }
    void SetBarCursor(HCURSOR cursor) { m_hCursor = cursor; }
    void SetCorner(BOOL corner) { m_bCorner = corner; }
    void SetColors(DWORD channel, DWORD thumb, DWORD arrow)
    {
        m_crChannel = channel;
        m_crThumb = thumb;
        m_crArrow = arrow;
    }

    const int m_nArrowSize = 12; // length of each arrow box
    const int m_nThickness = 12; // width of the bar
    const int m_nThumbSize = 12; // length of the thumb
    int m_nThumbPos = 12;        // top edge of the thumb
    double m_dScale = 0;         // pixels per scroll position

    BOOL m_bNotifyParent = FALSE;
    int m_nLimit = 0;
    int m_nPos = 0;
    int m_nPage = 0;
    CWnd* m_pDrivenWnd = nullptr; // not owned
    DWORD m_crChannel = PackedColor(235, 235, 235);
    DWORD m_crThumb = PackedColor(190, 190, 190);
    DWORD m_crArrow = PackedColor(210, 210, 210);
    DWORD m_crGlyph = PackedColor(40, 40, 40);
    Gdiplus::Color m_clrBorder{255, 100, 100, 100};
    BOOL m_bGradient = TRUE;
    BOOL m_bCorner = TRUE;
    HCURSOR m_hCursor = nullptr;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);

    DECLARE_MESSAGE_MAP()

private:
    enum Timer : UINT_PTR { kRepeatTimer = 1, kDelayTimer = 2 };

    void Draw(CDC* dc);
    void SendStep(UINT code);
    void DragUp(int y);
    void DragDown(int y);
    void LimitThumbPosition();
    int CornerSize() const { return m_bCorner ? m_nThickness : 0; }
    CRect FirstArrowBox() const;
    CRect FarArrowBox(const CRect& client) const;
    CRect ThumbBox() const;
    bool InCorner(const CRect& client, CPoint point) const;

    Gdiplus::Image* m_pUpArrowImage = nullptr;
    Gdiplus::Image* m_pDownArrowImage = nullptr;
    Gdiplus::Image* m_pChannelImage = nullptr;
    Gdiplus::Image* m_pThumbImage = nullptr;

    BYTE m_bFirstArrowPressed = 0;
    BYTE m_bFarArrowPressed = 0;
    BYTE m_bChannelBeforePressed = 0;
    BYTE m_bChannelAfterPressed = 0;
    BYTE m_bGrabbed = 0;
    int m_nLastMouse = 0;
    int m_nDragOffset = 0;
};
