// The kit image's depth and palette: raising and lowering the bit depth,
// dithering to black and white, palettes, negative and grey.
#include "Platform/ImageKit/KitImage.h"

#include "Platform/Gdi/Surface.h"
#include "Platform/ImageKit/CpuFeatures.h"
#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitPalette.h"

#include <algorithm>
#include <cmath>

namespace ImageKit {

namespace {

// One neighbour of an error diffusion: offset and weight.
struct Spread {
    int dx, dy, weight;
};

struct Diffusion {
    int divisor;
    std::vector<Spread> spreads;
};

Diffusion DiffusionOf(DitherMethod method)
{
    switch (method) {
    case DitherMethod::FloydSteinberg:
        return {16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    case DitherMethod::Burkes:
        return {32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    case DitherMethod::Stucki:
        return {42, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                     {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    case DitherMethod::JarvisJudiceNinke:
        return {48, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                     {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    case DitherMethod::Sierra:
        return {32, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                     {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    case DitherMethod::StevensonArce:
        return {200, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},
                      {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
    default:
        return {1, {}};
    }
}

// The n x n Bayer matrix, row by row.
std::vector<int> BayerMatrix(int n)
{
    std::vector<int> m = {0, 2, 3, 1};
    for (int side = 2; side < n; side *= 2) {
        std::vector<int> next(size_t(4 * side * side));
        const int add[2][2] = {{0, 2}, {3, 1}};
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx)
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        next[size_t((qy * side + y) * 2 * side + qx * side + x)] =
                            4 * m[size_t(y * side + x)] + add[qy][qx];
        m = std::move(next);
    }
    return m;
}

[[gnu::always_inline]] inline void GreyRowOf(const BYTE* p, size_t width, BYTE* out)
{
    for (size_t x = 0; x < width; ++x)
        out[x] = BYTE(KitGrey(p[4 * x + 2], p[4 * x + 1], p[4 * x]));
}

// The same integer arithmetic, vectorised in AVX2's wider lanes.
__attribute__((target("avx2"))) void GreyRowAvx2(const BYTE* p, size_t width, BYTE* out)
{
    GreyRowOf(p, width, out);
}

} // namespace

void GreyRow(const BYTE* pixels, size_t width, BYTE* out, KitLanes lanes)
{
    if (lanes != KitLanes::Plain && CpuHasAvx2())
        GreyRowAvx2(pixels, width, out);
    else
        GreyRowOf(pixels, width, out);
}

bool KitImage::IncreaseBpp(int bpp)
{
    if (!Changeable())
        return false;
    if (bpp != 4 && bpp != 8 && bpp != 24)
        return Fail("invalid bit depth");
    if (bpp < m_bpp)
        return Fail("the image has more bits already");
    if (bpp == m_bpp)
        return true;
    if (bpp == 24) {
        if (m_transIndex >= 0)
            m_transColour = TransColor();
        m_colour = ColourCopy();
        m_index.clear();
        m_palette.clear();
    } else {
        m_palette.resize(size_t(1) << bpp, RGBQUAD{0, 0, 0, 0});
    }
    m_bpp = bpp;
    return true;
}

bool KitImage::DecreaseBpp(int bpp, bool errorDiffusion, const RGBQUAD* palette, int colours)
{
    if (!Changeable())
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8)
        return Fail("invalid bit depth");
    if (bpp > m_bpp)
        return Fail("the image has fewer bits already");
    const int entries = 1 << bpp;
    std::vector<RGBQUAD> table;
    if (palette) {
        table.assign(palette, palette + entries);
    } else {
        table = Surface::DefaultPalette(bpp);
        table.resize(size_t(entries), RGBQUAD{0, 0, 0, 0});
    }
    const int used = colours >= 1 && colours <= entries ? colours : entries;
    PaletteMatcher matcher(table.data(), used);
    const Image32 source = Colours();
    const int w = m_width, h = m_height;
    std::vector<BYTE> indices(size_t(w) * size_t(h));
    // Errors carried to this row and the next, per level, with a margin of
    // one pixel each side.
    std::vector<int> here(errorDiffusion ? size_t(3 * (w + 2)) : 0), below(here.size());
    for (int row = 0; row < h; ++row) {
        const BYTE* p = source.Row(row);
        BYTE* out = &indices[size_t(row) * size_t(w)];
        for (int x = 0; x < w; ++x, p += 4) {
            if (!errorDiffusion) {
                out[x] = matcher.Nearest(p[2], p[1], p[0]);
                continue;
            }
            int level[3];
            for (int c = 0; c < 3; ++c)
                level[c] = std::clamp(p[c] + here[size_t(3 * (x + 1) + c)], 0, 255);
            const BYTE index = matcher.Nearest(level[2], level[1], level[0]);
            out[x] = index;
            const int got[3] = {table[index].rgbBlue, table[index].rgbGreen, table[index].rgbRed};
            for (int c = 0; c < 3; ++c) {
                const int error = level[c] - got[c];
                here[size_t(3 * (x + 2) + c)] += error * 7 / 16;
                below[size_t(3 * x + c)] += error * 3 / 16;
                below[size_t(3 * (x + 1) + c)] += error * 5 / 16;
                below[size_t(3 * (x + 2) + c)] += error * 1 / 16;
            }
        }
        if (errorDiffusion) {
            here.swap(below);
            std::fill(below.begin(), below.end(), 0);
        }
    }
    if (m_transIndex >= 0)
        m_transIndex = matcher.Nearest(TransColor());
    m_bpp = bpp;
    m_colour = Image32();
    m_index = std::move(indices);
    m_palette = std::move(table);
    return true;
}

bool KitImage::Dither(DitherMethod method)
{
    if (!Changeable())
        return false;
    if (int(method) < 0 || int(method) >= kDitherMethods)
        return Fail("no such dither method");
    const int w = m_width, h = m_height;
    std::vector<BYTE> indices(size_t(w) * size_t(h));
    int side = 0;
    std::vector<int> matrix;
    switch (method) {
    case DitherMethod::Ordered:
        side = 4;
        matrix = {12, 5, 6, 13, 4, 0, 1, 7, 11, 3, 2, 8, 15, 10, 9, 14};
        break;
    case DitherMethod::Bayer4:
        side = 4;
        break;
    case DitherMethod::Bayer8:
        side = 8;
        break;
    case DitherMethod::Bayer16:
        side = 16;
        break;
    default:
        break;
    }
    if (side && matrix.empty())
        matrix = BayerMatrix(side);
    const Diffusion diffusion = DiffusionOf(method);
    // Errors of the rows to come: four rows, three pixels of margin each side.
    const int margin = 3;
    std::vector<std::vector<int>> errors(4, std::vector<int>(size_t(w + 2 * margin), 0));
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            const int grey = KitGrey(StoredColour(x, row));
            BYTE& out = indices[size_t(row) * size_t(w) + size_t(x)];
            if (side) {
                out = grey * side * side / 256 > matrix[size_t((row % side) * side + x % side)] ? 1 : 0;
                continue;
            }
            const int v = grey + errors[0][size_t(x + margin)];
            out = v >= 128 ? 1 : 0;
            const int error = v - (out ? 255 : 0);
            for (const Spread& s : diffusion.spreads)
                errors[size_t(s.dy)][size_t(x + s.dx + margin)] += error * s.weight / diffusion.divisor;
        }
        std::rotate(errors.begin(), errors.begin() + 1, errors.end());
        std::fill(errors.back().begin(), errors.back().end(), 0);
    }
    m_bpp = 1;
    m_colour = Image32();
    m_index = std::move(indices);
    m_palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    m_transIndex = -1;
    return true;
}

bool KitImage::SetPalette(const RGBQUAD* entries, int count)
{
    if (!Changeable())
        return false;
    if (m_bpp > 8 || !entries || count < 1)
        return Fail("the image has no palette");
    std::copy(entries, entries + std::min(count, PaletteSize()), m_palette.begin());
    return true;
}

bool KitImage::SetPaletteColor(int index, RGBQUAD colour)
{
    if (m_bpp > 8 || index < 0 || index >= PaletteSize())
        return Fail("no such palette entry");
    m_palette[size_t(index)] = colour;
    return true;
}

bool KitImage::HuePalette(float correction)
{
    if (!Changeable())
        return false;
    if (m_bpp > 8)
        return Fail("the image has no palette");
    if (!std::isfinite(correction))
        return Fail("the correction is not a number");
    const int n = PaletteSize();
    for (int j = 0; j < n; ++j) {
        const double hue = double(j) * 255.0 * double(correction) / double(n - 1);
        const long long whole = std::isfinite(hue) && std::fabs(hue) < 1e15 ? (long long)hue : 0;
        RGBQUAD c = HSLtoRGB(Quad(int(((whole % 256) + 256) % 256), 255, 128));
        c.rgbReserved = 0;
        m_palette[size_t(j)] = c;
    }
    return true;
}

bool KitImage::Negative()
{
    if (!Changeable())
        return false;
    if (m_bpp == 24) {
        Image32 pixels = View();
        Invert(pixels);
    } else {
        for (RGBQUAD& c : m_palette)
            c.rgbRed = BYTE(255 - c.rgbRed), c.rgbGreen = BYTE(255 - c.rgbGreen), c.rgbBlue = BYTE(255 - c.rgbBlue);
    }
    return true;
}

bool KitImage::GrayScale()
{
    if (!Changeable())
        return false;
    const size_t w = size_t(m_width);
    std::vector<BYTE> indices(w * size_t(m_height));
    for (int row = 0; row < m_height; ++row) {
        BYTE* out = &indices[size_t(row) * w];
        if (m_bpp == 24) { // straight from the colour rows
            GreyRow(m_colour.Row(row), w, out);
        } else {
            for (size_t x = 0; x < w; ++x)
                out[x] = BYTE(KitGrey(StoredColour(int(x), row)));
        }
    }
    if (m_transIndex >= 0)
        m_transIndex = KitGrey(TransColor());
    m_bpp = 8;
    m_colour = Image32();
    m_index = std::move(indices);
    m_palette.resize(256);
    for (int i = 0; i < 256; ++i)
        m_palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return true;
}

} // namespace ImageKit
