// One DVD run against the tools run as commands: a 10 s PAL title (a
// picture with a tone) converted, authored and imaged by CBurnManager::MakeDvd
// against "ffmpeg -target pal-dvd", dvdauthor and genisoimage started one
// after the other; interleaved rounds with the median ratio (bench/Paired.h),
// wall clock on both sides. Ours runs as a process of its own (this
// benchmark started again with a task), so that start-up is on both sides.
// Checked in the run: the same VIDEO_TS files, images within a quarter of
// each other's size. The inputs and the project are made untimed.
#include "ReUse/DVDManager/BurnManager.h"

#include "bench/Paired.h"

#include <cstring>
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

constexpr const char* kDvdRunTask = "--dvd-run";

// The timed child of our side: the run into dir/ours (and dir/ours.iso), in
// a process of its own as each tool is. 0 when made.
int DvdRunTask(const fs::path& dir)
{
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
    return burner.MakeDvd(options, nullptr) ? 0 : 1;
}

// The files of a DVD folder's VIDEO_TS, and an image's size in MB.
long long DvdFiles(const fs::path& folder)
{
    std::error_code error;
    long long files = 0;
    for (const auto& entry : fs::directory_iterator(folder / "VIDEO_TS", error))
        files += entry.is_regular_file();
    return files;
}

double ImageMegabytes(const fs::path& iso)
{
    std::error_code error;
    const auto size = fs::file_size(iso, error);
    return error ? 0 : double(size) / 1e6;
}

void BM_DvdRunVsTools(benchmark::State& state)
{
    DvdBenchInputs& in = DvdInputs();
    if (!in.ready) {
        state.SkipWithError("inputs could not be made");
        return;
    }
    const fs::path& dir = in.folder;
    const std::vector<std::string> task = {paired::SelfPath(), kDvdRunTask, dir.string()};
    auto ours = [&]() {
        const double seconds = paired::TimeProcess(task);
        if (seconds < 0)
            std::abort();
        return seconds;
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
                testfiles::RunTool({"genisoimage", "-J", "-R", "-udf", "-V", "MyDVD", "-o",
                                    (dir / "tools.iso").string(), (dir / "tools").string()}) == 0;
            if (!ok)
                std::abort();
        });
    };
    // The same title structure, and images of about the same size (the
    // bit rates are alike, the streams' bytes not).
    // Ours writes its DVD folder and image under a dated name in "ours".
    const auto check = [&] {
        fs::path ourFolder, ourIso;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir / "ours", error))
            (entry.is_directory() ? ourFolder : ourIso) = entry.path();
        const double ourImage = ImageMegabytes(ourIso), toolImage = ImageMegabytes(dir / "tools.iso");
        return paired::AllOf({paired::SameCount(DvdFiles(ourFolder), DvdFiles(dir / "tools"), "VIDEO_TS files"),
                              paired::Near(ourImage, toolImage, 0.25 * toolImage + 0.1, "image MB")});
    };
    paired::Report(state, ours, tools, check, paired::Startup::Both, 5);
}

} // namespace

BENCHMARK(BM_DvdRunVsTools)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kDvdRunTask) == 0)
        return DvdRunTask(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
