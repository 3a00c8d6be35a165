// The owner-painted horizontal scroll bar of the skinned windows: a static
// control beside the window it scrolls. Driven (m_pDrivenWnd set): every
// step sends the window WM_HSCROLL with the step's code and lParam 0, tells
// the bar's parent with WM_USER+300 and reads the window's position back.
// Owner-fed: the owner writes m_nLimit, m_nPos and m_nPage and, with
// m_bNotifyParent, handles the WM_HSCROLL the bar sends to its parent.
// Arrows and channel never go past position m_nLimit - 1.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/AfxBasicControls.h"
#include "ReUse/Control/SkinList/SkinScrollbarParts.h"

// Sent to the bar's parent after every step of a driven horizontal bar.
#define WM_SKIN_HSCROLLED (WM_USER + 300)

class CSkinHorizontalScrollbar : public CStatic {
public:
    CSkinHorizontalScrollbar();
    ~CSkinHorizontalScrollbar() override = default;

    // Re-reads the driven window's position and limit and places the thumb.
    void UpdateThumbPosition();

    void LineLeft();
    void LineRight();
    void PageLeft();
    void PageRight();

    void SetLeftArrowImage(Gdiplus::Image* image) { m_pLeftArrowImage = image; }
    void SetRightArrowImage(Gdiplus::Image* image) { m_pRightArrowImage = image; }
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
    const int m_nThickness = 12; // height of the bar
    const int m_nThumbSize = 12; // length of the thumb
    int m_nThumbPos = 12;        // left edge of the thumb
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
    BOOL m_bCorner = FALSE; // a thickness-wide square stays free at the right end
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
    void DragLeft(int x);
    void DragRight(int x);
    void LimitThumbPosition();
    CRect FirstArrowBox() const;
    CRect FarArrowBox(const CRect& client) const;
    CRect ThumbBox() const;

    Gdiplus::Image* m_pLeftArrowImage = nullptr;
    Gdiplus::Image* m_pRightArrowImage = nullptr;
    Gdiplus::Image* m_pChannelImage = nullptr;
    Gdiplus::Image* m_pThumbImage = nullptr;

    BYTE m_bFirstArrowPressed = 0;
    BYTE m_bFarArrowPressed = 0;
    BYTE m_bChannelBeforePressed = 0;
    BYTE m_bChannelAfterPressed = 0;
    BYTE m_bGrabbed = 0;
    BYTE m_bDragging = 0;
    int m_nLastMouse = 0;
    int m_nDragOffset = 0;
};
