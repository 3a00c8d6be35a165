// The kit's convolutions, rank filters and Gaussian blurs against libvips
// (conv, rank, gaussblur) on the interior of a picture: the kit's header
// formulas mean what the common operations mean.
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int W = 200, H = 160;

// Blue, green, red, alpha rows of a smooth picture with noise, and steps
// from white to black every 52 rows in green.
std::vector<unsigned char> Picture()
{
    std::mt19937 random(4);
    std::uniform_int_distribution<int> noise(-20, 20);
    std::vector<unsigned char> p(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* q = &p[(size_t(y) * W + x) * 4];
            q[0] = (unsigned char)std::clamp(128 + int(80 * std::sin(x / 5.0)) + noise(random), 0, 255);
            q[1] = (unsigned char)std::clamp(5 * (y % 52) + noise(random), 0, 255);
            q[2] = (unsigned char)std::clamp(250 - 4 * x + noise(random), 0, 255);
            q[3] = 255;
        }
    return p;
}

std::vector<unsigned char> Kit(const std::function<void(ImageKit::Image32&)>& operation)
{
    std::vector<unsigned char> p = Picture();
    ImageKit::Image32 view(p.data(), W, H, W * 4);
    operation(view);
    return p;
}

// The same operation by libvips on the three colour bands, as bytes.
std::vector<unsigned char> Vips(const std::function<VipsImage*(VipsImage*)>& operation)
{
    const std::vector<unsigned char> p = Picture();
    VipsImage* in = vips_image_new_from_memory_copy(p.data(), p.size(), W, H, 4, VIPS_FORMAT_UCHAR);
    VipsImage *bands = nullptr, *cast = nullptr;
    EXPECT_EQ(0, vips_extract_band(in, &bands, 0, "n", 3, nullptr));
    VipsImage* out = operation(bands);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(0, vips_cast_uchar(out, &cast, nullptr));
    size_t size = 0;
    auto* bytes = static_cast<unsigned char*>(vips_image_write_to_memory(cast, &size));
    std::vector<unsigned char> result(bytes, bytes + size);
    g_free(bytes);
    for (VipsImage* image : {in, bands, out, cast})
        g_object_unref(image);
    return result;
}

VipsImage* Mask(const std::vector<int>& kernel, int size, double scale)
{
    VipsImage* mask = vips_image_new_matrix(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            *VIPS_MATRIX(mask, x, y) = kernel[size_t(y * size + x)];
    vips_image_set_double(mask, "scale", scale);
    return mask;
}

// The greatest level difference over pixels at least border from the edges.
int Interior(const std::vector<unsigned char>& kit, const std::vector<unsigned char>& vips, int border)
{
    EXPECT_EQ(vips.size(), size_t(W) * H * 3);
    int worst = 0;
    for (int y = border; y < H - border; ++y)
        for (int x = border; x < W - border; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(kit[(size_t(y) * W + x) * 4 + c]) -
                                                 int(vips[(size_t(y) * W + x) * 3 + c])));
    return worst;
}

// The comparisons run in a child process: libvips leaves worker threads
// behind, and a later test that forks beside them may hang in its child.
// The child's failures are printed as they happen.
int CompareWithLibvips()
{
    if (VIPS_INIT("FilterAgreementTest") != 0)
        return 2;
    for (int size : {3, 5}) {
        std::vector<int> kernel(size_t(size * size));
        for (size_t i = 0; i < kernel.size(); ++i)
            kernel[i] = int(i * 7 % 5);
        int sum = 0;
        for (int k : kernel)
            sum += k;
        const auto kit = Kit([&](ImageKit::Image32& p) { ImageKit::Convolve3x3(p, kernel.data(), size, sum, 0); });
        const auto vips = Vips([&](VipsImage* in) {
            VipsImage* mask = Mask(kernel, size, sum);
            VipsImage* out = nullptr;
            vips_conv(in, &out, mask, "precision", VIPS_PRECISION_FLOAT, nullptr);
            g_object_unref(mask);
            return out;
        });
        EXPECT_LE(Interior(kit, vips, size / 2), 1) << "convolution " << size;
    }
    const struct {
        const char* name;
        void (*kit)(ImageKit::Image32&, int);
        int index;
    } ranks[] = {{"erode", ImageKit::Erode, 0}, {"median", ImageKit::Median, 4}, {"dilate", ImageKit::Dilate, 8}};
    for (const auto& rank : ranks) {
        const auto kit = Kit([&](ImageKit::Image32& p) { rank.kit(p, 3); });
        const auto vips = Vips([&](VipsImage* in) {
            VipsImage* out = nullptr;
            vips_rank(in, &out, 3, 3, rank.index, nullptr);
            return out;
        });
        EXPECT_EQ(Interior(kit, vips, 1), 0) << rank.name;
    }
    // The kit's blur of radius r is the Gaussian of standard deviation r
    // away from the edges: within 2 levels by the sampled kernel up to 4,
    // within 4 by box passes beyond (the picture has hard steps).
    for (float radius : {0.7f, 1.0f, 2.0f, 2.5f, 4.0f, 4.2f, 6.0f, 9.0f, 14.0f}) {
        const auto kit = Kit([&](ImageKit::Image32& p) { ImageKit::GaussianBlur(p, radius); });
        const auto vips = Vips([&](VipsImage* in) {
            VipsImage* out = nullptr;
            vips_gaussblur(in, &out, radius, "min_ampl", 0.001, "precision", VIPS_PRECISION_FLOAT, nullptr);
            return out;
        });
        EXPECT_LE(Interior(kit, vips, int(std::ceil(4 * radius)) + 2), radius <= 4 ? 2 : 4) << "blur " << radius;
    }
    std::fflush(stdout);
    return testing::Test::HasFailure() ? 1 : 0;
}

} // namespace

TEST(FilterAgreement, ConvolutionsRankFiltersAndBlursAgreeWithLibvips)
{
    EXPECT_EQ(testfiles::RunInChild(CompareWithLibvips, 0, 300), 0) << "the child's failures are printed above";
}
