/*
 * Offers the disc options and shows whether the video will fit. The estimate comes from the chosen
 * quality and m_fDuration, which must be set before the dialog is initialised to count in the
 * first figure. It is held against the disc type's capacity and the free space of the output
 * folder's drive. The handlers renew the kept figures and invalidate a line; OnPaint then draws
 * the lines, red where the estimate is too large.
 */
#include "Vidmeld/Production/Output_DiskDlg.h"

#include "ReUse/FolderPaths.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Production/OutputFolderField.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

// The TV system and the aspect do not enter the size figures, so they need no handler here.
BEGIN_MESSAGE_MAP(COutput_DiskDlg, CBaseSkinDlg)
    ON_CONTROL(CBN_SELENDOK, IDC_OUTDISK_TYPE, OnDiscTypeChanged)
    ON_CONTROL(CBN_SELENDOK, IDC_OUTDISK_QUALITY, OnQualityChanged)
    ON_BN_CLICKED(IDC_OUTDISK_REFRESH, OnRefreshFree)
END_MESSAGE_MAP()

COutput_DiskDlg::COutput_DiskDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_DISK, parent)
{
    m_bNoCaption = TRUE;
    m_strFolder = ProductionProgramFolder() + "\\Output";
}

void COutput_DiskDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_OUTDISK_REFRESH, m_btnRefresh);
    DDX_Check(dx, IDC_OUTDISK_BURN, m_nBurnToDvd);
    DDX_Check(dx, IDC_OUTDISK_IMAGE, m_nCreateImage);
    DDX_Text(dx, IDC_OUTDISK_FOLDER, m_strFolder);
    DDX_Text(dx, IDC_OUTDISK_LABEL, m_strLabel);
    DDX_Text(dx, IDC_OUTDISK_SIZE, m_strSizeText);
    DDX_Text(dx, IDC_OUTDISK_FREE, m_strSecondText);
}

BOOL COutput_DiskDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // The order of the items matters: the page works with the selected index, not the text.
    // Quality's index goes into the estimate, and type 0 is D5, any other D9.
    const std::pair<int, std::vector<const char*>> lists[] = {
        {IDC_OUTDISK_TV, {"NTSC", "PAL"}},
        {IDC_OUTDISK_ASPECT, {"16:9", "4:3"}},
        {IDC_OUTDISK_QUALITY, {"High video quality", "Medium video quality", "Low video quality"}},
        {IDC_OUTDISK_TYPE, {"D5", "D9"}},
    };
    for (const auto& [id, items] : lists) {
        for (const char* item : items)
            SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessage(id, CB_SETCURSEL, 0);
    }
    // Has to follow the loop above, because the estimate reads the quality combo's selection.
    m_fEstimate = EstimateSizeMB();
    m_strEstimate.Format("%.1fMB", m_fEstimate);
    // 4700 fits the D5 just preselected; OnDiscTypeChanged writes the text anew for another type.
    m_strSizeText = "Video Size " + m_strEstimate + ",  Total Size 4700MB";
    CStringArray drives;
    ListOpticalBurners(drives);
    for (int i = 0; i < drives.GetSize(); ++i)
        SendDlgItemMessage(IDC_OUTDISK_DRIVES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drives[i].GetString()));
    // Without a burner the list stays empty and nothing is selected.
    if (drives.GetSize())
        SendDlgItemMessage(IDC_OUTDISK_DRIVES, CB_SETCURSEL, 0);
    m_fFreeSpace = GetFreeDiskSpaceMB(m_strFolder);
    UpdateData(FALSE);
    // The folder cannot be changed here: the page shows it in a field of
    // its own, whole or shortened in the middle, in place of the edit.
    GetDlgItem(IDC_OUTDISK_FOLDER)->ShowWindow(SW_HIDE);
    return TRUE;
}

int COutput_DiskDlg::SelectedIndex(int id) const
{
    // Gives -1 when the combo has no selection. The cast is needed because SendDlgItemMessage is
    // not const.
    return static_cast<int>(const_cast<COutput_DiskDlg*>(this)->SendDlgItemMessage(id, CB_GETCURSEL));
}

float COutput_DiskDlg::EstimateSizeMB() const { return EstimateDiscSizeMB(SelectedIndex(IDC_OUTDISK_QUALITY), m_fDuration); }

void COutput_DiskDlg::DrawLine(CDC& dc, int id, const CString& text, COLORREF colour)
{
    // The control only lends its place; text and colour come from the caller.
    CRect box;
    GetDlgItem(id)->GetWindowRect(&box);
    ScreenToClient(&box);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    CFont* old = dc.SelectObject(GetFont());
    // White or red on the page's grey: the line lies on a shade of the grey
    // where its colour would not read.
    if (const CQorEditorApp* app = QorApp())
        app->FillLabelGround(&dc, text, box, DT_LEFT, colour);
    dc.DrawText(text, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

void COutput_DiskDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    const int capacity = DiscCapacityMB(SelectedIndex(IDC_OUTDISK_TYPE));
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF red = RGB(255, 0, 0);
    // An estimate equal to the capacity still counts as fitting and stays white.
    DrawLine(dc, IDC_OUTDISK_SIZE, m_strSizeText, capacity < m_fEstimate ? red : white);
    // The estimate stands before the free space: 800.5 MB needed with 700 MB free makes this line
    // red.
    DrawLine(dc, IDC_OUTDISK_FREE, m_strEstimate + "/" + FreeSpaceText(m_fFreeSpace),
             m_fEstimate > m_fFreeSpace ? red : white);
    CRect folder;
    GetDlgItem(IDC_OUTDISK_FOLDER)->GetWindowRect(&folder);
    ScreenToClient(&folder);
    CFont* old = dc.SelectObject(GetFont());
    DrawOutputFolderField(dc, folder, m_strFolder);
    dc.SelectObject(old);
}

void COutput_DiskDlg::OnDiscTypeChanged()
{
    // An estimate of 812.3 on D9 reads "Video Size 812.3MB,  Total Size 8500MB". The totals are
    // fixed text while OnPaint takes the colour from DiscCapacityMB, so both must change together.
    m_strSizeText = "Video Size " + m_strEstimate +
                    (SelectedIndex(IDC_OUTDISK_TYPE) != 0 ? ",  Total Size 8500MB" : ",  Total Size 4700MB");
    CRect box;
    GetDlgItem(IDC_OUTDISK_SIZE)->GetWindowRect(&box);
    ScreenToClient(&box);
    InvalidateRect(&box);
}

void COutput_DiskDlg::OnQualityChanged()
{
    // Number, then its text, then the size line: OnDiscTypeChanged builds on m_strEstimate and
    // would otherwise show the previous one.
    m_fEstimate = EstimateSizeMB();
    m_strEstimate.Format("%.1fMB", m_fEstimate);
    OnDiscTypeChanged();
}

void COutput_DiskDlg::OnRefreshFree()
{
    UpdateData(TRUE);
    // Free space is measured here and when the page opens, not while painting, so a change on the
    // drive shows after Refresh.
    m_fFreeSpace = GetFreeDiskSpaceMB(m_strFolder);
    CRect box;
    GetDlgItem(IDC_OUTDISK_FREE)->GetWindowRect(&box);
    ScreenToClient(&box);
    InvalidateRect(&box);
}
