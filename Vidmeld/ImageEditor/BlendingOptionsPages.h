// The pages of the layer-style dialog: the General page (blend mode and
// transparency, BlendingOptions_GeneralDlg.h) and the family of style pages
// below, each a captionless child on its own template without controls.
// The three bevel pages are plain dialogs; the others paint the skinned
// background. Nothing reads what the pages hold.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/res/resource.h"

class CBlendingOptionsPage : public CBaseSkinDlg {
public:
    // plain: initialised and painted as a plain dialog.
    CBlendingOptionsPage(UINT templateId, bool plain, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override {}

protected:
    bool m_bPlain;
};

#define VIDMELD_BLENDING_PAGE(name, templateId, plain)                                                                 \
    class name : public CBlendingOptionsPage {                                                                         \
    public:                                                                                                            \
        explicit name(CWnd* parent = nullptr) : CBlendingOptionsPage(templateId, plain, parent) {}                     \
    };

VIDMELD_BLENDING_PAGE(CBlendingOptions_Bevel_Emboss_ContourDlg, IDD_BLENDING_BEVEL_CONTOUR, true)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Bevel_Emboss_TextureDlg, IDD_BLENDING_BEVEL_TEXTURE, true)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Bevel_EmbossDlg, IDD_BLENDING_BEVEL, true)
VIDMELD_BLENDING_PAGE(CBlendingOptions_DefaultDlg, IDD_BLENDING_DEFAULT, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Glow_InnerDlg, IDD_BLENDING_GLOW_INNER, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Glow_OuterDlg, IDD_BLENDING_GLOW_OUTER, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Overlay_ColorDlg, IDD_BLENDING_OVERLAY_COLOR, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Overlay_GradientDlg, IDD_BLENDING_OVERLAY_GRADIENT, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Overlay_PatternDlg, IDD_BLENDING_OVERLAY_PATTERN, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_SatinDlg, IDD_BLENDING_SATIN, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Shadow_DropDlg, IDD_BLENDING_SHADOW_DROP, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Shadow_InnerDlg, IDD_BLENDING_SHADOW_INNER, false)
VIDMELD_BLENDING_PAGE(CBlendingOptions_Stroke, IDD_BLENDING_STROKE, false)

#undef VIDMELD_BLENDING_PAGE
