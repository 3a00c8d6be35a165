/*
 * Runs the Fourier transform's dialog: opening gives both picture lists a lone "(None)" row and
 * ticks the force box, and OK turns the check boxes into plain numbers that stay in the object
 * after the window closes.
 */
#include "Vidmeld/CxImageDlg/DlgFFT.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CDlgFFT, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgFFT::CDlgFFT(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_FFT, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_FFT);
}

void CDlgFFT::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_FFT_REAL, m_cmbReal);
    DDX_Control(dx, IDC_FFT_IMAGINARY, m_cmbImaginary);
}

BOOL CDlgFFT::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    for (CComboBox* list : {&m_cmbReal, &m_cmbImaginary}) {
        list->SetItemData(list->AddString("(None)"), 0);
        list->SetCurSel(0);
    }
    CheckDlgButton(IDC_FFT_FORCE, BST_CHECKED);
    return TRUE;
}

void CDlgFFT::OnOK()
{
    // DoDataExchange binds controls but carries no values, so the boxes must be read here while
    // the window still exists.
    fftDirection = IsDlgButtonChecked(IDC_FFT_INVERSE) == BST_CHECKED ? -1 : 1;
    fftForce = IsDlgButtonChecked(IDC_FFT_FORCE) == BST_CHECKED ? 1 : 0;
    fftMagnitude = IsDlgButtonChecked(IDC_FFT_MAGNITUDE) == BST_CHECKED ? 1 : 0;
    CBaseSkinDlg::OnOK();
}
