// Text on 32-bit sections, whose pixels the run writes in the rows
// themselves, against the same text on 24-bit sections written pixel by
// pixel: the same colour everywhere, and a clear fourth byte exactly where
// the run has ink (inside the clip), across fonts, sizes, smoothing,
// colours, clips and both row orders.
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Gdi/WinGdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kRowsWidth = 73, kRowsHeight = 29;
constexpr BYTE kFourth = 0x5A;

struct TextRowsCase {
    int height;
    DWORD quality;
    COLORREF colour;
    const char* text;
    bool clipped;
    bool bottomUp;
};

// A section whose colours are coded by place and whose fourth bytes (at 32
// bits) are all kFourth, with the case's text drawn at (x, y).
std::vector<BYTE> TextOnSection(const TextRowsCase& c, int bits, int x, int y, LOGFONTA* used)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kRowsWidth;
    info.bmiHeader.biHeight = c.bottomUp ? kRowsHeight : -kRowsHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    void* pixels = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    const size_t stride = (size_t(kRowsWidth) * bits / 8 + 3) & ~size_t(3);
    // Row by row from the top, whichever way the section stores them.
    auto rowOf = [&](int row) {
        return static_cast<BYTE*>(pixels) + stride * size_t(c.bottomUp ? kRowsHeight - 1 - row : row);
    };
    for (int row = 0; row < kRowsHeight; ++row)
        for (int col = 0; col < kRowsWidth; ++col) {
            BYTE* p = rowOf(row) + size_t(col) * (bits / 8);
            p[0] = BYTE(col * 7 + row), p[1] = BYTE(row * 9), p[2] = BYTE(col * 3 ^ row);
            if (bits == 32)
                p[3] = kFourth;
        }
    HGDIOBJ oldBitmap = SelectObject(dc, section);
    HFONT font = CreateFontA(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, c.quality, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    GetObjectA(font, sizeof *used, used);
    if (c.clipped) {
        HRGN clip = CreateRectRgn(9, 3, 40, 17);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.colour);
    TextOutA(dc, x, y, c.text, int(std::string(c.text).size()));
    std::vector<BYTE> out;
    for (int row = 0; row < kRowsHeight; ++row)
        out.insert(out.end(), rowOf(row), rowOf(row) + size_t(kRowsWidth) * (bits / 8));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(section);
    DeleteDC(dc);
    return out;
}

TEST(TextRows, ThirtyTwoBitRowsGetTheColoursOfPixelWritesAndClearFourthBytesUnderTheInk)
{
    const TextRowsCase cases[] = {
        {-13, ANTIALIASED_QUALITY, RGB(0, 0, 0), "Ag jy", false, false},
        {-17, ANTIALIASED_QUALITY, RGB(250, 30, 90), "Wide text, odd", true, false},
        {-24, ANTIALIASED_QUALITY, RGB(10, 200, 255), "Qg", false, true},
        {-16, NONANTIALIASED_QUALITY, RGB(255, 255, 255), "Hig", true, true},
        {-11, CLEARTYPE_QUALITY, RGB(128, 128, 0), "tiny words", false, false},
    };
    const int places[][2] = {{0, 0}, {3, 2}, {-5, 11}, {40, 15}};
    for (const TextRowsCase& c : cases)
        for (const auto& place : places) {
            const int x = place[0], y = place[1];
            LOGFONTA font{};
            const std::vector<BYTE> wide = TextOnSection(c, 32, x, y, &font);
            const std::vector<BYTE> narrow = TextOnSection(c, 24, x, y, &font);
            const RunInk ink = InkOfRun(font, c.text, 0);
            ASSERT_FALSE(ink.coverage.empty()) << c.text;
            for (int row = 0; row < kRowsHeight; ++row)
                for (int col = 0; col < kRowsWidth; ++col) {
                    const BYTE* p = &wide[(size_t(row) * kRowsWidth + col) * 4];
                    const BYTE* q = &narrow[(size_t(row) * kRowsWidth + col) * 3];
                    const std::string where = std::string(c.text) + " at (" + std::to_string(x) + ", " +
                                              std::to_string(y) + "), pixel (" + std::to_string(col) + ", " +
                                              std::to_string(row) + ")";
                    ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << where;
                    const int ix = col - x, iy = row - y;
                    const bool inked = ix >= ink.left && ix < ink.right && iy >= ink.top && iy < ink.bottom &&
                                       ink.At(ix, iy) != 0 &&
                                       (!c.clipped || (col >= 9 && col < 40 && row >= 3 && row < 17));
                    ASSERT_EQ(inked ? 0 : kFourth, p[3]) << where;
                }
        }
}

} // namespace
