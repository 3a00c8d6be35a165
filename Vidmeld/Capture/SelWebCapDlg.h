// The camera snapshot dialog: lists the cameras, the sizes the chosen one
// offers and three qualities, shows its live picture, and Catch turns the
// newest frame into a PNG file of the temporary folder that goes to the
// clip bin. The camera recording dialog also runs it to choose settings.
//
// While the camera runs, its capture writes every frame over the frame
// file "<temporary folder>\tmpwc.dat", named by a buffer of this dialog.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Platform/Kernel/AfxTime.h"
#include "ReUse/Camera/WebCamCapture.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

#include <functional>

class CClipBinDlg;

class CSelWebCapDlg : public CBaseSkinDlg {
public:
    explicit CSelWebCapDlg(CWnd* parent = nullptr);
    ~CSelWebCapDlg() override;

    BOOL OnInitDialog() override;
    // Catch.
    void OnOK() override;

    void EnumerateCameras();
    void FillCameraList();
    afx_msg void OnClickCameraList(NMHDR* header, LRESULT* result);
    afx_msg void OnPreview();
    // The frame file of this dialog's camera.
    CString FramePath() const { return m_szFramePath; }

    CxSkinButton_VideoEditor m_btnCatch;
    CxSkinButton_VideoEditor m_btnClose;
    CxSkinButton_VideoEditor m_btnPreview;
    CComboBox m_comboResolution;
    CSkinListCtrlEx_VideoEditor m_listCameras;
    int m_bOpen = 0;
    // The chosen size, "<width> * <height>".
    CString m_strResolution;
    // 0 High, 1 Normal, 2 Low.
    int m_nQuality = -1;
    // The chosen camera's number (row + 1).
    CString m_strNumber;
    int m_nSpare = -1;
    // Row of the camera whose graph was built last.
    int m_nCamera = -1;
    CStringArray m_arrCameras;
    CWebCamCapture m_camera;
    HWND m_hPreviewWnd = nullptr;
    CClipBinDlg* m_pClipBin = nullptr;
    // The clock of the snapshot names (the local time unless replaced).
    std::function<CTime()> m_fnNow;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Stops the camera and lets go of the frame file's name.
    void ReleaseFramePath();

    char m_szFramePath[MAX_PATH] = {};
};

// Splits a "<width> * <height>" text at "*" into two decimal numbers (each
// trimmed); FALSE when either part is missing.
BOOL ParseResolution(const CString& text, int* width, int* height);
