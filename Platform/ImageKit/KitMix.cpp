// The kit image's mix of a source picture into it.
#include "Platform/ImageKit/KitImage.h"

#include "Platform/ImageKit/ImageKitFilters.h"
#include "Platform/ImageKit/KitPalette.h"

#include <algorithm>

namespace ImageKit {

namespace {

// One level of the destination mixed with one of the source (BlendAlpha is
// done on whole pixels).
int MixLevel(MixOp op, int d, int s, int sa)
{
    switch (op) {
    case MixOp::Add: return std::min(255, d + s);
    case MixOp::And: return d & s;
    case MixOp::Xor: return d ^ s;
    case MixOp::Or: return d | s;
    case MixOp::Mask: return (d * s + 127) / 255;
    case MixOp::SrcCopy: return s;
    case MixOp::DstCopy: return d;
    case MixOp::Sub: return std::max(0, d - s);
    case MixOp::SrcBlend: return (d * (255 - sa) + s * sa + 127) / 255;
    case MixOp::Screen: return 255 - ((255 - d) * (255 - s) + 127) / 255;
    case MixOp::Avg: return (d + s + 1) / 2;
    default: return d;
    }
}

} // namespace

bool KitImage::Mix(const KitImage& source, MixOp op, int offsetX, int offsetY, bool mixAlpha)
{
    if (!Changeable())
        return false;
    if (!source.IsValid())
        return Fail("the source image is empty");
    if (int(op) < 0 || int(op) >= kMixOps)
        return Fail("no such mix operation");
    // Kit rows y of this picture meet source rows y - offsetY.
    const long long x0 = std::max<long long>(0, offsetX), x1 = std::min<long long>(m_width, (long long)offsetX + source.m_width);
    const long long y0 = std::max<long long>(0, offsetY),
                    y1 = std::min<long long>(m_height, (long long)offsetY + source.m_height);
    if (x0 >= x1 || y0 >= y1)
        return true;
    const KitImage* from = &source;
    KitImage copy;
    if (&source == this) {
        copy.CopyFrom(source, false, true, false);
        from = &copy;
    }
    const bool alphaToo = op == MixOp::BlendAlpha ? !m_alpha.empty() : mixAlpha && !from->m_alpha.empty();
    if (alphaToo)
        AlphaCreate();
    PaletteMatcher matcher(m_palette.empty() ? &m_background : m_palette.data(), std::max(PaletteSize(), 1));
    for (long long y = y0; y < y1; ++y) {
        const int row = StoreRow(int(y));
        const int sourceRow = from->StoreRow(int(y - offsetY));
        for (long long x = x0; x < x1; ++x) {
            const int sx = int(x - offsetX);
            const RGBQUAD d = StoredColour(int(x), row);
            const RGBQUAD s = from->StoredColour(sx, sourceRow);
            const int sa = from->ShownAlpha(sx, sourceRow);
            const size_t at = size_t(row) * size_t(m_width) + size_t(x);
            BYTE out[4];
            if (op == MixOp::BlendAlpha) {
                const BYTE over[4] = {s.rgbBlue, s.rgbGreen, s.rgbRed, BYTE(sa)};
                out[0] = d.rgbBlue, out[1] = d.rgbGreen, out[2] = d.rgbRed;
                out[3] = m_alpha.empty() ? 255 : m_alpha[at];
                BlendPixelOver(over, out);
            } else {
                out[0] = BYTE(MixLevel(op, d.rgbBlue, s.rgbBlue, sa));
                out[1] = BYTE(MixLevel(op, d.rgbGreen, s.rgbGreen, sa));
                out[2] = BYTE(MixLevel(op, d.rgbRed, s.rgbRed, sa));
                if (alphaToo)
                    out[3] = BYTE(MixLevel(op, m_alpha[at], from->m_alpha[size_t(sourceRow) * size_t(from->m_width) + size_t(sx)], sa));
            }
            if (m_bpp == 24) {
                BYTE* p = m_colour.Row(row) + 4 * x;
                p[0] = out[0], p[1] = out[1], p[2] = out[2];
            } else {
                m_index[at] = matcher.Nearest(out[2], out[1], out[0]);
            }
            if (alphaToo)
                m_alpha[at] = out[3];
        }
    }
    return true;
}

} // namespace ImageKit
