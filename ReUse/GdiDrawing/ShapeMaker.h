// Small vector glyphs of self-painted caption buttons: the menu bars and
// the scissors through GDI+ in the full ARGB colour, the close cross and
// the minimise bar through GDI in the colour's red, green and blue.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"

class CCaptionGlyph {
public:
    CCaptionGlyph() = default;
    virtual ~CCaptionGlyph() = default;

    void DrawMenuGlyph(HDC* dc, const Gdiplus::Rect& rect);
    void DrawScissorsGlyph(HDC* dc, const Gdiplus::Rect& rect);
    void DrawCloseGlyph(HDC* dc, const RECT& rect);
    void DrawMinimizeGlyph(HDC* dc, const RECT& rect);

    Gdiplus::Color m_clrGlyph{0xFF000000u};

private:
    COLORREF GdiColour() const;
};
