// The skew parameters: the pivot, the shifts in pixels along x and y, and
// the slopes and angles they make with the picture's size.
#pragma once

#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgSkew : public CBaseSkinDlg {
public:
    explicit CDlgSkew(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    long skewPivotX = 0;
    long skewPivotY = 0;
    float skewX = 5.5f;
    float skewY = -5.0f;
    // The slopes (the engine's gains) and the angles in degrees they show.
    float skewGainX = 0.6f;
    float skewGainY = 0.7f;
    float angleX = 0.4f;
    float angleY = 0.5f;
    int skewInterpolate = 0;
    int imageWidth = 0;
    int imageHeight = 0;

    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void Recompute();
    DECLARE_MESSAGE_MAP()

private:
    bool m_bRefreshing = false;
};
