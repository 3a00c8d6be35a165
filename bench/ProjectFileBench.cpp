// Saving and loading a project of 2,000 clips and 10,000 decorations
// (timeline file and the callout, caption, marker and cursor list files),
// against a plain write and read of one file of the same total size.
// Both as ratios of turns taken in one run: saving in this process against
// a plain write; loading in a process of its own (a fresh heap) against a
// plain read in a process of its own.
#include "ReUse/kvtTimeline/QorProjManager.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("vidmeld-projbench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

void BuildProject(CQorProjManager& m)
{
    m.SetProjectPaths(CString(Folder().string()), "bench");
    m.CreateDefaultTimeline();
    TimelineItem* timeline = m.GetCurrentTimeline();
    for (int track = 0; track < 2; ++track) {
        std::vector<ClipItem>& clips = timeline->tracks[static_cast<size_t>(track)].clips;
        for (int i = 0; i < 1000; ++i) {
            ClipItem clip;
            clip.record.SetStart(i * 5000LL);
            clip.record.SetDuration(5000);
            clip.record.SetSourceLength(5000);
            clip.record.SetMediaKind(track == 0 ? kMediaImage : kMediaAudio);
            clip.record.SetMediaPath(track == 0 ? "C:\\media\\picture.png" : "C:\\media\\sound.mp3");
            if (i % 2 == 0)
                clip.videoSettings.emplace();
            clip.audioSettings.emplace();
            clip.mediaInfo.bytes.assign(track == 0 ? 100 : 68, 7);
            clip.SyncSlots();
            clips.push_back(std::move(clip));
        }
        timeline->tracks[static_cast<size_t>(track)].record.SetClipCount(1000);
    }
    for (int i = 0; i < 2500; ++i) {
        CalloutItem callout;
        callout.record.SetStart(i * 100LL);
        callout.record.SetIdentifier(i + 1);
        callout.SetText("A callout text");
        callout.SetSvgPath("M0 0 L100 0 L100 100 Z");
        m.m_callouts.push_back(std::move(callout));
        CaptionItem caption;
        caption.record.SetStart(i * 100LL);
        caption.text = "A caption line of ordinary length";
        m.m_captions.push_back(std::move(caption));
        MarkerItem marker;
        marker.record.SetTime(i * 100LL);
        marker.name.Format("Marker%d", i + 1);
        m.m_markers.push_back(std::move(marker));
        CursorEffectItem cursor;
        cursor.record.SetStart(i * 100LL);
        m.m_cursorEffects.push_back(std::move(cursor));
    }
}

void Save(CQorProjManager& m)
{
    m.SaveTimeline();
    m.SaveCallouts(m.m_calloutPath, m.m_callouts);
    m.SaveCaptions(m.m_captionPath, m.m_captions);
    m.SaveMarkers(m.m_markerPath, m.m_markers);
    m.SaveCursorEffects(m.m_cursorEffectPath, CString(Folder().string()), m.m_cursorEffects);
}

size_t ProjectBytes(const CQorProjManager& m)
{
    size_t total = 0;
    for (const CString* path : {&m.m_timelinePath, &m.m_calloutPath, &m.m_captionPath, &m.m_markerPath,
                                &m.m_cursorEffectPath}) {
        std::string host = path->str();
        for (char& c : host)
            if (c == '\\')
                c = '/';
        total += fs::file_size(host);
    }
    total += fs::file_size((Folder() / "bench.cotx"));
    return total;
}

constexpr const char* kLoadTask = "--load-project";
constexpr const char* kReadTask = "--read-plain";

// Loads the project saved in a folder; false when it did not load whole.
bool LoadProject(const CString& folder, const CString& name)
{
    CQorProjManager m;
    m.SetProjectPaths(folder, name);
    m.LoadTimeline(m.m_timelinePath);
    m.LoadCallouts(m.m_calloutPath, m.m_callouts);
    m.LoadCaptions(m.m_captionPath, m.m_captions);
    m.LoadMarkers(m.m_markerPath, m.m_markers);
    m.LoadCursorEffects(m.m_cursorEffectPath, CString((fs::path(folder.str()) / "cursor.tmp").string()),
                        m.m_cursorEffects);
    return m.GetClipCount(1) == 1000 && m.m_callouts.size() == 2500 && m.m_captions.size() == 2500 &&
           m.m_markers.size() == 2500 && m.m_cursorEffects.size() == 2500;
}

size_t SameSizeAsProject()
{
    static const size_t size = [] {
        CQorProjManager m;
        BuildProject(m);
        Save(m);
        return ProjectBytes(m);
    }();
    return size;
}

// A: saving the project; B: writing one plain file of the same size; in
// this process, turns taken in one run, the median ratio reported.
void BM_SaveProjectVsPlainWrite(benchmark::State& state)
{
    CQorProjManager m;
    BuildProject(m);
    std::vector<char> data(SameSizeAsProject(), 'x');
    const std::string path = (Folder() / "plain.bin").string();
    paired::Report(
        state, [&] { return paired::Time([&] { Save(m); }); },
        [&] {
            return paired::Time([&] {
                FILE* f = std::fopen(path.c_str(), "wb");
                std::fwrite(data.data(), 1, data.size(), f);
                std::fclose(f);
            });
        },
        [&] { return paired::SameCount((long long)ProjectBytes(m), (long long)fs::file_size(path), "bytes written"); },
        paired::Startup::Neither, 15);
    state.counters["project_bytes"] = double(ProjectBytes(m));
}

// A: loading the project, B: reading one plain file of the same size,
// each as a whole process of its own (this program started again with the
// task), so that every load starts on a fresh heap. Turns taken in one
// run; the median ratio is reported.
void BM_LoadProjectVsPlainRead(benchmark::State& state)
{
    CQorProjManager source;
    BuildProject(source);
    Save(source);
    const size_t bytes = ProjectBytes(source);
    const std::string plain = (Folder() / "plain.bin").string();
    {
        std::vector<char> data(bytes, 'x');
        FILE* out = std::fopen(plain.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);
    }
    const std::string self = paired::SelfPath();
    bool failed = false;
    paired::Report(
        state,
        [&] {
            const double s = paired::TimeProcess({self, kLoadTask, Folder().string(), "bench"});
            failed = failed || s < 0;
            return s;
        },
        [&] {
            const double s = paired::TimeProcess({self, kReadTask, plain});
            failed = failed || s < 0;
            return s;
        },
        // Both children read their whole files (each checks it read them
        // whole), of the same size.
        [&] {
            return paired::AllOf({paired::SameCount((long long)bytes, (long long)fs::file_size(plain), "bytes"),
                                  paired::SameCount(!failed, 1, "whole reads")});
        },
        paired::Startup::Both, 9);
    if (failed)
        state.SkipWithError("the project did not load whole");
    state.counters["project_bytes"] = double(bytes);
}

BENCHMARK(BM_SaveProjectVsPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadProjectVsPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The tasks of the timed child processes.
    if (argc == 4 && std::strcmp(argv[1], kLoadTask) == 0)
        return LoadProject(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], kReadTask) == 0) {
        FILE* f = std::fopen(argv[2], "rb");
        if (!f)
            return 1;
        std::vector<char> data(static_cast<size_t>(fs::file_size(argv[2])));
        const size_t n = std::fread(data.data(), 1, data.size(), f);
        std::fclose(f);
        return n == data.size() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
