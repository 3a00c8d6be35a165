// How DrawImage recolours the pixels it draws: a colour key (pixels whose
// red, green and blue each lie in a range become transparent), a 5 x 5
// colour matrix over (red, green, blue, alpha, 1), colour remap tables and
// the wrap mode outside the source. The key is tested on the source colour,
// then the remap tables and the matrix apply. Only the default and bitmap
// adjust types are used by DrawImage.
#pragma once

#include "Platform/GdiPlus/GdiPlusTypes.h"

#include <optional>
#include <vector>

namespace Gdiplus {

class ImageAttributes {
public:
    ImageAttributes() = default;
    ImageAttributes* Clone() const { return new ImageAttributes(*this); }

    Status SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetRemapTable(UINT mapSize, const ColorMap* map, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearRemapTable(ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE);
    Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);
    Status GetLastStatus() const { return Ok; }

    // For the drawing code.
    bool Changes() const { return m_key || m_matrix || !m_remap.empty(); }
    ARGB Apply(ARGB straight) const;
    WrapMode Wrap() const { return m_wrap; }

private:
    static bool Applies(ColorAdjustType type) { return type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap; }

    std::optional<std::pair<ARGB, ARGB>> m_key;
    std::optional<ColorMatrix> m_matrix;
    ColorMatrixFlags m_matrixFlags = ColorMatrixFlagsDefault;
    std::vector<ColorMap> m_remap;
    WrapMode m_wrap = WrapModeClamp;
};

} // namespace Gdiplus
