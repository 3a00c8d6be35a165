/*
 * Moves the upload page's texts and check boxes between controls and members through
 * DoDataExchange, and can erase the password from both places.
 */
#include "Vidmeld/Production/Output_UploadDlg.h"

#include "Vidmeld/res/resource.h"

#include <algorithm>

COutput_UploadDlg::COutput_UploadDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_UPLOAD, parent) { m_bNoCaption = TRUE; }

void COutput_UploadDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Check(dx, IDC_OUTUP_FACEBOOK, m_nShareFacebook);
    DDX_Check(dx, IDC_OUTUP_PERSONAL, m_nPersonal);
    DDX_Check(dx, IDC_OUTUP_TWITTER, m_nShareTwitter);
    DDX_Text(dx, IDC_OUTUP_ACCOUNT, m_strAccount);
    DDX_Text(dx, IDC_OUTUP_DESCRIPTION, m_strDescription);
    DDX_Text(dx, IDC_OUTUP_PASSWORD, m_strPassword);
    DDX_Text(dx, IDC_OUTUP_TAGS, m_strTags);
    DDX_Text(dx, IDC_OUTUP_TITLE, m_strTitle);
}

BOOL COutput_UploadDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // The limit holds for typing; text set by code may be longer.
    SendDlgItemMessage(IDC_OUTUP_PASSWORD, EM_LIMITTEXT, 29);
    return TRUE;
}

void COutput_UploadDlg::WipePassword()
{
    const int length = m_strPassword.GetLength();
    if (length) {
        char* text = m_strPassword.GetBuffer(length);
        // Overwritten before the length drops to 0, because shortening alone would leave the
        // characters in the buffer.
        std::fill(text, text + length, '\0');
        m_strPassword.ReleaseBuffer(0);
    }
    // Without a window there is no edit to clear.
    if (GetSafeHwnd())
        SetDlgItemText(IDC_OUTUP_PASSWORD, "");
}
