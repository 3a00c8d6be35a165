// The rate and tilt of a zoom-and-pan step, a child panel of the effect
// properties dialog; and the smart-zoom dialog, whose answer nothing reads.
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

class CZoomNPan_SmartZoomDlg : public CDialog {
public:
    explicit CZoomNPan_SmartZoomDlg(CWnd* parent = nullptr);
};
