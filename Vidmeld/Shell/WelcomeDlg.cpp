#include "Vidmeld/Shell/WelcomeDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CWelcomeDlg, CDialog)
ON_COMMAND(1000, OnNothing)
ON_COMMAND(1001, OnNothing)
ON_COMMAND(1002, OnNothing)
ON_COMMAND(1003, OnNothing)
ON_COMMAND(IDC_WELCOME_SHOWAGAIN, OnNothing)
END_MESSAGE_MAP()

CWelcomeDlg::CWelcomeDlg(CWnd *parent) : CDialog(IDD_WELCOME, parent) {}

void CWelcomeDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_WELCOME_CLOSE, m_btnClose);
  DDX_Control(dx, IDC_WELCOME_RECORD, m_btnRecord);
  DDX_Control(dx, IDC_WELCOME_DUB, m_btnDub);
  DDX_Control(dx, IDC_WELCOME_PPT, m_btnPpt);
  DDX_Control(dx, IDC_WELCOME_IMPORT, m_btnImport);
}
