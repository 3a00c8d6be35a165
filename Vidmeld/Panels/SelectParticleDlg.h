// The particle picture picker of the zoom-and-pan page: a skinned modal
// dialog around the paged thumbnail picker. The page's particle row runs it
// through the parameter panel.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"

#include <functional>

class CSelectParticleDlg : public CBaseSkinDlg, public CPanelPicturePicker {
public:
    explicit CSelectParticleDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    INT_PTR RunPicker(CWnd* parent) override;
    Gdiplus::Image* CurrentPicture() override;
    void OnChosen() override;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CSelectDlg m_picker;
    // Set by the parameter rows before each run.
    CPtrArray* m_pNameLists = nullptr; // of CStringArray*; element 1: the names
    CPtrArray* m_pPictures = nullptr;  // of Gdiplus::Image*
    int m_nChosen = 0;
    std::function<void(CSelectParticleDlg&)> m_onChosen;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CPtrArray m_shownNames;
};
