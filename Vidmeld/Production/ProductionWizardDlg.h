// The production wizard: a preset, then (for a user preset or "Customize")
// the format and extra-outputs pages, then the output's name and folder;
// Complete writes the pages' settings, Save also keeps them as a user
// preset.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Vidmeld/Production/Production_EditConfigDlg.h"
#include "Vidmeld/Production/Production_OthersDlg.h"
#include "Vidmeld/Production/Production_SaveasDlg.h"
#include "Vidmeld/Production/Production_UsageDlg.h"

class CProductionWizardDlg : public CDialog {
public:
    explicit CProductionWizardDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void ShowPage(int page);
    void OnNext();
    void OnPrev();
    void OnComplete();
    void OnSave();
    void SavePages();
    void StorePreset();

    CProduction_UsageDlg m_dlgUsage;
    CProduction_SaveasDlg m_dlgSaveas;
    CProduction_OthersDlg m_dlgOthers;
    CProduction_EditConfigDlg m_dlgEditConfig;
    CDialog* m_pages[4] = {};
    int m_nPageCount = 4;
    int m_nCurrentPage = 0;

protected:
    BOOL IsBuiltInPreset() const { return m_dlgUsage.m_nSelected < m_dlgUsage.m_nBuiltInCount; }
    void ShowButton(int id, BOOL show);
    DECLARE_MESSAGE_MAP()
};
