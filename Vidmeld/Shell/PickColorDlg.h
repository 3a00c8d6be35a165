// A colour dialog that nothing opens; it keeps its template.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CPickColorDlg : public CDialog {
public:
  explicit CPickColorDlg(CWnd *parent = nullptr);
  void OnOK() override {}
};
