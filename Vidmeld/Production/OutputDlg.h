// The output wizard: step 0 chooses the target (a file or a device), step 1
// shows that target's page, step 2 the create page; Next collects the
// target page's choices into the wizard's OutputSettings.
//
// While the create page's run goes on, Prev, Next and Exit are disabled and
// refused, and so is Enter; a close (Escape, the caption's close, the
// window manager's) asks the run to stop and closes once it has ended,
// without waiting on the window's thread.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "ReUse/kvtTimeline/AVPlayer.h"
#include "Vidmeld/Production/Output_CreateDlg.h"
#include "Vidmeld/Production/Output_DeviceDlg.h"
#include "Vidmeld/Production/Output_DiskDlg.h"
#include "Vidmeld/Production/Output_Sel.h"
#include "Vidmeld/Production/Output_UploadDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

class CAVProducer;

class COutputDlg : public CBaseSkinDlg {
public:
    explicit COutputDlg(CWnd* parent = nullptr);
    ~COutputDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void LayoutPages();
    void ShowStepPage();
    void OpenTargetPage(int target);
    void OnPrev();
    void OnNext();
    void OnExit();
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    // The step-1 collection from the target's page; with the profile's
    // picture and its path for a file or device, and without the drive.
    void CollectSettings();

    CxSkinButton_VideoEditor m_btnPrev;
    CxSkinButton_VideoEditor m_btnNext;
    CxSkinButton_VideoEditor m_btnExit;
    CAVProducer* m_pProducer = nullptr;
    COutput_Sel m_dlgSel;
    COutput_DeviceDlg m_dlgDevice;
    COutput_DeviceDlg m_dlgFormat;
    COutput_UploadDlg m_dlgUpload;
    COutput_DiskDlg m_dlgDisk;
    COutput_CreateDlg m_dlgCreate;
    CStringArray m_arrStepTitles;
    CStringArray m_arrTargetTitles;
    int m_nStep = 0;
    CRect m_rcPage;
    CRect m_rcHeader;
    int m_nTarget = 0;
    CWnd* m_pCurrentPage = nullptr;
    OutputSettings m_settings;
    // A close waits for the create page's run to end.
    BOOL m_bCloseRequested = FALSE;

protected:
    void Collect(BOOL withPicture, BOOL withDrive);
    void CollectProfilePage(COutput_DeviceDlg& page, BOOL withPicture);
    void ShowNavigation(int id, BOOL show);
    void EndDialog(int result);
    // Prev and Exit follow the create page's run (disabled while it goes on).
    void UpdateNavigation();
    // Asks the run to stop; the wizard closes once it has ended.
    void CloseWhenIdle();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnCreateRunChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
