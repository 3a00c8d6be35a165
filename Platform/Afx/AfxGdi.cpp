/*
 * Implements the out-of-line parts of the graphics wrappers, together with a per-thread cache of
 * wrappers for handles made elsewhere. Newly created handles enter an object through Attach,
 * except the shared system colour brush, and leave through DeleteObject or DeleteDC, which detach
 * before they delete. FromHandle fills the cache and SelectGdiObject returns the previous object
 * from it, so those pointers die when AfxDeleteTempGdiMaps clears it. The window contexts detach
 * their handle in their own destructors, so the base destructor finds nothing left to delete.
 */
#include "Platform/Afx/AfxGdi.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/ResourceLoaders.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Temporary wrappers of handles made elsewhere; they never delete them.
struct TemporaryWrappers {
    std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> objects;
    std::unordered_map<HDC, std::unique_ptr<CDC>> contexts;

    ~TemporaryWrappers() { Clear(); }
    void Clear()
    {
        // Detaching must come before the maps are cleared: the wrappers' destructors delete
        // whatever handle they still hold, and these handles belong to someone else.
        for (auto& [handle, object] : objects)
            object->Detach();
        for (auto& [handle, dc] : contexts)
            dc->Detach();
        objects.clear();
        contexts.clear();
    }
};

thread_local TemporaryWrappers t_temporaryGdi;

// The typed FromHandle functions static_cast the cached wrapper, so it has to be created as the
// class that matches the handle's kind. Kinds without a case get the plain base class.
std::unique_ptr<CGdiObject> WrapperFor(HGDIOBJ handle)
{
    switch (GetObjectType(handle)) {
    case OBJ_PEN: return std::make_unique<CPen>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    default: return std::make_unique<CGdiObject>();
    }
}

} // namespace

void AfxDeleteTempGdiMaps() { t_temporaryGdi.Clear(); }

// --------------------------------------------------------------- objects

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    auto& map = t_temporaryGdi.objects;
    auto it = map.find(handle);
    if (it == map.end()) {
        auto wrapper = WrapperFor(handle);
        wrapper->m_hObject = handle;
        // Later calls with the same handle return this same wrapper until the maps are cleared.
        it = map.emplace(handle, std::move(wrapper)).first;
    }
    return it->second.get();
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle)
        return FALSE;
    // The old object goes only after the null check, so a failed creation leaves the current
    // object in place. The new handle must differ from the held one, which is deleted here.
    DeleteObject();
    m_hObject = handle;
    m_bShared = false;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    m_bShared = false;
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Read before Detach, which resets the flag.
    const bool shared = m_bShared;
    HGDIOBJ handle = Detach();
    return shared ? TRUE : ::DeleteObject(handle);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    return bitmap && Attach(::CreatePatternBrush(*bitmap));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    // A shared brush: wrap it without owning it.
    HBRUSH brush = ::GetSysColorBrush(index);
    DeleteObject();
    m_hObject = brush;
    // Set last, because DeleteObject above detaches and so clears the flag. Unlike Attach, this
    // path gives up the old brush even when the new one is null.
    m_bShared = true;
    return brush != nullptr;
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC*)
{
    LOGFONTA font{};
    // Converts tenths of a point to pixels, rounding to the nearest: 120 (12 points) gives -(11520
    // + 360) / 720 = -16. The negative sign asks for character height rather than cell height.
    font.lfHeight = -(pointSize * 96 + 360) / 720;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// --------------------------------------------------------------- contexts

CDC::~CDC()
{
    if (m_hDC)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    auto& map = t_temporaryGdi.contexts;
    auto it = map.find(dc);
    if (it == map.end()) {
        auto wrapper = std::make_unique<CDC>();
        wrapper->m_hDC = wrapper->m_hAttribDC = dc;
        it = map.emplace(dc, std::move(wrapper)).first;
    }
    return it->second.get();
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc)
        return FALSE;
    // Overwrites without deleting a context already held, unlike CGdiObject::Attach, so the object
    // should be empty.
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return dc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

CGdiObject* CDC::SelectGdiObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    HGDIOBJ old = ::SelectObject(m_hDC, object->m_hObject);
    // The result is a temporary wrapper even if the old handle belongs to a CGdiObject of the
    // caller's. Null means nothing was selected or the call failed.
    return old && old != HGDI_ERROR ? CGdiObject::FromHandle(old) : nullptr;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Starts at the origin so that a failed call returns (0, 0); the similar functions below do
    // the same.
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

// Draws no text: an empty string with ETO_OPAQUE just fills the rectangle with the background
// colour, which therefore has to be set first.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short, so the top right and bottom left corners take
    // the second colour. For a 10 by 5 box at (0, 0) the top covers x 0 to 8 and the right edge is
    // column 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, count, &size);
    return size;
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    Attach(::GetDCEx(m_hWnd, nullptr, 0));
}

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

BOOL CBitmap::LoadBitmap(LPCSTR name)
{
    // The resource module first, then the program's own resources.
    HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), name);
    // The second lookup is skipped when the resource module is the program itself, as it would
    // only repeat the first.
    if (!bitmap && AfxGetResourceHandle() != GetModuleHandleA(nullptr))
        bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
    return bitmap ? Attach(bitmap) : FALSE;
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
