// The media library with 10,000 entries (100 folders of 99 files, 5.9 MB
// of records): one file handed to a folder of the page (the entry made,
// and the whole library file written through a temporary file and a
// rename), against a plain write and rename of the same number of bytes
// (and the file's write alone against the same),
// the sides taking turns in one run, each timed by this thread's processor
// time (user and system, so the kernel's copy of the bytes counts); and the page loading that library
// (its time reported). The page's template comes from the English
// language module of the program folder beside this benchmark's folder.
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/Views/MediaLib.h"
#include "Vidmeld/Views/MediaLibraryFile.h"
#include "Vidmeld/res/resource.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 99;

// A folder of this run's files, removed when the run ends.
struct RunFolder {
    std::string path = "/tmp/vidmeld-medialibbench-" + std::to_string(getpid());
    RunFolder() { std::filesystem::create_directories(path); }
    ~RunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::vector<MediaLibItem> TenThousandEntries()
{
    std::vector<MediaLibItem> records;
    for (int f = 0; f < kFolders; ++f) {
        MediaLibItem folder;
        folder.SetIdentifier(NewLibraryIdentifier());
        folder.SetName(("Folder " + std::to_string(f)).c_str());
        folder.SetFolderFlag(1);
        records.push_back(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            MediaLibItem file;
            file.SetIdentifier(NewLibraryIdentifier());
            std::memcpy(file.Bytes() + 32, folder.Bytes(), 32);
            const std::string name = "clip" + std::to_string(f * 1000 + i) + ".png";
            file.SetName(name.c_str());
            file.SetPath(("/home/user/Videos/project/" + name).c_str());
            records.push_back(file);
        }
    }
    return records;
}

// A plain write of the bytes to a new file beside the target, then the
// rename over it.
bool WriteAndRename(const std::string& target, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = target + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written && std::rename(temporary.c_str(), target.c_str()) == 0;
}

class LibraryBench {
public:
    bool Start(benchmark::State& state)
    {
        const std::filesystem::path program = std::filesystem::path(paired::SelfPath()).parent_path().parent_path() / "bin";
        HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
        if (!module) {
            state.SkipWithError("the English module is missing (build the vidmeld target)");
            return false;
        }
        AfxSetResourceHandle(module);
        m_library = CString((m_folder.path + "/Medias.mlb").c_str());
        WriteLibraryFile(m_library, TenThousandEntries());
        m_host.Create(IDD_PICKCOLOR, nullptr);
        m_page.m_pProjManager = &m_manager;
        m_page.m_pPending = &m_pending;
        m_page.m_strLibraryFile = m_library;
        return m_page.Create(IDD_MEDIALIB, &m_host) && m_manager.m_mediaLibItems.size() == kFolders * (kFilesPerFolder + 1);
    }
    ~LibraryBench()
    {
        m_page.DestroyWindow();
        m_host.DestroyWindow();
        delete[] m_pending.text;
    }

    RunFolder m_folder;
    WindowTestDriver m_driver{1280, 800};
    CQorEditorApp m_app;
    CQorProjManager m_manager;
    PendingFileRecord m_pending;
    CDialog m_host{IDD_PICKCOLOR};
    CMediaLib m_page;
    CString m_library;
};

// A: a file handed to the 50th folder (the page adds the entry and writes
// the library file); B: the same number of bytes written and renamed.
void BM_AddOneToTenThousandVsWriteAndRename(benchmark::State& state)
{
    LibraryBench bench;
    if (!bench.Start(state))
        return;
    const std::string plain = bench.m_folder.path + "/plain.bin";
    bool failed = false;
    paired::Report(
        state,
        [&] {
            bench.m_page.m_treeFrame.m_tree.SelectItem(bench.m_page.m_arrTreeItems[50 * (kFilesPerFolder + 1)]);
            FillPendingRecord(&bench.m_pending, 0, "/home/user/Videos/project/added.png");
            return paired::CpuTime([&] {
                failed = failed || bench.m_page.SendMessage(WM_USER + 689, 0, 0) != 1;
            });
        },
        [&] {
            const std::vector<uint8_t> bytes(bench.m_manager.m_mediaLibItems.size() * MediaLibItem::kSize, 7);
            return paired::CpuTime([&] { failed = failed || !WriteAndRename(plain, bytes); });
        },
        [&] {
            // The records' bytes on both sides (the library adds its header).
            return paired::Near(double(std::filesystem::file_size(bench.m_folder.path + "/Medias.mlb")) / 1e3,
                                double(std::filesystem::file_size(plain)) / 1e3, 1, "kB written");
        },
        paired::Startup::Neither, 15);
    state.counters["entries"] = static_cast<double>(bench.m_manager.m_mediaLibItems.size());
    if (failed)
        state.SkipWithError("a write failed");
}

// The library file's part of an add alone: the 10,000 records written
// through the library's writer against the same plain write and rename.
void BM_WriteTenThousandVsWriteAndRename(benchmark::State& state)
{
    RunFolder folder;
    const std::vector<MediaLibItem> records = TenThousandEntries();
    const CString library((folder.path + "/Medias.mlb").c_str());
    const std::string plain = folder.path + "/plain.bin";
    const std::vector<uint8_t> bytes(records.size() * MediaLibItem::kSize, 7);
    bool failed = false;
    paired::Report(
        state, [&] { return paired::CpuTime([&] { failed = failed || !WriteLibraryFile(library, records); }); },
        [&] { return paired::CpuTime([&] { failed = failed || !WriteAndRename(plain, bytes); }); },
        [&] {
            // The records' bytes on both sides (the library adds its header).
            return paired::Near(double(std::filesystem::file_size(folder.path + "/Medias.mlb")) / 1e3,
                                double(std::filesystem::file_size(plain)) / 1e3, 1, "kB written");
        },
        paired::Startup::Neither, 15);
    if (failed)
        state.SkipWithError("a write failed");
}

// The page reading the 10,000-entry library into its list and tree.
void BM_LoadTenThousand(benchmark::State& state)
{
    LibraryBench bench;
    if (!bench.Start(state))
        return;
    for (auto _ : state)
        bench.m_page.LoadLibraryFile();
    state.counters["entries"] = static_cast<double>(bench.m_manager.m_mediaLibItems.size());
}

BENCHMARK(BM_AddOneToTenThousandVsWriteAndRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WriteTenThousandVsWriteAndRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
BENCHMARK_MAIN();
