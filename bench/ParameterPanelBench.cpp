// The key-colour preview of the picture-in-picture settings: a 1280 x 720
// main picture and a 1280 x 720 overlay with its key colour made
// transparent, drawn into a 640 x 640 preview, against Cairo drawing both
// pictures scaled without a key: the sides take turns in one run and the
// median of the per-round ratios is reported.
#include "Vidmeld/Panels/PartsTransparentDlg.h"
#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kPreview = 640;

// A striped picture: every other band holds the key colour (black).
void FillStripes(uint8_t* pixels, int stride, bool withKey)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = pixels + y * stride + x * 4;
            const bool key = withKey && (x / 40) % 2 == 0;
            p[0] = key ? 4 : static_cast<uint8_t>(x);
            p[1] = key ? 2 : static_cast<uint8_t>(y);
            p[2] = key ? 6 : 200;
            p[3] = 255;
        }
}

std::unique_ptr<Gdiplus::Bitmap> Picture(bool withKey)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    FillStripes(static_cast<uint8_t*>(data.Scan0), data.Stride, withKey);
    bitmap->UnlockBits(&data);
    return bitmap;
}

// The Cairo side: both pictures scaled with the filter our drawing uses by
// default (bilinear), the overlay at 20 %, 20 %, 60 % x 60 % like the page's
// default placement, no key.
class CairoPreview {
public:
    CairoPreview()
    {
        FillStripes(cairo_image_surface_get_data(m_main), cairo_image_surface_get_stride(m_main), false);
        FillStripes(cairo_image_surface_get_data(m_overlay), cairo_image_surface_get_stride(m_overlay), true);
        cairo_surface_mark_dirty(m_main);
        cairo_surface_mark_dirty(m_overlay);
    }
    ~CairoPreview()
    {
        cairo_surface_destroy(m_target);
        cairo_surface_destroy(m_overlay);
        cairo_surface_destroy(m_main);
    }
    void Draw()
    {
        cairo_t* cr = cairo_create(m_target);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        Paint(cr, m_main, 0, 1.0);
        Paint(cr, m_overlay, kPreview * 0.2, 0.6);
        cairo_destroy(cr);
        cairo_surface_flush(m_target);
    }
    std::string Colours() const
    {
        std::string colours;
        const unsigned char* data = cairo_image_surface_get_data(m_target);
        for (int y = 0; y < kPreview; ++y)
            colours += paired::ColoursOf(data + ptrdiff_t(y) * cairo_image_surface_get_stride(m_target), kPreview);
        return colours;
    }

private:
    static void Paint(cairo_t* cr, cairo_surface_t* picture, double at, double part)
    {
        cairo_save(cr);
        cairo_translate(cr, at, at);
        cairo_scale(cr, kPreview * part / kWidth, kPreview * part / kHeight);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, kWidth, kHeight);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_t* m_main = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* m_overlay = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* m_target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPreview, kPreview);
};

// The page's preview with the key at the given level (0: no key); with
// `rekey` the level moves by one at every draw, as while its slider moves.
class PagePreview {
public:
    explicit PagePreview(int32_t level, bool rekey = false) : m_level(level), m_rekey(rekey)
    {
        m_page.m_pKeyColour = &m_key;
        m_page.m_pLevel = &m_level;
        m_page.m_pRect = m_rect;
        m_page.m_pPictureA = m_main.get();
        m_page.m_pPictureB = m_overlay.get();
    }
    void Draw()
    {
        if (m_rekey)
            m_level = m_level == 10 ? 11 : 10;
        Gdiplus::Graphics graphics(&m_target);
        m_page.DrawPreview(graphics, CRect(0, 0, kPreview, kPreview));
    }
    std::string Colours()
    {
        Gdiplus::BitmapData data;
        Gdiplus::Rect all(0, 0, kPreview, kPreview);
        if (m_target.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
            return {};
        std::string colours;
        for (int y = 0; y < kPreview; ++y)
            colours += paired::ColoursOf(static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride, kPreview);
        m_target.UnlockBits(&data);
        return colours;
    }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_main = Picture(false), m_overlay = Picture(true);
    COLORREF m_key = RGB(0, 0, 0);
    int32_t m_level;
    bool m_rekey;
    const float m_rect[4] = {20, 20, 60, 60};
    CPartsTransparentDlg m_page;
    Gdiplus::Bitmap m_target{kPreview, kPreview, PixelFormat32bppARGB};
};

// Both previews' pixels within 30 dB: a keyed preview against Cairo's
// unkeyed one shows as unlike work.
paired::Likeness SamePreview(PagePreview& page, const CairoPreview& cairo)
{
    return paired::SamePixels(page.Colours(), cairo.Colours(), 30, "preview");
}

// Each turn draws the preview a few times, on this thread's CPU clock.
constexpr int kDrawsPerTurn = 5;

template <class Side>
std::function<double()> Turn(Side& side)
{
    return [&side] {
        return paired::CpuTime([&] {
            for (int i = 0; i < kDrawsPerTurn; ++i)
                side.Draw();
        });
    };
}

// A: the Part-Transparent preview with its key (a repaint); B: Cairo
// without a key.
void BM_KeyedPreviewAgainstCairo(benchmark::State& state)
{
    PagePreview page(10);
    CairoPreview cairo;
    paired::Report(
        state, Turn(page), Turn(cairo), [&] { return SamePreview(page, cairo); }, paired::Startup::Neither, 15);
}
BENCHMARK(BM_KeyedPreviewAgainstCairo)->Iterations(1)->Unit(benchmark::kMillisecond);

// A: the preview while the key's level changes at every draw; B: Cairo.
void BM_RekeyedPreviewAgainstCairo(benchmark::State& state)
{
    PagePreview page(10, true);
    CairoPreview cairo;
    paired::Report(
        state, Turn(page), Turn(cairo), [&] { return SamePreview(page, cairo); }, paired::Startup::Neither, 15);
}
BENCHMARK(BM_RekeyedPreviewAgainstCairo)->Iterations(1)->Unit(benchmark::kMillisecond);

// A: the same preview without a key; B: Cairo: the cost of the drawing
// layer alone.
void BM_PlainPreviewAgainstCairo(benchmark::State& state)
{
    PagePreview page(0);
    CairoPreview cairo;
    paired::Report(
        state, Turn(page), Turn(cairo), [&] { return SamePreview(page, cairo); }, paired::Startup::Neither, 15);
}
BENCHMARK(BM_PlainPreviewAgainstCairo)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
