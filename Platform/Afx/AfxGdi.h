// The class library's graphics classes over the GDI: CGdiObject with CPen,
// CBrush, CFont, CBitmap and CRgn; CDC with the window contexts CPaintDC,
// CClientDC and CWindowDC.
//
// Objects made through a class are deleted with it. FromHandle gives a
// temporary wrapper for a handle made elsewhere; the wrapper never deletes
// the handle and lives until the calling thread's temporary wrappers are
// dropped (AfxDeleteTempMaps, which the message loop runs when idle).
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Window/WinUser.h"

// A forward declaration is enough, since this header uses only pointers to it.
class CWnd;

// Holds one GDI handle and, unless it is marked shared, owns it. The derived classes add creation
// functions and typed conversions but no data, so ownership is handled here alone.
class CGdiObject {
public:
    CGdiObject() = default;
    // Virtual because the temporary wrappers are held and destroyed through base pointers. Select
    // an object out of its context before it is destroyed, since the GDI does not delete an object
    // that is still selected.
    virtual ~CGdiObject() { DeleteObject(); }
    // Copying is barred because two objects holding one handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Returns null for a null handle. Don't store the pointer beyond the current message, because
    // clearing the temporary wrappers destroys it.
    static CGdiObject* FromHandle(HGDIOBJ handle);
    // Takes ownership: the handle is deleted with this object or when another one is attached. A
    // null handle answers FALSE and changes nothing.
    BOOL Attach(HGDIOBJ handle);
    // Gives the handle up without deleting it, so the caller becomes responsible for it. Returns
    // null if there was none.
    HGDIOBJ Detach();
    // Answers FALSE when the object is empty. A shared handle is only let go, and that counts as
    // success.
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Returns the number of bytes written, or 0 on failure, so callers should test it before they
    // read the buffer.
    int GetObject(int size, LPVOID buffer) const { return ::GetObjectA(m_hObject, size, buffer); }
    // The stock handle is attached as an ordinary owned one, with m_bShared false.
    BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

    HGDIOBJ m_hObject = nullptr;

protected:
    // Set by CreateSysColorBrush and cleared by Attach and Detach, so it describes only the handle
    // held now.
    bool m_bShared = false; // a shared handle: never deleted through this object
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor can't report failure; if creation fails the handle stays null, which
    // GetSafeHandle shows.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    // The cast is unchecked, so the handle must really be a pen. The same holds for the other
    // typed FromHandle functions and their own kinds.
    static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
    // Can be called again on a pen in use: the new pen is created first, then Attach deletes the
    // old one. The old pen must not be selected in a context at that point.
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
    BOOL CreatePenIndirect(LPLOGPEN pen) { return Attach(::CreatePenIndirect(pen)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    BOOL CreateHatchBrush(int index, COLORREF colour) { return Attach(::CreateHatchBrush(index, colour)); }
    // Answers FALSE for a null bitmap and keeps the current brush.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    // The shared brush of a system colour, never deleted by this object.
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
    BOOL CreateFontIndirect(const LOGFONTA* font) { return Attach(::CreateFontIndirectA(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR faceName)
    {
        return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
    }
    // A font of a size in tenths of a point at 96 pixels per inch.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, class CDC* dc = nullptr);
    // Returns the size of LOGFONTA on success and 0 on failure.
    int GetLogFont(LOGFONTA* font) const { return GetObject(sizeof(LOGFONTA), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitCount, bits));
    }
    // A null context is passed on as a null handle. For a colour bitmap pass the window's context,
    // not a fresh memory context, whose default bitmap is monochrome.
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // A bitmap resource: the resource module first, then the program's own.
    BOOL LoadBitmap(LPCSTR name);
    // Packs the id into a name pointer and uses the overload above, so both search the same
    // modules in the same order.
    BOOL LoadBitmap(UINT id);
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN region) { return static_cast<CRgn*>(CGdiObject::FromHandle(region)); }
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    // The mode is ALTERNATE or WINDING and decides which areas of a self-crossing outline count as
    // inside.
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode)
    {
        return Attach(::CreatePolygonRgn(points, count, mode));
    }
    // Writes into the region this object already holds, so create one first, for example an empty
    // CreateRectRgn(0, 0, 0, 0). The operands may be this same region. The result is the kind of
    // region produced, or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
    }
    // Like CombineRgn, this needs an existing region to write into. The source must not be null.
    int CopyRgn(const CRgn* source) { return ::CombineRgn(*this, *source, nullptr, RGN_COPY); }
    BOOL SetRectRgn(int l, int t, int r, int b) { return ::SetRectRgn(*this, l, t, r, b); }
    BOOL SetRectRgn(LPCRECT rect) { return ::SetRectRgn(*this, rect->left, rect->top, rect->right, rect->bottom); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion(*this, p.x, p.y); }
    // Dereferences the argument, so it must not be null.
    BOOL EqualRgn(const CRgn* other) const { return ::EqualRgn(*this, *other); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// Holds one device context and forwards drawing calls to it. A plain CDC deletes its context when
// destroyed; the derived window contexts have to return theirs to the window instead, and detach
// it before this class's destructor runs.
class CDC {
public:
    CDC() = default;
    // Virtual so that a derived context destroyed through a CDC pointer still releases its handle
    // in the right way.
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    // Clears both handles and returns the context, which this object will then no longer delete.
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // A null argument makes a memory context compatible with the screen. A new memory context
    // holds a 1 by 1 monochrome bitmap, so select a real bitmap before drawing. Call this on an
    // empty object, since Attach does not delete an earlier context.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
    BOOL DeleteDC();
    CWnd* GetWindow() const;

    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the value SaveDC returned, or a negative number counted back from the latest save, so
    // -1 undoes the last one. States saved after the restored one are discarded.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Returns the previous pen so that the caller can select it back before the new one is
    // destroyed. The cast relies on the GDI handing back an object of the same kind as the one
    // selected.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectGdiObject(pen)); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectGdiObject(brush)); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectGdiObject(font)); }
    CBitmap* SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(SelectGdiObject(bitmap)); }
    CGdiObject* SelectObject(CGdiObject* object) { return SelectGdiObject(object); }
    // Selecting a region sets the clipping region, so the result is an int giving its kind, not a
    // previous object to restore. Null removes the clipping.
    int SelectObject(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
    CGdiObject* SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }
    CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }

    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetBrushOrg(int x, int y);
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    // Treats the rectangle as two points, left-top and right-bottom, which works because RECT lays
    // out its four fields in that order. A mapping that flips an axis can leave top greater than
    // bottom.
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }

    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
    // The mode says how the region joins the current clip. A null region is meaningful only with
    // RGN_COPY, where it removes the clip.
    int SelectClipRgn(CRgn* region, int mode) { return ::ExtSelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr, mode); }
    // Can only shrink the clip. To widen it again, bracket the drawing with SaveDC and RestoreDC
    // or select a new clip region.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position up to, but not including, the end point, then makes that
    // point the current position. Chained calls therefore join without gaps.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    // Outlines with the current pen and fills with the current brush. The right and bottom
    // coordinates are excluded, so 0, 0, 10, 10 covers pixels 0 to 9.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(LPCRECT r, POINT p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    // The last two points need not lie on the curve: each sets a ray from the centre of the box,
    // and the arc runs between the two rays.
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
    {
        return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
    {
        return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    // Returns the colour actually set, which may differ from the requested one on a device with
    // fewer colours.
    COLORREF SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
    COLORREF SetPixel(POINT p, COLORREF colour) { return SetPixel(p.x, p.y, colour); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

    void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    // A flat fill in a colour; as in the class library it leaves that colour
    // as the background colour of the context.
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    // The region functions here dereference their region and brush, so neither may be null, unlike
    // the brush of FillRect and FrameRect.
    BOOL PaintRgn(CRgn* region) { return ::PaintRgn(m_hDC, *region); }
    BOOL FillRgn(CRgn* region, CBrush* brush) { return ::FillRgn(m_hDC, *region, *brush); }
    BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *region, *brush, w, h); }
    BOOL InvertRgn(CRgn* region) { return ::InvertRgn(m_hDC, *region); }

    // A count of -1 means the text ends at its null character. The rectangle is writable because
    // DT_CALCRECT stores the measured size in it instead of drawing.
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, count, rect, format); }
    int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    // A null dx uses the font's own spacing; otherwise it must hold a distance for each character
    // in count.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, const INT* dx)
    {
        return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, dx);
    }
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICA metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }

    // The source may be null for raster operations that read no source, such as BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* source, int xs, int ys, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* source, int xs, int ys, int ws, int hs, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    HDC m_hDC = nullptr;
    // Kept equal to m_hDC by Attach, Detach and FromHandle. The calls in this class go through
    // m_hDC, including those that only query.
    HDC m_hAttribDC = nullptr;

private:
    // Common path of the object overloads of SelectObject; a null object selects nothing and
    // returns null.
    CGdiObject* SelectGdiObject(CGdiObject* object);
};

// The context of a WM_PAINT, from BeginPaint to EndPaint.
class CPaintDC : public CDC {
public:
    // Create it only while handling WM_PAINT: BeginPaint marks the update region as painted, and
    // the clip is limited to that region.
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

    // Filled by BeginPaint and handed back to EndPaint, so leave it unchanged. Its rcPaint is the
    // area that needs drawing.
    PAINTSTRUCT m_ps{};

protected:
    // Remembered because EndPaint must name the same window as BeginPaint.
    HWND m_hWnd;
};

// A context on a window's client area outside painting.
class CClientDC : public CDC {
public:
    // A null window gives a context for the whole screen.
    explicit CClientDC(CWnd* window);
    // Returns the context with ReleaseDC. Detaching in the same call keeps the base destructor
    // from also deleting it.
    ~CClientDC() override;

protected:
    // ReleaseDC needs the window the context came from.
    HWND m_hWnd;
};

// A context on the whole window, frame included.
class CWindowDC : public CDC {
public:
    // The origin is the window's top left corner, not the client area's, so coordinates differ
    // from those of CClientDC by the frame and caption.
    explicit CWindowDC(CWnd* window);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};

// Drops the calling thread's temporary graphics wrappers (part of
// AfxDeleteTempMaps).
void AfxDeleteTempGdiMaps();
