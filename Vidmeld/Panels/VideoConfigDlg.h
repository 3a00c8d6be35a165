// The clip video settings dialog. Until it lands it is a stand-in that ends
// with IDCANCEL at once.
#pragma once

#include "Platform/Afx/AfxWin.h"

class CVideoConfigDlg {
public:
  explicit CVideoConfigDlg(CWnd *parent = nullptr) : m_pParent(parent) {}
  INT_PTR DoModal() { return IDCANCEL; }

  CWnd *m_pParent = nullptr;
  BOOL m_bSettingsFlag = FALSE;
};
