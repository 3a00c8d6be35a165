// Importing a SubRip file of 10,000 captions with the captions page's
// reader (file to captions) against libavformat's SubRip demuxer opening
// the same file and reading every packet, in this process, paired turn by
// turn (thread CPU time). The counters also give both sides' caption counts.
#include "bench/Paired.h"

#include "Vidmeld/Panels/CaptionReaders.h"
#include "Vidmeld/Panels/CaptionWriters.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCaptions = 10000;

std::string WriteSample()
{
    std::vector<CaptionItem> list;
    for (int i = 0; i < kCaptions; ++i) {
        CString text;
        text.Format("Caption number %d with a few words to read", i);
        list.push_back(MakeReadCaption(static_cast<int64_t>(i) * 2000 + 250, 1750, text));
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vidmeld-captions-" + std::to_string(::getpid()) + ".srt")).string();
    const CString text = WriteSubRipCaptions(list);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.GetString(), 1, static_cast<size_t>(text.GetLength()), file);
        std::fclose(file);
    }
    return path;
}

// Packets read by the SubRip demuxer, -1 when the file would not open.
int DemuxAll(const std::string& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), av_find_input_format("srt"), nullptr) < 0)
        return -1;
    AVPacket* packet = av_packet_alloc();
    int packets = 0;
    while (av_read_frame(context, packet) >= 0) {
        ++packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return packets;
}

void BM_ImportSubRip(benchmark::State& state)
{
    const std::string path = WriteSample();
    int ours = 0, theirs = 0;
    paired::Report(
        state,
        [&] {
            return paired::CpuTime([&] {
                std::vector<CaptionItem> captions;
                ours = ReadCaptionFile(path.c_str(), captions);
            });
        },
        [&] { return paired::CpuTime([&] { theirs = DemuxAll(path); }); },
        [&] { return paired::SameCount(ours, theirs, "captions"); }, paired::Startup::Neither, 9);
    state.counters["ours_captions"] = ours;
    state.counters["demuxer_packets"] = theirs;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportSubRip)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
