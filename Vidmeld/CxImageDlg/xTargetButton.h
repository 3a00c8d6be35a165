// The owner-drawn button of the filter dialogs: flicker-free painting
// through a memory bitmap, hover and press following the mouse, target
// corner marks when hovered or focused, an optional icon left, right or
// above the text (embossed in grey while disabled), push, check-box and
// radio kinds, a flat look and a tooltip. Its pointer, key and check-state handling is the owner-drawn
// buttons' (PointerButton.h; each repeat of a held space key toggles).
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Window/ResourceLoaders.h"
#include "ReUse/Control/Button/PointerButton.h"

class CxTargetButton : public CPointerButton {
public:
    // Icon alignments.
    static constexpr int kIconLeft = 256;
    static constexpr int kIconRight = 512;
    static constexpr int kIconAbove = 768;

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
    BYTE m_bPushLike = 0;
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
    // The tooltip shows the text of the new check state.
    void OnCheckChanged() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void KindFromStyle(UINT style);
    void DestroyIcons();
    void DrawMarks(CDC* dc, const CRect& item, COLORREF colour, int shift);
    void ShowTip();
    COLORREF HoverFill() const;
    // Whether the button is its dialog's default button.
    bool IsDialogDefault() const;
    // The colour of the text and marks on a fill.
    COLORREF InkOn(COLORREF fill) const;
};
