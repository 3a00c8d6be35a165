/*
 * Edits a clip's volume, speed and fades live: DoModal makes sure the clip has an audio block and
 * copies it, then OnInitDialog hands the panel's sliders pointers into that same block. Ok writes
 * the timeline and closes, while a cancelled run puts the copy back. Layout runs at start-up and
 * on each resize.
 */
#include "Vidmeld/Panels/AudioEdit_NewDlg.h"

#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CAudioEdit_NewDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_AUDIOEDIT_OK, OnOk)
    ON_BN_CLICKED(IDC_AUDIOEDIT_CANCEL, OnCancelButton)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CAudioEdit_NewDlg::CAudioEdit_NewDlg(CWnd* parent) : CBaseSkinDlg(IDD_AUDIOEDIT_NEW, parent) {}

void CAudioEdit_NewDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUDIOEDIT_OK, m_btnOk);
    DDX_Control(dx, IDC_AUDIOEDIT_CANCEL, m_btnCancel);
}

// The block must exist before the base DoModal runs, because OnInitDialog points the sliders at
// it.
INT_PTR CAudioEdit_NewDlg::DoModal()
{
    if (m_pClip && !m_pClip->audioSettings) {
        // A clip without settings gets volume 100 and speed 100, both inside the slider ranges set
        // up in OnInitDialog.
        ClipAudioSettings block;
        block.SetVolume(100);
        block.SetSpeed(100);
        m_pClip->audioSettings = block;
        m_pClip->SyncSlots();
    }
    if (m_pClip)
        m_saved = *m_pClip->audioSettings;
    const INT_PTR result = CBaseSkinDlg::DoModal();
    // Assigning through the pointer restores the contents of the existing block. A block created
    // above stays on the clip and returns to its defaults.
    if (result == IDCANCEL && m_pClip && m_pClip->audioSettings)
        *m_pClip->audioSettings = m_saved;
    return result;
}

BOOL CAudioEdit_NewDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    if (CQorEditorApp* app = QorApp()) {
        m_panel.m_clrBackground = app->m_clrDialogBack;
    }
    // Dark labels: the light caption colour is unreadable on this ground.
    m_panel.m_clrText = RGB(20, 20, 20);
    m_panel.m_nLabelWidth = 80;
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    if (m_pClip && m_pClip->audioSettings) {
        // Each slider gets an address inside the block, at byte offset 0, 4, 8 or 12, so these
        // offsets must match the layout of ClipAudioSettings.
        uint8_t* block = m_pClip->audioSettings->Bytes();
        const struct {
            UINT label;
            int min, max, offset;
        } rows[] = {{IDS_VOLUME, 0, 200, 0}, {IDS_SPEED, 50, 200, 4}, {IDS_FADE_IN, 0, 500, 8}, {IDS_FADE_OUT, 0, 500, 12}};
        for (const auto& row : rows) {
            CString label;
            label.LoadString(row.label);
            m_panel.AddSliderRow(label, row.min, row.max, block + row.offset, kRowInteger, nullptr);
        }
    }
    m_panel.ShowWindow(SW_SHOW);
    Layout();
    return TRUE;
}

void CAudioEdit_NewDlg::Layout()
{
    // A resize can arrive before OnInitDialog has created the panel; there is nothing to place
    // yet.
    if (!m_panel.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_rcPanel = CRect(client.left + 10, CaptionHeight() + 1, client.right - 10, client.bottom - 41);
    m_panel.MoveWindow(&m_rcPanel);
    for (CWnd* button : {static_cast<CWnd*>(&m_btnCancel), static_cast<CWnd*>(&m_btnOk)}) {
        if (!button->GetSafeHwnd())
            continue;
        CRect rect;
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // Only the vertical position changes. In a client area 300 high the panel ends at 259, so
        // both buttons get their top at 269.
        rect.OffsetRect(0, m_rcPanel.bottom + 10 - rect.top);
        button->MoveWindow(&rect);
    }
    m_rcBottomBand = CRect(client.left, m_rcPanel.bottom, client.right, client.bottom);
}

void CAudioEdit_NewDlg::OnSize(UINT type, int cx, int cy)
{
    CBaseSkinDlg::OnSize(type, cx, cy);
    Layout();
}

void CAudioEdit_NewDlg::OnOk()
{
    // A timeline that could not be written keeps the dialog open.
    if (m_pProjManager && !NoticeWrite(m_pProjManager->SaveTimeline()))
        return;
    EndDialog(IDOK);
}

void CAudioEdit_NewDlg::OnCancelButton()
{
    EndDialog(IDCANCEL);
}
