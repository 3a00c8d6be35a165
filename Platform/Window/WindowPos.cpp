// Placing windows: SetWindowPos and what builds on it (moving, showing,
// maximising, z-order), window regions and layered-window attributes.
#include "Platform/Window/WindowState.h"

#include "Platform/Gdi/GdiObjects.h"

#include <algorithm>

using namespace winsys;

namespace {

// Applies a z-order request; true when the order changed.
bool Reorder(Window* w, HWND insertAfter, UINT flags)
{
    Window* parent = w->parent;
    // Kept for comparison, because unlinking and relinking can give the same order again, for
    // example when the front window is raised. Callers then see no change.
    const std::vector<Window*> before = parent->children;
    if (w->IsTopLevel()) {
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
            w->exStyle &= ~WS_EX_TOPMOST;
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            if (flags & SWP_NOOWNERZORDER) {
                Unlink(w);
                // Index 0 is the front. A window that is not topmost goes behind the leading
                // topmost ones: with T1, T2, A left after Unlink, band reaches 2 and the result is
                // T1, T2, w, A. A topmost window goes to 0.
                size_t band = 0;
                if (!(w->exStyle & WS_EX_TOPMOST))
                    while (band < parent->children.size() && (parent->children[band]->exStyle & WS_EX_TOPMOST))
                        ++band;
                LinkAt(parent, w, band);
            } else {
                RaiseTopLevel(w);
            }
            return before != parent->children;
        }
    }
    // Only child windows get here with a request for the top, as top-level ones returned above.
    // Children have no topmost band, so the front is index 0.
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        Unlink(w);
        LinkAt(parent, w, 0);
    } else if (insertAfter == HWND_BOTTOM) {
        Unlink(w);
        LinkAt(parent, w, parent->children.size());
    } else {
        // The sibling is checked before Unlink, so a bad handle leaves the list untouched.
        Window* after = Find(insertAfter);
        if (!after || after->parent != parent || after == w)
            return false;
        Unlink(w);
        auto& list = parent->children;
        // The position is looked up after Unlink because removal shifts later entries: from A, w,
        // B, C with after = C, the list becomes A, B, C, C is at 2, and w goes in at 3.
        LinkAt(parent, w, static_cast<size_t>(std::find(list.begin(), list.end(), after) - list.begin()) + 1);
    }
    return before != parent->children;
}

// The client-area strips a resize uncovered, in new client coordinates.
Region NewlyExposed(const RECT& oldClient, const RECT& newClient)
{
    // Both rectangles start at 0,0, so only growth counts: from 100x80 to 120x80 leaves the strip
    // from x = 100 to 120. Shrinking leaves an empty region.
    Region all = Region::FromRect(0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top);
    Region kept = Region::FromRect(0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top);
    return Region::Combine(all, kept, Region::Diff);
}

} // namespace

// Works in locked steps with the lock released before each message, since a window procedure may
// call back into this code. It may also destroy the window, so the handle is looked up again after
// each message instead of keeping the pointer.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w || w == Desktop())
            return FALSE;
        // Fills in the values the caller asked to leave alone, so the WM_WINDOWPOSCHANGING handler
        // sees real coordinates and sizes.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = w->Width();
            pos.cy = w->Height();
        }
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have edited pos, so flags, position and size are taken from it from here on.
    flags = pos.flags;

    RECT oldRect, oldClient, newRect;
    bool wasShown, moved, sized;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        oldRect = w->rect;
        oldClient = w->client;
        wasShown = IsShown(w);
        // Negative sizes become zero: x = 10 with cx = -5 gives left = right = 10.
        newRect = RECT{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
        // Applied again because the handler can change the coordinates or set these flags itself.
        // Shifting the rectangle keeps the size just computed.
        if (flags & SWP_NOMOVE)
            OffsetRect(&newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
        if (flags & SWP_NOSIZE) {
            newRect.right = newRect.left + w->Width();
            newRect.bottom = newRect.top + w->Height();
        }
        // Both comparisons need the old geometry, so they come before w->rect is overwritten.
        moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        sized = newRect.right - newRect.left != w->Width() || newRect.bottom - newRect.top != w->Height();
        w->rect = newRect;
    }
    // The client rectangle is stored relative to the window's corner, so a plain move leaves it
    // valid and needs no recalculation.
    if (sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        // The message uses the coordinates of the window rectangle, so the old client area is
        // shifted by the old corner: left 100 plus client left 8 gives 108.
        params.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top, oldRect.left + oldClient.right,
                              oldRect.top + oldClient.bottom};
        params.lppos = &pos;
        SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        UserLock user = LockUser();
        if (Window* w = Find(window)) {
            // The handler has turned rgrc[0] from the new window rectangle into the new client
            // rectangle. It is clamped so that it can't be inside out, then made relative to the
            // window again: 108 with the window at 100 is stored as 8.
            RECT c = params.rgrc[0];
            c.right = std::max(c.left, c.right);
            c.bottom = std::max(c.top, c.bottom);
            w->client = RECT{c.left - newRect.left, c.top - newRect.top, c.right - newRect.left, c.bottom - newRect.top};
        }
    }
    bool nowShown, activate, hidden, isTop;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        const bool reordered = !(flags & SWP_NOZORDER) && Reorder(w, pos.hwndInsertAfter, flags);
        // If both flags are given, hiding wins because it is applied last. IsShown is asked only
        // afterwards, to compare with wasShown.
        if (flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        nowShown = IsShown(w);
        isTop = w->IsTopLevel();
        if (isTop && sized)
            EnsureStore(w);
        const RECT fullClient = w->ClientRect();
        const Region all = Region::FromRect(0, 0, fullClient.right, fullClient.bottom);
        if (!(flags & SWP_NOREDRAW)) {
            // A child draws on its top-level window's store, so moving, resizing, restacking or
            // hiding it uncovers parts of the parent. The parent is exposed at the old rectangle,
            // then the child is repainted at its new place.
            if (!isTop) {
                const bool changed = moved || sized || reordered || nowShown != wasShown || (flags & SWP_FRAMECHANGED);
                if (wasShown && changed)
                    ExposeParent(w, oldRect);
                if (nowShown && changed) {
                    InvalidateWindow(w, all, true, true, !wasShown);
                    w->frame = true;
                }
            } else if (nowShown) {
                const UINT classStyle = w->cls ? w->cls->style : 0;
                // A top-level window has its own store, so a move or z-order change alone repaints
                // nothing. Full repainting is for a first showing, a frame change, or a resize
                // when the class asks for it; otherwise only the uncovered strips are invalidated.
                const bool redrawAll = !wasShown || (flags & SWP_FRAMECHANGED) ||
                                       (sized && (classStyle & (CS_HREDRAW | CS_VREDRAW)));
                if (redrawAll)
                    InvalidateWindow(w, all, true, true, !wasShown);
                else if (sized)
                    InvalidateWindow(w, NewlyExposed(oldClient, w->client), true, true);
                if (redrawAll || sized)
                    w->frame = true;
            }
        }
        // Decided under the lock but acted on after its release, because leaving and activating
        // happen outside it.
        hidden = wasShown && !nowShown;
        activate = isTop && nowShown && !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW);
        // Tells the WM_WINDOWPOSCHANGED handler what really happened: a request for the position
        // the window already had is reported as no move.
        if (!moved)
            pos.flags |= SWP_NOMOVE;
        if (!sized)
            pos.flags |= SWP_NOSIZE;
        pos.x = newRect.left;
        pos.y = newRect.top;
        pos.cx = newRect.right - newRect.left;
        pos.cy = newRect.bottom - newRect.top;
    }
    if (hidden)
        LeaveWindow(window, false);
    if (activate)
        ActivateWindow(window, WA_ACTIVE);
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    // The null insertAfter has no effect because of SWP_NOZORDER.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window)
{
    // Without SWP_NOACTIVATE, a shown top-level window is activated as well as raised.
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Where a maximised window goes: the screen for a top-level window (its
// frame just outside), the parent's client area for a child.
RECT MaximisedRect(Window* w)
{
    if (!w->IsTopLevel())
        return w->parent->ClientRect();
    // The frame goes just outside the screen; a caption stays on it.
    const int frame = NonClientInsets(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle & ~WS_EX_CLIENTEDGE).left;
    // With a frame of 4 on a 1024x768 screen this gives -4, -4, 1028, 772, so the borders fall
    // outside the visible area.
    return RECT{-frame, -frame, GetSystemMetrics(SM_CXSCREEN) + frame, GetSystemMetrics(SM_CYSCREEN) + frame};
}

} // namespace

// Turns a show command into a WM_SHOWWINDOW message, a change of the minimise and maximise bits,
// and a SetWindowPos call, in that order. The result is the visibility before the call, not
// success.
BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible, isTop, minimised, maximised;
    RECT normal;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        isTop = w->IsTopLevel();
        minimised = (w->style & WS_MINIMIZE) != 0;
        maximised = (w->style & WS_MAXIMIZE) != 0;
        // Taken before any state change, as the restore case needs the rectangle from before
        // minimising or maximising.
        normal = (minimised || maximised) ? w->normalRect : w->rect;
    }
    // Sent only when visibility would change, so showing a visible window sends no WM_SHOWWINDOW.
    auto announce = [&](bool show) {
        if (show != wasVisible)
            SendMessageA(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    };
    auto setState = [&](DWORD add) {
        UserLock user = LockUser();
        if (Window* w = Find(window)) {
            // The rectangle is saved only when leaving the normal state. Going from minimised to
            // maximised must not overwrite it with the off-screen minimised position.
            if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
                w->normalRect = w->rect;
            w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | add;
        }
    };
    const UINT noActivate = isTop ? 0 : SWP_NOACTIVATE;
    switch (command) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        announce(false);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    case SW_SHOWMAXIMIZED: {
        announce(true);
        setState(WS_MAXIMIZE);
        RECT r;
        {
            // The WM_SHOWWINDOW handler may have destroyed the window, so it is looked up again.
            UserLock user = LockUser();
            Window* w = Find(window);
            if (!w)
                return FALSE;
            r = MaximisedRect(w);
        }
        // SWP_FRAMECHANGED forces a new client calculation even if the size happens to stay the
        // same.
        SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | noActivate);
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        announce(true);
        setState(WS_MINIMIZE);
        // A minimised window keeps WS_VISIBLE and is parked far off screen at a small fixed size.
        SetWindowPos(window, nullptr, -32000, -32000, 160, 28,
                     SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // WS_VISIBLE stays set, so leaving the window is asked for here and not left to the hidden
        // case in SetWindowPos.
        if (isTop)
            LeaveWindow(window, false);
        break;
    case SW_SHOWNA:
        announce(true);
        // Shows the window where it is, without raising or activating it, and keeps a minimised or
        // maximised state.
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case SW_SHOW:
        announce(true);
        // A null insertAfter equals HWND_TOP, so a top-level window is raised too, while
        // SWP_NOZORDER keeps a child in its place.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (isTop ? 0 : SWP_NOZORDER) | noActivate);
        break;
    default: // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT, SW_SHOWNOACTIVATE
        announce(true);
        if (minimised || maximised) {
            // Clears both state bits, so a window that was maximised before being minimised also
            // returns to its normal rectangle.
            setState(0);
            SetWindowPos(window, nullptr, normal.left, normal.top, normal.right - normal.left,
                         normal.bottom - normal.top,
                         SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED |
                             (command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : noActivate));
        } else {
            SetWindowPos(window, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (isTop ? 0 : SWP_NOZORDER) |
                             (command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : noActivate));
        }
        break;
    }
    return wasVisible;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    // The minimise and maximise bits are tested before WS_VISIBLE, since a minimised window
    // normally has that bit set as well.
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                         : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                    : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // While minimised or maximised, the current rectangle is not the normal one, so the saved one
    // is reported.
    placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

// ---------------------------------------------------------------- regions

int SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    // Stays empty for a null region, which removes the window's shape and makes it rectangular
    // again.
    std::optional<Region> shape;
    if (region) {
        auto object = LookupGdiAs<GdiRegion>(region);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // Copied out, so the shape doesn't depend on the GDI object deleted at the end. If the
        // window isn't found, the function returns before that deletion and the caller still owns
        // the region.
        shape = object->region;
    }
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return 0;
        const bool shown = IsShown(w);
        // Done before the new shape is set; the parent has to repaint what the child may no longer
        // cover.
        if (shown && redraw && !w->IsTopLevel())
            ExposeParent(w, w->rect);
        w->shape = std::move(shape);
        PicturesChanged();
        if (shown && redraw) {
            const RECT c = w->ClientRect();
            InvalidateWindow(w, Region::FromRect(0, 0, c.right, c.bottom), true, true);
            w->frame = true;
        }
    }
    // The system owns the region from now on.
    if (region)
        DeleteObject(region);
    return 1;
}

// Copies the shape into the caller's existing region and returns its kind. A window without a
// shape gives ERROR, just like a bad window or region handle.
int GetWindowRgn(HWND window, HRGN region)
{
    auto target = LookupGdiAs<GdiRegion>(region);
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !target || !w->shape)
        return ERROR;
    target->region = *w->shape;
    return target->region.Kind();
}

BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Other flag bits are dropped. The alpha and key are stored even when their flag is absent, so
    // layeredFlags decides which of them count.
    w->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY);
    w->alpha = alpha;
    // Keeps the three colour bytes: 0xFF112233 is stored as 0x00112233.
    w->colorKey = key & 0x00FFFFFF;
    PicturesChanged();
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    UserLock user = LockUser();
    Window* w = Find(window);
    if (!w || !(w->exStyle & WS_EX_LAYERED))
        return FALSE;
    // Each output is optional; a null pointer just skips that value.
    if (key)
        *key = w->colorKey;
    if (alpha)
        *alpha = w->alpha;
    if (flags)
        *flags = w->layeredFlags;
    return TRUE;
}
