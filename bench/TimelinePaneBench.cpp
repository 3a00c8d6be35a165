// A full paint of the 200 x 730 timeline pane over an image document of 10
// and of 100 layers of 1920 x 1080 (every paint draws each layer's
// thumbnail), against Cairo scaling the same pictures to 36 x 36 with the
// good filter. The document keeps its scaled thumbnails; the second argument
// 1 marks every layer changed before each paint, so that the pane scales
// every picture again (a first paint). The pane's templates come from the English language module
// of the program folder beside this benchmark's folder.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kPictureWidth = 1920, kPictureHeight = 1080, kThumb = 36;

class HostDlg : public CDialog {
public:
  HostDlg() : CDialog(IDD_PICKCOLOR) {}
};

void BM_TimelinePanePaintVsCairoScale(benchmark::State &state) {
  const int layers = static_cast<int>(state.range(0));
  const bool changed = state.range(1) != 0;
  const std::filesystem::path program =
      std::filesystem::path(paired::SelfPath()).parent_path().parent_path() /
      "bin";
  HMODULE module = LoadLibraryExA(
      (program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
  if (!module) {
    state.SkipWithError(
        "the English module is missing (build the vidmeld target)");
    return;
  }
  AfxSetResourceHandle(module);
  WindowTestDriver driver(1280, 800);
  {
    CQorEditorApp app;
    app.m_strProgramFolder = program.string().c_str();
    app.m_strWindowTitle = "Vidmeld";
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    CVidmeldProjMan doc;
    Gdiplus::Bitmap picture(kPictureWidth, kPictureHeight,
                            PixelFormat32bppARGB);
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 90, 140, 200));
    for (int i = 0; i < layers; ++i) {
      LayerDesc desc;
      desc.name = "Layer";
      desc.data = &picture;
      doc.AddLayer(desc);
    }
    g_pCurVidmeldProjMan = &doc;
    HostDlg host;
    CTimelineDlg pane;
    pane.m_pProjManager = &manager;
    if (!host.Create(IDD_PICKCOLOR, nullptr) ||
        !pane.Create(IDD_TIMELINE, &host)) {
      state.SkipWithError("the pane could not be created");
      return;
    }
    host.MoveWindow(0, 0, 200, 730);
    pane.MoveWindow(0, 0, 200, 730);
    host.ShowWindow(SW_SHOW);
    pane.ShowWindow(SW_SHOW);
    driver.Pump();
    HWND window = pane.GetSafeHwnd();

    // The same pictures as Cairo surfaces, scaled to 36 x 36.
    std::vector<cairo_surface_t *> sources;
    for (int i = 0; i < layers; ++i) {
      cairo_surface_t *s = cairo_image_surface_create(
          CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
      cairo_t *c = cairo_create(s);
      cairo_set_source_rgb(c, 200 / 255.0, 140 / 255.0, 90 / 255.0);
      cairo_paint(c);
      cairo_destroy(c);
      sources.push_back(s);
    }
    cairo_surface_t *thumb =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumb, kThumb);
    const auto paint = [&] {
      if (changed)
        for (int i = 0; i < doc.LayerCount(); ++i)
          doc.LayerChanged(doc.GetLayer(i));
      return paired::CpuTime([&] {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      });
    };
    const auto scale = [&] {
      return paired::CpuTime([&] {
        for (cairo_surface_t *s : sources) {
          cairo_t *c = cairo_create(thumb);
          cairo_scale(c, double(kThumb) / kPictureWidth,
                      double(kThumb) / kPictureHeight);
          cairo_set_source_surface(c, s, 0, 0);
          cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
          cairo_paint(c);
          cairo_destroy(c);
        }
        cairo_surface_flush(thumb);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(thumb));
      });
    };
    // A thumbnail for every layer on both sides.
    paired::Report(
        state, paint, scale,
        [&] { return paired::SameCount(doc.LayerCount(), (long long)sources.size(), "thumbnails"); },
        paired::Startup::Neither);
    cairo_surface_destroy(thumb);
    for (cairo_surface_t *s : sources)
      cairo_surface_destroy(s);
    pane.DestroyWindow();
    host.DestroyWindow();
    g_pCurVidmeldProjMan = nullptr;
  }
  AfxSetResourceHandle(nullptr);
  FreeLibrary(module);
}

} // namespace

BENCHMARK(BM_TimelinePanePaintVsCairoScale)
    ->ArgNames({"layers", "changed"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
