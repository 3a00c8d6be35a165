// The production wizard's preset page: built-in and user presets in a list
// with "Customize" last, the chosen preset's size, format and description,
// and deleting user presets from "\produse01.dat".
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"

class CProduction_UsageDlg : public CDialog {
public:
    explicit CProduction_UsageDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void UpdateSelection();
    void OnDelete();
    // Rewrites the user presets; "It's ok." once written, else the failure
    // message. FALSE when the file could not be written.
    BOOL SaveUserPresets();

    CListCtrl m_listPresets;
    CStringArray m_arrRecords;
    int m_nBuiltInCount = 0;
    int m_nUserCount = 0;
    int m_nSelected = 0;
    CStringArray m_arrFormatDescriptions;
    CString m_strSize;
    CString m_strFormat;
    CString m_strDescription;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
