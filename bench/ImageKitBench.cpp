// The kit image's operations on 1920 x 1080 photo-like and screen-like
// pictures against ImageMagick (MagickWand) and libvips, both in this
// process with one thread each: mirror, flip, quarter turn, 30-degree
// bilinear and bicubic turns anticlockwise onto the same canvas, halving
// with Lanczos and bilinear kernels, 8 bits by the octree quantizer with
// Floyd-Steinberg (ImageMagick only), the colour count (ImageMagick only)
// and a JPEG round trip at quality 90.
// Each side is timed on a copy made before its turn; the sides take turns
// and the median of the per-round ratios is reported (kit / other).
// Checked in the run: both results of the same size, within 30 dB (25 for
// the quantizer), and for the JPEG round trip the same sampling (4:2:0, set
// on every side) and quality read back from both streams.
#include "Vidmeld/CxImageDlg/CountDistinctColours.h"
#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"

#include "Platform/ImageKit/KitImage.h"
#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <wand/MagickWand.h>
#include <vips/vips.h>

#include <cmath>
#include <functional>
#include <numbers>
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

// A side's last result: its pixels as rows of red, green, blue bytes, and
// the JPEG stream it wrote, if any (for the check).
struct Output {
    Rgb rgb;
    int width = 0, height = 0;
    std::string jpeg;
};

// The JPEG stream each side wrote last (0 kit, 1 ImageMagick, 2 libvips).
std::string g_lastJpeg[3];

// Seconds of a kit operation on a copy; its result in *out.
double KitSide(const KitImage& start, const std::function<void(KitImage&)>& op, Output* out)
{
    KitImage image = start;
    const double seconds = paired::Time([&] { op(image); });
    out->width = image.Width(), out->height = image.Height();
    out->rgb.resize(size_t(out->width) * out->height * 3);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            // The kit's rows run bottom-up.
            const RGBQUAD c = image.PixelColor(x, out->height - 1 - y);
            unsigned char* p = &out->rgb[(size_t(y) * out->width + x) * 3];
            p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
        }
    out->jpeg = g_lastJpeg[0];
    return seconds;
}

double MagickSide(MagickWand* start, const std::function<void(MagickWand*)>& op, Output* out)
{
    MagickWand* wand = CloneMagickWand(start);
    const double seconds = paired::Time([&] { op(wand); });
    out->width = int(MagickGetImageWidth(wand)), out->height = int(MagickGetImageHeight(wand));
    out->rgb.resize(size_t(out->width) * out->height * 3);
    MagickExportImagePixels(wand, 0, 0, size_t(out->width), size_t(out->height), "RGB", CharPixel, out->rgb.data());
    out->jpeg = g_lastJpeg[1];
    DestroyMagickWand(wand);
    return seconds;
}

// Seconds of a vips operation from the picture in memory to its result in
// memory.
double VipsSide(const Rgb& rgb, const std::function<VipsImage*(VipsImage*)>& op, Output* result)
{
    VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    void* out = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    const double seconds = paired::Time([&] {
        VipsImage* image = op(in);
        out = image ? vips_image_write_to_memory(image, &size) : nullptr;
        if (image) {
            width = vips_image_get_width(image), height = vips_image_get_height(image);
            g_object_unref(image);
        }
    });
    result->width = width, result->height = height;
    result->rgb.assign(static_cast<unsigned char*>(out), static_cast<unsigned char*>(out) + (out ? size : 0));
    result->jpeg = g_lastJpeg[2];
    g_free(out);
    g_object_unref(in);
    return seconds;
}

struct Operation {
    const char* name;
    std::function<void(KitImage&)> kit;
    std::function<void(MagickWand*)> magick;
    std::function<VipsImage*(VipsImage*)> vips; // empty: ImageMagick only
    double minDb = 30; // the results' likeness asked
};

// The 30-degree turns: the kit turns a positive angle anticlockwise about
// the picture's centre onto the smallest canvas that holds the result.
// ImageMagick and libvips turn a positive angle clockwise and size and place
// their canvases their own ways (a pixel or two apart, half a pixel off),
// which sharp strokes show as unlike pictures: they are given the kit's
// turn, -30 degrees, with the centre put where the kit puts it on a canvas
// of the kit's size and white where no picture is.
constexpr double kTurnDegrees = 30;

struct Turn {
    double c, s;       // cosine and sine of the kit's angle
    int width, height; // the kit's canvas
};

Turn KitTurn()
{
    const double radians = kTurnDegrees * std::numbers::pi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, int(std::ceil(kWidth * c + kHeight * s - 1e-6)), int(std::ceil(kWidth * s + kHeight * c - 1e-6))};
}

void MagickTurn(MagickWand* wand, InterpolatePixelMethod method)
{
    // Interpolated sampling (no area filter): the picture's centre to the
    // canvas's centre, turned the kit's way.
    const Turn turn = KitTurn();
    GetImageFromMagickWand(wand)->filter = PointFilter;
    MagickSetImageInterpolateMethod(wand, method);
    MagickSetImageVirtualPixelMethod(wand, WhiteVirtualPixelMethod);
    const std::string viewport = std::to_string(turn.width) + "x" + std::to_string(turn.height) + "+0+0";
    MagickSetImageArtifact(wand, "distort:viewport", viewport.c_str());
    const double arguments[6] = {kWidth / 2.0, kHeight / 2.0, 1, -kTurnDegrees, turn.width / 2.0, turn.height / 2.0};
    MagickDistortImage(wand, ScaleRotateTranslateDistortion, 6, arguments, MagickFalse);
}

VipsImage* VipsTurn(VipsImage* in, const char* method)
{
    // The turn as libvips's rotation makes it (an affine transform), with
    // the kit's canvas and centre.
    const Turn turn = KitTurn();
    const double a = turn.c, b = turn.s, c = -turn.s, d = turn.c;
    // libvips puts pixel centres at whole coordinates.
    const double fromX = kWidth / 2.0 - 0.5, fromY = kHeight / 2.0 - 0.5;
    const double toX = turn.width / 2.0 - 0.5, toY = turn.height / 2.0 - 0.5;
    const double odx = toX - (a * fromX + b * fromY), ody = toY - (c * fromX + d * fromY);
    VipsInterpolate* interpolate = vips_interpolate_new(method);
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, turn.width, turn.height);
    VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
    VipsImage* out = nullptr;
    vips_affine(in, &out, a, b, c, d, "interpolate", interpolate, "oarea", area, "odx", odx, "ody", ody, "background",
                white, nullptr);
    vips_area_unref(VIPS_AREA(white));
    vips_area_unref(VIPS_AREA(area));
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
         [](MagickWand* w) { MagickQuantizeImage(w, 256, sRGBColorspace, 0, MagickTrue, MagickFalse); }, {}, 25},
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
             k.SetCodecOption(0, ImageKit::kFormatJpeg); // 4:2:0
             k.Encode(bytes, ImageKit::kFormatJpeg);
             g_lastJpeg[0].assign(bytes.begin(), bytes.end());
             k.Decode(bytes.data(), bytes.size(), ImageKit::kFormatJpeg);
         },
         [](MagickWand* w) {
             MagickSetImageFormat(w, "JPEG");
             MagickSetImageCompressionQuality(w, 90);
             MagickSetOption(w, "jpeg:sampling-factor", "2x2,1x1,1x1"); // 4:2:0
             size_t size = 0;
             unsigned char* blob = MagickGetImageBlob(w, &size);
             g_lastJpeg[1].assign(reinterpret_cast<char*>(blob), size);
             ClearMagickWand(w);
             MagickReadImageBlob(w, blob, size);
             MagickRelinquishMemory(blob);
         },
         [](VipsImage* in) {
             void* buffer = nullptr;
             size_t size = 0;
             vips_jpegsave_buffer(in, &buffer, &size, "Q", 90, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON, nullptr);
             g_lastJpeg[2].assign(static_cast<char*>(buffer), size);
             VipsImage* out = nullptr;
             vips_jpegload_buffer(buffer, size, &out, nullptr);
             // Decoded into memory before the stream is let go.
             VipsImage* decoded = out ? vips_image_copy_memory(out) : nullptr;
             if (out)
                 g_object_unref(out);
             g_free(buffer);
             return decoded;
         }},
    };
}

// Both results of the same size with pixels within the operation's bound,
// and for the JPEG round trip the same sampling and quality read back from
// both streams.
paired::Likeness SameResult(const Operation& op, const Output& ours, const Output& theirs)
{
    const auto sizeOf = [](const Output& out) { return std::to_string(out.width) + "x" + std::to_string(out.height); };
    const paired::Likeness size = paired::SameSettings(sizeOf(ours), sizeOf(theirs), "size");
    const paired::Likeness pixels = paired::SamePixels(ours.rgb.data(), ours.rgb.size(), theirs.rgb.data(),
                                                       theirs.rgb.size(), op.minDb, "result");
    if (ours.jpeg.empty() && theirs.jpeg.empty())
        return paired::AllOf({size, pixels});
    return paired::AllOf(
        {size, pixels, paired::SameSettings(paired::JpegSettings(ours.jpeg), paired::JpegSettings(theirs.jpeg), "JPEG")});
}

void RegisterAll()
{
    for (const Operation& op : Operations())
        for (bool screen : {false, true}) {
            const std::string kind = screen ? "Screen" : "Photo";
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + kind + "/VsImageMagick").c_str(),
                                         [op, screen](benchmark::State& state) {
                                             Pictures& p = Kind(screen);
                                             Output ours, theirs;
                                             paired::Report(
                                                 state, [&] { return KitSide(p.kit, op.kit, &ours); },
                                                 [&] { return MagickSide(p.wand, op.magick, &theirs); },
                                                 [&] { return SameResult(op, ours, theirs); },
                                                 paired::Startup::Neither, kRounds);
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            if (!op.vips)
                continue;
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + kind + "/VsVips").c_str(),
                                         [op, screen](benchmark::State& state) {
                                             Pictures& p = Kind(screen);
                                             Output ours, theirs;
                                             paired::Report(
                                                 state, [&] { return KitSide(p.kit, op.kit, &ours); },
                                                 [&] { return VipsSide(p.rgb, op.vips, &theirs); },
                                                 [&] { return SameResult(op, ours, theirs); },
                                                 paired::Startup::Neither, kRounds);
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
