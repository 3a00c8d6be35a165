// A full paint of the timeline pane's clip rows: four video rows of 200
// picture clips each, every clip with its 60 x 60 thumbnail, all in view
// on a 1920 x 260 pane (a shaded rounded box and the thumbnail scaled into
// its square per clip), against Cairo drawing the same boxes with a
// gradient and the same pictures scaled into them. The clips carry no file
// name, so that neither side draws text. The pane's template comes from
// the English language module of the program folder beside this
// benchmark's folder.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 4, kClips = 200, kThumb = 60;
constexpr int kWidth = 1920, kHeight = 260;
constexpr int64_t kClipMs = 600; // 200 clips fill the 120 s in view
constexpr double kPi = 3.14159265358979323846;

// A bare parent window for the pane. It borrows the IDD_PICKCOLOR template, which only has to
// exist in the loaded module.
class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_PICKCOLOR) {}
};

void BM_ClipRowsPaintVsCairo(benchmark::State& state)
{
    // Two parents up from the executable, then bin: a benchmark at build/bench/x looks in
    // build/bin.
    const std::filesystem::path program =
        std::filesystem::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
    if (!module) {
        state.SkipWithError("the English module is missing (build the vidmeld target)");
        return;
    }
    // Both dialogs below take their templates from this module, so the handle has to be set before
    // either Create call.
    AfxSetResourceHandle(module);
    WindowTestDriver driver(kWidth + 100, 800);
    {
        // The inner scope makes the app, project and dialogs go away before the module that holds
        // their resources is unloaded.
        CQorEditorApp app;
        app.m_strProgramFolder = program.string().c_str();
        app.m_strWindowTitle = "Vidmeld";
        // Declared ahead of the pane, which keeps a raw pointer to it, so the manager is destroyed
        // after the pane.
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        TimelineItem* timeline = manager.GetCurrentTimeline();
        // The default tracks go first, so that track indices 0 to 3 are exactly the four video
        // rows.
        timeline->tracks.clear();
        for (int r = 0; r < kRows; ++r)
            manager.InsertTrack(r, kTrackVideo, timeline);
        for (int r = 0; r < kRows; ++r) {
            for (int i = 0; i < kClips; ++i) {
                auto thumb = std::make_unique<Gdiplus::Bitmap>(kThumb, kThumb, PixelFormat32bppARGB);
                // The colour varies with the clip index: clip 0 gets red 40 and blue 200, clip 199
                // red 239 and blue 151. The Cairo pictures repeat this formula, so change both
                // together.
                Gdiplus::Graphics(thumb.get()).Clear(Gdiplus::Color(255, 40 + i % 200, 90, 200 - i % 150));
                ClipItem clip;
                clip.record.SetMediaKind(kMediaImage);
                // Clips lie end to end without gaps: clip 199 starts at 119,400 ms and ends at
                // 120,000 ms.
                clip.record.SetStart(i * kClipMs);
                clip.record.SetDuration(kClipMs);
                clip.thumbnail = std::make_shared<GdiplusClipPicture>(std::move(thumb));
                timeline->tracks[r].clips.push_back(std::move(clip));
            }
        }
        HostDlg host;
        CTimelineDlg pane;
        pane.m_pProjManager = &manager;
        if (!host.Create(IDD_PICKCOLOR, nullptr) || !pane.Create(IDD_TIMELINE, &host)) {
            state.SkipWithError("the pane could not be created");
            return;
        }
        host.MoveWindow(0, 0, kWidth, kHeight);
        pane.MoveWindow(0, 0, kWidth, kHeight);
        host.ShowWindow(SW_SHOW);
        pane.ShowWindow(SW_SHOW);
        pane.RefreshFromProject();
        // Pending window messages are handled here, before the clip rectangles are read and
        // outside the timed part.
        driver.Pump();
        HWND window = pane.GetSafeHwnd();

        // The same boxes and pictures with Cairo.
        std::vector<CRect> boxes;
        std::vector<cairo_surface_t*> pictures;
        for (int r = 0; r < kRows; ++r)
            for (int i = 0; i < kClips; ++i) {
                // The rectangles come from the pane itself, so both sides use the same geometry.
                // The row number passed is the track index plus 2, so track 0 is asked for as row
                // 2.
                boxes.push_back(pane.ClipItemRectAt(r + 2, timeline->tracks[r].clips[i]));
                cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumb, kThumb);
                cairo_t* c = cairo_create(s);
                cairo_set_source_rgb(c, (40 + i % 200) / 255.0, 90 / 255.0, (200 - i % 150) / 255.0);
                cairo_paint(c);
                cairo_destroy(c);
                pictures.push_back(s);
            }
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        const auto paint = [&] {
            // RDW_UPDATENOW makes the paint happen before the call returns. With invalidation
            // alone it would wait for a later message and fall outside the measured time.
            return paired::CpuTime([&] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
        };
        const auto cairo = [&] {
            return paired::CpuTime([&] {
                cairo_t* c = cairo_create(target);
                for (size_t k = 0; k < boxes.size(); ++k) {
                    const CRect& b = boxes[k];
                    // Clip, translation and scale all change per box. Without the save and
                    // restore, the clips would intersect and the offsets add up from one box to
                    // the next.
                    cairo_save(c);
                    const double radius = 2.5;
                    cairo_new_sub_path(c);
                    // Four quarter circles, clockwise from the top right, which cairo_arc joins
                    // with straight edges. The rounded box starts 3 pixels below the rectangle's
                    // top.
                    cairo_arc(c, b.right - radius, b.top + 3 + radius, radius, -kPi / 2, 0);
                    cairo_arc(c, b.right - radius, b.bottom - radius, radius, 0, kPi / 2);
                    cairo_arc(c, b.left + radius, b.bottom - radius, radius, kPi / 2, kPi);
                    cairo_arc(c, b.left + radius, b.top + 3 + radius, radius, kPi, 3 * kPi / 2);
                    cairo_close_path(c);
                    cairo_clip(c);
                    cairo_pattern_t* shade = cairo_pattern_create_linear(0, b.top, 0, b.bottom);
                    cairo_pattern_add_color_stop_rgb(shade, 0, 0.45, 0.45, 0.45);
                    cairo_pattern_add_color_stop_rgb(shade, 0.5, 0.65, 0.65, 0.65);
                    cairo_pattern_add_color_stop_rgb(shade, 1, 0.45, 0.45, 0.45);
                    cairo_set_source(c, shade);
                    // The full rectangle is filled, and the clip trims it to the rounded shape.
                    cairo_rectangle(c, b.left, b.top, b.Width(), b.Height());
                    cairo_fill(c);
                    cairo_pattern_destroy(shade);
                    // The picture is a square 2 pixels shorter than the box: a height of 42 gives
                    // a side of 40 and a scale of 40 / 60. The clip cuts whatever reaches past the
                    // box.
                    const int side = b.Height() - 2;
                    cairo_translate(c, b.left, b.top + 1);
                    cairo_scale(c, double(side) / kThumb, double(side) / kThumb);
                    cairo_set_source_surface(c, pictures[k], 0, 0);
                    // The filter belongs to the source pattern, so it is set after the surface
                    // becomes the source.
                    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
                    cairo_paint(c);
                    cairo_restore(c);
                }
                cairo_destroy(c);
                cairo_surface_flush(target);
                benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
            });
        };
        // Each side draws a box and a picture for every clip of the rows.
        paired::Report(
            state, paint, cairo,
            [&] {
                // Both counts come from lists, the tracks' clips and the boxes built from them: 4
                // x 200 = 800 each.
                long long clips = 0;
                for (int r = 0; r < kRows; ++r)
                    clips += (long long)timeline->tracks[r].clips.size();
                return paired::SameCount(clips, (long long)boxes.size(), "clip boxes");
            },
            paired::Startup::Neither);
        cairo_surface_destroy(target);
        for (cairo_surface_t* s : pictures)
            cairo_surface_destroy(s);
        // The child window goes before its parent, while both dialog objects still exist.
        pane.DestroyWindow();
        host.DestroyWindow();
    }
    // The handle is cleared before the module is freed, so no later resource lookup goes to an
    // unloaded module.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

} // namespace

BENCHMARK(BM_ClipRowsPaintVsCairo)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
