/*
 * Shows a list of names, pictures or both as a paged grid of cells with up to four page buttons
 * beside it. Layout places cells and buttons, GoPage sets the item shown in the first cell, and
 * painting and hit tests count on from there. A left press selects a cell and calls
 * NotifyItemClick; releases, double clicks and right clicks reach the owner's callbacks when they
 * fall in the selected cell. The two derived pickers change whom they notify, how they count and
 * how they fit pictures or names.
 */
#include "Vidmeld/Shell/SelectDlg.h"

#include "Platform/Gdi/TextCheck.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr UINT_PTR kSelectHoverTimer = 200;
constexpr int kMargin = 5;

// The sum is an int and is capped before it is narrowed: 250 + 20 gives 255, where a BYTE would
// wrap to 14.
BYTE Lighter(BYTE v) { return static_cast<BYTE>(std::min(255, v + 20)); }

Gdiplus::Color OddCellColour(const Gdiplus::Color& c)
{
    return Gdiplus::Color(c.GetA(), Lighter(c.GetR()), Lighter(c.GetG()), Lighter(c.GetB()));
}

// Cells that are wider than high and not 4:3 are reshaped by the mode.
bool Reshapes(const Gdiplus::RectF& cell)
{
    // The tolerance absorbs float rounding: 160 by 120 counts as 4:3 and stays as it is, 200 by
    // 100 is reshaped.
    return cell.Width > cell.Height && std::fabs(cell.Width / cell.Height - 4.0f / 3.0f) > 1e-6f;
}

RECT WholePixels(const Gdiplus::RectF& r)
{
    // The right and bottom edges are cut from the sums, not from the sizes, so rectangles that
    // share an edge in floats still share it in pixels.
    return RECT{static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
                static_cast<LONG>(r.Y + r.Height)};
}

void FillCell(Gdiplus::Graphics& g, const Gdiplus::Color& colour, const Gdiplus::RectF& cell)
{
    Gdiplus::SolidBrush brush(colour);
    g.FillRectangle(&brush, cell);
}

// The widest word of a name in the context's font: the least width a line
// needs to show the name without breaking a word.
int WidestWord(CDC* dc, const CString& name)
{
    int widest = 0;
    // The start may equal the length, which measures an empty last word and ends the loop. "ab cd"
    // is measured from 0 to 2 and from 3 to 5, then the start becomes 6.
    for (int start = 0; start <= name.GetLength();) {
        int end = name.Find(' ', start);
        if (end < 0)
            end = name.GetLength();
        widest = std::max(widest, static_cast<int>(dc->GetTextExtent(name.Mid(start, end - start)).cx));
        start = end + 1;
    }
    return widest;
}

// Where a tile puts its picture and its name.
struct TileLayout {
    Gdiplus::RectF picture;
    Gdiplus::RectF name;
    int bandLines = 0; // 0: the name beside the picture, else lines under it
};

// A tile: its picture at the left, at most its own size, and the name in
// the room beside it. Where that room cannot hold the name's widest word,
// the name goes into a band across the cell's foot (two lines when the
// name is wider than the cell and the picture keeps half the cell) and the
// picture shrinks to the room above it, centred.
TileLayout LayOutTile(CDC* dc, const Gdiplus::RectF& cell, Gdiplus::Image& image, const CString& name)
{
    const float w = static_cast<float>(image.GetWidth()), h = static_cast<float>(image.GetHeight());
    TileLayout tile;
    // Leaves 3 pixels above and below the picture and does not enlarge it. In a cell 60 high, a
    // 100 by 80 picture gets side 54 and width 54 * 100 / 80 = 67.5.
    const float side = std::min(cell.Height - 6, h);
    const float width = h > 0 ? side * w / h : side;
    tile.picture = Gdiplus::RectF(std::floor(cell.X + 6), std::floor(cell.Y + (cell.Height - side) / 2), width, side);
    tile.name.X = tile.picture.X + tile.picture.Width + 4;
    tile.name.Y = cell.Y;
    tile.name.Width = std::max(0.0f, cell.X + cell.Width - tile.name.X - 4);
    tile.name.Height = cell.Height;
    // With bandLines still 0 the caller keeps its usual text format for the name beside the
    // picture.
    if (name.IsEmpty() || WidestWord(dc, name) <= tile.name.Width)
        return tile;
    TEXTMETRICA metrics{};
    dc->GetTextMetrics(&metrics);
    const float line = static_cast<float>(metrics.tmHeight);
    // With lines of 16, a cell 80 high leaves 80 - 32 - 6 = 42, at least its half of 40, so two
    // lines are allowed; a cell 72 high leaves 34, less than 36, and gets one.
    const bool twoLines = name.Find(' ') >= 0 && dc->GetTextExtent(name).cx > cell.Width - 4 &&
                          cell.Height - 2 * line - 6 >= cell.Height / 2;
    tile.bandLines = twoLines ? 2 : 1;
    tile.name = Gdiplus::RectF(cell.X + 2, cell.Y + cell.Height - line * tile.bandLines - 2, cell.Width - 4,
                               line * tile.bandLines);
    const float room = std::max(0.0f, tile.name.Y - cell.Y - 4);
    // The smallest ratio wins and 1 is the ceiling, so the picture fits both ways without growing.
    // In a cell 100 by 80 with two lines of 16 the room is 42, and a 100 by 84 picture is scaled
    // by min(1, 0.5, 0.92) = 0.5. An image without a size gets 0, which avoids dividing by it.
    const float scale = (w > 0 && h > 0) ? std::min({1.0f, room / h, (cell.Width - 8) / w}) : 0.0f;
    tile.picture = Gdiplus::RectF(std::floor(cell.X + (cell.Width - w * scale) / 2),
                                  std::floor(cell.Y + 2 + (room - h * scale) / 2), w * scale, h * scale);
    return tile;
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectDlgBase, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSelectDlgBase::CSelectDlgBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

const CStringArray* CSelectDlgBase::Names() const
{
    // A null result stands for "no names", so callers test it before use. The entries are untyped
    // pointers, and the first one must point to a CStringArray for the cast to hold.
    if (!m_pNameLists || m_pNameLists->GetSize() == 0)
        return nullptr;
    return static_cast<const CStringArray*>((*m_pNameLists)[0]);
}

Gdiplus::Image* CSelectDlgBase::ImageAt(int k) const
{
    // An index outside the list gives null, which DrawItems takes as an item without a picture.
    if (!m_pImages || k < 0 || k >= m_pImages->GetSize())
        return nullptr;
    return static_cast<Gdiplus::Image*>((*m_pImages)[k]);
}

void CSelectDlgBase::CountFromLists()
{
    const CStringArray* names = Names();
    // Names decide the count before pictures do: 10 names with 8 pictures give 10 items, the last
    // two without a picture. With neither list filled, m_nCount keeps its value.
    if (names && names->GetSize() > 0)
        m_nCount = static_cast<int>(names->GetSize());
    else if (m_pImages)
        m_nCount = static_cast<int>(m_pImages->GetSize());
}

BOOL CSelectDlgBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    CountFromLists();
    // An empty placement keeps the template's size, so the layout is also worked out explicitly at
    // the end.
    if (!m_rcPlacement.IsRectEmpty())
        MoveWindow(&m_rcPlacement, TRUE);
    m_arrTips.RemoveAll();
    // The lines serve as hints by position: entry 0 belongs to page button 0.
    if (CQorEditorApp* app = QorApp())
        ReadEncryptedTextLines(app->m_strProgramFolder + "\\Datas\\Tips\\pgctrltips.dat", "\r\n", m_arrTips);
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

void CSelectDlgBase::Layout(int width, int height)
{
    const int m = kMargin;
    // At least one column and one row, since both are divisors below.
    const int cols = std::max(1, m_nCols), rows = std::max(1, m_nRows);
    // The division drops the remainder, which stays free at the right. For width 400, 4 columns,
    // gap 2 and a button column of 20 it gives (400 - 18 - 15 - 20) / 4 = 86, so the grid runs
    // from 5 to 357 and the button column from 375 to 395.
    m_nCellWidth = (width - m_nGap * (cols + 5) - 3 * m - m_nButtonColumnWidth) / cols;
    m_nCellHeight = (height - m_nGap * (rows + 1) - 2 * m) / rows;
    m_rcGrid.left = m;
    m_rcGrid.top = m;
    m_rcGrid.right = m_rcGrid.left + (m_nCellWidth + m_nGap) * cols;
    m_rcGrid.bottom = m_rcGrid.top + (m_nCellHeight + m_nGap) * rows;
    // Rebuilt row by row, so with 4 columns cell 5 is the second cell of the second row. Painting
    // and hit tests share this order.
    m_arrCells.RemoveAll();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m_arrCells.Add(Gdiplus::RectF(static_cast<float>(m_rcGrid.left + (m_nCellWidth + m_nGap) * c),
                                          static_cast<float>(m_rcGrid.top + (m_nCellHeight + m_nGap) * r),
                                          static_cast<float>(m_nCellWidth), static_cast<float>(m_nCellHeight)));
    m_rcButtonColumn.right = width - m;
    m_rcButtonColumn.left = m_rcButtonColumn.right - m_nButtonColumnWidth;
    m_rcButtonColumn.top = m_rcGrid.top;
    m_rcButtonColumn.bottom = m_rcGrid.bottom;
    // Buttons are 15 pixels square and start 25 apart: a grid with top 5 and height 288 puts them
    // at 109, 134, 159 and 184.
    const int y0 = m_rcGrid.top + (m_rcGrid.Height() - 20 * 4) / 2;
    for (int i = 0; i < 4; ++i)
        m_rcPageButtons[i].SetRect(m_rcButtonColumn.left, y0 + 25 * i, m_rcButtonColumn.left + 15, y0 + 25 * i + 15);
}

CRect CSelectDlgBase::CellRect(int i) const
{
    // An index without a cell gives an empty rectangle, which contains no point, so hit tests on
    // it simply fail.
    if (i < 0 || i >= m_arrCells.GetSize())
        return CRect();
    return CRect(WholePixels(m_arrCells[i]));
}

void CSelectDlgBase::OnSize(UINT, int cx, int cy)
{
    Default();
    Layout(cx, cy);
    // The ground's gradient spans the whole client area, so a new size changes more than the
    // cells.
    Invalidate(TRUE);
}

void CSelectDlgBase::RedrawItems() { InvalidateRect(&m_rcGrid, TRUE); }

void CSelectDlgBase::GoPage(int how)
{
    // Without items there would be 0 pages, and the clamp below would get an upper bound of -1
    // under its lower bound of 0.
    if (m_nCount <= 0)
        return;
    const int n = std::max(1, PageSize());
    // A partly filled page counts as one: 25 items at 12 per page make 2 + 1 = 3 pages.
    const int pages = m_nCount / n + (m_nCount % n ? 1 : 0);
    switch (how) {
    case 0: m_nPage = 0; break;
    case 1: m_nPage -= 1; break;
    case 2: m_nPage += 1; break;
    case 3: m_nPage = pages - 1; break;
    default: break;
    }
    // Stops "previous" on the first page and "next" on the last; any other request just brings the
    // page back into range.
    m_nPage = std::clamp(m_nPage, 0, pages - 1);
    const int first = m_nPage * n;
    // m_nFirst must stay the page times the page size, because painting counts from m_nFirst and a
    // press from m_nPage. The window test lets the page be set before the window exists.
    if (first != m_nFirst) {
        m_nFirst = first;
        if (GetSafeHwnd())
            RedrawItems();
    }
}

void CSelectDlgBase::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    {
        // The block ends this Graphics before DrawItems opens its own on the same device context.
        Gdiplus::Graphics g(dc.GetSafeHdc());
        Gdiplus::LinearGradientBrush back(Gdiplus::Point(client.left, client.top),
                                          Gdiplus::Point(client.right, client.bottom), m_clrBack1, m_clrBack2);
        g.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());
    }
    DrawItems(&dc);
    DrawPageButtons(&dc);
}

UINT CSelectDlgBase::NameFormat() const
{
    // A name wider than its cell ends in "..." rather than being cut.
    return (m_nMode == 1 ? DT_VCENTER : DT_CENTER | DT_VCENTER) | DT_END_ELLIPSIS;
}

bool CSelectDlgBase::ShowsPictures() const
{
    // The name list (mode 1) shows names alone; the tiles (mode 4) always
    // have pictures; the grids show the pictures their owner hands in.
    return m_nMode == 4 || (m_nMode != 1 && m_pImages);
}

// The base picker fills the whole picture room; a derived one may return a smaller rectangle
// inside it.
Gdiplus::RectF CSelectDlgBase::PictureRect(const Gdiplus::RectF& p) const { return p; }

void CSelectDlgBase::DrawItems(CDC* dc)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_clrText);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    // The selection's light green, darkened where the names' colour (a light
    // one such as cream) would not read on it.
    const COLORREF selected = textcheck::ReadableGround(RGB(144, 238, 144), m_clrText);
    const Gdiplus::Color odd = AlternateCells() ? OddCellColour(m_clrCell) : m_clrCell,
                         selection(255, GetRValue(selected), GetGValue(selected), GetBValue(selected));
    const CStringArray* names = Names();
    // The smaller number bounds the loop, so a page size larger than the laid-out grid does not
    // index past m_arrCells.
    const int n = std::min<int>(PageSize(), static_cast<int>(m_arrCells.GetSize()));
    for (int i = 0; i < n; ++i) {
        // p: the picture rectangle, t: the name rectangle.
        const Gdiplus::RectF cell = m_arrCells[i];
        Gdiplus::RectF p = cell, t = cell;
        // In a 200 by 100 cell, mode 0 keeps 15 pixels back and gets a picture room of about 113
        // by 85, moved right by about 43; mode -1 gets about 133 by 100, moved right by about 33.
        if (Reshapes(cell) && (m_nMode == -1 || m_nMode == 0)) {
            if (m_nMode == 0) {
                if (NameBand())
                    t.Y = cell.Y + cell.Height - 15;
                p.Height = cell.Height - 15;
            }
            p.Width = p.Height * 4 / 3;
            p.X += (cell.Width - p.Width) / 2;
        }
        FillCell(g, i % 2 == 0 ? m_clrCell : odd, cell);
        const int k = m_nFirst + i;
        // The ground is already filled, so a short last page still shows its full grid: with 25
        // items at 12 per page, item 24 is drawn and eleven cells stay plain.
        if (k >= m_nCount)
            continue;
        // Painted over the ground but under the picture and name, which both stay visible.
        if (k == m_nSelected)
            FillCell(g, selection, cell);
        Gdiplus::Image* image = ImageAt(k);
        const CString name = names && k < names->GetSize() ? (*names)[k] : CString();
        UINT format = NameFormat();
        if (image && m_nMode == 4) {
            const TileLayout tile = LayOutTile(dc, cell, *image, name);
            p = tile.picture;
            t = tile.name;
            // The format has to match the room LayOutTile made: one centred line, or two with
            // breaks between words. A name beside its picture keeps NameFormat's choice.
            if (tile.bandLines == 1)
                format = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
            else if (tile.bandLines == 2)
                format = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS;
            g.DrawImage(image, p);
        } else if (image) {
            p.Y += 2;
            g.DrawImage(image, PictureRect(p));
        } else if (ShowsPictures()) {
            textcheck::RecordPictureMissing(textcheck::WindowFor(GetSafeHwnd()),
                                            name.IsEmpty() ? std::to_string(k) : std::string(name.GetString()),
                                            WholePixels(cell));
        }
        // A name list shorter than the count is not read past its end. The
        // name stays inside its room, so the next cell never paints over it.
        if (names && k < names->GetSize()) {
            RECT text = WholePixels(t);
            dc->DrawText(name, &text, format);
        }
    }
}

void CSelectDlgBase::DrawPageButtons(CDC* dc)
{
    // The order matches GoPage's requests: first, previous, next, last. A smaller m_nPageButtons
    // drops buttons from the end.
    for (int i = 0; i < 4 && i < m_nPageButtons; ++i) {
        const CRect& b = m_rcPageButtons[i];
        const COLORREF colour = b.PtInRect(m_ptHover) ? m_clrButtonHot : m_clrButton;
        CRect shape = b;
        switch (i) {
        case 0: {
            DrawShape(dc, colour, colour, 6, &shape);
            CRect bar(b.left + 3, b.top, b.right - 3, b.top + 4);
            DrawShape(dc, colour, colour, 0, &bar);
            break;
        }
        case 1: DrawShape(dc, colour, colour, 6, &shape); break;
        case 2: DrawShape(dc, colour, colour, 7, &shape); break;
        default: {
            // The shape gives up its lowest 4 pixels to the bar: of a button 15 high, 11 go to the
            // shape and 4 to the bar.
            shape.bottom -= 4;
            DrawShape(dc, colour, colour, 7, &shape);
            CRect bar(b.left + 3, shape.bottom, b.right - 3, shape.bottom + 4);
            DrawShape(dc, colour, colour, 0, &bar);
            break;
        }
        }
    }
}

bool CSelectDlgBase::SelectedCellHolds(CPoint point) const
{
    const int n = PageSize();
    if (m_nSelected < 0 || n <= 0)
        return false;
    // The remainder turns the item into its place on the page: item 14 at 12 per page is in cell
    // 2. The test above keeps a page size of 0 from being divided by.
    return CellRect(m_nSelected % n).PtInRect(point) != FALSE;
}

void CSelectDlgBase::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        // Only while the picker holds the capture.
        ReleaseCapture();
        // A press outside dismisses the picker and leaves the selection as it was.
        ShowWindow(SW_HIDE);
        EnableWindow(FALSE);
        return;
    }
    const int n = PageSize();
    for (int i = 0; i < n && i < m_arrCells.GetSize(); ++i) {
        const CRect cell = CellRect(i);
        if (!cell.PtInRect(point))
            continue;
        m_nSelected = m_nPage * n + i;
        // The cell hit last is repainted too, with 5 pixels around it, or it would keep its
        // selection colour. The rectangle is empty until the first hit.
        if (!m_rcLastHit.IsRectEmpty()) {
            CRect old = m_rcLastHit;
            old.InflateRect(5, 5);
            InvalidateRect(&old, TRUE);
        }
        InvalidateRect(&cell, TRUE);
        m_rcLastHit = cell;
        // Comes after the selection is stored, so a receiver that reads m_nSelected during the
        // call finds the new item.
        NotifyItemClick();
        break;
    }
}

void CSelectDlgBase::OnLButtonUp(UINT, CPoint point)
{
    // Paging happens on release, and the button's index is itself the request GoPage expects.
    for (int i = 0; i < 4 && i < m_nPageButtons; ++i)
        if (m_rcPageButtons[i].PtInRect(point)) {
            GoPage(i);
            break;
        }
    // The press chose the cell, so letting go over a different one makes no click. m_ptClick is
    // set first for the callback to read.
    if (SelectedCellHolds(point) && m_pfnClick) {
        m_ptClick = point;
        m_pfnClick(m_pUserData);
    }
}

void CSelectDlgBase::OnLButtonDblClk(UINT, CPoint point)
{
    // Windows sends down, up, double click, up, so the click callback runs both before and after
    // this one.
    if (SelectedCellHolds(point) && m_pfnDblClick) {
        m_ptClick = point;
        m_pfnDblClick(m_pUserData);
    }
}

void CSelectDlgBase::OnRButtonUp(UINT, CPoint point)
{
    // A right click does not select; it counts only on the cell that a left press has already
    // selected.
    if (SelectedCellHolds(point) && m_pfnRClick) {
        m_ptClick = point;
        m_pfnRClick(m_pUserData);
    }
}

void CSelectDlgBase::ShowButtonHint(int button)
{
    CQorEditorApp* app = QorApp();
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd())
        return;
    const CRect& b = m_rcPageButtons[button];
    CPoint at = m_nTipPlacement == 2 ? CPoint(b.right + 2, b.bottom) : CPoint(b.left, b.bottom + 1);
    // The hint is a window of its own and is placed in screen coordinates.
    ClientToScreen(&at);
    app->m_dlgHelpTip.SetTipText(button < m_arrTips.GetSize() ? m_arrTips[button] : CString());
    app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
}

void CSelectDlgBase::RepaintChangedButtons(CPoint a, CPoint b)
{
    for (int i = 0; i < 4 && i < m_nPageButtons; ++i) {
        const CRect& r = m_rcPageButtons[i];
        // Only a button that holds exactly one of the two points changes colour, so moving about
        // inside a button repaints nothing.
        if (r.PtInRect(a) != r.PtInRect(b))
            InvalidateRect(&r, TRUE);
    }
}

void CSelectDlgBase::OnMouseMove(UINT, CPoint point)
{
    const CPoint before = m_ptHover;
    m_ptHover = point;
    for (int i = 0; i < 4 && i < m_nPageButtons; ++i) {
        const CRect& r = m_rcPageButtons[i];
        const bool now = r.PtInRect(point) != FALSE;
        // Once the pointer leaves the window no more moves arrive, so a timer watches for that; -1
        // means it is not running and keeps it from being started again on each move.
        if (now && m_nHoverTimer == -1)
            m_nHoverTimer = static_cast<int>(SetTimer(kSelectHoverTimer, 80, nullptr));
        // Shown on entering a button, not on each move inside it.
        if (now && !r.PtInRect(before))
            ShowButtonHint(i);
    }
    RepaintChangedButtons(before, point);
}

void CSelectDlgBase::OnTimer(UINT_PTR id)
{
    if (id != kSelectHoverTimer) {
        Default();
        return;
    }
    // Asks for the real pointer position, which may lie outside the window.
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    const CPoint before = m_ptHover;
    m_ptHover = now;
    RepaintChangedButtons(before, now);
    bool wasIn = false;
    for (int i = 0; i < 4 && i < m_nPageButtons; ++i)
        wasIn = wasIn || m_rcPageButtons[i].PtInRect(before);
    // The earlier position is tested, so the tick that notices the pointer leaving repaints the
    // button, and the next one stops the timer.
    if (!wasIn) {
        KillTimer(kSelectHoverTimer);
        m_nHoverTimer = -1;
    }
}

// ---- CSelectDlg ----

CSelectDlg::CSelectDlg(CWnd* parent) : CSelectDlgBase(IDD_SELECT, parent) {}

Gdiplus::RectF CSelectDlg::PictureRect(const Gdiplus::RectF& p) const
{
    if (m_nThumbWidth <= 0 || m_nThumbHeight <= 0)
        return p;
    // Centres the fixed thumbnail size: 96 by 72 in a room of 120 by 90 is moved by 12 and 9. A
    // size not set leaves the picture the whole room.
    return Gdiplus::RectF(p.X + (p.Width - m_nThumbWidth) / 2, p.Y + (p.Height - m_nThumbHeight) / 2,
                          static_cast<float>(m_nThumbWidth), static_cast<float>(m_nThumbHeight));
}

void CSelectDlg::NotifyItemClick()
{
    // The message carries no index, and SendMessage returns after the parent has handled it, so
    // the parent can read the selection meanwhile.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_PICKER_ITEMCLICK, 0, 0);
}

// ---- CSelectDlg_Modal ----

CSelectDlg_Modal::CSelectDlg_Modal(CWnd* parent) : CSelectDlgBase(IDD_SELECT_MODAL, parent) {}

void CSelectDlg_Modal::CountFromLists()
{
    const CStringArray* names = Names();
    // Pictures do not count here: without names, m_nCount stays as it was set.
    if (names && names->GetSize() > 0)
        m_nCount = static_cast<int>(names->GetSize());
}

void CSelectDlg_Modal::NotifyItemClick()
{
    // Goes to a window handle of its own instead of the parent; while that is null, nobody is
    // told.
    if (m_hNotifyWnd)
        ::SendMessageA(m_hNotifyWnd, WM_PICKER_ITEMCLICK, 0, 0);
}

UINT CSelectDlg_Modal::NameFormat() const
{
    // Tiles break their names between words, within their room.
    return m_nMode == 4 ? DT_WORDBREAK | DT_END_ELLIPSIS : CSelectDlgBase::NameFormat();
}
