/*
 * Draws path text with GDI+. File text is cut into element lines and an element's path data goes
 * on as one sub-path, while DrawSvgShape first cuts its data into several; both routes meet in
 * DrawSvgPath. There ComputePathBounds measures the text, and DrawPieces maps each point from that
 * box into the destination, stroking the border and collecting the path that is filled afterwards.
 * DrawSvgOutline runs the same pieces with a pen alone. The current point lives inside DrawPieces,
 * so nothing carries over from one sub-path to the next.
 */
#include "Vidmeld/Effects/SvgManager.h"

#include "Vidmeld/Effects/TextEffectManager.h"

#include "ReUse/GdiDrawing/LevelBars.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

using namespace Gdiplus;

CSvgManager::CSvgManager() = default;
CSvgManager::~CSvgManager() = default;

namespace {

// The cast matters: a negative char passed to the ctype functions is undefined behaviour.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The alpha of a transparency in percent, 0 (opaque) to 100 (invisible).
BYTE AlphaOf(int transparency)
{
    // Whole-number arithmetic: 50 percent gives 50 * 255 / 100 = 127. Values outside 0 to 100 are
    // caught by the limits below, so 120 gives -51 and then 0.
    const int alpha = (100 - transparency) * 255 / 100;
    return static_cast<BYTE>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

// A piece without a closing "Z" at its end (directly after the last number
// or after a blank); tells whether it had one.
bool CutClose(CString& piece)
{
    const int length = piece.GetLength();
    if (length == 0 || (piece[length - 1] != 'Z' && piece[length - 1] != 'z'))
        return false;
    // "10 20 Z" becomes "10 20"; a piece that was only "Z" becomes empty, which DrawPieces skips.
    piece = piece.Left(length - 1);
    piece.TrimRight();
    return true;
}

// Everything a command draws goes to the border (unless off) and the path
// (when there is one: the outline-only drawing has none).
struct Outline {
    Graphics* graphics;
    const Pen* pen; // null: no border lines
    GraphicsPath* path;

    void Line(const PointF& a, const PointF& b)
    {
        if (pen)
            graphics->DrawLine(pen, a, b);
        if (path)
            path->AddLine(a, b);
    }
};

// The trimmed, non-empty pieces of a sub-path; closed tells whether the
// last one ended with "Z" (which is cut off).
std::vector<CString> PiecesOf(const CString& data, bool* closed)
{
    CStringArray raw;
    SplitString(data, ";", raw);
    std::vector<CString> pieces;
    for (INT_PTR i = 0; i < raw.GetSize(); ++i) {
        CString piece = raw[i];
        if (!piece.Trim().IsEmpty())
            pieces.push_back(piece);
    }
    // A "Z" at the end of the last piece (after its number, after a blank
    // or in a piece of its own) closes the sub-path.
    *closed = !pieces.empty() && CutClose(pieces.back());
    return pieces;
}

// Reads the pieces in order and draws every command through the outline,
// its points mapped into destination pixels by map.
void DrawPieces(Outline& outline, std::vector<CString> pieces, bool closed,
                const std::function<PointF(const PointF&)>& map)
{
    Graphics* graphics = outline.graphics;
    const Pen* pen = outline.pen;
    GraphicsPath* path = outline.path;
    // Both stay in source coordinates and are mapped only for drawing, so relative commands do not
    // depend on the destination's size. Without a move the sub-path starts at the origin.
    PointF current(0, 0), startPoint(0, 0);
    for (CString piece : pieces) {
        // PiecesOf has cut the "Z" of the last piece only. One at the end of an earlier piece is
        // removed here, before the numbers are parsed, and adds no closing line.
        CutClose(piece);
        if (piece.IsEmpty())
            continue;
        const bool relative = IsLetter(piece[0]) && std::islower(static_cast<unsigned char>(piece[0]));
        if (piece[0] == 'M' || piece[0] == 'm') {
            char* end = nullptr;
            const CString numbers = piece.Mid(1);
            // The second number is read from where the first one stopped, and a missing number
            // counts as 0. With the current point at (5, 5), "m 3 4" moves to (8, 9), while "M 3
            // 4" moves to (3, 4).
            double x = std::strtod(numbers, &end);
            double y = std::strtod(end, nullptr);
            // strtod also accepts "inf" and "nan" and overflows to infinity; such a value would
            // spoil every later relative point, so it becomes 0.
            x = std::isfinite(x) ? x : 0;
            y = std::isfinite(y) ? y : 0;
            current = relative ? PointF(REAL(current.X + x), REAL(current.Y + y)) : PointF(REAL(x), REAL(y));
            startPoint = current;
            continue;
        }
        int kind = 0;
        const int at = FindPathCommand(piece, 0, &kind);
        // A piece without a command letter is read as a cubic Bézier piece
        // and ends the sub-path.
        const bool last = at < 0;
        if (at >= 0 && !IsDigit(piece[0]))
            piece.Delete(at, 1);
        piece.Trim();
        if (piece.IsEmpty())
            continue;

        PointF* parsed = nullptr;
        int count = 0;
        ParsePointList(piece, " ", relative ? current.X : 0.0f, relative ? current.Y : 0.0f, 0, &parsed, &count);
        // Takes over the parsed array, so that each continue and break below frees it.
        std::unique_ptr<PointF[]> owned(parsed);
        if (count <= 0 || !parsed)
            continue;
        // A vertical line keeps the X of the current point and a horizontal line its Y, whatever
        // the parser left there.
        if (kind == 4)
            parsed[count - 1].X = current.X;
        else if (kind == 5)
            parsed[count - 1].Y = current.Y;
        // A cubic curve needs two control points and an end point, so a piece with fewer than
        // three points is skipped.
        if ((kind == 0 && count < 3) || (kind == 2 && count < 1)) {
            if (last)
                break;
            continue;
        }
        std::vector<PointF> mapped;
        mapped.reserve(size_t(count) + 1);
        // The current point goes first because every shape below starts from it; mapped therefore
        // holds count + 1 points.
        mapped.push_back(map(current));
        for (int i = 0; i < count; ++i)
            mapped.push_back(map(parsed[i]));
        // Numbers that are not finite (or map beyond the float range) cannot
        // be drawn: the piece is skipped.
        if (std::any_of(mapped.begin(), mapped.end(),
                        [](const PointF& p) { return !std::isfinite(p.X) || !std::isfinite(p.Y); })) {
            if (last)
                break;
            continue;
        }
        // Moved on only after the checks above, so a skipped piece leaves the next one starting
        // where the last accepted piece ended. The old position is already in mapped[0].
        current = parsed[count - 1];
        // The mode stays set on the graphics object, so the fill in DrawSvgPath is smoothed as
        // well.
        graphics->SetSmoothingMode(SmoothingModeAntiAlias);

        switch (kind) {
        case 0: {
            // The whole chain of curves, to the border and to the path.
            const INT used = 1 + 3 * (count / 3);
            // GDI+ takes a chain of 1 + 3n points, so one or two surplus points are left out:
            // count = 7 gives used = 7 of the 8 mapped points.
            if (pen)
                graphics->DrawBeziers(pen, mapped.data(), used);
            if (path)
                path->AddBeziers(mapped.data(), used);
            break;
        }
        // Drawn as a cardinal spline, which passes through every point of the piece.
        case 1:
            if (pen)
                graphics->DrawCurve(pen, mapped.data(), INT(mapped.size()));
            if (path)
                path->AddCurve(mapped.data(), INT(mapped.size()));
            break;
        case 2: {
            const PointF& a = mapped[0];
            const PointF& b = mapped[1];
            // A full ellipse in the box whose opposite corners are the current point and the first
            // parsed point. The minimum and the absolute difference allow either order: (30, 10)
            // and (10, 40) give a box at (10, 10) of 20 x 30.
            const RectF oval(std::min(a.X, b.X), std::min(a.Y, b.Y), std::fabs(b.X - a.X), std::fabs(b.Y - a.Y));
            if (pen)
                graphics->DrawEllipse(pen, oval);
            if (path)
                path->AddEllipse(oval);
            break;
        }
        case 3:
            // Two or more points make a polygon, which GDI+ closes back to the current point; a
            // single point makes one open line.
            if (count >= 2) {
                if (pen)
                    graphics->DrawPolygon(pen, mapped.data(), INT(mapped.size()));
                if (path)
                    path->AddPolygon(mapped.data(), INT(mapped.size()));
            } else {
                outline.Line(mapped[0], mapped[1]);
            }
            break;
        // Kinds 4 and 5, the vertical and horizontal lines, use the first parsed point only.
        default:
            outline.Line(mapped[0], mapped[1]);
            break;
        }
        if (last)
            break;
    }
    // The closing line is drawn as an ordinary line back to the latest move, so it reaches both
    // the border and the path.
    if (closed)
        outline.Line(map(current), map(startPoint));
}

} // namespace

// Finds a command by the order of the table, not by its position in the text: with both an "L" and
// a later "C" the result is the "C". When no letter is found, kind is left untouched, so the 0
// that DrawPieces presets makes the piece a cubic one.
int FindPathCommand(const CString& piece, int start, int* kind)
{
    static const struct {
        char letter;
        int kind;
    } order[] = {{'C', 0}, {'c', 0}, {'S', 1}, {'s', 1}, {'a', 2}, {'A', 2},
                 {'L', 3}, {'l', 3}, {'H', 5}, {'h', 5}, {'V', 4}, {'v', 4}};
    for (const auto& entry : order) {
        const int at = piece.Find(entry.letter, start < 0 ? 0 : start);
        if (at >= 0) {
            if (kind)
                *kind = entry.kind;
            return at;
        }
    }
    return -1;
}

// The result is relative to the destination's corner, which the caller adds. From a source at (10,
// 10) of 100 x 50 to a destination of 200 x 100, the point (60, 35) gives (100, 50). The source's
// width and height must not be 0.
PointF ScalePointToRect(const PointF& point, const RectF& destination, const RectF& source)
{
    const REAL sx = destination.Width / source.Width;
    const REAL sy = destination.Height / source.Height;
    return PointF((point.X - source.X) * sx, (point.Y - source.Y) * sy);
}

PointF MapPointToRect(const PointF& point, const RectF& destination, const RectF& source)
{
    const REAL sx = destination.Width / source.Width;
    const REAL sy = destination.Height / source.Height;
    // Per axis: measured from the far edge when only that edge is shared,
    // else from the near edge.
    auto axis = [](REAL p, REAL srcNear, REAL srcFar, REAL dstNear, REAL dstFar, REAL extent, REAL scale) {
        // Both formulas agree apart from rounding; this one makes a point on the shared far edge
        // land on exactly extent.
        if (srcFar == dstFar && srcNear != dstNear)
            return extent - (srcFar - p) * scale;
        return (p - srcNear) * scale;
    };
    return PointF(axis(point.X, source.X, source.GetRight(), destination.X, destination.GetRight(),
                       destination.Width, sx),
                  axis(point.Y, source.Y, source.GetBottom(), destination.Y, destination.GetBottom(),
                       destination.Height, sy));
}

void DrawSvgOutline(Graphics* graphics, const RectF& destination, RectF* box, const CString& subPath, const Pen* pen)
{
    CString data = subPath;
    data.Trim();
    if (data.IsEmpty() || !graphics || !pen)
        return;
    RectF source = box ? *box : RectF();
    // A usable box from the caller is taken as it is; otherwise the measured one is stored there,
    // so a later call with the same box keeps the same scale. Written as !(x > 0), the test also
    // catches NaN.
    if (!(source.Width > 0) || !(source.Height > 0)) {
        ComputePathBounds(PointF(0, 0), &source, data);
        if (box)
            *box = source;
    }
    // A flat path, such as a single horizontal line, has a height of 0 and cannot be scaled, so
    // nothing is drawn.
    if (!(source.Width > 0) || !(source.Height > 0) || !std::isfinite(source.Width) || !std::isfinite(source.Height))
        return;
    Outline outline{graphics, pen, nullptr};
    bool closed = false;
    std::vector<CString> pieces = PiecesOf(data, &closed);
    DrawPieces(outline, std::move(pieces), closed, [&](const PointF& p) {
        const PointF mapped = MapPointToRect(p, destination, source);
        return PointF(destination.X + mapped.X, destination.Y + mapped.Y);
    });
}

void ComputePathBounds(const PointF& start, RectF* bounds, const CString& data)
{
    CString text = data;
    text.Trim();
    text.Replace(";", " ");
    CStringArray tokens;
    SplitString(text, " ", tokens);

    // Starting from 0 keeps the origin inside the box: "M 10 10 L 50 30" gives (0, 0) with 50 x
    // 30, not (10, 10) with 40 x 20.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double lastX = start.X, lastY = start.Y;
    char command = 0;
    bool nextIsY = false; // alternating axes
    int moveValues = 0;   // values of the move still to come
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i) {
        CString token = tokens[i];
        token.Trim();
        if (token.IsEmpty()) {
            nextIsY = false;
            continue;
        }
        if (IsLetter(token[0])) {
            command = token[0];
            // Handles a number joined to its letter: "M10" sets the command and leaves "10" to be
            // read as a value.
            token = token.Mid(1);
            nextIsY = false;
            // The first pair after a move counts from start even for "m"; further values after an
            // "m" add to the last value of their axis.
            moveValues = command == 'M' || command == 'm' ? 2 : 0;
            if (token.IsEmpty())
                continue;
        }
        const double value = std::strtod(token, nullptr);
        bool isY;
        // These two commands carry values of one axis only, so they must not disturb the
        // alternation of X and Y.
        if (command == 'H' || command == 'h')
            isY = false;
        else if (command == 'V' || command == 'v')
            isY = true;
        else {
            isY = nextIsY;
            nextIsY = !nextIsY;
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) && moveValues == 0;
        if (moveValues > 0)
            --moveValues;
        double& last = isY ? lastY : lastX;
        last = value + (relative ? last : (isY ? start.Y : start.X));
        if (isY) {
            minY = std::min(minY, last);
            maxY = std::max(maxY, last);
        } else {
            minX = std::min(minX, last);
            maxX = std::max(maxX, last);
        }
    }
    if (bounds)
        *bounds = RectF(REAL(minX), REAL(minY), REAL(maxX - minX), REAL(maxY - minY));
}

void DrawSvgPath(Graphics* graphics, const RectF& destination, RectF* bounds, int reserved, const CString& subPath,
                 const SvgShapeStyle& style, std::vector<POINT>* points)
{
    CString data = subPath;
    data.Trim();
    if (data.IsEmpty() || !graphics)
        return;

    RectF box;
    ComputePathBounds(PointF(0, 0), &box, data);
    // Handed out before the check below, so the caller gets the box even when the path is too flat
    // to draw.
    if (bounds)
        *bounds = box;
    if (!(box.Width > 0) || !(box.Height > 0) || !std::isfinite(box.Width) || !std::isfinite(box.Height))
        return;
    auto map = [&](const PointF& p) {
        const PointF scaled = ScalePointToRect(p, destination, box);
        return PointF(destination.X + scaled.X, destination.Y + scaled.Y);
    };

    const bool rotated = style.rotation > 0;
    if (rotated) {
        Matrix turn;
        turn.RotateAt(REAL(style.rotation),
                      PointF(destination.X + destination.Width / 2, destination.Y + destination.Height / 2));
        // This replaces the caller's transform, and the reset after the fill leaves identity.
        // Without a rotation the caller's transform stays in force.
        graphics->SetTransform(&turn);
    }
    const BYTE alpha = AlphaOf(style.transparency);
    Pen pen(ColourWithAlpha(alpha, style.borderColour), REAL(style.borderWidth > 0 ? style.borderWidth : 1));
    GraphicsPath path(FillModeAlternate);
    // The path is collected even with the border off, since the fill and the returned points need
    // it.
    Outline outline{graphics, style.borderOff ? nullptr : &pen, &path};
    // A border is drawn centred on pixel centres, so that a one-pixel line
    // stays crisp; a shape without one fills whole pixels (pixel edges on
    // whole coordinates), so that a shape over a whole picture, such as a
    // canvas's background, covers its edge pixels too.
    const PixelOffsetMode offset = graphics->GetPixelOffsetMode();
    if (style.borderOff)
        graphics->SetPixelOffsetMode(PixelOffsetModeHalf);
    bool closed = false;
    std::vector<CString> pieces = PiecesOf(data, &closed);
    DrawPieces(outline, std::move(pieces), closed, map);

    // The border is already drawn, so the fill lies over the half of it that falls inside the
    // path.
    if (!style.fillOff) {
        std::unique_ptr<Brush> fill;
        if (style.fillKind <= 0) {
            fill = std::make_unique<SolidBrush>(ColourWithAlpha(alpha, style.fillColour1));
        } else if (style.gradientDirection == 0 || style.gradientDirection == 1) {
            // The edges are cut to whole pixels: 10.6 to 20.4 gives x = 10 and a width of 10. An
            // area left without width or height, or another gradient direction, makes no brush and
            // the shape stays unfilled.
            const INT x = INT(destination.X), y = INT(destination.Y);
            const Rect area(x, y, INT(destination.GetRight()) - x, INT(destination.GetBottom()) - y);
            if (area.Width > 0 && area.Height > 0)
                fill = std::make_unique<LinearGradientBrush>(
                    area, ColourWithAlpha(alpha, style.fillColour1), ColourWithAlpha(alpha, style.fillColour2),
                    style.gradientDirection == 0 ? LinearGradientModeHorizontal : LinearGradientModeVertical);
        }
        if (fill)
            graphics->FillPath(fill.get(), &path);
    }
    if (rotated)
        graphics->ResetTransform();
    graphics->SetPixelOffsetMode(offset);

    // These are the path's own points, including curve control points, in destination pixels
    // before the rotation, which was applied to the graphics object only. They are added to what
    // the vector already holds.
    if (points && path.GetPointCount() > 0) {
        std::vector<Point> defining(size_t(path.GetPointCount()));
        path.GetPathPoints(defining.data(), path.GetPointCount());
        for (const Point& p : defining)
            points->push_back(POINT{p.X, p.Y});
    }
}

void DrawSvgSubPath(CDC* dc, const RectF& destination, RectF* bounds, int reserved, const CString& subPath,
                    const SvgShapeStyle& style, std::vector<POINT>* points, Image* target)
{
    // The target image takes precedence over the device context. The graphics object lives for
    // this one call, so its smoothing and transform do not reach the next sub-path.
    std::unique_ptr<Graphics> graphics;
    if (target)
        graphics = std::make_unique<Graphics>(target);
    else if (dc && dc->GetSafeHdc())
        graphics = std::make_unique<Graphics>(dc->GetSafeHdc());
    else
        return;
    DrawSvgPath(graphics.get(), destination, bounds, reserved, subPath, style, points);
}

void DrawSvgShape(CDC* dc, const RectF& destination, RectF* bounds, int reserved, const CString& pathData,
                  const SvgShapeStyle& style, std::vector<POINT>* points, Image* target)
{
    CStringArray subPaths;
    SplitString(pathData, "; M", subPaths);
    for (INT_PTR i = 0; i < subPaths.GetSize(); ++i) {
        CString subPath = subPaths[i];
        // Splitting at "; M" takes the letter away from every part after the first, so it is put
        // back: " 9 9; L 12 12" becomes "M 9 9; L 12 12".
        if (subPath.Find('M') < 0)
            subPath = "M" + subPath;
        std::vector<POINT> fresh;
        // Every sub-path is measured anew, so bounds ends up with the box of the last one
        // measured.
        DrawSvgSubPath(dc, destination, bounds, reserved, subPath, style, &fresh, target);
        if (points)
            points->insert(points->end(), fresh.begin(), fresh.end());
    }
}

CString LoadSvgFile(const CString& path) { return ReadTextFile(path); }

void SplitSvgElements(const CString& text, CStringArray& elements)
{
    const int start = text.Find("<svg");
    if (start < 0)
        return;
    CStringArray lines;
    SplitString(text.Mid(start), "\n", lines);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line = lines[i];
        // Trimming also removes the carriage return of a CRLF line, without which the comparisons
        // with the closing tags would fail.
        line.Trim();
        if (!line.IsEmpty() && line != "</svg>" && line != "</g>")
            elements.Add(line);
    }
}

void DrawSvgElements(CDC* dc, const RectF& destination, RectF* bounds, int reserved, const CStringArray& elements,
                     const SvgShapeStyle& style, std::vector<POINT>* points, Image* target)
{
    for (INT_PTR i = 0; i < elements.GetSize(); ++i)
        DrawSvgElement(dc, destination, bounds, reserved, elements[i], style, points, target);
}

void DrawSvgElement(CDC* dc, const RectF& destination, RectF* bounds, int reserved, const CString& element,
                    const SvgShapeStyle& style, std::vector<POINT>* points, Image* target)
{
    // Something must stand before "path ", normally the "<", so a line that begins with the word
    // is passed over, as are elements of other kinds.
    if (element.Find("path ") <= 0)
        return;
    const int attribute = element.Find("d=\"");
    if (attribute < 0)
        return;
    const int first = attribute + 3;
    // The data is taken up to the end of the tag, so d has to be the last attribute.
    const int end = element.Find("/>", first);
    if (end < 0)
        return;
    // Up to the character before "/>" (the closing quote).
    CString data = end - 1 > first ? element.Mid(first, end - 1 - first) : CString();
    data.Trim();
    // With a blank before "/>" the cut above removes the blank and leaves the quote, which goes
    // here.
    data.TrimRight('"');
    DrawSvgSubPath(dc, destination, bounds, reserved, data, style, points, target);
}
