// Open of an image project of ten 1920 x 1080 picture layers through the
// main window's Open command (its file dialog answered by the dialog
// driver) until the layer pane and the canvas have painted, against the
// document's LoadProject alone (the command's own cost), and LoadProject
// against reading the file's bytes with read() (the floor). Documents made
// by a turn are freed after it, outside the timed region. Wall-clock
// times: the document's loading may use threads of its own.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLayers = 10;

void FreeDocuments()
{
    for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
        delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
    g_arrVidmeldProjMans.RemoveAll();
    g_pCurVidmeldProjMan = nullptr;
}

// Ten opaque full-HD picture layers, saved once.
bool WriteProject(const std::string& path)
{
    CVidmeldProjMan document;
    document.m_nWidth = 1920;
    document.m_nHeight = 1080;
    document.m_crBackground = 0xFFFFFFFF;
    for (int i = 0; i < kLayers; ++i) {
        Gdiplus::Bitmap picture(1920, 1080, PixelFormat32bppARGB);
        Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 20 * i, 100, 255 - 20 * i));
        const std::string name = "Layer " + std::to_string(i);
        LayerDesc layer;
        layer.rectA = RECT{0, 0, 1920, 1080};
        layer.rectB = layer.rectA;
        layer.name = name.c_str();
        layer.data = &picture;
        document.AddLayer(layer);
    }
    return document.SaveProject(path.c_str()) == 0;
}

// What the last turn of each side ended with: the command's and
// LoadProject's layers, the bytes read.
long long g_commandLayers = 0, g_loadedLayers = 0, g_bytesRead = 0;

// One buffer, made and filled by the warm-up turn, for every turn: the floor
// is the reading alone.
double ReadBytes(const std::string& path)
{
    static std::vector<char> buffer;
    buffer.resize(size_t(fs::file_size(path)), 1);
    return paired::Time([&] {
        const int file = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (file >= 0 && done < buffer.size()) {
            const ssize_t n = read(file, buffer.data() + done, buffer.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (file >= 0)
            close(file);
        g_bytesRead = (long long)done;
        benchmark::DoNotOptimize(buffer.data());
    });
}

// The document is freed after the clock stops, as the command's are.
double LoadAlone(const std::string& path)
{
    auto document = std::make_unique<CVidmeldProjMan>();
    const double seconds = paired::Time([&] { benchmark::DoNotOptimize(document->LoadProject(path.c_str())); });
    g_loadedLayers = document->LayerCount();
    document.reset();
    return seconds;
}

void BM_OpenCommand(benchmark::State& state)
{
    // Freed pictures stay in the heap for the next turn: a first touch of
    // fresh pages costs more than the copying on this kind of machine, and
    // which side would get fresh pages depends on the order of the turns.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const fs::path program = fs::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
    if (!module) {
        state.SkipWithError("the English module is missing (build the vidmeld target)");
        return;
    }
    AfxSetResourceHandle(module);
    const fs::path scratch = fs::temp_directory_path() / ("vidmeld-mainmenu-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string path = (scratch / "ten.vmx").string();
    WindowTestDriver driver(1280, 800);
    DialogDriver dialogs(driver);
    {
        CQorEditorApp app;
        app.m_strProgramFolder = program.string().c_str();
        app.m_strTempFolder = scratch.string().c_str();
        app.m_strWindowTitle = "Vidmeld";
        app.m_fnStartEngine = [](const CString&) {};
        driver.SetAutoAdvance(true);
        CQorEditorDlg main(nullptr);
        if (!WriteProject(path) || !main.Create(IDD_QOREDITOR_DIALOG, nullptr)) {
            state.SkipWithError("the project or the main window could not be made");
        } else {
            driver.Pump();
            HWND window = main.GetSafeHwnd();
            const auto command = [&] {
                dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, path).Press(IDOK);
                const double seconds = paired::Time([&] {
                    ::SendMessageA(window, WM_COMMAND, ID_PROJECT_OPEN, 0);
                    for (CWnd* pane : {static_cast<CWnd*>(&main.m_dlgTimeline), static_cast<CWnd*>(&main.m_dlgDrawingObj)})
                        RedrawWindow(pane->GetSafeHwnd(), nullptr, nullptr,
                                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                });
                g_commandLayers = g_pCurVidmeldProjMan ? g_pCurVidmeldProjMan->LayerCount() : 0;
                FreeDocuments();
                return seconds;
            };
            const auto alone = [&] { return LoadAlone(path); };
            // The command and LoadProject both end with the whole document;
            // the read with the whole file.
            if (state.range(0) == 0)
                paired::Report(
                    state, command, alone,
                    [&] { return paired::SameCount(g_commandLayers, g_loadedLayers, "layers"); },
                    paired::Startup::Neither, 5);
            else
                paired::Report(
                    state, alone, [&] { return ReadBytes(path); },
                    [&] {
                        return paired::AllOf({paired::SameCount(g_loadedLayers, kLayers, "layers"),
                                              paired::SameCount(g_bytesRead, (long long)fs::file_size(path),
                                                                "bytes read")});
                    },
                    paired::Startup::Neither, 5);
            main.DestroyWindow();
            main.CleanProjectFolder();
        }
        FreeDocuments();
    }
    fs::remove_all(scratch);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

} // namespace

// Arg 0: the command against LoadProject; arg 1: LoadProject against read().
BENCHMARK(BM_OpenCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
