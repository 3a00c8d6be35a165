// A marker's name and memo, edited in a skinned dialog.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CMarkerProperty : public CBaseSkinDlg {
public:
    explicit CMarkerProperty(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CString m_strName;
    CString m_strMemo;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
