// "Settings of PIP": a picture-in-picture item's name and its start and end
// times as texts.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"

class CPIPEditDlg : public CDialog {
public:
    explicit CPIPEditDlg(CWnd* parent = nullptr);

    CString m_strName;
    CString m_strStartTime;
    CString m_strEndTime;
    CButton m_btnOk;
    CButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
