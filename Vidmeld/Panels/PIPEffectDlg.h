// The "PIP" page of the clip video settings: vertical tabs on the left and
// four pages on the right (Part-Transparent, Shade, Border, Rotate), whose
// rows the clip video settings dialog adds.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Panels/PartsTransparentDlg.h"

#include <vector>

class CPIPEffectDlg : public CDialog {
public:
    explicit CPIPEffectDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void ShowCurrentPage();
    // Sets the margin of the four panels (before the window is created).
    void SetPanelMargins(int margin);

    CPartsTransparentDlg m_pagePartsTransparent;
    CImageEffectConfigDlg m_pageShade;
    CImageEffectConfigDlg m_pageBorder;
    CImageEffectConfigDlg m_pageRotate;
    std::vector<CWnd*> m_pages;
    CStringArray m_names;
    int m_nCurrent = 0;
    CRect m_rcClient;
    CRect m_rcTabs;
    std::vector<CRect> m_rcTab;

protected:
    void Layout();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
