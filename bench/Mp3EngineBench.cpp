// The MP3 engine and the splicer against plain references, each pair in one
// run, interleaved, median of the rounds (A: ours, B: the reference):
// - locating the frame at 0 and near the end of a 60-minute MP3 against a
//   header walk over libmad written here;
// - a full decode to the WAVE module against the system's ffmpeg decoding
//   the same file to raw PCM (its run stopping at 0 s subtracted);
// - splicing 50 clips of 10 s against cat of the same bytes (its run over
//   no file subtracted);
// - a trim through the engine's front against the system's ffmpeg on the
//   same command line (both whole processes).
// Checked in the run: the same frame found, the outputs as long.
#include "ReUse/Audio/MP3/Mad/Mp3Splice.h"
#include "ReUse/DateTimeManager.h"
#include "mp3engine/Mp3Engine.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>
#include <mad.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const Bytes& bytes, int times = 1)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < times; ++i)
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Scratch {
    Scratch()
    {
        folder = fs::temp_directory_path() / ("mp3bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // One minute without tags, repeated: frames chain across the copies.
        const std::string minute = (folder / "minute.mp3").string();
        testfiles::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ac",
                            "2", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0", minute});
        const Bytes bytes = Read(minute);
        hour = (folder / "hour.mp3").string();
        Write(hour, bytes, 60);
        five = (folder / "five.mp3").string();
        Write(five, bytes, 5);
        clip = (folder / "clip.mp3").string();
        testfiles::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=10",
                            "-b:a", "128k", clip});
        twelve = (folder / "twelve.mp3").string();
        testfiles::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=12",
                            "-b:a", "128k", twelve});
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
    std::string hour, five, clip, twelve;
};

Scratch& Files()
{
    static Scratch scratch;
    return scratch;
}

int Locate(const std::string& file, double seconds)
{
    std::string time = FormatSeconds(seconds).GetString();
    std::string name = file;
    char a0[] = "progfile", a1[] = "-s", a3[] = "-t", a4[] = "00:00:01";
    char* argv[] = {a0, a1, time.data(), a3, a4, name.data(), nullptr};
    return Mp3EngineLocate(6, argv);
}

// The reference: libmad's header decoder over the file read in 40,000-byte
// blocks, to the frame that plays at the time.
long WalkHeaders(const std::string& file, double seconds)
{
    FILE* in = fopen(file.c_str(), "rb");
    if (!in)
        return -1;
    std::vector<unsigned char> buffer(40000 + MAD_BUFFER_GUARD);
    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_timer_t target, timer = mad_timer_zero;
    mad_timer_set(&target, 0, (unsigned long)(seconds * 1000), 1000);
    long consumed = 0, found = -1;
    size_t kept = 0;
    bool eof = false;
    while (found < 0 && !eof) {
        if (stream.next_frame) {
            kept = size_t(stream.bufend - stream.next_frame);
            consumed += long(stream.next_frame - stream.buffer);
            memmove(buffer.data(), stream.next_frame, kept);
        }
        size_t got = fread(buffer.data() + kept, 1, 40000 - kept, in);
        if (got == 0) {
            eof = true;
            memset(buffer.data() + kept, 0, MAD_BUFFER_GUARD);
            got = MAD_BUFFER_GUARD;
        }
        mad_stream_buffer(&stream, buffer.data(), kept + got);
        while (mad_header_decode(&header, &stream) == 0) {
            mad_timer_add(&timer, header.duration);
            if (mad_timer_compare(timer, target) >= 0) {
                found = consumed + long(stream.this_frame - stream.buffer);
                break;
            }
        }
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    fclose(in);
    return found;
}

// Both sides found the frame that plays at `t` (the engine's answer is its
// status alone).
void LocatePair(benchmark::State& state, double t, int rounds)
{
    int located = -1;
    long walked = -1;
    paired::Report(
        state, [&] { return paired::Time([&] { located = Locate(Files().hour, t); }); },
        [&] { return paired::Time([&] { walked = WalkHeaders(Files().hour, t); }); },
        [&] { return paired::SameCount(located == 0, walked >= 0, "frames located"); }, paired::Startup::Neither,
        rounds);
}

void BM_LocateAtStartVsHeaderWalk(benchmark::State& state) { LocatePair(state, 0, 31); }

void BM_LocateNearTheEndVsHeaderWalk(benchmark::State& state) { LocatePair(state, 3590.0, 7); }

// Two sound files as long as each other (within `tolerance` seconds).
paired::Likeness SameLength(const std::string& ours, const std::string& theirs, double tolerance)
{
    return paired::Near(paired::ProbeVideo(ours).seconds, paired::ProbeVideo(theirs).seconds, tolerance,
                        "seconds of sound");
}

// `files` written one after another into `output` by cat, started by
// argument vector with its output sent to the file; seconds, negative on
// failure.
double CatInto(const std::vector<std::string>& files, const std::string& output)
{
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    std::vector<std::string> cat = {"cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    const auto start = paired::Clock::now();
    const pid_t pid = testfiles::SpawnTool(cat, true, {STDOUT_FILENO, fd});
    int status = -1;
    while (pid && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = paired::Since(start);
    close(fd);
    return pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_DecodeToWaveVsFfmpeg(benchmark::State& state)
{
    const std::string wav = (Files().folder / "out.wav").string();
    paired::Report(
        state,
        [&] {
            return paired::Time([&] {
                std::vector<std::string> words = {"progfile", "-Q", "-o", "wave:" + wav, Files().five};
                std::vector<char*> argv;
                for (auto& w : words)
                    argv.push_back(w.data());
                argv.push_back(nullptr);
                Mp3EnginePlay(int(words.size()), argv.data());
            });
        },
        // The tool's start-up and probing taken out: its run that stops
        // at 0 s subtracted.
        paired::ToolOperation({"ffmpeg", "-v", "error", "-i", Files().five, "-f", "s16le", "-y", "/dev/null"},
                              {"ffmpeg", "-v", "error", "-i", Files().five, "-t", "0", "-f", "s16le", "-y",
                               "/dev/null"}),
        [&] { return SameLength(wav, Files().five, 0.1); }, 5);
}

void BM_Splice50ClipsVsCat(benchmark::State& state)
{
    const std::string track = (Files().folder / "track.mp3").string();
    const std::string catted = (Files().folder / "cat.mp3").string();
    const std::vector<std::string> clips(50, Files().clip);
    std::vector<double> startups;
    paired::Report(
        state,
        [&] {
            fs::remove(track);
            return paired::Time([&] {
                for (int i = 0; i < 50; ++i)
                    InsertMp3Segment(Files().clip.c_str(), track.c_str());
            });
        },
        // cat's start-up taken out: its run over no file subtracted.
        [&] {
            const double empty = CatInto({}, catted + ".empty");
            startups.push_back(empty);
            return std::max(CatInto(clips, catted) - empty, 1e-6);
        },
        [&] { return SameLength(track, catted, 0.5); }, paired::Startup::Subtracted, 5);
    state.counters["B_startup_ms"] = paired::Median(startups) * 1e3;
}

void BM_TrimThroughTheFrontVsFfmpeg(benchmark::State& state)
{
    const std::string front = (fs::path(paired::SelfPath()).parent_path().parent_path() / "bin" / "ffmpeg.exe").string();
    const std::string a = (Files().folder / "trim_a.mp3").string();
    const std::string b = (Files().folder / "trim_b.mp3").string();
    paired::Report(
        state,
        [&] { return paired::TimeProcess({front, "-y", "-i", Files().twelve, "-ss", "0:0:5.000", "-t", "0:0:4.000", a}); },
        [&] {
            return paired::TimeProcess(
                {"ffmpeg", "-y", "-v", "error", "-i", Files().twelve, "-ss", "0:0:5.000", "-t", "0:0:4.000", b});
        },
        [&] { return SameLength(a, b, 0.1); }, paired::Startup::Both, 7);
}

BENCHMARK(BM_LocateAtStartVsHeaderWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocateNearTheEndVsHeaderWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeToWaveVsFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Splice50ClipsVsCat)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrimThroughTheFrontVsFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
