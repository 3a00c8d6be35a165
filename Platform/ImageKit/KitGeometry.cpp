// The kit image's geometry: mirror, flip, quarter and free turns,
// resampling, shrinking, skew, crop and canvas expansion.
#include "Platform/ImageKit/KitImage.h"

#include "Platform/GdiPlus/ImageData.h"
#include "Platform/ImageKit/ImageKitDistort.h"
#include "Platform/ImageKit/KitPalette.h"
#include "Platform/ImageKit/KitSampling.h"
#include "Platform/ImageKit/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include <immintrin.h>

namespace ImageKit {

namespace {

// Destination pixels are visited in tiles of this side, so that turns read
// their source a few rows at a time.
constexpr int kTile = 64;

// Fills a destination of packed rows by asking sourceOf(x, row) for the element to read; a
// negative answer takes the fill. The two planes must not overlap, since the source may be read in
// any order. A non-negative answer is not checked against the size of the source.
template <class T, class SourceOf>
void RemapPlane(const T* source, T* destination, int width, int height, SourceOf& sourceOf, T fill)
{
    for (int ty = 0; ty < height; ty += kTile)
        for (int tx = 0; tx < width; tx += kTile) {
            // The last tiles are cut to the plane: a width of 100 is done as 64 and 36 columns.
            const int ey = std::min(height, ty + kTile), ex = std::min(width, tx + kTile);
            for (int row = ty; row < ey; ++row) {
                T* out = destination + size_t(row) * size_t(width);
                for (int x = tx; x < ex; ++x) {
                    const long long from = sourceOf(x, row);
                    out[x] = from < 0 ? fill : source[from];
                }
            }
        }
}

// Transposes a plane: destination[c * destinationStep + r] = source[r *
// sourceStep + c] for r < rows and c < columns (steps in elements; a
// negative step reverses the rows). A pixel at a time, in tiles.
template <class T>
void TransposeTiles(const T* source, ptrdiff_t sourceStep, T* destination, ptrdiff_t destinationStep, int rows,
                    int columns)
{
    for (int tr = 0; tr < rows; tr += kTile)
        for (int tc = 0; tc < columns; tc += kTile) {
            const int er = std::min(rows, tr + kTile), ec = std::min(columns, tc + kTile);
            // The inner loop writes along a destination row while it reads down a source column.
            // The tile bounds how many source rows are touched before they are used again. With no
            // rows or no columns nothing is done, which the callers use for leftovers.
            for (int c = tc; c < ec; ++c) {
                T* out = destination + c * destinationStep;
                for (int r = tr; r < er; ++r)
                    out[r] = source[r * sourceStep + c];
            }
        }
}


// Eight rows of eight words from (r0, c0) as eight columns.
__attribute__((target("avx2"))) inline void TransposeWordBlock(const uint32_t* source, ptrdiff_t sourceStep,
                                                                uint32_t* destination, ptrdiff_t destinationStep,
                                                                int r0, int c0)
{
    __m256i in[8];
    for (int i = 0; i < 8; ++i)
        in[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + (r0 + i) * sourceStep + c0));
    __m256i pairs[8], quads[8];
    // With rc for row r and column c, the first pair of rows becomes 00 10 01 11 in the low half
    // and 04 14 05 15 in the high half. These instructions work within 128-bit halves, which is
    // why a step across the halves follows at the end.
    for (int i = 0; i < 8; i += 2) {
        pairs[i] = _mm256_unpacklo_epi32(in[i], in[i + 1]);
        pairs[i + 1] = _mm256_unpackhi_epi32(in[i], in[i + 1]);
    }
    // Joining pairs gives four rows of one column in each half: quads[0] holds column 0 of rows 0
    // to 3 low and column 4 high, and quads[4] the same columns of rows 4 to 7.
    for (int i = 0; i < 8; i += 4) {
        quads[i] = _mm256_unpacklo_epi64(pairs[i], pairs[i + 2]);
        quads[i + 1] = _mm256_unpackhi_epi64(pairs[i], pairs[i + 2]);
        quads[i + 2] = _mm256_unpacklo_epi64(pairs[i + 1], pairs[i + 3]);
        quads[i + 3] = _mm256_unpackhi_epi64(pairs[i + 1], pairs[i + 3]);
    }
    // Selector 0x20 joins the two low halves into column i, and 0x31 the two high halves into
    // column i + 4, so each store writes eight finished words of one destination row.
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + (c0 + i) * destinationStep + r0),
                            _mm256_permute2x128_si256(quads[i], quads[i + 4], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + (c0 + i + 4) * destinationStep + r0),
                            _mm256_permute2x128_si256(quads[i], quads[i + 4], 0x31));
    }
}

// Words eight by eight through vector registers, in bands of 16 source
// rows so that each destination row takes 64 bytes at a time. Answers the
// rows done (a multiple of 8); the columns left over are done too.
__attribute__((target("avx2"))) int TransposeWordBlocks(const uint32_t* source, ptrdiff_t sourceStep,
                                                        uint32_t* destination, ptrdiff_t destinationStep, int rows,
                                                        int columns)
{
    const int blockRows = rows / 8 * 8, blockColumns = columns / 8 * 8;
    // Destination rows are visited in the order they lie in memory.
    const bool rising = destinationStep > 0;
    for (int r = 0; r < blockRows; r += 16)
        for (int k = 0; k < blockColumns; k += 8) {
            // With a negative step the higher columns lie lower in memory, so the blocks are taken
            // from the last one back.
            const int c = rising ? k : blockColumns - 8 - k;
            TransposeWordBlock(source, sourceStep, destination, destinationStep, r, c);
            // The band's second half is missing when the number of block rows is odd: 24 rows are
            // done as 0 and 8 together, then 16 alone.
            if (r + 8 < blockRows)
                TransposeWordBlock(source, sourceStep, destination, destinationStep, r + 8, c);
        }
    // Only the rows covered by blocks get their leftover columns here; the caller does the
    // remaining rows over their full width.
    TransposeTiles(source + blockColumns, sourceStep, destination + blockColumns * destinationStep, destinationStep,
                   blockRows, columns - blockColumns);
    return blockRows;
}

// A plane of columns x rows turned a quarter into rows x columns: to the
// left, the new row n is the old column (columns - 1 - n) top to bottom; to
// the right, the old column n bottom to top.
template <class T>
void TurnPlane(const T* source, ptrdiff_t sourceStep, T* destination, ptrdiff_t destinationStep, int columns, int rows,
               bool left)
{
    // A turn is a transposition with one side reversed, done by starting at the last row and
    // stepping backward. The rows abc, def turned left become cf, be, ad, with the destination
    // reversed; turned right they become da, eb, fc, with the source reversed.
    if (left) {
        destination += (columns - 1) * destinationStep;
        destinationStep = -destinationStep;
    } else {
        source += (rows - 1) * sourceStep;
        sourceStep = -sourceStep;
    }
    int done = 0;
    // Only four-byte pixels have a vector path. Byte planes, and processors without AVX2, leave
    // done at 0 and go through the tiles whole.
    if constexpr (std::is_same_v<T, uint32_t>)
        if (CpuHasAvx2())
            done = TransposeWordBlocks(source, sourceStep, destination, destinationStep, rows, columns);
    // Source rows become destination columns, so skipping the finished rows means stepping by
    // whole rows in the source and by single elements in the destination. This holds for the
    // reversed steps as well.
    TransposeTiles(source + done * sourceStep, sourceStep, destination + done, destinationStep, rows - done, columns);
}

// A picture's colour rows (null: none) and byte planes (those not empty)
// of w x h turned a quarter. On the stored rows, the new pixel (x,
// row) is the old (w - 1 - row, x) for a left turn and the old (row, h - 1 -
// x) for a right one.
void TurnPlanes(Image32* colour, std::initializer_list<std::vector<BYTE>*> planes, int w, int h, bool left)
{
    if (colour) {
        Image32 moved(h, w, Image32::Uninitialised{});
        // The strides are divided by 4 because TurnPlane counts in elements, not bytes.
        TurnPlane(reinterpret_cast<const uint32_t*>(colour->Row(0)), colour->Stride() / 4,
                  reinterpret_cast<uint32_t*>(moved.Row(0)), moved.Stride() / 4, w, h, left);
        *colour = std::move(moved);
    }
    // An empty plane means the picture has no such plane and must stay empty. The others are
    // packed, w bytes a row before the turn and h bytes after.
    for (std::vector<BYTE>* plane : planes)
        if (!plane->empty()) {
            std::vector<BYTE> moved(plane->size());
            TurnPlane(plane->data(), w, moved.data(), h, w, h, left);
            *plane = std::move(moved);
        }
}

// Built through bytes in memory order, so the word matches the stored pixels whatever the byte
// order of the machine. The fourth byte is 255, not rgbReserved, which Remap writes to the
// separate alpha plane instead.
uint32_t PixelWord(RGBQUAD c)
{
    const BYTE bytes[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 255};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// Rounds to the nearest level with halves upward: a sum of 7 over 2 gives (7 + 1) / 2 = 4. n must
// not be 0.
BYTE Average(unsigned long long sum, unsigned long long n) { return BYTE((sum + n / 2) / n); }

} // namespace

// Takes long long so that callers can have a computed size judged before they narrow it to int.
bool KitImage::ValidNewSize(long long width, long long height) const
{
    return Gdiplus::Internal::ValidImageSize(width, height) || Fail("invalid image size");
}

// Moves the pixels, alpha and selection by one mapping, so they stay in step. The size given must
// already be valid. sourceOf answers an element number in the old picture, row * old width + x, or
// a negative number for the fill.
template <class SourceOf>
void KitImage::Remap(int width, int height, SourceOf sourceOf, RGBQUAD fill, bool moveSelection)
{
    const size_t count = size_t(width) * size_t(height);
    if (m_bpp == 24) {
        Image32 moved(width, height, Image32::Uninitialised{});
        RemapPlane(reinterpret_cast<const uint32_t*>(m_colour.Row(0)), reinterpret_cast<uint32_t*>(moved.Row(0)), width,
                   height, sourceOf, PixelWord(fill));
        m_colour = std::move(moved);
    } else {
        std::vector<BYTE> moved(count);
        // A palette picture can only show its own colours, so the fill becomes the index
        // NearestIndex finds for it.
        RemapPlane(m_index.data(), moved.data(), width, height, sourceOf, NearestIndex(fill));
        m_index = std::move(moved);
    }
    if (!m_alpha.empty()) {
        std::vector<BYTE> moved(count);
        RemapPlane(m_alpha.data(), moved.data(), width, height, sourceOf, fill.rgbReserved);
        m_alpha = std::move(moved);
    }
    // Places without a source come out unselected. With moveSelection false the old plane stays,
    // still laid out for the old size.
    if (!m_selection.empty() && moveSelection) {
        std::vector<BYTE> moved(count);
        RemapPlane(m_selection.data(), moved.data(), width, height, sourceOf, BYTE(0));
        m_selection = std::move(moved);
    }
    // The size changes only after the planes have been replaced, since until then the members
    // still describe the old picture.
    m_width = width;
    m_height = height;
}

bool KitImage::Mirror()
{
    if (!Changeable())
        return false;
    // In place, row by row; the selection stays.
    const size_t w = size_t(m_width);
    for (int row = 0; row < m_height; ++row) {
        if (m_bpp == 24) {
            // Reversing whole words keeps the four bytes of a pixel in order.
            uint32_t* p = reinterpret_cast<uint32_t*>(m_colour.Row(row));
            std::reverse(p, p + w);
        } else {
            std::reverse(&m_index[size_t(row) * w], &m_index[size_t(row) * w] + w);
        }
        // Alpha belongs to the pixel and moves with it, in its own plane.
        if (!m_alpha.empty())
            std::reverse(&m_alpha[size_t(row) * w], &m_alpha[size_t(row) * w] + w);
    }
    return true;
}

bool KitImage::Flip()
{
    if (!Changeable())
        return false;
    // In place, rows swapped; the selection stays.
    const size_t w = size_t(m_width);
    // The two rows meet in the middle. Of five rows, 0 and 4 then 1 and 3 are swapped, and row 2
    // stays.
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        if (m_bpp == 24)
            std::swap_ranges(m_colour.Row(top), m_colour.Row(top) + 4 * w, m_colour.Row(bottom));
        else
            std::swap_ranges(&m_index[size_t(top) * w], &m_index[size_t(top) * w] + w, &m_index[size_t(bottom) * w]);
        if (!m_alpha.empty())
            std::swap_ranges(&m_alpha[size_t(top) * w], &m_alpha[size_t(top) * w] + w, &m_alpha[size_t(bottom) * w]);
    }
    return true;
}

bool KitImage::RotateLeft()
{
    if (!Changeable())
        return false;
    // A palette picture has no colour rows to turn, so null is passed and its indices go with the
    // byte planes. Unlike Mirror and Flip, a turn takes the selection along, because its width and
    // height change places too.
    TurnPlanes(m_bpp == 24 ? &m_colour : nullptr, {&m_index, &m_alpha, &m_selection}, m_width, m_height, true);
    // Swapped only after the turn, which needs the old width and height.
    std::swap(m_width, m_height);
    return true;
}

bool KitImage::RotateRight()
{
    if (!Changeable())
        return false;
    TurnPlanes(m_bpp == 24 ? &m_colour : nullptr, {&m_index, &m_alpha, &m_selection}, m_width, m_height, false);
    std::swap(m_width, m_height);
    return true;
}

// Rotate and ResampleBilinear share this. rowStart gives the source position of a row's first
// pixel and the step to the next one; positions are whole numbers at pixel centres. nearestOf
// gives the source element of the selection, or a negative number outside. Method, overflow and
// size must have been checked before.
template <class RowStart, class NearestOf>
void KitImage::Resampled(int width, int height, Interpolation method, Overflow overflow, const RGBQUAD* colour,
                         RowStart rowStart, NearestOf nearestOf)
{
    // This must come first, because the source and the size of the new alpha plane below depend on
    // whether the picture has alpha.
    if (overflow == Overflow::Transparent)
        AlphaCreate();
    const Image32 colours = Colours();
    const SampleSource source = SourceOf(*this, colours, m_alpha.empty() ? nullptr : m_alpha.data(), overflow, colour);
    const RGBQUAD fill{source.fill[0], source.fill[1], source.fill[2], source.fill[3]};
    const KernelTable kernel(method);
    const size_t count = size_t(width) * size_t(height);
    // Only the planes the picture has are given room. The rest stay empty, and moving them into
    // the members at the end keeps them absent.
    Image32 sampled = m_bpp == 24 ? Image32(width, height, Image32::Uninitialised{}) : Image32();
    std::vector<BYTE> indices(m_bpp == 24 ? 0 : count);
    std::vector<BYTE> alpha(m_alpha.empty() ? 0 : count);
    std::vector<BYTE> selection(m_selection.empty() ? 0 : count);
    // Without a palette the fill itself serves as a single entry, so that the matcher still gets a
    // valid pointer and a count of at least 1.
    PaletteMatcher matcher(m_palette.empty() ? &fill : m_palette.data(), std::max(PaletteSize(), 1));
    const BYTE fillIndex = m_bpp == 24 ? 0 : matcher.Nearest(fill);
    const int w = m_width, h = m_height;
    std::vector<BYTE> sampledRow(m_bpp == 24 ? 0 : size_t(width) * 4);
    for (int row = 0; row < height; ++row) {
        double sx0, sy0, dsx, dsy;
        rowStart(row, sx0, sy0, dsx, dsy);
        const size_t first = size_t(row) * size_t(width);
        BYTE* alphaRow = alpha.empty() ? nullptr : &alpha[first];
        // Copying indices avoids matching colours, so an index survives even where two palette
        // entries have the same colour.
        if (m_bpp <= 8 && method == Interpolation::Nearest) {
            // Indices move as they are.
            for (int x = 0; x < width; ++x) {
                // Adding 0.5 before the floor picks the nearest centre: 2.6 goes to pixel 3 and
                // 2.4 to pixel 2.
                const int ix = OverflowIndex(FloorOf(sx0 + x * dsx + 0.5), w, overflow);
                const int iy = OverflowIndex(FloorOf(sy0 + x * dsy + 0.5), h, overflow);
                const bool inside = ix >= 0 && iy >= 0;
                const size_t from = inside ? size_t(iy) * size_t(w) + size_t(ix) : 0;
                indices[first + size_t(x)] = inside ? m_index[from] : fillIndex;
                if (alphaRow)
                    alphaRow[x] = inside ? m_alpha[from] : source.fill[3];
            }
        } else if (m_bpp == 24) {
            SampleRow(source, method, kernel, sx0, sy0, dsx, dsy, width, sampled.Row(row), alphaRow);
        } else {
            // The colours of a palette picture are sampled into one scratch row and then matched
            // to the palette, since a blend of indices would mean nothing.
            SampleRow(source, method, kernel, sx0, sy0, dsx, dsy, width, sampledRow.data(), alphaRow);
            for (int x = 0; x < width; ++x) {
                const BYTE* p = &sampledRow[size_t(4 * x)];
                indices[first + size_t(x)] = matcher.Nearest(p[2], p[1], p[0]);
            }
        }
        // The selection takes the nearest pixel whatever the method, so its values are copied and
        // not blended.
        if (!selection.empty())
            for (int x = 0; x < width; ++x) {
                const long long from = nearestOf(x, row);
                selection[first + size_t(x)] = from < 0 ? 0 : m_selection[size_t(from)];
            }
    }
    // The members are replaced only when all rows are done, because the sampling reads the old
    // planes up to the last row.
    m_colour = std::move(sampled);
    m_index = std::move(indices);
    m_alpha = std::move(alpha);
    m_selection = std::move(selection);
    m_width = width;
    m_height = height;
}

bool KitImage::Rotate(float angle, Interpolation method, Overflow overflow, const RGBQUAD* colour,
                      bool exactRightAngles, bool keepSize)
{
    if (!Changeable())
        return false;
    if (!std::isfinite(angle))
        return Fail("the angle is not a number");
    // An enum can hold a number outside its list, so both are checked before they choose a kernel
    // or an overflow rule.
    if (int(method) < 0 || int(method) >= kInterpolations || int(overflow) < 0 || int(overflow) >= kOverflows)
        return Fail("no such interpolation or overflow");
    // std::fmod keeps the sign, so -90 becomes 270, the same as a quarter to the right. A tiny
    // negative angle can round up to 360 itself; with exactRightAngles that gives quarter 4, which
    // leaves the picture as it is, like 0.
    double turn = std::fmod(double(angle), 360.0);
    if (turn < 0)
        turn += 360.0;
    const double radians = turn * std::numbers::pi / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    const int w = m_width, h = m_height;
    if (exactRightAngles && std::fmod(turn, 90.0) == 0) {
        const int quarter = int(turn / 90.0);
        const bool sideways = quarter % 2 == 1;
        // A sideways turn exchanges width and height, so it cannot keep the size of a picture that
        // is not square. That case goes on to the sampling below.
        if (!keepSize || !sideways || w == h) {
            if (quarter == 1)
                return RotateLeft();
            if (quarter == 3)
                return RotateRight();
            if (quarter == 2) {
                const long long ww = w, hh = h;
                // Both axes run backward: in a picture of 3 x 2, the new pixel (0, 0) is the old
                // element 1 * 3 + 2 = 5, the last one.
                Remap(w, h, [ww, hh](int x, int row) { return (hh - 1 - row) * ww + (ww - 1 - x); }, RGBQUAD{}, true);
            }
            return true;
        }
        // Whole multiples of 90 degrees turn exactly in the sampling too.
        c = quarter % 2 ? 0 : (quarter == 0 ? 1 : -1);
        // Only quarters 1 and 3 get this far. The cosine of 90 degrees computed in doubles is not
        // quite 0, and would let positions drift off the pixel centres.
        s = quarter == 1 ? 1 : quarter == 3 ? -1 : 0;
    }
    // The box that holds the turned picture. Taking off 1e-6 keeps rounding noise from adding a
    // pixel: 100 x 50 turned by 90 degrees gives 50 plus a trace, which would otherwise be rounded
    // up to 51.
    const long long nw = keepSize ? w : (long long)std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6);
    const long long nh = keepSize ? h : (long long)std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6);
    if (!ValidNewSize(nw, nh))
        return false;
    // The destination pixel (x, row) lies at d = (x + 0.5 - W' / 2,
    // row + 0.5 - H' / 2) from the centre; its sample moves by (cos, sin)
    // from one pixel to the next.
    const double hw = nw / 2.0, hh = nh / 2.0;
    auto rowStart = [&](int row, double& sx, double& sy, double& dsx, double& dsy) {
        const double dx = 0.5 - hw, dy = row + 0.5 - hh;
        // The 0.5 taken off turns a distance from the picture's edge into a pixel number. For a
        // quarter to the left with the size exchanged, the new pixel (0, 0) gets the position (w -
        // 1, 0), the same pixel RotateLeft puts there.
        sx = w / 2.0 + dx * c - dy * s - 0.5;
        sy = h / 2.0 + dx * s + dy * c - 0.5;
        dsx = c;
        dsy = s;
    };
    // Anything outside the picture is unselected, even where the overflow rule fills the colours
    // from the edge or elsewhere.
    auto nearestOf = [&](int x, int row) -> long long {
        double sx, sy, dsx, dsy;
        rowStart(row, sx, sy, dsx, dsy);
        const long long ix = FloorOf(sx + x * dsx + 0.5), iy = FloorOf(sy + x * dsy + 0.5);
        return ix < 0 || iy < 0 || ix >= w || iy >= h ? -1 : iy * w + ix;
    };
    Resampled(int(nw), int(nh), method, overflow, colour, rowStart, nearestOf);
    return true;
}

bool KitImage::ResampleNearest(int width, int height)
{
    if (!Changeable() || !ValidNewSize(width, height))
        return false;
    const long long w = m_width, h = m_height, nw = width, nh = height;
    // In whole numbers this is the floor of (x + 0.5) * w / nw, the source pixel under the centre
    // of the new one. From 4 to 2 columns it takes 1 and 3; from 2 to 4 it takes 0, 0, 1, 1. The
    // result stays below w, so the fill is not used.
    Remap(width, height,
          [=](int x, int row) { return ((2 * row + 1) * h) / (2 * nh) * w + ((2 * x + 1) * w) / (2 * nw); },
          RGBQUAD{}, true);
    return true;
}

bool KitImage::ResampleBilinear(int width, int height)
{
    if (!Changeable() || !ValidNewSize(width, height))
        return false;
    const long long w = m_width, h = m_height, nw = width, nh = height;
    auto rowStart = [=](int row, double& sx, double& sy, double& dsx, double& dsy) {
        // Starts at the first pixel's centre, so new pixel x reads at x * w / nw. From 2 to 4
        // columns that is 0, 0.5, 1 and 1.5; the last lies beyond the last centre, where
        // Overflow::Repeat applies.
        sx = 0;
        sy = double(row) * double(h) / double(nh);
        dsx = double(w) / double(nw);
        dsy = 0;
    };
    // The selection goes by pixel centres as in ResampleNearest, not by the positions used for the
    // colours.
    auto nearestOf = [=](int x, int row) { return ((2 * row + 1) * h) / (2 * nh) * w + ((2 * x + 1) * w) / (2 * nw); };
    Resampled(width, height, Interpolation::Bilinear, Overflow::Repeat, nullptr, rowStart, nearestOf);
    return true;
}

bool KitImage::ShrinkByAveraging(int width, int height)
{
    if (!Changeable() || !ValidNewSize(width, height))
        return false;
    // Not enlarging also guarantees that each block below holds at least one source pixel, so the
    // averages do not divide by 0.
    if (width > m_width || height > m_height)
        return Fail("shrinking cannot enlarge");
    const long long w = m_width, h = m_height;
    const Image32 source = Colours();
    // The result is built in a picture of its own, because the blocks are read from this one until
    // the end.
    KitImage shrunk;
    shrunk.m_width = width;
    shrunk.m_height = height;
    shrunk.m_bpp = m_bpp;
    shrunk.m_palette = m_palette;
    const size_t count = size_t(width) * size_t(height);
    Image32 colours(width, height, Image32::Uninitialised{});
    if (!m_alpha.empty())
        shrunk.m_alpha.resize(count);
    if (!m_selection.empty())
        shrunk.m_selection.resize(count);
    for (int row = 0; row < height; ++row) {
        // The end of one block is the start of the next, so the blocks cover the source without
        // gap or overlap. Shrinking 5 rows to 2 gives the blocks 0..1 and 2..4.
        const long long y0 = row * h / height, y1 = (row + 1) * h / height;
        for (int x = 0; x < width; ++x) {
            const long long x0 = x * w / width, x1 = (x + 1) * w / width;
            unsigned long long sum[4] = {0, 0, 0, 0};
            for (long long y = y0; y < y1; ++y) {
                const BYTE* p = source.Row(int(y)) + 4 * x0;
                const BYTE* a = m_alpha.empty() ? nullptr : &m_alpha[size_t(y * w + x0)];
                for (long long i = x0; i < x1; ++i, p += 4) {
                    // Colours are averaged without regard to alpha, so a transparent pixel counts
                    // as much as an opaque one.
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    if (a)
                        sum[3] += *a++;
                }
            }
            const unsigned long long n = (unsigned long long)((y1 - y0) * (x1 - x0));
            BYTE* out = colours.Row(row) + 4 * x;
            out[0] = Average(sum[0], n), out[1] = Average(sum[1], n), out[2] = Average(sum[2], n), out[3] = 255;
            const size_t at = size_t(row) * size_t(width) + size_t(x);
            if (!m_alpha.empty())
                shrunk.m_alpha[at] = Average(sum[3], n);
            // The selection takes the top left pixel of the block instead of an average.
            if (!m_selection.empty())
                shrunk.m_selection[at] = m_selection[size_t(y0 * w + x0)];
        }
    }
    if (m_bpp == 24) {
        shrunk.m_colour = std::move(colours);
    } else {
        // An averaged colour need not be in the palette, so the nearest entry is looked up; the
        // palette itself is kept.
        PaletteMatcher matcher(m_palette.data(), PaletteSize());
        shrunk.m_index.resize(count);
        for (int row = 0; row < height; ++row) {
            const BYTE* p = colours.Row(row);
            for (int x = 0; x < width; ++x, p += 4)
                shrunk.m_index[size_t(row) * size_t(width) + size_t(x)] = matcher.Nearest(p[2], p[1], p[0]);
        }
    }
    TakePixels(std::move(shrunk));
    return true;
}

namespace {

// The taps of one pass of the general resample: for each destination
// position, the source positions (-1 for the background fill) and their
// normalised weights.
struct PassTaps {
    std::vector<int> first;  // per destination: offset into index and weight
    // At least 1 for each destination, since MakeTaps adds the nearest pixel when the kernel gives
    // no weight.
    std::vector<int> count;
    std::vector<int> index;
    // Runs parallel to index, and the weights of one destination sum to 1 up to rounding.
    std::vector<float> weight;
};

PassTaps MakeTaps(int from, int to, Interpolation method, Overflow overflow)
{
    PassTaps taps;
    const double scale = double(from) / double(to);
    // When shrinking, the kernel is widened by the scale so that the source pixels between two
    // samples count too. When enlarging it keeps its own width.
    const double stretch = std::max(1.0, scale);
    const double reach = KernelSupport(method) * stretch;
    for (int x = 0; x < to; ++x) {
        // The centre of the new pixel in source pixels. From 4 to 2 the centres are 0.5 and 2.5;
        // with a support of 1 the reach is 2, so the first one looks at the pixels -1 to 2, at
        // kernel distances 0.75, 0.25, 0.25 and 0.75.
        const double s = (x + 0.5) * scale - 0.5;
        const long long lo = (long long)std::ceil(s - reach), hi = (long long)std::floor(s + reach);
        taps.first.push_back(int(taps.index.size()));
        double total = 0;
        const size_t start = taps.weight.size();
        for (long long i = lo; i <= hi; ++i) {
            const double wgt = KernelWeight(method, (double(i) - s) / stretch);
            if (wgt == 0)
                continue;
            taps.index.push_back(OverflowIndex(i, from, overflow));
            taps.weight.push_back(float(wgt));
            total += wgt;
        }
        if (taps.weight.size() == start) {
            // A kernel that weighs nothing here takes the nearest pixel.
            taps.index.push_back(OverflowIndex((long long)std::floor(s + 0.5), from, Overflow::Repeat));
            taps.weight.push_back(1.0f);
            total = 1;
        }
        // Dividing by the total keeps a flat area at its level. Taps that fall on the background
        // count in the total, so the border blends into the fill.
        for (size_t k = start; k < taps.weight.size(); ++k)
            taps.weight[k] = float(taps.weight[k] / total);
        taps.count.push_back(int(taps.weight.size() - start));
    }
    return taps;
}

} // namespace

bool KitImage::Resample(int width, int height, Interpolation method, Overflow overflow, const RGBQUAD* colour)
{
    if (!Changeable() || !ValidNewSize(width, height))
        return false;
    if (int(method) < 0 || int(method) >= kInterpolations || int(overflow) < 0 || int(overflow) >= kOverflows)
        return Fail("no such interpolation or overflow");
    // Nearest needs no weights. Its positions stay inside the picture, so overflow and colour have
    // no effect there.
    if (method == Interpolation::Nearest)
        return ResampleNearest(width, height);
    // Comes before the channels are counted and the fill is chosen, so that the new alpha plane is
    // resampled with the colours.
    if (overflow == Overflow::Transparent)
        AlphaCreate();
    const RGBQUAD fillColour = OverflowFill(*this, overflow, colour);
    const float fill[4] = {float(fillColour.rgbBlue), float(fillColour.rgbGreen), float(fillColour.rgbRed),
                           float(fillColour.rgbReserved)};
    const int w = m_width, h = m_height;
    const int channels = m_alpha.empty() ? 3 : 4;
    const Image32 source = Colours();

    // Rows first: width x h levels. Each source row is read as four float
    // levels a pixel with the fill as one more pixel past its end, so a tap
    // outside (index -1) reads that pixel and the loop has no branch.
    const PassTaps across = MakeTaps(w, width, method, overflow);
    std::vector<int> acrossIndex(across.index);
    // Moves the taps marked -1 to the fill pixel at position w of the line.
    for (int& i : acrossIndex)
        i = i < 0 ? w : i;
    // Kept as floats between the passes, so levels are rounded only once, at the end.
    std::vector<float> middle(size_t(width) * size_t(h) * size_t(channels));
    std::vector<float> line(size_t(w + 1) * 4);
    std::copy(fill, fill + 4, &line[size_t(w) * 4]);
    for (int row = 0; row < h; ++row) {
        const BYTE* p = source.Row(row);
        const BYTE* a = m_alpha.empty() ? nullptr : &m_alpha[size_t(row) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            float* l = &line[size_t(4 * x)];
            l[0] = p[4 * x], l[1] = p[4 * x + 1], l[2] = p[4 * x + 2], l[3] = a ? a[x] : 0.0f;
        }
        float* out = &middle[size_t(row) * size_t(width) * size_t(channels)];
        for (int x = 0; x < width; ++x, out += channels) {
            float sum[4] = {0, 0, 0, 0};
            const int first = across.first[size_t(x)];
            for (int k = 0; k < across.count[size_t(x)]; ++k) {
                const float* l = &line[size_t(4 * acrossIndex[size_t(first + k)])];
                const float wgt = across.weight[size_t(first + k)];
                // Four channels are summed even without alpha, which keeps the loop length fixed;
                // only the channels in use are stored.
                for (int c = 0; c < 4; ++c)
                    sum[c] += wgt * l[c];
            }
            for (int c = 0; c < channels; ++c)
                out[c] = sum[c];
        }
    }
    // Then columns.
    const PassTaps down = MakeTaps(h, height, method, overflow);
    const size_t count = size_t(width) * size_t(height);
    Image32 colours(width, height, Image32::Uninitialised{});
    std::vector<BYTE> alpha(channels == 4 ? count : 0);
    std::vector<float> sums(size_t(width) * size_t(channels));
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const int first = down.first[size_t(row)];
        for (int k = 0; k < down.count[size_t(row)]; ++k) {
            const int j = down.index[size_t(first + k)];
            const float wgt = down.weight[size_t(first + k)];
            // There is no row to read outside the picture, so the fill is added across the whole
            // row; i % channels picks the channel.
            if (j < 0) {
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i] += wgt * fill[i % size_t(channels)];
                continue;
            }
            const float* in = &middle[size_t(j) * size_t(width) * size_t(channels)];
            // Adds whole weighted rows instead of gathering one column at a time, so the middle
            // levels are read in the order they lie in memory.
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += wgt * in[i];
        }
        BYTE* out = colours.Row(row);
        for (int x = 0; x < width; ++x) {
            const float* s = &sums[size_t(x) * size_t(channels)];
            out[4 * x] = RoundLevel(s[0]), out[4 * x + 1] = RoundLevel(s[1]), out[4 * x + 2] = RoundLevel(s[2]), out[4 * x + 3] = 255;
            if (channels == 4)
                alpha[size_t(row) * size_t(width) + size_t(x)] = RoundLevel(s[3]);
        }
    }

    std::vector<BYTE> selection;
    if (!m_selection.empty()) {
        selection.resize(count);
        const long long nw = width, nh = height;
        // The same rule of centres as in ResampleNearest, so the selection is copied and not
        // blended.
        for (long long row = 0; row < nh; ++row)
            for (long long x = 0; x < nw; ++x)
                selection[size_t(row * nw + x)] = m_selection[size_t(((2 * row + 1) * h) / (2 * nh) * w +
                                                                    ((2 * x + 1) * w) / (2 * nw))];
    }
    if (m_bpp == 24) {
        m_colour = std::move(colours);
    } else {
        PaletteMatcher matcher(m_palette.data(), PaletteSize());
        m_index.assign(count, 0);
        for (int row = 0; row < height; ++row) {
            const BYTE* p = colours.Row(row);
            for (int x = 0; x < width; ++x, p += 4)
                m_index[size_t(row) * size_t(width) + size_t(x)] = matcher.Nearest(p[2], p[1], p[0]);
        }
    }
    // With three channels this vector is empty, which keeps the picture without alpha.
    m_alpha = std::move(alpha);
    m_selection = std::move(selection);
    m_width = width;
    m_height = height;
    return true;
}

bool KitImage::Skew(float xGain, float yGain, int xPivot, int yPivot, bool interpolate)
{
    if (!Changeable())
        return false;
    if (!std::isfinite(xGain) || !std::isfinite(yGain))
        return Fail("the gain is not a number");
    // The namespace has to be named, because inside this method a plain Skew would find the method
    // itself.
    return RunOnPixels([&](Image32& pixels) { ImageKit::Skew(pixels, xGain, yGain, xPivot, yPivot, interpolate); });
}

bool KitImage::Crop(const RECT& rect)
{
    if (!Changeable())
        return false;
    // The rectangle is cut to the picture: in a width of 100, -10 to 30 becomes 0 to 30. One that
    // lies outside or has its sides exchanged ends up without width or height and is refused
    // below.
    const long long left = std::clamp<long long>(rect.left, 0, m_width);
    const long long right = std::clamp<long long>(rect.right, 0, m_width);
    const long long top = std::clamp<long long>(rect.top, 0, m_height);
    const long long bottom = std::clamp<long long>(rect.bottom, 0, m_height);
    if (right <= left || bottom <= top)
        return Fail("nothing is left of the image");
    const long long w = m_width;
    // The cut rectangle lies inside the picture, so the mapping gives no negative number and the
    // fill is not used. The old width is copied because Remap works on the new one.
    Remap(int(right - left), int(bottom - top), [=](int x, int row) { return (row + top) * w + (x + left); },
          RGBQUAD{}, true);
    return true;
}

bool KitImage::Expand(int left, int top, int right, int bottom, RGBQUAD colour)
{
    if (!Changeable())
        return false;
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return Fail("a margin is negative");
    // Summed in long long, since the margins could overflow an int before the size is checked.
    const long long nw = (long long)m_width + left + right, nh = (long long)m_height + top + bottom;
    if (!ValidNewSize(nw, nh))
        return false;
    const long long w = m_width, h = m_height;
    Remap(int(nw), int(nh),
          [=](int x, int row) -> long long {
              // With a left margin of 2, the new x = 2 reads the old 0, while x = 1 gives -1 and
              // takes the fill. Margin pixels are unselected, and their alpha, if the picture has
              // any, is the reserved byte of the colour.
              const long long sx = x - left, sy = row - top;
              return sx < 0 || sy < 0 || sx >= w || sy >= h ? -1 : sy * w + sx;
          },
          colour, true);
    return true;
}

} // namespace ImageKit
