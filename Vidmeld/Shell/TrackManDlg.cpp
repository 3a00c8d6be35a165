/*
 * Proposes a name and an insert position for a new track and keeps both in step with the chosen
 * type. OnInitDialog fills the type list, lets the base class show the members in the controls,
 * and then runs ProposeTrackName, which also runs on each CBN_SELENDOK of the list. OnOK copies
 * the controls into the members before the dialog ends.
 */
#include "Vidmeld/Shell/TrackManDlg.h"

#include "Platform/Afx/AfxGdi.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CTrackManDlg, CBaseSkinDlg)
    ON_WM_PAINT()
    ON_CONTROL(CBN_SELENDOK, IDC_TRACKMAN_TYPE, ProposeTrackName)
END_MESSAGE_MAP()

CTrackManDlg::CTrackManDlg(CWnd* parent) : CBaseSkinDlg(IDD_TRACKMAN, parent) {}

void CTrackManDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_CBIndex(dx, IDC_TRACKMAN_TYPE, m_nTrackType);
    DDX_Text(dx, IDC_TRACKMAN_NAME, m_strTrackName);
}

BOOL CTrackManDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_TRACK_MANAGER);
    // The list's items come before the values are shown.
    for (const char* item : {"Video Track", "Audio Track", "Captions Track"})
        ::SendDlgItemMessageA(GetSafeHwnd(), IDC_TRACKMAN_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    CBaseSkinDlg::OnInitDialog();
    ProposeTrackName();
    // OK and Cancel on one row, centred, half a gap above the bottom.
    CRect client, ok, cancel;
    GetClientRect(&client);
    m_btnOk.GetWindowRect(&ok);
    m_btnCancel.GetWindowRect(&cancel);
    const int width = ok.Width(), height = ok.Height();
    // The centring counts OK's width twice: client 300, buttons 80 and gap 20 put OK at 60 and
    // Cancel at 160.
    const int top = client.bottom - m_nButtonGap / 2 - height;
    const int left = (client.Width() - m_nButtonGap - 2 * width) / 2;
    m_btnOk.MoveWindow(left, top, width, height);
    m_btnCancel.MoveWindow(left + width + m_nButtonGap, top, cancel.Width(), cancel.Height());
    return TRUE;
}

// Reads the type first, or the closing UpdateData(FALSE) would put the old one back. Kinds 2, 2, 3
// with type 0 give position 2 and "Track3"; without a match or a track array the position is
// m_nTrackCount.
void CTrackManDlg::ProposeTrackName()
{
    UpdateData(TRUE);
    m_nInsertPosition = m_nTrackCount;
    for (int i = m_nTrackCount - 1; i >= 0 && m_pTracks; --i)
        if (m_pTracks[i].Kind() == m_nTrackType + 2) {
            m_nInsertPosition = i + 1;
            break;
        }
    m_strTrackName.Format("Track%d", m_nInsertPosition + 1);
    UpdateData(FALSE);
}

void CTrackManDlg::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CTrackManDlg::OnCancel() { EndDialog(IDCANCEL); }

void CTrackManDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
}
