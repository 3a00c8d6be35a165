// The General page of the layer-style dialog: the blend mode (28 entries,
// separator lines among them) and the transparency in percent with its
// slider, each following the other. Nothing reads or applies them.
#pragma once

#include "Vidmeld/ImageEditor/BlendingOptionsPages.h"

class CBlendingOptions_GeneralDlg : public CBlendingOptionsPage {
public:
    explicit CBlendingOptions_GeneralDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // The blend mode list's entries in order ("--------..." separators).
    static const char* const kBlendModes[28];

    int m_nBlendMode = -1;
    UINT m_nTransparency = 0;
    int m_nSliderPos = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSelEndOkBlendMode() {}
    afx_msg void OnChangeTransparency();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()
};
