// The picture output dialog: the picture type (bmp, png, jpg, gif) and the
// pixel size of an export of the current image document. The caller sets
// the width and height (the canvas size) and reads them and the type index
// after "Create".
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CVidmeld_OutputDlg : public CBaseSkinDlg {
public:
    explicit CVidmeld_OutputDlg(CWnd* parent = nullptr);
    ~CVidmeld_OutputDlg() override = default;

    // "Create" (OK) takes the values and ends with IDOK, refusing a side
    // below 1 or above kMaxSide; Cancel ends with IDCANCEL.
    BOOL OnInitDialog() override;

    // The largest side the dialog takes: the largest a picture can have.
    static constexpr int kMaxSide = 65535;

    CxSkinButton_VideoEditor m_btnCreate;
    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnBrowse;
    CComboBox m_cbImageType;
    int m_nImageType = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strFilePath;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()
};
