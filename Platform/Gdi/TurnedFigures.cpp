// Figure outlines laid out in logical coordinates and mapped to the device.
#include "Platform/Gdi/TurnedFigures.h"

#include <cmath>

namespace Turned {

namespace {

// Collects mapped points, leaving out repeats of the last one.
class Outline {
public:
    explicit Outline(const DeviceContext& dc) : m_dc(dc) {}
    void Add(double x, double y)
    {
        const POINT p = m_dc.MapPoint(x, y);
        if (m_points.empty() || p.x != m_points.back().x || p.y != m_points.back().y)
            m_points.push_back(p);
    }
    // A closed outline does not repeat its first point at its end.
    std::vector<POINT> Take(bool closed = true)
    {
        if (closed && m_points.size() > 1 && m_points.front().x == m_points.back().x &&
            m_points.front().y == m_points.back().y)
            m_points.pop_back();
        return std::move(m_points);
    }

private:
    const DeviceContext& m_dc;
    std::vector<POINT> m_points;
};

// Device length of a logical vector under the world transform.
double DeviceLength(const DeviceContext& dc, double x, double y)
{
    const XFORM& m = dc.state.xform;
    return std::hypot(x * m.eM11 + y * m.eM21, x * m.eM12 + y * m.eM22);
}

// Enough steps along an ellipse of semi-axes a and b that no chord is much
// longer than a pixel and a half on the device.
int StepsFor(const DeviceContext& dc, double a, double b, double sweep)
{
    const double reach = DeviceLength(dc, a, 0) + DeviceLength(dc, 0, b);
    return std::max(4, int(std::ceil(reach * sweep / M_PI)));
}

constexpr double kTurn = 2 * M_PI;

} // namespace

std::vector<POINT> Box(const DeviceContext& dc, int left, int top, int right, int bottom)
{
    return {dc.ToDevice(left, top), dc.ToDevice(right, top), dc.ToDevice(right, bottom), dc.ToDevice(left, bottom)};
}

std::vector<POINT> Ellipse(const DeviceContext& dc, int left, int top, int right, int bottom)
{
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a = std::abs(right - left) / 2.0, b = std::abs(bottom - top) / 2.0;
    // A multiple of four, so that the ends of both axes are corners.
    const int steps = (std::max(16, StepsFor(dc, a, b, kTurn)) + 3) / 4 * 4;
    Outline outline(dc);
    for (int i = 0; i < steps; ++i) {
        const double t = kTurn * i / steps;
        outline.Add(cx + a * std::cos(t), cy - b * std::sin(t));
    }
    return outline.Take();
}

std::vector<POINT> RoundRect(const DeviceContext& dc, int left, int top, int right, int bottom, int cornerWidth,
                             int cornerHeight)
{
    const double l = std::min(left, right), r = std::max(left, right);
    const double t = std::min(top, bottom), b = std::max(top, bottom);
    const double rx = std::min(std::abs(cornerWidth) / 2.0, (r - l) / 2);
    const double ry = std::min(std::abs(cornerHeight) / 2.0, (b - t) / 2);
    // Corner centres clockwise on the screen from the top-left, each with
    // the angle its quarter starts at (y down: angles turn clockwise).
    const double centres[4][3] = {
        {l + rx, t + ry, M_PI}, {r - rx, t + ry, 1.5 * M_PI}, {r - rx, b - ry, 0}, {l + rx, b - ry, 0.5 * M_PI}};
    const int steps = StepsFor(dc, rx, ry, M_PI / 2);
    Outline outline(dc);
    for (const auto& c : centres)
        for (int i = 0; i <= steps; ++i) {
            const double angle = c[2] + (M_PI / 2) * i / steps;
            outline.Add(c[0] + rx * std::cos(angle), c[1] + ry * std::sin(angle));
        }
    return outline.Take();
}

std::vector<POINT> Arc(const DeviceContext& dc, ArcKind kind, int left, int top, int right, int bottom,
                       POINT start, POINT end)
{
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double a = std::max(0.5, std::abs(right - left) / 2.0), b = std::max(0.5, std::abs(bottom - top) / 2.0);
    if (dc.state.arcDirection == AD_CLOCKWISE)
        std::swap(start, end);
    // Ray angles counter-clockwise on the screen, as logical y grows down.
    auto rayAngle = [&](POINT p) {
        return (p.x == cx && p.y == cy) ? 0.0 : std::atan2(-(p.y - cy), p.x - cx);
    };
    const double from = rayAngle(start);
    double sweep = std::fmod(rayAngle(end) - from + 2 * kTurn, kTurn);
    if (sweep == 0)
        sweep = kTurn;
    Outline outline(dc);
    if (kind == ArcKind::Pie)
        outline.Add(cx, cy);
    const int steps = StepsFor(dc, a, b, sweep);
    for (int i = 0; i <= steps; ++i) {
        const double angle = from + sweep * i / steps;
        const double c = std::cos(angle), s = std::sin(angle);
        // The point of the ellipse along the ray.
        const double reach = 1.0 / std::sqrt((c / a) * (c / a) + (s / b) * (s / b));
        outline.Add(cx + reach * c, cy - reach * s);
    }
    return outline.Take(kind != ArcKind::Arc);
}

} // namespace Turned
