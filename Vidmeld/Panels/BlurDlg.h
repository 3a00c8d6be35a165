// The "Blur" page of the clip video settings: a mask picker above a panel
// with the blurred region's four edges.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"

class CBlurDlg : public CDialog {
public:
    explicit CBlurDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    CSelectDlg m_picker;
    CImageEffectConfigDlg m_panel;

protected:
    void Layout();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
