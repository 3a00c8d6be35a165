// The duration entry of the caption page: a time in seconds, at least
// 0.0001 and at most what the records' milliseconds hold (as the float the
// dialog keeps it in).
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDurationDlg : public CBaseSkinDlg {
public:
    explicit CDurationDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The duration in whole milliseconds: the seconds as typed, cut after
    // the third decimal.
    int64_t Milliseconds() const;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    // Seconds.
    float m_fDuration = 4.0f;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
