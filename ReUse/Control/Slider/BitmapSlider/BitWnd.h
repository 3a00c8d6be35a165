// A child window that shows one frame of a bitmap strip (0 normal,
// 1 hover, 2 pressed) and can pass its mouse input on to its parent.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"

class CBitWnd : public CWnd {
public:
    CBitWnd() = default;
    ~CBitWnd() override;

    BOOL Create(DWORD style, CWnd* parent, UINT id);
    // A strip of its own from a bitmap resource, deleted with the window.
    void SetBitmap(UINT resourceId, int frameWidth, int frameHeight);
    // A caller's strip, which must outlive the window.
    void SetBitItem(CBitItem* item);
    void SetForwardMouse(int forward) { m_bForwardMouse = forward; }
    void SetHoverCursor(HCURSOR cursor) { m_hCursor = cursor; }

    int m_nFrame = 0;
    CBitItem* m_pItem = nullptr;
    HCURSOR m_hCursor = nullptr;
    int m_bToggled = 0;
    int m_bToggleMode = 0;
    int m_bForwardMouse = 0;
    int m_bTracking = 0;
    int m_bOwnsItem = 0;
    int m_bNotifyOnPress = 0;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseHover(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void SizeToFrame();
    int FrameCount() const { return m_pItem ? m_pItem->m_nFrameCount : 0; }
    void ForwardToParent(UINT message, UINT flags, CPoint point);
    void NotifyClick();
};
