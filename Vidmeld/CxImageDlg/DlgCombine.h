// Combining a picture from four channel sources: for each of the three
// colour channels and alpha a source picture (none are offered; the
// working picture is meant) and which of its channels (grey, red, green,
// blue), and the colour space the three channels are read in.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgCombine : public CBaseSkinDlg {
public:
    explicit CDlgCombine(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Per row (first, second, third channel, alpha): 0 grey, 1 red,
    // 2 green, 3 blue.
    int combineSource[4] = {1, 2, 3, 0};
    int combineColourSpace = 0; // RGB, HSL, YUV, YIQ, XYZ

    CComboBox m_cmbSources[4];
    CComboBox m_cmbChannels[4];
    CComboBox m_cmbSpace;
    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
