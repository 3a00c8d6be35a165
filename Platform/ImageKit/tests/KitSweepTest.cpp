// Every operation of the kit image on pictures of 1 x 1, 2 x 3 and
// 1281 x 721 pixels at every depth, with and without an alpha plane and a
// selection (the slowest two, a Lanczos turn and JPEG 2000, at 8 and 24
// bits on the large one): nothing faults (the sanitizer build runs this
// too, on a large picture of 43 rows), and each picture stays whole.
#include "Platform/ImageKit/tests/KitFixtures.h"
#include "tests/support/SanitizerSample.h"

#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/Kernel/WinStream.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace kitfix;
using ImageKit::ColourSpace;
using ImageKit::Interpolation;
using ImageKit::MixOp;
using ImageKit::Overflow;

namespace {

// A named step that edits the image it is given, or replaces it outright. The name appears in
// failure messages, as the sweep runs many of these within one test.
struct Operation {
    std::string name;
    std::function<void(KitImage&)> run;
    // Run on the large picture only at 8 and 24 bits (the slowest).
    bool heavy = false;
};

// Builds the list afresh for a test. Entries do not depend on one another, because the sweep hands
// each a new copy of the start picture. large drops most interpolation and overflow pairs.
std::vector<Operation> Operations(bool large)
{
    std::vector<Operation> ops = {
        {"mirror", [](KitImage& k) { k.Mirror(); }},
        {"flip", [](KitImage& k) { k.Flip(); }},
        {"left", [](KitImage& k) { k.RotateLeft(); }},
        {"right", [](KitImage& k) { k.RotateRight(); }},
        {"fast", [](KitImage& k) { k.ResampleNearest(k.Width() / 2 + 1, k.Height() * 2); }},
        {"bilinear", [](KitImage& k) { k.ResampleBilinear(k.Width() * 2, k.Height() / 2 + 1); }},
        {"shrink", [](KitImage& k) { k.ShrinkByAveraging(std::max(1, k.Width() / 3), std::max(1, k.Height() / 2)); }},
        {"skew", [](KitImage& k) { k.Skew(0.2f, -0.1f, 1, 1, true); }},
        {"crop", [](KitImage& k) { k.Crop(RECT{0, 1, k.Width(), k.Height() + 5}); }},
        {"expand", [](KitImage& k) { k.Expand(1, 2, 0, 3, ImageKit::Quad(1, 2, 3, 4)); }},
        {"negative", [](KitImage& k) { k.Negative(); }},
        {"grey", [](KitImage& k) { k.GrayScale(); }},
        {"hue", [](KitImage& k) { k.HuePalette(1.5f); }},
        {"palette", [](KitImage& k) { const RGBQUAD p[2] = {ImageKit::Quad(9, 9, 9), ImageKit::Quad(1, 1, 1)}; k.SetPalette(p, 2); }},
        {"alpha", [](KitImage& k) { k.AlphaCreate(); k.AlphaInvert(); k.AlphaSetMax(90); k.AlphaStrip(); }},
        {"alpha split", [](KitImage& k) { KitImage a; k.AlphaSplit(a); k.AlphaSetFrom(k); k.AlphaDelete(); }},
        {"alpha palette", [](KitImage& k) { k.AlphaPaletteEnable(true); k.AlphaStrip(); }},
        {"mask", [](KitImage& k) { k.SetTransIndex(0); KitImage m; k.TransparencyMask(m); k = m; }},
        {"selection", [](KitImage& k) {
             // The rectangle begins outside the picture, so the selection code has to deal with
             // negative coordinates.
             k.SelectionAddRect(RECT{-2, -2, 1, 1});
             k.SelectionAddColor(k.PixelColor(0, 0));
             k.SelectionInvert();
             RECT box;
             k.SelectionGetBox(box);
             KitImage s;
             k.SelectionSplit(s);
             // The mask goes back into the picture it was split from, so both have the same size.
             k.SelectionSetFrom(s);
             k.SelectionClear(3);
         }},
        {"increase", [](KitImage& k) { k.IncreaseBpp(8); k.IncreaseBpp(24); }},
        {"decrease", [](KitImage& k) { k.DecreaseBpp(8, true); k.DecreaseBpp(4, true, nullptr, 5); k.DecreaseBpp(1, false); }},
        {"queries", [](KitImage& k) {
             // Results are dropped on purpose: this entry checks that the calls complete and leave
             // the picture valid, not what they return.
             k.MeanLightness();
             k.OptimalThreshold(&k);
             // The position lies left of the picture, so the kernel has to use the overflow rule
             // even on the large one.
             k.Sample(-3.5f, 2.25f, Interpolation::Lanczos, Overflow::Mirror);
             // x equals the width, one past the last column, to exercise a lookup outside the
             // picture.
             k.PixelColor(k.Width(), 0);
             k.IsGrayScale();
             k.ToImage32();
         }},
        {"dib", [](KitImage& k) {
             k.PackedDib();
             // The handle from CopyToHandle and the bitmaps from MakeBitmap belong to the caller.
             // Without these releases the sweep would leak them at every depth and size.
             GlobalFree(k.CopyToHandle());
             DeleteObject(k.MakeBitmap(nullptr, true));
             DeleteObject(k.MakeBitmap());
         }},
        {"run", [](KitImage& k) { k.RunOnPixels([](ImageKit::Image32& p) { ImageKit::CircleTransform(p, 2, 0, 100); }); }},
        {"jpeg", [](KitImage& k) {
             std::vector<BYTE> bytes;
             k.SetCodecOption(ImageKit::kJpegProgressive | ImageKit::kJpegSubsampleHorizontal, ImageKit::kFormatJpeg);
             // A refusal to encode is accepted and leaves the entry without a decode. Once bytes
             // were produced, though, the same format has to read them back.
             if (k.Encode(bytes, ImageKit::kFormatJpeg)) {
                 EXPECT_TRUE(k.Decode(bytes.data(), bytes.size(), ImageKit::kFormatJpeg));
             }
         }},
        {"jpeg 2000",
         [](KitImage& k) {
             std::vector<BYTE> bytes;
             k.SetJpegQuality(70);
             if (k.Encode(bytes, ImageKit::kFormatJpeg2000)) {
                 EXPECT_TRUE(k.Decode(bytes.data(), bytes.size(), ImageKit::kFormatJpeg2000));
             }
         },
         true},
    };
    // m is captured by value because the lambda runs long after this loop has ended; a reference
    // would dangle. The loops below do the same.
    for (int m = 0; m < ImageKit::kDitherMethods; ++m)
        ops.push_back({"dither " + std::to_string(m), [m](KitImage& k) { k.Dither(ImageKit::DitherMethod(m)); }});
    // The bound includes CMYK, so a colour space numbered after it would need a new bound here.
    for (int s = 0; s <= int(ColourSpace::CMYK); ++s)
        ops.push_back({"channels " + std::to_string(s), [s](KitImage& k) {
                           // All four planes are passed for every colour space, and Combine gets
                           // back what the split has just filled.
                           KitImage a, b, c, d;
                           k.SplitChannels(ColourSpace(s), &a, &b, &c, &d);
                           k.Combine(&a, &b, &c, &d, ColourSpace(s));
                       }});
    for (int op = 0; op < ImageKit::kMixOps; ++op)
        ops.push_back({"mix " + std::to_string(op), [op](KitImage& k) {
                           // The 3 x 2 picture is placed at (-1, 1), so it hangs over the edge.
                           const KitImage other = Coded(3, 2);
                           k.Mix(other, MixOp(op), -1, 1, true);
                           // Source and target are the same image here, which checks that an
                           // operation copes with reading what it is writing.
                           k.Mix(k, MixOp(op), 1, 0, false);
                       }});
    // Turns and resampling: every interpolation and overflow on the small
    // pictures; on the large one the nearest pixel with a background and
    // the widest kernel with transparency.
    for (int m = 0; m < ImageKit::kInterpolations; ++m)
        for (int o = 0; o < ImageKit::kOverflows; ++o) {
            // On the large picture two of the pairs pass this test; on the small ones nothing is
            // skipped.
            if (large && !(m == 0 && o == 0) && !(m == int(Interpolation::Lanczos) && o == int(Overflow::Transparent)))
                continue;
            // The heavy flag at the end is set for all but interpolation 0. On the large picture
            // this confines the Lanczos turn to 8 and 24 bits, while the plain turn runs at all
            // depths.
            ops.push_back({"rotate " + std::to_string(m) + "/" + std::to_string(o),
                           [m, o](KitImage& k) {
                               const RGBQUAD c = ImageKit::Quad(5, 6, 7, 8);
                               // A background colour is passed for overflow 1 alone, so the others
                               // also cover the null case. The right-angle turn that follows
                               // starts from this turn's result, not from the original.
                               k.Rotate(30, Interpolation(m), Overflow(o), o == 1 ? &c : nullptr, true, o == 2);
                               k.Rotate(-90, Interpolation(m), Overflow(o), nullptr, false, true);
                           },
                           m != 0});
            ops.push_back({"resample " + std::to_string(m) + "/" + std::to_string(o), [m, o](KitImage& k) {
                               // Changes both directions at once, and the + 1 keeps the width
                               // above zero: 1 x 1 becomes 1 x 4, and 2 x 3 becomes 2 x 6.
                               k.Resample(k.Width() / 2 + 1, k.Height() + 3, Interpolation(m), Overflow(o));
                           }});
        }
    return ops;
}

// Builds a start picture: colours first, then the reduction to the wanted depth, then the planes.
// At 24 bits the reduction is skipped.
KitImage Picture(int w, int h, int bpp, bool alpha, bool selection)
{
    KitImage image = Smooth(w, h, unsigned(w + h));
    if (bpp < 24) {
        // EXPECT rather than ASSERT, because googletest's fatal assertions return without a value
        // and so need a void function.
        EXPECT_TRUE(image.DecreaseBpp(bpp, false));
    }
    if (alpha) {
        image.AlphaCreate();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.AlphaRow(y)[x] = BYTE(x * 7 + y);
    }
    if (selection)
        image.SelectionAddRect(RECT{0, 0, (w + 1) / 2, h});
    return image;
}

} // namespace

// The pictures of one test: the small ones with every choice of planes, or
// the large one without planes or with both (the large one alone is most of
// the sweep's time).
enum class Pictures { Small, LargePlain, LargeWithPlanes };

// One test a depth and group of pictures, so that the suite runs them side
// by side.
class KitSweep : public testing::TestWithParam<std::tuple<int, Pictures>> {};

TEST_P(KitSweep, EveryOperationOnEverySizeAndPlane)
{
    const auto [bpp, pictures] = GetParam();
    const bool large = pictures != Pictures::Small;
    const std::vector<Operation> ops = Operations(large);
    const std::vector<std::pair<int, int>> sizes =
        large ? std::vector<std::pair<int, int>>{{sanitizersample::kLargeWidth, sanitizersample::kLargeHeight}}
              : std::vector<std::pair<int, int>>{{1, 1}, {2, 3}};
    // The numbers are bit sets: 1 adds the alpha plane and 2 the selection, so 3 means both.
    const std::vector<int> planeChoices = pictures == Pictures::Small        ? std::vector<int>{0, 1, 2, 3}
                                          : pictures == Pictures::LargePlain ? std::vector<int>{0}
                                                                             : std::vector<int>{3};
    for (auto [w, h] : sizes)
        for (int planes : planeChoices) {
            const KitImage start = Picture(w, h, bpp, planes & 1, planes & 2);
            for (const Operation& op : ops) {
                if (large && op.heavy && bpp != 8 && bpp != 24)
                    continue;
                // Working on a copy keeps operations independent, so a failure points at the named
                // one and not at an earlier entry.
                KitImage image = start;
                op.run(image);
                // ASSERT ends this test at the first broken picture, so later operations go
                // unchecked for that depth and group.
                ASSERT_TRUE(image.IsValid()) << op.name << " " << w << "x" << h;
                // The planes keep the picture's size.
                const size_t pixels = size_t(image.Width()) * size_t(image.Height());
                // Measured after the operation, as many change the size. One bit a pixel is the
                // least a bitmap here can take, so the packed form must exceed pixels / 8 bytes.
                // For 2 x 3 the quotient is 0, and the check just asks for something non-empty.
                ASSERT_EQ(image.PackedDib().size() > pixels / 8, true) << op.name;
                if (image.AlphaIsValid()) {
                    // Asks for the last row of the resized picture.
                    ASSERT_NE(image.AlphaRow(image.Height() - 1), nullptr);
                }
            }
        }
}

// Four depths by three picture groups make twelve tests.
INSTANTIATE_TEST_SUITE_P(Depths, KitSweep,
                         testing::Combine(testing::Values(1, 4, 8, 24),
                                          testing::Values(Pictures::Small, Pictures::LargePlain,
                                                          Pictures::LargeWithPlanes)));
