// The pixels of a bitmap: rows of 1, 4, 8, 16, 24 or 32 bits per pixel,
// DWORD-aligned, stored top-down or bottom-up, with a colour table for the
// palette formats. Raw values are the pixel's bits as stored (a palette
// index, 5-5-5 or 5-6-5 words, or blue-green-red bytes); colours are
// COLORREF values.
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <memory>
#include <unordered_map>
#include <vector>

class Surface {
public:
    // A surface with its own zeroed storage. Formats of 8 bits or less get
    // the standard colour table of their depth unless one is given.
    Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette = {});
    // Storage left as the allocator gives it, for a caller that writes every
    // byte at once.
    struct Uninitialised {};
    Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette, Uninitialised);
    // A view on rows that someone else stores (a packed DIB in a caller's
    // buffer); they must outlive the surface.
    Surface(int width, int height, int bitCount, bool topDown, BYTE* bits, std::vector<RGBQUAD> palette);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A copy with storage of its own.
    std::unique_ptr<Surface> Clone() const;

    static int StrideFor(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }
    // The standard colour table of a palette depth: black and white, the 16
    // colours of the VGA, or the 256 colours of the halftone table.
    static std::vector<RGBQUAD> DefaultPalette(int bitCount);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitCount() const { return m_bitCount; }
    int Stride() const { return m_stride; }
    bool TopDown() const { return m_topDown; }
    BYTE* Bits() { return m_data; }
    const BYTE* Bits() const { return m_data; }
    size_t ByteSize() const { return static_cast<size_t>(m_stride) * m_height; }
    const std::vector<RGBQUAD>& Palette() const { return m_palette; }
    void SetPaletteEntries(UINT start, const RGBQUAD* colors, UINT count);
    // 16-bit pixels as 5-6-5 instead of 5-5-5 (bit-field masks 0xF800, 0x07E0, 0x001F).
    void SetRgb565(bool rgb565) { m_rgb565 = rgb565; }
    bool Rgb565() const { return m_rgb565; }
    // 32-bit rows whose fourth bytes mean nothing to their owner (a picture
    // lent to GDI takes back only colours): drawing may leave any value
    // there.
    void SetFourthBytesFree(bool free) { m_fourthBytesFree = free; }
    bool FourthBytesFree() const { return m_fourthBytesFree; }

    // Row y counted from the top of the picture.
    BYTE* Row(int y) { return m_data + static_cast<size_t>(m_topDown ? y : m_height - 1 - y) * m_stride; }
    const BYTE* Row(int y) const { return m_data + static_cast<size_t>(m_topDown ? y : m_height - 1 - y) * m_stride; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    DWORD GetRaw(int x, int y) const;
    void SetRaw(int x, int y, DWORD raw);
    // Bits of a raw value that the format stores.
    DWORD RawMask() const;

    COLORREF RawToColor(DWORD raw) const;
    // The raw value nearest to a colour (the nearest table entry for the
    // palette formats). The high byte of the colour is ignored.
    DWORD ColorToRaw(COLORREF color) const;

private:
    Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette, bool zeroed);
    void SetUpPalette();

    int m_width;
    int m_height;
    int m_bitCount;
    int m_stride;
    bool m_topDown;
    bool m_rgb565 = false;
    bool m_fourthBytesFree = false;
    struct Free {
        Free() : bytes(0) {}
        explicit Free(size_t size) : bytes(size) {}
        size_t bytes;
        void operator()(BYTE* p) const;
    };
    // The storage, unless the surface is a view: a block of the pixel pool
    // (Platform/Gdi/PixelBlocks.h).
    std::unique_ptr<BYTE, Free> m_own;
    BYTE* m_data;
    std::vector<RGBQUAD> m_palette;
    mutable std::unordered_map<COLORREF, DWORD> m_nearest;
};
