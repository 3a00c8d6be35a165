// The output wizard's profile loading: the device page reading two
// enciphered profile files of 40 profiles each (deciphered in memory,
// parsed, the first profile shown in its eight combos) against pugixml
// loading the same plain documents from their files alone. Both sides
// read a file from the disk cache and work on this thread (its CPU time);
// the sides take turns and the run ends with the median ratio (goal:
// within 2x). The page is made once, outside the timed region.
#include "bench/Paired.h"

#include "Platform/Resource/WinResource.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Production/Output_DeviceDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <pugixml.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bare dialog that serves as the page's parent window. It borrows an existing template,
// IDD_PICKCOLOR, because a dialog needs one that the loaded resource module can supply.
class ProfileBenchHost : public CDialog {
public:
    ProfileBenchHost() : CDialog(IDD_PICKCOLOR) {}
};

// Builds the text from the file number alone, so every run measures the same input and both sides
// parse identical content.
std::string ProfileDocument(int file)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<Product>\r\n";
    for (int i = 0; i < 40; ++i) {
        // Numbers start at 0 for the first file and 100 for the second, so no name repeats across
        // them: file 1 with i = 7 gives "Profile 107" and icon "p107".
        const std::string n = std::to_string(file * 100 + i);
        // The EncParam values all match an entry in the lists before them: 640 by 480, 29970 for
        // 29.97 fps, 800000 for 800 kbps, 128000 for 128 kbps.
        text += "<FormatInfo icon=\"p" + n + "\" Format=\".mp4\"><name>Profile " + n +
                "</name><description>A profile for the benchmark.</description>"
                "<VideoEnclist>H.264, MPEG-4</VideoEnclist><FrameRate>10 fps, 15 fps, 25 fps, 29.97 fps, 30 fps"
                "</FrameRate><Resolution>320 * 240, 640 * 480, 1280 * 720, 1920 * 1080</Resolution>"
                "<VideoBitrate>500 kbps, 800 kbps, 1500 kbps, 4000 kbps</VideoBitrate><AudioEnclist>AAC, MP3"
                "</AudioEnclist><SampleRate>22050 Hz, 44100 Hz, 48000 Hz</SampleRate><Channel>1 channel, 2 channels"
                "</Channel><AudioBitrate>96 kbps, 128 kbps, 192 kbps</AudioBitrate><EncParam><Width>640</Width>"
                "<Height>480</Height><FrameRate>29970</FrameRate><VideoBitrate>800000</VideoBitrate>"
                "<SampleRate>44100</SampleRate><Channels>2</Channels><AudioBitrate>128000</AudioBitrate></EncParam>"
                "</FormatInfo>\r\n";
    }
    return text + "</Product>\r\n";
}

// The two documents, plain and enciphered, in a scratch folder.
struct ProfileFiles {
    // The process id keeps two runs at the same time from writing into, or deleting, each other's
    // folder.
    fs::path folder = fs::temp_directory_path() / ("vidmeld-outputbench-" + std::to_string(::getpid()));
    std::vector<std::string> plain;
    std::vector<CString> enciphered;

    ProfileFiles()
    {
        fs::create_directories(folder);
        for (int f = 0; f < 2; ++f) {
            const fs::path source = folder / ("plain" + std::to_string(f) + ".xml");
            const fs::path target = folder / ("format0" + std::to_string(f + 1) + ".dat");
            // The stream is a temporary, destroyed at the end of this statement, so the text is
            // flushed and closed before EncryptFileData opens the file. A named stream would still
            // be holding unwritten data there.
            std::ofstream(source, std::ios::binary) << ProfileDocument(f);
            EncryptFileData(source.string().c_str(), target.string().c_str(), GetDataFileKey(), 0, 0, 0);
            plain.push_back(source.string());
            enciphered.push_back(target.string().c_str());
        }
    }
    ~ProfileFiles() { fs::remove_all(folder); }
};

// The page as the wizard opens it for a target: its profile file read
// again and the first profile shown.
double OpenPage(COutput_DeviceDlg& page, const CString& file)
{
    // The same page is reopened many times, so the last file's profiles and selection are dropped
    // first. The returned count then covers this file alone.
    page.m_profiles.clear();
    page.m_nSelected = 0;
    page.m_strProfileFile = file;
    page.LoadProfiles();
    page.ShowProfile();
    return static_cast<double>(page.m_profiles.size());
}

void BM_DevicePageAgainstPugixmlAlone(benchmark::State& state)
{
    // Drops the last two parts of the program's own path: a/bench/prog leads to a/bin.
    const fs::path program = fs::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
    if (!module) {
        state.SkipWithError("the English module is missing (build the vidmeld target)");
        return;
    }
    // Must come before any dialog is created, since the templates are looked up in this module.
    AfxSetResourceHandle(module);
    WindowTestDriver driver(1280, 800);
    {
        // The inner block ends the lives of the files, app, host and page before the module
        // holding their resources is freed below.
        ProfileFiles files;
        CQorEditorApp app;
        app.m_strProgramFolder = files.folder.string().c_str();
        app.m_strWindowTitle = "Vidmeld";
        ProfileBenchHost host;
        COutput_DeviceDlg page(&host);
        // The host comes first because it is the page's parent; if it fails, the page is not
        // attempted.
        if (!host.Create(IDD_PICKCOLOR, nullptr) || !page.Create(IDD_OUTPUT_DEVICE, &host)) {
            state.SkipWithError("the page could not be created");
        } else {
            page.m_strPictureFolder = (files.folder / "formatimage").string().c_str();
            double shown = 0, parsed = 0;
            const auto load = [&] {
                // Reset on each turn, so after the last one it holds a single turn's total: two
                // files of 40 make 80, to be compared with the same total from pugixml.
                shown = 0;
                return paired::CpuTime([&] {
                    for (const CString& file : files.enciphered)
                        shown += OpenPage(page, file);
                });
            };
            const auto parse = [&] {
                parsed = 0;
                return paired::CpuTime([&] {
                    for (const std::string& file : files.plain) {
                        pugi::xml_document document;
                        document.load_file(file.c_str());
                        // A file that failed to load would add no nodes here, so the count check
                        // after the turns also guards against timing a failed parse.
                        parsed += static_cast<double>(document.select_nodes("Product/FormatInfo").size());
                    }
                });
            };
            paired::Report(
                state, load, parse, [&] { return paired::SameCount((long long)shown, (long long)parsed, "profiles"); },
                paired::Startup::Neither, 61);
            state.counters["profiles"] = static_cast<double>(page.m_profiles.size());
            benchmark::DoNotOptimize(shown);
            // The child page goes before its parent host.
            page.DestroyWindow();
        }
        host.DestroyWindow();
    }
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

// The parts of the page's side one by one, for finding where it costs:
// 0 deciphering, 1 deciphering and parsing, 2 the whole page.
void BM_DevicePageParts(benchmark::State& state)
{
    const fs::path program = fs::path(paired::SelfPath()).parent_path().parent_path() / "bin";
    HMODULE module = LoadLibraryExA((program / "Lang" / "eng.dat").string().c_str(), nullptr, 0);
    if (!module) {
        state.SkipWithError("the English module is missing (build the vidmeld target)");
        return;
    }
    AfxSetResourceHandle(module);
    WindowTestDriver driver(1280, 800);
    {
        ProfileFiles files;
        CQorEditorApp app;
        app.m_strProgramFolder = files.folder.string().c_str();
        ProfileBenchHost host;
        COutput_DeviceDlg page(&host);
        if (!host.Create(IDD_PICKCOLOR, nullptr) || !page.Create(IDD_OUTPUT_DEVICE, &host)) {
            state.SkipWithError("the page could not be created");
            return;
        }
        for (auto _ : state) {
            // One iteration covers both files, so each reported time is for two profile files, not
            // one.
            for (const CString& file : files.enciphered) {
                if (state.range(0) == 0) {
                    void* buffer = nullptr;
                    int length = 0;
                    DecryptFileData(file, GetDataFileKey(), 0, 0, &buffer, &length);
                    // The buffer is the caller's to free, as an array of BYTE; without this every
                    // iteration would leak two deciphered documents.
                    delete[] static_cast<BYTE*>(buffer);
                } else if (state.range(0) == 1) {
                    // A new list for each file, so its building and its freeing both count in the
                    // time.
                    DeviceProfileList profiles;
                    LoadDeviceProfiles(file, profiles);
                    benchmark::DoNotOptimize(profiles.data());
                } else {
                    OpenPage(page, file);
                }
            }
        }
        page.DestroyWindow();
        host.DestroyWindow();
    }
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

} // namespace

// One iteration is enough because paired::Report runs its own 61 rounds inside it.
BENCHMARK(BM_DevicePageAgainstPugixmlAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
// The argument arrives as state.range(0). Each part includes the work of the one before, so the
// parsing cost is roughly the time of 1 less that of 0.
BENCHMARK(BM_DevicePageParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
