// The timeline-position tip held by the timeline pane: a translucent
// popup with one centred line.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"

class CTimelinePosTipDlg : public CDialog {
public:
    explicit CTimelinePosTipDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void SetText(const CString& text);

    CString m_strText;
    int m_nOpacity = 115;
    Gdiplus::Color m_clrFill{115, 245, 222, 179};

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
