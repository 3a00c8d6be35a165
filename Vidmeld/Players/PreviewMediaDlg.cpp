/*
 * Previews one media file by wrapping it in a project of its own. PlayMedia lets the project
 * manager build that project, then hands the manager and the player to the embedded play window,
 * which does the playing. A snapshot takes the picture at the manager's current time, saves it as
 * a PNG and passes the path on. The media path and the folders must be set before PlayMedia, which
 * copies them on each call.
 */
#include "Vidmeld/Players/PreviewMediaDlg.h"

#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/ResourceText.h"
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/res/resource.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/WinClock.h"

#include <ctime>

BEGIN_MESSAGE_MAP(CPreviewMediaDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CPreviewMediaDlg::CPreviewMediaDlg(CWnd* parent) : CBaseSkinDlg(IDD_PREVIEWMEDIA, parent), m_dlgPlayWin(nullptr)
{
    InstallApplicationServices(m_projManager, m_frameEffects);
    m_projManager.CreateDefaultTimeline();
    m_strTitle = "Preview";
}

CPreviewMediaDlg::~CPreviewMediaDlg()
{
    // Both are stopped in the body, while the members they use still exist.
    m_player.Stop();
    m_dlgPlayWin.StopProjectPlayback();
}

void CPreviewMediaDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_btnClose);
    DDX_Control(dx, IDC_PREVIEW_CATCH, m_btnCatch);
}

BOOL CPreviewMediaDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    LayoutPane();
    return TRUE;
}

void CPreviewMediaDlg::LayoutPane()
{
    CRect client;
    GetClientRect(&client);
    CRect rect(client.left, m_rcCaption.bottom + 1, client.right, m_rcBottomBand.top - 1);
    // The first call creates the play window; later calls only move it. m_strPlayerFolder is
    // copied just here, so the program folder must be set before the dialog is created.
    if (!m_dlgPlayWin.GetSafeHwnd()) {
        m_dlgPlayWin.m_strProgramFolder = m_strProgramFolder;
        m_dlgPlayWin.m_strPlayerFolder = m_strProgramFolder;
        m_dlgPlayWin.Create(IDD_PLAYWIN, this);
        m_dlgPlayWin.ShowWindow(SW_SHOW);
    }
    m_dlgPlayWin.MoveWindow(&rect);
}

BOOL CPreviewMediaDlg::ResetState()
{
    m_nState[0] = 0;
    m_nState[1] = 0;
    return TRUE;
}

BOOL CPreviewMediaDlg::PlayMedia()
{
    if (!GetSafeHwnd())
        Create(IDD_PREVIEWMEDIA, GetParent());
    m_pSnapshot.reset();
    m_dlgPlayWin.m_strProgramFolder = m_strProgramFolder;
    m_dlgPlayWin.m_strTempFolder = m_strTempFolder;
    m_projManager.m_programFolder = m_strProgramFolder;
    m_projManager.m_tempFolder = m_strTempFolder;
    // A file that cannot be read is said so, instead of an empty preview.
    if (!m_projManager.NewProjectFromMedia(m_strMediaPath)) {
        // An earlier preview may still be running. The result is TRUE here too, so it does not
        // tell the caller of the failure.
        m_player.Stop();
        ShowWindow(SW_HIDE);
        AfxMessageBox(LoadText(IDS_MEDIA_UNREADABLE), MB_OK);
        return TRUE;
    }
    ShowWindow(SW_SHOW);
    m_dlgPlayWin.m_pProjManager = &m_projManager;
    m_dlgPlayWin.m_pPlayer = &m_player;
    if (m_dlgPlayWin.GetSafeHwnd()) {
        // Removed first so that repeated previews do not register the same window twice.
        m_projManager.RemoveView(m_dlgPlayWin.GetSafeHwnd());
        m_projManager.AddView(m_dlgPlayWin.GetSafeHwnd());
    }
    m_dlgPlayWin.PlayFile("");
    return TRUE;
}

// The name holds local time to the second: 14:07:09 ends in "_140709.png", and a second call
// within that second gives the same path. The dialog's own folder serves when the application has
// none.
CString CPreviewMediaDlg::SnapshotPath() const
{
    char name[64];
    const std::time_t now = static_cast<std::time_t>(CurrentClock().WallSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof name, "%Y-%m-%d_%H%M%S.png", &local);
    CQorEditorApp* app = QorApp();
    const CString folder = app && !app->m_strTempFolder.IsEmpty() ? app->m_strTempFolder : m_strTempFolder;
    return folder + "\\" + name;
}

void CPreviewMediaDlg::TakeSnapshot()
{
    if (!m_pClipBin && !m_addToClipBin)
        return;
    m_pSnapshot = m_projManager.GetClipImageAt(0, 0, m_projManager.m_currentTime);
    const CString path = SnapshotPath();
    auto* picture = dynamic_cast<GdiplusClipPicture*>(m_pSnapshot.get());
    // A missing picture, or one of another kind, counts as a failed save, so no path is passed on.
    const BOOL saved = picture && picture->Image() ? SaveImageFile(picture->Image(), "image/png", path) : FALSE;
    m_pSnapshot.reset();
    if (!saved)
        return;
    // The callback takes precedence over the clip bin when both are set.
    if (m_addToClipBin)
        m_addToClipBin(path);
    else
        m_pClipBin->AddMediaFile(path);
}

void CPreviewMediaDlg::Pause()
{
    m_player.Pause();
    m_nState[0] = 1;
    m_nState[1] = 0;
}

void CPreviewMediaDlg::OnCancel()
{
    m_player.Stop();
    CBaseSkinDlg::OnCancel();
}

BOOL CPreviewMediaDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_PREVIEW_CATCH && HIWORD(wParam) == BN_CLICKED) {
        TakeSnapshot();
        return TRUE;
    }
    return CBaseSkinDlg::OnCommand(wParam, lParam);
}

void CPreviewMediaDlg::DrawSkin(CDC* dc)
{
    CBaseSkinDlg::DrawSkin(dc);
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 2);
    // The pen is centred on the outline, so the right edge is drawn inside the client area: at
    // width 400 it lies at 398.
    graphics.DrawRectangle(&pen, client.left, client.top, client.Width() - 2, client.Height());
}
