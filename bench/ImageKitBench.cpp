// The kit image's operations on 1920 x 1080 photo-like and screen-like
// pictures against ImageMagick (MagickWand) and libvips, both in this
// process with one thread each: mirror, flip, quarter turn, 30-degree
// bilinear and bicubic turns, halving with Lanczos and bilinear kernels,
// 8 bits by the octree quantizer with Floyd-Steinberg (ImageMagick only),
// the colour count (ImageMagick only) and a JPEG round trip at quality 90.
// Each side is timed on a copy made before its turn; the sides take turns
// and the median of the per-round ratios is reported (kit / other).
#include "Vidmeld/CxImageDlg/CountDistinctColours.h"
#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"

#include "Platform/ImageKit/KitImage.h"
#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <wand/MagickWand.h>
#include <vips/vips.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 5;

using ImageKit::Interpolation;
using ImageKit::KitImage;
using ImageKit::Overflow;

// Rows of red, green, blue bytes, top row first.
using Rgb = std::vector<unsigned char>;

// Smooth light with fine noise, like a photograph.
Rgb PhotoLike()
{
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 4);
    Rgb pixels(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            const double levels[3] = {128 + 100 * std::sin(6 * u + 2 * v), 128 + 90 * std::cos(4 * v - 3 * u),
                                      110 + 80 * std::sin(9 * u * v + 1)};
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * kWidth + x) * 3 + c] = (unsigned char)std::clamp(levels[c] + noise(random), 0.0, 255.0);
        }
    return pixels;
}

// Flat panels, window bars and dark strokes like text on a light ground.
Rgb ScreenLike()
{
    std::mt19937 random(2);
    Rgb pixels(size_t(kWidth) * kHeight * 3, 240);
    auto fill = [&](int x0, int y0, int w, int h, int r, int g, int b) {
        for (int y = std::max(0, y0); y < std::min(kHeight, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(kWidth, x0 + w); ++x) {
                unsigned char* p = &pixels[(size_t(y) * kWidth + x) * 3];
                p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b;
            }
    };
    fill(0, 0, kWidth, 32, 40, 70, 140);
    fill(0, 32, 260, kHeight, 225, 228, 232);
    for (int panel = 0; panel < 12; ++panel)
        fill(int(random() % 1600) + 280, int(random() % 900) + 60, 300, 160, 200 + int(random() % 50), 210, 255);
    for (int line = 0; line < 80; ++line)
        for (int glyph = 0; glyph < 120; ++glyph)
            if (random() % 5)
                fill(280 + glyph * 13, 60 + line * 12, 2 + int(random() % 8), 8, 20, 20, 30);
    return pixels;
}

KitImage KitOf(const Rgb& pixels)
{
    KitImage image;
    image.Create(kWidth, kHeight, 24);
    ImageKit::Image32 view = image.View();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &pixels[(size_t(y) * kWidth + x) * 3];
            BYTE* q = view.Row(y) + 4 * x;
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    return image;
}

MagickWand* WandOf(const Rgb& pixels)
{
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kWidth, kHeight, "RGB", CharPixel, pixels.data());
    return wand;
}

// The pictures of one kind on the three sides.
struct Pictures {
    KitImage kit;
    MagickWand* wand;
    Rgb rgb;
};

Pictures& Kind(bool screen)
{
    static Pictures photo{KitOf(PhotoLike()), nullptr, PhotoLike()};
    static Pictures shot{KitOf(ScreenLike()), nullptr, ScreenLike()};
    Pictures& p = screen ? shot : photo;
    if (!p.wand)
        p.wand = WandOf(p.rgb);
    return p;
}

// Seconds of a kit operation on a copy.
double KitSide(const KitImage& start, const std::function<void(KitImage&)>& op)
{
    KitImage image = start;
    return paired::Time([&] { op(image); });
}

double MagickSide(MagickWand* start, const std::function<void(MagickWand*)>& op)
{
    MagickWand* wand = CloneMagickWand(start);
    const double seconds = paired::Time([&] { op(wand); });
    DestroyMagickWand(wand);
    return seconds;
}

// Seconds of a vips operation from the picture in memory to its result in
// memory.
double VipsSide(const Rgb& rgb, const std::function<VipsImage*(VipsImage*)>& op)
{
    VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    void* out = nullptr;
    const double seconds = paired::Time([&] {
        VipsImage* result = op(in);
        size_t size = 0;
        out = result ? vips_image_write_to_memory(result, &size) : nullptr;
        if (result)
            g_object_unref(result);
    });
    g_free(out);
    g_object_unref(in);
    return seconds;
}

struct Operation {
    const char* name;
    std::function<void(KitImage&)> kit;
    std::function<void(MagickWand*)> magick;
    std::function<VipsImage*(VipsImage*)> vips; // empty: ImageMagick only
};

void MagickTurn(MagickWand* wand, InterpolatePixelMethod method)
{
    // Interpolated sampling (no area filter), the picture grown to fit.
    GetImageFromMagickWand(wand)->filter = PointFilter;
    MagickSetImageInterpolateMethod(wand, method);
    const double angle = 30;
    MagickDistortImage(wand, ScaleRotateTranslateDistortion, 1, &angle, MagickTrue);
}

VipsImage* VipsTurn(VipsImage* in, const char* method)
{
    VipsInterpolate* interpolate = vips_interpolate_new(method);
    VipsImage* out = nullptr;
    vips_rotate(in, &out, 30.0, "interpolate", interpolate, nullptr);
    g_object_unref(interpolate);
    return out;
}

VipsImage* VipsHalf(VipsImage* in, VipsKernel kernel)
{
    VipsImage* out = nullptr;
    vips_resize(in, &out, 0.5, "kernel", kernel, nullptr);
    return out;
}

std::vector<Operation> Operations()
{
    return {
        {"Mirror", [](KitImage& k) { k.Mirror(); }, [](MagickWand* w) { MagickFlopImage(w); },
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             vips_flip(in, &out, VIPS_DIRECTION_HORIZONTAL, nullptr);
             return out;
         }},
        {"Flip", [](KitImage& k) { k.Flip(); }, [](MagickWand* w) { MagickFlipImage(w); },
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             vips_flip(in, &out, VIPS_DIRECTION_VERTICAL, nullptr);
             return out;
         }},
        {"QuarterTurn", [](KitImage& k) { k.RotateRight(); },
         [](MagickWand* w) {
             PixelWand* background = NewPixelWand();
             MagickRotateImage(w, background, 90);
             DestroyPixelWand(background);
         },
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             vips_rot(in, &out, VIPS_ANGLE_D90, nullptr);
             return out;
         }},
        {"TurnBilinear", [](KitImage& k) { k.Rotate(30, Interpolation::Bilinear, Overflow::BackgroundOrWhite); },
         [](MagickWand* w) { MagickTurn(w, BilinearInterpolatePixel); },
         [](VipsImage* in) { return VipsTurn(in, "bilinear"); }},
        {"TurnBicubic", [](KitImage& k) { k.Rotate(30, Interpolation::BicubicSoft, Overflow::BackgroundOrWhite); },
         [](MagickWand* w) { MagickTurn(w, CatromInterpolatePixel); },
         [](VipsImage* in) { return VipsTurn(in, "bicubic"); }},
        {"HalveLanczos", [](KitImage& k) { k.Resample(kWidth / 2, kHeight / 2, Interpolation::Lanczos, Overflow::Repeat); },
         [](MagickWand* w) { MagickResizeImage(w, kWidth / 2, kHeight / 2, LanczosFilter, 1.0); },
         [](VipsImage* in) { return VipsHalf(in, VIPS_KERNEL_LANCZOS3); }},
        {"HalveBilinear",
         [](KitImage& k) { k.Resample(kWidth / 2, kHeight / 2, Interpolation::Bilinear, Overflow::Repeat); },
         [](MagickWand* w) { MagickResizeImage(w, kWidth / 2, kHeight / 2, TriangleFilter, 1.0); },
         [](VipsImage* in) { return VipsHalf(in, VIPS_KERNEL_LINEAR); }},
        {"Octree8BitsFloydSteinberg",
         [](KitImage& k) {
             const std::vector<BYTE> dib = k.PackedDib();
             COctreeQuantizer quantizer(256, 7);
             quantizer.AddBitmap(dib.data(), dib.size());
             std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
             quantizer.FillPalette(palette.data());
             k.DecreaseBpp(8, true, palette.data(), 256);
         },
         [](MagickWand* w) { MagickQuantizeImage(w, 256, sRGBColorspace, 0, MagickTrue, MagickFalse); }, {}},
        {"CountColours",
         [](KitImage& k) {
             const std::vector<BYTE> dib = k.PackedDib();
             benchmark::DoNotOptimize(CountDistinctColours(dib.data(), dib.size()));
         },
         [](MagickWand* w) { benchmark::DoNotOptimize(MagickGetImageColors(w)); }, {}},
        {"JpegRoundTrip",
         [](KitImage& k) {
             std::vector<BYTE> bytes;
             k.SetJpegQuality(90);
             k.Encode(bytes, ImageKit::kFormatJpeg);
             k.Decode(bytes.data(), bytes.size(), ImageKit::kFormatJpeg);
         },
         [](MagickWand* w) {
             MagickSetImageFormat(w, "JPEG");
             MagickSetImageCompressionQuality(w, 90);
             size_t size = 0;
             unsigned char* blob = MagickGetImageBlob(w, &size);
             MagickWand* back = NewMagickWand();
             MagickReadImageBlob(back, blob, size);
             MagickRelinquishMemory(blob);
             DestroyMagickWand(back);
         },
         [](VipsImage* in) {
             void* buffer = nullptr;
             size_t size = 0;
             vips_jpegsave_buffer(in, &buffer, &size, "Q", 90, nullptr);
             VipsImage* out = nullptr;
             vips_jpegload_buffer(buffer, size, &out, nullptr);
             // The decoded pixels are made while the result is written out.
             VipsImage* copy = nullptr;
             vips_copy(out, &copy, nullptr);
             g_object_unref(out);
             g_free(buffer);
             return copy;
         }},
    };
}

void RegisterAll()
{
    for (const Operation& op : Operations())
        for (bool screen : {false, true}) {
            const std::string kind = screen ? "Screen" : "Photo";
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + kind + "/VsImageMagick").c_str(),
                                         [op, screen](benchmark::State& state) {
                                             Pictures& p = Kind(screen);
                                             paired::Report(
                                                 state, [&] { return KitSide(p.kit, op.kit); },
                                                 [&] { return MagickSide(p.wand, op.magick); }, kRounds);
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            if (!op.vips)
                continue;
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + kind + "/VsVips").c_str(),
                                         [op, screen](benchmark::State& state) {
                                             Pictures& p = Kind(screen);
                                             paired::Report(
                                                 state, [&] { return KitSide(p.kit, op.kit); },
                                                 [&] { return VipsSide(p.rgb, op.vips); }, kRounds);
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char** argv)
{
    MagickWandGenesis();
    MagickSetResourceLimit(ThreadResource, 1);
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    MagickWandTerminus();
    return 0;
}
