#include "Vidmeld/Shell/DurationDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDurationDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CDurationDlg::CDurationDlg(CWnd* parent) : CBaseSkinDlg(IDD_DURATION, parent) {}

void CDurationDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_DURATION_VALUE, m_fDuration);
}

BOOL CDurationDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_DURATION);
    CBaseSkinDlg::OnInitDialog();
    return TRUE;
}

void CDurationDlg::OnOK()
{
    // A text that is not a number has had its message; the value stays.
    if (!UpdateData(TRUE))
        return;
    if (static_cast<double>(m_fDuration) >= 0.0001) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    text.LoadString(IDS_INVALID_DURATION);
    AfxMessageBox(text, MB_OK);
}

void CDurationDlg::OnCancel() { EndDialog(IDCANCEL); }
