// A developer window that paints two colour values (COLORREF numbers, red
// in the low byte) as filled rectangles.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CColorTestDlg : public CDialog {
public:
    explicit CColorTestDlg(CWnd* parent = nullptr);

    void OnOK() override {}
    afx_msg void OnTest();

    UINT m_nColor1 = 0;
    UINT m_nColor2 = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
