/*
 * Asks for a replacement name: the caller sets m_strOldName before the dialog opens, the data
 * exchange carries both texts between members and controls, and OnOK ends with IDOK only for a
 * name that is not blank.
 */
#include "Vidmeld/Views/RenameDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CRenameDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CRenameDlg::CRenameDlg(CWnd *parent) : CBaseSkinDlg(IDD_RENAME, parent) {}

void CRenameDlg::DoDataExchange(CDataExchange *dx) {
  CBaseSkinDlg::DoDataExchange(dx);
  DDX_Control(dx, IDOK, m_btnOk);
  DDX_Control(dx, IDCANCEL, m_btnCancel);
  DDX_Text(dx, IDC_RENAME_OLD, m_strOldName);
  DDX_Text(dx, IDC_RENAME_NEW, m_strNewName);
}

BOOL CRenameDlg::OnInitDialog() {
  m_strTitle.LoadString(IDS_RENAME);
  CBaseSkinDlg::OnInitDialog();
  // Ok and Cancel keep their size and sit in the middle of the bottom band.
  for (CWnd *button : {static_cast<CWnd *>(&m_btnOk), static_cast<CWnd *>(&m_btnCancel)}) {
    if (!button->GetSafeHwnd())
      continue;
    CRect place;
    button->GetWindowRect(&place);
    ScreenToClient(&place);
    // Only the height on the page changes: for a band from 200 to 240 and a button 24 high, the
    // top becomes 200 + (40 - 24) / 2 = 208.
    place.OffsetRect(0, m_rcBottomBand.top + (m_rcBottomBand.Height() - place.Height()) / 2 - place.top);
    button->MoveWindow(&place);
  }
  return TRUE;
}

void CRenameDlg::OnOK() {
  if (!UpdateData(TRUE))
    return;
  m_strNewName.Trim();
  if (m_strNewName.IsEmpty()) {
    CString text;
    text.LoadString(IDS_NO_FIELD_DATA);
    AfxMessageBox(text, MB_OK);
    return;
  }
  EndDialog(IDOK);
}
