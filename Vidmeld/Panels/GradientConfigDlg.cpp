/*
 * Lets the user pick the colours of two gradient stops and one of four gradient types, with a live
 * preview. OnInitDialog measures the template's controls, derives the bar and the drop-down face
 * from them and creates the type list hidden; painting and hit testing rely on those rectangles. A
 * left click either opens the list or selects a stop, and the list and the colour button report
 * back by message. The results stay in m_stops and m_nGradientType, which the painting code reads
 * directly.
 */
#include "Vidmeld/Panels/GradientConfigDlg.h"

#include "ReUse/GdiDrawing/GdiplusShapes.h"
#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

namespace {

// A COLORREF carries no alpha, so full opacity is added: RGB(255, 0, 0) becomes alpha 255, red
// 255.
Gdiplus::Color Opaque(COLORREF colour)
{
    return Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The position in this array is the gradient type, so the order must match the numbering of
// m_nGradientType.
const char* const kTypeNames[] = {"Horizontal", "Vertical", "Center to edge", "Edge to center"};

} // namespace

BEGIN_MESSAGE_MAP(CGradientConfigDlg, CBaseSkinDlg)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_COLOURPICKER_PICKED, OnColourPicked)
    ON_MESSAGE(WM_PICKER_ITEMCLICK, OnDropListClosed)
END_MESSAGE_MAP()

CGradientConfigDlg::CGradientConfigDlg(CWnd* parent)
    : CBaseSkinDlg(IDD_GRADIENTCONFIG, parent), m_stops{{RGB(255, 0, 0), 0}, {RGB(0, 255, 0), 100}},
      m_dlgDropList(this)
{
}

void CGradientConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_GRADIENT_COLOR, m_btnColor);
    DDX_Control(dx, IDC_GRADIENT_TYPE, m_comboTypes);
}

// An index outside the stops gives 0, which is black, so callers may pass m_nSelectedStop
// unchecked.
COLORREF CGradientConfigDlg::StopColour(int stop) const
{
    return stop >= 0 && static_cast<size_t>(stop) < m_stops.size() ? m_stops[static_cast<size_t>(stop)].colour : 0;
}

// An index outside the stops is ignored.
void CGradientConfigDlg::SetStopColour(int stop, COLORREF colour)
{
    if (stop >= 0 && static_cast<size_t>(stop) < m_stops.size())
        m_stops[static_cast<size_t>(stop)].colour = colour;
}

BOOL CGradientConfigDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_GRADIENT_EDIT);
    // The controls used below are bound to their members in DoDataExchange, so the base class's
    // initialisation has to come before them.
    CBaseSkinDlg::OnInitDialog();
    CRect client, button, combo;
    GetClientRect(&client);
    GetDlgItem(IDC_GRADIENT_COLOR)->GetWindowRect(&button);
    ScreenToClient(&button);
    // The bar is 20 pixels high, ends 45 above the colour button and keeps 20 from each side: a
    // button top at 120 puts it from 55 to 75.
    m_rcBar = CRect(20, button.top - 45 - 20, client.right - 20, button.top - 45);
    m_btnColor.SetColor(StopColour(m_nSelectedStop));
    // The type names are the hidden combo box's items; the face takes its place.
    CComboBox* types = &m_comboTypes;
    types->GetWindowRect(&combo);
    ScreenToClient(&combo);
    m_rcFace = combo;
    // Names are added only to an empty combo box; items it already has are kept. They are then
    // read back, so the index in m_typeNames follows the combo box and serves as the gradient
    // type.
    if (types->GetCount() == 0)
        for (const char* name : kTypeNames)
            types->AddString(name);
    m_typeNames.RemoveAll();
    for (int i = 0; i < types->GetCount(); ++i) {
        CString name;
        types->GetLBText(i, name);
        m_typeNames.Add(name);
    }
    m_typeLists.RemoveAll();
    // The popup is given pointers, not copies: m_typeLists points to m_typeNames, and the popup to
    // m_typeLists. Both are members of this dialog, so they last as long as the popup does.
    m_typeLists.Add(&m_typeNames);
    m_dlgDropList.m_pNameLists = &m_typeLists;
    m_dlgDropList.m_nSelected = m_nGradientType;
    m_dlgDropList.m_nCellHeight = 30;
    m_dlgDropList.m_nCellWidth = 80;
    m_dlgDropList.m_nCols = 1;
    m_dlgDropList.m_nRows = 4;
    // A plain list: names on the left, no picture cells and no page buttons.
    m_dlgDropList.m_nMode = 1;
    m_dlgDropList.m_nPageButtons = 0;
    m_dlgDropList.m_nButtonColumnWidth = 0;
    m_dlgDropList.m_nGap = 2;
    m_dlgDropList.m_clrText = RGB(30, 30, 30);
    m_dlgDropList.m_hNotifyWnd = GetSafeHwnd();
    // Created once and kept hidden; a click on the face only moves and shows it.
    m_dlgDropList.Create(IDD_SELECT_MODAL, this);
    m_dlgDropList.ShowWindow(SW_HIDE);
    return TRUE;
}

// The stop must be a valid index. The square is centred on the stop's place: with a bar from 20 to
// 320, position 50 gives 20 + 150 - 5 = 165 as its left edge, and position 100 gives 315, so it
// sticks out 5 pixels past the bar.
CRect CGradientConfigDlg::StopSquare(int stop) const
{
    const int position = m_stops[static_cast<size_t>(stop)].position;
    const int left = m_rcBar.left + m_rcBar.Width() * position / 100 - 5;
    return CRect(left, m_rcBar.bottom + 10, left + 10, m_rcBar.bottom + 20);
}

// Repainting this area covers all that a stop's colour or selection changes: the bar, the markers
// and the squares, including the parts past the bar's ends.
CRect CGradientConfigDlg::StopsArea() const
{
    return CRect(m_rcBar.left - 20, m_rcBar.top, m_rcBar.right + 20, m_rcBar.bottom + 20 + 20);
}

void CGradientConfigDlg::OnPaint()
{
    CPaintDC dc(this);
    // The skin goes first because everything else is drawn over it.
    DrawSkin(&dc);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    // The drop-down face: the current type's name and an arrow.
    Gdiplus::SolidBrush face(Gdiplus::Color(255, 201, 201, 201));
    graphics.FillRectangle(&face, Gdiplus::Rect(m_rcFace.left, m_rcFace.top, m_rcFace.Width(), m_rcFace.Height()));
    if (m_nGradientType >= 0 && m_nGradientType < m_typeNames.GetSize()) {
        CQorEditorApp* app = QorApp();
        CFont* oldFont = dc.SelectObject(GetFont());
        dc.SetBkMode(TRANSPARENT);
        // The application's text colour is white: on the light face it
        // takes the dark grey of the face's arrow to read.
        dc.SetTextColor(app && app->m_clrText != RGB(255, 255, 255) ? app->m_clrText : RGB(40, 40, 40));
        CRect text(m_rcFace.left + 4, m_rcFace.top, m_rcFace.right - 14, m_rcFace.bottom);
        dc.DrawText(m_typeNames[m_nGradientType], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(oldFont);
    }
    // The arrow's 10 pixel box is centred vertically, and the same distance is kept on the right:
    // a face 24 high gives 7 for both.
    const int arrow = (m_rcFace.Height() - 10) / 2;
    Gdiplus::Rect arrowBox(m_rcFace.right - 10 - arrow, m_rcFace.top + arrow, 10, 10);
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 128, 128, 128));
    FillShape(&graphics, &grey, Gdiplus::FillModeAlternate, &arrowBox, 7);
    // The bar from stop 0 to stop 1.
    if (m_rcBar.Width() > 0 && m_stops.size() >= 2) {
        // The blend always runs left to right across the whole bar, whatever the gradient type or
        // the stops' positions. The width test above matters because a linear gradient brush
        // cannot be made between two equal points.
        Gdiplus::LinearGradientBrush bar(Gdiplus::Point(m_rcBar.left, m_rcBar.top),
                                         Gdiplus::Point(m_rcBar.right, m_rcBar.top), Opaque(StopColour(0)),
                                         Opaque(StopColour(1)));
        graphics.FillRectangle(&bar, Gdiplus::Rect(m_rcBar.left, m_rcBar.top, m_rcBar.Width(), m_rcBar.Height()));
    }
    // Each stop: its colour square and a marker above it.
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::Pen outline(Gdiplus::Color(255, 0, 0, 0), 1.0f);
    for (size_t i = 0; i < m_stops.size(); ++i) {
        const CRect square = StopSquare(static_cast<int>(i));
        Gdiplus::SolidBrush colour(Opaque(m_stops[i].colour));
        graphics.FillRectangle(&colour, Gdiplus::Rect(square.left, square.top, 10, 10));
        // The marker fills the 10 pixels between the bar and the square; the selected stop's is
        // solid, the others' an outline.
        Gdiplus::Rect marker(square.left, square.top - 10, 10, 10);
        if (static_cast<int>(i) == m_nSelectedStop)
            FillShape(&graphics, &black, Gdiplus::FillModeAlternate, &marker, 6);
        else
            graphics.DrawRectangle(&outline, Gdiplus::Rect(marker.X, marker.Y + 2, 9, 7));
    }
}

// The face is tested before the stops. Where two squares overlap, the lower stop index wins
// because the loop returns at the first hit.
void CGradientConfigDlg::OnLButtonDown(UINT, CPoint point)
{
    if (m_rcFace.PtInRect(point)) {
        m_rcPopup = CRect(m_rcFace.left, m_rcFace.bottom + 1, m_rcFace.right, m_rcFace.bottom + 1 + 160);
        m_dlgDropList.m_nCount = static_cast<int>(m_typeNames.GetSize());
        m_dlgDropList.m_hNotifyWnd = GetSafeHwnd();
        m_dlgDropList.m_rcPlacement = m_rcPopup;
        m_dlgDropList.EnableWindow(TRUE);
        m_dlgDropList.ShowWindow(SW_SHOW);
        // The placement is worked out in client coordinates, but the popup is moved in screen
        // coordinates, hence the converted copy.
        CRect screen = m_rcPopup;
        ClientToScreen(&screen);
        m_dlgDropList.MoveWindow(&screen, TRUE);
        m_dlgDropList.Layout(m_rcPopup.Width(), m_rcPopup.Height());
        ::SetWindowPos(m_dlgDropList.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // With the capture, clicks outside the popup reach it too. OnDropListClosed releases it.
        m_dlgDropList.SetCapture();
        return;
    }
    for (size_t i = 0; i < m_stops.size(); ++i) {
        if (!StopSquare(static_cast<int>(i)).PtInRect(point))
            continue;
        m_nSelectedStop = static_cast<int>(i);
        const CRect area = StopsArea();
        InvalidateRect(&area, FALSE);
        // The button takes over the selected stop's colour, since the next pick is written to that
        // stop.
        m_btnColor.SetColor(StopColour(m_nSelectedStop));
        return;
    }
}

// The colour comes from the button itself, not from the message, and goes to the stop selected at
// this moment.
LRESULT CGradientConfigDlg::OnColourPicked(WPARAM, LPARAM)
{
    SetStopColour(m_nSelectedStop, m_btnColor.GetColor());
    const CRect area = StopsArea();
    InvalidateRect(&area, FALSE);
    return 0;
}

LRESULT CGradientConfigDlg::OnDropListClosed(WPARAM, LPARAM lParam)
{
    // The colour button's cancel shares the number: it carries its id.
    if (lParam == IDC_GRADIENT_COLOR)
        return 0;
    // Undoes the opening steps of OnLButtonDown: hidden, disabled, capture released.
    m_dlgDropList.ShowWindow(SW_HIDE);
    m_dlgDropList.EnableWindow(FALSE);
    ::ReleaseCapture();
    // A selection outside the names leaves the former type in place.
    if (m_dlgDropList.m_nSelected >= 0 && m_dlgDropList.m_nSelected < m_typeNames.GetSize())
        m_nGradientType = m_dlgDropList.m_nSelected;
    InvalidateRect(&m_rcFace, FALSE);
    return 0;
}
