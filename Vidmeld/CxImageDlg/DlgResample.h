// The resample parameters: a size factor or a new size in pixels (kept to
// the picture's aspect ratio on request) and the interpolation.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgResample : public CBaseSkinDlg {
public:
    explicit CDlgResample(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t resampleSizeMode = 0; // 1 size factor, else pixels
    float resampleFactor = 0.0f;
    UINT resampleWidth = 0;
    UINT resampleHeight = 0;
    uint8_t resampleKeepRatio = 0;
    uint8_t resampleMethod = 0;
    // Of the working picture.
    int imageWidth = 0;
    int imageHeight = 0;
    float aspectRatio = 1.0f;

    CComboBox m_cmbMethod;
    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnFactorChanged();
    void OnWidthChanged();
    void OnHeightChanged();
    void SetMode(int radio);
    DECLARE_MESSAGE_MAP()

private:
    // Set while the dialog writes its own edits.
    bool m_bRefreshing = false;
};
