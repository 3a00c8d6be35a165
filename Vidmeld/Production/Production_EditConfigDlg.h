// The production wizard's format page: the output format with its
// description and option dialog, the configuration's name and description,
// in section "Production_EditConfig" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"

class CProduction_EditConfigDlg : public CDialog {
public:
    explicit CProduction_EditConfigDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void OnFormatChanged();
    void OnParameters();

    CString m_strName;
    CString m_strDescription; // kept escaped in the file: it spans lines
    int m_nCreateMp3 = 0;
    int m_nFormat = 0;
    CString m_strFormatText;
    CStringArray m_arrFormatLines;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()
};
