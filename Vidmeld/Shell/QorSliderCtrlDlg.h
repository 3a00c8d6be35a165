// A slider panel that nothing opens; it keeps its template.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CQorSliderCtrlDlg : public CDialog {
public:
  explicit CQorSliderCtrlDlg(CWnd *parent = nullptr);
  void OnOK() override {}
  void OnCancel() override {}

protected:
  // The skin's panel ground.
  afx_msg BOOL OnEraseBkgnd(CDC *dc);
  DECLARE_MESSAGE_MAP()
};
