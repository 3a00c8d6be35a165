/*
 * Turns the choice among four radio buttons into an action number and one target string, which the
 * property dialog later stores in the callout. Both are set in OnOK, so a cancel keeps the earlier
 * choice.
 */
#include "Vidmeld/Panels/Callout_FlashHotspotDlg.h"

#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CCallout_FlashHotspotDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CCallout_FlashHotspotDlg::CCallout_FlashHotspotDlg(CWnd* parent) : CBaseSkinDlg(IDD_CALLOUT_HOTSPOT, parent) {}

void CCallout_FlashHotspotDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Check(dx, IDC_HOTSPOT_PAUSE, m_bPause);
    DDX_Check(dx, IDC_HOTSPOT_NEWBROWSER, m_bNewBrowser);
    DDX_Text(dx, IDC_HOTSPOT_LINK, m_strLink);
    DDX_Text(dx, IDC_HOTSPOT_FRAME, m_strFrame);
    DDX_Control(dx, IDC_HOTSPOT_LABEL, m_comboLabel);
    DDX_CBIndex(dx, IDC_HOTSPOT_LABEL, m_nLabel);
}

BOOL CCallout_FlashHotspotDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_CALLOUT_HOTSPOT);
    return CBaseSkinDlg::OnInitDialog();
}

void CCallout_FlashHotspotDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Each selected choice in turn; with none the action stays.
    if (IsDlgButtonChecked(IDC_HOTSPOT_CONTINUE))
        m_nAction = 0;
    // The target is a string for each kind of action, so a frame number is passed on as typed.
    if (IsDlgButtonChecked(IDC_HOTSPOT_FRAME_RADIO)) {
        m_nAction = 1;
        m_strTarget = m_strFrame;
    }
    if (IsDlgButtonChecked(IDC_HOTSPOT_LABEL_RADIO)) {
        m_nAction = 2;
        // Emptied first because the index is -1 when no label is selected; the target then stays
        // empty instead of keeping an earlier one.
        m_strTarget.Empty();
        if (m_nLabel >= 0 && m_nLabel < m_comboLabel.GetCount())
            m_comboLabel.GetLBText(m_nLabel, m_strTarget);
    }
    if (IsDlgButtonChecked(IDC_HOTSPOT_LINK_RADIO)) {
        m_nAction = 3;
        m_strTarget = m_strLink;
    }
    EndDialog(IDOK);
}
