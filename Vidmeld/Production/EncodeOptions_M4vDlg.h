// The M4V option dialog: a type list without items and no keys.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEncodeOptions_M4vDlg : public CDialog {
public:
    explicit CEncodeOptions_M4vDlg(CWnd* parent = nullptr);
    void LoadSettings() { UpdateData(FALSE); }
    void SaveSettings() { UpdateData(TRUE); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
