// The kit image's alpha plane, alpha palette, transparency mask and
// selection plane.
#include "Platform/ImageKit/KitImage.h"

#include <algorithm>

namespace ImageKit {

// Manages per-pixel opacity and selection as byte planes holding one level per pixel, in stored
// row order. An empty plane means the image has none, so the operations either create it, fail, or
// answer with a default level. Kit row numbers go through StoreRow before a plane is read, while
// the whole-picture loops use stored rows directly. GreyPicture and GreyPlaneOf carry planes out
// to grey pictures and back in. AlphaStrip instead mixes the transparency into the colours and
// then drops every trace of it.
void KitImage::GreyPicture(KitImage& destination, std::vector<BYTE> plane) const
{
    destination.Destroy();
    destination.m_width = m_width;
    destination.m_height = m_height;
    destination.m_bpp = 8;
    destination.m_index = std::move(plane);
    // Entry i is grey i, so each plane byte serves as its own palette index and shows as its
    // level.
    destination.m_palette.resize(256);
    for (int i = 0; i < 256; ++i)
        destination.m_palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    destination.m_alphaMax = 255;
    destination.m_alphaPalette = false;
    destination.m_transIndex = -1;
}

// Returns an empty plane when the sizes differ, and the callers take emptiness as that failure.
std::vector<BYTE> KitImage::GreyPlaneOf(const KitImage& picture) const
{
    if (picture.m_width != m_width || picture.m_height != m_height)
        return {};
    std::vector<BYTE> plane(size_t(m_width) * size_t(m_height));
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x)
            plane[size_t(row) * size_t(m_width) + size_t(x)] = BYTE(KitGrey(picture.StoredColour(x, row)));
    return plane;
}

// --------------------------------------------------------------- alpha

bool KitImage::AlphaCreate()
{
    if (!Changeable())
        return false;
    // An existing plane keeps its levels; a new one starts fully opaque.
    if (m_alpha.empty())
        m_alpha.assign(size_t(m_width) * size_t(m_height), 255);
    return true;
}

void KitImage::AlphaDelete()
{
    m_alpha.clear();
    m_alphaMax = 255;
}

bool KitImage::AlphaInvert()
{
    if (m_alpha.empty())
        return Fail("the image has no alpha channel");
    for (BYTE& a : m_alpha)
        a = BYTE(255 - a);
    return true;
}

bool KitImage::AlphaSet(BYTE level)
{
    if (!AlphaCreate())
        return false;
    std::fill(m_alpha.begin(), m_alpha.end(), level);
    return true;
}

// Kit coordinates outside the image give 0, whereas an image without a plane gives 255 inside. The
// alpha palette and the transparent index are not consulted.
BYTE KitImage::AlphaGet(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_alpha.empty() ? 255 : m_alpha[size_t(StoreRow(y)) * size_t(m_width) + size_t(x)];
}

bool KitImage::AlphaSetFrom(const KitImage& grey)
{
    if (!Changeable())
        return false;
    // The new plane is complete before the old one is replaced, so a size mismatch leaves the
    // alpha as it was.
    std::vector<BYTE> plane = GreyPlaneOf(grey);
    if (plane.empty())
        return Fail("the sizes differ");
    m_alpha = std::move(plane);
    return true;
}

bool KitImage::AlphaSplit(KitImage& destination) const
{
    if (m_alpha.empty())
        return Fail("the image has no alpha channel");
    GreyPicture(destination, m_alpha);
    return true;
}

bool KitImage::AlphaPaletteIsValid() const
{
    return std::any_of(m_palette.begin(), m_palette.end(), [](const RGBQUAD& c) { return c.rgbReserved != 0; });
}

bool KitImage::AlphaStrip()
{
    if (!Changeable())
        return false;
    const RGBQUAD b = m_background;
    auto blend = [&b](RGBQUAD c, int a) {
        // Adding 127 rounds to nearest: level 200 over 100 with a = 129 gives 38400 / 255 = 150.6,
        // stored as 151. Alpha 255 returns the level itself and 0 the background.
        const auto mix = [a](int level, int back) { return BYTE((level * a + back * (255 - a) + 127) / 255); };
        return RGBQUAD{mix(c.rgbBlue, b.rgbBlue), mix(c.rgbGreen, b.rgbGreen), mix(c.rgbRed, b.rgbRed), 0};
    };
    // Without a plane, opacity depends on the palette index alone, so blending the entries is
    // enough and the indices and bit depth stay. With a plane, pixels sharing an index can differ
    // in alpha, which forces the 24-bit branch.
    if (m_bpp <= 8 && m_alpha.empty()) {
        for (int i = 0; i < PaletteSize(); ++i) {
            RGBQUAD& c = m_palette[size_t(i)];
            // The transparent index wins over the entry's own alpha, which counts only while
            // m_alphaPalette is set.
            const int a = i == m_transIndex ? 0 : m_alphaPalette ? c.rgbReserved : 255;
            c = blend(c, a);
        }
    } else {
        Image32 colours = ColourCopy();
        for (int row = 0; row < m_height; ++row) {
            BYTE* p = colours.Row(row);
            for (int x = 0; x < m_width; ++x, p += 4) {
                const RGBQUAD c = blend(RGBQUAD{p[0], p[1], p[2], 0}, ShownAlpha(x, row));
                p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
            }
        }
        // Replaced only after the loop, because ShownAlpha is asked about the unchanged image for
        // each pixel.
        m_colour = std::move(colours);
        m_index.clear();
        m_palette.clear();
        m_bpp = 24;
    }
    // The transparency is now part of the colours; any source of it left behind would apply it a
    // second time.
    m_alpha.clear();
    m_alphaMax = 255;
    m_alphaPalette = false;
    m_transIndex = -1;
    return true;
}

bool KitImage::TransparencyMask(KitImage& destination) const
{
    if (!Changeable())
        return false;
    // Built apart and moved at the end, so this image stays intact while ShownAlpha is read, even
    // if it is the destination.
    KitImage mask;
    mask.m_width = m_width;
    mask.m_height = m_height;
    mask.m_bpp = 1;
    // Index 0 is black for alpha 0 and index 1 white for anything above, so even alpha 1 counts as
    // visible.
    mask.m_palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    mask.m_index.resize(size_t(m_width) * size_t(m_height));
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x)
            mask.m_index[size_t(row) * size_t(m_width) + size_t(x)] = ShownAlpha(x, row) == 0 ? 0 : 1;
    destination = std::move(mask);
    return true;
}

// ----------------------------------------------------------- selection

bool KitImage::SelectionCreate()
{
    if (!Changeable())
        return false;
    // A new selection starts with nothing selected; an existing one is kept, which lets successive
    // additions build up.
    if (m_selection.empty())
        m_selection.assign(size_t(m_width) * size_t(m_height), 0);
    return true;
}

void KitImage::SelectionDelete() { m_selection.clear(); }

bool KitImage::SelectionClear(BYTE level)
{
    if (!SelectionCreate())
        return false;
    std::fill(m_selection.begin(), m_selection.end(), level);
    return true;
}

bool KitImage::SelectionAddRect(const RECT& rect, BYTE level)
{
    if (!SelectionCreate())
        return false;
    // Right and bottom are exclusive: on a width of 100, left -10 and right 20 fill columns 0 to
    // 19.
    const int left = std::clamp<int>(rect.left, 0, m_width), right = std::clamp<int>(rect.right, 0, m_width);
    const int top = std::clamp<int>(rect.top, 0, m_height), bottom = std::clamp<int>(rect.bottom, 0, m_height);
    for (int row = top; row < bottom; ++row)
        std::fill_n(&m_selection[size_t(row) * size_t(m_width) + size_t(left)], std::max(0, right - left), level);
    return true;
}

bool KitImage::SelectionAddColor(RGBQUAD colour, BYTE level)
{
    if (!SelectionCreate())
        return false;
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x) {
            const RGBQUAD c = StoredColour(x, row);
            // The match is exact and ignores rgbReserved; other pixels keep their selection level.
            if (c.rgbRed == colour.rgbRed && c.rgbGreen == colour.rgbGreen && c.rgbBlue == colour.rgbBlue)
                m_selection[size_t(row) * size_t(m_width) + size_t(x)] = level;
        }
    return true;
}

bool KitImage::SelectionInvert()
{
    if (m_selection.empty())
        return Fail("the image has no selection");
    for (BYTE& s : m_selection)
        s = BYTE(255 - s);
    return true;
}

BYTE KitImage::SelectionGet(int x, int y) const
{
    if (m_selection.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_selection[size_t(StoreRow(y)) * size_t(m_width) + size_t(x)];
}

// Any non-zero level counts as selected. The box is in kit rows, so top is the larger number and
// is exclusive: with height 10 and screen rows 2 to 4 selected, top is 8 and bottom 5. With
// nothing selected the box stays zero and the result is false.
bool KitImage::SelectionGetBox(RECT& box) const
{
    box = RECT{0, 0, 0, 0};
    // The extremes start beyond the opposite edges so that the first selected pixel sets both;
    // first = -1 means none was found.
    int left = m_width, right = -1, first = -1, last = -1;
    for (int row = 0; row < m_height && !m_selection.empty(); ++row) {
        const BYTE* s = &m_selection[size_t(row) * size_t(m_width)];
        for (int x = 0; x < m_width; ++x)
            if (s[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (first < 0)
                    first = row;
                last = row;
            }
    }
    if (first < 0)
        return false;
    // Screen rows first .. last are kit rows H - 1 - last .. H - 1 - first.
    box = RECT{left, m_height - first, right + 1, m_height - 1 - last};
    return true;
}

bool KitImage::SelectionSplit(KitImage& destination) const
{
    if (m_selection.empty())
        return Fail("the image has no selection");
    GreyPicture(destination, m_selection);
    return true;
}

// Replaces the whole selection with the picture's grey levels instead of adding to it; on failure
// the old one remains.
bool KitImage::SelectionSetFrom(const KitImage& grey)
{
    if (!Changeable())
        return false;
    std::vector<BYTE> plane = GreyPlaneOf(grey);
    if (plane.empty())
        return Fail("the sizes differ");
    m_selection = std::move(plane);
    return true;
}

} // namespace ImageKit
