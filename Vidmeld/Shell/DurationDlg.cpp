#include "Vidmeld/Shell/DurationDlg.h"

#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr double kShortestSeconds = 0.0001;

} // namespace

BEGIN_MESSAGE_MAP(CDurationDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CDurationDlg::CDurationDlg(CWnd* parent) : CBaseSkinDlg(IDD_DURATION, parent) {}

void CDurationDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_DURATION_VALUE, m_fDuration);
    // Too short a time has its own message (OnOK); too long a one the range.
    if (static_cast<double>(m_fDuration) >= kShortestSeconds)
        DDV_MinMaxDouble(dx, static_cast<double>(m_fDuration), kShortestSeconds, kLongestDurationSeconds);
}

BOOL CDurationDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_DURATION);
    CBaseSkinDlg::OnInitDialog();
    return TRUE;
}

void CDurationDlg::OnOK()
{
    // A text that is not a number, or one too large, has had its message;
    // the value stays.
    if (!UpdateData(TRUE))
        return;
    if (static_cast<double>(m_fDuration) >= kShortestSeconds) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    text.LoadString(IDS_INVALID_DURATION);
    AfxMessageBox(text, MB_OK);
}

void CDurationDlg::OnCancel() { EndDialog(IDCANCEL); }

int64_t CDurationDlg::Milliseconds() const { return TruncatedMilliseconds(m_fDuration); }
