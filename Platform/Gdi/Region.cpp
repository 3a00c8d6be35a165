/*
 * Keeps a pixel set as bands of rows, sorted from top to bottom without overlap, each with a
 * sorted list of x edges that alternate between the start and the exclusive end of an interval.
 * FromSpans and Combine build their results through AppendBand, which merges equal neighbours, so
 * a set has one form only. Equality, Kind and IsRect depend on that form, and the queries on the
 * sorting.
 */
#include "Platform/Gdi/Region.h"

#include "Platform/Gdi/WinGdi.h"

#include <algorithm>
#include <climits>

namespace {

// Combines two sorted interval lists with a boolean operation.
std::vector<int> CombineIntervals(const std::vector<int>& a, const std::vector<int>& b, Region::Op op)
{
    // Sweeps the edges of both lists from left to right; each edge toggles being inside its list,
    // and an edge goes out only where the combined state changes. Diff of {0, 10} and {3, 5} gives
    // {0, 3, 5, 10}. Every operation is false outside both lists, so the output closes each
    // interval it opens.
    std::vector<int> out;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    while (i < a.size() || j < b.size()) {
        int x = INT_MAX;
        if (i < a.size())
            x = a[i];
        if (j < b.size())
            x = std::min(x, b[j]);
        // All edges at x are taken before the state is judged, so that Or of {0, 5} and {5, 9}
        // gives {0, 9} without a break at 5.
        while (i < a.size() && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < b.size() && b[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = false;
        switch (op) {
        case Region::And: now = inA && inB; break;
        case Region::Or: now = inA || inB; break;
        case Region::Xor: now = inA != inB; break;
        case Region::Diff: now = inA && !inB; break;
        }
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
    return out;
}

} // namespace

Region Region::FromRect(int left, int top, int right, int bottom)
{
    Region region;
    if (left < right && top < bottom)
        region.m_bands.push_back(Band{top, bottom, {left, right}});
    return region;
}

Region Region::FromSpans(std::vector<Span> spans)
{
    // Sorting by row, then by left end, lets one pass gather each row and merge its spans.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    Region region;
    size_t i = 0;
    while (i < spans.size()) {
        int y = spans[i].y;
        std::vector<int> xs;
        for (; i < spans.size() && spans[i].y == y; ++i) {
            if (spans[i].x0 >= spans[i].x1)
                continue;
            // Touching spans merge as well as overlapping ones: 0 to 4 and 4 to 7 become 0 to 7.
            // The larger end is kept because a span may lie wholly inside the one before it.
            if (!xs.empty() && spans[i].x0 <= xs.back())
                xs.back() = std::max(xs.back(), spans[i].x1);
            else {
                xs.push_back(spans[i].x0);
                xs.push_back(spans[i].x1);
            }
        }
        region.AppendBand(y, y + 1, std::move(xs));
    }
    return region;
}

void Region::AppendBand(int top, int bottom, std::vector<int>&& xs)
{
    if (xs.empty() || top >= bottom)
        return;
    // Only a band that starts right where the last one ends, with the same edges, extends it.
    // Bands must therefore arrive from top to bottom.
    if (!m_bands.empty() && m_bands.back().bottom == top && m_bands.back().xs == xs) {
        m_bands.back().bottom = bottom;
        return;
    }
    m_bands.push_back(Band{top, bottom, std::move(xs)});
}

Region Region::Combine(const Region& a, const Region& b, Op op)
{
    std::vector<int> ys;
    ys.reserve(2 * (a.m_bands.size() + b.m_bands.size()));
    for (const Band& band : a.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    // Cut at every top and bottom of either region, the rows fall into strips within which neither
    // region changes. Rows 0 to 10 and 5 to 15 give the strips 0 to 5, 5 to 10 and 10 to 15.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    static const std::vector<int> none;
    Region out;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        int top = ys[k], bottom = ys[k + 1];
        // The strips only move down, so bands that end above this one are passed for good and each
        // list is walked once.
        while (ia < a.m_bands.size() && a.m_bands[ia].bottom <= top)
            ++ia;
        while (ib < b.m_bands.size() && b.m_bands[ib].bottom <= top)
            ++ib;
        // A band that starts below the strip's top does not reach into it, so the region counts as
        // empty here.
        const std::vector<int>& xa = ia < a.m_bands.size() && a.m_bands[ia].top <= top ? a.m_bands[ia].xs : none;
        const std::vector<int>& xb = ib < b.m_bands.size() && b.m_bands[ib].top <= top ? b.m_bands[ib].xs : none;
        out.AppendBand(top, bottom, CombineIntervals(xa, xb, op));
    }
    return out;
}

bool Region::Contains(int x, int y) const
{
    for (const Band& band : m_bands) {
        // The bands are sorted, so a row above this band lies in a gap and no later band can hold
        // it.
        if (y < band.top)
            return false;
        if (y >= band.bottom)
            continue;
        for (size_t i = 0; i < band.xs.size(); i += 2)
            if (x >= band.xs[i] && x < band.xs[i + 1])
                return true;
        return false;
    }
    return false;
}

bool Region::IntersectsRect(const RECT& rect) const
{
    Region overlap = Combine(*this, FromRect(rect.left, rect.top, rect.right, rect.bottom), And);
    return !overlap.Empty();
}

RECT Region::Box() const
{
    if (m_bands.empty())
        return RECT{0, 0, 0, 0};
    RECT box{INT_MAX, m_bands.front().top, INT_MIN, m_bands.back().bottom};
    for (const Band& band : m_bands) {
        // The edges of a band are sorted, so its first and last are its extremes.
        box.left = std::min<LONG>(box.left, band.xs.front());
        box.right = std::max<LONG>(box.right, band.xs.back());
    }
    return box;
}

int Region::Kind() const
{
    if (m_bands.empty())
        return NULLREGION;
    return m_bands.size() == 1 && m_bands[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy)
{
    for (Band& band : m_bands) {
        band.top += dy;
        band.bottom += dy;
        for (int& x : band.xs)
            x += dx;
    }
}

std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> rects;
    for (const Band& band : m_bands)
        for (size_t i = 0; i < band.xs.size(); i += 2)
            rects.push_back(RECT{band.xs[i], band.top, band.xs[i + 1], band.bottom});
    return rects;
}

bool Region::IsRect(RECT* rect) const
{
    // On failure the caller's rectangle is left as it was.
    if (m_bands.size() != 1 || m_bands[0].xs.size() != 2)
        return false;
    *rect = RECT{m_bands[0].xs[0], m_bands[0].top, m_bands[0].xs[1], m_bands[0].bottom};
    return true;
}

bool operator==(const Region& a, const Region& b)
{
    if (a.m_bands.size() != b.m_bands.size())
        return false;
    for (size_t i = 0; i < a.m_bands.size(); ++i) {
        const Region::Band& x = a.m_bands[i];
        const Region::Band& y = b.m_bands[i];
        if (x.top != y.top || x.bottom != y.bottom || x.xs != y.xs)
            return false;
    }
    return true;
}
