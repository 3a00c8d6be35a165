// The production wizard's output-name page: the output's name and folder,
// in section "Production_Saveas" of "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CProduction_SaveasDlg : public CDialog {
public:
    explicit CProduction_SaveasDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void OnBrowse();

    CString m_strName;
    CString m_strFolder;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()
};
