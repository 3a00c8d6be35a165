// Pango's headers come first: the Windows names of WinGdi.h are macros.
#include <pango/pangocairo.h>

#include "Platform/Gdi/TextEngine.h"

#include "Platform/Gdi/FontMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A font as Pango draws it, with its metrics.
struct PreparedFont {
    PangoFontDescription* description = nullptr;
    bool smooth = true;
    bool underline = false;
    bool strikeOut = false;
    FontMetrics metrics{};
};

// The largest font height drawn, in pixels.
constexpr LONG kMaxPixels = 4096;

// The font map, contexts and prepared fonts of the process. Pango objects
// are not safe to use from two threads at once, so every use holds the
// lock; the state lives as long as the process.
class PangoState {
public:
    PangoState()
    {
        m_map = pango_cairo_font_map_new();
        m_smooth = MakeContext(CAIRO_ANTIALIAS_GRAY);
        m_sharp = MakeContext(CAIRO_ANTIALIAS_NONE);
    }
    PangoState(const PangoState&) = delete;
    PangoState& operator=(const PangoState&) = delete;

    PangoContext* Context(bool smooth) const { return smooth ? m_smooth : m_sharp; }

    static std::string FontKey(const LOGFONTA& lf)
    {
        std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONTA, lfFaceName));
        key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        return key;
    }

    const PreparedFont& Prepare(const LOGFONTA& lf)
    {
        const std::string key = FontKey(lf);
        auto found = m_fonts.find(key);
        if (found != m_fonts.end())
            return found->second;
        PreparedFont font;
        font.smooth = lf.lfQuality != NONANTIALIASED_QUALITY;
        font.underline = lf.lfUnderline != 0;
        font.strikeOut = lf.lfStrikeOut != 0;
        std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        if (!g_utf8_validate(face.data(), static_cast<gssize>(face.size()), nullptr))
            face.clear(); // a damaged name gets the default face
        font.description = pango_font_description_new();
        pango_font_description_set_family(font.description, MapFontFace(face.c_str(), lf.lfPitchAndFamily).c_str());
        int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
        pango_font_description_set_weight(font.description, PangoWeight(weight));
        pango_font_description_set_style(font.description, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // A negative height is the em size; a positive one the cell height
        // (ascent + descent); zero asks for the default cell of 16 pixels.
        // Sizes beyond any screen (damaged settings) are held to kMaxPixels.
        const LONG height = std::clamp<LONG>(lf.lfHeight, -kMaxPixels, kMaxPixels);
        double em;
        if (height < 0) {
            em = -double(height);
        } else {
            const int cell = height == 0 ? 16 : height;
            pango_font_description_set_absolute_size(font.description, 1000.0 * PANGO_SCALE);
            PangoFontMetrics* probe = pango_context_get_metrics(Context(font.smooth), font.description, nullptr);
            const double cellAt1000 =
                double(pango_font_metrics_get_ascent(probe) + pango_font_metrics_get_descent(probe)) / PANGO_SCALE;
            pango_font_metrics_unref(probe);
            em = cellAt1000 > 0 ? cell * 1000.0 / cellAt1000 : cell;
        }
        pango_font_description_set_absolute_size(font.description, em * PANGO_SCALE);
        PangoFontMetrics* m = pango_context_get_metrics(Context(font.smooth), font.description, nullptr);
        FontMetrics& fm = font.metrics;
        fm.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
        fm.descent = height > 0 ? height - fm.ascent : PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
        fm.height = fm.ascent + fm.descent;
        fm.internalLeading = std::max(0, fm.height - int(std::lround(em)));
        fm.externalLeading = std::max(0, PANGO_PIXELS_CEIL(pango_font_metrics_get_height(m)) - fm.height);
        fm.aveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
        pango_font_metrics_unref(m);
        auto inserted = m_fonts.emplace(key, font).first;
        inserted->second.metrics.maxCharWidth = std::max(fm.aveCharWidth, Width(inserted->second, "W", 0));
        return inserted->second;
    }

    // A one-line layout of a text in a prepared font; the caller unrefs it.
    PangoLayout* Layout(const PreparedFont& font, std::string_view text, int charExtra) const
    {
        PangoLayout* layout = pango_layout_new(Context(font.smooth));
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_font_description(layout, font.description);
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
        PangoAttrList* attributes = pango_attr_list_new();
        if (font.underline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeOut)
            pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        if (charExtra)
            pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(charExtra * PANGO_SCALE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
        return layout;
    }

    int Width(const PreparedFont& font, std::string_view text, int charExtra) const
    {
        if (text.empty())
            return 0;
        PangoLayout* layout = Layout(font, text, charExtra);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        return PANGO_PIXELS(logical.width);
    }

    // A run laid out, shaped and rendered once: its advance width and the
    // coverage of its glyphs, relative to the baseline's origin.
    struct ShapedRun {
        int width = 0;
        int left = 0, top = 0, right = 0, bottom = 0; // empty when right <= left or bottom <= top
        int stride = 0;
        std::vector<unsigned char> coverage;
    };

    // The run of a text in a font, from the cache of recent runs. Windows
    // repaint the same labels over and over; the cache holds the most
    // recently used runs, bounded in count and in coverage bytes.
    std::shared_ptr<const ShapedRun> Shape(const LOGFONTA& lf, std::string_view text, int charExtra)
    {
        std::string key = FontKey(lf);
        key.append(reinterpret_cast<const char*>(&charExtra), sizeof(charExtra));
        key.append(text.data(), text.size());
        auto found = m_runs.find(key);
        if (found != m_runs.end()) {
            m_recent.splice(m_recent.begin(), m_recent, found->second);
            return found->second->second;
        }
        const PreparedFont& font = Prepare(lf);
        auto shaped = std::make_shared<ShapedRun>();
        ShapedRun& run = *shaped;
        PangoLayout* layout = Layout(font, text, charExtra);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        run.width = PANGO_PIXELS(logical.width);
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        PangoRectangle ink;
        pango_layout_line_get_pixel_extents(line, &ink, &logical);
        run.left = std::min(ink.x, logical.x);
        run.top = std::min(ink.y, logical.y);
        run.right = std::max(ink.x + ink.width, logical.x + logical.width);
        run.bottom = std::max(ink.y + ink.height, logical.y + logical.height);
        if (run.right > run.left && run.bottom > run.top) {
            cairo_surface_t* mask =
                cairo_image_surface_create(CAIRO_FORMAT_A8, run.right - run.left, run.bottom - run.top);
            cairo_t* cr = cairo_create(mask);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_move_to(cr, -run.left, -run.top);
            pango_cairo_show_layout_line(cr, line);
            cairo_destroy(cr);
            cairo_surface_flush(mask);
            run.stride = cairo_image_surface_get_stride(mask);
            const unsigned char* data = cairo_image_surface_get_data(mask);
            run.coverage.assign(data, data + size_t(run.stride) * (run.bottom - run.top));
            cairo_surface_destroy(mask);
        }
        g_object_unref(layout);
        m_runBytes += run.coverage.size();
        m_recent.emplace_front(key, std::move(shaped));
        m_runs.emplace(std::move(key), m_recent.begin());
        // The newest run always stays, however large.
        while (m_recent.size() > 1 && (m_recent.size() > kMaxRuns || m_runBytes > kMaxRunBytes)) {
            m_runBytes -= m_recent.back().second->coverage.size();
            m_runs.erase(m_recent.back().first);
            m_recent.pop_back();
        }
        return m_recent.front().second;
    }

private:
    PangoContext* MakeContext(cairo_antialias_t antialias)
    {
        PangoContext* context = pango_font_map_create_context(m_map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, antialias);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        return context;
    }

    static constexpr size_t kMaxRuns = 2048;
    static constexpr size_t kMaxRunBytes = size_t(16) << 20;

    PangoFontMap* m_map;
    PangoContext* m_smooth;
    PangoContext* m_sharp;
    std::map<std::string, PreparedFont> m_fonts;
    using Recent = std::list<std::pair<std::string, std::shared_ptr<const ShapedRun>>>;
    Recent m_recent; // most recently used first
    std::unordered_map<std::string, Recent::iterator> m_runs;
    size_t m_runBytes = 0;
};

std::mutex g_lock;

PangoState& State()
{
    static PangoState* state = new PangoState;
    return *state;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// System libraries' own allocations that the leak checker cannot follow,
// which it would report at every exit of the program: fontconfig keeps its
// caches behind encoded pointers; libdbus drops a read buffer of the bus
// connection the display library opens when it starts (it stays open for
// the process). The GDI+ layer links this library, so one list serves
// both.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

FontMetrics MeasureFont(const LOGFONTA& font)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return State().Prepare(font).metrics;
}

int TextWidth(const LOGFONTA& font, std::string_view text, int charExtra)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (text.empty())
        return 0;
    return State().Shape(font, text, charExtra)->width;
}

RunInk InkOfRun(const LOGFONTA& font, std::string_view text, int charExtra)
{
    RunInk ink;
    if (text.empty())
        return ink;
    std::unique_lock<std::mutex> guard(g_lock);
    PangoState& state = State();
    const int ascent = state.Prepare(font).metrics.ascent;
    const std::shared_ptr<const PangoState::ShapedRun> run = state.Shape(font, text, charExtra);
    guard.unlock();
    if (run->right <= run->left || run->bottom <= run->top)
        return ink;
    ink.left = run->left;
    ink.right = run->right;
    ink.top = ascent + run->top;
    ink.bottom = ascent + run->bottom;
    ink.stride = run->stride;
    ink.coverage = run->coverage;
    return ink;
}

void DrawTextRun(DeviceContext& dc, const LOGFONTA& lf, std::string_view text, int x, int y, COLORREF color,
                 const Region& area, int charExtra)
{
    Surface* target = dc.Target();
    if (!target || text.empty() || area.Empty())
        return;
    std::unique_lock<std::mutex> guard(g_lock);
    PangoState& state = State();
    const int ascent = state.Prepare(lf).metrics.ascent;
    // The run stays alive for this call even if the cache lets it go.
    const std::shared_ptr<const PangoState::ShapedRun> run = state.Shape(lf, text, charExtra);
    guard.unlock();
    const int left = run->left, top = run->top, right = run->right, bottom = run->bottom;
    if (right <= left || bottom <= top)
        return;
    const unsigned char* coverage = run->coverage.data();
    const int stride = run->stride;
    const int originX = x + left, originY = y + ascent + top;
    const DWORD solid = target->ColorToRaw(color);
    const int tr = GetRValue(color), tg = GetGValue(color), tb = GetBValue(color);
    const Region box = Region::FromRect(originX, originY, originX + (right - left), originY + (bottom - top));
    auto mix = [](int a, int over, int below) { return (over * a + below * (255 - a) + 127) / 255; };
    if (target->BitCount() == 32) {
        // The raw values of 32-bit pixels read and written in the rows
        // themselves: a colour with a clear fourth byte.
        Region::Combine(area, box, Region::And).ForEachSpan([&](int py, int x0, int x1) {
            const unsigned char* row = coverage + size_t(py - originY) * stride;
            BYTE* pixels = target->Row(py);
            for (int px = x0; px < x1; ++px) {
                const int a = row[px - originX];
                if (a == 0)
                    continue;
                BYTE* p = pixels + size_t(px) * 4;
                if (a == 255) {
                    p[0] = BYTE(solid), p[1] = BYTE(solid >> 8), p[2] = BYTE(solid >> 16), p[3] = 0;
                    continue;
                }
                p[0] = BYTE(mix(a, tb, p[0])), p[1] = BYTE(mix(a, tg, p[1])), p[2] = BYTE(mix(a, tr, p[2])), p[3] = 0;
            }
        });
        return;
    }
    Region::Combine(area, box, Region::And).ForEachSpan([&](int py, int x0, int x1) {
        const unsigned char* row = coverage + size_t(py - originY) * stride;
        for (int px = x0; px < x1; ++px) {
            const int a = row[px - originX];
            if (a == 0)
                continue;
            if (a == 255) {
                target->SetRaw(px, py, solid);
                continue;
            }
            const COLORREF under = target->RawToColor(target->GetRaw(px, py));
            target->SetRaw(px, py,
                           target->ColorToRaw(RGB(mix(a, tr, GetRValue(under)), mix(a, tg, GetGValue(under)),
                                                  mix(a, tb, GetBValue(under)))));
        }
    });
}
