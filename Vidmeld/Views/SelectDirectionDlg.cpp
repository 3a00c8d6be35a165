/*
 * Shows a grid of nine cells at m_rcPlace and closes on the first left press, wherever it falls.
 * The mouse is captured from initialisation so that presses outside the grid can reach it too; one
 * that hits no cell returns IDOK with m_nSelected as it was.
 */
#include "Vidmeld/Views/SelectDirectionDlg.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CSelectDirectionDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSelectDirectionDlg::CSelectDirectionDlg(CWnd *parent)
    : CDialog(IDD_SELECTDIRECTION, parent) {}

BOOL CSelectDirectionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Cells of 20 at a pitch of 21 leave one-pixel lines of black between them; the last column ends
  // at 62, the window's width.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m_rcCells[3 * r + c].SetRect(21 * c, 21 * r, 21 * c + 20, 21 * r + 20);
  MoveWindow(m_rcPlace.left, m_rcPlace.top, 62, 62);
  SetCapture();
  return TRUE;
}

void CSelectDirectionDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  Gdiplus::Graphics g(dc.GetSafeHdc());
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0)),
      cell(Gdiplus::Color(255, 210, 204, 204)),
      chosen(Gdiplus::Color(255, 150, 180, 180));
  g.FillRectangle(&black, 0, 0, client.Width(), client.Height());
  for (int i = 0; i < 9; ++i) {
    if (i == 4 && m_bNoCentre)
      continue;
    const CRect &r = m_rcCells[i];
    g.FillRectangle(i == m_nSelected ? &chosen : &cell, r.left, r.top,
                    r.Width(), r.Height());
  }
}

void CSelectDirectionDlg::OnLButtonDown(UINT, CPoint point) {
  for (int i = 0; i < 9; ++i) {
    if (i == 4 && m_bNoCentre)
      continue;
    if (m_rcCells[i].PtInRect(point)) {
      m_nSelected = i;
      break;
    }
  }
  ReleaseCapture();
  EndDialog(IDOK);
}
