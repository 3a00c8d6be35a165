// The nearest palette entry of a colour, exactly as KitImage::NearestIndex
// defines it, fast enough for every pixel of a large picture: the colour
// cube is cut into cells of 8 x 8 x 8 levels, and each cell keeps (made
// when first needed) the entries that can be nearest to some colour in it,
// in index order. Internal to the kit.
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <cstdint>
#include <vector>

namespace ImageKit {

class PaletteMatcher {
public:
    // The first count entries of the palette (count >= 1).
    PaletteMatcher(const RGBQUAD* palette, int count);

    BYTE Nearest(int r, int g, int b);
    BYTE Nearest(const RGBQUAD& c) { return Nearest(c.rgbRed, c.rgbGreen, c.rgbBlue); }

private:
    BYTE Search(const BYTE* candidates, int count, int r, int g, int b) const;
    void MakeCell(int cell);

    std::vector<RGBQUAD> m_palette;
    std::vector<BYTE> m_all;           // every index, for small palettes
    std::vector<uint32_t> m_cellStart; // into m_candidates; kNotMade until made
    std::vector<uint16_t> m_cellCount;
    std::vector<BYTE> m_candidates;
    uint32_t m_lastColour = 0xFFFFFFFFu;
    BYTE m_lastIndex = 0;
};

} // namespace ImageKit
