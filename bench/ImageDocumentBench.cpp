// The image document with ten 1920 x 1080 picture layers over the whole
// canvas (each half transparent with its own pattern): saving and loading
// its project file against a plain write and read of as many bytes, and its
// export to PNG and JPEG against ImageMagick (MagickWand) and libvips
// compositing the same layers over a transparent canvas and encoding them
// in this process, one thread each. Every pair as ratios of turns taken in
// one run (our side A, the other B), by the wall clock.
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "bench/Paired.h"

#include <wand/MagickWand.h>
#include <vips/vips.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920, kHeight = 1080, kLayers = 10;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("vidmeld-imagedocbench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

std::string PathOf(const char* name) { return (Folder() / name).string(); }

// Layer i: straight BGRA rows of a gradient with soft stripes, alpha 96 to
// 223 by layer, a little noise so that the encoders meet picture-like data.
std::vector<uint8_t> LayerPixels(int i)
{
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    uint32_t noise = 2463534242u + uint32_t(i);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            uint8_t* p = &bgra[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t((x * (i + 1)) / 16 + (noise & 3));
            p[1] = uint8_t((y + 40 * i) / 5);
            p[2] = uint8_t(((x + y) / 32 % 2) ? 200 - 10 * i : 40 + 10 * i);
            p[3] = uint8_t(96 + 13 * i);
        }
    return bgra;
}

const std::vector<std::vector<uint8_t>>& Layers()
{
    static const std::vector<std::vector<uint8_t>> layers = [] {
        std::vector<std::vector<uint8_t>> all;
        for (int i = 0; i < kLayers; ++i)
            all.push_back(LayerPixels(i));
        return all;
    }();
    return layers;
}

// The document: layer 0 (the first pattern) at the bottom, all over the
// whole canvas.
std::unique_ptr<CVidmeldProjMan> BuildDocument()
{
    auto document = std::make_unique<CVidmeldProjMan>();
    document->m_nWidth = kWidth;
    document->m_nHeight = kHeight;
    for (int i = 0; i < kLayers; ++i) {
        Gdiplus::Bitmap picture(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                                const_cast<uint8_t*>(Layers()[size_t(i)].data()));
        LayerDesc desc;
        desc.name = "Layer";
        desc.data = &picture;
        document->AddLayer(desc);
        // The copy holds the same straight pixels.
        auto* copy = static_cast<Gdiplus::Bitmap*>(document->GetLayer(0)->pData);
        Gdiplus::BitmapData rows{};
        const Gdiplus::Rect whole(0, 0, kWidth, kHeight);
        copy->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &rows);
        std::memcpy(rows.Scan0, Layers()[size_t(i)].data(), Layers()[size_t(i)].size());
        copy->UnlockBits(&rows);
        const float all[4] = {0, 0, 100, 100};
        std::copy(all, all + 4, document->GetLayer(0)->rcPos);
    }
    return document;
}

double WritePlain(const std::string& path, const std::vector<char>& data)
{
    return paired::Time([&] {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    });
}

// A: saving the project; B: writing a plain file of as many bytes.
void BM_SaveVsPlainWrite(benchmark::State& state)
{
    std::unique_ptr<CVidmeldProjMan> document = BuildDocument();
    const std::string project = PathOf("bench.vmx"), plain = PathOf("plain.bin");
    document->SaveProject(project.c_str());
    const std::vector<char> data(fs::file_size(project), 'x');
    bool failed = false;
    paired::Report(
        state,
        [&] {
            return paired::Time([&] { failed = failed || document->SaveProject(project.c_str()) != 0; });
        },
        [&] { return WritePlain(plain, data); },
        [&] {
            return paired::SameCount((long long)fs::file_size(project), (long long)fs::file_size(plain), "bytes written");
        },
        paired::Startup::Neither, 7);
    if (failed)
        state.SkipWithError("the project was not saved");
    state.counters["file_MB"] = double(data.size()) / 1e6;
}

// A: loading the project into a new document; B: reading a plain file of
// as many bytes into new memory. The document and the memory are freed
// after their turns.
void BM_LoadVsPlainRead(benchmark::State& state)
{
    const std::string project = PathOf("bench.vmx"), plain = PathOf("plain.bin");
    BuildDocument()->SaveProject(project.c_str());
    const size_t bytes = fs::file_size(project);
    WritePlain(plain, std::vector<char>(bytes, 'x'));
    bool failed = false;
    long long layersLoaded = 0, bytesRead = 0;
    paired::Report(
        state,
        [&] {
            auto document = std::make_unique<CVidmeldProjMan>();
            const double seconds = paired::Time([&] { failed = failed || document->LoadProject(project.c_str()) != 0; });
            layersLoaded = document->LayerCount();
            return seconds;
        },
        [&] {
            std::unique_ptr<char[]> data;
            return paired::Time([&] {
                data.reset(new char[bytes]);
                FILE* f = std::fopen(plain.c_str(), "rb");
                bytesRead = (long long)std::fread(data.get(), 1, bytes, f);
                std::fclose(f);
            });
        },
        // The whole document against the whole file.
        [&] {
            return paired::AllOf({paired::SameCount(layersLoaded, kLayers, "layers"),
                                  paired::SameCount((long long)bytes, bytesRead, "bytes read")});
        },
        paired::Startup::Neither, 7);
    if (failed)
        state.SkipWithError("the project did not load whole");
    state.counters["file_MB"] = double(bytes) / 1e6;
}

// ImageMagick: the layers as images, composited over a transparent canvas
// and written; one thread.
class MagickSide {
public:
    MagickSide()
    {
        MagickWandGenesis();
        SetMagickResourceLimit(ThreadResource, 1);
        for (const std::vector<uint8_t>& pixels : Layers()) {
            MagickWand* wand = NewMagickWand();
            MagickConstituteImage(wand, kWidth, kHeight, "BGRA", CharPixel, pixels.data());
            m_layers.push_back(wand);
        }
    }
    ~MagickSide()
    {
        for (MagickWand* wand : m_layers)
            DestroyMagickWand(wand);
        MagickWandTerminus();
    }
    // JPEG at `quality` with 4:2:0 or 4:4:4 sampling.
    bool Export(const std::string& path, const char* format, int quality = 0, bool subsampled = true)
    {
        MagickWand* canvas = NewMagickWand();
        PixelWand* none = NewPixelWand();
        PixelSetColor(none, "none");
        bool ok = MagickNewImage(canvas, kWidth, kHeight, none) == MagickTrue;
        for (MagickWand* layer : m_layers)
            ok = ok && MagickCompositeImage(canvas, layer, OverCompositeOp, 0, 0) == MagickTrue;
        if (quality) {
            MagickSetImageCompressionQuality(canvas, size_t(quality));
            MagickSetOption(canvas, "jpeg:sampling-factor", subsampled ? "2x2,1x1,1x1" : "1x1,1x1,1x1");
        }
        ok = ok && MagickSetImageFormat(canvas, format) == MagickTrue &&
             MagickWriteImage(canvas, path.c_str()) == MagickTrue;
        DestroyPixelWand(none);
        DestroyMagickWand(canvas);
        return ok;
    }

private:
    std::vector<MagickWand*> m_layers;
};

// libvips: the layers as RGBA images, composited over a transparent canvas
// and saved; one worker, no operation cache.
class VipsSide {
public:
    VipsSide()
    {
        VIPS_INIT("ImageDocumentBench");
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
        m_images.push_back(vips_image_new_from_memory_copy(rgba.data(), rgba.size(), kWidth, kHeight, 4,
                                                           VIPS_FORMAT_UCHAR));
        for (const std::vector<uint8_t>& bgra : Layers()) {
            for (size_t i = 0; i < bgra.size(); i += 4) {
                rgba[i] = bgra[i + 2];
                rgba[i + 1] = bgra[i + 1];
                rgba[i + 2] = bgra[i];
                rgba[i + 3] = bgra[i + 3];
            }
            m_images.push_back(vips_image_new_from_memory_copy(rgba.data(), rgba.size(), kWidth, kHeight, 4,
                                                               VIPS_FORMAT_UCHAR));
        }
        for (VipsImage* image : m_images)
            image->Type = VIPS_INTERPRETATION_sRGB;
    }
    ~VipsSide()
    {
        for (VipsImage* image : m_images)
            g_object_unref(image);
    }
    bool Export(const std::string& path, bool png, int quality = 0, bool subsampled = true)
    {
        std::vector<int> modes(m_images.size() - 1, VIPS_BLEND_MODE_OVER);
        VipsImage* out = nullptr;
        if (vips_composite(m_images.data(), &out, int(m_images.size()), modes.data(), nullptr))
            return false;
        VipsImage* bytes = nullptr;
        bool ok = vips_cast_uchar(out, &bytes, nullptr) == 0;
        const VipsForeignSubsample mode = subsampled ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF;
        ok = ok && (png ? vips_pngsave(bytes, path.c_str(), nullptr)
                        : vips_jpegsave(bytes, path.c_str(), "Q", quality, "subsample_mode", mode, nullptr)) == 0;
        if (bytes)
            g_object_unref(bytes);
        g_object_unref(out);
        return ok;
    }

private:
    std::vector<VipsImage*> m_images;
};

MagickSide& Magick()
{
    static MagickSide side;
    return side;
}

VipsSide& Vips()
{
    static VipsSide side;
    return side;
}

// A picture file's pixels as RGBA bytes, read by ImageMagick (outside the
// timed turns).
std::string DecodedPixels(const std::string& path)
{
    MagickWand* wand = NewMagickWand();
    std::string pixels;
    if (MagickReadImage(wand, path.c_str()) == MagickTrue) {
        pixels.resize(size_t(MagickGetImageWidth(wand)) * MagickGetImageHeight(wand) * 4);
        MagickExportImagePixels(wand, 0, 0, MagickGetImageWidth(wand), MagickGetImageHeight(wand), "RGBA", CharPixel,
                                pixels.data());
    }
    DestroyMagickWand(wand);
    return pixels;
}

// The JPEG settings the document writes, as the other side is to be set:
// quality, and whether the colours are subsampled.
struct JpegChoice {
    int quality = 90;
    bool subsampled = true;
};

// A: ExportImage of the document (type 1 PNG, 2 JPEG); B: the other side,
// given the quality and sampling our JPEG has. Checked: both pictures
// within 35 dB (PNG: 45 dB), and for JPEG the same sampling and quality
// read back from both files.
void ExportPair(benchmark::State& state, int type, const std::function<bool(const std::string&, JpegChoice)>& other)
{
    std::unique_ptr<CVidmeldProjMan> document = BuildDocument();
    const char* extension = type == 1 ? "png" : "jpg";
    const std::string ours = PathOf((std::string("ours.") + extension).c_str());
    const std::string theirs = PathOf((std::string("theirs.") + extension).c_str());
    bool failed = document->ExportImage(ours.c_str(), type, kWidth, kHeight) != 0;
    JpegChoice choice;
    const std::string settings = paired::JpegSettings(paired::FileBytes(ours));
    if (type == 2 && settings.size() > 7 && settings[5] == ' ' && settings[6] == 'q') {
        choice.quality = std::atoi(settings.c_str() + 7);
        choice.subsampled = settings.rfind("4:4:4", 0) != 0;
    }
    const auto check = [&] {
        const paired::Likeness pixels =
            paired::SamePixels(DecodedPixels(ours), DecodedPixels(theirs), type == 1 ? 45 : 35, "picture");
        if (type == 1)
            return pixels;
        return paired::AllOf({pixels, paired::SameSettings(paired::JpegSettings(paired::FileBytes(ours)),
                                                           paired::JpegSettings(paired::FileBytes(theirs)), "JPEG")});
    };
    paired::Report(
        state,
        [&] {
            return paired::Time(
                [&] { failed = failed || document->ExportImage(ours.c_str(), type, kWidth, kHeight) != 0; });
        },
        [&] { return paired::Time([&] { failed = failed || !other(theirs, choice); }); }, check,
        paired::Startup::Neither, 7);
    if (failed)
        state.SkipWithError("an export failed");
    state.counters["ours_KB"] = double(fs::file_size(ours)) / 1e3;
    state.counters["theirs_KB"] = double(fs::file_size(theirs)) / 1e3;
}

void BM_ExportPngVsImageMagick(benchmark::State& state)
{
    ExportPair(state, 1, [](const std::string& path, JpegChoice) { return Magick().Export(path, "PNG"); });
}

void BM_ExportJpegVsImageMagick(benchmark::State& state)
{
    ExportPair(state, 2, [](const std::string& path, JpegChoice c) {
        return Magick().Export(path, "JPEG", c.quality, c.subsampled);
    });
}

void BM_ExportPngVsLibvips(benchmark::State& state)
{
    ExportPair(state, 1, [](const std::string& path, JpegChoice) { return Vips().Export(path, true); });
}

void BM_ExportJpegVsLibvips(benchmark::State& state)
{
    ExportPair(state, 2, [](const std::string& path, JpegChoice c) {
        return Vips().Export(path, false, c.quality, c.subsampled);
    });
}

BENCHMARK(BM_SaveVsPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadVsPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportPngVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportJpegVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportPngVsLibvips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportJpegVsLibvips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the allocator, blocks of any size included, so
    // that after the first round both sides of a pair read into memory the
    // process already holds: on a virtual machine the first touch of fresh
    // pages costs more than the reading, and which side the allocator hands
    // recycled pages would decide the pair.
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
