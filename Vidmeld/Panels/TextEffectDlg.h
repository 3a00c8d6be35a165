// The caption style dialog: the caption's text in a box and three tab pages
// over its text record: "Font" (font, alignment, text, back and outline
// colours, transparency in the parameter panel), "Animation" and "Style"
// (thumbnail pickers of the motion presets and the text styles). Changes
// show in the caption at once; Cancel and the caption band's close button
// put the record and its holder back as they were.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

class CMotionManager;
class CTextEffectManager;

class CTextEffectDlg : public CBaseSkinDlg {
public:
    explicit CTextEffectDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;

    // A picker's choice: the animation or style of that index.
    void ChooseAnimation(int index);
    void ChooseStyle(int index);
    // Shows tab 0 "Font", 1 "Animation" or 2 "Style".
    void ShowTab(int tab);

    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnOk;
    CString m_strText;
    CImageEffectConfigDlg m_panel;
    CSelectDlg m_animations;
    CSelectDlg m_styles;
    // The caption edited (set by the caller) and the preset lists (either
    // may be null: its picker stays empty).
    CaptionItem* m_pCaption = nullptr;
    const CMotionManager* m_pMotions = nullptr;
    const CTextEffectManager* m_pTextStyles = nullptr;
    int m_nCurTab = 0;
    CRect m_rcPages;
    CRect m_rcTabRow;
    CRect m_rcDragBand;
    CRect m_rcTabs[3];

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void DrawSkin(CDC* dc) override;
    void Layout();
    void AddPanelRows();
    void CreatePicker(CSelectDlg& picker, CPtrArray& names, CPtrArray& pictures, PickerCallback click);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The caption as it was when the dialog opened, its motion state a copy
    // of its own.
    CaptionItem m_backup;
    CPtrArray m_animationNames, m_animationPictures;
    CPtrArray m_styleNames, m_stylePictures;
};
