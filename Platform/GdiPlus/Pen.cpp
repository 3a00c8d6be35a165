/*
 * Keeps the brush, width, dashes, caps and joins that drawing code reads back when it strokes an
 * outline. Brushes are cloned on the way in, and the pen owns its clone. Rejected arguments go
 * through Result, which remembers the failure until GetLastStatus reads and clears it.
 */
#include "Platform/GdiPlus/Pen.h"

namespace Gdiplus {

Pen::Pen(const Color& color, REAL width) : m_brush(std::make_unique<SolidBrush>(color)), m_width(width) {}

// A null brush is replaced by a solid one, so that BrushRef and Clone still have an object to use;
// the error shows up in GetLastStatus.
Pen::Pen(const Brush* brush, REAL width)
    : m_brush(brush ? brush->Clone() : new SolidBrush(Color())), m_width(width)
{
    if (!brush)
        m_lastStatus = InvalidParameter;
}

// m_lastStatus is not copied, so a clone starts at Ok. A new field must be added to this list by
// hand.
Pen::Pen(const Pen& other)
    : m_brush(other.m_brush->Clone()), m_width(other.m_width), m_dashStyle(other.m_dashStyle),
      m_dashPattern(other.m_dashPattern), m_dashOffset(other.m_dashOffset), m_dashCap(other.m_dashCap),
      m_alignment(other.m_alignment), m_join(other.m_join), m_startCap(other.m_startCap), m_endCap(other.m_endCap),
      m_miterLimit(other.m_miterLimit)
{
}

Status Pen::SetWidth(REAL width)
{
    m_width = width;
    return Ok;
}

Status Pen::SetColor(const Color& color)
{
    m_brush = std::make_unique<SolidBrush>(color);
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return Result(InvalidParameter);
    // Only a solid brush has one colour to report; other kinds give WrongState.
    auto* solid = dynamic_cast<const SolidBrush*>(m_brush.get());
    if (!solid)
        return Result(WrongState);
    return solid->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return Result(InvalidParameter);
    m_brush.reset(brush->Clone());
    return Ok;
}

Status Pen::SetDashStyle(DashStyle dashStyle)
{
    if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom)
        return Result(InvalidParameter);
    // The stored custom pattern is kept, so returning to DashStyleCustom brings it back.
    m_dashStyle = dashStyle;
    return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count)
{
    if (!dashArray || count <= 0)
        return Result(InvalidParameter);
    // The whole array is checked before anything is stored, so a refused pattern leaves the old
    // one and its style in force.
    for (INT i = 0; i < count; ++i)
        if (dashArray[i] <= 0)
            return Result(InvalidParameter);
    m_dashPattern.assign(dashArray, dashArray + count);
    m_dashStyle = DashStyleCustom;
    return Ok;
}

Status Pen::GetDashPattern(REAL* dashArray, INT count) const
{
    if (!dashArray || count < GetDashPatternCount())
        return Result(InvalidParameter);
    std::copy(m_dashPattern.begin(), m_dashPattern.end(), dashArray);
    return Ok;
}

Status Pen::SetDashOffset(REAL dashOffset)
{
    m_dashOffset = dashOffset;
    return Ok;
}

Status Pen::SetDashCap(DashCap dashCap)
{
    m_dashCap = dashCap;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment penAlignment)
{
    m_alignment = penAlignment;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin lineJoin)
{
    m_join = lineJoin;
    return Ok;
}

Status Pen::SetStartCap(LineCap startCap)
{
    m_startCap = startCap;
    return Ok;
}

Status Pen::SetEndCap(LineCap endCap)
{
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    m_startCap = startCap;
    m_endCap = endCap;
    m_dashCap = dashCap;
    return Ok;
}

Status Pen::SetMiterLimit(REAL miterLimit)
{
    m_miterLimit = miterLimit;
    return Ok;
}

// Lengths alternate between dash and gap: {3, 1} at width 4 is 12 drawn and 4 skipped. A custom
// style with no pattern set gives an empty list, the same as solid.
std::vector<REAL> Pen::DashLengths() const
{
    switch (m_dashStyle) {
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
        return m_dashPattern;
    default:
        return {};
    }
}

} // namespace Gdiplus
