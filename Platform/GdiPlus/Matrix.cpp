/*
 * Builds, combines and applies affine transforms held as six doubles in m. Translate, Scale,
 * Rotate, RotateAt, Shear and Multiply each prepare a six-element operand and pass it to Combine,
 * which picks the side to multiply on and stores the result back through Product. The integer
 * overloads round only their final results. Null pointers and singular matrices are reported as
 * InvalidParameter with the matrix left as it was.
 */
#include "Platform/GdiPlus/Matrix.h"

#include <cmath>

namespace Gdiplus {

namespace {

// a x b: the transform that applies a, then b.
void Product(const double* a, const double* b, double* out)
{
    // Worked out in a local array because Combine passes m as both a factor and the output;
    // writing straight to out would spoil elements still to be read.
    double r[6] = {
        a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
        a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5],
    };
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

} // namespace

Matrix::Matrix(const RectF& rect, const PointF* p)
{
    // A missing point array or a rectangle without area leaves the identity from the member
    // initialiser, which also avoids dividing by zero below.
    if (!p || rect.Width == 0 || rect.Height == 0)
        return;
    double sx = 1.0 / rect.Width, sy = 1.0 / rect.Height;
    // Unit square to the parallelogram, after the rectangle to the unit square.
    double toUnit[6] = {sx, 0, 0, sy, -rect.X * sx, -rect.Y * sy};
    // The edge vectors from p[0] form the rows, so (1,0) goes to p[1], (0,1) to p[2], and the
    // corner (1,1) to p[1] + p[2] - p[0].
    double toPlg[6] = {p[1].X - p[0].X, p[1].Y - p[0].Y, p[2].X - p[0].X, p[2].Y - p[0].Y, p[0].X, p[0].Y};
    Product(toUnit, toPlg, m);
}

Matrix::Matrix(const Rect& rect, const Point* p)
{
    if (!p)
        return;
    PointF points[3] = {PointF(REAL(p[0].X), REAL(p[0].Y)), PointF(REAL(p[1].X), REAL(p[1].Y)),
                        PointF(REAL(p[2].X), REAL(p[2].Y))};
    *this = Matrix(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), points);
}

Status Matrix::GetElements(REAL* elements) const
{
    if (!elements)
        return InvalidParameter;
    for (int i = 0; i < 6; ++i)
        elements[i] = static_cast<REAL>(m[i]);
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    *this = Matrix(m11, m12, m21, m22, dx, dy);
    return Ok;
}

Status Matrix::Reset()
{
    *this = Matrix();
    return Ok;
}

// With m scaling by 2, translating by 10 sends x = 1 to 22 when prepended (1 + 10, then doubled)
// but to 12 when appended. Any order other than MatrixOrderPrepend appends.
void Matrix::Combine(const double* other, MatrixOrder order)
{
    if (order == MatrixOrderPrepend)
        Product(other, m, m);
    else
        Product(m, other, m);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return InvalidParameter;
    // The factor is copied first, so a matrix may be multiplied by itself.
    double other[6];
    for (int i = 0; i < 6; ++i)
        other[i] = matrix->m[i];
    Combine(other, order);
    return Ok;
}

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order)
{
    double t[6] = {1, 0, 0, 1, offsetX, offsetY};
    Combine(t, order);
    return Ok;
}

Status Matrix::Scale(REAL scaleX, REAL scaleY, MatrixOrder order)
{
    double s[6] = {scaleX, 0, 0, scaleY, 0, 0};
    Combine(s, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    double radians = angle * M_PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    // Quarter turns are exact, so that turned pictures land on whole pixels.
    if (std::fmod(static_cast<double>(angle), 90.0) == 0) {
        // Without rounding, the cosine of 90 degrees comes out near 6e-17 instead of 0.
        c = std::round(c);
        s = std::round(s);
    }
    double r[6] = {c, s, -s, c, 0, 0};
    Combine(r, order);
    return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    // Each step is prepended, so they apply from the last to the first: centre to origin, turn,
    // and back. With centre (10,0) and 90 degrees, (11,0) becomes (1,0), (0,1), then (10,1).
    Matrix around;
    around.Translate(center.X, center.Y);
    around.Rotate(angle);
    around.Translate(-center.X, -center.Y);
    Combine(around.m, order);
    return Ok;
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    // Gives x' = x + shearX * y and y' = shearY * x + y.
    double s[6] = {1, shearY, shearX, 1, 0, 0};
    Combine(s, order);
    return Ok;
}

Status Matrix::Invert()
{
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0 || !std::isfinite(det))
        return InvalidParameter;
    double r[6] = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, 0, 0};
    // The offset is run back through the inverted 2 x 2 part, so r[0] to r[3] must be ready. Scale
    // 2 with offset 10 inverts to scale 0.5 with offset -5.
    r[4] = -(m[4] * r[0] + m[5] * r[2]);
    r[5] = -(m[4] * r[1] + m[5] * r[3]);
    for (int i = 0; i < 6; ++i)
        m[i] = r[i];
    return Ok;
}

Status Matrix::TransformPoints(PointF* points, INT count) const
{
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are saved first, since X is overwritten before Y is computed.
        double x = points[i].X, y = points[i].Y;
        points[i].X = static_cast<REAL>(m[0] * x + m[2] * y + m[4]);
        points[i].Y = static_cast<REAL>(m[1] * x + m[3] * y + m[5]);
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* points, INT count) const
{
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        double x = points[i].X, y = points[i].Y;
        // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        points[i].X = static_cast<INT>(std::lround(m[0] * x + m[2] * y + m[4]));
        points[i].Y = static_cast<INT>(std::lround(m[1] * x + m[3] * y + m[5]));
    }
    return Ok;
}

// Leaves out m[4] and m[5], so distances and directions scale and turn but do not shift.
Status Matrix::TransformVectors(PointF* points, INT count) const
{
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        double x = points[i].X, y = points[i].Y;
        points[i].X = static_cast<REAL>(m[0] * x + m[2] * y);
        points[i].Y = static_cast<REAL>(m[1] * x + m[3] * y);
    }
    return Ok;
}

Status Matrix::TransformVectors(Point* points, INT count) const
{
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        double x = points[i].X, y = points[i].Y;
        points[i].X = static_cast<INT>(std::lround(m[0] * x + m[2] * y));
        points[i].Y = static_cast<INT>(std::lround(m[1] * x + m[3] * y));
    }
    return Ok;
}

// The same test as in Invert, so the two agree on which matrices can be inverted.
BOOL Matrix::IsInvertible() const
{
    double det = m[0] * m[3] - m[1] * m[2];
    return det != 0 && std::isfinite(det);
}

BOOL Matrix::IsIdentity() const { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0; }

// Compares exactly, without a tolerance; a NaN element makes a matrix unequal even to itself.
BOOL Matrix::Equals(const Matrix* matrix) const
{
    if (!matrix)
        return FALSE;
    for (int i = 0; i < 6; ++i)
        if (m[i] != matrix->m[i])
            return FALSE;
    return TRUE;
}

} // namespace Gdiplus
