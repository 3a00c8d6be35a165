// Pieces shared by the transition tests: a target device context on a
// 32-bit top-down DIB section whose pixels the test reads directly, a flat
// from-picture and a coordinate-coded to-picture (red = x mod 256,
// green = y mod 256, blue the tag), and the memory picture read back.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace transitiontest {

constexpr uint8_t kToTag = 200;                     // blue of every to-picture pixel
constexpr uint32_t kFrom = 0x00143250;              // 0x00RRGGBB: the flat from-picture (blue 0x50)

inline uint32_t Code(int x, int y) { return (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | kToTag; }
inline uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFF; }

// A memory DC on a 32-bit top-down DIB section.
class TargetSurface {
public:
    TargetSurface(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~TargetSurface()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    TargetSurface(const TargetSurface&) = delete;
    TargetSurface& operator=(const TargetSurface&) = delete;

    HDC Dc() { return m_dc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t At(int x, int y) const { return Rgb(m_bits[size_t(y) * m_width + x]); }
    uint32_t* Bits() { return m_bits; }
    void Fill(uint32_t colour)
    {
        for (size_t k = 0, n = size_t(m_width) * m_height; k < n; ++k)
            m_bits[k] = 0xFF000000u | colour;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// The coordinate-coded to-picture as an opaque 32-bit GDI+ bitmap.
class CodedPicture {
public:
    CodedPicture(int width, int height) : m_rows(size_t(width) * height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m_rows[size_t(y) * width + x] = 0xFF000000u | Code(x, y);
        m_bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, width * 4, PixelFormat32bppARGB,
                                                     reinterpret_cast<BYTE*>(m_rows.data()));
    }
    Gdiplus::Bitmap* Get() { return m_bitmap.get(); }

private:
    std::vector<uint32_t> m_rows;
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
};

// The pixels of a bitmap (the memory picture) as 0x00RRGGBB, top-down.
inline std::vector<uint32_t> ReadBitmap(HBITMAP bitmap, int* width = nullptr, int* height = nullptr)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm))
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(size_t(bm.bmWidth) * bm.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    for (uint32_t& p : pixels)
        p = Rgb(p);
    if (width)
        *width = bm.bmWidth;
    if (height)
        *height = bm.bmHeight;
    return pixels;
}

} // namespace transitiontest
