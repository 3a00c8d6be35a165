// The Flash controller page: the player's controls, pausing, hiding, the
// thumbnail after starting and the link, in section "FlashOptions_Controller"
// of "\prodconfig.dat". The look and end-of-playing lists are not kept.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CFlashOptions_ControllerDlg : public CDialog {
public:
    explicit CFlashOptions_ControllerDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();

    int m_nUseControls = 0;
    int m_nPauseAtStart = 0;
    int m_nAutoHide = 0;
    int m_nThumbnail = 0;
    CString m_strThumbnailFile;
    CString m_strLink = "http://";
    int m_nLook = 0;
    int m_nEndOfPlaying = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
};
