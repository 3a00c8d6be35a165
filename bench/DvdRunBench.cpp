// One DVD run against the tools run as commands: a 10 s PAL title (a
// picture with a tone) converted, authored and imaged by CBurnManager::MakeDvd
// against "ffmpeg -target pal-dvd", dvdauthor and genisoimage started one
// after the other; interleaved rounds with the median ratio (bench/Paired.h),
// wall clock on both sides. The inputs and the project are made untimed.
#include "ReUse/DVDManager/BurnManager.h"

#include "bench/Paired.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The project template of the program folder, as the program ships it.
constexpr const char* kDvdBenchTemplate =
    "<dvdauthor><vmgm><menus><video format=\"ntsc\" aspect=\"4:3\"/><audio lang=\"en\"/><pgc entry=\"title\">"
    "<vob file=\"menu.mpg\" pause=\"inf\"/><post>jump titleset 1 menu;</post></pgc></menus></vmgm><titleset>"
    "<menus><video format=\"ntsc\" aspect=\"4:3\"/><audio lang=\"en\"/><subpicture lang=\"en\"/></menus><titles>"
    "<video format=\"ntsc\" aspect=\"4:3\"/><audio lang=\"en\"/></titles></titleset></dvdauthor>";

struct DvdBenchInputs {
    DvdBenchInputs()
    {
        folder = fs::temp_directory_path() / ("vmbench_dvd_" + std::to_string(getpid()));
        fs::create_directories(folder / "author");
        fs::create_directories(folder / "Temp");
        std::ofstream(folder / "author" / "authortemp.dat") << kDvdBenchTemplate;
        ready = testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=size=640x480:rate=25:duration=10", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "mpeg2video",
                                    "-b:v", "4000k", "-c:a", "mp2", "-f", "vob", (folder / "source.vob").string()}) == 0;
        // The tools' project: one PAL title, as the run fills it.
        DvdAuthorItem title;
        std::snprintf(title.path, sizeof title.path, "%s", (folder / "tool.mpg").c_str());
        std::snprintf(title.format, sizeof title.format, "pal");
        std::snprintf(title.aspect, sizeof title.aspect, "4:3");
        fs::copy_file(folder / "author" / "authortemp.dat", folder / "tool.xml");
        CBurnManager burner;
        ready = ready && burner.FillAuthorXml(nullptr, 0, &title, 1, "", "", CString((folder / "tool.xml").c_str()));
    }
    ~DvdBenchInputs() { fs::remove_all(folder); }
    fs::path folder;
    bool ready = false;
};

DvdBenchInputs& DvdInputs()
{
    static DvdBenchInputs inputs;
    return inputs;
}

void BM_DvdRunVsTools(benchmark::State& state)
{
    DvdBenchInputs& in = DvdInputs();
    if (!in.ready) {
        state.SkipWithError("inputs could not be made");
        return;
    }
    const fs::path& dir = in.folder;
    auto ours = [&]() {
        fs::remove_all(dir / "ours");
        fs::copy_file(dir / "source.vob", dir / "Temp" / "1.vob", fs::copy_options::overwrite_existing);
        DvdRunOptions options;
        options.programFolder = CString(dir.c_str());
        options.workFolder = CString((dir / "Temp").c_str());
        options.videos = {CString((dir / "Temp" / "1.vob").c_str())};
        options.pal = true;
        options.qualityIndex = 2;
        options.label = "MyDVD";
        options.dvdFolder = CString((dir / "ours").c_str());
        options.createImage = true;
        CBurnManager burner;
        return paired::Time([&]() {
            if (!burner.MakeDvd(options, nullptr))
                std::abort();
        });
    };
    auto tools = [&]() {
        fs::remove_all(dir / "tools");
        fs::remove(dir / "tools.iso");
        return paired::Time([&]() {
            const bool ok =
                testfiles::RunTool({"ffmpeg", "-nostdin", "-y", "-i", (dir / "source.vob").string(), "-target",
                                    "pal-dvd", "-aspect", "4:3", "-b:v", "3500k", (dir / "tool.mpg").string()}) == 0 &&
                testfiles::RunTool({"dvdauthor", "-o", (dir / "tools").string(), "-x", (dir / "tool.xml").string()}) ==
                    0 &&
                testfiles::RunTool({"genisoimage", "-J", "-R", "-dvd-video", "-V", "MyDVD", "-o",
                                    (dir / "tools.iso").string(), (dir / "tools").string()}) == 0;
            if (!ok)
                std::abort();
        });
    };
    paired::Report(state, ours, tools, 5);
}

} // namespace

BENCHMARK(BM_DvdRunVsTools)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
