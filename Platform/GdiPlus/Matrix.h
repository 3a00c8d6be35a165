// 3 x 2 affine matrices of world transforms, brush transforms and path
// transforms. Points are row vectors: x' = m11 x + m21 y + dx,
// y' = m12 x + m22 y + dy. Prepending an operation makes it apply first.
#pragma once

#include "Platform/GdiPlus/GdiPlusTypes.h"

namespace Gdiplus {

class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m{m11, m12, m21, m22, dx, dy} {}
    // The matrix that maps the rectangle onto the parallelogram of three
    // points (upper-left, upper-right, lower-left).
    Matrix(const RectF& rect, const PointF* dstplg);
    Matrix(const Rect& rect, const Point* dstplg);

    Matrix* Clone() const { return new Matrix(*this); }
    Status GetElements(REAL* elements) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    REAL OffsetX() const { return static_cast<REAL>(m[4]); }
    REAL OffsetY() const { return static_cast<REAL>(m[5]); }

    Status Reset();
    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
    // Positive angles (degrees) turn clockwise on the screen.
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();

    Status TransformPoints(PointF* points, INT count = 1) const;
    Status TransformPoints(Point* points, INT count = 1) const;
    Status TransformVectors(PointF* points, INT count = 1) const;
    Status TransformVectors(Point* points, INT count = 1) const;

    BOOL IsInvertible() const;
    BOOL IsIdentity() const;
    BOOL Equals(const Matrix* matrix) const;
    Status GetLastStatus() const { return Ok; }

    // The elements in double precision: m11, m12, m21, m22, dx, dy.
    double m[6] = {1, 0, 0, 1, 0, 0};

private:
    void Combine(const double* other, MatrixOrder order);
};

} // namespace Gdiplus
