/*
 * Holds the recolouring settings for image drawing and applies them to one ARGB value at a time.
 * The default and bitmap adjust types share a single set of settings, and calls for the other
 * types store nothing. Apply reads what is set at that moment: a value caught by the colour key
 * ends there as clear black, and otherwise the result of the remap table is what the matrix works
 * on.
 */
#include "Platform/GdiPlus/ImageAttributes.h"

#include <cmath>

namespace Gdiplus {

Status ImageAttributes::SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type)
{
    if (!Applies(type))
        return type < ColorAdjustTypeCount ? Ok : InvalidParameter;
    // Both bounds are kept as packed ARGB, but Apply compares just the red, green and blue bytes,
    // so their alpha has no effect.
    m_key = std::make_pair(colorLow.GetValue(), colorHigh.GetValue());
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType type)
{
    if (Applies(type))
        m_key.reset();
    return Ok;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType type)
{
    if (!colorMatrix)
        return InvalidParameter;
    if (!Applies(type))
        return type < ColorAdjustTypeCount ? Ok : InvalidParameter;
    m_matrix = *colorMatrix;
    m_matrixFlags = mode;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type)
{
    if (Applies(type))
        m_matrix.reset();
    return Ok;
}

Status ImageAttributes::SetRemapTable(UINT mapSize, const ColorMap* map, ColorAdjustType type)
{
    if (!map || mapSize == 0)
        return InvalidParameter;
    // The entries are copied and replace the previous table, so the caller may free its array
    // after the call.
    if (Applies(type))
        m_remap.assign(map, map + mapSize);
    return Ok;
}

Status ImageAttributes::ClearRemapTable(ColorAdjustType type)
{
    if (Applies(type))
        m_remap.clear();
    return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode wrap, const Color&, BOOL)
{
    m_wrap = wrap;
    return Ok;
}

// The wrap mode is kept. The matrix flags stay too, which does no harm: they are read only while a
// matrix is set, and SetColorMatrix stores both.
Status ImageAttributes::Reset(ColorAdjustType type)
{
    if (Applies(type)) {
        m_key.reset();
        m_matrix.reset();
        m_remap.clear();
    }
    return Ok;
}

ARGB ImageAttributes::Apply(ARGB c) const
{
    if (m_key) {
        auto inRange = [&](int shift) {
            BYTE v = static_cast<BYTE>(c >> shift);
            // Both ends are inclusive. With red bounds 0x10 and 0x20, a red of 0x20 is in range
            // and 0x21 is not.
            return v >= static_cast<BYTE>(m_key->first >> shift) && v <= static_cast<BYTE>(m_key->second >> shift);
        };
        if (inRange(16) && inRange(8) && inRange(0))
            return 0;
    }
    for (const ColorMap& entry : m_remap) {
        // The whole value must match, alpha included. The first match ends the search, so with
        // entries A to B and B to C, A becomes B and not C.
        if (entry.oldColor.GetValue() == c) {
            c = entry.newColor.GetValue();
            break;
        }
    }
    if (m_matrix) {
        BYTE r = static_cast<BYTE>(c >> 16), g = static_cast<BYTE>(c >> 8), b = static_cast<BYTE>(c);
        if (m_matrixFlags == ColorMatrixFlagsSkipGrays && r == g && g == b)
            return c;
        // The colour is a row vector multiplied by the matrix. The constant 1 makes row 4 an
        // offset: 0.2 in m[4][0] adds 51 to red.
        float in[5] = {r / 255.0f, g / 255.0f, b / 255.0f, (c >> 24) / 255.0f, 1.0f};
        BYTE result[4];
        for (int column = 0; column < 4; ++column) {
            float v = 0;
            for (int row = 0; row < 5; ++row)
                v += in[row] * m_matrix->m[row][column];
            // Clamping comes before the cast so that a sum of 1.3 gives 255 instead of wrapping
            // round in a byte.
            result[column] = static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
        c = Color::MakeARGB(result[3], result[0], result[1], result[2]);
    }
    return c;
}

} // namespace Gdiplus
