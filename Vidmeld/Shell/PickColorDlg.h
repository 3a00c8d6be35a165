// A colour dialog that nothing opens; it keeps its template.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CPickColorDlg : public CDialog {
public:
  explicit CPickColorDlg(CWnd *parent = nullptr);
  void OnOK() override {}

protected:
  // The skin's ground and border, as the skinned popups have them.
  afx_msg BOOL OnEraseBkgnd(CDC *dc);
  DECLARE_MESSAGE_MAP()
};
