/*
 * Shows a shape library page by page as outlines in a grid, and ends with IDOK and the clicked
 * shape's index in m_nSelShape. The library is a set of parallel string columns: column 0 gives
 * the number of shapes and column 2 their path data. OnInitDialog works out the cell and button
 * rectangles once, and painting and mouse clicks both rely on them. m_nPage and m_nFirst say which
 * shapes the cells hold, and GoPage changes the two together.
 */
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"

#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/kvtTimeline/ProjectModel.h"
#include "Vidmeld/Effects/SvgManager.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CCallout_SelShapeDlg, CBaseSkinDlg)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CCallout_SelShapeDlg::CCallout_SelShapeDlg(CWnd* parent) : CBaseSkinDlg(IDD_CALLOUT_SELSHAPE, parent) {}

const CStringArray* CCallout_SelShapeDlg::Column(int index) const
{
    // No library and a column past the end both give null, which callers treat as an empty
    // library. A negative index is not tested for, so callers must pass 0 or more.
    if (!m_pShapeColumns || index >= m_pShapeColumns->GetSize())
        return nullptr;
    return static_cast<const CStringArray*>(m_pShapeColumns->GetAt(index));
}

int CCallout_SelShapeDlg::ShapeCount() const
{
    const CStringArray* ids = Column(0);
    return ids ? static_cast<int>(ids->GetSize()) : 0;
}

BOOL CCallout_SelShapeDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_CALLOUT_SELSHAPE);
    m_bShowBottomBand = FALSE;
    CBaseSkinDlg::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    // The grid keeps a gap from the caption as between its rows.
    const int left = client.left + kGap, top = client.top + CaptionHeight() + kGap;
    // Cleared so that opening the same dialog object again does not append a second set of cells.
    m_cells.clear();
    // Cells are added row by row, and this order is the shape order: cell i shows shape m_nFirst +
    // i, which OnPaint and OnLButtonUp both count on.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int x = left + (kCellWidth + kGap) * c, y = top + (kCellHeight + kGap) * r;
            m_cells.emplace_back(x, y, x + kCellWidth, y + kCellHeight);
        }
    // The grid's rectangle includes the gap after the last column and the last row.
    m_rcGrid = CRect(left, top, left + (kCellWidth + kGap) * kColumns, top + (kCellHeight + kGap) * kRows);
    m_rcNavigation = CRect(m_rcGrid.right + kGap, m_rcGrid.top, m_rcGrid.right + kGap + 3 * kGap, m_rcGrid.bottom);
    // Four buttons 20 high, spaced 30 apart, take 3 * 30 + 20 = 110 pixels, centred against the
    // grid. With a grid 410 high the first one starts 150 below its top.
    const int first = m_rcGrid.top + (m_rcGrid.Height() - (3 * 30 + 20)) / 2;
    for (int b = 0; b < 4; ++b)
        m_rcButtons[b] = CRect(m_rcNavigation.left, first + 30 * b, m_rcNavigation.left + 20, first + 30 * b + 20);
    // One gap right of the buttons' column and three below the grid. The
    // gallery opens centred over the window that asked for it (the screen
    // when none did), kept whole on the screen.
    const int width = m_rcNavigation.right + kGap, height = m_rcGrid.bottom + 3 * kGap;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    CRect over(0, 0, screenWidth, screenHeight);
    // Without a visible owner, `over` remains the whole screen.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER); owner && ::IsWindowVisible(owner))
        ::GetWindowRect(owner, &over);
    CPoint at(over.left + (over.Width() - width) / 2, over.top + (over.Height() - height) / 2);
    // The upper bound is applied first and 0 last, so a window larger than the screen starts at
    // its edge. With a screen 1024 wide and a window of 1100, -38 becomes -76 and then 0.
    at.x = std::max(0, std::min<int>(at.x, screenWidth - width));
    at.y = std::max(0, std::min<int>(at.y, screenHeight - height));
    MoveWindow(at.x, at.y, width, height);
    return TRUE;
}

// Splits a shape's entry at its tabs and drops pieces that are empty after trimming. For "A", two
// tabs and "B", the passes find "A", nothing and "B", so two pieces come back.
CStringArray CCallout_SelShapeDlg::PathPieces(const CString& entry)
{
    CStringArray pieces;
    int start = 0;
    // The last piece ends at the entry's length, which moves start one past it and ends the loop.
    // An empty entry takes one pass and adds nothing.
    while (start <= entry.GetLength()) {
        int end = entry.Find('\t', start);
        if (end < 0)
            end = entry.GetLength();
        const CString piece = TrimShapePathData(entry.Mid(start, end - start));
        if (!piece.IsEmpty())
            pieces.Add(piece);
        start = end + 1;
    }
    return pieces;
}

void CCallout_SelShapeDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    const COLORREF white = RGB(255, 255, 255), light = RGB(246, 246, 246);
    for (CRect cell : m_cells)
        DrawShape(&dc, white, white, 0, &cell);
    for (int b = 0; b < 4; ++b) {
        CRect arrow = m_rcButtons[b];
        DrawShape(&dc, light, light, b < 2 ? 6 : 7, &arrow);
        // The four-pixel bar sets the jumps to the first and last page apart from the single steps
        // of buttons 1 and 2.
        if (b == 0 || b == 3) {
            CRect bar = m_rcButtons[b];
            if (b == 0)
                bar.bottom = bar.top + 4;
            else
                bar.top = bar.bottom - 4;
            DrawShape(&dc, light, light, 0, &bar);
        }
    }
    const CStringArray* paths = Column(2);
    if (!paths)
        return;
    // Counted from the path column itself, so that GetAt stays in range. The last page may fill
    // just some of its cells, and a result of zero or less draws none.
    const int visible = std::min<int>(kPageSize, static_cast<int>(paths->GetSize()) - m_nFirst);
    // Black one-pixel outlines, unfilled.
    SvgShapeStyle style;
    style.fillOff = 1;
    for (int i = 0; i < visible && i < static_cast<int>(m_cells.size()); ++i) {
        const CRect& cell = m_cells[static_cast<size_t>(i)];
        const Gdiplus::RectF destination(static_cast<float>(cell.left), static_cast<float>(cell.top),
                                         static_cast<float>(cell.Width()), static_cast<float>(cell.Height()));
        // A shape may consist of several paths; they are all drawn into the same cell rectangle.
        const CStringArray pieces = PathPieces(paths->GetAt(m_nFirst + i));
        for (INT_PTR k = 0; k < pieces.GetSize(); ++k)
            DrawSvgShape(&dc, destination, nullptr, 0, pieces[k], style, nullptr, nullptr);
    }
}

void CCallout_SelShapeDlg::GoPage(int button)
{
    const int n = ShapeCount();
    // Rounds up, so one shape more than kPageSize makes two pages.
    const int pages = (n + kPageSize - 1) / kPageSize;
    int page = m_nPage;
    switch (button) {
    case 0: page = 0; break;
    case 1: page = m_nPage - 1; break;
    case 2: page = m_nPage + 1; break;
    default: page = pages - 1; break;
    }
    // Stepping back from page 0 gives -1, which is held to 0. An empty library has no pages, and
    // the inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    page = std::clamp(page, 0, std::max(0, pages - 1));
    if (page == m_nPage)
        return;
    m_nPage = page;
    m_nFirst = page * kPageSize;
    // The buttons look the same on each page, so the grid alone is repainted. No erase is needed
    // for the old outlines, as OnPaint fills the cells white first.
    if (GetSafeHwnd())
        InvalidateRect(&m_rcGrid, FALSE);
}

void CCallout_SelShapeDlg::OnLButtonUp(UINT, CPoint point)
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i].PtInRect(point))
            continue;
        const int index = m_nPage * kPageSize + static_cast<int>(i);
        // A click on an unused cell of the last page is ignored and the gallery stays open.
        if (index < ShapeCount()) {
            m_nSelShape = index;
            EndDialog(IDOK);
        }
        return;
    }
    for (int b = 0; b < 4; ++b)
        if (m_rcButtons[b].PtInRect(point)) {
            GoPage(b);
            return;
        }
}
