// Bitmaps, DIB sections and the DIB transfers in every depth and row order.
#include "Platform/Gdi/tests/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

TEST(BitmapTest, StructuresKeepTheWindowsLayout)
{
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
    EXPECT_EQ(offsetof(BITMAPINFO, bmiColors), 40u);
    EXPECT_EQ(sizeof(TEXTMETRICA), 56u);
    EXPECT_EQ(sizeof(BLENDFUNCTION), 4u);
    EXPECT_EQ(sizeof(TRIVERTEX), 16u);
}

TEST(BitmapTest, CompatibleBitmapsFollowTheContext)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 10, 3); // the initial bitmap is monochrome
    BITMAP bm{};
    ASSERT_EQ(GetObject(mono, sizeof(bm), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2); // device-dependent rows are WORD-aligned
    EXPECT_EQ(bm.bmBits, nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, 10, 3);
    GetObject(color, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL) * GetDeviceCaps(memory, PLANES), 32);
    EXPECT_EQ(GetObjectType(memory), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetObjectType(screen), DWORD(OBJ_DC));

    // A bitmap belongs to one context at a time and is not deleted while selected.
    HGDIOBJ old = SelectObject(memory, color);
    ASSERT_NE(old, nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, color), nullptr);
    EXPECT_FALSE(DeleteObject(color));
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(color));
    EXPECT_FALSE(DeleteObject(color)); // the handle is gone
    EXPECT_EQ(GetObjectType(color), 0u);
    DeleteObject(mono);
    DeleteDC(other);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST(BitmapTest, DibSectionsDescribeThemselves)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(dib, sizeof(ds), &ds), int(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12); // 9 bytes of pixels, 3 of padding
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);
    // Writing the bits shows through the context.
    static_cast<BYTE*>(bits)[12 + 3] = 0x30; // row 1, pixel 1: blue, green, red
    static_cast<BYTE*>(bits)[12 + 4] = 0x20;
    static_cast<BYTE*>(bits)[12 + 5] = 0x10;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x10, 0x20, 0x30));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    info.bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

// A DIB description with room for a full colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// Colours every depth represents exactly: black, white, and the pure
// primaries of the VGA (which 16-bit 5-5-5 keeps as 0 and 255 too).
const COLORREF kExact[] = {kBlack, kWhite, kRed, kGreen, kBlue, RGB(255, 255, 0), RGB(0, 255, 255)};

struct DepthCase {
    int bitCount;
    bool topDown;
};

class DibRoundTrip : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibRoundTrip, GetAndSetDiBitsKeepEveryPixel)
{
    const DepthCase c = GetParam();
    const int w = 7, h = 3;
    Canvas source(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF color = c.bitCount == 1 ? ((x + y) % 2 ? kWhite : kBlack) : kExact[(x + 2 * y) % 7];
            source.pixels[y * w + x] = Canvas::Raw(color);
        }
    DibInfo info{};
    info.header = {sizeof(BITMAPINFOHEADER), w, c.topDown ? -h : h, 1, WORD(c.bitCount), BI_RGB, 0, 0, 0, 0, 0};
    const int stride = ((w * c.bitCount + 31) / 32) * 4;
    std::vector<BYTE> buffer(stride * h, 0xEE);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, source.bitmap, 0, h, buffer.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              h);
    EXPECT_EQ(info.header.biSizeImage, DWORD(stride * h));
    Canvas copy(w, h, RGB(1, 2, 3));
    ASSERT_EQ(SetDIBits(dc, copy.bitmap, 0, h, buffer.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), h);
    EXPECT_EQ(copy.Picture(), source.Picture());
    // The first row in memory is the top one for top-down DIBs and the
    // bottom one otherwise.
    if (c.bitCount == 24) {
        const int row = c.topDown ? 0 : h - 1;
        COLORREF first = source.At(0, row);
        EXPECT_EQ(buffer[0], GetBValue(first));
        EXPECT_EQ(buffer[1], GetGValue(first));
        EXPECT_EQ(buffer[2], GetRValue(first));
    }
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibRoundTrip,
                         ::testing::Values(DepthCase{1, false}, DepthCase{1, true}, DepthCase{4, false},
                                           DepthCase{4, true}, DepthCase{8, false}, DepthCase{8, true},
                                           DepthCase{16, false}, DepthCase{16, true}, DepthCase{24, false},
                                           DepthCase{24, true}, DepthCase{32, false}, DepthCase{32, true}));

TEST(DibTest, GetDiBitsDescribesTheBitmapAndReadsPartialScans)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 4);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 5, 4, WHITENESS);
    SetPixel(dc, 0, 3, kRed); // bottom-left
    SelectObject(dc, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(screen, bitmap, 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 4);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

    // Scan 0 of a bottom-up DIB is the bitmap's bottom row.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> scan(16, 0);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 1, scan.data(), &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(scan[2], 255);
    EXPECT_EQ(scan[1], 0);
    EXPECT_EQ(scan[3], 255); // the next pixel is white
    EXPECT_EQ(GetDIBits(screen, bitmap, 9, 1, scan.data(), &info, DIB_RGB_COLORS), 0);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

TEST(DibTest, DibsDrawnOntoContextsStandUpright)
{
    // A bottom-up 2 x 2 DIB: memory rows are bottom (blue, green) then top (red, white).
    DibInfo info{};
    info.header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const BYTE bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(&info);
    Canvas canvas(4, 2);
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, bi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 2, 0, 2, 2, 0, 0, 0, 2, bits, bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.Picture(), Rows({"r.r.", "bgbg"}));
    // Only the top row: ySrc counts from the bottom of a bottom-up DIB.
    canvas.Fill(kBlack);
    StretchDIBits(canvas.dc, 0, 0, 4, 1, 0, 1, 2, 1, bits, bi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas.Picture(), Rows({"rr..", "####"}));
}

TEST(DibTest, PaletteDibSectionsAndMonochromeBitmaps)
{
    DibInfo info{};
    info.header = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    info.colors[0] = RGBQUAD{0, 0, 255, 0}; // red
    info.colors[1] = RGBQUAD{255, 0, 0, 0}; // blue
    void* bits;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    static_cast<BYTE*>(bits)[1] = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 0), kBlue);
    EXPECT_EQ(SetPixel(dc, 2, 0, RGB(0, 0, 200)), kBlue); // the nearest entry
    RGBQUAD table[2];
    EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 2u);
    EXPECT_EQ(table[1].rgbBlue, 255);

    // A monochrome bitmap copied to colour takes the text and background colours.
    const BYTE rows[2] = {0xA0, 0}; // 1 0 1 0
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, rows);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMono = SelectObject(monoDc, mono);
    Canvas canvas(4, 1);
    SetTextColor(canvas.dc, kGreen);
    SetBkColor(canvas.dc, kRed);
    BitBlt(canvas.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Picture(), "rgrg");
    BYTE back[2] = {0, 0};
    EXPECT_EQ(GetBitmapBits(mono, 2, back), 2);
    EXPECT_EQ(back[0], 0xA0);

    SelectObject(monoDc, oldMono);
    DeleteObject(mono);
    DeleteDC(monoDc);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

} // namespace

namespace {

// DIB sections take their rows from a pool that keeps large blocks given
// back: a new one is black whatever the block held.
TEST(BitmapTest, NewBitmapsAreBlackWhateverMemoryTheyReuse)
{
    constexpr int w = 700, h = 400; // past the pool's smallest block
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    for (int round = 0; round < 3; ++round) {
        void* bits = nullptr;
        HBITMAP dirty = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bits, nullptr);
        std::memset(bits, 0xAB, size_t(w) * h * 4);
        DeleteObject(dirty);
        HBITMAP fresh = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bits, nullptr);
        const BYTE* bytes = static_cast<const BYTE*>(bits);
        EXPECT_TRUE(std::all_of(bytes, bytes + size_t(w) * h * 4, [](BYTE b) { return b == 0; })) << round;
        DeleteObject(fresh);
    }
    DeleteDC(dc);
}

} // namespace
