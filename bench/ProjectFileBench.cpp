// Saving and loading a project of 2,000 clips and 10,000 decorations
// (timeline file and the callout, caption, marker and cursor list files),
// against a plain write and read of one file of the same total size.
#include "ReUse/kvtTimeline/QorProjManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_SaveProject(benchmark::State& state)
{
    CQorProjManager m;
    BuildProject(m);
    for (auto _ : state)
        Save(m);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ProjectBytes(m)));
}

void BM_LoadProject(benchmark::State& state)
{
    CQorProjManager source;
    BuildProject(source);
    Save(source);
    size_t bytes = ProjectBytes(source);
    for (auto _ : state) {
        CQorProjManager m;
        m.SetProjectPaths(source.m_projectFolder, source.m_projectName);
        m.LoadTimeline(m.m_timelinePath);
        m.LoadCallouts(m.m_calloutPath, m.m_callouts);
        m.LoadCaptions(m.m_captionPath, m.m_captions);
        m.LoadMarkers(m.m_markerPath, m.m_markers);
        m.LoadCursorEffects(m.m_cursorEffectPath, CString((Folder() / "cursor.tmp").string()), m.m_cursorEffects);
        if (m.GetClipCount(1) != 1000 || m.m_callouts.size() != 2500 || m.m_captions.size() != 2500 ||
            m.m_markers.size() != 2500 || m.m_cursorEffects.size() != 2500) {
            state.SkipWithError("the project did not load whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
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

void BM_PlainWrite(benchmark::State& state)
{
    std::vector<char> data(SameSizeAsProject(), 'x');
    std::string path = (Folder() / "plain.bin").string();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> data(SameSizeAsProject(), 'x');
    std::string path = (Folder() / "plain.bin").string();
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = std::fread(data.data(), 1, data.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
