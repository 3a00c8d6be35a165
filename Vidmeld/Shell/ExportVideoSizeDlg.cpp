/*
 * Moves the size list, width, height and aspect choice between controls and members through data
 * exchange.
 */
#include "Vidmeld/Shell/ExportVideoSizeDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CExportVideoSizeDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CExportVideoSizeDlg::CExportVideoSizeDlg(CWnd* parent) : CBaseSkinDlg(IDD_EXPORTVIDEOSIZE, parent) {}

void CExportVideoSizeDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_EXPORTSIZE_SIZES, m_comboSizes);
    DDX_Check(dx, IDC_EXPORTSIZE_ASPECT, m_bKeepAspect);
    // A height or width that is not a whole number makes the exchange fail, and UpdateData then
    // returns FALSE.
    DDX_Text(dx, IDC_EXPORTSIZE_HEIGHT, m_nHeight);
    DDX_Text(dx, IDC_EXPORTSIZE_WIDTH, m_nWidth);
}

BOOL CExportVideoSizeDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_OUTPUT_VIDEO_SIZE);
    return CBaseSkinDlg::OnInitDialog();
}
