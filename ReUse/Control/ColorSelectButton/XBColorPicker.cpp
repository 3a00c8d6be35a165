/*
 * Runs a button that shows a colour and opens a popup to change it. A click creates the popup,
 * whose hover, picked and cancelled messages come back to handlers here; these update the colour
 * and notify the parent window. m_bPopupOpen links them with DrawItem, which draws the button
 * sunken while it is set. DDX_XBColorPicker exchanges the same colour with a dialog variable.
 */
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Window/CommCtrl.h"
#include "ReUse/Control/ColorSelectButton/XBColorPopup.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CXBColorPicker, CButton)
ON_WM_CREATE()
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_MESSAGE(WM_COLOURPICKER_HOVER, OnPopupHover)
ON_MESSAGE(WM_COLOURPICKER_PICKED, OnPopupPicked)
ON_MESSAGE(WM_COLOURPICKER_CANCELLED, OnPopupCancelled)
END_MESSAGE_MAP()

CXBColorPicker::CXBColorPicker() : m_crFore(::GetSysColor(COLOR_BTNTEXT)) {}

COLORREF CXBColorPicker::GetColor() const
{
    // Target 1 means the text colour, any other value the background. SetColor makes the same
    // test, so both use one slot.
    return m_nColorTarget == 1 ? m_crFore : m_crBack;
}

void CXBColorPicker::SetColor(COLORREF colour)
{
    (m_nColorTarget == 1 ? m_crFore : m_crBack) = colour;
    RedrawNow();
}

void CXBColorPicker::SetBkColor(COLORREF colour)
{
    m_crBack = colour;
    RedrawNow();
}

void CXBColorPicker::SetTextColor(COLORREF colour)
{
    m_crFore = colour;
    RedrawNow();
}

void CXBColorPicker::SetAutoText(LPCSTR text)
{
    m_strAutoText = text ? text : "";
}

void CXBColorPicker::SetMoreText(LPCSTR text)
{
    m_strMoreText = text ? text : "";
}

void CXBColorPicker::RedrawNow()
{
    // Before the window exists the setters just store. Afterwards UpdateWindow paints at once, so
    // colours tracked from the popup show without delay.
    if (GetSafeHwnd()) {
        Invalidate();
        UpdateWindow();
    }
}

void CXBColorPicker::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
    AdjustSize();
}

int CXBColorPicker::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CButton::OnCreate(cs);
    AdjustSize();
    return result;
}

void CXBColorPicker::AdjustSize()
{
    if (!GetSafeHwnd())
        return;
    const int edgeX = ::GetSystemMetrics(SM_CXEDGE);
    const int edgeY = ::GetSystemMetrics(SM_CYEDGE);
    // With thumbs of 17 and edges of 2 this is 17, so the button becomes 21 high and at least 38
    // wide. A greater width is kept, while the height is replaced.
    const int arrow = std::max(std::max(::GetSystemMetrics(SM_CXHTHUMB), 5 * edgeX),
                               std::max(::GetSystemMetrics(SM_CYVTHUMB), 5 * edgeY));
    CRect rect;
    GetWindowRect(&rect);
    const int width = std::max(static_cast<int>(rect.Width()), 2 * edgeX + 2 * arrow);
    const int height = arrow + 2 * edgeY;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CXBColorPicker::NotifyParent(UINT message, COLORREF colour)
{
    // SendMessage returns after the parent has handled the message, so the parent sees
    // notifications in the order they are made here.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, colour, GetDlgCtrlID());
}

void CXBColorPicker::OnClicked()
{
    m_bPopupOpen = TRUE;
    CRect rect;
    GetWindowRect(&rect);
    auto* popup = new CXBColorPopup(CPoint(rect.left, rect.bottom), GetColor(), this, m_strAutoText, m_strMoreText);
    if (!popup->GetSafeHwnd()) {  // a live popup deletes itself; one never created is ours to delete
        delete popup;
        m_bPopupOpen = FALSE;
        return;
    }
    NotifyParent(WM_COLOURPICKER_OPENED, GetColor());
}

LRESULT CXBColorPicker::OnPopupHover(WPARAM colour, LPARAM)
{
    if (m_bLiveTrack)
        SetColor(static_cast<COLORREF>(colour));
    NotifyParent(WM_COLOURPICKER_HOVER, static_cast<COLORREF>(colour));
    return 0;
}

LRESULT CXBColorPicker::OnPopupPicked(WPARAM colour, LPARAM)
{
    // Cleared before SetColor, whose immediate repaint reads the flag.
    m_bPopupOpen = FALSE;
    // Must be read before SetColor overwrites it. With live tracking a hover may already have
    // stored the picked colour, and then the closing hover notice is left out.
    const COLORREF previous = GetColor();
    SetColor(static_cast<COLORREF>(colour));
    NotifyParent(WM_COLOURPICKER_CLOSED, static_cast<COLORREF>(colour));
    NotifyParent(WM_COLOURPICKER_PICKED, static_cast<COLORREF>(colour));
    if (previous != static_cast<COLORREF>(colour))
        NotifyParent(WM_COLOURPICKER_HOVER, static_cast<COLORREF>(colour));
    return 0;
}

LRESULT CXBColorPicker::OnPopupCancelled(WPARAM colour, LPARAM)
{
    m_bPopupOpen = FALSE;
    // Takes the colour sent with the message, replacing whatever live tracking stored.
    SetColor(static_cast<COLORREF>(colour));
    NotifyParent(WM_COLOURPICKER_CLOSED, static_cast<COLORREF>(colour));
    NotifyParent(WM_COLOURPICKER_CANCELLED, static_cast<COLORREF>(colour));
    return 0;
}

namespace {

// Black or white, whichever reads better on a swatch.
COLORREF LabelColour(COLORREF swatch)
{
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // A tie goes to black.
    return textcheck::ContrastRatio(black, swatch) >= textcheck::ContrastRatio(white, swatch) ? black : white;
}

} // namespace

void CXBColorPicker::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect(item->rcItem);
    const bool pressed = (item->itemState & ODS_SELECTED) || m_bPopupOpen;
    dc->DrawEdge(&rect, pressed ? EDGE_SUNKEN : EDGE_ETCHED, BF_RECT);

    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    CRect swatch = rect;
    swatch.DeflateRect(2 + ::GetSystemMetrics(SM_CXEDGE), 2 + ::GetSystemMetrics(SM_CYEDGE));
    CPen pen(PS_SOLID, 1, disabled ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // "Automatic" is no colour: its swatch shows the button face.
    const COLORREF swatchColour = m_crBack == CLR_DEFAULT ? ::GetSysColor(COLOR_BTNFACE) : m_crBack;
    CBrush brush(swatchColour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(&swatch);
    // The pen and brush are deselected before their destructors delete them, since GDI cannot
    // delete a selected object.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);

    CString text;
    GetWindowText(text);
    if (text.IsEmpty())
        return;
    dc->SetBkMode(TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (disabled) {
        // Disabled text is drawn twice: a highlight copy one pixel right and down, then the
        // shadow-coloured text from the last line over it, which looks engraved.
        CRect shifted = rect;
        shifted.OffsetRect(1, 1);
        dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, &shifted, format);
        dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
    } else {
        // A picker of the text colour shows it as the text; over a chosen
        // background the label takes black or white where its own colour
        // would not read.
        COLORREF textColour = m_crFore == CLR_DEFAULT ? RGB(0, 0, 0) : m_crFore;
        // Compares against the colour actually painted, so an automatic background is judged as
        // the button face.
        if (m_nColorTarget != 1 && textcheck::ContrastRatio(textColour, swatchColour) < textcheck::kTextContrast)
            textColour = LabelColour(swatchColour);
        dc->SetTextColor(textColour);
    }
    dc->DrawText(text, &rect, format);
}

void DDX_XBColorPicker(CDataExchange* dx, int id, COLORREF& colour)
{
    HWND control = dx->PrepareCtrl(id);
    // Finds the picker only if a CXBColorPicker object is already attached to the control;
    // otherwise the variable and the control are left untouched.
    auto* picker = dynamic_cast<CXBColorPicker*>(CWnd::FromHandlePermanent(control));
    if (!picker)
        return;
    if (dx->m_bSaveAndValidate)
        colour = picker->GetColor();
    else
        picker->SetColor(colour);
}
