/*
 * Builds outlines as two parallel lists, one of points and one of type bytes, and answers
 * questions about them. Lines, polygons, curves, arcs and text outlines all end up as start, line
 * and Bezier points in these lists; an ellipse or arc is turned into Beziers on the way in. A
 * shared flag says whether the next point opens a new figure, so the order of calls decides what
 * gets joined to what: an open figure is continued by the next line, arc or Bezier until it is
 * closed or a new one is started. Flattening replaces the Beziers by short lines, and the bounds
 * of curved paths rest on it.
 */
#include "Platform/GdiPlus/GraphicsPath.h"

#include "Platform/GdiPlus/Matrix.h"
#include "Platform/GdiPlus/Pen.h"
#include "Platform/GdiPlus/Render.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Gdiplus {

using Internal::ToF;

namespace {

// A type byte holds the kind of point in its low bits and flags such as the close mark above them,
// so kinds are compared only after masking.
constexpr BYTE kTypeMask = PathPointTypePathTypeMask;

// GDI+ measures arc angles as rays from the centre; the ellipse's own
// parameter for the ray at `degrees`.
double RayToParameter(double degrees, double a, double b)
{
    // The point at parameter t is (a cos t, b sin t), which lies on the ray only when a equals b.
    // With a = 2, b = 1 and 45 degrees this gives atan2(2, 1), about 63.4 degrees, and the point
    // (0.894, 0.894), which is on the 45 degree ray.
    double radians = degrees * M_PI / 180.0;
    return std::atan2(a * std::sin(radians), b * std::cos(radians));
}

// Appends the curve's points after p0, ending with p3 itself; p0 is left out because the caller
// already has it. At least one point is appended, which Flatten relies on when it marks the last
// one.
void FlattenBezier(const PointF& p0, const PointF& p1, const PointF& p2, const PointF& p3, double tolerance, int depth,
                   std::vector<PointF>& out)
{
    // The control points' distance from the chord bounds the curve's.
    double dx = p3.X - p0.X, dy = p3.Y - p0.Y;
    double length = std::hypot(dx, dy);
    auto distance = [&](const PointF& p) -> double {
        // A curve that ends where it starts has no chord direction, and the division below would
        // be by zero; the distance from p0 is used instead, so a loop is still split.
        if (length < 1e-9)
            return std::hypot(p.X - p0.X, p.Y - p0.Y);
        // The cross product of chord and offset, divided by the chord's length, is the
        // perpendicular distance.
        return std::fabs((p.X - p0.X) * dy - (p.Y - p0.Y) * dx) / length;
    };
    // The depth limit ends the recursion even when the tolerance cannot be met, for instance with
    // coordinates that are not numbers or a tolerance below float precision; it allows at most
    // 2^16 pieces.
    if (depth >= 16 || std::max(distance(p1), distance(p2)) <= tolerance) {
        out.push_back(p3);
        return;
    }
    auto mid = [](const PointF& a, const PointF& b) { return PointF((a.X + b.X) / 2, (a.Y + b.Y) / 2); };
    // Halving by repeated midpoints: f is on the curve, and p0, a, d, f and f, e, c, p3 are the
    // control points of its halves. For (0,0), (0,8), (8,8), (8,0) the midpoints give d = (2,6), e
    // = (6,6) and f = (4,6).
    PointF a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), d = mid(a, b), e = mid(b, c), f = mid(d, e);
    // The first half must go first, as the points are appended in drawing order.
    FlattenBezier(p0, a, d, f, tolerance, depth + 1, out);
    FlattenBezier(f, e, c, p3, tolerance, depth + 1, out);
}

} // namespace

// Copies the lists as given, without checking that the types form proper figures. Null pointers
// are refused even with a count of 0, and the path then stays empty.
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : m_fillMode(fillMode)
{
    if (!points || !types || count < 0) {
        m_lastStatus = InvalidParameter;
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    // If the last point closes its figure, the next one added opens a new figure; otherwise later
    // lines and arcs continue the figure that was passed in.
    m_newFigure = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
}

GraphicsPath::GraphicsPath(const Point* points, const BYTE* types, INT count, FillMode fillMode)
    : m_fillMode(fillMode)
{
    if (!points || !types || count < 0) {
        m_lastStatus = InvalidParameter;
        return;
    }
    for (INT i = 0; i < count; ++i)
        m_points.push_back(ToF(points[i]));
    m_types.assign(types, types + count);
    m_newFigure = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
}

// The fill mode goes back to alternate too, so a caller that reuses a path for a winding fill must
// set the mode after this call.
Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    m_newFigure = true;
    m_fillMode = FillModeAlternate;
    return Result(Ok);
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding)
        return Result(InvalidParameter);
    m_fillMode = fillMode;
    return Result(Ok);
}

// Adds no point; the flag takes effect in the next call that adds one. The figure before it stays
// open.
Status GraphicsPath::StartFigure()
{
    m_newFigure = true;
    return Result(Ok);
}

Status GraphicsPath::CloseFigure()
{
    // With a new figure pending there is nothing to close. Without this test, StartFigure followed
    // by CloseFigure would close the earlier figure that was meant to stay open.
    if (!m_types.empty() && !m_newFigure)
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Result(Ok);
}

Status GraphicsPath::CloseAllFigures()
{
    for (size_t i = 0; i < m_types.size(); ++i) {
        // A figure ends at the last point of the path or just before the next start point.
        bool lastOfFigure = i + 1 == m_types.size() || (m_types[i + 1] & kTypeMask) == PathPointTypeStart;
        if (lastOfFigure)
            m_types[i] |= PathPointTypeCloseSubpath;
    }
    m_newFigure = true;
    return Result(Ok);
}

// Adds one point, as a start when a new figure is pending, whatever type was asked for. Callers
// can therefore pass the line type for a first point and get either a start or a line joining it
// to the open figure.
void GraphicsPath::Continue(const PointF& point, BYTE type)
{
    if (m_points.empty()) { // most paths are a line or a few: one allocation each
        m_points.reserve(4);
        m_types.reserve(4);
    }
    if (m_newFigure) {
        m_points.push_back(point);
        m_types.push_back(PathPointTypeStart);
        m_newFigure = false;
        return;
    }
    m_points.push_back(point);
    m_types.push_back(type);
}

// Takes finished figures with their own start points, so both lists must be of equal length. Later
// additions do not join them, since a new figure is made pending.
void GraphicsPath::AppendRaw(const std::vector<PointF>& points, const std::vector<BYTE>& types)
{
    m_points.insert(m_points.end(), points.begin(), points.end());
    m_types.insert(m_types.end(), types.begin(), types.end());
    m_newFigure = true;
}

Status GraphicsPath::AddLine(const PointF& pt1, const PointF& pt2)
{
    // A figure that ends where the line starts is not given the point twice.
    if (m_newFigure || m_points.empty() || !m_points.back().Equals(pt1))
        Continue(pt1, PathPointTypeLine);
    // Lines (0,0)-(5,0) and (5,0)-(5,5) added in turn give three points. If the second began at
    // (6,0) instead, there would be four, with a joining line from (5,0) to (6,0).
    Continue(pt2, PathPointTypeLine);
    return Result(Ok);
}
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return AddLine(PointF(x1, y1), PointF(x2, y2)); }
Status GraphicsPath::AddLine(const Point& pt1, const Point& pt2) { return AddLine(ToF(pt1), ToF(pt2)); }
Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2) { return AddLine(Point(x1, y1), Point(x2, y2)); }

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count <= 0)
        return Result(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        // Only the first point can repeat the end of the open figure; equal points later in the
        // list are kept.
        if (i == 0 && !m_newFigure && !m_points.empty() && m_points.back().Equals(points[0]))
            continue;
        Continue(points[i], PathPointTypeLine);
    }
    return Result(Ok);
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count <= 0)
        return Result(InvalidParameter);
    std::vector<PointF> converted;
    for (INT i = 0; i < count; ++i)
        converted.push_back(ToF(points[i]));
    return AddLines(converted.data(), count);
}

// Adds the arc as a chain of Beziers, each spanning at most a quarter of the ellipse. Angles are
// in degrees, and a negative sweep runs the other way. With `connect` a first point equal to the
// figure's last one is not added again.
void GraphicsPath::AppendArc(double x, double y, double w, double h, double start, double sweep, bool connect)
{
    double a = w / 2, b = h / 2, cx = x + a, cy = y + b;
    double t1 = RayToParameter(start, a, b);
    double d;
    // A full turn or more is cut to exactly one turn; the two end rays would otherwise coincide
    // and give a difference of 0.
    if (std::fabs(sweep) >= 360) {
        d = sweep > 0 ? 2 * M_PI : -2 * M_PI;
    } else {
        d = RayToParameter(start + sweep, a, b) - t1;
        double wanted = sweep * M_PI / 180.0;
        // atan2 gives angles within half a turn of 0, so the difference may be a whole turn off.
        // On a circle, start 90 and sweep 180 give -90 - 90 = -180 degrees; the wanted 180 is more
        // than half a turn away, so a turn is added and d becomes 180.
        while (d - wanted > M_PI)
            d -= 2 * M_PI;
        while (wanted - d > M_PI)
            d += 2 * M_PI;
    }
    // The small subtraction keeps rounding from adding a piece: a full turn gives 4, not 5. A 100
    // degree sweep on a circle gives 2, and a sweep of 0 still gives one, of no length.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(d) / (M_PI / 2) - 1e-9)));
    double step = d / segments;
    auto at = [&](double t) { return PointF(REAL(cx + a * std::cos(t)), REAL(cy + b * std::sin(t))); };
    PointF first = at(t1);
    if (connect && !m_newFigure && !m_points.empty() && m_points.back().Equals(first)) {
        // continue from the figure's last point
    } else {
        // Opens the figure, or draws a line from its last point to the start of the arc. Either
        // way a figure is open afterwards, so the Bezier points below can be appended directly.
        Continue(first, PathPointTypeLine);
    }
    // The usual length of the control arms for an arc of this step: about 0.5523 of the radius for
    // a quarter turn. A negative step makes it negative, which turns the arms round for the
    // opposite direction.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        double ta = t1 + step * i, tb = ta + step;
        PointF p0 = at(ta), p3 = at(tb);
        // The arms follow the ellipse's tangent (-a sin t, b cos t), forwards from p0 and
        // backwards from p3, so neighbouring pieces meet smoothly.
        PointF p1(REAL(p0.X - k * a * std::sin(ta)), REAL(p0.Y + k * b * std::cos(ta)));
        PointF p2(REAL(p3.X + k * a * std::sin(tb)), REAL(p3.Y - k * b * std::cos(tb)));
        m_points.push_back(p1);
        m_types.push_back(PathPointTypeBezier);
        m_points.push_back(p2);
        m_types.push_back(PathPointTypeBezier);
        m_points.push_back(p3);
        m_types.push_back(PathPointTypeBezier);
    }
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    // An empty or negative rectangle is refused before anything is added.
    if (rect.Width <= 0 || rect.Height <= 0)
        return Result(InvalidParameter);
    AppendArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle, true);
    return Result(Ok);
}
Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return AddArc(RectF(x, y, width, height), startAngle, sweepAngle);
}
Status GraphicsPath::AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return AddArc(ToF(rect), startAngle, sweepAngle);
}
Status GraphicsPath::AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return AddArc(Rect(x, y, width, height), startAngle, sweepAngle);
}

Status GraphicsPath::AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4)
{
    PointF points[4] = {pt1, pt2, pt3, pt4};
    return AddBeziers(points, 4);
}
Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}
Status GraphicsPath::AddBezier(const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4)
{
    return AddBezier(ToF(pt1), ToF(pt2), ToF(pt3), ToF(pt4));
}
Status GraphicsPath::AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4)
{
    return AddBezier(Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count)
{
    // One start point and three more for each curve: 4, 7 or 10 points are accepted, 5 or 6 are
    // not.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return Result(InvalidParameter);
    // The first point is shared with the open figure when equal; otherwise it starts a figure or
    // is joined by a line.
    if (m_newFigure || m_points.empty() || !m_points.back().Equals(points[0]))
        Continue(points[0], PathPointTypeLine);
    for (INT i = 1; i < count; ++i) {
        m_points.push_back(points[i]);
        m_types.push_back(PathPointTypeBezier);
    }
    return Result(Ok);
}

Status GraphicsPath::AddBeziers(const Point* points, INT count)
{
    // Only what would make the loop wrong is checked here; counts that do not fit are refused by
    // the overload called at the end.
    if (!points || count < 0)
        return Result(InvalidParameter);
    std::vector<PointF> converted;
    for (INT i = 0; i < count; ++i)
        converted.push_back(ToF(points[i]));
    return AddBeziers(converted.data(), count);
}

// Tension 0.5 makes k below one sixth. Tension 0 would put the control points on the ends and give
// straight segments.
Status GraphicsPath::AddCurve(const PointF* points, INT count) { return AddCurve(points, count, 0.5f); }

Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension)
{
    if (!points || count < 2)
        return Result(InvalidParameter);
    // Segment i runs from point i to point i + 1 with control points a
    // third of the tension along the chord of its neighbours (the ends
    // stand in for their missing neighbour).
    const double k = tension / 3.0;
    std::vector<PointF> beziers;
    // Three points for each of the count - 1 segments and one to start, which is the count
    // AddBeziers demands.
    beziers.reserve(static_cast<size_t>(count - 1) * 3 + 1);
    beziers.push_back(points[0]);
    for (INT i = 0; i + 1 < count; ++i) {
        const PointF& before = points[i > 0 ? i - 1 : 0];
        const PointF& from = points[i];
        const PointF& to = points[i + 1];
        const PointF& after = points[i + 2 < count ? i + 2 : count - 1];
        // For (0,0), (6,6), (12,0) at tension 0.5 the first segment has control points (0,0) +
        // (6,6)/6 = (1,1) and (6,6) - (12,0)/6 = (4,6).
        beziers.emplace_back(REAL(from.X + k * (to.X - before.X)), REAL(from.Y + k * (to.Y - before.Y)));
        beziers.emplace_back(REAL(to.X - k * (after.X - from.X)), REAL(to.Y - k * (after.Y - from.Y)));
        beziers.push_back(to);
    }
    return AddBeziers(beziers.data(), static_cast<INT>(beziers.size()));
}

Status GraphicsPath::AddCurve(const Point* points, INT count)
{
    if (!points || count < 0)
        return Result(InvalidParameter);
    std::vector<PointF> converted;
    for (INT i = 0; i < count; ++i)
        converted.push_back(ToF(points[i]));
    return AddCurve(converted.data(), count);
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    // Four corners, starting at (X, Y); the side back to the first is made by the close mark, not
    // by a fifth point.
    PointF corners[4] = {PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y),
                         PointF(rect.GetRight(), rect.GetBottom()), PointF(rect.X, rect.GetBottom())};
    return AddPolygon(corners, 4);
}
Status GraphicsPath::AddRectangle(const Rect& rect) { return AddRectangle(ToF(rect)); }

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count < 0)
        return Result(InvalidParameter);
    // Each rectangle becomes a closed figure of its own. A count of 0 adds nothing and succeeds.
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Result(Ok);
}

Status GraphicsPath::AddRectangles(const Rect* rects, INT count)
{
    if (!rects || count < 0)
        return Result(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Result(Ok);
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 2)
        return Result(InvalidParameter);
    // Without this the first corner would be joined by a line to a figure still open. That figure
    // is left open, not closed.
    m_newFigure = true;
    for (INT i = 0; i < count; ++i)
        Continue(points[i], PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 2)
        return Result(InvalidParameter);
    std::vector<PointF> converted;
    for (INT i = 0; i < count; ++i)
        converted.push_back(ToF(points[i]));
    return AddPolygon(converted.data(), count);
}

// A closed figure of 13 points: the start at the right end of the horizontal axis, then four
// Beziers of three points each.
Status GraphicsPath::AddEllipse(const RectF& rect)
{
    m_newFigure = true;
    AppendArc(rect.X, rect.Y, rect.Width, rect.Height, 0, 360, false);
    return CloseFigure();
}
Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height) { return AddEllipse(RectF(x, y, width, height)); }
Status GraphicsPath::AddEllipse(const Rect& rect) { return AddEllipse(ToF(rect)); }
Status GraphicsPath::AddEllipse(INT x, INT y, INT width, INT height) { return AddEllipse(Rect(x, y, width, height)); }

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return Result(InvalidParameter);
    m_newFigure = true;
    // The centre opens the figure, the arc below adds the line from it to its first point, and
    // closing the figure makes the line back.
    Continue(PointF(rect.X + rect.Width / 2, rect.Y + rect.Height / 2), PathPointTypeLine);
    AppendArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle, false);
    return CloseFigure();
}
Status GraphicsPath::AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return AddPie(RectF(x, y, width, height), startAngle, sweepAngle);
}
Status GraphicsPath::AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return AddPie(ToF(rect), startAngle, sweepAngle);
}
Status GraphicsPath::AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return AddPie(Rect(x, y, width, height), startAngle, sweepAngle);
}

Status GraphicsPath::AddPath(const GraphicsPath* addingPath, BOOL connect)
{
    if (!addingPath)
        return Result(InvalidParameter);
    const auto& points = addingPath->m_points;
    const auto& types = addingPath->m_types;
    for (size_t i = 0; i < points.size(); ++i) {
        BYTE type = types[i];
        // When connecting, the first start point becomes a line from the open figure; its flags
        // are kept. Further figures of the added path keep their own starts.
        if (i == 0 && connect && !m_newFigure && !m_points.empty())
            type = (type & ~kTypeMask) | PathPointTypeLine;
        m_points.push_back(points[i]);
        m_types.push_back(type);
    }
    // Whether the next point continues depends on how the added path ended; an empty one changes
    // nothing.
    m_newFigure = points.empty() ? m_newFigure : addingPath->m_newFigure;
    return Result(Ok);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Point& origin, const StringFormat* format)
{
    return AddString(string, length, family, style, emSize, ToF(origin), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Rect& layoutRect, const StringFormat* format)
{
    return AddString(string, length, family, style, emSize, ToF(layoutRect), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format)
{
    // An origin is passed on as a layout rectangle of no size.
    return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format)
{
    // The outline is collected aside and appended only on success, so a failure leaves the path as
    // it was.
    std::vector<PointF> points;
    std::vector<BYTE> types;
    Status status = Internal::TextOutline(string, length, family, style, emSize, layoutRect, format, points, types);
    if (status == Ok)
        AppendRaw(points, types);
    return Result(status);
}

// Moves the points in place; types and figures are unaffected. A null matrix means no change and
// is not an error.
Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix)
        return Result(Ok);
    if (!m_points.empty())
        matrix->TransformPoints(m_points.data(), static_cast<INT>(m_points.size()));
    return Result(Ok);
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness)
{
    // The matrix is applied first, so the tolerance holds in the transformed units, and the path
    // keeps its transformed points.
    Transform(matrix);
    // A flatness of zero or less falls back to 0.25.
    double tolerance = flatness > 0 ? flatness : 0.25;
    std::vector<PointF> points;
    std::vector<BYTE> types;
    for (size_t i = 0; i < m_points.size(); ++i) {
        BYTE kind = m_types[i] & kTypeMask;
        // A Bezier needs a point before it and all three of its own; points of an incomplete one
        // are taken as line points below.
        if (kind == PathPointTypeBezier && i + 2 < m_points.size() && !points.empty()) {
            // A separate list is needed: p0 is a reference into `points`, which would dangle if
            // that list grew during the recursion.
            std::vector<PointF> flat;
            FlattenBezier(points.back(), m_points[i], m_points[i + 1], m_points[i + 2], tolerance, 0, flat);
            for (const PointF& p : flat) {
                points.push_back(p);
                types.push_back(PathPointTypeLine);
            }
            // The curve's close mark sits on its third point and moves to the last of the lines;
            // without it the flattened figure would be left open.
            types.back() |= m_types[i + 2] & PathPointTypeCloseSubpath;
            // Two here and one from the loop step past the curve's three points.
            i += 2;
            continue;
        }
        points.push_back(m_points[i]);
        types.push_back(kind == PathPointTypeBezier ? BYTE(PathPointTypeLine | (m_types[i] & ~kTypeMask))
                                                    : m_types[i]);
    }
    m_points.swap(points);
    m_types.swap(types);
    return Result(Ok);
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return Result(InvalidParameter);
    if (m_points.empty()) {
        *bounds = RectF();
        return Result(Ok);
    }
    // Straight lines reach no further than their points; curves are
    // flattened first.
    const bool curved = std::any_of(m_types.begin(), m_types.end(),
                                    [](BYTE t) { return (t & kTypeMask) == PathPointTypeBezier; });
    std::optional<GraphicsPath> flat;
    if (curved) {
        // The path is const and flattening changes points, so a copy is flattened; paths of
        // straight lines are spared the copy.
        flat.emplace(*this);
        flat->Flatten(matrix, 0.1f);
    }
    const std::vector<PointF>& points = flat ? flat->m_points : m_points;
    auto at = [&](size_t i) {
        PointF p = points[i];
        // The flattened copy already has the matrix applied; applying it here as well would
        // transform its points twice.
        if (!flat && matrix)
            matrix->TransformPoints(&p);
        return p;
    };
    // Starting from a real point rather than from 0 keeps the origin out of the bounds of a path
    // that does not reach it.
    const PointF first = at(0);
    double left = first.X, right = left, top = first.Y, bottom = top;
    for (size_t i = 1; i < points.size(); ++i) {
        const PointF p = at(i);
        left = std::min<double>(left, p.X), right = std::max<double>(right, p.X);
        top = std::min<double>(top, p.Y), bottom = std::max<double>(bottom, p.Y);
    }
    // Half the pen's width is added on every side: a path from 10 to 20 with a pen of width 4
    // gives a left edge of 8 and a width of 14.
    double grow = pen ? pen->GetWidth() / 2 : 0;
    *bounds = RectF(REAL(left - grow), REAL(top - grow), REAL(right - left + 2 * grow), REAL(bottom - top + 2 * grow));
    return Result(Ok);
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return Result(InvalidParameter);
    RectF f;
    Status status = GetBounds(&f, matrix, pen);
    // Rounds outwards so that the whole box stays covered: 0.5 to 3.2 becomes left 0 and width 4.
    INT left = static_cast<INT>(std::floor(f.X)), top = static_cast<INT>(std::floor(f.Y));
    *bounds = Rect(left, top, static_cast<INT>(std::ceil(f.GetRight())) - left,
                   static_cast<INT>(std::ceil(f.GetBottom())) - top);
    return status;
}

// `count` is the room in the caller's array; a larger one is fine, and only the path's own points
// are written.
Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    if (!points || count < GetPointCount())
        return Result(InvalidParameter);
    std::copy(m_points.begin(), m_points.end(), points);
    return Result(Ok);
}

Status GraphicsPath::GetPathPoints(Point* points, INT count) const
{
    if (!points || count < GetPointCount())
        return Result(InvalidParameter);
    // Rounds to the nearest integer with halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    for (size_t i = 0; i < m_points.size(); ++i)
        points[i] = Point(static_cast<INT>(std::lround(m_points[i].X)), static_cast<INT>(std::lround(m_points[i].Y)));
    return Result(Ok);
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    if (!types || count < GetPointCount())
        return Result(InvalidParameter);
    std::copy(m_types.begin(), m_types.end(), types);
    return Result(Ok);
}

// An empty path has no last point and reports an invalid parameter.
Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    if (!lastPoint || m_points.empty())
        return Result(InvalidParameter);
    *lastPoint = m_points.back();
    return Result(Ok);
}

// The graphics argument is ignored, so its transform plays no part and the point is taken in the
// path's own coordinates.
BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const
{
    return Internal::PathContains(*this, x, y) ? TRUE : FALSE;
}

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const
{
    if (!pen)
        return FALSE;
    return Internal::OutlineContains(*this, *pen, x, y) ? TRUE : FALSE;
}

} // namespace Gdiplus
