// The progress popup: a status text, a percentage and a painted bar that
// follow g_nProgress, refreshed once a second; it closes itself at 100.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Afx/AfxListControls.h"
#include "Platform/Afx/AfxDialog.h"
#include "ReUse/ProgressValue.h"

class CProgressDlg : public CDialog {
public:
    explicit CProgressDlg(CWnd* parent = nullptr);
    ~CProgressDlg() override;

    BOOL OnInitDialog() override;
    INT_PTR DoModal() override;
    void OnOK() override {}
    void OnCancel() override {}

    void Show(BOOL reset, BOOL capture);
    void Close();
    void Layout();
    void DrawProgress(CDC* dc);

    CProgressCtrl m_ctrlProgress;
    CString m_strStatus;
    CString m_strPercent = "0%";
    UINT_PTR m_nTimerId = 0;
    Gdiplus::Rect m_rcBarF;
    CRect m_rcBar;
    BOOL m_bEnlarge = FALSE;
    Gdiplus::Image* m_pBackImage = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bModal = FALSE;
};
