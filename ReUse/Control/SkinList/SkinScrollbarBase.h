// What the two skin scroll bars share: a static control beside the window
// it scrolls, with a first arrow, a channel, a thumb and a far arrow along
// one axis (x for the horizontal bar, y for the vertical one). The base
// places the thumb, turns presses, repeats and drags into steps, sends the
// steps and paints the parts; each bar overrides the hooks below for the
// few things it does its own way.
// Driven (m_pDrivenWnd set): every step sends the window WM_HSCROLL or
// WM_VSCROLL with the step's code and lParam 0 and reads its position back.
// Owner-fed: the owner writes m_nLimit, m_nPos and m_nPage and, with
// m_bNotifyParent, handles the scroll message the bar sends to its parent.
// Arrows and channel never go past position m_nLimit - 1.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinList/SkinScrollbarParts.h"

class CSkinScrollbarBase : public CStatic {
public:
    ~CSkinScrollbarBase() override = default;

    // Re-reads the driven window's position and limit and places the thumb.
    void UpdateThumbPosition();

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
    const int m_nThickness = 12; // extent of the bar across its axis
    const int m_nThumbSize = 12; // length of the thumb
    int m_nThumbPos = 12;        // leading edge of the thumb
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
    BOOL m_bCorner; // a thickness-wide square stays free at the far end
    HCURSOR m_hCursor = nullptr;

protected:
    enum class ReleaseStep { kNone, kPageBack, kPageForward };

    CSkinScrollbarBase(bool vertical, BOOL corner);

    // The steps: scroll codes 0 to 3, the same along either axis.
    void LineBack();
    void LineForward();
    void PageBack();
    void PageForward();

    int CornerSize() const { return m_bCorner ? m_nThickness : 0; }

    // Hooks: what the two bars do differently.
    // Length kept free at the far end when the thumb is clamped.
    virtual int ClampCorner() const = 0;
    // Whether UpdateThumbPosition repaints a thumb that did not move.
    virtual bool RepaintsUnmovedThumb() const = 0;
    // Called after a step was sent to the driven window.
    virtual void AfterDrivenStep(CWnd* parent) = 0;
    // Moves m_nPos one line forward (not at the end already); false: no step.
    virtual bool AdvanceLine() = 0;
    // The last position a thumb drag steps to.
    virtual int LastDragPosition() const = 0;
    // A press at this point is not taken, and a release there takes no step.
    virtual bool IgnoresPressAt(const CRect& client, CPoint point) const = 0;
    // Whether releasing over an arrow steps (the first arrow also needs the
    // thumb off its start).
    virtual bool FirstArrowReleaseSteps() const = 0;
    virtual bool FarArrowReleaseSteps(int along) const = 0;
    // The page step of a release over the channel after a non-grab press.
    virtual ReleaseStep ChannelReleaseStep(int along) const = 0;
    // Whether a mouse move drags the thumb now; called on every move.
    virtual bool DragsOnMove() = 0;
    // Called after a mouse move has dragged the thumb.
    virtual void AfterDragMove() = 0;
    // Called when the button is released, after the press flags are cleared.
    virtual void EndPress() = 0;
    // Where the painted channel ends and the painted far arrow starts.
    virtual int PaintedChannelEnd(int length) const = 0;
    virtual int PaintedFarArrowStart(int length) const = 0;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);

    DECLARE_MESSAGE_MAP()

    Gdiplus::Image* m_pFirstArrowImage = nullptr;
    Gdiplus::Image* m_pFarArrowImage = nullptr;
    Gdiplus::Image* m_pChannelImage = nullptr;
    Gdiplus::Image* m_pThumbImage = nullptr;

    BYTE m_bFirstArrowPressed = 0;
    BYTE m_bFarArrowPressed = 0;
    BYTE m_bChannelBeforePressed = 0;
    BYTE m_bChannelAfterPressed = 0;
    BYTE m_bGrabbed = 0;

private:
    enum Timer : UINT_PTR { kRepeatTimer = 1, kDelayTimer = 2 };

    // The axis: coordinates along it, boxes spanning the thickness across it.
    int Along(CPoint point) const { return m_bVertical ? point.y : point.x; }
    int Length(const CRect& client) const { return m_bVertical ? client.Height() : client.Width(); }
    CRect BoxAlong(int from, int to) const;
    POINT PointAt(int along, int across) const;
    int ScrollBar() const { return m_bVertical ? SB_VERT : SB_HORZ; }
    UINT ScrollMessage() const { return m_bVertical ? WM_VSCROLL : WM_HSCROLL; }
    int GradientDirection() const { return m_bVertical ? 4 : 6; }

    void Draw(CDC* dc);
    void PaintArrow(CDC* dc, Gdiplus::Graphics& graphics, const CRect& box, Gdiplus::Image* image, bool far);
    void SendStep(UINT code);
    void DragBack(int along);
    void DragForward(int along);
    void MoveThumbWithMouse(int along);
    void LimitThumbPosition();
    CRect FirstArrowBox() const { return BoxAlong(0, m_nArrowSize); }
    CRect FarArrowBox(const CRect& client) const;
    CRect ThumbBox() const { return BoxAlong(m_nThumbPos, m_nThumbPos + m_nThumbSize); }

    const bool m_bVertical;
    int m_nLastMouse = 0;
    int m_nDragOffset = 0;
};
