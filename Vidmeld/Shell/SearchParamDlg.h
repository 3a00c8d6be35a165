// The search text dialog of the effect gallery: one name, trimmed on OK.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CSearchParamDlg : public CBaseSkinDlg {
public:
    explicit CSearchParamDlg(CWnd* parent = nullptr);

    void OnOK() override;

    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnOk;
    CString m_strSearch;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
