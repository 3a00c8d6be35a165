// The water ripple: height maps, their propagation and blobs, and the
// renders of a picture through them.
#include "Vidmeld/ImageEditor/WaterRipple.h"

#include "Platform/Kernel/CRand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Shifting an int by 32 or more, or by a negative count, is undefined, so the damping is clamped
// instead of refused. In h - (h >> d) a count of 0 wipes the wave out and 5 takes off about one
// thirty-second.
int Shift(int dampingShift) { return std::clamp(dampingShift, 0, 31); }

// The sum of the eight neighbours of cell i in a map of width w.
int Neighbours(const std::vector<int>& o, size_t i, int w)
{
    // The indices are not checked: cell i must lie at least one cell inside each edge, which the
    // loop bounds of Propagate and Smooth ensure.
    return o[i - w] + o[i + w] + o[i + 1] + o[i - 1] + o[i - w - 1] + o[i - w + 1] + o[i + w - 1] + o[i + w + 1];
}

// Subtracts d from red, green and blue (clamped); the top byte is cleared.
int Lit(int pixel, int d)
{
    const unsigned p = unsigned(pixel);
    // A positive d darkens and a negative one brightens: a level of 200 becomes 170 for d = 30 and
    // 255 for d = -80.
    auto level = [&](int shift) { return unsigned(std::clamp(int(p >> shift & 0xFF) - d, 0, 255)) << shift; };
    return int(level(0) | level(8) | level(16));
}

} // namespace

// The old field is dropped before the size is checked, so a refused size leaves 0 x 0, on which
// the loops and blobs do nothing. The product is taken in 64 bits: 65536 x 65536 is refused rather
// than wrapping to 0.
bool CWaterRipple::SetSize(int width, int height)
{
    m_mapA.clear();
    m_mapB.clear();
    m_width = m_height = 0;
    m_phase = 0;
    if (width < 0 || height < 0 || (long long)width * height > kMaxCells)
        return false;
    m_mapA.assign(size_t(width) * size_t(height), 0);
    m_mapB.assign(size_t(width) * size_t(height), 0);
    m_width = width;
    m_height = height;
    return true;
}

// Size and phase stay as they are. With flat maps both slopes are 0, so the plain render copies
// the interior pixels unshifted.
void CWaterRipple::ClearHeightMaps()
{
    std::fill(m_mapA.begin(), m_mapA.end(), 0);
    std::fill(m_mapB.begin(), m_mapB.end(), 0);
}

// Rendering comes first, so the picture shows the heights as they stood before this step's
// propagation. The two buffers must not overlap, since the renders read source pixels away from
// the one being written.
void CWaterRipple::Step(const int* source, int* destination)
{
    if (m_lighting)
        RenderLit(source, destination);
    else
        Render(source, destination);
    Propagate(m_phase, m_dampingShift);
    m_phase ^= 1;
}

// The map being written still holds the heights from before those in o, and the formula needs both
// generations; this is why two maps alternate.
void CWaterRipple::Propagate(int phase, int dampingShift)
{
    const std::vector<int>& o = phase == 0 ? m_mapB : m_mapA;
    std::vector<int>& n = phase == 0 ? m_mapA : m_mapB;
    const int w = m_width, d = Shift(dampingShift);
    for (int y = 1; y <= m_height - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // A quarter of the eight neighbours' sum is twice their mean; taking off the older
            // height carries the motion on. One neighbour of 320 over a flat cell gives 80, and
            // damping by 5 leaves 78.
            const int h = (Neighbours(o, i, w) >> 2) - n[i];
            n[i] = h - (h >> d);
        }
}

// Averages each cell with the mean of its eight neighbours in the other map: neighbours of 80
// around a cell of 40 give 60. It neither damps nor flips the phase.
void CWaterRipple::Smooth(int phase)
{
    const std::vector<int>& o = phase == 0 ? m_mapB : m_mapA;
    std::vector<int>& n = phase == 0 ? m_mapA : m_mapB;
    const int w = m_width;
    for (int y = 1; y <= m_height - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            n[i] = ((Neighbours(o, i, w) >> 3) + n[i]) >> 1;
        }
}

void CWaterRipple::PropagateWide(int phase, int dampingShift)
{
    const std::vector<int>& o = phase == 0 ? m_mapB : m_mapA;
    std::vector<int>& n = phase == 0 ? m_mapA : m_mapB;
    const int w = m_width, d = Shift(dampingShift);
    for (int y = 2; y <= m_height - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // The weights 1, 2, 1/2 and 1/4 over 4, 4, 4 and 8 cells add up to 16, and the shift
            // by 3 makes that 2, the same total as in Propagate. A level surface thus keeps its
            // height before damping.
            const int h = (((o[i - w - 1] + o[i - w + 1] + o[i + w - 1] + o[i + w + 1]) +
                            2 * (o[i - w] + o[i + w] + o[i + 1] + o[i - 1]) +
                            ((o[i - 2 * w] + o[i + 2 * w] + o[i - 2] + o[i + 2]) >> 1) +
                            ((o[i - 2 * w - 1] + o[i - 2 * w + 1] + o[i + 2 * w - 1] + o[i + 2 * w + 1] + o[i - w - 2] +
                              o[i + w - 2] + o[i - w + 2] + o[i + w + 2]) >> 2)) >> 3) -
                          n[i];
            n[i] = h - (h >> d);
        }
}

bool CWaterRipple::Place(int& x, int& y, int radius, bool random) const
{
    if (!random)
        return true;
    for (auto [v, size] : {std::pair<int*, int>{&x, m_width}, std::pair<int*, int>{&y, m_height}}) {
        if (*v >= 0)
            continue;
        // For size 100 and radius 10 room is 79, so the centre falls in 11..89 and the blob's
        // cells in 1..98, clear of both border cells.
        const long long room = (long long)size - 2LL * radius - 1;
        // This also keeps the remainder below from dividing by zero.
        if (room <= 0)
            return false;
        *v = int(radius + std::rand() % room + 1);
    }
    return true;
}

// Cuts the blob's square to the interior and hands apply each cell with its squared distance from
// the centre. The ranges are half-open: radius 2 covers the offsets -2..1.
template <class F>
void CWaterRipple::OverBlob(int x, int y, int radius, int phase, bool random, F apply)
{
    if (m_width == 0 || m_height == 0 || !Place(x, y, radius, random))
        return;
    std::vector<int>& m = Target(phase);
    const long long r = radius;
    const long long left = std::max(-r, 1LL - x), right = std::min(r, (long long)m_width - x - 1);
    const long long top = std::max(-r, 1LL - y), bottom = std::min(r, (long long)m_height - y - 1);
    for (long long dy = top; dy < bottom; ++dy)
        for (long long dx = left; dx < right; ++dx)
            apply(m[size_t((y + dy) * m_width + x + dx)], dx * dx + dy * dy);
}

void CWaterRipple::AddDisc(int x, int y, int radius, int height, int phase)
{
    const long long r2 = (long long)radius * radius;
    OverBlob(x, y, radius, phase, true, [&](int& cell, long long q) {
        // The comparison is strict, so radius 1 raises the centre cell alone.
        if (q < r2)
            cell += height;
    });
}

void CWaterRipple::SetSquare(int x, int y, int radius, int height, int phase)
{
    OverBlob(x, y, radius, phase, true, [&](int& cell, long long) { cell = height; });
}

void CWaterRipple::AddCone(int x, int y, int radius, int height, int phase)
{
    const long long r2 = (long long)radius * radius;
    OverBlob(x, y, radius, phase, false, [&](int& cell, long long q) {
        // height / 64 is an integer division, so heights below 64 add nothing. Radius 10 and
        // height 128 add 20 at the centre and 10 at distance 5.
        if (q < r2)
            cell += int((radius - std::sqrt(double(q))) * (height / 64));
    });
}

void CWaterRipple::AddCosineBump(int x, int y, int radius, int height, int phase)
{
    // Must come before the division by radius below.
    if (radius <= 0)
        return;
    const long long r2 = (long long)radius * radius;
    const double k = 1024 / radius;
    OverBlob(x, y, radius, phase, true, [&](int& cell, long long q) {
        if (q < r2) {
            const int dist = int(std::sqrt(double(q) * k * k));
            cell += int((long long)((std::cos(dist) + 65535) * height) >> 19);
        }
    });
}

// The height differences to the right and lower neighbours, divided by 8, say how far away the
// pixel is fetched: a drop of 16 to the right takes the pixel two columns further right. Border
// pixels of the destination are not written.
void CWaterRipple::Render(const int* source, int* destination) const
{
    const int w = m_width;
    const long long cells = (long long)w * m_height;
    for (int y = 1; y <= m_height - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const long long i = (long long)y * w + x;
            const int dx = (m_mapA[size_t(i)] - m_mapA[size_t(i + 1)]) >> 3;
            const int dy = (m_mapA[size_t(i)] - m_mapA[size_t(i + w)]) >> 3;
            const long long at = i + (long long)dy * w + dx;
            // The test covers the whole buffer, not the row, so a shift may run into a
            // neighbouring row. A pixel whose source falls outside keeps what the destination
            // held.
            if (at >= 1 && at <= cells - 1)
                destination[i] = source[at];
        }
}

void CWaterRipple::RenderLit(const int* source, int* destination) const
{
    const int w = m_width;
    const long long cells = (long long)w * m_height;
    for (int y = 1; y <= m_height - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            const long long i = (long long)y * w + x;
            // The undivided horizontal slope serves as the shade: a cell 24 above its right
            // neighbour shifts by 3 pixels and loses 24 from each colour, while a rising slope
            // brightens.
            const int slope = m_mapA[size_t(i)] - m_mapA[size_t(i + 1)];
            const int dx = slope >> 3;
            const int dy = (m_mapA[size_t(i)] - m_mapA[size_t(i + w)]) >> 3;
            const long long at = i + (long long)dy * w + dx;
            if (at >= 1 && at <= cells - 1)
                destination[i] = Lit(source[at], slope);
        }
}
