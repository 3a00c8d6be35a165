// The production wizard's extra-outputs page: the frame size and four extra
// outputs, each with its settings dialog, in section "Production_Others" of
// "\prodconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "Vidmeld/Production/ShowInWebConfigDlg.h"
#include "Vidmeld/Production/WaterMarkConfigDlg.h"
#include "Vidmeld/Shell/ProjectInfoDlg.h"
#include "Vidmeld/Shell/ScormConfigDlg.h"

// Page of the production wizard that owns its four settings dialogs as members, so their values
// live as long as the page and not just while a dialog is open.
class CProduction_OthersDlg : public CDialog {
public:
    explicit CProduction_OthersDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void OnSizeChosen();

    int m_nIncludeVideo = 0;
    int m_nCreateCourses = 0;
    int m_nShowWaterMark = 0;
    int m_nCreateWebPages = 0;
    // The two strings and m_strSize start out describing the same size, 80 by 60.
    CString m_strWidth = "80";
    CString m_strHeight = "60";
    CString m_strSize = "80 x 60";
    CXBColorPicker m_btnBackColor;
    CProjectInfoDlg m_dlgProjectInfo;
    CScormConfigDlg m_dlgScorm;
    CWaterMarkConfigDlg m_dlgWaterMark;
    CShowInWebConfigDlg m_dlgShowInWeb;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // CDialog's own versions would end the dialog; the empty bodies keep Enter and Escape from
    // closing the page.
    void OnOK() override {}
    void OnCancel() override {}
    // DoModal's result is dropped in these four handlers, so storing the settings is left to the
    // opened dialog.
    afx_msg void OnSetVideo() { m_dlgProjectInfo.DoModal(); }
    afx_msg void OnSetCourses() { m_dlgScorm.DoModal(); }
    afx_msg void OnSetWaterMark() { m_dlgWaterMark.DoModal(); }
    afx_msg void OnSetWeb() { m_dlgShowInWeb.DoModal(); }
    DECLARE_MESSAGE_MAP()
};
