/*
 * Shows a grid of palette colours with optional automatic and custom rows, and turns mouse and
 * keyboard input into messages to the owning button. Create sets the texts, lays out the window
 * and then takes focus and capture. Mouse moves and arrow keys meet in MoveHot, which repaints,
 * keeps the candidate in m_crPicked and reports a hover. Release, Enter, Space, Escape and
 * deactivation of the application meet in FinishPick, which sends the result and destroys the
 * window, and with it the object. Palette cells are indexes from 0 and the two rows have negative
 * ids, so a sign test tells them apart.
 */
#include "ReUse/Control/ColorSelectButton/XBColorPopup.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Window/CommCtrl.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"

#include <vector>

namespace {

struct NamedColour {
    COLORREF colour;
    LPCSTR name;
};

// The index is the cell number, row by row: entry 23 sits in row 2, column 3 (both from 0). Loops
// here run to m_nColourCount without checking the array, so that count must not exceed the table's
// size.
const NamedColour kPalette[40] = {
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
};

} // namespace

BEGIN_MESSAGE_MAP(CXBColorPopup, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
END_MESSAGE_MAP()

COLORREF CXBColorPopup::PaletteColour(int cell)
{
    // The negative row ids fail the range test too, so they give CLR_DEFAULT, the value the
    // automatic row reports.
    return cell >= 0 && cell < 40 ? kPalette[cell].colour : CLR_DEFAULT;
}

LPCSTR CXBColorPopup::PaletteName(int cell)
{
    return cell >= 0 && cell < 40 ? kPalette[cell].name : "";
}

CXBColorPopup::CXBColorPopup(CPoint point, COLORREF colour, CXBColorPicker* owner, LPCSTR autoText,
                             LPCSTR moreText)
    : m_nEdge(::GetSystemMetrics(SM_CXEDGE)), m_crStart(colour), m_crPicked(colour)
{
    // Rounds up so that a partly filled last row counts: (40 + 9) / 10 is 4, and 41 colours would
    // give 5.
    m_nRows = (m_nColourCount + m_nColumns - 1) / m_nColumns;
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the query fails, m_font has no handle, and measuring and drawing use the font already in
    // the device context.
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_font.CreateFontIndirect(&metrics.lfMessageFont);

    // LOGPALETTE already ends in one entry, so the buffer holds one more than the palette needs.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * m_nColourCount);
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(m_nColourCount);
    for (int i = 0; i < m_nColourCount; ++i) {
        logical->palPalEntry[i].peRed = GetRValue(kPalette[i].colour);
        logical->palPalEntry[i].peGreen = GetGValue(kPalette[i].colour);
        logical->palPalEntry[i].peBlue = GetBValue(kPalette[i].colour);
        logical->palPalEntry[i].peFlags = 0;
    }
    m_palette = ::CreatePalette(logical);

    // A box too small to leave 5 pixels inside a cell grows.
    if (m_nCellSize - 2 * m_nEdge - 2 < 5)
        m_nCellSize = 2 * m_nEdge + 7;

    // Without an owner only the object is set up, and a later Create call makes the window.
    if (owner)
        Create(point, colour, owner, autoText, moreText);
}

CXBColorPopup::~CXBColorPopup()
{
    *m_pAlive = false;
    // This is a raw GDI handle, so it has to be deleted by hand, whereas m_font frees its own.
    if (m_palette)
        ::DeleteObject(m_palette);
}

BOOL CXBColorPopup::Create(CPoint point, COLORREF colour, CXBColorPicker* owner, LPCSTR autoText, LPCSTR moreText)
{
    if (!owner || !owner->GetSafeHwnd())
        return FALSE;
    m_pOwnerPicker = owner;
    m_crStart = m_crPicked = colour;
    LPCTSTR className = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW, nullptr,
                                            ::GetSysColorBrush(COLOR_BTNFACE));
    // The 100 by 100 size is provisional: LayoutPopup keeps the top left corner and works out the
    // real size.
    if (!CreateEx(0, className, "", WS_POPUP | WS_VISIBLE, point.x, point.y, 100, 100, owner->GetSafeHwnd(),
                  nullptr))
        return FALSE;
    // Null keeps the default text, while an empty text removes the row, as HasAuto and HasMore
    // test for that. Both texts must be set before LayoutPopup, which sizes the window by the rows
    // present.
    if (autoText)
        m_strAutoText = autoText;
    if (moreText)
        m_strMoreText = moreText;
    LayoutPopup();
    // Needs the layout first, because the tool rectangles depend on the height of the automatic
    // row.
    CreateToolTips();
    m_nStartCell = CellOfColour(colour);
    Invalidate();
    SetFocus();
    // With the capture, a button release outside the popup still arrives at OnLButtonUp, which
    // treats it as a cancel.
    SetCapture();
    return TRUE;
}

int CXBColorPopup::CellOfColour(COLORREF colour) const
{
    if (colour == CLR_DEFAULT && HasAuto())
        return kAutoCell;
    for (int i = 0; i < m_nColourCount; ++i)
        if (kPalette[i].colour == colour)
            return i;
    // A colour that is not in the palette is marked on the custom row, if there is one.
    // CLR_DEFAULT ends up here too when there is no automatic row.
    return HasMore() ? kMoreCell : kNoCell;
}

// Sizes the popup from the grid and the texts, then fits it to the screen. m_rcAuto and m_rcMore
// are in client coordinates, m_rcPopup in screen coordinates.
void CXBColorPopup::LayoutPopup()
{
    const int e = m_nEdge;
    const int c = m_nCellSize;
    CSize text(0, 0);
    if (HasAuto() || HasMore()) {
        CClientDC dc(this);
        CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
        text = dc.GetTextExtent(m_strMoreText);
        const CSize autoSize = dc.GetTextExtent(m_strAutoText);
        if (autoSize.cx > text.cx)
            text.cx = autoSize.cx;
        if (autoSize.cy > text.cy)
            text.cy = autoSize.cy;
        if (old)
            dc.SelectObject(old);
        // The larger extent of the two texts serves both rows, so they get equal heights. With an
        // edge of 2 this adds 4 to the width and 10 to the height.
        text.cx += 2 * e;
        text.cy += 4 * e + 2;
    }
    m_nColumns = 10;
    m_nRows = m_nColourCount / m_nColumns + (m_nColourCount % m_nColumns ? 1 : 0);

    CRect window;
    GetWindowRect(&window);
    // With 18 pixel cells and an edge of 2 the bare grid gives 184 by 76.
    m_rcPopup.SetRect(window.left, window.top, window.left + m_nColumns * c + 2 * e,
                      window.top + m_nRows * c + 2 * e);
    // Widens the popup if the text needs it, then makes text.cx the row width inside the edges. A
    // text of 200 on a popup of 184 gives a popup of 200 and a row of 196. A second call changes
    // nothing, since 196 already fits.
    auto widen = [&] {
        if (text.cx > m_rcPopup.Width())
            m_rcPopup.right = m_rcPopup.left + text.cx;
        text.cx = m_rcPopup.Width() - 2 * e;
    };
    if (HasAuto()) {
        widen();
        m_rcAuto.SetRect(e, e, e + text.cx, text.cy + 2 * e);
        // With an edge of 2 and text.cy of 26 the row is 28 high, and the popup grows from 76 to
        // 108.
        m_rcPopup.bottom += m_rcAuto.Height() + 2 * e;
    }
    if (HasMore()) {
        widen();
        // The height reached so far becomes the top of the custom row, so this block has to follow
        // the automatic one.
        const int height = m_rcPopup.Height();
        m_rcMore.SetRect(e, height, e + text.cx, height + e + text.cy);
        m_rcPopup.bottom += m_rcMore.Height() + 2 * e;
    }

    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The left edge is corrected last, so a popup wider than the screen keeps its left side
    // visible.
    if (m_rcPopup.right > screenWidth)
        m_rcPopup.OffsetRect(screenWidth - m_rcPopup.right, 0);
    if (m_rcPopup.left < 0)
        m_rcPopup.OffsetRect(-m_rcPopup.left, 0);
    if (m_rcPopup.bottom > screenHeight) {
        CRect button;
        m_pOwnerPicker->GetWindowRect(&button);
        // Moves up by the button's height and its own. A popup opened at 1000, right under a
        // button 24 high, and itself 140 high goes to 836 and ends at 976, the button's top.
        m_rcPopup.OffsetRect(0, -(button.Height() + m_rcPopup.Height()));
    }
    MoveWindow(&m_rcPopup, TRUE);
}

// Gives client coordinates. With 18 pixel cells, an edge of 2 and no automatic row, cell 23 starts
// at 56, 38. kNoCell has no rectangle, so callers must test for it first, as MoveHot does.
void CXBColorPopup::CellRect(int cell, RECT* out) const
{
    if (cell == kMoreCell) {
        *out = m_rcMore;
        return;
    }
    if (cell == kAutoCell) {
        *out = m_rcAuto;
        return;
    }
    const int c = m_nCellSize;
    const int left = (cell % m_nColumns) * c + m_nEdge;
    int top = (cell / m_nColumns) * c + m_nEdge;
    if (HasAuto())
        top += m_rcAuto.Height() + m_nEdge;
    *out = RECT{left, top, left + c, top + c};
}

void CXBColorPopup::CreateToolTips()
{
    if (!m_tooltip.Create(this))
        return;
    for (int i = 0; i < m_nColourCount; ++i) {
        CRect rect;
        CellRect(i, &rect);
        // The id is the cell plus 1, because MFC wants a nonzero id for a tool with a rectangle.
        m_tooltip.AddTool(this, kPalette[i].name, &rect, static_cast<UINT_PTR>(i) + 1);
    }
}

BOOL CXBColorPopup::PreTranslateMessage(MSG* msg)
{
    // The tooltip control learns of mouse movement only through this relay. The handle test covers
    // a failed Create.
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

// Fills the whole rectangle, so the contents must be drawn after it. A cell that is both hot and
// the start cell looks hot; isRow only changes the background of the start cell.
void CXBColorPopup::DrawCellFrame(CDC* dc, const CRect& rect, int cell, bool isRow)
{
    const bool start = cell == m_nStartCell && cell != m_nHotCell;
    const int background = start ? (isRow ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT) : COLOR_BTNFACE;
    dc->FillSolidRect(&rect, ::GetSysColor(background));
    CRect edge = rect;
    if (cell == m_nHotCell)
        dc->DrawEdge(&edge, BDR_RAISEDINNER, BF_RECT);
    else if (cell == m_nStartCell)
        dc->DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);
}

void CXBColorPopup::DrawCell(CDC* dc, int cell)
{
    const int e = m_nEdge;
    CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    if (cell >= 0) {
        CRect rect;
        CellRect(cell, &rect);
        // Only a palette device needs the logical palette; there PALETTERGB makes the brush match
        // against its entries. Other devices take the plain colour.
        const bool paletteDevice = (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
        HPALETTE oldPalette = nullptr;
        if (paletteDevice && m_palette) {
            oldPalette = ::SelectPalette(dc->GetSafeHdc(), m_palette, FALSE);
            ::RealizePalette(dc->GetSafeHdc());
        }
        DrawCellFrame(dc, rect, cell, false);
        // An 18 pixel cell with an edge of 2 loses 3 on each side, which leaves a swatch of 12.
        rect.DeflateRect(e + 1, e + 1);
        const COLORREF colour = kPalette[cell].colour;
        CBrush fill(paletteDevice ? PALETTERGB(GetRValue(colour), GetGValue(colour), GetBValue(colour)) : colour);
        CPen* oldPen = dc->SelectObject(&shadow);
        CBrush* oldBrush = dc->SelectObject(&fill);
        dc->Rectangle(&rect);
        // Pen and brush must leave the device context before their destructors run, as GDI objects
        // should not be deleted while selected.
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        if (oldPalette)
            ::SelectPalette(dc->GetSafeHdc(), oldPalette, FALSE);
        return;
    }

    CFont* oldFont = m_font.GetSafeHandle() ? dc->SelectObject(&m_font) : nullptr;
    // Keeps the frame's background visible behind the text.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (cell == kAutoCell) {
        dc->FillSolidRect(&m_rcAuto, ::GetSysColor(COLOR_BTNFACE));
        CRect row = m_rcAuto;
        row.DeflateRect(1, 1);
        DrawCellFrame(dc, row, cell, true);
        CRect frame = row;
        frame.DeflateRect(2 * e, 2 * e);
        CPen* oldPen = dc->SelectObject(&shadow);
        // The hollow brush outlines the box without painting over the frame's background.
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&frame);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        dc->DrawText(m_strAutoText, &row, format);
    } else if (cell == kMoreCell) {
        CRect below = m_rcMore;
        below.top += 2 * e;
        dc->FillSolidRect(&below, ::GetSysColor(COLOR_BTNFACE));
        CRect row = m_rcMore;
        row.DeflateRect(1, 1);
        // The separator takes two pixel lines, at top and top + 1, so the row starts at top + 2.
        row.top = m_rcMore.top + 2;  // below the separator
        DrawCellFrame(dc, row, cell, true);
        CPen* oldPen = dc->SelectObject(&shadow);
        dc->MoveTo(m_rcMore.left + 2 * e, m_rcMore.top);
        dc->LineTo(m_rcMore.right - 2 * e, m_rcMore.top);
        CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->SelectObject(&light);
        dc->MoveTo(m_rcMore.left + 2 * e, m_rcMore.top + 1);
        dc->LineTo(m_rcMore.right - 2 * e, m_rcMore.top + 1);
        // Selects out the light pen, which is destroyed at the end of this block.
        dc->SelectObject(oldPen);
        dc->DrawText(m_strMoreText, &row, format);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CXBColorPopup::OnPaint()
{
    CPaintDC dc(this);
    if (HasAuto())
        DrawCell(&dc, kAutoCell);
    for (int i = 0; i < m_nColourCount; ++i)
        DrawCell(&dc, i);
    if (HasMore())
        DrawCell(&dc, kMoreCell);
    CRect client;
    GetClientRect(&client);
    // Drawn last, so that no cell or row paints over the border.
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

// Invalidates both the old and the new cell. Painting comes later and reads m_nHotCell, so one
// cell loses its raised frame as the other gains it.
void CXBColorPopup::MoveHot(int cell)
{
    const int previous = m_nHotCell;
    m_nHotCell = cell;
    CRect rect;
    if (previous != kNoCell) {
        CellRect(previous, &rect);
        InvalidateRect(&rect);
    }
    CellRect(cell, &rect);
    InvalidateRect(&rect);

    // The custom row has no colour of its own: hovering over it reports the start colour and
    // leaves m_crPicked alone, since FinishPick gets that colour from the dialog.
    COLORREF report = m_crStart;
    if (cell == kAutoCell)
        report = m_crPicked = CLR_DEFAULT;
    else if (cell >= 0)
        report = m_crPicked = kPalette[cell].colour;
    if (m_pOwnerPicker)
        m_pOwnerPicker->SendMessage(WM_COLOURPICKER_HOVER, report, 0);
}

void CXBColorPopup::OnMouseMove(UINT, CPoint point)
{
    point.Offset(-m_nEdge, -m_nEdge);
    int cell;
    if (HasMore() && m_rcMore.PtInRect(point)) {
        cell = kMoreCell;
    } else if (HasAuto() && m_rcAuto.PtInRect(point)) {
        cell = kAutoCell;
    } else {
        if (HasAuto())
            point.y -= m_rcAuto.Height();
        const int row = point.y / m_nCellSize;
        const int column = point.x / m_nCellSize;
        // The capture also delivers moves from outside the popup. Those beyond the grid leave the
        // hot cell as it was.
        if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns)
            return;
        cell = row * m_nColumns + column;
        // Guards the empty places of a partly filled last row.
        if (cell >= m_nColourCount)
            return;
    }
    // Sends a hover only when the cell changes, not for each mouse message.
    if (cell != m_nHotCell)
        MoveHot(cell);
}

void CXBColorPopup::OnLButtonUp(UINT, CPoint)
{
    // The message position is in screen coordinates, like m_rcPopup. The signed macros keep
    // positions left of or above the primary monitor negative.
    const DWORD position = ::GetMessagePos();
    const CPoint screen(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    FinishPick(m_rcPopup.PtInRect(screen) ? WM_COLOURPICKER_PICKED : WM_COLOURPICKER_CANCELLED);
}

int CXBColorPopup::AfterLast() const
{
    return HasMore() ? kMoreCell : HasAuto() ? kAutoCell : 0;
}

int CXBColorPopup::BeforeFirst() const
{
    return HasAuto() ? kAutoCell : HasMore() ? kMoreCell : LastCell();
}

// The arrows run in a ring: automatic row, palette, custom row and back, skipping absent rows.
// Down from cell 35 would be 45, past 39, so it goes to AfterLast; up from cell 7 goes to
// BeforeFirst. The column is not remembered across a row.
int CXBColorPopup::CellForKey(UINT key) const
{
    const int hot = m_nHotCell;
    // Without a hot cell every arrow starts on the first palette cell.
    if (hot == kNoCell)
        return 0;
    switch (key) {
    case VK_DOWN:
        if (hot == kAutoCell)
            return 0;
        if (hot == kMoreCell)
            return HasAuto() ? kAutoCell : 0;
        if (hot < 0 || hot + m_nColumns > LastCell())
            return AfterLast();
        return hot + m_nColumns;
    case VK_UP:
        if (hot == kAutoCell)
            return HasMore() ? kMoreCell : LastCell();
        if (hot == kMoreCell)
            return LastCell();
        if (hot < m_nColumns)
            return BeforeFirst();
        return hot - m_nColumns;
    case VK_RIGHT:
        if (hot == kAutoCell)
            return 0;
        if (hot == kMoreCell)
            return HasAuto() ? kAutoCell : 0;
        if (hot + 1 > LastCell())
            return AfterLast();
        return hot + 1;
    case VK_LEFT:
        if (hot == kAutoCell)
            return HasMore() ? kMoreCell : LastCell();
        if (hot == kMoreCell)
            return LastCell();
        if (hot <= 0)
            return BeforeFirst();
        return hot - 1;
    default:
        return kNoCell;
    }
}

void CXBColorPopup::OnKeyDown(UINT key, UINT, UINT)
{
    switch (key) {
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
        // CellForKey returns a real cell for these four keys, so MoveHot never gets kNoCell from
        // here.
        MoveHot(CellForKey(key));
        break;
    case VK_RETURN:
    case VK_SPACE:
        // If no cell has been hot, m_crPicked still holds the colour the popup was opened with,
        // and that is sent.
        FinishPick(WM_COLOURPICKER_PICKED);
        // FinishPick can delete this object, so nothing may touch it afterwards, not even Default.
        return;
    case VK_ESCAPE:
        m_crPicked = m_crStart;
        FinishPick(WM_COLOURPICKER_CANCELLED);
        return;
    default:
        break;
    }
    Default();
}

void CXBColorPopup::FinishPick(UINT message)
{
    // The dialog's message loop and the window's destruction can bring further input or a
    // deactivation; without this test they would finish the popup a second time.
    if (m_bFinishing)
        return;
    m_bFinishing = true;
    ::ReleaseCapture();
    if (message == WM_COLOURPICKER_PICKED && m_nHotCell == kMoreCell) {
        CColorDialog dialog(m_crStart, CC_FULLOPEN | CC_ANYCOLOR, this);
        // A local share of the flag outlives the object, so it can be read even if the popup was
        // destroyed while the dialog ran.
        const std::shared_ptr<bool> alive = m_pAlive;
        const INT_PTR answer = dialog.DoModal();
        if (!*alive)
            return;
        if (answer == IDOK)
            m_crPicked = dialog.GetColor();
        else
            message = WM_COLOURPICKER_CANCELLED;
    }
    if (message == WM_COLOURPICKER_CANCELLED)
        m_crPicked = m_crStart;
    // Sent before the window goes, so the owner has handled the result by the time the popup is
    // destroyed.
    if (m_pOwnerPicker)
        m_pOwnerPicker->SendMessage(message, m_crPicked, 0);
    // Must stay last, because PostNcDestroy deletes the object during this call.
    DestroyWindow();
}

// Gives up the capture but does not close the popup; that is left to FinishPick.
void CXBColorPopup::OnKillFocus(CWnd*)
{
    ::ReleaseCapture();
}

LRESULT CXBColorPopup::OnActivateApp(WPARAM active, LPARAM)
{
    if (!active)
        FinishPick(WM_COLOURPICKER_CANCELLED);
    return 0;
}

LRESULT CXBColorPopup::OnQueryNewPalette(WPARAM, LPARAM)
{
    // The repaint realizes the palette, as DrawCell selects it for each swatch.
    Invalidate();
    return TRUE;
}

LRESULT CXBColorPopup::OnPaletteChanged(WPARAM changer, LPARAM)
{
    // Its own painting realizes the palette and can cause this message, so reacting to itself
    // could repaint without end.
    if (reinterpret_cast<HWND>(changer) != GetSafeHwnd())
        Invalidate();
    return 0;
}

void CXBColorPopup::PostNcDestroy()
{
    // The object must therefore come from new, and no one else may delete it once the window
    // exists.
    delete this;
}
