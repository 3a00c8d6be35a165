// PNG saving of a 1920 x 1080 screen-like picture: our encoder from memory,
// and our BMP-to-PNG conversion (file in, file out) as a whole process
// against ImageMagick's convert doing the same conversion as a whole
// process (/usr/bin/convert), both started with an argument vector.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Flat window areas, title-bar gradients and rows of small glyph-like marks,
// as a screen capture has them.
std::unique_ptr<Gdiplus::Bitmap> ScreenPicture()
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, Gdiplus::PixelFormat24bppRGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat24bppRGB, &data);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + static_cast<size_t>(y) * data.Stride;
        for (int x = 0; x < kWidth; ++x) {
            BYTE r = 236, g = 233, b = 216; // window face
            if (y % 270 < 24) {             // title bars
                r = BYTE(10 + x * 100 / kWidth), g = BYTE(36 + x * 120 / kWidth), b = BYTE(106 + x * 140 / kWidth);
            } else if ((x % 480) > 40 && (x % 480) < 440 && (y % 270) > 40 && (y % 270) < 250) {
                r = g = b = 255; // client areas with text rows
                seed = seed * 1103515245u + 12345u;
                if ((y % 16) < 10 && ((seed >> 16) & 7) == 0)
                    r = g = b = 0;
            }
            row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// A folder of this run's files, removed when the run ends.
std::string Folder()
{
    struct RunFolder {
        std::string path = "/tmp/vidmeld-pngbench-" + std::to_string(getpid());
        RunFolder() { std::filesystem::create_directories(path); }
        ~RunFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const RunFolder folder;
    return folder.path;
}

std::string SourceBmp()
{
    static const std::string path = [] {
        std::string file = Folder() + "/screen.bmp";
        auto picture = ScreenPicture();
        SaveImageFile(picture.get(), "image/bmp", CString(file.c_str()));
        return file;
    }();
    return path;
}

void OurPngSave(benchmark::State& state)
{
    auto picture = ScreenPicture();
    CString target((Folder() + "/ours.png").c_str());
    for (auto _ : state)
        if (!SaveImageFile(picture.get(), "image/png", target))
            state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target.GetString()));
}

// A picture file's colours (blue, green, red rows), empty when unreadable.
std::string PixelsOf(const std::string& path)
{
    const std::string rows = paired::PictureRows(path);
    return paired::ColoursOf(rows.data(), rows.size() / 4);
}

constexpr const char* kConvertTask = "--bmp-to-png";
constexpr const char* kConvertTool = "/usr/bin/convert";

// A: our BMP-to-PNG conversion as a whole process (this program started
// again with the conversion as its task); B: ImageMagick's convert doing
// the same conversion as a whole process. Turns taken in one run; the
// median ratio is reported. Checked in the run: both PNGs hold the same
// pixels.
void BmpToPngProcessVsConvert(benchmark::State& state)
{
    const std::string source = SourceBmp(), ours = Folder() + "/converted.png", theirs = Folder() + "/magick.png";
    const std::string self = paired::SelfPath();
    if (access(kConvertTool, X_OK) != 0) {
        state.SkipWithError("/usr/bin/convert is not installed");
        for (auto _ : state) {
        }
        return;
    }
    bool failed = false;
    paired::Report(
        state,
        [&] {
            const double s = paired::TimeProcess({self, kConvertTask, source, ours});
            failed = failed || s < 0;
            return s;
        },
        [&] {
            const double s = paired::TimeProcess({kConvertTool, source, theirs});
            failed = failed || s < 0;
            return s;
        },
        [&] { return paired::SamePixels(PixelsOf(ours), PixelsOf(theirs), 0, "pixels"); }, paired::Startup::Both, 9);
    if (failed)
        state.SkipWithError("a conversion failed");
    state.counters["our_bytes"] = static_cast<double>(std::filesystem::file_size(ours));
    state.counters["their_bytes"] = static_cast<double>(std::filesystem::file_size(theirs));
}

// Our PNG encoder from memory, on its own (no counterpart in memory).
BENCHMARK(OurPngSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BmpToPngProcessVsConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The conversion task of the timed child process.
    if (argc == 4 && std::strcmp(argv[1], kConvertTask) == 0)
        return ConvertImageFile(argv[2], argv[3], "image/png", 0, 0) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
