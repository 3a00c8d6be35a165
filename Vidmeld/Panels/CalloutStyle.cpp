/*
 * Changes one callout at the user's request, by style command or by editing its content.
 * ApplyCalloutStyle turns a command id into writes to the record, EditCalloutContent picks the
 * dialog by the callout's kind, and TrackCalloutMenu shows the menus such commands can come from.
 * Where a dialog is involved, the callout is written after its OK, so a cancel leaves it as it
 * was. Saving and redrawing are left to the caller, who learns from the result whether anything
 * changed.
 */
#include "Vidmeld/Panels/CalloutStyle.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/CalloutProperty.h"
#include "Vidmeld/Panels/CalloutText.h"
#include "Vidmeld/Panels/GradientConfigDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TransparencyDlg.h"
#include "Vidmeld/res/resource.h"

namespace {

// The dialog starts from black, not from the colour in use. On cancel `*colour` is left alone, so
// callers must test the result before using it.
bool ChooseColour(CWnd* owner, COLORREF* colour)
{
    CColorDialog dialog(0, 0, owner);
    if (dialog.DoModal() != IDOK)
        return false;
    *colour = dialog.GetColor();
    return true;
}

} // namespace

CString ChooseCalloutPicture(CWnd* owner)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Bmp(*.Bmp)|*.Bmp||", owner);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

bool EditCalloutContent(CalloutItem& callout, CWnd* owner)
{
    const CString kind = callout.record.KindIdentifier();
    if (kind == kTextCalloutKind) {
        CCalloutText dialog(owner);
        dialog.m_strText = callout.text;
        dialog.m_font = CalloutFont(callout.record);
        // A record without a face name has no usable font yet, so the dialog starts from the stock
        // system font.
        if (dialog.m_font.lfFaceName[0] == 0)
            dialog.m_font = StockSystemFont();
        if (dialog.DoModal() != IDOK)
            return false;
        callout.SetText(dialog.m_strText);
        SetCalloutFont(callout.record, dialog.m_font);
        return true;
    }
    if (kind == kPictureCalloutKind) {
        const CString path = ChooseCalloutPicture(owner);
        if (path.IsEmpty())
            return false;
        callout.SetPicturePath(path);
        return true;
    }
    return false;
}

CalloutStyleResult ApplyCalloutStyle(UINT id, CalloutItem& callout, CWnd* owner)
{
    // The view holds a reference to the record, so each setter below writes straight into the
    // callout.
    CalloutStyleFields record = Fields(callout.record);
    // The width is computed from the id, so the ids of this range must stay consecutive and in
    // order of width: ID_CALLOUT_BORDER_1PX gives 1 and the id three above it gives 4. Choosing a
    // width also brings back a hidden border.
    if (id >= ID_CALLOUT_BORDER_1PX && id <= ID_CALLOUT_BORDER_16PX) {
        record.SetNoBorder(0);
        record.SetBorderWidth(static_cast<uint8_t>(id - (ID_CALLOUT_BORDER_1PX - 1)));
        return CalloutStyleResult::kChanged;
    }
    COLORREF colour = 0;
    switch (id) {
    case ID_CALLOUT_BORDERCOLOR:
        if (!ChooseColour(owner, &colour))
            return CalloutStyleResult::kUnchanged;
        record.SetBorderColour(colour);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_NOBORDER:
        // A toggle that leaves width and colour in the record, so a border switched back on looks
        // as it did before.
        record.SetNoBorder(record.NoBorder() ? 0 : 1);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_NOFILL:
        // Unlike the border command this is no toggle; choosing a colour or a gradient is what
        // clears it.
        record.SetNoFill(1);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_COLORFILL:
        if (!ChooseColour(owner, &colour))
            return CalloutStyleResult::kUnchanged;
        // The second colour and the gradient type stay in the record, and a later gradient edit
        // starts from that second colour.
        record.SetNoFill(0);
        record.SetFillKind(0);
        record.SetFillColour(colour);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_GRADIENTFILL: {
        CGradientConfigDlg editor(owner);
        // Two zero colours count as no gradient chosen yet, and the editor keeps its own starting
        // colours. If just one is zero, both are passed on, the zero one as black.
        if (record.FillColour() != 0 || record.SecondFillColour() != 0) {
            editor.SetStopColour(0, record.FillColour());
            editor.SetStopColour(1, record.SecondFillColour());
        }
        if (editor.DoModal() != IDOK)
            return CalloutStyleResult::kUnchanged;
        record.SetNoFill(0);
        record.SetFillKind(2);
        record.SetGradientType(editor.m_nGradientType);
        record.SetFillColour(editor.StopColour(0));
        record.SetSecondFillColour(editor.StopColour(1));
        return CalloutStyleResult::kChanged;
    }
    case ID_CALLOUT_TRANSPARENCY: {
        CTransparencyDlg dialog(owner);
        dialog.m_nTransparency = record.Transparency();
        if (dialog.DoModal() != IDOK)
            return CalloutStyleResult::kUnchanged;
        record.SetTransparency(static_cast<uint8_t>(dialog.m_nTransparency));
        return CalloutStyleResult::kChanged;
    }
    case ID_CALLOUT_FLIPH:
        record.SetFlipHorizontal(record.FlipHorizontal() ? 0 : 1);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_FLIPV:
        record.SetFlipVertical(record.FlipVertical() ? 0 : 1);
        return CalloutStyleResult::kChanged;
    case ID_CALLOUT_IMAGE: {
        const CString path = ChooseCalloutPicture(owner);
        if (path.IsEmpty())
            return CalloutStyleResult::kUnchanged;
        callout.SetPicturePath(path);
        return CalloutStyleResult::kChanged;
    }
    default:
        return CalloutStyleResult::kNotStyle;
    }
}

void TrackCalloutMenu(CWnd* owner, UINT menuId, int x, int y, const std::function<void(CMenu*)>& prepare)
{
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    CSkinMenu& menu = app->m_skinMenu;
    // The menu object is shared by the whole application, so each path from here on must reach
    // RemoveHook, also when the menu fails to load.
    menu.InstallHook(AfxGetInstanceHandle(), TRUE);
    if (menu.LoadMenu(menuId)) {
        if (CMenu* popup = menu.GetSubMenu(0)) {
            // Items are checked or removed before MakeOwnerDraw converts the menu, so that it
            // works on the final set of items.
            if (prepare)
                prepare(popup);
            menu.MakeOwnerDraw(menu.GetSafeHmenu(), FALSE);
            // Returns once the menu has closed, so destroying it afterwards is in order. Without
            // TPM_RETURNCMD the choice reaches `owner` as a WM_COMMAND.
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, owner);
        }
        menu.DestroyMenu();
    }
    menu.RemoveHook();
}
