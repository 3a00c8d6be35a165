// The media reader's stepwise runs of the engine against Debian's ffmpeg
// tool doing the same work, whole process against whole process (this
// benchmark starts itself again with a task; both sides load the FFmpeg
// libraries and open the clip), in interleaved rounds with the median ratio
// (bench/Paired.h):
// - 300 picture grabs of a 1280x720 H.264 clip, each turned into a 32-bit
//   bitmap, against "ffmpeg -i clip -pix_fmt bgra -f null -" (goal: the
//   engine within 1.2 times the tool);
// - 10 s of its sound read in 1 s segments against
//   "ffmpeg -i clip -f s16le -ar 44100 -ac 2 -y /dev/null" (goal 1.5).
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/tests/SwsFrameConverter.h"

#include "bench/Paired.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kGrabTask = "--stepwise-grabs";
constexpr const char* kSoundTask = "--stepwise-sound";

// The clip, made once per process: 12 s (300 pictures) of a 1280x720
// pattern at 25 fps in H.264 with 10 s of a stereo tone in AAC at 48 kHz.
struct Clip {
    Clip()
    {
        folder = fs::temp_directory_path() / ("vmbench_stepwise_" + std::to_string(getpid()));
        fs::create_directories(folder);
        input = (folder / "clip.mp4").string();
        ready = testfiles::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=size=1280x720:rate=25:duration=12", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=10", "-ac", "2", "-c:v",
                                    "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", input}) == 0;
    }
    ~Clip() { fs::remove_all(folder); }
    fs::path folder;
    std::string input;
    bool ready = false;
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

// The tasks of the timed child processes. 0 when the work was done.
int GrabPictures(const char* clip)
{
    InitFFmpegOnce("");
    CFFMpeg engine;
    enginetest::SwsFrameConverter converter;
    engine.SetFrameConverter(&converter);
    if (engine.OpenInputSession(clip) != 0)
        return 1;
    for (int i = 0; i < 300; ++i) {
        Gdiplus::Bitmap* bitmap = nullptr;
        engine.GrabNextPicture(&bitmap, 0, nullptr);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        if (!bitmap)
            return 1;
    }
    return 0;
}

int ReadSound(const char* clip, const char* wav)
{
    InitFFmpegOnce("");
    fs::remove(wav); // as the reader does before each extraction
    CFFMpeg engine;
    if (engine.OpenAudioExtraction(clip, wav, 44100, 2) != 0)
        return 1;
    int64_t total = 0;
    for (int i = 0; i < 10; ++i) {
        uint8_t* buffer = nullptr;
        int bytes = 0;
        int64_t ms = 0;
        engine.ReadAudioSegment(0, 1000000, &buffer, &bytes, &ms);
        std::unique_ptr<uint8_t[]> owned(buffer);
        total += bytes;
    }
    return total > 44100 * 4 * 9 ? 0 : 1;
}

void Compare(benchmark::State& state, bool grabs)
{
    Clip& clip = SharedClip();
    if (!clip.ready) {
        state.SkipWithError("the ffmpeg tool is missing");
        return;
    }
    const std::string self = paired::SelfPath();
    const std::string wav = (clip.folder / "segments.wav").string();
    const std::vector<std::string> engine =
        grabs ? std::vector<std::string>{self, kGrabTask, clip.input} : std::vector<std::string>{self, kSoundTask, clip.input, wav};
    const std::vector<std::string> tool =
        grabs ? std::vector<std::string>{"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip.input, "-pix_fmt",
                                         "bgra", "-f", "null", "-"}
              : std::vector<std::string>{"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip.input, "-f", "s16le",
                                         "-ar", "44100", "-ac", "2", "-y", "/dev/null"};
    bool failed = false;
    paired::Report(
        state,
        [&] {
            const double s = paired::TimeProcess(engine);
            failed = failed || s < 0;
            return s;
        },
        [&] {
            const double s = paired::TimeProcess(tool);
            failed = failed || s < 0;
            return s;
        },
        // Our child's work (it checks it did it whole: 300 pictures, 10 s of
        // sound) against what the tool reads: the whole clip.
        [&] {
            const paired::VideoFacts facts = paired::ProbeVideo(clip.input);
            if (grabs)
                return paired::SameCount(failed ? 0 : 300, facts.frames, "pictures");
            return paired::Near(failed ? 0 : 10, facts.seconds, 0.1, "seconds of sound");
        },
        paired::Startup::Both, 7);
    if (failed)
        state.SkipWithError("a run failed");
    state.counters["goal"] = grabs ? 1.2 : 1.5;
}

void BM_GrabsVsTool(benchmark::State& state) { Compare(state, true); }
void BM_AudioSegmentsVsTool(benchmark::State& state) { Compare(state, false); }
BENCHMARK(BM_GrabsVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AudioSegmentsVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kGrabTask) == 0)
        return GrabPictures(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], kSoundTask) == 0)
        return ReadSound(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
