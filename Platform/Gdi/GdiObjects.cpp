/*
 * Keeps GDI objects in one process-wide table keyed by handle value, with the calls that create,
 * query and delete them built on top. Creators fill in a shared object and exchange it for a
 * handle; later calls look the handle up and hold a share of the object while they work, so one
 * deleted meanwhile lives until its last holder lets go. Stock objects are built together on first
 * use, sit in the same table and are marked so that deletion leaves them in place. The table's
 * mutex guards the map and the handle counter, not the contents of the objects.
 */
#include "Platform/Gdi/GdiObjects.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct ObjectTable {
    std::mutex lock;
    // The table's own share of each object. It keeps a registered object alive even when nothing
    // else refers to it.
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // GDI handles live in a range of their own, away from kernel handles.
    uintptr_t next = 0x40000000;
};

ObjectTable& Table()
{
    // A local static is built on the first call, and by one thread only, so the table can be used
    // during the start-up of other statics.
    static ObjectTable table;
    return table;
}

std::shared_ptr<GdiObject> MakeStock(std::shared_ptr<GdiObject> object)
{
    // Marked before it is registered, so no other thread can find the object by handle while it
    // still looks deletable.
    object->stock = true;
    RegisterGdiObject(object);
    return object;
}

std::shared_ptr<GdiObject> SolidBrush(COLORREF color)
{
    auto brush = std::make_shared<GdiBrush>();
    brush->color = color;
    return brush;
}

std::shared_ptr<GdiObject> Pen(UINT style, COLORREF color)
{
    auto pen = std::make_shared<GdiPen>();
    pen->style = style;
    pen->color = color;
    return pen;
}

std::shared_ptr<GdiObject> Font(const char* face, LONG height, LONG weight, BYTE pitchAndFamily)
{
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face
    // name stays terminated even when it is cut short.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return std::make_shared<GdiFont>(lf);
}

// The vector is indexed directly by the stock constants. Any slot that the constructor does not
// fill stays null.
struct StockObjects {
    std::vector<std::shared_ptr<GdiObject>> objects;
    std::shared_ptr<GdiBitmap> defaultBitmap;
    StockObjects() : objects(DC_PEN + 1)
    {
        objects[WHITE_BRUSH] = MakeStock(SolidBrush(RGB(255, 255, 255)));
        objects[LTGRAY_BRUSH] = MakeStock(SolidBrush(RGB(192, 192, 192)));
        objects[GRAY_BRUSH] = MakeStock(SolidBrush(RGB(128, 128, 128)));
        objects[DKGRAY_BRUSH] = MakeStock(SolidBrush(RGB(64, 64, 64)));
        objects[BLACK_BRUSH] = MakeStock(SolidBrush(RGB(0, 0, 0)));
        auto hollow = std::make_shared<GdiBrush>();
        // A brush of this style stands for painting nothing, so no colour is set.
        hollow->style = BS_NULL;
        objects[NULL_BRUSH] = MakeStock(hollow);
        objects[WHITE_PEN] = MakeStock(Pen(PS_SOLID, RGB(255, 255, 255)));
        objects[BLACK_PEN] = MakeStock(Pen(PS_SOLID, RGB(0, 0, 0)));
        objects[NULL_PEN] = MakeStock(Pen(PS_NULL, RGB(0, 0, 0)));
        objects[OEM_FIXED_FONT] = MakeStock(Font("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN));
        objects[ANSI_FIXED_FONT] = MakeStock(Font("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN));
        objects[ANSI_VAR_FONT] = MakeStock(Font("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
        objects[SYSTEM_FONT] = MakeStock(Font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
        objects[DEVICE_DEFAULT_FONT] = MakeStock(Font("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
        auto palette = std::make_shared<GdiPalette>();
        // The 20 static colours: the first and the last ten of the table.
        std::vector<RGBQUAD> table = Surface::DefaultPalette(8);
        // For a table of 256 this keeps 0 to 9 and 246 to 255. The channels are passed by name
        // because RGBQUAD stores blue first and PALETTEENTRY red first.
        for (size_t i = 0; i < table.size(); ++i)
            if (i < 10 || i >= 246)
                palette->entries.push_back(PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
        objects[DEFAULT_PALETTE] = MakeStock(palette);
        objects[SYSTEM_FIXED_FONT] = MakeStock(Font("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN));
        // A negative height asks for the character height, while the positive heights above ask
        // for the cell height.
        objects[DEFAULT_GUI_FONT] = MakeStock(Font("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
        auto dcBrush = std::make_shared<GdiBrush>();
        // Marks the brush as taking its colour from the context it is used with, so one shared
        // object can serve contexts with different colours.
        dcBrush->followsDcColor = true;
        objects[DC_BRUSH] = MakeStock(dcBrush);
        auto dcPen = std::make_shared<GdiPen>();
        dcPen->followsDcColor = true;
        objects[DC_PEN] = MakeStock(dcPen);
        defaultBitmap = std::make_shared<GdiBitmap>(std::make_shared<Surface>(1, 1, 1, true), false);
        // The default bitmap has no stock index and is kept in its own field. Registering it still
        // gives it a handle and protects it from deletion.
        MakeStock(defaultBitmap);
    }
};

StockObjects& Stock()
{
    // The first call registers all stock objects and so takes the table lock. It must not be made
    // while that lock is held, because the mutex is not recursive.
    static StockObjects stock;
    return stock;
}

int CopyOut(LPVOID buffer, int size, const void* data, int dataSize)
{
    // A null buffer is a question about size: the full size is returned and nothing is copied.
    if (!buffer)
        return dataSize;
    // A short buffer receives as much as fits, and that number is returned. A zero or negative
    // size copies nothing and returns 0.
    int n = size < dataSize ? size : dataSize;
    if (n > 0)
        std::memcpy(buffer, data, n);
    return n > 0 ? n : 0;
}

} // namespace

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object)
{
    ObjectTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    // The counter moves on by 4, so the first handles are 0x40000000 and 0x40000004. Deleting an
    // object does not move it back.
    table.next += 4;
    // Set while the lock is held and before the pointer is moved into the map, after which the
    // parameter is empty.
    object->handle = reinterpret_cast<HGDIOBJ>(value);
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle)
{
    ObjectTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The shared pointer is copied under the lock, so the object stays valid for the caller even
    // if another thread unregisters it right after. An unknown handle gives null.
    return it == table.objects.end() ? nullptr : it->second;
}

bool UnregisterGdiObject(HGDIOBJ handle)
{
    std::shared_ptr<GdiObject> object;
    {
        ObjectTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.objects.end())
            return false;
        // Moving the share out lets the map entry be erased without running the destructor under
        // the lock. A destructor that used the table would otherwise block on it.
        object = std::move(it->second);
        table.objects.erase(it);
    }
    // The object is released outside the table lock.
    object.reset();
    return true;
}

std::shared_ptr<GdiBitmap> DefaultBitmap() { return Stock().defaultBitmap; }

std::shared_ptr<GdiObject> StockObject(int index)
{
    // Checked before Stock() is called, so a bad index does not build the stock objects.
    if (index < 0 || index > DC_PEN)
        return nullptr;
    return Stock().objects[index];
}

HGDIOBJ GetStockObject(int index)
{
    auto object = StockObject(index);
    return object ? object->handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto object = LookupGdiObject(handle);
    if (!object || object->Type() == OBJ_DC || object->Type() == OBJ_MEMDC) // contexts go through DeleteDC
        return FALSE;
    // Deleting a stock object reports success but does nothing, so callers need not tell stock
    // handles from their own.
    if (object->stock)
        return TRUE;
    // A bitmap still selected into a context is refused, since the context is drawing on it.
    if (auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(object); bitmap && bitmap->selectedIn)
        return FALSE;
    // If two threads delete the same handle, one finds the entry already gone and gets FALSE.
    return UnregisterGdiObject(handle) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    auto object = LookupGdiObject(handle);
    return object ? object->Type() : 0;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer)
{
    auto object = LookupGdiObject(handle);
    if (!object)
        return 0;
    if (auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(object)) {
        const Surface& s = *bitmap->surface;
        // Zeroed first, so fields that are not set below read as 0. That includes the bits
        // pointer, which stays null for a device-dependent bitmap.
        DIBSECTION ds{};
        ds.dsBm.bmWidth = s.Width();
        ds.dsBm.bmHeight = s.Height();
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(s.BitCount());
        if (!bitmap->isDibSection) {
            // Device-dependent bitmaps report WORD-aligned rows.
            ds.dsBm.bmWidthBytes = ((s.Width() * s.BitCount() + 15) / 16) * 2;
            // A 1-bit row of 9 pixels needs (9 + 15) / 16 = 1 word, so 2 bytes are reported.
            return CopyOut(buffer, size, &ds.dsBm, sizeof(BITMAP));
        }
        ds.dsBm.bmWidthBytes = s.Stride();
        // Points at the surface's own pixels, not at a copy, so it is of use only while the bitmap
        // exists.
        ds.dsBm.bmBits = const_cast<BYTE*>(s.Bits());
        // Has to come before the size test: a null buffer usually arrives with size 0, which would
        // otherwise be answered with the size of the smaller BITMAP.
        if (!buffer)
            return sizeof(DIBSECTION);
        // A buffer too small for the full structure gets the BITMAP part alone, which is how
        // callers that expect a plain bitmap are served.
        if (size < int(sizeof(DIBSECTION)))
            return CopyOut(buffer, size, &ds.dsBm, sizeof(BITMAP));
        BITMAPINFOHEADER& h = ds.dsBmih;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = s.Width();
        // A negative height tells the caller that the first row in memory is the top one.
        h.biHeight = s.TopDown() ? -s.Height() : s.Height();
        h.biPlanes = 1;
        h.biBitCount = WORD(s.BitCount());
        h.biSizeImage = DWORD(s.ByteSize());
        // These depths are described by channel masks, which is the one way a caller can tell the
        // two 16-bit layouts apart.
        if (s.BitCount() == 16 || s.BitCount() == 32) {
            h.biCompression = BI_BITFIELDS;
            if (s.BitCount() == 32) {
                ds.dsBitfields[0] = 0xFF0000;
                ds.dsBitfields[1] = 0x00FF00;
                ds.dsBitfields[2] = 0x0000FF;
            } else if (s.Rgb565()) {
                ds.dsBitfields[0] = 0xF800;
                ds.dsBitfields[1] = 0x07E0;
                ds.dsBitfields[2] = 0x001F;
            } else {
                ds.dsBitfields[0] = 0x7C00;
                ds.dsBitfields[1] = 0x03E0;
                ds.dsBitfields[2] = 0x001F;
            }
        }
        if (s.BitCount() <= 8)
            h.biClrUsed = DWORD(s.Palette().size());
        return CopyOut(buffer, size, &ds, sizeof(DIBSECTION));
    }
    if (auto pen = std::dynamic_pointer_cast<GdiPen>(object)) {
        // A pen's width is reported in x, and y is set to 0.
        LOGPEN lp{pen->style, POINT{pen->width, 0}, pen->color};
        return CopyOut(buffer, size, &lp, sizeof(lp));
    }
    if (auto brush = std::dynamic_pointer_cast<GdiBrush>(object)) {
        LOGBRUSH lb{brush->style, brush->color, ULONG_PTR(brush->hatch)};
        return CopyOut(buffer, size, &lb, sizeof(lb));
    }
    if (auto font = std::dynamic_pointer_cast<GdiFont>(object))
        return CopyOut(buffer, size, &font->font, sizeof(LOGFONTA));
    if (auto palette = std::dynamic_pointer_cast<GdiPalette>(object)) {
        // A palette reports only its number of entries, as a WORD; the entries themselves come
        // from GetPaletteEntries.
        WORD count = WORD(palette->entries.size());
        return CopyOut(buffer, size, &count, sizeof(count));
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Styles numbered above PS_INSIDEFRAME are refused. The mask leaves end cap and other flag
    // bits out of the comparison.
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    auto pen = std::make_shared<GdiPen>();
    pen->style = UINT(style);
    // Zero and negative widths become one pixel, so later code can count on a width of at least 1.
    pen->width = width < 1 ? 1 : width;
    pen->color = color;
    // Styled lines need a one-pixel pen; wider pens draw them solid.
    if (pen->width > 1 && pen->Style() >= PS_DASH && pen->Style() <= PS_DASHDOTDOT)
        pen->style = (pen->style & ~PS_STYLE_MASK) | PS_SOLID;
    return NewGdiHandle<HPEN>(pen);
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush)
        return nullptr;
    // A null brush leaves nothing to draw with, so the result is an invisible pen, whatever style
    // and width were asked for.
    if (brush->lbStyle == BS_NULL)
        return CreatePen(PS_NULL, 1, 0);
    // Style bits outside these masks are dropped. Going through CreatePen applies the same checks
    // and the same change of wide dashed pens to solid ones.
    return CreatePen(int(style & (PS_STYLE_MASK | PS_ENDCAP_MASK | 0xF000)), int(width), brush->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<GdiBrush>();
    brush->color = color;
    return NewGdiHandle<HBRUSH>(brush);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // Tested before anything is allocated, so a stored hatch number lies between HS_HORIZONTAL and
    // HS_DIAGCROSS.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto brush = std::make_shared<GdiBrush>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->color = color;
    return NewGdiHandle<HBRUSH>(brush);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto source = LookupGdiAs<GdiBitmap>(bitmap);
    if (!source)
        return nullptr;
    // The brush keeps its own copy: the bitmap may be deleted afterwards.
    const Surface& s = *source->surface;
    std::shared_ptr<Surface> copy = s.Clone();
    auto brush = std::make_shared<GdiBrush>();
    brush->style = BS_PATTERN;
    brush->pattern = copy;
    // Records the same distinction SourceOf makes for blits: a 1-bit bitmap that is not a DIB
    // section carries no colours of its own.
    brush->monochromePattern = s.BitCount() == 1 && !source->isDibSection;
    brush->hatch = 0;
    return NewGdiHandle<HBRUSH>(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // Hands out the shared stock brush rather than a new one. The caller may still delete it, as
    // DeleteObject leaves stock objects alone.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // The hatch field changes meaning with the style: a hatch number above, a bitmap handle here,
    // and a pointer to bitmap data in the next case.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
    default: return nullptr;
    }
}

HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    if (!lp || lp->palNumEntries == 0)
        return nullptr;
    auto palette = std::make_shared<GdiPalette>();
    // Copies as many entries as the header announces, so the caller's array must really hold that
    // many. The caller may free it afterwards.
    palette->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return NewGdiHandle<HPALETTE>(palette);
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries)
{
    auto palette = LookupGdiAs<GdiPalette>(handle);
    if (!palette)
        return 0;
    UINT size = UINT(palette->entries.size());
    // Without a buffer the call returns the total number of entries, regardless of start and
    // count.
    if (!entries)
        return size;
    UINT n = 0;
    // Stops at the end of the palette: with 20 entries, start 18 and count 5 copy two and return
    // 2. A start past the end returns 0.
    for (; n < count && start + n < size; ++n)
        entries[n] = palette->entries[start + n];
    return n;
}
