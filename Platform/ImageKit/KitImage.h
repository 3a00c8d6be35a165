// The image editor's kit image: a picture of 1, 4, 8 or 24 bits per pixel
// with its palette, an optional alpha plane and selection plane, its
// transparent index and colour, background colour, codec settings and
// frames, and every operation on it that is not a filter. The filters are
// the Image32 operations of ImageKitFilters.h and ImageKitDistort.h, which
// run on the kit image's pixels in place through View (true colour) or
// RunOnPixels.
//
// Coordinates. Kit rows count from the bottom: row 0 is the bottom row,
// so pixel (x, y) of the kit is row H - 1 - y on the screen. Rectangles
// given to the kit (Crop, SelectionAddRect) are RECTs as on the screen:
// rows from the top, right and bottom excluded. The selection box the kit
// answers is in kit rows: bottom = the lowest selected row, top = one
// above the highest, left = the lowest selected column, right = one past
// the highest (so top > bottom for a non-empty box).
//
// Storage. True colour is an Image32 of its own (blue, green, red, then a
// fourth byte that is always 255), rows top-down; View hands it out, so an
// Image32 operation works on the kit image in place. A palette picture
// keeps one index byte per pixel (the DIBs it makes pack them). The alpha
// and selection planes hold one byte per pixel, top-down.
//
// Answers. Operations work in place and answer true on success. A size
// below 1 or beyond the GDI+ layer's picture limits (65535 a side, 2^27
// pixels), a non-finite angle, factor or gain, or a method or overflow
// outside its range leaves the image as it was, answers false and sets
// LastError. An empty image (no pixels) fails every change.
//
// Conventions of the formulas: levels are 0..255 integers; "/" between
// integers truncates; "round" takes the nearest integer, halves away from
// zero; "clamp" limits to 0..255; "grey" is the kit's grey below.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/ImageKit.h"
#include "Platform/ImageKit/KitExif.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ImageKit {

// The kit's grey level: (306 R + 601 G + 117 B) / 1024, truncated. (The
// frame effects keep their own GreyLevel of ImageKitFilters.h.)
inline int KitGrey(int r, int g, int b) { return (306 * r + 601 * g + 117 * b) >> 10; }
inline int KitGrey(const RGBQUAD& c) { return KitGrey(c.rgbRed, c.rgbGreen, c.rgbBlue); }

inline RGBQUAD Quad(int r, int g, int b, int a = 0)
{
    return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(a)};
}

// ----------------------------------------------------- colour spaces
// Each conversion takes and gives three levels in the red, green and blue
// slots of an RGBQUAD (H, S, L; Y, U, V; Y, I, Q; X, Y, Z in that order);
// the fourth byte is carried through.
//
// HSL on 0..255 scales. With M = max(r, g, b), m = min: L = round((M + m)
// / 2); S = 0 and H = 0 when M = m, else S = round(255 (M - m) / (M + m))
// for M + m <= 255 and round(255 (M - m) / (510 - M - m)) above; H is the
// hue angle h in sixths of the circle (h = (g - b) / (M - m) mod 6 when
// M = r, (b - r) / (M - m) + 2 when M = g, (r - g) / (M - m) + 4 when
// M = b) as H = round(256 h / 6) mod 256.
// Back: angle = 6 H / 256 sixths, s = S / 255, l = L / 255,
// C = (1 - |2 l - 1|) s, X = C (1 - |angle mod 2 - 1|), (r', g', b') =
// (C, X, 0), (X, C, 0), (0, C, X), (0, X, C), (X, 0, C), (C, 0, X) for the
// sextants 0 .. 5, and each level clamp(round(255 (c' + l - C / 2))).
RGBQUAD RGBtoHSL(RGBQUAD rgb);
RGBQUAD HSLtoRGB(RGBQUAD hsl);
// YUV, the full-range form of JPEG:
//   Y = 0.299 R + 0.587 G + 0.114 B
//   U = 128 - 0.168736 R - 0.331264 G + 0.5 B
//   V = 128 + 0.5 R - 0.418688 G - 0.081312 B
// each clamp(round()); back R = Y + 1.402 (V - 128), G = Y - 0.344136
// (U - 128) - 0.714136 (V - 128), B = Y + 1.772 (U - 128), clamp(round()).
RGBQUAD RGBtoYUV(RGBQUAD rgb);
RGBQUAD YUVtoRGB(RGBQUAD yuv);
// The same conversions over count pixels of blue, green, red and a fourth
// byte, giving what they give pixel by pixel: the least and greatest Y;
// the least and greatest of U and V together; each pixel's Y through a
// table, U and V kept, back to RGB; and U and V through tables, Y kept,
// greys (R = G = B) left as they are. The fourth byte is kept. No pixels
// give the range lo = 255, hi = 0. They take the widest vector loops the
// processor has unless told otherwise (every choice gives the same bytes).
enum class KitLanes { Widest, Avx2, Plain };
void LumaRange(const BYTE* pixels, size_t count, int& lo, int& hi, KitLanes lanes = KitLanes::Widest);
void ChromaRange(const BYTE* pixels, size_t count, int& lo, int& hi, KitLanes lanes = KitLanes::Widest);
void MapLuma(BYTE* pixels, size_t count, const BYTE table[256], KitLanes lanes = KitLanes::Widest);
void MapChroma(BYTE* pixels, size_t count, const BYTE u[256], const BYTE v[256], KitLanes lanes = KitLanes::Widest);
// Saturation in HSL of count pixels likewise: each as RGBtoHSL, S' =
// clamp(S + amount) and HSLtoRGB give it, greys (R = G = B) kept.
void SaturateHsl(BYTE* pixels, size_t count, int amount, KitLanes lanes = KitLanes::Widest);
// KitGrey of each of width pixels (blue, green, red, a fourth byte) into out.
void GreyRow(const BYTE* pixels, size_t width, BYTE* out, KitLanes lanes = KitLanes::Widest);
// YIQ (NTSC), I and Q scaled to fill a byte about 128:
//   Y = 0.299 R + 0.587 G + 0.114 B
//   I = 128 + (0.595716 R - 0.274453 G - 0.321263 B) x 0.5 / 0.595716
//   Q = 128 + (0.211456 R - 0.522591 G + 0.311135 B) x 0.5 / 0.522591
// each clamp(round()); back through the exact inverse of that matrix.
RGBQUAD RGBtoYIQ(RGBQUAD rgb);
RGBQUAD YIQtoRGB(RGBQUAD yiq);
// XYZ of the sRGB primaries on the levels as they stand (no gamma), each
// axis scaled so that white gives 255:
//   X = (0.412453 R + 0.357580 G + 0.180423 B) / 0.950456
//   Y =  0.212671 R + 0.715160 G + 0.072169 B
//   Z = (0.019334 R + 0.119193 G + 0.950227 B) / 1.088754
// each clamp(round()); back through the exact inverse.
RGBQUAD RGBtoXYZ(RGBQUAD rgb);
RGBQUAD XYZtoRGB(RGBQUAD xyz);

// ------------------------------------------------------------ choices

// Interpolations of turns, resampling and samples, with their kernels k(t)
// and supports R (taps farther than R from the sample point weigh 0):
//   Nearest      the pixel at floor(s + 0.5)
//   Bilinear     1 - |t|                                         R = 1
//   BicubicHard  Keys' cubic with a = -1:                        R = 2
//                (a + 2)|t|^3 - (a + 3)|t|^2 + 1 for |t| <= 1,
//                a|t|^3 - 5a|t|^2 + 8a|t| - 4a for 1 < |t| < 2
//   BicubicSoft  Keys' cubic with a = -0.5 (Catmull-Rom)         R = 2
//   BSpline      cubic B-spline: 2/3 - t^2 + |t|^3 / 2 for |t| <= 1,
//                (2 - |t|)^3 / 6 for 1 < |t| < 2                 R = 2
//   Lanczos      sinc(t) sinc(t / 3), sinc(u) = sin(pi u) / (pi u)  R = 3
//   Hermite      2|t|^3 - 3|t|^2 + 1                             R = 1
// A sample at a real position s (pixel i lies at s = i) weighs the taps i
// with floor(s) - R < i <= floor(s) + R by k(i - s), along both axes
// (weight kx ky), and each level is clamp(round(sum w v / sum w)). Turns
// and samples take the weights for s - floor(s) rounded to 1/1024 of a
// pixel (1/256 for bilinear samples whose taps all lie inside), so a level
// may differ by one from the exact sum.
enum class Interpolation { Nearest, Bilinear, BicubicHard, BicubicSoft, BSpline, Lanczos, Hermite };
constexpr int kInterpolations = 7;

// What a tap outside the picture takes:
//   BackgroundOrCorner  the colour given, else the colour of kit pixel (0, 0)
//   BackgroundOrBlack   the colour given, else black
//   BackgroundOrWhite   the colour given, else the background colour
//   Wrap                the pixel (i mod W, j mod H)
//   Repeat              the nearest edge pixel
//   Mirror              the picture reflected about its edges (period 2W:
//                       m = i mod 2W, m < W ? m : 2W - 1 - m)
//   Transparent         the background colour with alpha 0; an alpha plane
//                       (255 elsewhere) is made when there is none
// A background colour's fourth byte is its alpha, used where the picture
// has an alpha plane.
enum class Overflow { BackgroundOrCorner, BackgroundOrBlack, BackgroundOrWhite, Wrap, Repeat, Mirror, Transparent };
constexpr int kOverflows = 7;

// Dithering to black and white (see Dither).
enum class DitherMethod {
    FloydSteinberg, Ordered, Burkes, Stucki, JarvisJudiceNinke, Sierra, StevensonArce, Bayer4, Bayer8, Bayer16
};
constexpr int kDitherMethods = 10;

// Colour spaces of channel split and combine (CMYK split only).
enum class ColourSpace { RGB, HSL, YUV, YIQ, XYZ, CMYK };

// Mix operations (see Mix), numbered as the kit numbers them.
enum class MixOp { Add, And, Xor, Or, Mask, SrcCopy, DstCopy, Sub, SrcBlend, Screen, Avg, BlendAlpha };
constexpr int kMixOps = 12;

// The kit's format numbers: the codec option store keeps a value for any of
// them; JPEG and JPEG 2000 code streams are encoded and decoded in memory.
constexpr int kFormatGif = 2;
constexpr int kFormatJpeg = 3;
constexpr int kFormatPng = 4;
constexpr int kFormatTiff = 6;
constexpr int kFormatJpeg2000 = 12;
constexpr int kFormatRaw = 19;

// Bits of the JPEG codec option: progressive; optimised Huffman tables;
// colour sampling: none (4:4:4), else horizontal only (4:2:2), else both
// directions (4:2:0).
constexpr unsigned kJpegProgressive = 0x10;
constexpr unsigned kJpegOptimise = 0x08;
constexpr unsigned kJpegSubsampleNone = 0x2000;
constexpr unsigned kJpegSubsampleHorizontal = 0x1000;

class KitImage {
public:
    KitImage() = default;
    KitImage(const KitImage& other);
    KitImage& operator=(const KitImage& other);
    KitImage(KitImage&&) noexcept = default;
    KitImage& operator=(KitImage&&) noexcept = default;

    // ------------------------------------------------------------ life
    // A new picture of width x height at 1, 4, 8 or 24 bits: all pixels
    // index 0 (black at 24 bits), the standard palette of its depth (see
    // DecreaseBpp), nothing else.
    bool Create(int width, int height, int bpp);
    // True colour from a GDI bitmap handle (which stays the caller's):
    // 24 bits, no palette, no alpha, no transparent index.
    bool CreateFromHBITMAP(HBITMAP bitmap);
    // A true-colour picture taking the rows of a 32-bit picture (moved when
    // it owns them, copied when it is a view); fourth bytes below 255 go
    // into an alpha plane. A caller that has seen every fourth byte be 255
    // says so with opaque, and the rows are not looked at again.
    bool CreateFromImage32(Image32&& pixels, bool opaque = false);
    // A new DIB section of the picture at its depth with its palette (the
    // caller deletes it); null for an empty image. With transparency and an
    // alpha plane, alpha palette or transparent index, a 32-bit DIB section
    // with straight alpha (the transparent index or colour alpha 0).
    HBITMAP MakeBitmap(HDC dc = nullptr, bool transparency = false) const;
    // The picture as an Image32 of its own with the alpha it shows
    // (PixelColor with alpha) in the fourth byte.
    Image32 ToImage32() const;
    // The same pixels written into a picture of this size (rows of its own
    // or a view, such as a locked bitmap's); false for an empty image or
    // another size.
    bool CopyToImage32(Image32& out) const;
    // ToImage32's pixels, leaving this image empty: true-colour rows are
    // handed over without a copy.
    Image32 TakeImage32();
    // Copies the pixels, palette and settings of another picture, and its
    // selection, alpha plane and frames when asked.
    void CopyFrom(const KitImage& from, bool selection, bool alpha, bool frames);
    // Back to an empty image (settings are kept).
    void Destroy();

    // ----------------------------------------------------------- queries
    bool IsValid() const { return m_width > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bpp() const { return m_bpp; }
    // A palette picture whose palette entries are all greys (r = g = b).
    bool IsGrayScale() const;
    // Entries of the palette: 2^bpp for a palette picture, 0 at 24 bits.
    int PaletteSize() const { return int(m_palette.size()); }
    const RGBQUAD* Palette() const { return m_palette.empty() ? nullptr : m_palette.data(); }
    RGBQUAD PaletteColor(int index) const;
    // The palette entry nearest to a colour: least (dr^2 + dg^2 + db^2),
    // the lowest index on a tie; 0 at 24 bits.
    BYTE NearestIndex(RGBQUAD colour) const;
    // The colour of kit pixel (x, y); with alpha its fourth byte is the
    // alpha the pixel shows: the alpha plane's value x the alpha maximum /
    // 255 (rounded), else the palette entry's when the alpha palette is on,
    // else 255; 0 for the transparent index. Without alpha the fourth byte
    // is 0. Outside the picture: the background colour (alpha 0).
    RGBQUAD PixelColor(int x, int y, bool withAlpha = true) const;
    BYTE PixelIndex(int x, int y) const;
    BYTE PixelGray(int x, int y) const;
    // A sample at the real kit position (x, y) (pixel (i, j) lies at
    // (i, j)) with an interpolation and an overflow, the alpha as for
    // PixelColor (255 without an alpha plane).
    RGBQUAD Sample(float x, float y, Interpolation method, Overflow overflow, const RGBQUAD* colour = nullptr) const;
    // Mean of the grey levels of the pixels inside the selection's box (the
    // whole picture without a selection); 0 for an empty image.
    float MeanLightness() const;
    // Counts of each level of red, green, blue and grey over the picture
    // (any table may be null; each is cleared first); the largest count.
    long Histogram(long red[256], long green[256], long blue[256], long grey[256]) const;
    // Otsu's threshold of the grey levels: the level t (0..254) that makes
    // the two classes (grey <= t and grey > t) most apart, i.e. largest
    // w0 w1 (m0 - m1)^2, the lowest t on a tie. With a contrast mask (a
    // picture of the same size) each pixel weighs the mask's grey level
    // instead of 1. -1 for an empty image or a mask of another size.
    int OptimalThreshold(const KitImage* contrastMask = nullptr) const;

    // ---------------------------------------------------------- pixels
    // The true-colour pixels as a 32-bit picture over this picture's rows
    // (top-down, fourth byte 255): an Image32 operation on it changes the
    // kit image in place. Empty below 24 bits.
    Image32 View();
    // Runs a 32-bit operation on the picture with its alpha in the fourth
    // byte (255 without an alpha plane); afterwards the fourth bytes go
    // back into the alpha plane (made when one is below 255) and become
    // 255 again. A palette picture is raised to 24 bits first. An
    // operation that never writes a fourth byte says so (Kept): without an
    // alpha plane its fourth bytes are then known to be 255 still and are
    // not looked at again.
    enum class FourthBytes { MayChange, Kept };
    bool RunOnPixels(const std::function<void(Image32&)>& operation, FourthBytes fourth = FourthBytes::MayChange);
    // Rows of the planes in kit rows (y = 0 at the bottom); null when the
    // plane is missing (indices at 24 bits, alpha, selection).
    BYTE* IndexRow(int y);
    BYTE* AlphaRow(int y);
    BYTE* SelectionRow(int y);
    const BYTE* SelectionRow(int y) const;
    // Sets kit pixel (x, y): a palette picture takes the nearest index;
    // with setAlpha the alpha plane (made when missing) takes the fourth
    // byte. False outside the picture.
    bool SetPixelColor(int x, int y, RGBQUAD colour, bool setAlpha = false);
    bool SetPixelIndex(int x, int y, BYTE index);

    // ------------------------------------------------------- geometry
    // Mirror left to right and flip top to bottom: the pixels and the alpha
    // plane move, the selection stays.
    bool Mirror();
    bool Flip();
    // Quarter turns, anticlockwise (left) and clockwise (right) as seen on
    // the screen; every plane turns. Turned left, the pixel at screen
    // position (x, y) goes to (y, W - 1 - x); turned right, to (H - 1 - y, x).
    bool RotateLeft();
    bool RotateRight();
    // A free turn by angle degrees, anticlockwise as seen on the screen.
    // The new size is W' = ceil(|W cos| + |H sin| - 1e-6) by
    // H' = ceil(|W sin| + |H cos| - 1e-6), or W x H with keepSize. The
    // destination pixel (x, y) (screen rows, centre (x + 0.5, y + 0.5))
    // lies at d = (x + 0.5 - W' / 2, y + 0.5 - H' / 2) from the centre and
    // takes the sample at (W / 2 + dx cos - dy sin - 0.5,
    // H / 2 + dx sin + dy cos - 0.5) in screen rows, with the
    // interpolation and overflow (the colour given for the background
    // overflows). The alpha plane is sampled like a level; the selection
    // takes its nearest pixel (0 outside). A palette picture keeps its
    // depth: Nearest moves indices, other interpolations take the nearest
    // palette entry of the sampled colour. With exactRightAngles, a
    // whole multiple of 90 degrees whose turned size is the size asked is
    // done by quarter turns.
    bool Rotate(float angle, Interpolation method, Overflow overflow, const RGBQUAD* colour = nullptr,
                bool exactRightAngles = true, bool keepSize = false);
    // Fast resample: the destination pixel (x, y) takes the source pixel
    // (((2x + 1) W) / (2 W'), ((2y + 1) H) / (2 H')) (every plane).
    bool ResampleNearest(int width, int height);
    // Simple bilinear resample (pixel corners): the destination pixel (x, y)
    // takes the bilinear sample at (x W / W', y H / H') (screen rows), taps
    // beyond the last row or column taking the edge; the selection moves as
    // in ResampleNearest.
    bool ResampleBilinear(int width, int height);
    // Shrink by averaging to W' <= W by H' <= H: the destination pixel
    // (x, y) is the mean (sum + n / 2) / n of the n source pixels of
    // columns x W / W' .. (x + 1) W / W' - 1 and the rows likewise (alpha
    // too; the selection takes the box's first pixel).
    bool ShrinkByAveraging(int width, int height);
    // General resample, separable, rows first: the destination column x
    // samples the source at s = (x + 0.5) W / W' - 0.5 with the kernel
    // stretched by f = max(1, W / W') (taps i within R f of s, weight
    // k((i - s) / f)), keeping unrounded levels between the passes; rows
    // likewise. Nearest is ResampleNearest. Overflow as for Rotate (the
    // colour given is that of the background overflows); the selection
    // moves as in ResampleNearest, a palette picture keeps its depth.
    bool Resample(int width, int height, Interpolation method, Overflow overflow, const RGBQUAD* colour = nullptr);
    // Skew (Skew of ImageKitDistort.h, its pivot in screen rows) run
    // through RunOnPixels: uncovered pixels become transparent (and a
    // palette picture 24 bits).
    bool Skew(float xGain, float yGain, int xPivot, int yPivot, bool interpolate);
    // Crop to a screen rectangle (clipped to the picture; false when
    // nothing is left); every plane is cut alike.
    bool Crop(const RECT& rect);
    // Canvas expansion by margins (each 0 or more): the new area takes the
    // colour (the nearest palette entry in a palette picture; the colour's
    // fourth byte in the alpha plane), the selection 0.
    bool Expand(int left, int top, int right, int bottom, RGBQUAD colour);

    // -------------------------------------------------- depth and palette
    // Raises the depth to 4, 8 or 24 bits: a palette picture keeps its
    // indices and entries (new entries black); 24 bits takes their colours.
    // The same depth changes nothing; a lower one fails.
    bool IncreaseBpp(int bpp);
    // Lowers (or keeps) the depth to 1, 4 or 8 bits onto a palette: the one
    // given (2^bpp entries), else the standard palette of the depth (black
    // and white; the 16 VGA colours; the 256 colours of the halftone table
    // of the GDI layer). With colours between 1 and 2^bpp only the first
    // colours entries are used. Each pixel takes the nearest entry
    // (NearestIndex). With error diffusion, pixels are taken row by row
    // from the top, left to right: the colour c = pixel + carried error
    // (each level clamped) takes the entry p nearest to c, and the error
    // c - p of each level goes on as Floyd-Steinberg's: 7/16 to the right,
    // 3/16 below left, 5/16 below, 1/16 below right (error x weight / 16,
    // truncated; what falls outside the picture is dropped). The
    // transparent index becomes the entry nearest to the transparent
    // colour when there is one.
    bool DecreaseBpp(int bpp, bool errorDiffusion, const RGBQUAD* palette = nullptr, int colours = 0);
    // Black and white (1 bit, palette black, white; no transparent index)
    // from the grey levels g:
    //   error diffusion (FloydSteinberg, Burkes, Stucki, JarvisJudiceNinke,
    //   Sierra, StevensonArce): row by row from the top, left to right,
    //   v = g + carried error; white when v >= 128; the error v - (0 or
    //   255) goes to the neighbours (dx, dy) as error x weight / divisor
    //   (truncated; outside the picture dropped):
    //     FloydSteinberg /16: (1,0) 7; (-1,1) 3, (0,1) 5, (1,1) 1
    //     Burkes /32: (1,0) 8, (2,0) 4; (-2,1) 2, (-1,1) 4, (0,1) 8, (1,1) 4, (2,1) 2
    //     Stucki /42: (1,0) 8, (2,0) 4; (-2..2,1) 2 4 8 4 2; (-2..2,2) 1 2 4 2 1
    //     JarvisJudiceNinke /48: (1,0) 7, (2,0) 5; (-2..2,1) 3 5 7 5 3;
    //       (-2..2,2) 1 3 5 3 1
    //     Sierra /32: (1,0) 5, (2,0) 3; (-2..2,1) 2 4 5 4 2; (-1..1,2) 2 3 2
    //     StevensonArce /200: (2,0) 32; (-3,1) 12, (-1,1) 26, (1,1) 30,
    //       (3,1) 16; (-2,2) 12, (0,2) 26, (2,2) 12; (-3,3) 5, (-1,3) 12,
    //       (1,3) 12, (3,3) 5
    //   ordered (Ordered, Bayer4, Bayer8, Bayer16): the pixel at screen
    //   position (x, y) is white when g x n^2 / 256 > M[y mod n][x mod n]
    //   (integer division; M holds 0 .. n^2 - 1). Bayer n: the recursive
    //   Bayer matrix, M2 = (0 2; 3 1), M2n = (4M, 4M + 2; 4M + 3, 4M + 1).
    //   Ordered: the 4 x 4 clustered-dot screen
    //   (12 5 6 13; 4 0 1 7; 11 3 2 8; 15 10 9 14).
    bool Dither(DitherMethod method);
    // Sets count entries from the first (a palette picture only).
    bool SetPalette(const RGBQUAD* entries, int count);
    bool SetPaletteColor(int index, RGBQUAD colour);
    // The palette becomes 2^bpp entries of the hue ramp: entry j is
    // HSLtoRGB(H = (int)(j x 255 x correction / (2^bpp - 1)) mod 256,
    // S = 255, L = 128). A palette picture only; correction finite.
    bool HuePalette(float correction = 1.0f);
    // Negative: 255 - level of each colour (the palette's entries in a
    // palette picture); alpha stays.
    bool Negative();
    // 8-bit grey: each pixel takes index grey(colour) of a grey ramp
    // palette (entry i = (i, i, i)); alpha and selection stay.
    bool GrayScale();

    // ----------------------------------------------- tones (KitTones.cpp)
    // Point operations change a palette picture's entries (its indices
    // stay), else every pixel; alpha and selection stay. Table operations
    // map each level v of red, green and blue through a table t(v).
    //
    // Black and white (1 bit, palette black, white, no transparent index;
    // alpha and selection stay): white where grey > level.
    bool Threshold(BYTE level);
    // Pixels whose grey is above level (direction true) or below it
    // (direction false) take the background colour (with setAlpha its
    // fourth byte goes into the alpha plane, made when missing); the
    // others keep their colours.
    bool ThresholdKeepColours(BYTE level, bool direction, RGBQUAD background, bool setAlpha);
    // Black and white by boxes of box x box pixels from the top left: with
    // m the mean grey of the pixel's box ((sum + n / 2) / n) and T the
    // OptimalThreshold of the picture (with the contrast mask), the pixel
    // is white where grey > round(balance m + (1 - balance) T) + bias.
    // Method 0 is the only one; box below 1 or balance outside 0..1 fails.
    bool AdaptiveThreshold(int method, int box, const KitImage* contrastMask, int bias, float balance);
    // Saturation by amount in a colour space: space 1 HSL, S' = clamp(S +
    // amount) (RGBtoHSL and back); any other space YUV, U' = clamp(128 +
    // (U - 128)(100 + amount) / 100) and V likewise (RGBtoYUV and back,
    // 64-bit arithmetic). Greys stay.
    bool Saturate(int amount, int space);
    // Linked: a pixel whose grey is above level becomes its negative;
    // else the table t(v) = v > level ? 255 - v : v.
    bool Solarize(BYTE level, bool linked);
    // The table t(v) = clamp(v + shift) of each channel.
    bool ShiftRGB(int red, int green, int blue);
    // The table t(v) = clamp(round(255 (v / 255)^(1 / gamma))), one gamma
    // for all or one a channel; a gamma not above 0 or not finite fails.
    bool Gamma(float gamma);
    bool GammaRGB(float red, float green, float blue);
    // Stretch: with N pixels and a histogram, lo is the least level whose
    // running count from 0 exceeds threshold N and hi the greatest whose
    // running count from 255 exceeds it; the table t(v) = clamp((v - lo) x
    // 255 / (hi - lo)) (integer). Method 0 takes the grey histogram for all
    // channels, 1 the sum of the three channels' histograms for all, 2 each
    // channel its own. hi <= lo leaves the channel as it is. A threshold
    // outside 0..1 or not finite fails.
    bool HistogramStretch(int method, double threshold);
    // Normalise: with lo and hi the least and greatest Y (RGBtoYUV) of the
    // picture, each colour's Y becomes (Y - lo) 255 / (hi - lo) (integer),
    // U and V kept (YUVtoRGB); hi <= lo changes nothing.
    bool HistogramNormalize();
    // Tables t(v) = round(255 ln(1 + v) / ln 256) and round(sqrt(255 v)).
    bool HistogramLog();
    bool HistogramRoot();
    // A per-level operation of 32-bit pictures (one that maps each level of
    // each channel on its own, such as Light) through its tables: it runs
    // on a ramp of the 256 greys and the picture's levels follow.
    bool RunOnLevels(const std::function<void(Image32&)>& operation);
    // Repair, smoothing blemishes away: iterations passes (at most 100), in
    // each the levels c of the three channels of the colour space (RGB, HSL,
    // YUV, YIQ or XYZ; CMYK fails) become clamp(round(c + k (m - c))) with
    // m the mean of the four neighbours (edges repeated) and k the radius
    // limited to 0..1, then back to RGB (KitFilters.cpp).
    bool Repair(float radius, int iterations, ColourSpace space);
    // Red-eye removal (RedEyeRemove of KitFilters.h) over the selected
    // pixels, the whole picture without a selection.
    bool RedEyeRemove(float strength);

    // ------------------------------------------------------ transparency
    // -1 for none. At 24 bits any index from 0 means that the transparent
    // colour is transparent.
    long TransIndex() const { return m_transIndex; }
    void SetTransIndex(long index);
    bool IsTransparent() const { return m_transIndex >= 0; }
    // The transparent colour: the palette entry of the transparent index in
    // a palette picture, else the colour set.
    RGBQUAD TransColor() const;
    void SetTransColor(RGBQUAD colour);
    RGBQUAD Background() const { return m_background; }
    void SetBackground(RGBQUAD colour) { m_background = colour; }

    // ----------------------------------------------------------- alpha
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    // An alpha plane of 255 (kept when there is one).
    bool AlphaCreate();
    // No alpha plane, maximum 255.
    void AlphaDelete();
    // a = 255 - a.
    bool AlphaInvert();
    // Every alpha value to level (making the plane).
    bool AlphaSet(BYTE level);
    BYTE AlphaGet(int x, int y) const;
    // The plane takes the grey levels of a picture of the same size.
    bool AlphaSetFrom(const KitImage& grey);
    // The picture of the alpha plane, 8-bit grey.
    bool AlphaSplit(KitImage& destination) const;
    // The alpha shown is the plane's value x maximum / 255.
    BYTE AlphaGetMax() const { return m_alphaMax; }
    void AlphaSetMax(BYTE maximum) { m_alphaMax = maximum; }
    // The palette's fourth bytes as alpha. Valid when an entry's fourth
    // byte is not 0.
    void AlphaPaletteEnable(bool enable) { m_alphaPalette = enable; }
    bool AlphaPaletteIsEnabled() const { return m_alphaPalette; }
    bool AlphaPaletteIsValid() const;
    // Blends each colour with the background colour b by the alpha a it
    // shows (PixelColor): c = (c a + b (255 - a) + 127) / 255; then no
    // alpha plane, no alpha palette, no transparent index. A palette
    // picture with an alpha plane becomes 24 bits; without one, its
    // entries are blended by their own alpha when the alpha palette is on.
    bool AlphaStrip();
    // 1 bit, palette black, white: black where the pixel shows alpha 0 or
    // has the transparent index (colour at 24 bits), white elsewhere.
    bool TransparencyMask(KitImage& destination) const;

    // -------------------------------------------------------- selection
    bool SelectionIsValid() const { return !m_selection.empty(); }
    // An empty selection plane (kept when there is one).
    bool SelectionCreate();
    void SelectionDelete();
    // Every value to level.
    bool SelectionClear(BYTE level = 0);
    // A screen rectangle (clipped) to level.
    bool SelectionAddRect(const RECT& rect, BYTE level = 255);
    // Pixels whose red, green and blue equal the colour's to level.
    bool SelectionAddColor(RGBQUAD colour, BYTE level = 255);
    bool SelectionInvert();
    BYTE SelectionGet(int x, int y) const;
    // False and an empty box without a selection or with nothing selected.
    bool SelectionGetBox(RECT& box) const;
    // The picture of the selection plane, 8-bit grey.
    bool SelectionSplit(KitImage& destination) const;
    // The plane takes the grey levels of a picture of the same size.
    bool SelectionSetFrom(const KitImage& grey);

    // ------------------------------------------------------- channels
    // The channels as 8-bit grey pictures (any destination may be null):
    // the three of the colour space (see the conversions above) and, for
    // CMYK, c = 255 - r - k, m = 255 - g - k, y = 255 - b - k with
    // k = min(255 - r, 255 - g, 255 - b) the fourth.
    bool SplitChannels(ColourSpace space, KitImage* first, KitImage* second, KitImage* third,
                       KitImage* fourth = nullptr) const;
    // The picture becomes 24 bits of the three channels read as the grey
    // levels of three pictures of one size, converted from the colour
    // space (RGB to XYZ); a fourth picture, when given, becomes the alpha
    // plane. Missing pictures give 0; the size is the first given's.
    bool Combine(const KitImage* first, const KitImage* second, const KitImage* third, const KitImage* alpha,
                 ColourSpace space);

    // ------------------------------------------------------------- mix
    // Mixes a source picture into this one: kit pixel (x, y) with source
    // pixel (x - offsetX, y - offsetY) where that lies in the source (kit
    // rows from the bottom); other pixels stay. With d and s the levels of
    // destination and source and sa the alpha the source pixel shows:
    //   Add min(255, d + s)       And d & s        Xor d ^ s     Or d | s
    //   Mask (d s + 127) / 255    SrcCopy s        DstCopy d     Sub max(0, d - s)
    //   SrcBlend (d (255 - sa) + s sa + 127) / 255
    //   Screen 255 - ((255 - d)(255 - s) + 127) / 255
    //   Avg (d + s + 1) / 2
    //   BlendAlpha source over destination (BlendPixelOver of
    //     ImageKitFilters.h), alpha included
    // With mixAlpha and a source alpha plane the destination's alpha (made
    // when missing) takes the same operation on the two alphas; otherwise
    // it stays (BlendAlpha always composes). A palette destination keeps
    // its depth (nearest entries).
    bool Mix(const KitImage& source, MixOp op, int offsetX, int offsetY, bool mixAlpha);

    // ---------------------------------------------------------- frames
    int FrameCount() const { return int(m_frames.size()); }
    const KitImage* Frame(int index) const;
    void AddFrame(KitImage frame);
    void ClearFrames() { m_frames.clear(); }

    // ------------------------------------------------------ DIB, codecs
    // The packed device-independent bitmap: a 40-byte BITMAPINFOHEADER,
    // 2^bpp palette entries (biClrUsed) for a palette picture, then the rows
    // bottom-up, each padded to four bytes; true colour as 24 bits.
    std::vector<BYTE> PackedDib() const;
    // A global memory block holding the packed DIB of the selection's box
    // (the whole picture without a selection), for the clipboard; null for
    // an empty image.
    HGLOBAL CopyToHandle() const;
    float JpegQuality() const { return m_jpegQuality; }
    // 0 .. 100 (clamped; a non-finite value is ignored).
    void SetJpegQuality(float quality);
    DWORD CodecOption(int format) const;
    void SetCodecOption(DWORD option, int format) { m_codecOptions[format] = option; }
    long XDpi() const { return m_xDpi; }
    long YDpi() const { return m_yDpi; }
    void SetXDpi(long dpi) { m_xDpi = dpi; }
    void SetYDpi(long dpi) { m_yDpi = dpi; }
    // JPEG (kFormatJpeg): baseline at round(JpegQuality) (at least 1) with
    // the bits of the JPEG codec option, the resolution in the JFIF header;
    // a grey picture as one component. JPEG 2000 code stream
    // (kFormatJpeg2000): one layer, lossless (5/3 wavelet) at quality 100,
    // else the 9/7 wavelet at the compression ratio 1 + (100 - quality) / 2.
    // Alpha is not written.
    bool Encode(std::vector<BYTE>& out, int format);
    // Decodes JPEG (one component to 8-bit grey, else 24 bits; the EXIF
    // record read with ReadJpegExif) or a JPEG 2000 code stream or JP2 file
    // (1 component grey, 2 grey and alpha, 3 colour, 4 colour and alpha;
    // samples scaled to 8 bits) into this picture. A picture beyond the
    // limits above, or larger than its data can hold (4096 pixels a byte),
    // is refused; on failure the picture stays as it was.
    bool Decode(const BYTE* data, size_t size, int format);
    const ExifInfo& Exif() const { return m_exif; }
    const std::string& LastError() const { return m_lastError; }

private:
    bool Fail(const char* message) const;
    bool Changeable() const;
    int StoreRow(int y) const { return m_height - 1 - y; }
    // Takes the pixels, palette and planes of another picture, keeping
    // this one's settings.
    void TakePixels(KitImage&& from);
    RGBQUAD StoredColour(int x, int row) const;
    BYTE ShownAlpha(int x, int row) const;
    // The true-colour rows of the picture (a palette picture's colours).
    Image32 ColourCopy() const;
    // The same to read: a view over the rows at 24 bits, else the copy.
    Image32 Colours() const;
    // Kit row y of a DIB of bits 1, 4, 8 (indices packed) or 24 (blue,
    // green, red) into out.
    void DibRow(int y, int bits, BYTE* out) const;
    // At 24 bits: fourth bytes below 255 (or an alpha plane already there)
    // go into the alpha plane, and every fourth byte becomes 255.
    void AbsorbFourthBytes();
    // Moves every plane into a picture of width x height: sourceOf(x, row)
    // gives the offset x + row W of the source pixel of the destination
    // pixel (x, row) (screen rows), or -1 for the fills given. The
    // selection moves too with moveSelection, else it stays as it is.
    template <class SourceOf>
    void Remap(int width, int height, SourceOf sourceOf, RGBQUAD fill, bool moveSelection);
    // Makes destination an 8-bit grey picture of this one's size (palette
    // entry i = (i, i, i)) whose indices are the plane (top-down).
    void GreyPicture(KitImage& destination, std::vector<BYTE> plane) const;
    // The grey levels of another picture's pixels (top-down); empty when its
    // size differs from this one's.
    std::vector<BYTE> GreyPlaneOf(const KitImage& picture) const;
    // The point operations' steps: each colour through a function, each
    // level through tables of red, green and blue, and the picture made
    // black and white from one 0 or 1 a pixel (top-down).
    bool MapColours(const std::function<RGBQUAD(RGBQUAD)>& map);
    bool MapLevels(const BYTE red[256], const BYTE green[256], const BYTE blue[256]);
    void BecomeBlackAndWhite(std::vector<BYTE> indices);
    // False (with LastError) for a size beyond the limits.
    bool ValidNewSize(long long width, long long height) const;
    // Rotate and ResampleBilinear after their checks: each destination
    // pixel (x, row) of a width x height picture samples the source at
    // (sx + x dsx, sy + x dsy) (screen rows) with rowStart(row, sx, sy, dsx,
    // dsy), the selection taking its source pixel from nearestOf(x, row)
    // (-1: 0).
    template <class RowStart, class NearestOf>
    void Resampled(int width, int height, Interpolation method, Overflow overflow, const RGBQUAD* colour,
                   RowStart rowStart, NearestOf nearestOf);

    int m_width = 0;
    int m_height = 0;
    int m_bpp = 0;
    Image32 m_colour;                // 24 bits: rows top-down, fourth byte 255
    std::vector<BYTE> m_index;       // 1, 4, 8 bits: one index a pixel, top-down
    std::vector<RGBQUAD> m_palette;  // 2^bpp entries
    std::vector<BYTE> m_alpha;       // empty without an alpha plane
    std::vector<BYTE> m_selection;   // empty without a selection
    BYTE m_alphaMax = 255;
    bool m_alphaPalette = false;
    long m_transIndex = -1;
    RGBQUAD m_transColour{0, 0, 0, 0};
    RGBQUAD m_background{255, 255, 255, 255};
    float m_jpegQuality = 90.0f;
    long m_xDpi = 96;
    long m_yDpi = 96;
    std::map<int, DWORD> m_codecOptions;
    std::vector<KitImage> m_frames;
    ExifInfo m_exif;
    mutable std::string m_lastError;
};

} // namespace ImageKit
