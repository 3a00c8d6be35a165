/*
 * Keeps the drawing contexts behind HDC handles: makes and deletes them, selects objects into
 * them, saves and restores their state and maps coordinates between logical and device space. The
 * functions taking an HDC turn it into a shared DeviceContext through LookupDC and report failure
 * when that yields nothing; the small getters and setters do so through WithDC. Screen contexts
 * take their pixels from a lazily made memory surface guarded by a lock, memory contexts from
 * their selected bitmap. Visible cuts the bounds by the system and clip regions and caches the
 * result for drawing. The screen refresher and window context provider are process-wide hooks, to
 * be installed before the contexts that depend on them are used.
 */
#include "Platform/Gdi/DeviceContext.h"

#include "Platform/Gdi/Raster.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// The lock guards the size and the surface together, so a surface is never built from a
// half-changed size. The surface stays null until a screen context first needs it.
struct MemoryScreen {
    std::mutex lock;
    int width = 1024;
    int height = 768;
    std::shared_ptr<Surface> surface;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// there is no dependence on start-up order.
MemoryScreen& Screen()
{
    static MemoryScreen screen;
    return screen;
}

// Hands out shared ownership: the screen contexts made between two size changes draw on the same
// pixels.
std::shared_ptr<Surface> ScreenSurface()
{
    MemoryScreen& screen = Screen();
    std::lock_guard<std::mutex> guard(screen.lock);
    if (!screen.surface)
        screen.surface = std::make_shared<Surface>(screen.width, screen.height, 32, true);
    return screen.surface;
}

// Atomic because it may be installed on one thread while another thread's context is about to call
// it; null means no refresh.
std::atomic<ScreenRefresher> g_screenRefresher{nullptr};

HDC NewDC(bool memory)
{
    return NewGdiHandle<HDC>(std::make_shared<DeviceContext>(memory));
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
LONG Round(double v) { return LONG(std::lround(v)); }

} // namespace

// Selects stock objects at once so that pen, brush, font and palette are non-null from the start;
// SelectObject, GetCurrentObject and DrawLimit dereference them without a check.
DeviceContext::DeviceContext(bool memory) : m_memory(memory)
{
    state.pen = std::static_pointer_cast<GdiPen>(StockObject(BLACK_PEN));
    state.brush = std::static_pointer_cast<GdiBrush>(StockObject(WHITE_BRUSH));
    state.font = std::static_pointer_cast<GdiFont>(StockObject(SYSTEM_FONT));
    state.palette = std::static_pointer_cast<GdiPalette>(StockObject(DEFAULT_PALETTE));
    if (memory) {
        bitmap = DefaultBitmap();
    } else {
        m_screen = ScreenSurface();
        // Only marks the pixels as out of date; Target does the refresh when they are first asked
        // for.
        m_screenStale = true;
    }
}

// The pointer is borrowed from the bitmap or the screen surface this context holds, so it must not
// outlive that selection or the context. It is null for a memory context without a bitmap.
Surface* DeviceContext::Target()
{
    if (m_memory)
        return bitmap ? bitmap->surface.get() : nullptr;
    if (m_screenStale) {
        // Cleared before the call, so a refresher that comes back to this context's Target does
        // not start a second refresh. Each screen context refreshes at most once in its life.
        m_screenStale = false;
        // Loaded once, so the pointer tested is the pointer called even if another thread replaces
        // the hook meanwhile.
        if (ScreenRefresher refresh = g_screenRefresher.load())
            refresh(m_screen->Bits(), m_screen->Width(), m_screen->Height(), m_screen->Stride());
    }
    return m_screen.get();
}

RECT DeviceContext::Bounds()
{
    // Reads m_screen directly instead of calling Target, so that asking a screen context for its
    // size does not set off the refresh.
    const Surface* s = m_memory ? Target() : m_screen.get();
    return s ? RECT{0, 0, s->Width(), s->Height()} : RECT{0, 0, 0, 0};
}

// The world transform counts only in GM_ADVANCED. Its result is rounded first and the integer
// origins are applied after. With eM11 = 2, eM21 = 0, eDx = 10, window origin 3 and viewport
// origin 100, x = 5 gives 20, then 20 - 3 + 100 = 117.
POINT DeviceContext::MapPoint(double x, double y) const
{
    double px = x, py = y;
    if (state.graphicsMode == GM_ADVANCED) {
        const XFORM& m = state.xform;
        px = x * double(m.eM11) + y * double(m.eM21) + m.eDx;
        py = x * double(m.eM12) + y * double(m.eM22) + m.eDy;
    }
    return POINT{Round(px) - state.windowOrg.x + state.viewportOrg.x,
                 Round(py) - state.windowOrg.y + state.viewportOrg.y};
}

// Undoes MapPoint in reverse order: origins first, then the translation, then the matrix.
// Continuing that example with eM22 = 1 and eM12 = 0: 117 - 100 + 3 = 20, less eDx is 10, divided
// by the determinant 2 gives 5 again.
POINT DeviceContext::ToLogical(LONG x, LONG y) const
{
    double px = double(x) - state.viewportOrg.x + state.windowOrg.x;
    double py = double(y) - state.viewportOrg.y + state.windowOrg.y;
    if (state.graphicsMode == GM_ADVANCED) {
        // The transform's inverse; SetWorldTransform keeps it invertible.
        const XFORM& m = state.xform;
        const double det = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
        const double ux = px - m.eDx, uy = py - m.eDy;
        px = (ux * m.eM22 - uy * m.eM21) / det;
        py = (uy * m.eM11 - ux * m.eM12) / det;
    }
    return POINT{Round(px), Round(py)};
}

// Pure scaling and mirroring do not count, since they keep a box's sides parallel to the axes. In
// any mode but GM_ADVANCED the stored transform is ignored.
bool DeviceContext::Turned() const
{
    return state.graphicsMode == GM_ADVANCED && (state.xform.eM12 != 0 || state.xform.eM21 != 0);
}

RECT DeviceContext::BoxToDevice(int left, int top, int right, int bottom) const
{
    POINT a = ToDevice(left, top), b = ToDevice(right, bottom);
    // A mirroring scale swaps the corners: with eM11 = -1, the edges 0 and 10 map to 0 and -10,
    // and the ordering makes that -10 to 0.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Region DeviceContext::AreaToDevice(int left, int top, int right, int bottom) const
{
    if (!Turned()) {
        const RECT box = BoxToDevice(left, top, right, bottom);
        return Region::FromRect(box.left, box.top, box.right, box.bottom);
    }
    // The corners run around the box in order, so the polygon does not cross itself; swapping two
    // neighbours would give a bow tie.
    const std::vector<POINT> corners{ToDevice(left, top), ToDevice(right, top), ToDevice(right, bottom),
                                     ToDevice(left, bottom)};
    return Region::FromSpans(Raster::PolygonSpans({corners}, WINDING));
}

Region DeviceContext::RegionToDevice(const Region& region) const
{
    if (!Turned()) {
        Region moved = region;
        const POINT origin = ToDevice(0, 0);
        moved.Offset(origin.x, origin.y);
        return moved;
    }
    std::vector<std::vector<POINT>> quads;
    for (const RECT& r : region.Rects())
        quads.push_back({ToDevice(r.left, r.top), ToDevice(r.right, r.top), ToDevice(r.right, r.bottom),
                         ToDevice(r.left, r.bottom)});
    // All rectangles go into one winding fill. They share one transform and so one orientation,
    // which makes quads that overlap after rounding add up; an alternate fill would punch holes
    // where they meet.
    return Region::FromSpans(Raster::PolygonSpans(quads, WINDING));
}

// Rebuilds only when an input differs from the one the cached region was made of. The comparison
// is by value, so code may assign state.clip or system directly, as CombineClip and RestoreDC do
// with the clip, without invalidating anything.
const Region& DeviceContext::Visible()
{
    const RECT b = Bounds();
    VisibleCache& c = m_visible;
    const bool sameBounds = b.left == c.bounds.left && b.top == c.bounds.top && b.right == c.bounds.right &&
                            b.bottom == c.bounds.bottom;
    if (c.valid && sameBounds && c.system == system && c.clip == state.clip)
        return c.visible;
    Region visible = Region::FromRect(b.left, b.top, b.right, b.bottom);
    // An absent region cuts nothing, whereas a present but empty one cuts everything away; the two
    // must not be confused.
    if (system)
        visible = Region::Combine(visible, *system, Region::And);
    if (state.clip)
        visible = Region::Combine(visible, *state.clip, Region::And);
    // The inputs are stored along with the result. Leaving one out would make the next call
    // compare against an old value and return a stale region or rebuild needlessly.
    c.valid = true;
    c.bounds = b;
    c.system = system;
    c.clip = state.clip;
    c.visible = std::move(visible);
    return c.visible;
}

RECT DeviceContext::DrawLimit()
{
    RECT box = Visible().Box();
    // A pen of width 3 gives a margin of 5, so a visible box from 0 to 100 becomes -5 to 105 and
    // outlines just outside still reach into the visible pixels.
    const int margin = state.pen->width + 2;
    return RECT{box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

// The result describes the visible region, not the clip region alone: a clip lying wholly off the
// surface is stored, but what is reported is the empty area left to draw on.
int DeviceContext::CombineClip(const Region& region, int mode)
{
    RECT b = Bounds();
    // With no clip set, the whole surface stands in as the current one. RGN_DIFF then cuts a hole
    // out of the surface, and RGN_OR yields at least the whole surface.
    const Region current = state.clip ? *state.clip : Region::FromRect(b.left, b.top, b.right, b.bottom);
    switch (mode) {
    case RGN_AND: state.clip = Region::Combine(current, region, Region::And); break;
    case RGN_OR: state.clip = Region::Combine(current, region, Region::Or); break;
    case RGN_XOR: state.clip = Region::Combine(current, region, Region::Xor); break;
    case RGN_DIFF: state.clip = Region::Combine(current, region, Region::Diff); break;
    case RGN_COPY: state.clip = region; break;
    // Returns before anything is assigned, so an unknown mode leaves the clip as it was.
    default: return ERROR;
    }
    return Visible().Kind();
}

// A high byte of 1 marks a palette index in the low 16 bits: 0x01000005 reads entry 5 of the
// selected palette, and an index past the end falls back to entry 0. In other forms only the high
// byte is dropped, so 0x02102030 becomes 0x00102030.
COLORREF DeviceContext::Resolve(COLORREF color) const
{
    if ((color >> 24) == 0x01) {
        const auto& entries = state.palette->entries;
        size_t i = color & 0xFFFF;
        if (i >= entries.size())
            i = 0;
        return RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    }
    return color & 0x00FFFFFF;
}

// The returned pointer shares ownership, so the context stays alive for the caller even if its
// handle is deleted meanwhile.
std::shared_ptr<DeviceContext> LookupDC(HDC dc) { return LookupGdiAs<DeviceContext>(dc); }

// ------------------------------------------------------------ creation

HDC CreateCompatibleDC(HDC dc)
{
    // A null handle is accepted, but a non-null one must name a context. It is only checked:
    // nothing is copied from it into the new context.
    if (dc && !LookupDC(dc))
        return nullptr;
    return NewDC(true);
}

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    // A null driver name counts as the display, and the name is compared without regard to case.
    // The remaining arguments have no effect.
    if (driver && strcasecmp(driver, "DISPLAY") != 0)
        return nullptr;
    return NewDC(false);
}

BOOL DeleteDC(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    // selectedIn is a raw pointer to this context. Left set, it would dangle, and SelectObject
    // would refuse the bitmap to every other context. Stock bitmaps carry no such mark.
    if (dc->bitmap && !dc->bitmap->stock)
        dc->bitmap->selectedIn = nullptr;
    dc->bitmap.reset();
    UnregisterGdiObject(handle);
    return TRUE;
}

namespace {
std::atomic<WindowDCProvider> g_windowDCProvider{nullptr};
}

void SetWindowDCProvider(WindowDCProvider provider) { g_windowDCProvider.store(provider); }

// No window means the whole screen. For a window the installed provider makes the context, and
// without a provider the result is null.
HDC GetDC(HWND window)
{
    if (!window)
        return NewDC(false);
    WindowDCProvider provider = g_windowDCProvider.load();
    return provider ? provider(window) : nullptr;
}

// The window argument is not compared with the context. Memory contexts are refused and have to go
// through DeleteDC; others are destroyed here, so the handle must not be used again.
int ReleaseDC(HWND window, HDC dc)
{
    auto context = LookupDC(dc);
    if (!context || context->IsMemory())
        return 0;
    return DeleteDC(dc);
}

void SetScreenRefresher(ScreenRefresher refresher) { g_screenRefresher.store(refresher); }

void SetMemoryScreenSize(int width, int height)
{
    MemoryScreen& screen = Screen();
    std::lock_guard<std::mutex> guard(screen.lock);
    // Both sides are at least 1, so a zero or negative request still gives a surface with pixels.
    screen.width = std::max(1, width);
    screen.height = std::max(1, height);
    // The next screen context builds a surface of the new size. Contexts made earlier hold their
    // own reference and go on drawing on the old surface at its old size.
    screen.surface.reset();
}

SIZE GetMemoryScreenSize()
{
    MemoryScreen& screen = Screen();
    std::lock_guard<std::mutex> guard(screen.lock);
    return SIZE{screen.width, screen.height};
}

int GetDeviceCaps(HDC handle, int index)
{
    if (!LookupDC(handle))
        return 0;
    // The figures describe the memory screen whatever kind of context is asked, so a memory
    // context does not report its bitmap's size here.
    const SIZE screen = GetMemoryScreenSize();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch: 1024 * 25.4 / 96 = 270.9, reported as 271. It must agree
    // with the LOGPIXELSX answer below.
    case HORZSIZE: return int(std::lround(screen.cx * 25.4 / 96));
    case VERTSIZE: return int(std::lround(screen.cy * 25.4 / 96));
    case HORZRES:
    case DESKTOPHORZRES: return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES: return screen.cy;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 pixel aspect: the square root of 2592 is 50.9, rounded to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default: return 0;
    }
}

// ------------------------------------------------------------ selection

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    auto dc = LookupDC(handle);
    auto target = LookupGdiObject(object);
    if (!dc || !target)
        return nullptr;
    // The kind of object decides the slot. Palettes match no branch here and return null; they are
    // selected through SelectPalette.
    if (auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(target)) {
        if (!dc->IsMemory())
            return nullptr;
        // A bitmap may sit in one context at a time, so that two contexts do not draw on the same
        // pixels. Selecting it again into the same context is allowed.
        if (bitmap->selectedIn && bitmap->selectedIn != dc.get())
            return nullptr;
        std::shared_ptr<GdiBitmap> previous = dc->bitmap;
        // The old mark is cleared before the new one is set. When the same bitmap is selected
        // again, the reverse order would leave it selected but unmarked.
        if (previous && !previous->stock)
            previous->selectedIn = nullptr;
        if (!bitmap->stock)
            bitmap->selectedIn = dc.get();
        dc->bitmap = bitmap;
        return previous ? previous->handle : nullptr;
    }
    if (auto pen = std::dynamic_pointer_cast<GdiPen>(target)) {
        // The handle is read before the assignment, which drops this context's reference to the
        // old pen.
        HGDIOBJ previous = dc->state.pen->handle;
        dc->state.pen = pen;
        return previous;
    }
    if (auto brush = std::dynamic_pointer_cast<GdiBrush>(target)) {
        HGDIOBJ previous = dc->state.brush->handle;
        dc->state.brush = brush;
        return previous;
    }
    if (auto font = std::dynamic_pointer_cast<GdiFont>(target)) {
        HGDIOBJ previous = dc->state.font->handle;
        dc->state.font = font;
        return previous;
    }
    // For a region the return value is SelectClipRgn's integer result cast to a handle, not a
    // previous object, so callers must not select it back.
    if (std::dynamic_pointer_cast<GdiRegion>(target))
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, static_cast<HRGN>(object))));
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->state.pen->handle;
    case OBJ_BRUSH: return dc->state.brush->handle;
    case OBJ_FONT: return dc->state.font->handle;
    case OBJ_PAL: return dc->state.palette->handle;
    case OBJ_BITMAP: return dc->bitmap ? dc->bitmap->handle : nullptr;
    default: return nullptr;
    }
}

// Returns the previous palette's handle so the caller can put it back. The background flag has no
// effect.
HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL forceBackground)
{
    auto dc = LookupDC(handle);
    auto object = LookupGdiAs<GdiPalette>(palette);
    if (!dc || !object)
        return nullptr;
    HGDIOBJ previous = dc->state.palette->handle;
    dc->state.palette = object;
    return static_cast<HPALETTE>(previous);
}

UINT RealizePalette(HDC handle)
{
    // The memory screen has no hardware palette: nothing to map.
    return LookupDC(handle) ? 0 : GDI_ERROR;
}

COLORREF GetNearestColor(HDC handle, COLORREF color)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return CLR_INVALID;
    COLORREF resolved = dc->Resolve(color);
    Surface* s = dc->Target();
    // The colour makes a round trip through the surface's pixel format, so the answer is what a
    // pixel there can really hold. Without a surface the resolved colour is returned as it is.
    return s ? s->RawToColor(s->ColorToRaw(resolved)) : resolved;
}

// ------------------------------------------------------------ state

int SaveDC(HDC handle)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return 0;
    // Copies the whole DcState; its shared pointers keep the selected pen, brush, font and palette
    // alive while saved. The bitmap, the system region and the path lie outside it and are not
    // saved.
    dc->saved.push_back(dc->state);
    // The returned number is the new depth, counted from 1, which RestoreDC takes as a positive
    // argument.
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int savedDc)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return FALSE;
    int count = int(dc->saved.size());
    // With three states saved, -1 gives index 2 and -3 gives index 0, while a positive 2 gives
    // index 1.
    int index = savedDc < 0 ? count + savedDc : savedDc - 1; // -1: the last saved
    if (savedDc == 0 || index < 0 || index >= count)
        return FALSE;
    dc->state = dc->saved[index];
    // Drops the restored state and those saved after it: restoring number 2 of three leaves one.
    // The copy above has to come first, since this destroys its source.
    dc->saved.resize(index);
    return TRUE;
}

namespace {

// Runs f on the context, or returns failure if the handle names none. The type of failure fixes
// the return type, and the local shared pointer keeps the context alive while f runs.
template <class T, class F>
T WithDC(HDC handle, T failure, F f)
{
    auto dc = LookupDC(handle);
    return dc ? f(*dc) : failure;
}

// Gives the setters their contract of returning the value they replaced.
template <class T>
T Exchange(T& slot, T value)
{
    T previous = slot;
    slot = value;
    return previous;
}

} // namespace

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    // The colour is stored as given, palette forms included, so GetBkColor returns the same form.
    return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return Exchange(c.state.bkColor, color); });
}
COLORREF GetBkColor(HDC dc) { return WithDC(dc, CLR_INVALID, [](DeviceContext& c) { return c.state.bkColor; }); }
int SetBkMode(HDC dc, int mode)
{
    // Bad modes are turned away before the state is touched; 0 is no valid mode, so it can mean
    // failure both here and for a bad handle.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return WithDC(dc, 0, [&](DeviceContext& c) { return Exchange(c.state.bkMode, mode); });
}
int GetBkMode(HDC dc) { return WithDC(dc, 0, [](DeviceContext& c) { return c.state.bkMode; }); }
COLORREF SetTextColor(HDC dc, COLORREF color)
{
    return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return Exchange(c.state.textColor, color); });
}
COLORREF GetTextColor(HDC dc) { return WithDC(dc, CLR_INVALID, [](DeviceContext& c) { return c.state.textColor; }); }
int SetROP2(HDC dc, int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return WithDC(dc, 0, [&](DeviceContext& c) { return Exchange(c.state.rop2, rop2); });
}
int GetROP2(HDC dc) { return WithDC(dc, 0, [](DeviceContext& c) { return c.state.rop2; }); }
int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return WithDC(dc, 0, [&](DeviceContext& c) { return Exchange(c.state.polyFillMode, mode); });
}
int GetPolyFillMode(HDC dc) { return WithDC(dc, 0, [](DeviceContext& c) { return c.state.polyFillMode; }); }
int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return WithDC(dc, 0, [&](DeviceContext& c) { return Exchange(c.state.stretchMode, mode); });
}
int GetStretchBltMode(HDC dc) { return WithDC(dc, 0, [](DeviceContext& c) { return c.state.stretchMode; }); }
int SetArcDirection(HDC dc, int direction)
{
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)
        return 0;
    return WithDC(dc, 0, [&](DeviceContext& c) { return Exchange(c.state.arcDirection, direction); });
}
int GetArcDirection(HDC dc) { return WithDC(dc, 0, [](DeviceContext& c) { return c.state.arcDirection; }); }
UINT SetTextAlign(HDC dc, UINT align)
{
    // Failure is GDI_ERROR and not 0, because 0 is itself a valid alignment (TA_LEFT with TA_TOP).
    return WithDC(dc, GDI_ERROR, [&](DeviceContext& c) { return Exchange(c.state.textAlign, align); });
}
UINT GetTextAlign(HDC dc) { return WithDC(dc, GDI_ERROR, [](DeviceContext& c) { return c.state.textAlign; }); }
int SetMapMode(HDC dc, int mode)
{
    // Only the pixel mapping exists here.
    return WithDC(dc, 0, [&](DeviceContext&) { return mode == MM_TEXT ? MM_TEXT : 0; });
}
int GetMapMode(HDC dc) { return WithDC(dc, 0, [](DeviceContext&) { return MM_TEXT; }); }
COLORREF SetDCBrushColor(HDC dc, COLORREF color)
{
    return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return Exchange(c.state.dcBrushColor, color); });
}
COLORREF SetDCPenColor(HDC dc, COLORREF color)
{
    return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return Exchange(c.state.dcPenColor, color); });
}

int SetTextCharacterExtra(HDC dc, int extra)
{
    // The failure value has to differ from 0, the default spacing and so a common previous value.
    return WithDC(dc, int(0x80000000), [&](DeviceContext& c) { return Exchange(c.state.charExtra, extra); });
}
int GetTextCharacterExtra(HDC dc)
{
    return WithDC(dc, int(0x80000000), [](DeviceContext& c) { return c.state.charExtra; });
}

// ------------------------------------------------------------ origins

namespace {

// The member pointer picks the origin, so viewport, window and brush origins share one body. The
// old value is written out before it is overwritten, and previous may be null.
BOOL SetOrigin(HDC dc, POINT DcState::*member, int x, int y, LPPOINT previous)
{
    return WithDC(dc, FALSE, [&](DeviceContext& c) {
        if (previous)
            *previous = c.state.*member;
        c.state.*member = POINT{x, y};
        return TRUE;
    });
}

// Unlike the setters, a null output pointer is a failure, since reading the origin is the whole
// purpose.
BOOL GetOrigin(HDC dc, POINT DcState::*member, LPPOINT origin)
{
    return WithDC(dc, FALSE, [&](DeviceContext& c) {
        if (!origin)
            return FALSE;
        *origin = c.state.*member;
        return TRUE;
    });
}

// Moves the origin relative to its present value; previous receives the value from before the
// move.
BOOL OffsetOrigin(HDC dc, POINT DcState::*member, int dx, int dy, LPPOINT previous)
{
    return WithDC(dc, FALSE, [&](DeviceContext& c) {
        if (previous)
            *previous = c.state.*member;
        (c.state.*member).x += dx;
        (c.state.*member).y += dy;
        return TRUE;
    });
}

} // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    return SetOrigin(dc, &DcState::viewportOrg, x, y, previous);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, &DcState::viewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    return OffsetOrigin(dc, &DcState::viewportOrg, dx, dy, previous);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    return SetOrigin(dc, &DcState::windowOrg, x, y, previous);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, &DcState::windowOrg, origin); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    return OffsetOrigin(dc, &DcState::windowOrg, dx, dy, previous);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    return SetOrigin(dc, &DcState::brushOrg, x, y, previous);
}

// Converts in place, so the array must hold count entries. A count of zero or less changes nothing
// and still succeeds.
BOOL LPtoDP(HDC dc, LPPOINT points, int count)
{
    return WithDC(dc, FALSE, [&](DeviceContext& c) {
        for (int i = 0; i < count; ++i)
            points[i] = c.ToDevice(points[i].x, points[i].y);
        return TRUE;
    });
}

// Rounding to whole pixels can keep this from undoing LPtoDP exactly: at a scale of 0.5, logical 1
// maps to 0.5, is rounded to 1, and comes back as 2.
BOOL DPtoLP(HDC dc, LPPOINT points, int count)
{
    return WithDC(dc, FALSE, [&](DeviceContext& c) {
        for (int i = 0; i < count; ++i)
            points[i] = c.ToLogical(points[i].x, points[i].y);
        return TRUE;
    });
}
