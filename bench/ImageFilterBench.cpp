// The filter engine's commands on a 1920 x 1080 photo-like picture: every
// command against a memcpy of the picture's bytes, and where ImageMagick
// (MagickWand) or libvips has the same operation, against it in this
// process with one thread. Each side is timed on a copy made before its
// turn (thread CPU time); the sides take turns and the median of the
// per-round ratios is reported (engine / other). libvips is timed by the
// wall clock, and so is the engine when paired with it. Checked in the run:
// against the copy, a result of as many pixels; against a library, both
// results within 30 dB (12 dB where both draw random numbers). The
// Gaussian pairs give the libraries the engine's own spread, measured on a
// dot.
#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/ImageKit/KitImage.h"
#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <vips/vips.h>
#include <wand/MagickWand.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 5;

using ImageKit::KitImage;

// Blue, green, red, alpha rows, top row first: smooth light with noise.
const std::vector<unsigned char>& Photo()
{
    static const std::vector<unsigned char> pixels = [] {
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0, 4);
        std::vector<unsigned char> p(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double u = double(x) / kWidth, v = double(y) / kHeight;
                const double levels[3] = {110 + 80 * std::sin(9 * u * v + 1), 128 + 90 * std::cos(4 * v - 3 * u),
                                          128 + 100 * std::sin(6 * u + 2 * v)};
                unsigned char* q = &p[(size_t(y) * kWidth + x) * 4];
                for (int c = 0; c < 3; ++c)
                    q[c] = (unsigned char)std::clamp(levels[c] + noise(random), 0.0, 255.0);
                q[3] = 255;
            }
        return p;
    }();
    return pixels;
}

const KitImage& PhotoImage()
{
    static const KitImage image = [] {
        ImageKit::Image32 rows(kWidth, kHeight, ImageKit::Image32::Uninitialised{});
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(rows.Row(y), &Photo()[size_t(y) * kWidth * 4], size_t(kWidth) * 4);
        KitImage made;
        made.CreateFromImage32(std::move(rows));
        return made;
    }();
    return image;
}

// A kit picture's colours, top row first (the kit's rows run bottom-up).
std::string ColoursOf(const KitImage& image)
{
    std::string colours;
    colours.reserve(size_t(image.Width()) * image.Height() * 3);
    for (int y = image.Height() - 1; y >= 0; --y)
        for (int x = 0; x < image.Width(); ++x) {
            const RGBQUAD c = image.PixelColor(x, y);
            colours += char(c.rgbBlue), colours += char(c.rgbGreen), colours += char(c.rgbRed);
        }
    return colours;
}

// The engine's command on a copy of `start`; its result's colours in
// *colours when asked.
double Engine(int id, bool wall, std::string* colours = nullptr, const KitImage& start = PhotoImage())
{
    KitImage image = start;
    FilterParams params{};
    params.gamma = 1.6f, params.thresholdLevel = 128, params.decreaseBppTarget = 8, params.decreaseBppQuantize = 1;
    params.decreaseBppColours = 256, params.ditherMethod = 7, params.colorizeMode = 1, params.colorizeHue = 100;
    params.colorizeSaturation = 150, params.colorizeBlend = 50, params.rotateAngle = 30, params.rotateMethod = 1;
    params.resampleWidth = 960, params.resampleHeight = 540, params.resampleMethod = 2, params.increaseBppTarget = 24;
    params.skewGainX = 0.2f, params.canvasMode = 1, params.canvasLeft = 10, params.kernelSize = 5;
    for (int& k : params.kernel5x5)
        k = 1;
    params.kernelDivisor = 25;
    CXImageManager manager;
    manager.m_pImage = &image;
    manager.m_nCommand = id;
    manager.m_pParams = &params;
    const auto run = [&] { benchmark::DoNotOptimize(manager.RunFilter(0)); };
    const double seconds = wall ? paired::Time(run) : paired::CpuTime(run);
    if (colours)
        *colours = ColoursOf(image);
    return seconds;
}

// The spread (sigma) of the engine's blur `id`: the second moment of its
// answer to one white dot on black, across the rows.
double EngineSigma(int id)
{
    constexpr int kSide = 41;
    ImageKit::Image32 rows(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rows.Row(y)[4 * x + 3] = 255;
    BYTE* centre = rows.Row(kSide / 2) + 4 * (kSide / 2);
    centre[0] = centre[1] = centre[2] = 255;
    KitImage dot;
    dot.CreateFromImage32(std::move(rows));
    std::string colours;
    Engine(id, false, &colours, dot);
    double sum = 0, moment = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double level = uint8_t(colours[(size_t(y) * kSide + x) * 3 + 1]);
            sum += level;
            moment += level * (x - kSide / 2) * (x - kSide / 2);
        }
    return sum > 0 ? std::sqrt(moment / sum) : 0;
}

double Copy()
{
    std::vector<unsigned char> out(Photo().size());
    return paired::CpuTime([&] {
        std::memcpy(out.data(), Photo().data(), out.size());
        benchmark::DoNotOptimize(out.data());
    });
}

double Magick(const std::function<void(MagickWand*)>& operation, std::string* colours)
{
    static bool started = [] {
        MagickWandGenesis();
        SetMagickResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)started;
    MagickWand* wand = NewMagickWand();
    MagickConstituteImage(wand, kWidth, kHeight, "BGRA", CharPixel, Photo().data());
    const double seconds = paired::CpuTime([&] { operation(wand); });
    colours->resize(size_t(MagickGetImageWidth(wand)) * MagickGetImageHeight(wand) * 3);
    MagickExportImagePixels(wand, 0, 0, MagickGetImageWidth(wand), MagickGetImageHeight(wand), "BGR", CharPixel,
                            colours->data());
    DestroyMagickWand(wand);
    return seconds;
}

// The operation builds a lazy image from the picture; writing it to memory
// is what is timed along with it, by the wall clock (libvips evaluates on
// worker threads of its own even with a concurrency of 1).
double Vips(const std::function<VipsImage*(VipsImage*)>& operation, std::string* colours)
{
    static bool started = [] {
        VIPS_INIT("ImageFilterBench");
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
    VipsImage* in = vips_image_new_from_memory_copy(Photo().data(), Photo().size(), kWidth, kHeight, 4,
                                                    VIPS_FORMAT_UCHAR);
    VipsImage* rgb = nullptr;
    vips_extract_band(in, &rgb, 0, "n", 3, nullptr);
    void* bytes = nullptr;
    size_t size = 0;
    int bands = 0;
    const double seconds = paired::Time([&] {
        VipsImage* out = operation(rgb);
        bytes = out ? vips_image_write_to_memory(out, &size) : nullptr;
        if (out) {
            bands = vips_image_get_bands(out);
            g_object_unref(out);
        }
    });
    // The bands are the picture's blue, green and red (or one grey).
    colours->clear();
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; bands > 0 && i + size_t(bands) <= size; i += size_t(bands)) {
        const bool grey = bands < 3;
        *colours += char(p[i]), *colours += char(p[grey ? i : i + 1]), *colours += char(p[grey ? i : i + 2]);
    }
    g_free(bytes);
    g_object_unref(rgb);
    g_object_unref(in);
    return seconds;
}

VipsImage* VipsConvolve(VipsImage* in, int size, double scale)
{
    VipsImage* mask = vips_image_new_matrix(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            *VIPS_MATRIX(mask, x, y) = 1;
    vips_image_set_double(mask, "scale", scale);
    VipsImage* out = nullptr;
    vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(mask);
    return out;
}

// The other side of a pair: its seconds, its result's colours in *colours.
using OtherSide = std::function<double(std::string* colours)>;

// A pair of the engine's command against the other side; their results
// within `minDb` of each other.
void Register(const std::string& name, int id, const OtherSide& other, double minDb = 30)
{
    const bool wall = name.ends_with("VsVips");
    benchmark::RegisterBenchmark(name.c_str(), [id, other, wall, minDb](benchmark::State& state) {
        std::string ours, theirs;
        paired::Report(
            state, [&] { return Engine(id, wall, &ours); }, [&] { return other(&theirs); },
            [&] { return paired::SamePixels(ours, theirs, minDb, "result"); }, paired::Startup::Neither, kRounds);
    })->Unit(benchmark::kMillisecond)->Iterations(1);
}

// The floor: a copy of the picture, checked to be as large as the result.
void RegisterAgainstCopy(const std::string& name, int id)
{
    benchmark::RegisterBenchmark(name.c_str(), [id](benchmark::State& state) {
        std::string ours;
        paired::Report(
            state, [&] { return Engine(id, false, &ours); }, Copy,
            [&] { return paired::SameCount((long long)ours.size() / 3, (long long)Photo().size() / 4, "pixels"); },
            paired::Startup::Neither, kRounds);
    })->Unit(benchmark::kMillisecond)->Iterations(1);
}

const int kIds[] = {32774, 32775, 32777, 32778, 32779, 32794, 32795, 32796, 32798, 32799, 32808, 32809, 32810,
                    32811, 32812, 32813, 32814, 32815, 32816, 32817, 32818, 32855, 32856, 32863, 32864, 32865,
                    32889, 32890, 32891, 32894, 32895, 32896, 32897, 32898, 32900, 32901, 32904, 32905, 32906,
                    32907, 32909, 32911, 32912, 32914, 32915, 32932, 32933, 32934, 32936, 32948, 32993, 32999,
                    33000, 33001, 33009, 33010, 33020, 33021, 33022, 33026, 33035};

const bool kRegistered = [] {
    for (int id : kIds)
        RegisterAgainstCopy("Id" + std::to_string(id) + "VsMemcpy", id);
    auto magick = [](const std::function<void(MagickWand*)>& op) {
        return [op](std::string* colours) { return Magick(op, colours); };
    };
    auto vips = [](const std::function<VipsImage*(VipsImage*)>& op) {
        return [op](std::string* colours) { return Vips(op, colours); };
    };
    const double nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Register("BlurVsImageMagick", 32813, magick([nine](MagickWand* w) {
                 double k[9];
                 for (int i = 0; i < 9; ++i) k[i] = nine[i] / 9;
                 MagickConvolveImage(w, 3, k);
             }));
    Register("BlurVsVips", 32813, vips([](VipsImage* in) { return VipsConvolve(in, 3, 9); }));
    Register("Custom5x5VsVips", 32948, vips([](VipsImage* in) { return VipsConvolve(in, 5, 25); }));
    Register("ErodeVsImageMagick", 32817, magick([](MagickWand* w) {
                 KernelInfo* kernel = AcquireKernelInfo("Square:1");
                 MagickMorphologyImage(w, ErodeMorphology, 1, kernel);
                 DestroyKernelInfo(kernel);
             }));
    auto rank = [](int index) {
        return [index](VipsImage* in) { VipsImage* out = nullptr; vips_rank(in, &out, 3, 3, index, nullptr); return out; };
    };
    Register("ErodeVsVips", 32817, vips(rank(0)));
    Register("DilateVsVips", 32818, vips(rank(8)));
    Register("MedianVsImageMagick", 32864, magick([](MagickWand* w) { MagickStatisticImage(w, MedianStatistic, 3, 3); }));
    Register("MedianVsVips", 32864, vips(rank(4)));
    // A true Gaussian of the engine's own spread on the other sides.
    Register("Gaussian5VsImageMagick", 32897, magick([](MagickWand* w) {
                 static const double sigma = EngineSigma(32897);
                 MagickGaussianBlurImage(w, 0, sigma);
             }));
    Register("Gaussian5VsVips", 32897, vips([](VipsImage* in) {
                 static const double sigma = EngineSigma(32897);
                 VipsImage* out = nullptr; vips_gaussblur(in, &out, sigma, nullptr); return out;
             }));
    Register("UnsharpVsImageMagick", 32932, magick([](MagickWand* w) { MagickUnsharpMaskImage(w, 0, 5, 0.5, 0); }));
    // Random numbers on both sides: their results alike only roughly.
    Register("NoiseVsImageMagick", 32865, magick([](MagickWand* w) { MagickAddNoiseImage(w, UniformNoise); }), 12);
    Register("JitterVsImageMagick", 32901, magick([](MagickWand* w) { MagickSpreadImage(w, 2); }), 12);
    Register("LightVsImageMagick", 32809, magick([](MagickWand* w) { MagickBrightnessContrastImage(w, 4, 0); }));
    Register("LightVsVips", 32809, vips([](VipsImage* in) {
                 VipsImage *out = nullptr, *cast = nullptr; vips_linear1(in, &out, 1.0, 10.0, nullptr);
                 vips_cast_uchar(out, &cast, nullptr); g_object_unref(out); return cast;
             }));
    Register("GammaVsImageMagick", 32863, magick([](MagickWand* w) { MagickGammaImage(w, 1.6); }));
    Register("GammaVsVips", 32863, vips([](VipsImage* in) {
                 VipsImage* out = nullptr; vips_gamma(in, &out, "exponent", 1 / 1.6, nullptr); return out;
             }));
    Register("ThresholdVsImageMagick", 32799, magick([](MagickWand* w) { MagickThresholdImage(w, 32768); }));
    Register("ThresholdVsVips", 32799, vips([](VipsImage* in) {
                 VipsImage* out = nullptr; vips_relational_const1(in, &out, VIPS_OPERATION_RELATIONAL_MORE, 128, nullptr); return out;
             }));
    Register("NegativeVsImageMagick", 32777, magick([](MagickWand* w) { MagickNegateImage(w, MagickFalse); }));
    Register("NegativeVsVips", 32777, vips([](VipsImage* in) { VipsImage* out = nullptr; vips_invert(in, &out, nullptr); return out; }));
    Register("GreyVsImageMagick", 32778, magick([](MagickWand* w) { MagickTransformImageColorspace(w, GRAYColorspace); }));
    Register("GreyVsVips", 32778, vips([](VipsImage* in) {
                 VipsImage* out = nullptr; vips_colourspace(in, &out, VIPS_INTERPRETATION_B_W, nullptr); return out;
             }));
    Register("SaturationVsImageMagick", 33000, magick([](MagickWand* w) { MagickModulateImage(w, 100, 125, 100); }));
    Register("EqualizeVsImageMagick", 32890, magick([](MagickWand* w) { MagickEqualizeImage(w); }));
    Register("EqualizeVsVips", 32890, vips([](VipsImage* in) { VipsImage* out = nullptr; vips_hist_equal(in, &out, nullptr); return out; }));
    Register("StretchVsImageMagick", 33020, magick([](MagickWand* w) { MagickContrastStretchImage(w, 0.005 * kWidth * kHeight, 0.995 * kWidth * kHeight); }));
    Register("NormalizeVsImageMagick", 32891, magick([](MagickWand* w) { MagickNormalizeImage(w); }));
    Register("PinchVsImageMagick", 32904, magick([](MagickWand* w) { MagickImplodeImage(w, 0.5); }));
    Register("TwirlVsImageMagick", 32906, magick([](MagickWand* w) { MagickSwirlImage(w, 180); }));
    Register("EightBitsVsImageMagick", 32795, magick([](MagickWand* w) { MagickQuantizeImage(w, 256, RGBColorspace, 0, MagickTrue, MagickFalse); }));
    Register("DitherVsImageMagick", 32798, magick([](MagickWand* w) { MagickOrderedPosterizeImage(w, "o8x8"); }));
    return true;
}();

} // namespace

BENCHMARK_MAIN();
