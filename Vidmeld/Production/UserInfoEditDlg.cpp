/*
 * Edits the text and image laid over a recording and keeps them in the global settings file.
 * LoadSettings fills members and controls, and SaveSettings collects them again; the colour
 * pickers and the slider are read and set by hand, beside the UpdateData exchange. A chosen
 * picture goes through LoadPreview, which invalidates the preview area so that OnPaint draws it.
 * The mouse handlers then take the transparent colour from the drawn pixels, within the rectangle
 * that OnPaint has fitted to the picture.
 */
#include "Vidmeld/Production/UserInfoEditDlg.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Window/ResourceLoaders.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/IniSettings.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

constexpr const char* kUserInfoSection = "UserInfoEdit";
// Upper-left, upper-right, lower-left and lower-right corner.
const char* const kCorners[] = {"左上角", "右上角", "左下角", "右下角"};

} // namespace

BEGIN_MESSAGE_MAP(CUserInfoEditDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_USERINFO_CANCEL, OnCancelButton)
    ON_BN_CLICKED(IDC_USERINFO_FONT, OnFont)
    ON_BN_CLICKED(IDC_USERINFO_SELECTIMAGE, OnSelectImage)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_USERINFO_SLIDER, OnSliderNotify)
    ON_CONTROL(CBN_SELENDOK, IDC_USERINFO_TEXTPOS, OnTextPosition)
    ON_CONTROL(CBN_SELENDOK, IDC_USERINFO_IMAGEPOS, OnImagePosition)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CUserInfoEditDlg::CUserInfoEditDlg(CWnd* parent) : CBaseSkinDlg(IDD_USERINFOEDIT, parent) {}

void CUserInfoEditDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_USERINFO_BACKCOLOR, m_btnBackColor);
    DDX_Control(dx, IDC_USERINFO_TRANSPCOLOR, m_btnTransparentColor);
    DDX_Check(dx, IDC_USERINFO_SHOWTEXT, m_nShowText);
    DDX_Text(dx, IDC_USERINFO_TEXTX, m_strTextX);
    DDX_Text(dx, IDC_USERINFO_TEXTY, m_strTextY);
    DDX_Text(dx, IDC_USERINFO_WIDTH, m_strWidth);
    DDX_Text(dx, IDC_USERINFO_HEIGHT, m_strHeight);
    DDX_Text(dx, IDC_USERINFO_TEXT, m_strText);
    DDX_Check(dx, IDC_USERINFO_SHOWIMAGE, m_nShowImage);
    DDX_Text(dx, IDC_USERINFO_IMAGEX, m_strImageX);
    DDX_Text(dx, IDC_USERINFO_IMAGEY, m_strImageY);
    DDX_Text(dx, IDC_USERINFO_INTERVAL, m_strInterval);
    DDX_Text(dx, IDC_USERINFO_TRANSPARENCY, m_nTransparency);
    DDX_Text(dx, IDC_USERINFO_IMAGEFILE, m_strImageFile);
}

BOOL CUserInfoEditDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_USERINFO_TITLE);
    CBaseSkinDlg::OnInitDialog();
    // SetCorner uses the combo's selection index as the index into kCorners, so the entries must
    // stay in this order.
    for (int combo : {IDC_USERINFO_TEXTPOS, IDC_USERINFO_IMAGEPOS})
        for (const char* corner : kCorners)
            SendDlgItemMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(corner));
    // Set before LoadSettings positions the slider, because a trackbar clamps its position to its
    // range: a stored 0 puts it at 1.
    SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
    SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_SETLINESIZE, 0, 10);
    SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_SETTICFREQ, 5, 0);
    LoadSettings();

    CRect button;
    GetDlgItem(IDC_USERINFO_SELECTIMAGE)->GetWindowRect(&button);
    ScreenToClient(&button);
    CRect client;
    GetClientRect(&client);
    // The preview fills the space right of the button, 5 pixels from the client edges. A button
    // with right 200 and top 100 in a 500 x 400 client area gives (205, 95, 495, 395).
    m_rcImage.SetRect(button.right + 5, button.top - 5, client.right - 5, client.bottom - 5);
    // OnPaint shrinks m_rcImage to the picture; this copy keeps the full area for the next picture
    // and for erasing.
    m_rcImageSaved = m_rcImage;
    LoadPreview();
    m_nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    return TRUE;
}

// Reads without first checking that the section exists, which is why the font and the interval
// have fallbacks here.
void CUserInfoEditDlg::LoadSettings()
{
    const CString file = GlobalConfigPath();
    m_nShowText = GetIniInt(file, kUserInfoSection, "xianshiwenzi");
    m_strTextX = GetIniString(file, kUserInfoSection, "Xzuobiao1");
    m_strTextY = GetIniString(file, kUserInfoSection, "Yzuobiao1");
    m_strWidth = GetIniString(file, kUserInfoSection, "shuipingjuli");
    m_strHeight = GetIniString(file, kUserInfoSection, "chuizhijuli");
    m_strText = GetIniString(file, kUserInfoSection, "xianshineirong");
    const CString font = GetIniString(file, kUserInfoSection, "ZiTi");
    // With no stored font the dialog's own font is the start; if there is none either, m_font
    // stays unchanged.
    if (font.IsEmpty()) {
        if (CFont* own = GetFont())
            own->GetLogFont(&m_font);
    } else {
        ParseLogFont(font, &m_font);
    }
    // A COLORREF is stored as a plain integer with red in the low byte, so pure red is 255.
    m_crFont = static_cast<COLORREF>(GetIniInt(file, kUserInfoSection, "ZiTiyanse"));
    m_crBack = static_cast<COLORREF>(GetIniInt(file, kUserInfoSection, "beijingse"));
    m_nShowImage = GetIniInt(file, kUserInfoSection, "xianshituxing");
    m_strImageX = GetIniString(file, kUserInfoSection, "Xzuobiao2");
    m_strImageY = GetIniString(file, kUserInfoSection, "Yzuobiao2");
    m_strInterval = GetIniString(file, kUserInfoSection, "suijibianhuashijian");
    if (m_strInterval.IsEmpty())
        m_strInterval = "1";
    // A negative value becomes 0. No upper limit is applied here, though the slider itself stops
    // at 100.
    m_nTransparency = std::max(0, GetIniInt(file, kUserInfoSection, "toumingdu"));
    m_crTransparent = static_cast<COLORREF>(GetIniInt(file, kUserInfoSection, "toumingse"));
    m_strImageFile = GetIniString(file, kUserInfoSection, "tuxingwenjian");
    m_btnBackColor.SetColor(m_crBack);
    m_btnTransparentColor.SetColor(m_crTransparent);
    SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_SETPOS, TRUE, m_nTransparency);
    UpdateData(FALSE);
}

void CUserInfoEditDlg::SaveSettings()
{
    // Comes first because it also fills m_nTransparency from the text field; the slider's position
    // then replaces that. With 30 typed and the slider at 45, 45 is stored.
    UpdateData(TRUE);
    // The slider holds the transparency (1..100).
    m_nTransparency = static_cast<int>(SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_GETPOS));
    m_crBack = m_btnBackColor.GetColor();
    m_crTransparent = m_btnTransparentColor.GetColor();
    const CString file = GlobalConfigPath();
    WriteIniInt(file, kUserInfoSection, "xianshiwenzi", m_nShowText ? 1 : 0);
    WriteIniString(file, kUserInfoSection, "Xzuobiao1", m_strTextX);
    WriteIniString(file, kUserInfoSection, "Yzuobiao1", m_strTextY);
    WriteIniString(file, kUserInfoSection, "shuipingjuli", m_strWidth);
    WriteIniString(file, kUserInfoSection, "chuizhijuli", m_strHeight);
    WriteIniString(file, kUserInfoSection, "xianshineirong", m_strText);
    const CString font = FormatLogFont(&m_font);
    // If the font can't be formatted, the stored one is left in place.
    if (!font.IsEmpty())
        WriteIniString(file, kUserInfoSection, "ZiTi", font);
    WriteIniInt(file, kUserInfoSection, "ZiTiyanse", static_cast<int>(m_crFont));
    WriteIniInt(file, kUserInfoSection, "beijingse", static_cast<int>(m_crBack));
    WriteIniInt(file, kUserInfoSection, "xianshituxing", m_nShowImage ? 1 : 0);
    WriteIniString(file, kUserInfoSection, "Xzuobiao2", m_strImageX);
    WriteIniString(file, kUserInfoSection, "Yzuobiao2", m_strImageY);
    WriteIniString(file, kUserInfoSection, "suijibianhuashijian", m_strInterval);
    WriteIniInt(file, kUserInfoSection, "toumingdu", m_nTransparency);
    WriteIniInt(file, kUserInfoSection, "toumingse", static_cast<int>(m_crTransparent));
    WriteIniString(file, kUserInfoSection, "tuxingwenjian", m_strImageFile);
}

// Escape and the cancel button, through OnCancelButton, both end here.
void CUserInfoEditDlg::OnCancel()
{
    SaveSettings();
    EndDialog(IDCANCEL);
}

void CUserInfoEditDlg::OnFont()
{
    CFontDialog dialog(&m_font, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    // Set before DoModal so the dialog opens with the current colour, which CF_EFFECTS lets the
    // user change.
    dialog.m_cf.rgbColors = m_crFont;
    if (dialog.DoModal() != IDOK)
        return;
    dialog.GetCurrentFont(&m_font);
    m_crFont = dialog.GetColor();
}

void CUserInfoEditDlg::OnSelectImage()
{
    char path[260] = {};
    if (!ShowOpenFileDialog(m_hWnd, "Bmp(*.bmp)|*.bmp||", path, sizeof path, FALSE))
        return;
    // Reads pending edits first, since UpdateData(FALSE) rewrites the other fields too.
    UpdateData(TRUE);
    m_strImageFile = path;
    UpdateData(FALSE);
    // The previous picture may have shrunk the rectangle, and OnPaint never enlarges it; without
    // this reset a larger picture would be limited to the old size.
    m_rcImage = m_rcImageSaved;
    LoadPreview();
}

// Drops the old image first, so an empty path or a missing file leaves no preview. The whole saved
// area is invalidated, as the old picture may have covered more than the new one.
void CUserInfoEditDlg::LoadPreview()
{
    m_image.reset();
    if (!m_strImageFile.IsEmpty() && ::GetFileAttributesA(m_strImageFile) != INVALID_FILE_ATTRIBUTES)
        m_image.reset(LoadImageFile(m_strImageFile));
    InvalidateRect(&m_rcImageSaved);
}

void CUserInfoEditDlg::OnSliderNotify(NMHDR*, LRESULT* result)
{
    // Keeps edits in the other fields; the transparency read here is replaced by the slider's
    // position and shown.
    UpdateData(TRUE);
    m_nTransparency = static_cast<int>(SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_GETPOS));
    UpdateData(FALSE);
    *result = 0;
}

void CUserInfoEditDlg::OnTextPosition() { SetCorner(IDC_USERINFO_TEXTPOS, m_strTextX, m_strTextY); }

void CUserInfoEditDlg::OnImagePosition() { SetCorner(IDC_USERINFO_IMAGEPOS, m_strImageX, m_strImageY); }

// Turns the chosen corner into coordinates: odd indexes are on the right, 2 and 3 at the bottom.
// On a 1920 x 1080 screen corner 1 gives 1920 and 0, corner 2 gives 0 and 1080. x and y refer to
// exchanged members, so UpdateData(TRUE) must run before they are set.
void CUserInfoEditDlg::SetCorner(int combo, CString& x, CString& y)
{
    const int corner = static_cast<int>(SendDlgItemMessage(combo, CB_GETCURSEL));
    // A combo without a selection returns CB_ERR, which is -1.
    if (corner < 0)
        return;
    UpdateData(TRUE);
    x.Format("%d", corner == 1 || corner == 3 ? m_nScreenWidth : 0);
    y.Format("%d", corner >= 2 ? m_nScreenHeight : 0);
    UpdateData(FALSE);
}

void CUserInfoEditDlg::OnPaint()
{
    CBaseSkinDlg::OnPaint();
    // m_image supplies only the validity check and the size; the drawing below uses a bitmap
    // loaded from the file.
    if (!m_image || m_image->GetLastStatus() != Gdiplus::Ok)
        return;
    // Limits the rectangle to the picture, so that clicks beside it don't pick a colour. With left
    // 205 and right 495, a picture 100 wide moves right to 305; repeated paints change nothing
    // more.
    m_rcImage.right = std::min<LONG>(m_rcImage.right, m_rcImage.left + static_cast<LONG>(m_image->GetWidth()));
    m_rcImage.bottom = std::min<LONG>(m_rcImage.bottom, m_rcImage.top + static_cast<LONG>(m_image->GetHeight()));
    // Loaded anew for each paint and owned here, so it must be deleted after drawing.
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageA(nullptr, m_strImageFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap)
        return;
    CClientDC dc(this);
    DrawBitmapTransparent(bitmap, dc.GetSafeHdc(), &m_rcImage);
    ::DeleteObject(bitmap);
}

// Reads the colour shown on the window, not the one in the file; point is in client coordinates.
COLORREF CUserInfoEditDlg::PixelAt(CPoint point)
{
    CClientDC dc(this);
    return ::GetPixel(dc.GetSafeHdc(), point.x, point.y);
}

void CUserInfoEditDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Picking starts only on the picture, and the flag carries this to the move and release
    // handlers.
    if (m_rcImage.PtInRect(point))
        m_bPicking = TRUE;
    CBaseSkinDlg::OnLButtonDown(flags, point);
}

void CUserInfoEditDlg::OnMouseMove(UINT flags, CPoint point)
{
    // While dragging, only the picker follows the pointer; m_crTransparent is set on release.
    if (m_bPicking && m_rcImage.PtInRect(point))
        m_btnTransparentColor.SetColor(PixelAt(point));
    CBaseSkinDlg::OnMouseMove(flags, point);
}

void CUserInfoEditDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bPicking && m_rcImage.PtInRect(point)) {
        m_crTransparent = PixelAt(point);
        m_btnTransparentColor.SetColor(m_crTransparent);
    }
    // Cleared wherever the button is released, so picking ends outside the picture too.
    m_bPicking = FALSE;
    CBaseSkinDlg::OnLButtonUp(flags, point);
}
