// Pens: the width (world units; 0 draws one device pixel), the brush or
// colour, dashes (in multiples of the width), caps, joins and alignment.
// Inset alignment draws the outline of rectangles and ellipses inside them.
#pragma once

#include "Platform/GdiPlus/Brush.h"

#include <memory>
#include <vector>

namespace Gdiplus {

class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f);
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen&) = delete;
    Pen* Clone() const { return new Pen(*this); }

    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetBrush(const Brush* brush);
    // A copy of the pen's brush, owned by the caller.
    Brush* GetBrush() const { return m_brush->Clone(); }
    PenType GetPenType() const { return static_cast<PenType>(m_brush->GetType()); }
    Status SetDashStyle(DashStyle dashStyle);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    Status SetDashPattern(const REAL* dashArray, INT count);
    INT GetDashPatternCount() const { return static_cast<INT>(m_dashPattern.size()); }
    Status GetDashPattern(REAL* dashArray, INT count) const;
    Status SetDashOffset(REAL dashOffset);
    REAL GetDashOffset() const { return m_dashOffset; }
    Status SetDashCap(DashCap dashCap);
    DashCap GetDashCap() const { return m_dashCap; }
    Status SetAlignment(PenAlignment penAlignment);
    PenAlignment GetAlignment() const { return m_alignment; }
    Status SetLineJoin(LineJoin lineJoin);
    LineJoin GetLineJoin() const { return m_join; }
    Status SetStartCap(LineCap startCap);
    Status SetEndCap(LineCap endCap);
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    Status SetMiterLimit(REAL miterLimit);
    REAL GetMiterLimit() const { return m_miterLimit; }
    Status GetLastStatus() const
    {
        Status status = m_lastStatus;
        m_lastStatus = Ok;
        return status;
    }

    // For the drawing code.
    const Brush& BrushRef() const { return *m_brush; }
    // The dash lengths in multiples of the width; empty for solid lines.
    std::vector<REAL> DashLengths() const;

private:
    Status Result(Status status) const
    {
        if (status != Ok)
            m_lastStatus = status;
        return status;
    }
    std::unique_ptr<Brush> m_brush;
    REAL m_width;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_dashPattern;
    REAL m_dashOffset = 0;
    DashCap m_dashCap = DashCapFlat;
    PenAlignment m_alignment = PenAlignmentCenter;
    LineJoin m_join = LineJoinMiter;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    REAL m_miterLimit = 10;
    mutable Status m_lastStatus = Ok;
};

} // namespace Gdiplus
