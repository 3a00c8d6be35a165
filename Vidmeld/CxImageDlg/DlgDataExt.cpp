/*
 * Extracts the points of a curve drawn in a picture and puts them on the clipboard as text. The
 * number fields reach settings through the data exchange and the check boxes through ReadChecks,
 * so both have to run before settings is used. A change to the detection leads to UpdatePreview,
 * which paints the detected pixels black; Process runs the extraction itself. m_bOpening holds
 * back updates while the dialog is being filled.
 */
#include "Vidmeld/CxImageDlg/DlgDataExt.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Kernel/WinStream.h"
#include "Vidmeld/CxImageDlg/FilterDlgExchange.h"
#include "Vidmeld/res/resource.h"

#include <cstring>

namespace {

constexpr int kPreviewWidth = 150, kPreviewHeight = 90;

} // namespace

BEGIN_MESSAGE_MAP(CDlgDataExt, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_DATAEXT_PROCESS, Process)
    ON_BN_CLICKED(IDC_DATAEXT_COLOUR, OnColour)
    ON_CONTROL(EN_CHANGE, IDC_DATAEXT_THRESHOLD, OnThresholdChanged)
    ON_BN_CLICKED(IDC_DATAEXT_PREVIEW, OnPreviewClicked)
    ON_BN_CLICKED(IDC_DATAEXT_GRAY, OnDetectionClicked)
    ON_BN_CLICKED(IDC_DATAEXT_MATCH, OnDetectionClicked)
END_MESSAGE_MAP()

CDlgDataExt::CDlgDataExt(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_DATAEXT, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_DATAEXT);
}

CDlgDataExt::~CDlgDataExt()
{
    // The picture control doesn't own the bitmap it was given, so the last one is deleted here.
    if (previewBitmap)
        ::DeleteObject(previewBitmap);
}

void CDlgDataExt::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDC_DATAEXT_PROCESS, m_btnProcess);
    DDX_Control(dx, IDC_DATAEXT_COLOUR, m_btnColour);
    DDX_Text(dx, IDC_DATAEXT_XMAX, settings.xMax);
    DDX_Text(dx, IDC_DATAEXT_XMIN, settings.xMin);
    DDX_Text(dx, IDC_DATAEXT_YMIN, settings.yMin);
    DDX_Text(dx, IDC_DATAEXT_YMAX, settings.yMax);
    DDX_Byte(dx, IDC_DATAEXT_THRESHOLD, settings.threshold);
}

BOOL CDlgDataExt::OnInitDialog()
{
    // Filling the threshold field can raise EN_CHANGE, which would otherwise switch the detection
    // to grey and draw a preview before the checks are set.
    m_bOpening = true;
    CBaseSkinDlg::OnInitDialog();
    CheckDlgButton(IDC_DATAEXT_MINMAX, settings.outMinMax ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DATAEXT_AVERAGE, settings.outAverage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DATAEXT_LOGX, settings.logX ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DATAEXT_LOGY, settings.logY ? BST_CHECKED : BST_UNCHECKED);
    SetGrayMode(settings.grayMode != 0);
    CheckDlgButton(IDC_DATAEXT_PREVIEW, BST_CHECKED);
    m_btnColour.SetToolTipText("click to select a new color");
    m_bOpening = false;
    UpdatePreview();
    return TRUE;
}

void CDlgDataExt::SetGrayMode(bool gray)
{
    CheckDlgButton(IDC_DATAEXT_GRAY, gray ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DATAEXT_MATCH, gray ? BST_UNCHECKED : BST_CHECKED);
}

void CDlgDataExt::ReadChecks()
{
    settings.outMinMax = IsDlgButtonChecked(IDC_DATAEXT_MINMAX) == BST_CHECKED;
    settings.outAverage = IsDlgButtonChecked(IDC_DATAEXT_AVERAGE) == BST_CHECKED;
    settings.grayMode = IsDlgButtonChecked(IDC_DATAEXT_GRAY) == BST_CHECKED;
    settings.logX = IsDlgButtonChecked(IDC_DATAEXT_LOGX) == BST_CHECKED;
    settings.logY = IsDlgButtonChecked(IDC_DATAEXT_LOGY) == BST_CHECKED;
}

void CDlgDataExt::UpdatePreview()
{
    if (!picture || m_bOpening)
        return;
    ImageKit::KitImage copy;
    copy.CopyFrom(*picture, false, false, false);
    // With the preview off, or a field that fails the exchange, the copy stays unpainted and the
    // plain picture is shown.
    if (IsDlgButtonChecked(IDC_DATAEXT_PREVIEW) == BST_CHECKED && UpdateData(TRUE)) {
        ReadChecks();
        // What the detection takes as the curve shows black.
        copy.IncreaseBpp(24);
        for (int y = 0; y < copy.Height(); ++y)
            for (int x = 0; x < copy.Width(); ++x) {
                // Read from the original, since the copy is being painted over.
                const RGBQUAD c = picture->PixelColor(x, y, false);
                // In grey mode a pixel counts when its weighted level is strictly below the
                // threshold: (100, 100, 100) gives 1024 * 100 / 1024 = 100, which passes at a
                // threshold of 101 but not at 100. In colour mode it has to match exactly; the
                // mask drops the top byte, which holds no colour.
                const bool curve =
                    settings.grayMode
                        ? (306 * c.rgbRed + 601 * c.rgbGreen + 117 * c.rgbBlue) / 1024 < settings.threshold
                        : RGB(c.rgbRed, c.rgbGreen, c.rgbBlue) == (settings.matchColour & 0xFFFFFF);
                const BYTE level = curve ? 0 : 255;
                copy.SetPixelColor(x, y, RGBQUAD{level, level, level, 0});
            }
    }
    copy.IncreaseBpp(24);
    copy.ResampleNearest(kPreviewWidth, kPreviewHeight);
    // previewBitmap is the one handle the dialog keeps, so the old bitmap has to go before the new
    // one replaces it.
    if (previewBitmap)
        ::DeleteObject(previewBitmap);
    previewBitmap = copy.MakeBitmap();
    SendDlgItemMessage(IDC_DATAEXT_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(previewBitmap));
}

void CDlgDataExt::OnColour()
{
    CColorDialog chooser(settings.matchColour, CC_FULLOPEN | CC_ANYCOLOR, this);
    if (chooser.DoModal() == IDOK) {
        settings.matchColour = chooser.GetColor();
        Invalidate(TRUE);
    }
    // Runs after a cancelled chooser too: pressing the button is enough to select the colour
    // match.
    SetGrayMode(false);
    UpdatePreview();
}

void CDlgDataExt::OnThresholdChanged()
{
    if (m_bOpening)
        return;
    // Editing the threshold implies grey detection, since the colour match doesn't use it.
    SetGrayMode(true);
    UpdatePreview();
}

void CDlgDataExt::OnDetectionClicked() { UpdatePreview(); }

void CDlgDataExt::Process()
{
    if (!picture) {
        AfxMessageBox("null image pointer!!!", MB_OK);
        return;
    }
    if (!UpdateData(TRUE))
        return;
    ReadChecks();
    if (picture->Width() == 0 || picture->Height() == 0) {
        AfxMessageBox("empty image!!!", MB_OK);
        return;
    }
    if (const char* error = GraphRangeError(settings)) {
        AfxMessageBox(error, MB_OK);
        return;
    }
    const GraphData data = ExtractGraphData(*picture, settings);
    // SetClipboardData needs a movable block and CF_TEXT a terminating zero, hence the extra byte.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, data.text.size() + 1);
    if (block) {
        std::memcpy(::GlobalLock(block), data.text.c_str(), data.text.size() + 1);
        ::GlobalUnlock(block);
    }
    CWnd* owner = AfxGetMainWnd();
    if (::OpenClipboard(owner ? owner->GetSafeHwnd() : GetSafeHwnd())) {
        // Once SetClipboardData succeeds the system owns the block, so it must not be freed after
        // that; it is freed when that call fails or the clipboard can't be opened.
        if (::EmptyClipboard() && (!block || !::SetClipboardData(CF_TEXT, block))) {
            AfxMessageBox("Unable to set Clipboard data", MB_OK);
            if (block)
                ::GlobalFree(block);
        }
        ::CloseClipboard();
    } else if (block) {
        ::GlobalFree(block);
    }
    CString text;
    text.Format("%d points saved to clipboard", data.points);
    AfxMessageBox(text, MB_OK);
}

void CDlgDataExt::OnOK()
{
    // The check boxes aren't part of DoDataExchange, so they are read here.
    ReadChecks();
    CBaseSkinDlg::OnOK();
}
