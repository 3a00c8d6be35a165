#include "Platform/GdiPlus/Render.h"

#include "Platform/Gdi/DeviceContext.h"
#include "Platform/GdiPlus/ImageAttributes.h"
#include "Platform/GdiPlus/Pen.h"
#include "Platform/GdiPlus/Region.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace Gdiplus::Internal {

cairo_matrix_t ToCairo(const Matrix& matrix)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, matrix.m[0], matrix.m[1], matrix.m[2], matrix.m[3], matrix.m[4], matrix.m[5]);
    return m;
}

namespace {

uint32_t* SurfaceRow(cairo_surface_t* surface, int y)
{
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
}

// Frees a surface's pixel block when Cairo lets go of the surface.
struct PooledPixels {
    void* block;
    size_t bytes;
};
const cairo_user_data_key_t kPooledPixelsKey{};

void GiveBackPixels(void* data)
{
    auto* pixels = static_cast<PooledPixels*>(data);
    GivePixelBlock(pixels->block, pixels->bytes);
    delete pixels;
}

} // namespace

SurfacePtr NewSurface(cairo_format_t format, int width, int height, bool zeroed)
{
    const int stride = cairo_format_stride_for_width(format, width);
    if (width <= 0 || height <= 0 || stride <= 0)
        return nullptr;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    void* block = nullptr;
    PooledPixels* owner = nullptr;
    try {
        block = TakePixelBlock(bytes);
        owner = new PooledPixels{block, bytes};
    } catch (const std::bad_alloc&) {
        GivePixelBlock(block, bytes);
        return nullptr;
    }
    if (zeroed)
        std::memset(block, 0, bytes);
    SurfacePtr surface(
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(block), format, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface.get(), &kPooledPixelsKey, owner, GiveBackPixels) != CAIRO_STATUS_SUCCESS) {
        surface.reset();
        GiveBackPixels(owner);
        return nullptr;
    }
    return surface;
}

namespace {

// Converted pixels of a box and a copy to find the ones a drawing changed.
// The buffers stay for the next box of the same size.
struct Scratch {
    SurfacePtr surface;
    SurfacePtr before; // same size; from the pool like the surface, never zeroed
    int width = 0;
    int height = 0;
    cairo_format_t format = CAIRO_FORMAT_INVALID;

    // Without `remembers` no copy is kept (the caller compares otherwise).
    bool Create(cairo_format_t f, int w, int h, bool remembers = true)
    {
        if (surface && f == format && w == width && h == height && (before || !remembers))
            return true;
        surface = NewSurface(f, w, h, false);
        before = surface && remembers ? NewSurface(CAIRO_FORMAT_ARGB32, w, h, false) : nullptr;
        if (!surface || (remembers && !before)) {
            *this = Scratch();
            return false;
        }
        width = w, height = h, format = f;
        return true;
    }
    void Remember()
    {
        cairo_surface_flush(surface.get());
        for (int y = 0; y < height; ++y)
            std::memcpy(SurfaceRow(before.get(), y), SurfaceRow(surface.get(), y), width * 4u);
    }
    // Calls f(x, y, pixel) for every pixel that differs from the copy.
    template <class F>
    void ForEachChange(uint32_t compareMask, F&& f)
    {
        cairo_surface_flush(surface.get());
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = SurfaceRow(surface.get(), y);
            const uint32_t* old = SurfaceRow(before.get(), y);
            if (std::memcmp(row, old, width * 4u) == 0)
                continue;
            for (int x = 0; x < width; ++x)
                if ((row[x] ^ old[x]) & compareMask)
                    f(x, y, row[x]);
        }
    }
    // Keeps the buffers only while they are small, so that an idle canvas
    // holds little memory.
    void Release()
    {
        if (static_cast<size_t>(width) * height > kKeptScratchPixels)
            *this = Scratch();
    }
    static constexpr size_t kKeptScratchPixels = 256 * 256;
};

// Drawing in place on 32bppARGB rows: where every pixel of a box is opaque,
// the straight values are the premultiplied ones Cairo takes, so Cairo can
// draw on the rows themselves. Afterwards only pixels that came out
// translucent need their straight values back; all others are as the
// general way (a converted copy whose changed pixels are written back)
// would leave them.
bool BoxOpaque(const ImageData& image, const RECT& box)
{
    if (image.opaqueKnown)
        return true;
    for (LONG y = box.top; y < box.bottom; ++y)
        if (!RowOpaque(reinterpret_cast<const ARGB*>(image.Row(y)) + box.left, box.right - box.left))
            return false;
    // Found for the whole picture: later boxes need not look again.
    if (box.left == 0 && box.top == 0 && box.right == LONG(image.width) && box.bottom == LONG(image.height) &&
        image.format == PixelFormat32bppARGB && image.OwnsRows())
        image.opaqueKnown = true;
    return true;
}

// Pixels whose straight and premultiplied values are the same: opaque ones
// and clear black (a new picture's). A box of only such pixels can be drawn
// in place too; afterwards its translucent pixels are straightened, which
// leaves clear black pixels that the drawing did not touch as they were.
bool BoxOpaqueOrClear(const ImageData& image, const RECT& box)
{
    const UINT w = box.right - box.left;
    for (LONG y = box.top; y < box.bottom; ++y)
        if (!RowOpaqueOrClear(reinterpret_cast<const ARGB*>(image.Row(y)) + box.left, w))
            return false;
    return true;
}

// Straight values for the translucent pixels of a box drawn in place; false
// when there were any.
bool StraightenBox(ImageData& image, const RECT& box)
{
    const UINT w = box.right - box.left;
    bool opaque = true;
    for (LONG y = box.top; y < box.bottom; ++y) {
        ARGB* row = reinterpret_cast<ARGB*>(image.Row(y)) + box.left;
        if (RowOpaque(row, w))
            continue;
        opaque = false;
        // Opaque and clear black values are their own straight values.
        if (!RowOpaqueOrClear(row, w))
            UnpremultiplyRow(row, row, w);
    }
    return opaque;
}

std::atomic<bool> g_fastPaths{true};

// Straight ARGB values of `count` pixels of a picture's row from x0: the
// row itself for the 32-bit formats, else converted into `buffer`.
const ARGB* ArgbRun(const ImageData& image, UINT y, UINT x0, UINT count, std::vector<ARGB>& buffer)
{
    if (image.format == PixelFormat32bppARGB || image.format == PixelFormat32bppPARGB)
        return reinterpret_cast<const ARGB*>(image.Row(y)) + x0;
    buffer.resize(count);
    RowToArgb(image.format, image.Row(y), x0, count, image.palette, buffer.data());
    return buffer.data();
}

// The device box of a part put at `at`, cut to a canvas of w x h.
RECT PutBox(const Rect& part, POINT at, int w, int h)
{
    return RECT{std::max<LONG>(at.x, 0), std::max<LONG>(at.y, 0), std::min<LONG>(at.x + part.Width, w),
                std::min<LONG>(at.y + part.Height, h)};
}

class ImageTarget final : public Canvas {
public:
    explicit ImageTarget(ImageData& image) : m_image(image) {}
    int Width() const override { return static_cast<int>(m_image.width); }
    int Height() const override { return static_cast<int>(m_image.height); }
    bool Valid() const override { return !m_image.locked; }

    // Opaque values are the same straight and premultiplied; an opaque
    // picture stays opaque.
    bool PutOpaque(const ImageData& source, const Rect& part, POINT at) override
    {
        const PixelFormat f = m_image.format;
        if (&source == &m_image || m_image.locked || (f != PixelFormat32bppARGB && f != PixelFormat32bppPARGB))
            return false;
        const RECT box = PutBox(part, at, Width(), Height());
        if (box.right <= box.left || box.bottom <= box.top)
            return true; // wholly beside the picture
        std::vector<ARGB> buffer;
        for (LONG y = box.top; y < box.bottom; ++y) {
            const UINT count = box.right - box.left;
            const ARGB* from = ArgbRun(source, part.Y + (y - at.y), part.X + (box.left - at.x), count, buffer);
            ARGB* to = reinterpret_cast<ARGB*>(m_image.Row(y)) + box.left;
            if (from != buffer.data()) { // 32-bit opaque rows: already what is stored
                std::memmove(to, from, count * sizeof(ARGB)); // rows may be shared
                continue;
            }
            for (UINT i = 0; i < count; ++i)
                to[i] = from[i] | 0xFF000000u;
        }
        return true;
    }

    // Cairo's own formats, and 32bppARGB rows of its own known opaque
    // (straight and premultiplied values alike) that the drawing keeps so.
    cairo_t* KeptContext(bool keepsOpaque) override
    {
        const PixelFormat f = m_image.format;
        const bool asTheyAre = f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB ||
                               (f == PixelFormat32bppARGB && keepsOpaque && m_image.OwnsRows() && m_image.opaqueKnown);
        if (!g_fastPaths || !asTheyAre || m_image.locked || m_image.stride <= 0)
            return nullptr;
        const KeptKey key{m_image.scan0, m_image.stride, m_image.width, m_image.height, f};
        if (m_kept && key == m_keptKey)
            return m_kept.get();
        m_kept.reset();
        SurfacePtr surface(cairo_image_surface_create_for_data(
            m_image.scan0, f == PixelFormat32bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, Width(), Height(),
            m_image.stride));
        ContextPtr cr(cairo_create(surface.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        m_kept = std::move(cr);
        m_keptKey = key;
        return m_kept.get();
    }

    cairo_surface_t* Open(const RECT& box) override
    {
        int w = box.right - box.left, h = box.bottom - box.top;
        PixelFormat f = m_image.format;
        m_inPlace = false;
        m_withClear = false;
        m_copied = false;
        if ((f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB) && m_image.stride > 0) {
            // Cairo's own formats: drawn in place (Cairo takes no bottom-up rows).
            BYTE* first = m_image.Row(box.top) + static_cast<size_t>(box.left) * 4;
            return cairo_image_surface_create_for_data(first, f == PixelFormat32bppPARGB ? CAIRO_FORMAT_ARGB32
                                                                                           : CAIRO_FORMAT_RGB24,
                                                       w, h, m_image.stride);
        }
        // Only on rows of its own: rows the caller keeps may be another
        // picture's that is being drawn.
        if (g_fastPaths && f == PixelFormat32bppARGB && m_image.OwnsRows() &&
            (BoxOpaque(m_image, box) || (m_withClear = BoxOpaqueOrClear(m_image, box)))) {
            m_inPlace = true;
            BYTE* first = m_image.Row(box.top) + static_cast<size_t>(box.left) * 4;
            return cairo_image_surface_create_for_data(first, CAIRO_FORMAT_ARGB32, w, h, m_image.stride);
        }
        m_opaque = !IsAlphaPixelFormat(f);
        if (!m_scratch.Create(m_opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h))
            return nullptr;
        std::vector<ARGB> row(w);
        for (int y = 0; y < h; ++y) {
            uint32_t* dst = SurfaceRow(m_scratch.surface.get(), y);
            RowToArgb(f, m_image.Row(box.top + y), box.left, w, m_image.palette, dst);
            PremultiplyRow(dst, dst, w);
        }
        cairo_surface_mark_dirty(m_scratch.surface.get());
        m_scratch.Remember();
        m_copied = true;
        return cairo_surface_reference(m_scratch.surface.get());
    }

    void Close(cairo_surface_t* surface, const RECT& box, bool keepsOpaque) override
    {
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        if (m_inPlace) {
            m_inPlace = false;
            if (m_withClear) {
                // Clear pixels make no opaque picture; it may have become one.
                m_withClear = false;
                if (StraightenBox(m_image, box) && box.left == 0 && box.top == 0 && box.right == Width() &&
                    box.bottom == Height())
                    BoxOpaque(m_image, box);
                return;
            }
            if (!keepsOpaque && !StraightenBox(m_image, box))
                m_image.opaqueKnown = false;
            return;
        }
        if (!m_copied)
            return;
        m_copied = false;
        m_image.opaqueKnown = false;
        const bool argb = m_image.format == PixelFormat32bppARGB;
        m_scratch.ForEachChange(m_opaque ? 0x00FFFFFFu : 0xFFFFFFFFu, [&](int x, int y, uint32_t pixel) {
            ARGB straight = m_opaque ? (pixel | 0xFF000000u) : Unpremultiply(pixel);
            if (argb)
                reinterpret_cast<ARGB*>(m_image.Row(box.top + y))[box.left + x] = straight;
            else
                RowFromArgb(m_image.format, m_image.Row(box.top + y), box.left + x, 1, m_image.palette, &straight);
        });
        m_scratch.Release();
        // A drawing over the whole picture (a clear) may have made it opaque.
        if (g_fastPaths && argb && box.left == 0 && box.top == 0 && box.right == Width() && box.bottom == Height())
            BoxOpaque(m_image, box);
    }

private:
    // The rows the kept context draws on.
    struct KeptKey {
        BYTE* rows;
        INT stride;
        UINT width, height;
        PixelFormat format;
        bool operator==(const KeptKey&) const = default;
    };

    ImageData& m_image;
    ContextPtr m_kept;
    KeptKey m_keptKey{};
    Scratch m_scratch;
    bool m_opaque = false;
    bool m_inPlace = false;
    bool m_withClear = false; // drawn in place over clear pixels as well
    bool m_copied = false;
};

class DcTarget final : public Canvas {
public:
    explicit DcTarget(HDC dc) : m_dc(dc) {}

    // On 32-bit surfaces: as Close writes them, only the pixels whose
    // colour changes, with the colour's raw value.
    bool PutOpaque(const ImageData& source, const Rect& part, POINT at) override
    {
        auto dc = LookupDC(m_dc);
        Surface* target = dc ? dc->Target() : nullptr;
        if (!target || target->BitCount() != 32)
            return false;
        const RECT box = PutBox(part, at, target->Width(), target->Height());
        if (box.right <= box.left || box.bottom <= box.top)
            return true;
        std::vector<ARGB> buffer;
        dc->Visible().ForEachSpanIn(box, [&](int y, int x0, int x1) {
            const UINT count = x1 - x0;
            const ARGB* from = ArgbRun(source, part.Y + (y - at.y), part.X + (x0 - at.x), count, buffer);
            PutColoursRow(reinterpret_cast<ARGB*>(target->Row(y)) + x0, from, count);
        });
        return true;
    }

    int Width() const override
    {
        Surface* s = TargetSurface();
        return s ? s->Width() : 0;
    }
    int Height() const override
    {
        Surface* s = TargetSurface();
        return s ? s->Height() : 0;
    }
    bool Valid() const override { return TargetSurface() != nullptr; }
    std::optional<std::vector<RECT>> DeviceClip() const override
    {
        auto dc = LookupDC(m_dc);
        if (!dc)
            return std::vector<RECT>();
        return dc->Visible().Rects();
    }
    POINT Origin() const override
    {
        auto dc = LookupDC(m_dc);
        return dc ? dc->ToDevice(0, 0) : POINT{0, 0};
    }
    TextArea TextCheckArea() const override
    {
        auto dc = LookupDC(m_dc);
        if (!dc)
            return TextArea{};
        const RECT bounds = dc->Bounds(), extent = dc->Extent();
        ::Region paintable = ::Region::FromRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        if (dc->system)
            paintable = ::Region::Combine(paintable, *dc->system, ::Region::And);
        ::Region room = ::Region::FromRect(extent.left, extent.top, extent.right, extent.bottom);
        if (dc->state.clip)
            room = ::Region::Combine(room, *dc->state.clip, ::Region::And);
        return TextArea{dc->OwnerWindow(), extent, paintable.Rects(), room.Rects()};
    }

    cairo_surface_t* Open(const RECT& box) override
    {
        Surface* target = TargetSurface();
        if (!target)
            return nullptr;
        int w = box.right - box.left, h = box.bottom - box.top;
        // Top-down 32-bit rows whose fourth bytes are all clear (as GDI
        // leaves them) are Cairo's own format: drawn in place, and only
        // the fourth bytes cleared again afterwards; rows whose fourth
        // bytes are free are drawn in place as they are.
        m_fourthBytesFree = target->FourthBytesFree();
        m_inPlace = g_fastPaths && target->BitCount() == 32 && target->TopDown() &&
                    (m_fourthBytesFree || FourthBytesClear(*target, box));
        if (m_inPlace)
            return cairo_image_surface_create_for_data(target->Row(box.top) + static_cast<size_t>(box.left) * 4,
                                                       CAIRO_FORMAT_RGB24, w, h, target->Stride());
        // 32-bit rows are compared with the target itself when the box is
        // put back (nothing else draws there meanwhile).
        m_comparesTarget = g_fastPaths && target->BitCount() == 32;
        const bool remembers = !m_comparesTarget;
        if (!m_scratch.Create(CAIRO_FORMAT_RGB24, w, h, remembers))
            return nullptr;
        for (int y = 0; y < h; ++y) {
            uint32_t* dst = SurfaceRow(m_scratch.surface.get(), y);
            const BYTE* src = target->Row(box.top + y);
            if (target->BitCount() == 32) {
                std::memcpy(dst, src + static_cast<size_t>(box.left) * 4, w * 4u);
            } else if (target->BitCount() == 24) {
                for (int x = 0; x < w; ++x) {
                    const BYTE* p = src + static_cast<size_t>(box.left + x) * 3;
                    dst[x] = p[0] | (p[1] << 8) | (p[2] << 16);
                }
            } else {
                for (int x = 0; x < w; ++x) {
                    COLORREF c = target->RawToColor(target->GetRaw(box.left + x, box.top + y));
                    dst[x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                }
            }
        }
        cairo_surface_mark_dirty(m_scratch.surface.get());
        if (remembers)
            m_scratch.Remember();
        return cairo_surface_reference(m_scratch.surface.get());
    }

    void Close(cairo_surface_t* surface, const RECT& box, bool keepsOpaque) override
    {
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        Surface* target = TargetSurface();
        if (m_inPlace) {
            // What the general way writes back: every changed pixel with a
            // clear fourth byte, the others as they were (clear too).
            m_inPlace = false;
            if (target && !m_fourthBytesFree)
                ClearFourthBytes(*target, box);
            return;
        }
        if (target && m_scratch.surface && m_comparesTarget) {
            // A colour's raw 32-bit value is its red, green and blue as
            // Cairo keeps them, with a zero high byte.
            const size_t rowBytes = static_cast<size_t>(m_scratch.width) * 4;
            for (int y = 0; y < m_scratch.height; ++y) {
                const uint32_t* drawn = SurfaceRow(m_scratch.surface.get(), y);
                uint32_t* row = reinterpret_cast<uint32_t*>(target->Row(box.top + y)) + box.left;
                if (std::memcmp(drawn, row, rowBytes) == 0)
                    continue;
                PutColoursRow(row, drawn, static_cast<UINT>(m_scratch.width));
            }
        } else if (target && m_scratch.surface) {
            m_scratch.ForEachChange(0x00FFFFFFu, [&](int x, int y, uint32_t pixel) {
                COLORREF c = RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
                target->SetRaw(box.left + x, box.top + y, target->ColorToRaw(c));
            });
        }
        m_scratch.Release();
    }

private:
    Surface* TargetSurface() const
    {
        auto dc = LookupDC(m_dc);
        return dc ? dc->Target() : nullptr;
    }

    static bool FourthBytesClear(Surface& target, const RECT& box)
    {
        const int w = box.right - box.left;
        for (LONG y = box.top; y < box.bottom; ++y)
            if (RowBits(reinterpret_cast<const ARGB*>(target.Row(y)) + box.left, w) & 0xFF000000u)
                return false;
        return true;
    }
    static void ClearFourthBytes(Surface& target, const RECT& box)
    {
        const int w = box.right - box.left;
        for (LONG y = box.top; y < box.bottom; ++y)
            MaskRow(reinterpret_cast<ARGB*>(target.Row(y)) + box.left, w, 0x00FFFFFFu);
    }

    HDC m_dc;
    Scratch m_scratch;
    bool m_comparesTarget = false; // the open box is compared with the target's rows
    bool m_inPlace = false;        // the open box is the target's own rows
    bool m_fourthBytesFree = false; // the target's fourth bytes may keep what Cairo leaves
};

} // namespace

std::shared_ptr<Canvas> ImageCanvas(ImageData& image) { return std::make_shared<ImageTarget>(image); }
std::shared_ptr<Canvas> DeviceContextCanvas(HDC dc) { return std::make_shared<DcTarget>(dc); }

void SetFastPaths(bool on) { g_fastPaths = on; }
bool FastPaths() { return g_fastPaths; }

bool PartOpaque(const ImageData& image, const Rect& part)
{
    if (!IsAlphaPixelFormat(image.format))
        return image.format == PixelFormat24bppRGB;
    if (image.format == PixelFormat32bppARGB) // remembers a whole opaque picture
        return BoxOpaque(image, RECT{part.X, part.Y, part.GetRight(), part.GetBottom()});
    if (image.format != PixelFormat32bppPARGB)
        return false;
    for (INT y = part.Y; y < part.GetBottom(); ++y)
        if (!RowOpaque(reinterpret_cast<const ARGB*>(image.Row(y)) + part.X, part.Width))
            return false;
    return true;
}

SurfacePtr PremultipliedSurface(const ImageData& image, const Rect& part, const ImageAttributes* attributes)
{
    SurfacePtr surface = NewSurface(CAIRO_FORMAT_ARGB32, part.Width, part.Height, false);
    if (!surface)
        return nullptr;
    bool recolour = attributes && attributes->Changes();
    for (int y = 0; y < part.Height; ++y) {
        uint32_t* dst = SurfaceRow(surface.get(), y);
        const BYTE* src = image.Row(part.Y + y);
        if (image.format == PixelFormat32bppPARGB && !recolour) {
            std::memcpy(dst, src + static_cast<size_t>(part.X) * 4, part.Width * 4u);
            continue;
        }
        RowToArgb(image.format, src, part.X, part.Width, image.palette, dst);
        if (recolour)
            for (int x = 0; x < part.Width; ++x)
                dst[x] = attributes->Apply(dst[x]);
        PremultiplyRow(dst, dst, part.Width);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

SurfacePtr SourceSurface(const ImageData& image, const Rect& part, const ImageAttributes* attributes)
{
    bool recolour = attributes && attributes->Changes();
    // Rows of its own only, which no target of drawing in place shares;
    // opaque and clear black pixels are the same premultiplied.
    const RECT box{part.X, part.Y, part.GetRight(), part.GetBottom()};
    const bool opaque = image.format == PixelFormat32bppARGB && BoxOpaque(image, box);
    bool borrow = g_fastPaths && !recolour && image.OwnsRows() &&
                  (image.format == PixelFormat32bppPARGB ||
                   (image.format == PixelFormat32bppARGB && (opaque || BoxOpaqueOrClear(image, box))));
    if (!borrow)
        return PremultipliedSurface(image, part, attributes);
    BYTE* first = image.Row(part.Y) + static_cast<size_t>(part.X) * 4;
    SurfacePtr surface(cairo_image_surface_create_for_data(first, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                           part.Width, part.Height, image.stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return surface;
}

void StoreFromSurface(cairo_surface_t* surface, ImageData& image)
{
    cairo_surface_flush(surface);
    int w = std::min<int>(cairo_image_surface_get_width(surface), image.width);
    int h = std::min<int>(cairo_image_surface_get_height(surface), image.height);
    std::vector<ARGB> row(w);
    for (int y = 0; y < h; ++y) {
        UnpremultiplyRow(SurfaceRow(surface, y), row.data(), w);
        RowFromArgb(image.format, image.Row(y), 0, w, image.palette, row.data());
    }
}

void AppendPath(cairo_t* cr, const std::vector<PointF>& points, const std::vector<BYTE>& types)
{
    for (size_t i = 0; i < points.size(); ++i) {
        BYTE kind = types[i] & PathPointTypePathTypeMask;
        BYTE flags = types[i];
        if (kind == PathPointTypeStart) {
            cairo_move_to(cr, points[i].X, points[i].Y);
        } else if (kind == PathPointTypeBezier && i + 2 < points.size()) {
            cairo_curve_to(cr, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X,
                           points[i + 2].Y);
            i += 2;
            flags = types[i];
        } else {
            cairo_line_to(cr, points[i].X, points[i].Y);
        }
        if (flags & PathPointTypeCloseSubpath)
            cairo_close_path(cr);
    }
}

void SetFillRule(cairo_t* cr, FillMode mode)
{
    cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void ApplyPen(cairo_t* cr, const Pen& pen, bool aliased)
{
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    double scale = std::sqrt(std::fabs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    double width = pen.GetWidth();
    // A pen of width 0, and an aliased line under one pixel, draw one pixel.
    if (scale > 0 && (width <= 0 || (aliased && width * scale < 1)))
        width = 1 / scale;
    cairo_set_line_width(cr, width);
    std::vector<REAL> dashes = pen.DashLengths();
    if (!dashes.empty()) {
        double unit = std::max<double>(pen.GetWidth(), scale > 0 ? 1 / scale : 1);
        std::vector<double> lengths;
        for (REAL d : dashes)
            lengths.push_back(std::max(d * unit, 1e-3));
        cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), pen.GetDashOffset() * unit);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    auto capOf = [](LineCap cap) {
        switch (cap) {
        case LineCapSquare:
        case LineCapSquareAnchor:
            return CAIRO_LINE_CAP_SQUARE;
        case LineCapRound:
        case LineCapRoundAnchor:
        case LineCapTriangle:
            return CAIRO_LINE_CAP_ROUND;
        default:
            return CAIRO_LINE_CAP_BUTT;
        }
    };
    cairo_line_cap_t start = capOf(pen.GetStartCap()), end = capOf(pen.GetEndCap());
    cairo_line_cap_t cap = start == CAIRO_LINE_CAP_ROUND || end == CAIRO_LINE_CAP_ROUND     ? CAIRO_LINE_CAP_ROUND
                           : start == CAIRO_LINE_CAP_SQUARE || end == CAIRO_LINE_CAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                                            : CAIRO_LINE_CAP_BUTT;
    // Aliased one-pixel lines take both end points, as GDI+ draws them: half
    // a pixel more at each end reaches the centre of the last pixel.
    if (aliased && dashes.empty() && cap == CAIRO_LINE_CAP_BUTT && width * scale <= 1.0 + 1e-9)
        cap = CAIRO_LINE_CAP_SQUARE;
    cairo_set_line_cap(cr, cap);
    switch (pen.GetLineJoin()) {
    case LineJoinBevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    case LineJoinRound:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, std::max<double>(1, pen.GetMiterLimit()));
        break;
    }
}

ContextPtr ScratchContext()
{
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    return ContextPtr(cairo_create(surface.get()));
}

bool PathContains(const GraphicsPath& path, double x, double y)
{
    ContextPtr cr = ScratchContext();
    AppendPath(cr.get(), path);
    SetFillRule(cr.get(), path.GetFillMode());
    return cairo_in_fill(cr.get(), x, y);
}

bool OutlineContains(const GraphicsPath& path, const Pen& pen, double x, double y)
{
    ContextPtr cr = ScratchContext();
    AppendPath(cr.get(), path);
    ApplyPen(cr.get(), pen, false);
    return cairo_in_stroke(cr.get(), x, y);
}

namespace {

// Draws an element's points onto an A8 target with the operator set.
void PaintElement(cairo_t* cr, const Region::Element& element, int originX, int originY, int width, int height)
{
    switch (element.kind) {
    case Region::Element::Infinite:
        cairo_paint(cr);
        break;
    case Region::Element::Empty:
        // An empty shape: only operators that clear outside the shape act.
        if (cairo_get_operator(cr) == CAIRO_OPERATOR_DEST_IN || cairo_get_operator(cr) == CAIRO_OPERATOR_SOURCE) {
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        break;
    case Region::Element::Shape:
        cairo_new_path(cr);
        AppendPath(cr, element.path);
        SetFillRule(cr, element.path.GetFillMode());
        cairo_fill(cr);
        break;
    case Region::Element::Nested: {
        SurfacePtr nested(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        PaintRegionMask(nested.get(), originX, originY, *element.nested);
        cairo_set_source_surface(cr, nested.get(), originX, originY);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        break;
    }
    }
}

} // namespace

void PaintRegionMask(cairo_surface_t* mask, int originX, int originY, const Region& region)
{
    int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
    ContextPtr cr(cairo_create(mask));
    cairo_translate(cr.get(), -originX, -originY);
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    for (const Region::Element& element : region.Elements()) {
        switch (element.op) {
        case CombineModeReplace:
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr.get());
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
            break;
        case CombineModeUnion:
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
            break;
        case CombineModeIntersect:
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_IN);
            break;
        case CombineModeExclude:
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OUT);
            break;
        case CombineModeXor:
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_XOR);
            break;
        case CombineModeComplement: {
            // The element's points that the region so far does not hold.
            SurfacePtr shape(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
            ContextPtr scr(cairo_create(shape.get()));
            cairo_translate(scr.get(), -originX, -originY);
            cairo_set_antialias(scr.get(), CAIRO_ANTIALIAS_NONE);
            cairo_set_source_rgba(scr.get(), 0, 0, 0, 1);
            PaintElement(scr.get(), element, originX, originY, width, height);
            cairo_set_operator(scr.get(), CAIRO_OPERATOR_DEST_OUT);
            cairo_set_source_surface(scr.get(), mask, originX, originY);
            cairo_paint(scr.get());
            scr.reset();
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr.get(), shape.get(), originX, originY);
            cairo_paint(cr.get());
            cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
            continue;
        }
        }
        PaintElement(cr.get(), element, originX, originY, width, height);
    }
    cairo_surface_flush(mask);
}

} // namespace Gdiplus::Internal
