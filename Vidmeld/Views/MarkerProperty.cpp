/*
 * Carries a marker's name and memo between two strings and their edit fields: the caller fills the
 * strings before DoModal and reads them back after IDOK.
 */
#include "Vidmeld/Views/MarkerProperty.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CMarkerProperty, CBaseSkinDlg)
END_MESSAGE_MAP()

CMarkerProperty::CMarkerProperty(CWnd* parent) : CBaseSkinDlg(IDD_MARKERPROPERTY, parent) {}

void CMarkerProperty::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_MARKPROP_NAME, m_strName);
    DDX_Text(dx, IDC_MARKPROP_MEMO, m_strMemo);
}

BOOL CMarkerProperty::OnInitDialog()
{
    m_strTitle.LoadString(IDS_MARK_PROPERTY);
    CBaseSkinDlg::OnInitDialog();
    return TRUE;
}

void CMarkerProperty::OnOK()
{
    // A failed exchange keeps the dialog open with its text.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}
