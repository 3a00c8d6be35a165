/*
 * Shows one of four child pages beside a column of tabs that it paints itself. Pages, names and
 * tab rectangles are parallel lists, and m_nCurrent indexes all three, so their order must agree.
 * OnInitDialog fills them, then lays out and shows the current page; a click on another tab
 * changes the index and swaps the visible page.
 */
#include "Vidmeld/Panels/PIPEffectDlg.h"

#include "Vidmeld/Panels/SettingsTabs.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CPIPEffectDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPIPEffectDlg::CPIPEffectDlg(CWnd* parent) : CDialog(IDD_PIPEFFECT, parent) {}

void CPIPEffectDlg::SetPanelMargins(int margin)
{
    // The first page only wraps a panel, so its margin goes to the panel inside it, while the
    // other three pages are panels themselves.
    for (CImageEffectConfigDlg* panel : {&m_pagePartsTransparent.m_panel, &m_pageShade, &m_pageBorder, &m_pageRotate})
        panel->m_nMargin = margin;
}

BOOL CPIPEffectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pagePartsTransparent.Create(IDD_PARTSTRANSPARENT, this);
    m_pages.push_back(&m_pagePartsTransparent);
    for (CImageEffectConfigDlg* panel : {&m_pageShade, &m_pageBorder, &m_pageRotate}) {
        panel->Create(IDD_IMAGEEFFECTCONFIG, this);
        m_pages.push_back(panel);
    }
    // These names must follow the order in which the pages were added, as a tab finds its name by
    // the page's index.
    for (UINT id : {IDS_PART_TRANSPARENT, IDS_SHADE, IDS_BORDER, IDS_ROTATE}) {
        CString name;
        name.LoadString(id);
        m_names.Add(name);
    }
    // Layout ignores any size message that comes before the pages exist, so it has to be run once
    // here.
    Layout();
    ShowCurrentPage();
    return TRUE;
}

void CPIPEffectDlg::ShowCurrentPage()
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const bool current = static_cast<int>(i) == m_nCurrent;
        m_pages[i]->ShowWindow(current ? SW_SHOW : SW_HIDE);
        // The hidden pages are disabled as well, so they take no input.
        m_pages[i]->EnableWindow(current);
    }
}

void CPIPEffectDlg::Layout()
{
    if (m_pages.empty())
        return;
    GetClientRect(&m_rcClient);
    m_rcTabs = CRect(5, 5, 150, m_rcClient.bottom - 5);
    m_rcTab.clear();
    // Tabs are 20 pixels high and 40 apart: tab 2 runs from 100 to 120.
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_rcTab.emplace_back(15, 20 + 40 * static_cast<int>(i), 135, 40 + 40 * static_cast<int>(i));
    const CRect page(150, m_rcClient.top, m_rcClient.right, m_rcClient.bottom);
    for (CWnd* window : m_pages)
        window->MoveWindow(&page);
}

void CPIPEffectDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CPIPEffectDlg::OnPaint()
{
    CPaintDC dc(this);
    {
        // The inner block ends the GDI+ object before plain GDI draws on the same device context.
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush back(Gdiplus::Color(255, 122, 122, 122));
        graphics.FillRectangle(&back, m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height());
        Gdiplus::SolidBrush column(Gdiplus::Color(255, 100, 100, 100));
        graphics.FillRectangle(&column, m_rcTabs.left, m_rcTabs.top, m_rcTabs.Width(), m_rcTabs.Height());
    }
    CFont* old = dc.SelectObject(GetFont());
    for (size_t i = 0; i < m_rcTab.size() && i < static_cast<size_t>(m_names.GetSize()); ++i)
        DrawSettingsTab(&dc, m_rcTab[i], m_names[static_cast<INT_PTR>(i)], static_cast<int>(i) == m_nCurrent);
    dc.SelectObject(old);
}

void CPIPEffectDlg::OnLButtonDown(UINT flags, CPoint point)
{
    for (size_t i = 0; i < m_rcTab.size(); ++i)
        if (m_rcTab[i].PtInRect(point) && static_cast<int>(i) != m_nCurrent) {
            m_nCurrent = static_cast<int>(i);
            // Only the tab column is redrawn here; the pages are windows of their own and paint
            // themselves when shown.
            InvalidateRect(&m_rcTabs, FALSE);
            ShowCurrentPage();
            break;
        }
    CDialog::OnLButtonDown(flags, point);
}
