// A full repaint of the 1280 x 800 main window with a caption button under
// the cursor (caption band, logo, buttons, titles, strips and every pane),
// against one memset of the window's backing store (1280 x 800 x 4 bytes).
// The main window runs on the virtual clock, so its loader's pauses take
// no time; its templates come from the English language module of the
// program folder beside this benchmark's folder.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kRepaints = 5;

void BM_MainWindowRepaintVsMemset(benchmark::State& state)
{
    const std::filesystem::path program = std::filesystem::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
    if (!module) {
        state.SkipWithError("the English module is missing (build the vidmeld target)");
        return;
    }
    AfxSetResourceHandle(module);
    WindowTestDriver driver(kWidth, kHeight);
    {
        CQorEditorApp app;
        app.m_strProgramFolder = program.string().c_str();
        app.m_strTempFolder = app.m_strProgramFolder + "\\Temp";
        app.m_strWindowTitle = "Vidmeld";
        app.m_fnStartEngine = [](const CString&) {};
        app.LoadSkinImages();
        CQorEditorDlg main(nullptr);
        if (!main.Create(IDD_QOREDITOR_DIALOG, nullptr)) {
            state.SkipWithError("the main window could not be created");
            return;
        }
        driver.Pump();
        HWND window = main.GetSafeHwnd();
        CRect button = main.HitRect(4);
        driver.MoveMouse(window, CPoint(button.left + 8, button.top + 8));
        std::vector<BYTE> store(size_t(kWidth) * kHeight * 4);
        const auto repaint = [&] {
            return paired::CpuTime([&] {
                for (int i = 0; i < kRepaints; ++i)
                    RedrawWindow(window, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            });
        };
        const auto fill = [&] {
            return paired::CpuTime([&] {
                for (int i = 0; i < kRepaints; ++i) {
                    std::memset(store.data(), i, store.size());
                    benchmark::DoNotOptimize(store.data());
                }
            });
        };
        // The repaint covers the whole window the memset fills.
        paired::Report(
            state, repaint, fill,
            [&] {
                CRect client;
                ::GetClientRect(window, &client);
                return paired::SameCount((long long)client.Width() * client.Height() * 4, (long long)store.size(),
                                         "bytes of the window");
            },
            paired::Startup::Neither);
        main.DestroyWindow();
        main.CleanProjectFolder();
    }
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

} // namespace

BENCHMARK(BM_MainWindowRepaintVsMemset)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
