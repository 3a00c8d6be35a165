// The output wizard: step 0 chooses the target (a file or a device), step 1
// shows that target's page, step 2 the create page; Next collects the
// target page's choices into the wizard's OutputSettings.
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
    void OnExit() { EndDialog(IDCANCEL); }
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

protected:
    void Collect(BOOL withPicture, BOOL withDrive);
    void CollectProfilePage(COutput_DeviceDlg& page, BOOL withPicture);
    void ShowNavigation(int id, BOOL show);
    void EndDialog(int result);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
