// Brushes: what fills a shape or a text. Colours are straight ARGB; the
// gradients and textures carry a transform from brush space to world space.
#pragma once

#include "Platform/GdiPlus/GraphicsPath.h"
#include "Platform/GdiPlus/Matrix.h"

#include <memory>
#include <vector>

struct _cairo_pattern;
struct _cairo_matrix;

namespace Gdiplus {

class Image;
class ImageAttributes;
namespace Internal {
struct ImageData;
}

class Brush {
public:
    virtual ~Brush() = default;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }
    Status GetLastStatus() const
    {
        Status status = m_lastStatus;
        m_lastStatus = Ok;
        return status;
    }

    // A new pattern in the world space of a drawing whose world-to-device
    // matrix is `worldToDevice` (used by the device-aligned hatches) and
    // whose pixel centres lie `pixelOffset` from whole world coordinates
    // (textures keep their texels on pixel centres).
    virtual _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const = 0;

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    Status Result(Status status) const
    {
        if (status != Ok)
            m_lastStatus = status;
        return status;
    }
    BrushType m_type;
    mutable Status m_lastStatus = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override { return new SolidBrush(*this); }
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);
    _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const override;

private:
    Color m_color;
};

class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor = Color());
    Brush* Clone() const override { return new HatchBrush(*this); }
    HatchStyle GetHatchStyle() const { return m_style; }
    Status GetForegroundColor(Color* color) const;
    Status GetBackgroundColor(Color* color) const;
    _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const override;

private:
    HatchStyle m_style;
    Color m_fore;
    Color m_back;
};

// Shared by the gradient and texture brushes: the brush transform.
class TransformedBrush : public Brush {
public:
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrap; }

protected:
    TransformedBrush(BrushType type, WrapMode wrap) : Brush(type), m_wrap(wrap) {}
    // Sets the pattern's matrix from the brush transform, shifted in
    // pattern space; false when the transform cannot be inverted.
    bool PlacePattern(_cairo_pattern* pattern, double shift = 0) const;
    Matrix m_transform;
    WrapMode m_wrap;
};

class LinearGradientBrush : public TransformedBrush {
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    Brush* Clone() const override { return new LinearGradientBrush(*this); }

    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetLinearColors(Color* colors) const;
    Status GetRectangle(RectF* rect) const;
    Status GetRectangle(Rect* rect) const;
    // Blend factors (0 = first colour, 1 = second) at positions 0..1.
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    INT GetBlendCount() const { return static_cast<INT>(m_factors.size()); }
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetGammaCorrection(BOOL useGammaCorrection);
    _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const override;

private:
    void SetGeometry(const RectF& rect, double angle, bool scalable);
    PointF m_start;
    PointF m_end;
    RectF m_rect;
    Color m_colors[2];
    std::vector<REAL> m_factors;
    std::vector<REAL> m_positions;
    std::vector<Color> m_presetColors;
};

// Colours spread from a centre point to the outline of a path (clamped:
// nothing outside the path).
class PathGradientBrush : public TransformedBrush {
public:
    PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode = WrapModeClamp);
    PathGradientBrush(const Point* points, INT count, WrapMode wrapMode = WrapModeClamp);
    explicit PathGradientBrush(const GraphicsPath* path);
    Brush* Clone() const override { return new PathGradientBrush(*this); }

    Status GetCenterColor(Color* color) const;
    Status SetCenterColor(const Color& color);
    Status GetCenterPoint(PointF* point) const;
    Status GetCenterPoint(Point* point) const;
    Status SetCenterPoint(const PointF& point);
    Status SetCenterPoint(const Point& point);
    INT GetPointCount() const { return m_path.GetPointCount(); }
    INT GetSurroundColorCount() const { return static_cast<INT>(m_surround.size()); }
    // One colour per outline point; fewer colours repeat the last.
    Status SetSurroundColors(const Color* colors, INT* count);
    Status GetSurroundColors(Color* colors, INT* count) const;
    Status SetFocusScales(REAL xScale, REAL yScale);
    // Colours from the outline (position 0) to the centre point (position
    // 1), positions rising from 0 to 1. The brush then paints the radial
    // gradient of the outline's bounding ellipse: a point's position is
    // where it lies between the centre point and that ellipse.
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    INT GetInterpolationColorCount() const { return static_cast<INT>(m_presetColors.size()); }
    Status GetRectangle(RectF* rect) const;
    _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const override;

private:
    void Init();
    std::vector<Color> m_presetColors;
    std::vector<REAL> m_presetPositions;
    GraphicsPath m_path;
    PointF m_center;
    Color m_centerColor{0xFFFFFFFF};
    std::vector<Color> m_surround{Color(0xFFFFFFFF)};
};

class TextureBrush : public TransformedBrush {
public:
    TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
    TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
    TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect);
    TextureBrush(Image* image, WrapMode wrapMode, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight);
    TextureBrush(Image* image, WrapMode wrapMode, INT dstX, INT dstY, INT dstWidth, INT dstHeight);
    TextureBrush(Image* image, const RectF& dstRect, const ImageAttributes* imageAttributes = nullptr);
    TextureBrush(Image* image, const Rect& dstRect, const ImageAttributes* imageAttributes = nullptr);
    Brush* Clone() const override { return new TextureBrush(*this); }
    // A copy of the brush's picture.
    Image* GetImage() const;
    _cairo_pattern* CreatePattern(const _cairo_matrix& worldToDevice, double pixelOffset) const override;

private:
    void Take(Image* image, const RectF* part, const ImageAttributes* attributes);
    std::shared_ptr<const Internal::ImageData> m_picture;
};

} // namespace Gdiplus
