// The choice of a window to capture: the desktop or one of the visible,
// titled top-level windows.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgCapture : public CBaseSkinDlg {
public:
    // At most this many windows besides the desktop are listed.
    static constexpr int kMaxWindows = 254;

    explicit CDlgCapture(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    HWND captureWindow = nullptr;
    CString captureTitle;

    CListBox m_list;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
