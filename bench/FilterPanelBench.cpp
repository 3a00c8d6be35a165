// The filter page's overhead: Lighten on a 1920 x 1080 image layer from the
// command to the layer's new picture (working copy, worker, result picture,
// hand-over) less the engine's Lighten alone on a working copy of the same
// picture, against a memcpy of the layer's pixels. The three take turns in
// one run (page and engine, then the copy; the copy first on odd rounds)
// and the ratio is the median of the rounds' ratios, once by CPU time (the
// whole process for the page, whose worker is another thread) and once by
// the wall clock.
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr UINT kLighten = 32809;

std::unique_ptr<Gdiplus::Bitmap> RampPicture()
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

// The layer's pixels as they stand (the page swaps the picture each time).
std::vector<uint8_t> LayerPixels(ImageLayer* layer)
{
    auto* picture = static_cast<Gdiplus::Bitmap*>(layer->pData);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    std::vector<uint8_t> pixels(static_cast<const uint8_t*>(data.Scan0),
                                static_cast<const uint8_t*>(data.Scan0) + size_t(data.Stride) * kHeight);
    picture->UnlockBits(&data);
    return pixels;
}

// Page less engine against the copy; byCpu picks the clocks.
void PageOverhead(benchmark::State& state, bool byCpu)
{
    CVidmeldProjMan doc;
    doc.m_nWidth = kWidth;
    doc.m_nHeight = kHeight;
    const auto picture = RampPicture();
    LayerDesc desc;
    desc.kind = 0;
    desc.name = "Picture";
    desc.data = picture.get(); // the document keeps a copy
    doc.AddLayer(desc);
    ImageLayer* layer = doc.GetCurrentLayer();
    g_pCurVidmeldProjMan = &doc;
    CImageFilterDlg page;
    FilterParams params{};
    std::vector<double> pages, engines;

    const auto clocked = [byCpu](double (*cpu)(), auto&& call) {
        if (!byCpu)
            return paired::Time(call);
        const double start = cpu();
        call();
        return cpu() - start;
    };
    const auto pageLessEngine = [&] {
        const double pageSeconds = clocked(&paired::ProcessSeconds, [&] {
            page.RunCommand(kLighten);
            page.WaitForWorker(60000);
        });
        ImageKit::KitImage work;
        MakeLayerWorkImage(static_cast<Gdiplus::Bitmap*>(layer->pData), work);
        CXImageManager engine;
        engine.m_pImage = &work;
        engine.m_pParams = &params;
        engine.m_nCommand = kLighten;
        const double engineSeconds = clocked(&paired::ThreadSeconds, [&] { engine.RunFilter(); });
        engine.m_pImage = nullptr;
        pages.push_back(pageSeconds);
        engines.push_back(engineSeconds);
        return pageSeconds - engineSeconds;
    };
    const std::vector<uint8_t> from = LayerPixels(layer);
    std::vector<uint8_t> to(from.size(), 1);
    const auto copy = [&] {
        return clocked(&paired::ThreadSeconds, [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        });
    };
    // The page's new picture as large as the copy.
    const auto check = [&] {
        auto* result = static_cast<Gdiplus::Bitmap*>(doc.GetCurrentLayer()->pData);
        const long long pixels = result ? (long long)result->GetWidth() * result->GetHeight() : 0;
        return paired::SameCount(pixels, (long long)to.size() / 4, "pixels");
    };
    paired::Report(state, pageLessEngine, copy, check, paired::Startup::Neither, 15);
    state.counters["page_ms"] = paired::Median(pages) * 1e3;
    state.counters["engine_ms"] = paired::Median(engines) * 1e3;
    g_pCurVidmeldProjMan = nullptr;
}

void BM_PageOverheadCpu(benchmark::State& state) { PageOverhead(state, true); }
BENCHMARK(BM_PageOverheadCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PageOverheadWall(benchmark::State& state) { PageOverhead(state, false); }
BENCHMARK(BM_PageOverheadWall)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
