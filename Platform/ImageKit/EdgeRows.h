// The rows of a picture as they were, each widened by copies of its edge
// pixels, kept in a small ring while a neighbourhood filter writes its
// results over the picture row by row.
#pragma once

#include "Platform/ImageKit/ImageKit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ImageKit {

class EdgeRows {
public:
    // Rows get `before` copies of their first pixel on the left and `after`
    // of their last on the right; the ring holds `slots` rows.
    EdgeRows(const Image32& image, int before, int after, int slots)
        : m_image(image), m_before(before), m_after(after), m_slots(slots),
          m_stride(4 * (size_t(image.Width()) + size_t(before) + size_t(after))), m_bytes(m_stride * size_t(slots)),
          m_loaded(size_t(slots), -1)
    {
    }
    // Row y, clamped to the picture, as it is in the picture the first time
    // it is asked for. A filter asks for its rows in increasing order and
    // writes no row over the picture before it has asked for it, while the
    // rows it still needs are the last `slots` ones.
    const BYTE* Row(int y)
    {
        y = std::clamp(y, 0, m_image.Height() - 1);
        const size_t slot = size_t(y % m_slots);
        BYTE* out = &m_bytes[slot * m_stride];
        if (m_loaded[slot] != y) {
            const BYTE* in = m_image.Row(y);
            const size_t w = size_t(m_image.Width());
            for (int i = 0; i < m_before; ++i)
                std::memcpy(out + 4 * size_t(i), in, 4);
            std::memcpy(out + 4 * size_t(m_before), in, 4 * w);
            for (int i = 0; i < m_after; ++i)
                std::memcpy(out + 4 * (size_t(m_before) + w + size_t(i)), in + 4 * (w - 1), 4);
            m_loaded[slot] = y;
        }
        return out;
    }

private:
    const Image32& m_image;
    int m_before, m_after, m_slots;
    size_t m_stride;
    RowBuffer<BYTE> m_bytes;
    std::vector<int> m_loaded;
};

// Blue, green and red of a row of results into a picture's row, its
// fourth bytes kept, a pixel as one word.
inline void MergeColours(BYTE* row, const BYTE* colours, int width)
{
    for (int x = 0; x < width; ++x) {
        uint32_t kept, made;
        std::memcpy(&kept, row + 4 * x, 4);
        std::memcpy(&made, colours + 4 * x, 4);
        kept = (kept & 0xFF000000u) | (made & 0x00FFFFFFu);
        std::memcpy(row + 4 * x, &kept, 4);
    }
}

} // namespace ImageKit
