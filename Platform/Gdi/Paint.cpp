/*
 * Turns pens and brushes into raw pixel values in the target surface's format and writes them
 * through a region with a raster operation. FromBrush resolves a brush against the context's
 * current colours, origin and background mode, and PaintPixels samples the resulting Paint and
 * mixes it with what the surface holds. A Paint therefore suits the surface format it was built
 * for and does not follow later colour changes in the context. Ternary raster codes are evaluated
 * bitwise, and those that ignore the source can be reduced to binary ones.
 */
#include "Platform/Gdi/Paint.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether bit (x, y) of an 8 x 8 hatch pattern draws the hatch line.
bool HatchBit(int hatch, int x, int y)
{
    switch (hatch) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return y == 3 || x == 4;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

} // namespace

Paint Paint::Solid(DWORD raw)
{
    Paint paint;
    paint.m_kind = Kind::Solid;
    paint.m_raw = raw;
    return paint;
}

Paint Paint::FromBrush(DeviceContext& dc, const GdiBrush& brush, const Surface& target)
{
    if (brush.style == BS_NULL)
        return None();
    if (brush.style == BS_SOLID) {
        COLORREF color = brush.followsDcColor ? dc.state.dcBrushColor : brush.color;
        return Solid(target.ColorToRaw(dc.Resolve(color)));
    }
    Paint paint;
    paint.m_kind = Kind::Pattern;
    paint.m_origin = dc.state.brushOrg;
    const DWORD text = target.ColorToRaw(dc.Resolve(dc.state.textColor));
    const DWORD back = target.ColorToRaw(dc.Resolve(dc.state.bkColor));
    if (brush.style == BS_HATCHED) {
        paint.m_width = paint.m_height = 8;
        const DWORD line = target.ColorToRaw(dc.Resolve(brush.color));
        const bool opaque = dc.state.bkMode == OPAQUE;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = HatchBit(brush.hatch, x, y);
                // Both arrays grow together, row by row, so a gap in the hatch still stores a
                // value to keep the indexes in step; only the presence flag tells that a
                // transparent background leaves it undrawn.
                paint.m_raws.push_back(on ? line : back);
                paint.m_present.push_back(on || opaque);
            }
        return paint;
    }
    if (!brush.pattern)
        return None();
    const Surface& pattern = *brush.pattern;
    paint.m_width = pattern.Width();
    paint.m_height = pattern.Height();
    for (int y = 0; y < pattern.Height(); ++y)
        for (int x = 0; x < pattern.Width(); ++x) {
            DWORD raw = pattern.GetRaw(x, y);
            // In a monochrome pattern, zero bits take the text colour and set bits the background.
            // Other patterns go through a COLORREF because their raw format may differ from the
            // target's.
            if (brush.monochromePattern)
                paint.m_raws.push_back(raw ? back : text);
            else
                paint.m_raws.push_back(target.ColorToRaw(pattern.RawToColor(raw)));
            paint.m_present.push_back(1);
        }
    return paint;
}

// Inversions work on all 32 bits, so the caller must mask the result to the surface's pixel size,
// as PaintPixels does.
DWORD ApplyRop2(int rop2, DWORD p, DWORD d)
{
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_MERGEPEN: return p | d;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_WHITE: return 0xFFFFFFFFu;
    default: return p; // R2_COPYPEN
    }
}

DWORD ApplyRop3(BYTE rop, DWORD p, DWORD s, DWORD d)
{
    switch (rop) {
    case 0xCC: return s;             // SRCCOPY
    case 0x33: return ~s;            // NOTSRCCOPY
    case 0x88: return s & d;         // SRCAND
    case 0xEE: return s | d;         // SRCPAINT
    case 0x66: return s ^ d;         // SRCINVERT
    case 0x44: return s & ~d;        // SRCERASE
    case 0x11: return ~(s | d);      // NOTSRCERASE
    case 0xBB: return ~s | d;        // MERGEPAINT
    case 0xC0: return p & s;         // MERGECOPY
    case 0xF0: return p;             // PATCOPY
    case 0x5A: return p ^ d;         // PATINVERT
    case 0x55: return ~d;            // DSTINVERT
    case 0x00: return 0;             // BLACKNESS
    case 0xFF: return 0xFFFFFFFFu;   // WHITENESS
    // Takes d where source bits are set and p where they are clear; the next case takes p and d
    // the other way round.
    case 0xB8: return ((p ^ d) & s) ^ p;
    case 0xE2: return ((p ^ d) & s) ^ d;
    default: break;
    }
    // Any other code from its truth table: bit (P << 2 | S << 1 | D).
    DWORD result = 0;
    for (int k = 0; k < 8; ++k) {
        if (!(rop & (1 << k)))
            continue;
        // Each set table bit adds the one combination of inputs it stands for. For 0xA0, bits 5
        // and 7 give (p & ~s & d) | (p & s & d), which is p & d.
        result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return result;
}

// Compares the table entries for S = 1 with those for S = 0; equal halves mean the source has no
// effect. For 0xF0 both sides are 0x30, for 0xCC they are 0x33 and 0.
bool Rop3UsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
bool Rop3UsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

int Rop3ToRop2(BYTE rop)
{
    // Bit (P << 1 | D) of the binary table is bit (P << 2 | D) of the ternary one.
    int table = 0;
    // Reads only the entries with S = 0, so the result holds just for codes where Rop3UsesSource
    // is false. 0x5A sets table bits 1 and 2, giving 6, and the added one makes 7, R2_XORPEN.
    for (int p = 0; p < 2; ++p)
        for (int d = 0; d < 2; ++d)
            if (rop & (1 << ((p << 2) | d)))
                table |= 1 << ((p << 1) | d);
    return table + 1;
}

COLORREF PenColor(const DeviceContext& dc)
{
    const GdiPen& pen = *dc.state.pen;
    return dc.Resolve(pen.followsDcColor ? dc.state.dcPenColor : pen.color);
}

void PaintPixels(DeviceContext& dc, const Region& pixels, const Paint& paint, int rop2)
{
    Surface* s = dc.Target();
    if (!s || paint.IsNone() || pixels.Empty())
        return;
    // The runs of `pixels` that may be drawn: a rectangle is cut from the
    // visible region as it lies, anything else intersected with it.
    RECT rect;
    const bool simple = pixels.IsRect(&rect);
    Region combined;
    if (!simple)
        combined = Region::Combine(pixels, dc.Visible(), Region::And);
    const Region& visible = simple ? dc.Visible() : combined;
    auto forEachSpan = [&](auto&& f) {
        if (simple)
            visible.ForEachSpanIn(rect, f);
        else
            visible.ForEachSpan(f);
    };
    const DWORD mask = s->RawMask();
    DWORD solid = 0;
    // A solid copy needs no destination value, and from 24 bits up a pixel fills whole bytes, so
    // rows can be written as memory.
    if (paint.IsSolid(solid) && rop2 == R2_COPYPEN && s->BitCount() >= 24) {
        // Whole rows: the first pixels by hand, the rest by doubling copies.
        const int bytes = s->BitCount() / 8;
        forEachSpan([&](int y, int x0, int x1) {
            BYTE* p = s->Row(y) + size_t(x0) * bytes;
            const size_t total = size_t(x1 - x0) * bytes;
            size_t filled = std::min<size_t>(total, size_t(bytes));
            std::memcpy(p, &solid, filled);
            while (filled < total) {
                // The copy never exceeds what is already filled, so the ranges do not overlap, as
                // memcpy requires. Five 4-byte pixels grow as 4, 8, 16, 20 bytes.
                const size_t n = std::min(filled, total - filled);
                std::memcpy(p + filled, p, n);
                filled += n;
            }
        });
        return;
    }
    forEachSpan([&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            DWORD raw;
            // A pixel without a sample keeps its contents whatever the raster operation.
            if (paint.Sample(x, y, raw))
                s->SetRaw(x, y, ApplyRop2(rop2, raw, s->GetRaw(x, y)) & mask);
        }
    });
}

void PaintWithBrush(DeviceContext& dc, const Region& pixels, const GdiBrush& brush, int rop2)
{
    Surface* s = dc.Target();
    if (!s)
        return;
    PaintPixels(dc, pixels, Paint::FromBrush(dc, brush, *s), rop2);
}
