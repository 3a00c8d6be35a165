// The image editor's filter command engine: the command table run by id on
// a kit image with the parameter dialogs' values, the quarter turns of the
// stored points and the shadow operation.
#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/ImageKit/ImageKitDistort.h"
#include "Platform/Kernel/HeldInt.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitFilters.h"
#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using ImageKit::Image32;
using ImageKit::KitImage;

namespace {

// The image editor's command ids (menu, route as the panel takes them).
enum Command : int {
    // RunFilter compares m_nCommand with these numbers in two switches, so they must stay equal to
    // the ids the caller stores there. A new id needs a case in the first switch, or in the second
    // when it reads the dialog parameters.
    kMirror = 32774, kFlip = 32775, kNegative = 32777, kGreyScale = 32778, kRotate = 32779,
    kResample = 32794, kDecreaseBpp = 32795, kIncreaseBpp = 32796, kDither = 32798, kThreshold = 32799,
    kColorize = 32808, kLighten = 32809, kDarken = 32810, kMoreContrast = 32811, kEmboss = 32812,
    kBlur = 32813, kSoften = 32814, kSharpen = 32815, kEdgeKernel = 32816, kErode = 32817, kDilate = 32818,
    kRotateLeft = 32855, kRotateRight = 32856, kGamma = 32863, kMedian = 32864, kAddNoise = 32865,
    kStretch0 = 32889, kEqualize = 32890, kNormalize = 32891, kLog = 32894, kRoot = 32895,
    kGaussian3 = 32896, kGaussian5 = 32897, kContour = 32898, kLessContrast = 32900, kJitter = 32901,
    kPinch = 32904, kPunch = 32905, kTwirl = 32906, kCylinder = 32907, kBathroom = 32909,
    kStretch1 = 32911, kStretch2 = 32912, kEdge = 32914, kSkew = 32915, kUnsharpMask = 32932,
    kTextBlur = 32933, kRedEye = 32934, kBlurSelectionBorder = 32935, kSelectiveBlur = 32936,
    kCustomKernel = 32948, kCanvasSize = 32993, kSaturateHsl = 32999, kSaturateYuv = 33000,
    kLessSaturation = 33001, kFullSaturation = 33009, kHalfSaturation = 33010, kStretch0Cut = 33020,
    kStretch1Cut = 33021, kStretch2Cut = 33022, kAdaptiveThreshold = 33026, kTrace = 33035,
};

// A COLORREF keeps red in its lowest byte while an RGBQUAD starts with blue, so the channels are
// picked one by one: RGB(255, 0, 0) becomes {0, 0, 255, alpha}.
RGBQUAD QuadOf(COLORREF colour, BYTE alpha = 255)
{
    return RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), alpha};
}

// size is the side of the square kernel, 3 for the built-in ones and 3 or 5 for the custom one,
// and kernel must point to a matching table.
int Convolve(KitImage& image, const int* kernel, int size, int divisor, int bias)
{
    return image.RunOnPixels([&](Image32& p) { ImageKit::Convolve3x3(p, kernel, size, divisor, bias); });
}

int Circle(KitImage& image, int type, float coefficient)
{
    return image.RunOnPixels([&](Image32& p) { ImageKit::CircleTransformAny(p, type, 0, coefficient); });
}

// The dialog's integers are checked before they are cast to the kit's enumerations, and an
// infinite or NaN angle is refused; in these cases the image stays untouched and the result is 0.
int Rotate(KitImage& image, const FilterParams& f)
{
    if (f.rotateMethod < 0 || f.rotateMethod >= ImageKit::kInterpolations || f.rotateOverflow < 0 ||
        f.rotateOverflow >= ImageKit::kOverflows || !std::isfinite(f.rotateAngle))
        return 0;
    // Declared outside the branches because fill may point to it until image.Rotate returns.
    RGBQUAD colour{};
    const RGBQUAD* fill = nullptr;
    // Mode 0 fills the uncovered corners with the colour of pixel (0, 0), mode 1 with opaque
    // black. The other modes pass a null fill.
    if (f.rotateOverflow == 0)
        colour = image.PixelColor(0, 0, true), fill = &colour;
    else if (f.rotateOverflow == 1)
        colour = RGBQUAD{0, 0, 0, 255}, fill = &colour;
    return image.Rotate(f.rotateAngle, ImageKit::Interpolation(f.rotateMethod),
                        ImageKit::Overflow(f.rotateOverflow), fill, true, f.rotateKeepSize != 0);
}

int Resample(KitImage& image, const FilterParams& f)
{
    const int w = f.resampleWidth, h = f.resampleHeight;
    if (f.resampleMethod > 7 || w < 1 || h < 1)
        return 0;
    switch (f.resampleMethod) {
    case 0: return image.ResampleNearest(w, h);
    case 1: return image.ResampleBilinear(w, h);
    case 2:
        // Averaging is taken only when both sides get smaller. Going from 800 x 600 to 400 x 600
        // keeps the height, so it falls through to the bilinear resampling.
        if (w < image.Width() && h < image.Height())
            return image.ShrinkByAveraging(w, h);
        return image.Resample(w, h, ImageKit::Interpolation::Bilinear, ImageKit::Overflow::Repeat);
    default:
        // Methods 3 to 7 stand one above the kit's numbering, so 3 becomes Interpolation(2) and 7
        // becomes Interpolation(6).
        return image.Resample(w, h, ImageKit::Interpolation(f.resampleMethod - 1), ImageKit::Overflow::Repeat);
    }
}

// Reduces the colour depth, with a palette computed from the picture when quantizing is chosen and
// a null palette otherwise. Only 1, 4 and 8 bits are accepted.
int DecreaseBpp(KitImage& image, const FilterParams& f)
{
    const int bpp = f.decreaseBppTarget;
    if (bpp != 1 && bpp != 4 && bpp != 8)
        return 0;
    // Read before the reduction, since the new palette gives the colours other indices; the
    // nearest entry to this colour is looked up again at the end.
    const RGBQUAD transparent = image.TransColor();
    std::vector<RGBQUAD> palette;
    int colours = 0;
    if (f.decreaseBppQuantize == 1) {
        // At most as many colours as the depth holds (the quantizer's table
        // has no room for more); none asked means all of them.
        const int entries = 1 << bpp;
        // For 4 bits there are 16 entries: a request for 200 colours is cut to 16, and 0 or less
        // also gives 16.
        colours = f.decreaseBppColours < 1 ? entries : std::min(f.decreaseBppColours, entries);
        // For 1 bit no palette is built, so the kit gets a null one even though quantizing was
        // asked for.
        if (bpp == 4 || bpp == 8) {
            COctreeQuantizer quantizer(UINT(colours), bpp == 8 && colours > 16 ? 7 : 8);
            const std::vector<BYTE> dib = image.PackedDib();
            quantizer.AddBitmap(dib.data(), dib.size());
            // Cleared beforehand so that entries the quantizer does not fill are black rather than
            // undefined.
            palette.assign(size_t(std::max(entries, 16)), RGBQUAD{0, 0, 0, 0});
            quantizer.FillPalette(palette.data());
        }
    }
    if (!image.DecreaseBpp(bpp, f.decreaseBppErrorDiffusion != 0, palette.empty() ? nullptr : palette.data(),
                           colours))
        return 0;
    if (!image.AlphaPaletteIsValid())
        image.AlphaPaletteEnable(false);
    // The old transparent index means nothing in the new palette. It is replaced by the index of
    // the entry closest to the colour saved above, which need not match it exactly.
    if (image.IsTransparent())
        image.SetTransIndex(image.NearestIndex(transparent));
    return 1;
}

// Enlarges the canvas by four margins, given directly in mode 1 and otherwise worked out from the
// wanted size.
int CanvasSize(KitImage& image, const FilterParams& f)
{
    RGBQUAD colour = f.canvasUseImageBackground ? image.TransColor() : QuadOf(f.canvasColour);
    // The fourth byte is set for both sources of the colour, so the added area is opaque whatever
    // the image's transparent colour carries there.
    colour.rgbReserved = 255;
    long long left = f.canvasLeft, top = f.canvasTop, right = f.canvasRight, bottom = f.canvasBottom;
    if (f.canvasMode != 1) {
        // In 64 bits, so that extreme sizes from the dialog cannot overflow the subtraction.
        const long long dw = (long long)f.canvasWidth - image.Width();
        const long long dh = (long long)f.canvasHeight - image.Height();
        // An odd remainder goes to the right: from 100 to 151 pixels dw is 51, giving 25 on the
        // left and 26 on the right. Uncentred, all 51 go to the right.
        left = f.canvasCentreH ? dw >> 1 : 0;
        right = dw - left;
        top = f.canvasCentreV ? dh >> 1 : 0;
        bottom = dh - top;
    }
    // A wanted size below the present one yields a negative margin and is refused here, so this
    // command never crops.
    for (long long margin : {left, top, right, bottom})
        if (margin < 0 || margin > 65535)
            return 0;
    return image.Expand(int(left), int(top), int(right), int(bottom), colour);
}

// The least and greatest of U and V (RGBtoYUV) over the picture; a
// palette picture counts the entries its pixels use.
void PictureChromaRange(KitImage& image, int& lo, int& hi)
{
    // Starts as an inverted range, so that the first measured values replace both ends.
    lo = 255, hi = 0;
    const auto widen = [&lo, &hi](const void* pixels, size_t count) {
        int least, greatest;
        ImageKit::ChromaRange(static_cast<const BYTE*>(pixels), count, least, greatest);
        lo = std::min(lo, least), hi = std::max(hi, greatest);
    };
    // A 24-bit picture is measured row by row through its 32-bit view; others are taken to have a
    // palette and are measured by their entries.
    if (image.Bpp() == 24) {
        const Image32 view = image.View();
        for (int y = 0; y < view.Height(); ++y)
            widen(view.Row(y), size_t(view.Width()));
        return;
    }
    bool used[256] = {};
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* indices = image.IndexRow(y);
        for (int x = 0; x < image.Width(); ++x)
            used[indices[x]] = true;
    }
    std::vector<RGBQUAD> entries;
    // Entries that no pixel uses are left out, as they would widen the range and weaken the
    // stretch. Each used colour counts once, which is enough for a minimum and a maximum.
    for (int i = 0; i < image.PaletteSize(); ++i)
        if (used[i])
            entries.push_back(image.PaletteColor(i));
    widen(entries.data(), entries.size());
}

// Full and Half Saturation: the amount that stretches the chroma's used
// range of the YUV picture to the whole of it (the first and the last
// non-empty index of the U and V histograms: their least and greatest).
int SaturationStretch(KitImage& image, int factor)
{
    int lo, hi;
    PictureChromaRange(image, lo, hi);
    const float cmin = float(lo), cmax = float(hi);
    // Chroma is centred on 128, and a is the factor that brings the least value down to 0. When
    // nothing lies below 128 the large value 128 stands in, which avoids dividing by zero and
    // leaves the choice to the other side.
    const float a = cmin >= 128 ? 128.0f : 128.0f / (128.0f - cmin);
    const float b = cmax > 128 ? 128.0f / (cmax - 128.0f) : 128.0f;
    // The smaller factor wins so that neither side is pushed past its end. A range of 64..160
    // gives a = 2 and b = 4, hence an amount of 100 for factor 100 and 50 for factor 50.
    const int amount = HeldInt32((std::min(a, b) - 1.0f) * float(factor));
    return image.Saturate(amount, 2);
}

// Softens the picture along the edge of its selection. The edge picture made from the selection
// temporarily becomes the selection and serves as blending weights, after which the user's
// selection is put back.
int BlurSelectionBorder(KitImage& image)
{
    KitImage inner, border;
    // inner is the only copy of the original selection while the border replaces it. Without a
    // selection the command fails before changing anything.
    if (!image.SelectionSplit(inner))
        return 0;
    border = inner;
    border.RunOnPixels([](Image32& p) { ImageKit::Edge(p, 2); });
    border.Negative();
    image.SelectionSetFrom(border);
    // The blur reaches the selected pixels only, by their selection level.
    const KitImage before = image;
    image.RunOnPixels([](Image32& p) { ImageKit::GaussianBlur(p, 1.0f); });
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* selected = image.SelectionRow(y);
        for (int x = 0; x < image.Width(); ++x) {
            const int s = selected[x];
            // At full level the blurred pixel already in the image is the result, so no blending
            // is needed.
            if (s == 255)
                continue;
            const RGBQUAD was = before.PixelColor(x, y, false), now = image.PixelColor(x, y, false);
            // Weighs the blurred value n by s and the old value w by the rest, with 127 added for
            // rounding. For n = 100, w = 50 and s = 128 this gives 75; s = 0 restores the old
            // pixel exactly.
            auto mix = [s](int n, int w) { return BYTE((n * s + w * (255 - s) + 127) / 255); };
            image.SetPixelColor(x, y, RGBQUAD{mix(now.rgbBlue, was.rgbBlue), mix(now.rgbGreen, was.rgbGreen),
                                              mix(now.rgbRed, was.rgbRed), 0});
        }
    }
    // Every path that replaced the selection ends here, so later commands see the selection as it
    // was before.
    image.SelectionSetFrom(inner);
    return 1;
}

} // namespace

// Deletes nothing: the image, the parameters and the points stay alive after the manager is gone,
// and only its own fields are reset.
CXImageManager::~CXImageManager()
{
    m_pParams = nullptr;
    m_pImage = nullptr;
    m_nCommand = 0;
    m_nPointCount = 0;
    m_pPoints = nullptr;
}

// Replaces the held image with a copy made from the bitmap. The old image is deleted first, even
// if the load then fails, so pointers to it must not be kept; after a failure m_pImage is null.
int CXImageManager::LoadFromHBITMAP(HBITMAP* bitmap)
{
    delete m_pImage;
    m_pImage = nullptr;
    if (!bitmap || !*bitmap)
        return 0;
    // Held by the unique_ptr until creation succeeds, so a failed load frees it; release then
    // passes it to the raw member that the next load deletes.
    auto image = std::make_unique<ImageKit::KitImage>();
    if (!image->CreateFromHBITMAP(*bitmap))
        return 0;
    m_pImage = image.release();
    return 1;
}

HBITMAP CXImageManager::MakeBitmap(HDC dc, int transparent) const
{
    return m_pImage ? m_pImage->MakeBitmap(dc, transparent != 0) : nullptr;
}

// Moves the points along with a picture that has already been turned left; calling it before the
// turn would use the wrong side length. m_nPointCount counts x, y pairs, not integers.
void CXImageManager::RotatePointsLeft()
{
    if (!m_pImage || !m_pPoints)
        return;
    // The height after the turn is the former width. In a 100 x 50 picture h is now 100, and the
    // point (10, 20) moves to (20, 89).
    const int h = m_pImage->Height();
    for (int i = 0; i < m_nPointCount; ++i) {
        int* p = m_pPoints + 2 * i;
        const int x = p[0];
        p[0] = p[1];
        p[1] = h - x - 1;
    }
}

// The counterpart for a right turn, also to be called after the image has turned. It undoes
// RotatePointsLeft when the picture is turned back as well.
void CXImageManager::RotatePointsRight()
{
    if (!m_pImage || !m_pPoints)
        return;
    // The width after the turn is the former height. In a 100 x 50 picture w is now 50, and the
    // point (10, 20) moves to (29, 10).
    const int w = m_pImage->Width();
    for (int i = 0; i < m_nPointCount; ++i) {
        int* p = m_pPoints + 2 * i;
        const int x = p[0];
        p[0] = w - p[1] - 1;
        p[1] = x;
    }
}

// Runs the command stored in m_nCommand; the argument is not read, so the field has to be set
// beforehand. Commands with fixed settings are tried first and work without parameters; the rest
// need m_pParams. An invalid image, an unknown id or missing parameters give 0.
int CXImageManager::RunFilter(int)
{
    if (!m_pImage || !m_pImage->IsValid())
        return 0;
    KitImage& image = *m_pImage;
    auto pixels = [&](auto operation) { return int(image.RunOnPixels(operation)); };
    // Operations that write blue, green and red alone.
    auto colours = [&](auto operation) {
        return int(image.RunOnPixels(operation, KitImage::FourthBytes::Kept));
    };
    // The coefficients sum to 0, so an even area leaves only the bias of 127, a middle grey, and
    // just the differences along one diagonal show.
    static constexpr int kEmbossKernel[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
    // For this kernel and the next two the divisor passed below equals the sum of the
    // coefficients, 9, 16 and 7, which keeps even areas at their brightness. Change the two
    // together.
    static constexpr int kBlurKernel[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    static constexpr int kSoftenKernel[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
    static constexpr int kSharpenKernel[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
    // Sums to 0 like the emboss kernel; with the divisor -1 and the bias 255 even areas turn white
    // and edges dark.
    static constexpr int kLaplaceKernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    switch (m_nCommand) {
    case kMirror: return image.Mirror();
    case kFlip: return image.Flip();
    case kNegative: return image.Negative();
    case kGreyScale: return image.GrayScale();
    // The four Light commands differ only in their arguments: the first number shifts the
    // brightness and the second the contrast, by 10 either way.
    case kLighten: return image.RunOnLevels([](Image32& p) { ImageKit::Light(p, 10, 0); });
    case kDarken: return image.RunOnLevels([](Image32& p) { ImageKit::Light(p, -10, 0); });
    case kMoreContrast: return image.RunOnLevels([](Image32& p) { ImageKit::Light(p, 0, 10); });
    case kLessContrast: return image.RunOnLevels([](Image32& p) { ImageKit::Light(p, 0, -10); });
    case kEmboss: return Convolve(image, kEmbossKernel, 3, -1, 127);
    case kBlur: return Convolve(image, kBlurKernel, 3, 9, 0);
    case kSoften: return Convolve(image, kSoftenKernel, 3, 16, 0);
    case kSharpen: return Convolve(image, kSharpenKernel, 3, 7, 0);
    case kEdgeKernel: return Convolve(image, kLaplaceKernel, 3, -1, 255);
    case kErode: return pixels([](Image32& p) { ImageKit::Erode(p, 3); });
    case kDilate: return pixels([](Image32& p) { ImageKit::Dilate(p, 3); });
    case kMedian: return pixels([](Image32& p) { ImageKit::Median(p, 3); });
    case kEdge: return pixels([](Image32& p) { ImageKit::Edge(p, 2); });
    case kContour: return pixels([](Image32& p) { ImageKit::Contour(p); });
    case kAddNoise: return colours([](Image32& p) { ImageKit::Noise(p, 25); });
    case kJitter: return pixels([](Image32& p) { ImageKit::Jitter(p, 2); });
    case kGaussian3: return pixels([](Image32& p) { ImageKit::GaussianBlur(p, 1.0f); });
    case kGaussian5: return pixels([](Image32& p) { ImageKit::GaussianBlur(p, 2.0f); });
    case kUnsharpMask: return pixels([](Image32& p) { ImageKit::UnsharpMask(p, 5.0f, 0.5f, 0); });
    case kTextBlur: return pixels([](Image32& p) { ImageKit::TextBlur(p, 100, 2, 3, true, true); });
    case kSelectiveBlur: return pixels([](Image32& p) { ImageKit::SelectiveBlur(p, 1.0f, 25); });
    case kTrace: return pixels([](Image32& p) { ImageKit::Trace(p, RGB(0, 0, 0), RGB(0, 0, 0)); });
    case kRedEye: return image.RedEyeRemove(0.8f);
    // The transform types follow their own order, with punch as 0 and pinch as 1, although the
    // command ids run the other way round. The bathroom type takes a coefficient of 1 where the
    // others take 100.
    case kPunch: return Circle(image, 0, 100);
    case kPinch: return Circle(image, 1, 100);
    case kTwirl: return Circle(image, 2, 100);
    case kCylinder: return Circle(image, 3, 100);
    case kBathroom: return Circle(image, 4, 1);
    // The first argument picks the stretch method, 0 to 2. The three Cut commands run the same
    // methods with 0.005 in place of 0 as the second argument.
    case kStretch0: return image.HistogramStretch(0, 0);
    case kStretch1: return image.HistogramStretch(1, 0);
    case kStretch2: return image.HistogramStretch(2, 0);
    case kStretch0Cut: return image.HistogramStretch(0, 0.005);
    case kStretch1Cut: return image.HistogramStretch(1, 0.005);
    case kStretch2Cut: return image.HistogramStretch(2, 0.005);
    case kEqualize: return pixels([](Image32& p) { ImageKit::EqualiseHistogram(p); });
    case kNormalize: return image.HistogramNormalize();
    case kLog: return image.HistogramLog();
    case kRoot: return image.HistogramRoot();
    case kSaturateHsl: return image.Saturate(25, 1);
    case kSaturateYuv: return image.Saturate(25, 2);
    case kLessSaturation: return image.Saturate(-20, 2);
    case kFullSaturation: return SaturationStretch(image, 100);
    case kHalfSaturation: return SaturationStretch(image, 50);
    case kAdaptiveThreshold: return image.AdaptiveThreshold(0, 64, nullptr, 0, 0.5f);
    case kBlurSelectionBorder: return BlurSelectionBorder(image);
    case kRotateLeft:
        // The image turns first because the point conversion reads its new size. If the turn fails
        // the points are left alone, so they still fit the picture.
        if (!image.RotateLeft())
            return 0;
        RotatePointsLeft();
        return 1;
    case kRotateRight:
        if (!image.RotateRight())
            return 0;
        RotatePointsRight();
        return 1;
    // Not a failure yet: the id may belong to the second switch.
    default: break;
    }
    // The commands of the parameter dialogs.
    if (!m_pParams)
        return 0;
    const FilterParams& f = *m_pParams;
    switch (m_nCommand) {
    case kRotate: return Rotate(image, f);
    case kResample: return Resample(image, f);
    case kDecreaseBpp: return DecreaseBpp(image, f);
    case kIncreaseBpp: return image.IncreaseBpp(f.increaseBppTarget);
    case kDither:
        // The range test comes first and short-circuits, so an out-of-range number is never cast
        // to a dither method and gives 0.
        return f.ditherMethod < ImageKit::kDitherMethods && image.Dither(ImageKit::DitherMethod(f.ditherMethod));
    case kThreshold:
        if (!f.thresholdPreserveColours)
            return image.Threshold(f.thresholdLevel);
        return image.ThresholdKeepColours(f.thresholdLevel, true, RGBQUAD{255, 255, 255, 0}, true);
    case kColorize:
        // One command serves three modes: 1 colours by hue and saturation, 2 solarizes, and other
        // values shift red, green and blue.
        if (f.colorizeMode == 1)
            return colours([&](Image32& p) {
                // The dialog's blend is a percentage and the kit takes a fraction, so 50 is passed
                // as 0.5.
                ImageKit::Colorize(p, f.colorizeHue, f.colorizeSaturation, f.colorizeBlend / 100.0f);
            });
        if (f.colorizeMode == 2)
            return image.Solarize(f.solarizeLevel, f.solarizeLinked != 0);
        return image.ShiftRGB(f.shiftRed, f.shiftGreen, f.shiftBlue);
    case kGamma:
        return f.gammaPerChannel ? image.GammaRGB(f.gammaRed, f.gammaGreen, f.gammaBlue) : image.Gamma(f.gamma);
    case kSkew:
        // A NaN or infinite gain is refused before it reaches the kit, as Rotate does with its
        // angle.
        if (!std::isfinite(f.skewGainX) || !std::isfinite(f.skewGainY))
            return 0;
        return image.Skew(f.skewGainX, f.skewGainY, f.skewPivotX, f.skewPivotY, f.skewInterpolate != 0);
    case kCustomKernel:
        // Any size other than 3 uses the 5 x 5 table.
        return f.kernelSize == 3 ? Convolve(image, f.kernel3x3, 3, f.kernelDivisor, f.kernelBias)
                                 : Convolve(image, f.kernel5x5, 5, f.kernelDivisor, f.kernelBias);
    case kCanvasSize: return CanvasSize(image, f);
    default: return 0;
    }
}

// Builds a 24-bit picture of the background colour with the blurred shadow on it; the source
// picture itself is not drawn over it. Everything happens in local images, so m_pImage is
// unchanged and shadowed is assigned only on success.
int CXImageManager::MakeShadow(KitImage& shadowed) const
{
    if (!m_pImage || !m_pImage->IsValid() || !m_pParams)
        return 0;
    const FilterParams& f = *m_pParams;
    const KitImage& image = *m_pImage;
    KitImage out;
    out.CopyFrom(image, false, false, false);
    // The depth is checked as well because a zero result does not matter when the picture already
    // has 24 bits.
    if (!out.IncreaseBpp(24) && out.Bpp() != 24)
        return 0;
    const RGBQUAD background = QuadOf(f.shadowBackground);
    // Paints over every copied pixel, so the copy contributes its size and format but none of its
    // colours.
    out.RunOnPixels([&](Image32& p) {
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                BYTE* q = p.Row(y) + 4 * x;
                q[0] = background.rgbBlue, q[1] = background.rgbGreen, q[2] = background.rgbRed, q[3] = 255;
            }
    });
    KitImage mask;
    // With a selection the shadow takes its shape. Without one an 8-bit mask of the full picture
    // is made, filled with 255, so the whole rectangle casts the shadow.
    if (!image.SelectionSplit(mask)) {
        mask.Create(image.Width(), image.Height(), 8);
        std::vector<RGBQUAD> ramp(256);
        // A straight grey ramp makes each index equal to its grey level, so the fill with 255
        // below means fully covered.
        for (int i = 0; i < 256; ++i)
            ramp[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        mask.SetPalette(ramp.data(), 256);
        for (int y = 0; y < image.Height(); ++y)
            std::fill(mask.IndexRow(y), mask.IndexRow(y) + image.Width(), BYTE(255));
    }
    // A relative shadow also depends on the picture: its grey version is combined with the mask
    // before the blur.
    if (f.shadowRelative) {
        KitImage grey;
        grey.CopyFrom(image, false, false, false);
        grey.GrayScale();
        mask.Mix(grey, ImageKit::MixOp::Mask, 0, 0, false);
    }
    // The blur has to work on grey coverage levels, hence before the mask receives the shadow's
    // colours.
    mask.RunOnPixels([&](Image32& p) { ImageKit::GaussianBlur(p, f.shadowRadius); });
    // The palette set below is looked up by index, so the blurred mask must again be a picture
    // whose indices are grey levels.
    mask.GrayScale();
    const RGBQUAD colour = QuadOf(f.shadowColour);
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) {
        // Scales the coverage by the intensity: at intensity 128 full coverage gives a weight of
        // 128 and a coverage of 100 gives 50. With that weight of 50 a channel going from 255 to 0
        // ends at 205.
        const int weight = i * f.shadowIntensity / 255;
        auto level = [weight](int from, int to) { return BYTE(from + (to - from) * weight / 255); };
        // Entry 0 has weight 0 and equals the background exactly, so uncovered parts of the mask
        // blend into the filled picture without a visible edge.
        palette[size_t(i)] = RGBQUAD{level(background.rgbBlue, colour.rgbBlue),
                                     level(background.rgbGreen, colour.rgbGreen),
                                     level(background.rgbRed, colour.rgbRed), 0};
    }
    // Swapping the palette colours the whole mask at once: the indices stay, and each coverage
    // level now shows its mixture of background and shadow colour.
    mask.SetPalette(palette.data(), 256);
    // Where the offset moves the mask away from the picture's edge, the background painted earlier
    // remains.
    out.Mix(mask, ImageKit::MixOp::SrcCopy, f.shadowOffsetX, -f.shadowOffsetY, false);
    shadowed = std::move(out);
    return 1;
}
