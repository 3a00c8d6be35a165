// The key-colour preview of the picture-in-picture settings: a 1280 x 720
// main picture and a 1280 x 720 overlay with its key colour made
// transparent, drawn into a 640 x 640 preview, against Cairo drawing both
// pictures scaled without a key.
#include "Vidmeld/Panels/PartsTransparentDlg.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>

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

void BM_PartsTransparentPreview(benchmark::State& state)
{
    auto main = Picture(false), overlay = Picture(true);
    COLORREF key = RGB(0, 0, 0);
    int32_t level = 10;
    const float rect[4] = {20, 20, 60, 60};
    CPartsTransparentDlg page;
    page.m_pKeyColour = &key;
    page.m_pLevel = &level;
    page.m_pRect = rect;
    page.m_pPictureA = main.get();
    page.m_pPictureB = overlay.get();
    Gdiplus::Bitmap target(kPreview, kPreview, PixelFormat32bppARGB);
    for (auto _ : state) {
        Gdiplus::Graphics graphics(&target);
        page.DrawPreview(graphics, CRect(0, 0, kPreview, kPreview));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PartsTransparentPreview)->Unit(benchmark::kMillisecond);

void BM_CairoBothScaledWithoutKey(benchmark::State& state)
{
    cairo_surface_t* main = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* overlay = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    FillStripes(cairo_image_surface_get_data(main), cairo_image_surface_get_stride(main), false);
    FillStripes(cairo_image_surface_get_data(overlay), cairo_image_surface_get_stride(overlay), true);
    cairo_surface_mark_dirty(main);
    cairo_surface_mark_dirty(overlay);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPreview, kPreview);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_save(cr);
        cairo_scale(cr, static_cast<double>(kPreview) / kWidth, static_cast<double>(kPreview) / kHeight);
        cairo_set_source_surface(cr, main, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        const double side = kPreview * 0.6;
        cairo_translate(cr, kPreview * 0.2, kPreview * 0.2);
        cairo_scale(cr, side / kWidth, side / kHeight);
        cairo_set_source_surface(cr, overlay, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(overlay);
    cairo_surface_destroy(main);
}
BENCHMARK(BM_CairoBothScaledWithoutKey)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
