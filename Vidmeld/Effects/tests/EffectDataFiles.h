// Program data pictures for the effect and mask tests: a bitmap saved as a
// BMP file and enciphered by the build tool, as the installation ships them.
#pragma once

#include "Platform/GdiPlus/tests/TestSupport.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace effecttest {

// A w x h picture of one colour.
inline std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, Gdiplus::ARGB colour)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap->SetPixel(x, y, Gdiplus::Color(colour));
    return bitmap;
}

// A w x h gallery thumbnail: a disc of the colour in its upper middle on a
// light ground, which leaves the dark names the galleries draw over their
// pictures' top or foot readable.
inline std::unique_ptr<Gdiplus::Bitmap> Thumbnail(int w, int h, Gdiplus::ARGB colour)
{
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap.get());
    g.Clear(Gdiplus::Color(255, 236, 240, 246));
    Gdiplus::SolidBrush disc{Gdiplus::Color(colour)};
    const int d = h / 2;
    g.FillEllipse(&disc, (w - d) / 2, h * 17 / 100, d, d);
    return bitmap;
}

// The bitmap as an enciphered program data picture file at path.
inline void WriteDataPicture(Gdiplus::Bitmap& bitmap, const CString& path)
{
    const std::string plain = testfiles::HostSpelling(path) + ".bmp";
    const CLSID bmp = gdiplus_test::EncoderFor(u"image/bmp");
    ASSERT_EQ(Gdiplus::Ok, bitmap.Save(gdiplus_test::Wide(plain).c_str(), &bmp));
    ASSERT_EQ(0, testfiles::RunTool({VM_ENCIPHER_DATA, "image", plain, testfiles::HostSpelling(path)}));
    testfiles::fs::remove(plain);
}

inline void WriteText(const CString& path, const std::string& text)
{
    testfiles::WriteBytes(path, testfiles::Bytes(text.begin(), text.end()));
}

inline Gdiplus::ARGB PixelOf(Gdiplus::Image* image, int x, int y)
{
    Gdiplus::Color c;
    static_cast<Gdiplus::Bitmap*>(image)->GetPixel(x, y, &c);
    return c.GetValue();
}

} // namespace effecttest
