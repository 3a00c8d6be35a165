// The hotspot dialog: what a click on a callout does during playback
// (continue, go to a frame, go to a label or open a link) and whether the
// callout pauses at its end.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CCallout_FlashHotspotDlg : public CBaseSkinDlg {
public:
    explicit CCallout_FlashHotspotDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_bPause = 0;
    int m_bNewBrowser = 0;
    CString m_strLink;
    CString m_strFrame;
    int m_nLabel = 0;
    BYTE m_nAction = 0;
    CString m_strTarget;
    // Its labels: none are filled in.
    CComboBox m_comboLabel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
