// The camera recording dialog (see RecordCameraDlg.h).
#include "Vidmeld/Capture/RecordCameraDlg.h"

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/Capture/SelWebCapDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/res/resource.h"

namespace {

// Indexed by the camera quality, in the order in which the snapshot dialog fills its quality list;
// the two must stay the same.
const char* const kQualities[] = {"High", "Normal", "Low"};

} // namespace

BEGIN_MESSAGE_MAP(CRecordCameraDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_RECCAM_CAMERA, OnCameraSettings)
    ON_BN_CLICKED(IDC_RECCAM_CATCH, OnCatch)
    ON_BN_CLICKED(IDC_RECCAM_AUDIO, OnAudioSettings)
    ON_BN_CLICKED(IDC_RECCAM_EXPAND, OnExpandFrame)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRecordCameraDlg::CRecordCameraDlg(CWnd* parent) : CBaseSkinDlg(IDD_RECORDCAMERA, parent)
{
    m_info.width = 0;
    m_info.height = 0;
}

CRecordCameraDlg::~CRecordCameraDlg() = default;

void CRecordCameraDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_btnClose);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Text(dx, IDC_RECCAM_STATUS, m_strStatus);
    DDX_Radio(dx, IDC_RECCAM_MANUAL, m_nManual);
    DDX_Control(dx, IDC_RECCAM_CAMERA, m_btnCameraSettings);
    DDX_Control(dx, IDC_RECCAM_AUDIO, m_btnAudioSettings);
    DDX_Check(dx, IDC_RECCAM_SOUND, m_bRecordSound);
    DDX_Control(dx, IDC_RECCAM_CATCH, m_btnCatch);
    DDX_Control(dx, IDC_RECCAM_EXPAND, m_btnExpand);
}

BOOL CRecordCameraDlg::OnInitDialog()
{
    m_strTitle = "Record camera";
    CBaseSkinDlg::OnInitDialog();
    const CQorEditorApp* app = QorApp();
    // The same file name that the snapshot dialog gives its camera, so Catch here takes the frame
    // that camera wrote last. Without an application object the folder part is empty.
    m_strFramePath = (app ? app->m_strTempFolder : CString()) + "\\tmpwc.dat";
    ShowSettings();
    return TRUE;
}

void CRecordCameraDlg::ShowSettings()
{
    CString text = "No camera chosen yet.";
    // A width above zero is the sign that a camera was chosen. Camera 0 at 640 by 480 with quality
    // 2 reads "Camera 1: 640 * 480, Low"; a quality outside 0 to 2 leaves the last part empty.
    if (m_info.cameraWidth > 0) {
        const int quality = m_info.cameraQuality;
        text.Format("Camera %d: %d * %d, %s", m_info.camera + 1, m_info.cameraWidth, m_info.cameraHeight,
                    quality >= 0 && quality < 3 ? kQualities[quality] : "");
    }
    SetDlgItemText(IDC_RECCAM_SETTINGS, text);
    // The line's text stands on the dialog's face: paint it anew beneath.
    CRect line;
    // The rectangle comes in screen coordinates and has to be turned into client ones, which
    // InvalidateRect expects.
    GetDlgItem(IDC_RECCAM_SETTINGS)->GetWindowRect(&line);
    ScreenToClient(&line);
    InvalidateRect(&line, TRUE);
    UpdateData(FALSE);
}

void CRecordCameraDlg::OnCameraSettings()
{
    CSelWebCapDlg settings(this);
    // Before a first choice the settings dialog keeps its own defaults; later it opens with the
    // last choice filled in.
    if (m_info.cameraWidth > 0) {
        settings.m_nCamera = m_info.camera;
        settings.m_strResolution.Format("%d * %d", m_info.cameraWidth, m_info.cameraHeight);
        settings.m_nQuality = m_info.cameraQuality;
    }
    // Ending the settings dialog with its Catch button also takes a snapshot, which goes to this
    // same clip bin.
    settings.m_pClipBin = m_pClipBin;
    const INT_PTR result = m_fnRunSettings ? m_fnRunSettings(settings) : settings.DoModal();
    // Cancelling leaves the earlier settings and the line that shows them as they were.
    if (result == IDCANCEL)
        return;
    TakeCameraSettings(settings);
    ShowSettings();
}

void CRecordCameraDlg::TakeCameraSettings(const CSelWebCapDlg& settings)
{
    m_info.camera = settings.m_nCamera;
    // ParseResolution leaves these alone when the text holds no size. The zeros then go into the
    // description, and ShowSettings reads them as no camera chosen.
    int width = 0, height = 0;
    ParseResolution(settings.m_strResolution, &width, &height);
    m_info.cameraWidth = width;
    m_info.cameraHeight = height;
    m_info.cameraQuality = settings.m_nQuality;
}

void CRecordCameraDlg::OnCatch()
{
    const CTime now = m_fnNow ? m_fnNow() : CTime::GetCurrentTime();
    const CQorEditorApp* app = QorApp();
    // Named by the time to the second, for example "2026-03-04_090807.png".
    const CString path = (app ? app->m_strTempFolder : CString()) + "\\" + now.Format("%Y-%m-%d_%H%M%S.png");
    // No frame yet: nothing to take, and the dialog stays. A snapshot that
    // cannot be written says so, and the dialog stays too.
    if (!FileExists(m_strFramePath))
        return;
    if (!ConvertImageFile(m_strFramePath, path, "image/png", 0, 0)) {
        CString text;
        text.LoadString(IDS_IT_FAILED);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    // Without a clip bin the picture is still written to the temporary folder.
    if (m_pClipBin)
        m_pClipBin->AddMediaFile(path);
}

void CRecordCameraDlg::OnAudioSettings()
{
    // Brings the check box into m_bRecordSound first; the description would otherwise get the
    // value from before the user's click.
    UpdateData(TRUE);
    m_info.recordSound = m_bRecordSound;
}

// Runs twice when the dialog is cancelled, from OnCancel and again from OnDestroy. The checks for
// an empty name and a missing file make the second run do nothing. The frame name is cleared as
// well, so FramePath is empty afterwards.
void CRecordCameraDlg::DeleteFiles()
{
    if (!m_strPath.IsEmpty() && FileExists(m_strPath))
        DeleteFileA(m_strPath);
    if (!m_strFramePath.IsEmpty() && FileExists(m_strFramePath))
        DeleteFileA(m_strFramePath);
    m_strFramePath.Empty();
}

void CRecordCameraDlg::OnCancel()
{
    DeleteFiles();
    CBaseSkinDlg::OnCancel();
}

// However the dialog ends ("x" too), its files go with it.
void CRecordCameraDlg::OnDestroy()
{
    // Also reached when the dialog ends with OK, which does not pass through OnCancel.
    DeleteFiles();
    CBaseSkinDlg::OnDestroy();
}
