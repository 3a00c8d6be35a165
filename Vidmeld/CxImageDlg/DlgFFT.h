// The Fourier transform's choices: the real and imaginary source pictures
// (none are offered), the direction, magnitude and whether to force it.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgFFT : public CBaseSkinDlg {
public:
    explicit CDlgFFT(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int fftDirection = 1; // -1 inverse
    int fftMagnitude = 0;
    int fftForce = 1;

    CComboBox m_cmbReal;
    CComboBox m_cmbImaginary;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
