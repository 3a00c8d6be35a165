/*
 * Draws shapes, text and pictures through Cairo onto a canvas made from a device context or from
 * an image, and lends GDI a context on that image. The overloads convert their arguments and lead
 * to FillShape, StrokeShape, DrawImagePart or DrawText. Shapes and pictures try a quick way first
 * (DrawKeptShape, PutOpaquePart); otherwise Render opens the touched box of the canvas, sets clip
 * and transform, runs the drawing and closes the box. The state that Save copies holds the
 * transform in world terms but the clip in device coordinates. GetHDC locks the image until
 * ReleaseHDC takes GDI's pixels back.
 */
#include "Platform/GdiPlus/Graphics.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/GdiPlus/Render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace Gdiplus {

using Internal::ContextPtr;
using Internal::SurfacePtr;
using Internal::ToF;

namespace {

// Device coordinates up to which shapes are drawn through a kept context:
// far inside Cairo's fixed-point range.
constexpr double kKeptShapeReach = 1 << 20;

// A negative length asks for the count up to the terminating zero. A null string gives its length
// back unchanged, even a negative one, so callers test the pointer before they rely on the result.
INT TextLength(const WCHAR* string, INT length)
{
    if (length >= 0 || !string)
        return length;
    INT n = 0;
    while (string[n])
        ++n;
    return n;
}

// The default branch takes the default, low quality and plain bilinear modes together, so a mode
// without a case of its own is still drawn smoothly instead of failing.
cairo_filter_t FilterOf(InterpolationMode mode)
{
    switch (mode) {
    case InterpolationModeNearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQualityBilinear:
        return CAIRO_FILTER_GOOD;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic:
        return CAIRO_FILTER_BEST;
    default:
        return CAIRO_FILTER_BILINEAR;
    }
}

// Whether a context lent out on the image compares what GDI drew with the
// image's rows themselves: 32-bit ARGB rows of its own hold the colours the
// context started from (nothing else draws on the image while it is out).
bool ComparesWithOwnRows(const Internal::ImageData& image)
{
    // GetHDC and ReleaseHDC both hang on this answer: where it is true no copy is kept, and the
    // release reads the empty m_borrowedCopy as the order to compare with the image's rows. Other
    // formats would first have to be converted to be comparable.
    return Internal::FastPaths() && image.format == PixelFormat32bppARGB && image.OwnsRows();
}

// A context lent by a graphics with a clip draws only inside the clip's
// bounds.
void ClipLentContext(HDC dc, const RECT& box)
{
    // SelectClipRgn works on a copy of the region, so the region made here is deleted at once. A
    // box of no width or height gives an empty region, and GDI then draws nothing through the
    // context.
    HRGN region = CreateRectRgn(box.left, box.top, box.right, box.bottom);
    SelectClipRgn(dc, region);
    DeleteObject(region);
}

// A picture of only opaque and clear black pixels (32-bit ARGB rows of its
// own, packed) is lent as it stands: GDI draws on its rows. `notes` keeps
// for the release the box looked at and which of its pixels were opaque:
// the box, a byte per row of it (all clear, all opaque, or runs of both
// starting with a clear or an opaque one), then for each row of runs their
// count and their ends (32-bit values).
enum : BYTE { kRowClear, kRowOpaque, kRowClearFirst, kRowOpaqueFirst };

// Goes through bytes because a value may start at any offset: the notes hold one byte per row
// before the 32-bit values, so these need not be aligned.
void AppendNote(std::vector<BYTE>& notes, uint32_t value)
{
    BYTE bytes[sizeof(value)];
    std::memcpy(bytes, &value, sizeof(value));
    notes.insert(notes.end(), bytes, bytes + sizeof(value));
}

// Moves `at` past the value, so values must be read in the order AppendNote wrote them.
uint32_t ReadNote(const BYTE*& at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    at += sizeof(value);
    return value;
}

// Returns null when the picture cannot be lent as it stands, and GetHDC then lends a converted
// copy. The box must lie inside the picture, since rows and pixels are addressed from it without
// another check; GetHDC clamps it beforehand.
HDC LendOwnRows(Internal::ImageData& image, const RECT& box, std::vector<BYTE>& notes)
{
    const UINT width = image.width, height = image.height;
    // The section made below has rows of exactly width * 4 bytes from the top down, so a picture
    // with padded rows or a negative stride cannot share its memory with it.
    if (!Internal::FastPaths() || image.format != PixelFormat32bppARGB || !image.OwnsRows() ||
        image.stride != static_cast<INT>(width) * 4 || width == 0 || height == 0)
        return nullptr;
    const UINT left = box.left, w = box.right - box.left;
    // Sizes the fixed part of the notes: the box, then one kind byte per row. A box of 3 rows
    // takes sizeof(RECT) + 3 bytes, and the values for mixed rows are appended behind that.
    notes.assign(sizeof(RECT) + (box.bottom - box.top), kRowClear);
    std::memcpy(notes.data(), &box, sizeof(RECT));
    std::vector<uint32_t> ends;
    for (LONG y = box.top; y < box.bottom; ++y) {
        const auto* row = reinterpret_cast<const ARGB*>(image.Row(y)) + left;
        ends.clear();
        // The width test keeps an empty box from reading a pixel that may lie past the row's end.
        const bool opaqueFirst = w > 0 && row[0] >> 24 == 0xFF;
        bool opaque = opaqueFirst;
        // Runs alternate by construction, so their ends and the kind of the first one describe the
        // row. With pixels 0 to 2 clear and 3 to 7 opaque in a box 8 wide, the ends are 3 and 8
        // and the kind is kRowClearFirst.
        for (UINT x = 0; x < w; opaque = !opaque) {
            const UINT end = opaque ? Internal::OpaqueRunEnd(row, x, w) : Internal::ClearRunEnd(row, x, w);
            if (end == x) { // neither opaque nor clear black
                // The notes are m_borrowedCopy, whose emptiness has a meaning for ReleaseHDC.
                // Half-written notes left here would be taken for a copy of the picture's pixels.
                notes.clear();
                return nullptr;
            }
            ends.push_back(end);
            x = end;
        }
        BYTE& kind = notes[sizeof(RECT) + (y - box.top)];
        // One run, or none in a box without width, is told by the kind byte alone, so nothing is
        // appended and TakeBackOwnRows reads no values for this row.
        if (ends.size() <= 1) {
            kind = opaqueFirst ? kRowOpaque : kRowClear;
            continue;
        }
        // `kind` refers into `notes`, and AppendNote may move the vector's memory. The byte has to
        // be written before the first append, and the reference must not be used after it.
        kind = opaqueFirst ? kRowOpaqueFirst : kRowClearFirst;
        // The count comes first so that the reader knows where the next mixed row begins. The row
        // with ends 3 and 8 appends the three values 2, 3 and 8.
        AppendNote(notes, static_cast<uint32_t>(ends.size()));
        for (uint32_t end : ends)
            AppendNote(notes, end);
    }
    const BITMAPINFO info = TopDownDibInfo32(static_cast<int>(width), static_cast<int>(height));
    HBITMAP section = CreateDIBSectionOnBits(&info, image.scan0, true);
    if (!section) {
        // Same rule as above: a refused loan leaves empty notes, so that the copying way starts
        // clean.
        notes.clear();
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // The section stays selected while the context is out. ReleaseHDC finds it again through the
    // context, as no member keeps its handle.
    SelectObject(dc, section);
    return dc;
}

// The lent box back as a lent copy's release leaves it: a pixel that was
// opaque stays opaque with the colour it has now; a clear one becomes
// opaque where GDI gave it a colour other than black, else stays clear.
void TakeBackOwnRows(Internal::ImageData& image, const std::vector<BYTE>& notes)
{
    // The notes must be those LendOwnRows filled for this same picture, with its size and rows
    // unchanged since; the lock that GetHDC sets stands for that.
    RECT box;
    std::memcpy(&box, notes.data(), sizeof(RECT));
    const BYTE* kinds = notes.data() + sizeof(RECT);
    const UINT left = box.left, w = box.right - box.left;
    // The run values begin right behind the kind bytes. `runs` moves forward row by row, so the
    // rows have to be visited in the order in which they were noted.
    const BYTE* runs = kinds + (box.bottom - box.top);
    for (LONG y = box.top; y < box.bottom; ++y) {
        auto* row = reinterpret_cast<ARGB*>(image.Row(y)) + left;
        const BYTE kind = kinds[y - box.top];
        // The row's runs from x = 0, opaque and clear by turns.
        uint32_t count = 1;
        const BYTE* ends = nullptr;
        if (kind == kRowClearFirst || kind == kRowOpaqueFirst) {
            // ReadNote leaves `runs` at the first end of this row. Adding the count then steps
            // over all the ends to the next mixed row, while `ends` stays behind for the loop
            // below.
            count = ReadNote(runs);
            ends = runs;
            runs += count * sizeof(uint32_t);
        }
        // A run as it was, or with only opaque colours on opaque pixels,
        // stays.
        const BYTE* at = ends;
        bool opaque = kind == kRowOpaque || kind == kRowOpaqueFirst;
        // Walks the runs as LendOwnRows found them, flipping the kind at each end. A uniform row
        // has no ends noted and is one run from 0 to w.
        for (uint32_t i = 0, x = 0; i < count; ++i, opaque = !opaque) {
            const UINT end = ends ? ReadNote(at) : w;
            // GDI writes 32-bit pixels with a zero top byte: red drawn on an opaque pixel is left
            // as 0x00FF0000 and has to become 0xFFFF0000. The last argument tells formerly clear
            // runs from opaque ones, because black means untouched in the first and a real colour
            // in the second.
            if (!(opaque ? Internal::RowOpaque(row + x, end - x) : Internal::RowClear(row + x, end - x)))
                Internal::OpaqueRow(row + x, end - x, !opaque);
            x = end;
        }
    }
}

} // namespace

// ------------------------------------------------------------ construction

Graphics::Graphics(HDC hdc) : m_canvas(Internal::DeviceContextCanvas(hdc)), m_hdc(hdc)
{
    // The object exists even when the context is unusable. The failure is kept as the last status,
    // and Render tests the canvas again before it draws.
    if (!m_canvas->Valid())
        m_lastStatus = InvalidParameter;
}

// Keeps a plain pointer to the image's data, so the image must outlive the graphics; even the
// destructor may write to it, through ReleaseHDC. A refused image leaves both m_image and m_canvas
// empty, and later drawing then reports InvalidParameter instead of touching the picture.
Graphics::Graphics(Image* image)
{
    m_image = Internal::ImageDataOf(image);
    if (!m_image || m_image->width == 0) {
        m_image = nullptr;
        m_lastStatus = InvalidParameter;
        return;
    }
    // Drawing results are free ARGB colours, which a palette cannot take in, so indexed pictures
    // are refused together with formats that cannot be stored. The status differs from that for a
    // missing or empty image.
    if (IsIndexedPixelFormat(m_image->format) || !Internal::StorableFormat(m_image->format)) {
        m_image = nullptr;
        m_lastStatus = OutOfMemory;
        return;
    }
    m_canvas = Internal::ImageCanvas(*m_image);
    m_dpiX = m_image->dpiX;
    m_dpiY = m_image->dpiY;
}

// The caller owns the object returned. It is not null after a failed construction, so success has
// to be read from its status.
Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

Graphics::~Graphics()
{
    // A context still lent out is taken back here; otherwise the picture would stay locked and
    // what GDI drew in a copy would be lost.
    if (m_borrowedDc)
        ReleaseHDC(m_borrowedDc);
}

// ------------------------------------------------------------------- state

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    // Tests a range, so it leans on the order of the enumeration's values. A refused mode leaves
    // the current one in force, as in the other setters here that check.
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8)
        return Fail(InvalidParameter);
    m_state.smoothing = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return Fail(InvalidParameter);
    m_state.interpolation = mode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)
        return Fail(InvalidParameter);
    m_state.compositing = mode;
    return Ok;
}

Status Graphics::SetCompositingQuality(CompositingQuality quality)
{
    m_state.compositingQuality = quality;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf)
        return Fail(InvalidParameter);
    m_state.pixelOffset = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    m_state.textHint = hint;
    return Ok;
}

Status Graphics::SetRenderingOrigin(INT x, INT y)
{
    m_state.renderingOrigin = Point(x, y);
    return Ok;
}

Status Graphics::SetPageUnit(Unit unit)
{
    // WorldToDevice takes no account of the page unit, so only units that are treated as one pixel
    // each are accepted. SetPageScale follows the same rule and takes no scale but 1.
    if (unit != UnitPixel && unit != UnitDisplay && unit != UnitWorld)
        return Fail(NotImplemented);
    m_pageUnit = unit;
    return Ok;
}

Status Graphics::SetPageScale(REAL scale) { return scale == 1.0f ? Ok : Fail(NotImplemented); }

// Copies the whole state under a new number. The copy shares the clip region with the current
// state, which works because a region once stored in the state is not altered: CombineClip and
// TranslateClip build a new one and swap the pointer.
GraphicsState Graphics::Save()
{
    GraphicsState id = m_nextState++;
    m_saved.emplace_back(id, m_state);
    return id;
}

Status Graphics::Restore(GraphicsState state)
{
    // Searches from the newest entry back. Once found, the entry and all saved after it are
    // dropped: with states 1, 2 and 3 saved, restoring 2 leaves 1, and restoring 3 afterwards
    // changes nothing. An unknown number is not an error.
    for (size_t i = m_saved.size(); i-- > 0;) {
        if (m_saved[i].first == state) {
            m_state = m_saved[i].second;
            m_saved.resize(i);
            return Ok;
        }
    }
    return Ok;
}

// Hands out the one path that the built shapes share. The reference holds its shape until the next
// such call resets it, so it must not be kept, nor a second shape built while the first is still
// being drawn.
GraphicsPath& Graphics::EmptyShapePath()
{
    m_shapePath.Reset();
    return m_shapePath;
}

double Graphics::ShapeOffset() const
{
    // Cairo has pixel centres at .5, while here a shape's whole coordinates name pixel centres
    // unless the mode says half. A line at x = 3 is therefore moved to 3.5, the middle of pixel
    // column 3.
    return m_state.pixelOffset == PixelOffsetModeHalf || m_state.pixelOffset == PixelOffsetModeHighQuality ? 0 : 0.5;
}

bool Graphics::Smooth() const
{
    // The default, high speed and none modes all draw hard edges. The answer sets Cairo's
    // antialiasing and is also handed to ApplyPen in negated form.
    return m_state.smoothing == SmoothingModeAntiAlias || m_state.smoothing == SmoothingModeHighQuality ||
           m_state.smoothing == SmoothingModeAntiAlias8x8;
}

// -------------------------------------------------------------- transforms

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return Fail(InvalidParameter);
    m_state.transform = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return Fail(InvalidParameter);
    *matrix = m_state.transform;
    return Ok;
}

Status Graphics::ResetTransform() { return m_state.transform.Reset(); }

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    return matrix ? m_state.transform.Multiply(matrix, order) : Fail(InvalidParameter);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_state.transform.Translate(dx, dy, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return m_state.transform.Scale(sx, sy, order); }

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return m_state.transform.Rotate(angle, order); }

// Appends the canvas origin after the world transform, so that it counts in device pixels and is
// not scaled. With a scale of 2 and an origin of 10, world x = 5 lands at 20; put in front, the
// origin would be scaled too and give 30.
Matrix Graphics::WorldToDevice() const
{
    Matrix m = m_state.transform;
    if (m_canvas) {
        POINT origin = m_canvas->Origin();
        if (origin.x || origin.y)
            m.Translate(REAL(origin.x), REAL(origin.y), MatrixOrderAppend);
    }
    return m;
}

// ---------------------------------------------------------------- clipping

Status Graphics::CombineClip(const Region& worldRegion, CombineMode mode)
{
    // The clip is stored in device coordinates, so a later change of the transform does not move
    // it. The caller's region is copied and taken there first.
    Region device(worldRegion);
    Matrix toDevice = WorldToDevice();
    device.Transform(&toDevice);
    // No stored clip means that nothing is clipped. Intersecting with that gives the new region
    // itself, so both cases can store it directly.
    if (mode == CombineModeReplace || (!m_state.clip && mode == CombineModeIntersect)) {
        m_state.clip = std::make_shared<const Region>(device);
        return Ok;
    }
    // For the other modes a missing clip has to be a real region to combine with, and Region()
    // gives the infinite one. Excluding a rectangle without a clip then leaves everything but the
    // rectangle.
    auto combined = std::make_shared<Region>(m_state.clip ? *m_state.clip : Region());
    switch (mode) {
    case CombineModeIntersect: combined->Intersect(&device); break;
    case CombineModeUnion: combined->Union(&device); break;
    case CombineModeXor: combined->Xor(&device); break;
    case CombineModeExclude: combined->Exclude(&device); break;
    case CombineModeComplement: combined->Complement(&device); break;
    // Leaves before the new region is stored, so an unknown mode keeps the old clip.
    default: return Fail(InvalidParameter);
    }
    m_state.clip = combined;
    return Ok;
}

Status Graphics::SetClip(const Graphics* g, CombineMode combineMode)
{
    if (!g)
        return Fail(InvalidParameter);
    // Both clips are in device coordinates, so a replacement shares the other graphics' region
    // without any transform. Having no clip is taken over as well.
    if (combineMode == CombineModeReplace) {
        m_state.clip = g->m_state.clip;
        return Ok;
    }
    // CombineClip expects world coordinates and transforms them itself, so the other graphics'
    // device clip is first taken back through this graphics' transform. Without a clip on `g` the
    // region stays infinite.
    Region world;
    if (g->m_state.clip) {
        world = *g->m_state.clip;
        Matrix back = WorldToDevice();
        back.Invert();
        world.Transform(&back);
    }
    return CombineClip(world, combineMode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode combineMode) { return SetClip(ToF(rect), combineMode); }
Status Graphics::SetClip(const RectF& rect, CombineMode combineMode) { return CombineClip(Region(rect), combineMode); }
Status Graphics::SetClip(const GraphicsPath* path, CombineMode combineMode)
{
    return path ? CombineClip(Region(path), combineMode) : Fail(InvalidParameter);
}
Status Graphics::SetClip(const Region* region, CombineMode combineMode)
{
    return region ? CombineClip(*region, combineMode) : Fail(InvalidParameter);
}

Status Graphics::SetClip(HRGN hRgn, CombineMode combineMode)
{
    // A GDI region is in device coordinates already.
    std::unique_ptr<Region> device(Region::FromHRGN(hRgn));
    if (!device)
        return Fail(InvalidParameter);
    // The region goes to world coordinates here and back to device coordinates in CombineClip, so
    // that all modes share one way. A transform without an inverse cannot make that trip and is
    // refused.
    Matrix back = WorldToDevice();
    if (back.Invert() != Ok)
        return Fail(InvalidParameter);
    device->Transform(&back);
    return CombineClip(*device, combineMode);
}

Status Graphics::IntersectClip(const Rect& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
Status Graphics::ExcludeClip(const Rect& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }

Status Graphics::ResetClip()
{
    m_state.clip.reset();
    return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy)
{
    // An infinite region stays the same wherever it is moved, so there is nothing to do without a
    // clip.
    if (!m_state.clip)
        return Ok;
    // The shift is given in world units while the clip lies in device pixels. TransformVectors
    // leaves out the translation part: under a scale of 2 a dx of 3 moves the clip by 6 pixels,
    // whatever the origin is.
    PointF shift(dx, dy);
    WorldToDevice().TransformVectors(&shift);
    auto moved = std::make_shared<Region>(*m_state.clip);
    moved->Translate(shift.X, shift.Y);
    m_state.clip = moved;
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (!region)
        return Fail(InvalidParameter);
    if (!m_state.clip) {
        // Having no clip is told to the caller as an infinite region, not as an error or an empty
        // one.
        region->MakeInfinite();
        return Ok;
    }
    *region = *m_state.clip;
    Matrix back = WorldToDevice();
    if (back.Invert() == Ok)
        region->Transform(&back);
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return Fail(InvalidParameter);
    Region world;
    GetClip(&world);
    return world.GetBounds(rect, this);
}

Status Graphics::GetClipBounds(Rect* rect) const
{
    if (!rect)
        return Fail(InvalidParameter);
    Region world;
    GetClip(&world);
    return world.GetBounds(rect, this);
}

Status Graphics::GetVisibleClipBounds(RectF* rect) const
{
    if (!rect)
        return Fail(InvalidParameter);
    Region world;
    GetClip(&world);
    // Cuts the clip to the canvas. The canvas rectangle is taken back to world coordinates as a
    // path, because under a turned transform it is no longer an upright rectangle there.
    if (m_canvas) {
        GraphicsPath area;
        area.AddRectangle(Rect(0, 0, m_canvas->Width(), m_canvas->Height()));
        Matrix back = WorldToDevice();
        if (back.Invert() == Ok)
            area.Transform(&back);
        world.Intersect(&area);
    }
    return world.GetBounds(rect, this);
}

BOOL Graphics::IsClipEmpty() const { return m_state.clip && m_state.clip->IsEmpty(this); }

BOOL Graphics::IsVisible(INT x, INT y) const
{
    if (!m_canvas)
        return FALSE;
    // The point is tested in device coordinates, where both the canvas and the clip lie. The right
    // and bottom edges are outside: on a canvas 100 wide, x = 99 can be visible and x = 100
    // cannot.
    PointF p{REAL(x), REAL(y)};
    WorldToDevice().TransformPoints(&p);
    if (p.X < 0 || p.Y < 0 || p.X >= m_canvas->Width() || p.Y >= m_canvas->Height())
        return FALSE;
    return !m_state.clip || m_state.clip->IsVisible(p.X, p.Y);
}

// ----------------------------------------------------------------- drawing

RECT Graphics::DeviceBounds(const RectF& world, double grow) const
{
    // All four corners are transformed, since under a turn any of them may become the outermost.
    // `grow` is in device pixels. Without a transform, world x from 10 to 20 and a grow of 1 give
    // 8 to 22. The clamp to 1e9 keeps the conversion to LONG in range.
    PointF corners[4] = {PointF(world.X, world.Y), PointF(world.GetRight(), world.Y),
                         PointF(world.X, world.GetBottom()), PointF(world.GetRight(), world.GetBottom())};
    WorldToDevice().TransformPoints(corners, 4);
    double left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
    for (const PointF& p : corners) {
        left = std::min<double>(left, p.X), right = std::max<double>(right, p.X);
        top = std::min<double>(top, p.Y), bottom = std::max<double>(bottom, p.Y);
    }
    // A bound that is not a number (a NaN coordinate) reaches no pixel.
    auto clampInt = [](double v) { return std::isnan(v) ? LONG(0) : static_cast<LONG>(std::clamp(v, -1e9, 1e9)); };
    // One more pixel on each side for the pixel offset and rounding.
    return RECT{clampInt(std::floor(left - grow - 1)), clampInt(std::floor(top - grow - 1)),
                clampInt(std::ceil(right + grow + 1)), clampInt(std::ceil(bottom + grow + 1))};
}

// The general way to draw. The bounds are cut to the canvas and the clips, that box is opened as a
// surface, and `draw` runs with a context whose matrix takes world coordinates there. `draw` also
// gets the matrix to device coordinates and the offset, which brushes need to place their
// patterns. Too large bounds cost time, too small ones cut the drawing off.
Status Graphics::Render(const RECT& deviceBounds, Placement placement, const Drawing& draw, bool opaque)
{
    // A locked picture (under LockBits, or lent out by GetHDC) gets a status of its own, so that a
    // caller can tell it from a bad graphics.
    if (!m_canvas || !m_canvas->Valid())
        return Fail(m_image && m_image->locked ? WrongState : InvalidParameter);
    RECT box{std::max<LONG>(deviceBounds.left, 0), std::max<LONG>(deviceBounds.top, 0),
             std::min<LONG>(deviceBounds.right, m_canvas->Width()), std::min<LONG>(deviceBounds.bottom, m_canvas->Height())};
    // The device's own clip, where it has one, is a list of rectangles, and the box shrinks to
    // their common bounds. An empty list leaves `reach` inside out, with left at INT_MAX and right
    // at INT_MIN, so the box comes out empty and nothing is drawn.
    std::optional<std::vector<RECT>> deviceClip = m_canvas->DeviceClip();
    if (deviceClip) {
        RECT reach{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const RECT& r : *deviceClip) {
            reach.left = std::min(reach.left, r.left), reach.top = std::min(reach.top, r.top);
            reach.right = std::max(reach.right, r.right), reach.bottom = std::max(reach.bottom, r.bottom);
        }
        box = RECT{std::max(box.left, reach.left), std::max(box.top, reach.top), std::min(box.right, reach.right),
                   std::min(box.bottom, reach.bottom)};
    }
    if (m_state.clip) {
        Rect clipBox;
        m_state.clip->GetBounds(&clipBox, this);
        box = RECT{std::max<LONG>(box.left, clipBox.X), std::max<LONG>(box.top, clipBox.Y),
                   std::min<LONG>(box.right, clipBox.GetRight()), std::min<LONG>(box.bottom, clipBox.GetBottom())};
    }
    // Drawing wholly outside is a success, not an error. Leaving here also means that no surface
    // is opened for an empty box.
    if (box.right <= box.left || box.bottom <= box.top)
        return Ok;

    cairo_surface_t* surface = m_canvas->Open(box);
    if (!surface)
        return Fail(OutOfMemory);
    ContextPtr cr(cairo_create(surface));
    // The surface begins at the box's corner, so device coordinates are shifted by it. With
    // box.left at 100, device x = 103 is column 3 of the surface.
    cairo_translate(cr.get(), -box.left, -box.top);
    // Set before the clips, so that their edges fall on whole pixels; the smoothing for the
    // drawing itself is chosen further down.
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    if (deviceClip) {
        // All rectangles go into one path before the single cairo_clip, which gives their union. A
        // cairo_clip for each would intersect them, and two separate rectangles would leave
        // nothing.
        for (const RECT& r : *deviceClip)
            cairo_rectangle(cr.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr.get());
    }
    SurfacePtr mask;
    if (m_state.clip) {
        // An intersection of shapes can be clipped one after the other, as cairo_clip narrows the
        // current clip each time and clears the path. The shapes are in device coordinates, which
        // fits because the world transform is not set yet.
        if (m_state.clip->IsPlainIntersection()) {
            for (const Region::Element& element : m_state.clip->Elements()) {
                if (element.kind == Region::Element::Empty) {
                    // A rectangle without area makes a clip that lets nothing through.
                    cairo_rectangle(cr.get(), 0, 0, 0, 0);
                    cairo_clip(cr.get());
                } else if (element.kind == Region::Element::Shape) {
                    Internal::AppendPath(cr.get(), element.path);
                    Internal::SetFillRule(cr.get(), element.path.GetFillMode());
                    cairo_clip(cr.get());
                }
            }
        } else {
            // Unions, exclusions and the like cannot be made by narrowing alone. The region is
            // painted into an 8-bit mask the size of the box, and the drawing is gathered in a
            // group that goes through this mask at the end.
            mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left, box.bottom - box.top));
            Internal::PaintRegionMask(mask.get(), box.left, box.top, *m_state.clip);
            cairo_push_group(cr.get());
        }
    }
    cairo_set_operator(cr.get(), m_state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                                  : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr.get(), Smooth() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);

    // World to device: pixel centres on whole coordinates for shapes unless
    // the pixel offset mode says half.
    const double offset = placement == Placement::Shape ? ShapeOffset() : 0;
    // The offset is appended after the world transform, so it stays half a device pixel at any
    // scale. Pictures and text get none.
    Matrix toDevice = WorldToDevice();
    toDevice.Translate(REAL(offset), REAL(offset), MatrixOrderAppend);
    cairo_matrix_t absolute = Internal::ToCairo(toDevice);
    if (mask) // the mask is put with the device's own coordinates
        cairo_save(cr.get());
    // Multiplies onto the shift by the box corner, so world coordinates go to the device and from
    // there to the surface. `absolute` itself stays free of that shift.
    cairo_transform(cr.get(), &absolute);
    // The operator is read after the drawing because the drawing may change it, and before the
    // mask step below, which sets OVER for its own use.
    draw(cr.get(), absolute, offset);
    // A drawing that takes another operator (a clear) leaves it set.
    const bool keepsOpaque = opaque || cairo_get_operator(cr.get()) == CAIRO_OPERATOR_OVER;
    // Undoes the save first, as that was made inside the group and must be closed before the group
    // is. The matrix is then the plain shift again, so the mask placed at the box's corner covers
    // the surface exactly.
    if (mask) {
        cairo_restore(cr.get());
        cairo_pop_group_to_source(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        cairo_mask_surface(cr.get(), mask.get(), box.left, box.top);
    }
    // The context refers to the surface, so it is let go before the canvas closes that surface.
    cr.reset();
    m_canvas->Close(surface, box, keepsOpaque);
    return Ok;
}

// Draws on a context that the canvas keeps between calls, without opening a box. False means that
// nothing was drawn and the caller must go through Render. `worldReach` is how far the drawing may
// go beyond the bounds, in world units.
bool Graphics::DrawKeptShape(const RectF& worldBounds, double worldReach, const Drawing& draw)
{
    const bool copies = m_state.compositing == CompositingModeSourceCopy;
    // The kept context carries no clip, so a clip of the graphics or of the device rules it out.
    // The argument is true when the drawing will blend with OVER rather than replace what is
    // there.
    cairo_t* kept = m_canvas && !m_state.clip ? m_canvas->KeptContext(!copies) : nullptr;
    if (!kept || m_canvas->DeviceClip())
        return false;
    const double offset = ShapeOffset();
    Matrix toDevice = WorldToDevice();
    // The same as appending a translation by the offset: it adds half a device pixel after scaling
    // and turning.
    toDevice.m[4] += offset, toDevice.m[5] += offset;
    // Coordinates that are not numbers or lie far beyond any picture are
    // left to the general way, which keeps them inside a bounded box.
    const double far = std::max({std::fabs(double(worldBounds.X)), std::fabs(double(worldBounds.Y)),
                                 std::fabs(double(worldBounds.X) + worldBounds.Width),
                                 std::fabs(double(worldBounds.Y) + worldBounds.Height)}) + worldReach;
    // An upper limit for any device coordinate of the drawing, without transforming its corners.
    // With no transform, an offset of 0.5 and a farthest coordinate of 100 it is 2 * 100 + 1 =
    // 201, far below the limit of 1048576.
    const double deviceFar = (std::fabs(toDevice.m[0]) + std::fabs(toDevice.m[1]) + std::fabs(toDevice.m[2]) +
                              std::fabs(toDevice.m[3])) * far + std::fabs(toDevice.m[4]) + std::fabs(toDevice.m[5]);
    // Written as a negation so that a result that is not a number fails too; a plain >= would let
    // it pass.
    if (!(deviceFar < kKeptShapeReach))
        return false;
    const cairo_matrix_t absolute = Internal::ToCairo(toDevice);
    // Sets the matrix instead of multiplying onto it, because the context still holds that of the
    // last shape. Operator and antialiasing are set anew for the same reason.
    cairo_set_matrix(kept, &absolute);
    cairo_set_operator(kept, copies ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(kept, Smooth() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    draw(kept, absolute, offset);
    // The path belongs to the kept context, and anything left in it would be drawn again with the
    // next shape.
    cairo_new_path(kept);
    return true;
}

// Goes through Render, so it respects the clips. The SOURCE operator replaces pixels instead of
// blending, which lets a colour of alpha 0 make them clear; only alpha 255 is reported as keeping
// the picture opaque.
Status Graphics::Clear(const Color& color)
{
    if (!m_canvas)
        return Fail(InvalidParameter);
    RECT all{0, 0, m_canvas->Width(), m_canvas->Height()};
    return Render(all, Placement::Image, [&](cairo_t* cr, const cairo_matrix_t&, double) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0,
                              color.GetA() / 255.0);
        cairo_paint(cr);
    }, color.GetA() == 255);
}

// A path without points is a success that draws nothing. The same `fill` serves the quick and the
// general way, so it must not depend on which context or box it is given.
Status Graphics::FillShape(const Brush* brush, const GraphicsPath& path)
{
    if (!brush)
        return Fail(InvalidParameter);
    if (path.GetPointCount() == 0)
        return Ok;
    RectF bounds;
    path.GetBounds(&bounds);
    auto fill = [&](cairo_t* cr, const cairo_matrix_t& absolute, double offset) {
        Internal::AppendPath(cr, path);
        Internal::SetFillRule(cr, path.GetFillMode());
        cairo_pattern_t* pattern = brush->CreatePattern(absolute, offset);
        cairo_set_source(cr, pattern);
        // cairo_set_source takes its own reference, so this one can be dropped before the fill.
        cairo_pattern_destroy(pattern);
        cairo_fill(cr);
    };
    return DrawKeptShape(bounds, 0, fill) ? Ok : Render(DeviceBounds(bounds, 1), Placement::Shape, fill);
}

// Like FillShape, but the pen reaches beyond the path's bounds. That reach has to be reckoned
// beforehand, or Render would cut off thick lines and pointed joins.
Status Graphics::StrokeShape(const Pen* pen, const GraphicsPath& path)
{
    if (!pen)
        return Fail(InvalidParameter);
    if (path.GetPointCount() == 0)
        return Ok;
    RectF bounds;
    path.GetBounds(&bounds);
    auto stroke = [&](cairo_t* cr, const cairo_matrix_t& absolute, double offset) {
        Internal::AppendPath(cr, path);
        Internal::ApplyPen(cr, *pen, !Smooth());
        cairo_pattern_t* pattern = pen->BrushRef().CreatePattern(absolute, offset);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_stroke(cr);
    };
    // A join may reach out by the miter limit; a single segment has none,
    // and a square cap's corner lies half the width times root two away.
    const double reach = path.GetPointCount() <= 2 ? 1.5 : std::max<double>(pen->GetMiterLimit(), 1.5);
    // Half the pen width times the reach factor. A pen 4 wide with a miter limit of 10 reaches 20
    // units; on a single segment it reaches 4 * 1.5 / 2 = 3, enough for a square cap's corner at
    // about 2.83.
    const double worldReach = std::max<double>(pen->GetWidth(), 1) * reach / 2;
    if (DrawKeptShape(bounds, worldReach, stroke))
        return Ok;
    // Takes the larger stretch of the two axes to turn the reach into device pixels. The canvas
    // origin is left out, as a shift does not change lengths.
    const Matrix& m = m_state.transform;
    // (A transform without turn or shear needs no root.)
    const double scale = m.m[1] == 0 && m.m[2] == 0 ? std::max(std::fabs(m.m[0]), std::fabs(m.m[3]))
                                                    : std::max(std::hypot(m.m[0], m.m[1]), std::hypot(m.m[2], m.m[3]));
    // Two more pixels beyond the scaled reach. For the reach of 20 at a scale of 3 the bounds grow
    // by 62.
    double grow = worldReach * scale + 2;
    return Render(DeviceBounds(bounds, grow), Placement::Shape, stroke);
}

// `build` puts the shape into the shared path, and whatever error it gives is reported as
// InvalidParameter. The fill mode is set after the path is emptied, so none is carried over from
// an earlier shape. A null brush is found later, in FillShape.
template <class Build>
Status Graphics::FillBuilt(const Brush* brush, Build build, FillMode mode)
{
    GraphicsPath& path = EmptyShapePath();
    path.SetFillMode(mode);
    return build(path) == Ok ? FillShape(brush, path) : Fail(InvalidParameter);
}

// The counterpart for outlines. The pen is tested in StrokeShape, after the path is built, so a
// `build` that reads the pen needs a test of its own beforehand.
template <class Build>
Status Graphics::StrokeBuilt(const Pen* pen, Build build)
{
    GraphicsPath& path = EmptyShapePath();
    return build(path) == Ok ? StrokeShape(pen, path) : Fail(InvalidParameter);
}

// Of the overloads of a shape, the one for REAL coordinates does the work; those for separate
// numbers or whole coordinates convert and call it. The other shapes below follow the same
// pattern, except that runs of points or rectangles go to the path in their own type.
Status Graphics::FillRectangle(const Brush* brush, const RectF& rect)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddRectangle(rect); });
}
Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillRectangle(brush, RectF(x, y, width, height));
}
Status Graphics::FillRectangle(const Brush* brush, const Rect& rect) { return FillRectangle(brush, ToF(rect)); }
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillRectangle(brush, Rect(x, y, width, height));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count)
{
    // All rectangles share one path. With the winding rule a spot covered by two of them is
    // filled, where the alternate rule would leave a hole.
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddRectangles(rects, count); }, FillModeWinding);
}
Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddRectangles(rects, count); }, FillModeWinding);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddEllipse(rect); });
}
Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    return FillEllipse(brush, RectF(x, y, width, height));
}
Status Graphics::FillEllipse(const Brush* brush, const Rect& rect) { return FillEllipse(brush, ToF(rect)); }
Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillEllipse(brush, Rect(x, y, width, height));
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddPie(rect, startAngle, sweepAngle); });
}
Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, RectF(x, y, width, height), startAngle, sweepAngle);
}
Status Graphics::FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, ToF(rect), startAngle, sweepAngle);
}
Status Graphics::FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, Rect(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddPolygon(points, count); }, fillMode);
}
Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode)
{
    return FillBuilt(brush, [&](GraphicsPath& path) { return path.AddPolygon(points, count); }, fillMode);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    return path ? FillShape(brush, *path) : Fail(InvalidParameter);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (!brush || !region || !m_canvas)
        return Fail(InvalidParameter);
    // Fill the region's pixels: clip to it for this call and paint.
    State saved = m_state;
    // Intersects with the clip in force, so the region cannot uncover anything. The whole canvas
    // is given as bounds because Render cuts the box down to the combined clip.
    CombineClip(*region, CombineModeIntersect);
    RECT all{0, 0, m_canvas->Width(), m_canvas->Height()};
    Status status = Render(all, Placement::Image, [&](cairo_t* cr, const cairo_matrix_t& absolute, double offset) {
        cairo_pattern_t* pattern = brush->CreatePattern(absolute, offset);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_paint(cr);
    });
    // Puts the caller's clip back whether or not the drawing worked, so there must be no way out
    // between the change and this line.
    m_state = saved;
    return status;
}

Status Graphics::DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddLine(pt1, pt2); });
}
Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return DrawLine(pen, PointF(x1, y1), PointF(x2, y2));
}
Status Graphics::DrawLine(const Pen* pen, const Point& pt1, const Point& pt2) { return DrawLine(pen, ToF(pt1), ToF(pt2)); }
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, Point(x1, y1), Point(x2, y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) {
        // Fewer than two points make no line and are refused before the points are read.
        return count < 2 ? InvalidParameter : path.AddLines(points, count);
    });
}
Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) {
        return count < 2 ? InvalidParameter : path.AddLines(points, count);
    });
}

namespace {

// A pen aligned inset draws inside the box: the box shrinks by half its width.
RectF InsetFor(const Pen* pen, const RectF& rect)
{
    // With a pen 4 wide, a box at 0, 0 of size 10 x 10 becomes one at 2, 2 of size 6 x 6, whose
    // stroke again ends at 0 and 10. Pens of width 1 or less are left on the edge. The pen must
    // not be null.
    RectF r = rect;
    if (pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1)
        r.Inflate(-pen->GetWidth() / 2, -pen->GetWidth() / 2);
    return r;
}

} // namespace

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect)
{
    // Needed here and in DrawEllipse although StrokeShape tests the pen too, because InsetFor
    // reads the pen while the path is being built.
    if (!pen)
        return Fail(InvalidParameter);
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddRectangle(InsetFor(pen, rect)); });
}
Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawRectangle(pen, RectF(x, y, width, height));
}
Status Graphics::DrawRectangle(const Pen* pen, const Rect& rect) { return DrawRectangle(pen, ToF(rect)); }
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height)
{
    return DrawRectangle(pen, Rect(x, y, width, height));
}

// Draws each of a run of rectangles, stopping at the first that fails; a
// null run or one of negative length is refused.
template <class R>
Status Graphics::DrawRectangleRun(const Pen* pen, const R* rects, INT count)
{
    if (!rects || count < 0)
        return Fail(InvalidParameter);
    // Each rectangle is a stroke of its own, so overlapping outlines of a half-transparent pen
    // blend twice. Those drawn before a failure stay, and a count of 0 is a success.
    for (INT i = 0; i < count; ++i) {
        Status status = DrawRectangle(pen, rects[i]);
        if (status != Ok)
            return status;
    }
    return Ok;
}
Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count)
{
    return DrawRectangleRun(pen, rects, count);
}
Status Graphics::DrawRectangles(const Pen* pen, const Rect* rects, INT count)
{
    return DrawRectangleRun(pen, rects, count);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect)
{
    if (!pen)
        return Fail(InvalidParameter);
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddEllipse(InsetFor(pen, rect)); });
}
Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    return DrawEllipse(pen, RectF(x, y, width, height));
}
Status Graphics::DrawEllipse(const Pen* pen, const Rect& rect) { return DrawEllipse(pen, ToF(rect)); }
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height)
{
    return DrawEllipse(pen, Rect(x, y, width, height));
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddArc(rect, startAngle, sweepAngle); });
}
Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}
Status Graphics::DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, ToF(rect), startAngle, sweepAngle);
}
Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, Rect(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddPie(rect, startAngle, sweepAngle); });
}
Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, RectF(x, y, width, height), startAngle, sweepAngle);
}
Status Graphics::DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, ToF(rect), startAngle, sweepAngle);
}
Status Graphics::DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, Rect(x, y, width, height), startAngle, sweepAngle);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddBezier(pt1, pt2, pt3, pt4); });
}
Status Graphics::DrawBezier(const Pen* pen, const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4)
{
    return DrawBezier(pen, ToF(pt1), ToF(pt2), ToF(pt3), ToF(pt4));
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddBeziers(points, count); });
}
Status Graphics::DrawBeziers(const Pen* pen, const Point* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddBeziers(points, count); });
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count) { return DrawCurve(pen, points, count, 0.5f); }
Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddCurve(points, count, tension); });
}
Status Graphics::DrawCurve(const Pen* pen, const Point* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddCurve(points, count); });
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddPolygon(points, count); });
}
Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    return StrokeBuilt(pen, [&](GraphicsPath& path) { return path.AddPolygon(points, count); });
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    return path ? StrokeShape(pen, *path) : Fail(InvalidParameter);
}

// ------------------------------------------------------------------ images

bool Graphics::PutOpaquePart(const Internal::ImageData& data, const Rect& part, const RectF& source,
                             const PointF* destPoints, const ImageAttributes* attributes)
{
    // Only whole opaque pixels moved by whole pixels, without a clip of the
    // graphics or recolouring: then every mode and filter gives the source
    // pixels themselves.
    if (!Internal::FastPaths() || !m_canvas || !m_canvas->Valid() || m_state.clip || (attributes && attributes->Changes()))
        return false;
    // `part` is the source rounded out to whole pixels and cut to the picture. Equality therefore
    // shows both that the source lies on pixel edges and that it does not leave the picture; a
    // source starting at 0.5 has a part starting at 0 and fails.
    if (source.X != REAL(part.X) || source.Y != REAL(part.Y) || source.Width != REAL(part.Width) ||
        source.Height != REAL(part.Height))
        return false;
    // Joins the map from the source rectangle to the destination with the one from world to
    // device, so a scale in one may be undone by the other and still count as a plain move.
    Matrix toDevice(source, destPoints);
    const Matrix world = WorldToDevice();
    toDevice.Multiply(&world, MatrixOrderAppend);
    const double* m = toDevice.m;
    const double dx = m[4] + part.X, dy = m[5] + part.Y; // where the part's top left lands
    // Needs an exact identity apart from the shift, and a shift by whole pixels; one that is not a
    // number fails the comparison with its rounding. The limit of 1e8 lets both values fit a LONG
    // below.
    if (m[0] != 1 || m[1] != 0 || m[2] != 0 || m[3] != 1 || dx != std::round(dx) || dy != std::round(dy) ||
        std::abs(dx) > 1e8 || std::abs(dy) > 1e8)
        return false;
    // Opaque pixels are what makes blending and replacing give the same result. A single
    // transparent pixel in the part sends the picture the general way.
    if (!Internal::PartOpaque(data, part))
        return false;
    // The canvas may still decline, and its false sends the caller to the general way as well.
    return m_canvas->PutOpaque(data, part, POINT{LONG(dx), LONG(dy)});
}

// Where the image overloads end up. `destPoints` holds the top left, top right and bottom left
// corners in world coordinates, and `source` is in pixels and may reach beyond the picture; what
// lies outside is left undrawn.
Status Graphics::DrawImagePart(Image* image, const PointF* destPoints, const RectF& source,
                               const ImageAttributes* attributes)
{
    Internal::ImageData* data = Internal::ImageDataOf(image);
    if (!data || data->width == 0 || !destPoints || source.Width <= 0 || source.Height <= 0)
        return Fail(InvalidParameter);
    // Holds for a picture under LockBits and for one whose context is out through GetHDC, since
    // its pixels may be changing.
    if (data->locked)
        return Fail(WrongState);
    // The whole pixels that the source rectangle touches.
    Rect part(static_cast<INT>(std::floor(source.X)), static_cast<INT>(std::floor(source.Y)), 0, 0);
    // The far edge is rounded up before the start is subtracted. A source from 1.5 to 3.5 touches
    // the pixels 1, 2 and 3, so the part starts at 1 and is 3 wide; rounding the width of 2 alone
    // would miss pixel 3.
    part.Width = static_cast<INT>(std::ceil(source.GetRight())) - part.X;
    part.Height = static_cast<INT>(std::ceil(source.GetBottom())) - part.Y;
    // A source wholly beside the picture has nothing to show, which is a success.
    if (!Rect::Intersect(part, part, Rect(0, 0, static_cast<INT>(data->width), static_cast<INT>(data->height))))
        return Ok;
    if (PutOpaquePart(*data, part, source, destPoints, attributes))
        return Ok;
    // The picture's own rows serve as the source unless it is drawn onto itself.
    SurfacePtr picture = data == m_image ? Internal::PremultipliedSurface(*data, part, attributes)
                                         : Internal::SourceSurface(*data, part, attributes);
    if (!picture)
        return Fail(OutOfMemory);

    // World to source pixels: the inverse of the map from the source
    // rectangle onto the parallelogram.
    Matrix toWorld(source, destPoints);
    // A Cairo pattern matrix leads from the drawing's coordinates to those of the picture, so the
    // inverse is wanted.
    Matrix toSource = toWorld;
    if (toSource.Invert() != Ok)
        return Ok; // a flat destination shows nothing
    // The surface holds just `part`, so the part's corner is its origin. With part.X at 1, source
    // column 1 is column 0 of the surface.
    toSource.Translate(REAL(-part.X), REAL(-part.Y), MatrixOrderAppend);
    // The parallelogram as it is on the device, clipped to the source part.
    PointF sourceCorners[4] = {PointF(REAL(std::max<double>(source.X, part.X)), REAL(std::max<double>(source.Y, part.Y))),
                               PointF(REAL(std::min<double>(source.GetRight(), part.GetRight())),
                                      REAL(std::max<double>(source.Y, part.Y))),
                               PointF(REAL(std::min<double>(source.GetRight(), part.GetRight())),
                                      REAL(std::min<double>(source.GetBottom(), part.GetBottom()))),
                               PointF(REAL(std::max<double>(source.X, part.X)),
                                      REAL(std::min<double>(source.GetBottom(), part.GetBottom())))};
    // From here on the array holds world coordinates, despite its name. The corners were cut to
    // the part first, so a source reaching beyond the picture paints only the share of the
    // destination that has pixels.
    toWorld.TransformPoints(sourceCorners, 4);
    double left = sourceCorners[0].X, right = left, top = sourceCorners[0].Y, bottom = top;
    for (const PointF& p : sourceCorners) {
        left = std::min<double>(left, p.X), right = std::max<double>(right, p.X);
        top = std::min<double>(top, p.Y), bottom = std::max<double>(bottom, p.Y);
    }
    const Matrix& world = m_state.transform;
    // True for scaling and mirroring (no mixed terms) and for quarter turns (nothing but mixed
    // terms). Both maps have to be of these kinds for the edges to be upright on the device.
    bool axisAligned = (toWorld.m[1] == 0 && toWorld.m[2] == 0) || (toWorld.m[0] == 0 && toWorld.m[3] == 0);
    axisAligned = axisAligned && ((world.m[1] == 0 && world.m[2] == 0) || (world.m[0] == 0 && world.m[3] == 0));
    RectF bounds(REAL(left), REAL(top), REAL(right - left), REAL(bottom - top));
    cairo_filter_t filter = FilterOf(m_state.interpolation);
    return Render(DeviceBounds(bounds, 1), Placement::Image, [&](cairo_t* cr, const cairo_matrix_t&, double) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture.get());
        cairo_matrix_t m = Internal::ToCairo(toSource);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, filter);
        // A smoothing filter reads beyond the edge of the surface. Repeating the edge pixels there
        // keeps the border from fading into transparency.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        // Straight edges land on pixel edges; turned pictures get smooth edges.
        cairo_set_antialias(cr, axisAligned ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
        // Fills the outline instead of painting everything, because the repeated edge pixels would
        // otherwise cover the whole box.
        cairo_move_to(cr, sourceCorners[0].X, sourceCorners[0].Y);
        for (int i = 1; i < 4; ++i)
            cairo_line_to(cr, sourceCorners[i].X, sourceCorners[i].Y);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

Status Graphics::DrawImage(Image* image, const PointF& point) { return DrawImage(image, point.X, point.Y); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    Internal::ImageData* data = Internal::ImageDataOf(image);
    if (!data)
        return Fail(InvalidParameter);
    // One picture pixel becomes one world unit; the picture's resolution plays no part in the
    // size.
    return DrawImage(image, RectF(x, y, REAL(data->width), REAL(data->height)));
}

Status Graphics::DrawImage(Image* image, const Point& point) { return DrawImage(image, REAL(point.X), REAL(point.Y)); }
Status Graphics::DrawImage(Image* image, INT x, INT y) { return DrawImage(image, REAL(x), REAL(y)); }

Status Graphics::DrawImage(Image* image, const RectF& rect)
{
    Internal::ImageData* data = Internal::ImageDataOf(image);
    if (!data)
        return Fail(InvalidParameter);
    return DrawImage(image, rect, 0, 0, REAL(data->width), REAL(data->height), UnitPixel);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height)
{
    return DrawImage(image, RectF(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, const Rect& rect) { return DrawImage(image, ToF(rect)); }
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height)
{
    return DrawImage(image, Rect(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, INT count)
{
    Internal::ImageData* data = Internal::ImageDataOf(image);
    if (!data)
        return Fail(InvalidParameter);
    return DrawImage(image, destPoints, count, 0, 0, REAL(data->width), REAL(data->height), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Point* destPoints, INT count)
{
    if (!destPoints || (count != 3 && count != 4))
        return Fail(InvalidParameter);
    // Three corners fix the parallelogram, so a fourth point is accepted in the count but not
    // read.
    PointF points[3] = {ToF(destPoints[0]), ToF(destPoints[1]), ToF(destPoints[2])};
    return DrawImage(image, points, 3);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit)
{
    return DrawImage(image, RectF(x, y, srcwidth, srcheight), srcx, srcy, srcwidth, srcheight, srcUnit);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit)
{
    return DrawImage(image, REAL(x), REAL(y), REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes, ImageAbort, VOID*)
{
    // Turns the upright rectangle into the three corners that DrawImagePart works with, in the
    // order top left, top right, bottom left.
    PointF points[3] = {PointF(destRect.X, destRect.Y), PointF(destRect.GetRight(), destRect.Y),
                        PointF(destRect.X, destRect.GetBottom())};
    return DrawImage(image, points, 3, srcx, srcy, srcwidth, srcheight, srcUnit, imageAttributes);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes, ImageAbort callback,
                           VOID* callbackData)
{
    return DrawImage(image, ToF(destRect), REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit,
                     imageAttributes, callback, callbackData);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                           const ImageAttributes* imageAttributes)
{
    return DrawImage(image, destRect, sourceRect.X, sourceRect.Y, sourceRect.Width, sourceRect.Height, srcUnit,
                     imageAttributes);
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, INT count, REAL srcx, REAL srcy, REAL srcwidth,
                           REAL srcheight, Unit srcUnit, const ImageAttributes* imageAttributes, ImageAbort, VOID*)
{
    // The image overloads pass through this test before DrawImagePart. The source rectangle is
    // used as pixels without conversion, which is why other units are refused.
    if (!image || !destPoints || (count != 3 && count != 4))
        return Fail(InvalidParameter);
    if (srcUnit != UnitPixel && srcUnit != UnitWorld && srcUnit != UnitDisplay)
        return Fail(NotImplemented);
    return DrawImagePart(image, destPoints, RectF(srcx, srcy, srcwidth, srcheight), imageAttributes);
}

Status Graphics::DrawImage(Image* image, const Point* destPoints, INT count, INT srcx, INT srcy, INT srcwidth,
                           INT srcheight, Unit srcUnit, const ImageAttributes* imageAttributes, ImageAbort callback,
                           VOID* callbackData)
{
    if (!destPoints || (count != 3 && count != 4))
        return Fail(InvalidParameter);
    PointF points[3] = {ToF(destPoints[0]), ToF(destPoints[1]), ToF(destPoints[2])};
    return DrawImage(image, points, 3, REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit,
                     imageAttributes, callback, callbackData);
}

// -------------------------------------------------------------------- text

Status Graphics::DrawText(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                          const StringFormat* format, const Brush* brush)
{
    if (!string || !font || !brush)
        return Fail(InvalidParameter);
    if (!font->IsAvailable())
        return Fail(InvalidParameter);
    // Comes after the null test, because TextLength would hand back a negative length for a null
    // string.
    length = TextLength(string, length);
    if (length == 0)
        return Ok;
    FontFamily family;
    font->GetFamily(&family);
    // Only the two single-bit hints turn smoothing off; the smoothing mode set for shapes has no
    // influence on text.
    bool antialias = m_state.textHint != TextRenderingHintSingleBitPerPixel &&
                     m_state.textHint != TextRenderingHintSingleBitPerPixelGridFit;
    Internal::TextLayoutPtr text = Internal::LayoutText(string, length, family.Face(), font->EmPixels(),
                                                        font->GetStyle(), layout, format, antialias);
    RectF box = Internal::MeasureLayout(*text, nullptr, nullptr);
    double em = font->EmPixels();
    // Glyphs may overhang the measured box, so it is widened by one em on each side before it
    // limits the drawing. With an em of 12, a box 100 wide becomes 124.
    RectF reach(REAL(box.X - em), REAL(box.Y - em), REAL(box.Width + 2 * em), REAL(box.Height + 2 * em));
    return Render(DeviceBounds(reach, 1), Placement::Text, [&](cairo_t* cr, const cairo_matrix_t& absolute, double offset) {
        // The check runs before the text is put down, with the context's clip and transform
        // already set for it.
        if (textcheck::Enabled())
            CheckText(cr, *text, absolute, brush);
        cairo_pattern_t* pattern = brush->CreatePattern(absolute, offset);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        Internal::ShowLayout(cr, *text);
    });
}

// Gives the text check the layout, the transform and a test for visible pixels. The colour is
// handed over only for an opaque solid brush; gradients, textures and half-transparent colours
// have no single colour that the pixels must show.
void Graphics::CheckText(cairo_t* cr, const Internal::TextLayout& text, const cairo_matrix_t& toDevice,
                         const Brush* brush) const
{
    std::optional<COLORREF> colour;
    Color solid;
    if (brush->GetType() == BrushTypeSolidColor &&
        static_cast<const SolidBrush*>(brush)->GetColor(&solid) == Ok && solid.GetA() == 255)
        colour = solid.ToCOLORREF();
    // The clip is in device coordinates, so pixels can be asked for directly, at their centres:
    // pixel 7 is tested at 7.5. A null pointer stands for no clip.
    const Region* clip = m_state.clip ? &*m_state.clip : nullptr;
    Internal::CheckLayout(
        cr, text, toDevice, m_canvas->TextCheckArea(),
        [clip](int x, int y) { return !clip || clip->IsVisible(REAL(x) + 0.5f, REAL(y) + 0.5f); }, colour);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    return DrawText(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* stringFormat, const Brush* brush)
{
    return DrawText(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* stringFormat, const Brush* brush)
{
    return DrawText(string, length, font, layoutRect, stringFormat, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    // `codepointsFitted` and `linesFilled` may be null, as DrawText itself passes null for both to
    // MeasureLayout. Unlike DrawText, an empty string is not cut short here but laid out and
    // measured. The box is in world units, with no transform applied.
    if (!string || !font || !boundingBox)
        return Fail(InvalidParameter);
    if (!font->IsAvailable())
        return Fail(InvalidParameter);
    length = TextLength(string, length);
    FontFamily family;
    font->GetFamily(&family);
    Internal::TextLayoutPtr text = Internal::LayoutText(string, length, family.Face(), font->EmPixels(),
                                                        font->GetStyle(), layoutRect, stringFormat, true);
    *boundingBox = Internal::MeasureLayout(*text, codepointsFitted, linesFilled);
    return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* stringFormat, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                               const StringFormat* stringFormat, SizeF* size, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!size)
        return Fail(InvalidParameter);
    // `size` is filled on a failure as well, from this box, so callers have to go by the status.
    RectF box;
    Status status = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height),
                                  stringFormat, &box, codepointsFitted, linesFilled);
    *size = SizeF(box.Width, box.Height);
    return status;
}

// ------------------------------------------------------------- GDI access

HDC Graphics::GetHDC()
{
    if (m_borrowedDc)
        return nullptr; // one at a time, as GDI+ allows
    // A graphics made on a device context lends that same context, without its own clip or
    // transform. ReleaseHDC knows it by this handle and leaves it alone.
    if (m_hdc) {
        m_borrowedDc = m_hdc;
        return m_hdc;
    }
    if (!m_image || m_image->locked)
        return nullptr;
    // A context on a 32-bit DIB section holding the image's colours; what
    // GDI draws there comes back opaque when the context is released. The
    // section's rows are a pixel block of the pool, so that a picture lent
    // out again and again is not faulted in each time.
    const UINT width = m_image->width, height = m_image->height;
    // Reckoned in size_t, since 40000 x 40000 pixels take 6.4 billion bytes, more than 32 bits can
    // hold. ReleaseHDC works out the same number to give the block back, so the two must agree.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // A clip of the graphics holds for the context too: it draws only
    // inside the clip's bounds (and of a picture lent as it stands only
    // that box is looked at).
    RECT box{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (m_state.clip) {
        Rect clipBox;
        m_state.clip->GetBounds(&clipBox, this);
        // Clamping keeps the box inside the picture, as LendOwnRows relies on: on a picture 100
        // wide, a clip from 90 to 130 gives 90 to 100, and one wholly to the left gives an empty
        // box at 0.
        box = RECT{std::clamp<LONG>(clipBox.X, 0, box.right), std::clamp<LONG>(clipBox.Y, 0, box.bottom),
                   std::clamp<LONG>(clipBox.GetRight(), 0, box.right), std::clamp<LONG>(clipBox.GetBottom(), 0, box.bottom)};
        box.right = std::max(box.right, box.left);
        box.bottom = std::max(box.bottom, box.top);
    }
    // While its context is out the picture is busy, as under LockBits:
    // nothing draws it or on it until the context comes back.
    if (HDC dc = LendOwnRows(*m_image, box, m_borrowedCopy)) {
        if (m_state.clip)
            ClipLentContext(dc, box);
        // Ownership of the context stays with the graphics. The caller must return it through
        // ReleaseHDC, which also lifts the lock set here.
        m_borrowedDc = dc;
        m_image->locked = true;
        return dc;
    }
    void* bits = nullptr;
    try {
        bits = Internal::TakePixelBlock(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const BITMAPINFO info = TopDownDibInfo32(static_cast<int>(width), static_cast<int>(height));
    HBITMAP section = CreateDIBSectionOnBits(&info, bits, true);
    if (!section) {
        // The block came from the pool and no section has taken it up, so it goes back before
        // leaving. After a success ReleaseHDC does this.
        Internal::GivePixelBlock(bits, bytes);
        return nullptr;
    }
    // Converts the whole picture, not just the clip's box, because the release compares all rows.
    for (UINT y = 0; y < height; ++y)
        Internal::RowToArgb(m_image->format, m_image->Row(y), 0, width, m_image->palette,
                            reinterpret_cast<ARGB*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * width * 4));
    // What ReleaseHDC compares with: the image's own rows, or a copy (never
    // empty).
    if (!ComparesWithOwnRows(*m_image))
        m_borrowedCopy.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + bytes);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, section);
    if (m_state.clip)
        ClipLentContext(dc, box);
    m_borrowedDc = dc;
    m_image->locked = true;
    return dc;
}


// Brings back what GDI drew. A null handle, or one that is not the context lent out, is ignored,
// so releasing twice does no harm.
void Graphics::ReleaseHDC(HDC hdc)
{
    if (!hdc || hdc != m_borrowedDc)
        return;
    m_borrowedDc = nullptr;
    // The context belongs to whoever made the graphics, and GDI drew on it directly, so there is
    // nothing to merge or delete.
    if (hdc == m_hdc)
        return;
    if (m_image)
        m_image->locked = false;
    // Fetched while the context still exists. This counts on the lent section still being the
    // selected bitmap.
    HBITMAP section = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    DIBSECTION dib{};
    void* bits = nullptr;
    // The address of the section's pixels tells how the picture was lent: on the picture's own
    // rows, or on a block of the pool. In the first case m_borrowedCopy holds notes, in the second
    // a copy of the pixels or nothing.
    if (m_image && section && GetObjectA(section, sizeof(dib), &dib) && dib.dsBm.bmBits == m_image->scan0) {
        // GDI may have changed any pixel, so what was known of the picture's opacity no longer
        // holds.
        m_image->opaqueKnown = false;
        TakeBackOwnRows(*m_image, m_borrowedCopy);
    } else if (m_image && section && GetObjectA(section, sizeof(dib), &dib) && dib.dsBm.bmBits) {
        bits = dib.dsBm.bmBits;
        m_image->opaqueKnown = false;
        const UINT width = m_image->width;
        const bool ownRows = m_borrowedCopy.empty();
        for (UINT y = 0; y < m_image->height; ++y) {
            const size_t first = static_cast<size_t>(y) * width;
            const auto* now = static_cast<const ARGB*>(bits) + first;
            const auto* before = ownRows ? reinterpret_cast<const ARGB*>(m_image->Row(y))
                                         : reinterpret_cast<const ARGB*>(m_borrowedCopy.data()) + first;
            // Rows that GDI left alone are passed over whole, without looking at single pixels.
            if (std::memcmp(now, before, width * sizeof(ARGB)) == 0)
                continue;
            for (UINT x = 0; x < width; ++x) {
                // Compares the colour without alpha, which GDI does not keep. Where 0x80336699 has
                // become 0x00336699 the colour is the same and the picture keeps its alpha of
                // 0x80; where it has become 0x00FF0000 the pixel is stored as opaque red.
                if ((now[x] ^ before[x]) & 0x00FFFFFFu) {
                    ARGB c = now[x] | 0xFF000000u;
                    // Writes the changed pixel alone, so that the others do not pass through a
                    // conversion to the picture's format and back. When the image's own row is
                    // being compared, the write touches a pixel already looked at.
                    Internal::RowFromArgb(m_image->format, m_image->Row(y), x, 1, m_image->palette, &c);
                }
            }
        }
    }
    // Emptied for the next loan, whose release would otherwise take old pixels for its own.
    m_borrowedCopy.clear();
    // The order matters: GDI does not delete a bitmap that is selected into a context, and the
    // pixel block may go back to the pool only when no section lies on it any more.
    DeleteDC(hdc);
    DeleteObject(section);
    // Set only when a block of the pool was lent. With a picture lent on its own rows there is no
    // block to return.
    if (bits)
        Internal::GivePixelBlock(bits, static_cast<size_t>(m_image->width) * m_image->height * 4);
}

} // namespace Gdiplus
