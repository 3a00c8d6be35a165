// The numbered shapes shared by the GDI shape painter and the GDI+ shape
// fill and outline: each shape id and box give a list of figures in
// drawing order. Ids 0 to 24; any other id gives no figures.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <vector>

constexpr int kShapeCount = 25;

enum class FigureKind { Rectangle, RoundRect, Ellipse, Polygon };

// Which painter a shape is laid out for: the GDI painter narrows the box
// of shapes 2, 3 and 13 and leaves shape 14's inner box behind; the GDI+
// painters do neither and draw no rounded boxes.
enum class ShapeDialect { Gdi, Gdiplus };

struct ShapeFigure {
    FigureKind kind = FigureKind::Rectangle;
    RECT box{};                // rectangle, rounded rectangle or ellipse
    std::vector<POINT> points; // polygon
    bool hollow = false;       // GDI: outline only (stock hollow brush)
    bool penInBrushColour = false; // GDI: outlined in the brush colour
    bool gdiplusFill = false;      // filled by the GDI+ fill
    bool gdiplusOutline = false;   // stroked by the GDI+ outline
};

struct ShapeLayout {
    std::vector<ShapeFigure> figures;
    RECT boxAfter{}; // what the painter leaves in the caller's box
};

// Corner ellipse of the rounded boxes.
constexpr int kShapeCornerSize = 5;
// Depth of the arrow heads of shapes 17 to 20, whatever the box's size.
constexpr int kArrowHeadDepth = 6;

ShapeLayout LayoutShape(int shape, const RECT& box, ShapeDialect dialect);
