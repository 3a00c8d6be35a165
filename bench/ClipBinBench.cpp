// The clip bin's import of pictures: 200 photo-like pictures of 1920 x 1080
// (half JPEG, half PNG) turned into the bin's 60 x 60 thumbnails by the
// import's thumbnail maker, against ImageMagick's mogrify making 60 x 60
// thumbnails of the same files (/usr/bin/mogrify, started with an argument
// vector), its start-up taken out (its run over the first picture alone
// subtracted; ours makes the other 199). The sides take turns in one run;
// the median ratio is reported. Checked in the run: as many 60 x 60
// thumbnails on both sides.
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/Views/ClipBinDlg.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictures = 200;
constexpr const char* kMogrify = "/usr/bin/mogrify";

// Smooth gradients with soft noise and a few hard-edged blocks, as photos
// and screenshots mix them; each seed gives another picture.
std::unique_ptr<Gdiplus::Bitmap> PhotoPicture(uint32_t seed)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, Gdiplus::PixelFormat24bppRGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat24bppRGB, &data);
    const int shift = static_cast<int>(seed % 97);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + static_cast<size_t>(y) * data.Stride;
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15) - 8;
            int r = (x * 255 / kWidth + shift) & 255, g = (y * 255 / kHeight + 2 * shift) & 255,
                b = ((x + y) * 255 / (kWidth + kHeight)) & 255;
            if ((x / 240 + y / 180) % 5 == 0)
                r = 250, g = 250, b = 245;
            auto clamp = [](int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[3 * x] = clamp(b + noise), row[3 * x + 1] = clamp(g + noise), row[3 * x + 2] = clamp(r + noise);
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// A folder of this run's files, removed when the run ends.
struct RunFolder {
    std::string path = "/tmp/vidmeld-clipbinbench-" + std::to_string(getpid());
    RunFolder() { std::filesystem::create_directories(path + "/out"); }
    ~RunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const RunFolder& Folder()
{
    static const RunFolder folder;
    return folder;
}

const std::vector<std::string>& Pictures()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kPictures; ++i) {
            const bool jpeg = i % 2 == 0;
            const std::string file = Folder().path + "/p" + std::to_string(i) + (jpeg ? ".jpg" : ".png");
            auto picture = PhotoPicture(static_cast<uint32_t>(1000 + i));
            SaveImageFile(picture.get(), jpeg ? "image/jpeg" : "image/png", CString(file.c_str()));
            list.push_back(file);
        }
        return list;
    }();
    return files;
}

// A: the import's thumbnail maker on every file, on this thread; B: one
// mogrify process making 60 x 60 thumbnails of the same files.
void ThumbnailsVsMogrify(benchmark::State& state)
{
    const std::vector<std::string>& files = Pictures();
    if (access(kMogrify, X_OK) != 0) {
        state.SkipWithError("/usr/bin/mogrify is not installed");
        for (auto _ : state) {
        }
        return;
    }
    // The tool's start-up taken out: its run over every picture less its
    // run over the first alone; ours makes the thumbnails of the others.
    const std::string out = Folder().path + "/out";
    std::vector<std::string> mogrify = {kMogrify, "-path", out, "-thumbnail", "60x60!"};
    std::vector<std::string> first = mogrify;
    first.push_back(files.front());
    mogrify.insert(mogrify.end(), files.begin(), files.end());
    const paired::ToolOperation tool(mogrify, first);
    long long made = 0;
    paired::Report(
        state,
        [&] {
            made = 0;
            return paired::Time([&] {
                for (size_t i = 1; i < files.size(); ++i) {
                    const CString path(files[i].c_str());
                    std::unique_ptr<Gdiplus::Image> thumbnail(
                        CClipBinDlg::MakeThumbnailOf(path, CQorProjManager::GetMediaType(path)));
                    made += thumbnail && thumbnail->GetWidth() == 60 && thumbnail->GetHeight() == 60;
                }
            });
        },
        tool,
        [&] {
            long long theirs = 0;
            for (size_t i = 1; i < files.size(); ++i) {
                std::unique_ptr<Gdiplus::Image> thumbnail(LoadImageFile(
                    CString((out + "/" + std::filesystem::path(files[i]).filename().string()).c_str())));
                theirs += thumbnail && thumbnail->GetWidth() == 60 && thumbnail->GetHeight() == 60;
            }
            return paired::SameCount(made, theirs, "60 x 60 thumbnails");
        },
        5);
}

BENCHMARK(ThumbnailsVsMogrify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
BENCHMARK_MAIN();
