// The meeting point of the GDI+ layer and Cairo: drawing surfaces
// (canvases) over images and device contexts, paths and pens turned into
// Cairo calls, pictures turned into premultiplied Cairo surfaces, and the
// text layout through Pango. Internal to the GDI+ layer.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GraphicsPath.h"
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/GdiPlus/Matrix.h"

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Gdiplus {
class Font;
class FontFamily;
class ImageAttributes;
class Pen;
class Region;
class StringFormat;
} // namespace Gdiplus

namespace Gdiplus::Internal {

// Integer coordinates as the floating ones every drawing call takes.
inline PointF ToF(const Point& p) { return PointF(REAL(p.X), REAL(p.Y)); }
inline RectF ToF(const Rect& r) { return RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)); }

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_matrix_t ToCairo(const Matrix& matrix);

// What a graphics draws on. Open hands out a Cairo surface for a device
// rectangle (its pixel (0, 0) is the rectangle's top-left pixel); Close
// writes the pixels that changed back.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // False when nothing can be drawn (the target went away).
    virtual bool Valid() const = 0;
    // The device region drawing may touch (a context's clip), or none.
    virtual std::optional<std::vector<RECT>> DeviceClip() const { return std::nullopt; }
    // Device offset of world coordinates (a context's origins).
    virtual POINT Origin() const { return POINT{0, 0}; }
    // For the text check: the window the canvas belongs to, the device
    // rectangle it could ever show, the part being painted now and the room
    // its owner's clip leaves (device rectangles).
    struct TextArea {
        HWND window = nullptr;
        RECT extent{0, 0, 0, 0};
        std::vector<RECT> paintable;
        std::vector<RECT> room;
    };
    virtual TextArea TextCheckArea() const
    {
        const RECT all{0, 0, Width(), Height()};
        return TextArea{nullptr, all, {all}, {all}};
    }
    // Puts the opaque pixels of a picture's part 1:1 with the part's top
    // left at device point `at`, cut to the canvas and its device clip:
    // what drawing them would leave. False (nothing put) where the canvas
    // cannot take them so.
    virtual bool PutOpaque(const ImageData& source, const Rect& part, POINT at) { return false; }
    // A context over the whole target for shapes drawn on its pixels as
    // they are, with no look at them before or after (`keepsOpaque` as for
    // Close), kept from call to call; null where the target cannot be drawn
    // so. Its state is what the last drawing left: a caller sets all it uses.
    virtual cairo_t* KeptContext(bool keepsOpaque) { return nullptr; }
    virtual cairo_surface_t* Open(const RECT& box) = 0;
    // `keepsOpaque`: the drawing leaves opaque pixels opaque (everything was
    // drawn with the OVER operator, or only opaque colours were put).
    virtual void Close(cairo_surface_t* surface, const RECT& box, bool keepsOpaque) = 0;
};

std::shared_ptr<Canvas> ImageCanvas(ImageData& image);
std::shared_ptr<Canvas> DeviceContextCanvas(HDC dc);

// An image surface of the format and size (null when memory runs out) over
// a pixel block of the pool, zeroed on request.
SurfacePtr NewSurface(cairo_format_t format, int width, int height, bool zeroed);

// Whether every pixel of the part is opaque (formats without alpha always).
bool PartOpaque(const ImageData& image, const Rect& part);

// A premultiplied copy of part of a picture, recoloured by the attributes.
SurfacePtr PremultipliedSurface(const ImageData& image, const Rect& part, const ImageAttributes* attributes);
// The same for reading only, while the picture stays unchanged: the rows
// themselves where they hold what the copy would (32bppPARGB, opaque
// 32bppARGB), else a copy.
SurfacePtr SourceSurface(const ImageData& image, const Rect& part, const ImageAttributes* attributes);
// Stores the pixels of a premultiplied surface into a 32bppARGB picture.
void StoreFromSurface(cairo_surface_t* surface, ImageData& image);

void AppendPath(cairo_t* cr, const std::vector<PointF>& points, const std::vector<BYTE>& types);
inline void AppendPath(cairo_t* cr, const GraphicsPath& path) { AppendPath(cr, path.Points(), path.Types()); }
void SetFillRule(cairo_t* cr, FillMode mode);
// Line width, dashes, caps and joins of a pen, for a context whose matrix
// maps world to device coordinates; `aliased` keeps thin lines one pixel wide.
void ApplyPen(cairo_t* cr, const Pen& pen, bool aliased);

// A context on a small scratch surface for geometry questions.
ContextPtr ScratchContext();
bool PathContains(const GraphicsPath& path, double x, double y);
bool OutlineContains(const GraphicsPath& path, const Pen& pen, double x, double y);

// Paints the region's pixels (alpha 1) onto an A8 surface whose pixel
// (0, 0) is device pixel (originX, originY); the region is in device space.
void PaintRegionMask(cairo_surface_t* mask, int originX, int originY, const Region& region);

// Text. Em sizes are held between a hundredth of a pixel and 10000 pixels,
// far past any screen (larger sizes give Cairo scales it cannot use); NaN
// takes the least.
inline double BoundedEmPixels(double pixels) { return pixels > 0.01 ? std::min(pixels, 10000.0) : 0.01; }
// A layout of a text in a font and format inside a rectangle (width or
// height 0: unbounded) in world units.
struct TextLayout;
struct TextLayoutDeleter {
    void operator()(TextLayout* layout) const;
};
using TextLayoutPtr = std::unique_ptr<TextLayout, TextLayoutDeleter>;
TextLayoutPtr LayoutText(const WCHAR* string, INT length, const std::string& face, double emPixels, INT style,
                         const RectF& layout, const StringFormat* format, bool antialias);
// The box the text takes (GDI+ MeasureString), lines and characters shown.
RectF MeasureLayout(const TextLayout& layout, INT* codepointsFitted, INT* linesFilled);
// Shows the text (fill with the current source) or adds its outlines to
// the current path, at the layout's place in user space.
void ShowLayout(cairo_t* cr, const TextLayout& layout);
// The text check (Platform/Gdi/TextCheck.h) of a layout about to be shown on
// `cr`, whose matrix maps world units to its target's pixels: `toDevice`
// maps them to device pixels; `inClip` tells whether a device pixel lies in
// the graphics' clip; `colour` is the brush's colour when it has one.
void CheckLayout(cairo_t* cr, const TextLayout& layout, const cairo_matrix_t& toDevice, const Canvas::TextArea& area,
                 const std::function<bool(int, int)>& inClip, std::optional<COLORREF> colour);
void LayoutPath(cairo_t* cr, const TextLayout& layout);
Status TextOutline(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layout, const StringFormat* format, std::vector<PointF>& points,
                   std::vector<BYTE>& types);

} // namespace Gdiplus::Internal
