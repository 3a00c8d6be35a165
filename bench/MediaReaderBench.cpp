// The media reader against Debian's ffmpeg tool doing the same work, whole
// process against whole process (this benchmark starts itself again with a
// task; both sides load the FFmpeg libraries and open the clip), in
// interleaved rounds with the median ratio (bench/Paired.h). The clip: 20 s
// of a 1280x720 pattern at 25 fps in H.264 with a stereo tone in AAC.
// - every picture opened and grabbed as a 32-bit bitmap, against
//   "ffmpeg -threads 1 -i clip -f rawvideo -pix_fmt bgra -y /dev/null"
//   (goal: within 1.3 times the tool), and against the tool with its
//   default decoding threads, as the reader decodes;
// - 20 seeks to random times, each a process that opens the clip and makes
//   one SeekAndGrab, against 20 of "ffmpeg -ss T -i clip -frames:v 1 -f null -";
// - the sound read in 1 s pieces against "ffmpeg -i clip -f s16le -y /dev/null".
// Checked in the run: as many pictures as the clip holds, every seek's
// picture, the sound as long as the clip.
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "bench/Paired.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kGrabTask = "--reader-grab-all";
constexpr const char* kSeekTask = "--reader-seek";
constexpr const char* kSoundTask = "--reader-sound";

struct Clip {
    Clip()
    {
        folder = fs::temp_directory_path() / ("vmbench_reader_" + std::to_string(getpid()));
        fs::create_directories(folder);
        input = (folder / "clip.mp4").string();
        ready = testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=size=1280x720:rate=25:duration=20", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=20", "-ac", "2", "-c:v",
                                    "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", input}) == 0;
        std::mt19937 random(7);
        for (int i = 0; i < 20; ++i)
            seekTimes.push_back(static_cast<int>(random() % 19000));
    }
    ~Clip() { fs::remove_all(folder); }
    fs::path folder;
    std::string input;
    std::vector<int> seekTimes; // ms
    bool ready = false;
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

// What a child's task counted (pictures, grabs, seconds of sound), left
// beside the clip for the run's check.
void LeaveCount(const char* clip, const char* task, double count)
{
    std::ofstream(std::string(clip) + task + ".count") << count;
}

double CountLeft(const std::string& clip, const char* task)
{
    double count = 0;
    std::ifstream(clip + task + ".count") >> count;
    return count;
}

// The tasks of the timed child processes: 0 when the work was done.
int GrabAll(const char* clip)
{
    CMediaReader reader;
    reader.InitFFmpeg("");
    if (reader.Open(clip) != 1)
        return 1;
    int pictures = 0;
    for (;;) {
        Gdiplus::Bitmap* bitmap = nullptr;
        reader.GrabFrame(0, &bitmap, 0);
        if (!bitmap)
            break;
        delete bitmap;
        ++pictures;
    }
    LeaveCount(clip, kGrabTask, pictures);
    return pictures == 500 ? 0 : 1;
}

int SeekOnce(const char* clip, int ms)
{
    CMediaReader reader;
    reader.InitFFmpeg("");
    if (reader.Open(clip) != 1)
        return 1;
    std::unique_ptr<Gdiplus::Bitmap> picture(CMediaManager::SeekAndGrab(&reader, 0, ms));
    if (picture)
        LeaveCount(clip, kSeekTask, CountLeft(clip, kSeekTask) + 1);
    return picture ? 0 : 1;
}

int ReadSound(const char* clip)
{
    CMediaReader reader;
    reader.InitFFmpeg("");
    if (reader.ExtractAudioToWav(clip, nullptr, 0, 0) != 1)
        return 1;
    int64_t total = 0;
    for (;;) {
        uint8_t* buffer = nullptr;
        int bytes = 0;
        int64_t ms = 0;
        reader.ReadAudio(0, 0, 1000000, 0, &buffer, &bytes, &ms);
        if (!buffer)
            break;
        delete[] buffer;
        total += bytes;
    }
    reader.DeleteTempWav();
    LeaveCount(clip, kSoundTask, double(total) / (48000 * 4));
    return total > 48000 * 4 * 19 ? 0 : 1;
}

void Compare(benchmark::State& state, const std::function<double(bool&)>& engine,
             const std::function<double(bool&)>& tool, const std::function<paired::Likeness()>& check, double goal,
             int rounds)
{
    if (!SharedClip().ready) {
        state.SkipWithError("the ffmpeg tool is missing");
        return;
    }
    bool failed = false;
    paired::Report(
        state, [&] { return engine(failed); }, [&] { return tool(failed); }, check, paired::Startup::Both, rounds);
    if (failed)
        state.SkipWithError("a run failed");
    if (goal > 0)
        state.counters["goal"] = goal;
}

double Timed(const std::vector<std::string>& command, bool& failed)
{
    const double s = paired::TimeProcess(command);
    failed = failed || s < 0;
    return s;
}

void BM_GrabEveryPictureVsTool(benchmark::State& state)
{
    const Clip& clip = SharedClip();
    Compare(
        state, [&](bool& failed) { return Timed({paired::SelfPath(), kGrabTask, clip.input}, failed); },
        [&](bool& failed) {
            return Timed({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", clip.input, "-f",
                          "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"},
                         failed);
        },
        [&] {
            return paired::SameCount((long long)CountLeft(clip.input, kGrabTask),
                                     paired::ProbeVideo(clip.input).frames, "pictures");
        },
        1.3, 5);
}

// The same against the tool decoding with its default threads, as the
// reader's decoders do.
void BM_GrabEveryPictureVsThreadedTool(benchmark::State& state)
{
    const Clip& clip = SharedClip();
    Compare(
        state, [&](bool& failed) { return Timed({paired::SelfPath(), kGrabTask, clip.input}, failed); },
        [&](bool& failed) {
            return Timed({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip.input, "-f", "rawvideo", "-pix_fmt",
                          "bgra", "-y", "/dev/null"},
                         failed);
        },
        [&] {
            return paired::SameCount((long long)CountLeft(clip.input, kGrabTask),
                                     paired::ProbeVideo(clip.input).frames, "pictures");
        },
        1.3, 5);
}

void BM_SeekAndGrabVsTool(benchmark::State& state)
{
    const Clip& clip = SharedClip();
    Compare(
        state,
        [&](bool& failed) {
            std::filesystem::remove(clip.input + kSeekTask + ".count");
            double total = 0;
            for (int ms : clip.seekTimes)
                total += Timed({paired::SelfPath(), kSeekTask, clip.input, std::to_string(ms)}, failed);
            return total;
        },
        [&](bool& failed) {
            double total = 0;
            for (int ms : clip.seekTimes)
                total += Timed({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(ms / 1000.0), "-i",
                                clip.input, "-frames:v", "1", "-f", "null", "-"},
                               failed);
            return total;
        },
        // Every seek grabbed its picture on our side (the tool's runs end well).
        [&] {
            return paired::SameCount((long long)CountLeft(clip.input, kSeekTask), (long long)clip.seekTimes.size(),
                                     "seeks");
        },
        0, 5);
}

void BM_SoundPiecesVsTool(benchmark::State& state)
{
    const Clip& clip = SharedClip();
    Compare(
        state, [&](bool& failed) { return Timed({paired::SelfPath(), kSoundTask, clip.input}, failed); },
        [&](bool& failed) {
            return Timed({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip.input, "-f", "s16le", "-y",
                          "/dev/null"},
                         failed);
        },
        [&] {
            return paired::Near(CountLeft(clip.input, kSoundTask), paired::ProbeVideo(clip.input).seconds, 0.1,
                                "seconds of sound");
        },
        0, 7);
}

BENCHMARK(BM_GrabEveryPictureVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GrabEveryPictureVsThreadedTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeekAndGrabVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SoundPiecesVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kGrabTask) == 0)
        return GrabAll(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], kSeekTask) == 0)
        return SeekOnce(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], kSoundTask) == 0)
        return ReadSound(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
