// Device contexts: the drawing state (selected objects, colours, modes,
// origins, clip region, path), the system region and the pixel surface a
// context draws on. A memory context draws on its selected bitmap, the
// screen context on the memory screen; a window context is a further kind
// that names its own surface and bounds and sets the system region.
#pragma once

#include "Platform/Gdi/GdiObjects.h"

#include <optional>

struct PathFigure {
    std::vector<POINT> points; // device coordinates
    bool closed = false;
};

struct DcPath {
    bool recording = false; // between BeginPath and EndPath
    bool complete = false;  // closed by EndPath, ready to be used
    std::vector<PathFigure> figures;
};

struct DcState {
    std::shared_ptr<GdiPen> pen;
    std::shared_ptr<GdiBrush> brush;
    std::shared_ptr<GdiFont> font;
    std::shared_ptr<GdiPalette> palette;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    int graphicsMode = GM_COMPATIBLE;
    int charExtra = 0;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    XFORM xform{1, 0, 0, 1, 0, 0};
    std::optional<Region> clip; // device coordinates; none: the whole surface
};

class DeviceContext : public GdiObject {
public:
    explicit DeviceContext(bool memory);
    DWORD Type() const override { return m_memory ? OBJ_MEMDC : OBJ_DC; }
    bool IsMemory() const { return m_memory; }

    // The pixels this context draws on, or null.
    virtual Surface* Target();
    // The device rectangle drawing may touch.
    virtual RECT Bounds();
    // The device rectangle of everything the context could ever show (a
    // window's whole area, a bitmap), whatever part is being painted now.
    virtual RECT Extent() { return Bounds(); }
    // The window this context draws on, or null.
    virtual HWND OwnerWindow() const { return nullptr; }

    // Logical to device coordinates and back (world transform, then the
    // window and viewport origins), rounded to whole pixels.
    POINT ToDevice(LONG x, LONG y) const { return MapPoint(x, y); }
    POINT MapPoint(double x, double y) const;
    POINT ToLogical(LONG x, LONG y) const;
    // Whether the world transform in force turns or shears: then a logical
    // box is no device box.
    bool Turned() const;
    // A box in device coordinates, corners ordered (for an untransformed or
    // scaled context).
    RECT BoxToDevice(int left, int top, int right, int bottom) const;
    // The device pixels of a logical box: the box itself, or under a
    // turning transform the pixels inside its mapped corners.
    Region AreaToDevice(int left, int top, int right, int bottom) const;
    // A region in logical coordinates moved (or mapped, rectangle by
    // rectangle) to device coordinates.
    Region RegionToDevice(const Region& region) const;
    // The pixels a drawing may touch: the bounds, cut by the system region
    // and by the clip region. Kept until one of the three changes; the
    // reference holds until the next call.
    const Region& Visible();
    // The box of the visible pixels grown by the pen's reach: figures are
    // scan-converted within it only.
    RECT DrawLimit();
    // Combines the clip region with a device region (RGN_AND, RGN_OR,
    // RGN_XOR, RGN_DIFF, RGN_COPY); returns the visible region's kind, or
    // ERROR for an unknown mode.
    int CombineClip(const Region& region, int mode);
    // A colour with palette-relative and palette-index forms resolved.
    COLORREF Resolve(COLORREF color) const;

    DcState state;
    std::vector<DcState> saved;
    // The part of the device the owner (the window system) lets drawing
    // touch, in device coordinates; none: the whole surface. Unlike the clip
    // region, the application cannot widen, read or save it.
    std::optional<Region> system;
    DcPath path;
    std::shared_ptr<GdiBitmap> bitmap; // memory contexts only

private:
    bool m_memory;
    std::shared_ptr<Surface> m_screen; // the memory screen, for a screen context
    // A screen context brings the memory screen up to date when its pixels
    // are first used, not when it is made: most are made for metrics only.
    bool m_screenStale = false;
    // Visible() with the bounds, system and clip regions it was made of.
    struct VisibleCache {
        bool valid = false;
        RECT bounds{};
        std::optional<Region> system, clip;
        Region visible;
    } m_visible;
};

std::shared_ptr<DeviceContext> LookupDC(HDC dc);
