// An output video size dialog that nothing opens: a size list, width and
// height, and whether to keep the aspect.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CExportVideoSizeDlg : public CBaseSkinDlg {
public:
    explicit CExportVideoSizeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    CButton m_btnOk;
    CButton m_btnCancel;
    CComboBox m_comboSizes;
    BOOL m_bKeepAspect = FALSE;
    int m_nHeight = 0;
    int m_nWidth = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
