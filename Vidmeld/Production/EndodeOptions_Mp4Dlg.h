// The MP4 option dialog: no settings of its own (the profile holds them).
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CEndodeOptions_Mp4Dlg : public CDialog {
public:
    explicit CEndodeOptions_Mp4Dlg(CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
