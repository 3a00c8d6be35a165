// Asks for a new name beside the old one.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CRenameDlg : public CBaseSkinDlg {
public:
  explicit CRenameDlg(CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CxSkinButton_VideoEditor m_btnOk;
  CxSkinButton_VideoEditor m_btnCancel;
  CString m_strOldName; // set by the caller
  CString m_strNewName; // the result, trimmed

protected:
  void DoDataExchange(CDataExchange *dx) override;
  DECLARE_MESSAGE_MAP()
};
