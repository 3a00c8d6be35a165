// The layer-style dialog that the layer pane opens: the skinned frame with
// OK and Cancel around the General page. It applies nothing to the layer.
#pragma once

#include "Vidmeld/ImageEditor/BlendingOptions_GeneralDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CBlendingOptionsDlg : public CBaseSkinDlg {
public:
    explicit CBlendingOptionsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CBlendingOptions_GeneralDlg m_dlgGeneral;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
