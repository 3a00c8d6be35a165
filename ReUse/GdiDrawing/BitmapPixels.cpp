/*
 * Reads out, compares, recolours, rotates and draws GDI+ images that the caller holds. The
 * functions share no state; the two recolouring ones hand a colour rule to ChangeEveryPixel, which
 * does the reading and writing. The two rotations differ in ownership: RotateBitmapInPlace redraws
 * the same object at the same size, while RotateImageToFit deletes the caller's image and puts a
 * new one, sized to fit, in its place.
 */
#include "ReUse/GdiDrawing/BitmapPixels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace Gdiplus;

BOOL CopyBitmapBits(Bitmap* bitmap, PixelFormat format, BitmapData* data)
{
    if (bitmap == nullptr || data == nullptr)
        return TRUE;
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, rounded to 128,
    // so 16 bytes.
    data->Stride = static_cast<INT>(((GetPixelFormatSize(format) * width + 31) & ~31) / 8);
    if (data->Scan0 == nullptr)
        data->Scan0 = new BYTE[static_cast<size_t>(height) * static_cast<size_t>(data->Stride)];
    const Rect whole(0, 0, width, height);
    // With the user buffer flag LockBits fills the given Scan0 using the Stride set above, so a
    // buffer passed in must hold height x Stride bytes.
    if (bitmap->LockBits(&whole, ImageLockModeRead | ImageLockModeUserInputBuf, format, data) == Ok)
        bitmap->UnlockBits(data);
    return TRUE;
}

int CompareBitmapBits(Bitmap* bitmap, const BYTE* buffer)
{
    // A bitmap that cannot be read never passes for equal.
    if (bitmap == nullptr || buffer == nullptr)
        return 1;
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    const Rect whole(0, 0, width, height);
    BitmapData data{};
    if (bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat24bppRGB, &data) != Ok)
        return 1;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    int result = rowBytes <= static_cast<size_t>(std::abs(data.Stride)) ? 0 : 1;
    for (INT y = 0; y < height && result == 0; ++y) {
        // The stride is negative for a bottom-up bitmap, where Scan0 still points at the top row,
        // so the row offset is computed signed. Comparing only rowBytes leaves out the padding at
        // the row ends.
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        result = std::memcmp(buffer + rowBytes * y, row, rowBytes);
    }
    bitmap->UnlockBits(&data);
    return result;
}

namespace {

// Calls change(colour) for every pixel, row by row, and writes back the result.
template <typename Change>
void ChangeEveryPixel(Bitmap* bitmap, Change change)
{
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    for (INT y = 0; y < height; ++y)
        for (INT x = 0; x < width; ++x) {
            Color colour;
            if (bitmap->GetPixel(x, y, &colour) != Ok)
                continue;
            Color changed = colour;
            // A false from change leaves the pixel unwritten.
            if (change(colour, changed))
                bitmap->SetPixel(x, y, changed);
        }
}

} // namespace

void SetBitmapOpacity(Bitmap* bitmap, int percent)
{
    if (bitmap == nullptr)
        return;
    // 25 percent gives 75 * 255 / 100 = 191.25, cut to 191.
    const BYTE alpha = static_cast<BYTE>(static_cast<int>((100 - percent) * 255 / 100.0) & 0xFF);
    ChangeEveryPixel(bitmap, [alpha](const Color& colour, Color& changed) {
        // Pixels that an earlier call made translucent fail this test, so a second call does not
        // fade them further.
        if (colour.GetAlpha() < 254)
            return false;
        changed = Color(alpha, colour.GetRed(), colour.GetGreen(), colour.GetBlue());
        return true;
    });
}

void AdjustBitmapBrightness(Bitmap* bitmap, int delta, int lowest, int highest)
{
    if (bitmap == nullptr)
        return;
    auto shift = [&](BYTE channel) {
        // The sum is an int, so 240 + 30 meets the limits as 270 instead of wrapping to 14. The
        // limits must lie within 0 to 255 for the final cast to keep the value.
        int value = channel + delta;
        if (value < lowest)
            value = lowest;
        if (value > highest)
            value = highest;
        return static_cast<BYTE>(value);
    };
    ChangeEveryPixel(bitmap, [&](const Color& colour, Color& changed) {
        changed = Color(colour.GetAlpha(), shift(colour.GetRed()), shift(colour.GetGreen()), shift(colour.GetBlue()));
        return true;
    });
}

void RotateBitmapInPlace(Bitmap* bitmap, float centreX, float centreY, float angle)
{
    if (bitmap == nullptr)
        return;
    // Whole turns off, for any size of angle (a stored angle may lie beyond
    // the int range); an angle that is no number leaves the picture as it is.
    if (!std::isfinite(angle))
        return;
    // fmod keeps the sign, so -450 becomes -90 and the next step makes it 270.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0)
        angle += 360;

    Matrix matrix;
    matrix.RotateAt(angle, PointF(centreX, centreY), MatrixOrderPrepend);
    const INT width = static_cast<INT>(bitmap->GetWidth());
    const INT height = static_cast<INT>(bitmap->GetHeight());
    // The bitmap is both source and target, so its picture must be saved before the black fill
    // wipes it.
    Bitmap* clone = bitmap->Clone(0, 0, width, height, bitmap->GetPixelFormat());
    if (clone == nullptr)
        return;
    {
        Graphics graphics(bitmap);
        SolidBrush black(Color(255, 0, 0, 0));
        graphics.FillRectangle(&black, 0, 0, width, height);
        graphics.SetTransform(&matrix);
        graphics.DrawImage(clone, 0, 0);
    }
    delete clone;
}

int RotateImageToFit(Image*& image, float angle)
{
    if (image == nullptr)
        return 0;
    const double pi = 3.1415926;
    double r = angle * pi / 180;
    while (r < 0)
        r += 2 * pi;
    const double w = image->GetWidth();
    const double h = image->GetHeight();
    const double s = std::fabs(std::sin(r));
    const double c = std::fabs(std::cos(r));
    // The new width is c * w + s * h in each quadrant; the quadrant only decides which term is a
    // and which is d, and likewise cc and b for the height, to suit the corner table below. 100 x
    // 50 turned by 30 degrees gives 86.6 + 25 = 111.6, so 112, by 43.3 + 50 = 93.3, so 94.
    const bool firstOrThird = (r >= 0 && r < pi / 2) || (r >= pi && r < 3 * pi / 2);
    const double a = firstOrThird ? c * w : s * h;
    const double b = firstOrThird ? s * w : c * h;
    const double cc = firstOrThird ? c * h : s * w;
    const double d = firstOrThird ? s * h : c * w;
    const INT newWidth = static_cast<INT>(std::ceil(a + d));
    const INT newHeight = static_cast<INT>(std::ceil(cc + b));

    auto point = [](double x, double y) { return Point(static_cast<INT>(x), static_cast<INT>(y)); };
    // DrawImage maps the image's upper left, upper right and lower left corners to these points,
    // in this order, and derives the fourth; swapping the last two would mirror the picture.
    Point corners[3];
    if (r >= 0 && r < pi / 2)
        corners[0] = point(d, 0), corners[1] = point(newWidth, b), corners[2] = point(0, cc);
    else if (r >= pi / 2 && r < pi)
        corners[0] = point(newWidth, b), corners[1] = point(a, newHeight), corners[2] = point(d, 0);
    else if (r >= pi && r < 3 * pi / 2)
        corners[0] = point(a, newHeight), corners[1] = point(0, cc), corners[2] = point(newWidth, b);
    else
        corners[0] = point(0, cc), corners[1] = point(d, 0), corners[2] = point(a, newHeight);

    Bitmap turned(newWidth, newHeight, PixelFormat32bppARGB);
    {
        Graphics graphics(&turned);
        graphics.DrawImage(image, corners, 3);
    }
    // The old image must have come from new, and other pointers to it are dead from here on. The
    // clone belongs to the caller.
    delete image;
    image = turned.Clone(0, 0, newWidth, newHeight, PixelFormat32bppARGB);
    return 0;
}

void DrawImageToDC(HDC dc, Image* image, int x, int y, int width, int height)
{
    if (image == nullptr)
        return;
    Graphics graphics(dc);
    graphics.DrawImage(image, x, y, width, height);
}

Status DrawImageToGraphics(Graphics* graphics, Image* image, int x, int y, int width, int height)
{
    if (graphics == nullptr || image == nullptr)
        return InvalidParameter;
    const Rect target(x, y, width, height);
    // The source rectangle is in pixels, so it spans the whole image whatever resolution the image
    // stores.
    return graphics->DrawImage(image, target, 0, 0, static_cast<INT>(image->GetWidth()),
                               static_cast<INT>(image->GetHeight()), UnitPixel);
}
