/*
 * Ties the three buttons of the dialog resource to their CButton members through data exchange,
 * and does nothing more.
 */
#include "Vidmeld/Views/TransitionDlg.h"

#include "Vidmeld/res/resource.h"

CTransitionDlg::CTransitionDlg(CWnd* parent) : CDialog(IDD_TRANSITION, parent) {}

void CTransitionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRANS_BETWEEN, m_btnBetween);
    DDX_Control(dx, IDC_TRANS_INCLIP, m_btnInClip);
    DDX_Control(dx, IDC_TRANS_DEL, m_btnDel);
}
