// The canvas size: a new dimension (centred on request, kept to the
// picture's ratio on request) or margins added to each side, and the fill
// colour or the picture's own background.
#pragma once

#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgExpand : public CBaseSkinDlg {
public:
    explicit CDlgExpand(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    uint8_t canvasMode = 0; // 0 new dimension, 1 enlarge sides
    long canvasWidth = 0;
    long canvasHeight = 0;
    long canvasLeft = 0;
    long canvasRight = 0;
    long canvasTop = 0;
    long canvasBottom = 0;
    uint8_t canvasCentreH = 0;
    uint8_t canvasCentreV = 0;
    uint8_t canvasKeepRatio = 0;
    uint8_t canvasUseImageBackground = 0;
    COLORREF canvasColour = 0;
    float aspectRatio = 1.0f;

    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;
    CxTargetButton m_btnColour;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnWidthChanged();
    void OnHeightChanged();
    void OnCentreClicked();
    void OnMarginChanged();
    void OnColour();
    DECLARE_MESSAGE_MAP()

private:
    bool m_bRefreshing = false;
};
