/*
 * Binds the dialog's whole button array in one loop, which needs consecutive control ids from
 * IDC_ADDAUDIO_FIRST upwards.
 */
#include "Vidmeld/Shell/AddAudioDlg.h"

#include "Vidmeld/res/resource.h"

CAddAudioDlg::CAddAudioDlg(CWnd* parent) : CDialog(IDD_ADDAUDIO, parent) {}

void CAddAudioDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(dx, IDC_ADDAUDIO_FIRST + i, m_buttons[i]);
}
