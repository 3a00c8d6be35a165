// The imaging kit's filters for the video effects and the image editor:
// the light, noise, grey, equalisation, colorize and convolution operations
// of the image editor's kit, and the checker fill, blur, glow, sketch, row
// jitter, colour balance, texture relief and twirl of the effect kit.
//
// Every operation works on 32-bit pictures (Image32: blue, green, red,
// alpha in memory) and keeps alpha unless it says otherwise. The formulas
// below are the definition: "Y" is the grey level
//   Y(r, g, b) = (30 r + 59 g + 11 b) / 100   (integer division),
// "clamp" limits to 0..255, "/" between integers truncates toward zero and
// "round" takes the nearest integer, halves upward.
#pragma once

#include "Platform/ImageKit/ImageKit.h"

namespace ImageKit {

// The grey level above.
inline int GreyLevel(int r, int g, int b) { return (30 * r + 59 * g + 11 * b) / 100; }

// Source-over blending of straight-alpha pixels, used to draw one picture
// over another. With source (c_s, a_s) over destination (c_d, a_d), levels
// as 0..255 integers:
//   a_o = a_s + a_d (255 - a_s) / 255            (real division)
//   c_o = (c_s a_s + c_d a_d (255 - a_s) / 255) / a_o, 0 when a_o = 0
// both rounded. An opaque source replaces the destination.
void BlendPixelOver(const BYTE* source, BYTE* destination);
// Draws source over destination at (x, y), clipped to the destination.
void DrawOver(const Image32& source, Image32& destination, int x, int y);
// Flattens on opaque white: c = round((c a + 255 (255 - a)) / 255), a = 255.
void FlattenOnWhite(Image32& image);
// Flattens on opaque black: c = round(c a / 255), a = 255 (the picture drawn
// over opaque black with DrawOver).
void FlattenOnBlack(Image32& image);
// Inverts blue, green and red (255 - level); alpha stays.
void Invert(Image32& image);
// True when every pixel has alpha 255 (an empty picture is opaque).
bool IsOpaque(const Image32& image);
// A picture over an area of another one's rows (clipped to it; empty when
// nothing is left), changing which changes the other.
Image32 AreaOf(Image32& image, int left, int top, int width, int height);
// A picture of its own holding a copy of an area (clipped to the source;
// empty when nothing is left).
Image32 CopyArea(const Image32& source, int left, int top, int width, int height);
// Copies source into destination at (x, y), clipped, replacing the pixels.
void PasteArea(const Image32& source, Image32& destination, int x, int y);

// ------------------------------------------------------- image-editor kit

// Light: every level v of blue, green and red becomes
//   clamp((v - 128) (100 + contrast) / 100 + 128 + brightness)
// (integer arithmetic, the product divided first), brightness and contrast
// limited to -255..255 and -100..500.
void Light(Image32& image, int brightness, int contrast);
// Noise: for every pixel, top row first and each row from the left, one
// number n = rand() % (2 level + 1) - level of the calling thread's run-time
// generator, added to blue, green and red alike (clamped). Level <= 0
// changes nothing; the level is limited to 255.
void Noise(Image32& image, int level);
// Grey: blue, green and red become Y(r, g, b).
void GreyScale(Image32& image);
// Histogram equalisation of the grey level: with h the histogram of Y over
// the picture, c its running sum (c(v) = pixels with Y <= v), N the pixel
// count and c0 the smallest non-zero c, the level v maps to
//   m(v) = round(255 (c(v) - c0) / (N - c0))   (m(v) = v when N = c0),
// and every channel of a pixel with level Y moves by m(Y) - Y (clamped).
void EqualiseHistogram(Image32& image);
// Colorize: the hue H = hue x 360 / 256 degrees (hue 0..255) and the
// saturation S = saturation / 255 replace those of every pixel, which keeps
// its lightness L = (max + min) / 510 of its levels; the colour of (H, S, L)
// is made as in AdjustHueSaturation (ImageKit.h) without rounding, and
// each channel becomes round(c (1 - blend) + 255 x new (blend)), blend
// limited to 0..1.
void Colorize(Image32& image, int hue, int saturation, float blend);
// Square convolution of size n = 3 or 5 (n x n kernel row by row, k[0] at
// the top left): each of blue, green and red becomes
// clamp(s / divisor + offset) with s the sum of k[i] x the level of the
// neighbour at (x + i % n - n / 2, y + i / n - n / 2), neighbours outside
// the picture taking the nearest edge pixel; divisor 0 counts as 1 and a
// negative one turns the sign. Any other size changes nothing.
void Convolve3x3(Image32& image, const int* kernel, int size, int divisor, int offset);
// Circle transform type 2 (twirl) about the centre (W / 2, H / 2) (real
// halves): with R = radius, or min(W, H) / 2 when radius is 0, a pixel at
// distance d < R from the centre takes the pixel at the same distance
// turned by the angle (coefficient / 100) x (1 - d / R)^2 x pi radians
// (nearest pixel, rounded); the others stay. Other types change nothing.
void CircleTransform(Image32& image, int type, int radius, int coefficient);

// ------------------------------------------------------------- effect kit

// Checker fill: the colour of (x, y) is first when (x / s + y / s) is even
// and second otherwise (s = size, below 1 taken as 1; colours COLORREF,
// 0x00BBGGRR); each channel becomes round((colour a + c (255 - a)) / 255)
// with a = alpha limited to 0..255.
void CheckerFill(Image32& image, COLORREF first, COLORREF second, int size, int alpha);
// Gaussian blur of standard deviation sigma = radius, each of blue, green
// and red along the rows, then along the columns (positions outside taking
// the edge pixel). Up to sigma 4 by the sampled kernel over -3 sigma..3 sigma
// (rounded up), its weights in 2^14ths, the row results kept with 8 bits of
// fraction: within 2 levels of the true Gaussian away from the edges.
// Beyond, by three box passes (mean of 2b + 1 levels, rounded as
// (sum + b) / (2b + 1)) whose variances add up to sigma^2 as nearly as odd
// widths allow: within 4 levels (at hard steps; 2 on smooth pictures).
// Alpha is kept; a radius of 0 or below (or not a number) changes nothing.
void GaussianBlur(Image32& image, float radius);
// Soft glow: a copy is blurred (GaussianBlur, radius) and adjusted with
// AdjustBrightnessContrast (brightness, contrast); each level c of the
// picture then becomes the screen blend with the copy's level g:
//   c + g - (c g + 127) / 255.
void SoftGlow(Image32& image, int radius, int brightness, int contrast);
// Pencil sketch: with g = Y of each pixel, a picture of i = 255 - g is
// blurred (GaussianBlur, radius) and adjusted with AdjustBrightnessContrast
// (10 x level, -10 x level) into levels j; each pixel becomes grey
//   j = 255 ? 255 : min(255, g x 255 / (255 - j))   (colour dodge).
void PencilSketch(Image32& image, int radius, int level);
// Row jitter: n below 2 counts as 2; for every row from the top one number
// of the calling thread's run-time generator gives the row's offset
// o = rand() % (2n - 1) - (n - 1), and pixel x of the row takes the old
// pixel at clamp(x + o, 0, W - 1).
void RowJitter(Image32& image, int n);
// Colour balance: range 0 shadows, 1 mid-tones, 2 highlights; amounts
// -100..100 (limited). A level v weighs w(v) = max(0, 1 - v / 127.5) for
// the shadows, 1 - |v - 127.5| / 127.5 for the mid-tones and
// max(0, v / 127.5 - 1) for the highlights; red moves to
// r + cyanRed x w(r), green to g + magentaGreen x w(g), blue to
// b + yellowBlue x w(b) (reals). With luminosity preserved, each then moves
// further by Y'(r, g, b) - Y'(r1, g1, b1), Y' = 0.30 r + 0.59 g + 0.11 b on
// reals; finally each is rounded and clamped.
void ColourBalance(Image32& image, int range, int cyanRed, int magentaGreen, int yellowBlue,
                   bool preserveLuminosity);
// The same with its tables made once, for pictures taken a part at a time.
class ColourBalancer {
public:
    ColourBalancer(int range, int cyanRed, int magentaGreen, int yellowBlue, bool preserveLuminosity);
    void Apply(Image32& image) const;

private:
    int m_range;
    bool m_preserveLuminosity;
    int m_amount[3]; // blue, green, red
    bool m_moves = false;
    double m_moved[3][256] = {};
    int m_weight255[256] = {};
    BYTE m_table[3][256] = {};
};
// Texture relief: the texture is stretched to the picture's size by nearest
// pixel (source x = x TW / W, y = y TH / H); with t = Y of that texture
// pixel, each of blue, green and red becomes
//   clamp(c + (128 - t) x strength / 100).
void TextureRelief(Image32& image, const Image32& texture, int strength);

} // namespace ImageKit
