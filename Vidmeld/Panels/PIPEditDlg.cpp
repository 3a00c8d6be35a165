#include "Vidmeld/Panels/PIPEditDlg.h"

#include "Vidmeld/res/resource.h"

// The dialog's own "Ok" and "Cancel" end it as OK and Cancel do.
BEGIN_MESSAGE_MAP(CPIPEditDlg, CDialog)
    ON_BN_CLICKED(IDC_PIPEDIT_OK, OnOK)
    ON_BN_CLICKED(IDC_PIPEDIT_CANCEL, OnCancel)
END_MESSAGE_MAP()

CPIPEditDlg::CPIPEditDlg(CWnd* parent) : CDialog(IDD_PIPEDIT, parent) {}

void CPIPEditDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PIPEDIT_NAME, m_strName);
    DDX_Text(dx, IDC_PIPEDIT_START, m_strStartTime);
    DDX_Text(dx, IDC_PIPEDIT_END, m_strEndTime);
    DDX_Control(dx, IDC_PIPEDIT_OK, m_btnOk);
    DDX_Control(dx, IDC_PIPEDIT_CANCEL, m_btnCancel);
}
