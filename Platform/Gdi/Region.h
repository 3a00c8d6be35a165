// Pixel sets as y-x banded rectangles: the storage of region objects, clip
// regions and the pixels a figure covers. A region is a list of bands (rows
// top..bottom, exclusive) each holding sorted, disjoint x intervals
// [x0, x1); neighbouring bands with equal intervals are merged, so equal
// pixel sets have equal representations.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <algorithm>
#include <vector>

// One run of pixels on row y, x0 included, x1 excluded.
struct Span {
    int y;
    int x0;
    int x1;
};

class Region {
public:
    struct Band {
        int top;
        int bottom;
        std::vector<int> xs; // pairs x0, x1
    };

    Region() = default;
    static Region FromRect(int left, int top, int right, int bottom);
    // The union of spans given in any order, overlapping or not.
    static Region FromSpans(std::vector<Span> spans);

    enum Op { And, Or, Xor, Diff };
    static Region Combine(const Region& a, const Region& b, Op op);

    bool Empty() const { return m_bands.empty(); }
    bool Contains(int x, int y) const;
    bool IntersectsRect(const RECT& rect) const;
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    void Offset(int dx, int dy);
    std::vector<RECT> Rects() const;
    // Calls f(y, x0, x1) for every run of every row, top to bottom.
    template <class F>
    void ForEachSpan(F&& f) const
    {
        for (const Band& band : m_bands)
            for (int y = band.top; y < band.bottom; ++y)
                for (size_t i = 0; i < band.xs.size(); i += 2)
                    f(y, band.xs[i], band.xs[i + 1]);
    }
    // Calls f(y, x0, x1) for every run within `rect`, cut to it: the
    // region's intersection with the rectangle, made without a new region.
    template <class F>
    void ForEachSpanIn(const RECT& rect, F&& f) const
    {
        for (const Band& band : m_bands) {
            if (band.bottom <= rect.top)
                continue;
            if (band.top >= rect.bottom)
                break;
            const int top = std::max<int>(band.top, rect.top), bottom = std::min<int>(band.bottom, rect.bottom);
            for (int y = top; y < bottom; ++y)
                for (size_t i = 0; i < band.xs.size(); i += 2) {
                    const int x0 = std::max<int>(band.xs[i], rect.left), x1 = std::min<int>(band.xs[i + 1], rect.right);
                    if (x0 < x1)
                        f(y, x0, x1);
                }
        }
    }
    // Whether the region is one rectangle (then stored in `rect`).
    bool IsRect(RECT* rect) const;
    friend bool operator==(const Region& a, const Region& b);

private:
    void AppendBand(int top, int bottom, std::vector<int>&& xs);
    std::vector<Band> m_bands;
};
