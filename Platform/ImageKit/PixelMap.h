// Precomputed inverse maps for the kit's distortions: for every pixel of a
// picture, the pixel of a copy of the picture as it was that it takes. A
// video effect runs with the same parameters on frame after frame of the
// same size, so each distortion keeps its last map (per thread) and only
// moves pixels while the size and the parameters stay.
#pragma once

#include "Platform/ImageKit/ImageKit.h"

#include <cstdint>
#include <vector>

namespace ImageKit {

class PixelMap {
public:
    // The pixel keeps its own value.
    static constexpr int32_t kStays = -1;

    // The map for a picture of w x h and the other values of key, made by
    // source(x, y) (the index y W + x of the pixel taken, or kStays) unless
    // it is the one made last time.
    template <class Source>
    const std::vector<int32_t>& For(int w, int h, std::vector<double> key, Source&& source)
    {
        key.push_back(w);
        key.push_back(h);
        if (key != m_key || m_from.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
            m_key.clear();
            m_from.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            int32_t* from = m_from.data();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    *from++ = source(x, y);
            m_key = std::move(key);
        }
        return m_from;
    }

private:
    std::vector<double> m_key;
    std::vector<int32_t> m_from;
};

// Moves the pixels of the picture as the map says (the map of its size).
void ApplyPixelMap(Image32& image, const std::vector<int32_t>& from);

} // namespace ImageKit
