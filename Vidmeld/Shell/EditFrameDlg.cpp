/*
 * Builds the dialog from its template and binds the buttons to consecutive control ids from
 * IDC_EDITFRAME_FIRST.
 */
#include "Vidmeld/Shell/EditFrameDlg.h"

#include "Vidmeld/res/resource.h"

CEditFrameDlg::CEditFrameDlg(CWnd* parent) : CDialog(IDD_EDITFRAME, parent) {}

void CEditFrameDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(dx, IDC_EDITFRAME_FIRST + i, m_buttons[i]);
}
