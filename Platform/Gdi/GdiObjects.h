// The graphics objects behind GDI handles and the table that hands the
// handles out. Handle values are never reused, so a deleted object's handle
// fails cleanly. An object selected into a context is shared with it, so a
// pen or brush deleted while selected stays valid until it is replaced.
#pragma once

#include "Platform/Gdi/Region.h"
#include "Platform/Gdi/Surface.h"
#include "Platform/Gdi/WinGdi.h"

#include <memory>
#include <string>
#include <vector>

class DeviceContext;

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;

    HGDIOBJ handle = nullptr;
    bool stock = false;
};

class GdiBitmap : public GdiObject {
public:
    GdiBitmap(std::shared_ptr<Surface> pixels, bool dibSection) : surface(std::move(pixels)), isDibSection(dibSection) {}
    DWORD Type() const override { return OBJ_BITMAP; }

    std::shared_ptr<Surface> surface;
    bool isDibSection;
    DeviceContext* selectedIn = nullptr;
};

class GdiPen : public GdiObject {
public:
    DWORD Type() const override { return OBJ_PEN; }
    UINT Style() const { return style & PS_STYLE_MASK; }

    UINT style = PS_SOLID; // with the end-cap, join and type bits
    int width = 1;
    COLORREF color = 0;
    bool followsDcColor = false; // the DC_PEN stock pen
};

class GdiBrush : public GdiObject {
public:
    DWORD Type() const override { return OBJ_BRUSH; }

    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // Pattern brushes: the pattern's pixels. A monochrome bitmap pattern
    // (not a DIB) paints with the context's text and background colours.
    std::shared_ptr<Surface> pattern;
    bool monochromePattern = false;
    bool followsDcColor = false; // the DC_BRUSH stock brush
};

class GdiFont : public GdiObject {
public:
    explicit GdiFont(const LOGFONTA& logFont) : font(logFont) {}
    DWORD Type() const override { return OBJ_FONT; }

    LOGFONTA font;
};

class GdiPalette : public GdiObject {
public:
    DWORD Type() const override { return OBJ_PAL; }

    std::vector<PALETTEENTRY> entries;
};

class GdiRegion : public GdiObject {
public:
    DWORD Type() const override { return OBJ_REGION; }

    Region region;
};

// Registers an object and returns its new handle.
HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupGdiAs(HGDIOBJ handle)
{
    return std::dynamic_pointer_cast<T>(LookupGdiObject(handle));
}
// Removes the handle; false for an unknown one.
bool UnregisterGdiObject(HGDIOBJ handle);

template <class T>
T NewGdiHandle(std::shared_ptr<GdiObject> object)
{
    return static_cast<T>(RegisterGdiObject(std::move(object)));
}

// The bitmap every memory context starts with: 1 x 1, monochrome.
std::shared_ptr<GdiBitmap> DefaultBitmap();
std::shared_ptr<GdiObject> StockObject(int index);
