// The task-page container of the left-hand column. Until its pages land it is a child dialog filled with the panel background.
#pragma once

#include "Platform/Window/AfxDialog.h"

class CDataManDlg : public CDialog {
public:
    explicit CDataManDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
