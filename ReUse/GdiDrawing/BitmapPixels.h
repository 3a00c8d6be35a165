// Pixel operations on GDI+ bitmaps that callers already hold: copying the
// pixels out in a chosen format, comparing them with a buffer, making opaque
// pixels translucent, shifting brightness, rotating, and drawing an image
// into a rectangle.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"

// Copies the whole bitmap into data->Scan0 in the format, rows top-down and
// padded to whole 32-bit words (the stride is stored in data->Stride). A
// null Scan0 gets a new buffer of height x stride bytes that the caller
// frees with delete[]. Always TRUE.
BOOL CopyBitmapBits(Gdiplus::Bitmap* bitmap, Gdiplus::PixelFormat format, Gdiplus::BitmapData* data);

// Compares the bitmap's pixels as 24-bit rows of width x 3 bytes with a
// buffer of width x height x 3 bytes holding such rows one after another:
// 0 when equal, else the sign of the first difference. Rows are read from
// the locked data only up to their stride. A missing or unreadable bitmap
// compares as different (1).
int CompareBitmapBits(Gdiplus::Bitmap* bitmap, const BYTE* buffer);

// Gives every opaque pixel (alpha 254 or 255) the alpha of the transparency
// in percent (0 opaque, 100 invisible); other pixels stay as they are.
void SetBitmapOpacity(Gdiplus::Bitmap* bitmap, int percent);

// Adds delta to red, green and blue of every pixel, raising each to the
// lowest value and then lowering it to the highest value.
void AdjustBitmapBrightness(Gdiplus::Bitmap* bitmap, int delta, int lowest, int highest);

// Turns the picture within its own frame about the centre by the angle in
// degrees (clockwise on screen for positive angles) over opaque black.
void RotateBitmapInPlace(Gdiplus::Bitmap* bitmap, float centreX, float centreY, float angle);

// Replaces the image by a new 32-bit ARGB bitmap large enough to hold the
// image turned clockwise by the angle in degrees. Always 0.
int RotateImageToFit(Gdiplus::Image*& image, float angle);

// Draws the whole image stretched into the rectangle; nothing for no image.
void DrawImageToDC(HDC dc, Gdiplus::Image* image, int x, int y, int width, int height);

// Draws the whole image into the rectangle; InvalidParameter when the
// graphics or the image is missing.
Gdiplus::Status DrawImageToGraphics(Gdiplus::Graphics* graphics, Gdiplus::Image* image, int x, int y, int width,
                                    int height);
