// The callout property dialog: name, timing, text with font and colour,
// picture path and hotspot of one callout. Callers prime it from a record
// and store it back on OK (PrimeFrom, StoreInto).
#pragma once

#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "ReUse/kvtTimeline/ProjectModel.h"
#include "Vidmeld/Panels/Callout_FlashHotspotDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <memory>

// The LOGFONT of the stock system font: the starting font of callout texts.
LOGFONTA StockSystemFont();

class CCalloutProperty : public CBaseSkinDlg {
public:
    explicit CCalloutProperty(CWnd* parent = nullptr);
    ~CCalloutProperty() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override;

    // The members from a callout and its rectangle (percent).
    void PrimeFrom(const CalloutItem& callout, const PercentRect& rect);
    // The members back into the callout and the rectangle after IDOK.
    void StoreInto(CalloutItem& callout, PercentRect& rect) const;

    CString m_strName;
    CString m_strLeft = "20", m_strTop = "20", m_strWidth = "5", m_strHeight = "2";
    int m_nShowDuration = 3;
    int m_nFadeDuration = 3;
    CString m_strShowText, m_strFadeText;
    CString m_strText;
    CString m_strPicture;
    int m_bHotSpot = 0;
    LOGFONTA m_font{};
    COLORREF m_clrText = 0;
    CCallout_FlashHotspotDlg m_dlgHotSpot;

    CBitSlider m_sliderShow;
    CBitSlider m_sliderFade;
    CXBColorPicker m_btnColor;
    CxSkinButton_VideoEditor m_btnOk, m_btnCancel, m_btnFont, m_btnBrowse;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFont();
    afx_msg void OnBrowse();
    afx_msg void OnHotProperties();
    DECLARE_MESSAGE_MAP()

private:
    // The sliders' pictures, freed with the dialog (the sliders draw them
    // until their windows go).
    std::unique_ptr<CBitItem> m_pThumb, m_pChannel, m_pChannelFilled;
};
