/*
 * Turns the pixel stores of windows into pictures, either of the whole screen, of one window with
 * the windows it owns, or of a child cut out of its top-level window, and writes them as PNG files
 * through libpng. Each top-level window is reduced to a Layer, whose visible pixels are walked in
 * runs and blended or copied into the target. The window functions first let pending painting
 * happen and then look the window up under the user lock, while ComposeScreen takes the stores as
 * they are. Stores hold BGRX pixels and pictures RGBA, so channels are swapped on the way.
 */
#include "Platform/Window/HeadlessRender.h"

#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <png.h>

using namespace winsys;

// Takes picture coordinates, not screen ones, and ignores alpha. At width 10, pixel (3, 2) starts
// at byte (2 * 10 + 3) * 4 = 92.
COLORREF WindowPicture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    const BYTE* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return RGB(p[0], p[1], p[2]);
}

// Outside the picture the answer is 0, the same as for a fully transparent pixel.
BYTE WindowPicture::Alpha(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
}

namespace {

// What is needed to draw a window after the lock is released: the attributes are copied, and the
// shared pointer keeps the store alive even if the window goes away.
struct Layer {
    std::shared_ptr<Surface> store;
    Region shape;         // screen coordinates
    POINT storeOrigin;    // screen position of the store's pixel (0, 0)
    DWORD layeredFlags;
    BYTE alpha;
    COLORREF colorKey;
};

// Blends one pixel of a layer over the picture (straight alpha).
void Over(BYTE* dst, const BYTE* bgrx, unsigned alpha)
{
    // What still shows of the picture underneath. Alpha 128 over an opaque pixel gives below 127
    // and out 255, so 200 over 100 becomes 150. Over an empty pixel below is 0 and the source
    // colour is kept unmixed.
    const unsigned below = dst[3] * (255 - alpha) / 255;
    const unsigned out = alpha + below;
    // Both parts are transparent; returning here also avoids a division by zero.
    if (out == 0)
        return;
    const BYTE src[3] = {bgrx[2], bgrx[1], bgrx[0]};
    for (int i = 0; i < 3; ++i)
        dst[i] = static_cast<BYTE>((src[i] * alpha + dst[i] * below) / out);
    dst[3] = static_cast<BYTE>(out);
}

// A top-level window's pixels as the screen shows them (user lock held).
Layer LayerOf(Window* t, const Region* cut)
{
    EnsureStore(t);
    Region shape = WindowShape(t);
    const POINT o = WindowOrigin(t);
    // The shape is relative to the window and is moved to screen coordinates, which cut must use
    // as well.
    shape.Offset(o.x, o.y);
    if (cut)
        shape = Region::Combine(shape, *cut, Region::And);
    return Layer{t->store, shape, o, t->layeredFlags, t->alpha, t->colorKey};
}

// Calls put(y, x0, x1, source BGRX pixels from x0) for every run of the
// layer's screen pixels inside box (a colour-keyed pixel ends a run).
template <typename PutRun>
void ForEachLayerRun(const Layer& layer, const RECT& box, PutRun put)
{
    const bool keyed = (layer.layeredFlags & LWA_COLORKEY) != 0;
    const int storeLeft = layer.storeOrigin.x, storeRight = storeLeft + layer.store->Width();
    layer.shape.ForEachSpan([&](int y, int x0, int x1) {
        const int sy = y - layer.storeOrigin.y;
        if (y < box.top || y >= box.bottom || sy < 0 || sy >= layer.store->Height() - 1)
            return;
        // Limits the span to the box and to the store's columns. If nothing is left, from is not
        // below to and the loop does not run.
        const int from = std::max({x0, static_cast<int>(box.left), storeLeft});
        const int to = std::min({x1, static_cast<int>(box.right), storeRight});
        const BYTE* row = layer.store->Row(sy);
        const auto at = [&](int x) { return row + (x - storeLeft) * 4; };
        for (int x = from; x < to;) {
            int end = x;
            if (keyed) {
                // Skips key-coloured pixels, then extends the run up to the next one. With K for
                // the key, K K A A K B yields the runs 2 to 4 and 5 to 6.
                while (x < to && RGB(at(x)[2], at(x)[1], at(x)[0]) == layer.colorKey)
                    ++x;
                for (end = x; end < to && RGB(at(end)[2], at(end)[1], at(end)[0]) != layer.colorKey;)
                    ++end;
            } else {
                end = to;
            }
            // A span that ends in key-coloured pixels leaves an empty run, which is not reported.
            if (x < end)
                put(y, x, end, at(x));
            x = end;
        }
    });
}

// Calls put(x, y, source BGRX pixel, alpha) for every screen pixel of the
// layer inside box.
template <typename Put>
void ForEachLayerPixel(const Layer& layer, const RECT& box, Put put)
{
    // The window's alpha counts only when LWA_ALPHA is set; otherwise the layer is opaque.
    const unsigned alpha = (layer.layeredFlags & LWA_ALPHA) ? layer.alpha : 255;
    ForEachLayerRun(layer, box, [&](int y, int x0, int x1, const BYTE* src) {
        for (int x = x0; x < x1; ++x, src += 4)
            put(x, y, src, alpha);
    });
}

} // namespace

void ComposeScreen(BYTE* bits, int width, int height, int stride)
{
    UserLock user = LockUser();
    // With no visible top-level window the buffer is left untouched, without even the desktop
    // colour.
    if (std::none_of(Desktop()->children.begin(), Desktop()->children.end(),
                     [](const Window* t) { return (t->style & WS_VISIBLE) != 0; }))
        return;
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x * 4] = GetBValue(desktop);
            row[x * 4 + 1] = GetGValue(desktop);
            row[x * 4 + 2] = GetRValue(desktop);
            row[x * 4 + 3] = 0;
        }
    }
    const RECT box{0, 0, width, height};
    // The child list runs from front to back, so it is walked in reverse to let nearer windows
    // cover those behind them.
    for (auto it = Desktop()->children.rbegin(); it != Desktop()->children.rend(); ++it) {
        Window* t = *it;
        if (!(t->style & WS_VISIBLE) || (t->style & WS_MINIMIZE))
            continue;
        ForEachLayerPixel(LayerOf(t, nullptr), box, [&](int x, int y, const BYTE* src, unsigned alpha) {
            BYTE* dst = bits + static_cast<ptrdiff_t>(y) * stride + x * 4;
            // The desktop is an opaque base, so a plain mix is enough: alpha 64 puts 255 over 0 as
            // 64, and 255 replaces the old value.
            for (int i = 0; i < 3; ++i)
                dst[i] = static_cast<BYTE>((src[i] * alpha + dst[i] * (255 - alpha)) / 255);
        });
    }
}

bool RenderWindow(HWND window, WindowPicture* picture)
{
    if (!picture)
        return false;
    // Handles are collected under the lock and painted after it is released, because UpdateWindow
    // runs window procedures. Pointers are not kept, since that code may destroy windows.
    std::vector<HWND> toPaint;
    {
        UserLock user = LockUser();
        Window* w = Find(window);
        if (!w)
            return false;
        Window* top = TopLevelOf(w);
        toPaint.push_back(top->handle);
        if (w == top)
            for (Window* t : Desktop()->children)
                for (Window* o = t->owner; o; o = o->owner)
                    if (o == top && (t->style & WS_VISIBLE))
                        toPaint.push_back(t->handle);
    }
    for (HWND h : toPaint)
        UpdateWindow(h);

    std::vector<Layer> layers; // bottom first
    RECT box{0, 0, 0, 0};
    {
        UserLock user = LockUser();
        // Looked up again, as the window may have gone while painting.
        Window* w = Find(window);
        if (!w)
            return false;
        Window* top = TopLevelOf(w);
        auto add = [&](Window* t, const Region* cut) { layers.push_back(LayerOf(t, cut)); };
        if (w != top) {
            // A child: its part of the top-level window's pixels.
            Region area = WindowShape(w);
            const POINT o = WindowOrigin(w);
            area.Offset(o.x, o.y);
            // The child's area selects pixels from the top-level window's store. Parts of its
            // rectangle outside its shape stay transparent.
            add(top, &area);
            box = ScreenRect(w);
        } else {
            std::vector<Window*> stack;
            for (auto it = Desktop()->children.rbegin(); it != Desktop()->children.rend(); ++it) {
                Window* t = *it;
                bool owned = false;
                for (Window* o = t->owner; o; o = o->owner)
                    owned |= o == top;
                // The requested window is taken even when hidden or minimized; owned windows must
                // be visible and not minimized.
                if (t == top || (owned && (t->style & WS_VISIBLE) && !(t->style & WS_MINIMIZE)))
                    stack.push_back(t);
            }
            for (Window* t : stack) {
                add(t, nullptr);
                const RECT r = ScreenRect(t);
                // UnionRect ignores an empty rectangle, so the initial zero box does not pull the
                // result towards the screen origin.
                UnionRect(&box, &box, &r);
            }
        }
    }
    picture->origin = POINT{box.left, box.top};
    picture->width = std::max<LONG>(0, box.right - box.left);
    picture->height = std::max<LONG>(0, box.bottom - box.top);
    // Starts fully transparent, so gaps between the windows keep alpha 0.
    picture->rgba.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
    for (const Layer& layer : layers)
        ForEachLayerPixel(layer, box, [&](int x, int y, const BYTE* src, unsigned alpha) {
            Over(&picture->rgba[(static_cast<size_t>(y - box.top) * picture->width + (x - box.left)) * 4], src, alpha);
        });
    return true;
}

bool RenderScreenArea(const RECT& area, WindowPicture* picture)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    RECT cut{};
    const RECT screenRect{0, 0, width, height};
    // Only the part on the screen is rendered, and origin reports where it begins: an area from x
    // -10 to 50 gives a picture 50 wide with origin 0. An area entirely off the screen fails.
    if (!picture || !IntersectRect(&cut, &area, &screenRect))
        return false;
    // Zero filled, so the picture comes out black if ComposeScreen draws nothing.
    std::vector<BYTE> screen(static_cast<size_t>(width) * height * 4);
    ComposeScreen(screen.data(), width, height, width * 4);
    picture->origin = POINT{cut.left, cut.top};
    picture->width = cut.right - cut.left;
    picture->height = cut.bottom - cut.top;
    picture->rgba.resize(static_cast<size_t>(picture->width) * picture->height * 4);
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const BYTE* from = &screen[(static_cast<size_t>(cut.top + y) * width + cut.left + x) * 4];
            BYTE* to = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            // The composed buffer carries 0 in its fourth byte, so opacity has to be set here.
            to[3] = 255;
        }
    return true;
}

bool SavePicturePng(const WindowPicture& picture, const char* path)
{
    if (!path || picture.width <= 0 || picture.height <= 0)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path, 0, picture.rgba.data(), picture.width * 4, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool SaveWindowPng(HWND window, const char* path)
{
    WindowPicture picture;
    // Nothing is written to the path when rendering fails.
    return RenderWindow(window, &picture) && SavePicturePng(picture, path);
}

bool RenderWindowAlone(HWND window, WindowPicture* picture)
{
    // Painting comes before the lock is taken, as in RenderWindow; the window is then looked up
    // afresh.
    if (!picture || !UpdateWindow(window))
        return false;
    UserLock user = LockUser();
    Window* w = Find(window);
    // Child windows are refused; RenderWindow handles those.
    if (!w || TopLevelOf(w) != w)
        return false;
    const Layer layer = LayerOf(w, nullptr);
    const RECT box = ScreenRect(w);
    picture->origin = POINT{box.left, box.top};
    picture->width = std::max<LONG>(0, box.right - box.left);
    picture->height = std::max<LONG>(0, box.bottom - box.top);
    picture->rgba.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
    // Run by run: the frame of every shown window passes here.
    ForEachLayerRun(layer, box, [&](int y, int x0, int x1, const BYTE* src) {
        BYTE* dst = &picture->rgba[(static_cast<size_t>(y - box.top) * picture->width + (x0 - box.left)) * 4];
        for (int n = x1 - x0; n > 0; --n, src += 4, dst += 4) {
            // Pixels are copied as opaque whatever the window's own alpha is. Places outside the
            // shape and key-coloured pixels keep the zero alpha from the fill above.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    });
    return true;
}
