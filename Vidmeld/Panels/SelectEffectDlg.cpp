// The effect gallery of the zoom-and-pan page.
#include "Vidmeld/Panels/SelectEffectDlg.h"

#include "Platform/Gdi/TextCheck.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Panels/ZoomNPanDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/SearchParamDlg.h"
#include "Vidmeld/res/resource.h"

namespace {

// The timer's id, not its period. m_nHoverTimer holds it while the timer runs and is negative
// otherwise.
constexpr UINT_PTR kSelectEffectHoverTimer = 200;

} // namespace

BEGIN_MESSAGE_MAP(CSelectEffectDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSelectEffectDlg::CSelectEffectDlg(CWnd* parent) : CDialog(IDD_SELECTEFFECT, parent) {}

BOOL CSelectEffectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The names are counted once, here, so the list must be set and filled before the window is
    // created.
    m_nCount = m_pNames ? static_cast<int>(m_pNames->GetSize()) : 0;
    const CString folder = QorApp() ? QorApp()->m_strProgramFolder : CString();
    m_tips.RemoveAll();
    // The first four lines are used as tips for the page buttons, in button order.
    ReadEncryptedTextLines(folder + "\\Datas\\Tips\\pgctrltips.dat", "\r\n", m_tips);
    LayoutCells();
    return TRUE;
}

// Places everything from the client's top left corner using the gap and cell sizes alone. m_rcGrid
// starts as the client rectangle and is then cut down to the grid. Cells are stored row by row,
// and a cell's index plus m_nFirst gives its effect.
void CSelectEffectDlg::LayoutCells()
{
    const int G = m_nGap, W = m_nCellWidth, H = m_nCellHeight;
    m_cells.clear();
    GetClientRect(&m_rcGrid);
    // One cell width plus a gap stays free on the left. With a gap of 10 and cells 80 wide, the
    // columns start at 90, 180, 270 and so on.
    m_rcGrid.left += G + W;
    m_rcGrid.top += G;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            m_cells.emplace_back(static_cast<float>(m_rcGrid.left + (W + G) * c),
                                 static_cast<float>(m_rcGrid.top + (H + G) * r), static_cast<float>(W),
                                 static_cast<float>(H));
    m_rcGrid.right = m_rcGrid.left + (W + G) * m_nCols;
    m_rcGrid.bottom = m_rcGrid.top + (H + G) * m_nRows;
    m_rcSide = CRect(m_rcGrid.right + G, m_rcGrid.top, m_rcGrid.right + 4 * G, m_rcGrid.bottom);
    // Buttons are squares of two gaps, one gap apart. With a gap of 10 they start 10, 40, 70 and
    // 100 below the grid's top.
    const int B = 2 * G;
    for (int i = 0; i < 4; ++i) {
        const int top = m_rcGrid.top + G + (B + G) * i;
        m_rcPageButtons[i] = CRect(m_rcSide.left, top, m_rcSide.left + B, top + B);
    }
    // The search button stands one button height lower than a fifth page button would: 150 below
    // the grid's top for a gap of 10.
    const int top = m_rcGrid.top + G + (B + G) * 4 + B;
    m_rcSearch = CRect(m_rcSide.left, top, m_rcSide.left + B, top + B);
}

// The index must be that of an existing cell, as it is not checked. LayoutCells stores whole
// numbers, so the casts lose nothing.
CRect CSelectEffectDlg::CellRect(int i) const
{
    const Gdiplus::RectF& c = m_cells[static_cast<size_t>(i)];
    return CRect(static_cast<int>(c.X), static_cast<int>(c.Y), static_cast<int>(c.X + c.Width),
                 static_cast<int>(c.Y + c.Height));
}

void CSelectEffectDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // The cells do not depend on the window's size, so m_rcSelection still fits its cell after
    // this.
    LayoutCells();
    Invalidate();
}

void CSelectEffectDlg::GoToPage(int move)
{
    // With no effects the last page would work out as -1, and the clamp below would choose it.
    if (m_nCount <= 0)
        return;
    const int n = PageSize();
    // Rounds up to whole pages, then makes the count an index: at 12 a page, 25 effects give 36 /
    // 12 - 1 = 2 and 24 give 35 / 12 - 1 = 1.
    const int last = (m_nCount + n - 1) / n - 1;
    int page = m_nPage;
    switch (move) {
    case 0: page = 0; break;
    case 1: page = m_nPage - 1; break;
    case 2: page = m_nPage + 1; break;
    default: page = last; break;
    }
    // Stepping back from the first page or on from the last stays where it is; the grid is then
    // not redrawn.
    m_nPage = page < 0 ? 0 : (page > last ? last : page);
    const int first = n * m_nPage;
    if (first != m_nFirst) {
        m_nFirst = first;
        InvalidateRect(&m_rcGrid, TRUE);
    }
}

void CSelectEffectDlg::OnPaint()
{
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 255));
    CFont* oldFont = dc.SelectObject(GetFont());
    for (size_t i = 0; i < m_cells.size(); ++i) {
        CRect cell = CellRect(static_cast<int>(i));
        CRect box = cell;
        DrawShape(&dc, RGB(255, 255, 255), RGB(255, 255, 255), 0, &box);
        // Cells past the last effect keep their white box but get no picture or name.
        const int n = m_nFirst + static_cast<int>(i);
        if (n >= m_nCount)
            continue;
        Gdiplus::Image* thumb = nullptr;
        if (m_pThumbnails) {
            if (n < static_cast<int>(m_pThumbnails->size()))
                thumb = (*m_pThumbnails)[static_cast<size_t>(n)].get();
            // Entry 18 is the fallback picture for an effect that has no thumbnail of its own.
            if (!thumb && m_pThumbnails->size() > 18)
                thumb = (*m_pThumbnails)[18].get();
        }
        if (thumb) {
            Gdiplus::Graphics graphics(dc.GetSafeHdc());
            graphics.DrawImage(thumb, cell.left, cell.top, cell.Width(), cell.Height());
        } else {
            // A blank tile where an effect's thumbnail belongs.
            textcheck::RecordPictureMissing(textcheck::WindowFor(GetSafeHwnd()), (*m_pNames)[n].GetString(), cell);
        }
        // Drawn after the thumbnail, so that the name lies over its bottom edge.
        dc.DrawText((*m_pNames)[n], &cell, DT_BOTTOM | DT_CENTER | DT_SINGLELINE);
    }
    dc.SelectObject(oldFont);
    DrawPageButtons(&dc);
    {
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        if (m_rcSearch.PtInRect(m_ptLast)) {
            // The gradient reaches one pixel past both edges, because a GDI+ linear brush repeats
            // at its end points and could show a stray line there.
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(m_rcSearch.left, m_rcSearch.top - 1),
                                               Gdiplus::Point(m_rcSearch.left, m_rcSearch.bottom + 1),
                                               Gdiplus::Color(255, 40, 40, 40), Gdiplus::Color(255, 166, 166, 166));
            graphics.FillRectangle(&brush, m_rcSearch.left, m_rcSearch.top, m_rcSearch.Width(), m_rcSearch.Height());
        }
        // The magnifier: a ring and its handle.
        Gdiplus::Pen pen(Gdiplus::Color(255, 246, 246, 246), 2.0f);
        // On a button 20 wide the ring is 12 across, from 2 to 14, and the handle runs from the
        // corner of the ring's box at 14 to 18.
        const int d = m_rcSearch.Width() * 3 / 5;
        graphics.DrawEllipse(&pen, m_rcSearch.left + 2, m_rcSearch.top + 2, d, d);
        graphics.DrawLine(&pen, m_rcSearch.left + 2 + d, m_rcSearch.top + 2 + d, m_rcSearch.right - 2,
                          m_rcSearch.bottom - 2);
        // The frame comes last, over cells and names. Its 6 pixel pen is centred on the cell's
        // edge, so 3 pixels fall outside the cell.
        if (!m_rcSelection.IsRectEmpty()) {
            Gdiplus::Pen green(Gdiplus::Color(255, 0, 255, 0), 6.0f);
            graphics.DrawRectangle(&green, m_rcSelection.left, m_rcSelection.top, m_rcSelection.Width(),
                                   m_rcSelection.Height());
        }
    }
}

void CSelectEffectDlg::DrawPageButtons(CDC* dc) const
{
    for (int i = 0; i < 4; ++i) {
        const CRect& b = m_rcPageButtons[i];
        const COLORREF colour = b.PtInRect(m_ptLast) ? RGB(200, 200, 200) : RGB(246, 246, 246);
        CRect box = b;
        // The last button's shape is shortened by 4 pixels to leave room for the bar drawn under
        // it; the first button has its bar at the top.
        if (i == 3)
            box.bottom -= 4;
        DrawShape(dc, colour, colour, i < 2 ? 6 : 7, &box);
        if (i == 0)
            dc->FillSolidRect(b.left + 3, b.top, b.Width() - 3, 4, colour);
        if (i == 3)
            dc->FillSolidRect(b.left + 3, b.bottom - 4, b.Width() - 3, 4, colour);
    }
}

void CSelectEffectDlg::OnLButtonUp(UINT flags, CPoint point)
{
    const int n = PageSize();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const CRect cell = CellRect(static_cast<int>(i));
        if (!cell.PtInRect(point))
            continue;
        // An empty cell can be selected too, so this index may lie past the last effect;
        // OnLButtonDblClk checks it before use.
        m_nSelected = m_nPage * n + static_cast<int>(i);
        if (!m_rcSelection.IsRectEmpty()) {
            CRect old = m_rcSelection;
            // The frame reaches 3 pixels beyond the cell, so growing the area by 4 clears it
            // fully.
            old.InflateRect(4, 4);
            InvalidateRect(&old, TRUE);
        }
        m_rcSelection = cell;
        CRect fresh = cell;
        fresh.InflateRect(4, 4);
        InvalidateRect(&fresh, TRUE);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (m_rcPageButtons[i].PtInRect(point)) {
            // The button's index is the move GoToPage expects: 0 first, 1 previous, 2 next, 3
            // last.
            GoToPage(i);
            return;
        }
    if (m_rcSearch.PtInRect(point) && m_pNames) {
        CSearchParamDlg search(this);
        if (search.DoModal() != IDOK)
            return;
        // The second search, with the flag off, runs only if the first finds nothing.
        int k = FindStringInArray(*m_pNames, search.m_strSearch, TRUE);
        if (k < 0)
            k = FindStringInArray(*m_pNames, search.m_strSearch, FALSE);
        // The list may have grown since it was counted, so a hit beyond the count is ignored.
        if (k < 0 || k >= m_nCount)
            return;
        m_nSelected = k;
        // At 12 a page, effect 25 is on page 2, which starts at 24, in cell 1. m_nPage and
        // m_nFirst must change together: painting uses the one, clicks the other.
        m_nPage = k / n;
        m_nFirst = n * m_nPage;
        m_rcSelection = CellRect(k % n);
        Invalidate();
    }
    CDialog::OnLButtonUp(flags, point);
}

void CSelectEffectDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int n = PageSize();
    // The first click's button-up has already set m_nSelected. The effect is added only if it
    // exists, is on the page shown and lies under the pointer.
    if (m_nSelected >= 0 && m_nSelected < m_nCount && !m_cells.empty() && CellRect(m_nSelected % n).PtInRect(point) &&
        m_nSelected / n == m_nPage && m_pOwner) {
        // An effect without an entry in the identifier list is passed on with an empty one.
        const CString identifier =
            m_pIdentifiers && m_nSelected < m_pIdentifiers->GetSize() ? (*m_pIdentifiers)[m_nSelected] : CString();
        m_pOwner->AddEffect(m_nSelected, identifier);
    }
    CDialog::OnLButtonDblClk(flags, point);
}

void CSelectEffectDlg::ShowTipAt(const CRect& button, const CString& tip)
{
    CQorEditorApp* app = QorApp();
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd())
        return;
    // Placement 2 puts the tip to the right of the button, any other value just below it. The
    // point is in client coordinates until the next line converts it for the tip window.
    CPoint at = m_nTipPlacement == 2 ? CPoint(button.right + 2, button.bottom) : CPoint(button.left, button.bottom + 1);
    ClientToScreen(&at);
    app->m_dlgHelpTip.SetTipText(tip);
    app->m_dlgHelpTip.ShowAt(at.x, at.y, 2000);
}

void CSelectEffectDlg::OnMouseMove(UINT flags, CPoint point)
{
    const CPoint last = m_ptLast;
    m_ptLast = point;
    bool overButton = false;
    for (int i = 0; i < 5; ++i) {
        const CRect& b = i < 4 ? m_rcPageButtons[i] : m_rcSearch;
        const bool was = b.PtInRect(last) != FALSE, now = b.PtInRect(point) != FALSE;
        overButton = overButton || now;
        // Only a button whose border was crossed is redrawn, and its tip appears once on entry
        // rather than on each move.
        if (was == now)
            continue;
        InvalidateRect(&b, TRUE);
        if (now) {
            CString tip;
            if (i < 4)
                tip = i < m_tips.GetSize() ? m_tips[i] : CString();
            else
                tip.LoadString(IDS_SEARCH);
            ShowTipAt(b, tip);
        }
    }
    // No mouse move arrives once the pointer has left the window, so a button could stay
    // highlighted. While a button is hovered a timer checks every 80 milliseconds; the negative
    // test keeps it from being set again.
    if (overButton && m_nHoverTimer < 0) {
        SetTimer(kSelectEffectHoverTimer, 80, nullptr);
        m_nHoverTimer = static_cast<int>(kSelectEffectHoverTimer);
    }
    CDialog::OnMouseMove(flags, point);
}

void CSelectEffectDlg::OnTimer(UINT_PTR id)
{
    if (id != kSelectEffectHoverTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Asks for the real pointer position, which may by now be outside this window.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    bool overButton = false;
    for (int i = 0; i < 5; ++i) {
        const CRect& b = i < 4 ? m_rcPageButtons[i] : m_rcSearch;
        if (b.PtInRect(point) != b.PtInRect(m_ptLast))
            InvalidateRect(&b, TRUE);
        overButton = overButton || b.PtInRect(point);
    }
    // The paint takes its highlight from m_ptLast. Invalidating only queues the redraw, so storing
    // the point here is still in time.
    m_ptLast = point;
    if (!overButton) {
        KillTimer(kSelectEffectHoverTimer);
        // Marks the timer as stopped, so that the next hover can start it again.
        m_nHoverTimer = -1;
    }
}
