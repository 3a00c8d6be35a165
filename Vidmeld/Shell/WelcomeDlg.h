// The welcome window, which nothing opens: five buttons without handlers,
// the recent-project and help labels and the "show at start" box.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CWelcomeDlg : public CDialog {
public:
  explicit CWelcomeDlg(CWnd *parent = nullptr);

  CButton m_btnClose;
  CButton m_btnRecord;
  CButton m_btnDub;
  CButton m_btnPpt;
  CButton m_btnImport;

protected:
  void DoDataExchange(CDataExchange *dx) override;
  afx_msg void OnNothing() {}
  // In the skin's colours, as the skinned dialogs beside it.
  afx_msg BOOL OnEraseBkgnd(CDC *dc);
  afx_msg HBRUSH OnCtlColor(CDC *dc, CWnd *window, UINT kind);
  DECLARE_MESSAGE_MAP()
};
