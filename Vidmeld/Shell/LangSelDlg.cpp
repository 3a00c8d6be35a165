/*
 * Fills a combo box with eight language names and hands the chosen index back in m_nLanguage. OK
 * saves through UpdateData, so the caller reads the member after the dialog has closed.
 */
#include "Vidmeld/Shell/LangSelDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CLangSelDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CLangSelDlg::CLangSelDlg(CWnd* parent) : CBaseSkinDlg(IDD_LANGSEL, parent) {}

void CLangSelDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_CBIndex(dx, IDC_LANG_LIST, m_nLanguage);
}

BOOL CLangSelDlg::OnInitDialog()
{
    // The list's eight names come from the program's own strings.
    if (CWnd* list = GetDlgItem(IDC_LANG_LIST)) {
        for (int i = 0; i < 8; ++i) {
            CString name;
            name.LoadString(IDS_LANG_FIRST + i);
            list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        }
    }
    // The names go in before the base setup, because a list index can select only an entry that
    // already exists.
    CBaseSkinDlg::OnInitDialog();
    return TRUE;
}

void CLangSelDlg::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CLangSelDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
}
