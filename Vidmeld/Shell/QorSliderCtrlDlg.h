// A slider panel that nothing opens; it keeps its template.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CQorSliderCtrlDlg : public CDialog {
public:
  explicit CQorSliderCtrlDlg(CWnd *parent = nullptr);
  void OnOK() override {}
  void OnCancel() override {}
};
