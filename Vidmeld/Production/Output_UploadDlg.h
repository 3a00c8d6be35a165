// The output wizard's upload page: account, password, category, title,
// description, tags and the three sharing flags. The password edit hides
// what is typed and takes at most 29 characters.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class COutput_UploadDlg : public CBaseSkinDlg {
public:
    explicit COutput_UploadDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Clears the password here and in its edit.
    void WipePassword();

    int m_nShareFacebook = 0;
    int m_nPersonal = 0;
    int m_nShareTwitter = 0;
    CString m_strAccount;
    CString m_strDescription;
    CString m_strPassword;
    CString m_strTags;
    CString m_strTitle;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
