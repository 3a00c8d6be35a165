// The histogram's bar: four check buttons choosing the channels shown
// (red, green, blue, grey) and, when its template has one, a box for the
// logarithmic scale; it keeps the choices as flags and draws nothing.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Vidmeld/CxImageDlg/xTargetButton.h"

class CDlgHisto : public CDialog {
public:
    CDlgHisto() = default;

    // Both create forms add the four channel buttons once.
    BOOL Create(UINT templateId, CWnd* parent);
    BOOL Create(LPCTSTR templateName, CWnd* parent);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Red, green, blue and grey shown: 1 or 0.
    int m_channelShown[4] = {};
    int m_logScale = 0;

    CxTargetButton m_btnChannels[4];

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void AddChannelButtons();
    void ReadFlags();
};
