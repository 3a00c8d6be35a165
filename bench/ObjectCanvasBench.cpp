// A full repaint of the object canvas at 1920 x 1080: the grey ground and a
// document of ten layers (six pictures, two shapes, two texts) drawn
// through the document into a picture the size of the canvas and put on a
// 32-bit device context, against Cairo compositing the same six pictures
// and four more of the same sizes, scaled to their places, in one pass.
// Both sides take turns in one run, timed by the thread's CPU clock; the
// median ratio is reported (ours A, Cairo B).
#include "Platform/Afx/AfxGdi.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/DrawingObjDlg.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kLayers = 10;

// Where layer i lies, in percent of the canvas.
void PlaceOf(int i, float* pos)
{
    pos[0] = 4.0f * i;
    pos[1] = 3.0f * i;
    pos[2] = 50.0f;
    pos[3] = 50.0f;
}

// A 960 x 540 picture of its own pattern.
std::unique_ptr<Gdiplus::Bitmap> Picture(int seed)
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(960, 540, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, 960, 540);
    picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < 540; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < 960; ++x)
            row[x] = 0xFF000000u | uint32_t((x * seed) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t(seed * 20);
    }
    picture->UnlockBits(&data);
    return picture;
}

class OurRepaint {
public:
    OurRepaint()
    {
        m_ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0003");
        m_paths.Add("path=\"M0 0;L100 0;L100 75;L40 75;L20 100;L25 75;L0 75Z\"");
        m_document.m_pShapeKindIds = &m_ids;
        m_document.m_pShapePaths = &m_paths;
        m_document.m_nWidth = kWidth;
        m_document.m_nHeight = kHeight;
        for (int i = 0; i < kLayers; ++i) {
            LayerDesc desc;
            std::unique_ptr<Gdiplus::Bitmap> picture;
            CalloutItem shape;
            if (i == 3 || i == 7) {
                shape.record.SetKindIdentifier("7A1C0001_5DE4_4116_B854_BF0950FD0003");
                shape.record.SetU32<156>(0xFF3070F0);
                desc.kind = 1;
                desc.data = &shape;
            } else if (i == 5 || i == 9) {
                desc.kind = 2;
                desc.data = "Callout text";
            } else {
                picture = Picture(i + 1);
                desc.data = picture.get();
            }
            desc.name = "Layer";
            m_document.AddLayer(desc);
            PlaceOf(i, m_document.GetLayer(0)->rcPos);
        }
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_dc.CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc.GetSafeHdc(), m_bitmap);
    }
    ~OurRepaint()
    {
        SelectObject(m_dc.GetSafeHdc(), m_old);
        DeleteObject(m_bitmap);
        g_pCurVidmeldProjMan = nullptr;
    }
    double operator()()
    {
        g_pCurVidmeldProjMan = &m_document;
        const double seconds = paired::CpuTime([&] {
            m_canvas.DrawCanvas(&m_dc, CRect(0, 0, kWidth, kHeight));
            benchmark::DoNotOptimize(m_bits);
        });
        m_layersDrawn = m_document.LayerCount();
        return seconds;
    }
    long long LayersDrawn() const { return m_layersDrawn; }

private:
    long long m_layersDrawn = 0;
    CStringArray m_ids, m_paths;
    CVidmeldProjMan m_document;
    CDrawingObjDlg m_canvas;
    CDC m_dc;
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

class CairoComposite {
public:
    CairoComposite()
    {
        m_target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        for (int i = 0; i < kLayers; ++i) {
            cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 540);
            auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture));
            const int stride = cairo_image_surface_get_stride(picture) / 4;
            for (int y = 0; y < 540; ++y)
                for (int x = 0; x < 960; ++x)
                    pixels[y * stride + x] =
                        0xFF000000u | uint32_t((x * (i + 1)) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t(i * 20);
            cairo_surface_mark_dirty(picture);
            m_pictures.push_back(picture);
        }
    }
    ~CairoComposite()
    {
        for (cairo_surface_t* picture : m_pictures)
            cairo_surface_destroy(picture);
        cairo_surface_destroy(m_target);
    }
    double operator()()
    {
        return paired::CpuTime([&] {
            cairo_t* cr = cairo_create(m_target);
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            cairo_paint(cr);
            for (int i = kLayers - 1; i >= 0; --i) {
                float pos[4];
                PlaceOf(i, pos);
                cairo_save(cr);
                cairo_translate(cr, kWidth * pos[0] / 100, kHeight * pos[1] / 100);
                cairo_scale(cr, kWidth * pos[2] / 100 / 960, kHeight * pos[3] / 100 / 540);
                cairo_set_source_surface(cr, m_pictures[static_cast<size_t>(i)], 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_destroy(cr);
            cairo_surface_flush(m_target);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(m_target));
        });
    }

private:
public:
    long long Pictures() const { return (long long)m_pictures.size(); }

private:
    cairo_surface_t* m_target = nullptr;
    std::vector<cairo_surface_t*> m_pictures;
};

// A: the canvas's full repaint; B: Cairo's one-pass composite.
void BM_CanvasRepaintVsCairoComposite(benchmark::State& state)
{
    OurRepaint ours;
    CairoComposite cairo;
    // As many layers drawn as Cairo composites pictures.
    paired::Report(
        state, std::ref(ours), std::ref(cairo),
        [&] { return paired::SameCount(ours.LayersDrawn(), cairo.Pictures(), "layers"); }, paired::Startup::Neither);
}

BENCHMARK(BM_CanvasRepaintVsCairoComposite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
