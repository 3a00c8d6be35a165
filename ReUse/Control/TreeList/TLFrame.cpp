/*
 * Runs a tree list, its header and two scroll bars inside one subclassed dialog control.
 * SubclassDlgItem leads to CreateChildren, which builds the header before the tree because the
 * header's text height decides where the tree starts. Afterwards OnSize fits the children to the
 * frame again, and OnNotify turns header events into sorting or a new horizontal offset. The
 * offset and the total column width live in m_tree, so frame and tree work on the same values.
 */
#include "ReUse/Control/TreeList/TLFrame.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CTLFrame, CWnd)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CTLFrame::~CTLFrame()
{
    // The children go while their objects are all still whole.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL CTLFrame::AttachToDlgItem(UINT id, CWnd* dialog, const CRect& rect)
{
    if (!SubclassDlgItem(id, dialog))
        return FALSE;
    m_tree.SetImageList(&m_imageList, m_treeImage[4]);
    // The move comes after the children exist, so the WM_SIZE it causes finds the tree and OnSize
    // fits everything to the new rectangle.
    MoveWindow(&rect, TRUE);
    return TRUE;
}

BOOL CTLFrame::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!CWnd::SubclassDlgItem(id, parent))
        return FALSE;
    CreateChildren();
    return TRUE;
}

ATOM CTLFrame::RegisterWndClass()
{
    // Keeps a successful registration for later calls; a failure leaves 0 here, so the next call
    // tries again.
    static ATOM atom = 0;
    if (atom)
        return atom;
    WNDCLASSA wc{};
    // Windows sends WM_LBUTTONDBLCLK only to classes with CS_DBLCLKS; without it OnLButtonDblClk
    // would not run.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = TLFRAME_CLASSNAME;
    atom = ::RegisterClassA(&wc);
    return atom;
}

void CTLFrame::CreateChildren()
{
    CRect frame;
    GetWindowRect(&frame);
    CHeaderCtrlCl& header = m_tree.m_wndHeader;
    const CRect headerRect(-1, -1, frame.Width(), -1);
    header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, headerRect, this, kHeaderId);

    // The header speaks in the dialog's font.
    LOGFONT logFont{};
    CWnd* dialog = GetParent();
    CFont* dialogFont = dialog ? dialog->GetFont() : nullptr;
    if (!dialogFont || !dialogFont->GetSafeHandle() || !dialogFont->GetLogFont(&logFont))
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    // The font lives in a member because a window does not own the font set on it: it has to last
    // as long as the header uses it.
    m_tree.m_headerFont.CreateFontIndirect(&logFont);
    header.SetFont(&m_tree.m_headerFont, TRUE);

    // One line of text plus 4 pixels, so a 13 pixel text height gives a 17 pixel header. The font
    // is selected first, or the extent would be that of the DC's default font.
    int headerHeight = 0;
    {
        CClientDC dc(&header);
        CFont* old = dc.SelectObject(&m_tree.m_headerFont);
        headerHeight = dc.GetTextExtent("A", 1).cy + 4;
        dc.SelectObject(old);
    }
    header.SetWindowPos(nullptr, 0, 0, headerRect.Width(), headerHeight, SWP_SHOWWINDOW);

    // Without the bitmap resource the header simply has no images.
    if (m_tree.m_imageList.Create(static_cast<UINT>(m_headerImage[0]), m_headerImage[1], m_headerImage[2],
                                  static_cast<COLORREF>(m_headerImage[3])))
        header.SetImageList(&m_tree.m_imageList);
    header.UpdateWindow();

    m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                  CRect(0, headerHeight, frame.Width() - 4, frame.Height() - ::GetSystemMetrics(SM_CYHSCROLL) - 4),
                  this, kTreeId);
    m_tree.ShowWindow(SW_SHOW);

    const DWORD barStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY | WS_GROUP;
    m_wndVertBar.Create("", barStyle, CRect(0, 0, 0, 0), this, kBarId);
    m_wndHorzBar.Create("", barStyle, CRect(0, 0, 0, 0), this, kBarId);
    m_wndVertBar.m_pDrivenWnd = &m_tree;
    m_wndHorzBar.m_pDrivenWnd = &m_tree;
    m_wndVertBar.ShowWindow(SW_SHOW);
    m_wndHorzBar.ShowWindow(SW_SHOW);

    PositionScrollBars(TRUE);
    SortAll(0, TRUE, m_tree.GetRootItem());
}

void CTLFrame::OnSize(UINT, int, int)
{
    Default();
    if (!m_tree.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CRect header;
    m_tree.m_wndHeader.GetWindowRect(&header);
    ScreenToClient(&header);
    // A header shifted left has a negative header.left, so subtracting it widens the header: with
    // a 300 pixel client and left at -50 it becomes 350 wide and still reaches the right edge.
    m_tree.m_wndHeader.SetWindowPos(nullptr, 0, 0, client.Width() - header.left, header.Height(), SWP_NOMOVE);
    m_tree.MoveWindow(client.left, header.bottom, client.right - kTreeMargin - client.left,
                      client.bottom - kTreeMargin - header.bottom, TRUE);
    PositionScrollBars(TRUE);
}

void CTLFrame::OnMove(int, int)
{
    Default();
    if (!m_tree.GetSafeHwnd())
        return;
    CRect client, header;
    GetClientRect(&client);
    m_tree.m_wndHeader.GetClientRect(&header);
    m_tree.m_wndHeader.SetWindowPos(nullptr, 0, 0, client.Width(), header.Height(), SWP_NOMOVE);
}

void CTLFrame::PositionScrollBars(BOOL fullHeight)
{
    CRect client;
    GetClientRect(&client);
    int border = 0;
    const DWORD style = GetStyle();
    if (style & WS_BORDER)
        border = ::GetSystemMetrics(SM_CYDLGFRAME);
    if (style & WS_THICKFRAME)
        ++border;
    client.OffsetRect(border, border);

    CRect header;
    m_tree.m_wndHeader.GetWindowRect(&header);
    ScreenToClient(&header);

    // In a borderless 300 x 200 client with a 20 pixel header this is (288, 20, 300, 200), and the
    // horizontal bar is (0, 188, 288, 200). The vertical bar thus owns the corner, unless
    // fullHeight is FALSE and it ends at 188.
    CRect vertical(client.right - kBarThickness, client.top + header.Height(), client.right, client.bottom);
    if (!fullHeight)
        vertical.bottom -= kBarThickness;
    const CRect horizontal(client.left - border, client.bottom - kBarThickness, client.right - kBarThickness,
                           client.bottom);
    m_wndVertBar.SetWindowPos(nullptr, vertical.left, vertical.top, vertical.Width(), vertical.Height(),
                              SWP_NOZORDER);
    m_wndHorzBar.SetWindowPos(nullptr, horizontal.left, horizontal.top, horizontal.Width(), horizontal.Height(),
                              SWP_NOZORDER);
    m_wndHorzBar.UpdateThumbPosition();
    m_wndVertBar.UpdateThumbPosition();
}

void CTLFrame::SortAll(int column, BOOL ascending, HTREEITEM item)
{
    for (; item; item = m_tree.GetNextSiblingItem(item)) {
        if (!m_tree.ItemHasChildren(item))
            continue;
        m_tree.SortItems(column, ascending, item);
        // The first child is read after the sort. Read before it, the item could have moved down
        // the list, and the sibling walk would miss those now ahead of it.
        SortAll(column, ascending, m_tree.GetChildItem(item));
    }
}

BOOL CTLFrame::HasVerticalRange() const
{
    int minPos = 0;
    int maxPos = 0;
    m_tree.GetScrollRange(SB_VERT, &minPos, &maxPos);
    return maxPos != 0;
}

int CTLFrame::RoundUpWidth(int total, int width)
{
    if (width <= 0)
        return total;
    // A total that is already a multiple still goes one step up: with width 12, both 96 and 100
    // give 108.
    return width * (total / width + 1);
}

BOOL CTLFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && wParam == kHeaderId && nm->code == HDN_ITEMCLICKA) {
        const int column = reinterpret_cast<const NMHEADERA*>(lParam)->iItem;
        // SortAll sorts only below the items it visits, so the top level needs this call of its
        // own, made before GetRootItem picks the first item.
        m_tree.SortItems(column, FALSE, nullptr);
        SortAll(column, FALSE, m_tree.GetRootItem());
        m_tree.UpdateWindow();
    } else if (nm && wParam == kHeaderId && nm->code == HDN_ITEMCHANGEDA) {
        OnColumnWidthChanged();
    } else if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_NOTIFY, wParam, lParam);
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

void CTLFrame::OnColumnWidthChanged()
{
    const int old = m_tree.m_nColumnsWidth;
    m_tree.RecalcColumnsWidth();
    const int total = m_tree.m_nColumnsWidth;
    CRect tree;
    m_tree.GetClientRect(&tree);
    // Narrowing keeps the columns ending at the tree's right edge.
    if (total < old && tree.Width() < total) {
        // The offset is negative here: columns shrinking from 500 to 450 in a 300 pixel tree give
        // -150, which puts their right end at 300.
        m_tree.m_nOffset = tree.Width() - total;
        m_tree.m_wndHeader.SetWindowPos(nullptr, m_tree.m_nOffset, 0, 0, 0, SWP_NOSIZE);
    }
    m_tree.Invalidate();
}

void CTLFrame::OnLButtonDblClk(UINT, CPoint)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    Default();
}
