// The owner-drawn button of the filter dialogs: flicker-free painting
// through a memory bitmap, hover and press following the mouse, target
// corner marks when hovered or focused, an optional icon left, right or
// above the text, push, check-box and radio kinds, a flat look and a
// tooltip.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Window/ResourceLoaders.h"

class CxTargetButton : public CButton {
public:
    // Icon alignments.
    static constexpr int kIconLeft = 256;
    static constexpr int kIconRight = 512;
    static constexpr int kIconAbove = 768;
    // Kinds.
    static constexpr int kPush = 0;
    static constexpr int kCheck = 2;
    static constexpr int kRadio = 4;
    // Posted to the other buttons of a radio group.
    static constexpr UINT kMsgUncheck = WM_USER + 256;

    CxTargetButton();
    ~CxTargetButton() override;

    void SetIcon(UINT iconId, int align = kIconAbove, UINT pressedId = 0, UINT hoverId = 0);
    COLORREF SetFaceColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);
    void SetFlat(BOOL flat) { m_bFlat = flat ? 1 : 0; }
    void SetTargetMarks(BOOL marks) { m_bTargetMarks = marks ? 1 : 0; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    void SetToolTipText(const CString& off, const CString& on = CString());
    BOOL SetFont(LPCSTR face, int height, int weight = FW_NORMAL, BYTE italic = 0, BYTE underline = 0);
    BOOL SetFontIndirect(const LOGFONT& font);
    const LOGFONT* GetFont() const { return m_pLogFont; }

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // Where the text goes in an item rectangle: narrowed by the margin and
    // kept clear of the icon.
    CRect TextRect(const CRect& item) const;
    // The target marks' lines in a w x h item for a shift (0 or 1) and
    // push-like state, as four runs of three points.
    static void MarkRuns(int width, int height, int shift, int pushLike, POINT runs[4][3]);

    CFont m_font;
    LOGFONT* m_pLogFont = nullptr;
    CString m_strTipOff;
    CString m_strTipOn;
    BYTE m_bChecked = 0;
    BYTE m_bPushLike = 0;
    int m_nKind = kPush;
    BYTE m_bHover = 0;
    BYTE m_bPressed = 0;
    CToolTipCtrl m_tooltip;
    short m_nMargin = 3;
    COLORREF m_crText;
    COLORREF m_crFace;
    int m_bBorder = 1;
    HICON m_hIconNormal = nullptr;
    HICON m_hIconPressed = nullptr;
    HICON m_hIconHover = nullptr;
    CRect m_rcIcon;
    UINT m_nTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    int m_nIconAlign = kIconAbove;
    BYTE m_bFlat = 0;
    BYTE m_bTargetMarks = 1;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* newFocus);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnGetCheck(WPARAM, LPARAM);
    afx_msg LRESULT OnUncheck(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void KindFromStyle(UINT style);
    void DestroyIcons();
    void DrawMarks(CDC* dc, const CRect& item, COLORREF colour, int shift);
    void RelayEvent(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowTip();
    bool IsUnder(CPoint client) const;
    void ToggleByUser();
    COLORREF HoverFill() const;
    // The colour of the text and marks on a fill.
    COLORREF InkOn(COLORREF fill) const;
};
