// Painting pixel sets on a context's surface: what a pen or brush puts on a
// pixel (a solid value or a repeating pattern) combined with the pixel
// through a binary raster operation, and the ternary operations of the
// blits.
#pragma once

#include "Platform/Gdi/DeviceContext.h"

// What a pen or brush puts on each device pixel, in the target's raw form.
class Paint {
public:
    static Paint Solid(DWORD raw);
    // A brush as the context paints it now (its colours, background mode and
    // brush origin); a null brush paints nothing.
    static Paint FromBrush(DeviceContext& dc, const GdiBrush& brush, const Surface& target);
    static Paint None() { return Paint(); }

    bool IsNone() const { return m_kind == Kind::None; }
    // The value at device pixel (x, y); false where the paint leaves the
    // pixel alone (a hatch's gaps in transparent mode).
    bool Sample(int x, int y, DWORD& raw) const
    {
        if (m_kind == Kind::Solid) {
            raw = m_raw;
            return true;
        }
        if (m_kind == Kind::None)
            return false;
        int px = (x - m_origin.x) % m_width, py = (y - m_origin.y) % m_height;
        if (px < 0)
            px += m_width;
        if (py < 0)
            py += m_height;
        size_t i = size_t(py) * m_width + px;
        raw = m_raws[i];
        return m_present[i] != 0;
    }
    bool IsSolid(DWORD& raw) const
    {
        raw = m_raw;
        return m_kind == Kind::Solid;
    }

private:
    enum class Kind { None, Solid, Pattern };
    Kind m_kind = Kind::None;
    DWORD m_raw = 0;
    int m_width = 0;
    int m_height = 0;
    POINT m_origin{0, 0};
    std::vector<DWORD> m_raws;
    std::vector<BYTE> m_present;
};

// The binary raster operation R2_* on raw values.
DWORD ApplyRop2(int rop2, DWORD pen, DWORD dst);
// The ternary raster operation (the ROP code's index byte) on raw values.
DWORD ApplyRop3(BYTE rop, DWORD pattern, DWORD source, DWORD dst);
// The binary operation equal to a ternary one that ignores the source.
int Rop3ToRop2(BYTE rop);
bool Rop3UsesSource(BYTE rop);
bool Rop3UsesPattern(BYTE rop);

// The pen's colour (DC_PEN follows the context) and the brush's colour.
COLORREF PenColor(const DeviceContext& dc);

// Paints the device pixels of `pixels` that the context may touch.
void PaintPixels(DeviceContext& dc, const Region& pixels, const Paint& paint, int rop2);
// Paints with the selected brush, or a given one.
void PaintWithBrush(DeviceContext& dc, const Region& pixels, const GdiBrush& brush, int rop2);
