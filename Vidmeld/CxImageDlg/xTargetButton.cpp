/*
 * Paints a push, check or radio button with hover, press, focus and disabled looks. Subclassing
 * comes first: PreSubclassWindow takes the kind and alignment from the window's style, then turns
 * on owner drawing. The setters store colours, fonts, icons and tip texts for later use. DrawItem
 * combines them with the hover and check flags kept by the base class, composes the picture in a
 * memory bitmap and copies it across. SetIcon needs the window at its final size, because it fixes
 * the icon place that TextRect and DrawItem rely on.
 */
#include "Vidmeld/CxImageDlg/xTargetButton.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/Cursors.h"

#include <algorithm>
#include <cstring>

namespace {

// An icon in the disabled style: its shape embossed, in the 3D shadow
// colour over the same shape one pixel right and down in the 3D light
// colour, drawn in place (one pixel wider and higher than place).
void DrawDisabledIcon(CDC& dc, HICON icon, const CRect& place)
{
    const auto picture = GetCursorPicture(icon);
    const int w = place.Width(), h = place.Height();
    // Nothing is drawn without a picture or a place; the w and h tests also keep coverage from
    // dividing by zero.
    if (!picture || picture->width <= 0 || picture->height <= 0 || w <= 0 || h <= 0)
        return;
    // The shape's coverage at the drawn size, nearest pixel.
    auto coverage = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        // Scales by integer division and takes the alpha byte: a 32 pixel wide picture drawn 16
        // wide reads column 5 * 32 / 16 = 10 for x = 5.
        return static_cast<int>(picture->argb[static_cast<size_t>(y * picture->height / h) * picture->width +
                                              x * picture->width / w] >>
                                24);
    };
    const COLORREF dark = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
    CursorPicture embossed;
    // One more column and row hold the light copy's offset.
    embossed.width = w + 1;
    embossed.height = h + 1;
    embossed.argb.resize(static_cast<size_t>(embossed.width) * embossed.height, 0);
    for (int y = 0; y < embossed.height; ++y)
        for (int x = 0; x < embossed.width; ++x) {
            // The shadow laid over the light.
            const int over = coverage(x, y), under = coverage(x - 1, y - 1) * (255 - over) / 255;
            // The light shows only where the shadow leaves room, so the sum stays within 255: over
            // 128 with a full neighbour gives under 127 and alpha 255.
            const int alpha = over + under;
            // A pixel neither shape covers stays transparent, and mix is spared a division by
            // zero.
            if (alpha == 0)
                continue;
            // Dividing by alpha gives the plain colour, not one already multiplied by it: parts
            // 100 and 200 at weights 128 and 127 give 38200 / 255 = 149.
            auto mix = [&](int darkPart, int lightPart) { return (darkPart * over + lightPart * under) / alpha; };
            const DWORD r = mix(GetRValue(dark), GetRValue(light)), g = mix(GetGValue(dark), GetGValue(light)),
                        b = mix(GetBValue(dark), GetBValue(light));
            embossed.argb[static_cast<size_t>(y) * embossed.width + x] =
                static_cast<DWORD>(alpha) << 24 | r << 16 | g << 8 | b;
        }
    if (HICON shape = CreateCursorFromPicture(embossed, true)) {
        ::DrawIconEx(dc.GetSafeHdc(), place.left, place.top, shape, embossed.width, embossed.height, 0, nullptr,
                     DI_NORMAL);
        ::DestroyIcon(shape);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CxTargetButton, CPointerButton)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CxTargetButton::CxTargetButton()
    : CPointerButton(true), m_crText(GetSysColor(COLOR_BTNTEXT)), m_crFace(GetSysColor(COLOR_BTNFACE))
{
    m_rcIcon.SetRectEmpty();
}

CxTargetButton::~CxTargetButton()
{
    m_font.DeleteObject();
    delete m_pLogFont;
    DestroyIcons();
    if (::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
}

void CxTargetButton::DestroyIcons()
{
    // SetIcon lets these two share the normal icon's handle, so they are compared with it first;
    // otherwise one icon would be destroyed twice.
    for (HICON* icon : {&m_hIconPressed, &m_hIconHover})
        if (*icon && *icon != m_hIconNormal)
            ::DestroyIcon(*icon);
    if (m_hIconNormal)
        ::DestroyIcon(m_hIconNormal);
    m_hIconNormal = m_hIconPressed = m_hIconHover = nullptr;
}

// ---- Settings ----

void CxTargetButton::KindFromStyle(UINT style)
{
    m_bPushLike = (style & BS_PUSHLIKE) ? 1 : 0;
    m_bFlat = (style & BS_FLAT) ? 1 : 0;
    // The low four bits hold the button type. BS_AUTOCHECKBOX is 3 and BS_AUTORADIOBUTTON is 9;
    // plain BS_CHECKBOX (2) and BS_RADIOBUTTON (4) match neither test and count as push buttons.
    const UINT type = style & 0xF;
    if ((type & 3) == 3) {
        m_nKind = kindCheck;
    } else if ((type & 9) == 9) {
        m_nKind = kindRadio;
    } else {
        m_nKind = kindPush;
        // A push button counts as push-like whatever its style says, which gives it the pressed
        // offset, and it drops any check so that it cannot paint as held down.
        m_bPushLike = 1;
        m_bChecked = 0;
    }
    if (!m_bPushLike)
        m_bBorder = 0;
}

void CxTargetButton::PreSubclassWindow()
{
    // Read before owner drawing is switched on: BS_OWNERDRAW is 11, whose low two bits would pass
    // the check-box test in KindFromStyle.
    const UINT style = GetStyle();
    KindFromStyle(style);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked value is compared whole; with
    // neither bit set the text is centred too.
    const UINT align = style & (BS_LEFT | BS_RIGHT | BS_CENTER);
    m_nTextFormat = (align == BS_LEFT ? DT_LEFT : align == BS_RIGHT ? DT_RIGHT : DT_CENTER) | DT_VCENTER |
                    DT_SINGLELINE;
    CButton::PreSubclassWindow();
    // Types 0, 1, 3 and 9 all become 11 here, so from now on m_nKind is the record of what the
    // button was.
    ModifyStyle(0, BS_OWNERDRAW);
}

void CxTargetButton::SetButtonStyle(UINT style, BOOL redraw)
{
    // Changes the kind, flat and push-like flags but not the window's own style bits or the text
    // alignment.
    KindFromStyle(style);
    if (redraw)
        Invalidate(TRUE);
}

void CxTargetButton::SetIcon(UINT iconId, int align, UINT pressedId, UINT hoverId)
{
    DestroyIcons();
    const HINSTANCE instance = AfxGetInstanceHandle();
    // Loaded without LR_SHARED, so the handle belongs to this object and DestroyIcons has to free
    // it.
    m_hIconNormal = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCE(iconId), IMAGE_ICON, 0, 0, 0));
    if (!m_hIconNormal)
        return;
    ICONINFO info{};
    ::GetIconInfo(m_hIconNormal, &info);
    // An icon's hotspot is its centre, so twice the hotspot is its size: 8 gives 16.
    int w = static_cast<int>(info.xHotspot) * 2, h = static_cast<int>(info.yHotspot) * 2;
    // An icon without a hotspot (a PNG icon) gives its picture's size.
    BITMAP picture{};
    if ((w == 0 || h == 0) && info.hbmColor && ::GetObjectA(info.hbmColor, sizeof picture, &picture)) {
        w = picture.bmWidth;
        h = picture.bmHeight;
    }
    // GetIconInfo hands out bitmap copies that the caller must delete, or each call would leak
    // them.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    // The place is worked out from the present client size; a later resize does not move the icon
    // until SetIcon runs again.
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    // A 16 x 16 icon on a 100 x 24 button goes to (3, 4, 19, 20) on the left and (81, 4, 97, 20)
    // on the right. Above the text its bottom aims for the middle line, but the top is held at 0,
    // giving (42, 0, 58, 16).
    m_nIconAlign = align;
    if (align == kIconLeft)
        m_rcIcon.SetRect(m_nMargin, std::max(0, H / 2 - h / 2), m_nMargin + w, std::max(0, H / 2 - h / 2) + h);
    else if (align == kIconRight)
        m_rcIcon.SetRect(W - w - m_nMargin, std::max(0, H / 2 - h / 2), W - m_nMargin, std::max(0, H / 2 - h / 2) + h);
    else
        m_rcIcon.SetRect(std::max(0, W / 2 - w / 2), std::max(0, H / 2 - h), std::max(0, W / 2 - w / 2) + w,
                         std::max(0, H / 2 - h) + h);
    // A missing or unloadable variant falls back to the normal icon, so the painting code needs no
    // case for it.
    auto load = [&](UINT id) {
        HICON icon = id ? static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, 0)) : nullptr;
        return icon ? icon : m_hIconNormal;
    };
    m_hIconPressed = load(pressedId);
    m_hIconHover = load(hoverId);
}

COLORREF CxTargetButton::SetFaceColor(COLORREF colour)
{
    const COLORREF previous = m_crFace;
    // No repaint is requested, here or in SetTextColor; the caller invalidates if the change must
    // show at once.
    m_crFace = colour;
    return previous;
}

COLORREF CxTargetButton::SetTextColor(COLORREF colour)
{
    const COLORREF previous = m_crText;
    m_crText = colour;
    return previous;
}

void CxTargetButton::ShowTip()
{
    if (!::IsWindow(m_tooltip.m_hWnd))
        return;
    const CString& text = (m_bChecked && !m_strTipOn.IsEmpty()) ? m_strTipOn : m_strTipOff;
    // The window and id 0 name the tool that SetToolTipText added, so its text is replaced and no
    // second tool is made.
    m_tooltip.UpdateTipText(text, this, 0);
}

void CxTargetButton::SetToolTipText(const CString& off, const CString& on)
{
    m_strTipOff = off;
    m_strTipOn = on;
    // The tooltip is made on the first call; if that fails the texts stay stored and the next call
    // tries again.
    if (!::IsWindow(m_tooltip.m_hWnd)) {
        if (!m_tooltip.Create(this))
            return;
        m_tooltip.AddTool(this, m_strTipOff, nullptr, 0);
        m_tooltip.Activate(TRUE);
        m_tooltip.SetMaxTipWidth(300);
    }
    // AddTool was given the unchecked text, so a button already checked needs this to show its
    // own.
    ShowTip();
}

BOOL CxTargetButton::SetFont(LPCSTR face, int height, int weight, BYTE italic, BYTE underline)
{
    // Allocated once and reused: fields not set below, such as the character set, keep what an
    // earlier SetFontIndirect gave them, or zero.
    if (!m_pLogFont)
        m_pLogFont = new LOGFONT{};
    std::strncpy(m_pLogFont->lfFaceName, face ? face : "", 31);
    // strncpy adds no terminator when the name fills all 31 characters.
    m_pLogFont->lfFaceName[31] = 0;
    m_pLogFont->lfHeight = height;
    m_pLogFont->lfWeight = weight;
    m_pLogFont->lfItalic = italic;
    m_pLogFont->lfUnderline = underline;
    m_font.DeleteObject();
    return m_font.CreateFontIndirect(m_pLogFont);
}

BOOL CxTargetButton::SetFontIndirect(const LOGFONT& font)
{
    if (!m_pLogFont)
        m_pLogFont = new LOGFONT{};
    *m_pLogFont = font;
    // The old font has to go first, since CreateFontIndirect attaches its new handle to an empty
    // object.
    m_font.DeleteObject();
    return m_font.CreateFontIndirect(m_pLogFont);
}

// ---- Check state ----

void CxTargetButton::OnCheckChanged()
{
    // Hides a tip on display, so the text of the former state does not linger.
    if (::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.Pop();
    ShowTip();
}

// Claims the background is erased: DrawItem covers the whole rectangle in one copy, and a separate
// erase would flicker.
BOOL CxTargetButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Painting ----

void CxTargetButton::MarkRuns(int width, int height, int shift, int pushLike, POINT runs[4][3])
{
    const int a = 3 + shift;
    // For 100 x 24, shift 0 and push-like 1 the far corner is 100 - 3 - 1 - 1 = 95 and 24 - 3 - 1
    // - 1 = 19; shift 1 moves all four marks right and down by one.
    const int x2 = shift + width - 3 - pushLike - 1;
    const int y2 = shift + height - 3 - pushLike - 1;
    const POINT table[4][3] = {{{a + 4, a}, {a, a}, {a, a + 4}},
                               {{x2 - 4, a}, {x2, a}, {x2, a + 4}},
                               {{a + 4, y2}, {a, y2}, {a, y2 - 4}},
                               {{x2 - 4, y2}, {x2, y2}, {x2, y2 - 4}}};
    std::memcpy(runs, table, sizeof table);
}

void CxTargetButton::DrawMarks(CDC* dc, const CRect& item, COLORREF colour, int shift)
{
    if (!m_bTargetMarks)
        return;
    POINT runs[4][3];
    // Only the item's size counts, so the marks lie relative to the origin of dc; DrawItem passes
    // a box that starts at 0, 0.
    MarkRuns(item.Width(), item.Height(), shift, m_bPushLike, runs);
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    for (const auto& run : runs) {
        // LineTo leaves out its end point: in the top-left mark the first line covers x 7 to 4,
        // and the second starts on the corner and covers y 3 to 6.
        dc->MoveTo(run[0]);
        dc->LineTo(run[1]);
        dc->LineTo(run[2]);
    }
    dc->SelectObject(old);
}

COLORREF CxTargetButton::InkOn(COLORREF fill) const
{
    // The default text colour does not read on the system highlight.
    return fill == GetSysColor(COLOR_HIGHLIGHT) && m_crText == GetSysColor(COLOR_BTNTEXT)
               ? GetSysColor(COLOR_HIGHLIGHTTEXT)
               : m_crText;
}

bool CxTargetButton::IsDialogDefault() const
{
    // Owner drawing takes the whole button type, so the style cannot say.
    CWnd* parent = GetParent();
    if (!parent)
        return false;
    // The reply carries DC_HASDEFID in its high word and the default button's id in its low word;
    // both must match.
    const LRESULT def = parent->SendMessage(DM_GETDEFID);
    return HIWORD(def) == DC_HASDEFID && LOWORD(def) == GetDlgCtrlID();
}

COLORREF CxTargetButton::HoverFill() const
{
    // A custom face keeps its colour under the pointer, leaving the marks, hover icon and flat
    // border to show the hover.
    return m_crFace == GetSysColor(COLOR_BTNFACE) ? GetSysColor(COLOR_HIGHLIGHT) : m_crFace;
}

CRect CxTargetButton::TextRect(const CRect& item) const
{
    CRect text = item;
    // With margin 3 a 100 wide item leaves 5 to 95; a 16 wide icon on the left moves the start to
    // 21.
    text.DeflateRect(m_nMargin + 2, 0);
    if (m_hIconNormal) {
        if (m_nIconAlign == kIconLeft)
            text.left += m_rcIcon.Width();
        else if (m_nIconAlign == kIconRight)
            text.right -= m_rcIcon.Width();
        else
            text.SetRect(text.left, m_rcIcon.bottom, text.right, item.bottom - m_nMargin - 1);
    }
    return text;
}

void CxTargetButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (FollowHeldPointer())
        return;
    CDC* target = CDC::FromHandle(item->hDC);
    const CRect rect(item->rcItem);
    const int width = rect.Width(), height = rect.Height();
    CDC dc;
    dc.CreateCompatibleDC(target);
    CBitmap bitmap;
    // Made compatible with the target, because a new memory DC holds a monochrome bitmap and would
    // yield another.
    bitmap.CreateCompatibleBitmap(target, width, height);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    const CRect box(0, 0, width, height);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_font.GetSafeHandle() ? &m_font
                                                            : CFont::FromHandle(static_cast<HFONT>(
                                                                  ::GetStockObject(DEFAULT_GUI_FONT))));

    CRect text = TextRect(box);
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;
    bool marked = false;
    COLORREF fill = m_crFace;
    CString caption;
    GetWindowText(caption);
    auto drawIcon = [&](HICON icon, int offset) {
        if (icon)
            ::DrawIconEx(dc.GetSafeHdc(), m_rcIcon.left + offset, m_rcIcon.top + offset, icon, m_rcIcon.Width(),
                         m_rcIcon.Height(), 0, nullptr, DI_NORMAL);
    };
    if (disabled) {
        // The disabled look passes over the custom face colour and the hover, check and focus
        // states.
        dc.FillSolidRect(&box, GetSysColor(COLOR_BTNFACE));
        if (m_hIconNormal)
            DrawDisabledIcon(dc, m_hIconNormal, m_rcIcon);
        if (m_bBorder && !m_bFlat)
            dc.DrawEdge(const_cast<CRect*>(&box), EDGE_RAISED, BF_RECT);
        // The light copy goes down first at the normal text place; the grey text then lands one
        // pixel up and left on top of it.
        CRect shadow = text;
        dc.SetTextColor(GetSysColor(COLOR_3DHILIGHT));
        {
            // The emboss's light underlay: the text itself is the grey one.
            textcheck::Decoration emboss;
            dc.DrawText(caption, caption.GetLength(), &shadow, m_nTextFormat);
        }
        shadow.OffsetRect(-1, -1);
        dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        textcheck::Inactive receding; // a disabled button's text recedes
        dc.DrawText(caption, caption.GetLength(), &shadow, m_nTextFormat);
    } else {
        if (selected || m_bChecked) {
            // Check and radio buttons turn to the highlight even with a custom face, so a checked
            // state stays visible.
            fill = m_nKind == kindPush ? HoverFill() : GetSysColor(COLOR_HIGHLIGHT);
            dc.FillSolidRect(&box, fill);
            if (m_bHover) {
                DrawMarks(&dc, box, InkOn(fill), 0);
                marked = true;
            }
            // Icon and text move by the same pixel on push-like buttons, as if pressed in.
            drawIcon(m_hIconPressed, m_bPushLike);
            if (m_bPushLike)
                text.OffsetRect(1, 1);
            if (m_bBorder) {
                if (m_bFlat)
                    dc.Draw3dRect(&box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHILIGHT));
                else
                    dc.DrawEdge(const_cast<CRect*>(&box), EDGE_SUNKEN, BF_RECT);
            }
        } else {
            if (m_bHover) {
                fill = HoverFill();
                dc.FillSolidRect(&box, fill);
                DrawMarks(&dc, box, InkOn(fill), 0);
                marked = true;
            } else {
                dc.FillSolidRect(&box, m_crFace);
            }
            drawIcon(m_bHover && m_hIconHover ? m_hIconHover : m_hIconNormal, 0);
            if (m_bBorder && (m_bHover || !m_bFlat)) {
                // The sunken edge is two pixels wide and the raised one starts one pixel in,
                // covering its inner ring; one sunken ring stays outside.
                if (IsDialogDefault()) {
                    dc.DrawEdge(const_cast<CRect*>(&box), EDGE_SUNKEN, BF_RECT);
                    CRect inner = box;
                    inner.DeflateRect(1, 1);
                    dc.DrawEdge(&inner, EDGE_RAISED, BF_RECT);
                } else {
                    dc.Draw3dRect(&box, GetSysColor(COLOR_BTNHILIGHT), GetSysColor(COLOR_BTNSHADOW));
                }
            }
        }
        // Focus reuses the marks. At rest they take the tooltip background colour; pressed without
        // hover they move in by one with the content, their corner at 4, 4. Marks already drawn
        // for hover are not drawn twice.
        if (focused && m_nMargin > 0) {
            if (!m_bHover && !selected)
                DrawMarks(&dc, box, GetSysColor(COLOR_INFOBK), 0);
            else if (!marked)
                DrawMarks(&dc, box, InkOn(fill), 1);
        }
        dc.SetTextColor(InkOn(fill));
        dc.DrawText(caption, caption.GetLength(), &text, m_nTextFormat);
    }
    dc.SelectObject(oldFont);
    target->BitBlt(rect.left, rect.top, width, height, &dc, 0, 0, SRCCOPY);
    // Put back after the copy, which needs the bitmap selected, and before the bitmap's
    // destructor, since GDI does not delete a selected bitmap.
    dc.SelectObject(oldBitmap);
}
