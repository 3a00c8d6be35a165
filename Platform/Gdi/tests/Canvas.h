// A small 32-bit canvas for drawing tests: a memory context with a
// top-down DIB section selected, and its pixels as a picture of one
// character per pixel.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "tests/support/Pixels.h"

#include <map>
#include <string>
#include <vector>

class Canvas {
public:
    Canvas(int width, int height, COLORREF background = kWhite) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<DWORD*>(bits);
        dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(dc, bitmap);
        Fill(background);
    }
    ~Canvas()
    {
        SelectObject(dc, m_old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF color)
    {
        for (int i = 0; i < m_width * m_height; ++i)
            pixels[i] = Raw(color);
    }
    static DWORD Raw(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    COLORREF At(int x, int y) const
    {
        DWORD v = pixels[y * m_width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // One line per row: '.' white, '#' black, 'r' red, 'g' green, 'b' blue,
    // '?' anything else (or the characters of a legend).
    std::string Picture(const std::map<COLORREF, char>& legend = {}) const
    {
        std::string out;
        for (int y = 0; y < m_height; ++y) {
            if (y)
                out += '\n';
            for (int x = 0; x < m_width; ++x) {
                COLORREF c = At(x, y);
                auto found = legend.find(c);
                if (found != legend.end())
                    out += found->second;
                else
                    out += c == kWhite ? '.' : c == kBlack ? '#' : c == kRed ? 'r' : c == kGreen ? 'g' : c == kBlue ? 'b' : '?';
            }
        }
        return out;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    DWORD* pixels = nullptr;

private:
    int m_width;
    int m_height;
    HGDIOBJ m_old = nullptr;
};

// Rows of a picture joined by line breaks.
inline std::string Rows(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows) {
        if (!out.empty())
            out += '\n';
        out += row;
    }
    return out;
}

// Selects a new pen and brush for the life of the object.
class PenAndBrush {
public:
    PenAndBrush(HDC dc, HPEN pen, HBRUSH brush) : m_dc(dc), m_pen(pen), m_brush(brush)
    {
        m_oldPen = SelectObject(dc, pen);
        m_oldBrush = SelectObject(dc, brush);
    }
    ~PenAndBrush()
    {
        SelectObject(m_dc, m_oldPen);
        SelectObject(m_dc, m_oldBrush);
        DeleteObject(m_pen);
        DeleteObject(m_brush);
    }

private:
    HDC m_dc;
    HPEN m_pen;
    HBRUSH m_brush;
    HGDIOBJ m_oldPen;
    HGDIOBJ m_oldBrush;
};
