// Drawing surfaces of our GDI+ layer, drawn through Cairo. A graphics draws
// on an image (any non-indexed format) or on the bitmap a GDI device context
// draws on, honouring that context's clip region and origins. Each call
// converts only the pixels it can touch to Cairo's premultiplied form and
// writes back only those it changed, so untouched pixels keep their exact
// values.
//
// Pixel conventions: with PixelOffsetModeNone, Default or HighSpeed, pixel
// centres lie on integer world coordinates (pixel (i, j) spans i - 0.5 to
// i + 0.5), as in GDI+, so an aliased fill of the rectangle (x, y, w, h)
// covers exactly the pixels x .. x + w - 1 and y .. y + h - 1; with Half or
// HighQuality pixel edges lie on integers. Images are always placed with
// their edges on the destination coordinates, so an unscaled DrawImage at
// whole coordinates copies pixels exactly. Page units other than pixels are
// not supported; fonts convert their own units at 96 dots per inch.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/Brush.h"
#include "Platform/GdiPlus/Font.h"
#include "Platform/GdiPlus/GraphicsPath.h"
#include "Platform/GdiPlus/Image.h"
#include "Platform/GdiPlus/ImageAttributes.h"
#include "Platform/GdiPlus/Matrix.h"
#include "Platform/GdiPlus/Pen.h"
#include "Platform/GdiPlus/Region.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

struct _cairo;
struct _cairo_matrix;

namespace Gdiplus {

namespace Internal {
class Canvas;
struct ImageData;
struct TextLayout;
}

class Graphics {
public:
    explicit Graphics(HDC hdc);
    // InvalidParameter (GetLastStatus) for a null image, OutOfMemory for an
    // indexed one, as GDI+ reports them.
    explicit Graphics(Image* image);
    static Graphics* FromHDC(HDC hdc);
    static Graphics* FromImage(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status GetLastStatus() const
    {
        Status status = m_lastStatus;
        m_lastStatus = Ok;
        return status;
    }
    void Flush(int intention = 0) {}
    // A context on the drawing surface for GDI calls, and its release.
    HDC GetHDC();
    void ReleaseHDC(HDC hdc);

    // --------------------------------------------------------------- state
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_state.smoothing; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_state.interpolation; }
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const { return m_state.compositing; }
    Status SetCompositingQuality(CompositingQuality quality);
    CompositingQuality GetCompositingQuality() const { return m_state.compositingQuality; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const { return m_state.pixelOffset; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_state.textHint; }
    Status SetTextContrast(UINT contrast) { return Ok; }
    Status SetRenderingOrigin(INT x, INT y);
    Status SetPageUnit(Unit unit);
    Unit GetPageUnit() const { return m_pageUnit; }
    Status SetPageScale(REAL scale);
    REAL GetPageScale() const { return 1.0f; }
    REAL GetDpiX() const { return m_dpiX; }
    REAL GetDpiY() const { return m_dpiY; }

    GraphicsState Save();
    Status Restore(GraphicsState state);

    // ----------------------------------------------------------- transforms
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    // ------------------------------------------------------------- clipping
    // Clips are given in world coordinates and kept in device coordinates.
    Status SetClip(const Graphics* g, CombineMode combineMode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode combineMode = CombineModeReplace);
    Status SetClip(const RectF& rect, CombineMode combineMode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode combineMode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode combineMode = CombineModeReplace);
    Status SetClip(HRGN hRgn, CombineMode combineMode = CombineModeReplace);
    Status IntersectClip(const Rect& rect);
    Status IntersectClip(const RectF& rect);
    Status IntersectClip(const Region* region);
    Status ExcludeClip(const Rect& rect);
    Status ExcludeClip(const RectF& rect);
    Status ExcludeClip(const Region* region);
    Status ResetClip();
    Status TranslateClip(REAL dx, REAL dy);
    Status TranslateClip(INT dx, INT dy) { return TranslateClip(REAL(dx), REAL(dy)); }
    Status GetClip(Region* region) const;
    Status GetClipBounds(RectF* rect) const;
    Status GetClipBounds(Rect* rect) const;
    Status GetVisibleClipBounds(RectF* rect) const;
    BOOL IsClipEmpty() const;
    BOOL IsVisible(INT x, INT y) const;
    BOOL IsVisible(const Point& point) const { return IsVisible(point.X, point.Y); }

    // -------------------------------------------------------------- drawing
    Status Clear(const Color& color);

    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
    Status FillRectangles(const Brush* brush, const Rect* rects, INT count);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const Rect& rect);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);

    Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, const Point& pt1, const Point& pt2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
    Status DrawRectangles(const Pen* pen, const Rect* rects, INT count);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, const Rect& rect);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status DrawBezier(const Pen* pen, const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
    Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
    Status DrawBeziers(const Pen* pen, const Point* points, INT count);
    // A cardinal spline through the points (GraphicsPath::AddCurve).
    Status DrawCurve(const Pen* pen, const PointF* points, INT count);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension);
    Status DrawCurve(const Pen* pen, const Point* points, INT count);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);

    // Images: the whole image at its pixel size, stretched into a
    // rectangle, a part (srcUnit must be UnitPixel) into a rectangle, or
    // into the parallelogram of three points (upper-left, upper-right,
    // lower-left).
    Status DrawImage(Image* image, const PointF& point);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, const Point& point);
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, const RectF& rect);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const Rect& rect);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const PointF* destPoints, INT count);
    Status DrawImage(Image* image, const Point* destPoints, INT count);
    Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);
    Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit);
    Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                     Unit srcUnit, const ImageAttributes* imageAttributes = nullptr,
                     ImageAbort callback = nullptr, VOID* callbackData = nullptr);
    Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                     const ImageAttributes* imageAttributes = nullptr, ImageAbort callback = nullptr,
                     VOID* callbackData = nullptr);
    Status DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                     const ImageAttributes* imageAttributes = nullptr);
    Status DrawImage(Image* image, const PointF* destPoints, INT count, REAL srcx, REAL srcy, REAL srcwidth,
                     REAL srcheight, Unit srcUnit, const ImageAttributes* imageAttributes = nullptr,
                     ImageAbort callback = nullptr, VOID* callbackData = nullptr);
    Status DrawImage(Image* image, const Point* destPoints, INT count, INT srcx, INT srcy, INT srcwidth,
                     INT srcheight, Unit srcUnit, const ImageAttributes* imageAttributes = nullptr,
                     ImageAbort callback = nullptr, VOID* callbackData = nullptr);

    // Text: laid out from an origin or inside a rectangle (wrapped at its
    // width unless StringFormatFlagsNoWrap, clipped to it unless
    // StringFormatFlagsNoClip); a length of -1 reads to the terminator.
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const StringFormat* stringFormat, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* stringFormat, const Brush* brush);
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         const StringFormat* stringFormat, RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                         const StringFormat* stringFormat, SizeF* size, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;

private:
    struct State {
        Matrix transform;
        std::shared_ptr<const Region> clip; // device space; null: no clip
        SmoothingMode smoothing = SmoothingModeNone;
        InterpolationMode interpolation = InterpolationModeBilinear;
        CompositingMode compositing = CompositingModeSourceOver;
        CompositingQuality compositingQuality = CompositingQualityDefault;
        PixelOffsetMode pixelOffset = PixelOffsetModeNone;
        TextRenderingHint textHint = TextRenderingHintSystemDefault;
        Point renderingOrigin;
    };
    enum class Placement { Shape, Image, Text };

    Status Fail(Status status) const
    {
        m_lastStatus = status;
        return status;
    }
    Status FillShape(const Brush* brush, const GraphicsPath& path);
    Status StrokeShape(const Pen* pen, const GraphicsPath& path);
    // Fills or strokes the shape `build` adds to the kept path (emptied, in
    // the fill mode given); a shape it cannot add is an invalid parameter.
    template <class Build>
    Status FillBuilt(const Brush* brush, Build build, FillMode mode = FillModeAlternate);
    template <class Build>
    Status StrokeBuilt(const Pen* pen, Build build);
    template <class R>
    Status DrawRectangleRun(const Pen* pen, const R* rects, INT count);
    Status DrawImagePart(Image* image, const PointF* destPoints, const RectF& source,
                         const ImageAttributes* attributes);
    // DrawImagePart's short way for opaque pixels moved by whole pixels:
    // true when the canvas took them.
    bool PutOpaquePart(const Internal::ImageData& data, const Rect& part, const RectF& source,
                       const PointF* destPoints, const ImageAttributes* attributes);
    Status DrawText(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                    const StringFormat* format, const Brush* brush);
    // The text check (Platform/Gdi/TextCheck.h) of a text about to be drawn.
    void CheckText(_cairo* cr, const Internal::TextLayout& text, const _cairo_matrix& toDevice, const Brush* brush) const;
    // Runs a drawing on the pixels that the device bounds reach, inside the
    // clip; `draw` gets a context whose matrix maps world to device
    // coordinates with the placement's pixel offset, that mapping without
    // the context's own shift (for patterns fixed to the device), and the
    // pixel offset.
    // It is called during Render only, so it is passed without a copy.
    class Drawing {
    public:
        template <class F>
            requires(!std::is_same_v<F, Drawing>)
        Drawing(const F& f)
            : m_callable(&f), m_call([](const void* callable, _cairo* cr, const _cairo_matrix& absolute, double offset) {
                  (*static_cast<const F*>(callable))(cr, absolute, offset);
              })
        {
        }
        void operator()(_cairo* cr, const _cairo_matrix& absolute, double offset) const
        {
            m_call(m_callable, cr, absolute, offset);
        }

    private:
        const void* m_callable;
        void (*m_call)(const void*, _cairo*, const _cairo_matrix&, double);
    };
    // `opaque`: the drawing leaves opaque pixels opaque whatever operator
    // it takes (a clear with an opaque colour).
    Status Render(const RECT& deviceBounds, Placement placement, const Drawing& draw, bool opaque = false);
    // A shape drawn through the canvas's kept context, when it has one and
    // no clip applies: the shape's pixels are drawn on the target as they
    // are, with no box around them (a shape stays inside the device bounds
    // Render would take; `worldReach`: how far its pixels reach beyond the
    // bounds, in world units). False when it must take Render.
    bool DrawKeptShape(const RectF& worldBounds, double worldReach, const Drawing& draw);
    // Device bounds of a world-space box, grown by `grow` device pixels.
    RECT DeviceBounds(const RectF& world, double grow) const;
    // The antialiasing of shapes.
    bool Smooth() const;
    // Where shapes put pixel centres: 0.5 moves whole coordinates onto them
    // unless the pixel offset mode says half.
    double ShapeOffset() const;
    // The kept path of lines and rectangles, emptied (no allocation per call).
    GraphicsPath& EmptyShapePath();
    Status CombineClip(const Region& worldRegion, CombineMode mode);
    // The matrix from world to device coordinates (the context origin included).
    Matrix WorldToDevice() const;

    std::shared_ptr<Internal::Canvas> m_canvas;
    HDC m_hdc = nullptr;                   // the context drawn on, if any
    Internal::ImageData* m_image = nullptr; // the image drawn on, if any
    State m_state;
    GraphicsPath m_shapePath;
    std::vector<std::pair<GraphicsState, State>> m_saved;
    GraphicsState m_nextState = 1;
    Unit m_pageUnit = UnitDisplay;
    REAL m_dpiX = 96;
    REAL m_dpiY = 96;
    HDC m_borrowedDc = nullptr;
    std::vector<BYTE> m_borrowedCopy; // the image's pixels as handed to GetHDC
    mutable Status m_lastStatus = Ok;
};

} // namespace Gdiplus
