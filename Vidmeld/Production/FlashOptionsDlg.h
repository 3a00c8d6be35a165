// The Flash settings dialog: a tab control over the video, audio,
// controller, dimension, caption, survey and table-of-contents pages, each
// keeping its own section of "\prodconfig.dat"; Ok writes them all, Cancel
// nothing.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"
#include "Vidmeld/Production/FlashOptions_AudioDlg.h"
#include "Vidmeld/Production/FlashOptions_CaptionDlg.h"
#include "Vidmeld/Production/FlashOptions_ControllerDlg.h"
#include "Vidmeld/Production/FlashOptions_DimensionDlg.h"
#include "Vidmeld/Production/FlashOptions_SurveyDlg.h"
#include "Vidmeld/Production/FlashOptions_TocDlg.h"
#include "Vidmeld/Production/FlashOptions_VideoDlg.h"

class CFlashOptionsDlg : public CDialog {
public:
    explicit CFlashOptionsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnTabChanged(NMHDR* header, LRESULT* result);
    void OnOK() override;

    CFlashOptions_VideoDlg m_dlgVideo;
    CFlashOptions_AudioDlg m_dlgAudio;
    CFlashOptions_ControllerDlg m_dlgController;
    CFlashOptions_DimensionDlg m_dlgDimension;
    CFlashOptions_CaptionDlg m_dlgCaption;
    CFlashOptions_SurveyDlg m_dlgSurvey;
    CFlashOptions_TocDlg m_dlgToc;
    CDialog* m_pages[7] = {};
    CStringArray m_arrTabNames;
    CRect m_rcPage;

protected:
    void ShowTab(int tab);
    DECLARE_MESSAGE_MAP()
};
