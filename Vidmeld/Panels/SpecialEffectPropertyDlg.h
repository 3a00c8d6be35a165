// The effect properties dialog: the name, frame, type and duration of one
// zoom-and-pan key and, for a zoom-and-pan step (type 0), its rate and tilt
// in a child panel below. OK rewrites the caller's key in place.
#pragma once

#include "Vidmeld/Panels/ZoomNPan_PropertyDlg.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Afx/AfxListControls.h"
#include "Platform/Kernel/AfxColl.h"

#include <memory>

class CSpecialEffectPropertyDlg : public CDialog {
public:
    explicit CSpecialEffectPropertyDlg(CWnd* parent = nullptr);
    ~CSpecialEffectPropertyDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void PlaceTypePanel();
    void StoreToKey();

    CSliderCtrl m_sliderDuration;
    CComboBox m_comboType;
    CString m_strName = "SpecialEffect";
    int m_nWidth = 100;
    int m_nHeight = 100;
    int m_nX = 0;
    int m_nY = 0;
    int m_bKeepAspect = 0;
    int m_nType = 0;
    CString m_strDuration = "3";
    std::unique_ptr<CZoomNPan_PropertyDlg> m_pTypePanel;
    int m_nOpeningType = 0;
    CStringArray m_typeLines;
    // The key to edit (the caller's); OK rewrites it.
    ZoomPanKeyItem* m_pKey = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnTypeChanged();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<ZoomPanKeyItem> m_ownKey;
};
