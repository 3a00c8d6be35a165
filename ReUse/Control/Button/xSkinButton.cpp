/*
 * Paints an owner-drawn button and keeps the pictures, colours and window shape it is painted
 * from. PreSubclassWindow notes the control's kind and switches it to owner drawing, so painting
 * arrives in DrawItem. The skin setters store bitmaps or GDI+ pictures and end in ApplySkinTail,
 * which settles draw mode, border, focus inset and window region. DrawItem picks a picture or fill
 * colour for the current state, adds edge, focus frame and text, then lets the arrow, picture and
 * glyph helpers draw on top. The colour setters just store, so a change shows at the next paint.
 */
#include "ReUse/Control/Button/xSkinButton.h"

#include "Platform/Gdi/TextCheck.h"

#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/GdiplusShapes.h"
#include "ReUse/StringManager.h"
#include "ReUse/SystemInfo.h"

#include <algorithm>

namespace {

// The fill colours of a new button: normal, pressed, hover, disabled, fifth.
constexpr COLORREF kDefaultFills[5] = {RGB(200, 200, 200), RGB(200, 200, 200), RGB(200, 200, 200),
                                       RGB(230, 230, 230), RGB(220, 220, 220)};
constexpr int kBandStep = 3;
constexpr COLORREF kDropArrowColour = RGB(55, 74, 244);
constexpr COLORREF kDropTriangleColour = RGB(211, 211, 211);
constexpr int kDropTriangleShape = 7;
// How strongly a disabled button's picture shows over its ground.
constexpr float kGreyedAlpha = 0.5f;

} // namespace

// Messages not listed here go on to the map of CPointerButton. Claiming the erase message keeps
// Windows from wiping the background before DrawItem covers it, which would flicker.
BEGIN_MESSAGE_MAP(CxSkinButton, CPointerButton)
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CxSkinButton::CxSkinButton()
    : CPointerButton(false), m_hCursor(LoadHandCursor()), m_crText(GetSysColor(COLOR_BTNTEXT))
{
    // The array has no initialiser in the class, and Receding and DrawItem read it without a
    // check, so it must be filled before the first paint.
    for (int i = 0; i < 5; ++i)
        m_crFill[i] = kDefaultFills[i];
}

// Frees what the button owns. Pictures loaded from files go with their unique_ptr members; those
// passed to SetSkinImages or SetIconImage stay with the caller.
CxSkinButton::~CxSkinButton()
{
    if (m_hRgn)
        ::DeleteObject(m_hRgn);
    for (CBitmap* bitmap : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus})
        bitmap->DeleteObject();
    // The tooltip window exists only after a successful SetToolTipText.
    if (::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
}

void CxSkinButton::PreSubclassWindow()
{
    // The kind comes from the exact button type: group boxes and owner-drawn
    // buttons are pushed, not checked.
    const UINT type = GetButtonStyle() & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX)
        m_nKind = kindCheck;
    else if (type == BS_AUTORADIOBUTTON)
        m_nKind = kindRadio;
    else
        m_nKind = kindPush;
    // The button type is a number in the low bits, not a set of flags, so the old value has to be
    // cleared first: a group box, 7, merely combined with BS_OWNERDRAW, 0x0B, would give 0x0F. The
    // kind must be read before this line because the old type is lost here.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

COLORREF CxSkinButton::SetTextColor(COLORREF colour)
{
    const COLORREF previous = m_crText;
    m_crText = colour;
    return previous;
}

// Index 1 also serves as the focus fill of a button without pictures, and index 3 is the ground
// that Receding blends towards.
void CxSkinButton::SetFillColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled,
                                 COLORREF fifth)
{
    m_crFill[0] = normal;
    m_crFill[1] = pressed;
    m_crFill[2] = hover;
    m_crFill[3] = disabled;
    m_crFill[4] = fifth;
}

// The first call creates the tooltip and later calls change its text.
void CxSkinButton::SetToolTipText(const CString& text)
{
    if (::IsWindow(m_tooltip.m_hWnd)) {
        m_tooltip.UpdateTipText(text, this, 0);
        return;
    }
    if (!m_tooltip.Create(this))
        return;
    if (!m_tooltip.AddTool(this, text, nullptr, 0)) {
        // Destroying the half-made window makes the IsWindow test fail next time, so a later call
        // starts over instead of updating a tool that was not added.
        m_tooltip.DestroyWindow();
        return;
    }
    m_tooltip.Activate(TRUE);
}

void CxSkinButton::SetCheckState(int checked)
{
    m_bChecked = checked;
    Invalidate(TRUE);
}

// --- skins ---------------------------------------------------------------

void CxSkinButton::LoadSkinBitmap(CBitmap& bitmap, UINT id)
{
    if (id != 0)
        bitmap.LoadBitmap(id);
}

void CxSkinButton::SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask,
                           short drawMode, short border, short margin)
{
    // All six are emptied first because a CBitmap must hold no handle when a new one is loaded
    // into it. An id of 0 then leaves that bitmap empty.
    for (CBitmap* bitmap : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus})
        bitmap->DeleteObject();
    LoadSkinBitmap(m_bmpNormal, normal);
    LoadSkinBitmap(m_bmpDown, down);
    LoadSkinBitmap(m_bmpOver, over);
    LoadSkinBitmap(m_bmpFocus, focus);
    // Without a disabled bitmap the normal resource is loaded a second time, giving a separate
    // handle that can be deleted on its own.
    LoadSkinBitmap(m_bmpDisabled, disabled != 0 ? disabled : normal);
    ApplySkinTail(mask, drawMode, border, margin);
}

// The three pointers are stored as they are, so the pictures must outlive their use here. Null is
// allowed: DrawItem falls back to another picture or to a fill. Unlike in SetSkin, a focus or
// disabled id of 0 keeps the bitmap already loaded.
void CxSkinButton::SetSkinImages(Gdiplus::Image* normal, Gdiplus::Image* pressed, Gdiplus::Image* hover,
                                 UINT disabled, UINT focus, UINT mask, short drawMode, short border, short margin)
{
    m_pImgNormal = normal;
    m_pImgPressed = pressed;
    m_pImgHover = hover;
    if (focus != 0) {
        m_bmpFocus.DeleteObject();
        LoadSkinBitmap(m_bmpFocus, focus);
    }
    if (disabled != 0) {
        m_bmpDisabled.DeleteObject();
        LoadSkinBitmap(m_bmpDisabled, disabled);
    }
    ApplySkinTail(mask, drawMode, border, margin);
}

Gdiplus::Image* CxSkinButton::LoadOwnedImage(LPCWSTR path, std::unique_ptr<Gdiplus::Image>& slot)
{
    auto image = std::make_unique<Gdiplus::Image>(path);
    // GDI+ reports a bad path or format through the status, not an exception. A failed load
    // empties the slot and returns null, so the button falls back to its fill instead of keeping
    // the former picture.
    if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0)
        image.reset();
    slot = std::move(image);
    return slot.get();
}

void CxSkinButton::SetSkinFilesW(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, UINT disabled, UINT focus,
                                 UINT mask, short drawMode, short border, short margin)
{
    // Starting from the current pointers is what lets a null path keep its picture. Replacing a
    // slot frees the picture it held, so the matching member pointer is stale until SetSkinImages
    // stores the new set; nothing may paint in between.
    Gdiplus::Image* images[3] = {m_pImgNormal, m_pImgPressed, m_pImgHover};
    if (normal)
        images[0] = LoadOwnedImage(normal, m_ownedNormal);
    if (pressed)
        images[1] = LoadOwnedImage(pressed, m_ownedPressed);
    if (hover)
        images[2] = LoadOwnedImage(hover, m_ownedHover);
    SetSkinImages(images[0], images[1], images[2], disabled, focus, mask, drawMode, border, margin);
}

void CxSkinButton::SetSkinFiles(LPCSTR normal, LPCSTR pressed, LPCSTR hover, UINT disabled, UINT focus, UINT mask,
                                short drawMode, short border, short margin)
{
    // The arrays own the converted paths and must live until SetSkinFilesW returns, since the
    // pictures are opened inside that call.
    std::unique_ptr<WCHAR[]> wide[3] = {std::unique_ptr<WCHAR[]>(AnsiToWide(normal)),
                                        std::unique_ptr<WCHAR[]>(AnsiToWide(pressed)),
                                        std::unique_ptr<WCHAR[]>(AnsiToWide(hover))};
    SetSkinFilesW(wide[0].get(), wide[1].get(), wide[2].get(), disabled, focus, mask, drawMode, border, margin);
}

void CxSkinButton::ApplySkinTail(UINT mask, short drawMode, short border, short margin)
{
    // Clamps to the three known modes: -1 becomes 0, 1 stays 1, and 5 becomes 2. A negative margin
    // becomes 0, which also turns the focus frame off.
    m_nDrawMode = drawMode < 0 ? 0 : (drawMode > 1 ? 2 : drawMode);
    m_bBorder = border;
    m_nFocusMargin = margin < 0 ? 0 : margin;
    if (mask == 0)
        return;
    m_bmpMask.DeleteObject();
    LoadSkinBitmap(m_bmpMask, mask);
    if (m_hRgn) {
        ::DeleteObject(m_hRgn);
        m_hRgn = nullptr;
    }
    // White mask pixels fall outside the window region; any other colour belongs to the button.
    m_hRgn = CreateRgnFromBitmap(m_bmpMask, RGB(255, 255, 255));
    if (m_hRgn) {
        // The window keeps its own copy; ours stays valid for the button's life.
        HRGN windowRegion = ::CreateRectRgn(0, 0, 0, 0);
        ::CombineRgn(windowRegion, m_hRgn, nullptr, RGN_COPY);
        // After a successful call the system owns this region and it must not be deleted here; on
        // failure it is still ours.
        if (!SetWindowRgn(windowRegion, TRUE))
            ::DeleteObject(windowRegion);
    }
    BITMAP info{};
    // Mode 0 draws bitmaps at their own size, so the window is fitted to the mask. The other modes
    // stretch or tile to whatever size the window has.
    if (m_nDrawMode == 0 && m_bmpMask.GetSafeHandle() && m_bmpMask.GetBitmap(&info))
        SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
}

// Scans row by row and joins one-pixel-high rectangles, one for each run of solid pixels. With
// solid pixels at x = 1, 2 and 4, a row adds the spans 1 to 3 and 4 to 5, right ends excluded. A
// bitmap that is wholly transparent gives an empty region, not null. The bitmap must not be
// selected into another device context, or its pixels cannot be read.
HRGN CxSkinButton::CreateRgnFromBitmap(HBITMAP bitmap, COLORREF transparent)
{
    if (!bitmap)
        return nullptr;
    BITMAP info{};
    if (!::GetObjectA(bitmap, sizeof info, &info))
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    HRGN result = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < info.bmHeight; ++y) {
        int x = 0;
        while (x < info.bmWidth) {
            while (x < info.bmWidth && ::GetPixel(dc, x, y) == transparent)
                ++x;
            const int start = x;
            while (x < info.bmWidth && ::GetPixel(dc, x, y) != transparent)
                ++x;
            if (x > start) {
                HRGN run = ::CreateRectRgn(start, y, x, y + 1);
                ::CombineRgn(result, result, run, RGN_OR);
                ::DeleteObject(run);
            }
        }
    }
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return result;
}

// --- cursor and capture ---------------------------------------------------

BOOL CxSkinButton::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    // TRUE ends the handling of the message, so the class cursor does not replace this one.
    return TRUE;
}

LRESULT CxSkinButton::ReleaseButtonCapture()
{
    // The test keeps the button from dropping a capture that another window holds. The down flag
    // is cleared in either case.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bButtonDown = 0;
    return 0;
}

// --- painting -------------------------------------------------------------

void CxSkinButton::Fill(CDC* dc, const CRect& box, COLORREF colour)
{
    CRect r = box;
    if (m_bBandFill)
        FillGradientRect(dc, &r, 2, GetRValue(colour), GetGValue(colour), GetBValue(colour), kBandStep);
    else
        dc->FillSolidRect(&r, colour);
}

// Averages each channel with the disabled fill. With the default fill of 230, a channel of 55
// becomes (55 + 230) / 2 = 142.
COLORREF CxSkinButton::Receding(COLORREF colour) const
{
    const COLORREF ground = m_crFill[3];
    auto half = [](int a, int b) { return (a + b) / 2; };
    return RGB(half(GetRValue(colour), GetRValue(ground)), half(GetGValue(colour), GetGValue(ground)),
               half(GetBValue(colour), GetBValue(ground)));
}

void CxSkinButton::DrawImage(CDC* dc, Gdiplus::Image* image, const CRect& box, bool greyed)
{
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::ImageAttributes attributes;
    if (greyed) {
        // Grey by luminance at half strength over what lies below.
        Gdiplus::ColorMatrix grey = {{{0.299f, 0.299f, 0.299f, 0, 0},
                                      {0.587f, 0.587f, 0.587f, 0, 0},
                                      {0.114f, 0.114f, 0.114f, 0, 0},
                                      {0, 0, 0, kGreyedAlpha, 0},
                                      {0, 0, 0, 0, 1}}};
        attributes.SetColorMatrix(&grey);
    }
    // The whole picture is scaled to the box, without keeping its proportions.
    graphics.DrawImage(image, Gdiplus::Rect(box.left, box.top, box.Width(), box.Height()), 0, 0,
                       static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()),
                       Gdiplus::UnitPixel, greyed ? &attributes : nullptr);
}

void CxSkinButton::TileBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom)
{
    BITMAP info{};
    // A zero width or height would keep the loops below from advancing.
    if (!bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return;
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* previous = source.SelectObject(bitmap);
    for (int y = top; y < bottom; y += info.bmHeight)
        for (int x = left; x < right; x += info.bmWidth)
            dc->BitBlt(x, y, std::min<int>(info.bmWidth, right - x), std::min<int>(info.bmHeight, bottom - y),
                       &source, 0, 0, SRCCOPY);
    source.SelectObject(previous);
}

// Tiling leaves before the mask is looked at, so the mask affects modes 0 and 1 only.
void CxSkinButton::DrawBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom, int mode)
{
    if (mode == 2) {
        TileBitmap(dc, bitmap, left, top, right, bottom);
        return;
    }
    BITMAP info{};
    if (!bitmap->GetBitmap(&info))
        return;
    const int width = right - left;
    const int height = bottom - top;
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* previousSource = source.SelectObject(bitmap);
    // Copies `from` onto `target` at (x, y): stretched in mode 1, else at its own size.
    auto put = [&](CDC* target, int x, int y, CDC* from, int fromWidth, int fromHeight, DWORD rop) {
        if (mode == 1)
            target->StretchBlt(x, y, width, height, from, 0, 0, fromWidth, fromHeight, rop);
        else
            target->BitBlt(x, y, fromWidth, fromHeight, from, 0, 0, rop);
    };
    BITMAP maskInfo{};
    if (m_bmpMask.GetSafeHandle() && m_bmpMask.GetBitmap(&maskInfo)) {
        CDC work;
        work.CreateCompatibleDC(dc);
        CBitmap workBitmap;
        // Made compatible with dc, not with work: a fresh memory context holds a monochrome
        // bitmap, and one made to match it would lose the colours.
        workBitmap.CreateCompatibleBitmap(dc, width, height);
        CBitmap* previousWork = work.SelectObject(&workBitmap);
        // The work bitmap starts as a copy of the target, so masked-out pixels end as they were.
        work.BitBlt(0, 0, width, height, dc, left, top, SRCCOPY);
        CDC maskSource;
        maskSource.CreateCompatibleDC(dc);
        CBitmap* previousMask = maskSource.SelectObject(&m_bmpMask);
        // XOR, AND, XOR selects between ground and picture. With ground 0x0F and picture 0x3C the
        // first step gives 0x33. A white mask pixel keeps 0x33, and the last step turns it back to
        // 0x0F; a black one clears it to 0, and the last step yields 0x3C. The order must stay as
        // it is.
        put(&work, 0, 0, &source, info.bmWidth, info.bmHeight, SRCINVERT);
        put(&work, 0, 0, &maskSource, maskInfo.bmWidth, maskInfo.bmHeight, SRCAND);
        put(&work, 0, 0, &source, info.bmWidth, info.bmHeight, SRCINVERT);
        // Composing off screen and copying once keeps the intermediate XOR colours from showing.
        dc->BitBlt(left, top, width, height, &work, 0, 0, SRCCOPY);
        // The mask must be free for its next selection or deletion, and workBitmap is destroyed
        // before work, so both are taken out first.
        maskSource.SelectObject(previousMask);
        work.SelectObject(previousWork);
    } else {
        put(dc, left, top, &source, info.bmWidth, info.bmHeight, SRCCOPY);
    }
    source.SelectObject(previousSource);
}

void CxSkinButton::DrawDropArrow(CDC* dc, const CRect& box, bool greyed)
{
    CBrush brush(greyed ? Receding(kDropArrowColour) : kDropArrowColour);
    CBrush* previous = dc->SelectObject(&brush);
    const int right = box.right - 10;
    const int left = right - 8;
    const int y = box.top + (box.bottom - box.top) / 2;
    // In a box from (0, 0) to (100, 20) the corners are (82, 8), (90, 8) and (86, 16), a triangle
    // pointing down.
    const POINT points[3] = {{left, y - 2}, {left + 8, y - 2}, {left + 4, y + 6}};
    CRgn triangle;
    triangle.CreatePolygonRgn(points, 3, ALTERNATE);
    dc->PaintRgn(&triangle);
    dc->SelectObject(previous);
}

void CxSkinButton::DrawIconImage(CDC* dc, const CRect& box, bool greyed)
{
    const int width = box.Width();
    const int height = box.Height();
    // The width drawn is the box height, whatever the picture's proportions: a box of 100 by 24
    // puts it at x = 38, y = 1, sized 24 by 22.
    DrawImage(dc, m_pIcon, CRect(CPoint(box.left + (width - height) / 2, box.top + 1), CSize(height, height - 2)),
              greyed);
}

void CxSkinButton::DrawGlyph(CDC* dc, const CRect& box, bool greyed)
{
    const int L = box.left, T = box.top, Rt = box.right, B = box.bottom;
    const int W = Rt - L, H = B - T;
    if (m_nGlyph == XSKIN_GLYPH_DROP_TRIANGLE) {
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        const COLORREF colour = greyed ? Receding(kDropTriangleColour) : kDropTriangleColour;
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        // A 6 by 6 box, 10 pixels in from the right and centred vertically: for a right edge of
        // 100 and a height of 20 it starts at (90, 7).
        Gdiplus::Rect triangleBox(Rt - 10, T + H / 2 - 3, 6, 6);
        FillShape(&graphics, &brush, Gdiplus::FillModeAlternate, &triangleBox, kDropTriangleShape);
        return;
    }
    // Leaves values 1 to 4 and 6 to 11, the ones the switch below draws.
    if (m_nGlyph < XSKIN_GLYPH_RESTORE || m_nGlyph > XSKIN_GLYPH_CORNER_LEFT || m_nGlyph == 5)
        return;

    CPen pen(m_nPenStyle, m_nPenWidth, greyed ? Receding(m_crPen) : m_crPen);
    CPen* previous = dc->SelectObject(&pen);
    auto line = [dc](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    auto frame = [dc](int l, int t, int r, int b) {
        CRect r2(l, t, r, b);
        DrawRectFrame(dc, &r2);
    };
    // Arrow shafts are inset by a quarter of the width at both ends, vertical ones included.
    const int y = T + H / 2, x1 = L + W / 4, x2 = Rt - W / 4;
    const int x = L + W / 2, y1 = T + W / 4, y2 = B - W / 4;
    const int li = L + 8, ti = T + 8, ri = Rt - 8, bi = B - 8;
    switch (m_nGlyph) {
    case XSKIN_GLYPH_RESTORE:
        // Two overlapping frames: in a 24 by 24 box they run from (8, 3) to (21, 14) and from (3,
        // 11) to (14, 21).
        frame(L + W / 3, T + 3, Rt - 3, B - (B - T - 3) / 2);
        frame(L + 3, T + H / 2 - 1, Rt - (Rt - L - 3) / 2, B - 3);
        break;
    case XSKIN_GLYPH_CLOSE:
        line(L + 4, T + 4, Rt - 4, B - 4);
        line(Rt - 4, T + 4, L + 4, B - 4);
        break;
    case XSKIN_GLYPH_MINIMIZE:
        frame(L + 4, B - 4, Rt - 4, B - 4);
        break;
    case XSKIN_GLYPH_MAXIMIZE:
        frame(L + 3, T + 3, Rt - 3, B - 3);
        break;
    case XSKIN_GLYPH_ARROW_LEFT:
        line(x1, y, x2, y);
        // The head is two strokes running back from the tip, 6 along the shaft and 3 to either
        // side; the other arrows mirror this.
        line(x1, y, x1 + 6, y - 3);
        line(x1, y, x1 + 6, y + 3);
        break;
    case XSKIN_GLYPH_ARROW_RIGHT:
        line(x2, y, x1, y);
        line(x2, y, x2 - 6, y - 3);
        line(x2, y, x2 - 6, y + 3);
        break;
    case XSKIN_GLYPH_ARROW_UP:
        line(x, y1, x, y2);
        line(x, y1, x - 3, y1 + 6);
        line(x, y1, x + 3, y1 + 6);
        break;
    case XSKIN_GLYPH_ARROW_DOWN:
        line(x, y2, x, y1);
        line(x, y2, x - 3, y2 - 6);
        line(x, y2, x + 3, y2 - 6);
        break;
    case XSKIN_GLYPH_CORNER_RIGHT:
        line(li, bi, li, ti);
        line(li, ti, ri, ti);
        line(ri, ti, ri - 6, ti - 3);
        line(ri, ti, ri - 6, ti + 3);
        break;
    case XSKIN_GLYPH_CORNER_LEFT:
        line(ri, bi, ri, ti);
        line(ri, ti, li, ti);
        line(li, ti, li + 6, ti - 3);
        line(li, ti, li + 6, ti + 3);
        break;
    default:
        break;
    }
    dc->SelectObject(previous);
}

void CxSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // When this returns true the whole paint is skipped, so nothing below may be relied on to run
    // for each request.
    if (FollowHeldPointer())
        return;

    CDC* dc = CDC::FromHandle(item->hDC);
    CRect box = item->rcItem;
    // Keeps the text clear of the focus frame: a margin of 3 insets it 5 pixels on the left and
    // right.
    CRect textBox(box.left + m_nFocusMargin + 2, box.top, box.right - m_nFocusMargin - 2, box.bottom);
    const UINT state = item->itemState;
    const bool focused = (state & ODS_FOCUS) != 0;
    const bool disabled = (state & ODS_DISABLED) != 0;

    CRgn clip;
    clip.CreateRoundRectRgn(box.left, box.top, box.right, box.bottom, 5, 5);
    // Pictures, fills and edges all stay inside the rounded corners. The context gets its own copy
    // of the region, and the clip is lifted again at the end.
    dc->SelectClipRgn(&clip, RGN_COPY);

    CString text;
    GetWindowText(text);
    dc->SetBkMode(TRANSPARENT);

    if (disabled) {
        if (m_bmpDisabled.GetSafeHandle()) {
            DrawBitmap(dc, &m_bmpDisabled, box.left, box.top, box.right, box.bottom, m_nDrawMode);
        } else {
            Fill(dc, box, m_crFill[3]);
            // The greyed picture is half transparent, so the fill beneath it must come first.
            if (m_pImgNormal)
                DrawImage(dc, m_pImgNormal, box, true);
        }
        if (m_bBorder)
            dc->DrawEdge(&box, EDGE_RAISED, BF_RECT);
        // Drawn once, in the button's own colour halfway to its ground: it
        // recedes yet reads.
        dc->SetTextColor(Receding(m_crText));
        textcheck::Inactive receding;
        dc->DrawText(text, &textBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        // A checked button looks the same as a held one. The text moves one pixel right and down
        // to go with the sunken edge.
        if ((state & ODS_SELECTED) || m_bChecked) {
            if (m_pImgPressed)
                DrawImage(dc, m_pImgPressed, box);
            else
                Fill(dc, box, m_crFill[1]);
            textBox.OffsetRect(1, 1);
            if (m_bBorder)
                dc->DrawEdge(&box, EDGE_SUNKEN, BF_RECT);
        } else {
            // Hover wins over focus, with or without pictures. A missing hover or pressed picture
            // falls through to the next choice, ending at the normal one.
            if (!m_pImgNormal) {
                Fill(dc, box, m_crFill[0]);
                if (m_bHover)
                    Fill(dc, box, m_crFill[2]);
                else if (focused)
                    Fill(dc, box, m_crFill[1]);
            } else if (m_bHover && m_pImgHover) {
                DrawImage(dc, m_pImgHover, box);
            } else if (focused && m_pImgPressed) {
                DrawImage(dc, m_pImgPressed, box);
            } else {
                DrawImage(dc, m_pImgNormal, box);
            }
            if (m_bBorder)
                dc->DrawEdge(&box, EDGE_RAISED, BF_RECT);
        }
        if (focused && m_nFocusMargin > 0) {
            // The box itself shrinks, so the arrow, picture and glyph below are placed inside the
            // focus frame too.
            box.DeflateRect(m_nFocusMargin, m_nFocusMargin);
            dc->DrawFocusRect(&box);
        }
        dc->SetTextColor(m_crText);
        UINT format = DT_VCENTER | DT_SINGLELINE;
        // The default style 0x300 has bit 0x20 clear, so text is centred; 0x320 would align it
        // left.
        if (!(m_nTextStyle & 0x20))
            format |= DT_CENTER;
        dc->DrawText(text, &textBox, format);
    }

    if (m_bDropArrow)
        DrawDropArrow(dc, box, disabled);
    if (m_pIcon)
        DrawIconImage(dc, box, disabled);
    DrawGlyph(dc, box, disabled);
    dc->SelectClipRgn(nullptr);
}
