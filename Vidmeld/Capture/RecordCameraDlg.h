// The camera recording dialog: keeps camera settings (chosen through the
// camera snapshot dialog) in a recording description, and Catch turns the
// camera's frame file into a PNG file of the clip bin. Its recording
// controls stay hidden; nothing in the program opens it.
#pragma once

#include "Platform/Kernel/AfxTime.h"
#include "ReUse/Camera/CameraRecorder.h"
#include "ReUse/QorMan/QorRecords.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <functional>

class CClipBinDlg;
class CSelWebCapDlg;

class CRecordCameraDlg : public CBaseSkinDlg {
public:
    explicit CRecordCameraDlg(CWnd* parent = nullptr);
    ~CRecordCameraDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg void OnCameraSettings();
    afx_msg void OnCatch();
    afx_msg void OnAudioSettings();
    afx_msg void OnExpandFrame() {}

    // Reads the settings dialog's choice into the description.
    void TakeCameraSettings(const CSelWebCapDlg& settings);
    // The frame file the camera writes.
    CString FramePath() const { return m_strFramePath; }

    CxSkinButton_VideoEditor m_btnClose;
    CxSkinButton_VideoEditor m_btnOk;
    CString m_strStatus;
    int m_nManual = 0;
    CxSkinButton_VideoEditor m_btnCameraSettings;
    CxSkinButton_VideoEditor m_btnAudioSettings;
    BOOL m_bRecordSound = FALSE;
    CxSkinButton_VideoEditor m_btnCatch;
    CButton m_btnExpand;
    CCameraRecorder m_recorder;
    QorRecordInfo m_info;
    // A file of the owner's (a recording) that goes with the dialog.
    CString m_strPath;
    CClipBinDlg* m_pClipBin = nullptr;
    // Runs the settings dialog (the real one unless replaced): its result.
    std::function<INT_PTR(CSelWebCapDlg& settings)> m_fnRunSettings;
    std::function<CTime()> m_fnNow;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ShowSettings();
    void DeleteFiles();

    CString m_strFramePath;
};
