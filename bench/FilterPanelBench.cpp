// The filter page's overhead: Lighten on a 1920 x 1080 image layer from the
// command to the layer's new picture (working copy, worker, result picture,
// hand-over), the engine's Lighten alone on a working copy, and a memcpy of
// the layer's pixels, in the same run. The page's cost is the first less
// the second, compared with the third.
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr UINT kLighten = 32809;

std::unique_ptr<Gdiplus::Bitmap> Picture()
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = static_cast<uint8_t*>(data.Scan0) + y * data.Stride;
        for (int x = 0; x < kWidth; ++x) {
            row[4 * x] = static_cast<uint8_t>(x);
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = static_cast<uint8_t>(x + y);
            row[4 * x + 3] = 255;
        }
    }
    picture->UnlockBits(&data);
    return picture;
}

void BM_PageLighten(benchmark::State& state)
{
    CVidmeldProjMan doc;
    doc.m_nWidth = kWidth;
    doc.m_nHeight = kHeight;
    const auto picture = Picture();
    LayerDesc desc;
    desc.kind = 0;
    desc.name = "Picture";
    desc.data = picture.get();
    doc.AddLayer(desc);
    g_pCurVidmeldProjMan = &doc;
    CImageFilterDlg page;
    for (auto _ : state) {
        page.RunCommand(kLighten);
        page.WaitForWorker(60000);
    }
    g_pCurVidmeldProjMan = nullptr;
}
BENCHMARK(BM_PageLighten)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineLighten(benchmark::State& state)
{
    const auto picture = Picture();
    ImageKit::KitImage work;
    FilterParams params{};
    for (auto _ : state) {
        state.PauseTiming();
        MakeLayerWorkImage(picture.get(), work);
        state.ResumeTiming();
        CXImageManager engine;
        engine.m_pImage = &work;
        engine.m_pParams = &params;
        engine.m_nCommand = kLighten;
        engine.RunFilter();
        engine.m_pImage = nullptr;
    }
}
BENCHMARK(BM_EngineLighten)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyLayerPixels(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLayerPixels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
