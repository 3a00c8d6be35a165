// The gradient editor: the two stop colours of a callout's gradient fill,
// shown under a preview bar, and the gradient type from a drop-down list.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Platform/Kernel/AfxColl.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"

#include <vector>

class CGradientConfigDlg : public CBaseSkinDlg {
public:
    // One stop: its colour and its position in percent of the bar.
    struct Stop {
        COLORREF colour = 0;
        int position = 0;
    };

    explicit CGradientConfigDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;

    COLORREF StopColour(int stop) const;
    void SetStopColour(int stop, COLORREF colour);
    // A stop's colour square under the bar (client coordinates).
    CRect StopSquare(int stop) const;
    // The bar and the stops, grown by 20 pixels left, right and below.
    CRect StopsArea() const;

    std::vector<Stop> m_stops;
    int m_nSelectedStop = 0;
    // 0 horizontal, 1 vertical, 2 centre to edge, 3 edge to centre.
    int m_nGradientType = 0;
    CStringArray m_typeNames;
    CPtrArray m_typeLists;
    CRect m_rcFace;
    CRect m_rcPopup;
    CRect m_rcBar;
    CSelectDlg_Modal m_dlgDropList;
    CXBColorPicker m_btnColor;
    // Hidden: the type names and the face's place.
    CComboBox m_comboTypes;
    CxSkinButton_VideoEditor m_btnOk, m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnColourPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDropListClosed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
