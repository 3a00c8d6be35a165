// The owner-drawn button of the editor. Attached to a push button, an auto
// check box or an auto radio button, it paints itself: a fill colour (flat
// or a shaded band) or a GDI+ picture per state inside a rounded rectangle,
// the window text, and optionally a centred picture, a drop-down arrow and
// a vector glyph. Disabled, it draws its text, picture and glyph once, each
// greyed halfway to its ground. Its pointer, key and check-state handling
// is the owner-drawn buttons' (PointerButton.h; a held space key toggles
// once); it carries a tooltip and a cursor.
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/Button/PointerButton.h"

#include <memory>

// Vector glyphs (m_nGlyph); the values between are reserved and draw nothing.
enum XSkinButtonGlyph {
    XSKIN_GLYPH_NONE = 0,
    XSKIN_GLYPH_RESTORE = 1,
    XSKIN_GLYPH_CLOSE = 2,
    XSKIN_GLYPH_MINIMIZE = 3,
    XSKIN_GLYPH_MAXIMIZE = 4,
    XSKIN_GLYPH_ARROW_LEFT = 6,
    XSKIN_GLYPH_ARROW_RIGHT = 7,
    XSKIN_GLYPH_ARROW_UP = 8,
    XSKIN_GLYPH_ARROW_DOWN = 9,
    XSKIN_GLYPH_CORNER_RIGHT = 10,
    XSKIN_GLYPH_CORNER_LEFT = 11,
    XSKIN_GLYPH_DROP_TRIANGLE = 13,
};

class CxSkinButton : public CPointerButton {
public:
    CxSkinButton();
    ~CxSkinButton() override;

    COLORREF SetTextColor(COLORREF colour);
    void SetFillColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled, COLORREF fifth);
    // The picture drawn in the middle; the caller keeps it alive.
    void SetIconImage(Gdiplus::Image* image) { m_pIcon = image; }
    void SetToolTipText(const CString& text);
    void Redraw() { Invalidate(TRUE); }
    void SetButtonCursor(HCURSOR cursor) { m_hCursor = cursor; }
    // Sets the check state without touching the radio group.
    void SetCheckState(int checked);

    // Skins from bitmap resources, from the caller's pictures, or from
    // picture files (ANSI or UTF-16 paths; a null path keeps that picture).
    // drawMode: 0 own size, 1 stretched, 2 tiled; margin: focus inset.
    void SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode,
                 short border, short margin);
    void SetSkinImages(Gdiplus::Image* normal, Gdiplus::Image* pressed, Gdiplus::Image* hover, UINT disabled,
                       UINT focus, UINT mask, short drawMode, short border, short margin);
    void SetSkinFiles(LPCSTR normal, LPCSTR pressed, LPCSTR hover, UINT disabled, UINT focus, UINT mask,
                      short drawMode, short border, short margin);
    void SetSkinFilesW(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, UINT disabled, UINT focus, UINT mask,
                       short drawMode, short border, short margin);

    // Releases the mouse capture when the button holds it; returns 0.
    LRESULT ReleaseButtonCapture();

    // The region of the pixels of `bitmap` that differ from `transparent`;
    // null for a null bitmap. The caller owns the result.
    static HRGN CreateRgnFromBitmap(HBITMAP bitmap, COLORREF transparent);

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    HCURSOR m_hCursor;
    int m_bBandFill = 0;
    int m_nGlyph = XSKIN_GLYPH_NONE;
    int m_bDropArrow = 0;
    int m_nTextStyle = 0x300; // bit 0x20: left-aligned text
    int m_bBorder = 0;
    int m_nPenWidth = 1;
    int m_nPenStyle = PS_SOLID;
    COLORREF m_crPen = RGB(0, 0, 0);
    int m_dwUserData = 0;
    CBitmap m_bmpNormal, m_bmpDown, m_bmpDisabled, m_bmpMask, m_bmpOver, m_bmpFocus;
    Gdiplus::Image* m_pImgNormal = nullptr;
    Gdiplus::Image* m_pImgPressed = nullptr;
    Gdiplus::Image* m_pImgHover = nullptr;
    Gdiplus::Image* m_pIcon = nullptr;
    short m_nFocusMargin = 0;
    COLORREF m_crText;
    HRGN m_hRgn = nullptr;
    short m_nDrawMode = 1;
    COLORREF m_crFill[5];

protected:
    void PreSubclassWindow() override;

    afx_msg BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void ApplySkinTail(UINT mask, short drawMode, short border, short margin);
    void LoadSkinBitmap(CBitmap& bitmap, UINT id);
    // A picture loaded from a file; kept by the button for its lifetime.
    Gdiplus::Image* LoadOwnedImage(LPCWSTR path, std::unique_ptr<Gdiplus::Image>& slot);

    void Fill(CDC* dc, const CRect& box, COLORREF colour);
    // A disabled button's colour for ink of `colour`: halfway to its ground.
    COLORREF Receding(COLORREF colour) const;
    // `greyed`: grey at half strength, for a disabled button.
    void DrawImage(CDC* dc, Gdiplus::Image* image, const CRect& box, bool greyed = false);
    void DrawBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom, int mode);
    void TileBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom);
    // The drawings take `greyed` for a disabled button.
    void DrawDropArrow(CDC* dc, const CRect& box, bool greyed);
    void DrawIconImage(CDC* dc, const CRect& box, bool greyed);
    void DrawGlyph(CDC* dc, const CRect& box, bool greyed);

    std::unique_ptr<Gdiplus::Image> m_ownedNormal, m_ownedPressed, m_ownedHover;
};
