#include "Platform/ImageKit/KitPalette.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ImageKit {

namespace {

constexpr uint32_t kNotMade = 0xFFFFFFFFu;
// Palettes this small are searched whole.
constexpr int kSmallPalette = 16;

int Distance(const RGBQUAD& p, int r, int g, int b)
{
    const int dr = p.rgbRed - r, dg = p.rgbGreen - g, db = p.rgbBlue - b;
    return dr * dr + dg * dg + db * db;
}

} // namespace

PaletteMatcher::PaletteMatcher(const RGBQUAD* palette, int count) : m_palette(palette, palette + std::max(count, 1))
{
    if (count <= kSmallPalette) {
        for (int i = 0; i < int(m_palette.size()); ++i)
            m_all.push_back(BYTE(i));
    } else {
        m_cellStart.assign(32 * 32 * 32, kNotMade);
        m_cellCount.assign(32 * 32 * 32, 0);
    }
}

BYTE PaletteMatcher::Search(const BYTE* candidates, int count, int r, int g, int b) const
{
    int best = std::numeric_limits<int>::max();
    BYTE index = candidates[0];
    for (int i = 0; i < count; ++i) {
        const int d = Distance(m_palette[candidates[i]], r, g, b);
        if (d < best) {
            best = d;
            index = candidates[i];
        }
    }
    return index;
}

void PaletteMatcher::MakeCell(int cell)
{
    int lo[3] = {(cell >> 10) * 8, ((cell >> 5) & 31) * 8, (cell & 31) * 8};
    // The smallest farthest distance of an entry from the cell bounds every
    // colour's nearest distance; entries whose nearest point lies farther
    // can never win.
    const int count = int(m_palette.size());
    std::vector<int> nearest(size_t(count), 0);
    int bound = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const int level[3] = {m_palette[size_t(i)].rgbRed, m_palette[size_t(i)].rgbGreen, m_palette[size_t(i)].rgbBlue};
        int dmin = 0, dmax = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const int a = lo[axis], z = lo[axis] + 7, v = level[axis];
            const int inside = v < a ? a - v : v > z ? v - z : 0;
            const int farthest = std::max(std::abs(v - a), std::abs(v - z));
            dmin += inside * inside;
            dmax += farthest * farthest;
        }
        nearest[size_t(i)] = dmin;
        bound = std::min(bound, dmax);
    }
    m_cellStart[size_t(cell)] = uint32_t(m_candidates.size());
    for (int i = 0; i < count; ++i)
        if (nearest[size_t(i)] <= bound)
            m_candidates.push_back(BYTE(i));
    m_cellCount[size_t(cell)] = uint16_t(m_candidates.size() - m_cellStart[size_t(cell)]);
}

BYTE PaletteMatcher::Nearest(int r, int g, int b)
{
    const uint32_t colour = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    if (colour == m_lastColour)
        return m_lastIndex;
    BYTE index;
    if (!m_all.empty()) {
        index = Search(m_all.data(), int(m_all.size()), r, g, b);
    } else {
        const int cell = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        if (m_cellStart[size_t(cell)] == kNotMade)
            MakeCell(cell);
        index = Search(m_candidates.data() + m_cellStart[size_t(cell)], m_cellCount[size_t(cell)], r, g, b);
    }
    m_lastColour = colour;
    m_lastIndex = index;
    return index;
}

} // namespace ImageKit
