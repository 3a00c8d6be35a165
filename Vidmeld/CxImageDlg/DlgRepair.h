// The repair filter's radius, number of passes and colour space.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgRepair : public CBaseSkinDlg {
public:
    explicit CDlgRepair(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    float repairRadius = 0.0f;
    int repairIterations = 1;    // 1 to 50
    int repairColourSpace = 0;   // RGB, HSL, YUV, YIQ, XYZ

    CComboBox m_cmbSpace;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
