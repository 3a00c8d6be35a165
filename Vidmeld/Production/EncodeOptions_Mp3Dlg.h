// The MP3 option dialog: the bit rates of the MP3 output, no keys.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEncodeOptions_Mp3Dlg : public CDialog {
public:
    explicit CEncodeOptions_Mp3Dlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadSettings() { UpdateData(FALSE); }
    void SaveSettings() { UpdateData(TRUE); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
