/*
 * Builds a bar of channel toggles and mirrors their states into flags. Both Create forms make the
 * window first and then its buttons as children; after that each command message rereads all the
 * flags and repaints.
 */
#include "Vidmeld/CxImageDlg/DlgHisto.h"

#include "Vidmeld/res/resource.h"

namespace {

// These tables share one index with m_btnChannels and m_channelShown, so their orders must match.
constexpr const char* kHistoChannelTexts[4] = {"R", "G", "B", "gray"};
constexpr UINT kHistoChannelIds[4] = {IDC_HISTO_RED, IDC_HISTO_GREEN, IDC_HISTO_BLUE, IDC_HISTO_GRAY};
constexpr UINT kHistoChannelIcons[4] = {IDI_FILTER_RED, IDI_FILTER_GREEN, IDI_FILTER_BLUE, IDI_FILTER_GREY};
// A flat, push-like automatic check box.
constexpr DWORD kHistoChannelStyle = BS_FLAT | BS_PUSHLIKE | BS_AUTOCHECKBOX;

} // namespace

BEGIN_MESSAGE_MAP(CDlgHisto, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CDlgHisto::Create(UINT templateId, CWnd* parent)
{
    if (!CDialog::Create(templateId, parent))
        return FALSE;
    AddChannelButtons();
    return TRUE;
}

BOOL CDlgHisto::Create(LPCTSTR templateName, CWnd* parent)
{
    if (!CDialog::Create(templateName, parent))
        return FALSE;
    AddChannelButtons();
    return TRUE;
}

void CDlgHisto::AddChannelButtons()
{
    for (int i = 0; i < 4; ++i) {
        CxTargetButton& button = m_btnChannels[i];
        // Buttons are 49 wide and start 50 apart: button 2 spans 110 to 159.
        const CRect rect(10 + 50 * i, 8, 59 + 50 * i, 35);
        button.Create(kHistoChannelTexts[i], WS_CHILD | WS_VISIBLE | kHistoChannelStyle, rect, this, kHistoChannelIds[i]);
        button.SetTargetMarks(FALSE);
        button.SetIcon(kHistoChannelIcons[i], CxTargetButton::kIconLeft);
        button.SetCheck(BST_CHECKED);
        button.EnableWindow(TRUE);
        m_channelShown[i] = 1;
    }
    // The box is optional; without it the scale flag stays 0.
    CWnd* log = GetDlgItem(IDC_HISTO_LOG);
    if (log)
        CheckDlgButton(IDC_HISTO_LOG, BST_CHECKED);
    m_logScale = log ? 1 : 0;
}

void CDlgHisto::ReadFlags()
{
    for (int i = 0; i < 4; ++i)
        m_channelShown[i] = m_btnChannels[i].GetCheck() == BST_CHECKED ? 1 : 0;
    m_logScale = GetDlgItem(IDC_HISTO_LOG) && IsDlgButtonChecked(IDC_HISTO_LOG) == BST_CHECKED ? 1 : 0;
}

BOOL CDlgHisto::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // An automatic check box has already toggled when its click arrives here, so ReadFlags sees
    // the new state.
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    ReadFlags();
    Invalidate(TRUE);
    return handled;
}

// CPaintDC validates the update region; without it Windows would keep sending WM_PAINT.
void CDlgHisto::OnPaint() { CPaintDC dc(this); }
