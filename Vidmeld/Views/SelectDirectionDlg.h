// A 3 x 3 grid of small squares dropped below a button, for choosing one
// of nine positions (index = 3 x row + column).
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CSelectDirectionDlg : public CDialog {
public:
  explicit CSelectDirectionDlg(CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override {}

  CRect m_rcCells[9];
  BOOL m_bNoCentre = FALSE;
  int m_nSelected = 0;
  CRect m_rcPlace{0, 0, 100, 100}; // left and top: the screen position

protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC *) { return TRUE; }
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
