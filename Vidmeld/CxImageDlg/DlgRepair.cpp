/*
 * The number boxes travel through DoDataExchange, while the colour space list is filled after the
 * base OnInitDialog and read back in OnOK.
 */
#include "Vidmeld/CxImageDlg/DlgRepair.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgRepair, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgRepair::CDlgRepair(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_REPAIR, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_REPAIR);
}

void CDlgRepair::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_REPAIR_SPACE, m_cmbSpace);
    DDX_Text(dx, IDC_REPAIR_RADIUS, repairRadius);
    DDX_Text(dx, IDC_REPAIR_ITERATIONS, repairIterations);
    // Must directly follow the iterations exchange, because a failed check returns the focus to
    // the control exchanged last.
    DDV_MinMaxInt(dx, repairIterations, 1, 50);
}

BOOL CDlgRepair::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // The order matters, since OnOK stores the bare list index: YUV is 2.
    for (const char* space : {"RGB", "HSL", "YUV", "YIQ", "XYZ"})
        m_cmbSpace.AddString(space);
    m_cmbSpace.SetCurSel(0);
    return TRUE;
}

void CDlgRepair::OnOK()
{
    repairColourSpace = m_cmbSpace.GetCurSel();
    CBaseSkinDlg::OnOK();
}
