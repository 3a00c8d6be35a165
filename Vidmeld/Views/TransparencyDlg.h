// The transparency dialog of callouts: a slider from 0 to 100 percent with
// a preview of a green square over a purple one.
#pragma once

#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <memory>

class CTransparencyDlg : public CBaseSkinDlg {
public:
    explicit CTransparencyDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override;

    // The preview square under the slider, in client coordinates.
    CRect PreviewRect();

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CBitSlider m_slider;
    int m_nTransparency = 0;
    std::unique_ptr<CBitItem> m_pThumb;
    std::unique_ptr<CBitItem> m_pChannel;
    std::unique_ptr<CBitItem> m_pChannelFilled;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnSliderChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
