// The language chooser of the first start.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

// A skinned dialog that ends only through OK: Cancel and Escape reach an empty OnCancel, so a
// caller gets a chosen language index.
class CLangSelDlg : public CBaseSkinDlg {
public:
    explicit CLangSelDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    void OnPaint() override;

    CxSkinButton_VideoEditor m_btnOk;
    int m_nLanguage = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
