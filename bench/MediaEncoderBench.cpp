// The media encoder, the MP3-to-PCM conversion and the AVI writer against
// Debian's ffmpeg tool doing the same work, whole process against whole
// process (this benchmark starts itself again with a task), in interleaved
// rounds with the median ratio (bench/Paired.h). Both sides read the same
// raw BGRA pictures from a file made once by the tool (testsrc2).
// - the encode run: 300 pictures of 1280x720 at 25 fps into H.264 over a
//   template of that shape, against "ffmpeg -f rawvideo -pix_fmt bgra ...
//   -qscale 0 -c:v libx264" (the run's own "-qscale 0"; goal within 1.2x);
// - the raw MPEG-1 stream: 300 pictures of 720x480, 4 Mbit/s, against
//   "-c:v mpeg1video" with the same rate, group and B-frames;
// - 60 minutes of MP3 through DecodeMp3BufferToPcm, against
//   "ffmpeg -i x.mp3 -f s16le";
// - the AVI writer: 300 DIB sections of 640x480 uncompressed and "msvc",
//   against "-c:v rawvideo" and "-c:v msvideo1" into .avi.
// Checked in the run: the encode as many frames, as long and with the same
// x264 options as the tool's; the other outputs as many frames; the decode
// as long as the file.
#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/Audio/MP3/Mp3ToPcm.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/MediaEncoder.h"

#include "bench/Paired.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRunTask = "--encoder-run";
constexpr const char* kRawTask = "--encoder-raw";
constexpr const char* kMp3Task = "--encoder-mp3";
constexpr const char* kAviTask = "--encoder-avi";
constexpr int kFrames = 300;

struct Inputs {
    Inputs()
    {
        folder = fs::temp_directory_path() / ("vmbench_encoder_" + std::to_string(getpid()));
        fs::create_directories(folder);
        auto make = [&](const std::vector<std::string>& args) {
            std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
            command.insert(command.end(), args.begin(), args.end());
            return testfiles::RunTool(command) == 0;
        };
        auto pictures = [&](const std::string& size, const std::string& name) {
            return make({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25", "-frames:v", std::to_string(kFrames),
                         "-f", "rawvideo", "-pix_fmt", "bgra", (folder / name).string()});
        };
        ready = pictures("1280x720", "hd.bgra") && pictures("720x480", "sd.bgra") && pictures("640x480", "vga.bgra") &&
                make({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", (folder / "template.mp4").string()}) &&
                make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3600", "-ac", "2", "-c:a",
                      "libmp3lame", "-b:a", "128k", (folder / "hour.mp3").string()});
    }
    ~Inputs() { fs::remove_all(folder); }
    std::string operator/(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
    bool ready = false;
};

Inputs& Shared()
{
    static Inputs inputs;
    return inputs;
}

// Reads picture n of a raw BGRA file into pixels.
bool ReadPicture(FILE* file, std::vector<uint8_t>& pixels)
{
    return std::fread(pixels.data(), 1, pixels.size(), file) == pixels.size();
}

EncoderSettings Settings(int width, int height, int bitRate)
{
    EncoderSettings s{};
    s.frameRate = 25;
    s.width = width;
    s.height = height;
    s.videoBitRate = bitRate;
    s.sampleRate = 44100;
    s.channels = 2;
    s.audioBitRate = 128000;
    return s;
}

// The tasks of the timed child processes: 0 when the work was done.
int EncodeRun(const char* pictures, const char* templ, const char* output)
{
    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    std::snprintf(encoder.m_szTemplatePath, sizeof(encoder.m_szTemplatePath), "%s", templ);
    std::remove(output);
    const EncoderSettings settings = Settings(1280, 720, 4000000);
    if (encoder.OpenSession(&settings, output) < 0)
        return 1;
    FILE* file = std::fopen(pictures, "rb");
    std::vector<uint8_t> pixels(1280 * 720 * 4);
    int n = 0;
    while (file && ReadPicture(file, pixels) && encoder.WriteFrame({pixels.data(), 1280, 720, 1280 * 4, 0, 0}) == 0)
        ++n;
    if (file)
        std::fclose(file);
    encoder.FinishSession();
    return n == kFrames ? 0 : 1;
}

int EncodeRaw(const char* pictures, const char* output)
{
    CMediaEncoder encoder;
    encoder.InitFFmpeg("");
    if (encoder.OpenVideoCodec(1, Settings(720, 480, 4000000), output) < 0)
        return 1;
    FILE* file = std::fopen(pictures, "rb");
    std::vector<uint8_t> pixels(720 * 480 * 4);
    int n = 0;
    while (file && ReadPicture(file, pixels) && encoder.EncodeBitmapFrame(pixels.data(), 720 * 4) == 0)
        ++n;
    if (file)
        std::fclose(file);
    return encoder.CloseVideoCodec() == 1 && n == kFrames ? 0 : 1;
}

int DecodeMp3(const char* mp3, const char* folder)
{
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InitFFmpegOnce("");
    uint8_t* pcm = nullptr;
    int size = 0;
    int64_t ms = 0;
    const int ret = DecodeMp3BufferToPcm(bytes.data(), int(bytes.size()), folder, 0, 0, 0, -1, 1, &pcm, &size, &ms);
    delete[] pcm;
    // The seconds of sound decoded, for the run's check.
    std::ofstream(std::string(folder) + "/ours_pcm_seconds.txt") << double(size) / (44100 * 4);
    return ret == 0 && size > 44100 * 4 * 3599 ? 0 : 1;
}

int WriteAvi(const char* pictures, const char* output, bool compress)
{
    std::remove(output);
    AviWriter* writer = OpenAviWriter(output, 40, nullptr);
    if (!writer)
        return 1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -480; // top-down, as the raw pictures
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint8_t> pixels(640 * 480 * 4);
    FILE* file = std::fopen(pictures, "rb");
    int n = 0;
    HRESULT hr = AVIERR_OK;
    if (compress) {
        AVICOMPRESSOPTIONS options{};
        GetDefaultAviOptions("", &options);
        hr = SetAviCompression(writer, bitmap, &options, FALSE, nullptr);
    }
    while (hr == AVIERR_OK && file && ReadPicture(file, pixels)) {
        std::memcpy(bits, pixels.data(), pixels.size());
        if ((hr = AddAviFrame(writer, bitmap)) == AVIERR_OK)
            ++n;
    }
    if (file)
        std::fclose(file);
    CloseAviWriter(writer);
    DeleteObject(bitmap);
    return n == kFrames ? 0 : 1;
}

void Compare(benchmark::State& state, const std::vector<std::string>& ours, const std::vector<std::string>& tool,
             const std::function<paired::Likeness()>& check, double goal, int rounds)
{
    if (!Shared().ready) {
        state.SkipWithError("the ffmpeg tool is missing");
        return;
    }
    bool failed = false;
    auto timed = [&](const std::vector<std::string>& command) {
        const double s = paired::TimeProcess(command);
        failed = failed || s < 0;
        return s;
    };
    paired::Report(
        state, [&] { return timed(ours); }, [&] { return timed(tool); }, check, paired::Startup::Both, rounds);
    if (failed)
        state.SkipWithError("a run failed");
    if (goal > 0)
        state.counters["goal"] = goal;
}

// Both outputs hold as many frames.
paired::Likeness SameFrames(const std::string& ours, const std::string& theirs)
{
    return paired::SameCount(paired::ProbeVideo(ours).frames, paired::ProbeVideo(theirs).frames, "frames");
}

std::vector<std::string> Tool(std::vector<std::string> arguments)
{
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

void BM_EncodeRunH264VsTool(benchmark::State& state)
{
    Inputs& in = Shared();
    Compare(state, {paired::SelfPath(), kRunTask, in / "hd.bgra", in / "template.mp4", in / "ours.mp4"},
            Tool({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1280x720", "-r", "25", "-i", in / "hd.bgra", "-qscale",
                  "0", "-c:v", "libx264", "-pix_fmt", "yuv420p", in / "tool.mp4"}),
            [&] { return paired::SameEncode(in / "ours.mp4", in / "tool.mp4"); }, 1.2, 5);
}

void BM_RawMpeg1VsTool(benchmark::State& state)
{
    Inputs& in = Shared();
    Compare(state, {paired::SelfPath(), kRawTask, in / "sd.bgra", in / "ours.m1v"},
            Tool({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "720x480", "-r", "25", "-i", in / "sd.bgra", "-c:v",
                  "mpeg1video", "-b:v", "4000000", "-g", "10", "-bf", "1", "-f", "mpeg1video", in / "tool.m1v"}),
            [&] { return SameFrames(in / "ours.m1v", in / "tool.m1v"); }, 0, 5);
}

void BM_Mp3HourToPcmVsTool(benchmark::State& state)
{
    Inputs& in = Shared();
    Compare(state, {paired::SelfPath(), kMp3Task, in / "hour.mp3", in.folder.string()},
            Tool({"-i", in / "hour.mp3", "-f", "s16le", "/dev/null"}),
            // Our decode as long as the file the tool decodes.
            [&] {
                double ours = 0;
                std::ifstream(in.folder / "ours_pcm_seconds.txt") >> ours;
                return paired::Near(ours, paired::ProbeVideo(in / "hour.mp3").seconds, 0.1, "seconds of sound");
            },
            0, 5);
}

void BM_AviUncompressedVsTool(benchmark::State& state)
{
    Inputs& in = Shared();
    Compare(state, {paired::SelfPath(), kAviTask, in / "vga.bgra", in / "ours_raw.avi", "0"},
            Tool({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "640x480", "-r", "25", "-i", in / "vga.bgra", "-c:v",
                  "rawvideo", "-pix_fmt", "bgra", in / "tool_raw.avi"}),
            [&] { return SameFrames(in / "ours_raw.avi", in / "tool_raw.avi"); }, 0, 5);
}

void BM_AviVideo1VsTool(benchmark::State& state)
{
    Inputs& in = Shared();
    Compare(state, {paired::SelfPath(), kAviTask, in / "vga.bgra", in / "ours_msvc.avi", "1"},
            Tool({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "640x480", "-r", "25", "-i", in / "vga.bgra", "-c:v",
                  "msvideo1", "-g", "15", in / "tool_msvc.avi"}),
            [&] { return SameFrames(in / "ours_msvc.avi", in / "tool_msvc.avi"); }, 0, 5);
}

BENCHMARK(BM_EncodeRunH264VsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawMpeg1VsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Mp3HourToPcmVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AviUncompressedVsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AviVideo1VsTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kRunTask) == 0)
        return EncodeRun(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], kRawTask) == 0)
        return EncodeRaw(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], kMp3Task) == 0)
        return DecodeMp3(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], kAviTask) == 0)
        return WriteAvi(argv[2], argv[3], argv[4][0] == '1');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
