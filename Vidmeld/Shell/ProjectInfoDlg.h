// The project information form: fourteen texts of the project, empty each
// time it opens; what is typed there is not kept.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CProjectInfoDlg : public CDialog {
public:
    explicit CProjectInfoDlg(CWnd* parent = nullptr);

    CString m_strName;
    CString m_strTitle;
    CString m_strType;
    CString m_strCreated;
    CString m_strKeyWords;
    CString m_strDescription;
    CString m_strCreator;
    CString m_strPartner;
    CString m_strPublisher;
    CString m_strPhone;
    CString m_strEMail;
    CString m_strWebSite;
    CString m_strCopyrights;
    CString m_strOthers;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
