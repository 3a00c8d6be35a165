// The free rotation's parameters: the angle in degrees, the interpolation
// and overflow choices and whether the picture keeps its size.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgRotate : public CBaseSkinDlg {
public:
    explicit CDlgRotate(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The exchange fields; a choice outside its list opens with no
    // selection and is stored back as -1.
    float rotateAngle = 0.0f;
    int32_t rotateMethod = 0;
    int32_t rotateOverflow = 0;
    uint8_t rotateKeepSize = 0;

    CComboBox m_cmbMethod;
    CComboBox m_cmbOverflow;
    CButton m_chkKeepSize;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
