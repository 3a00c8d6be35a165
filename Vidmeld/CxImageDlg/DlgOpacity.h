// The opacity of a picture's alpha channel: the level its alpha reaches.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgOpacity : public CBaseSkinDlg {
public:
    explicit CDlgOpacity(CWnd* parent = nullptr);

    uint8_t opacityLevel = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
