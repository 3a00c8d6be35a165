// The clip video settings dialog: rotation, flip, colours and crop of one
// video clip (its placement block) and, for a clip on an overlay track, a
// motion preset, a blurred region and the picture-in-picture key, shade,
// border and turns (its effect block). Every change goes into the clip at
// once and the views redraw; Ok keeps the changes and saves the timeline,
// any cancel (the button, Escape or the caption's "x") restores both
// blocks and their run-time sub-blocks.
#pragma once

#include "Vidmeld/Panels/BlurDlg.h"
#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Panels/PIPEffectDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"
#include "Vidmeld/Views/CropImageConfigDlg.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <optional>
#include <vector>

class CQorProjManager;
class CMotionManager;
class CMaskManager;

class CVideoConfigDlg : public CBaseSkinDlg {
public:
    explicit CVideoConfigDlg(CWnd* parent = nullptr);
    ~CVideoConfigDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ShowCurrentTab();

    // Set by the opener: the overlay flag (the clip lies past the first
    // track), the project and its clip. The motion and mask lists default
    // to the project's mask manager and no motions.
    BOOL m_bSettingsFlag = FALSE;
    CQorProjManager* m_pProjManager = nullptr;
    ClipItem* m_pClip = nullptr;
    const CMotionManager* m_pMotions = nullptr;
    const CMaskManager* m_pMasks = nullptr;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CImageEffectConfigDlg m_panel;
    CCropImageConfigDlg m_crop;
    CSelectDlg m_motionPicker;
    CBlurDlg m_blur;
    CPIPEffectDlg m_pip;
    std::vector<CWnd*> m_pages;
    CStringArray m_names;
    int m_nCurrent = 0;
    std::vector<CRect> m_rcTabs;
    CRect m_rcTabStrip;
    CRect m_rcPage;
    Gdiplus::RectF m_rcCrop;
    PicturePtr m_pictureA;
    PicturePtr m_pictureB;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    ClipPipSettings* EffectBlock();
    ClipVideoSettings* PlacementBlock();
    void BuildVideoFramePage();
    void BuildOverlayPages(int margin);
    void StoreCrop();
    void TakeCopies();
    void RestoreCopies();
    void OnPaint() override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnPanelChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCropChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOkButton();
    afx_msg void OnCancelButton();
    DECLARE_MESSAGE_MAP()

private:
    // The copies taken when the dialog opened.
    std::optional<ClipPipSettings> m_savedEffect;
    std::optional<ClipVideoSettings> m_savedPlacement;
    std::optional<MotionState> m_savedMotion;
    std::optional<PipMaskSettings> m_savedMask;
    // The lists the pickers show.
    CStringArray m_motionNames, m_maskNames;
    CPtrArray m_motionNameLists, m_maskNameLists, m_motionImages, m_maskImages;
};
