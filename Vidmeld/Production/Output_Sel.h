// The output wizard's first page: where the video goes (a file or a
// device; upload and disc stay hidden).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class COutput_Sel : public CBaseSkinDlg {
public:
    explicit COutput_Sel(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    int m_nTarget = 0; // 0 file, 1 device, 2 upload, 3 disc

protected:
    afx_msg void OnFile() { m_nTarget = 0; }
    afx_msg void OnDevice() { m_nTarget = 1; }
    afx_msg void OnUpload() { m_nTarget = 2; }
    afx_msg void OnDisk() { m_nTarget = 3; }
    DECLARE_MESSAGE_MAP()
};
