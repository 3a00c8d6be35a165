// Blits between contexts: BitBlt, StretchBlt, PatBlt, AlphaBlend,
// TransparentBlt and GradientFill.
#include "Platform/Gdi/Blit.h"
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/Raster.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>
#include <memory>

namespace {

// round(v / 255) for v in 0 .. 255 * 255.
inline int Div255(int v)
{
    // Adding v >> 8 corrects for dividing by 256 instead of 255, so no division is needed. The
    // result turns at the half: 127 gives (127 + 128 + 0) >> 8 = 0, while 128 gives (256 + 1) >> 8
    // = 1.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Which source index a target index samples, and the span of source
// indexes it covers when shrinking.
struct AxisMap {
    // Both extents are positive pixel counts. Callers strip the signs first and bring direction
    // back through IndexOf and SourceAt. A zero target would divide by zero, so empty blits have
    // to return before a map is used.
    int target;
    int source;
    // Samples at the centre of the target pixel, (i + 0.5) * source / target rounded down.
    // Shrinking 4 to 2 picks 1 and 3; growing 2 to 4 picks 0, 0, 1, 1. For i below target the
    // result stays below source.
    int Nearest(int i) const { return int((int64_t(2 * i + 1) * source) / (2 * int64_t(target))); }
    int First(int i) const { return int((int64_t(i) * source) / target); }
    int Last(int i) const // exclusive
    {
        // Shrinking 5 to 2 gives the blocks [0, 2) and [2, 5), which meet without a gap. The
        // maximum with First + 1 keeps a block from being empty when the axis does not shrink.
        int end = int((int64_t(i + 1) * source) / target);
        return std::max(end, First(i) + 1);
    }
};

// Converts a source surface's raw values to a target's raw values.
class RawConverter {
public:
    // Picks one conversion for the whole blit, so the per-pixel call is a single switch. The order
    // of the tests matters, since a later case relies on the earlier ones having been ruled out.
    // Both surfaces are held by reference and must outlive the converter.
    RawConverter(const BlitSource& source, const Surface& target, const DeviceContext& dest)
        : m_source(*source.surface), m_target(target)
    {
        const int sb = m_source.BitCount(), tb = target.BitCount();
        if (sb == 1 && tb == 1) {
            // Between two 1-bit surfaces the bits move unchanged, whatever colours or palettes
            // either side has.
            m_kind = Kind::Same;
        } else if (source.monochromeDdb && sb == 1) {
            // A monochrome bitmap has no colours of its own: bit 0 takes the target context's text
            // colour and bit 1 its background colour, each already in the target's raw form.
            m_kind = Kind::Table;
            m_table = {target.ColorToRaw(dest.Resolve(dest.state.textColor)),
                       target.ColorToRaw(dest.Resolve(dest.state.bkColor))};
        } else if (tb == 1) {
            // Going to one bit, a pixel that equals the source's background colour becomes 1 and
            // all others become 0. The comparison is on raw values, so the colour is converted to
            // the source's form once, here.
            m_kind = Kind::ToMono;
            m_sourceBk = m_source.ColorToRaw(source.bkColor & 0xFFFFFF);
        } else if (sb == tb && (sb > 8 || SamePalette()) && m_source.Rgb565() == target.Rgb565()) {
            // Indexed pixels can be copied as they are only if both palettes match, because equal
            // indexes could otherwise mean different colours. The 565 test keeps apart 16-bit
            // surfaces that lay out their channels differently.
            m_kind = Kind::Same;
        } else if (sb >= 24 && tb >= 24) {
            // Between 24 and 32 bits the three colour bytes agree, so it is enough to clear the
            // fourth byte.
            m_kind = Kind::TrueColor;
        } else if (sb <= 8) {
            // An indexed source has at most 256 raw values, so each is matched to the target once
            // here rather than once per pixel.
            m_kind = Kind::Table;
            for (DWORD i = 0; i < (1u << sb); ++i)
                m_table.push_back(target.ColorToRaw(m_source.RawToColor(i)));
        } else {
            // What remains is a source deeper than 8 bits in another format, which has too many
            // values for a table. Each pixel goes through a COLORREF instead.
            m_kind = Kind::ByColor;
        }
    }
    // Takes a raw value read from the source surface. Table cases use it directly as an index, so
    // it must be below 2 to the power of the source's bit count.
    DWORD operator()(DWORD raw) const
    {
        switch (m_kind) {
        case Kind::Same: return raw;
        case Kind::TrueColor: return raw & 0x00FFFFFF;
        case Kind::Table: return m_table[raw];
        case Kind::ToMono: return raw == m_sourceBk ? 1 : 0;
        default: return m_target.ColorToRaw(m_source.RawToColor(raw));
        }
    }
    // True when raw values pass through unchanged, which lets StretchOnto move whole rows or
    // 32-bit words without converting.
    bool Identity() const { return m_kind == Kind::Same; }

private:
    bool SamePalette() const
    {
        const auto& a = m_source.Palette();
        const auto& b = m_target.Palette();
        // The sizes are compared first so that memcmp does not read past the shorter palette.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0;
    }
    enum class Kind { Same, TrueColor, Table, ToMono, ByColor };
    Kind m_kind = Kind::ByColor;
    const Surface& m_source;
    const Surface& m_target;
    std::vector<DWORD> m_table;
    DWORD m_sourceBk = 0;
};

// The visible device pixels of a target rectangle given by an origin and
// signed extents: a negative extent covers the pixels before the origin.
Region TargetArea(DeviceContext& dc, int x, int y, int width, int height)
{
    // With x = 10 and width = -4 the left edge is 6 and the area covers columns 6 to 9. Clipping
    // to the visible region here means the pixel loops need no clip test of their own.
    int left = width >= 0 ? x : x + width, top = height >= 0 ? y : y + height;
    return Region::Combine(Region::FromRect(left, top, left + std::abs(width), top + std::abs(height)), dc.Visible(),
                           Region::And);
}

// Index of a device coordinate along a signed extent from its origin, and
// the coordinate of an index: a negative extent runs backwards from the
// pixel before its origin.
inline int IndexOf(int coordinate, int origin, int extent)
{
    // With origin 10 and extent -4, coordinate 9 has index 0 and coordinate 6 has index 3.
    return extent >= 0 ? coordinate - origin : origin - 1 - coordinate;
}

// The inverse of IndexOf, used on the source side. Since each side applies its own sign, a blit is
// mirrored when exactly one of the two extents is negative. With origin 8 and extent -8, index 0
// reads column 7.
inline int SourceAt(int origin, int extent, int index) { return extent >= 0 ? origin + index : origin - 1 - index; }

// Exact division by a fixed divisor through a multiplication: for
// n < 256 * d and d < 65536, (n * m) >> 40 with m = ceil(2^40 / d) is n / d
// (the error n * (m * d - 2^40) / 2^40 stays below 1 / d). Larger divisors
// divide.
struct Reciprocal {
    // Zero marks a divisor too large for the multiplication, and the call then divides by d.
    uint64_t m = 0;
    uint32_t d = 1;
    // Adding divisor - 1 before dividing rounds the multiplier up. For 4 it is 2^38, and 10 * 2^38
    // >> 40 gives 2. The default divisor 1 gives 2^40 and returns n unchanged.
    explicit Reciprocal(uint32_t divisor = 1)
        : m(divisor < 65536 ? ((uint64_t(1) << 40) + divisor - 1) / divisor : 0), d(divisor)
    {
    }
    // The product is taken in 64 bits because m is. Within the stated range of n it stays below
    // 2^49, so it cannot overflow.
    uint32_t operator()(uint32_t n) const { return m ? uint32_t((n * m) >> 40) : n / d; }
};

// The 32-bit to 32-bit blits whose source rectangle lies inside the source
// and runs forwards: nearest pixels, or averaged blocks when a halftone
// blit shrinks (a block covers the source columns and rows a target pixel
// spans; an axis that grows takes the nearest column or row). Columns and
// rows are mapped once per call; each source row is read once per target
// row it feeds.
void Stretch32(Surface& target, const Surface& src, const Region& area, int x, int y, int width, int height, int xSrc,
               int ySrc, const AxisMap& mapX, const AxisMap& mapY, bool combine)
{
    const bool shrinkX = mapX.source > mapX.target, shrinkY = mapY.source > mapY.target;
    // For each target column these hold the absolute source columns it reads, from first up to but
    // not including last. Without averaging, or on an axis that grows, the range is one column
    // wide.
    std::vector<int> first(static_cast<size_t>(width)), last(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        first[size_t(i)] = xSrc + (combine && shrinkX ? mapX.First(i) : mapX.Nearest(i));
        last[size_t(i)] = combine && shrinkX ? xSrc + mapX.Last(i) : first[size_t(i)] + 1;
    }
    // A column map with a constant step (an exact integer ratio) needs no table.
    int step = width > 1 ? first[1] - first[0] : 1;
    // Nearest does not decrease, so a step is zero or positive. Halving 8 columns to 4 reads 1, 3,
    // 5, 7 and keeps step 2; growing 2 to 4 reads 0, 0, 1, 1 and starts at step 0, which selects
    // the table. A width of 1 has no second column to compare and uses step 1.
    for (int i = 1; i < width && step > 0; ++i)
        if (first[size_t(i)] - first[size_t(i - 1)] != step)
            step = 0;
    if (!combine) {
        // Each span is one target row, ty, with columns from x0 up to but not including x1. The
        // region may begin a span away from x, so the maps are indexed by tx - x.
        area.ForEachSpan([&](int ty, int x0, int x1) {
            auto* out = reinterpret_cast<DWORD*>(target.Row(ty));
            const auto* in = reinterpret_cast<const DWORD*>(src.Row(ySrc + mapY.Nearest(ty - y)));
            const int* map = first.data();
            if (step == 2) {
                // Every other pixel: four at a time from two loads.
                const DWORD* p = in + map[x0 - x];
                // Shared by the vector loop and the scalar loop after it, which continues where
                // the first one stops.
                int tx = x0;
#if defined(__SSE2__)
                // The second load reaches one pixel past the fourth taken: only
                // while a further pixel is taken, so never past the row's end.
                for (; tx + 4 < x1; tx += 4, p += 8) {
                    // The float type only names the register: the pixels are loaded without
                    // alignment and moved bit for bit, with no arithmetic on them.
                    const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(p));
                    const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(p + 4));
                    // The shuffle takes elements 0 and 2 of each load, so the output is p[0],
                    // p[2], p[4] and p[6].
                    _mm_storeu_ps(reinterpret_cast<float*>(out + tx), _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                }
#endif
                // Finishes the last one to four pixels of a span that went through the vector
                // loop. A span of 8 is split into four and four, because the strict test stops the
                // vector loop at 8 < 8. Without SSE2 this loop does the whole span.
                for (; tx < x1; ++tx, p += 2)
                    out[tx] = *p;
            } else if (step > 0) {
                // Walking a pointer by the fixed step avoids a table lookup per pixel. Step 1 also
                // arrives here, for blits that scale only the rows.
                const DWORD* p = in + map[x0 - x];
                for (int tx = x0; tx < x1; ++tx, p += step)
                    out[tx] = *p;
            } else {
                // Uneven ratios, and columns repeated by growing, look up each source column.
                for (int tx = x0; tx < x1; ++tx)
                    out[tx] = in[map[tx - x]];
            }
        });
        return;
    }
    // Blocks of equal width that follow each other without gaps can be
    // summed along the row without a per-pixel block loop.
    const int blockWidth = last[0] - first[0];
    bool uniform = true;
    // Shrinking 4 to 2 gives [0, 2) and [2, 4), which is uniform. Shrinking 5 to 2 gives widths 2
    // and 3, which is not. Repeated columns from growing also fail, since a block then does not
    // start where the previous one ended.
    for (int i = 0; i < width && uniform; ++i)
        uniform = last[size_t(i)] - first[size_t(i)] == blockWidth &&
                  (i == 0 || first[size_t(i)] == last[size_t(i - 1)]);
    // Red and blue are summed side by side in the 16-bit halves of one word,
    // green in another: exact while a block holds at most 257 pixels.
    std::vector<Reciprocal> divide(static_cast<size_t>(width));
    // Kept outside the span callback so that its storage is reused from row to row.
    std::vector<const DWORD*> rowsOf;
    // No row count equals -1, so the first span fills in the divisors.
    int dividedRows = -1;
    area.ForEachSpan([&](int ty, int x0, int x1) {
        const int j = ty - y;
        // Along a growing axis a single nearest row is read; along a shrinking one, all rows from
        // j0 up to but not including j1.
        const int j0 = ySrc + (shrinkY ? mapY.First(j) : mapY.Nearest(j));
        const int j1 = shrinkY ? ySrc + mapY.Last(j) : j0 + 1;
        const int rows = j1 - j0;
        // A divisor is the number of pixels in a block, so it depends on the row count as well as
        // the column. Row counts can differ between target rows: shrinking 5 rows to 2 uses 2 and
        // then 3. The table is rebuilt only when the count changes.
        if (rows != dividedRows) {
            for (int i = 0; i < width; ++i)
                divide[size_t(i)] = Reciprocal(uint32_t(rows) * uint32_t(last[size_t(i)] - first[size_t(i)]));
            dividedRows = rows;
        }
        auto* out = reinterpret_cast<DWORD*>(target.Row(ty));
        const int i0 = x0 - x, i1 = x1 - x;
        // 257 pixels of 255 sum to 65535, the largest value a 16-bit half can hold. One more could
        // carry from blue into red. A 16 by 16 block passes with 256 pixels; 17 by 16 goes to the
        // general loop.
        if (int64_t(rows) * blockWidth <= 257 && uniform) {
            rowsOf.clear();
            for (int sy = j0; sy < j1; ++sy)
                rowsOf.push_back(reinterpret_cast<const DWORD*>(src.Row(sy)));
            // Uniform blocks all hold the same number of pixels, so one divisor serves the whole
            // span.
            const Reciprocal d = divide[size_t(i0)];
            // Adding half the divisor rounds to nearest. A full sum of 255 * d plus d / 2 is still
            // below 256 * d, the range in which the reciprocal is exact.
            const uint32_t half = d.d / 2;
            // The halves are split before the rounding term is added, so that addition cannot
            // carry from blue into red. The top byte of the result is zero, whereas the
            // nearest-pixel path copies all four bytes.
            auto put = [&](int i, uint32_t redBlue, uint32_t green) {
                out[x + i] =
                    DWORD(d((redBlue >> 16) + half) << 16 | d(green + half) << 8 | d((redBlue & 0xFFFF) + half));
            };
            if (rows == 2 && blockWidth == 2) {
                // Halving: blocks of four, so the rounded mean is a shift,
                // done on both halves of the red-blue word at once.
                const DWORD* a = rowsOf[0] + first[size_t(i0)];
                const DWORD* b = rowsOf[1] + first[size_t(i0)];
                for (int i = i0; i < i1; ++i, a += 2, b += 2) {
                    // Each half has room for four values, 1020 at most. Channel values 10, 11, 11
                    // and 12 sum to 44, and (44 + 2) >> 2 gives 11. The shift pushes low bits of
                    // red into blue's half, and the mask removes them.
                    const uint32_t redBlue =
                        (a[0] & 0x00FF00FFu) + (a[1] & 0x00FF00FFu) + (b[0] & 0x00FF00FFu) + (b[1] & 0x00FF00FFu);
                    // Green is summed in place at bit 8, so its rounding term of 2 becomes 0x200
                    // and no shift back is needed.
                    const uint32_t green = (a[0] & 0xFF00u) + (a[1] & 0xFF00u) + (b[0] & 0xFF00u) + (b[1] & 0xFF00u);
                    out[x + i] =
                        DWORD((((redBlue + 0x00020002u) >> 2) & 0x00FF00FFu) | (((green + 0x200u) >> 2) & 0xFF00u));
                }
                // Leaves the callback for this span only; the remaining spans still run.
                return;
            }
            for (int i = i0; i < i1; ++i) {
                uint32_t redBlue = 0, green = 0;
                // The row pointers were gathered once for the span, so each block only adds its
                // first column to them.
                for (const DWORD* row : rowsOf) {
                    const DWORD* p = row + first[size_t(i)];
                    for (int k = 0; k < blockWidth; ++k) {
                        redBlue += p[k] & 0x00FF00FFu;
                        green += (p[k] >> 8) & 0xFFu;
                    }
                }
                put(i, redBlue, green);
            }
            return;
        }
        // The general case, for uneven or large blocks: each channel has its own full-width sum
        // and each column its own divisor.
        for (int i = i0; i < i1; ++i) {
            unsigned r = 0, g = 0, b = 0;
            const int c0 = first[size_t(i)], c1 = last[size_t(i)];
            for (int sy = j0; sy < j1; ++sy) {
                // Bytes 0, 1 and 2 of a 32-bit pixel are blue, green and red, matching the word
                // that is written below.
                const BYTE* p = src.Row(sy) + size_t(c0) * 4;
                for (int sx = c0; sx < c1; ++sx, p += 4)
                    b += p[0], g += p[1], r += p[2];
            }
            const Reciprocal& d = divide[size_t(i)];
            const unsigned half = d.d / 2;
            out[x + i] = DWORD(d(r + half) << 16 | d(g + half) << 8 | d(b + half));
        }
    });
}

} // namespace

// Gathers what a blit must know about its source. The surface is only pointed to, so the context's
// surface has to stay alive while the result is in use.
BlitSource SourceOf(DeviceContext& dc)
{
    BlitSource source;
    source.surface = dc.Target();
    // Only a 1-bit bitmap that is not a DIB section, selected into a memory context, is coloured
    // by the target's text and background colours. A 1-bit DIB section goes through its palette
    // instead.
    source.monochromeDdb = dc.IsMemory() && dc.bitmap && !dc.bitmap->isDibSection && source.surface &&
                           source.surface->BitCount() == 1;
    source.bkColor = dc.Resolve(dc.state.bkColor);
    return source;
}

bool StretchOnto(DeviceContext& dest, int x, int y, int width, int height, const BlitSource& source, int xSrc,
                 int ySrc, int srcWidth, int srcHeight, DWORD rop, int stretchMode)
{
    Surface* target = dest.Target();
    // Bits 16 to 23 of a raster operation hold its ternary code, which tells whether source and
    // pattern take part.
    const BYTE code = BYTE(rop >> 16);
    const bool usesSource = Rop3UsesSource(code), usesPattern = Rop3UsesPattern(code);
    if (!target)
        return false;
    if (usesSource && !source.surface)
        return false;
    // An empty target counts as success with nothing drawn. Returning here also keeps zero out of
    // the divisions in AxisMap.
    if (width == 0 || height == 0)
        return true;
    // Without a source there is nothing to map or convert, so the operation is reduced to a
    // two-operand one and painted over the area. The solid paint of 0 merely fills the argument
    // when no pattern is used either.
    if (!usesSource) {
        const int rop2 = Rop3ToRop2(code);
        Paint paint = usesPattern ? Paint::FromBrush(dest, *dest.state.brush, *target) : Paint::Solid(0);
        PaintPixels(dest, TargetArea(dest, x, y, width, height), paint, rop2);
        return true;
    }
    // An empty source is an error only here, after operations that ignore the source have been
    // handled.
    if (srcWidth == 0 || srcHeight == 0)
        return false;

    // A blit within one surface reads from a copy, so overlapping areas move intact.
    std::unique_ptr<Surface> copy;
    if (source.surface == target)
        copy = target->Clone();
    // All pixel reads go through this reference. The converter below is built from the original
    // surface, which has the same format and palette as its copy.
    const Surface& src = copy ? *copy : *source.surface;
    const RawConverter convert(source, *target, dest);
    const Paint pattern = usesPattern ? Paint::FromBrush(dest, *dest.state.brush, *target) : Paint::Solid(0);
    // Only the sizes go into the maps. Mirroring is decided by the signs of the extents when
    // indexes are turned into coordinates.
    const AxisMap mapX{std::abs(width), std::abs(srcWidth)}, mapY{std::abs(height), std::abs(srcHeight)};
    const bool shrinkX = mapX.source > mapX.target, shrinkY = mapY.source > mapY.target;
    // Shrinking on one axis is enough to combine pixels. COLORONCOLOR opts out and takes the
    // nearest pixel, dropping the others.
    const bool combine = (shrinkX || shrinkY) && stretchMode != COLORONCOLOR;
    // Raster operations work on whole words, and inverting one sets bits above the pixel's depth.
    // The mask cuts the result back to the bits the target has.
    const DWORD mask = target->RawMask();
    // Row copies need equal raw formats, equal sizes and forward extents. Depths below 8 are left
    // out because their pixels share bytes and a row cannot be addressed by whole bytes.
    const bool plainCopy = code == 0xCC && convert.Identity() && width == srcWidth && height == srcHeight &&
                           width > 0 && height > 0 && src.BitCount() >= 8;

    // The source value of target index (i, j), in the target's raw form.
    auto sample = [&](int i, int j, DWORD& value) -> bool {
        // Returns false for a position outside the source, and the caller then leaves that target
        // pixel as it was.
        if (!combine) {
            int sx = SourceAt(xSrc, srcWidth, mapX.Nearest(i)), sy = SourceAt(ySrc, srcHeight, mapY.Nearest(j));
            if (!src.Contains(sx, sy))
                return false;
            value = convert(src.GetRaw(sx, sy));
            return true;
        }
        // The block of source pixels the target pixel covers (a single
        // column or row along an axis that grows).
        const int i0 = shrinkX ? mapX.First(i) : mapX.Nearest(i), i1 = shrinkX ? mapX.Last(i) : i0 + 1;
        const int j0 = shrinkY ? mapY.First(j) : mapY.Nearest(j), j1 = shrinkY ? mapY.Last(j) : j0 + 1;
        // Counts only the pixels found inside the source, so a block that hangs over its edge is
        // averaged over the part that exists.
        int count = 0;
        // Each start value leaves the first pixel unchanged: zero for OR, all ones for AND.
        DWORD acc = stretchMode == WHITEONBLACK ? 0 : 0xFFFFFFFFu;
        int r = 0, g = 0, b = 0;
        for (int jj = j0; jj < j1; ++jj)
            for (int ii = i0; ii < i1; ++ii) {
                int sx = SourceAt(xSrc, srcWidth, ii), sy = SourceAt(ySrc, srcHeight, jj);
                if (!src.Contains(sx, sy))
                    continue;
                DWORD raw = src.GetRaw(sx, sy);
                // WHITEONBLACK keeps set bits with OR; the other modes keep clear bits with AND.
                // Both work on the source's raw values, so the result is converted afterwards.
                // HALFTONE ignores it and uses the channel sums.
                acc = stretchMode == WHITEONBLACK ? acc | raw : acc & raw;
                COLORREF c = src.RawToColor(raw);
                r += GetRValue(c), g += GetGValue(c), b += GetBValue(c), ++count;
            }
        if (!count)
            return false;
        // Half the count is added to round to nearest: channel values 10 and 11 sum to 21, and (21
        // + 1) / 2 gives 11. The average is a new colour that the converter's table might not
        // hold, so it is matched to the target directly.
        value = stretchMode == HALFTONE
                    ? target->ColorToRaw(RGB((r + count / 2) / count, (g + count / 2) / count, (b + count / 2) / count))
                    : convert(acc & src.RawMask());
        return true;
    };

    // 32-bit to 32-bit copies from inside the source, by nearest pixel or
    // averaged blocks, without the general per-pixel path.
    const bool fast32 = code == 0xCC && convert.Identity() && src.BitCount() == 32 && target->BitCount() == 32 &&
                        !plainCopy && width > 0 && height > 0 && srcWidth > 0 && srcHeight > 0 && xSrc >= 0 &&
                        ySrc >= 0 && xSrc + srcWidth <= src.Width() && ySrc + srcHeight <= src.Height() &&
                        (!combine || stretchMode == HALFTONE);
    // Stretch32 forms row pointers without testing bounds, so it relies on the conditions above
    // that keep the source rectangle inside the surface and both directions forward.
    if (fast32) {
        Stretch32(*target, src, TargetArea(dest, x, y, width, height), x, y, width, height, xSrc, ySrc, mapX, mapY,
                  combine);
        return true;
    }

    // Used by the row copy alone. It would be zero below 8 bits, depths that plainCopy excludes.
    const int bytes = target->BitCount() / 8;
    TargetArea(dest, x, y, width, height).ForEachSpan([&](int ty, int x0, int x1) {
        const int j = IndexOf(ty, y, height);
        if (plainCopy) {
            // Same format, same size: copy the overlap of the row.
            const int sy = ySrc + j;
            // The source columns matching this span, before they are cut to the surface.
            int sx0 = xSrc + (x0 - x), sx1 = xSrc + (x1 - x);
            if (sy < 0 || sy >= src.Height())
                return;
            // With xSrc = -3 and a span of 0 to 10 at x = 0, the source range is -3 to 7 and is
            // cut to 0 to 7. The copy then starts at target column 3, and columns 0 to 2 keep
            // their pixels.
            const int from = std::max(sx0, 0), to = std::min(sx1, src.Width());
            if (from < to)
                std::memmove(target->Row(ty) + size_t(x0 + (from - sx0)) * bytes, src.Row(sy) + size_t(from) * bytes,
                             size_t(to - from) * bytes);
            return;
        }
        for (int tx = x0; tx < x1; ++tx) {
            DWORD s, p = 0;
            if (!sample(IndexOf(tx, x, width), j, s))
                continue;
            // A pattern can decline a pixel, and the target then stays unchanged there. If the
            // operation has no pattern, p stays 0.
            if (usesPattern && !pattern.Sample(tx, ty, p))
                continue;
            // The target pixel is read back for each pixel because the operation may combine it
            // with source and pattern.
            target->SetRaw(tx, ty, ApplyRop3(code, p, s, target->GetRaw(tx, ty)) & mask);
        }
    });
    return true;
}

// ------------------------------------------------------------ the calls

namespace {

struct BlitPair {
    std::shared_ptr<DeviceContext> dest;
    std::shared_ptr<DeviceContext> source;
};

// The device rectangle of a logical origin and extent.
void ToDeviceRect(const DeviceContext& dc, int& x, int& y, int& width, int& height)
{
    // Both corners are mapped before anything is overwritten, and the extents are their
    // differences. A mapping that flips an axis therefore yields a negative extent, which the
    // signed helpers understand.
    POINT a = dc.ToDevice(x, y), b = dc.ToDevice(x + width, y + height);
    x = a.x;
    y = a.y;
    width = b.x - a.x;
    height = b.y - a.y;
}

} // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop)
{
    // Blits do not turn: under a turning transform they fail.
    auto target = LookupDC(dest);
    if (!target || target->Turned())
        return FALSE;
    // Stays empty for operations without a source. The source handle is then not looked up, so it
    // may be null.
    BlitSource source;
    if (Rop3UsesSource(BYTE(rop >> 16))) {
        auto from = LookupDC(src);
        if (!from || from->Turned())
            return FALSE;
        source = SourceOf(*from);
        // The source rectangle is mapped by its own context and the target rectangle by the
        // target's. Equal logical sizes can therefore differ in device pixels.
        ToDeviceRect(*from, xSrc, ySrc, srcWidth, srcHeight);
    }
    ToDeviceRect(*target, x, y, width, height);
    // The stretch mode comes from the target context, not from the source.
    return StretchOnto(*target, x, y, width, height, source, xSrc, ySrc, srcWidth, srcHeight, rop,
                       target->state.stretchMode)
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    // Passes the same logical size for both sides. It is a plain copy only if both contexts map
    // that size alike; otherwise it scales.
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    // There is no source to give, so an operation that needs one is refused before the call is
    // passed on.
    if (Rop3UsesSource(BYTE(rop >> 16)))
        return FALSE;
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend)
{
    auto target = LookupDC(dest), from = LookupDC(src);
    if (!target || !from || target->Turned() || from->Turned() || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    Surface* t = target->Target();
    Surface* s = from->Target();
    // Negative logical extents are refused, while zero is let through and reported as success
    // further down.
    if (!t || !s || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0)
        return FALSE;
    ToDeviceRect(*target, x, y, width, height);
    ToDeviceRect(*from, xSrc, ySrc, srcWidth, srcHeight);
    // The source rectangle must lie inside the source surface.
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > s->Width() || ySrc + srcHeight > s->Height())
        return FALSE;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Per-pixel alpha is read from the top byte of a pixel, which only 32-bit sources have.
    if (perPixel && s->BitCount() != 32)
        return FALSE;
    // Tested after the mapping to device units, since that can round a small extent down to zero
    // and the axis maps divide by the target extents.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return TRUE;
    const int constant = blend.SourceConstantAlpha;
    const AxisMap mapX{width, srcWidth}, mapY{height, srcHeight};
    const bool destAlpha = t->BitCount() == 32;
    TargetArea(*target, x, y, width, height).ForEachSpan([&](int ty, int x0, int x1) {
        // Nearest-pixel sampling is used in both directions; the context's stretch mode plays no
        // part here.
        const int sy = ySrc + mapY.Nearest(ty - y);
        for (int tx = x0; tx < x1; ++tx) {
            const int sx = xSrc + mapX.Nearest(tx - x);
            const DWORD sraw = s->GetRaw(sx, sy);
            const COLORREF sc = s->RawToColor(sraw);
            int sr = GetRValue(sc), sg = GetGValue(sc), sb = GetBValue(sc);
            int sa = s->BitCount() == 32 ? int(sraw >> 24) : 0;
            const DWORD draw = t->GetRaw(tx, ty);
            const COLORREF dcol = t->RawToColor(draw);
            int dr = GetRValue(dcol), dg = GetGValue(dcol), db = GetBValue(dcol);
            int da = destAlpha ? int(draw >> 24) : 0;
            int r, g, b, a;
            if (perPixel) {
                // Premultiplied source: scaled by the constant, then over.
                if (constant != 255) {
                    // Colour and alpha are scaled together so that the pixel stays premultiplied.
                    // With a constant of 128, a channel of 200 becomes 100.
                    sr = Div255(sr * constant), sg = Div255(sg * constant), sb = Div255(sb * constant);
                    sa = Div255(sa * constant);
                }
                // A premultiplied 100 with alpha 128 over a target of 200 gives 100 + Div255(200 *
                // 127) = 100 + 100 = 200. The limit of 255 catches source pixels whose colour
                // exceeds their alpha.
                r = std::min(255, sr + Div255(dr * (255 - sa)));
                g = std::min(255, sg + Div255(dg * (255 - sa)));
                b = std::min(255, sb + Div255(db * (255 - sa)));
                a = std::min(255, sa + Div255(da * (255 - sa)));
            } else {
                // The two weights add up to 255, so the sum stays within the range of Div255.
                // Blending 200 over 100 with a constant of 128 gives 38300 / 255, rounded to 150.
                r = Div255(sr * constant + dr * (255 - constant));
                g = Div255(sg * constant + dg * (255 - constant));
                b = Div255(sb * constant + db * (255 - constant));
                a = Div255(sa * constant + da * (255 - constant));
            }
            DWORD raw = t->ColorToRaw(RGB(r, g, b));
            // The blended alpha is put in after the colour conversion, which takes only red, green
            // and blue.
            if (destAlpha)
                raw = (raw & 0x00FFFFFF) | (DWORD(a) << 24);
            t->SetRaw(tx, ty, raw);
        }
    });
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent)
{
    auto target = LookupDC(dest), from = LookupDC(src);
    if (!target || !from || target->Turned() || from->Turned())
        return FALSE;
    Surface* t = target->Target();
    Surface* s = from->Target();
    // Unlike AlphaBlend, an empty rectangle is a failure here.
    if (!t || !s || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    ToDeviceRect(*target, x, y, width, height);
    ToDeviceRect(*from, xSrc, ySrc, srcWidth, srcHeight);
    // The temporary BlitSource may end with this line, because the converter keeps a reference to
    // the surface itself and has already taken the colours it needs.
    const RawConverter convert(SourceOf(*from), *t, *target);
    // The top byte is dropped so that the key can equal a plain RGB value.
    const COLORREF key = transparent & 0x00FFFFFF;
    const AxisMap mapX{width, srcWidth}, mapY{height, srcHeight};
    TargetArea(*target, x, y, width, height).ForEachSpan([&](int ty, int x0, int x1) {
        const int sy = ySrc + mapY.Nearest(ty - y);
        for (int tx = x0; tx < x1; ++tx) {
            const int sx = xSrc + mapX.Nearest(tx - x);
            // Unlike AlphaBlend, the source rectangle may reach outside its surface; target pixels
            // that map there are left alone.
            if (!s->Contains(sx, sy))
                continue;
            const DWORD raw = s->GetRaw(sx, sy);
            // The test compares source colours before conversion. Testing the target's form could
            // also drop other colours that convert to the same value.
            if (s->RawToColor(raw) != key)
                t->SetRaw(tx, ty, convert(raw));
        }
    });
    return TRUE;
}

// ------------------------------------------------------------ gradients

namespace {

// Channels keep the 16-bit scale of TRIVERTEX, held as doubles so that interpolation loses nothing
// before the final reduction to bytes.
struct Color16 {
    double r, g, b, a;
};

void PutGradientPixel(Surface& t, int x, int y, const Color16& c)
{
    // The high byte of the 16-bit channel is the result: 0x8000 gives 128. Clamping absorbs values
    // that interpolation pushes slightly outside the range.
    auto byte = [](double v) { return std::clamp(int(v) >> 8, 0, 255); };
    DWORD raw = t.ColorToRaw(RGB(byte(c.r), byte(c.g), byte(c.b)));
    if (t.BitCount() == 32)
        raw = (raw & 0x00FFFFFF) | (DWORD(byte(c.a)) << 24);
    t.SetRaw(x, y, raw);
}

Color16 ColorOf(const TRIVERTEX& v) { return Color16{double(v.Red), double(v.Green), double(v.Blue), double(v.Alpha)}; }

} // namespace

BOOL GradientFill(HDC handle, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode)
{
    auto dc = LookupDC(handle);
    Surface* t = dc ? dc->Target() : nullptr;
    if (!t || !vertices || !mesh)
        return FALSE;
    // All vertices are mapped once up front, since several mesh entries can share a vertex.
    std::vector<POINT> device;
    for (ULONG i = 0; i < vertexCount; ++i)
        device.push_back(dc->ToDevice(vertices[i].x, vertices[i].y));
    const Region visible = dc->Visible();
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        if (dc->Turned())
            return FALSE; // a gradient box does not turn; triangles map their corners
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG m = 0; m < meshCount; ++m) {
            // Indexes are checked as each entry is reached, so entries painted before a bad one
            // stay painted when the call fails.
            if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount)
                return FALSE;
            ULONG first = rects[m].UpperLeft, second = rects[m].LowerRight;
            const POINT a = device[first], b = device[second];
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            // Colours run from the vertex at the lower coordinate to the other.
            if ((horizontal ? a.x > b.x : a.y > b.y))
                std::swap(first, second);
            // Read after the swap, so c0 belongs to the left or top edge whichever corner the
            // caller listed first.
            const Color16 c0 = ColorOf(vertices[first]), c1 = ColorOf(vertices[second]);
            const int start = horizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
            const int extent = horizontal ? std::abs(b.x - a.x) : std::abs(b.y - a.y);
            Region area = Region::Combine(
                Region::FromRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
                visible, Region::And);
            area.ForEachSpan([&](int y, int x0, int x1) {
                for (int x = x0; x < x1; ++x) {
                    // The fraction is measured from the edge of the whole box, not of the clipped
                    // span, so clipping does not shift the colours. For a width of 4 it takes 0,
                    // 0.25, 0.5 and 0.75: the second colour is approached but not reached.
                    const double f = double((horizontal ? x : y) - start) / extent;
                    PutGradientPixel(*t, x, y,
                                     Color16{c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f,
                                             c0.b + (c1.b - c0.b) * f, c0.a + (c1.a - c0.a) * f});
                }
            });
        }
        return TRUE;
    }
    if (mode != GRADIENT_FILL_TRIANGLE)
        return FALSE;
    const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG m = 0; m < meshCount; ++m) {
        const ULONG ids[3] = {triangles[m].Vertex1, triangles[m].Vertex2, triangles[m].Vertex3};
        if (ids[0] >= vertexCount || ids[1] >= vertexCount || ids[2] >= vertexCount)
            return FALSE;
        const POINT p0 = device[ids[0]], p1 = device[ids[1]], p2 = device[ids[2]];
        // Twice the signed area of the triangle. Its sign depends on the vertex order, and
        // dividing the weights by it cancels that sign, so both orders work.
        const double area = double(p1.x - p0.x) * (p2.y - p0.y) - double(p2.x - p0.x) * (p1.y - p0.y);
        // Corners on one line enclose nothing and would make the weights divide by zero.
        if (area == 0)
            continue;
        const Color16 c[3] = {ColorOf(vertices[ids[0]]), ColorOf(vertices[ids[1]]), ColorOf(vertices[ids[2]])};
        // The polygon spans are limited to the bounding box of the visible region, and the
        // combination then cuts them to its exact shape.
        Region inside = Region::Combine(Region::FromSpans(Raster::PolygonSpans({{p0, p1, p2}}, ALTERNATE, visible.Box())), visible,
                                        Region::And);
        inside.ForEachSpan([&](int y, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                // Weights are taken at the pixel's centre.
                const double px = x + 0.5, py = y + 0.5;
                // Each weight is 1 at its own corner and 0 at the other two. For corners (0,0),
                // (4,0) and (0,4) the area value is 16, and pixel (0,0) gets w1 = 0.125, w2 =
                // 0.125 and w0 = 0.75.
                const double w1 = ((px - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (py - p0.y)) / area;
                const double w2 = ((p1.x - p0.x) * (py - p0.y) - (px - p0.x) * (p1.y - p0.y)) / area;
                // Taking the remainder makes the three weights add up to 1, so a triangle with
                // equal corner colours is filled evenly.
                const double w0 = 1 - w1 - w2;
                PutGradientPixel(*t, x, y,
                                 Color16{w0 * c[0].r + w1 * c[1].r + w2 * c[2].r, w0 * c[0].g + w1 * c[1].g + w2 * c[2].g,
                                         w0 * c[0].b + w1 * c[1].b + w2 * c[2].b,
                                         w0 * c[0].a + w1 * c[1].a + w2 * c[2].a});
            }
        });
    }
    return TRUE;
}
