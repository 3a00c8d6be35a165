/*
 * Keeps the chosen output target as a number that each radio button's click handler stores at
 * once; opening the page resets button and number to the file target.
 */
#include "Vidmeld/Production/Output_Sel.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(COutput_Sel, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_OUTSEL_FILE, OnFile)
    ON_BN_CLICKED(IDC_OUTSEL_DEVICE, OnDevice)
    ON_BN_CLICKED(IDC_OUTSEL_UPLOAD, OnUpload)
    ON_BN_CLICKED(IDC_OUTSEL_DISK, OnDisk)
END_MESSAGE_MAP()

COutput_Sel::COutput_Sel(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_SEL, parent) { m_bNoCaption = TRUE; }

BOOL COutput_Sel::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    CheckRadioButton(IDC_OUTSEL_DISK, IDC_OUTSEL_UPLOAD, IDC_OUTSEL_FILE);
    // Checking a button from code raises no click, so the number is set here.
    m_nTarget = 0;
    return TRUE;
}
