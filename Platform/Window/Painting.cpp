// Painting: update regions, WM_PAINT through BeginPaint and EndPaint, and
// device contexts on windows that draw into the backing store of their
// top-level window.
#include "Platform/Window/WindowDC.h"

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Gdi/TextCheck.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

// ------------------------------------------------------- window contexts

namespace {

// A window's origin lies inside the store's rows: the context can draw on
// the store in place. (The store has a spare row, so that a view as wide as
// the store, started at this origin, stays inside the pixels.)
bool FitsInPlace(const Surface& store, POINT origin)
{
    // With a store 51 rows high for a window 50 rows high, origin row 49 fits, while row 50 is the
    // spare one and is refused.
    return origin.x >= 0 && origin.y >= 0 && origin.x < store.Width() && origin.y < store.Height() - 1;
}

// An empty region gives an all-zero rectangle without its Box being asked for.
RECT BoxOf(const Region& r)
{
    return r.Empty() ? RECT{0, 0, 0, 0} : r.Box();
}

} // namespace

// The visible region and the extent are in the context's own coordinates; the origin is where
// their (0, 0) lies in the store. The shared pointer keeps that store alive until the context
// goes, even if EnsureStore gives the window a new one meanwhile.
WindowDC::WindowDC(HWND window, std::shared_ptr<Surface> store, POINT origin, SIZE extent, Region visible, RECT room)
    : DeviceContext(false), m_window(window), m_store(std::move(store)), m_origin(origin), m_visible(std::move(visible)),
      m_room(room)
{
    ++State().openWindowContexts;
    // Clipping comes first because the copy below is only as large as the extent: a span reaching
    // past it would be copied outside the target's rows.
    m_visible = Region::Combine(m_visible, Region::FromRect(0, 0, extent.cx, extent.cy), Region::And);
    m_bounds = BoxOf(m_visible);
    if (m_store && FitsInPlace(*m_store, origin)) {
        // The view keeps the store's width so that its rows fall one store row apart. With a store
        // of 100 by 51 and origin (10, 20) it has 30 rows; the last starts at pixel 10 of store
        // row 49 and runs ten pixels into row 50, the spare one.
        m_target = std::make_unique<Surface>(m_store->Width(), m_store->Height() - 1 - origin.y, 32, true,
                                             m_store->Row(origin.y) + origin.x * 4, std::vector<RGBQUAD>{});
    } else {
        // Rare: the window starts above or left of its top-level window.
        // Draw on a copy and write back what changed when released.
        m_target = std::make_unique<Surface>(std::max<LONG>(1, extent.cx), std::max<LONG>(1, extent.cy), 32, true);
        if (m_store)
            m_visible.ForEachSpan([&](int y, int x0, int x1) {
                // Adding the origin turns context coordinates into store coordinates: with an
                // origin of (-5, -3), context pixel (5, 3) is store pixel (0, 0). Only visible
                // spans are copied, since other pixels may have no place in the store.
                memcpy(m_target->Row(y) + x0 * 4, m_store->Row(y + m_origin.y) + (x0 + m_origin.x) * 4,
                       static_cast<size_t>(x1 - x0) * 4);
            });
        // Taken after the copy, so that it holds the pixels as they were before any drawing. Its
        // presence also tells the destructor that there is something to write back.
        m_snapshot = m_target->Clone();
    }
    system = m_visible;
}

WindowDC::~WindowDC()
{
    if (m_snapshot && m_store)
        m_visible.ForEachSpan([&](int y, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                const BYTE* now = m_target->Row(y) + x * 4;
                // A pixel still equal to the snapshot is left alone, so what another context drew
                // there in the store meanwhile is kept.
                if (memcmp(now, m_snapshot->Row(y) + x * 4, 4) != 0)
                    memcpy(m_store->Row(y + m_origin.y) + (x + m_origin.x) * 4, now, 4);
            }
        });
    // Counted as changed before it stops counting as open: a display that
    // finds no context open sees the change.
    PicturesChanged();
    --State().openWindowContexts;
}

namespace winsys {

// Builds the context in coordinates relative to the window's top-level window, whose store it
// draws on. The limit, if given, must already be in the context's coordinates: client ones, or
// window ones when wholeWindow is set. The callers here hold the user lock.
HDC OpenWindowDC(Window* w, bool wholeWindow, bool clipChildren, bool clipSiblings, const Region* limit)
{
    Window* top = TopLevelOf(w);
    // Must run before the store is handed to the context below, as it may replace it.
    EnsureStore(top);
    Region visible = VisibleRegion(w, wholeWindow, clipChildren, clipSiblings);
    if (limit)
        visible = Region::Combine(visible, *limit, Region::And);
    const POINT topOrigin = WindowOrigin(top);
    // Both origins are on the screen, and their difference is the place in the store: a client
    // area at (110, 130) in a top-level window at (100, 100) starts at (10, 30).
    POINT origin = wholeWindow ? WindowOrigin(w) : ClientOrigin(w);
    origin.x -= topOrigin.x;
    origin.y -= topOrigin.y;
    const SIZE extent = wholeWindow ? SIZE{w->Width(), w->Height()}
                                    : SIZE{w->client.right - w->client.left, w->client.bottom - w->client.top};
    // The text check's room; only the check reads it.
    const RECT room = textcheck::Enabled() ? BoxOf(VisibleRegion(w, wholeWindow, false, false))
                                           : RECT{0, 0, extent.cx, extent.cy};
    auto dc = std::make_shared<WindowDC>(w->handle, top->store, origin, extent, std::move(visible), room);
    return NewGdiHandle<HDC>(dc);
}

// Gives a top-level window a store of its present size, and does nothing if the size already fits.
// Even a window without width or height gets a store, of one pixel by two rows.
void EnsureStore(Window* top)
{
    const int width = std::max<LONG>(1, top->Width());
    const int rows = std::max<LONG>(1, top->Height()) + 1;
    if (top->store && top->store->Width() == width && top->store->Height() == rows)
        return;
    auto store = std::make_shared<Surface>(width, rows, 32, true);
    if (top->store) {
        const int keepWidth = std::min(width, top->store->Width());
        // The spare row is left out on both sides: growing from 50 to 80 rows compares 51 with 81
        // and copies 50.
        const int keepRows = std::min(rows, top->store->Height()) - 1;
        for (int y = 0; y < keepRows; ++y)
            memcpy(store->Row(y), top->store->Row(y), static_cast<size_t>(keepWidth) * 4);
    }
    top->store = std::move(store);
    PicturesChanged();
}

// Adds an area, in client coordinates of the window, to its update region and on request carries
// it down to visible children. Nothing is painted here; the window is only marked for
// FindWindowToPaint or PaintNow to find.
void InvalidateWindow(Window* w, const Region& area, bool erase, bool children, bool allDescendants)
{
    // The desktop keeps no update region of its own here: the given area is ignored and each
    // top-level window is marked whole, frame included.
    if (w == Desktop()) {
        for (Window* top : w->children) {
            const RECT c = top->ClientRect();
            InvalidateWindow(top, Region::FromRect(0, 0, c.right, c.bottom), erase, true);
            top->frame = true;
        }
        return;
    }
    const RECT client = w->ClientRect();
    const Region part = Region::Combine(area, Region::FromRect(0, 0, client.right, client.bottom), Region::And);
    if (part.Empty())
        return;
    // Regions add up until BeginPaint takes them or they are validated. The erase request sticks
    // likewise: a later call without it does not withdraw it.
    w->update = Region::Combine(w->update, part, Region::Or);
    if (erase)
        w->erase = true;
    if (w->queue) {
        // Without this hint FindWindowToPaint returns at once and the new region would go
        // unnoticed.
        w->queue->paintHint = true;
        w->queue->Poke();
    }
    if (!children)
        return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        Region local = part;
        // Two steps lead to the child's client coordinates: with the child at x 30 and its client
        // area 2 further in, parent x 50 becomes 20 here and 18 below. The test between them needs
        // window coordinates, so that an area touching only the child's border counts too.
        local.Offset(-c->rect.left, -c->rect.top); // child window coordinates
        if (!local.IntersectsRect(RECT{0, 0, c->Width(), c->Height()}))
            continue;
        const RECT cc = c->client;
        // Any child with a border or caption gets its frame redrawn, even if the area touches only
        // its client part.
        if (cc.left > 0 || cc.top > 0 || cc.right < c->Width() || cc.bottom < c->Height())
            c->frame = true;
        local.Offset(-cc.left, -cc.top);
        // A child with WS_CLIPCHILDREN is marked itself, but the walk stops there unless all
        // descendants were asked for.
        InvalidateWindow(c, local, erase, allDescendants || !(c->style & WS_CLIPCHILDREN), allDescendants);
    }
}

// Takes an area out of the update region. The erase request goes only when nothing is left to
// paint, and the frame and internal paint marks stay, so the window may still need WM_PAINT.
// Unlike InvalidateWindow it visits hidden children too.
void ValidateWindow(Window* w, const Region& area, bool children)
{
    w->update = Region::Combine(w->update, area, Region::Diff);
    if (w->update.Empty())
        w->erase = false;
    if (!children)
        return;
    for (Window* c : w->children) {
        Region local = area;
        local.Offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        ValidateWindow(c, local, !(c->style & WS_CLIPCHILDREN));
    }
}

// The old rectangle is in client coordinates of the parent, as a child's rect is. A top-level
// window has no parent to repaint.
void ExposeParent(Window* w, const RECT& oldRect)
{
    if (!w->parent || w->IsTopLevel())
        return;
    InvalidateWindow(w->parent, Region::FromRect(oldRect.left, oldRect.top, oldRect.right, oldRect.bottom), true, true);
}

namespace {

bool NeedsPaint(const Window* w)
{
    // Each of these marks alone is enough for WM_PAINT, and BeginPaint clears all three. A search
    // clears none, so a window is found again until it is painted or validated.
    return !w->update.Empty() || w->internalPaint || w->frame;
}

// Parents before their children, lower siblings before higher ones.
Window* FirstToPaint(Window* w, DWORD thread)
{
    // A hidden window hides its whole subtree from the search.
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    // A window of another thread is passed over, but its children are still searched, as they may
    // belong to this one.
    if (w->threadId == thread && NeedsPaint(w))
        return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* found = FirstToPaint(*it, thread))
            return found;
    return nullptr;
}

} // namespace

// Asks about windows of any thread, and does not check whether the window it starts from is
// visible.
bool PaintPending(const Window* w)
{
    if (NeedsPaint(w))
        return true;
    return std::any_of(w->children.begin(), w->children.end(),
                       [](const Window* c) { return (c->style & WS_VISIBLE) && PaintPending(c); });
}

Window* FindWindowToPaint(ThreadQueue* queue, HWND filter)
{
    if (!queue->paintHint)
        return nullptr;
    // The handle value -1 asks for thread messages only, which WM_PAINT never is, so it falls
    // through to the null return below.
    if (filter && filter != reinterpret_cast<HWND>(-1)) {
        Window* f = Find(filter);
        // The hint stays set even if nothing is found here, because windows outside the filter may
        // still be waiting.
        return f && IsShown(f) ? FirstToPaint(f, queue->threadId) : nullptr;
    }
    if (filter)
        return nullptr;
    for (Window* top : Desktop()->children)
        if (Window* found = FirstToPaint(top, queue->threadId))
            return found;
    // Only a search through all top-level windows proves that nothing is left, so only here may
    // the hint be dropped.
    queue->paintHint = false;
    return nullptr;
}

} // namespace winsys

// ------------------------------------------------------------------- API

namespace {

// A null rectangle stands for the whole client area.
Region AreaOf(Window* w, const RECT* rect)
{
    const RECT c = w->ClientRect();
    return rect ? Region::FromRect(rect->left, rect->top, rect->right, rect->bottom)
                : Region::FromRect(0, 0, c.right, c.bottom);
}

bool HasNonClient(const Window* w)
{
    return w->client.left > 0 || w->client.top > 0 || w->client.right < w->Width() || w->client.bottom < w->Height();
}

// Sends WM_PAINT at once to a window (and its children) that needs it.
void PaintNow(HWND window, bool children)
{
    bool needs;
    std::vector<HWND> kids;
    {
        // The lock covers only the look at the window. Messages are sent after it is released,
        // since the window procedure may change or destroy windows; for that reason children are
        // kept as handles and looked up anew.
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w || !IsShown(w))
            return;
        needs = NeedsPaint(w);
        if (children)
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                kids.push_back((*it)->handle);
    }
    if (needs)
        SendMessageA(window, WM_PAINT, 0, 0);
    // The list was made before WM_PAINT was sent: a child destroyed since then is not found and is
    // skipped.
    for (HWND k : kids)
        PaintNow(k, true);
}

} // namespace

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    UserLock user = LockUser();
    // A null window means the desktop, and so every top-level window.
    Window* w = window ? Find(window) : Desktop();
    if (!w)
        return FALSE;
    InvalidateWindow(w, AreaOf(w, rect), erase != FALSE, !(w->style & WS_CLIPCHILDREN));
    return TRUE;
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    auto object = region ? LookupGdiAs<GdiRegion>(region) : nullptr;
    UserLock user = LockUser();
    Window* w = window ? Find(window) : Desktop();
    if (!w)
        return FALSE;
    InvalidateWindow(w, object ? object->region : AreaOf(w, nullptr), erase != FALSE, !(w->style & WS_CLIPCHILDREN));
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return FALSE;
    ValidateWindow(w, AreaOf(w, rect), false);
    // Validating everything also withdraws an internal paint request, which has no area to
    // subtract.
    if (!rect)
        w->internalPaint = false;
    return TRUE;
}

BOOL ValidateRgn(HWND window, HRGN region)
{
    auto object = region ? LookupGdiAs<GdiRegion>(region) : nullptr;
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return FALSE;
    ValidateWindow(w, object ? object->region : AreaOf(w, nullptr), false);
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    // Checked here because PaintNow reports nothing. A hidden window still gives TRUE, though no
    // message is sent.
    if (!IsWindow(window))
        return FALSE;
    PaintNow(window, true);
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags)
{
    auto object = region ? LookupGdiAs<GdiRegion>(region) : nullptr;
    std::vector<HWND> targets;
    {
        UserLock user = LockUser();
        Window* w = window ? Find(window) : Desktop();
        if (!w)
            return FALSE;
        // The desktop stands for its top-level windows, which are then treated one by one.
        if (w == Desktop())
            for (Window* top : w->children)
                targets.push_back(top->handle);
        else
            targets.push_back(w->handle);
        for (HWND h : targets) {
            Window* t = Find(h);
            // The region goes before the rectangle, and both apply only to the window named in the
            // call. Top-level windows reached through the desktop are taken whole.
            const Region area = (object && t == w) ? object->region : AreaOf(t, t == w ? update : nullptr);
            // The children of a window reached through the desktop are always included. Otherwise
            // RDW_ALLCHILDREN decides, then RDW_NOCHILDREN, and without either the WS_CLIPCHILDREN
            // style.
            const bool children = (flags & RDW_ALLCHILDREN) ||
                                  (!(flags & RDW_NOCHILDREN) && !(t->style & WS_CLIPCHILDREN)) || t != w;
            if (flags & RDW_INVALIDATE) {
                InvalidateWindow(t, area, (flags & RDW_ERASE) != 0, children);
                if (flags & RDW_FRAME)
                    t->frame = true;
            }
            if (flags & RDW_INTERNALPAINT) {
                // An internal paint needs no update region, so InvalidateWindow may not have run
                // and the hint has to be set here.
                t->internalPaint = true;
                if (t->queue) {
                    t->queue->paintHint = true;
                    t->queue->Poke();
                }
            }
            if (flags & RDW_VALIDATE) {
                ValidateWindow(t, area, children);
                if (flags & RDW_NOFRAME)
                    t->frame = false;
            }
            if (flags & RDW_NOINTERNALPAINT)
                t->internalPaint = false;
            if (flags & RDW_NOERASE)
                t->erase = false;
        }
    }
    // Painting waits until the lock is released. RDW_ERASENOW sends WM_PAINT as well, because the
    // background is erased within BeginPaint.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        for (HWND h : targets)
            PaintNow(h, !(flags & RDW_NOCHILDREN));
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w)
        return FALSE;
    // The region is only read: asking for it does not validate it.
    if (rect)
        *rect = BoxOf(w->update);
    return w->update.Empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND window, HRGN region, BOOL)
{
    auto object = LookupGdiAs<GdiRegion>(region);
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !object)
        return ERROR;
    // The caller's region object is overwritten, with an empty region if nothing is to be painted.
    object->region = w->update;
    return w->update.Kind();
}

// Works in two locked steps with WM_NCPAINT sent between them, so no message is sent under the
// lock. The update region is taken over here, not in EndPaint: what is invalidated while painting
// goes on is kept for the next WM_PAINT.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint)
        return nullptr;
    bool frame;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return nullptr;
        frame = w->frame && HasNonClient(w);
        // Cleared before the message goes out, so a frame marked again by its handler is not lost.
        w->frame = false;
    }
    if (frame)
        SendMessageA(window, WM_NCPAINT, 1, 0);
    HDC dc;
    bool erase;
    {
        UserLock user = LockUser();
        // The handler of WM_NCPAINT may have destroyed the window, so the earlier pointer cannot
        // be used again.
        Window* w = Find(window);
        if (!w)
            return nullptr;
        // A copy, because the window's own region is emptied before the context is opened with
        // this one as its limit. If only the frame or an internal paint was asked for, it is
        // empty: rcPaint is all zero and the context shows no drawing.
        const Region update = w->update;
        erase = w->erase;
        w->update = Region();
        w->erase = false;
        w->internalPaint = false;
        ++w->paintsBegun;
        dc = OpenWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0, &update);
        *paint = PAINTSTRUCT{};
        paint->hdc = dc;
        paint->rcPaint = BoxOf(update);
    }
    textcheck::BeginPainting(window);
    // WM_ERASEBKGND is sent only if an erase was requested. fErase stays true when the handler
    // returns 0, which leaves the erasing to the painter.
    paint->fErase = erase && !SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    ReleaseDC(window, paint->hdc);
    textcheck::EndPainting(window);
    return TRUE;
}

HDC GetDCEx(HWND window, HRGN region, DWORD flags)
{
    std::optional<Region> limit;
    if (region && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The region is copied out before its handle is deleted. Deletion happens even if no
        // context is opened afterwards, so the caller must not use the handle again.
        if (auto object = LookupGdiAs<GdiRegion>(region))
            limit = object->region;
        DeleteObject(region); // the system owns the region
    }
    UserLock user = LockUser();
    Window* w = window ? Find(window) : Desktop();
    if (!w)
        return nullptr;
    if (w == Desktop())
        return GetDC(nullptr);
    const bool whole = (flags & DCX_WINDOW) != 0;
    const bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    const bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
    if (limit) {
        // The region is in screen coordinates.
        const POINT o = whole ? WindowOrigin(w) : ClientOrigin(w);
        // The context counts from its own origin: with the client area at (110, 130), screen point
        // (120, 150) becomes (10, 20).
        limit->Offset(-o.x, -o.y);
        if (flags & DCX_EXCLUDERGN) {
            // Turns the excluded part into an allowed one, as OpenWindowDC can only intersect. In
            // a window of 100 by 80, excluding columns 0 to 19 allows 20 to 99. The window's size
            // also covers a client context, which is clipped to its own extent later.
            const Region all = Region::FromRect(0, 0, w->Width(), w->Height());
            limit = Region::Combine(all, *limit, Region::Diff);
        }
    }
    return OpenWindowDC(w, whole, clipChildren, clipSiblings, limit ? &*limit : nullptr);
}

HDC GetWindowDC(HWND window) { return GetDCEx(window, nullptr, DCX_WINDOW); }

HWND WindowFromDC(HDC dc)
{
    auto context = LookupGdiAs<WindowDC>(dc);
    return context ? context->Window() : nullptr;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    std::vector<std::pair<HWND, RECT>> moves;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        // Children move along only when no scroll rectangle is given. Their handles and places are
        // noted under the lock, and the moves follow after it.
        if (!scroll)
            for (Window* c : w->children)
                moves.emplace_back(c->handle, c->rect);
        // The pixels are not shifted: the scrolled area is painted again.
        const Region area = AreaOf(w, clip ? clip : scroll);
        InvalidateWindow(w, area, true, true);
    }
    // Each child moves from its noted place, so it ends up shifted by dx and dy once, whatever the
    // earlier moves set off.
    for (auto& [child, r] : moves)
        SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// ------------------------------------------------------------------ edges

namespace {

void Line(HDC dc, int left, int top, int right, int bottom, int colour)
{
    // The right and bottom sides are exclusive. Edges of a rectangle that has shrunk to nothing
    // are dropped here.
    if (right <= left || bottom <= top)
        return;
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

} // namespace

// Draws up to two nested rings, each one pixel wide. With both layers, all four sides and
// BF_ADJUST, a rectangle of (0, 0, 10, 10) comes back as (2, 2, 8, 8).
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    RECT r = *rect;
    struct Layer {
        UINT raised, sunken;
        int raisedLight, raisedDark, sunkenLight, sunkenDark;
    };
    // Outer ring first, as each ring drawn shrinks the rectangle for the next.
    const Layer layers[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const Layer& layer : layers) {
        int topLeft, bottomRight;
        // If both bits of a layer are set, raised wins. A layer with neither is skipped without
        // shrinking the rectangle.
        if (edge & layer.raised) {
            topLeft = layer.raisedLight;
            bottomRight = layer.raisedDark;
        } else if (edge & layer.sunken) {
            topLeft = layer.sunkenLight;
            bottomRight = layer.sunkenDark;
        } else {
            continue;
        }
        if (flags & BF_MONO)
            topLeft = bottomRight = COLOR_WINDOWFRAME;
        else if (flags & BF_FLAT)
            topLeft = bottomRight = (&layer == &layers[0]) ? COLOR_BTNSHADOW : COLOR_BTNFACE;
        if (flags & BF_RIGHT)
            Line(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
        if (flags & BF_BOTTOM)
            Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        // The top line stops one pixel short when there is a right side, so that the corner keeps
        // the right side's colour: on a width of 10, the right side takes column 9 and the top
        // columns 0 to 8. The left line does the same at the bottom.
        if (flags & BF_TOP)
            Line(dc, r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1, topLeft);
        if (flags & BF_LEFT)
            Line(dc, r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0), topLeft);
        // Only sides that were drawn move inwards; a side left out keeps its place for the inner
        // ring and the fill.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if (flags & BF_MIDDLE)
        Line(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
    // The caller's rectangle changes only on this flag; until here the work was done on a copy.
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}
