// Callout shapes: path data in a compact subset of the SVG path syntax
// (sub-paths "M x y;cmd numbers;..." joined by "; M"; commands C c S s A a
// L l H h V v, a closing Z) fitted into a rectangle and drawn with a border
// pen, a solid or gradient fill, a transparency and a rotation. The
// callout drawer of the compositor and the shape gallery draw through it.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"

#include <vector>

class CSvgManager {
public:
    CSvgManager();
    virtual ~CSvgManager();
};

// Draws every sub-path of the path data fitted on its own into the
// destination, on the target picture or else on the device context; bounds
// (when given) receives the source box of the last sub-path and points
// (when given) the path's points in destination pixels, before a rotation.
// reserved is not read. Keeps no state.
void DrawSvgShape(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                  const CString& pathData, const SvgShapeStyle& style, std::vector<POINT>* points,
                  Gdiplus::Image* target);
// One sub-path on a graphics made on the target or the device context.
void DrawSvgSubPath(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                    const CString& subPath, const SvgShapeStyle& style, std::vector<POINT>* points,
                    Gdiplus::Image* target);
// The interpreter of one sub-path.
void DrawSvgPath(Gdiplus::Graphics* graphics, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds,
                 int reserved, const CString& subPath, const SvgShapeStyle& style, std::vector<POINT>* points);
// The source box of a sub-path: the smallest rectangle holding the origin
// and every coordinate of the text (control points included); values of
// lower-case commands accumulate per axis.
void ComputePathBounds(const Gdiplus::PointF& start, Gdiplus::RectF* bounds, const CString& data);
// A point of the source box mapped into the destination's size (without
// the destination's origin).
Gdiplus::PointF ScalePointToRect(const Gdiplus::PointF& point, const Gdiplus::RectF& destination,
                                 const Gdiplus::RectF& source);
// Like ScalePointToRect (the same scale factors, the result without the
// destination's origin), but an edge of the source box that only at the far
// side (right or bottom) coincides with the destination's stays anchored to
// it: that axis is measured from the far edge; otherwise from the left and
// top edges.
Gdiplus::PointF MapPointToRect(const Gdiplus::PointF& point, const Gdiplus::RectF& destination,
                               const Gdiplus::RectF& source);
// The outline of one sub-path drawn with the given pen, without a path, a
// fill or a rotation; the source box is computed (and stored into box) only
// when the given one is empty; points are mapped with MapPointToRect.
void DrawSvgOutline(Gdiplus::Graphics* graphics, const Gdiplus::RectF& destination, Gdiplus::RectF* box,
                    const CString& subPath, const Gdiplus::Pen* pen);
// The position of the command letter of a piece (the first of C c S s a A
// L l H h V v found anywhere from start) and its kind: 0 cubic Bézier, 1
// cardinal curve, 2 ellipse, 3 lines, 4 vertical, 5 horizontal; -1 (kind
// untouched) when the piece has none.
int FindPathCommand(const CString& piece, int start, int* kind);

// SVG files: the whole text of a file ("" when missing), its elements from
// the first "<svg" on (trimmed lines that are not empty, "</svg>" or
// "</g>"), and the drawing of the path elements among them: the d
// attribute of each "path " element drawn as one sub-path; other elements
// are left out.
CString LoadSvgFile(const CString& path);
void SplitSvgElements(const CString& text, CStringArray& elements);
void DrawSvgElements(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                     const CStringArray& elements, const SvgShapeStyle& style, std::vector<POINT>* points,
                     Gdiplus::Image* target);
void DrawSvgElement(CDC* dc, const Gdiplus::RectF& destination, Gdiplus::RectF* bounds, int reserved,
                    const CString& element, const SvgShapeStyle& style, std::vector<POINT>* points,
                    Gdiplus::Image* target);
