/*
 * Binds each text control of the form to its string member, one DDX_Text call apiece, so the
 * framework's data exchange fills the controls from the members when the dialog initialises and
 * reads them back on UpdateData(TRUE).
 */
#include "Vidmeld/Shell/ProjectInfoDlg.h"

#include "Vidmeld/res/resource.h"

CProjectInfoDlg::CProjectInfoDlg(CWnd* parent) : CDialog(IDD_PROJECTINFO, parent) {}

void CProjectInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The direction comes from dx, so the same calls serve loading and reading back.
    DDX_Text(dx, IDC_PRJINFO_NAME, m_strName);
    DDX_Text(dx, IDC_PRJINFO_TITLE, m_strTitle);
    DDX_Text(dx, IDC_PRJINFO_TYPE, m_strType);
    DDX_Text(dx, IDC_PRJINFO_CREATED, m_strCreated);
    DDX_Text(dx, IDC_PRJINFO_KEYWORDS, m_strKeyWords);
    DDX_Text(dx, IDC_PRJINFO_DESCRIPTION, m_strDescription);
    DDX_Text(dx, IDC_PRJINFO_CREATOR, m_strCreator);
    DDX_Text(dx, IDC_PRJINFO_PARTNER, m_strPartner);
    DDX_Text(dx, IDC_PRJINFO_PUBLISHER, m_strPublisher);
    DDX_Text(dx, IDC_PRJINFO_PHONE, m_strPhone);
    DDX_Text(dx, IDC_PRJINFO_EMAIL, m_strEMail);
    DDX_Text(dx, IDC_PRJINFO_WEBSITE, m_strWebSite);
    DDX_Text(dx, IDC_PRJINFO_COPYRIGHTS, m_strCopyrights);
    DDX_Text(dx, IDC_PRJINFO_OTHERS, m_strOthers);
}
