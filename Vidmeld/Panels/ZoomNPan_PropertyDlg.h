// The rate and tilt of a zoom-and-pan step, a child panel of the effect
// properties dialog.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CZoomNPan_PropertyDlg : public CDialog {
public:
    explicit CZoomNPan_PropertyDlg(CWnd* parent = nullptr);

    void OnOK() override { UpdateData(TRUE); }
    void OnCancel() override {}

    CString m_strRate;
    CString m_strTilt;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
