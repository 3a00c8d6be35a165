// The callout text dialog: a multi-line text and its font.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CCalloutText : public CBaseSkinDlg {
public:
    explicit CCalloutText(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CString m_strFontText;
    CString m_strText;
    // The caller's font to start from; the chosen one after OK.
    LOGFONTA m_font{};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSelectFont();
    DECLARE_MESSAGE_MAP()
};
