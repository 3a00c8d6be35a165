/*
 * Edits the quality and codec of a JPEG trial: quality goes through the exchange, while the codec
 * radio is read in OnOK.
 */
#include "Vidmeld/CxImageDlg/DlgJpeg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgJpeg, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgJpeg::CDlgJpeg(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_JPEG, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_JPEG);
}

void CDlgJpeg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_JPEG_QUALITY, jpegQuality);
    // The range check must directly follow its field's exchange, so that a failure returns the
    // focus to that field.
    DDV_MinMaxDouble(dx, jpegQuality, 0.0, 100.0);
}

BOOL CDlgJpeg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    CheckRadioButton(IDC_JPEG_STANDARD, IDC_JPEG_2000, IDC_JPEG_STANDARD);
    return TRUE;
}

void CDlgJpeg::OnOK()
{
    jpegFormat = IsDlgButtonChecked(IDC_JPEG_STANDARD) == BST_CHECKED ? 0 : 1;
    CBaseSkinDlg::OnOK();
}
