/*
 * Gives this page the same load and save calls as the other pages, though no control is bound and
 * UpdateData moves no values.
 */
#include "Vidmeld/Production/FlashOptions_TocDlg.h"

#include "Vidmeld/res/resource.h"

CFlashOptions_TocDlg::CFlashOptions_TocDlg(CWnd* parent) : CDialog(IDD_FLASH_TOC, parent) {}

void CFlashOptions_TocDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

BOOL CFlashOptions_TocDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSettings();
    return TRUE;
}

void CFlashOptions_TocDlg::LoadSettings()
{
    UpdateData(FALSE);
}

void CFlashOptions_TocDlg::SaveSettings()
{
    UpdateData(TRUE);
}
