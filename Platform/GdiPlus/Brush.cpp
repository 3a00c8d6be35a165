/*
 * Turns GDI+ brushes into cairo patterns: a brush stores its colours, points or picture, and
 * CreatePattern builds a new pattern from that state, which the caller then owns. Constructors
 * cannot return a status, so they record bad arguments in m_lastStatus. Gradients and textures
 * also carry a transform and a wrap mode. A cairo pattern matrix maps user space to pattern space,
 * the opposite direction to a brush transform, so it is inverted before it is set. Hatches ignore
 * such placement and stay fixed to the device.
 */
#include "Platform/GdiPlus/Brush.h"

#include "Platform/GdiPlus/Image.h"
#include "Platform/GdiPlus/ImageAttributes.h"
#include "Platform/GdiPlus/Render.h"

#include <cmath>

namespace Gdiplus {

namespace {

void AddStop(cairo_pattern_t* pattern, double offset, const Color& c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                      c.GetA() / 255.0);
}

Color Lerp(const Color& a, const Color& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The bytes are promoted to int before the subtraction, so a falling channel works: from 200
    // to 100 at t = 0.25 gives 175. The clamp on t keeps the result within 0..255.
    auto mix = [t](BYTE x, BYTE y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
    return Color(mix(a.GetA(), b.GetA()), mix(a.GetR(), b.GetR()), mix(a.GetG(), b.GetG()), mix(a.GetB(), b.GetB()));
}

cairo_extend_t ExtendOf(WrapMode wrap)
{
    // cairo has one extend mode for both axes, so the three flip modes share REFLECT. Clamp falls
    // to the default, NONE, which paints nothing outside the pattern; the linear gradient
    // overrides that for itself.
    switch (wrap) {
    case WrapModeTile:
        return CAIRO_EXTEND_REPEAT;
    case WrapModeTileFlipX:
    case WrapModeTileFlipY:
    case WrapModeTileFlipXY:
        return CAIRO_EXTEND_REFLECT;
    default:
        return CAIRO_EXTEND_NONE;
    }
}

// Whether pixel (x, y) of a hatch's 8 x 8 cell shows the foreground. The
// density styles use an ordered 8 x 8 threshold matrix; styles without a
// pattern of their own show a 50 percent pattern.
bool HatchBit(HatchStyle style, int x, int y)
{
    static const int kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // The matrix holds each value from 0 to 63 once, so the threshold is also the number of
    // foreground pixels: 25 percent gives 25 * 64 / 100 = 16 of 64. The division rounds down, so 5
    // percent gives 3. x and y must lie in 0..7.
    auto density = [&](int percent) { return kBayer[y][x] < percent * 64 / 100; };
    // `down` is constant along lines falling to the right, `up` along lines rising to the right. x
    // - y can be negative and so can its remainder, hence the added 8: x = 2, y = 5 gives -3 and
    // then 5. Both repeat every 8 pixels, so the diagonals join up where cells meet.
    int down = ((x - y) % 8 + 8) % 8, up = (x + y) % 8;
    switch (style) {
    case HatchStyleHorizontal: return y == 0;
    case HatchStyleVertical: return x == 0;
    case HatchStyleForwardDiagonal: return down == 0;
    case HatchStyleBackwardDiagonal: return up == 7;
    case HatchStyleCross: return x == 0 || y == 0;
    case HatchStyleDiagonalCross: return down == 0 || up == 7;
    case HatchStyle05Percent: return density(5);
    case HatchStyle10Percent: return density(10);
    case HatchStyle20Percent: return density(20);
    case HatchStyle25Percent: return density(25);
    case HatchStyle30Percent: return density(30);
    case HatchStyle40Percent: return density(40);
    case HatchStyle50Percent: return density(50);
    case HatchStyle60Percent: return density(60);
    case HatchStyle70Percent: return density(70);
    case HatchStyle75Percent: return density(75);
    case HatchStyle80Percent: return density(80);
    case HatchStyle90Percent: return density(90);
    case HatchStyleLightDownwardDiagonal: return down % 4 == 0;
    case HatchStyleLightUpwardDiagonal: return up % 4 == 3;
    // Two of every four diagonals are on, which covers half the cell; the light styles above take
    // one of four.
    case HatchStyleDarkDownwardDiagonal: return down % 4 < 2;
    case HatchStyleDarkUpwardDiagonal: return up % 4 >= 2;
    case HatchStyleWideDownwardDiagonal: return down < 3;
    case HatchStyleWideUpwardDiagonal: return up >= 5;
    case HatchStyleLightVertical: return x % 4 == 0;
    case HatchStyleLightHorizontal: return y % 4 == 0;
    case HatchStyleNarrowVertical: return x % 2 == 0;
    case HatchStyleNarrowHorizontal: return y % 2 == 0;
    case HatchStyleDarkVertical: return x % 4 < 2;
    case HatchStyleDarkHorizontal: return y % 4 < 2;
    case HatchStyleDashedDownwardDiagonal: return down == 0 && y < 4;
    case HatchStyleDashedUpwardDiagonal: return up == 7 && y < 4;
    // The second dash lies half a cell down and half a cell across from the first, which staggers
    // the rows once the cell repeats.
    case HatchStyleDashedHorizontal: return (y == 0 && x < 4) || (y == 4 && x >= 4);
    case HatchStyleDashedVertical: return (x == 0 && y < 4) || (x == 4 && y >= 4);
    case HatchStyleSmallGrid: return x % 4 == 0 || y % 4 == 0;
    case HatchStyleSmallCheckerBoard: return ((x / 2) + (y / 2)) % 2 == 0;
    case HatchStyleLargeCheckerBoard: return ((x / 4) + (y / 4)) % 2 == 0;
    case HatchStyleDottedGrid: return (x % 4 == 0 && y % 2 == 0) || (y % 4 == 0 && x % 2 == 0);
    // Courses are four rows high. The upright joint is at column 0 in the upper course and at
    // column 4 in the lower one, which gives the brick bond.
    case HatchStyleHorizontalBrick: return y % 4 == 0 || (x == (y < 4 ? 0 : 4));
    case HatchStyleDiagonalBrick: return up == 7 || (down == 0 && x < 4);
    case HatchStyleOutlinedDiamond: return down == 0 || up == 7;
    case HatchStyleSolidDiamond: return std::abs(x - 3) + std::abs(y - 3) <= 3;
    default: return density(50);
    }
}

} // namespace

// ------------------------------------------------------------------- solid

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return Result(InvalidParameter);
    *color = m_color;
    return Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    m_color = color;
    return Ok;
}

cairo_pattern_t* SolidBrush::CreatePattern(const cairo_matrix_t&, double) const
{
    return cairo_pattern_create_rgba(m_color.GetR() / 255.0, m_color.GetG() / 255.0, m_color.GetB() / 255.0,
                                     m_color.GetA() / 255.0);
}

// ------------------------------------------------------------------- hatch

HatchBrush::HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor)
    : Brush(BrushTypeHatchFill), m_style(hatchStyle), m_fore(foreColor), m_back(backColor)
{
    // The style is kept even when it is out of range; HatchBit then falls to its 50 percent
    // default, so CreatePattern still has something to draw.
    if (hatchStyle < HatchStyleMin || hatchStyle > HatchStyleMax)
        m_lastStatus = InvalidParameter;
}

Status HatchBrush::GetForegroundColor(Color* color) const
{
    if (!color)
        return Result(InvalidParameter);
    *color = m_fore;
    return Ok;
}

Status HatchBrush::GetBackgroundColor(Color* color) const
{
    if (!color)
        return Result(InvalidParameter);
    *color = m_back;
    return Ok;
}

cairo_pattern_t* HatchBrush::CreatePattern(const cairo_matrix_t& worldToDevice, double) const
{
    // The cell repeats from the device origin whatever the world transform.
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or it
    // may go on using stale contents. ARGB32 pixels are premultiplied, hence the converted
    // colours, and rows must be stepped by cairo's own stride.
    cairo_surface_flush(cell);
    BYTE* data = cairo_image_surface_get_data(cell);
    int stride = cairo_image_surface_get_stride(cell);
    ARGB fore = Internal::Premultiply(m_fore.GetValue()), back = Internal::Premultiply(m_back.GetValue());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = HatchBit(m_style, x, y) ? fore : back;
    cairo_surface_mark_dirty(cell);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
    // The pattern holds its own reference to the surface, so this drops just the local one.
    cairo_surface_destroy(cell);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // With the world-to-device matrix as pattern matrix, pattern coordinates are device pixels.
    // Under a world scale of 2, user x = 4 is device pixel 8, which is column 0 of the next cell,
    // so the hatch keeps its size when the drawing is scaled.
    cairo_pattern_set_matrix(pattern, &worldToDevice);
    return pattern;
}

// --------------------------------------------------------- brush transform

Status TransformedBrush::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return Result(InvalidParameter);
    m_transform = *matrix;
    return Ok;
}

Status TransformedBrush::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return Result(InvalidParameter);
    *matrix = m_transform;
    return Ok;
}

Status TransformedBrush::ResetTransform() { return m_transform.Reset(); }
Status TransformedBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    return Result(m_transform.Multiply(matrix, order));
}
Status TransformedBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_transform.Translate(dx, dy, order);
}
Status TransformedBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return m_transform.Scale(sx, sy, order); }
Status TransformedBrush::RotateTransform(REAL angle, MatrixOrder order) { return m_transform.Rotate(angle, order); }

Status TransformedBrush::SetWrapMode(WrapMode wrapMode)
{
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
        return Result(InvalidParameter);
    m_wrap = wrapMode;
    return Ok;
}

// Sets the inverse of the brush transform as the pattern's matrix: with a brush scaled by 2, user
// x = 20 reads pattern x = 10. The shift is appended, so it applies after the inverse and counts
// in pattern units. A transform without an inverse returns false and leaves the pattern's matrix
// as it was.
bool TransformedBrush::PlacePattern(cairo_pattern_t* pattern, double shift) const
{
    Matrix inverse = m_transform;
    if (inverse.Invert() != Ok)
        return false;
    inverse.Translate(REAL(shift), REAL(shift), MatrixOrderAppend);
    cairo_matrix_t m = Internal::ToCairo(inverse);
    cairo_pattern_set_matrix(pattern, &m);
    return true;
}

// ---------------------------------------------------------- linear gradient

LinearGradientBrush::LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1,
                                         const Color& color2)
    : TransformedBrush(BrushTypeLinearGradient, WrapModeTile), m_start(point1), m_end(point2), m_colors{color1, color2}
{
    // GetRectangle reports this box. It has no width or no height when the points lie on a
    // vertical or horizontal line, which is allowed here.
    m_rect = RectF(std::min(point1.X, point2.X), std::min(point1.Y, point2.Y), std::fabs(point2.X - point1.X),
                   std::fabs(point2.Y - point1.Y));
    if (point1.Equals(point2))
        m_lastStatus = OutOfMemory; // what GDI+ reports for a gradient of no length
}

LinearGradientBrush::LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1,
                                         const Color& color2)
    : LinearGradientBrush(PointF(REAL(point1.X), REAL(point1.Y)), PointF(REAL(point2.X), REAL(point2.Y)), color1,
                          color2)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2,
                                         LinearGradientMode mode)
    : TransformedBrush(BrushTypeLinearGradient, WrapModeTile), m_colors{color1, color2}
{
    static const double kAngles[4] = {0, 90, 45, 135};
    if (mode < LinearGradientModeHorizontal || mode > LinearGradientModeBackwardDiagonal) {
        m_lastStatus = InvalidParameter;
        // The mode is replaced before it indexes the table, so a bad value cannot read outside the
        // four angles, and the brush still gets end points.
        mode = LinearGradientModeHorizontal;
    }
    SetGeometry(rect, kAngles[mode], true);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2,
                                         LinearGradientMode mode)
    : LinearGradientBrush(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), color1, color2, mode)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                                         BOOL isAngleScalable)
    : TransformedBrush(BrushTypeLinearGradient, WrapModeTile), m_colors{color1, color2}
{
    SetGeometry(rect, angle, isAngleScalable != FALSE);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                                         BOOL isAngleScalable)
    : LinearGradientBrush(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), color1, color2,
                          angle, isAngleScalable)
{
}

// The gradient runs along the angle's direction; the first colour lies on
// the line through the corner that comes first along it, the second on the
// line through the opposite corner. A scalable angle is taken in the
// rectangle's own proportions (45 degrees runs corner to corner).
void LinearGradientBrush::SetGeometry(const RectF& rect, double angle, bool scalable)
{
    m_rect = rect;
    // Stops before the divisions by width and height below. Both ends collapse onto the
    // rectangle's corner.
    if (rect.Width <= 0 || rect.Height <= 0) {
        m_lastStatus = OutOfMemory;
        m_start = m_end = PointF(rect.X, rect.Y);
        return;
    }
    double radians = angle * M_PI / 180.0;
    double ux = std::cos(radians), uy = std::sin(radians);
    // A 200 x 100 rectangle at 45 degrees turns (0.707, 0.707) into (0.447, 0.894). The ends come
    // out at (60, -30) and (140, 130), and the halfway line passes through the two remaining
    // corners. Without scaling the direction stays as it is and the ends are (25, -25) and (175,
    // 125).
    if (scalable) {
        // Isolines at the angle in the unit square, mapped onto the rectangle:
        // the direction perpendicular to them scales inversely.
        double dx = ux / rect.Width, dy = uy / rect.Height;
        double length = std::hypot(dx, dy);
        ux = dx / length;
        uy = dy / length;
    }
    // The cosine of 90 degrees is about 6e-17, not 0. Snapping it gives a vertical gradient two
    // ends with the same X.
    if (std::fabs(ux) < 1e-12)
        ux = 0;
    if (std::fabs(uy) < 1e-12)
        uy = 0;
    double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
    // Half the rectangle's extent along the direction. The absolute values make it hold for
    // directions that point left or up, so start and end lie on the lines through the extreme
    // corners.
    double half = (std::fabs(ux) * rect.Width + std::fabs(uy) * rect.Height) / 2.0;
    m_start = PointF(REAL(cx - ux * half), REAL(cy - uy * half));
    m_end = PointF(REAL(cx + ux * half), REAL(cy + uy * half));
}

Status LinearGradientBrush::SetLinearColors(const Color& color1, const Color& color2)
{
    m_colors[0] = color1;
    m_colors[1] = color2;
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors)
        return Result(InvalidParameter);
    colors[0] = m_colors[0];
    colors[1] = m_colors[1];
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect)
        return Result(InvalidParameter);
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::GetRectangle(Rect* rect) const
{
    if (!rect)
        return Result(InvalidParameter);
    *rect = Rect(static_cast<INT>(m_rect.X), static_cast<INT>(m_rect.Y), static_cast<INT>(m_rect.Width),
                 static_cast<INT>(m_rect.Height));
    return Ok;
}

Status LinearGradientBrush::SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count)
{
    if (!blendFactors || !blendPositions || count < 1)
        return Result(InvalidParameter);
    m_factors.assign(blendFactors, blendFactors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    // Blend factors and preset colours exclude each other. Both use m_positions, so filling one
    // list empties the other; otherwise CreatePattern, which looks at the preset colours first,
    // would pair old colours with new positions.
    m_presetColors.clear();
    return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count)
{
    if (!presetColors || !blendPositions || count < 2)
        return Result(InvalidParameter);
    m_presetColors.assign(presetColors, presetColors + count);
    m_positions.assign(blendPositions, blendPositions + count);
    m_factors.clear();
    return Ok;
}

Status LinearGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    if (focus < 0 || focus > 1 || scale < 0 || scale > 1)
        return Result(InvalidParameter);
    // The mix rises from the first colour to `scale` parts of the second at the focus and falls
    // back. Focus 0.3 and scale 0.8 give factors 0, 0.8, 0 at 0, 0.3, 1. A focus of 0 or 1 puts
    // two stops in one place, which makes a hard edge.
    REAL factors[3] = {0, scale, 0}, positions[3] = {0, focus, 1};
    return SetBlend(factors, positions, 3);
}

Status LinearGradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    if (focus < 0 || focus > 1 || scale < 0 || scale > 1)
        return Result(InvalidParameter);
    // A normal curve on each side of the focus, sampled.
    std::vector<REAL> factors, positions;
    const int steps = 16;
    // Takes 33 samples, 16 steps on each side, with the peak at i = 16. `side` runs from 1 at an
    // end to 0 at the focus. With focus 0.5 and scale 1, i = 8 lies at 0.25 with side 0.5 and
    // factor exp(-1) = 0.37.
    for (int i = 0; i <= 2 * steps; ++i) {
        double p = i <= steps ? focus * i / steps : focus + (1 - focus) * (i - steps) / steps;
        double side = i <= steps ? (steps - i) / double(steps) : (i - steps) / double(steps);
        positions.push_back(static_cast<REAL>(p));
        factors.push_back(static_cast<REAL>(scale * std::exp(-side * side * 4.0)));
    }
    return SetBlend(factors.data(), positions.data(), static_cast<INT>(factors.size()));
}

Status LinearGradientBrush::SetGammaCorrection(BOOL) { return Ok; }

cairo_pattern_t* LinearGradientBrush::CreatePattern(const cairo_matrix_t&, double) const
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(m_start.X, m_start.Y, m_end.X, m_end.Y);
    // Preset colours win over blend factors, and with neither the gradient runs straight between
    // the two colours. A factor is the share of the second colour: 0 gives the first, 1 the
    // second, and Lerp clamps values beyond.
    if (!m_presetColors.empty()) {
        for (size_t i = 0; i < m_presetColors.size(); ++i)
            AddStop(pattern, m_positions[i], m_presetColors[i]);
    } else if (!m_factors.empty()) {
        for (size_t i = 0; i < m_factors.size(); ++i)
            AddStop(pattern, m_positions[i], Lerp(m_colors[0], m_colors[1], m_factors[i]));
    } else {
        AddStop(pattern, 0, m_colors[0]);
        AddStop(pattern, 1, m_colors[1]);
    }
    // PAD carries the end colours on past both ends. ExtendOf would give NONE for clamp, which
    // leaves the area beyond them unpainted.
    cairo_pattern_set_extend(pattern, m_wrap == WrapModeClamp ? CAIRO_EXTEND_PAD : ExtendOf(m_wrap));
    PlacePattern(pattern);
    return pattern;
}

// ------------------------------------------------------------ path gradient

PathGradientBrush::PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode)
    : TransformedBrush(BrushTypePathGradient, wrapMode)
{
    // A brush that fails here keeps an empty path and skips Init, so no centre is computed for it.
    if (!points || count < 2) {
        m_lastStatus = OutOfMemory;
        return;
    }
    m_path.AddPolygon(points, count);
    Init();
}

PathGradientBrush::PathGradientBrush(const Point* points, INT count, WrapMode wrapMode)
    : TransformedBrush(BrushTypePathGradient, wrapMode)
{
    if (!points || count < 2) {
        m_lastStatus = OutOfMemory;
        return;
    }
    m_path.AddPolygon(points, count);
    Init();
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path) : TransformedBrush(BrushTypePathGradient, WrapModeClamp)
{
    if (!path || path->GetPointCount() < 2) {
        m_lastStatus = OutOfMemory;
        return;
    }
    m_path = *path;
    m_path.CloseAllFigures();
    Init();
}

// The centre starts at the centroid of the outline's area.
void PathGradientBrush::Init()
{
    // Works on a flattened copy, because the stored path must keep its curves and its point count:
    // surround colours are matched to the original points.
    GraphicsPath flat(m_path);
    flat.Flatten();
    const auto& p = flat.Points();
    double area = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointF& a = p[i];
        const PointF& b = p[(i + 1) % p.size()];
        // The shoelace sum: `area` ends as twice the signed area, so the divisor is 3 * area, not
        // 6. For a square from 0 to 10, area = 200 and cx = 3000, giving 3000 / 600 = 5. The sign
        // of the winding cancels out.
        double cross = double(a.X) * b.Y - double(b.X) * a.Y;
        area += cross;
        cx += (a.X + b.X) * cross;
        cy += (a.Y + b.Y) * cross;
        sx += a.X;
        sy += a.Y;
    }
    // An outline without area, such as a straight line, would divide by zero, so its centre is the
    // mean of the points.
    if (std::fabs(area) > 1e-9)
        m_center = PointF(REAL(cx / (3 * area)), REAL(cy / (3 * area)));
    else if (!p.empty())
        m_center = PointF(REAL(sx / p.size()), REAL(sy / p.size()));
}

Status PathGradientBrush::GetCenterColor(Color* color) const
{
    if (!color)
        return Result(InvalidParameter);
    *color = m_centerColor;
    return Ok;
}

Status PathGradientBrush::SetCenterColor(const Color& color)
{
    m_centerColor = color;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const
{
    if (!point)
        return Result(InvalidParameter);
    *point = m_center;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(Point* point) const
{
    if (!point)
        return Result(InvalidParameter);
    *point = Point(static_cast<INT>(std::lround(m_center.X)), static_cast<INT>(std::lround(m_center.Y)));
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& point)
{
    m_center = point;
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const Point& point)
{
    m_center = PointF(REAL(point.X), REAL(point.Y));
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count)
{
    // Fewer colours than points are allowed: CreatePattern repeats the last one for the remaining
    // points. At least one is required because that lookup cannot work on an empty list.
    if (!colors || !count || *count < 1 || *count > GetPointCount())
        return Result(InvalidParameter);
    m_surround.assign(colors, colors + *count);
    return Ok;
}

Status PathGradientBrush::GetSurroundColors(Color* colors, INT* count) const
{
    // `count` is the room in `colors` on entry and the number written on return; too little room
    // fails without writing.
    if (!colors || !count || *count < static_cast<INT>(m_surround.size()))
        return Result(InvalidParameter);
    std::copy(m_surround.begin(), m_surround.end(), colors);
    *count = static_cast<INT>(m_surround.size());
    return Ok;
}

Status PathGradientBrush::SetFocusScales(REAL, REAL) { return Ok; }

Status PathGradientBrush::GetRectangle(RectF* rect) const { return Result(m_path.GetBounds(rect)); }

Status PathGradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count)
{
    // Positions must start at exactly 0, end at exactly 1 and not fall in between. CreatePattern
    // relies on this to get stops that span the whole radius in rising order.
    if (!presetColors || !blendPositions || count < 2 || blendPositions[0] != 0 || blendPositions[count - 1] != 1)
        return Result(InvalidParameter);
    for (INT i = 1; i < count; ++i)
        if (blendPositions[i] < blendPositions[i - 1])
            return Result(InvalidParameter);
    m_presetColors.assign(presetColors, presetColors + count);
    m_presetPositions.assign(blendPositions, blendPositions + count);
    return Ok;
}

cairo_pattern_t* PathGradientBrush::CreatePattern(const cairo_matrix_t&, double) const
{
    RectF bounds;
    // Preset colours are drawn as a radial gradient over the ellipse that fills the path's
    // bounding box, not along the outline itself. A box with no width or height would divide by
    // zero, so it goes to the mesh below.
    if (!m_presetColors.empty() && m_path.GetBounds(&bounds) == Ok && bounds.Width > 0 && bounds.Height > 0) {
        // In the space where the bounding ellipse is the unit circle: from the
        // centre point (radius 0) out to the circle (radius 1).
        const double rx = bounds.Width / 2.0, ry = bounds.Height / 2.0;
        const double ex = bounds.X + rx, ey = bounds.Y + ry;
        cairo_pattern_t* radial =
            cairo_pattern_create_radial((m_center.X - ex) / rx, (m_center.Y - ey) / ry, 0, 0, 0, 1);
        // Position 0 is the outline and 1 the centre, while cairo's offsets run outwards from the
        // centre, hence 1 - position. Going backwards adds the stops by rising offset, so colours
        // that share a position keep their proper sides.
        for (size_t i = m_presetColors.size(); i-- > 0;) {
            const Color& c = m_presetColors[i];
            cairo_pattern_add_color_stop_rgba(radial, 1.0 - m_presetPositions[i], c.GetR() / 255.0, c.GetG() / 255.0,
                                              c.GetB() / 255.0, c.GetA() / 255.0);
        }
        // Carries the outline's colour into the parts of the path that lie outside the ellipse,
        // such as a rectangle's corners.
        cairo_pattern_set_extend(radial, CAIRO_EXTEND_PAD);
        Matrix toUnit = m_transform;
        if (toUnit.Invert() == Ok) {
            // After the brush transform is undone, the ellipse's centre moves to the origin and
            // its radii shrink to 1. For a box of 200 x 100 at (0, 0), the point (200, 50) becomes
            // (100, 0) and then (1, 0). Scaling before the translation would use the wrong offset.
            toUnit.Translate(REAL(-ex), REAL(-ey), MatrixOrderAppend);
            toUnit.Scale(REAL(1 / rx), REAL(1 / ry), MatrixOrderAppend);
            cairo_matrix_t m = Internal::ToCairo(toUnit);
            cairo_pattern_set_matrix(radial, &m);
        }
        return radial;
    }
    // Triangles from the centre to each edge of the flattened outline, the
    // colours running from the centre colour to those of the edge's ends.
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    const auto& points = m_path.Points();
    const auto& types = m_path.Types();
    // The index counts points over the whole path, not within a figure. The list must not be
    // empty, as size() - 1 would then wrap round.
    auto surroundOf = [&](size_t index) { return m_surround[std::min(index, m_surround.size() - 1)]; };
    auto setColor = [&](unsigned corner, const Color& c) {
        cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                                 c.GetA() / 255.0);
    };
    size_t figureStart = 0;
    while (figureStart < points.size()) {
        size_t figureEnd = figureStart + 1;
        // The mask strips flags such as the closing bit, which share the type byte and would break
        // a plain comparison.
        while (figureEnd < points.size() && (types[figureEnd] & PathPointTypePathTypeMask) != PathPointTypeStart)
            ++figureEnd;
        // Flatten the figure, remembering which outline point each vertex follows.
        std::vector<PointF> outline;
        std::vector<size_t> owner;
        for (size_t i = figureStart; i < figureEnd; ++i) {
            // A curve takes three points, two controls and an end, and starts at the last vertex.
            // Its flattened vertices all belong to the end point i + 2, so they take that point's
            // colour. k starts at 1 because the curve's start is in the outline already.
            if ((types[i] & PathPointTypePathTypeMask) == PathPointTypeBezier && i + 2 < figureEnd && !outline.empty()) {
                GraphicsPath curve;
                curve.AddBezier(outline.back(), points[i], points[i + 1], points[i + 2]);
                curve.Flatten();
                const auto& flat = curve.Points();
                for (size_t k = 1; k < flat.size(); ++k) {
                    outline.push_back(flat[k]);
                    owner.push_back(i + 2);
                }
                i += 2;
                continue;
            }
            outline.push_back(points[i]);
            owner.push_back(i);
        }
        size_t n = outline.size();
        // The modulo joins the last vertex to the first, so open figures are filled as if closed.
        // A figure of one point adds no patch.
        for (size_t i = 0; n >= 2 && i < n; ++i) {
            size_t j = (i + 1) % n;
            cairo_mesh_pattern_begin_patch(mesh);
            // A mesh patch has four sides, so the triangle is given as a quadrilateral whose first
            // and last corners both sit on the centre. Corners 0 to 3 follow the order of these
            // calls, which is why 0 and 3 get the centre colour.
            cairo_mesh_pattern_move_to(mesh, m_center.X, m_center.Y);
            cairo_mesh_pattern_line_to(mesh, outline[i].X, outline[i].Y);
            cairo_mesh_pattern_line_to(mesh, outline[j].X, outline[j].Y);
            cairo_mesh_pattern_line_to(mesh, m_center.X, m_center.Y);
            setColor(0, m_centerColor);
            setColor(1, surroundOf(owner[i]));
            setColor(2, surroundOf(owner[j]));
            setColor(3, m_centerColor);
            cairo_mesh_pattern_end_patch(mesh);
        }
        figureStart = figureEnd;
    }
    PlacePattern(mesh);
    return mesh;
}

// ----------------------------------------------------------------- texture

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : TransformedBrush(BrushTypeTextureFill, wrapMode)
{
    // Without a part the whole picture tiles.
    Take(image, nullptr, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect)
    : TransformedBrush(BrushTypeTextureFill, wrapMode)
{
    Take(image, &dstRect, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect)
    : TextureBrush(image, wrapMode, RectF(REAL(dstRect.X), REAL(dstRect.Y), REAL(dstRect.Width), REAL(dstRect.Height)))
{
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight)
    : TextureBrush(image, wrapMode, RectF(dstX, dstY, dstWidth, dstHeight))
{
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, INT dstX, INT dstY, INT dstWidth, INT dstHeight)
    : TextureBrush(image, wrapMode, Rect(dstX, dstY, dstWidth, dstHeight))
{
}

TextureBrush::TextureBrush(Image* image, const RectF& dstRect, const ImageAttributes* imageAttributes)
    : TransformedBrush(BrushTypeTextureFill, WrapModeTile)
{
    Take(image, &dstRect, imageAttributes);
}

TextureBrush::TextureBrush(Image* image, const Rect& dstRect, const ImageAttributes* imageAttributes)
    : TextureBrush(image, RectF(REAL(dstRect.X), REAL(dstRect.Y), REAL(dstRect.Width), REAL(dstRect.Height)),
                   imageAttributes)
{
}

// Keeps a 32bppARGB copy of the used part of the picture (the dstRect of
// GDI+'s texture brushes names the part of the image that tiles).
void TextureBrush::Take(Image* image, const RectF* part, const ImageAttributes* attributes)
{
    Internal::ImageData* data = Internal::ImageDataOf(image);
    if (!data || data->width == 0) {
        m_lastStatus = InvalidParameter;
        return;
    }
    Rect area(0, 0, static_cast<INT>(data->width), static_cast<INT>(data->height));
    if (part) {
        // The casts drop fractions, and the intersection then trims the part to the picture: 50
        // wide at x = 80 of a picture 100 wide leaves 20. A part wholly outside fails.
        Rect wanted(static_cast<INT>(part->X), static_cast<INT>(part->Y), static_cast<INT>(part->Width),
                    static_cast<INT>(part->Height));
        if (!Rect::Intersect(area, area, wanted)) {
            m_lastStatus = OutOfMemory;
            return;
        }
    }
    auto copy = std::make_shared<Internal::ImageData>();
    if (!copy->Allocate(area.Width, area.Height, PixelFormat32bppARGB)) {
        m_lastStatus = OutOfMemory;
        return;
    }
    std::vector<ARGB> row(area.Width);
    for (INT y = 0; y < area.Height; ++y) {
        Internal::RowToArgb(data->format, data->Row(area.Y + y), area.X, area.Width, data->palette, row.data());
        // The attributes are applied once, here, so the stored pixels already carry them and
        // CreatePattern has no need of the attributes.
        if (attributes && attributes->Changes())
            for (ARGB& c : row)
                c = attributes->Apply(c);
        Internal::RowFromArgb(PixelFormat32bppARGB, copy->Row(y), 0, area.Width, copy->palette, row.data());
    }
    // Set last, so a failure above leaves m_picture null. GetImage then returns null and
    // CreatePattern a transparent pattern.
    m_picture = copy;
}

Image* TextureBrush::GetImage() const
{
    if (!m_picture)
        return nullptr;
    // The caller gets a bitmap built from a copy: the trimmed ARGB picture with the attributes
    // applied, not the image passed to the constructor.
    return Internal::NewBitmap(m_picture->Copy());
}

cairo_pattern_t* TextureBrush::CreatePattern(const cairo_matrix_t&, double pixelOffset) const
{
    if (!m_picture)
        return cairo_pattern_create_rgba(0, 0, 0, 0);
    Rect whole(0, 0, static_cast<INT>(m_picture->width), static_cast<INT>(m_picture->height));
    Internal::SurfacePtr surface = Internal::PremultipliedSurface(*m_picture, whole, nullptr);
    if (!surface)
        return cairo_pattern_create_rgba(0, 0, 0, 0);
    // The pattern keeps its own reference to the surface, so it outlives the SurfacePtr that is
    // released on return.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_pattern_set_extend(pattern, ExtendOf(m_wrap));
    // pixelOffset shifts the lookup in the picture's own pixels, after the brush transform is
    // undone, so a scaled brush does not scale the shift.
    PlacePattern(pattern, pixelOffset);
    return pattern;
}

} // namespace Gdiplus
