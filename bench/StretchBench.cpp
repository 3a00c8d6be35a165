// Halving a 1920 x 1080 picture: our StretchBlt (COLORONCOLOR, which drops
// rows and columns, and HALFTONE, which averages) against Cairo's own
// scaler painting the same picture at half size with its nearest and good
// filters.
#include "Platform/Gdi/WinGdi.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void Paint(uint32_t* pixels, int stride)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * stride + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 |
                                     uint32_t((x + y) & 0xFF);
}

HBITMAP NewSection(int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void StretchBltHalving(benchmark::State& state, int mode)
{
    void* sourceBits = nullptr;
    void* targetBits = nullptr;
    HBITMAP source = NewSection(kWidth, kHeight, &sourceBits);
    HBITMAP target = NewSection(kWidth / 2, kHeight / 2, &targetBits);
    Paint(static_cast<uint32_t*>(sourceBits), kWidth);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, target);
    SetStretchBltMode(to, mode);
    for (auto _ : state) {
        StretchBlt(to, 0, 0, kWidth / 2, kHeight / 2, from, 0, 0, kWidth, kHeight, SRCCOPY);
        benchmark::DoNotOptimize(targetBits);
    }
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(source);
    DeleteObject(target);
}

void CairoHalving(benchmark::State& state, cairo_filter_t filter)
{
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    Paint(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source)),
          cairo_image_surface_get_stride(source) / 4);
    cairo_surface_mark_dirty(source);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth / 2, kHeight / 2);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, 0.5, 0.5);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
}

void BM_StretchBltColorOnColor(benchmark::State& state) { StretchBltHalving(state, COLORONCOLOR); }
void BM_StretchBltHalftone(benchmark::State& state) { StretchBltHalving(state, HALFTONE); }
void BM_CairoNearest(benchmark::State& state) { CairoHalving(state, CAIRO_FILTER_NEAREST); }
void BM_CairoGood(benchmark::State& state) { CairoHalving(state, CAIRO_FILTER_GOOD); }

BENCHMARK(BM_StretchBltColorOnColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBltHalftone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoGood)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
