/*
 * Asks for one opacity level: the exchange moves it between its field and opacityLevel as a byte,
 * and the base class handles opening and closing.
 */
#include "Vidmeld/CxImageDlg/DlgOpacity.h"

#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgOpacity, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgOpacity::CDlgOpacity(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_OPACITY, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_OPACITY);
}

void CDlgOpacity::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Byte(dx, IDC_OPACITY_LEVEL, opacityLevel);
}
