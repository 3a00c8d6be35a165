// The clip audio settings dialog. Until it lands it is a stand-in that ends
// with IDCANCEL at once.
#pragma once

#include "Platform/Afx/AfxWin.h"

class CAudioEdit_NewDlg {
public:
  explicit CAudioEdit_NewDlg(CWnd *parent = nullptr) : m_pParent(parent) {}
  INT_PTR DoModal() { return IDCANCEL; }

  CWnd *m_pParent = nullptr;
};
