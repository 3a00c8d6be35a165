// Font families, fonts and string formats of the text drawing. A family name
// the program asks for ("Arial", "Tahoma", ...) maps to an installed face
// through the font table of the GDI layer (MapFontFace); an installed family
// may also be named directly. Sizes are em heights in the font's unit
// (points at 96 dots per inch by default).
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlusTypes.h"

#include <string>

namespace Gdiplus {

class Graphics;

class FontFamily {
public:
    FontFamily() : m_status(FontFamilyNotFound) {}
    // FontFamilyNotFound (GetLastStatus) when the name is neither in the
    // font table nor installed.
    explicit FontFamily(const WCHAR* name, const void* fontCollection = nullptr);
    FontFamily* Clone() const { return new FontFamily(*this); }

    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    Status GetFamilyName(WCHAR name[LF_FACESIZE], WORD language = 0) const;
    BOOL IsAvailable() const { return m_status == Ok; }
    BOOL IsStyleAvailable(INT style) const { return IsAvailable(); }
    WORD GetEmHeight(INT style) const;
    WORD GetCellAscent(INT style) const;
    WORD GetCellDescent(INT style) const;
    WORD GetLineSpacing(INT style) const;
    Status GetLastStatus() const { return m_status; }

    // The installed family that draws this one.
    const std::string& Face() const { return m_face; }

private:
    std::u16string m_name;
    std::string m_face;
    Status m_status;
};

class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const void* fontCollection = nullptr);
    // From a logical font; a negative height is the em size in pixels, a
    // positive one the cell height.
    Font(HDC hdc, const LOGFONTA* logfont);
    Font(HDC hdc, const LOGFONTW* logfont);
    Font(HDC hdc, HFONT hfont);
    explicit Font(HDC hdc);
    Font* Clone() const { return new Font(*this); }

    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    // Line spacing in the graphics' page unit (pixels), or at a resolution.
    REAL GetHeight(const Graphics* graphics) const;
    REAL GetHeight(REAL dpi) const;
    BOOL IsAvailable() const { return m_status == Ok; }
    Status GetLogFontA(const Graphics* g, LOGFONTA* logfontA) const;
    Status GetLastStatus() const { return m_status; }

    // The em size in pixels (world units of a pixel page), held as
    // Internal::BoundedEmPixels holds it.
    double EmPixels() const;

private:
    void FromLogFont(const LOGFONTA& logfont);
    FontFamily m_family;
    REAL m_size = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT formatFlags = 0, WORD language = 0) : m_flags(formatFlags) {}
    explicit StringFormat(const StringFormat* format);
    StringFormat* Clone() const { return new StringFormat(*this); }
    // Leaves a sixth of the em size free on both sides of each line, as
    // GDI+'s default format does; the typographic one leaves none.
    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return m_flags; }
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }
    Status SetHotkeyPrefix(HotkeyPrefix hotkeyPrefix);
    HotkeyPrefix GetHotkeyPrefix() const { return m_hotkey; }
    Status GetLastStatus() const { return Ok; }

    bool Typographic() const { return m_typographic; }

private:
    INT m_flags = 0;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    HotkeyPrefix m_hotkey = HotkeyPrefixNone;
    bool m_typographic = false;
};

} // namespace Gdiplus
