// The Flash table-of-contents page: one check box, no keys.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_TocDlg : public CDialog {
public:
    explicit CFlashOptions_TocDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
