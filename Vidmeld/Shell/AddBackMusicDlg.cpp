/*
 * Binds seven consecutively numbered buttons and a separate add button, and exchanges the path
 * text with its edit in either direction.
 */
#include "Vidmeld/Shell/AddBackMusicDlg.h"

#include "Vidmeld/res/resource.h"

CAddBackMusicDlg::CAddBackMusicDlg(CWnd* parent) : CDialog(IDD_ADDBACKMUSIC, parent) {}

void CAddBackMusicDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(dx, IDC_BACKMUSIC_FIRST + i, m_buttons[i]);
    DDX_Text(dx, IDC_BACKMUSIC_PATH, m_strPath);
    DDX_Control(dx, IDC_BACKMUSIC_ADD, m_btnAdd);
}
