// The GDI+ layer's drawing on an opaque 1280 x 720 32bppARGB frame, each
// call against the same drawing done with Cairo directly on a premultiplied
// surface (the least our layer can cost, since Cairo draws for it):
// clearing, a filled rectangle, a picture drawn at its place, stretched,
// turned, the thumbnail and the high-quality resize of a frame, and many
// small strokes (as shapes and captions draw their outlines).
// Ratio = our side / Cairo directly (median of interleaved rounds).
// Checked in the run: both targets within 30 dB.
//
//   GdiPlusBench --benchmark_filter=Rotate
#include "Platform/GdiPlus/GdiPlus.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Gdiplus;

// Several cases below write numbers that follow from this size instead of deriving them, such as
// 640, 360 for the centre and 2560 x 1440 for the doubled picture, so a change here has to be
// carried into them.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One routine fills both libraries' pixels, so both sides start from the same bytes. Alpha is 255
// throughout, which makes straight and premultiplied colour identical. The casts keep the low
// eight bits: at x = 100 the first byte is 300 - 256 = 44.
void FillPixels(BYTE* first, int stride)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = first + size_t(y) * stride + size_t(x) * 4;
            p[0] = BYTE(x * 3), p[1] = BYTE(y * 2), p[2] = BYTE(x ^ y), p[3] = 255;
        }
}

std::unique_ptr<Bitmap> Frame()
{
    auto frame = std::make_unique<Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    BitmapData data;
    Rect all(0, 0, kWidth, kHeight);
    frame->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data);
    FillPixels(static_cast<BYTE*>(data.Scan0), data.Stride);
    frame->UnlockBits(&data);
    return frame;
}

cairo_surface_t* CairoFrame()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    FillPixels(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
    // Cairo has to be told that its pixels were written behind its back, or it may go on using
    // what it knew of the surface before. The caller owns the returned surface.
    cairo_surface_mark_dirty(s);
    return s;
}

// One operation on both sides: `ours` draws with a graphics on the target
// frame from the source frame, `direct` with a Cairo context on the target
// surface from the source surface.
struct Case {
    // Called once a turn, always on the same target, so whatever it draws stays there for the next
    // turn.
    std::function<void(Bitmap& target, Bitmap& source)> ours;
    // Gets a new context each turn, so a transform, operator or source set here doesn't leak into
    // the next one; the surface beneath it does persist.
    std::function<void(cairo_t* cr, cairo_surface_t* source)> direct;
    double minDb = 30; // the two targets' likeness asked
};

// Runs one case: frames and surfaces are made once, outside the clocks, and the targets aren't
// reset between turns. A translucent drawing therefore builds up: red 200 at alpha 128 over 0
// gives about 100 after one turn and 150 after two.
void Run(benchmark::State& state, const Case& c)
{
    auto target = Frame(), source = Frame();
    cairo_surface_t* cairoTarget = CairoFrame();
    cairo_surface_t* cairoSource = CairoFrame();
    auto ours = [&] { return paired::CpuTime([&] { c.ours(*target, *source); }); };
    auto direct = [&] {
        return paired::CpuTime([&] {
            // Making and destroying the context is timed on purpose, as the counterpart of the
            // Graphics that each `ours` makes within its own timed call.
            cairo_t* cr = cairo_create(cairoTarget);
            c.direct(cr, cairoSource);
            cairo_destroy(cr);
            // Finishes any pending drawing while the clock still runs, and leaves the surface's
            // bytes ready for the check to read directly.
            cairo_surface_flush(cairoTarget);
        });
    };
    // Both targets' colours after the last turn.
    const auto check = [&] {
        BitmapData data;
        Rect all(0, 0, kWidth, kHeight);
        std::string mine, cairo;
        if (target->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) == Ok) {
            // Rows are gathered one at a time because a stride may be wider than the 1280 * 4
            // bytes of pixels. If the lock fails, this string stays empty.
            for (int y = 0; y < kHeight; ++y)
                mine += paired::ColoursOf(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, kWidth);
            target->UnlockBits(&data);
        }
        const unsigned char* bytes = cairo_image_surface_get_data(cairoTarget);
        for (int y = 0; y < kHeight; ++y)
            cairo += paired::ColoursOf(bytes + ptrdiff_t(y) * cairo_image_surface_get_stride(cairoTarget), kWidth);
        return paired::SamePixels(mine, cairo, c.minDb, "frame");
    };
    paired::Report(state, ours, direct, check, paired::Startup::Neither, 9);
    // The callbacks hold these surfaces by reference, so they may go only once Report has
    // returned.
    cairo_surface_destroy(cairoTarget);
    cairo_surface_destroy(cairoSource);
}

// Call this after the context's transform is set: Cairo ties a source to the user space in force
// when it is set. Filter and extend come after the source, since setting a surface makes a new
// pattern with default values. Padding repeats the edge pixels, so that edges don't blend with
// transparency, but it also makes the source endless; scaled or turned drawings bound it with a
// rectangle where needed.
void SourcePattern(cairo_t* cr, cairo_surface_t* source, cairo_filter_t filter)
{
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
}

void BM_Clear(benchmark::State& state)
{
    Run(state, {[](Bitmap& t, Bitmap&) { Graphics(&t).Clear(Color(0xFF000000)); },
                [](cairo_t* cr, cairo_surface_t*) {
                    // Replaces the pixels, as Clear does, where the default operator would blend
                    // over them.
                    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                    cairo_set_source_rgba(cr, 0, 0, 0, 1);
                    cairo_paint(cr);
                }});
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FillTranslucent(benchmark::State& state)
{
    Run(state, {[](Bitmap& t, Bitmap&) {
                    // Alpha comes first here and last in Cairo, which takes unpremultiplied parts
                    // from 0 to 1: 128 becomes about 0.502.
                    SolidBrush b(Color(128, 200, 40, 10));
                    Graphics(&t).FillRectangle(&b, 100, 50, 1000, 600);
                },
                [](cairo_t* cr, cairo_surface_t*) {
                    cairo_set_source_rgba(cr, 200 / 255.0, 40 / 255.0, 10 / 255.0, 128 / 255.0);
                    cairo_rectangle(cr, 100, 50, 1000, 600);
                    cairo_fill(cr);
                }});
}
BENCHMARK(BM_FillTranslucent)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawAtPlace(benchmark::State& state)
{
    Run(state, {[](Bitmap& t, Bitmap& s) { Graphics(&t).DrawImage(&s, 0, 0); },
                [](cairo_t* cr, cairo_surface_t* s) {
                    SourcePattern(cr, s, CAIRO_FILTER_BILINEAR);
                    cairo_paint(cr);
                }});
}
BENCHMARK(BM_DrawAtPlace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawStretched(benchmark::State& state)
{
    // Twice the size and shifted by half a frame, so the source's middle, x 320 to 960 and y 180
    // to 540, fills the target.
    Run(state, {[](Bitmap& t, Bitmap& s) { Graphics(&t).DrawImage(&s, -640, -360, 2560, 1440); },
                [](cairo_t* cr, cairo_surface_t* s) {
                    // Translating before scaling keeps the offset in target pixels; the other way
                    // round it would be doubled to -1280, -720.
                    cairo_translate(cr, -640, -360);
                    cairo_scale(cr, 2, 2);
                    SourcePattern(cr, s, CAIRO_FILTER_BILINEAR);
                    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                    cairo_fill(cr);
                }});
}
BENCHMARK(BM_DrawStretched)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawRotated(benchmark::State& state)
{
    Run(state, {[](Bitmap& t, Bitmap& s) {
                    Graphics g(&t);
                    Matrix m;
                    m.RotateAt(30, PointF(640, 360));
                    g.SetTransform(&m);
                    g.DrawImage(&s, 0, 0);
                },
                [](cairo_t* cr, cairo_surface_t* s) {
                    // These act on a point from last to first: the centre moves to the origin, the
                    // picture turns by 30 degrees, and the centre moves back, as RotateAt does.
                    cairo_translate(cr, 640, 360);
                    cairo_rotate(cr, M_PI / 6);
                    cairo_translate(cr, -640, -360);
                    SourcePattern(cr, s, CAIRO_FILTER_BILINEAR);
                    // Without this bound the padded source would also colour the corners that the
                    // turned picture leaves uncovered.
                    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                    cairo_fill(cr);
                }});
}
BENCHMARK(BM_DrawRotated)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Thumbnail(benchmark::State& state)
{
    // The caller owns the thumbnail, so its release is timed too, like the Cairo surface's below.
    Run(state, {[](Bitmap&, Bitmap& s) { delete s.GetThumbnailImage(160, 120); },
                [](cairo_t*, cairo_surface_t* s) {
                    cairo_surface_t* thumb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
                    cairo_t* cr = cairo_create(thumb);
                    // The factors differ, 0.125 across and about 0.167 down, so the picture is
                    // squeezed to fill the thumbnail.
                    cairo_scale(cr, 160.0 / kWidth, 120.0 / kHeight);
                    SourcePattern(cr, s, CAIRO_FILTER_GOOD);
                    cairo_paint(cr);
                    cairo_destroy(cr);
                    cairo_surface_destroy(thumb);
                }});
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResizeBest(benchmark::State& state)
{
    Run(state, {[](Bitmap&, Bitmap& s) {
                    Bitmap resized(960, 480, PixelFormat32bppARGB);
                    Graphics g(&resized);
                    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
                    g.DrawImage(&s, Rect(0, 0, 960, 480));
                },
                [](cairo_t*, cairo_surface_t* s) {
                    cairo_surface_t* resized = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 480);
                    cairo_t* cr = cairo_create(resized);
                    cairo_scale(cr, 960.0 / kWidth, 480.0 / kHeight);
                    SourcePattern(cr, s, CAIRO_FILTER_BEST);
                    // Given in source units: 1280 * 0.75 is the full 960 of the result.
                    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                    cairo_fill(cr);
                    cairo_destroy(cr);
                    cairo_surface_destroy(resized);
                }});
}
BENCHMARK(BM_ResizeBest)->Unit(benchmark::kMillisecond)->Iterations(1);

// 200 short lines of width 2 across the frame, one call each.
void BM_ManyStrokes(benchmark::State& state)
{
    // Gives both sides the same lines. Starts lie in x 100 to 1099 and y 60 to 619, and ends at
    // most 40 away on either axis, so all stay inside the frame. The y offset is never 0, so no
    // line has zero length. For i = 4 the line runs from (248, 272) to (248, 254).
    auto end = [](int i, double& x0, double& y0, double& x1, double& y1) {
        x0 = 100 + (i * 37) % 1000, y0 = 60 + (i * 53) % 560;
        x1 = x0 + 40 - (i % 7) * 10, y1 = y0 + 30 - (i % 5) * 12;
    };
    Run(state, {[&](Bitmap& t, Bitmap&) {
                    Graphics g(&t);
                    Pen pen(Color(255, 255, 0, 0), 2);
                    for (int i = 0; i < 200; ++i) {
                        double x0, y0, x1, y1;
                        end(i, x0, y0, x1, y1);
                        g.DrawLine(&pen, REAL(x0), REAL(y0), REAL(x1), REAL(y1));
                    }
                },
                [&](cairo_t* cr, cairo_surface_t*) {
                    // Matches the Graphics above, which keeps its default of no smoothing.
                    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                    cairo_set_line_width(cr, 2);
                    cairo_set_source_rgba(cr, 1, 0, 0, 1);
                    for (int i = 0; i < 200; ++i) {
                        double x0, y0, x1, y1;
                        end(i, x0, y0, x1, y1);
                        // GDI+ by default puts whole coordinates at pixel centres, Cairo at pixel
                        // corners; the half pixel lines the two up.
                        cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
                        cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
                        cairo_stroke(cr);
                    }
                }});
}
BENCHMARK(BM_ManyStrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
