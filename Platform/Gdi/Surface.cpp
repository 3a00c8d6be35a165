/*
 * Holds the pixels of a bitmap and translates them to and from colours. The owning constructors
 * meet in the private one, which takes a block from PixelBlocks, while the view constructor works
 * on rows it is lent. GetRaw and SetRaw reach the bits through Row, which hides whether rows run
 * top-down or bottom-up; neither checks coordinates. RawToColor and ColorToRaw turn those bits
 * into COLORREF values and back, using m_palette for 8 bits or less. Nearest matches are
 * remembered in m_nearest, which has to be emptied whenever the table changes.
 */
#include "Platform/Gdi/Surface.h"

#include "Platform/Gdi/PixelBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

RGBQUAD Quad(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

BYTE* Allocate(size_t size, bool zeroed) { return static_cast<BYTE*>(PixelBlocks::Take(size, zeroed)); }

} // namespace

std::vector<RGBQUAD> Surface::DefaultPalette(int bitCount)
{
    if (bitCount == 1)
        return {Quad(0, 0, 0), Quad(255, 255, 255)};
    // The 16 colours of the VGA in their usual order.
    std::vector<RGBQUAD> vga = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
                                Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
                                Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
                                Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
    if (bitCount == 4)
        return vga;
    if (bitCount != 8)
        return {};
    // The halftone table: the 20 static colours of the system palette at both
    // ends, a 6 x 6 x 6 colour cube and a ramp of greys between them.
    std::vector<RGBQUAD> table = {Quad(0, 0, 0),       Quad(128, 0, 0),     Quad(0, 128, 0),   Quad(128, 128, 0),
                                  Quad(0, 0, 128),     Quad(128, 0, 128),   Quad(0, 128, 128), Quad(192, 192, 192),
                                  Quad(192, 220, 192), Quad(166, 202, 240)};
    // Six levels 51 apart run from 0 to 255. Blue changes fastest, so cube colour (r, g, b) has
    // index 10 + 36r + 6g + b, filling 10 to 225.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table.push_back(Quad(r * 51, g * 51, b * 51));
    // The ramp runs from 12 (255 / 21) to 242 (5100 / 21), leaving out black and white, which the
    // table already has.
    for (int i = 1; i <= 20; ++i) {
        int v = i * 255 / 21;
        table.push_back(Quad(v, v, v));
    }
    const RGBQUAD last[] = {Quad(255, 251, 240), Quad(160, 160, 164), Quad(128, 128, 128), Quad(255, 0, 0),
                            Quad(0, 255, 0),     Quad(255, 255, 0),   Quad(0, 0, 255),     Quad(255, 0, 255),
                            Quad(0, 255, 255),   Quad(255, 255, 255)};
    // 10 + 216 + 20 + 10 entries make exactly 256.
    table.insert(table.end(), std::begin(last), std::end(last));
    return table;
}

Surface::Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette)
    : Surface(width, height, bitCount, topDown, std::move(palette), true)
{
}

Surface::Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette, Uninitialised)
    : Surface(width, height, bitCount, topDown, std::move(palette), false)
{
}

// The initialisers depend on the order in which the members are declared: m_stride has to be known
// before m_own is sized, and m_own has to exist before m_data takes its pointer. At 24 bits, a
// width of 10 gives a stride of 32 bytes: 240 bits rounded up to 8 DWORDs.
Surface::Surface(int width, int height, int bitCount, bool topDown, std::vector<RGBQUAD> palette, bool zeroed)
    : m_width(width),
      m_height(height),
      m_bitCount(bitCount),
      m_stride(StrideFor(width, bitCount)),
      m_topDown(topDown),
      m_own(Allocate(static_cast<size_t>(m_stride) * height, zeroed), Free{static_cast<size_t>(m_stride) * height}),
      m_data(m_own.get()),
      m_palette(std::move(palette))
{
    SetUpPalette();
}

// The block's size travels in the deleter, because unique_ptr passes only the pointer and
// PixelBlocks wants the size back too.
void Surface::Free::operator()(BYTE* p) const { PixelBlocks::Give(p, bytes); }

// m_own stays null here, so destroying a view releases nothing. The lent rows must be laid out
// with the stride StrideFor gives.
Surface::Surface(int width, int height, int bitCount, bool topDown, BYTE* bits, std::vector<RGBQUAD> palette)
    : m_width(width),
      m_height(height),
      m_bitCount(bitCount),
      m_stride(StrideFor(width, bitCount)),
      m_topDown(topDown),
      m_data(bits),
      m_palette(std::move(palette))
{
    SetUpPalette();
}

std::unique_ptr<Surface> Surface::Clone() const
{
    // The memcpy below writes every byte, so zeroing first would be wasted work. Cloning a view
    // also gives a surface that owns its pixels.
    auto copy = std::make_unique<Surface>(m_width, m_height, m_bitCount, m_topDown, m_palette, Uninitialised{});
    std::memcpy(copy->Bits(), m_data, ByteSize());
    // No constructor takes the 16-bit layout; without this line a 5-6-5 copy would be read as
    // 5-5-5.
    copy->m_rgb565 = m_rgb565;
    return copy;
}

void Surface::SetUpPalette()
{
    if (m_bitCount <= 8) {
        size_t entries = size_t(1) << m_bitCount;
        if (m_palette.empty())
            m_palette = DefaultPalette(m_bitCount);
        // A short table is filled up with black and a long one cut, so every index the depth can
        // store has an entry. RawToColor relies on this.
        m_palette.resize(entries, Quad(0, 0, 0));
    } else {
        m_palette.clear();
    }
}

void Surface::SetPaletteEntries(UINT start, const RGBQUAD* colors, UINT count)
{
    for (UINT i = 0; i < count && start + i < m_palette.size(); ++i)
        m_palette[start + i] = colors[i];
    // Remembered matches were computed against the old colours.
    m_nearest.clear();
}

DWORD Surface::RawMask() const
{
    // Shifting a 32-bit 1 by 32 is undefined, so the full mask is written out.
    return m_bitCount >= 32 ? 0xFFFFFFFFu : (1u << m_bitCount) - 1;
}

DWORD Surface::GetRaw(int x, int y) const
{
    const BYTE* row = Row(y);
    switch (m_bitCount) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
        const BYTE* p = row + 4 * x;
        // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an
        // int.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD(p[3]) << 24);
    }
    }
}

// Formats below 8 bits share a byte between pixels, so they are changed by read and write-back
// that keeps the neighbours' bits. Bits of `raw` beyond the format are dropped.
void Surface::SetRaw(int x, int y, DWORD raw)
{
    BYTE* row = Row(y);
    switch (m_bitCount) {
    case 1: {
        BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = (raw & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (raw & 0x0F));
        else
            row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | ((raw & 0x0F) << 4));
        break;
    case 8: row[x] = BYTE(raw); break;
    case 16:
        row[2 * x] = BYTE(raw);
        row[2 * x + 1] = BYTE(raw >> 8);
        break;
    case 24:
        row[3 * x] = BYTE(raw);
        row[3 * x + 1] = BYTE(raw >> 8);
        row[3 * x + 2] = BYTE(raw >> 16);
        break;
    default: {
        BYTE* p = row + 4 * x;
        p[0] = BYTE(raw);
        p[1] = BYTE(raw >> 8);
        p[2] = BYTE(raw >> 16);
        p[3] = BYTE(raw >> 24);
    }
    }
}

COLORREF Surface::RawToColor(DWORD raw) const
{
    if (m_bitCount <= 8) {
        const RGBQUAD& q = m_palette[raw & RawMask()];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (m_bitCount == 16) {
        int r, g, b;
        if (m_rgb565) {
            r = (raw >> 11) & 31;
            g = (raw >> 5) & 63;
            b = raw & 31;
            // The top bits are repeated at the bottom so that the full range is reached: 31
            // becomes 248 | 7 = 255, and 0 stays 0.
            return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
        }
        r = (raw >> 10) & 31;
        g = (raw >> 5) & 31;
        b = raw & 31;
        return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
}

DWORD Surface::ColorToRaw(COLORREF color) const
{
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (m_bitCount > 8) {
        if (m_bitCount == 16)
            return m_rgb565 ? DWORD(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                            : DWORD(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        return DWORD((r << 16) | (g << 8) | b);
    }
    // Without the high byte, equal colours share one entry in m_nearest.
    color &= 0x00FFFFFF;
    auto found = m_nearest.find(color);
    if (found != m_nearest.end())
        return found->second;
    DWORD best = 0;
    // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // taken at once.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < m_palette.size(); ++i) {
        int dr = r - m_palette[i].rgbRed, dg = g - m_palette[i].rgbGreen, db = b - m_palette[i].rgbBlue;
        int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins among equal entries: black in the halftone table
        // gives 0, not the cube's 10.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = DWORD(i);
        }
    }
    m_nearest.emplace(color, best);
    return best;
}
