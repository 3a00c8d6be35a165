// The clip audio settings dialog: volume, speed and fades of one audio
// clip, edited in place in the clip's audio block. Ok saves the timeline;
// any cancel (the button, Escape or the caption's "x") restores the block.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

class CQorProjManager;

class CAudioEdit_NewDlg : public CBaseSkinDlg {
public:
    explicit CAudioEdit_NewDlg(CWnd* parent = nullptr);

    // Restores the block when the dialog ends with IDCANCEL.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}

    // Set by the opener: the clip (its audio block is made when missing)
    // and the project whose timeline Ok saves.
    ClipItem* m_pClip = nullptr;
    CQorProjManager* m_pProjManager = nullptr;

    CImageEffectConfigDlg m_panel;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CRect m_rcPanel;
    ClipAudioSettings m_saved;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void Layout();
    afx_msg void OnOk();
    afx_msg void OnCancelButton();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
