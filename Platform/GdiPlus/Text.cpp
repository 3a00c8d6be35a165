// Font families, fonts, string formats and the text layout through Pango.
#include "Platform/Gdi/FontMap.h"
#include "Platform/GdiPlus/Font.h"
#include "Platform/GdiPlus/Graphics.h"
#include "Platform/GdiPlus/Render.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/WinText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace Gdiplus {

namespace {

// Design units per em for the cell metrics: a face ascent of 0.905 em is reported as 1853.
constexpr WORD kDesignEm = 2048;

// A length in pixels as Pango units, saturated: no layout box is wider or
// taller than Pango can compute with (about half a million pixels), and
// what is not a positive number is 0.
int PangoUnits(double pixels)
{
    // 536870911 units, just under 524288 pixels at 1024 units each, which leaves headroom below
    // INT_MAX when extents are added.
    constexpr double kLargest = INT_MAX / 4;
    const double units = pixels * PANGO_SCALE;
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 0 as
    // well.
    if (!(units > 0))
        return 0;
    // The limit is tested before the cast, since converting a double beyond the range of int is
    // undefined. 10.5 pixels give 10752.
    return units >= kLargest ? static_cast<int>(kLargest) : static_cast<int>(units);
}

// The length counts UTF-16 units; a negative one means that the text ends at its zero unit. A null
// text gives an empty string.
std::string ToUtf8(const WCHAR* text, INT length)
{
    if (!text)
        return std::string();
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    if (length == 0)
        return std::string();
    // The first call only measures and the second fills. With an explicit length no terminator is
    // counted, so the string has exactly the converted bytes.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The way back from ToUtf8, with the same measure-then-fill pair of calls. An empty text measures
// as 0 and gives an empty result.
std::u16string ToUtf16(const std::string& text)
{
    int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(count, 0)), u'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), count);
    return out;
}

// Whether fontconfig has a family of exactly this name.
bool Installed(const std::string& family)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern)
        return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // fontconfig answers with its nearest font even for a family it lacks, so a match proves
    // nothing until its family name has been compared, ignoring case.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* name = nullptr;
    // The name points into the match, so it has to be compared before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        found = strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0;
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// The font table of the GDI layer answers every name, falling back by
// family bits for names it does not know; a name it knows maps alike
// whatever the bits say.
bool InFontTable(const std::string& name)
{
    return MapFontFace(name.c_str(), FF_ROMAN) == MapFontFace(name.c_str(), FF_MODERN);
}

// The caller owns the description and frees it. Underline and strikeout are not part of it;
// LayoutText adds those as attributes.
PangoFontDescription* Describe(const std::string& face, double emPixels, INT style)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, face.c_str());
    // An absolute size is in device units, so Pango applies no resolution of its own to the em
    // that was already worked out in pixels.
    pango_font_description_set_absolute_size(description, Internal::BoundedEmPixels(emPixels) * PANGO_SCALE);
    pango_font_description_set_weight(description, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

// The caller owns the context. Measuring and drawing both start from here, so they share the same
// hinting settings.
PangoContext* NewContext(bool antialias)
{
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Without metric hinting, advances are not rounded to whole pixels, so text widths keep in
    // step with the em size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Pango keeps its own copy of the options, which is why they can be destroyed right after.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

// Values are in ems. The defaults stand when Pango returns no metrics, and their non-zero sum
// keeps the division in FromLogFont valid.
struct FaceMetrics {
    double ascent = 0.8;
    double descent = 0.2;
    double lineSpacing = 1.15;
};

// Ascent, descent and line spacing of a face, in ems.
FaceMetrics MetricsOf(const std::string& face, INT style)
{
    FaceMetrics metrics;
    PangoContext* context = NewContext(true);
    // Measured at an em of 1000 pixels and divided by the same 1000 below: an ascent of 905 pixels
    // becomes 0.905 em.
    PangoFontDescription* description = Describe(face, 1000, style);
    PangoFontMetrics* m = pango_context_get_metrics(context, description, nullptr);
    if (m) {
        metrics.ascent = pango_font_metrics_get_ascent(m) / (1000.0 * PANGO_SCALE);
        metrics.descent = pango_font_metrics_get_descent(m) / (1000.0 * PANGO_SCALE);
        double height = pango_font_metrics_get_height(m) / (1000.0 * PANGO_SCALE);
        // Pango reports a height of 0 when it does not know the line spacing; ascent plus descent
        // then takes its place.
        metrics.lineSpacing = height > 0 ? height : metrics.ascent + metrics.descent;
        pango_font_metrics_unref(m);
    }
    pango_font_description_free(description);
    g_object_unref(context);
    return metrics;
}

// "&&" shows "&"; any other "&" only marks the next character.
std::string WithoutPrefixes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&File" becomes "File" and "A&&B" becomes "A&B", while a lone "&" at the very end is
        // kept. Going byte by byte is fine in UTF-8, where '&' cannot occur inside a longer
        // character.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- families

FontFamily::FontFamily(const WCHAR* name, const void*) : m_status(FontFamilyNotFound)
{
    // A null or empty name keeps the FontFamilyNotFound set in the initialiser.
    if (!name || !*name)
        return;
    m_name = name;
    std::string utf8 = ToUtf8(name, -1);
    // The font table is asked before fontconfig, so a name it knows is drawn with the mapped face
    // even if a family of that name is installed. The name keeps what was asked for, the face what
    // Pango is given.
    if (InFontTable(utf8)) {
        m_face = MapFontFace(utf8.c_str());
        m_status = Ok;
    } else if (Installed(utf8)) {
        // An installed family that the table does not know serves as its own face.
        m_face = utf8;
        m_status = Ok;
    }
}

// One shared object, built on the first call and kept until the program ends, so callers must not
// delete it. The other two generic families work the same way.
const FontFamily* FontFamily::GenericSansSerif()
{
    static const FontFamily family(u"Microsoft Sans Serif");
    return &family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily family(u"Times New Roman");
    return &family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily family(u"Courier New");
    return &family;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], WORD) const
{
    if (!name)
        return InvalidParameter;
    // Names are cut to leave one unit of the buffer for the terminator.
    size_t count = std::min<size_t>(m_name.size(), LF_FACESIZE - 1);
    std::copy(m_name.begin(), m_name.begin() + count, name);
    name[count] = 0;
    // The name is written even for a family that was not found; the status tells the two cases
    // apart.
    return m_status;
}

WORD FontFamily::GetEmHeight(INT) const { return kDesignEm; }
// The face is measured afresh through a new Pango context on each call, here and in the two
// methods below, so callers in a loop should keep the result.
WORD FontFamily::GetCellAscent(INT style) const
{
    return static_cast<WORD>(std::lround(MetricsOf(m_face, style).ascent * kDesignEm));
}
WORD FontFamily::GetCellDescent(INT style) const
{
    return static_cast<WORD>(std::lround(MetricsOf(m_face, style).descent * kDesignEm));
}
WORD FontFamily::GetLineSpacing(INT style) const
{
    return static_cast<WORD>(std::lround(MetricsOf(m_face, style).lineSpacing * kDesignEm));
}

// ------------------------------------------------------------------- fonts

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : m_size(emSize), m_style(style), m_unit(unit)
{
    // The family stays default-constructed when an argument is refused, and the reason is kept in
    // the status.
    if (!family || emSize <= 0 || unit == UnitDisplay) {
        m_status = InvalidParameter;
        return;
    }
    m_family = *family;
    // A valid size with an unknown family leaves the font with the family's own status,
    // FontFamilyNotFound.
    m_status = m_family.GetLastStatus();
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const void*)
    : m_family(familyName), m_size(emSize), m_style(style), m_unit(unit)
{
    // A bad size or unit takes precedence over the status of the family.
    m_status = emSize <= 0 || unit == UnitDisplay ? InvalidParameter : m_family.GetLastStatus();
}

Font::Font(HDC, const LOGFONTA* logfont)
{
    if (!logfont) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(*logfont);
}

Font::Font(HDC, const LOGFONTW* logfont)
{
    if (!logfont) {
        m_status = InvalidParameter;
        return;
    }
    LOGFONTA narrow;
    // The narrow and wide structures have the same layout up to the face name, so one copy carries
    // over the height, weight, style and pitch fields.
    std::memcpy(&narrow, logfont, offsetof(LOGFONTA, lfFaceName));
    // The face travels as UTF-8 in the narrow structure, because FromLogFont decodes it with
    // ToUtf16.
    std::string face = ToUtf8(logfont->lfFaceName, -1);
    // The copy above stopped before the name and the structure started uninitialised. Zeroing it
    // first and then copying one byte less than its size guarantees a terminator.
    std::memset(narrow.lfFaceName, 0, LF_FACESIZE);
    std::strncpy(narrow.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    FromLogFont(narrow);
}

Font::Font(HDC, HFONT hfont)
{
    LOGFONTA logfont{};
    // GetObjectA returns 0 when the handle does not yield a font description, so the zeroed
    // structure is not taken for a real font.
    if (!hfont || GetObjectA(hfont, sizeof(logfont), &logfont) == 0) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(logfont);
}

Font::Font(HDC hdc)
{
    LOGFONTA logfont{};
    // Takes the font currently selected into the device context; selecting another one later does
    // not change this object.
    HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
    if (!font || GetObjectA(font, sizeof(logfont), &logfont) == 0) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(logfont);
}

// The common end of the constructors that start from a LOGFONT or a GDI font. The family and style
// must be set before the size, because a positive height is converted with the metrics of that
// very face.
void Font::FromLogFont(const LOGFONTA& logfont)
{
    // One byte longer than the field, so a name that fills it without a terminator still ends in
    // zero here.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, logfont.lfFaceName, LF_FACESIZE);
    // An empty face name leaves the choice to the pitch and family bits.
    std::u16string name = ToUtf16(face[0] ? face : MapFontFace(face, logfont.lfPitchAndFamily));
    m_family = FontFamily(name.c_str());
    // A name that neither the table nor fontconfig knows is tried again with the face that the GDI
    // layer would substitute.
    if (!m_family.IsAvailable())
        m_family = FontFamily(ToUtf16(MapFontFace(face, logfont.lfPitchAndFamily)).c_str());
    // Weights fold into a single bold flag: 600 and above is bold, 500 is not.
    m_style = (logfont.lfWeight >= FW_SEMIBOLD ? FontStyleBold : 0) | (logfont.lfItalic ? FontStyleItalic : 0) |
              (logfont.lfUnderline ? FontStyleUnderline : 0) | (logfont.lfStrikeOut ? FontStyleStrikeout : 0);
    m_unit = UnitPixel;
    if (logfont.lfHeight < 0) {
        // A negative height gives the em directly: -16 is an em of 16 pixels.
        m_size = static_cast<REAL>(-logfont.lfHeight);
    } else {
        // A positive height is the cell: ascent plus descent.
        FaceMetrics metrics = MetricsOf(m_family.Face(), m_style);
        // A height of 0 asks for a default size, taken here as a cell of 16 pixels.
        double cell = logfont.lfHeight ? logfont.lfHeight : 16;
        // A cell of 20 pixels in a face whose ascent and descent add up to 1.25 em gives an em of
        // 16.
        m_size = static_cast<REAL>(cell / (metrics.ascent + metrics.descent));
    }
    m_status = m_family.GetLastStatus();
}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return InvalidParameter;
    *family = m_family;
    return m_status;
}

// The em in pixels at a fixed 96 to the inch, whatever the device: 12 points are 16 pixels, and
// 300 document units are 96. Each result passes through the same bounding as the size in Describe.
double Font::EmPixels() const
{
    switch (m_unit) {
    case UnitPoint:
        return Internal::BoundedEmPixels(m_size * 96.0 / 72.0);
    case UnitInch:
        return Internal::BoundedEmPixels(m_size * 96.0);
    case UnitDocument:
        return Internal::BoundedEmPixels(m_size * 96.0 / 300.0);
    case UnitMillimeter:
        return Internal::BoundedEmPixels(m_size * 96.0 / 25.4);
    // Units without a case of their own are taken as pixels one to one.
    default:
        return Internal::BoundedEmPixels(m_size);
    }
}

REAL Font::GetHeight(REAL dpi) const
{
    // EmPixels assumes 96 dpi, so the result is scaled to the resolution asked for. A 12 point
    // font with a line spacing of 1.15 is 18.4 high at 96 dpi and 36.8 at 192.
    double pixels = EmPixels() * dpi / 96.0;
    return static_cast<REAL>(pixels * MetricsOf(m_family.Face(), m_style).lineSpacing);
}

// Without a graphics object the height is for 96 dpi.
REAL Font::GetHeight(const Graphics* graphics) const { return GetHeight(graphics ? graphics->GetDpiY() : 96.0f); }

Status Font::GetLogFontA(const Graphics*, LOGFONTA* logfontA) const
{
    if (!logfontA)
        return InvalidParameter;
    std::memset(logfontA, 0, sizeof(*logfontA));
    // The negative sign marks an em height rather than a cell, so FromLogFont reads the same size
    // back, rounded to a whole pixel.
    logfontA->lfHeight = -static_cast<LONG>(std::lround(EmPixels()));
    logfontA->lfWeight = (m_style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    logfontA->lfItalic = (m_style & FontStyleItalic) ? 1 : 0;
    logfontA->lfUnderline = (m_style & FontStyleUnderline) ? 1 : 0;
    logfontA->lfStrikeOut = (m_style & FontStyleStrikeout) ? 1 : 0;
    logfontA->lfCharSet = DEFAULT_CHARSET;
    WCHAR name[LF_FACESIZE];
    m_family.GetFamilyName(name);
    // The requested family name is stored, not the face it was mapped to, so a font built from
    // this structure goes through the mapping again.
    std::string face = ToUtf8(name, -1);
    // The structure was zeroed above, so the last byte stays a terminator even for a name that
    // fills the rest.
    std::strncpy(logfontA->lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return m_status;
}

// ---------------------------------------------------------- string formats

StringFormat::StringFormat(const StringFormat* format)
{
    // A null source leaves the default settings in place.
    if (format)
        *this = *format;
}

// A shared object that callers must not delete. LayoutText falls back on it when it gets no
// format.
const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic()
{
    // The lambda runs once, on the first call, because the trimming and typographic members are
    // set after construction.
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
        f.m_trimming = StringTrimmingNone;
        // Makes LayoutText leave out the padding of a sixth of an em on either side.
        f.m_typographic = true;
        return f;
    }();
    return &format;
}

Status StringFormat::SetFormatFlags(INT flags)
{
    m_flags = flags;
    return Ok;
}
Status StringFormat::SetAlignment(StringAlignment align)
{
    // An enum can hold a number outside its named values; such a value is refused and the previous
    // alignment stays.
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    m_align = align;
    return Ok;
}
Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return InvalidParameter;
    m_lineAlign = align;
    return Ok;
}
Status StringFormat::SetTrimming(StringTrimming trimming)
{
    m_trimming = trimming;
    return Ok;
}
Status StringFormat::SetHotkeyPrefix(HotkeyPrefix hotkeyPrefix)
{
    m_hotkey = hotkeyPrefix;
    return Ok;
}

// ------------------------------------------------------------------ layout

namespace Internal {

// The finished result of LayoutText, which the functions below measure, draw, check or turn into a
// path. It owns its two Pango objects, and TextLayoutDeleter gives them back.
struct TextLayout {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    double x = 0;        // where the layout's top-left lies in world space
    double y = 0;
    RectF box;           // MeasureString's box
    RectF clip;          // the layout rectangle, when it clips
    // Set when the rectangle has both a width and a height and the format does not carry the
    // NoClip flag.
    bool clips = false;
    // Lines that fit the rectangle's height, which can be fewer than the layout holds.
    int lines = 0;
    int characters = 0;  // UTF-16 units shown
};

void TextLayoutDeleter::operator()(TextLayout* layout) const
{
    // Either pointer can still be null if LayoutText is left by an exception halfway through.
    if (layout->layout)
        g_object_unref(layout->layout);
    if (layout->context)
        g_object_unref(layout->context);
    delete layout;
}

// Sets up the text and font, then wrapping and trimming, and only then measures, since each of
// those changes the extents; placement and the fitted counts follow from the measurement. A width
// that is not positive means no wrapping, with rect.X as the anchor for the alignment. A height
// that is not positive likewise means no vertical limit.
TextLayoutPtr LayoutText(const WCHAR* string, INT length, const std::string& face, double emPixels, INT style,
                         const RectF& rect, const StringFormat* format, bool antialias)
{
    const StringFormat& f = format ? *format : *StringFormat::GenericDefault();
    TextLayoutPtr result(new TextLayout);
    std::string text = ToUtf8(string, length);
    // The marks go before Pango sees the text, so the byte indexes of its lines refer to this
    // shortened string.
    if (f.GetHotkeyPrefix() != HotkeyPrefixNone)
        text = WithoutPrefixes(text);
    result->context = NewContext(antialias);
    result->layout = pango_layout_new(result->context);
    PangoLayout* layout = result->layout;
    PangoFontDescription* description = Describe(face, emPixels, style);
    pango_layout_set_font_description(layout, description);
    // The layout took a copy of the description, so this one can go.
    pango_font_description_free(description);
    if (style & (FontStyleUnderline | FontStyleStrikeout)) {
        // New attributes span the whole text by default. The list takes ownership of what is
        // inserted, and the layout holds its own reference to the list.
        PangoAttrList* attributes = pango_attr_list_new();
        if (style & FontStyleUnderline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style & FontStyleStrikeout)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));

    // A sixth of an em on either side: at an em of 24 pixels the padding is 4, so a rectangle 100
    // wide leaves 92 for the text.
    double pad = f.Typographic() ? 0 : emPixels / 6;
    bool bounded = rect.Width > 0;
    bool wrap = bounded && !(f.GetFormatFlags() & StringFormatFlagsNoWrap);
    // A rectangle narrower than its padding leaves no room, rather than a negative width, which
    // Pango would read as no limit.
    double room = std::max(0.0, rect.Width - 2 * pad);
    if (wrap) {
        // Lines break at spaces; only a word wider than the whole line is
        // broken between its characters (Pango's word-or-character mode
        // would break a word whenever it does not fit the rest of a line).
        pango_layout_set_width(layout, PangoUnits(room));
        // A trial layout: in word mode an overlong word stays whole and sticks out, so the
        // measured width shows whether there is one.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        PangoRectangle wrapped;
        pango_layout_get_extents(layout, nullptr, &wrapped);
        // With room for 92 pixels, a word 120 wide makes the extent exceed the limit and switches
        // the whole text to the finer mode. Otherwise word mode stays.
        if (wrapped.width > PangoUnits(room))
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    StringTrimming trimming = f.GetTrimming();
    if (bounded && (trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord ||
                    trimming == StringTrimmingEllipsisPath)) {
        // Pango ellipsises only against a width, which has not been set yet when wrapping is off.
        if (!wrap)
            pango_layout_set_width(layout, PangoUnits(room));
        // With a height, wrapped lines are kept as far as they fit and the ellipsis falls on the
        // last one. Left unset, Pango's default keeps one line for each paragraph.
        if (rect.Height > 0)
            pango_layout_set_height(layout, PangoUnits(rect.Height));
        // Path trimming cuts in the middle, so that both the start and the file name at the end
        // can stay; character and word trimming both cut at the end.
        pango_layout_set_ellipsize(layout, trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE
                                                                                   : PANGO_ELLIPSIZE_END);
    }
    PangoAlignment align = f.GetAlignment() == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                           : f.GetAlignment() == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, align);

    PangoRectangle logical;
    // Extents come in Pango units and are read only now that wrapping, trimming and alignment are
    // settled.
    pango_layout_get_extents(layout, nullptr, &logical);
    double textWidth = logical.width / double(PANGO_SCALE), textHeight = logical.height / double(PANGO_SCALE);
    // A width of -1 means that none was set; the layout is then as wide as its text, otherwise as
    // wide as the room it was given.
    double layoutWidth = pango_layout_get_width(layout) >= 0 ? room : textWidth;

    // Horizontal place of the layout box (text plus padding).
    double boxWidth = layoutWidth + 2 * pad;
    double boxX;
    if (bounded) {
        // The rectangle itself is the box, however wide the text turned out.
        boxX = rect.X;
        boxWidth = rect.Width;
    } else if (f.GetAlignment() == StringAlignmentCenter) {
        // Without a width, rect.X is the centre of the box. Text 80 wide with a padding of 4 makes
        // a box of 88, which starts at 56 for an X of 100.
        boxX = rect.X - boxWidth / 2;
    } else if (f.GetAlignment() == StringAlignmentFar) {
        // Here rect.X is the right edge: the same box of 88 starts at 12.
        boxX = rect.X - boxWidth;
    } else {
        boxX = rect.X;
    }
    result->x = boxX + pad;
    if (pango_layout_get_width(layout) < 0) {
        // An unbounded layout aligns its lines in its own width; place it as
        // a whole inside the box.
        double slack = boxWidth - 2 * pad - textWidth;
        // This matters for a bounded rectangle without wrapping or ellipsis: 100 wide with a
        // padding of 4 and text of 50 leaves a slack of 42, so centred text moves by 21. Text that
        // is too wide has negative slack and overhangs. Without a rectangle width the slack is 0.
        if (f.GetAlignment() == StringAlignmentCenter)
            result->x += slack / 2;
        else if (f.GetAlignment() == StringAlignmentFar)
            result->x += slack;
    }
    double boxY = rect.Y;
    if (rect.Height > 0) {
        // Text taller than the rectangle is still aligned: 30 in a height of 20 starts 5 above the
        // top when centred.
        if (f.GetLineAlignment() == StringAlignmentCenter)
            boxY = rect.Y + (rect.Height - textHeight) / 2;
        else if (f.GetLineAlignment() == StringAlignmentFar)
            boxY = rect.Y + rect.Height - textHeight;
    } else if (f.GetLineAlignment() == StringAlignmentCenter) {
        // Without a height, rect.Y is the line that the text is centred on, or ends at in the case
        // below.
        boxY = rect.Y - textHeight / 2;
    } else if (f.GetLineAlignment() == StringAlignmentFar) {
        boxY = rect.Y - textHeight;
    }
    result->y = boxY;

    // The measured box: the text's own extent plus padding, inside the rectangle.
    double inkLeft = result->x + logical.x / double(PANGO_SCALE) - pad;
    // 1e30 stands for no limit. Text 80 wide with a padding of 4 measures 88, or 60 in a rectangle
    // of that width.
    double measuredWidth = std::min(textWidth + 2 * pad, bounded ? double(rect.Width) : 1e30);
    double measuredHeight = rect.Height > 0 ? std::min<double>(textHeight, rect.Height) : textHeight;
    result->box = RectF(static_cast<REAL>(inkLeft), static_cast<REAL>(boxY), static_cast<REAL>(measuredWidth),
                        static_cast<REAL>(measuredHeight));

    result->clips = bounded && rect.Height > 0 && !(f.GetFormatFlags() & StringFormatFlagsNoClip);
    result->clip = rect;
    // Lines and characters that fit the rectangle's height.
    int lines = pango_layout_get_line_count(layout);
    // Without a height limit the whole text counts as shown, so these starting values stay.
    int shownLines = lines;
    int shownBytes = static_cast<int>(text.size());
    if (rect.Height > 0) {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        shownLines = 0;
        // Lines are tested from the top, with half a pixel of tolerance for rounding: two lines of
        // 20.2 end at 40.4 and both fit a height of 40. If the first line is already too tall,
        // both counts are 0.
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(iter, nullptr, &line);
            if ((line.y + line.height) / double(PANGO_SCALE) > rect.Height + 0.5)
                break;
            ++shownLines;
            PangoLayoutLine* current = pango_layout_iter_get_line_readonly(iter);
            // The byte offset where this line ends, within the text after the hotkey marks were
            // removed.
            shownBytes = current->start_index + current->length;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        // A final line break lies outside the range of the last line, so when everything fits the
        // count is taken from the whole text.
        if (shownLines == lines)
            shownBytes = static_cast<int>(text.size());
    }
    result->lines = shownLines;
    // Pango counts UTF-8 bytes but callers expect UTF-16 units, so the shown part is converted
    // back: "é" is two bytes and one unit.
    result->characters = static_cast<int>(ToUtf16(text.substr(0, std::max(0, shownBytes))).size());
    return result;
}

// Hands out what LayoutText already worked out, so it can be called repeatedly at no cost. Either
// pointer may be null.
RectF MeasureLayout(const TextLayout& layout, INT* codepointsFitted, INT* linesFilled)
{
    if (codepointsFitted)
        *codepointsFitted = layout.characters;
    if (linesFilled)
        *linesFilled = layout.lines;
    return layout.box;
}

// The clip set here stays on the context, so a caller that goes on drawing has to save and restore
// around this call.
void ShowLayout(cairo_t* cr, const TextLayout& layout)
{
    if (layout.clips) {
        cairo_rectangle(cr, layout.clip.X, layout.clip.Y, layout.clip.Width, layout.clip.Height);
        cairo_clip(cr);
    }
    // Pango takes the current point as the top-left corner of the layout, not as a baseline.
    cairo_move_to(cr, layout.x, layout.y);
    // The layout was made without a target. The context takes over the transformation and surface
    // of this one, and the layout must then be told to drop what it had cached; both have to
    // happen before it is shown.
    pango_cairo_update_context(cr, layout.context);
    pango_layout_context_changed(layout.layout);
    pango_cairo_show_layout(cr, layout.layout);
}

namespace {

// Right and bottom edges are exclusive, so adjoining rectangles do not share a pixel. An empty
// list contains nothing.
bool InRects(const std::vector<RECT>& rects, int x, int y)
{
    return std::any_of(rects.begin(), rects.end(),
                       [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

bool WordByte(char c)
{
    // A plain char can be negative, which isalnum does not accept. Bytes from 0x80 up belong to
    // non-ASCII characters and count as parts of a word.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80;
}

// The colour of a pixel of an image surface, or none where it is clear.
std::optional<COLORREF> PixelOf(cairo_surface_t* surface, int x, int y)
{
    // Other surface types have no pixel memory to read, and a position outside the image has no
    // colour.
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || x < 0 || y < 0 ||
        x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface))
        return std::nullopt;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return std::nullopt;
    // The row offset is in bytes, as the stride is; the pixel index is applied after the cast to
    // 32-bit units.
    const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                         size_t(y) * cairo_image_surface_get_stride(surface))[x];
    // The top byte of an RGB24 pixel is undefined, so it is taken as opaque.
    const unsigned a = format == CAIRO_FORMAT_ARGB32 ? p >> 24 : 255;
    if (a == 0)
        return std::nullopt;
    // Cairo stores colours multiplied by alpha, and this divides it out again: 64 at an alpha of
    // 128 becomes 127. The cap covers a channel larger than its alpha.
    auto channel = [&](int shift) { return static_cast<BYTE>(std::min(255u, ((p >> shift) & 0xFF) * 255 / a)); };
    return RGB(channel(16), channel(8), channel(0));
}

} // namespace

// Compares the glyphs pixel by pixel with the areas where they may appear and hands the findings
// to textcheck; nothing is drawn on the context. It reads the target's pixels as the background of
// the text, so it has to run before the text itself is drawn there.
void CheckLayout(cairo_t* cr, const TextLayout& layout, const cairo_matrix_t& toDevice, const Canvas::TextArea& area,
                 const std::function<bool(int, int)>& inClip, std::optional<COLORREF> colour)
{
    HWND window = textcheck::WindowFor(area.window);
    if (!window)
        return;
    const std::string text = pango_layout_get_text(layout.layout);
    // The glyphs in device pixels, unclipped.
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.layout, &ink, nullptr);
    // All four corners are transformed, because under a rotation any of them can be the outermost.
    double xs[4] = {layout.x + ink.x, layout.x + ink.x + ink.width, layout.x + ink.x, layout.x + ink.x + ink.width};
    double ys[4] = {layout.y + ink.y, layout.y + ink.y, layout.y + ink.y + ink.height, layout.y + ink.y + ink.height};
    for (int i = 0; i < 4; ++i)
        cairo_matrix_transform_point(&toDevice, &xs[i], &ys[i]);
    // Two extra pixels on every side hold antialiased edges and rounding.
    const int left = int(std::floor(*std::min_element(xs, xs + 4))) - 2;
    const int top = int(std::floor(*std::min_element(ys, ys + 4))) - 2;
    const int right = int(std::ceil(*std::max_element(xs, xs + 4))) + 2;
    const int bottom = int(std::ceil(*std::max_element(ys, ys + 4))) + 2;
    // Skips an empty box and one of more than 64 million pixels. The product is taken in double,
    // as it could overflow an int.
    if (right <= left || bottom <= top || (right - left) * double(bottom - top) > 64e6)
        return;
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top));
    {
        ContextPtr m(cairo_create(mask.get()));
        // Moves the top-left device pixel of the box to the mask's origin. It comes before the
        // transform so that the shift is in device pixels, not world units.
        cairo_translate(m.get(), -left, -top);
        cairo_transform(m.get(), &toDevice);
        cairo_move_to(m.get(), layout.x, layout.y);
        pango_cairo_show_layout(m.get(), layout.layout);
    }
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(mask.get());
    // Device pixels to the pixels of the context's target, and back to world
    // units for the layout's own clip.
    cairo_matrix_t toTarget;
    cairo_get_matrix(cr, &toTarget);
    // The target can be shifted against the device. With origins of 150 and 30 the offset is 120,
    // so device column 130 is read from target column 10.
    const int offsetX = int(std::lround(toDevice.x0 - toTarget.x0)), offsetY = int(std::lround(toDevice.y0 - toTarget.y0));
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    cairo_matrix_t toWorld = toDevice;
    // A matrix that flattens the plane has no inverse; the test against the layout's own clip is
    // then left out.
    const bool invertible = cairo_matrix_invert(&toWorld) == CAIRO_STATUS_SUCCESS;
    const unsigned char* bytes = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    const RECT& extent = area.extent;
    // Large text reads at a lower contrast: its em height on the device.
    bool large = false;
    if (const PangoFontDescription* font = pango_layout_get_font_description(layout.layout)) {
        double em = pango_font_description_get_size(font) / double(PANGO_SCALE);
        // A size that is not absolute is in points, so it is converted at 96 pixels to 72 points.
        if (!pango_font_description_get_size_is_absolute(font))
            em *= 96.0 / 72.0;
        // The root of the determinant is the average scale of the matrix and is not affected by
        // rotation: doubling both axes turns an em of 12 into 24.
        em *= std::sqrt(std::abs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
        large = textcheck::LargeText(em, pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD ? FW_BOLD
                                                                                                   : FW_NORMAL);
    }
    // Without a colour the 0 is a mere placeholder, as the probe is then neither fed nor judged.
    textcheck::ContrastProbe contrast(colour.value_or(0), large);
    bool shows = false, cut = false;
    // Starts inside out, so the first glyph pixel sets all four edges.
    RECT glyphs{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            // Pixels less than half covered are antialiasing fringe and do not count.
            if (bytes[size_t(py - top) * stride + (px - left)] < 128)
                continue;
            // Grown before the tests below, so the bounds also cover glyph pixels that turn out to
            // be hidden.
            glyphs = RECT{std::min<LONG>(glyphs.left, px), std::min<LONG>(glyphs.top, py),
                          std::max<LONG>(glyphs.right, px + 1), std::max<LONG>(glyphs.bottom, py + 1)};
            const bool inExtent = px >= extent.left && px < extent.right && py >= extent.top && py < extent.bottom;
            // Outside the paintable rectangles a pixel counts as cut only if it is outside the
            // extent too; within the extent it is passed over without a verdict.
            if (!InRects(area.paintable, px, py)) {
                cut = cut || !inExtent;
                continue;
            }
            bool inRoom = InRects(area.room, px, py) && inClip(px, py);
            if (inRoom && layout.clips && invertible) {
                // The centre of the pixel is taken back to world units, where the clip is still an
                // upright rectangle.
                double wx = px + 0.5, wy = py + 0.5;
                cairo_matrix_transform_point(&toWorld, &wx, &wy);
                inRoom = wx >= layout.clip.X && wx < layout.clip.GetRight() && wy >= layout.clip.Y &&
                         wy < layout.clip.GetBottom();
            }
            if (!inRoom) {
                cut = true;
                continue;
            }
            shows = true;
            if (colour)
                if (std::optional<COLORREF> under = PixelOf(target, px - offsetX, py - offsetY))
                    contrast.Behind(*under);
        }
    }
    // With no visible pixel nothing is reported, even if glyphs were cut.
    if (!shows)
        return;
    RECT room = extent;
    if (layout.clips) {
        double x0 = layout.clip.X, y0 = layout.clip.Y, x1 = layout.clip.GetRight(), y1 = layout.clip.GetBottom();
        cairo_matrix_transform_point(&toDevice, &x0, &y0);
        cairo_matrix_transform_point(&toDevice, &x1, &y1);
        // A mirroring matrix swaps the corners, so the smaller and larger values are sorted out
        // again.
        room = RECT{LONG(std::lround(std::min(x0, x1))), LONG(std::lround(std::min(y0, y1))),
                    LONG(std::lround(std::max(x0, x1))), LONG(std::lround(std::max(y0, y1)))};
    }
    textcheck::NoteText(window, text, glyphs, room, !cut);
    if (colour)
        contrast.Judge(window, text, glyphs);
    // A wrapped line that ends inside a word although it has a space.
    PangoLayoutIter* iter = pango_layout_get_iter(layout.layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const size_t start = size_t(line->start_index), end = start + size_t(line->length);
        // Skips the line that ends the text and an empty first line, as there is no byte on both
        // sides of the break. In this loop, continue still moves the iterator on.
        if (end == 0 || end >= text.size())
            continue;
        const std::string piece = text.substr(start, end - start);
        // A word byte on both sides means that the break splits a word, and a space in the line
        // means that it could have wrapped earlier: "one tw" followed by "o" is recorded, a single
        // overlong word is not.
        if (WordByte(text[end - 1]) && WordByte(text[end]) && piece.find(' ') != std::string::npos)
            textcheck::Record(textcheck::Fault::BrokenWord, window, piece + "|" + text.substr(end, 12), glyphs,
                              "a wrapped line ends inside a word");
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

// Adds the glyph outlines to the context's current path, leaving fill, stroke and the layout's
// clip to the caller.
void LayoutPath(cairo_t* cr, const TextLayout& layout)
{
    cairo_move_to(cr, layout.x, layout.y);
    pango_cairo_layout_path(cr, layout.layout);
}

// Points and types are appended in step, one type for each point, and the vectors are not cleared
// first. The em size is used as it stands, in the units of the rectangle.
Status TextOutline(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& rect, const StringFormat* format, std::vector<PointF>& points,
                   std::vector<BYTE>& types)
{
    if (!string || !family || emSize <= 0)
        return InvalidParameter;
    if (!family->IsAvailable())
        return FontFamilyNotFound;
    TextLayoutPtr layout = LayoutText(string, length, family->Face(), emSize, style, rect, format, true);
    // An unbounded surface: the renderer leaves out glyphs that lie far
    // outside a small surface's extents.
    SurfacePtr unbounded(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
    ContextPtr cr(cairo_create(unbounded.get()));
    LayoutPath(cr.get(), *layout);
    cairo_path_t* path = cairo_copy_path(cr.get());
    // An element is a header followed by its points, and the length counts both: 2 for a line, 4
    // for a curve.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            // A figure start with nothing after it (Cairo moves after each close) is replaced.
            if (!types.empty() && (types.back() & PathPointTypePathTypeMask) == PathPointTypeStart) {
                points.pop_back();
                types.pop_back();
            }
            points.emplace_back(static_cast<REAL>(d[1].point.x), static_cast<REAL>(d[1].point.y));
            types.push_back(PathPointTypeStart);
            break;
        case CAIRO_PATH_LINE_TO:
            points.emplace_back(static_cast<REAL>(d[1].point.x), static_cast<REAL>(d[1].point.y));
            types.push_back(PathPointTypeLine);
            break;
        case CAIRO_PATH_CURVE_TO:
            // Two control points and the end point; the curve starts at the point already stored
            // before them.
            for (int k = 1; k <= 3; ++k) {
                points.emplace_back(static_cast<REAL>(d[k].point.x), static_cast<REAL>(d[k].point.y));
                types.push_back(PathPointTypeBezier);
            }
            break;
        case CAIRO_PATH_CLOSE_PATH:
            // Closing has no point of its own; it is a flag on the last point of the figure.
            if (!types.empty())
                types.back() |= PathPointTypeCloseSubpath;
            break;
        }
    }
    cairo_path_destroy(path);
    // The move that Cairo adds after the last close would leave a figure of a single point, so it
    // is dropped.
    if (!types.empty() && (types.back() & PathPointTypePathTypeMask) == PathPointTypeStart) {
        points.pop_back();
        types.pop_back();
    }
    return Ok;
}

} // namespace Internal

} // namespace Gdiplus
