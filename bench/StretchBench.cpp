// Halving a 1920 x 1080 picture: our StretchBlt (COLORONCOLOR, which drops
// rows and columns, and HALFTONE, which averages) against Cairo's own
// scaler painting the same picture at half size with its nearest and good
// filters. Each pair takes turns in one run, timed by the thread's CPU
// clock; the median ratio is reported.
#include "Platform/Gdi/WinGdi.h"

#include "bench/Paired.h"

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

// Both sides halve the same picture `kCalls` times per turn.
constexpr int kCalls = 20;

// Our StretchBlt between two 32-bit DIB sections.
class OurHalving {
public:
    explicit OurHalving(int mode)
    {
        void* sourceBits = nullptr;
        m_source = NewSection(kWidth, kHeight, &sourceBits);
        m_target = NewSection(kWidth / 2, kHeight / 2, &m_targetBits);
        Paint(static_cast<uint32_t*>(sourceBits), kWidth);
        m_from = CreateCompatibleDC(nullptr);
        m_to = CreateCompatibleDC(nullptr);
        m_oldFrom = SelectObject(m_from, m_source);
        m_oldTo = SelectObject(m_to, m_target);
        SetStretchBltMode(m_to, mode);
    }
    ~OurHalving()
    {
        SelectObject(m_from, m_oldFrom);
        SelectObject(m_to, m_oldTo);
        DeleteDC(m_from);
        DeleteDC(m_to);
        DeleteObject(m_source);
        DeleteObject(m_target);
    }
    double operator()()
    {
        return paired::CpuTime([&] {
            for (int i = 0; i < kCalls; ++i) {
                StretchBlt(m_to, 0, 0, kWidth / 2, kHeight / 2, m_from, 0, 0, kWidth, kHeight, SRCCOPY);
                benchmark::DoNotOptimize(m_targetBits);
            }
        });
    }

    // The half-size picture's colours (its DIB section runs top-down, as
    // Cairo's rows).
    std::string Colours() const
    {
        std::string colours;
        for (int y = 0; y < kHeight / 2; ++y)
            colours += paired::ColoursOf(static_cast<const uint8_t*>(m_targetBits) + ptrdiff_t(y) * (kWidth / 2) * 4,
                                         kWidth / 2);
        return colours;
    }

private:
    HBITMAP m_source, m_target;
    void* m_targetBits = nullptr;
    HDC m_from, m_to;
    HGDIOBJ m_oldFrom, m_oldTo;
};

// Cairo painting the picture at half size with one of its filters.
class CairoHalving {
public:
    explicit CairoHalving(cairo_filter_t filter) : m_filter(filter)
    {
        m_source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        Paint(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_source)),
              cairo_image_surface_get_stride(m_source) / 4);
        cairo_surface_mark_dirty(m_source);
        m_target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth / 2, kHeight / 2);
    }
    ~CairoHalving()
    {
        cairo_surface_destroy(m_source);
        cairo_surface_destroy(m_target);
    }
    double operator()()
    {
        return paired::CpuTime([&] {
            for (int i = 0; i < kCalls; ++i) {
                cairo_t* cr = cairo_create(m_target);
                cairo_scale(cr, 0.5, 0.5);
                cairo_set_source_surface(cr, m_source, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), m_filter);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_paint(cr);
                cairo_destroy(cr);
                cairo_surface_flush(m_target);
                benchmark::DoNotOptimize(cairo_image_surface_get_data(m_target));
            }
        });
    }

    std::string Colours() const
    {
        std::string colours;
        const unsigned char* data = cairo_image_surface_get_data(m_target);
        for (int y = 0; y < kHeight / 2; ++y)
            colours += paired::ColoursOf(data + ptrdiff_t(y) * cairo_image_surface_get_stride(m_target), kWidth / 2);
        return colours;
    }

private:
    cairo_filter_t m_filter;
    cairo_surface_t* m_source;
    cairo_surface_t* m_target;
};

// A: our StretchBlt with COLORONCOLOR (drops rows and columns); B: Cairo NEAREST.
void BM_ColorOnColorVsCairoNearest(benchmark::State& state)
{
    OurHalving ours(COLORONCOLOR);
    CairoHalving cairo(CAIRO_FILTER_NEAREST);
    paired::Report(
        state, std::ref(ours), std::ref(cairo),
        [&] { return paired::SamePixels(ours.Colours(), cairo.Colours(), 20, "half picture"); },
        paired::Startup::Neither);
}

// A: our StretchBlt with HALFTONE (averages blocks); B: Cairo GOOD.
void BM_HalftoneVsCairoGood(benchmark::State& state)
{
    OurHalving ours(HALFTONE);
    CairoHalving cairo(CAIRO_FILTER_GOOD);
    paired::Report(
        state, std::ref(ours), std::ref(cairo),
        [&] { return paired::SamePixels(ours.Colours(), cairo.Colours(), 30, "half picture"); },
        paired::Startup::Neither);
}

BENCHMARK(BM_ColorOnColorVsCairoNearest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HalftoneVsCairoGood)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
