// The new-image dialog: the name, the pixel size (typed, or taken from a
// preset of the program's "prjconfpreset.dat") and the background of a new
// image document. The caller reads name, width, height and background
// choice after OK.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CBaseConfigsDlg : public CBaseSkinDlg {
public:
    explicit CBaseConfigsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelEndOkCommon();

    // The sides a new image may have.
    static constexpr int kMaxSide = 8192;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CComboBox m_cbUnit;
    CComboBox m_cbResolution;
    CComboBox m_cbCommon;
    CComboBox m_cbBackground;
    CString m_strName;
    int m_nBackground = 0; // 0 white, 1 transparent, 2 the custom colour
    int m_nCommon = 0;
    int m_nResolution = -1;
    int m_nUnit = 0;
    int m_nHeight = 340;
    int m_nWidth = 454;
    // The presets listed, in file order: "name//width//height[//...]".
    CStringArray m_arrPresets;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
