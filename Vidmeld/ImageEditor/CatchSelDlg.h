// The picture-source choice: the screen, the web camera, a frame of a
// video file or a picture file, as 0 to 3 after OK.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CCatchSelDlg : public CBaseSkinDlg {
public:
    explicit CCatchSelDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    // 0 screen, 1 web camera, 2 video frame, 3 picture file.
    int m_nSource = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
