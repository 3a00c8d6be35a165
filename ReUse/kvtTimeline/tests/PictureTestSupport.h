// Pictures the compositor's tests draw with: solid colours, four coloured
// quadrants, and a bitmap wrapped as a clip picture.
#pragma once

#include "ReUse/kvtTimeline/GdiplusPictures.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <memory>

namespace picturetest {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

inline std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, Gdiplus::ARGB colour)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    g.Clear(Gdiplus::Color(colour));
    return bitmap;
}

// Quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
inline std::unique_ptr<Gdiplus::Bitmap> FourColours(int w, int h)
{
    auto bitmap = Solid(w, h, kRed);
    Gdiplus::Graphics g(bitmap.get());
    Gdiplus::SolidBrush green{Gdiplus::Color(kGreen)}, blue{Gdiplus::Color(kBlue)}, yellow{Gdiplus::Color(kYellow)};
    g.FillRectangle(&green, w / 2, 0, w - w / 2, h / 2);
    g.FillRectangle(&blue, 0, h / 2, w / 2, h - h / 2);
    g.FillRectangle(&yellow, w / 2, h / 2, w - w / 2, h - h / 2);
    return bitmap;
}

inline PicturePtr Picture(std::unique_ptr<Gdiplus::Bitmap> bitmap)
{
    return std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(std::move(bitmap)));
}

} // namespace picturetest
