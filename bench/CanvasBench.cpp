// One drag step of the canvas base on a 1280 x 720 picture: the frame of a
// 400 x 300 item turned by 30 degrees, dashed, with its eight handle
// squares, erased at its last place and drawn one pixel further in
// R2_NOTXORPEN, against Cairo stroking the same two frames with dashes and
// CAIRO_OPERATOR_DIFFERENCE, both aliased. Checked in the run: the pixels
// either side changed, within 20 dB of each other. Both sides take turns in one run, timed by the
// thread's CPU clock; the median ratio is reported.
#include "Platform/Afx/AfxGdi.h"
#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kAngle = 30;
// Drag steps per turn.
constexpr int kSteps = 40;

CRect FrameAt(int step) { return CRect(440 + step, 210 + step, 840 + step, 510 + step); }

uint32_t Ground(int x, int y) { return uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x40; }

void Paint(uint32_t* pixels, int stride)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * stride + x] = 0xFF000000u | Ground(x, y);
}

// Where the drawing changed the ground: 255, elsewhere 0 (the two sides'
// raster operations differ; the pixels they touch are compared).
std::string ChangedMask(const uint32_t* pixels, int stride)
{
    std::string mask(size_t(kWidth) * kHeight, '\0');
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((pixels[y * stride + x] & 0xFFFFFF) != Ground(x, y))
                mask[size_t(y) * kWidth + x] = char(255);
    return mask;
}

// The canvas base drawing on a 32-bit DIB section through its own
// DrawRectWithHandles, as its mouse move does.
class OurDragStep {
public:
    OurDragStep() : m_canvas(IDD_EDITPOS_ITEM, nullptr)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        Paint(static_cast<uint32_t*>(m_bits), kWidth);
        m_dc.CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc.GetSafeHdc(), m_bitmap);
        m_canvas.m_bRotationEnabled = TRUE;
    }
    ~OurDragStep()
    {
        SelectObject(m_dc.GetSafeHdc(), m_old);
        DeleteObject(m_bitmap);
    }
    double operator()()
    {
        return paired::CpuTime([&] {
            const int mode = m_dc.SetROP2(R2_NOTXORPEN);
            CRect handles[8];
            for (int step = 1; step <= kSteps; ++step) {
                m_canvas.DrawRectWithHandles(FrameAt(step - 1), handles, kAngle, &m_dc);
                m_canvas.DrawRectWithHandles(FrameAt(step), handles, kAngle, &m_dc);
            }
            m_dc.SetROP2(mode);
            benchmark::DoNotOptimize(m_bits);
        });
    }
    std::string Mask() const { return ChangedMask(static_cast<const uint32_t*>(m_bits), kWidth); }

private:
    CGraphicDesignerBaseDlg m_canvas;
    CDC m_dc;
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Cairo: the same frame and squares turned about the frame's centre,
// stroked one pixel wide, the frame dashed 18 on and 6 off, with the
// difference operator.
class CairoDragStep {
public:
    CairoDragStep()
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        Paint(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface)),
              cairo_image_surface_get_stride(m_surface) / 4);
        cairo_surface_mark_dirty(m_surface);
    }
    ~CairoDragStep() { cairo_surface_destroy(m_surface); }
    double operator()()
    {
        return paired::CpuTime([&] {
            cairo_t* cr = cairo_create(m_surface);
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr, 0, 0, 1);
            cairo_set_line_width(cr, 1);
            // Our device context draws its lines aliased.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            for (int step = 1; step <= kSteps; ++step) {
                Frame(cr, FrameAt(step - 1));
                Frame(cr, FrameAt(step));
            }
            cairo_destroy(cr);
            cairo_surface_flush(m_surface);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(m_surface));
        });
    }
    std::string Mask() const
    {
        return ChangedMask(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_surface)),
                           cairo_image_surface_get_stride(m_surface) / 4);
    }

private:
    static void Frame(cairo_t* cr, const CRect& rect)
    {
        cairo_save(cr);
        const CPoint centre = rect.CenterPoint();
        cairo_translate(cr, centre.x, centre.y);
        cairo_rotate(cr, kAngle * M_PI / 180);
        cairo_translate(cr, -centre.x, -centre.y);
        const double dashes[2] = {18, 6};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_rectangle(cr, rect.left + 0.5, rect.top + 0.5, rect.Width(), rect.Height());
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        CRect handles[8];
        CGraphicDesignerBaseDlg::ComputeHandleRects(rect, handles);
        for (const CRect& h : handles)
            cairo_rectangle(cr, h.left + 0.5, h.top + 0.5, h.Width(), h.Height());
        cairo_stroke(cr);
        cairo_restore(cr);
    }

    cairo_surface_t* m_surface;
};

// A: the canvas base's drag step; B: Cairo's.
void BM_TurnedDragStepVsCairoDifference(benchmark::State& state)
{
    OurDragStep ours;
    CairoDragStep cairo;
    paired::Report(state, std::ref(ours), std::ref(cairo),
                   [&] { return paired::SamePixels(ours.Mask(), cairo.Mask(), 20, "pixels drawn"); },
                   paired::Startup::Neither);
}

BENCHMARK(BM_TurnedDragStepVsCairoDifference)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
