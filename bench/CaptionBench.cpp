// Captions and callout shapes on a 1280 x 720 frame, each against the
// library our drawing layer stands on:
// - DrawTextEffect of a two-line caption with a style (gradient fill, drop
//   shadow, gradient outline) and an outline, against the same text laid out
//   with PangoCairo, turned into a path, filled (shadow, gradient) and
//   stroked (outline, gradient outline) directly;
// - DrawSvgShape of a 40-command shape (lines, curves, relative moves) with
//   a border and a fill, against the same segments stroked one by one and
//   the path filled directly with Cairo.
// Ratio = our side / the direct side (median of interleaved rounds).
// Checked in the run: both sides covered about the same area.
#include "Vidmeld/Effects/SvgManager.h"
#include "Vidmeld/Effects/TextEffectManager.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kCalls = 20;
const char* kFirstLine = "Captions drawn from their text records";
const char* kSecondLine = "with a style, a shadow and an outline";

std::unique_ptr<Gdiplus::Bitmap> Frame()
{
    auto frame = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics g(frame.get());
    g.Clear(Gdiplus::Color(0xFF305070));
    return frame;
}

// Thousands of pixels a drawing covered: on our frame those changed from
// its ground, on Cairo's surface (transparent at first) those with any
// alpha.
double OurCoverage(Gdiplus::Bitmap* frame)
{
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    if (frame->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return 0;
    long long covered = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < kWidth; ++x)
            covered += row[x] != 0xFF305070u;
    }
    frame->UnlockBits(&data);
    return double(covered) / 1e3;
}

double CairoCoverage(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    long long covered = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int x = 0; x < kWidth; ++x)
            covered += (row[x] >> 24) != 0;
    }
    return double(covered) / 1e3;
}

// Both sides covered about the same area (within a quarter): the same
// drawing, rasterised by two libraries.
paired::Likeness SameCoverage(double ours, double theirs)
{
    return paired::Near(ours, theirs, 0.25 * std::max(ours, theirs), "thousand pixels covered");
}

TextStyle Gold()
{
    TextStyle s;
    s.fillAlpha = 255;
    s.fillTop = 0x00FFFF;
    s.fillBottom = 0x0060C0;
    s.shadowOffset = 3;
    s.shadowAlpha = 160;
    s.outlineWidth = 2;
    s.outlineTop = 0xFFFFFFFF;
    s.outlineBottom = 0xFF804000;
    return s;
}

double OursCaption(TextEffectItem& item, Gdiplus::Bitmap* frame)
{
    return paired::CpuTime([&] {
        Gdiplus::Image* target = frame;
        for (int i = 0; i < kCalls; ++i)
            DrawTextEffect(nullptr, CRect(0, 0, kWidth, kHeight), &target, item);
    });
}

// The same drawing straight on PangoCairo: layout in the band, path,
// clip, shadow, gradient fill, outline, gradient outline.
double DirectCaption(cairo_surface_t* surface, const std::string& text)
{
    const double x = kWidth * 0.1, y = kHeight * 0.7, w = kWidth * 0.8, h = kHeight * 0.2;
    return paired::CpuTime([&] {
        for (int i = 0; i < kCalls; ++i) {
            cairo_t* cr = cairo_create(surface);
            cairo_rectangle(cr, x, y, w, h);
            cairo_clip(cr);
            PangoLayout* layout = pango_cairo_create_layout(cr);
            PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
            pango_font_description_set_absolute_size(font, 40 * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            pango_layout_set_width(layout, int((w - 2 * 40 / 6.0) * PANGO_SCALE));
            pango_layout_set_text(layout, text.c_str(), -1);
            int lw, lh;
            pango_layout_get_pixel_size(layout, &lw, &lh);
            cairo_move_to(cr, x + 40 / 6.0, y + (h - lh) / 2);
            pango_cairo_layout_path(cr, layout);
            cairo_path_t* path = cairo_copy_path(cr);
            cairo_new_path(cr);
            // Shadow.
            cairo_save(cr);
            cairo_translate(cr, 3, 3);
            cairo_append_path(cr, path);
            cairo_set_source_rgba(cr, 0, 0, 0, 160 / 255.0);
            cairo_fill(cr);
            cairo_restore(cr);
            // Gradient fill and outline.
            cairo_append_path(cr, path);
            cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
            cairo_pattern_add_color_stop_rgba(fill, 0, 1, 1, 0, 1);
            cairo_pattern_add_color_stop_rgba(fill, 1, 0.75, 0.38, 0, 1);
            cairo_set_source(cr, fill);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(fill);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_set_line_width(cr, 2);
            cairo_stroke_preserve(cr);
            cairo_pattern_t* edge = cairo_pattern_create_linear(0, y, 0, y + h);
            cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 1);
            cairo_pattern_add_color_stop_rgba(edge, 1, 0.5, 0.25, 0, 1);
            cairo_set_source(cr, edge);
            cairo_stroke(cr);
            cairo_pattern_destroy(edge);
            cairo_path_destroy(path);
            g_object_unref(layout);
            cairo_destroy(cr);
        }
        cairo_surface_flush(surface);
    });
}

void BM_DrawTextEffect(benchmark::State& state)
{
    auto frame = Frame();
    const TextStyle style = Gold();
    TextEffectItem item;
    item.text = CString(kFirstLine) + "\n" + kSecondLine;
    item.record.SetFontFace("Liberation Sans");
    item.record.SetFontHeight(40);
    item.record.SetRect({10, 70, 80, 20});
    item.record.SetFillColour(0xFFFFFF);
    item.record.SetOutlineColour(0xFFFFFF);
    item.record.SetOutlineWidth(2);
    item.record.SetBackgroundTransparency(100);
    item.record.SetBackgroundColour(-1);
    item.style = &style;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    std::string text = kFirstLine;
    text.append("\n").append(kSecondLine);
    paired::Report(
        state, [&] { return OursCaption(item, frame.get()); }, [&] { return DirectCaption(surface, text); },
        [&] { return SameCoverage(OurCoverage(frame.get()), CairoCoverage(surface)); }, paired::Startup::Neither);
    // How much of the frame the caption covers (a check that both sides draw).
    auto clean = Frame();
    Gdiplus::Image* target = clean.get();
    DrawTextEffect(nullptr, CRect(0, 0, kWidth, kHeight), &target, item);
    int changed = 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
            Gdiplus::Color c;
            clean->GetPixel(x, y, &c);
            changed += c.GetValue() != 0xFF305070;
        }
    state.counters["changed_quarter_pixels"] = changed;
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawTextEffect)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 40-command outline: a move, then lines, relative lines, horizontal and
// vertical lines and cubic curves around a rounded star.
std::string FortyCommands()
{
    std::string data = "M50 0";
    for (int i = 0; i < 39; ++i) {
        const int k = i % 4;
        const int x = 50 + ((i * 37) % 50) - 25, y = (i * 53) % 100;
        if (k == 0)
            data += ";L" + std::to_string(x) + " " + std::to_string(y);
        else if (k == 1)
            data += ";l" + std::to_string((i % 7) - 3) + " " + std::to_string((i % 5) - 2);
        else if (k == 2)
            data += ";C" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(100 - x) + " " +
                    std::to_string(y / 2) + " " + std::to_string((x + 30) % 100) + " " + std::to_string(100 - y);
        else
            data += ";H" + std::to_string((x * 3) % 100);
    }
    return data + "Z";
}

double OursShape(const std::string& data, Gdiplus::Bitmap* frame)
{
    SvgShapeStyle style;
    style.borderWidth = 2;
    style.borderColour = 0x0000FF;
    style.fillColour1 = 0xFFC080;
    const Gdiplus::RectF destination(100, 60, 1080, 600);
    const CString text(data.c_str());
    return paired::CpuTime([&] {
        for (int i = 0; i < kCalls; ++i) {
            std::vector<POINT> points;
            Gdiplus::RectF bounds;
            DrawSvgShape(nullptr, destination, &bounds, 0, text, style, &points, frame);
        }
    });
}

// Segment p of the outline (a line, or a Bézier of three points) onto the
// Cairo path; the index of the next segment.
size_t AddSegment(cairo_t* cr, const std::vector<POINT>& outline, const std::vector<BYTE>& types, size_t p)
{
    if ((types[p] & 0x07) == 3 && p + 2 < outline.size()) {
        cairo_curve_to(cr, outline[p].x, outline[p].y, outline[p + 1].x, outline[p + 1].y, outline[p + 2].x,
                       outline[p + 2].y);
        return p + 3;
    }
    cairo_line_to(cr, outline[p].x, outline[p].y);
    return p + 1;
}

double DirectShape(cairo_surface_t* surface, const std::vector<POINT>& outline, const std::vector<BYTE>& types)
{
    return paired::CpuTime([&] {
        for (int i = 0; i < kCalls; ++i) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_line_width(cr, 2);
            cairo_set_source_rgba(cr, 1, 0, 0, 1);
            // Every segment stroked on its own, as the border is drawn.
            for (size_t p = 1; p < outline.size();) {
                cairo_move_to(cr, outline[p - 1].x, outline[p - 1].y);
                p = AddSegment(cr, outline, types, p);
                cairo_stroke(cr);
            }
            // Then the whole path filled.
            cairo_move_to(cr, outline[0].x, outline[0].y);
            for (size_t p = 1; p < outline.size();)
                p = AddSegment(cr, outline, types, p);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_set_source_rgba(cr, 0.5, 0.75, 1, 1);
            cairo_fill(cr);
            cairo_destroy(cr);
        }
        cairo_surface_flush(surface);
    });
}

void BM_DrawSvgShape(benchmark::State& state)
{
    auto frame = Frame();
    const std::string data = FortyCommands();
    // The outline's points and kinds, taken from one drawing.
    SvgShapeStyle style;
    std::vector<POINT> outline;
    Gdiplus::RectF bounds;
    DrawSvgShape(nullptr, Gdiplus::RectF(100, 60, 1080, 600), &bounds, 0, data.c_str(), style, &outline,
                 frame.get());
    // Kinds: the commands in order (L, l, C, H), one Bézier of three points.
    std::vector<BYTE> types(outline.size(), 1);
    {
        size_t p = 1;
        for (int i = 0; i < 39 && p < outline.size(); ++i) {
            if (i % 4 == 2) {
                for (int k = 0; k < 3 && p < outline.size(); ++k)
                    types[p++] = 3;
            } else {
                ++p;
            }
        }
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    paired::Report(
        state, [&] { return OursShape(data, frame.get()); }, [&] { return DirectShape(surface, outline, types); },
        [&] { return SameCoverage(OurCoverage(frame.get()), CairoCoverage(surface)); }, paired::Startup::Neither);
    state.counters["commands"] = 40;
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawSvgShape)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
