// The video dimension dialog: the frame width and height of the published
// video, each 1 to 3000. The size list and the aspect box only show.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxListControls.h"

class CVideoDemensionSettingDlg : public CDialog {
public:
    explicit CVideoDemensionSettingDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CComboBox m_cbSizes;
    BOOL m_bKeepAspect = FALSE;
    int m_nHeight = 100;
    int m_nWidth = 100;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
