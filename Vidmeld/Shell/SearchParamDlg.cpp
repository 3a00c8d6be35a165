/*
 * Takes one search text from its edit field and closes with IDOK once the text is trimmed.
 */
#include "Vidmeld/Shell/SearchParamDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CSearchParamDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CSearchParamDlg::CSearchParamDlg(CWnd* parent) : CBaseSkinDlg(IDD_SEARCHPARAM, parent) {}

void CSearchParamDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Text(dx, IDC_SEARCH_TEXT, m_strSearch);
}

void CSearchParamDlg::OnOK()
{
    UpdateData(TRUE);
    m_strSearch.Trim(" ");
    // Closed directly, because CDialog::OnOK would transfer the field again and undo the trimming.
    EndDialog(IDOK);
}
